// The heat window's entry panel and the heat grid's selection on small meets: the unit of the
// selected heat cell listed across its group family, the panel and the heat grid following
// each other, the colours of the selection, FindAthleteCell, the keys of the name and number
// cells, relays with their letters, and result entry following after a next-round grouping.
#include "scheduling/ui/frmfz.h"

#include "core/appcontext.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Result entry as the heat window sees it, recording whom its grid was asked to follow.
class PanelFollowingResultEntry : public ResultEntrySide {
public:
    QString cpTF() const override { return QStringLiteral("径赛"); }
    bool hasHeatsListed() const override { return true; }
    void showAgain() override {}
    void cpXZ_Change() override {}
    void cpXM_Change() override {}
    void followAthlete(qint64 athID) override { followed << athID; }
    QList<qint64> followed;
};

// 甲组 (1) with sub-groups 甲组A (2) and 甲组B (3); units 一中 and 二中 in each. The men's
// 100 m of 甲组 is grouped in two heats: heat 1 holds 张  三 (一中, lane 1), 二中人 (二中,
// lane 2) and 王五◆ (一中 of 甲组B, lane 3); heat 2 二中乙 (二中, lane 1). 李  四 (一中 of
// 甲组A) is entered but not in the round.
class FrmFzPanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        ctx.BibClothDigits = 3;
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("甲组B"), 1);
        for (const int g : {1, 2, 3}) {
            meet.addTeam(g, 1, QStringLiteral("一中"));
            meet.addTeam(g, 2, QStringLiteral("二中"));
        }
        e100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.exec({QStringLiteral("UPDATE tb_evID SET NpG = 8")});
        meet.addGroupEvent(1, e100);
        meet.addRound(1, e100, 0, 2, 0, QStringLiteral("Y"));
        meet.addRound(1, e100, 6, 1);
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '预赛' WHERE roundID = 0"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '决赛' WHERE roundID = 6")});
        meet.addAthlete(11, 1001, QStringLiteral("张  三"));
        meet.addAthlete(12, 2001, QStringLiteral("李  四"));
        meet.addAthlete(13, 3001, QStringLiteral("王五◆"));
        meet.addAthlete(21, 1002, QStringLiteral("二中人"));
        meet.addAthlete(22, 1002, QStringLiteral("二中乙"));
        for (const qint64 id : {11, 12, 13, 21, 22})
            meet.addEntry(id, 1, e100);
        place(e100, 0, 11, 1, 1);
        place(e100, 0, 21, 1, 2);
        place(e100, 0, 13, 1, 3);
        place(e100, 0, 22, 2, 1);
        for (const int h : {1, 2, 100})
            meet.addHeat(1, e100, 0, h);
    }
    void place(int eventID, int roundID, qint64 athID, int heat, int lane)
    {
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES (1, %1, %2, %3, %4, %5)")
                       .arg(eventID).arg(roundID).arg(heat).arg(lane).arg(athID)});
    }
    // The window during the meet on a round.
    std::unique_ptr<frmFZ> openOn(int eventID, int roundID)
    {
        HeatWindowHandOver h;
        h.FZGerID = QString::number(1000000 + eventID * 100 + roundID);
        auto w = std::make_unique<frmFZ>(ctx, meet.da(), context, h);
        w->tmLoad()->stop();
        w->resize(1400, 900);
        w->show();
        return w;
    }
    // The heat grid's cell of an entrant.
    QPair<int, int> cellOf(frmFZ &w, qint64 athID)
    {
        const GridModel &g = w.fgFZ()->model();
        for (int r = 1; r < g.rows(); ++r)
            for (int c = 1; c < g.cols(); ++c)
                if (g.cellData(r, c).isValid() && g.cellData(r, c).toLongLong() == athID)
                    return {r, c};
        ADD_FAILURE() << "no cell of " << athID;
        return {-1, -1};
    }
    int panelRow(frmFZ &w, qint64 athID)
    {
        const GridModel &a = w.fgA()->model();
        for (int r = 1; r < a.rows(); ++r)
            if (a.cellData(r, 3).toString() == QString::number(athID))
                return r;
        ADD_FAILURE() << "no panel row of " << athID;
        return -1;
    }
    QStringList markers(frmFZ &w)
    {
        QStringList out;
        const GridModel &a = w.fgA()->model();
        for (int r = 1; r < a.rows(); ++r)
            out << a.text(r, 0);
        return out;
    }

    AppContext ctx;
    SchedulingWindowContext context{&ctx, nullptr, {}, {}};
    FixtureMeet meet;
    MsgBoxHook boxes;
    int e100 = 0;
};

TEST_F(FrmFzPanelTest, TheSelectedCellsUnitIsListedFromEveryGroupOfItsFamily)
{
    auto w = openOn(e100, 0);
    ASSERT_TRUE(w->fraPanel()->isVisible());
    EXPECT_EQ(w->cpTeam()->ListCount(), 2);
    EXPECT_EQ(w->cpTeam()->Text(), QStringLiteral("一中")) << "the unit of heat 1's first entrant";
    const GridModel &a = w->fgA()->model();
    ASSERT_EQ(a.rows(), 4);
    EXPECT_EQ(a.text(0, 1), QStringLiteral("组别"));
    EXPECT_GT(a.colWidth(1), 0) << "sub-groups: the group column shows";
    EXPECT_EQ(a.colData(1).toInt(), a.colWidth(1));
    EXPECT_EQ(a.colWidth(2), 0) << "a men's round hides the sex";
    EXPECT_EQ((QStringList{a.text(1, 1), a.text(2, 1), a.text(3, 1)}),
              (QStringList{QStringLiteral("甲组"), QStringLiteral("甲组A"), QStringLiteral("甲组B")}));
    EXPECT_EQ(a.text(1, 3), QStringLiteral("011"));
    EXPECT_EQ(a.cellData(3, 1).toInt(), 3001);
    EXPECT_EQ(a.text(3, 5), QStringLiteral("√")) << "王五◆ is a test entrant";
    EXPECT_TRUE(a.bold(1, 4));
    EXPECT_FALSE(a.bold(2, 4)) << "李  四 is not in the round";
    EXPECT_EQ(a.backColor(2, 2), a.fixedBackColor());
    EXPECT_EQ(a.foreColor(2, 0), QColor(Qt::red));
    EXPECT_EQ(markers(*w), (QStringList{QStringLiteral("◆"), QString(), QString()}));
    EXPECT_EQ(w->candidateID(), QStringLiteral("11"));
    EXPECT_EQ(w->currentTeam(), 1);
    EXPECT_TRUE(w->cmdCancelRes()->isEnabled());
    EXPECT_FALSE(w->cmdAddRes()->isEnabled());
    EXPECT_TRUE(w->cmdDelAth()->isEnabled());
    const PanelLayout layout = panelLayout(false, 1, true, false, true, false);
    EXPECT_GE(w->fraPanel()->width(), twipsToPixels(layout.frameWidth()));
    EXPECT_GT(w->fgFZ()->width(), w->fraPanel()->width()) << "the heats keep the rest";
}

TEST_F(FrmFzPanelTest, TheSelectedCellIsColouredAndItsTeamsOtherCellsRed)
{
    auto w = openOn(e100, 0);
    const GridModel &g = w->fgFZ()->model();
    const auto zhang = cellOf(*w, 11);
    const auto wang = cellOf(*w, 13);
    const auto other = cellOf(*w, 21);
    EXPECT_EQ(w->fgFZ()->row(), zhang.first);
    EXPECT_EQ(w->fgFZ()->col(), zhang.second);
    EXPECT_EQ(g.backColor(zhang.first, zhang.second), QColor(49, 106, 197));
    EXPECT_EQ(g.foreColor(zhang.first, zhang.second), QColor(Qt::white));
    EXPECT_EQ(g.foreColor(wang.first, wang.second), QColor(Qt::red)) << "the same unit";
    EXPECT_FALSE(g.foreColor(other.first, other.second).has_value());
    EXPECT_EQ(w->selectedTeam(), QStringLiteral("一中"));

    // Another unit's cell: the panel switches to it, with the marker on its athlete.
    ASSERT_TRUE(w->fgFZ()->select(other.first, other.second));
    EXPECT_EQ(w->selectedEntrant(), QStringLiteral("21"));
    EXPECT_FALSE(g.backColor(zhang.first, zhang.second).has_value()) << "the cell left has its own colour";
    EXPECT_FALSE(g.foreColor(zhang.first, zhang.second).has_value());
    const auto yi = cellOf(*w, 22);
    EXPECT_EQ(g.foreColor(yi.first, yi.second), QColor(Qt::red));
    EXPECT_EQ(w->cpTeam()->Text(), QStringLiteral("二中"));
    const int row = panelRow(*w, 21);
    EXPECT_EQ(w->fgA()->row(), row);
    EXPECT_EQ(w->fgA()->model().text(row, 0), QStringLiteral("◆"));
    EXPECT_EQ(w->candidateID(), QStringLiteral("21"));
    EXPECT_EQ(w->fgFZ()->selection(), QRect(other.second, other.first, 1, 1));
}

TEST_F(FrmFzPanelTest, APanelRowMovesTheHeatGridToItsEntrant)
{
    auto w = openOn(e100, 0);
    const int wangRow = panelRow(*w, 13);
    ASSERT_TRUE(w->fgA()->select(wangRow, 4));
    const auto wang = cellOf(*w, 13);
    EXPECT_EQ(w->fgFZ()->row(), wang.first);
    EXPECT_EQ(w->fgFZ()->col(), wang.second);
    EXPECT_EQ(markers(*w), (QStringList{QString(), QString(), QStringLiteral("◆")})) << "the marker moved";
    EXPECT_EQ(w->fgFZ()->model().backColor(wang.first, wang.second), QColor(49, 106, 197));

    // A candidate outside the round may be placed in an empty cell or replace an entrant.
    const int liRow = panelRow(*w, 12);
    ASSERT_TRUE(w->fgA()->select(liRow, 4));
    EXPECT_EQ(markers(*w), (QStringList{QString(), QString(), QStringLiteral("◆")})) << "only an entrant takes it";
    EXPECT_TRUE(w->cmdAddRes()->isEnabled());
    EXPECT_FALSE(w->cmdCancelRes()->isEnabled());
    EXPECT_EQ(w->cmdAddRes()->text(), QStringLiteral("替换参赛"));
    ASSERT_TRUE(w->fgFZ()->select(2, 4)); // heat 2, lane 4: nobody
    EXPECT_TRUE(w->selectedEntrant().isEmpty());
    EXPECT_EQ(w->cmdAddRes()->text(), QStringLiteral("安排参赛"));
    EXPECT_FALSE(w->cmdCancelRes()->isEnabled());
    w->fgA_AfterRowColChange(0, 0, liRow, 4);
    EXPECT_EQ(w->cmdAddRes()->text(), QStringLiteral("安排参赛"));
}

TEST_F(FrmFzPanelTest, FindAthleteCellMovesToTheEntrantOrLeavesTheSelection)
{
    auto w = openOn(e100, 0);
    QString none;
    w->FindAthleteCell(QStringLiteral("22"), none);
    const auto yi = cellOf(*w, 22);
    EXPECT_EQ((QPair<int, int>(w->fgFZ()->row(), w->fgFZ()->col())), yi);
    EXPECT_EQ(w->selectedEntrant(), QStringLiteral("22"));

    w->FindAthleteCell(QStringLiteral("999"), none);
    EXPECT_EQ((QPair<int, int>(w->fgFZ()->row(), w->fgFZ()->col())), yi) << "nobody holds the id";

    // The new text goes into the current cell before the move.
    QString text = QStringLiteral("022\r\n二中丙\r\n二中");
    w->FindAthleteCell(QStringLiteral("11"), text);
    EXPECT_EQ(w->fgFZ()->model().text(yi.first, yi.second), text);
    EXPECT_EQ((QPair<int, int>(w->fgFZ()->row(), w->fgFZ()->col())), cellOf(*w, 11));
}

TEST_F(FrmFzPanelTest, TheNameCellRefusesALongPasteAndDropsThe27thByte)
{
    auto w = openOn(e100, 0);
    const int row = panelRow(*w, 12);
    ASSERT_TRUE(w->fgA()->select(row, 3));
    EXPECT_FALSE(w->fgA()->startEdit()) << "the number of a saved athlete is not edited here";
    int key = 'a';
    emit w->fgA()->keyPress(&key);
    EXPECT_EQ(key, 0) << "the number column takes digits only";
    key = '7';
    emit w->fgA()->keyPress(&key);
    EXPECT_EQ(key, '7');

    ASSERT_TRUE(w->fgA()->startEdit(row, 4));
    QLineEdit *editor = w->fgA()->lineEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("一二三四五六七八九十一二三")); // 26 bytes
    editor->deselect();
    editor->end(false);
    QTest::keyClick(editor, Qt::Key_A);
    EXPECT_EQ(editor->text(), QStringLiteral("一二三四五六七八九十一二三")) << "dropped without a word";
    EXPECT_TRUE(boxes.shown().isEmpty());

    editor->setText(QStringLiteral("张"));
    editor->end(false);
    QGuiApplication::clipboard()->setText(QStringLiteral("一二三四五六七八九十一二三四五")); // 30 bytes
    boxes.answer(MsgOK);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("粘贴的内容太长，软件不能接收！"));
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("提示"));
    EXPECT_EQ(editor->text(), QStringLiteral("张"));
    w->fgA()->finishEdit(false);
}

TEST_F(FrmFzPanelTest, AMissingVideoIsNamed)
{
    ctx.setAppPath(meet.folder());
    auto w = openOn(e100, 0);
    QAction *item = nullptr;
    for (QAction *a : w->muSZXG()->actions())
        if (a->data().toInt() == 3)
            item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("    替换队员参赛"));
    boxes.answer(MsgOK);
    item->trigger();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt,
              QStringLiteral("Help 文件夹内丢失 ") + meet.folder() + QStringLiteral("/Help/073 成绩录入_替换队员参赛.mp4 文件！"));
}

TEST_F(FrmFzPanelTest, RelayTeamsWithTwoLettersFollowTheHeatGrid)
{
    const int relay = meet.addCatalogueEvent(131, QStringLiteral("男子"), QStringLiteral("4X100米"));
    meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1, NpG = 8 WHERE evID = 131")});
    meet.addGroupEvent(1, relay);
    meet.exec({QStringLiteral("UPDATE tb_Event SET eaLRS = '2-3' WHERE eventID = %1").arg(relay)});
    meet.addRound(1, relay, 0, 1, 0, QStringLiteral("Y"));
    meet.addHeat(1, relay, 0, 1);
    meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (-3, 1001, '', '男', 'A队')"),
               QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (-4, 1001, '', '男', 'B队◆')"),
               QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (-5, 1002, '', '男', 'A队')")});
    for (const qint64 id : {-3, -4, -5})
        meet.addEntry(id, 1, relay);
    place(relay, 0, -3, 1, 3);
    place(relay, 0, -4, 1, 4);
    place(relay, 0, -5, 1, 5);
    auto w = openOn(relay, 0);
    ASSERT_TRUE(w->bMltPerson);
    EXPECT_FALSE(w->cpTeam()->isVisible());
    EXPECT_FALSE(w->cmdAddAth()->isEnabled());
    const GridModel &a = w->fgA()->model();
    ASSERT_EQ(a.rows(), 5) << "two rows a unit";
    EXPECT_EQ(a.text(0, 3), QStringLiteral("单位"));
    EXPECT_EQ(a.text(0, 4), QStringLiteral("队名"));
    EXPECT_EQ(a.colData(4).toInt(), 660) << "the design width, kept in the column data";
    EXPECT_GE(a.colWidth(4), 660) << "shown at least as wide as designed";
    EXPECT_EQ(a.colWidth(1), 0);
    EXPECT_EQ((QStringList{a.text(1, 4), a.text(2, 4), a.text(3, 4), a.text(4, 4)}),
              (QStringList{QStringLiteral("A队"), QStringLiteral("B队◆"), QStringLiteral("A队"), QStringLiteral("B队")}));
    EXPECT_EQ(a.text(2, 5), QStringLiteral("√"));
    EXPECT_EQ(a.cellData(4, 3).toString(), QStringLiteral("0")) << "二中 entered one team only";
    EXPECT_EQ(a.alignment(1, 3), GridAlign::LeftCenter);
    EXPECT_EQ(w->fgA()->row(), 1) << "the team of the selected cell";

    const auto cell = cellOf(*w, -5);
    ASSERT_TRUE(w->fgFZ()->select(cell.first, cell.second));
    EXPECT_EQ(w->fgA()->row(), 3);
    EXPECT_EQ(a.text(3, 0), QStringLiteral("◆"));
    EXPECT_EQ(w->currentTeam(), 1002);
    EXPECT_FALSE(w->fgA()->startEdit(3, 4)) << "relays are not edited here";
}

TEST_F(FrmFzPanelTest, AHeaderLineOfTheWrappedDisplayCannotBeEntered)
{
    // Thirteen places: whatever fits across, a heat's last line is not full.
    meet.exec({QStringLiteral("UPDATE tb_Result SET LO = LO + 10 WHERE eventID = %1 AND sgID = 1").arg(e100)});
    HeatWindowHandOver h;
    h.FZGerID = QString::number(1000000 + e100 * 100);
    auto w = std::make_unique<frmFZ>(ctx, meet.da(), context, h);
    w->tmLoad()->stop();
    w->resize(w->minimumSize());
    w->show();
    QCoreApplication::processEvents();
    w->cpXM_Change();
    ASSERT_TRUE(w->MLpG);
    EXPECT_FALSE(w->fgFZ()->select(2, 1)) << "a header line";
    EXPECT_TRUE(w->fgFZ()->select(3, 1));
    // Nor can a cell of a heat's last line past its positions: nobody can be placed there.
    const GridModel &g = w->fgFZ()->model();
    int beyond = 0;
    for (int r = 1; r < g.rows(); r += 2)
        for (int c = 1; c < g.cols(); ++c)
            if (w->heatCellAt(r, c).heat == 0) {
                ++beyond;
                EXPECT_FALSE(w->fgFZ()->select(r, c)) << "row " << r << ", column " << c;
            }
    EXPECT_GT(beyond, 0) << "the heats' last lines fill up exactly: nothing tried";
}

TEST_F(FrmFzPanelTest, AfterANextRoundGroupingResultEntryFollowsTheSelection)
{
    meet.exec({QStringLiteral("UPDATE tb_ER SET isFZ = 'Y' WHERE roundID = 6")});
    meet.addHeat(1, e100, 6, 1);
    place(e100, 6, 11, 1, 4);
    place(e100, 6, 21, 1, 5);
    PanelFollowingResultEntry cj;
    context.resultEntry = &cj;
    HeatWindowHandOver h;
    h.FZMode = QString::number(1000000 + e100 * 100);
    h.NextRoundTF = QStringLiteral("径赛");
    auto w = std::make_unique<frmFZ>(ctx, meet.da(), context, h);
    w->resize(1400, 900);
    w->show();
    ASSERT_EQ(w->mode(), HeatWindowMode::NextRound);
    EXPECT_EQ(w->cpTeam()->Text(), QStringLiteral("一中")) << "the panel is built on the grouped round";
    cj.followed.clear();
    const auto cell = cellOf(*w, 21);
    ASSERT_TRUE(w->fgFZ()->select(cell.first, cell.second));
    EXPECT_EQ(cj.followed, (QList<qint64>{21}));
}

TEST_F(FrmFzPanelTest, ALateEntrantIsPlacedInTheFreeCellAndWithdrawnAgain)
{
    auto w = openOn(e100, 0);
    ASSERT_TRUE(w->fgFZ()->select(2, 4)); // heat 2, lane 4: free
    const int li = panelRow(*w, 12);
    ASSERT_TRUE(w->fgA()->select(li, 4));
    ASSERT_TRUE(w->cmdAddRes()->isEnabled());
    EXPECT_EQ(w->cmdAddRes()->text(), QStringLiteral("安排参赛"));
    w->cmdAddRes()->click();
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID, LO FROM tb_Result WHERE athID = 12")), QStringList{QStringLiteral("2|4")});
    const GridModel &g = w->fgFZ()->model();
    EXPECT_EQ(g.text(2, 4), QStringLiteral("012\r\n李  四\r\n一中"));
    EXPECT_EQ(g.cellData(2, 4).toLongLong(), 12);
    EXPECT_TRUE(w->fgA()->model().bold(li, 4));
    EXPECT_EQ(w->fgA()->model().text(li, 0), QStringLiteral("◆"));
    EXPECT_FALSE(w->cmdAddRes()->isEnabled());
    EXPECT_TRUE(w->cmdCancelRes()->isEnabled());

    w->cmdCancelRes()->click();
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("athID = 12")), 0);
    EXPECT_TRUE(g.text(2, 4).isEmpty());
    EXPECT_FALSE(w->fgA()->model().bold(li, 4));
    EXPECT_EQ(w->cmdAddRes()->text(), QStringLiteral("安排参赛"));
    EXPECT_TRUE(w->cmdAddRes()->isEnabled());
}

// 一中 has entered two athletes (11 and 12; 13 is a test entrant) where the event takes two: a
// third is asked about twice, and No places nobody.
TEST_F(FrmFzPanelTest, TheEventLimitAnsweredNoPlacesNobody)
{
    meet.exec({QStringLiteral("UPDATE tb_Event SET eaLRS = '2' WHERE eventID = %1").arg(e100)});
    meet.addAthlete(14, 1001, QStringLiteral("赵六"));
    auto w = openOn(e100, 0);
    ASSERT_TRUE(w->fgFZ()->select(2, 4));
    ASSERT_TRUE(w->fgA()->select(panelRow(*w, 14), 4));
    boxes.answer(MsgYes);
    boxes.answer(MsgNo);
    w->cmdAddRes()->click();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("提示"));
    EXPECT_EQ(boxes.shown().at(1).title, QStringLiteral("再次确认"));
    EXPECT_TRUE(boxes.shown().at(0).prompt.startsWith(QStringLiteral("规定：该项目限报 2 名运动员（不含测验）\r\n该项目已报 2 名运动员")))
        << boxes.shown().at(0).prompt.toStdString();
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("athID = 14")), 0);
}

// An athlete already entered in the event adds no entry by standing in its round: neither the
// event's limit nor his own events per athlete count him twice, and he is placed with no box.
TEST_F(FrmFzPanelTest, AnAthleteEnteredInTheEventIsPlacedWithNoLimitBox)
{
    meet.exec({QStringLiteral("UPDATE tb_Event SET eaLRS = '2', re = 0 WHERE eventID = %1").arg(e100),
               QStringLiteral("UPDATE tb_Group SET aLES0 = 1")});
    auto w = openOn(e100, 0);
    ASSERT_TRUE(w->fgFZ()->select(2, 4));
    ASSERT_TRUE(w->fgA()->select(panelRow(*w, 12), 4));
    w->cmdAddRes()->click();
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).prompt.toStdString();
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID, LO FROM tb_Result WHERE athID = 12")), QStringList{QStringLiteral("2|4")});
    EXPECT_EQ(meet.count(QStringLiteral("tb_Sign"), QStringLiteral("athID = 12")), 1);
}

TEST_F(FrmFzPanelTest, AReplacementTakesTheCellAndTheEntrantLeavesThePanelsBold)
{
    auto w = openOn(e100, 0);
    const auto wang = cellOf(*w, 13);
    ASSERT_TRUE(w->fgFZ()->select(wang.first, wang.second));
    const int li = panelRow(*w, 12);
    ASSERT_TRUE(w->fgA()->select(li, 4));
    EXPECT_EQ(w->cmdAddRes()->text(), QStringLiteral("替换参赛"));
    w->cmdAddRes()->click();
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("athID = 13")), 0);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("athID = 12 AND sgID = 1 AND LO = 3")), 1);
    EXPECT_FALSE(w->fgA()->model().bold(panelRow(*w, 13), 4));
    EXPECT_EQ(w->fgFZ()->model().cellData(wang.first, wang.second).toLongLong(), 12);
}

// A new row's group chosen as its drop-down would choose it.
void fzChooseGroup(GridModel &a, int row)
{
    a.setText(row, 1, QStringLiteral("甲组"));
    a.setCellData(row, 1, 1001);
}

// Types a name into the panel's name cell and commits it; false when the edit was refused.
bool fzTypeName(frmFZ &w, int row, const QString &name)
{
    if (!w.fgA()->isEditing() && !w.fgA()->startEdit(row, 4))
        return false;
    w.fgA()->lineEditor()->setText(name);
    return w.fgA()->finishEdit(true);
}

TEST_F(FrmFzPanelTest, ANewAthletePastTheMemberLimitComesOnlyAsATestEntrant)
{
    // 一中 has two members who are not test entrants (张  三, 李  四); 甲组 allows two.
    meet.exec({QStringLiteral("UPDATE tb_Group SET LRS = 2 WHERE gID = 1")});
    auto w = openOn(e100, 0);
    GridModel &a = w->fgA()->model();
    w->cmdAddAth()->click();
    const int row = a.rows() - 1;
    EXPECT_EQ(a.text(row, 0), QStringLiteral("*"));
    EXPECT_EQ(a.text(row, 3), QStringLiteral("023")) << "the next free number, as the meet's three-digit bibs print it";
    EXPECT_EQ(a.text(row, 2), QStringLiteral("男")) << "the hidden sex column holds the round's";
    EXPECT_EQ(w->fgA()->row(), row);
    EXPECT_EQ(w->fgA()->col(), 1) << "the group comes first";
    EXPECT_FALSE(w->cmdAddRes()->isEnabled());
    w->cmdAddAth()->click();
    EXPECT_EQ(a.rows() - 1, row) << "one new row at a time";
    fzChooseGroup(a, row);

    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    ASSERT_TRUE(fzTypeName(*w, row, QStringLiteral("赵六")));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("提示"));
    EXPECT_EQ(boxes.shown().at(1).title, QStringLiteral("再次确认"));
    EXPECT_TRUE(boxes.shown().at(0).prompt.startsWith(QStringLiteral("规定：甲组 限报 2 名男女队员\r\n      甲组 已报 2 名男女队员")))
        << boxes.shown().at(0).prompt.toStdString();
    EXPECT_TRUE(boxes.shown().at(0).prompt.endsWith(QStringLiteral("只能报测验队员，是否继续报测验队员？")));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, name, sex FROM tb_Ath WHERE athID = 23")),
              QStringList{QStringLiteral("1001|赵  六◆|男")});
    EXPECT_EQ(a.text(row, 4), QStringLiteral("赵  六◆"));
    EXPECT_EQ(a.text(row, 5), QStringLiteral("√"));
    EXPECT_TRUE(a.text(row, 0).isEmpty()) << "saved: no longer a new row";
    EXPECT_EQ(a.cellData(row, 3).toString(), QStringLiteral("23"));
    EXPECT_EQ(a.text(row, 3), QStringLiteral("023"));
    EXPECT_EQ(w->candidateID(), QStringLiteral("23"));
    EXPECT_TRUE(w->cmdAddRes()->isEnabled());
    EXPECT_TRUE(w->cmdDelAth()->isEnabled());

    // Answered No: the name is emptied and nothing is saved.
    boxes.clear();
    w->cmdAddAth()->click();
    const int next = a.rows() - 1;
    EXPECT_EQ(a.text(next, 3), QStringLiteral("024"));
    fzChooseGroup(a, next);
    boxes.answer(MsgNo);
    ASSERT_TRUE(fzTypeName(*w, next, QStringLiteral("孙小七")));
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(a.text(next, 4).isEmpty());
    EXPECT_EQ(a.text(next, 0), QStringLiteral("*"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Ath"), QStringLiteral("athID = 24")), 0);
}

TEST_F(FrmFzPanelTest, ANumberOfZeroInUseOrPastTheBibClothIsRefused)
{
    auto w = openOn(e100, 0);
    GridModel &a = w->fgA()->model();
    w->cmdAddAth()->click();
    const int row = a.rows() - 1;
    fzChooseGroup(a, row);
    ASSERT_TRUE(w->fgA()->startEdit(row, 3));
    ASSERT_NE(w->fgA()->lineEditor(), nullptr);
    const QStringList refused{QStringLiteral("0"), QStringLiteral("12"), QStringLiteral("1000000"), QStringLiteral("1a")};
    for (const QString &typed : refused) {
        w->fgA()->lineEditor()->setText(typed);
        EXPECT_FALSE(w->fgA()->finishEdit(true)) << typed.toStdString();
        EXPECT_TRUE(w->fgA()->isEditing()) << "the editor stays open";
    }
    ASSERT_EQ(boxes.shown().size(), 4);
    EXPECT_EQ(boxes.shown().at(1).prompt, QStringLiteral("号码：012 已被其他运动员使用！"));
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("号码必须是 1 至 999999 之间的整数！"));
    EXPECT_EQ(a.text(row, 3), QStringLiteral("023"));

    w->fgA()->lineEditor()->setText(QStringLiteral(" 0031"));
    ASSERT_TRUE(w->fgA()->finishEdit(true));
    EXPECT_EQ(a.text(row, 3), QStringLiteral("031")) << "written back as the bib it is";

    // An emptied number drops the new row.
    const int rows = a.rows();
    ASSERT_TRUE(w->fgA()->startEdit(row, 3));
    w->fgA()->lineEditor()->setText(QString());
    EXPECT_FALSE(w->fgA()->finishEdit(true));
    EXPECT_FALSE(w->fgA()->isEditing());
    EXPECT_EQ(a.rows(), rows - 1);
}

// A meet of six-digit bibs with an athlete re-entered since the numbering (his id from 1000000 on,
// no bib yet): the new row offers the number after the highest bib, written as the bibs are, and
// the athlete saved under it.
TEST_F(FrmFzPanelTest, ANewRowOffersTheNextBibAsTheMeetPrintsIt)
{
    ctx.BibClothDigits = 6;
    meet.addAthlete(1000020, 1001, QStringLiteral("孙志强"));
    auto w = openOn(e100, 0);
    GridModel &a = w->fgA()->model();
    w->cmdAddAth()->click();
    const int row = a.rows() - 1;
    EXPECT_EQ(a.text(row, 3), QStringLiteral("000023"));
    fzChooseGroup(a, row);
    ASSERT_TRUE(w->fgA()->startEdit(row, 3));
    w->fgA()->lineEditor()->setText(QStringLiteral("11"));
    EXPECT_FALSE(w->fgA()->finishEdit(true));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("号码：000011 已被其他运动员使用！"));
    w->fgA()->lineEditor()->setText(QStringLiteral("23"));
    ASSERT_TRUE(w->fgA()->finishEdit(true));
    EXPECT_EQ(a.text(row, 3), QStringLiteral("000023"));
    ASSERT_TRUE(fzTypeName(*w, row, QStringLiteral("钱七")));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, name FROM tb_Ath WHERE name = '钱  七'")), QStringList{QStringLiteral("23|钱  七")});
}

TEST_F(FrmFzPanelTest, ARenamedEntrantsHeatCellFollowsAndADuplicateIsRefused)
{
    auto w = openOn(e100, 0);
    const int zhang = panelRow(*w, 11);
    ASSERT_TRUE(fzTypeName(*w, zhang, QStringLiteral("张三丰")));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT name FROM tb_Ath WHERE athID = 11")).toString(), QStringLiteral("张三丰"));
    const auto cell = cellOf(*w, 11);
    EXPECT_EQ(w->fgFZ()->model().text(cell.first, cell.second), QStringLiteral("011\r\n张三丰\r\n一中"));

    // 李  四's name again in the same group and sex: refused. Here 李  四 is of 甲组A, so a
    // second row of 甲组 named so would be no clash; the first row renamed to itself is none.
    ASSERT_TRUE(fzTypeName(*w, zhang, QStringLiteral("张三丰")));
    EXPECT_TRUE(boxes.shown().isEmpty());
    GridModel &a = w->fgA()->model();
    a.setCellData(panelRow(*w, 12), 1, 1001);
    EXPECT_FALSE(fzTypeName(*w, zhang, QStringLiteral("李四")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("姓名：李  四 已在同组别同性别中！"));
    w->fgA()->finishEdit(false);
    EXPECT_FALSE(fzTypeName(*w, zhang, QStringLiteral("  ")));
    EXPECT_EQ(boxes.shown().at(1).prompt, QStringLiteral("运动员姓名不能为空！"));
    w->fgA()->finishEdit(false);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT name FROM tb_Ath WHERE athID = 11")).toString(), QStringLiteral("张三丰"));
}

TEST_F(FrmFzPanelTest, DeletingIsRefusedAfterAFinishedHeatAndAsksOnlyForEntries)
{
    auto w = openOn(e100, 0);
    GridModel &a = w->fgA()->model();
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE sgID = 1")});
    ASSERT_EQ(w->candidateID(), QStringLiteral("11"));
    w->cmdDelAth()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    // The refusal names his row of the finished heat.
    const QString refusal = boxes.shown().at(0).prompt;
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("该运动员有 1 个项目/赛次完成比赛\r\n\r\n不能删除该运动员了！\r\n\r\n")))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("第1组第"))) << refusal.toStdString();
    EXPECT_EQ(boxes.shown().at(0).style, MsgInformation);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Ath"), QStringLiteral("athID = 11")), 1);
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = ''")});

    // Without entries: deleted without a question.
    boxes.clear();
    w->cmdAddAth()->click();
    const int row = a.rows() - 1;
    fzChooseGroup(a, row);
    ASSERT_TRUE(fzTypeName(*w, row, QStringLiteral("周八")));
    ASSERT_EQ(w->candidateID(), QStringLiteral("23"));
    const int rows = a.rows();
    w->cmdDelAth()->click();
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(meet.count(QStringLiteral("tb_Ath"), QStringLiteral("athID = 23")), 0);
    EXPECT_EQ(a.rows(), rows - 1);

    // An entrant: asked, and on Yes gone from the panel and the heat cell.
    const auto cell = cellOf(*w, 11);
    ASSERT_TRUE(w->fgA()->select(panelRow(*w, 11), 4));
    boxes.answer(MsgNo);
    w->cmdDelAth()->click();
    EXPECT_EQ(meet.count(QStringLiteral("tb_Ath"), QStringLiteral("athID = 11")), 1) << "No keeps him";
    boxes.clear();
    boxes.answer(MsgYes);
    w->cmdDelAth()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).style, MsgYesNoCancel | MsgQuestion | MsgDefaultButton3);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Ath"), QStringLiteral("athID = 11")), 0);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("athID = 11")), 0);
    EXPECT_TRUE(w->fgFZ()->model().text(cell.first, cell.second).isEmpty());
    EXPECT_EQ(a.rows(), rows - 2);
    EXPECT_EQ(w->fgA()->row(), 1);
    EXPECT_EQ(w->candidateID(), QStringLiteral("12")) << "the row now at its place is current";
}

TEST_F(FrmFzPanelTest, MarksAreSavedAtOnceAndLeavingTheTestEntrantsIsChecked)
{
    meet.exec({QStringLiteral("UPDATE tb_Group SET LRS = 1 WHERE gID = 1")});
    auto w = openOn(e100, 0);
    GridModel &a = w->fgA()->model();
    const int li = panelRow(*w, 12);
    ASSERT_TRUE(w->fgA()->select(li, 6));
    w->fgA_DblClick();
    EXPECT_EQ(a.text(li, 4), QStringLiteral("李  四★"));
    EXPECT_EQ(a.text(li, 6), QStringLiteral("√"));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT name FROM tb_Ath WHERE athID = 12")).toString(), QStringLiteral("李  四★"));
    ASSERT_TRUE(w->fgA()->select(li, 5));
    w->fgA_DblClick();
    EXPECT_EQ(a.text(li, 4), QStringLiteral("李  四◆"));
    EXPECT_EQ((QStringList{a.text(li, 5), a.text(li, 6)}), (QStringList{QStringLiteral("√"), QString()}));
    EXPECT_TRUE(boxes.shown().isEmpty()) << "setting a mark is not checked";

    // 王五◆ in the round leaving the test entrants past 甲组's limit of one: No keeps the mark.
    const int wang = panelRow(*w, 13);
    ASSERT_TRUE(w->fgA()->select(wang, 5));
    boxes.answer(MsgNo);
    w->fgA_DblClick();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().at(0).prompt.endsWith(QStringLiteral("是否继续改为 非测验队员 ？")));
    EXPECT_EQ(a.text(wang, 5), QStringLiteral("√"));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT name FROM tb_Ath WHERE athID = 13")).toString(), QStringLiteral("王五◆"));
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    w->fgA_DblClick();
    EXPECT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT name FROM tb_Ath WHERE athID = 13")).toString(), QStringLiteral("王五"));
    const auto cell = cellOf(*w, 13);
    EXPECT_EQ(w->fgFZ()->model().text(cell.first, cell.second), QStringLiteral("013\r\n王五\r\n一中"));
}

TEST_F(FrmFzPanelTest, ARelayTestMarkMovesTheTeamToItsPlaceholder)
{
    const int relay = meet.addCatalogueEvent(131, QStringLiteral("男子"), QStringLiteral("4X100米"));
    meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1, NpG = 8 WHERE evID = 131")});
    meet.addGroupEvent(1, relay);
    meet.addRound(1, relay, 0, 1, 0, QStringLiteral("Y"));
    meet.addHeat(1, relay, 0, 1);
    meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (-3, 1001, '', '男', '')"),
               QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (-5, 1002, '', '男', '')"),
               QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID) VALUES (1, %1, 0, 1001, 11, 1, -3)")
                   .arg(relay)});
    for (const qint64 id : {-3, -5})
        meet.addEntry(id, 1, relay);
    place(relay, 0, -3, 1, 3);
    place(relay, 0, -5, 1, 5);
    ctx.NextTmpAthID = -6;
    auto w = openOn(relay, 0);
    GridModel &a = w->fgA()->model();
    const int row = panelRow(*w, -3);
    ASSERT_TRUE(w->fgA()->select(row, 5));
    w->fgA_DblClick();
    EXPECT_EQ(a.text(row, 4), QStringLiteral("◆"));
    EXPECT_EQ(a.cellData(row, 3).toString(), QStringLiteral("-6"));
    EXPECT_EQ(ctx.NextTmpAthID, -7);
    EXPECT_EQ(w->candidateID(), QStringLiteral("-6"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("athID = -6 AND LO = 3")), 1);
    EXPECT_EQ(meet.count(QStringLiteral("tb_BC"), QStringLiteral("TathID = -6")), 1);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("athID = -5")), 1) << "the other team stays";
    const auto cell = cellOf(*w, -6);
    EXPECT_EQ(w->fgFZ()->model().text(cell.first, cell.second), QStringLiteral("◆\r\n\r\n一中"));
}

TEST_F(FrmFzPanelTest, AFailedBatchLeavesTheGridsAsTheyWere)
{
    auto w = openOn(e100, 0);
    meet.exec({QStringLiteral("CREATE TRIGGER panel_fail BEFORE DELETE ON tb_Ath BEGIN SELECT RAISE(ABORT, 'injected'); END"),
               QStringLiteral("CREATE TRIGGER place_fail BEFORE INSERT ON tb_Result BEGIN SELECT RAISE(ABORT, 'injected'); END")});
    ASSERT_TRUE(w->fgFZ()->select(2, 4));
    const int li = panelRow(*w, 12);
    ASSERT_TRUE(w->fgA()->select(li, 4));
    w->cmdAddRes()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().at(0).prompt.startsWith(QStringLiteral("操作不成功！")));
    EXPECT_TRUE(w->fgFZ()->model().text(2, 4).isEmpty());
    EXPECT_FALSE(w->fgA()->model().bold(li, 4));
    EXPECT_TRUE(w->cmdAddRes()->isEnabled());

    boxes.clear();
    boxes.answer(MsgYes);
    const int rows = w->fgA()->model().rows();
    const QVariant csRS = meet.value(QStringLiteral("SELECT csRS FROM tb_Event WHERE eventID = %1").arg(e100));
    w->cmdDelAth()->click();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown().at(1).prompt.startsWith(QStringLiteral("操作不成功！")));
    EXPECT_EQ(w->fgA()->model().rows(), rows);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Sign"), QStringLiteral("athID = 12")), 1);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT csRS FROM tb_Event WHERE eventID = %1").arg(e100)), csRS);
}

} // namespace
