// The entry form window, offscreen on the small meet of signmeet.h: ticking entries, the
// drawn-heat questions, folding blocks, pasted names, a new unit, the officials boxes and the
// printout; and the plain rules of the officials boxes and of a new unit's name.
#include "entries/ui/frmsignup.h"
#include "entries/ui/frmteam.h"

#include "documents/gridprint.h"
#include "documents/vsprint.h"
#include "entries/signcolumns.h"
#include "meetdb/bmlimit.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "signmeet.h"
#include "teammeet.h"
#include "support/gridtyping.h"
#include "support/msgboxhook.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <cctype>
#include <stdexcept>

namespace {

// Adds to the small meet a way to open the entry form and to find its rows and columns by what
// they show. The tests need this because each athlete typed inserts a row, so the blocks below
// move down and a row number noted earlier for them no longer fits.
struct SignUpWindowMeet : SignMeet {
    // Opens the form on 甲组 with the given unit. Two-character unit names are held with two blanks
    // between the characters, so the default must be spelled that way to match. The load check is
    // an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<frmSignUp> window(const QString &unit = QStringLiteral("一  中"))
    {
        auto w = std::make_unique<frmSignUp>(ctx, meet.da(), nullptr, nullptr, QStringLiteral("甲组"), unit);
        EXPECT_TRUE(w->loaded());
        return w;
    }
    // The rows and columns of the window's grid.
    static int rowIn(frmSignUp &w, const QString &label, SignRowKind kind)
    {
        const GridModel &g = w.fgS()->model();
        // The cast is there so that the SignGrid view can be laid over a const model; the loop
        // below reads and changes nothing.
        const SignGrid s(const_cast<GridModel &>(g));
        // Starts below the fixed header rows and gives the first row that matches both label and
        // kind. The label alone is not enough, since a block's athlete rows and its new-athlete
        // row share it.
        for (int r = g.fixedRows(); r < g.rows(); ++r)
            if (s.blockLabel(r) == label && s.rowKind(r) == kind)
                return r;
        return -1;
    }
    // Finds a relay column by its team letter, such as A队. The last event column is included in
    // the search, and -1 means that no column carries the letter, which callers check before they
    // click.
    static int letterCol(frmSignUp &w, const QString &letter)
    {
        const SignGrid s(w.fgS()->model());
        for (int c = s.firstEventCol(); c <= s.lastEventCol(); ++c)
            if (s.teamLetter(c) == letter)
                return c;
        return -1;
    }
    // Finds an event column by the first line of its header. A header can hold further lines after
    // a line break, so the text is cut at the first one before it is compared.
    static int headerCol(frmSignUp &w, const QString &header)
    {
        const GridModel &g = w.fgS()->model();
        for (int c = SignCol::FirstEvent; c < g.cols(); ++c)
            if (g.text(0, c).section(QStringLiteral("\r\n"), 0, 0) == header)
                return c;
        return -1;
    }
    // Types a name on the block's new-athlete row; the athlete's row.
    int typeAthlete(frmSignUp &w, const QString &label, const QString &name)
    {
        // The row is looked up before typing and stays the athlete's afterwards, because the fresh
        // new-athlete row is put below it. Rows returned for one block therefore stay valid while
        // more names are added to that block.
        const int row = rowIn(w, label, SignRowKind::NewAthlete);
        EXPECT_GE(row, 0);
        EXPECT_TRUE(typeIntoCell(*w.fgS(), row, SignCol::Name, name));
        return row;
    }
};

// Lays the grid out on a preview instead of a printer and collects the text pieces page by page.
// Rectangles, lines and other operations are passed over. A label broken over several lines gives
// one entry per line, which matters to tests that count entries.
QStringList signUpPrintedTexts(GridModel &grid, const QString &pdName, const QString &tBefore)
{
    VsPrint preview;
    layoutC1FlexGrid(preview, grid, {QStringLiteral("运动会"), QStringLiteral("管理系统")}, QString(), pdName, QString(),
                     QStringLiteral("A4"), 15, tBefore);
    QStringList texts;
    for (const PrintPage &page : preview.vp.pages())
        for (const PrintOp &op : page.ops)
            if (op.kind == PrintOp::Text)
                texts << op.text;
    return texts;
}

} // namespace

TEST(FrmSignUp, OpensOnTheUnitNamedWithItsOfficials)
{
    SignUpWindowMeet m;
    // The officials go straight into the database before the window exists, so the boxes can have
    // these texts only by reading the unit's row when the form opens.
    m.meet.exec({QStringLiteral("UPDATE tb_Team SET TZ = '王校长', Leader = '李老师', coacher = '赵、钱' WHERE tID = %1").arg(m.unit2Main)});
    MsgBoxHook boxes;
    auto w = m.window(QStringLiteral("二  中"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("澄川田径运动会管理系统__报名表录入"));
    EXPECT_EQ(w->cpG()->Text(), QStringLiteral("甲组"));
    EXPECT_EQ(w->cpT()->Text(), QStringLiteral("二  中"));
    // The new-unit item is last in the list, and the tests rely on that when they choose it by
    // ListCount() - 1.
    EXPECT_EQ(w->cpT()->List(w->cpT()->ListCount() - 1), NewUnitItem);
    // Box 0 holds TZ, box 1 Leader and box 3 coacher. Index 2 exists as well but stays hidden, so
    // the numbers of the visible boxes have a gap.
    EXPECT_EQ(w->txt(0)->text(), QStringLiteral("王校长"));
    EXPECT_EQ(w->txt(1)->text(), QStringLiteral("李老师"));
    EXPECT_EQ(w->txt(3)->text(), QStringLiteral("赵、钱"));
    EXPECT_TRUE(w->txt(2)->isHidden());
    EXPECT_TRUE(w->fraNteam()->isHidden());
    // The sub-group's blocks can be hidden.
    ASSERT_EQ(w->chkGameSex().size(), 2);
    EXPECT_EQ(w->chkGameSex()[0]->text(), QStringLiteral("甲组A男子"));
    EXPECT_FALSE(w->cmdRowVisible()->isHidden());
    EXPECT_TRUE(boxes.shown().isEmpty());

    // "新增单位" offers a new unit and nothing else.
    w->cpT()->setListIndex(w->cpT()->ListCount() - 1);
    EXPECT_FALSE(w->fraNteam()->isHidden());
    EXPECT_FALSE(w->fgS()->isEnabled());
    EXPECT_FALSE(w->txt(0)->isEnabled());
    // The box had 王校长 a moment ago; it must be emptied so that the previous unit's officials do
    // not seem to belong to the new one.
    EXPECT_TRUE(w->txt(0)->text().isEmpty());
    EXPECT_FALSE(w->cmdPrint()->isEnabled());
}

TEST(FrmSignUp, AMeetWithoutGroupsSaysSoAndDoesNotLoad)
{
    FixtureMeet meet;
    AppContext ctx;
    MsgBoxHook boxes;
    // Built directly and not through window(), which expects the form to load. The constructor
    // itself shows the message and leaves loaded() false, so whoever creates the form has to ask
    // loaded() before using it.
    frmSignUp w(ctx, meet.da(), nullptr, nullptr, QString(), QString());
    EXPECT_FALSE(w.loaded());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("无组别设置，请进入“组别设置”设置比赛组别！"));
}

TEST(FrmSignUp, TickingAndUntickingAddAndDeleteEntries)
{
    SignUpWindowMeet m;
    MsgBoxHook boxes;
    auto w = m.window();
    const int row = m.typeAthlete(*w, SignMenA, QStringLiteral("张三"));
    // A two-character name is spread with two blanks when it is entered, so 张三 becomes 张  三. Later
    // checks and queries have to use the spread form.
    EXPECT_EQ(w->fgS()->model().text(row, SignCol::Name), QStringLiteral("张  三"));
    // The row became an athlete row; a new new-athlete row follows it.
    EXPECT_EQ(SignGrid(w->fgS()->model()).rowKind(row + 1), SignRowKind::NewAthlete);
    const int c100 = m.headerCol(*w, QStringLiteral("100米"));
    // A column that is not found comes back as -1; stopping here keeps the double click from going
    // to a cell that does not exist.
    ASSERT_GT(c100, 0);
    w->doubleClickCell(row, c100);
    EXPECT_EQ(w->fgS()->model().text(row, c100), SignText::Tick);
    EXPECT_EQ(m.count(QStringLiteral("tb_Sign"), QStringLiteral("gID = 2 AND eventID = 1101")), 1);
    w->doubleClickCell(row, c100);
    EXPECT_TRUE(w->fgS()->model().text(row, c100).isEmpty());
    // Counted without a condition, so an entry left under another group or event would show up
    // too.
    EXPECT_EQ(m.count(QStringLiteral("tb_Sign")), 0);

    // The men's relay for team A and team B: one team-entry athlete each.
    const int team = m.rowIn(*w, SignMenTeams, SignRowKind::Team);
    const int a = m.letterCol(*w, QStringLiteral("A队"));
    const int b = m.letterCol(*w, QStringLiteral("B队"));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    w->doubleClickCell(team, a);
    w->doubleClickCell(team, b);
    // A team entry has no named athlete, so each ticked team gets a nameless athlete row with a
    // temporary id. These ids count down from -1, and descending order therefore lists them as
    // they were made: A队 with -1, then B队 with -2.
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT athID, eTeam FROM tb_Ath WHERE name = '' ORDER BY athID DESC")),
              (QStringList{"-1|A队", "-2|B队"}));
    EXPECT_EQ(m.count(QStringLiteral("tb_Sign"), QStringLiteral("eventID = 1111")), 2);
    // Unticking B takes only B's entry.
    w->doubleClickCell(team, b);
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT athID, eTeam FROM tb_Sign")), (QStringList{"-1|A队"}));
    EXPECT_EQ(w->fgS()->model().text(team, a), SignText::Tick);
    EXPECT_TRUE(w->fgS()->model().text(team, b).isEmpty());
    // The team row's remark belongs to the team shown there: team A once it is ticked.
    BmLimit limit = BmLimit::read(m.meet.da());
    limit.setOn(BmLimit::Remark, true);
    ASSERT_TRUE(BmLimit::write(m.meet.da(), limit));
    ApplySignColumns(w->fgS()->model(), limit);
    const int remark = SignGrid(w->fgS()->model()).remarkCol();
    // No women's team is ticked, so the row has no athlete to whom a remark could belong, and the
    // editor must not open.
    const int womenTeam = m.rowIn(*w, SignWomenTeams, SignRowKind::Team);
    EXPECT_FALSE(w->fgS()->startEdit(womenTeam, remark)) << "no team there yet";
    ASSERT_TRUE(typeIntoCell(*w->fgS(), team, remark, QStringLiteral("接力")));
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT Remark FROM tb_Ath WHERE athID = %1").arg(SignGrid(w->fgS()->model()).rowAthlete(team))),
              QStringList{"接力"});
    // Enter on an event cell ticks it as a double click does.
    ASSERT_TRUE(w->fgS()->select(row, c100));
    QTest::keyClick(w->fgS(), Qt::Key_Return);
    EXPECT_EQ(w->fgS()->model().text(row, c100), SignText::Tick);
    w->doubleClickCell(row, c100);
    // A shaded cell takes nothing; a new-athlete row asks for a name first.
    const int newRow = m.rowIn(*w, SignMenA, SignRowKind::NewAthlete);
    w->doubleClickCell(newRow, c100);
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("请先录入队员姓名！"));
    // Besides the message, the form moves the current cell to the name column, where the missing
    // name can be typed at once.
    EXPECT_EQ(w->fgS()->col(), SignCol::Name);

    // The form writes the next temporary id when it closes.
    w->close();
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'TMaID' AND Name = 'TMaID'")), QStringList{"-3"});
}

TEST(FrmSignUp, NoToEitherDrawnHeatQuestionLeavesTheCellAndTheRows)
{
    // The first pass refuses the first question; the second pass accepts it and refuses the second
    // one. Each pass builds its own meet, so nothing done in one can influence the other.
    for (const QList<int> &answers : {QList<int>{MsgNo}, QList<int>{MsgYes, MsgNo}}) {
        SignUpWindowMeet m;
        m.meet.addRound(2, 1101, 0, 1, 0, QStringLiteral("Y"));
        m.meet.addHeat(2, 1101, 0, 1);
        m.meet.addAthlete(1, m.unit2Sub, QStringLiteral("李  四"));
        // Together with the round and heat above, this result row places 李  四 in a drawn heat of
        // event 1101. A late entry for that event is what raises the questions.
        m.meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO) VALUES (2, 1101, 0, 1, 1, 1)")});
        MsgBoxHook boxes;
        auto w = m.window();
        const int row = m.typeAthlete(*w, SignMenA, QStringLiteral("张三"));
        const int c100 = m.headerCol(*w, QStringLiteral("100米"));
        // Answers are queued before the click, because the questions come up while the double
        // click is still being handled.
        for (const int answer : answers)
            boxes.answer(answer);
        w->doubleClickCell(row, c100);
        // As many boxes as answers means that nothing more is asked after a No.
        EXPECT_EQ(boxes.shown().size(), answers.size());
        EXPECT_TRUE(w->fgS()->model().text(row, c100).isEmpty());
        EXPECT_EQ(m.count(QStringLiteral("tb_Sign")), 0);
        // The round must still carry its mark, or the draw would count as undone although the
        // operator refused.
        EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT isFZ FROM tb_ER WHERE gID = 2 AND eventID = 1101")), QStringList{"Y"});
    }
}

TEST(FrmSignUp, TheNumberColumnFoldsAndUnfoldsABlock)
{
    SignUpWindowMeet m;
    MsgBoxHook boxes;
    auto w = m.window();
    m.typeAthlete(*w, SignMenA, QStringLiteral("张三"));
    // Both row numbers stay usable below, because new names join the end of the block and the
    // earlier athletes keep their places.
    const int second = m.typeAthlete(*w, SignMenA, QStringLiteral("李四"));
    const int third = m.typeAthlete(*w, SignMenA, QStringLiteral("王五"));
    // A reference to the live model, so the hidden flags read from it later show the state after
    // each click.
    const GridModel &g = w->fgS()->model();
    // Both ends are part of the block. With three athletes and the new-athlete row there are four
    // rows, hence a difference of 3.
    const auto [first, last] = SignGrid(w->fgS()->model()).blockRows(second);
    ASSERT_EQ(last - first, 3) << "three athletes and the new-athlete row";
    // Any athlete's number cell can fold the block, here the second one's. The first athlete's row
    // stays visible, which leaves a number cell to double-click for unfolding.
    w->doubleClickCell(second, SignCol::Number);
    EXPECT_FALSE(g.rowHidden(first));
    EXPECT_TRUE(g.rowHidden(second));
    EXPECT_TRUE(g.rowHidden(third));
    EXPECT_FALSE(g.rowHidden(last)) << "the new-athlete row stays";
    w->doubleClickCell(first, SignCol::Number);
    for (int r = first; r <= last; ++r)
        EXPECT_FALSE(g.rowHidden(r));

    // The row-hiding frame hides whole sub-group blocks.
    w->showRowHiding();
    EXPECT_FALSE(w->fraRowVisible()->isHidden());
    // The grid is locked while the frame is open and is released by applyRowHiding().
    EXPECT_FALSE(w->fgS()->isEnabled());
    // A ticked box means that the block is to be hidden, not shown.
    w->chkGameSex()[0]->setChecked(true);
    w->applyRowHiding();
    EXPECT_TRUE(w->fraRowVisible()->isHidden());
    EXPECT_TRUE(w->fgS()->isEnabled());
    for (int r = first; r <= last; ++r)
        EXPECT_TRUE(g.rowHidden(r));
    EXPECT_FALSE(g.rowHidden(m.rowIn(*w, SignWomenA, SignRowKind::NewAthlete)));
    // The current row may have stood in the block just hidden; left there, typing would go into a
    // row that nobody can see.
    EXPECT_FALSE(g.rowHidden(w->fgS()->row())) << "the current row is one that shows";
}

TEST(FrmSignUp, PastedNamesAreAddedInOrderAtTheEndOfTheBlock)
{
    SignUpWindowMeet m;
    MsgBoxHook boxes;
    auto w = m.window();
    m.typeAthlete(*w, SignWomenA, QStringLiteral("赵六"));
    const int newRow = m.rowIn(*w, SignWomenA, SignRowKind::NewAthlete);
    ASSERT_TRUE(w->fgS()->select(newRow, SignCol::Name));
    // The pasted text has an empty line in the middle and a line break at the end. Neither may
    // produce an athlete, so five line breaks yield just three names.
    w->pasteIntoGrid(QStringLiteral("王五\r\n欧阳小明\r\n\r\n李四\r\n"));
    // Ids are given in the order of adding, so sorting by them shows the order of the pasted
    // lines. The sex is not in the text; it comes from the block that was current.
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT name, sex FROM tb_Ath ORDER BY athID")),
              (QStringList{"赵  六|女", "王  五|女", "欧阳小明|女", "李  四|女"}));
    const GridModel &g = w->fgS()->model();
    // After the paste newRow holds 王  五 instead of the new-athlete row, but it is still inside the
    // same block, and that is enough for blockRows.
    const auto [first, last] = SignGrid(w->fgS()->model()).blockRows(newRow);
    QStringList shown;
    for (int r = first; r <= last; ++r)
        shown << g.text(r, SignCol::Number) + g.text(r, SignCol::Name);
    // Number and name are joined, so the last entry, a bare 5, is the new-athlete row: it has the
    // next number and no name yet.
    EXPECT_EQ(shown, (QStringList{"1赵  六", "2王  五", "3欧阳小明", "4李  四", "5"}));
    EXPECT_EQ(w->fgS()->row(), last) << "the new-athlete row is current";
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Deleting an athlete asks first and renumbers the block.
    ASSERT_TRUE(w->fgS()->select(first + 1, SignCol::Name));
    boxes.answer(MsgYes);
    w->deleteAthlete();
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("确定要删除队员：王  五 吗？"));
    EXPECT_EQ(boxes.shown().last().style, 292);
    EXPECT_EQ(m.count(QStringLiteral("tb_Ath"), QStringLiteral("name = '王  五'")), 0);
    // 欧阳小明 moves up into the deleted row and takes over its number, going from 3 to 2.
    EXPECT_EQ(g.text(first + 1, SignCol::Number) + g.text(first + 1, SignCol::Name), QStringLiteral("2欧阳小明"));
}

// A Chinese character counts as two bytes and a Latin letter as one, so the limit is 13 Chinese
// characters. Both ways into the editor, keys and paste, have to keep it.
TEST(FrmSignUp, TheNameEditorTakesNoMoreThan26Bytes)
{
    SignUpWindowMeet m;
    MsgBoxHook boxes;
    auto w = m.window();
    const int row = m.rowIn(*w, SignMenA, SignRowKind::NewAthlete);
    ASSERT_TRUE(w->fgS()->startEdit(row, SignCol::Name));
    QLineEdit *line = w->fgS()->lineEditor();
    ASSERT_NE(line, nullptr);
    // Twelve characters make 24 bytes. The typed 三 brings them to exactly 26 and fits; the a would
    // make 27 and is dropped.
    line->setText(QStringLiteral("一二三四五六七八九十一二"));
    for (const QString &typed : {QStringLiteral("三"), QStringLiteral("a")}) {
        // The events are made by hand with key code 0, because the character travels in the
        // event's text and a Chinese character has no key code of its own.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, typed);
        QApplication::sendEvent(line, &key);
    }
    EXPECT_EQ(line->text(), QStringLiteral("一二三四五六七八九十一二三"));
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(line->text(), QStringLiteral("一二三四五六七八九十一二三"));
    // One box in all: the paste explains its refusal, while the letter typed too much was dropped
    // without a message.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("粘贴的内容太长，软件不能接收！"));
    // Leaves the editor without taking the text over, so the test ends without adding an athlete.
    w->fgS()->finishEdit(false);
}

TEST(FrmSignUp, ANewUnitIsAddedToTheFamilyAndShown)
{
    SignUpWindowMeet m;
    // Removes the unit from the main group and its sub-group, so that its name is free to be added
    // again. Only the two rows of 二  中 remain, which is the 2 counted after the refused names.
    m.meet.exec({QStringLiteral("DELETE FROM tb_Team WHERE tName = '一  中'")});
    MsgBoxHook boxes;
    auto w = m.window(QStringLiteral("二  中"));
    w->cpT()->setListIndex(w->cpT()->ListCount() - 1);
    // Three refusals: blanks only, a name that equals an existing one once its blanks are ignored,
    // and nine Chinese characters, which are 18 bytes against the 16 allowed.
    for (const auto &[typed, message] :
         {std::pair{QStringLiteral("   "), QStringLiteral("新单位名不能为空！")},
          std::pair{QStringLiteral("二 中"), QStringLiteral("单位：二中 已存在，不能添加同名单位！")},
          std::pair{QStringLiteral("第一二三四五六七中"), QStringLiteral("单位名称太长！\r\n\r\n单位名最多8个汉字(16个字符)。")}}) {
        w->txtNT()->setText(typed);
        w->cmdNewTeam()->click();
        ASSERT_FALSE(boxes.shown().isEmpty());
        EXPECT_EQ(boxes.shown().last().prompt, message);
    }
    EXPECT_EQ(m.count(QStringLiteral("tb_Team")), 2);

    w->txtNT()->setText(QStringLiteral("一 中"));
    w->cmdNewTeam()->click();
    // One entry in the form creates two rows, one in main group 1 and one in its sub-group 2.
    // Without the second row the unit would be missing from the sub-group in which athletes are
    // entered.
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT gID FROM tb_Team WHERE tName = '一  中' ORDER BY gID")), (QStringList{"1", "2"}));
    EXPECT_EQ(w->cpT()->Text(), QStringLiteral("一  中"));
    // The new unit has to be inserted before this item, which must remain the last one.
    EXPECT_EQ(w->cpT()->List(w->cpT()->ListCount() - 1), NewUnitItem);
    EXPECT_TRUE(w->fraNteam()->isHidden());
    EXPECT_TRUE(w->fgS()->isEnabled());
    EXPECT_TRUE(w->form().unitAdded());
}

TEST(FrmSignUp, OfficialsAreStoredWhenTheBoxIsLeft)
{
    SignUpWindowMeet m;
    MsgBoxHook boxes;
    auto w = m.window();
    QLineEdit *coaches = w->txt(3);
    QFocusEvent in(QEvent::FocusIn);
    // The window is not shown and cannot get real focus, so the focus events are sent by hand.
    // Storing happens on the way out, and the box has to have been entered before that.
    QApplication::sendEvent(coaches, &in);
    // The leading blank is swallowed. The comma becomes a list mark and the blank after it is
    // swallowed; of the two blanks before Bo the first becomes a mark and the second goes. The
    // last blank leaves a mark at the end, which is cut off when the box is left.
    QTest::keyClicks(coaches, QStringLiteral(" Tom, Ann  Bo "));
    EXPECT_EQ(coaches->text(), QStringLiteral("Tom、Ann、Bo、"));
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(coaches, &out);
    EXPECT_EQ(coaches->text(), QStringLiteral("Tom、Ann、Bo"));
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT coacher FROM tb_Team WHERE tID = %1").arg(m.unit1Main)),
              QStringList{"Tom、Ann、Bo"});

    // The box still focused when the form closes is stored then.
    QApplication::sendEvent(w->txt(0), &in);
    // No focus-out follows this change, so closing the form is the last chance to store it.
    w->txt(0)->setText(QStringLiteral("Lee"));
    w->close();
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT TZ FROM tb_Team WHERE tID = %1").arg(m.unit1Main)), QStringList{"Lee"});
}

TEST(FrmSignUp, ThePrintoutLeavesOutTheMarkersAndNewAthleteRowsAndRestoresThem)
{
    SignUpWindowMeet m;
    MsgBoxHook boxes;
    auto w = m.window();
    // Set without entering or leaving the box; the printout is expected to take the officials from
    // the boxes as they stand.
    w->txt(0)->setText(QStringLiteral("王校长"));
    w->txt(3)->setText(QStringLiteral("赵、钱"));
    m.typeAthlete(*w, SignMenA, QStringLiteral("张三"));
    GridModel &g = w->fgS()->model();
    // A snapshot of every cell, headers included, against which the grid is compared once the
    // printing is over.
    const QString before = g.blockText(0, 0, g.rows() - 1, g.cols() - 1);
    QStringList texts;
    QString printedName;
    bool markerHidden = false;
    // The replacement printer records what it sees while it runs. After printForm() returns the
    // grid is whole again, so the hidden marker column could no longer be observed.
    w->setPrint([&](GridModel &grid, const QString &pdName, const QString &tBefore) {
        printedName = pdName;
        markerHidden = grid.colHidden(SignCol::Marker);
        texts = signUpPrintedTexts(grid, pdName, tBefore);
    });
    w->printForm();
    EXPECT_EQ(printedName, QStringLiteral("一  中(甲组)报名表"));
    EXPECT_TRUE(markerHidden);
    EXPECT_TRUE(texts.contains(QStringLiteral("张  三")));
    EXPECT_FALSE(texts.contains(SignText::NewAthleteMarker));
    EXPECT_FALSE(texts.contains(SignText::CurrentMarker));
    EXPECT_TRUE(texts.contains(QStringLiteral("团长：王校长"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("教练：赵、钱")));
    // Whole again afterwards, also when printing fails.
    EXPECT_FALSE(g.colHidden(SignCol::Marker));
    for (int r = 1; r < g.rows(); ++r)
        EXPECT_FALSE(g.rowHidden(r));
    EXPECT_EQ(g.blockText(0, 0, g.rows() - 1, g.cols() - 1), before);
    // The error has to reach the caller, and the hidden column and rows must come back on the way
    // out; otherwise a failed printout would leave the form without its new-athlete rows.
    w->setPrint([](GridModel &, const QString &, const QString &) { throw std::runtime_error("printer gone"); });
    EXPECT_THROW(w->printForm(), std::runtime_error);
    EXPECT_FALSE(g.colHidden(SignCol::Marker));
    for (int r = 1; r < g.rows(); ++r)
        EXPECT_FALSE(g.rowHidden(r));
}

// Printed right after typing, the form merges its blocks as the screen does: each block's label
// once over its rows, whichever row the marker stands on.
TEST(FrmSignUp, ThePrintoutMergesEachBlockAsTheScreenDoes)
{
    SignUpWindowMeet m;
    MsgBoxHook boxes;
    auto w = m.window();
    m.typeAthlete(*w, SignMenA, QStringLiteral("张三"));
    m.typeAthlete(*w, SignMenA, QStringLiteral("李四"));
    QStringList texts;
    w->setPrint([&](GridModel &grid, const QString &pdName, const QString &tBefore) {
        texts = signUpPrintedTexts(grid, pdName, tBefore);
    });
    w->printForm();
    // A label prints a line at a time: 甲组A's men once under both athletes, and "男子" for it
    // and for 甲组's men's team row.
    EXPECT_EQ(texts.count(QStringLiteral("甲组A")), 1) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(texts.count(QStringLiteral("男子")), 2);
    EXPECT_TRUE(texts.contains(QStringLiteral("李  四")));
}

// A full team: the question whether the new athlete runs as a test entrant comes when the
// name is entered, not at its first key; answered No, the typed name stays in the editor.
TEST(FrmSignUp, TheTeamSizeQuestionLetsTheTypedNameStand)
{
    SignUpWindowMeet m;
    MsgBoxHook boxes;
    // Allows one athlete in group 2. The first name fills the team without a question; the second
    // goes over the limit and raises it.
    m.meet.exec({QStringLiteral("UPDATE tb_Group SET LRS0 = 1 WHERE gID = 2")});
    auto w = m.window();
    m.typeAthlete(*w, SignMenA, QStringLiteral("张三"));
    ASSERT_TRUE(boxes.shown().isEmpty());
    GridView &grid = *w->fgS();
    const int row = SignUpWindowMeet::rowIn(*w, SignMenA, SignRowKind::NewAthlete);
    ASSERT_GT(row, 0);
    // The keys are sent to the grid itself and the first one has to open the editor, so the window
    // is shown and the grid given focus as in real use.
    w->show();
    grid.setFocus();
    grid.select(row, SignCol::Name);
    QTest::keyClicks(&grid, QStringLiteral("Tom"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    ASSERT_TRUE(grid.isEditing());
    EXPECT_EQ(grid.editText(), QStringLiteral("Tom"));

    // After the No the editor keeps the text and nothing is stored. A further Return asks again,
    // and the Yes then adds the athlete with the ◆ mark of a test entrant.
    boxes.answer(MsgNo);
    QTest::keyClick(&grid, Qt::Key_Return);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(grid.isEditing());
    EXPECT_EQ(grid.editText(), QStringLiteral("Tom"));
    // LIKE with a trailing % also finds a name stored with a mark behind it.
    EXPECT_EQ(m.count(QStringLiteral("tb_Ath"), QStringLiteral("name LIKE 'Tom%'")), 0);

    boxes.answer(MsgYes);
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT name FROM tb_Ath WHERE name LIKE 'Tom%'")), QStringList{QStringLiteral("Tom◆")});
}

TEST(FrmSignUp, TheTestAndSpecialTicksTakeOneClick)
{
    SignUpWindowMeet m;
    MsgBoxHook boxes;
    // Written before the window opens, because the form sets up its columns from the limits at
    // that moment.
    ASSERT_TRUE(BmLimit::write(m.meet.da(), BmLimit(QStringLiteral("1,1,1,1,0"))));
    auto w = m.window();
    const int row = m.typeAthlete(*w, SignMenA, QStringLiteral("张三"));
    w->show();
    GridView &grid = *w->fgS();
    // Sends a real mouse click to the middle of the cell and returns the name as it reads
    // afterwards. The window must have been shown first, so that the cell has its place in the
    // viewport.
    const auto click = [&](int col) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.cellRect(row, col).center());
        return grid.model().text(row, SignCol::Name);
    };
    // The marks exclude each other: Test adds ◆, Special replaces it with ★, and a second click on
    // Special takes that away, leaving the bare name.
    EXPECT_EQ(click(SignCol::Test), QStringLiteral("张  三◆"));
    EXPECT_EQ(click(SignCol::Special), QStringLiteral("张  三★"));
    EXPECT_EQ(click(SignCol::Special), QStringLiteral("张  三"));
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT name FROM tb_Ath WHERE athID > 0")), QStringList{QStringLiteral("张  三")});
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(FrmSignUp, ClosingTheUnitsWindowClosesItsEntryFormFirst)
{
    TeamMeet m;
    MsgBoxHook boxes;
    frmTeam units(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, {}});
    units.show();
    ASSERT_TRUE(units.fgT()->select(2, frmTeam::ColShort));
    units.cmdSignTable()->click();
    // A QPointer turns null when its object is destroyed, which lets the test see the deletion
    // without touching freed memory.
    QPointer<frmSignUp> form;
    // The units window hands out no pointer to the form it opened, so the form is looked for among
    // the visible top-level windows.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<frmSignUp *>(w); f && f->isVisible())
            form = f;
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(form->cpT()->Text(), units.fgT()->model().text(2, frmTeam::ColShort));
    EXPECT_FALSE(units.isVisible());
    // Set by hand to a value that nothing else here would produce. Finding it in the database
    // shows that the entry form went through its own closing steps and was not merely destroyed.
    m.ctx.NextTmpAthID = -4;
    units.close();
    // No event loop runs in the test, so deletions that were put off until the loop's next turn
    // have to be carried out explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'TMaID' AND Name = 'TMaID'")), QStringList{"-4"});
}

// ---- The plain rules --------------------------------------------------------------------

struct SignOfficialKeyCase {
    const char *name;
    SignOfficial box;
    QString text;
    int cursor;
    QString typed;
    bool paste;
    bool swallow;
    QString insert;
    bool tooLong;
};

class SignOfficialKeyTest : public testing::TestWithParam<SignOfficialKeyCase> {};

TEST_P(SignOfficialKeyTest, Key)
{
    const SignOfficialKeyCase &c = GetParam();
    const SignOfficialKey key = signOfficialKey(c.box, c.text, c.cursor, 0, c.typed, c.paste);
    EXPECT_EQ(key.swallow, c.swallow);
    // For a swallowed key nothing is inserted, so the insert text has no meaning and is not
    // compared.
    if (!c.swallow)
        EXPECT_EQ(key.insert, c.insert);
    EXPECT_EQ(key.tooLongPaste, c.tooLong);
}

// The byte limits are tested on both sides. Eleven Chinese characters fill the 22 bytes of TZ; ten
// leave room for ab, 20 + 2, but not for abc. Too long a paste is refused as a whole and reported,
// whereas a surplus key is just swallowed.
const SignOfficialKeyCase kSignOfficialKeys[] = {
    {"plain letter", SignOfficial::TZ, "张", 1, "三", false, false, "三", false},
    {"comma after a name", SignOfficial::Coacher, "张三", 2, "，", false, false, "、", false},
    {"blank after a name", SignOfficial::Coacher, "张三", 2, " ", false, false, "、", false},
    {"comma first", SignOfficial::Coacher, "", 0, ",", false, true, "", false},
    {"blank after a list mark", SignOfficial::Coacher, "张三、", 3, " ", false, true, "", false},
    {"full-width bracket", SignOfficial::Leader, "张", 1, "（", false, false, "(", false},
    {"forbidden character", SignOfficial::Leader, "张", 1, "#", false, true, "", false},
    {"leader full at 26 bytes", SignOfficial::Leader, "一二三四五六七八九十一二三", 13, "a", false, true, "", false},
    {"team leader full at 22 bytes", SignOfficial::TZ, "一二三四五六七八九十一", 11, "a", false, true, "", false},
    {"team leader one short", SignOfficial::TZ, "一二三四五六七八九十", 10, "ab", true, false, "ab", false},
    {"paste too long", SignOfficial::TZ, "一二三四五六七八九十", 10, "abc", true, true, "", true},
};
// gtest takes only letters, digits and underscores in test names, so every other character becomes
// an underscore: "full-width bracket" runs as full_width_bracket. The case names must stay
// distinct after that.
INSTANTIATE_TEST_SUITE_P(Boxes, SignOfficialKeyTest, testing::ValuesIn(kSignOfficialKeys),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(SignUpRules, OfficialsTextAndLine)
{
    EXPECT_EQ(signOfficialText(QStringLiteral(" 张三、李四、 ")), QStringLiteral("张三、李四"));
    // A forbidden character inside a name is dropped and the name closes up; list marks with no
    // name behind them are cut off, however many there are.
    EXPECT_EQ(signOfficialText(QStringLiteral("张#三、、")), QStringLiteral("张三"));
    EXPECT_EQ(signOfficialsLine(QStringLiteral(" 王 "), QStringLiteral("李"), QStringLiteral("赵、钱")),
              QStringLiteral("团长：王     领队：李\r\n教练：赵、钱"));
    // An empty official leaves out its label together with the blanks or line break that would
    // separate it, so a lone entry begins the text.
    EXPECT_EQ(signOfficialsLine(QString(), QStringLiteral("李"), QString()), QStringLiteral("领队：李"));
    EXPECT_EQ(signOfficialsLine(QString(), QString(), QStringLiteral("赵")), QStringLiteral("教练：赵"));
}

TEST(SignUpRules, ANewUnitsName)
{
    const QStringList units{QStringLiteral("一  中"), QStringLiteral("实验小学")};
    // Two characters are spread with two blanks; the four in the next line lose all their blanks
    // and are not spread.
    EXPECT_EQ(checkSignNewUnit(QStringLiteral("二中"), units).name, QStringLiteral("二  中"));
    EXPECT_EQ(checkSignNewUnit(QStringLiteral(" 八 一 学 校 "), units).name, QStringLiteral("八一学校"));
    EXPECT_TRUE(checkSignNewUnit(QStringLiteral("一二三四五六七八"), units).passed) << "16 bytes";
    // Typed without blanks, the name still meets the stored 一  中, so the comparison cannot depend
    // on how a name is spaced.
    EXPECT_FALSE(checkSignNewUnit(QStringLiteral("一中"), units).passed);
    EXPECT_FALSE(checkSignNewUnit(QStringLiteral("实验 小学"), units).passed);
    EXPECT_TRUE(checkSignNewUnit(QString(), units).clearBox);
    // Eight Chinese characters and one letter make 17 bytes, one over the limit. The result asks
    // for focus so that the text can be shortened, whereas an empty name asks for the box to be
    // cleared.
    EXPECT_TRUE(checkSignNewUnit(QStringLiteral("一二三四五六七八a"), units).focusBox);
}
