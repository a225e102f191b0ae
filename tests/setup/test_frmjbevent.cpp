// The event catalogue window on a small fixture meet: what the grid shows per tab, the view
// options, the add line's limit and the printout.
#include "setup/ui/frmjbevent.h"

#include "documents/gridprint.h"
#include "documents/vsprint.h"
#include "platform/printrender.h"
#include "platform/ui/gridview.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"
#include "setup/ui/scoringtablepage.h"
#include "setup/ui/gradestandardpage.h"
#include "setup/ui/subeventpanel.h"
#include "core/appcontext.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives the event catalogue window through its tabs, grid and buttons, then checks the result
// both in the grid and in the database tables behind it. SetUp stores a small catalogue first, a
// test adds what else it needs, and window() then opens on those rows. Message boxes go through
// the hook, so a test queues its answers before the action that asks. Grid positions follow from
// the seed: two header rows, then one row per event number, so track event 00 is row 2, 01 is row
// 3, 02 is row 4, and the add line comes last.
class FrmJBeventTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // a database that did not open.
        ASSERT_TRUE(meet.isOpen());
        // The last two digits of evID are the event number and the hundreds tell the variant: 101
        // and 201 are the men's and women's rows of track event 01, 410 and 510 those of combined
        // event 10. Tests rely on single values here, such as the differing names and formats of
        // 101 and 201, the NULL remark of 102 and the sel flags, so changing one can break several
        // of them.
        meet.exec({
            "INSERT INTO tb_sys (Type, Name, vval) VALUES ('项目定义', 'AllEV', '0')",
            // 00 standard, offered to men and women; 01 custom team event with its rows differing;
            // 02 offered to nobody.
            "INSERT INTO tb_evID (evID, sex, event, TF, RF, MpG, NpG, rounds, BZ, sel, remark)"
            " VALUES (100, '男子', '100米', '径赛', '##.##', 5, 8, '预赛＋决赛', 1, 1, '')",
            "INSERT INTO tb_evID (evID, sex, event, TF, RF, MpG, NpG, rounds, BZ, sel, remark)"
            " VALUES (200, '女子', '100米', '径赛', '##.##', 5, 8, '预赛＋决赛', 1, 1, '')",
            "INSERT INTO tb_evID (evID, sex, event, TF, RF, MpG, NpG, rounds, BZ, sel, remark, mltperson, RpT)"
            " VALUES (101, '男子', '迎面接力', '径赛', '#:##.##', 6, 6, '决赛', 0, 1, '十人,一队', 1, 10)",
            "INSERT INTO tb_evID (evID, sex, event, TF, RF, MpG, NpG, rounds, BZ, sel, remark, mltperson, RpT)"
            " VALUES (201, '女子', '迎面接力女', '径赛', '##.##', 9, 9, '决赛', 0, 0, '', 0, 0)",
            "INSERT INTO tb_evID (evID, sex, event, TF, RF, MpG, NpG, rounds, BZ, sel, remark)"
            " VALUES (102, '男子', '定向跑', '径赛', '##:##', 5, 8, '决赛', 0, 0, NULL)",
            "INSERT INTO tb_evID (evID, sex, event, TF, RF, sel, remark)"
            " VALUES (150, '男子', '跳远', '田赛', '#.##', 1, '')",
            "INSERT INTO tb_evID (evID, sex, event, TF, RF, sel, remark)"
            " VALUES (410, '男子', '十项全能', '全能', '####', 1, '十项')",
            "INSERT INTO tb_evID (evID, sex, event, TF, RF, sel, remark)"
            " VALUES (510, '女子', '十项全能', '全能', '####', 0, '十项')",
        });
    }

    // Each call makes a new window on the same database, so a second call can show what an earlier
    // window stored when it closed.
    std::unique_ptr<frmJBevent> window()
    {
        return std::make_unique<frmJBevent>(meet.da(), hooks);
    }

    // The indexes come out in ascending order, so an expected list has to name its columns in grid
    // order as well.
    static QList<int> shownColumns(const GridModel &g)
    {
        QList<int> cols;
        for (int c = 0; c < g.cols(); ++c)
            if (!g.colHidden(c))
                cols.append(c);
        return cols;
    }

    // Members are destroyed after the locals of the test body, so the database, the box hook and
    // the print hooks outlive a window held in a local variable.
    FixtureMeet meet;
    MsgBoxHook boxes;
    EventCatalogueHooks hooks;
};

TEST_F(FrmJBeventTest, TrackTabShowsOneRowPerNumberWithTheFirstRowsDefinition)
{
    auto w = window();
    const GridModel &g = w->fgE()->model();
    EXPECT_EQ(w->windowTitle(), "澄川田径运动会管理系统__项目定义");
    // Two header rows, the numbers 00, 01 and 02, and the add line make six rows, although the
    // track events take five rows in tb_evID.
    ASSERT_EQ(g.rows(), 2 + 3 + 1);
    EXPECT_EQ(w->addLine(), 5);
    // 101 and 201 disagree on name, format and remark, and the men's row, which has the lower
    // evID, supplies what is shown.
    EXPECT_EQ(g.text(3, frmJBevent::ColName), "迎面接力");
    EXPECT_EQ(g.text(3, frmJBevent::ColFormat), "#:##.##");
    EXPECT_EQ(g.text(3, frmJBevent::ColMinutes), "6");
    // The remark is stored as "十人,一队"; the grid turns the comma into a line break.
    EXPECT_EQ(g.text(3, frmJBevent::ColRemark), "十人\n一队");
    EXPECT_EQ(g.text(3, frmJBevent::ColMembers), "10");
    EXPECT_EQ(g.check(3, frmJBevent::ColMen), GridCheck::Checked);
    // The two checks come from different rows: sel is 1 in 101 and 0 in 201.
    EXPECT_EQ(g.check(3, frmJBevent::ColWomen), GridCheck::Unchecked);
    EXPECT_EQ(g.check(3, frmJBevent::ColTeam), GridCheck::Checked);
    EXPECT_EQ(g.check(3, frmJBevent::ColReversed), GridCheck::Unchecked);
    EXPECT_FALSE(g.cellLocked(3, frmJBevent::ColName));

    // The standard event: its definition cells locked in the fixed colour, no direction check.
    for (int c : {frmJBevent::ColName, frmJBevent::ColFormat, frmJBevent::ColRemark, frmJBevent::ColTeam,
                  frmJBevent::ColMembers, frmJBevent::ColReversed}) {
        EXPECT_TRUE(g.cellLocked(2, c)) << c;
        EXPECT_EQ(g.backColor(2, c), g.fixedBackColor()) << c;
    }
    // GridCheck::None means the cell has no check box at all, which differs from the Unchecked
    // state of the custom event above.
    EXPECT_EQ(g.check(2, frmJBevent::ColReversed), GridCheck::None);
    EXPECT_EQ(g.check(2, frmJBevent::ColTeam), GridCheck::None);
    EXPECT_EQ(g.text(2, frmJBevent::ColBZ), "1");

    // The cursor starts on the first event, marked; the delete button waits for a custom event.
    EXPECT_EQ(w->fgE()->row(), 2);
    EXPECT_FALSE(g.picture(2, frmJBevent::ColMarker).isNull());
    EXPECT_FALSE(g.picture(w->addLine(), frmJBevent::ColMarker).isNull());
    EXPECT_FALSE(w->cmdDel()->isEnabled());
    w->fgE()->select(3, frmJBevent::ColName);
    EXPECT_TRUE(w->cmdDel()->isEnabled());
    // Row 3 holds evID 101, and the number is its last two digits.
    EXPECT_EQ(w->currentNumber(), 1);
    EXPECT_TRUE(g.picture(2, frmJBevent::ColMarker).isNull());

    // The add line takes only the name.
    w->fgE()->select(w->addLine(), frmJBevent::ColRounds);
    EXPECT_EQ(w->fgE()->col(), frmJBevent::ColName);
    EXPECT_FALSE(w->cmdDel()->isEnabled());
    w->fgE()->finishEdit(false);

    // A null remark was stored as "".
    EXPECT_EQ(meet.value("SELECT count(*) FROM tb_evID WHERE remark IS NULL").toInt(), 0);
}

TEST_F(FrmJBeventTest, EachTabShowsItsColumnsAndLists)
{
    auto w = window();
    const GridModel &g = w->fgE()->model();
    using F = frmJBevent;
    const QList<int> trackCols{F::ColMarker, F::ColName, F::ColFormat, F::ColMinutes, F::ColHeatSize, F::ColRounds,
                               F::ColRemark, F::ColMen, F::ColWomen, F::ColMixed, F::ColTeam, F::ColMembers,
                               F::ColReversed};
    EXPECT_EQ(shownColumns(g), trackCols);
    EXPECT_EQ(g.text(0, F::ColReversed), "比\n慢");
    EXPECT_EQ(g.colComboList(F::ColFormat).size(), 12);
    // The window is never shown in this test, so isVisible() would be false for each child.
    // isVisibleTo() tells whether the button would appear if the window did.
    EXPECT_TRUE(w->cmdPrint()->isVisibleTo(w.get()));

    w->C1Tab()->setCurrentIndex(F::TabField);
    // The field tab has the columns of the track tab less the minutes, so the list is derived from
    // the first one to keep the two in step.
    QList<int> fieldCols = trackCols;
    fieldCols.removeOne(F::ColMinutes);
    EXPECT_EQ(shownColumns(g), fieldCols);
    EXPECT_EQ(g.text(1, F::ColReversed), "比\n小");
    EXPECT_EQ(g.colComboList(F::ColRounds).value(1).text, "及格赛＋决赛");
    EXPECT_EQ(g.text(2, F::ColName), "跳远");
    EXPECT_EQ(w->kind(), EventKind::field());

    w->C1Tab()->setCurrentIndex(F::TabCombined);
    EXPECT_EQ(shownColumns(g), (QList<int>{F::ColMarker, F::ColName, F::ColRemark, F::ColMen, F::ColWomen}));
    EXPECT_EQ(g.text(2, F::ColName), "十项全能");
    EXPECT_EQ(g.check(2, F::ColMen), GridCheck::Checked);
    // 410 has sel 1 and 510 has sel 0, which gives one row with the men checked and the women not.
    EXPECT_EQ(g.check(2, F::ColWomen), GridCheck::Unchecked);
    EXPECT_FALSE(w->cmdPrint()->isVisibleTo(w.get()));
    w->fgE()->select(2, F::ColName);
    EXPECT_EQ(w->currentNumber(), 10);
}

TEST_F(FrmJBeventTest, TheOfferedViewHidesEventsWithoutACheckAndIsKeptOnClosing)
{
    auto w = window();
    const GridModel &g = w->fgE()->model();
    EXPECT_TRUE(w->optVis(0)->isChecked());
    // Row 4 is event 02, whose one row 102 has sel 0, so it is the row the narrower view has to
    // hide.
    EXPECT_FALSE(g.rowHidden(4));

    w->optVis(1)->click();
    EXPECT_TRUE(w->onlyOffered());
    EXPECT_TRUE(g.rowHidden(4));
    EXPECT_FALSE(g.rowHidden(2));
    // The add line has no checks either, yet it has to stay or no event could be named in this
    // view.
    EXPECT_FALSE(g.rowHidden(w->addLine()));

    // The cursor leaves a row that the view hides.
    w->optVis(0)->click();
    // The cursor is put on row 4 while it is still visible; hiding that row has to send it back to
    // the first event, or later actions would work on a row nobody sees.
    w->fgE()->select(4, frmJBevent::ColName);
    w->optVis(1)->click();
    EXPECT_EQ(w->fgE()->row(), 2);

    // Sending the event directly runs the window's close handling without the window ever having
    // been shown.
    QCloseEvent close;
    QCoreApplication::sendEvent(w.get(), &close);
    EXPECT_EQ(meet.value("SELECT vval FROM tb_sys WHERE Name = 'AllEV'").toString(), "1");
    // The seed stored "0" and the window opened with the first option checked. After "1" is
    // stored, a new window opens with the second one, so the choice survives through tb_sys.
    EXPECT_TRUE(window()->optVis(1)->isChecked());
}

TEST_F(FrmJBeventTest, TheFiftyFirstTrackNameIsRefusedAndTheMessageFollowsAnAllowedEdit)
{
    QStringList inserts;
    // The 47 numbers from 03 to 49 join the seeded 00, 01 and 02 to make exactly 50 names, so the
    // next one is the first to be refused.
    for (int n = 3; n < 50; ++n)
        inserts << QStringLiteral("INSERT INTO tb_evID (evID, sex, event, TF, RF, sel, remark)"
                                  " VALUES (%1, '男子', 'E%2', '径赛', '##.##', 1, '')")
                       .arg(100 + n).arg(n);
    meet.exec(inserts);
    auto w = window();
    GridView &grid = *w->fgE();
    const QString limit = QStringLiteral("最多可设置 50 个径赛项目（含标准项目）！");

    // Arriving on the add line starts no edit and says nothing before any name was edited.
    grid.select(w->addLine() - 1, frmJBevent::ColMen);
    grid.select(w->addLine(), frmJBevent::ColName);
    EXPECT_FALSE(grid.isEditing());
    EXPECT_TRUE(boxes.shown().isEmpty());

    // An allowed name edit arms the message; the next refusal shows it once.
    ASSERT_TRUE(grid.startEdit(3, frmJBevent::ColName));
    grid.finishEdit(false);
    EXPECT_FALSE(grid.startEdit(w->addLine(), frmJBevent::ColName));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, limit);
    EXPECT_EQ(boxes.shown()[0].style, 64);
    // This second refusal comes with no allowed edit in between, so the count of boxes stays at
    // one.
    EXPECT_FALSE(grid.startEdit(w->addLine(), frmJBevent::ColName));
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_F(FrmJBeventTest, TypingIsFilteredPerColumn)
{
    auto w = window();
    GridView &grid = *w->fgE();
    int key = 0;
    const auto typed = [&](int col, QChar ch) {
        key = ch.unicode();
        // The grid passes the key by pointer and the handler sets it to 0 to swallow it. The
        // signal is delivered directly, so the result can be read as soon as emit returns. Row 3
        // is used because the cells of the standard event are locked.
        emit grid.keyPressEdit(3, col, &key);
        return key != 0;
    };
    EXPECT_FALSE(typed(frmJBevent::ColName, QChar(22)));      // Ctrl+V
    EXPECT_FALSE(typed(frmJBevent::ColMinutes, u'a'));
    EXPECT_TRUE(typed(frmJBevent::ColHeatSize, u'7'));
    // Character 8 is the backspace, which has to pass in a column that takes digits, or the user
    // could not correct a number.
    EXPECT_TRUE(typed(frmJBevent::ColMembers, QChar(8)));

    ASSERT_TRUE(grid.startEdit(3, frmJBevent::ColName));
    grid.lineEditor()->setText(QStringLiteral("一二三四五六七八"));
    // With nothing selected the typed character adds to the text instead of replacing part of it,
    // so the length check sees the longer name: a ninth character is swallowed after eight, while
    // an eighth passes after seven.
    grid.lineEditor()->deselect();
    EXPECT_FALSE(typed(frmJBevent::ColName, u'九'));
    grid.lineEditor()->setText(QStringLiteral("一二三四五六七"));
    grid.lineEditor()->deselect();
    EXPECT_TRUE(typed(frmJBevent::ColName, u'八'));
    grid.finishEdit(false);
}

TEST_F(FrmJBeventTest, PrintingLeavesOutTheMarkerAndTheAddLineAndRestoresThem)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("events.pdf"));
    QString printedName;
    QList<int> widths;
    bool addLineHidden = false;
    int ticks = 0;
    // Takes the place of the real print output: it notes the state of the grid while printing
    // runs, lays the grid out and writes a PDF. It captures the locals above by reference, so they
    // are declared before the window that calls it.
    hooks.printGrid = [&](GridModel &grid, const QString &pdName) {
        printedName = pdName;
        widths = gridPrintWidths(grid);
        // The add line is the last row, and it has to be hidden by the time the hook runs. Seen
        // after printing, it would already be visible again.
        addLineHidden = grid.rowHidden(grid.rows() - 1);
        VsPrint preview;
        layoutC1FlexGrid(preview, grid, {QStringLiteral("运动会"), QStringLiteral("管理系统")}, QString(), pdName,
                         QString(), QStringLiteral("A4 纸"), 15, QString());
        // The hook runs once for each click on print, so the count starts afresh instead of adding
        // up over both printouts.
        ticks = 0;
        for (const PrintPage &page : preview.vp.pages())
            for (const PrintOp &op : page.ops)
                ticks += op.kind == PrintOp::Text && op.text == QStringLiteral("√");
        QString error;
        EXPECT_TRUE(printDocToPdf(preview.vp, pdf, &error)) << qPrintable(error);
    };
    auto w = window();
    const GridModel &g = w->fgE()->model();
    // A copy of all cell texts, compared after printing to prove that nothing changed for the
    // printout stays behind in the grid.
    const QString before = g.blockText(0, 0, g.rows() - 1, g.cols() - 1);

    w->optVis(1)->click();
    w->cmdPrint()->click();
    // The name joins the tab and the view: track events with offered ones here, field events with
    // all of them at the end.
    EXPECT_EQ(printedName, "径赛项目(选用)");
    // The ticks of the grid: men and women of 100米, men and team of 迎面接力.
    EXPECT_EQ(ticks, 4);
    ASSERT_FALSE(widths.isEmpty());
    // The marker column keeps its place in the list with width 0, so the indexes of the other
    // columns still match the grid.
    EXPECT_EQ(widths[frmJBevent::ColMarker], 0);
    EXPECT_TRUE(addLineHidden);
    EXPECT_GT(QFileInfo(pdf).size(), 0);

    EXPECT_FALSE(g.colHidden(frmJBevent::ColMarker));
    EXPECT_FALSE(g.rowHidden(w->addLine()));
    EXPECT_EQ(g.blockText(0, 0, g.rows() - 1, g.cols() - 1), before);

    w->C1Tab()->setCurrentIndex(frmJBevent::TabField);
    w->optVis(0)->click();
    w->cmdPrint()->click();
    EXPECT_EQ(printedName, "田赛项目(全部)");
}

TEST_F(FrmJBeventTest, AddedPagesShowAloneUnderTheirOwnTab)
{
    auto w = window();
    auto *page = new QWidget;
    const int index = w->addPage(page, QStringLiteral("等级标准"));
    // The window starts with the tabs track, field and combined at 0 to 2, so the first added page
    // gets 3.
    EXPECT_EQ(index, 3);
    // isVisible() is true only when the parents are shown too, so without this the checks on the
    // page and the grid could not tell the tabs apart.
    w->show();
    w->C1Tab()->setCurrentIndex(index);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(w->fgE()->isVisible());
    w->C1Tab()->setCurrentIndex(frmJBevent::TabTrack);
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(w->fgE()->isVisible());
    w->close();
}

TEST_F(FrmJBeventTest, TheScoringAndGradeTabsFillThemselvesWhenChosen)
{
    // Declared before the window, so the folder outlives the window and the pages that were given
    // its context.
    TempAppFolder app;
    const AppContext ctx = app.context();
    auto w = window();
    addCataloguePages(*w, meet.da(), ctx);
    w->show();
    // The sub-events stand beside the combined tab's grid, not under a tab of their own.
    EXPECT_NE(w->findChild<SubEventPanel *>(), nullptr);
    // The strip in its designed order: the scoring tables before the combined events.
    ASSERT_EQ(w->C1Tab()->count(), 5);
    QStringList captions;
    // The captions are trimmed because only the words and their order matter here, not any padding
    // around them.
    for (int i = 0; i < w->C1Tab()->count(); ++i)
        captions << w->C1Tab()->tabText(i).trimmed();
    EXPECT_EQ(captions, (QStringList{"径赛", "田赛", "全能查分表", "全能", "等级标准"}));
    // The scoring tables were put in before the combined events, which moves that tab from 2 to 3.
    // TabCombined no longer fits as a strip index then, so the test uses plain positions and asks
    // the window which tab it is on.
    w->C1Tab()->setCurrentIndex(3);
    EXPECT_TRUE(w->onCombinedTab());
    EXPECT_TRUE(w->kind().isCombined());
    auto *page = w->findChild<ScoringTablePage *>();
    ASSERT_NE(page, nullptr);
    // The page has just its header row until its own tab is chosen; that the count grows two lines
    // below shows the loading waits for the choice.
    EXPECT_EQ(page->fgCFe()->model().rows(), 1);
    w->C1Tab()->setCurrentIndex(2);
    EXPECT_TRUE(page->isVisible());
    EXPECT_GT(page->fgCFe()->model().rows(), 1);
    auto *grades = w->findChild<GradeStandardPage *>();
    ASSERT_NE(grades, nullptr);
    EXPECT_EQ(grades->fgDJ()->model().rows(), grades->fgDJ()->model().fixedRows());
    w->C1Tab()->setCurrentIndex(4);
    EXPECT_TRUE(grades->isVisible());
    EXPECT_GT(grades->fgDJ()->model().rows(), grades->fgDJ()->model().fixedRows());
    w->close();
}

// The grid's edits reach the catalogue: a name on the add line, a check, a format, a delete.
TEST_F(FrmJBeventTest, EditsInTheGridAreWrittenAndRefusedOnesPutBack)
{
    meet.addGroup(1, QStringLiteral("甲组"));
    // One chain of rows from the group's event down to a result: eventID 1101 is age group 1 times
    // 1000 plus evID 101. The result 1:02.34 is what the refused uncheck names and what the format
    // changes further down are measured against.
    meet.exec({"INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1101, 1, 101, 0)",
               "INSERT INTO tb_Event (gID, eventID, sel) VALUES (1, 1101, 1)",
               "INSERT INTO tb_ER (gID, eventID, roundID) VALUES (1, 1101, 6)",
               "INSERT INTO tb_Team (tID, gID, tName) VALUES (1001, 1, '一中')",
               "INSERT INTO tb_Ath (athID, tID, name) VALUES (5, 1001, '甲')",
               "INSERT INTO tb_Result (gID, eventID, roundID, athID, result) VALUES (1, 1101, 6, 5, '1:02.34')"});
    auto w = window();
    GridView &grid = *w->fgE();
    const GridModel &g = grid.model();

    // A new name on the add line: cleaned, added as the men's row of the next number.
    const int add = w->addLine();
    grid.select(add, frmJBevent::ColName);
    ASSERT_TRUE(grid.isEditing()); // arriving on the add line starts the name
    // The x becomes the multiplication sign and the space goes, so "4x400 米" is stored as
    // "4×400米".
    grid.setEditText(QStringLiteral("4x400 米"));
    ASSERT_TRUE(grid.finishEdit(true));
    // Numbers 00 to 02 are taken, so the new event is 03. The query covers both variants, and the
    // single row in the answer shows that no 203 was made.
    EXPECT_EQ(meet.rows("SELECT evID, event, sel FROM tb_evID WHERE evID % 100 = 3"), (QStringList{"103|4×400米|1"}));
    EXPECT_EQ(g.text(add, frmJBevent::ColName), "4×400米");
    EXPECT_EQ(g.check(add, frmJBevent::ColMen), GridCheck::Checked);
    // The row that was the add line now holds the event, and a fresh, empty add line follows below
    // it.
    EXPECT_EQ(w->addLine(), add + 1);
    EXPECT_TRUE(g.text(w->addLine(), frmJBevent::ColName).isEmpty());

    // Unchecking a variant whose event has run is refused, naming its result: the check stays.
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    grid.select(3, frmJBevent::ColMen);
    // On a check cell, starting an edit is the toggle itself; no text editor is involved.
    grid.startEdit();
    EXPECT_EQ(g.check(3, frmJBevent::ColMen), GridCheck::Checked);
    EXPECT_EQ(meet.value("SELECT sel FROM tb_evID WHERE evID = 101").toInt(), 1);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("1:02.34"))) << boxes.shown()[0].prompt.toStdString();

    // A remark keeps its lines through an edit; typed line breaks are stored as ",".
    ASSERT_TRUE(grid.startEdit(3, frmJBevent::ColRemark));
    ASSERT_TRUE(grid.finishEdit(true));
    EXPECT_EQ(meet.value("SELECT remark FROM tb_evID WHERE evID = 101").toString(), "十人,一队");
    ASSERT_TRUE(grid.startEdit(3, frmJBevent::ColRemark));
    grid.setEditText(QStringLiteral("每队\n十人"));
    ASSERT_TRUE(grid.finishEdit(true));
    EXPECT_EQ(g.text(3, frmJBevent::ColRemark), "每队\n十人");
    // One distinct value over 101 and 201 means the edit reached both variants, even though 201
    // had an empty remark before.
    EXPECT_EQ(meet.rows("SELECT DISTINCT remark FROM tb_evID WHERE evID % 100 = 1"), (QStringList{"每队,十人"}));

    // A format that would drop the minutes is refused and the cell keeps its mask.
    boxes.clear();
    grid.select(3, frmJBevent::ColFormat);
    ASSERT_TRUE(grid.startEdit());
    QComboBox *combo = grid.comboEditor();
    ASSERT_NE(combo, nullptr);
    const int shortMask = 1; // "##.##"
    combo->setCurrentIndex(shortMask);
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user,
    // so the test sends it to make the grid take the new format.
    emit combo->activated(shortMask);
    EXPECT_EQ(g.text(3, frmJBevent::ColFormat), "#:##.##");
    EXPECT_EQ(boxes.shown().size(), 1);
    // The two variants still have their differing formats: a refused change must not have been
    // written to either row.
    EXPECT_EQ(meet.rows("SELECT DISTINCT RF FROM tb_evID WHERE evID % 100 = 1"), (QStringList{"#:##.##", "##.##"}));

    // One that keeps every digit is written with the results.
    ASSERT_TRUE(grid.startEdit(3, frmJBevent::ColFormat));
    const int longMask = 3; // "##:##.##"
    grid.comboEditor()->setCurrentIndex(longMask);
    emit grid.comboEditor()->activated(longMask);
    EXPECT_EQ(g.text(3, frmJBevent::ColFormat), "##:##.##");
    EXPECT_EQ(meet.rows("SELECT DISTINCT RF FROM tb_evID WHERE evID % 100 = 1"), (QStringList{"##:##.##"}));
    // The wider mask has two digits for the minutes, so 1:02.34 is rewritten as 01:02.34. Results
    // and mask have to change together.
    EXPECT_EQ(meet.value("SELECT result FROM tb_Result").toString(), "01:02.34");

    // Deleting 02 moves the new 03 into its place, in the grid and in the catalogue.
    grid.select(4, frmJBevent::ColName);
    ASSERT_TRUE(w->cmdDel()->isEnabled());
    boxes.clear();
    boxes.answer(MsgYes);
    w->cmdDel()->click();
    EXPECT_EQ(boxes.shown().value(0).prompt, QStringLiteral("确定要删除该项目吗？"));
    EXPECT_EQ(g.text(4, frmJBevent::ColName), "4×400米");
    EXPECT_EQ(meet.rows("SELECT evID, event FROM tb_evID WHERE evID % 100 = 2"), (QStringList{"102|4×400米"}));
    EXPECT_EQ(grid.row(), 4);
}

TEST_F(FrmJBeventTest, RefusedNamesAndNumbersKeepTheEditorOpen)
{
    auto w = window();
    GridView &grid = *w->fgE();
    const struct {
        int col;
        QString typed;
        const char *box;
    } cases[] = {
        {frmJBevent::ColName, QStringLiteral("一二三四五六七八九十"), "项目名最多9个汉字（18个英文字符）"},
        {frmJBevent::ColName, QStringLiteral("七项全能"), "径赛、田赛项目的名称不能以“全能/项群/专项”结尾！"},
        {frmJBevent::ColMinutes, QStringLiteral("0"), "【每小组耗时分钟】 不能设置为 0 ！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        boxes.clear();
        ASSERT_TRUE(grid.startEdit(3, c.col));
        grid.setEditText(c.typed);
        // A refused commit returns false and leaves the editor open with the typed text. It has to
        // be dropped at the end of each round so that the next case can start an edit of its own.
        EXPECT_FALSE(grid.finishEdit(true));
        EXPECT_TRUE(grid.isEditing());
        EXPECT_TRUE(boxes.shown().value(0).prompt.startsWith(QString::fromUtf8(c.box)));
        grid.finishEdit(false);
    }
    EXPECT_EQ(meet.rows("SELECT event, MpG FROM tb_evID WHERE evID = 101"), (QStringList{"迎面接力|6"}));
}

TEST_F(FrmJBeventTest, ClosingWaitsForLongNamesThenBringsTheGroupEventsIntoLine)
{
    meet.exec({"UPDATE tb_evID SET event = '一二三四五六七八九十' WHERE evID = 150"});
    auto w = window();
    QCloseEvent refused;
    // A new QCloseEvent counts as accepted, so finding it not accepted proves that the window
    // turned it down.
    QCoreApplication::sendEvent(w.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("以下项目的名称太长！")));
    // A refused close stops before the group events are brought into line, so their table is still
    // empty.
    EXPECT_EQ(meet.count(QStringLiteral("tb_JBevent")), 0);

    // The name is corrected in the database and not in the grid, so the second close passes on
    // what is stored.
    meet.exec({"UPDATE tb_evID SET event = '跳远' WHERE evID = 150"});
    QCloseEvent accepted;
    QCoreApplication::sendEvent(w.get(), &accepted);
    EXPECT_TRUE(accepted.isAccepted());
    // The offered rows 100, 101, 150, 200 and 410 each get an event under 1000 plus evID. Those
    // with sel 0, 102, 201 and 510, get none.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eventID, sel FROM tb_JBevent ORDER BY eventID")),
              (QStringList{"1100|1", "1101|1", "1150|1", "1200|1", "1410|1"}));
}

TEST_F(FrmJBeventTest, LeavingTheCombinedTabPurgesRoundsOfRemovedSubEvents)
{
    meet.exec({"INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1100, 1, 100, 1), (1410, 1, 410, 1)"});
    meet.addGroup(2, QStringLiteral("甲组"));
    meet.addGroupEvent(2, 1410);
    meet.addGroupEvent(2, 1100, false);
    meet.addRound(2, 1100, 10);  // 100米 is no sub-event of 410 (any more)
    auto w = window();
    // Moving from track to field and then into the combined tab keeps the stray round; it goes
    // when the combined tab is left.
    w->C1Tab()->setCurrentIndex(frmJBevent::TabField);
    EXPECT_EQ(meet.count(QStringLiteral("tb_ER")), 1);
    w->C1Tab()->setCurrentIndex(frmJBevent::TabCombined);
    EXPECT_EQ(meet.count(QStringLiteral("tb_ER")), 1);
    w->C1Tab()->setCurrentIndex(frmJBevent::TabTrack);
    EXPECT_EQ(meet.count(QStringLiteral("tb_ER")), 0);
}

} // namespace


// Worked as the user does at the end of a long list: after an added event, an Escape on the add
// line and a deleted event, the current row is in view, the scroll bar stands where the view
// does, and a click on a drawn row edits that very row.
TEST_F(FrmJBeventTest, TheGridKeepsItsRowsWhereTheyAreDrawnAtTheEndOfALongList)
{
    // Numbers 03 to 39 bring the list to 40 events, more than the window height set below can
    // show, so the grid has to scroll.
    for (int n = 3; n < 40; ++n)
        meet.exec({QStringLiteral("INSERT INTO tb_evID (evID, sex, event, TF, RF, MpG, NpG, rounds, BZ, sel, remark)"
                                  " VALUES (%1, '男子', '项目%2', '径赛', '##.##', 5, 8, '决赛', 0, 1, '')")
                       .arg(100 + n)
                       .arg(n)});
    auto w = window();
    w->resize(1000, 600);
    w->show();
    QApplication::setActiveWindow(w.get());
    // Key events and focus depend on the window being active, so the test stops here if it does
    // not become so.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    GridView &grid = *w->fgE();
    grid.setFocus();

    // Typed key by key, as a keyboard sends Chinese text.
    auto type = [](QWidget *target, const QString &text) {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    };
    auto inView = [&grid](const char *step) {
        SCOPED_TRACE(step);
        // The scroll bar counts rows, so its value and the top row have to agree. The current cell
        // must also lie below the header and end within the viewport.
        EXPECT_EQ(grid.verticalScrollBar()->value(), grid.topRow());
        const QRect cell = grid.cellRect(grid.row(), frmJBevent::ColName);
        EXPECT_GE(cell.top(), grid.cellRect(1, 1).bottom());
        EXPECT_LE(cell.bottom(), grid.viewport()->height());
    };
    // A click in the remark cell of a drawn row (the last wholly shown custom event), typed text
    // and Enter: the remark is that event's, and no event comes from the add line.
    auto editDrawnRow = [&](const char *step) {
        SCOPED_TRACE(step);
        int row = grid.bottomRow();
        // The lowest drawn row may be the add line, which has no event behind it, so the search
        // goes upwards to one that does.
        while (row == w->addLine() || !w->eventOfRow(row))
            --row;
        const int number = w->eventOfRow(row)->number;
        const int events = meet.count("tb_evID");
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.cellRect(row, frmJBevent::ColRemark).center());
        EXPECT_EQ(grid.row(), row);
        // The text goes to the grid, not to an editor: the first character has to open the editor
        // and the rest have to land in it.
        type(&grid, QStringLiteral("测试,二行"));
        ASSERT_TRUE(grid.isEditing());
        EXPECT_EQ(grid.editRow(), row);
        QTest::keyClick(grid.lineEditor(), Qt::Key_Return);
        EXPECT_EQ(meet.value(QStringLiteral("SELECT remark FROM tb_evID WHERE evID = %1").arg(100 + number)).toString(),
                  QStringLiteral("测试,二行"));
        EXPECT_EQ(meet.count("tb_evID"), events);
        EXPECT_EQ(grid.row(), row);
        EXPECT_TRUE(grid.rowIsVisible(row));
    };

    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.row(), w->addLine());
    inView("end of the list");

    // A new event named on the add line.
    ASSERT_TRUE(grid.isEditing());
    type(grid.lineEditor(), QStringLiteral("新项目"));
    QTest::keyClick(grid.lineEditor(), Qt::Key_Return);
    ASSERT_EQ(meet.count("tb_evID", "event = '新项目'"), 1);
    EXPECT_EQ(grid.model().text(grid.row(), frmJBevent::ColName), QStringLiteral("新项目"));
    inView("after an added event");
    editDrawnRow("after an added event");

    // Escape on the add line: no editor comes back by itself.
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(grid.isEditing());
    QTest::keyClick(grid.lineEditor(), Qt::Key_Escape);
    EXPECT_FALSE(grid.isEditing());
    inView("after Escape");
    editDrawnRow("after Escape");

    // The last event deleted: the keys work the grid again at once.
    boxes.answer(MsgYes);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    // Arriving on the add line opened its editor, which would take the Up key; dropping it lets
    // the key move to the last event, the one added above.
    grid.finishEdit(false);
    QTest::keyClick(&grid, Qt::Key_Up);
    ASSERT_TRUE(w->cmdDel()->isEnabled());
    w->cmdDel()->click();
    EXPECT_EQ(meet.count("tb_evID", "event = '新项目'"), 0);
    inView("after a deleted event");
    // The key goes to whichever widget has the focus after the click on the delete button. It
    // moves the cursor only if the focus is back with the grid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid.row(), 2);
    inView("back at the start");
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.row(), w->addLine());
    inView("at the end again");
    grid.finishEdit(false);
    editDrawnRow("after a deleted event");
}
