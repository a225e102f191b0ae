/*
 * Checks BuildRecordStats against small meets that the tests build from scratch and read back with
 * SQL. buildRecordStatsMeet writes the categories, the ones the group may break and the marked
 * results; BuildRecordStats turns them into tb_recordTJ rows, and recordStatsRows lists those in a
 * fixed order. Categories are ranked by reID: a result marked with one category also counts for
 * the lower ones it beats. The tests cover which rows appear, what they carry, how the event's
 * direction changes the comparison, and that a failing run leaves tb_recordTJ and the running
 * records as they were.
 */
#include "meetdb/recordstats.h"
#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

struct StatsCategory {
    int reID;
    QString record;   // the standing record of the one event, "" for none
    // When set, each break becomes the record the next one must beat: after 11.40 breaks 11.50,
    // the following mark is judged against 11.40. Otherwise every mark is judged against the
    // standing record.
    bool moves = false;
};

struct StatsMark {
    // Code of the category the result is marked with, such as C3. An empty value or a code no
    // category has gives no rows.
    QString isJL;
    QString result;
    int gcID;          // competition unit: the order in time
};

// One event (evID 101) of group 1 with record categories coded "C<reID>", the categories
// group 1 may break, and one result per mark, each in its own round and unit.
void buildRecordStatsMeet(FixtureMeet &meet, const QString &TF, int bm, const QList<StatsCategory> &categories,
                          const QList<int> &breakable, const QList<StatsMark> &marks)
{
    meet.addGroup(1, QStringLiteral("甲组"));
    const int e = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("项目"), TF);
    // Needs no WHERE because the meet has this one event.
    meet.exec({QStringLiteral("UPDATE tb_evID SET bm = %1").arg(bm)});
    meet.addGroupEvent(1, e);
    const int team = meet.addTeam(1, 1, QStringLiteral("一中"));
    for (const StatsCategory &c : categories)
        meet.exec({QStringLiteral("INSERT INTO tb_record (reID, agID, name, code, jsRef, jbID, sel)"
                                  " VALUES (%1, 1, 'R%1', 'C%1', %2, 1, 1)").arg(c.reID).arg(c.moves ? 1 : 0),
                   QStringLiteral("INSERT INTO tb_recordlist (reID, evID, result) VALUES (%1, 101, '%2')")
                       .arg(c.reID).arg(c.record)});
    // Only these categories gain a row from a mark of a higher category. The marked category
    // itself need not be listed: C5 gets its row with only 2 and 3 here.
    for (int reID : breakable)
        meet.exec({QStringLiteral("INSERT INTO tb_GR (gID, reID) VALUES (1, %1)").arg(reID)});
    // Mark i gets athlete i + 1 and round i + 1. Both are written before the result because
    // tb_Result has relations to them.
    for (int i = 0; i < marks.size(); ++i) {
        meet.addAthlete(i + 1, team, QStringLiteral("选手%1").arg(i + 1));
        meet.addRound(1, e, i + 1, 1, marks[i].gcID);
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, result, pos, isJL)"
                                  " VALUES (1, %1, %2, %3, 1, '%4', 1, '%5')")
                       .arg(e).arg(i + 1).arg(i + 1).arg(marks[i].result, marks[i].isJL)});
    }
}

// Sorting by all three columns makes the list independent of the order of insertion, so a later
// 11.30 stands before an earlier 11.40.
QStringList recordStatsRows(FixtureMeet &meet)
{
    return meet.rows(QStringLiteral("SELECT reID, result, tmp_JL FROM tb_recordTJ ORDER BY reID, result, tmp_JL"));
}

struct RecordStatsCase {
    const char *what;
    QList<StatsCategory> categories;
    QList<int> breakable;
    QList<StatsMark> marks;
    // tmp_JL is A on the row of the marked category and the beaten record on a row added for a
    // lower one: 2|11.10|11.50 says that 11.10 beat the 11.50 of category 2.
    QStringList expected;   // reID|result|tmp_JL
};

TEST(RecordStats, MarksAddTheEarlierCategoriesTheyBeat)
{
    const QList<RecordStatsCase> cases = {
        {"a mark of category 5 beats the records of 3 and 2 the group may break",
         {{1, ""}, {2, "11.50"}, {3, "11.20"}, {4, ""}, {5, "11.15"}}, {2, 3},
         {{"C5", "11.10", 1}},
         {"2|11.10|11.50", "3|11.10|11.20", "5|11.10|A"}},
        {"equalling a lower record adds nothing for it",
         {{2, "11.40"}, {3, "11.40"}}, {2, 3},
         {{"C3", "11.40", 1}},
         {"3|11.40|A"}},
        {"a moving record: the second break is judged against the first",
         {{2, "11.50", true}, {3, "11.45"}}, {2, 3},
         {{"C3", "11.40", 1}, {"C3", "11.30", 2}},
         {"2|11.30|11.40", "2|11.40|11.50", "3|11.30|A", "3|11.40|A"}},
        {"a record that stands: both breaks carry it",
         {{2, "11.50"}, {3, "11.45"}}, {2, 3},
         {{"C3", "11.40", 1}, {"C3", "11.30", 2}},
         {"2|11.30|11.50", "2|11.40|11.50", "3|11.30|A", "3|11.40|A"}},
        {"a group without the lower category gets no row for it",
         {{1, "11.50"}, {2, "11.30"}}, {2},
         {{"C2", "11.20", 1}},
         {"2|11.20|A"}},
        {"results without a mark or with a mark of no category give nothing",
         {{1, "11.50"}, {2, "11.30"}}, {1, 2},
         {{"", "11.00", 1}, {"ZZ", "11.00", 2}},
         {}},
        // The later break is of the lower category; walked by category first it would be
        // judged before the earlier break and push the running record past it.
        {"breaks of two categories are walked in the order they were set",
         {{1, "11.60", true}, {2, "11.50"}, {3, "11.46"}}, {1, 2, 3},
         {{"C3", "11.45", 1}, {"C2", "11.40", 2}},
         {"1|11.40|11.45", "1|11.45|11.60", "2|11.40|A", "2|11.45|11.50", "3|11.45|A"}},
    };
    for (const RecordStatsCase &c : cases) {
        SCOPED_TRACE(c.what);
        FixtureMeet meet;
        ASSERT_TRUE(meet.isOpen());
        buildRecordStatsMeet(meet, QStringLiteral("径赛"), 0, c.categories, c.breakable, c.marks);
        QString error;
        ASSERT_TRUE(BuildRecordStats(meet.da(), &error)) << error.toStdString();
        EXPECT_EQ(recordStatsRows(meet), c.expected);
        // Derived data: a second run starts again from the standing records.
        ASSERT_TRUE(BuildRecordStats(meet.da()));
        EXPECT_EQ(recordStatsRows(meet), c.expected);
    }
}

// gctID packs three numbers: unit 3, timeID 4 and heat 2 give 3 * 10000 + 4 * 100 + 2 = 30402. The
// updates need no WHERE, as the meet has one round and one result.
TEST(RecordStats, MarkedRowsCarryTheirUnitSlotHeatAndPlace)
{
    FixtureMeet meet;
    ASSERT_TRUE(meet.isOpen());
    buildRecordStatsMeet(meet, QStringLiteral("径赛"), 0, {{1, "11.50"}}, {1}, {{"C1", "11.40", 3}});
    meet.exec({QStringLiteral("UPDATE tb_ER SET timeID = 4"), QStringLiteral("UPDATE tb_Result SET sgID = 2, pos = 5"),
               // a result stored in lower case still carries the code
               QStringLiteral("UPDATE tb_Result SET isJL = 'c1'")});
    ASSERT_TRUE(BuildRecordStats(meet.da()));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT reID, athID, gID, eventID, roundID, sgID, gctID, pos FROM tb_recordTJ")),
              QStringList{"1|1|1|1101|1|2|30402|5"});
}

TEST(RecordStats, TheEventsDirectionDecidesWhatBeatsARecord)
{
    struct DirectionCase {
        const char *TF;
        int bm;
        const char *result;
        bool breaks;
    };
    // The lower category's record is 07.50 in every case.
    const QList<DirectionCase> cases = {
        {"径赛", 0, "07.40", true},  {"径赛", 0, "07.60", false},
        {"径赛", 1, "07.60", true},  {"径赛", 1, "07.40", false},
        {"田赛", 0, "07.60", true},  {"田赛", 0, "07.40", false},
        {"田赛", 1, "07.40", true},  {"田赛", 1, "07.60", false},
    };
    for (const DirectionCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 bm=%2 %3").arg(QString::fromUtf8(c.TF)).arg(c.bm).arg(c.result).toStdString());
        FixtureMeet meet;
        ASSERT_TRUE(meet.isOpen());
        // The mark belongs to category 2, which has no record, so a row for category 1 depends on
        // the comparison with 07.50 alone.
        buildRecordStatsMeet(meet, QString::fromUtf8(c.TF), c.bm, {{1, "07.50"}, {2, ""}}, {1, 2},
                             {{"C2", QString::fromUtf8(c.result), 1}});
        ASSERT_TRUE(BuildRecordStats(meet.da()));
        EXPECT_EQ(meet.count(QStringLiteral("tb_recordTJ"), QStringLiteral("reID = 1")), c.breaks ? 1 : 0);
    }
}

TEST(RecordStats, RunningRecordsEndAtTheLastBreakAndAFailureKeepsTheTable)
{
    FixtureMeet meet;
    ASSERT_TRUE(meet.isOpen());
    buildRecordStatsMeet(meet, QStringLiteral("径赛"), 0, {{1, "11.50", true}, {2, "11.45"}}, {1, 2},
                         {{"C2", "11.40", 1}, {"C2", "11.30", 2}});
    ASSERT_TRUE(BuildRecordStats(meet.da()));
    // Category 1 moves from 11.50 to 11.40 to 11.30 and tmp_JL keeps the last value. Category 2
    // does not move, so it stays at 11.45 although both marks are its own.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT reID, tmp_JL FROM tb_recordlist ORDER BY reID")),
              (QStringList{"1|11.30", "2|11.45"}));
    const QStringList before = recordStatsRows(meet);

    // The trigger aborts rows whose gctID is 0. The marked rows have units 1 and 2 and so a gctID
    // of at least 10000; the run fails on a row added for category 1.
    meet.exec({QStringLiteral("UPDATE tb_recordlist SET tmp_JL = 'x'"),
               QStringLiteral("CREATE TRIGGER refuse_added BEFORE INSERT ON tb_recordTJ WHEN NEW.gctID = 0"
                              " BEGIN SELECT RAISE(ABORT, 'disk full'); END")});
    QString error;
    EXPECT_FALSE(BuildRecordStats(meet.da(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("disk full"))) << error.toStdString();
    EXPECT_EQ(recordStatsRows(meet), before);
    // Both x markers survive, so the running records are kept along with the rows.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT count(*) FROM tb_recordlist WHERE tmp_JL = 'x'")).toInt(), 2);
}

} // namespace
