// The counts before a meet: staff texts counted by sex; the people of a small family of groups
// written as the count chapter against a kept copy (tests/books/cases/counts/), with the spans
// the bib ranges then show; a count that fails; and the award counts of the order book's panel.
#include "books/teamcounts.h"

#include "core/appcontext.h"
#include "documents/markupwriter.h"
#include "entries/bibranges.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/sourcetree.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(CountStaffBySex, MenAndWomenOfAStaffText)
{
    struct Case {
        const char *staff;
        int men, women;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"张三", 1, 0},
        {"张三、李四(女)、王五(兼)", 1, 1},
        {"张三,李四，王五", 3, 0},
        {"张三（女）、李四（兼）", 2, 0},  // full-width parentheses mark nothing
        {"钱七(女教练)、孙八(兼女)", 0, 1}, // "兼" before "女"
        {"吴十(女)(兼)", 0, 0},            // the last remark counts
        {"周九(女", 1, 0},                 // not closed: no remark
        {"郑一(女)、、冯二、", 1, 1},        // doubled and trailing separators name nobody
    };
    for (const Case &c : cases)
        EXPECT_EQ(CountStaffBySex(QString::fromUtf8(c.staff)), (StaffBySex{c.men, c.women})) << c.staff;
}

class TeamCountsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        ctx.AthNoDigits = 3;
        ctx.BibClothDigits = 3;
        QFile input(sourceTreePath(QStringLiteral("tests/books/cases/counts/input.sql")));
        ASSERT_TRUE(input.open(QIODevice::ReadOnly));
        meet.execScript(QString::fromUtf8(input.readAll()));
    }
    // The chapter on each paper in a document of their own, or "" when the writer failed.
    QString chapters(const QStringList &papers, QString *error = nullptr)
    {
        QFile file(meet.folder() + QStringLiteral("/counts.xml"));
        MarkupWriter out(file);
        out.beginDocument({});
        for (const QString &paper : papers)
            if (!WriteCountChapter(out, meet.da(), ctx, paper, error))
                return {};
        const QString text = out.text();
        out.discard();
        return text;
    }

    FixtureMeet meet;
    AppContext ctx;
};

// Sub-group athletes on their own rows and on the main group's; a group without schools left
// out; blank zeros; the total row; the narrow columns of B5 after the wide ones of A4.
TEST_F(TeamCountsTest, TheChapterMatchesTheKeptCopy)
{
    QFile expected(sourceTreePath(QStringLiteral("tests/books/cases/counts/expected.xml")));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    QString error;
    const QString text = chapters({QStringLiteral("A4"), QStringLiteral("B5")}, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(text.toStdString(), QString::fromUtf8(expected.readAll()).toStdString());
}

// The counts stay in the team rows, and the range window shows the span of a unit that has no
// block of its own; a meet without bib numbers gives no span.
TEST_F(TeamCountsTest, TheCountsAndSpansStayForTheBibRanges)
{
    const auto people = CountTeamPeople(meet.da(), ctx);
    ASSERT_TRUE(people);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, Math, Wath, CodeArea FROM tb_Team ORDER BY tID")),
              (QStringList{"1001|3|1|150～301", "1002|0|0|", "2001|2|0|201～202", "3001|0|1|301～301"}));
    ASSERT_EQ(people->size(), 4);
    EXPECT_EQ(people->at(0).Leader, (StaffBySex{1, 1}));
    EXPECT_EQ(people->at(0).coacher, (StaffBySex{1, 1}));
    EXPECT_EQ(people->at(0).men(), 6);
    EXPECT_EQ(people->at(0).women(), 3);

    BibRanges ranges(meet.da());
    const auto units = ranges.LoadTeamRanges(0);
    ASSERT_TRUE(units);
    ASSERT_EQ(units->size(), 2);
    EXPECT_EQ(units->at(0).sHM, QStringLiteral("150"));
    EXPECT_EQ(units->at(0).eHM, QStringLiteral("301"));
    EXPECT_TRUE(units->at(1).sHM.isEmpty());

    ctx.BibClothDigits = 0;
    ASSERT_TRUE(CountTeamPeople(meet.da(), ctx));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT CodeArea FROM tb_Team WHERE tID = 1001")).toString(), QString());
}

// A count that cannot be stored leaves every row as it was, says so twice and writes nothing.
TEST_F(TeamCountsTest, AFailedCountLeavesTheChapterOut)
{
    meet.exec({QStringLiteral("UPDATE tb_Team SET Math = 7, CodeArea = 'x'"),
               QStringLiteral("CREATE TRIGGER count_fail BEFORE UPDATE OF CodeArea ON tb_Team WHEN NEW.tID = 3001"
                              " BEGIN SELECT RAISE(ABORT, 'injected'); END")});
    MsgBoxHook boxes;
    QString error;
    EXPECT_EQ(chapters({QStringLiteral("A4")}, &error), QString());
    EXPECT_TRUE(error.contains(QStringLiteral("injected"))) << error.toStdString();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("StatRSErr"));
    EXPECT_EQ(boxes.shown().at(1).title, QStringLiteral("InsertRSErr"));
    EXPECT_TRUE(boxes.shown().at(1).prompt.contains(QStringLiteral("injected")));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT DISTINCT Math, CodeArea FROM tb_Team")), (QStringList{"7|x"}));
}

// ---- The award counts ----------------------------------------------------------------------

// A final of one event of group 1.
struct AwardRound {
    int evID;
    const char *TF;
    int mltperson, RpT;
    int roundID, athN, CJ, gN;
};

struct AwardCase {
    const char *name;
    QList<AwardRound> rounds;
    bool medals;
    AwardCounts counts;
};

AwardCounts awardCounts(int individual, int team, int gold, int silver, int bronze, int certificates, QList<int> heats)
{
    return {individual, team, gold, silver, bronze, certificates, heats.value(0), heats.value(1), heats.value(2), heats.value(3)};
}

TEST(CountAwards, MedalsCertificatesAndHeats)
{
    const AwardCase cases[] = {
        {"relay of eight teams of four", {{301, "径赛", 1, 4, 6, 8, 8, 1}}, true, awardCounts(0, 1, 4, 4, 4, 20, {0, 1, 0, 0})},
        {"team of five, six places", {{302, "田赛", 1, 5, 6, 6, 8, 1}}, true, awardCounts(0, 1, 0, 0, 0, 6, {0, 0, 0, 1})},
        {"five athletes, eight places", {{101, "径赛", 0, 0, 6, 5, 8, 1}}, true, awardCounts(1, 0, 1, 1, 1, 2, {1, 0, 0, 0})},
        {"medals not given", {{101, "径赛", 0, 0, 6, 5, 8, 1}, {301, "径赛", 1, 4, 6, 8, 8, 1}}, false,
         awardCounts(1, 1, 0, 0, 0, 37, {1, 1, 0, 0})},
        {"team without members set", {{303, "田赛", 1, 0, 6, 2, 3, 1}}, true, awardCounts(0, 1, 1, 1, 0, 0, {0, 0, 0, 1})},
        {"heats and a combined total",
         {{101, "径赛", 0, 0, 0, 24, 0, 3}, {101, "径赛", 0, 0, 6, 8, 8, 1}, {410, "全能", 0, 0, 9, 6, 6, 1}},
         true, awardCounts(2, 0, 2, 2, 2, 8, {4, 0, 1, 0})},
        {"a final without athletes or heats", {{101, "径赛", 0, 0, 6, 0, 8, 0}, {102, "径赛", 0, 0, 6, 0, 8, 1}}, true,
         awardCounts(1, 0, 0, 0, 0, 0, {1, 0, 0, 0})},
    };
    for (const AwardCase &c : cases) {
        SCOPED_TRACE(c.name);
        FixtureMeet meet;
        meet.addGroup(1, QStringLiteral("甲组"));
        for (const AwardRound &r : c.rounds) {
            const int eventID = 1000 + r.evID;
            if (meet.count(QStringLiteral("tb_evID"), QStringLiteral("evID = %1").arg(r.evID)) == 0) {
                meet.addCatalogueEvent(r.evID, QStringLiteral("男子"), QStringLiteral("项目%1").arg(r.evID), QString::fromUtf8(r.TF));
                meet.addGroupEvent(1, eventID);
                meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = %1, RpT = %2 WHERE evID = %3").arg(r.mltperson).arg(r.RpT).arg(r.evID)});
            }
            meet.addRound(1, eventID, r.roundID, r.gN);
            meet.exec({QStringLiteral("UPDATE tb_ER SET athN = %1, CJ = %2 WHERE eventID = %3 AND roundID = %4")
                           .arg(r.athN).arg(r.CJ).arg(eventID).arg(r.roundID)});
        }
        QString error;
        const std::optional<AwardCounts> counts = CountAwards(meet.da(), c.medals, &error);
        ASSERT_TRUE(counts) << error.toStdString();
        EXPECT_EQ(*counts, c.counts) << "finals " << counts->individualFinals << '/' << counts->teamFinals << " medals "
                                     << counts->gold << '/' << counts->silver << '/' << counts->bronze << " certificates "
                                     << counts->certificates << " heats " << counts->trackIndividualHeats << '/'
                                     << counts->trackTeamHeats << '/' << counts->otherIndividualHeats << '/' << counts->otherTeamHeats;
    }
}

TEST(CountAwards, ThePanelRows)
{
    const QList<AwardCountRow> rows = awardCountRows(awardCounts(12, 3, 14, 14, 13, 40, {30, 4, 18, 1}), true);
    QStringList values;
    for (const AwardCountRow &r : rows)
        values << r.value;
    EXPECT_EQ(values, (QStringList{"12", "3", "√", "14/14/13", "√", "40", "30", "4", "18", "1"}));
    EXPECT_EQ(rows.at(3).label, QStringLiteral("金/银/铜 牌数"));
    EXPECT_EQ(awardCountRows(AwardCounts(), false).at(2).value, QString());
}

} // namespace
