// Team totals and the medal table: the count texts and their order, the groups a call covers,
// and the figures, folding and ranks CalcTeamScore and CalcTeamPlaces write into tb_Team,
// read back around the code.
#include "results/teamstandings.h"
#include "results/teamtotals.h"
#include "support/fixturemeet.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// ---- Count texts ----

struct TeamCountOrderCase {
    const char *a;
    const char *b;
    int expected;   // sign of compareCounts(a, b)
};

class TeamCountOrderTest : public testing::TestWithParam<TeamCountOrderCase> {};

TEST_P(TeamCountOrderTest, FieldByFieldAsNumbers)
{
    const TeamCountOrderCase &c = GetParam();
    const int got = compareCounts(countFields(QString::fromLatin1(c.a)), countFields(QString::fromLatin1(c.b)));
    EXPECT_EQ((got > 0) - (got < 0), c.expected) << c.a << " vs " << c.b;
}

INSTANTIATE_TEST_SUITE_P(
    TeamTotals, TeamCountOrderTest,
    testing::Values(TeamCountOrderCase{"02|01|00", "02|01|00", 0}, TeamCountOrderCase{"02|00|00", "01|09|09", 1},
                    // As text "99" sorts above "100"; as counts a hundred first places win.
                    TeamCountOrderCase{"100|00|00", "99|05|00", 1}, TeamCountOrderCase{"00|00|00|01", "00|00|01", -1},
                    // Equal leading fields: the longer text wins.
                    TeamCountOrderCase{"01|00|00|00", "01|00|00", 1}, TeamCountOrderCase{"", "00|00|00", -1}));

TEST(TeamTotals, CountTextsAddAndCutOnAField)
{
    EXPECT_EQ(countText({1, 0, 102, 7}), QStringLiteral("01|00|102|07"));
    EXPECT_EQ(countFields(QStringLiteral("01|00|102")), (QList<int>{1, 0, 102}));
    EXPECT_TRUE(countFields(QStringLiteral(" ")).isEmpty());
    // The longer list gives the length; the fields beyond the shorter keep their value.
    EXPECT_EQ(addCounts({60, 1, 0}, {50, 2, 0, 4}), (QList<int>{110, 3, 0, 4}));
    // 60 two-digit fields take 179 characters; the 61st would split at 180.
    const QList<int> many(99, 1);
    EXPECT_EQ(fitCounts(many, 180).size(), 60);
    EXPECT_EQ(countText(fitCounts(many, 180)).size(), 179);
    QList<int> wide = many;
    wide[0] = 110;
    const QString cut = countText(fitCounts(wide, 180));
    EXPECT_EQ(cut.size(), 180);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("|01")));
}

// ---- The groups a call covers ----

struct TeamScopeCase {
    const char *what;
    int gID;
    QList<int> groups;
    QList<int> subGroupsOfOne;
};

class TeamScopeTest : public testing::TestWithParam<TeamScopeCase> {};

TEST_P(TeamScopeTest, FamilyOfTheGroup)
{
    // Group 1 with sub-groups 2 and 3; group 4 alone.
    const QList<TeamGroup> groups{{1, 1}, {2, 1}, {3, 1}, {4, 4}};
    const TeamScopeCase &c = GetParam();
    const TeamScope scope = teamScopeOf(groups, c.gID);
    EXPECT_EQ(scope.groups, c.groups) << c.what;
    EXPECT_EQ(scope.subGroups.value(1), c.subGroupsOfOne) << c.what;
}

INSTANTIATE_TEST_SUITE_P(TeamTotals, TeamScopeTest,
                         testing::Values(TeamScopeCase{"0: every group", 0, {1, 2, 3, 4}, {2, 3}},
                                         TeamScopeCase{"a main group: its family", 1, {1, 2, 3}, {2, 3}},
                                         TeamScopeCase{"a sub-group: its main group's family", 3, {1, 2, 3}, {2, 3}},
                                         TeamScopeCase{"a main group alone", 4, {4}, {}},
                                         TeamScopeCase{"a group that does not exist: every group", 77, {1, 2, 3, 4}, {2, 3}}));

// ---- The meet ----

// A meet with group 1 (and optionally its sub-group 2), two individual events and a relay,
// teams numbered 1 … n in each group, and rows written straight into the tables the totals read.
class TeamMeet {
public:
    explicit TeamMeet(int teams, bool subGroup = false)
    {
        meet.addGroup(1, QStringLiteral("甲组"));
        if (subGroup)
            meet.addGroup(2, QStringLiteral("甲组A"), 1);
        run100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        run200 = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("200米"));
        relay = meet.addCatalogueEvent(131, QStringLiteral("男子"), QStringLiteral("4×100米"));
        for (int g = 1; g <= (subGroup ? 2 : 1); ++g)
            for (int n = 1; n <= teams; ++n)
                meet.addTeam(g, n, QStringLiteral("单位%1").arg(n));
        setNumberRow(QStringLiteral("1|0|2"));
    }

    void setNumberRow(const QString &name)
    {
        meet.exec({QStringLiteral("DELETE FROM tb_sys WHERE Type = '号码'"),
                   QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('号码', '%1', '')").arg(name)});
    }
    void setDeduct(const QString &vval)
    {
        meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('扣分', 'Deduct', '%1')").arg(vval)});
    }
    void athlete(qint64 athID, int tID, const QString &name = QString(), const QString &sex = QStringLiteral("男"),
                 const QString &eTeam = QString())
    {
        meet.addAthlete(athID, tID, name.isNull() ? QStringLiteral("选手%1").arg(athID) : name, sex);
        if (!eTeam.isEmpty())
            meet.exec({QStringLiteral("UPDATE tb_Ath SET eTeam = '%1' WHERE athID = %2").arg(eTeam).arg(athID)});
    }
    // A result row; the round (and the group's event) is added on first use.
    void result(int gID, int eventID, int roundID, qint64 athID, double score, int mpos = 400000,
                const QString &isDJ = QString(), const QString &remark = QString())
    {
        if (!m_events.contains(gID * 10000 + eventID)) {
            meet.addGroupEvent(gID, eventID);
            m_events.insert(gID * 10000 + eventID);
        }
        if (!m_rounds.contains(QStringLiteral("%1/%2/%3").arg(gID).arg(eventID).arg(roundID))) {
            meet.addRound(gID, eventID, roundID);
            m_rounds.insert(QStringLiteral("%1/%2/%3").arg(gID).arg(eventID).arg(roundID));
        }
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, mpos, score, isDJ, remark)"
                                  " VALUES (%1, %2, %3, %4, 1, %5, %6, '%7', '%8')")
                       .arg(gID).arg(eventID).arg(roundID).arg(athID).arg(mpos).arg(score, 0, 'g', 17).arg(isDJ, remark)});
    }
    // A record category and an entry of the record statistics.
    void recordCategory(int reID, double addp, int jbID, bool sel = true)
    {
        meet.exec({QStringLiteral("INSERT INTO tb_record (reID, agID, name, code, addp, jbID, jsRef, sel)"
                                  " VALUES (%1, 1, 'R%1', 'C%1', %2, %3, 1, %4)")
                       .arg(reID).arg(addp).arg(jbID).arg(sel ? 1 : 0)});
    }
    void recordEntry(int reID, qint64 athID, int gID, int eventID, int roundID)
    {
        meet.exec({QStringLiteral("INSERT INTO tb_recordTJ (reID, athID, gID, eventID, roundID, sgID, result)"
                                  " VALUES (%1, %2, %3, %4, %5, 1, '10.00')")
                       .arg(reID).arg(athID).arg(gID).arg(eventID).arg(roundID)});
    }

    QStringList scores()
    {
        return meet.rows(QStringLiteral("SELECT tID, psScore, reScore, djScore, dncScore, allScore, pos FROM tb_Team"
                                        " ORDER BY tID"));
    }
    QStringList column(const QString &name)
    {
        return meet.rows(QStringLiteral("SELECT %1 FROM tb_Team ORDER BY tID").arg(name));
    }
    QStringList possAndPos() { return meet.rows(QStringLiteral("SELECT tID, Poss, pos FROM tb_Team ORDER BY tID")); }

    bool score(const QString &sex = QString(), bool withBase = false, int gID = 0)
    {
        QString error;
        const bool ok = CalcTeamScore(meet.da(), sex, withBase, gID, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }
    bool places(const QString &sex = QStringLiteral(" "), int gID = 0)
    {
        QString error;
        const bool ok = CalcTeamPlaces(meet.da(), sex, gID, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }

    FixtureMeet meet;
    int run100 = 0;
    int run200 = 0;
    int relay = 0;

private:
    QSet<int> m_events;
    QSet<QString> m_rounds;
};

// ---- Ranks of the totals ----

struct TeamRankCase {
    const char *what;
    QList<double> bases;     // deScore of teams 1 … n
    QStringList poss;        // their Poss ("" for none)
    QStringList expected;    // pos of teams 1 … n
};

class TeamScoreRankTest : public testing::TestWithParam<TeamRankCase> {};

TEST_P(TeamScoreRankTest, TotalThenRecordsThenPlaces)
{
    const TeamRankCase &c = GetParam();
    TeamMeet m(int(c.bases.size()));
    ASSERT_TRUE(m.meet.isOpen());
    for (int i = 0; i < c.bases.size(); ++i)
        m.meet.exec({QStringLiteral("UPDATE tb_Team SET deScore = %1, Poss = '%2' WHERE tID = %3")
                         .arg(c.bases[i], 0, 'g', 12)
                         .arg(i < c.poss.size() ? c.poss[i] : QString())
                         .arg(1001 + i)});
    ASSERT_TRUE(m.score(QString(), true));
    EXPECT_EQ(m.column(QStringLiteral("pos")), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    TeamTotals, TeamScoreRankTest,
    testing::Values(
        TeamRankCase{"competition ranks, no score, below zero", {30, 30, 25, 0, -2}, {}, {"1", "1", "3", "999", "1005"}},
        TeamRankCase{"a difference below 10⁻⁶ is a tie", {30, 30.0000005}, {}, {"1", "1"}},
        TeamRankCase{"a hundredth is not", {30, 30.01}, {}, {"2", "1"}},
        TeamRankCase{"place counts break equal totals",
                 {30, 30, 30},
                 {"00|02|00", "01|00|00", "00|02|00"},
                 {"2", "1", "2"}},
        TeamRankCase{"all equal share the rank and the next skips",
                 {30, 30, 20},
                 {"01|00|00", "01|00|00", "05|00|00"},
                 {"1", "1", "3"}},
        TeamRankCase{"a hundred first places rank above 99", {30, 30}, {"99|05|00", "100|00|00"}, {"2", "1"}},
        TeamRankCase{"a total within the zero band is no score", {0.000001, -0.004, 5}, {}, {"999", "999", "1"}}));

// Equal totals: the record counts decide before the place counts.
TEST(TeamTotals, RecordCountsBreakEqualTotals)
{
    TeamMeet m(3);
    m.recordCategory(1, 0, 1);
    m.recordCategory(2, 0, 4);
    m.athlete(1, 1001);
    m.athlete(2, 1002);
    m.athlete(3, 1003);
    for (int a = 1; a <= 3; ++a)
        m.result(1, m.run100, 6, a, 5, a);
    m.recordEntry(1, 1, 1, m.run100, 6);
    m.recordEntry(1, 1, 1, m.run200, 6);
    m.recordEntry(2, 2, 1, m.run100, 6);
    m.meet.exec({QStringLiteral("UPDATE tb_Team SET Poss = '09|00|00' WHERE tID = 1001")});
    ASSERT_TRUE(m.score());
    // One provincial record is worth more than two meet records, whatever the place counts.
    EXPECT_EQ(m.column(QStringLiteral("PossJL")),
              (QStringList{"00|00|00|00|00|00|00|02|00|02", "00|00|00|00|01|00|00|00|00|01",
                           "00|00|00|00|00|00|00|00|00|00"}));
    EXPECT_EQ(m.column(QStringLiteral("pos")), (QStringList{"2", "1", "3"}));
}

// ---- Record points ----

struct TeamRecordModeCase {
    const char *numberRow;
    QStringList reScores;   // teams 1 … 3
};

class RecordPointsTest : public testing::TestWithParam<TeamRecordModeCase> {};

TEST_P(RecordPointsTest, ByMode)
{
    const TeamRecordModeCase &c = GetParam();
    TeamMeet m(3);
    m.setNumberRow(QString::fromLatin1(c.numberRow));
    m.recordCategory(1, 3, 1);          // meet record, 3 points
    m.recordCategory(2, 5, 4);          // provincial record, 5 points
    m.recordCategory(3, 9, 2, false);   // not scored
    m.meet.exec({QStringLiteral("INSERT INTO tb_record (reID, agID, name, code, jbID, sel) VALUES (4, 1, 'R4', 'C4', 3, 1)")});
    // Team 1: one athlete breaks both records of one event, and an unscored one.
    m.athlete(1, 1001);
    m.result(1, m.run100, 6, 1, 0);
    m.recordEntry(1, 1, 1, m.run100, 6);
    m.recordEntry(2, 1, 1, m.run100, 6);
    m.recordEntry(3, 1, 1, m.run100, 6);
    m.recordEntry(4, 1, 1, m.run100, 6);   // a record without points counts nothing
    // Team 2: a relay (team entry) breaks the meet record.
    m.athlete(-1, 1002, QStringLiteral(""));
    m.result(1, m.relay, 6, -1, 0);
    m.recordEntry(1, -1, 1, m.relay, 6);
    // Team 3: one athlete breaks the meet record in the heat and again in the final.
    m.athlete(3, 1003);
    m.result(1, m.run200, 0, 3, 0);
    m.result(1, m.run200, 6, 3, 0);
    m.recordEntry(1, 3, 1, m.run200, 0);
    m.recordEntry(1, 3, 1, m.run200, 6);
    ASSERT_TRUE(m.score());
    EXPECT_EQ(m.column(QStringLiteral("reScore")), c.reScores) << c.numberRow;
    EXPECT_EQ(m.column(QStringLiteral("allScore")), c.reScores) << c.numberRow;
    // Counts go by level whatever the mode: team 1 a provincial, two meet and one level-3 and level-2 entry.
    EXPECT_EQ(m.column(QStringLiteral("PossJL")).first(), QStringLiteral("00|00|00|00|01|01|01|01|00|04"));
}

INSTANTIATE_TEST_SUITE_P(TeamTotals, RecordPointsTest,
                         testing::Values(TeamRecordModeCase{"0|0|2", {"0", "0", "0"}},
                                         TeamRecordModeCase{"1|0|2", {"5", "3", "3"}},
                                         TeamRecordModeCase{"2|0|2", {"8", "3", "6"}},
                                         TeamRecordModeCase{"11|0|2", {"5", "6", "3"}},
                                         TeamRecordModeCase{"12|0|2", {"8", "6", "6"}}));

// ---- Grade points ----

struct TeamGradeModeCase {
    int mode;
    QStringList djScores;   // teams 1 … 3
};

class GradePointsTest : public testing::TestWithParam<TeamGradeModeCase> {};

TEST_P(GradePointsTest, ByTheGroupsMode)
{
    const TeamGradeModeCase &c = GetParam();
    TeamMeet m(3);
    m.meet.exec({QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, djRemark, DJadds, sel) VALUES"
                                " (1, 0, '', '', %1, 1), (1, 1, 'J1', '一级', 4, 1), (1, 2, 'J2', '二级', 2, 0)")
                     .arg(c.mode)});
    // Team 1 reaches J1 in the heat and the final, and J2, which the group does not score.
    m.athlete(1, 1001);
    m.result(1, m.run100, 0, 1, 0, 400000, QStringLiteral("J1"));
    m.result(1, m.run100, 6, 1, 0, 400000, QStringLiteral("J1"));
    m.result(1, m.run200, 6, 1, 0, 400000, QStringLiteral("J2"));
    // Team 2: a test entrant, and a relay whose team letter carries the test mark.
    m.athlete(2, 1002, QStringLiteral("试跑◆"));
    m.result(1, m.run100, 6, 2, 0, 400000, QStringLiteral("J1"));
    m.athlete(-2, 1002, QStringLiteral(""), QStringLiteral("男"), QStringLiteral("A队◆"));
    m.result(1, m.relay, 6, -2, 0, 400000, QStringLiteral("J1"));
    // Team 3: J1 in two events.
    m.athlete(3, 1003);
    m.result(1, m.run100, 6, 3, 0, 400000, QStringLiteral("J1"));
    m.result(1, m.run200, 6, 3, 0, 400000, QStringLiteral("J1"));
    ASSERT_TRUE(m.score());
    EXPECT_EQ(m.column(QStringLiteral("djScore")), c.djScores) << c.mode;
}

INSTANTIATE_TEST_SUITE_P(TeamTotals, GradePointsTest,
                         testing::Values(TeamGradeModeCase{0, {"0", "0", "0"}}, TeamGradeModeCase{1, {"4", "0", "8"}},
                                         TeamGradeModeCase{2, {"8", "0", "8"}}));

// ---- Deductions ----

struct TeamDeductCase {
    const char *deduct;   // nullptr: no row
    QStringList rows;     // tID|dncScore|allScore|pos
};

class DeductionTest : public testing::TestWithParam<TeamDeductCase> {};

TEST_P(DeductionTest, PerNoShow)
{
    const TeamDeductCase &c = GetParam();
    TeamMeet m(2);
    if (c.deduct)
        m.setDeduct(QString::fromLatin1(c.deduct));
    m.athlete(1, 1001);
    m.result(1, m.run100, 0, 1, 0, 800001, {}, QStringLiteral("DNC"));
    m.result(1, m.run200, 0, 1, 0, 800001, {}, QStringLiteral("DNC 未到"));
    m.result(1, m.relay, 0, 1, 0, 800001, {}, QStringLiteral("DNC"));
    // Lower case is no status word: not a no-show.
    m.result(1, m.run100, 6, 1, 0, 900001, {}, QStringLiteral("dnc"));
    ASSERT_TRUE(m.score());
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT tID, dncScore, allScore, pos FROM tb_Team ORDER BY tID")), c.rows)
        << (c.deduct ? c.deduct : "no row");
}

INSTANTIATE_TEST_SUITE_P(
    TeamTotals, DeductionTest,
    testing::Values(TeamDeductCase{"2", {"1001|-6|-6|1002", "1002|0|0|999"}},
                    TeamDeductCase{"0", {"1001|0|0|999", "1002|0|0|999"}},
                    // −1 bars no-shows from later events instead.
                    TeamDeductCase{"-1", {"1001|0|0|999", "1002|0|0|999"}},
                    // Any other negative number would add points: it takes nothing.
                    TeamDeductCase{"-2", {"1001|0|0|999", "1002|0|0|999"}},
                    TeamDeductCase{nullptr, {"1001|0|0|999", "1002|0|0|999"}}));

// ---- Place points ----

TEST(TeamTotals, PlacePointsOfScoringRoundsAndSharedPlaces)
{
    TeamMeet m(2);
    // Two athletes of team 1 tied third share 5.5 points each.
    m.athlete(1, 1001);
    m.athlete(2, 1001);
    m.result(1, m.run100, 6, 1, 5.5, 3);
    m.result(1, m.run100, 6, 2, 5.5, 3);
    // A heat's points (an extra scoring place) count; a sub-event round's do not, though
    // its place does.
    m.result(1, m.run200, 0, 1, 1, 9);
    m.result(1, m.run200, 12, 2, 4, 5);
    // A combined total counts.
    m.athlete(3, 1002);
    m.result(1, m.run200, 9, 3, 7.25, 1);
    ASSERT_TRUE(m.places());
    EXPECT_EQ(m.possAndPos(), (QStringList{"1001|00|00|02|00|01|00|00|00|01|2", "1002|01|00|00|00|00|00|00|00|00|1"}));
    // The totals then write their own ranks.
    ASSERT_TRUE(m.score());
    EXPECT_EQ(m.scores(), (QStringList{"1001|12|0|0|0|12|1", "1002|7.25|0|0|0|7.25|2"}));
}

// Three athletes tied eighth share its one point, a third each. Totals add the thirds as they
// are and round once: two shares make 0.67, not 0.33 + 0.33; a sub-group team's share folded into
// its main team counts as a third too.
TEST(TeamTotals, SharedPlacesAddUpBeforeTheTotalIsRounded)
{
    TeamMeet m(2, true);
    const double third = 1.0 / 3;
    // 100 m of group 1: team 2 wins and takes every place but second, team 1 second; the three
    // tied eighth are one of team 1 and two of team 2.
    const double points[] = {9, 7, 6, 5, 4, 3, 2};
    for (int place = 1; place <= 7; ++place) {
        m.athlete(place, place == 2 ? 1001 : 1002);
        m.result(1, m.run100, 6, place, points[place - 1], place);
    }
    for (const auto &[athID, tID] : {std::pair{8, 1001}, {9, 1002}, {10, 1002}}) {
        m.athlete(athID, tID);
        m.result(1, m.run100, 6, athID, third, 8);
    }
    // The sub-group's team 1 holds a third as well.
    m.athlete(21, 2001);
    m.result(2, m.run200, 6, 21, third, 8);
    ASSERT_TRUE(m.score());
    EXPECT_EQ(m.column(QStringLiteral("allScore")),
              (QStringList{QStringLiteral("7.67"), QStringLiteral("29.67"), QStringLiteral("0.33"), QStringLiteral("0")}));
    // The group's teams hold the 37 points of the list and the sub-group's third, no hundredth lost.
    const QStringList psScores = m.column(QStringLiteral("psScore"));
    EXPECT_NEAR(psScores.value(0).toDouble() + psScores.value(1).toDouble(), 37 + third, 1e-9);
}

struct TeamSpecialCase {
    const char *numberRow;
    const char *psScore;
};

class SpecialRecruitRowsTest : public testing::TestWithParam<TeamSpecialCase> {};

// With special recruits in one round only, all their rows count, the final's once.
TEST_P(SpecialRecruitRowsTest, FinalCountsOnce)
{
    const TeamSpecialCase &c = GetParam();
    TeamMeet m(1);
    m.setNumberRow(QString::fromLatin1(c.numberRow));
    m.athlete(1, 1001, QStringLiteral("特招★"));
    m.result(1, m.run100, 6, 1, 7, 2);
    m.result(1, m.run200, 11, 1, 3, 1);
    ASSERT_TRUE(m.score());
    EXPECT_EQ(m.column(QStringLiteral("psScore")), QStringList{QString::fromLatin1(c.psScore)}) << c.numberRow;
}

INSTANTIATE_TEST_SUITE_P(TeamTotals, SpecialRecruitRowsTest,
                         testing::Values(TeamSpecialCase{"1|0|0", "10"}, TeamSpecialCase{"1|0|1", "10"},
                                         TeamSpecialCase{"1|0|2", "7"}));

// ---- Sub-groups, sex and the covered groups ----

TEST(TeamTotals, SubGroupTeamsFoldIntoTheMainTeam)
{
    TeamMeet m(2, true);
    m.meet.exec({QStringLiteral("UPDATE tb_Team SET deScore = 10, mdeScore = 4, wdeScore = 3 WHERE gID = 1"),
                 QStringLiteral("UPDATE tb_Team SET deScore = 100, mdeScore = 40, wdeScore = 30 WHERE gID = 2"),
                 QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, djRemark, DJadds, sel) VALUES"
                                " (1, 0, '', '', 2, 1), (1, 1, 'J1', '一级', 4, 1), (2, 0, '', '', 2, 1)")});
    m.recordCategory(1, 3, 1);
    m.setNumberRow(QStringLiteral("2|0|2"));
    // Main team 1: 9 points of its own man.
    m.athlete(1, 1001);
    m.result(1, m.run100, 6, 1, 9, 1);
    // Sub-group team 1: 7 points of a woman in the sub-group's event; a man of the sub-group
    // runs the main group's 200 m for 5 points, a grade and a record.
    m.athlete(21, 2001, QStringLiteral("女甲"), QStringLiteral("女"));
    m.result(2, m.run100, 6, 21, 7, 1);
    m.athlete(22, 2001);
    m.result(1, m.run200, 6, 22, 5, 2, QStringLiteral("J1"));
    m.recordEntry(1, 22, 1, m.run200, 6);
    // Sub-group team 2: a mixed athlete's 2 points.
    m.athlete(23, 2002, QStringLiteral("混甲"), QStringLiteral("混"));
    m.result(2, m.run200, 6, 23, 2, 3);

    ASSERT_TRUE(m.score(QString(), true));
    // Main team 1: 9 + 5 (its number in its own group's event) + 7 folded = 21 place points,
    // the grade 4 and the record 3, and its own base 10 only.
    EXPECT_EQ(m.scores(), (QStringList{"1001|21|3|4|0|38|1", "1002|2|0|0|0|12|2",
                                       "2001|7|0|0|0|107|1", "2002|2|0|0|0|102|2"}));
    EXPECT_EQ(m.column(QStringLiteral("PossJL")).first(), QStringLiteral("00|00|00|00|00|00|00|01|00|01"));

    ASSERT_TRUE(m.score(QStringLiteral("男"), true));
    EXPECT_EQ(m.scores(), (QStringList{"1001|14|3|4|0|25|1", "1002|0|0|0|0|4|2",
                                       "2001|0|0|0|0|40|1", "2002|0|0|0|0|40|1"}));
    ASSERT_TRUE(m.score(QStringLiteral("女"), false));
    EXPECT_EQ(m.column(QStringLiteral("allScore")), (QStringList{"7", "0", "7", "0"}));
    // Mixed athletes have no base score.
    ASSERT_TRUE(m.score(QStringLiteral("混"), true));
    EXPECT_EQ(m.scores(), (QStringList{"1001|0|0|0|0|0|999", "1002|2|0|0|0|2|1",
                                       "2001|0|0|0|0|0|999", "2002|2|0|0|0|2|1"}));
}

TEST(TeamTotals, OnlyTheFamilyOfTheGroupIsWritten)
{
    TeamMeet m(1, true);
    m.meet.addGroup(3, QStringLiteral("乙组"));
    m.meet.addTeam(3, 1, QStringLiteral("单位1"));
    m.athlete(1, 1001);
    m.result(1, m.run100, 6, 1, 9, 1);
    m.athlete(3, 3001);
    m.result(3, m.run100, 6, 3, 7, 1);

    ASSERT_TRUE(m.places(QStringLiteral(" "), 2));
    ASSERT_TRUE(m.score(QString(), false, 2));
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT tID, allScore, pos, Poss FROM tb_Team ORDER BY tID")),
              (QStringList{"1001|9|1|01|00|00", "2001|0|999|00|00|00", "3001|<null>|<null>|<null>"}));
    ASSERT_TRUE(m.places(QStringLiteral(" "), 3));
    ASSERT_TRUE(m.score(QString(), false, 3));
    EXPECT_EQ(m.column(QStringLiteral("allScore")), (QStringList{"9", "0", "7"}));
    // A group that does not exist covers every group; so does 0.
    m.meet.exec({QStringLiteral("UPDATE tb_Team SET allScore = NULL")});
    ASSERT_TRUE(m.score(QString(), false, 77));
    EXPECT_EQ(m.column(QStringLiteral("allScore")), (QStringList{"9", "0", "7"}));
}

TEST(TeamTotals, UnknownSexIsRefused)
{
    TeamMeet m(1);
    QString error;
    EXPECT_FALSE(CalcTeamScore(m.meet.da(), QStringLiteral("男' OR '1'='1"), false, 0, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(CalcTeamPlaces(m.meet.da(), QStringLiteral("X"), 0, &error));
    EXPECT_EQ(m.column(QStringLiteral("pos")), QStringList{"<null>"});
}

// ---- Medal table ----

struct TeamMedalCase {
    const char *what;
    // per team: its places (mpos) in a final with points
    QList<QList<int>> places;
    QStringList expected;   // tID|Poss|pos
};

class MedalTableTest : public testing::TestWithParam<TeamMedalCase> {};

TEST_P(MedalTableTest, CountsAndRanks)
{
    const TeamMedalCase &c = GetParam();
    TeamMeet m(int(c.places.size()));
    qint64 ath = 1;
    for (int t = 0; t < c.places.size(); ++t)
        for (int place : c.places[t]) {
            m.athlete(ath, 1001 + t);
            m.result(1, m.run100, 6, ath++, 1, place);
        }
    ASSERT_TRUE(m.places());
    EXPECT_EQ(m.possAndPos(), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    TeamTotals, MedalTableTest,
    testing::Values(
        TeamMedalCase{"ties share, the next skips, none at 999 + position",
                  {{1, 1, 2}, {1, 1, 2}, {1, 2, 2, 2, 3, 3, 3, 3, 3}, {}},
                  {"1001|02|01|00|1", "1002|02|01|00|1", "1003|01|03|05|3", "1004|00|00|00|1003"}},
        TeamMedalCase{"fourth places between none and one third",
                  {{}, {4}, {3}},
                  {"1001|00|00|00|00|1002", "1002|00|00|00|01|2", "1003|00|00|01|00|1"}},
        TeamMedalCase{"places of 100 and more never count", {{100, 2}, {}}, {"1001|00|01|00|1", "1002|00|00|00|1001"}},
        TeamMedalCase{"nothing counted", {{}, {}}, {"1001|00|00|00|1000", "1002|00|00|00|1001"}}));

TEST(TeamTotals, OnlyPlacesThatScoredCount)
{
    TeamMeet m(1);
    m.athlete(1, 1001);
    m.result(1, m.run100, 0, 1, 0, 1);        // a heat's place without points
    m.result(1, m.run200, 6, 1, 0, 400001);   // no place
    m.result(1, m.relay, 6, 1, 0, 2);         // a final place without points
    ASSERT_TRUE(m.places());
    EXPECT_EQ(m.possAndPos(), QStringList{"1001|00|00|00|1000"});
}

// A hundred and ten first places after folding outrank 99: the text grows a digit.
TEST(TeamTotals, FoldedCountsGrowPastTwoDigits)
{
    TeamMeet m(2, true);
    QStringList values;
    qint64 ath = 1;
    const auto firsts = [&](int gID, int tID, int n) {
        for (int i = 0; i < n; ++i, ++ath) {
            m.athlete(ath, tID);
            values << QStringLiteral("(%1, %2, 6, %3, 1, 1, 1)").arg(gID).arg(m.run100).arg(ath);
        }
    };
    for (int g = 1; g <= 2; ++g) {
        m.meet.addGroupEvent(g, m.run100);
        m.meet.addRound(g, m.run100, 6);
    }
    firsts(1, 1001, 60);
    firsts(2, 2001, 50);
    firsts(1, 1002, 99);
    m.meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, mpos, score) VALUES ")
                 + values.join(QStringLiteral(", "))});
    ASSERT_TRUE(m.places());
    EXPECT_EQ(m.possAndPos(), (QStringList{"1001|110|00|00|1", "1002|99|00|00|2", "2001|50|00|00|1",
                                           "2002|00|00|00|1001"}));
}

TEST(TeamTotals, TheCutEndsOnAField)
{
    TeamMeet m(2);
    m.athlete(1, 1001);
    m.athlete(2, 1002);
    m.result(1, m.run100, 6, 1, 1, 99);
    m.result(1, m.run200, 6, 1, 1, 1);
    m.result(1, m.run100, 6, 2, 1, 2);
    ASSERT_TRUE(m.places());
    const QStringList poss = m.column(QStringLiteral("Poss"));
    for (const QString &p : poss) {
        EXPECT_EQ(p.size(), 179) << p.toStdString();
        EXPECT_EQ(p.split(QLatin1Char('|')).size(), 60);
    }
    EXPECT_TRUE(poss[0].startsWith(QStringLiteral("01|00|")));
    EXPECT_TRUE(poss[1].startsWith(QStringLiteral("00|01|")));
}

// ---- Runs as a whole ----

class TeamTotalsRunTest : public testing::Test {
protected:
    // Two teams with places, points, a record and a deduction.
    void SetUp() override
    {
        m.setDeduct(QStringLiteral("1"));
        m.recordCategory(1, 2, 1);
        m.setNumberRow(QStringLiteral("2|0|2"));
        m.athlete(1, 1001);
        m.athlete(2, 1002);
        m.result(1, m.run100, 6, 1, 9, 1);
        m.result(1, m.run100, 6, 2, 7, 2);
        m.result(1, m.run200, 0, 2, 0, 800001, {}, QStringLiteral("DNC"));
        m.recordEntry(1, 1, 1, m.run100, 6);
    }
    QStringList everything()
    {
        return m.meet.rows(QStringLiteral("SELECT * FROM tb_Team ORDER BY tID"));
    }
    TeamMeet m{2};
};

TEST_F(TeamTotalsRunTest, TwoCallsWriteTheSameRows)
{
    ASSERT_TRUE(m.places());
    ASSERT_TRUE(m.score(QString(), true));
    const QStringList first = everything();
    EXPECT_EQ(m.scores(), (QStringList{"1001|9|2|0|0|11|1", "1002|7|0|0|-1|6|2"}));
    ASSERT_TRUE(m.places());
    ASSERT_TRUE(m.score(QString(), true));
    EXPECT_EQ(everything(), first);
}

TEST_F(TeamTotalsRunTest, ProgressAfterSourcesFoldingAndRanking)
{
    QList<TeamTotalsStage> stages;
    const auto note = [&stages](TeamTotalsStage s) { stages << s; };
    ASSERT_TRUE(CalcTeamPlaces(m.meet.da(), QStringLiteral(" "), 0, nullptr, note));
    ASSERT_TRUE(CalcTeamScore(m.meet.da(), QString(), false, 0, nullptr, note));
    const QList<TeamTotalsStage> once{TeamTotalsStage::SourcesRead, TeamTotalsStage::Folded, TeamTotalsStage::Ranked};
    EXPECT_EQ(stages, once + once);
}

TEST_F(TeamTotalsRunTest, AFailedWriteLeavesTheTeamRowsAsTheyWere)
{
    ASSERT_TRUE(m.places());
    ASSERT_TRUE(m.score(QString(), true));
    const QStringList before = everything();
    // The second row refuses to be written: the first must not stay changed either.
    m.meet.exec({QStringLiteral("UPDATE tb_Team SET deScore = 50"),
                 QStringLiteral("CREATE TRIGGER refuse_team BEFORE UPDATE ON tb_Team WHEN NEW.tID = 1002"
                                " BEGIN SELECT RAISE(ABORT, 'refused by test'); END")});
    const QStringList stored = everything();
    QString error;
    EXPECT_FALSE(CalcTeamScore(m.meet.da(), QString(), true, 0, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("refused by test"))) << error.toStdString();
    EXPECT_EQ(everything(), stored);
    EXPECT_NE(stored, before);
    error.clear();
    EXPECT_FALSE(CalcTeamPlaces(m.meet.da(), QStringLiteral(" "), 0, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("refused by test"))) << error.toStdString();
    EXPECT_EQ(everything(), stored);
}

TEST_F(TeamTotalsRunTest, AnUnreadableSourceChangesNothing)
{
    const QStringList before = everything();
    m.meet.exec({QStringLiteral("ALTER TABLE tb_recordTJ RENAME TO tb_recordTJ_gone")});
    QString error;
    EXPECT_FALSE(CalcTeamScore(m.meet.da(), QString(), true, 0, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("读取破纪录"))) << error.toStdString();
    EXPECT_EQ(everything(), before);
}

} // namespace
