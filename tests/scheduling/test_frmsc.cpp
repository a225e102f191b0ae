// The rounds window on small meets: what filling proposes and marks, the options and the rows
// they write, which cells take a value, the boxes of leaving a row, of Enter and of edits
// against built and finished heats, the removal of a first round, and the refill after the
// team-event entries.
#include "scheduling/ui/frmsc.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "documents/docbridge.h"
#include "platform/ui/gridview.h"
#include "scheduling/clocktime.h"
#include "scheduling/regroupfirstrounds.h"
#include "scheduling/roundsgrid.h"
#include "support/copyingconverter.h"
#include "support/fixturemeet.h"
#include "support/gridtyping.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

const QString kScTitleNote = QStringLiteral("提示");

// Group 甲组 under the rule 8、0、1 (8 score, none cancelled), one unit, and these events:
//  100米  track, heats and final, 8 a heat, 20 entries;
//  200米  the same, its own rule of 12 places, 20 entries;
//  400米  the same, 8 entries;
//  800米  its own rule with a minimum of 3 entries, 2 entries (cancelled);
//  跳远   field, qualification and final, 15 a group, 20 entries;
//  4×100米 a relay (team event), heats of 8, two teams entered;
//  十项全能 a combined event of two sub-events (100米 of 8 a heat, 跳远 of 15), 10 entries.
class FrmScTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, "甲组");
        meet.exec({"UPDATE tb_Group SET FDC = '8、0、1' WHERE gID = 1"});
        team = meet.addTeam(1, 1, "一中");
        e100 = track(102, "100米", 20);
        e200 = track(103, "200米", 20);
        e400 = track(104, "400米", 8);
        e800 = track(105, "800米", 2);
        meet.exec({QStringLiteral("UPDATE tb_Event SET epScore = '12、0、1、13,11,10,9,8,7,6,5,4,3,2,1'"
                                  " WHERE eventID = %1").arg(e200),
                   QStringLiteral("UPDATE tb_Event SET epScore = '8、0、3、9,7,6,5,4,3,2,1' WHERE eventID = %1").arg(e800)});
        eLong = meet.addCatalogueEvent(152, "男子", "跳远", "田赛");
        meet.exec({"UPDATE tb_evID SET rounds = '及格赛＋决赛', NpG = 15 WHERE evID = 152"});
        meet.addGroupEvent(1, eLong);
        entries(eLong, 20);
        eRelay = track(131, "4×100米", 0);
        meet.exec({"UPDATE tb_evID SET mltperson = 1 WHERE evID = 131"});
        teamEntries(eRelay, 2);
        eTen = meet.addCatalogueEvent(410, "男子", "十项全能", "全能");
        meet.addSubEvent(410, 102, 1);
        meet.addSubEvent(410, 152, 2);
        meet.exec({"UPDATE tb_comsubevent SET roundname = pos || '/2'", "UPDATE tb_evID SET NpG = 8 WHERE evID = 410"});
        meet.addGroupEvent(1, eTen);
        entries(eTen, 10);
    }

    int track(int evID, const char *name, int count)
    {
        const int e = meet.addCatalogueEvent(evID, "男子", QString::fromUtf8(name));
        meet.exec({QStringLiteral("UPDATE tb_evID SET rounds = '预赛＋决赛', NpG = 8 WHERE evID = %1").arg(evID)});
        meet.addGroupEvent(1, e);
        entries(e, count);
        return e;
    }
    void entries(int eventID, int count)
    {
        for (int i = 0; i < count; ++i) {
            meet.addAthlete(++nextAthlete, team, QStringLiteral("选手%1").arg(nextAthlete));
            meet.addEntry(nextAthlete, 1, eventID);
        }
    }
    void teamEntries(int eventID, int count)
    {
        for (int i = 0; i < count; ++i) {
            meet.addAthlete(--nextTeamAthlete, team, QString());
            meet.addEntry(nextTeamAthlete, 1, eventID);
        }
    }
    // The entry counts as stored at the last closing: every event unchanged.
    void storeCounts()
    {
        meet.exec({"UPDATE tb_Event SET csRS = (SELECT count(*) FROM tb_Sign S WHERE S.gID = tb_Event.gID"
                   " AND S.eventID = tb_Event.eventID)"});
    }

    // 100米 with a first round of three heats and a final, every new round refused by the meet:
    // a second round typed cannot be stored.
    void roundsThatRefuseANewRound()
    {
        storeCounts();
        meet.addRound(1, e100, 0, 3);
        meet.addRound(1, e100, 6, 1);
        meet.exec({"UPDATE tb_ER SET CJ = 8",
                   "CREATE TRIGGER refuse BEFORE INSERT ON tb_ER BEGIN SELECT RAISE(ABORT, 'injected'); END"});
    }

    // 100米's first round grouped in three heats, and its final.
    void groupedFirstRoundOfThree()
    {
        storeCounts();
        meet.addRound(1, e100, 0, 3, 0, "Y");
        meet.addRound(1, e100, 6, 1);
        meet.exec({"UPDATE tb_ER SET CJ = 8"});
        for (const int heat : {1, 2, 3, 100})
            meet.addHeat(1, e100, 0, heat);
    }

    // 100米 with its three heats and its final both in unit 1, at these starts, minutes a heat as given.
    void scheduled100(int MpG, const char *first, const char *final)
    {
        storeCounts();
        meet.addRound(1, e100, 0, 3, 1);
        meet.addRound(1, e100, 6, 1, 1);
        meet.exec({QStringLiteral("UPDATE tb_ER SET CJ = 8, MpG = %1").arg(MpG),
                   QStringLiteral("UPDATE tb_ER SET timeID = roundID, bsTime = CASE roundID WHEN 0 THEN '%1' ELSE '%2' END"
                                  " WHERE eventID = %3").arg(QLatin1String(first), QLatin1String(final)).arg(e100)});
    }

    std::unique_ptr<frmSC> open()
    {
        auto w = std::make_unique<frmSC>(ctx, meet.da(), context);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }
    // The grid row of an event (its first row).
    int rowOf(const frmSC &w, int eventID, int code = -1) const
    {
        const GridModel &g = const_cast<frmSC &>(w).fgSC()->model();
        for (int r = frmSC::FirstRow; r < g.rows(); ++r)
            if (g.text(r, ColKey).toInt() % 10000 == eventID && (code < 0 || g.text(r, ColCode).toInt() == code))
                return r;
        ADD_FAILURE() << "no row for " << eventID;
        return -1;
    }
    // Columns 5 … 16 of a row, joined by ",".
    static QString scheme(frmSC &w, int row) { return w.fgSC()->model().blockText(row, 5, row, 16, ",", "/"); }

    AppContext ctx;
    SchedulingWindowContext context{&ctx, nullptr, {}, {}};
    FixtureMeet meet;
    MsgBoxHook boxes;
    int team = 0;
    qint64 nextAthlete = 0;
    qint64 nextTeamAthlete = 0;
    int e100 = 0, e200 = 0, e400 = 0, e800 = 0, eLong = 0, eRelay = 0, eTen = 0;
};

} // namespace

TEST_F(FrmScTest, FillingProposesTheDefaultSchemesOfNewCounts)
{
    auto w = open();
    const GridModel &g = w->fgSC()->model();
    EXPECT_EQ(w->windowTitle(), ctx.SoftTitle + "__赛次设置");
    EXPECT_FALSE(w->lbND()->isVisible());
    EXPECT_EQ(g.blockText(0, 0, 2, 16, "|", "/"),
              "组别|男女|田径|项目|报名数|预(及格)|预(及格)|预(及格)|次赛|次赛|次赛|复赛|复赛|复赛|决赛|决赛|决赛/"
              "组别|男女|田径|项目|报名数|组数|录取|录取|组数|录取|录取|组数|录取|录取|组数|录取|录取/"
              "组别|男女|田径|项目|报名数|组数|名次|成绩|组数|名次|成绩|组数|名次|成绩|组数|名次|录取");
    EXPECT_EQ(g.mergedRange(0, 6), QRect(QPoint(5, 0), QPoint(7, 0))) << "a level's name spans its columns";
    EXPECT_EQ(g.mergedRange(1, 3), QRect(QPoint(3, 0), QPoint(3, 2))) << "captions span the three header rows";
    EXPECT_TRUE(g.colHidden(ColFirstByPlace)) << "the first round admits by performance only";
    EXPECT_TRUE(g.colHidden(ColFinalPlace));
    EXPECT_TRUE(g.colHidden(ColKey));
    EXPECT_TRUE(g.colHidden(ColCode));

    // 8 score: 20 entries run 3 heats, 8 going on by performance to one final.
    const int r100 = rowOf(*w, e100);
    EXPECT_EQ(g.blockText(r100, 0, r100, 4, "|"), "甲组|男|径|100米|20");
    EXPECT_EQ(scheme(*w, r100), "3,,8,,,,,,,1,,8");
    EXPECT_EQ(g.text(r100, ColKey), QString::number(10000 + e100));
    EXPECT_EQ(g.text(r100, ColCode), "0");
    // 12 score: the final needs two heats of 8, so 16 go on.
    EXPECT_EQ(scheme(*w, rowOf(*w, e200)), "3,,16,,,,,,,2,,12");
    // 8 entries fill one final.
    EXPECT_EQ(scheme(*w, rowOf(*w, e400)), ",,,,,,,,,1,,8");
    // 20 long jumpers: a qualification of two groups sends 12 to the final.
    const int rLong = rowOf(*w, eLong);
    EXPECT_EQ(g.text(rLong, ColKind), "田");
    EXPECT_EQ(scheme(*w, rLong), "2,,12,,,,,,,1,,8");
    // The relay counts its teams and carries its team flag.
    const int rRelay = rowOf(*w, eRelay);
    EXPECT_EQ(g.text(rRelay, ColEntries), "2");
    EXPECT_EQ(g.rowData(rRelay).toInt(), 1);
    EXPECT_EQ(g.rowData(r100).toInt(), 0);

    // The combined event: its scoring places, then one row per sub-event with its heats.
    const int rTen = rowOf(*w, eTen, 9);
    EXPECT_EQ(g.blockText(rTen, 0, rTen, 4, "|"), "甲组|男|十项全能|十项全能|10");
    EXPECT_EQ(scheme(*w, rTen), ",,,,,,,,,,,8");
    EXPECT_EQ(g.blockText(rTen + 1, 2, rTen + 2, 5, "|", "/"), "十项全能|100米(1/2)|10|2/十项全能|跳远(2/2)|10|1");
    EXPECT_EQ(g.text(rTen + 1, ColKey), "11102");
    EXPECT_EQ(g.text(rTen + 1, ColCode), "10");

    // Every count is new to the meet, so every count shows magenta; every second event is shaded
    // with its sub-event rows.
    EXPECT_EQ(g.foreColor(r100, ColEntries), QColor(255, 0, 255));
    EXPECT_EQ(g.backColor(r100, 0), std::nullopt);
    EXPECT_EQ(g.backColor(rowOf(*w, e200), 0), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(g.backColor(rowOf(*w, e200), ColFinalScoring), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(g.backColor(rLong, 0), QColor(0xF0, 0xF0, 0xF0));
    for (int r = rTen; r <= rTen + 2; ++r)
        EXPECT_EQ(g.backColor(r, ColFirstHeats), std::nullopt) << "the seventh event, with its sub-events";
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmScTest, AFinalOnlyEventNeverAsksForTheFinalsOptions)
{
    // The 200 m scores twelve places with eight a heat: the options matter while it has heats
    // before its final, and not once its catalogue holds a final alone.
    storeCounts();
    meet.exec({"UPDATE tb_evID SET rounds = '决赛' WHERE evID = 103"});
    auto w = open();
    EXPECT_FALSE(w->fraHaveYS()->isVisible());
}

TEST_F(FrmScTest, StoredSchemesShowWhileTheCountsStayAndTheOptionsRefillWithDefaults)
{
    storeCounts();
    meet.addRound(1, e100, 0, 4);
    meet.addRound(1, e100, 6, 1);
    meet.exec({QStringLiteral("UPDATE tb_ER SET MC = 2, CJ = 0 WHERE eventID = %1 AND roundID = 0").arg(e100),
               QStringLiteral("UPDATE tb_ER SET CJ = 8 WHERE eventID = %1 AND roundID = 6").arg(e100)});
    auto w = open();
    const int r100 = rowOf(*w, e100), r200 = rowOf(*w, e200);
    EXPECT_EQ(scheme(*w, r100), "4,2,,,,,,,,1,,8") << "the stored rounds";
    EXPECT_EQ(scheme(*w, r200), ",,,,,,,,,,,") << "an unchanged event without rounds";
    EXPECT_EQ(w->fgSC()->model().foreColor(r100, ColEntries), std::nullopt);
    // The settings rows were missing: made with their defaults.
    EXPECT_EQ(meet.rows("SELECT Type, Name, vval FROM tb_sys WHERE Type IN ('SC1Rmc', 'SCF1', 'TSRName') ORDER BY Type"),
              QStringList({"SC1Rmc|SC1Rmc|0", "SCF1|SCF1|0", "TSRName|TSRName|0,0"}));
    EXPECT_TRUE(w->fraHaveYS()->isVisible()) << "200米 scores more than a heat holds";

    // "决赛只1小组": every held event gets its default, the 200 m a final of one heat of 8.
    w->chkHaveYS(0)->click();
    EXPECT_EQ(scheme(*w, r100), "3,,8,,,,,,,1,,8");
    EXPECT_EQ(scheme(*w, r200), "3,,8,,,,,,,1,,12");
    EXPECT_EQ(meet.value("SELECT vval FROM tb_sys WHERE Type = 'SCF1'").toString(), "1");
    // "按录取记分人数参加决赛" takes the other's place: the 12 scorers go on, in two heats.
    w->chkHaveYS(1)->click();
    EXPECT_FALSE(w->chkHaveYS(0)->isChecked());
    EXPECT_EQ(scheme(*w, r200), "3,,12,,,,,,,2,,12");
    EXPECT_EQ(meet.value("SELECT vval FROM tb_sys WHERE Type = 'SCF1'").toString(), "2");
    w->chkHaveYS(1)->click();
    EXPECT_EQ(meet.value("SELECT vval FROM tb_sys WHERE Type = 'SCF1'").toString(), "0");

    // A first round that may admit by place shows its by-place column and stores the option.
    w->chk1Rmc()->click();
    EXPECT_FALSE(w->fgSC()->model().colHidden(ColFirstByPlace));
    EXPECT_EQ(meet.value("SELECT vval FROM tb_sys WHERE Type = 'SC1Rmc'").toString(), "1");
    w->chk1Rmc()->click();
    EXPECT_TRUE(w->fgSC()->model().colHidden(ColFirstByPlace));
    EXPECT_EQ(meet.value("SELECT vval FROM tb_sys WHERE Type = 'SC1Rmc'").toString(), "0");
    EXPECT_EQ(meet.count("tb_ER"), 2) << "nothing of the rounds is written while the window is open";
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmScTest, StoredOptionsSetTheControlsWithoutRefilling)
{
    meet.exec({"INSERT INTO tb_sys (Type, Name, vval) VALUES ('SC1Rmc', 'SC1Rmc', '1'), ('SCF1', 'SCF1', '2'),"
               " ('TSRName', 'TSRName', '1')"});
    auto w = open();
    EXPECT_TRUE(w->chk1Rmc()->isChecked());
    EXPECT_FALSE(w->fgSC()->model().colHidden(ColFirstByPlace));
    EXPECT_FALSE(w->chkHaveYS(0)->isChecked());
    EXPECT_TRUE(w->chkHaveYS(1)->isChecked());
    EXPECT_TRUE(w->optTSfrName(1)->isChecked());
    EXPECT_TRUE(w->optTSerName(0)->isChecked()) << "a missing part counts as 0";
    EXPECT_EQ(scheme(*w, rowOf(*w, e200)), "3,,12,,,,,,,2,,12");
}

TEST_F(FrmScTest, ACancelledEventIsRedStruckAndStaysUnderTheFilter)
{
    auto w = open();
    GridView &grid = *w->fgSC();
    const GridModel &g = grid.model();
    const int r800 = rowOf(*w, e800), r100 = rowOf(*w, e100);
    EXPECT_EQ(scheme(*w, r800), ",,,,,,,,,,,") << "a cancelled event gets no scheme";
    EXPECT_EQ(g.foreColor(r800, ColEvent), QColor(255, 0, 0));
    EXPECT_EQ(g.foreColor(r100, ColEvent), std::nullopt);
    EXPECT_TRUE(g.strikeOut(r800, ColEvent));
    EXPECT_TRUE(g.strikeOut(r800, ColEntries));
    EXPECT_FALSE(g.strikeOut(r100, ColEvent));
    EXPECT_FALSE(g.strikeOut(r800, ColGroup));
    EXPECT_FALSE(g.strikeOut(rowOf(*w, eRelay), ColEvent)) << "two teams: one final";

    ASSERT_TRUE(w->chkCA()->isVisible());
    grid.select(r100, ColFirstHeats);
    w->chkCA()->click();
    for (int r = frmSC::FirstRow; r < g.rows(); ++r)
        EXPECT_EQ(g.rowHidden(r), r != r800) << r;
    EXPECT_EQ(grid.row(), r800) << "the hidden current row gives way to the first shown";
    EXPECT_EQ(grid.col(), ColFirstHeats);
    // Refilling leaves the filter off and every row shown.
    w->cmdRefSC()->click();
    EXPECT_FALSE(w->chkCA()->isChecked());
    EXPECT_FALSE(g.rowHidden(r100));

    // Emptying a row strikes it; a number in it takes the strike away.
    ASSERT_TRUE(typeIntoCell(grid, r100, ColFinalHeats, "0"));
    ASSERT_TRUE(typeIntoCell(grid, r100, ColFirstHeats, "0"));
    EXPECT_EQ(scheme(*w, r100), ",,,,,,,,,,,") << "a level without heats loses its qualifiers";
    EXPECT_TRUE(g.strikeOut(r100, ColEvent));
    ASSERT_TRUE(typeIntoCell(grid, r100, ColFinalHeats, "01"));
    EXPECT_EQ(g.text(r100, ColFinalHeats), "1") << "no leading zeros";
    EXPECT_FALSE(g.strikeOut(r100, ColEntries));
}

TEST_F(FrmScTest, WithoutChosenEventsOnlyTheNoteShows)
{
    meet.exec({"UPDATE tb_Event SET sel = 0"});
    auto w = open();
    EXPECT_FALSE(w->fgSC()->isVisible());
    EXPECT_TRUE(w->lbND()->isVisible());
    EXPECT_EQ(w->lbND()->text(), "无数据！");
    w->ShowBusy("系统正在自动调整比赛时间");
    EXPECT_EQ(w->lbND()->text(), "系统正在自动调整比赛时间，请稍候...");
    EXPECT_FALSE(w->cmdRefSC()->isVisible());
    EXPECT_FALSE(w->chk1Rmc()->isVisible());
}

TEST_F(FrmScTest, TypedNumbersTakeTwoDigitsAndNoSigns)
{
    auto w = open();
    EXPECT_EQ(w->fgSC()->model().editMask(rowOf(*w, e100), ColFirstHeats), "##");
    for (const int refused : {int('+'), int('-'), 22}) {
        int key = refused;
        emit w->fgSC()->keyPressEdit(rowOf(*w, e100), ColFirstHeats, &key);
        EXPECT_EQ(key, 0) << refused;
    }
    int key = '7';
    emit w->fgSC()->keyPressEdit(rowOf(*w, e100), ColFirstHeats, &key);
    EXPECT_EQ(key, '7');
}

TEST_F(FrmScTest, EditableCellsFollowTheKindOfRowAndTheHeats)
{
    auto w = open();
    RoundsGrid &rounds = w->rounds();
    const auto editableCols = [&](int gridRow) {
        QStringList cols;
        for (int col = 0; col < RoundsColumnCount; ++col)
            if (rounds.editable(gridRow - frmSC::FirstRow, col))
                cols << QString::number(col);
        return cols.join(QLatin1Char(','));
    };
    // 100米 has a first round: its second round and semi-final may get heats; the levels with
    // heats take their qualifiers.
    EXPECT_EQ(editableCols(rowOf(*w, e100)), "5,6,7,8,11,14,15,16");
    // 400米 has a final only.
    EXPECT_EQ(editableCols(rowOf(*w, e400)), "5,14,15,16");
    // A field event: qualification and final, nothing between.
    EXPECT_EQ(editableCols(rowOf(*w, eLong)), "5,6,7,14,15,16");
    EXPECT_EQ(editableCols(rowOf(*w, eTen, 9)), "16");
    EXPECT_EQ(editableCols(rowOf(*w, eTen, 9) + 1), "5");
    // The hidden columns take nothing in the grid itself.
    const int r100 = rowOf(*w, e100);
    EXPECT_FALSE(w->fgSC()->startEdit(r100, ColFirstByPlace));
    EXPECT_TRUE(w->fgSC()->startEdit(r100, ColSecondHeats));
    w->fgSC()->finishEdit(false);
    EXPECT_FALSE(w->fgSC()->startEdit(r100, ColSecondHeats + 1)) << "a level without heats takes no qualifiers";
    EXPECT_FALSE(w->fgSC()->startEdit(r100, ColEvent));
    // No entries, nothing to edit.
    meet.exec({QStringLiteral("DELETE FROM tb_Sign WHERE eventID = %1").arg(e400)});
    w->cmdRefSC()->click();
    EXPECT_EQ(editableCols(rowOf(*w, e400)), "");
}

TEST_F(FrmScTest, LeavingARowWithMoreFinalHeatsWarnsAndReturnsToThem)
{
    auto w = open();
    GridView &grid = *w->fgSC();
    const int r100 = rowOf(*w, e100), r200 = rowOf(*w, e200);
    ASSERT_TRUE(typeIntoCell(grid, r100, ColFinalHeats, "4"));
    ASSERT_TRUE(boxes.shown().isEmpty()) << "nothing is said while the cursor stays in the row";
    grid.select(r200, ColFirstHeats);
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, "决赛 的小组数大于 预(及格) 的小组！\r\n\r\n这种情况一般是不允许的；请修改小组数！");
    EXPECT_EQ(boxes.shown()[0].title, kScTitleNote);
    EXPECT_EQ(boxes.shown()[0].style, MsgInformation);
    EXPECT_EQ(grid.row(), r100);
    EXPECT_EQ(grid.col(), ColFinalHeats);
    EXPECT_EQ(w->lastRow(), r100);
    EXPECT_TRUE(grid.rowIsVisible(r100));

    // Mended, the row lets the cursor go.
    ASSERT_TRUE(typeIntoCell(grid, r100, ColFinalHeats, "1"));
    grid.select(r200, ColFirstHeats);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(grid.row(), r200);
    EXPECT_EQ(w->lastRow(), r200);
}

TEST_F(FrmScTest, LeavingARowWithoutAdmissionSendsTheCursorToIt)
{
    auto w = open();
    GridView &grid = *w->fgSC();
    const int r100 = rowOf(*w, e100), r200 = rowOf(*w, e200);
    ASSERT_TRUE(typeIntoCell(grid, r100, roundsColumn(FirstRound, FieldByPerformance), "0"));
    grid.select(r200, ColFirstHeats);
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, "设置了项目的预(及格)，但是没设置该赛次的录取方式！\r\n\r\n请重新设置！");
    // The first round's by-place column is hidden: the cursor goes to its by-performance cell.
    EXPECT_EQ(grid.row(), r100);
    EXPECT_EQ(grid.col(), roundsColumn(FirstRound, FieldByPerformance));

    // A second round without admission: its by-place cell.
    ASSERT_TRUE(typeIntoCell(grid, r100, roundsColumn(FirstRound, FieldByPerformance), "16"));
    ASSERT_TRUE(typeIntoCell(grid, r100, ColSecondHeats, "2"));
    grid.select(r200, ColFirstHeats);
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].prompt, "设置了项目的次赛，但是没设置该赛次的录取方式！\r\n\r\n请重新设置！");
    EXPECT_EQ(grid.row(), r100);
    EXPECT_EQ(grid.col(), roundsColumn(SecondRound, FieldByPlace));
}

TEST_F(FrmScTest, EnterInACellOfALevelWithoutHeatsAsksForThemFirst)
{
    auto w = open();
    GridView &grid = *w->fgSC();
    grid.setFocus();
    const int r100 = rowOf(*w, e100), r400 = rowOf(*w, e400);
    struct EnterCase {
        int row;
        int col;
        int answer;
        const char *prompt; // nullptr: no box
        int col_after;
    };
    const QList<EnterCase> cases = {
        // The second round's qualifiers while it has no heats: OK goes to its heats.
        {r100, roundsColumn(SecondRound, FieldByPlace), MsgOK, "请先录入该赛次的小组数！", ColSecondHeats},
        {r100, roundsColumn(SemiFinal, FieldByPerformance), MsgCancel, "请先录入该赛次的小组数！", roundsColumn(SemiFinal, FieldByPerformance)},
        // Without a first round, a second round comes after it.
        {r400, ColSecondHeats, MsgOK, "请先设置 预赛 的小组数！", ColFirstHeats},
        {r400, roundsColumn(SemiFinal, FieldByPlace), MsgOK, "请先设置 预赛 的小组数！", ColFirstHeats},
        {r400, roundsColumn(FirstRound, FieldByPerformance), MsgOK, "请先录入该赛次的小组数！", ColFirstHeats},
        // A level with heats: Enter edits.
        {r100, roundsColumn(FirstRound, FieldByPerformance), MsgOK, nullptr, roundsColumn(FirstRound, FieldByPerformance)},
    };
    for (const EnterCase &c : cases) {
        boxes.clear();
        grid.finishEdit(false);
        grid.select(c.row, c.col);
        QCoreApplication::processEvents();
        boxes.clear();
        boxes.answer(c.answer);
        QTest::keyClick(&grid, Qt::Key_Return);
        QCoreApplication::processEvents();
        if (c.prompt) {
            ASSERT_EQ(boxes.shown().size(), 1) << c.prompt;
            EXPECT_EQ(boxes.shown()[0].prompt, QString::fromUtf8(c.prompt));
            EXPECT_EQ(boxes.shown()[0].style, MsgOkCancel | MsgInformation);
            EXPECT_EQ(boxes.shown()[0].title, kScTitleNote);
            EXPECT_FALSE(grid.isEditing());
        } else {
            EXPECT_TRUE(boxes.shown().isEmpty());
            EXPECT_TRUE(grid.isEditing());
        }
        EXPECT_EQ(grid.row(), c.row) << c.col;
        EXPECT_EQ(grid.col(), c.col_after) << c.col;
    }
    grid.finishEdit(false);

    // On a combined event's rows Enter outside the one cell it takes only beeps.
    const int rTen = rowOf(*w, eTen, 9);
    EXPECT_EQ(w->rounds().enterKey(rTen - frmSC::FirstRow, ColFirstHeats).kind, EnterVerdict::Kind::Beep);
    EXPECT_EQ(w->rounds().enterKey(rTen - frmSC::FirstRow, ColFinalScoring).kind, EnterVerdict::Kind::Nothing);
    EXPECT_EQ(w->rounds().enterKey(rTen + 1 - frmSC::FirstRow, ColFinalScoring).kind, EnterVerdict::Kind::Beep);
    // A field event has nothing between its qualification and final.
    EXPECT_EQ(w->rounds().enterKey(rowOf(*w, eLong) - frmSC::FirstRow, ColSecondHeats + 1).kind,
              EnterVerdict::Kind::Nothing);
}

TEST_F(FrmScTest, BuiltHeatsMustBeConfirmedAndFinishedOnesRefuseTheChange)
{
    storeCounts();
    meet.addRound(1, e100, 0, 3, 0, "Y");
    meet.addRound(1, e100, 6, 1, 0, "Y");
    meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = CASE roundID WHEN 0 THEN '预赛' ELSE '决赛' END, CJ = 8"
                              " WHERE eventID = %1").arg(e100)});
    auto w = open();
    GridView &grid = *w->fgSC();
    const int r100 = rowOf(*w, e100);
    ASSERT_EQ(scheme(*w, r100), "3,,8,,,,,,,1,,8");

    // Heats of the first round: both grouped rounds lose their heats.
    boxes.answer(MsgNo);
    EXPECT_FALSE(typeIntoCell(grid, r100, ColFirstHeats, "4"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, "预赛、决赛 已完成分组编排！\r\n\r\n若修改 预赛 的小组数，预赛、决赛 的分组信息将丢失！"
                                       "\r\n\r\n确定要修改 预赛 的小组数吗？");
    EXPECT_EQ(boxes.shown()[0].style, MsgYesNoCancel | MsgQuestion | MsgDefaultButton3);
    EXPECT_EQ(grid.model().text(r100, ColFirstHeats), "3");
    // The same number is no change and asks nothing.
    EXPECT_TRUE(typeIntoCell(grid, r100, ColFirstHeats, "03"));
    EXPECT_EQ(boxes.shown().size(), 1);
    boxes.answer(MsgYes);
    EXPECT_TRUE(typeIntoCell(grid, r100, ColFirstHeats, "4"));
    EXPECT_EQ(grid.model().text(r100, ColFirstHeats), "4");
    // The first round's qualifiers: only the final after it.
    boxes.clear();
    boxes.answer(MsgCancel);
    EXPECT_FALSE(typeIntoCell(grid, r100, roundsColumn(FirstRound, FieldByPerformance), "10"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, "决赛 已完成分组编排！\r\n\r\n若修改 预赛 的录取参数，将必须对 预赛 重新录取分组！"
                                       "\r\n\r\n确定要修改 预赛 的录取参赛吗？");
    EXPECT_EQ(grid.model().text(r100, roundsColumn(FirstRound, FieldByPerformance)), "8");

    // A finished heat of the first round refuses its heats; the final's qualifiers do not
    // depend on it.
    meet.addHeat(1, e100, 0, 1);
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE eventID = %1").arg(e100)});
    w = open();
    boxes.clear();
    EXPECT_FALSE(typeIntoCell(*w->fgSC(), r100, ColFirstHeats, "2"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, "预赛 已有小组录入完成绩！\r\n\r\n不能修改 预赛 的小组数！");
    EXPECT_EQ(boxes.shown()[0].style, MsgInformation);
    EXPECT_EQ(w->fgSC()->model().text(r100, ColFirstHeats), "3");
    boxes.answer(MsgYes);
    EXPECT_TRUE(typeIntoCell(*w->fgSC(), r100, ColFinalHeats, "2"));
    EXPECT_TRUE(boxes.shown()[1].prompt.startsWith("决赛 已完成分组编排！")) << "the final is grouped, not finished";
}

TEST_F(FrmScTest, TheFieldRoundNamesOptionNamesTheLevelInTheChecks)
{
    storeCounts();
    meet.addRound(1, eLong, 0, 2, 0, "Y");
    meet.addHeat(1, eLong, 0, 1);
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE eventID = %1").arg(eLong)});
    auto w = open();
    const int rLong = rowOf(*w, eLong);
    EXPECT_FALSE(typeIntoCell(*w->fgSC(), rLong, ColFirstHeats, "3"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, "及格赛 已有小组录入完成绩！\r\n\r\n不能修改 及格赛 的小组数！");
    w->optTSfrName(1)->click();
    EXPECT_FALSE(typeIntoCell(*w->fgSC(), rLong, ColFirstHeats, "3"));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].prompt, "预赛 已有小组录入完成绩！\r\n\r\n不能修改 预赛 的小组数！");
}

TEST_F(FrmScTest, ACombinedEventsRoundsGuardItsSubEventHeats)
{
    meet.addRound(1, 1102, 10, 2, 0, "Y");
    auto w = open();
    const int rSub = rowOf(*w, eTen, 9) + 1;
    boxes.answer(MsgNo);
    EXPECT_FALSE(typeIntoCell(*w->fgSC(), rSub, ColFirstHeats, "3"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, "已完成分组编排！若修改小组数，分组信息将丢失。\r\n\r\n确定要修改小组数吗？");
    EXPECT_EQ(boxes.shown()[0].style, MsgYesNoCancel | MsgQuestion | MsgDefaultButton3);
    meet.addHeat(1, 1102, 10, 1);
    meet.exec({"UPDATE tb_SG SET state = 'CJ' WHERE eventID = 1102 AND roundID = 10"});
    w = open();
    EXPECT_FALSE(typeIntoCell(*w->fgSC(), rSub, ColFirstHeats, "3"));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].prompt, "已有小组录入完成绩！\r\n\r\n不能修改小组数！");
    // The other sub-event's round is its own.
    EXPECT_TRUE(typeIntoCell(*w->fgSC(), rSub + 1, ColFirstHeats, "3"));
    EXPECT_EQ(boxes.shown().size(), 2);
}

namespace {

// 100米 of heats and a final in the first unit: its first round first at 09:00, the final
// fourth at 10:00; 200米's final second at 09:30 and 400米's fifth at 10:20, 800米's sixth at
// 10:40; the long jump's field round first in the unit at 09:00, and the relay in the second
// unit. The first round's three heats and their start list; the final's heat, with its
// start list not yet run.
class FirstRoundRemovalTest : public FrmScTest {
protected:
    void SetUp() override
    {
        FrmScTest::SetUp();
        storeCounts();
        meet.addRound(1, e100, 0, 3, 1, "Y");
        meet.addRound(1, e100, 6, 1, 1, "N");
        meet.addRound(1, e200, 6, 1, 1);
        meet.addRound(1, e400, 6, 1, 1);
        meet.addRound(1, e800, 6, 1, 1);
        meet.addRound(1, eLong, 6, 1, 1);
        meet.addRound(1, eRelay, 6, 1, 2);
        meet.exec({time(e100, 0, 1, "09:00"), time(e100, 6, 4, "10:00"), time(e200, 6, 2, "09:30"),
                   time(e400, 6, 5, "10:20"), time(e800, 6, 6, "10:40"), time(eLong, 6, 1, "09:00"),
                   time(eRelay, 6, 5, "15:00"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '预赛', CJ = 8 WHERE eventID = %1 AND roundID = 0").arg(e100),
                   QStringLiteral("UPDATE tb_ER SET roundName = '决赛', CJ = 8 WHERE roundID = 6")});
        for (int heat : {1, 2, 3, 100})
            meet.addHeat(1, e100, 0, heat);
        meet.addHeat(1, e100, 6, 1);
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO)"
                                  " SELECT gID, eventID, 0, athID, 1 + athID % 3, athID FROM tb_Sign WHERE eventID = %1")
                       .arg(e100),
                   QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result)"
                                  " SELECT gID, eventID, 6, athID, 1, athID, '00.00' FROM tb_Sign WHERE eventID = %1"
                                  " AND athID <= 8")
                       .arg(e100)});
    }
    QString time(int eventID, int roundID, int timeID, const char *start)
    {
        return QStringLiteral("UPDATE tb_ER SET timeID = %1, bsTime = '%2' WHERE eventID = %3 AND roundID = %4")
            .arg(timeID)
            .arg(QString::fromUtf8(start))
            .arg(eventID)
            .arg(roundID);
    }
    QStringList schedule()
    {
        return meet.rows("SELECT eventID, roundID, roundName, gN, gcID, timeID, bsTime FROM tb_ER"
                         " ORDER BY gcID, eventID % 100 >= 50, timeID, eventID");
    }
};

} // namespace

TEST_F(FirstRoundRemovalTest, TheFirstRoundBecomesTheFinalAndTheUnitClosesTheGap)
{
    auto w = open();
    GridView &grid = *w->fgSC();
    const int r100 = rowOf(*w, e100);
    ASSERT_EQ(scheme(*w, r100), "3,,8,,,,,,,1,,8");
    boxes.answer(MsgYes);
    ASSERT_TRUE(typeIntoCell(grid, r100, ColFirstHeats, "0"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, "确定要取消：甲组男100米 之 预赛 吗？");
    EXPECT_EQ(boxes.shown()[0].title, "取消 预赛？");
    EXPECT_EQ(boxes.shown()[0].style, MsgYesNo | MsgQuestion);
    QCoreApplication::processEvents();

    // The grid: the first round's cells empty, its heats now the final's, the cursor there.
    EXPECT_EQ(scheme(*w, r100), ",,,,,,,,,3,,8");
    EXPECT_EQ(grid.row(), r100);
    EXPECT_EQ(grid.col(), ColFinalHeats);
    // The meet: the first round is the final, with its heats, start list and place (first at
    // 09:00); the old final is gone; the track rounds after it in the unit move up a place
    // and start 20 minutes earlier (the time the final took); field rounds and other units
    // stay.
    EXPECT_EQ(schedule(), QStringList({
                              QStringLiteral("%1|6|决赛|3|1|1|09:00").arg(e100),
                              QStringLiteral("%1|6|决赛|1|1|2|09:30").arg(e200),
                              QStringLiteral("%1|6|决赛|1|1|4|10:00").arg(e400),
                              QStringLiteral("%1|6|决赛|1|1|5|10:20").arg(e800),
                              QStringLiteral("%1|6|决赛|1|1|1|09:00").arg(eLong),
                              QStringLiteral("%1|6|决赛|1|2|5|15:00").arg(eRelay),
                          }));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT roundID, sgID FROM tb_SG WHERE eventID = %1 ORDER BY sgID").arg(e100)),
              QStringList({"6|1", "6|2", "6|3", "6|100"}));
    EXPECT_EQ(meet.count("tb_Result", QStringLiteral("eventID = %1 AND roundID = 6").arg(e100)), 20);
    EXPECT_EQ(meet.count("tb_Result", QStringLiteral("eventID = %1 AND roundID <> 6").arg(e100)), 0);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT isFZ FROM tb_ER WHERE eventID = %1").arg(e100)).toString(), "Y")
        << "its heats are built";

    // The checks read the rounds again: the final (the former first round) is grouped.
    boxes.clear();
    boxes.answer(MsgNo);
    EXPECT_FALSE(typeIntoCell(grid, r100, ColFinalHeats, "2"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith("决赛 已完成分组编排！"));
}

TEST_F(FirstRoundRemovalTest, NoKeepsEverything)
{
    auto w = open();
    const int r100 = rowOf(*w, e100);
    const QStringList before = schedule();
    boxes.answer(MsgNo);
    EXPECT_FALSE(typeIntoCell(*w->fgSC(), r100, ColFirstHeats, "0"));
    EXPECT_EQ(schedule(), before);
    EXPECT_EQ(scheme(*w, r100), "3,,8,,,,,,,1,,8");
}

TEST_F(FirstRoundRemovalTest, AFinalWithResultsOrAFinishedHeatIsNeverDeleted)
{
    const QStringList finals = {
        QStringLiteral("UPDATE tb_Result SET result = '10.85' WHERE eventID = %1 AND roundID = 6 AND athID = 3").arg(e100),
        QStringLiteral("UPDATE tb_Result SET remark = 'DNS' WHERE eventID = %1 AND roundID = 6 AND athID = 3").arg(e100),
        QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE eventID = %1 AND roundID = 6").arg(e100),
    };
    for (const QString &final : finals) {
        meet.exec({final});
        const QStringList before = schedule();
        auto w = open();
        const int r100 = rowOf(*w, e100);
        boxes.clear();
        EXPECT_FALSE(typeIntoCell(*w->fgSC(), r100, ColFirstHeats, "0")) << final.toStdString();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].prompt, "决赛 已有小组录入完成绩！\r\n\r\n不能修改 预赛 的小组数！");
        EXPECT_EQ(schedule(), before);
        EXPECT_EQ(meet.count("tb_Result", QStringLiteral("eventID = %1 AND roundID = 6").arg(e100)), 8);
        EXPECT_EQ(scheme(*w, r100), "3,,8,,,,,,,1,,8");
        meet.exec({QStringLiteral("UPDATE tb_Result SET result = '00.00', remark = NULL WHERE eventID = %1").arg(e100),
                   QStringLiteral("UPDATE tb_SG SET state = NULL WHERE eventID = %1").arg(e100)});
    }

    // Results entered after the window was filled refuse the removal as well.
    auto w = open();
    meet.exec({finals[0]});
    boxes.clear();
    boxes.answer(MsgYes);
    EXPECT_FALSE(typeIntoCell(*w->fgSC(), rowOf(*w, e100), ColFirstHeats, "0"));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].prompt, "决赛 已有小组录入完成绩！\r\n\r\n不能修改 预赛 的小组数！");
    EXPECT_EQ(meet.count("tb_ER", QStringLiteral("eventID = %1").arg(e100)), 2);
}

TEST_F(FirstRoundRemovalTest, AStartPastTheDayRefusesTheRemovalAndChangesNothing)
{
    // The round after the final starts before it, so closing the gap moves the rest later.
    meet.exec({time(e100, 6, 4, "23:00"), time(e400, 6, 5, "22:50"), time(e800, 6, 6, "23:55")});
    const QStringList before = schedule();
    auto w = open();
    boxes.answer(MsgYes);
    EXPECT_FALSE(typeIntoCell(*w->fgSC(), rowOf(*w, e100), ColFirstHeats, "0"));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].prompt, "甲组 男子800米 决赛 的比赛时间调整后将超出当天（00:00～23:59）！\r\n\r\n不能取消 预赛。");
    EXPECT_EQ(schedule(), before);
    EXPECT_EQ(meet.count("tb_SG", QStringLiteral("eventID = %1 AND roundID = 0").arg(e100)), 4);
}

TEST_F(FrmScTest, AFirstRoundOnlyTypedHereLeavesTheMeetAlone)
{
    storeCounts();
    meet.addRound(1, e400, 6, 1);
    auto w = open();
    const int r400 = rowOf(*w, e400);
    ASSERT_TRUE(typeIntoCell(*w->fgSC(), r400, ColFirstHeats, "2"));
    boxes.answer(MsgYes);
    ASSERT_TRUE(typeIntoCell(*w->fgSC(), r400, ColFirstHeats, ""));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT roundID, gN FROM tb_ER WHERE eventID = %1").arg(e400)), QStringList({"6|1"}));
    EXPECT_EQ(w->fgSC()->model().text(r400, ColFinalHeats), "1") << "the final keeps its own heats";
}

namespace {

// The team-event entry window as the rounds window sees it: it takes a third relay team and
// closes.
class FakeTeamEntries : public QDialog {
public:
    FakeTeamEntries(FixtureMeet &meet, int relay, QWidget *parent) : QDialog(parent), m_meet(meet), m_relay(relay)
    {
        resize(300, 200);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        m_meet.addAthlete(-50, 1001, QString());
        m_meet.addEntry(-50, 1, m_relay);
        QTimer::singleShot(0, this, &QDialog::accept);
    }

private:
    FixtureMeet &m_meet;
    int m_relay;
};

} // namespace

TEST_F(FrmScTest, AfterTheTeamEntriesTheUnchangedEventsKeepWhatWasTyped)
{
    storeCounts();
    meet.addRound(1, e100, 0, 3);
    meet.addRound(1, e100, 6, 1);
    meet.addRound(1, eRelay, 6, 1);
    meet.exec({"UPDATE tb_ER SET CJ = 8"});
    int shown = 0;
    context.makeTeamEventEntries = [&](QWidget *parent) -> QDialog * {
        ++shown;
        return new FakeTeamEntries(meet, eRelay, parent);
    };
    auto w = open();
    ASSERT_TRUE(w->cmdAutoMultEventSign()->isVisible());
    EXPECT_FALSE(w->cmdEventSign()->isVisible()) << "no entrant list yet";
    const int r100 = rowOf(*w, e100), rRelay = rowOf(*w, eRelay);
    ASSERT_TRUE(typeIntoCell(*w->fgSC(), r100, roundsColumn(FirstRound, FieldByPerformance), "10"));
    const int formerLeft = w->x();

    w->cmdAutoMultEventSign()->click();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(w->x(), formerLeft) << "the window goes back where it stood";
    EXPECT_EQ(scheme(*w, r100), "3,,10,,,,,,,1,,8") << "typed before, kept";
    EXPECT_EQ(w->fgSC()->model().text(rRelay, ColEntries), "3");
    EXPECT_EQ(w->fgSC()->model().foreColor(rRelay, ColEntries), QColor(255, 0, 255));
    EXPECT_EQ(scheme(*w, rRelay), ",,,,,,,,,1,,3") << "a new count, a new default";
    EXPECT_TRUE(w->rounds().snapshot().isEmpty());
    // A later refill shows the stored rounds again.
    w->FillRoundsGrid();
    EXPECT_EQ(scheme(*w, r100), "3,,8,,,,,,,1,,8");
}

TEST_F(FrmScTest, TheEntrantListOpensForAnEventOrCombinedRow)
{
    QStringList opened;
    context.showEventSign = [&](QWidget *, const QString &caption, int gID, int eventID) {
        opened << QStringLiteral("%1|%2|%3").arg(caption).arg(gID).arg(eventID);
    };
    auto w = open();
    ASSERT_TRUE(w->cmdEventSign()->isVisible());
    EXPECT_FALSE(w->cmdAutoMultEventSign()->isVisible());
    w->fgSC()->select(rowOf(*w, e100), ColFinalHeats);
    w->cmdEventSign()->click();
    const int rTen = rowOf(*w, eTen, 9);
    w->fgSC()->select(rTen, ColFinalScoring);
    w->cmdEventSign()->click();
    w->fgSC()->select(rTen + 1, ColFirstHeats);
    EXPECT_FALSE(w->cmdEventSign()->isEnabled()) << "a sub-event has no entrants of its own";
    EXPECT_EQ(opened, QStringList({QStringLiteral("报名表 甲组 男 100米|1|%1").arg(e100),
                                   QStringLiteral("报名表 甲组 男 十项全能|1|%1").arg(eTen)}));
}

TEST_F(FrmScTest, ClosingStoresTheRoundsAndAFailureKeepsTheWindowAndWhatWasTyped)
{
    roundsThatRefuseANewRound();
    const QStringList before = meet.rows("SELECT * FROM tb_ER ORDER BY eventID, roundID");
    auto w = open();
    const int r100 = rowOf(*w, e100);
    ASSERT_TRUE(typeIntoCell(*w->fgSC(), r100, ColSecondHeats, "2"));
    ASSERT_TRUE(typeIntoCell(*w->fgSC(), r100, roundsColumn(SecondRound, FieldByPerformance), "8"));

    // Staying is the default answer to leaving the changes unsaved.
    boxes.answer(MsgOK);
    boxes.answer(MsgNo);
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith("赛次设置未能保存！\r\n\r\n"));
    EXPECT_TRUE(boxes.shown()[0].prompt.contains("injected"));
    EXPECT_EQ(boxes.shown()[0].title, "错误");
    EXPECT_TRUE(boxes.shown()[1].prompt.contains("是否放弃这些修改、关闭窗口？"));
    EXPECT_TRUE(boxes.shown()[1].style & MsgDefaultButton2);
    EXPECT_EQ(meet.rows("SELECT * FROM tb_ER ORDER BY eventID, roundID"), before);
    EXPECT_EQ(scheme(*w, r100), "3,,8,2,,8,,,,1,,8") << "nothing typed is lost";

    // The cause gone, the same close stores.
    meet.exec({"DROP TRIGGER refuse"});
    boxes.clear();
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT roundID, gN, athN, CJ FROM tb_ER WHERE eventID = %1"
                                        " AND roundID < 7 ORDER BY roundID").arg(e100)),
              QStringList({"0|3|20|8", "2|2|8|8", "6|1|8|8"}));
}

// A meet whose rounds cannot take what the window shows never keeps its user in the window:
// the close asks whether to leave the changes unsaved, and leaving keeps the stored rounds as
// they were.
TEST_F(FrmScTest, AfterAnUnsavedFailureTheWindowClosesOnLeavingTheChangesAndTheStoredRoundsStay)
{
    roundsThatRefuseANewRound();
    const QStringList rounds = meet.rows("SELECT * FROM tb_ER ORDER BY eventID, roundID");
    const QStringList heats = meet.rows("SELECT * FROM tb_SG ORDER BY eventID, roundID, sgID");
    auto w = open();
    ASSERT_TRUE(typeIntoCell(*w->fgSC(), rowOf(*w, e100), ColSecondHeats, "2"));
    boxes.answer(MsgOK);
    boxes.answer(MsgYes);
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->isVisible());
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(meet.rows("SELECT * FROM tb_ER ORDER BY eventID, roundID"), rounds);
    EXPECT_EQ(meet.rows("SELECT * FROM tb_SG ORDER BY eventID, roundID, sgID"), heats);
}

namespace {

// Automatic grouping as the rounds window sees it: what it was asked, and what the meet held then.
class RecordingRegroup : public RegroupFirstRounds {
public:
    explicit RecordingRegroup(FixtureMeet &meet) : m_meet(meet) {}
    bool regroup(DataAccess &, const QList<qint64> &rounds, QString *) override
    {
        calls << rounds;
        heldThen = m_meet.rows("SELECT eventID, roundID, gN, isFZ FROM tb_ER WHERE roundID = 0");
        heatsThen = m_meet.count("tb_SG", "roundID = 0");
        return true;
    }

    QList<QList<qint64>> calls;
    QStringList heldThen;
    int heatsThen = -1;

private:
    FixtureMeet &m_meet;
};

} // namespace

TEST_F(FrmScTest, MoreHeatsOfAGroupedFirstRoundAreRegroupedOnceAndThenCompleted)
{
    groupedFirstRoundOfThree();
    RecordingRegroup regroup(meet);
    context.regroup = &regroup;
    auto w = open();
    boxes.answer(MsgYes);
    ASSERT_TRUE(typeIntoCell(*w->fgSC(), rowOf(*w, e100), ColFirstHeats, "4"));
    boxes.clear();

    EXPECT_TRUE(w->close());
    ASSERT_EQ(regroup.calls.size(), 1);
    EXPECT_EQ(regroup.calls[0], QList<qint64>{1000000 + qint64(e100) * 100});
    // Asked once the store had committed: the round ungrouped, its old heats gone.
    EXPECT_EQ(regroup.heldThen, QStringList{QStringLiteral("%1|0|4|N").arg(e100)});
    EXPECT_EQ(regroup.heatsThen, 0);
    // Then the heat rows follow the counts.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID FROM tb_SG WHERE eventID = %1 AND roundID = 0 ORDER BY sgID").arg(e100)),
              QStringList({"1", "2", "3", "4", "100"}));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, "特别提示");
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith("赛次设置修改(也可能是以前修改的)了部分项目的第一赛次的小组数；"));
    EXPECT_EQ(w->lbND()->text(), "正对某些项目的第一赛次重新分组，请稍候...");
    EXPECT_EQ(meet.value("SELECT vval FROM tb_sys WHERE Type = 'TSRName'").toString(), "0,0");
}

TEST_F(FrmScTest, MoreHeatsOfAGroupedFirstRoundAreRegroupedByTheAutomaticGrouping)
{
    groupedFirstRoundOfThree();
    auto w = open();
    boxes.answer(MsgYes);
    ASSERT_TRUE(typeIntoCell(*w->fgSC(), rowOf(*w, e100), ColFirstHeats, "4"));
    boxes.clear();

    EXPECT_TRUE(w->close());
    // The twenty entrants stand in the four heats again, the round marked grouped.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT isFZ || '|' || gN || '|' || athN FROM tb_ER WHERE eventID = %1 AND roundID = 0")
                             .arg(e100)).toString(),
              "Y|4|20");
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID || ':' || count(*) FROM tb_Result WHERE eventID = %1 AND roundID = 0"
                                       " GROUP BY sgID ORDER BY sgID").arg(e100)),
              QStringList({"1:5", "2:5", "3:5", "4:5"}));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, "特别提示");
}

TEST_F(FrmScTest, AChangedScheduledRoundSaysTheStartTimesMoved)
{
    scheduled100(5, "09:00", "10:00");
    auto w = open();
    ASSERT_TRUE(typeIntoCell(*w->fgSC(), rowOf(*w, e100), ColFirstHeats, "2"));
    EXPECT_TRUE(w->close());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, "赛次设置修改(也可能是以前修改的)了部分项目赛次的小组数；\r\n\r\n"
                                       "且这些项目的赛次已经完成了日程安排！\r\n\r\n"
                                       "这些修改将影响到比赛时间，系统将自动调整受影响项目的比赛时间。");
    EXPECT_EQ(meet.value(QStringLiteral("SELECT bsTime FROM tb_ER WHERE eventID = %1 AND roundID = 6").arg(e100)).toString(),
              "09:55");
    // While the times moved the window said so in place of its grid.
    EXPECT_EQ(w->lbND()->text(), "系统正在自动调整比赛时间，请稍候...");
    EXPECT_TRUE(w->fgSC()->isHidden());
}

TEST_F(FrmScTest, AShiftPastTheDayIsRefusedAndTheWindowStaysWithTheNewCount)
{
    scheduled100(30, "23:00", "23:50");
    const QStringList before = meet.rows("SELECT * FROM tb_ER ORDER BY eventID, roundID");
    auto w = open();
    const int r100 = rowOf(*w, e100);
    ASSERT_TRUE(typeIntoCell(*w->fgSC(), r100, ColFirstHeats, "4"));

    boxes.answer(MsgOK);
    boxes.answer(MsgNo);
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(boxes.shown().size(), 2) << "the refusal, then whether to leave the changes unsaved";
    EXPECT_EQ(boxes.shown()[0].title, kScTitleNote);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains("100米")) << boxes.shown()[0].prompt.toStdString();
    EXPECT_TRUE(boxes.shown()[0].prompt.contains("的比赛时间调整后将超出当天（00:00～23:59）！"));
    EXPECT_EQ(meet.rows("SELECT * FROM tb_ER ORDER BY eventID, roundID"), before) << "the meet as it was";
    EXPECT_EQ(w->fgSC()->model().text(r100, ColFirstHeats), "4") << "what was typed stays";
    EXPECT_TRUE(w->fgSC()->isVisible()) << "the grid is back after the refusal";
    EXPECT_FALSE(w->lbND()->isVisible());
}

TEST_F(FrmScTest, TheExportsWriteTheTableAndTheCancellationListInsideTheExportFolder)
{
    TempAppFolder folder;
    ctx = folder.context();
    ctx.CurGameName = QStringLiteral("../x");
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    context.bridge = &converter.bridge;
    auto w = open();
    ASSERT_TRUE(w->imgWordSC()->isVisible());
    EXPECT_EQ(w->imgWordSC()->toolTip(), "导出 Word格式的 赛次设置表");
    EXPECT_EQ(w->cmdOutXlsxCancel()->text(), "导出取消名单");

    w->imgWordSC()->click();
    const QString table = folder.file(QStringLiteral("导出的文件/赛次设置表.Docx"));
    ASSERT_EQ(converter.opened, QStringList{table});
    QFile word(table);
    ASSERT_TRUE(word.open(QIODevice::ReadOnly));
    const QString markup = fromGb18030(word.readAll());
    EXPECT_TRUE(markup.contains("<t v='赛次设置表'>")) << markup.toStdString();
    EXPECT_TRUE(markup.contains("预$组数|")) << "the numbers' titles in two lines";
    EXPECT_TRUE(markup.contains("|决$录取</L>"));
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(w->fgSC()->model().text(2, ColFirstHeats), "组数") << "the header has its own texts again";
    EXPECT_EQ(w->fgSC()->model().text(2, ColFinalScoring), "录取");

    w->cmdOutXlsxCancel()->click();
    const QString list = folder.file(QStringLiteral("导出的文件/取消名单—_x.XLSX"));
    ASSERT_EQ(converter.opened.size(), 2);
    EXPECT_EQ(converter.opened[1], list);
    EXPECT_TRUE(QFile::exists(list));
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(converter.messages.shown.isEmpty()) << converter.messages.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(RoundsWindowPlacement, TheTwoWindowsShareTheScreen)
{
    struct Case {
        int left, width, other;
        SideBySide expected;
    };
    // A screen of 1000 pixels from 0.
    const QList<Case> cases = {
        {100, 500, 300, {100, 600}}, // room on the right
        {400, 500, 300, {200, 700}}, // moves left until both fit
        {0, 700, 400, {0, 600}},     // too wide together: the two edges
    };
    for (const Case &c : cases) {
        const SideBySide got = placeSideBySide(c.left, c.width, c.other, 0, 1000);
        EXPECT_EQ(got.left, c.expected.left) << c.left;
        EXPECT_EQ(got.otherLeft, c.expected.otherLeft) << c.left;
    }
    const SideBySide shifted = placeSideBySide(400, 500, 300, 50, 1000);
    EXPECT_EQ(shifted.left, 250);
    EXPECT_EQ(shifted.otherLeft, 750);
}

// A start of three hour digits, three minute digits or a blank inside is no start, whichever
// way it is read.
TEST(ClockTime, OnlyOneOrTwoHourDigitsAndTwoMinuteDigitsMakeAStart)
{
    for (const char *bad : {"123:45", "8:300", "9:5 0", "9 :50", ":50"})
        EXPECT_EQ(clockMinutes(QString::fromUtf8(bad)), std::nullopt) << bad;
    EXPECT_EQ(clockMinutes(QStringLiteral("\t9:50\n")), 590);
}

TEST(ClockTime, StartsStayInsideTheirDay)
{
    EXPECT_EQ(clockMinutes("08:30"), 510);
    EXPECT_EQ(clockMinutes(" 8:05 "), 485);
    EXPECT_EQ(clockMinutes("00:00"), 0);
    EXPECT_EQ(clockMinutes("23:59"), 1439);
    for (const char *bad : {"", "24:00", "12:60", "8.30", "830", "-1:00", "ab:cd", "12:5"})
        EXPECT_EQ(clockMinutes(QString::fromUtf8(bad)), std::nullopt) << bad;
    EXPECT_EQ(clockText(0), "00:00");
    EXPECT_EQ(clockText(545), "09:05");
    EXPECT_EQ(clockText(1439), "23:59");
    EXPECT_EQ(clockText(1440), std::nullopt);
    EXPECT_EQ(clockText(-1), std::nullopt);
    EXPECT_EQ(movedClock("09:00", -20), "08:40");
    EXPECT_EQ(movedClock("23:50", 9), "23:59");
    EXPECT_EQ(movedClock("23:50", 10), std::nullopt);
    EXPECT_EQ(movedClock("00:10", -11), std::nullopt);
    EXPECT_EQ(movedClock("", 5), std::nullopt);
}
