// The tables of the statistics filled from the pass: team totals by group and view, the totals
// of combined teams, the medal tables, the grid's set-up and finish, and a totals table written
// as a Word document.
#include "books/statfillers.h"
#include "books/statgrid.h"
#include "statdocument.h"
#include "statsmeet.h"

#include <gtest/gtest.h>

namespace {

// ---- Set-up and finish ----

TEST(StatGrid, TheFormatAndTheColumnsLeftBlank)
{
    GridModel grid;
    // What a filler before left behind goes.
    grid.setRows(5);
    grid.setCols(7);
    grid.setMergeMode(GridMergeMode::Free);
    grid.setBold(3, 3, true);
    SetupStatGrid(grid, 12, 2, QStringLiteral("^名次|<代表队|>成绩|备注|^空"));
    ASSERT_EQ(grid.rows(), 1);
    ASSERT_EQ(grid.cols(), 5);
    EXPECT_EQ(gridLines(grid), QStringList{QStringLiteral("名次|代表队|成绩|备注|空")});
    EXPECT_EQ(grid.colAlignment(0), GridAlign::CenterCenter);
    EXPECT_EQ(grid.colAlignment(1), GridAlign::LeftCenter);
    EXPECT_EQ(grid.colAlignment(2), GridAlign::RightCenter);
    EXPECT_EQ(grid.colAlignment(3), GridAlign::General);
    EXPECT_EQ(grid.alignment(0, 1), GridAlign::CenterCenter);
    EXPECT_EQ(grid.mergeMode(), GridMergeMode::Never);
    EXPECT_EQ(grid.fixedCols(), 2);
    EXPECT_EQ(grid.gridFontSize(), 12);
    EXPECT_EQ(grid.rowHeight(0), grid.rowHeightMin() * 3 / 2);

    // The title row alone: nothing to show.
    EXPECT_FALSE(FinishStatGrid(grid, true));
    EXPECT_TRUE(showsNoInfo(grid));
    EXPECT_EQ(grid.fontSize(0, 0), 24);
    EXPECT_TRUE(grid.bold(0, 0));
    EXPECT_EQ(grid.foreColor(0, 0), QColor(255, 0, 0));

    SetupStatGrid(grid, 12, 2, QStringLiteral("^名次|<代表队|>成绩|备注|^空"));
    grid.setRows(3);
    const QStringList rows[] = {{QStringLiteral(" "), QStringLiteral("东城"), QStringLiteral("10.5"), QString(), QStringLiteral(" ")},
                                {QString(), QStringLiteral("第二中学"), QStringLiteral("9\r\n8"), QString(), QString()}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c)
            grid.setText(r + 1, c, rows[r][c]);
    ASSERT_TRUE(FinishStatGrid(grid, true));
    // A blank fixed column leaves one fixed column fewer; blanks count as nothing.
    EXPECT_EQ(gridLines(grid), (QStringList{QStringLiteral("代表队|成绩"), QStringLiteral("东城|10.5"), QStringLiteral("第二中学|9/8")}));
    EXPECT_EQ(grid.fixedCols(), 1);
    // Sized to the texts: the longer name is the wider column, two lines the higher row.
    EXPECT_GT(grid.colWidth(0), grid.colWidth(1));
    EXPECT_GT(grid.rowHeight(2), grid.rowHeight(1));
    EXPECT_GE(grid.rowHeight(1), grid.rowHeightMin());
}

// ---- Team totals ----

struct TotalsCase {
    const char *what;
    int gID;
    StatSexView view;
    QStringList lines;
    int fixedCols;
};

class StatTotalsTest : public testing::TestWithParam<TotalsCase> {};

TEST_P(StatTotalsTest, TheTableOfTheGroupAndView)
{
    const TotalsCase &c = GetParam();
    StatsMeet m;
    totalsMeet(m);
    ASSERT_TRUE(m.run());
    GridModel grid;
    QString error;
    ASSERT_EQ(FillTotalGrid(m.engine, m.listed(c.gID), c.view, grid, &error), StatFill::Shown) << error.toStdString();
    EXPECT_EQ(gridLines(grid), c.lines) << c.what;
    EXPECT_EQ(grid.fixedCols(), c.fixedCols) << c.what;
    for (int r = 1; r < grid.rows(); ++r)
        EXPECT_GE(grid.rowHeight(r), 360) << c.what << ": row " << r;
}

INSTANTIATE_TEST_SUITE_P(
    Statistics, StatTotalsTest,
    testing::Values(
        // Each team's own row by sex, and its rows in the sub-group by sex with the group's name;
        // two points in one cell, highest first; the main group's row holds its own deduction
        // only (the sub-group's shows on the sub-group's row); a team with only its base score
        // stands alone; a team with only a deduction has no place; the columns without anything
        // (records, grades) are gone.
        TotalsCase{"team view of a main group with a sub-group", 1, StatSexView::Team,
                   {QStringLiteral("名/次|代/表/队|总/分|基/础/分|小/计|小/计|扣/分|100/米|实/心/球/'"),
                    QStringLiteral("1|东城|34| |男|16||9/7|"), QStringLiteral("1|东城|34| |甲组A 男|9||9|"),
                    QStringLiteral("1|东城|34| |女|9||9|"), QStringLiteral("2|西城|6| |男|6||6|"),
                    QStringLiteral("3|O'Brien|5| |男|8|||8"), QStringLiteral("3|O'Brien|5| |甲组A 男|-3|-3||"),
                    QStringLiteral("4|北城|4|4|||||"), QStringLiteral("|南城|-3| |男|-3|-3||")},
                   6},
        TotalsCase{"team view of the sub-group: its own rows only, without the base scores it has none of", 2,
                   StatSexView::Team,
                   {QStringLiteral("名/次|代/表/队|总/分|小/计|小/计|扣/分|100/米"), QStringLiteral("1|东城|9|男|9||9"),
                    QStringLiteral("|O'Brien|-3|男|-3|-3|")},
                   5},
        // The men's view labels only the sub-group's rows; 北城 has no men's total and is left out.
        TotalsCase{"men's view of a main group with a sub-group", 1, StatSexView::Men,
                   {QStringLiteral("名/次|代/表/队|总/分|小/计|小/计|扣/分|100/米|实/心/球/'"),
                    QStringLiteral("1|东城|25||16||9/7|"), QStringLiteral("1|东城|25|甲组A|9||9|"),
                    QStringLiteral("2|西城|6||6||6|"), QStringLiteral("3|O'Brien|5||8|||8"),
                    QStringLiteral("3|O'Brien|5|甲组A|-3|-3||"), QStringLiteral("|南城|-3||-3|-3||")},
                   5},
        // Without sub-groups the men's view has no label and subtotal; the women's 100 m neither
        // makes a column nor counts.
        TotalsCase{"men's view of a group without sub-groups", 3, StatSexView::Men,
                   {QStringLiteral("名/次|代/表/队|总/分|100/米"), QStringLiteral("1|东城|5|5")}, 3}));

TEST(StatTotals, TheTeamsCellsMergeOverTheirRowsAndTheHeadingsStandUpright)
{
    StatsMeet m;
    totalsMeet(m);
    ASSERT_TRUE(m.run());
    GridModel grid;
    ASSERT_EQ(FillTotalGrid(m.engine, m.listed(1), StatSexView::Team, grid), StatFill::Shown);
    // 东城's place, name, total and (blank) base score over rows 1..3, O'Brien's over 5..6.
    EXPECT_EQ(grid.mergedRange(1, 1), QRect(QPoint(1, 1), QPoint(1, 3)));
    EXPECT_EQ(grid.mergedRange(2, 0), QRect(QPoint(0, 1), QPoint(0, 3)));
    EXPECT_EQ(grid.mergedRange(3, 3), QRect(QPoint(3, 1), QPoint(3, 3)));
    EXPECT_EQ(grid.mergedRange(6, 2), QRect(QPoint(2, 5), QPoint(2, 6)));
    // The labels stay apart; the two subtotal titles are one.
    EXPECT_EQ(grid.mergedRange(1, 4), QRect(4, 1, 1, 1));
    EXPECT_EQ(grid.mergedRange(0, 4), QRect(QPoint(4, 0), QPoint(5, 0)));
    // Event cells at the top, centred; the rows of each team and the team of each row.
    EXPECT_EQ(grid.alignment(1, 7), GridAlign::CenterTop);
    EXPECT_EQ(grid.rowData(3).toInt(), 1001);
    EXPECT_EQ(grid.rowData(7).toInt(), 1004);
    // Upright headings make the title row high; two points make their row high.
    EXPECT_GT(grid.rowHeight(0), 3 * grid.rowHeight(4));
    EXPECT_GT(grid.rowHeight(1), grid.rowHeight(4));
}

TEST(StatTotals, WithoutBaseScoresTheTeamWithOnlyABaseScoreIsLeftOut)
{
    StatsMeet m;
    totalsMeet(m);
    ASSERT_TRUE(m.run(false));
    GridModel grid;
    ASSERT_EQ(FillTotalGrid(m.engine, m.listed(1), StatSexView::Team, grid), StatFill::Shown);
    const QStringList lines = gridLines(grid);
    EXPECT_EQ(lines.value(0), QStringLiteral("名/次|代/表/队|总/分|小/计|小/计|扣/分|100/米|实/心/球/'"));
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("北城")));
    EXPECT_EQ(lines.size(), 8);
}

TEST(StatTotals, AGroupWithoutTeamsShowsNothing)
{
    StatsMeet m;
    totalsMeet(m);
    m.group(9, QStringLiteral("空组"));
    ASSERT_TRUE(m.run());
    GridModel grid;
    EXPECT_EQ(FillTotalGrid(m.engine, m.listed(9), StatSexView::Team, grid), StatFill::NoInfo);
    EXPECT_TRUE(showsNoInfo(grid));
    EXPECT_EQ(FillMedalGrid(m.engine, m.listed(9), StatSexView::Team, grid), StatFill::NoInfo);
    EXPECT_TRUE(showsNoInfo(grid));
}

TEST(StatTotals, ACombinedGroupShowsItsTeamsByTotal)
{
    StatsMeet m;
    medalMeet(m);
    // A statistics group whose teams have nothing: every place blank, so no place column.
    m.combinedGroup(2, QStringLiteral("零分团"));
    m.combinedTeam(2, 1, QStringLiteral("P"), {4005});
    m.combinedTeam(2, 2, QStringLiteral("Q"), {});
    ASSERT_TRUE(m.run());
    GridModel grid;
    ASSERT_EQ(FillTotalGrid(m.engine, m.listed(1, true), StatSexView::Team, grid), StatFill::Shown);
    EXPECT_EQ(gridLines(grid), (QStringList{QStringLiteral("名次|代表队|总  分"), QStringLiteral("1|X|13"), QStringLiteral("2|Y|13"),
                                            QStringLiteral("3|Z|7"), QStringLiteral("|W|0"), QStringLiteral("|V|-3")}));
    EXPECT_EQ(grid.gridFontSize(), 14);
    for (int r = 1; r < grid.rows(); ++r)
        EXPECT_GE(grid.rowHeight(r), 400);
    GridModel sized;
    SetupStatGrid(sized, 14, 2, QStringLiteral("^名次|<代表队|^总  分"));
    sized.setRows(2);
    sized.setText(1, 1, QStringLiteral("X"));
    FinishStatGrid(sized, false);
    EXPECT_EQ(grid.colWidth(1), sized.colWidth(1) * 3 / 2);

    ASSERT_EQ(FillComGroupTotalGrid(m.engine, m.listed(2, true), StatSexView::Men, grid), StatFill::Shown);
    EXPECT_EQ(gridLines(grid), (QStringList{QStringLiteral("代表队|总  分"), QStringLiteral("P|0"), QStringLiteral("Q|0")}));
    EXPECT_EQ(grid.fixedCols(), 1);
}

// ---- Medal tables ----

struct MedalCase {
    const char *what;
    int id;
    bool combined;
    StatSexView view;
    QStringList lines;
};

class StatMedalTest : public testing::TestWithParam<MedalCase> {};

TEST_P(StatMedalTest, CountsByPlace)
{
    const MedalCase &c = GetParam();
    StatsMeet m;
    medalMeet(m);
    ASSERT_TRUE(m.run());
    GridModel grid;
    const StatFill filled = FillMedalGrid(m.engine, m.listed(c.id, c.combined), c.view, grid);
    EXPECT_EQ(filled, c.lines.isEmpty() ? StatFill::NoInfo : StatFill::Shown) << c.what;
    EXPECT_EQ(gridLines(grid), c.lines.isEmpty() ? QStringList{StatNoInfoText} : c.lines) << c.what;
    if (!c.lines.isEmpty()) {
        // Equal places are one cell.
        EXPECT_EQ(grid.mergedRange(1, 0), QRect(QPoint(0, 1), QPoint(0, 2))) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Statistics, StatMedalTest,
    testing::Values(
        // Nobody won: no 金; T1 and T2 tie and share first place, T3 is third; places five to
        // nineteen are empty and gone, the twenty-second is beyond the table; the teams without
        // a place are not listed.
        MedalCase{"a group", 4, false, StatSexView::Team,
                  {QStringLiteral("名次|代表队|银|铜|总牌|四|二十"), QStringLiteral("1|T1|1|1|2||"), QStringLiteral("1|T2|1|1|2||"),
                   QStringLiteral("3|T3||||1|1")}},
        MedalCase{"the women of the group: nobody", 4, false, StatSexView::Women, {}},
        // Dense positions; sixteen places counted; teams without places last.
        MedalCase{"a statistics group", 1, true, StatSexView::Team,
                  {QStringLiteral("名次|代表队|银|铜|总牌|四"), QStringLiteral("1|X|1|1|2|"), QStringLiteral("1|Y|1|1|2|"),
                   QStringLiteral("2|Z||||1"), QStringLiteral("3|W||||"), QStringLiteral("3|V||||")}}));

TEST(StatMedals, AHundredPlacesStillShowAndRankAsANumber)
{
    // A hundred second places no longer fit two digits: read as text they would show "10" and
    // rank below a team with fewer.
    StatsMeet m;
    m.group(5, QStringLiteral("丁组"));
    const int run = m.event(101, QStringLiteral("男子"), QStringLiteral("100米"));
    const int many = m.team(5, 1, QStringLiteral("多"));
    const int few = m.team(5, 2, QStringLiteral("少"));
    for (int i = 0; i < 100; ++i) {
        m.athlete(5000 + i, many, QStringLiteral("男"));
        m.result(5, run, 5000 + i, 7, 2);
    }
    for (int i = 0; i < 99; ++i) {
        m.athlete(5200 + i, few, QStringLiteral("男"));
        m.result(5, run, 5200 + i, 7, 2);
    }
    ASSERT_TRUE(m.run());
    GridModel grid;
    ASSERT_EQ(FillMedalGrid(m.engine, m.listed(5), StatSexView::Team, grid), StatFill::Shown);
    EXPECT_EQ(gridLines(grid), (QStringList{QStringLiteral("名次|代表队|银|总牌"), QStringLiteral("1|多|100|100"),
                                            QStringLiteral("2|少|99|99")}));
}

// ---- A totals table as a Word document ----

// A round whose scoring view is not finished is counted as it stands, and said to be not
// final: in the totals each of its points, in the medal tables each count it adds to; a
// combined team (合队: 一三 of T1 and T3, 二 of T2) adds up its members' marks with their counts
// and says how many of its total's points are not final.
TEST(StatTotals, PointsAndPlacesOfARoundNotFinishedAreMarked)
{
    const struct {
        const char *what;
        const char *state; // of the men's 100 m heat of 甲组 and of 丙组
        QStringList totals;
        QStringList medals;
        QStringList combinedMedals;
        QStringList combinedTotals;
    } cases[] = {
        {"not finished", "",
         {QStringLiteral("名/次|代/表/队|总/分|基/础/分|小/计|小/计|扣/分|100/米|实/心/球/'"),
          QStringLiteral("1|东城|34| |男|16||9（未完成）/7（未完成）|"), QStringLiteral("1|东城|34| |甲组A 男|9||9|"),
          QStringLiteral("1|东城|34| |女|9||9|"), QStringLiteral("2|西城|6| |男|6||6（未完成）|"),
          QStringLiteral("3|O'Brien|5| |男|8|||8"), QStringLiteral("3|O'Brien|5| |甲组A 男|-3|-3||"),
          QStringLiteral("4|北城|4|4|||||"), QStringLiteral("|南城|-3| |男|-3|-3||")},
         {QStringLiteral("名次|代表队|银|铜|总牌|四|二十"), QStringLiteral("1|T1|1（含1未完成）|1|2（含1未完成）||"),
          QStringLiteral("1|T2|1|1（含1未完成）|2（含1未完成）||"), QStringLiteral("3|T3||||1（含1未完成）|1")},
         {QStringLiteral("名次|代表队|银|铜|总牌|四"), QStringLiteral("1|一三|1（含1未完成）|1|2（含1未完成）|1（含1未完成）"),
          QStringLiteral("2|二|1|1（含1未完成）|2（含1未完成）|")},
         {QStringLiteral("名次|代表队|总  分"), QStringLiteral("1|一三|20（含12未完成）"), QStringLiteral("2|二|13（含6未完成）")}},
        {"sent back for review", "BJ",
         {},
         {QStringLiteral("名次|代表队|银|铜|总牌|四|二十"), QStringLiteral("1|T1|1（含1未完成）|1|2（含1未完成）||"),
          QStringLiteral("1|T2|1|1（含1未完成）|2（含1未完成）||"), QStringLiteral("3|T3||||1（含1未完成）|1")},
         {QStringLiteral("名次|代表队|银|铜|总牌|四"), QStringLiteral("1|一三|1（含1未完成）|1|2（含1未完成）|1（含1未完成）"),
          QStringLiteral("2|二|1|1（含1未完成）|2（含1未完成）|")},
         {QStringLiteral("名次|代表队|总  分"), QStringLiteral("1|一三|20（含12未完成）"), QStringLiteral("2|二|13（含6未完成）")}},
        {"finished", "CJ",
         {},
         {QStringLiteral("名次|代表队|银|铜|总牌|四|二十"), QStringLiteral("1|T1|1|1|2||"), QStringLiteral("1|T2|1|1|2||"),
          QStringLiteral("3|T3||||1|1")},
         {QStringLiteral("名次|代表队|银|铜|总牌|四"), QStringLiteral("1|一三|1|1|2|1"), QStringLiteral("2|二|1|1|2|")},
         {QStringLiteral("名次|代表队|总  分"), QStringLiteral("1|一三|20"), QStringLiteral("2|二|13")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        StatsMeet totals;
        totalsMeet(totals);
        StatsMeet medals;
        medalMeet(medals);
        medals.combinedGroup(2, QStringLiteral("合队"));
        medals.combinedTeam(2, 1, QStringLiteral("一三"), {4001, 4003});
        medals.combinedTeam(2, 2, QStringLiteral("二"), {4002});
        for (StatsMeet *m : {&totals, &medals}) {
            const int g = m == &totals ? 1 : 4;
            m->meet.addHeat(g, 1101, 1, 1);
            m->meet.exec({QStringLiteral("UPDATE tb_SG SET state = '%1' WHERE gID = %2").arg(QString::fromUtf8(c.state)).arg(g)});
            ASSERT_TRUE(m->run());
        }
        GridModel grid;
        if (!c.totals.isEmpty()) {
            ASSERT_EQ(FillTotalGrid(totals.engine, totals.listed(1), StatSexView::Team, grid), StatFill::Shown);
            EXPECT_EQ(gridLines(grid), c.totals);
        }
        ASSERT_EQ(FillMedalGrid(medals.engine, medals.listed(4), StatSexView::Team, grid), StatFill::Shown);
        EXPECT_EQ(gridLines(grid), c.medals);
        ASSERT_EQ(FillMedalGrid(medals.engine, medals.listed(4), StatSexView::Men, grid), StatFill::Shown);
        EXPECT_EQ(gridLines(grid), c.medals);
        for (const StatSexView view : {StatSexView::Team, StatSexView::Men}) {
            ASSERT_EQ(FillMedalGrid(medals.engine, medals.listed(2, true), view, grid), StatFill::Shown);
            EXPECT_EQ(gridLines(grid), c.combinedMedals);
            ASSERT_EQ(FillTotalGrid(medals.engine, medals.listed(2, true), view, grid), StatFill::Shown);
            EXPECT_EQ(gridLines(grid), c.combinedTotals);
        }
        // The women have no places: nothing of theirs is marked.
        ASSERT_EQ(FillTotalGrid(medals.engine, medals.listed(2, true), StatSexView::Women, grid), StatFill::Shown);
        EXPECT_FALSE(gridLines(grid).join(QLatin1Char('\n')).contains(QStringLiteral("未完成")));
    }
}

// A main group's row holds its sub-groups' places and points: so does what of them a round not
// finished gives, in its medal table and in a combined team that has it as a member.
TEST(StatTotals, ASubGroupsRoundNotFinishedIsMarkedInItsMainGroupAndItsCombinedTeam)
{
    StatsMeet m;
    totalsMeet(m);
    m.combinedGroup(1, QStringLiteral("联队"));
    m.combinedTeam(1, 1, QStringLiteral("东"), {1001});
    m.combinedTeam(1, 2, QStringLiteral("西"), {1003});
    // 甲组A's men's 100 m, where 东城 won, is not finished.
    m.meet.addHeat(2, 1101, 1, 1);
    ASSERT_TRUE(m.run());
    GridModel grid;
    ASSERT_EQ(FillMedalGrid(m.engine, m.listed(1), StatSexView::Team, grid), StatFill::Shown);
    EXPECT_EQ(gridLines(grid), (QStringList{QStringLiteral("名次|代表队|金|银|铜|总牌"), QStringLiteral("1|东城|3（含1未完成）|1||4（含1未完成）"),
                                            QStringLiteral("2|O'Brien|1|||1"), QStringLiteral("3|西城|||1|1")}));
    ASSERT_EQ(FillMedalGrid(m.engine, m.listed(2), StatSexView::Team, grid), StatFill::Shown);
    EXPECT_EQ(gridLines(grid), (QStringList{QStringLiteral("名次|代表队|金|总牌"), QStringLiteral("1|东城|1（含1未完成）|1（含1未完成）")}));
    ASSERT_EQ(FillMedalGrid(m.engine, m.listed(1, true), StatSexView::Men, grid), StatFill::Shown);
    EXPECT_EQ(gridLines(grid), (QStringList{QStringLiteral("名次|代表队|金|银|铜|总牌"), QStringLiteral("1|东|2（含1未完成）|1||3（含1未完成）"),
                                            QStringLiteral("2|西|||1|1")}));
    ASSERT_EQ(FillTotalGrid(m.engine, m.listed(1, true), StatSexView::Team, grid), StatFill::Shown);
    EXPECT_EQ(gridLines(grid), (QStringList{QStringLiteral("名次|代表队|总  分"), QStringLiteral("1|东|34（含9未完成）"), QStringLiteral("2|西|6")}));
}

TEST(StatTotals, ATotalsTableAsAWordDocument)
{
    StatsMeet m;
    totalsMeet(m);
    ASSERT_TRUE(m.run());
    GridModel grid;
    ASSERT_EQ(FillTotalGrid(m.engine, m.listed(1), StatSexView::Team, grid), StatFill::Shown);
    // As the results book writes it: place, team, total and base score repeat over a team's rows.
    grid.setFixedCols(4);

    const OfficeOpened book = statGridDocument(grid, QStringLiteral("甲组团体总分统计表"));
    ASSERT_TRUE(book.reason.isEmpty()) << book.reason.toStdString();
    const QList<QStringList> rows = statDocumentRows(book.documentXml);
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows[0].mid(0, 4), (QStringList{QStringLiteral("名/次"), QStringLiteral("代/表/队"), QStringLiteral("总/分"),
                                              QStringLiteral("基/础/分")}));
    // The two subtotal titles are one cell.
    EXPECT_EQ(rows[0].mid(4, 3), (QStringList{QStringLiteral("小/计"), QStringLiteral("扣/分"), QStringLiteral("100/米")}));
    EXPECT_EQ(rows[1].mid(0, 6), (QStringList{QStringLiteral("^1"), QStringLiteral("^东城"), QStringLiteral("^34"), QStringLiteral("^"),
                                              QStringLiteral("男"), QStringLiteral("16")}));
    EXPECT_EQ(rows[1].value(7), QStringLiteral("9/7"));
    for (int r = 2; r <= 3; ++r)
        EXPECT_EQ(rows[r].mid(0, 5), (QStringList{QStringLiteral("@"), QStringLiteral("@"), QStringLiteral("@"), QStringLiteral("@"),
                                                  r == 2 ? QStringLiteral("甲组A 男") : QStringLiteral("女")}));
    EXPECT_EQ(rows[6].mid(0, 2), (QStringList{QStringLiteral("@"), QStringLiteral("@")}));
    EXPECT_EQ(rows[8].value(1), QStringLiteral("^南城"));
    if (!book.officeInstalled)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the pages are not counted";
    EXPECT_EQ(book.pages, 1);
}

} // namespace
