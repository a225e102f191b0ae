// Base scores of the teams: reading every team of every group, the cell texts and the
// rounding to two decimals, and the all-or-nothing save.
#include "setup/basescores.h"
#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

TEST(BaseScores, ListsEveryTeamRowByGroupThenTeam)
{
    FixtureMeet meet;
    meet.addGroup(1, "甲组");
    meet.addGroup(2, "甲组A", 1);
    meet.addGroup(3, "乙组");
    meet.addTeam(3, 1, "三中");
    meet.addTeam(1, 2, "二中");
    meet.addTeam(1, 1, "一中");
    meet.addTeam(2, 1, "一中"); // the same unit in the sub-group
    meet.exec({"UPDATE tb_Team SET deScore = 2.5, mdeScore = -1, wdeScore = 0.25 WHERE tID = 1002"});

    const auto rows = BaseScores::LoadBaseScores(meet.da());
    ASSERT_TRUE(rows);
    QStringList listed;
    for (const TeamBaseScores &r : *rows)
        listed << QStringLiteral("%1 %2 %3").arg(r.gName, r.tName).arg(r.tID);
    EXPECT_EQ(listed, QStringList({"甲组 一中 1001", "甲组 二中 1002", "甲组A 一中 2001", "乙组 三中 3001"}));
    EXPECT_DOUBLE_EQ((*rows)[1].deScore, 2.5);
    EXPECT_DOUBLE_EQ((*rows)[1].mdeScore, -1);
    EXPECT_DOUBLE_EQ((*rows)[1].wdeScore, 0.25);
}

// A typed score: refused when it is no plain number; else shown in the column's format (two
// decimals at most, 0 empty), stored with two decimals, shown the same when the window opens.
TEST(BaseScores, CellTextsAndTheStoredValue)
{
    struct Case {
        const char *typed;
        const char *shownAfterEdit;  // nullptr: refused
        double stored;
    };
    const Case cases[] = {
        {"2.346", "2.35", 2.35},
        {"1.50", "1.5", 1.5},
        {"1.005", "1.01", 1.01}, // binary 1.005 lies below the half
        {"", "", 0},
        {" 7 ", "7", 7},
        {"-3.456", "-3.46", -3.46},
        {"-0.004", "", 0},
        {".5", "0.5", 0.5},
        {"abc", nullptr, 0},
        {"12分", nullptr, 0},
        {"1e2", nullptr, 0},
        {"1.2.3", nullptr, 0},
        {"--1", nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<double> value = BaseScores::typedScore(QString::fromUtf8(c.typed));
        ASSERT_EQ(value.has_value(), c.shownAfterEdit != nullptr);
        if (!value)
            continue;
        const QString shown = BaseScores::typedScoreText(*value);
        EXPECT_EQ(shown, QString::fromUtf8(c.shownAfterEdit));
        const double stored = BaseScores::storedScore(BaseScores::cellScore(shown));
        EXPECT_DOUBLE_EQ(stored, c.stored);
        EXPECT_EQ(BaseScores::shownScore(stored), shown);
    }
    EXPECT_TRUE(BaseScores::notAScoreText(QStringLiteral(" abc")).startsWith(QStringLiteral("“abc”不是数字！")));
}

TEST(BaseScores, SaveWritesEveryRowRoundedOrNothing)
{
    FixtureMeet meet;
    meet.addGroup(1, "甲组");
    const int a = meet.addTeam(1, 1, "一中");
    const int b = meet.addTeam(1, 2, "二中");
    meet.exec({"UPDATE tb_Team SET deScore = 9, mdeScore = 9, wdeScore = 9"});

    QString error;
    ASSERT_TRUE(BaseScores::SaveBaseScores(meet.da(), {{{}, {}, 2.346, 0, -1.5, 1, a}, {{}, {}, 0, 0.004, 7, 1, b}},
                                           &error))
        << error.toStdString();
    EXPECT_EQ(meet.rows("SELECT tID, deScore, mdeScore, wdeScore FROM tb_Team ORDER BY tID"),
              QStringList({"1001|2.35|0|-1.5", "1002|0|0|7"}));

    // The second row cannot be written: the first keeps its old values too.
    meet.exec({"CREATE TRIGGER refuse_b BEFORE UPDATE ON tb_Team WHEN OLD.tID = 1002"
               " BEGIN SELECT RAISE(ABORT, 'base score refused'); END"});
    EXPECT_FALSE(BaseScores::SaveBaseScores(meet.da(), {{{}, {}, 5, 5, 5, 1, a}, {{}, {}, 5, 5, 5, 1, b}}, &error));
    EXPECT_TRUE(error.contains("base score refused")) << error.toStdString();
    EXPECT_EQ(meet.rows("SELECT tID, deScore FROM tb_Team ORDER BY tID"), QStringList({"1001|2.35", "1002|0"}));
}

} // namespace
