// The heat window's buttons for PE tests and lanes: "体考分组" by the meet's PeTestMode (its
// options window and the parts of a test given the same heats after the automatic grouping; the
// selected round in team order) and the lane priority editor, after which the round's lanes
// follow the catalogue.
#include "scheduling/ui/frmfz.h"

#include "core/appcontext.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "scheduling/ui/frmdcsz.h"
#include "scheduling/ui/frmfztk.h"
#include "support/fixturemeet.h"
#include "support/modalpoll.h"
#include "support/msgboxhook.h"

#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Group 甲组 with one unit; the men's test event 1412 ("体考", total round 9) with two parts,
// 100 m and long jump (round 12, 2 heats each, not grouped), and 5 candidates; the 200 m with
// a first round of 2 heats and 5 entries of two units.
class FrmFzPeTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        const int t1 = meet.addTeam(1, 1, QStringLiteral("一中"));
        const int t2 = meet.addTeam(1, 2, QStringLiteral("二中"));
        test = meet.addCatalogueEvent(412, QStringLiteral("男子"), QStringLiteral("体考"), QStringLiteral("全能"));
        run = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        jump = meet.addCatalogueEvent(151, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        e200 = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("200米"));
        meet.addSubEvent(412, 101, 1);
        meet.addSubEvent(412, 151, 2);
        for (const int e : {test, run, jump, e200})
            meet.addGroupEvent(1, e);
        meet.addRound(1, test, 9, 1);
        meet.addRound(1, run, 12, 2);
        meet.addRound(1, jump, 12, 2);
        meet.addRound(1, e200, 0, 2);
        // The first statement has no WHERE, so each catalogue event starts with NpG 8; a test that
        // needs another value overrides it before opening the window.
        meet.exec({QStringLiteral("UPDATE tb_evID SET NpG = 8"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '1/2' WHERE eventID = %1 AND roundID = 12").arg(run),
                   QStringLiteral("UPDATE tb_ER SET roundName = '2/2' WHERE eventID = %1 AND roundID = 12").arg(jump),
                   QStringLiteral("UPDATE tb_ER SET roundName = '预赛' WHERE roundID = 0"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '总分' WHERE roundID = 9")});
        // Odd numbers go to 一中 (101, 103, 105) and even ones to 二中 (102, 104). Bib order and team
        // order therefore differ from the second athlete on, and a test can tell which one was
        // used.
        for (qint64 id = 101; id <= 105; ++id) {
            meet.addAthlete(id, id % 2 ? t1 : t2, QStringLiteral("考生%1").arg(id));
            meet.addEntry(id, 1, test);
            meet.addEntry(id, 1, e200);
        }
    }
    // This inserts a new row and replaces nothing, so a test calls it once, before it opens the
    // window that should see the mode.
    void setMode(int mode)
    {
        meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('FZ', 'PeTestMode', '%1')").arg(mode)});
    }
    // The tmLoad timer is stopped right after construction so that it cannot fire between a test's
    // steps. The window is owned by the test body, which ends before the fixture's members are
    // destroyed, so ctx and meet outlive it.
    std::unique_ptr<frmFZ> open()
    {
        auto w = std::make_unique<frmFZ>(ctx, meet.da(), context, HeatWindowHandOver{});
        w->tmLoad()->stop();
        w->resize(1400, 900);
        w->show();
        return w;
    }
    int itemOf(frmFZ &w, qint64 gerID)
    {
        for (int i = 0; i < w.list().items.size(); ++i)
            if (w.list().items.at(i).gerID == gerID)
                return i;
        // ADD_FAILURE marks the test as failed but lets it run on, so a caller may go on to select
        // index -1.
        ADD_FAILURE() << "no item " << gerID;
        return -1;
    }
    // Each row becomes "athlete:heat:place", sorted by heat and then place, so one list comparison
    // covers who is in which heat and in what order: "104:2:1" is athlete 104, first in heat 2.
    QStringList heatsOf(int eventID, int roundID)
    {
        return meet.rows(QStringLiteral("SELECT athID || ':' || sgID || ':' || LO FROM tb_Result"
                                        " WHERE eventID = %1 AND roundID = %2 ORDER BY sgID, LO").arg(eventID).arg(roundID));
    }
    // The round fills the last two digits, so roundID must stay below 100. For event 1102, round 0
    // gives 1000000 + 110200 = 1110200 and round 12 gives 1110212.
    qint64 gerID(int eventID, int roundID) const { return 1000000 + qint64(eventID) * 100 + roundID; }

    AppContext ctx;
    SchedulingWindowContext context{&ctx, nullptr, {}, {}};
    FixtureMeet meet;
    MsgBoxHook boxes;
    int test = 0, run = 0, jump = 0, e200 = 0;
};

TEST_F(FrmFzPeTest, TheButtonShowsOnlyWhenTheMeetIsAPeTest)
{
    EXPECT_FALSE(open()->cmdTK()->isVisible()) << "no PeTestMode row";
    setMode(1);
    auto w = open();
    EXPECT_TRUE(w->cmdTK()->isVisible());
    EXPECT_EQ(w->cmdTK()->text(), QStringLiteral("体考分组"));
    EXPECT_EQ(w->cmdTK()->toolTip(), QStringLiteral("对体考子项目分组分道"));
    EXPECT_EQ(w->imgDCSZ()->toolTip(), QStringLiteral("对径赛分道项目道次设置（自定义分道规则）"));
}

TEST_F(FrmFzPeTest, TestPartsAreGroupedAlikeAfterTheAutomaticGroupingWithTheOptionsConfirmed)
{
    setMode(1);
    auto w = open();
    // The handler has to be registered before the click, because the modal dialog opens inside
    // click() and the test gets control back once it has closed.
    whenModalShown<frmFZ_TK>([](frmFZ_TK *options) {
        // The boxes start as off and on, so clearing chkGRP makes both off. The stored "0|0"
        // therefore proves that the changed box was saved, not the defaults.
        EXPECT_FALSE(options->chkAthRnd()->isChecked());
        EXPECT_TRUE(options->chkGRP()->isChecked());
        options->chkGRP()->setChecked(false);
        options->cmdDBD()->click();
    });
    w->cmdTK()->click();
    EXPECT_FALSE(w->bAR);
    EXPECT_FALSE(w->GRP);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'FZ' AND Name = 'TK'")).toString(),
              QStringLiteral("0|0"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    // The automatic grouping grouped every round; the parts then got the same heats in bib order.
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1 AND roundID = 0").arg(e200)), 5);
    // Five candidates in two heats split as ⌈5/2⌉ = 3 and the remaining 2, and the place starts
    // again at 1 in the second heat.
    const QStringList parts{QStringLiteral("101:1:1"), QStringLiteral("102:1:2"), QStringLiteral("103:1:3"),
                            QStringLiteral("104:2:1"), QStringLiteral("105:2:2")};
    EXPECT_EQ(heatsOf(run, 12), parts);
    EXPECT_EQ(heatsOf(jump, 12), parts);
    EXPECT_EQ(meet.count(QStringLiteral("tb_ER"), QStringLiteral("isFZ = 'Y' AND roundID IN (0, 12)")), 3);
    // The round shown is read again as stored.
    EXPECT_TRUE(w->roundLoaded());
    EXPECT_EQ(w->currentRound().gerID(), w->list().items.at(w->cpXM()->ListIndex()).gerID);
}

TEST_F(FrmFzPeTest, ClosingTheOptionsWithoutConfirmingStoresThemButKeepsTheWindowsChoice)
{
    setMode(1);
    auto w = open();
    // Set explicitly so that it differs from the box ticked below: if the dialog's choice were
    // taken over without confirmation, bAR would turn true.
    w->bAR = false;
    whenModalShown<frmFZ_TK>([](frmFZ_TK *options) {
        options->chkAthRnd()->setChecked(true);
        options->reject();
    });
    // Rejecting the dialog does not cancel the grouping. It goes on with the window's own bAR,
    // which is why athlete 101 still leads heat 1.
    w->cmdTK()->click();
    EXPECT_FALSE(w->bAR);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'FZ' AND Name = 'TK'")).toString(),
              QStringLiteral("1|1"));
    EXPECT_EQ(heatsOf(run, 12).first(), QStringLiteral("101:1:1")) << "bib order";
}

TEST_F(FrmFzPeTest, TeamOrderOfTheSelectedRoundOnlyIsShownAsStored)
{
    setMode(3);
    meet.exec({QStringLiteral("UPDATE tb_ER SET isFZ = 'Y' WHERE roundID = 0")});
    auto w = open();
    w->cpXM()->setListIndex(itemOf(*w, gerID(e200, 0)));
    ASSERT_EQ(w->currentRound().gerID(), gerID(e200, 0));
    w->cmdTK()->click();
    EXPECT_TRUE(boxes.shown().isEmpty());
    // Unit 一中 (101, 103, 105) first, then 二中; heats of ⌈5/2⌉.
    EXPECT_EQ(heatsOf(e200, 0), (QStringList{QStringLiteral("101:1:1"), QStringLiteral("103:1:2"), QStringLiteral("105:1:3"),
                                             QStringLiteral("102:2:1"), QStringLiteral("104:2:2")}));
    EXPECT_TRUE(heatsOf(run, 12).isEmpty()) << "other rounds are not touched";
    // cell() takes heat and place, both counted from 1, so these two match the stored rows
    // "105:1:3" and "102:2:1" and show that the window was refreshed.
    EXPECT_EQ(w->heats().cell(1, 3).athID, 105);
    EXPECT_EQ(w->heats().cell(2, 1).athID, 102);
}

TEST_F(FrmFzPeTest, ARoundWithoutHeatCountIsNamedInABox)
{
    setMode(2);
    meet.exec({QStringLiteral("UPDATE tb_ER SET gN = 0 WHERE eventID = %1 AND roundID = 12").arg(jump)});
    auto w = open();
    w->cmdTK()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("提示"));
    EXPECT_TRUE(boxes.shown().at(0).prompt.contains(QStringLiteral("小组数为 0"))) << boxes.shown().at(0).prompt.toStdString();
    EXPECT_EQ(heatsOf(e200, 0).size(), 5) << "the other rounds went on";
    EXPECT_EQ(heatsOf(run, 12).size(), 5);
}

TEST_F(FrmFzPeTest, AfterTheLaneEditorTheRoundTakesTheCataloguesLanesUncapped)
{
    // Only the 200 m gets 9, one more than the cap of 8, so capped and uncapped lane counts can be
    // told apart.
    meet.exec({QStringLiteral("UPDATE tb_evID SET NpG = 9 WHERE evID = 102")});
    auto w = open();
    w->cpXM()->setListIndex(itemOf(*w, gerID(e200, 0)));
    EXPECT_EQ(w->lanes().laneCount, 8) << "capped when the round is chosen";
    whenModalShown<frmDCSZ>([](frmDCSZ *editor) {
        EXPECT_EQ(editor->eID, 2);
        EXPECT_EQ(editor->lbE()->text(), QStringLiteral("200米 自定义 分道设置"));
        // The first argument is the lane, the second its priority. Lane 5 comes first and lane 4
        // second, which is stored as "5|4"; closing the editor is enough to save it.
        editor->setLanePriority(5, QStringLiteral("1"));
        editor->setLanePriority(4, QStringLiteral("2"));
        editor->close();
    });
    w->imgDCSZ()->click();
    EXPECT_EQ(meet.value(QStringLiteral("SELECT Lines FROM tb_evID WHERE evID = 102")).toString(), QStringLiteral("5|4"));
    EXPECT_EQ(w->lanes().lanes, QStringLiteral("5|4"));
    EXPECT_EQ(w->lanes().heatSize, 9);
    EXPECT_EQ(w->lanes().laneCount, 9);
}

} // namespace
