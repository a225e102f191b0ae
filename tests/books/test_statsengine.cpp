// The statistics pass: the base-score choice, the copies it keeps of the team rows, the group
// list, the combined teams' places and totals, and a pass that fails.
#include "books/statfillers.h"
#include "books/statgrid.h"
#include "results/teamstandings.h"
#include "statsmeet.h"

#include <gtest/gtest.h>

namespace {

// ---- Base scores ----

struct BaseScoreCase {
    const char *what;
    bool withBase;          // 北城 keeps its base score
    const char *jcf;        // the 'JCF' row before; nullptr for none
    bool asked;             // what the window asks of the pass
    bool included;          // what the choice and the pass say
    const char *jcfAfter;   // the row after reading the choice; nullptr for none
    const char *northTotal; // 北城's total in the copy of all athletes
};

class StatBaseScoreTest : public testing::TestWithParam<BaseScoreCase> {};

TEST_P(StatBaseScoreTest, TheChoiceCountsOnlyWhereSomeTeamHasABaseScore)
{
    const BaseScoreCase &c = GetParam();
    StatsMeet m;
    totalsMeet(m);
    if (!c.withBase)
        m.base(1004, 0);
    if (c.jcf)
        m.meet.exec({QStringLiteral("INSERT INTO tb_sys (Name, vval) VALUES ('JCF', '%1')").arg(QString::fromUtf8(c.jcf))});
    QString error;
    const std::optional<StatBaseScores> choice = readStatBaseScores(m.meet.da(), &error);
    ASSERT_TRUE(choice) << error.toStdString();
    EXPECT_EQ(choice->teams, c.withBase ? 1 : 0) << c.what;
    EXPECT_EQ(choice->include, c.included) << c.what;
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT IFNULL(Type, '') || vval FROM tb_sys WHERE Name = 'JCF'")),
              c.jcfAfter ? QStringList{QString::fromUtf8(c.jcfAfter)} : QStringList{})
        << c.what;

    ASSERT_TRUE(m.run(c.asked));
    EXPECT_EQ(m.engine.includeBase(), c.included) << c.what;
    QString north;
    for (const StatScoreRow &r : m.engine.scoreRows(StatSex::All))
        if (r.otID == 1004)
            north = QString::number(r.allScore);
    EXPECT_EQ(north, QString::fromUtf8(c.northTotal)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Statistics, StatBaseScoreTest,
    testing::Values(BaseScoreCase{"a meet without base scores ignores the row and makes none", false, nullptr, true, false, nullptr, "0"},
                    BaseScoreCase{"... whatever the row says", false, "1", true, false, "1", "0"},
                    BaseScoreCase{"a missing row is made, with no type, saying yes", true, nullptr, true, true, "1", "4"},
                    BaseScoreCase{"the row says no", true, "0", false, false, "0", "0"}));

TEST(StatBaseScores, TheChoiceIsStoredInItsRow)
{
    StatsMeet m;
    QString error;
    ASSERT_TRUE(writeStatBaseScores(m.meet.da(), false, &error)) << error.toStdString();
    ASSERT_TRUE(writeStatBaseScores(m.meet.da(), true, &error)) << error.toStdString();
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'JCF'")), QStringList{QStringLiteral("1")});
}

// ---- The pass ----

TEST(StatsPass, EachComputationIsCopiedAsItStood)
{
    StatsMeet m;
    totalsMeet(m);
    QList<int> progress;
    QString error;
    ASSERT_TRUE(m.engine.run(true, &error, [&progress](int p) { progress << p; })) << error.toStdString();
    EXPECT_EQ(progress, (QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));

    // The medal table of all athletes: 甲组's teams with a place (folded sub-group rows
    // included), in position order; teams without a place are not copied.
    QStringList places;
    for (const StatPlaceRow &r : m.engine.placeRows(StatSex::All))
        places << QStringLiteral("%1 %2 %3 %4").arg(r.gID).arg(r.tName).arg(r.pos).arg(countText(r.poss));
    EXPECT_EQ(places, (QStringList{QStringLiteral("1 东城 1 03|01|00"), QStringLiteral("1 O'Brien 2 01|00|00"),
                                   QStringLiteral("1 西城 3 00|00|01"), QStringLiteral("2 东城 1 01|00|00"),
                                   QStringLiteral("3 东城 1 01|01|00")}));
    // The women's medal table was taken before the men's totals rewrote pos.
    QStringList women;
    for (const StatPlaceRow &r : m.engine.placeRows(StatSex::Women))
        women << QStringLiteral("%1 %2 %3").arg(r.tName).arg(r.pos).arg(countText(r.poss));
    EXPECT_EQ(women, (QStringList{QStringLiteral("东城 1 01|00|00"), QStringLiteral("东城 1 00|01|00")}));

    // The men's totals: base scores of men (none), ranks, the no-show's deduction.
    QStringList men;
    for (const StatScoreRow &r : m.engine.scoreRows(StatSex::Men))
        men << QStringLiteral("%1 %2 %3 %4 %5 %6 %7").arg(r.otID).arg(r.tID).arg(r.GgID).arg(r.pos).arg(r.allScore).arg(r.dncScore).arg(r.gName);
    EXPECT_EQ(men, (QStringList{QStringLiteral("1001 1 1 1 25 0 甲组"), QStringLiteral("1003 3 1 2 6 0 甲组"),
                                QStringLiteral("1002 2 1 3 5 -3 甲组"), QStringLiteral("1004 4 1 999 0 0 甲组"),
                                QStringLiteral("1005 5 1 1005 -3 -3 甲组"), QStringLiteral("2001 1 1 1 9 0 甲组A"),
                                QStringLiteral("2002 2 1 1002 -3 -3 甲组A"), QStringLiteral("3001 1 3 1 5 0 乙组")}));

    QStringList groups;
    for (const StatGroup &g : m.engine.groups())
        groups << QStringLiteral("%1 %2 %3").arg(g.id).arg(g.name).arg(g.GgID);
    EXPECT_EQ(groups, (QStringList{QStringLiteral("1 甲组 1"), QStringLiteral("2 甲组A 1"), QStringLiteral("3 乙组 3")}));
    EXPECT_EQ(m.engine.subGroupCount(1), 1);
    EXPECT_EQ(m.engine.subGroupCount(3), 0);
}

TEST(StatsPass, TheCopiesStayAsTakenWhenTheTeamRowsChange)
{
    StatsMeet m;
    totalsMeet(m);
    ASSERT_TRUE(m.run());
    GridModel before, after;
    ASSERT_EQ(FillTotalGrid(m.engine, m.listed(1), StatSexView::Team, before), StatFill::Shown);
    ASSERT_EQ(FillMedalGrid(m.engine, m.listed(1), StatSexView::Team, after), StatFill::Shown);
    const QStringList medals = gridLines(after);

    m.meet.exec({QStringLiteral("UPDATE tb_Team SET tName = '改名', allScore = 99, pos = 1, Poss = '09|09|09', deScore = 7")});
    ASSERT_EQ(FillTotalGrid(m.engine, m.listed(1), StatSexView::Team, after), StatFill::Shown);
    EXPECT_EQ(gridLines(after), gridLines(before));
    ASSERT_EQ(FillMedalGrid(m.engine, m.listed(1), StatSexView::Team, after), StatFill::Shown);
    EXPECT_EQ(gridLines(after), medals);
}

TEST(StatsPass, AComputationThatFailsEndsThePassWithItsReason)
{
    StatsMeet m;
    totalsMeet(m);
    m.combinedGroup(1, QStringLiteral("联队"));
    m.combinedTeam(1, 1, QStringLiteral("X"), {1001});
    ASSERT_TRUE(m.run());
    ASSERT_FALSE(m.engine.groups().isEmpty());
    const QStringList rowsBefore = m.meet.rows(QStringLiteral("SELECT tID, Poss, pos, allScore FROM tb_Team ORDER BY tID"));

    // The women's totals cannot be stored (乙组's 东城 has 3 only there).
    m.meet.exec({QStringLiteral("CREATE TRIGGER refuse_totals BEFORE UPDATE OF allScore ON tb_Team"
                                " WHEN NEW.allScore = 3 BEGIN SELECT RAISE(ABORT, '总分不许写'); END")});
    QList<int> progress;
    QString error;
    EXPECT_FALSE(m.engine.run(true, &error, [&progress](int p) { progress << p; }));
    EXPECT_TRUE(error.contains(QStringLiteral("总分不许写"))) << error.toStdString();
    EXPECT_EQ(progress, (QList<int>{10, 20, 30, 40, 50, 60}));
    // Nothing of it stays: no copies, no groups, the team rows as the last pass left them.
    EXPECT_FALSE(m.engine.hasRun());
    EXPECT_TRUE(m.engine.groups().isEmpty());
    EXPECT_TRUE(m.engine.scoreRows(StatSex::All).isEmpty());
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT tID, Poss, pos, allScore FROM tb_Team ORDER BY tID")), rowsBefore);
    GridModel grid;
    EXPECT_EQ(FillTotalGrid(m.engine, StatGroup{1, QStringLiteral("甲组"), 1, false}, StatSexView::Team, grid), StatFill::NoInfo);
    EXPECT_TRUE(showsNoInfo(grid));
}

// ---- Combined teams ----

TEST(StatsCombinedTeams, ListedOnlyWhenTheStatisticsGroupsHaveMembers)
{
    StatsMeet m;
    medalMeet(m);
    // Statistics groups and combined teams, but no member in any.
    m.meet.exec({QStringLiteral("DELETE FROM tb_ComGTeams")});
    ASSERT_TRUE(m.run());
    EXPECT_EQ(m.engine.groups().size(), 1);
    EXPECT_TRUE(m.engine.comScoreRows(StatSex::All).isEmpty());

    // Members but no statistics group cannot be: the relation holds them to their group. With
    // both, every statistics group follows the groups, also one without teams.
    m.meet.exec({QStringLiteral("INSERT INTO tb_ComGTeams (cgID, ctID, tID) VALUES (1, 1, 4001)")});
    m.combinedGroup(2, QStringLiteral("空组"));
    QList<int> progress;
    ASSERT_TRUE(m.engine.run(true, nullptr, [&progress](int p) { progress << p; }));
    EXPECT_EQ(progress.mid(8), (QList<int>{90, 95, 100}));
    QStringList groups;
    for (const StatGroup &g : m.engine.groups())
        groups << QStringLiteral("%1 %2 %3").arg(g.id).arg(g.name).arg(g.combined);
    EXPECT_EQ(groups, (QStringList{QStringLiteral("4 丙组 0"), QStringLiteral("1 联队 1"), QStringLiteral("2 空组 1")}));
}

TEST(StatsCombinedTeams, PlacesAddUpDenselyRankedAndTotalsByRow)
{
    StatsMeet m;
    medalMeet(m);
    ASSERT_TRUE(m.run());
    // X and Y hold equal counts and share the first position; Z follows with its fourth place
    // (its twentieth lies beyond the sixteen places counted); W without members and V without a
    // place share the last.
    QStringList places;
    for (const StatComPlaceRow &r : m.engine.comPlaceRows(StatSex::All))
        places << QStringLiteral("%1 %2 %3").arg(r.ctName).arg(r.pos).arg(countText(r.poss));
    const QString none = countText(QList<int>(StatComPlaces, 0));
    EXPECT_EQ(places, (QStringList{QStringLiteral("X 1 00|01|01|00|00|00|00|00|00|00|00|00|00|00|00|00"),
                                   QStringLiteral("Y 1 00|01|01|00|00|00|00|00|00|00|00|00|00|00|00|00"),
                                   QStringLiteral("Z 2 00|00|00|01|00|00|00|00|00|00|00|00|00|00|00|00"),
                                   QStringLiteral("W 3 ") + none, QStringLiteral("V 3 ") + none}));
    // Totals by row: equal totals take the next row all the same; no score 1000; a negative
    // total its row + 1000. Each keeps its places.
    QStringList totals;
    for (const StatComScoreRow &r : m.engine.comScoreRows(StatSex::All))
        totals << QStringLiteral("%1 %2 %3 %4").arg(r.ctName).arg(r.pos).arg(r.allScore).arg(countText(r.poss) == none ? QStringLiteral("-") : QStringLiteral("placed"));
    EXPECT_EQ(totals, (QStringList{QStringLiteral("X 1 13 placed"), QStringLiteral("Y 2 13 placed"), QStringLiteral("Z 3 7 placed"),
                                   QStringLiteral("W 1000 0 -"), QStringLiteral("V 1005 -3 -")}));
    // The women have no results: every combined team without places and without score.
    for (const StatComScoreRow &r : m.engine.comScoreRows(StatSex::Women))
        EXPECT_EQ(QStringLiteral("%1 %2 %3").arg(r.pos).arg(r.allScore).arg(countText(r.poss)),
                  QStringLiteral("1000 0 ") + none);
}

// A combined team of several members holds all their places and all their points, not those
// of one member; its total is rounded once, after the members' thirds of shared places are added.
TEST(StatsCombinedTeams, ATeamOfSeveralMembersAddsThemAll)
{
    StatsMeet m;
    medalMeet(m);
    // T1, T2 and T5 share eighth place and its one point: a third each.
    const int hurdles = m.event(121, QStringLiteral("男子"), QStringLiteral("110米栏"));
    for (const qint64 athID : {411, 412, 415})
        m.result(4, hurdles, athID, 1.0 / 3, 8);
    m.combinedGroup(2, QStringLiteral("合队"));
    m.combinedTeam(2, 1, QStringLiteral("一三五"), {4001, 4003, 4005});
    m.combinedTeam(2, 2, QStringLiteral("二"), {4002});
    ASSERT_TRUE(m.run());

    QStringList totals;
    for (const StatComScoreRow &r : m.engine.comScoreRows(StatSex::All))
        if (r.cgID == 2)
            totals << QStringLiteral("%1 %2 %3").arg(r.ctName).arg(r.allScore).arg(countText(r.poss));
    // T1: 7 + 6 + a third; T3: 5 + 1 + 1; T5: a third (13.33 + 7 + 0.33 would make 20.66).
    // T1's second, third and eighth, T3's fourth, T5's eighth; T3's twentieth and twenty-second
    // lie beyond the places counted.
    EXPECT_EQ(totals, (QStringList{QStringLiteral("一三五 20.67 00|01|01|01|00|00|00|02|00|00|00|00|00|00|00|00"),
                                   QStringLiteral("二 13.33 00|01|01|00|00|00|00|01|00|00|00|00|00|00|00|00")}));
}

} // namespace
