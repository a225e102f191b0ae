// The officials editor on a small meet: what it lists for each class, which buttons it offers on
// which row, and that names, ticks, levels, moves and deletes reach the meet at once, with the
// persons of a post following it and the order book's chapter printing what was typed.
#include "books/ui/frmworker.h"

#include "books/workerchapters.h"
#include "core/appcontext.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "staffmeet.h"
#include "support/gridtyping.h"
#include "support/markerpictures.h"
#include "support/msgboxhook.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Runs the officials editor's window over a small database and compares three places after each
// action: the two grids, the buttons, label and message boxes, and the rows of tb_job and tb_per.
// Tables are filled before open(), so the window reads them as it would a real meet. Choosing a
// class fills the post grid, and the current post there decides which persons the other grid
// shows. A person belongs to a post by the pair cID and R, with P as the place within it, so
// checks after a move or delete read both tables.
class FrmWorkerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        addStaffTables(meet);
        ctx.SoftTitle = QStringLiteral("澄川田径运动会管理系统");
        // Class 1 carries most tests: posts 1 to 4, of which the first has two persons, the next
        // two one each and the last none. Class 2 stays empty on purpose. Two-character names are
        // seeded with two blanks inside, the form the editor itself stores.
        meet.exec({QStringLiteral("INSERT INTO tb_job (cID, R, dep, job) VALUES (0, 1, '', '主任'),"
                                  " (1, 1, '竞赛处', '处长'), (1, 2, '竞赛处', '副处长'), (1, 3, '宣传处', '处长'), (1, 4, '后勤保障处', '处长'),"
                                  " (3, 1, '', '总裁判长'), (3, 2, '', '终点裁判员')"),
                   QStringLiteral("INSERT INTO tb_per (cID, R, P, name, sex, jlID, depbus, Tel) VALUES"
                                  " (0, 1, 1, '刘宏伟', 0, 0, '某某区教育局局长', ''),"
                                  " (1, 1, 1, '张  三', 0, 0, '', ''), (1, 1, 2, '李四四', 1, 0, '', ''),"
                                  " (1, 2, 1, '王  五', 0, 0, '', ''), (1, 3, 1, '赵六六', 0, 0, '', ''),"
                                  " (3, 1, 1, '刘  一', 0, 2, '', '13800000000'), (3, 2, 1, '陈  二', 1, 0, '', '')")});
    }
    // The two marker pictures let markerAt tell the rows apart: it gives 1 on a current post and 3
    // on the current add line. The window is a local of the test, so it goes before the fixture's
    // meet and context, which it uses.
    std::unique_ptr<frmWorker> open()
    {
        auto w = std::make_unique<frmWorker>(ctx, meet.da(), nullptr, GridMarkers{markerPicture(1), markerPicture(3)});
        w->show();
        return w;
    }
    // The filled rows of a grid: the given columns joined by "/".
    static QStringList shown(const GridView &grid, const QList<int> &cols)
    {
        QStringList out;
        // Row 0 holds the titles and the last row is the add line, so both are left out. With four
        // posts the grid has six rows and r runs from 1 to 4.
        for (int r = 1; r < grid.model().rows() - 1; ++r) {
            QStringList cells;
            for (const int c : cols)
                cells << grid.model().text(r, c);
            out << cells.join(QLatin1Char('/'));
        }
        return out;
    }
    static QStringList jobsShown(const frmWorker &w) { return shown(*w.fgJob(), {frmWorker::JobDep, frmWorker::JobName}); }
    static QStringList namesShown(const frmWorker &w) { return shown(*w.fgPer(), {frmWorker::PerName}); }
    // Works because the classes stand in the list in the order of their IDs: index 3 is class 3.
    // The first test checks this through classID().
    static void chooseClass(frmWorker &w, int cID) { w.cpClass()->setListIndex(cID); }
    // Ask again after each added line, since the add line moves down by one.
    static int addLine(const GridView &grid) { return grid.model().rows() - 1; }

    FixtureMeet meet;
    AppContext ctx;
    // Takes the place of real message boxes, which would stop the test. shown() keeps them in
    // order, and the answer to a question is set before the step that raises it.
    MsgBoxHook boxes;
};

TEST_F(FrmWorkerTest, EachClassShowsItsPostsAndTheColumnsItTakes)
{
    // An older version left a referees' post parked at 0 in the middle of a move.
    meet.exec({QStringLiteral("INSERT INTO tb_job (cID, R, job) VALUES (3, 0, '计时员')"),
               QStringLiteral("INSERT INTO tb_per (cID, R, P, name) VALUES (3, 0, 1, '周  七')")});
    // The parked rows have to be in the tables before this, so that the editor meets them while
    // reading.
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("澄川田径运动会管理系统__工作人员设置"));
    ASSERT_EQ(w->cpClass()->ListCount(), 4);
    EXPECT_EQ(w->cpClass()->List(3), QStringLiteral("裁判名单"));
    EXPECT_EQ(w->classID(), 0);
    EXPECT_GE(w->height(), twipsToPixels(7545));
    EXPECT_EQ(jobsShown(*w), QStringList{QStringLiteral("/主任")});
    EXPECT_EQ(w->fgJob()->row(), 1);
    EXPECT_EQ(w->fgJob()->col(), frmWorker::JobName);
    EXPECT_EQ(namesShown(*w), QStringList{QStringLiteral("刘宏伟")});
    EXPECT_EQ(w->fgPer()->model().text(1, frmWorker::PerUnit), QStringLiteral("某某区教育局局长"));

    struct Case {
        int cID;
        bool depShown, levelShown;
        QStringList jobs;
    };
    // Class 2 comes last to show that the posts of the class before it are cleared away, not just
    // overwritten. Departments appear for class 1 alone and levels for class 3 alone.
    for (const Case &c : {Case{1, true, false, {"竞赛处/处长", "竞赛处/副处长", "宣传处/处长", "后勤保障处/处长"}},
                          Case{3, false, true, {"/总裁判长", "/终点裁判员", "/计时员"}},
                          Case{2, false, false, {}}}) {
        SCOPED_TRACE(c.cID);
        chooseClass(*w, c.cID);
        EXPECT_EQ(w->classID(), c.cID);
        EXPECT_EQ(!w->fgJob()->model().colHidden(frmWorker::JobDep), c.depShown);
        EXPECT_EQ(!w->fgPer()->model().colHidden(frmWorker::PerLevel), c.levelShown);
        EXPECT_EQ(jobsShown(*w), c.jobs);
    }
    // storedJobs gives "R:department/post". The highest number in use was 2, so the post parked at
    // 0 becomes 3.
    EXPECT_EQ(storedJobs(meet, 3), QStringList({"1:/总裁判长", "2:/终点裁判员", "3:/计时员"})) << "the parked post comes last";
    // storedPersons gives "R.P:name". The parked post's person has to change from 0.1 to 3.1 with
    // it, or that person would belong to no post.
    EXPECT_EQ(storedPersons(meet, 3), QStringList({"1.1:刘  一", "2.1:陈  二", "3.1:周  七"}));

    chooseClass(*w, 3);
    EXPECT_EQ(w->lb(1)->text(), QStringLiteral("总裁判长"));
    EXPECT_EQ(w->fgPer()->model().text(1, frmWorker::PerLevel), QStringLiteral("国家级"));
    EXPECT_EQ(w->fgPer()->model().text(1, frmWorker::PerTel), QStringLiteral("13800000000"));
    // Selecting another post is enough to load its persons. Person 2.1 was seeded with sex 1 and
    // jlID 0, which gives a ticked box and a blank level.
    w->fgJob()->select(2, frmWorker::JobName);
    EXPECT_EQ(namesShown(*w), QStringList{QStringLiteral("陈  二")});
    EXPECT_EQ(w->fgPer()->model().check(1, frmWorker::PerSex), GridCheck::Checked);
    EXPECT_TRUE(w->fgPer()->model().text(1, frmWorker::PerLevel).isEmpty()) << "level 0 shows no name";
}

TEST_F(FrmWorkerTest, ButtonsAndMarkersFollowTheRowAndTheAddLineHasNoPersons)
{
    auto w = open();
    chooseClass(*w, 1);
    struct Case {
        int row;
        bool up, down, del;
    };
    // Four posts fill rows 1 to 4 and row 5 is the add line. The first cannot go up and the last
    // cannot go down. The del flag also stands for "this row is a post", so the marker and the
    // persons grid are checked against it.
    for (const Case &c : {Case{1, false, true, true}, Case{2, true, true, true}, Case{4, true, false, true},
                          Case{5, false, false, false}}) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(w->fgJob()->select(c.row, frmWorker::JobName));
        EXPECT_EQ(w->cmdJUp()->isEnabled(), c.up);
        EXPECT_EQ(w->cmdJDown()->isEnabled(), c.down);
        EXPECT_EQ(w->cmdDel0()->isEnabled(), c.del);
        EXPECT_EQ(markerAt(*w->fgJob(), c.row), c.del ? 1 : 3);
        EXPECT_EQ(w->fgPer()->isEnabled(), c.del);
    }
    // On the add line a post starts with its department; nothing below belongs to it yet.
    EXPECT_EQ(w->fgJob()->col(), frmWorker::JobDep);
    // The loop went from row 4 to row 5, so the marker must have left the row it was on.
    EXPECT_EQ(markerAt(*w->fgJob(), 4), 0);
    EXPECT_FALSE(w->cmdPUp()->isEnabled() || w->cmdPDown()->isEnabled() || w->cmdDel1()->isEnabled());
    EXPECT_TRUE(w->lb(1)->text().isEmpty());

    // Back to a post with persons: two of them, so row 3 of the lower grid is its add line. The
    // label joins department and post with two blanks.
    ASSERT_TRUE(w->fgJob()->select(1, frmWorker::JobName));
    EXPECT_EQ(w->lb(1)->text(), QStringLiteral("竞赛处  处长"));
    for (const Case &c : {Case{1, false, true, true}, Case{2, true, false, true}, Case{3, false, false, false}}) {
        SCOPED_TRACE(c.row);
        // The unit column is asked for on purpose: rows 1 and 2 accept it, while the add line
        // sends the cursor to the name.
        ASSERT_TRUE(w->fgPer()->select(c.row, frmWorker::PerUnit));
        EXPECT_EQ(w->cmdPUp()->isEnabled(), c.up);
        EXPECT_EQ(w->cmdPDown()->isEnabled(), c.down);
        EXPECT_EQ(w->cmdDel1()->isEnabled(), c.del);
    }
    EXPECT_EQ(w->fgPer()->col(), frmWorker::PerName) << "a new person starts with the name";
}

TEST_F(FrmWorkerTest, PostsAreTypedOnTheAddLineAndNeverEmptied)
{
    auto w = open();
    chooseClass(*w, 1);
    GridView &jobs = *w->fgJob();
    // One cell typed on the add line is enough to create the post, here with an empty job name.
    // The outer blank and the bar are dropped before storing.
    ASSERT_TRUE(typeIntoCell(jobs, 5, frmWorker::JobDep, QStringLiteral(" 办公室|")));
    EXPECT_EQ(storedJobs(meet, 1).last(), QStringLiteral("5:办公室/"));
    EXPECT_EQ(addLine(jobs), 6);
    EXPECT_TRUE(w->fgPer()->isEnabled());
    // A blank inside the job name is stored as typed, but the label above the persons shows the
    // name without it.
    ASSERT_TRUE(typeIntoCell(jobs, 5, frmWorker::JobName, QStringLiteral("主 任")));
    EXPECT_EQ(storedJobs(meet, 1).last(), QStringLiteral("5:办公室/主 任"));
    EXPECT_EQ(w->lb(1)->text(), QStringLiteral("办公室  主任"));

    // An empty text on the add line does nothing; on a post it is refused.
    ASSERT_TRUE(typeIntoCell(jobs, 6, frmWorker::JobName, QString()));
    EXPECT_TRUE(boxes.shown().isEmpty());
    // Blanks alone count as empty. typeIntoCell returns false when the editor refuses the text,
    // and the box names the column concerned.
    EXPECT_FALSE(typeIntoCell(jobs, 1, frmWorker::JobName, QStringLiteral("  ")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("职务 不能为空！"));
    EXPECT_EQ(boxes.shown()[0].style, MsgInformation);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("提示"));
    // The refused text must leave the old name in place, and the empty text on the add line must
    // not have made a sixth post.
    EXPECT_EQ(storedJobs(meet, 1).first(), QStringLiteral("1:竞赛处/处长"));
    EXPECT_EQ(storedJobs(meet, 1).size(), 5);
}

TEST_F(FrmWorkerTest, NamesAreStoredWithoutBlanksAndATwoCharacterNameSpaced)
{
    auto w = open();
    chooseClass(*w, 1);
    // Post 4 starts without persons, so the names typed here get P 1 to 3 and come after the four
    // seeded persons of the class, which mid(4) skips below.
    w->fgJob()->select(4, frmWorker::JobName);
    GridView &persons = *w->fgPer();
    // Three different cases: ordinary blanks around and inside a name that is left with two
    // characters, a full-width blank inside a longer name, and an apostrophe that has to get
    // through the SQL unharmed.
    for (const QString &typed : {QStringLiteral(" 孙 红 "), QStringLiteral("欧阳　小明"), QStringLiteral("O'Neil")})
        ASSERT_TRUE(typeIntoCell(persons, addLine(persons), frmWorker::PerName, typed)) << typed.toStdString();
    const QStringList names{QStringLiteral("孙  红"), QStringLiteral("欧阳小明"), QStringLiteral("O'Neil")};
    EXPECT_EQ(namesShown(*w), names);
    EXPECT_EQ(storedPersons(meet, 1).mid(4), QStringList({"4.1:孙  红", "4.2:欧阳小明", "4.3:O'Neil"}));
    // A new person starts with no tick and no level, stored as 0 and not as NULL; a NULL would
    // make the joined text NULL as well.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sex || '/' || jlID FROM tb_per WHERE cID = 1 AND R = 4")),
              QStringList({"0/0", "0/0", "0/0"}));

    // The add line takes nothing but a name: the cursor stays in its name cell, and a tick
    // there is not set.
    const int add = addLine(persons);
    for (const int col : {int(frmWorker::PerSex), int(frmWorker::PerUnit), int(frmWorker::PerTel)}) {
        SCOPED_TRACE(col);
        persons.select(add, col);
        EXPECT_EQ(persons.col(), frmWorker::PerName);
        // Selecting may open an editor by itself. That is accepted as long as it is the name's,
        // and it is then closed without saving so that the next column starts clean.
        EXPECT_FALSE(persons.isEditing() && persons.editCol() != frmWorker::PerName);
        persons.finishEdit(false);
    }
    EXPECT_EQ(persons.model().check(add, frmWorker::PerSex), GridCheck::None);
    EXPECT_EQ(meet.count(QStringLiteral("tb_per"), QStringLiteral("cID = 1 AND R = 4")), 3);
    // A tick, a unit and a telephone of a person.
    ASSERT_TRUE(persons.select(1, frmWorker::PerSex));
    // On a tick cell, starting the edit already sets the tick; no editor opens that would have to
    // be finished.
    ASSERT_TRUE(persons.startEdit());
    EXPECT_EQ(persons.model().check(1, frmWorker::PerSex), GridCheck::Checked);
    // Unlike names, the unit and the telephone keep what was typed: the apostrophe here and the
    // blank inside the number below.
    ASSERT_TRUE(typeIntoCell(persons, 1, frmWorker::PerUnit, QStringLiteral("一中'教导处")));
    ASSERT_TRUE(typeIntoCell(persons, 1, frmWorker::PerTel, QStringLiteral("010-1234 5678")));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sex || '/' || depbus || '/' || Tel FROM tb_per WHERE cID = 1 AND R = 4 AND P = 1")),
              QStringList{QStringLiteral("1/一中'教导处/010-1234 5678")});
    EXPECT_TRUE(boxes.shown().isEmpty());

    // The order book prints them as they were typed.
    const QString chapter = chapterMarkup(meet, WriteWorkerChapter);
    // The tick set above prints as (女) after the name, the two blanks inside the short name are
    // kept, and the apostrophe is escaped for the markup.
    EXPECT_TRUE(chapter.contains(QStringLiteral("|孙  红(女)|欧阳小明|O&apos;Neil|"))) << chapter.toStdString();
}

TEST_F(FrmWorkerTest, ASecondEqualNameIsAskedForAndAnEmptiedOneRefused)
{
    auto w = open();
    chooseClass(*w, 1);
    GridView &persons = *w->fgPer();
    const QString question = QStringLiteral("姓名：李四四 已经存在！\r\n\r\n确实存在姓名相同的同志吗？");

    boxes.answer(MsgNo);
    // Names are compared after the blanks are removed, so this text equals person 2 of the same
    // post, and the question shows the cleaned form.
    EXPECT_FALSE(typeIntoCell(persons, 1, frmWorker::PerName, QStringLiteral("李 四四")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, question);
    EXPECT_EQ(boxes.shown()[0].style, MsgYesNo | MsgQuestion);
    EXPECT_EQ(persons.model().text(1, frmWorker::PerName), QStringLiteral("张  三")) << "No restores the old text";
    EXPECT_FALSE(persons.isEditing());
    EXPECT_EQ(storedPersons(meet, 1).first(), QStringLiteral("1.1:张  三"));

    boxes.answer(MsgYes);
    // After Yes the same name is stored a second time as a person of its own, 1.3, and nothing is
    // merged.
    ASSERT_TRUE(typeIntoCell(persons, addLine(persons), frmWorker::PerName, QStringLiteral("李四四")));
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(namesShown(*w), QStringList({"张  三", "李四四", "李四四"}));
    EXPECT_EQ(storedPersons(meet, 1).mid(0, 3), QStringList({"1.1:张  三", "1.2:李四四", "1.3:李四四"}));

    // An emptied name gets a plain message and no question; the stored name stays.
    EXPECT_FALSE(typeIntoCell(persons, 1, frmWorker::PerName, QStringLiteral(" ")));
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[2].prompt, QStringLiteral("姓名不能为空！"));
    EXPECT_EQ(boxes.shown()[2].style, MsgInformation);
    EXPECT_EQ(storedPersons(meet, 1).first(), QStringLiteral("1.1:张  三"));
}

TEST_F(FrmWorkerTest, DeletingThePostOfTwoOfFourTakesItsPersonsAndRenumbers)
{
    auto w = open();
    chooseClass(*w, 1);
    ASSERT_TRUE(w->fgJob()->select(2, frmWorker::JobName));
    // No comes first, to show that the question stands before any write.
    boxes.answer(MsgNo);
    w->cmdDel0()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("确认要删除该行吗？"));
    EXPECT_EQ(boxes.shown()[0].style, MsgYesNo | MsgQuestion);
    EXPECT_EQ(storedJobs(meet, 1).size(), 4);

    boxes.answer(MsgYes);
    w->cmdDel0()->click();
    // Posts 3 and 4 move up to 2 and 3. Their persons must be renumbered with them, so 3.1 becomes
    // 2.1, while the deleted post's own person is gone.
    EXPECT_EQ(storedJobs(meet, 1), QStringList({"1:竞赛处/处长", "2:宣传处/处长", "3:后勤保障处/处长"}));
    EXPECT_EQ(storedPersons(meet, 1), QStringList({"1.1:张  三", "1.2:李四四", "2.1:赵六六"}));
    EXPECT_EQ(jobsShown(*w), QStringList({"竞赛处/处长", "宣传处/处长", "后勤保障处/处长"}));
    // The cursor keeps its row number, which now holds the post that followed, and the lower grid
    // must show that post's persons.
    EXPECT_EQ(w->fgJob()->row(), 2);
    EXPECT_EQ(namesShown(*w), QStringList{QStringLiteral("赵六六")});

    // A person is named in the question.
    ASSERT_TRUE(w->fgJob()->select(1, frmWorker::JobName));
    boxes.answer(MsgYes);
    w->cmdDel1()->click();
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("确定要删除：张  三 吗?"));
    // Closing the gap works inside a post too: 1.2 becomes 1.1, and the other post's person is
    // untouched.
    EXPECT_EQ(storedPersons(meet, 1), QStringList({"1.1:李四四", "2.1:赵六六"}));
    EXPECT_EQ(namesShown(*w), QStringList{QStringLiteral("李四四")});
    EXPECT_EQ(w->fgPer()->row(), 1);
}

TEST_F(FrmWorkerTest, MovesTakeThePersonsAlongAndStopAtTheEnds)
{
    auto w = open();
    chooseClass(*w, 1);
    EXPECT_FALSE(w->cmdJUp()->isEnabled());
    // The cursor stands on the first post after the class was chosen. Posts 1 and 2 trade numbers,
    // and their persons trade R with them but keep P.
    w->cmdJDown()->click();
    EXPECT_EQ(storedJobs(meet, 1), QStringList({"1:竞赛处/副处长", "2:竞赛处/处长", "3:宣传处/处长", "4:后勤保障处/处长"}));
    EXPECT_EQ(storedPersons(meet, 1), QStringList({"1.1:王  五", "2.1:张  三", "2.2:李四四", "3.1:赵六六"}));
    EXPECT_EQ(w->fgJob()->row(), 2) << "the moved post stays current";
    EXPECT_EQ(namesShown(*w), QStringList({"张  三", "李四四"}));
    EXPECT_EQ(w->lb(1)->text(), QStringLiteral("竞赛处  处长"));
    EXPECT_EQ(markerAt(*w->fgJob(), 2), 1);
    EXPECT_EQ(markerAt(*w->fgJob(), 1), 0);

    // Moves the first person of the post that has just become number 2, so this also shows that
    // the lower grid works with the new number.
    w->cmdPDown()->click();
    EXPECT_EQ(namesShown(*w), QStringList({"李四四", "张  三"}));
    EXPECT_EQ(w->fgPer()->row(), 2);
    EXPECT_FALSE(w->cmdPDown()->isEnabled());
    EXPECT_EQ(storedPersons(meet, 1).mid(1, 2), QStringList({"2.1:李四四", "2.2:张  三"}));
    // Sex 1 belongs to 李四四, who now has P 1. Finding it there shows that the row's other fields
    // went along with the name.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT sex FROM tb_per WHERE cID = 1 AND R = 2 AND P = 1")).toInt(), 1)
        << "a person moves whole";

    ASSERT_TRUE(w->fgJob()->select(4, frmWorker::JobName));
    EXPECT_FALSE(w->cmdJDown()->isEnabled());
    // The button is disabled here and a click would do nothing, so the method is called directly
    // to show that it checks the end by itself.
    w->MoveJobRow(1);
    EXPECT_EQ(storedJobs(meet, 1).last(), QStringLiteral("4:后勤保障处/处长")) << "nothing below the last post";
}

TEST_F(FrmWorkerTest, AFailedMoveIsShownAndTheListReadAgain)
{
    auto w = open();
    chooseClass(*w, 1);
    const QStringList jobs = storedJobs(meet, 1), persons = storedPersons(meet, 1);
    // A move parks a post at R 0 and then gives it its new number. The trigger strikes at that
    // second step, when tables have already been changed, so the checks below pass only if the
    // earlier steps are undone as well.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF R ON tb_job WHEN OLD.R = 0"
                              " BEGIN SELECT RAISE(ABORT, 'injected'); END")});
    w->cmdJDown()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("injected"))) << boxes.shown()[0].prompt.toStdString();
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("错误"));
    EXPECT_EQ(storedJobs(meet, 1), jobs);
    EXPECT_EQ(storedPersons(meet, 1), persons);
    // The window must match the tables again, with the cursor on the post that was to be moved and
    // its persons listed.
    EXPECT_EQ(jobsShown(*w).first(), QStringLiteral("竞赛处/处长"));
    EXPECT_EQ(w->fgJob()->row(), 1);
    EXPECT_EQ(namesShown(*w), QStringList({"张  三", "李四四"}));
}

TEST_F(FrmWorkerTest, TheLevelIsChosenFromTheListInTheRefereesClassOnly)
{
    auto w = open();
    chooseClass(*w, 3);
    GridView &persons = *w->fgPer();
    QStringList items;
    // Each item carries the number stored in jlID. The blank item with 0 comes last and takes a
    // level away again.
    for (const GridComboItem &item : persons.model().colComboList(frmWorker::PerLevel))
        items << item.text + QLatin1Char('=') + item.data.toString();
    EXPECT_EQ(items, QStringList({"国际级=1", "国家级=2", "一级=3", "二级=4", "三级=5", "=0"}));

    // Picks an item the way a user does, through the open list and Return. Items count from 0, so
    // item 2 is 一级, whose stored number is 3. A failed ASSERT leaves only this lambda, not the
    // test.
    const auto choose = [&persons](int row, int item) {
        persons.select(row, frmWorker::PerLevel);
        ASSERT_TRUE(persons.startEdit());
        QComboBox *combo = persons.comboEditor();
        ASSERT_NE(combo, nullptr);
        combo->showPopup();
        combo->view()->setCurrentIndex(combo->model()->index(item, 0));
        QTest::keyClick(combo->view(), Qt::Key_Return);
    };
    choose(1, 2);
    EXPECT_EQ(persons.model().text(1, frmWorker::PerLevel), QStringLiteral("一级"));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT jlID FROM tb_per WHERE cID = 3 AND R = 1 AND P = 1")).toInt(), 3);
    choose(1, 5);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT jlID FROM tb_per WHERE cID = 3 AND R = 1 AND P = 1")).toInt(), 0);
    // Opened and closed without a choice, the level stays.
    persons.select(1, frmWorker::PerLevel);
    // Accepting the editor without picking anything must write back the present value, here 0, and
    // not the list's first item.
    ASSERT_TRUE(persons.startEdit());
    ASSERT_TRUE(persons.finishEdit(true));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT jlID FROM tb_per WHERE cID = 3 AND R = 1 AND P = 1")).toInt(), 0);
    persons.select(addLine(persons), frmWorker::PerLevel);
    EXPECT_EQ(persons.col(), frmWorker::PerName) << "a level waits for the person's name";

    chooseClass(*w, 1);
    EXPECT_TRUE(persons.model().colHidden(frmWorker::PerLevel));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

} // namespace
