// The records window on a small meet: what its grids show, what typing in them stores and
// asks, the buttons, the closing checks and the Word export.
#include "setup/ui/frmjlsz.h"

#include "core/appcontext.h"
#include "documents/docbridge.h"
#include "platform/ui/gridview.h"
#include "platform/workwindows.h"
#include "setup/ui/setupwindows.h"
#include "support/copyingconverter.h"
#include "support/fixturemeet.h"
#include "support/gridtyping.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Jz = frmJLSZ;

// Both seeded categories are compared against two catalogue events, yet just one record row
// exists, so tests can tell rows that the window adds from rows that were there. Windows are
// locals of the test bodies, so they are destroyed before the meet, the context and the box hook
// they work with.
class RecordsWindowTest : public testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no window is opened on a meet that
    // did not open.
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        ctx.SoftTitle = QStringLiteral("运动会管理系统");
        meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        // The fourth argument makes this a field event; the 100米 above goes without it and shows
        // as 径赛. No record row is seeded for the long jump, which leaves one for the window to
        // create.
        meet.addCatalogueEvent(201, QStringLiteral("女子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        // a county category with a record, a provincial one with bonus 3
        meet.exec({QStringLiteral("INSERT INTO tb_record (reID, agID, name, code, addp, fDate, jbID, jsRef, sel)"
                                  " VALUES (1, 1, '县纪录', 'XJ', 1, '2023-05-01', 2, 0, 1),"
                                  " (2, 1, '省纪录', 'SJ', 3, '2024-06-01', 4, 1, 1)"),
                   QStringLiteral("INSERT INTO tb_recordlist (reID, evID, result, athletic) VALUES (1, 101, '11.20', '王  五')"),
                   QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('号码', '11|0|2', '')")});
    }
    // The caller owns the window. Without a bridge the hook holds a null pointer, which is enough
    // until a test presses the Word button.
    std::unique_ptr<frmJLSZ> window(DocBridge *bridge = nullptr)
    {
        auto w = std::make_unique<frmJLSZ>(ctx, meet.da(), RecordsWindowHooks{{}, bridge});
        w->show();
        return w;
    }

    FixtureMeet meet;
    AppContext ctx;
    MsgBoxHook boxes;
};

TEST_F(RecordsWindowTest, OpeningListsTheCategoriesTheFirstOnesRecordsAndTheMode)
{
    auto w = window();
    const GridModel &jz = w->fgJZ()->model();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("运动会管理系统__纪录设置"));
    // Four rows are the header, the two categories and the blank add line, which is why newRow()
    // is 3.
    ASSERT_EQ(jz.rows(), 4);
    // Cells are joined with | and rows with /. The level text comes from jbID counted from zero: 2
    // reads 区县市级 and 4 reads 省级.
    EXPECT_EQ(jz.blockText(1, Jz::JzName, 2, Jz::JzLevel, "|", "/"),
              QStringLiteral("县纪录|XJ|1|2023-05-01||区县市级/省纪录|SJ|3|2024-06-01||省级"));
    EXPECT_EQ(w->newRow(), 3);
    EXPECT_TRUE(jz.colHidden(Jz::JzLive));
    EXPECT_EQ(w->lbJLName()->text(), QStringLiteral("县纪录"));
    // The first category is current, so there is nothing above to change places with, but one
    // below.
    EXPECT_FALSE(w->cmdUp()->isEnabled());
    EXPECT_TRUE(w->cmdDown()->isEnabled());

    const GridModel &jl = w->fgJL()->model();
    ASSERT_EQ(jl.rows(), 3) << "the missing record row of 跳远 was added";
    EXPECT_EQ(jl.blockText(1, Jz::JlSex, 2, Jz::JlHolder, "|", "/"), QStringLiteral("男子|径赛|100米|11.20|王  五/女子|田赛|跳远||"));
    EXPECT_EQ(jl.editMask(1, Jz::JlResult), QStringLiteral("##.##"));
    // One seeded row plus the one added for 跳远 make 2. Filling both categories on opening would
    // give 4.
    EXPECT_EQ(meet.count(QStringLiteral("tb_recordlist")), 2) << "only the shown category gets its rows";

    // These states are read from the stored text 11|0|2; the closing test shows the same text
    // being written back.
    EXPECT_FALSE(w->chkJLDF()->isChecked());
    EXPECT_TRUE(w->optJLJF(0)->isChecked());
    EXPECT_TRUE(w->chTJLDF()->isChecked());
    EXPECT_FALSE(jz.colHidden(Jz::JzBonus));
    // Ticking this box switches the bonus off as a whole: its column goes, the choice of mode is
    // disabled and the mode reads 0, although option 0 was chosen.
    w->chkJLDF()->click();
    EXPECT_TRUE(jz.colHidden(Jz::JzBonus));
    EXPECT_FALSE(w->frameJLJF()->isEnabled());
    EXPECT_EQ(w->scoringMode(), 0);
}

TEST_F(RecordsWindowTest, ANameOnTheAddLineAddsACategoryLikeTheOneAbove)
{
    auto w = window();
    GridView &grid = *w->fgJZ();
    // The edit itself is accepted, hence the true result, but without a name no row is made. On an
    // existing category the same empty text is refused, as the end of this test shows.
    ASSERT_TRUE(typeIntoCell(grid, 3, Jz::JzName, QString()));
    EXPECT_EQ(grid.model().rows(), 4) << "an empty name adds nothing";
    // The blank inside the name is dropped. Bonus 3, the date and level 4 are taken over from row
    // 2, while the code stays empty, because two categories may not share one.
    ASSERT_TRUE(typeIntoCell(grid, 3, Jz::JzName, QStringLiteral("市 纪录")));
    EXPECT_EQ(grid.model().blockText(3, Jz::JzName, 3, Jz::JzLevel, "|", "/"),
              QStringLiteral("市纪录||3|2024-06-01||省级"));
    // The add line has moved down to row 4, and the cursor waits in the code cell of the new row,
    // the one value that was not copied.
    EXPECT_EQ(w->newRow(), 4);
    EXPECT_EQ(grid.row(), 3);
    EXPECT_EQ(grid.col(), Jz::JzCode);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT name, jbID, addp, fDate FROM tb_record WHERE reID = 3")),
              QStringList{QStringLiteral("市纪录|4|3|2024-06-01")});

    // A code is typed in upper case and begins with a letter.
    ASSERT_TRUE(grid.startEdit(3, Jz::JzCode));
    // The keys go in one at a time: 1 is dropped because the text is still empty and must begin
    // with a letter, s becomes S, and 2 is then allowed after it.
    QTest::keyClicks(grid.lineEditor(), QStringLiteral("1s2"));
    EXPECT_EQ(grid.editText(), QStringLiteral("S2"));
    ASSERT_TRUE(grid.finishEdit(true));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT code FROM tb_record WHERE reID = 3")).toString(), QStringLiteral("S2"));

    // The comparison is made on the upper-case form, so sj collides with the SJ of category 2.
    EXPECT_FALSE(typeIntoCell(grid, 3, Jz::JzCode, QStringLiteral("sj")));
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("代码  SJ 已经存在！"));
    EXPECT_FALSE(typeIntoCell(grid, 1, Jz::JzName, QString()));
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("【纪录名称】不能为空！"));
}

TEST_F(RecordsWindowTest, ALevelIsChosenFromTheSixLevels)
{
    auto w = window();
    GridView &grid = *w->fgJZ();
    ASSERT_TRUE(grid.startEdit(1, Jz::JzLevel));
    QComboBox *combo = grid.comboEditor();
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 6);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("组别级、年级级"));
    combo->setCurrentIndex(5);
    // Setting the index from code does not make Qt emit activated, which stands for a choice by
    // the user, so the test emits it by hand.
    emit combo->activated(5);
    EXPECT_EQ(grid.model().text(1, Jz::JzLevel), QStringLiteral("国家级"));
    // What is stored is the position in the list, not its text: the sixth entry is 5.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT jbID FROM tb_record WHERE reID = 1")).toInt(), 5);
}

TEST_F(RecordsWindowTest, AnInvalidDateIsTypedAgainOrStoredEmpty)
{
    auto w = window();
    GridView &grid = *w->fgJZ();
    // The answer must be queued before the typing, since the box comes up while the edit is being
    // finished. Yes means type again, so the edit is not accepted.
    boxes.answer(MsgYes);
    EXPECT_FALSE(typeIntoCell(grid, 1, Jz::JzDate, QStringLiteral("2023-02-30")));
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("无效日期！\r\n\r\n是否重新设置？"));
    boxes.answer(MsgNo);
    // No accepts the edit but drops the date, so an empty value is stored in place of the old
    // 2023-05-01.
    EXPECT_TRUE(typeIntoCell(grid, 1, Jz::JzDate, QStringLiteral("2023-02-30")));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT fDate FROM tb_record WHERE reID = 1")).toString(), QString());
    // 2024 is a leap year, so the 29th of February passes without a question.
    EXPECT_TRUE(typeIntoCell(grid, 1, Jz::JzDate, QStringLiteral("2024-02-29")));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT fDate FROM tb_record WHERE reID = 1")).toString(), QStringLiteral("2024-02-29"));
}

TEST_F(RecordsWindowTest, RecordEditsAreStoredInTheirForm)
{
    auto w = window();
    GridView &grid = *w->fgJL();
    // Reads the row of category 1 and event 201, which exists because opening the window added it.
    const auto stored = [this](const char *column) {
        return meet.value(QStringLiteral("SELECT %1 FROM tb_recordlist WHERE reID = 1 AND evID = 201").arg(QString::fromLatin1(column)))
            .toString();
    };
    // A name of two characters is stretched with two spaces to the width of one with three.
    ASSERT_TRUE(typeIntoCell(grid, 2, Jz::JlHolder, QStringLiteral("李四")));
    EXPECT_EQ(stored("athletic"), QStringLiteral("李  四"));
    // The outer blanks go and both sides of the point are filled to two digits: 6.5 becomes 06.50.
    ASSERT_TRUE(typeIntoCell(grid, 2, Jz::JlResult, QStringLiteral(" 6.5 ")));
    EXPECT_EQ(stored("result"), QStringLiteral("06.50"));
    boxes.answer(MsgNo);
    // Month 13 is invalid. After No the year is still kept, so 19年 is stored and just the month is
    // lost.
    ASSERT_TRUE(typeIntoCell(grid, 2, Jz::JlYearMonth, QStringLiteral("19年13月")));
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("无效月份！是否重新设置？"));
    EXPECT_EQ(stored("datetime"), QStringLiteral("19年"));
    boxes.answer(MsgYes);
    // After Yes the edit is not accepted and nothing is written: the year stays 19, not 20.
    EXPECT_FALSE(typeIntoCell(grid, 2, Jz::JlYearMonth, QStringLiteral("20年14月")));
    EXPECT_EQ(stored("datetime"), QStringLiteral("19年"));
    ASSERT_TRUE(typeIntoCell(grid, 2, Jz::JlRemark, QStringLiteral("室内")));
    EXPECT_EQ(stored("remark"), QStringLiteral("室内"));
}

TEST_F(RecordsWindowTest, MovingAndDeletingCarryTheRecords)
{
    auto w = window();
    w->fgJZ()->select(2, Jz::JzName);
    // Moving up exchanges the two reID values, and the record rows have to follow: the 11.20 goes
    // from 1 to 2 together with 县纪录.
    w->moveCategory(true);
    EXPECT_EQ(w->fgJZ()->row(), 1);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT reID, name FROM tb_record ORDER BY reID")), (QStringList{"1|省纪录", "2|县纪录"}));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT reID FROM tb_recordlist WHERE result = '11.20'")).toInt(), 2);

    w->fgJZ()->select(2, Jz::JzName);
    // Deleting asks twice, so two answers are queued; a No at the second box must leave everything
    // in place.
    boxes.answer(MsgYes);
    boxes.answer(MsgNo);
    w->deleteCategory();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("再次确认"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_record")), 2) << "the second No keeps it";
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    w->deleteCategory();
    // The records go with their category, and the add line moves up from row 3 to row 2.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT reID, name FROM tb_record")), QStringList{"1|省纪录"});
    EXPECT_EQ(meet.count(QStringLiteral("tb_recordlist"), QStringLiteral("result = '11.20'")), 0);
    EXPECT_EQ(w->newRow(), 2);
}

TEST_F(RecordsWindowTest, ClosingNeedsEveryCodeThenSavesTheModeAndRenumbers)
{
    // The empty code blocks the first close. Level 5 puts 县纪录 above the level 4 of 省纪录, so the
    // renumbering has two rows to exchange.
    meet.exec({QStringLiteral("UPDATE tb_record SET code = '' WHERE reID = 2"),
               QStringLiteral("UPDATE tb_record SET jbID = 5 WHERE reID = 1")});
    auto w = window();
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(boxes.shown().last().prompt.startsWith(QStringLiteral("每个纪录都必须设置纪录代码！")));
    // The refused close leads the user to the gap by opening the editor on the missing code.
    EXPECT_TRUE(w->fgJZ()->isEditing());
    EXPECT_EQ(w->fgJZ()->editRow(), 2);
    EXPECT_EQ(w->fgJZ()->editCol(), Jz::JzCode);
    // The text is left in the open editor without finishing the edit. It must still reach the
    // table, in upper case, before the second close checks the codes.
    w->fgJZ()->setEditText(QStringLiteral("sj"));
    w->optJLJF(1)->click();
    EXPECT_TRUE(w->close());
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT reID, name, code FROM tb_record ORDER BY reID")),
              (QStringList{"1|省纪录|SJ", "2|县纪录|XJ"}));
    // Choosing option 1 turns the leading 11 into 12; the other two fields are written back as
    // they were.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT Name FROM tb_sys WHERE Type = '号码'")).toString(), QStringLiteral("12|0|2"));
}

TEST_F(RecordsWindowTest, TheWordExportStaysInsideTheOrderBookFolder)
{
    TempAppFolder folder;
    ctx = folder.context();
    // This has to follow the assignment of the whole context, which would overwrite the name. The
    // ../ in it would lead out of the folder if it were used in the path as it stands; the file
    // name gets _x instead.
    ctx.CurGameName = QStringLiteral("../x");
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    auto w = window(&converter.bridge);
    w->imgWordJL()->click();
    const QString target = folder.file(QStringLiteral("秩序册/_x-纪录表.DOCX"));
    EXPECT_EQ(converter.opened, QStringList{target});
    EXPECT_TRUE(converter.messages.shown.isEmpty()) << converter.messages.shown.join(QLatin1Char('\n')).toStdString();
    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray markup = out.readAll();
    // The saved file is searched as plain bytes for the marks of the print markup, so this checks
    // that real content was written and not just a file created.
    EXPECT_TRUE(markup.contains("<r v='"));
    EXPECT_TRUE(markup.contains("pT='A4'"));
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("/../x-纪录表.DOCX")));
}

TEST(FrmJlszMenu, MenuCode2OpensTheWindowOnceAMeetIsOpen)
{
    WorkWindows windows;
    registerSetupWindows(windows, SetupWindowContext{});
    EXPECT_EQ(WorkWindows::menuTarget(2).window, Win::frmJLSZ);
    // The menu item depends on the registration alone; the check for an open meet comes when the
    // window is created, so a caller has to expect a null pointer.
    EXPECT_TRUE(windows.menuItemAvailable(2));
    EXPECT_EQ(windows.create(WindowRequest{Win::frmJLSZ, {}}), nullptr) << "no meet, no window";
}

} // namespace
