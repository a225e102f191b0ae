// The ranked results of the benchmarks' large meet, grown at a tiny size: every row placed as
// result entry places it, a second ranking finds nothing to change, and the team totals come out
// the same however often they are computed.
#include "largemeet.h"
#include "rankedresults.h"

#include "core/dataaccess.h"
#include "results/gradecheck.h"
#include "results/heatstore.h"
#include "results/recordcheck.h"
#include "results/rankkey.h"
#include "results/teamtotals.h"
#include "support/meetdbtestfiles.h"
#include "support/sqlrows.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RankedResultsTest : public testing::Test {
protected:
    // The tiny meet is built once for all the tests (it takes a few seconds); each test works on
    // a copy of its own.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QString path = s_dir->filePath(QStringLiteral("ranked.db"));
        QString error;
        if (largemeet::buildLargeMeetDatabase(path, QStringLiteral("ranked"), largemeet::benchOptions(3, true), &error))
            s_meet = new QString(path);
        else
            s_error = new QString(error);
    }
    static void TearDownTestSuite()
    {
        delete s_meet;
        delete s_error;
        delete s_dir;
        s_meet = s_error = nullptr;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_meet) << (s_error ? s_error->toStdString() : std::string());
        m_path = m_dir.filePath(QStringLiteral("copy.db"));
        ASSERT_TRUE(QFile::copy(*s_meet, m_path));
    }
    QStringList rows(const QString &sql)
    {
        QStringList out;
        withDatabase(m_path, [&](const QSqlDatabase &db) { out = sqlRows(db, sql); });
        return out;
    }
    int number(const QString &sql)
    {
        const QStringList r = rows(sql);
        return r.isEmpty() ? -1 : r.first().toInt();
    }
    template <typename Fn>
    void withMeet(Fn fn)
    {
        withDatabase(m_path, [&](const QSqlDatabase &db) {
            DataAccess da(db);
            fn(da);
        });
    }

    static QTemporaryDir *s_dir;
    static QString *s_meet;
    static QString *s_error;
    QTemporaryDir m_dir;
    QString m_path;
};
QTemporaryDir *RankedResultsTest::s_dir = nullptr;
QString *RankedResultsTest::s_meet = nullptr;
QString *RankedResultsTest::s_error = nullptr;

// The rows of a heat or round that share a key.
const QString kHeatRows = QStringLiteral("(SELECT count(*) FROM tb_Result x WHERE x.gID = r.gID AND x.eventID = r.eventID "
                                         "AND x.roundID = r.roundID AND x.sgID = r.sgID)");
const QString kRoundRows = QStringLiteral("(SELECT count(*) FROM tb_Result x WHERE x.gID = r.gID AND x.eventID = r.eventID "
                                          "AND x.roundID = r.roundID)");

TEST_F(RankedResultsTest, EveryRowIsPlacedOrCodedAsResultEntryLeavesIt)
{
    ASSERT_GT(number(QStringLiteral("SELECT count(*) FROM tb_Result")), 0);
    const QString broken[] = {
        // Every row has its sort field.
        QStringLiteral("SELECT athID FROM tb_Result WHERE IFNULL(pp, 0) <= 0"),
        // A place lies within its heat's rows (and an overall place within the round's).
        QStringLiteral("SELECT r.athID FROM tb_Result r WHERE r.pos BETWEEN 1 AND 899 AND r.pos > %1").arg(kHeatRows),
        QStringLiteral("SELECT r.athID FROM tb_Result r WHERE r.mpos BETWEEN 1 AND 899 AND r.mpos > %1").arg(kRoundRows),
        // A row with a status word and no result carries its code, in every place field.
        QStringLiteral("SELECT athID FROM tb_Result WHERE IFNULL(result, '') = '' AND remark = 'DNS' "
                       "AND (pos <> 700000 + sgID * 1000 + LO OR mpos <> pos OR pp <> pos)"),
        QStringLiteral("SELECT athID FROM tb_Result WHERE IFNULL(result, '') = '' AND remark = 'DQ' AND pp <> 500000 + sgID * 1000 + LO"),
        // A test entrant is never placed, scores nothing and advances nowhere.
        QStringLiteral("SELECT r.athID FROM tb_Result r JOIN tb_Ath a ON a.athID = r.athID WHERE a.name LIKE '%◆' "
                       "AND (r.pos BETWEEN 1 AND 199999 OR r.score <> 0 OR IFNULL(r.isQq, '') <> '')"),
        // A special recruit with a result sorts after the placed athletes.
        QStringLiteral("SELECT r.athID FROM tb_Result r JOIN tb_Ath a ON a.athID = r.athID WHERE a.name LIKE '%★' "
                       "AND IFNULL(r.result, '') <> '' AND r.pp NOT BETWEEN 100001 AND 199999"),
        // Points and grades go only to rows with a result.
        QStringLiteral("SELECT athID FROM tb_Result WHERE IFNULL(result, '') = '' AND (score <> 0 OR IFNULL(isDJ, '') <> '' "
                       "OR IFNULL(isJL, '') <> '')"),
        // Every heat of a ranked round is finished.
        QStringLiteral("SELECT sgID FROM tb_SG s WHERE IFNULL(state, '') <> 'CJ' AND EXISTS (SELECT 1 FROM tb_Result x "
                       "WHERE x.gID = s.gID AND x.eventID = s.eventID AND x.roundID = s.roundID)"),
    };
    for (const QString &sql : broken)
        EXPECT_EQ(rows(sql), QStringList()) << sql.toStdString();

    // What a real meet holds turns up in the tiny one too.
    const QString present[] = {
        QStringLiteral("SELECT count(*) FROM tb_Result WHERE remark IN ('DNS', 'DNF', 'DQ', 'NM', 'DNC')"),
        QStringLiteral("SELECT count(*) FROM tb_Result WHERE score > 0"),
        QStringLiteral("SELECT count(*) FROM tb_Result WHERE isQq IN ('Q', 'q')"),
        QStringLiteral("SELECT count(*) FROM tb_Result WHERE IFNULL(isDJ, '') <> ''"),
        QStringLiteral("SELECT count(*) FROM tb_Result WHERE IFNULL(isJL, '') <> ''"),
        QStringLiteral("SELECT count(*) FROM tb_Result WHERE Aff LIKE '%$%'"),
        QStringLiteral("SELECT count(*) FROM tb_Result r WHERE r.pos BETWEEN 1 AND 899 AND EXISTS (SELECT 1 FROM tb_Result x "
                       "WHERE x.gID = r.gID AND x.eventID = r.eventID AND x.roundID = r.roundID AND x.sgID = r.sgID "
                       "AND x.athID <> r.athID AND x.pos = r.pos)"),
        QStringLiteral("SELECT count(*) FROM tb_SG WHERE WH LIKE '+%' OR WH LIKE '-%'"),
        QStringLiteral("SELECT count(*) FROM tb_SG WHERE WH LIKE '%|%'"),
        QStringLiteral("SELECT count(*) FROM tb_Ath WHERE name LIKE '%★'"),
        QStringLiteral("SELECT count(*) FROM tb_Ath WHERE name LIKE '%◆'"),
    };
    for (const QString &sql : present)
        EXPECT_GT(number(sql), 0) << sql.toStdString();
}

// Each heat's places are a competition ranking of its keys (1, 2, 2, 4 …): an ordinary row's
// place is one more than the number of ordinary rows of its heat with a better key.
TEST_F(RankedResultsTest, EachHeatsPlacesAreACompetitionRankingOfItsKeys)
{
    withMeet([](DataAccess &da) {
        QString error;
        const std::optional<QList<largemeet::RankedView>> views = largemeet::rankedViews(da, &error);
        ASSERT_TRUE(views) << error.toStdString();
        HeatStore store(da);
        const bool special = store.readSpecialHandling();
        int checked = 0;
        for (const largemeet::RankedView &v : *views) {
            const RoundKey key{v.gID, v.eventID, v.roundID};
            const std::optional<RoundSettings> round = store.readRoundSettings(key, &error);
            ASSERT_TRUE(round) << error.toStdString();
            const HeatView view{v.sgID, ListFilter::Unfinished};
            const std::optional<HeatSheet> sheet = store.load(*round, view, special, &error);
            ASSERT_TRUE(sheet) << error.toStdString();
            const bool overall = view.allHeats() || round->gN == 1;
            for (const HeatRow &row : sheet->rows()) {
                if (row.rowClass != ClassOrdinary)
                    continue;
                int better = 0;
                for (const HeatRow &other : sheet->rows())
                    better += other.rowClass == ClassOrdinary && compareRankKeys(other.key, row.key) < 0;
                if (!view.allHeats())
                    EXPECT_EQ(row.pos, better + 1) << key.gerID() << " heat " << v.sgID << " athlete " << row.athID;
                if (overall)
                    EXPECT_EQ(row.mpos, better + 1) << key.gerID() << " view " << v.sgID << " athlete " << row.athID;
                // The last view of a round gives overall places, and they sort the rows.
                EXPECT_EQ(row.pp, row.mpos) << key.gerID() << " athlete " << row.athID;
                ++checked;
            }
        }
        EXPECT_GT(checked, 0);
    });
}

TEST_F(RankedResultsTest, ASecondRankingChangesNoRow)
{
    const QString everything = QStringLiteral("SELECT * FROM tb_Result ORDER BY gID, eventID, roundID, athID");
    const QStringList before = rows(everything);
    withMeet([](DataAccess &da) {
        largemeet::RankingTally tally;
        QString error;
        SqlBatch batch(da);
        ASSERT_TRUE(largemeet::rankWholeMeet(da, &tally, &error)) << error.toStdString();
        ASSERT_TRUE(batch.finish());
        EXPECT_GT(tally.views, tally.rounds);
        EXPECT_GT(tally.rows, 0);
    });
    // A heat shown alone sorts its rows by heat place and all heats together by overall place,
    // so the rows of a round with several heats are written on the way; none ends up changed.
    EXPECT_EQ(rows(everything), before);
}

// The pass reads the settings, grades and records of the whole meet once; what it finds for a
// view must be what the reads of that one view find in the ranked meet (whose records were
// broken on the way).
TEST_F(RankedResultsTest, WhatThePassReadsOnceIsWhatEachViewWouldRead)
{
    withMeet([](DataAccess &da) {
        QString error;
        const auto views = largemeet::rankedViews(da, &error);
        ASSERT_TRUE(views) << error.toStdString();
        HeatStore store(da);
        const auto rounds = store.readAllRoundSettings(&error);
        ASSERT_TRUE(rounds) << error.toStdString();
        const auto grades = GradeBook::read(da, &error);
        ASSERT_TRUE(grades) << error.toStdString();
        const auto records = RecordBook::read(da, &error);
        ASSERT_TRUE(records) << error.toStdString();
        const auto barsText = [](const QList<RecordBar> &bars) {
            QStringList out;
            for (const RecordBar &b : bars)
                out << QStringLiteral("%1 %2=%3 %4").arg(b.reID).arg(b.code, b.result).arg(b.countsMeet);
            return out;
        };
        int raised = 0;
        for (const largemeet::RankedView &v : *views) {
            const RoundKey key{v.gID, v.eventID, v.roundID};
            const auto settings = store.readRoundSettings(key, &error);
            ASSERT_TRUE(settings) << error.toStdString();
            ASSERT_TRUE(rounds->contains(key.gerID())) << key.gerID();
            EXPECT_EQ(rounds->value(key.gerID()).settingsText(), settings->settingsText()) << key.gerID();

            const auto loaded = LoadGrades(da, v.gID, v.eventID % 1000, &error);
            ASSERT_TRUE(loaded) << error.toStdString();
            QStringList expected, got;
            for (const GradeEntry &g : *loaded)
                expected << QStringLiteral("%1 %2 %3 %4").arg(g.djID).arg(g.code, g.threshold).arg(g.adds);
            for (const GradeEntry &g : grades->grades(v.gID, v.eventID % 1000))
                got << QStringLiteral("%1 %2 %3 %4").arg(g.djID).arg(g.code, g.threshold).arg(g.adds);
            EXPECT_EQ(got, expected) << key.gerID();

            const int sgID = v.sgID == 100 ? 0 : v.sgID;
            const auto bars = LoadRecords(da, *settings, sgID, &error);
            ASSERT_TRUE(bars) << error.toStdString();
            EXPECT_EQ(barsText(records->bars(*settings, sgID)), barsText(*bars)) << key.gerID() << " heat " << sgID;
            const auto standing = LoadRecords(da, *settings, -1000000, &error);
            if (standing && barsText(*standing) != barsText(*bars))
                ++raised;
        }
        // Records broken earlier in the meet did raise some bars.
        EXPECT_GT(raised, 0);
    });
}

TEST_F(RankedResultsTest, TheStatisticsPassGivesTheSameTeamRowsAgain)
{
    const QString teams = QStringLiteral("SELECT tID, psScore, reScore, djScore, dncScore, allScore, PossJL, Poss, pos FROM tb_Team "
                                         "ORDER BY tID");
    const auto pass = [&] {
        withMeet([](DataAccess &da) {
            QString error;
            EXPECT_TRUE(largemeet::statisticsPass(da, &error)) << error.toStdString();
        });
        return rows(teams);
    };
    const QStringList first = pass();
    EXPECT_EQ(pass(), first);
    // The figures are there to compare (the pass ends with the mixed athletes, who are few):
    // points, records, grades and deductions of every athlete.
    withMeet([](DataAccess &da) {
        QString error;
        EXPECT_TRUE(CalcTeamPlaces(da, QStringLiteral(" "), 0, &error) && CalcTeamScore(da, QString(), true, 0, &error))
            << error.toStdString();
    });
    EXPECT_GT(number(QStringLiteral("SELECT count(*) FROM tb_Team WHERE psScore > 0")), 0);
    EXPECT_GT(number(QStringLiteral("SELECT count(*) FROM tb_Team WHERE reScore > 0")), 0);
    EXPECT_GT(number(QStringLiteral("SELECT count(*) FROM tb_Team WHERE djScore > 0")), 0);
    EXPECT_GT(number(QStringLiteral("SELECT count(*) FROM tb_Team WHERE dncScore < 0")), 0);
    EXPECT_GT(number(QStringLiteral("SELECT count(*) FROM tb_recordTJ")), 0);
}

} // namespace
