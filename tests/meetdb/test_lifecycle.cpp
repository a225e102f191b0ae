// Lifecycle flags of a meet on a small fixture: the online-backup flag, whether the meet has
// begun (with the clock passed in), and the tidy-up of catalogue-group rows.
#include "support/meetdbtest.h"

#include "core/dataaccess.h"
#include "meetdb/lifecycle.h"

class LifecycleTest : public MeetDbTest {
protected:
    void SetUp() override
    {
        MeetDbTest::SetUp();
        m_da.setDatabase(db());
    }
    QStringList flagRows() { return rows("SELECT Type, Name, vval FROM tb_sys WHERE Type = 'Finish'"); }

    DataAccess m_da;
};

// --- The online-backup flag -------------------------------------------------------------------

struct FlagCase {
    const char *label;
    QString user;
    QStringList before;   // Finish rows as "Name|vval"
    QString value;
    QString result;
    QStringList after;    // Finish rows as "Type|Name|vval"
};

class FinishFlagTest : public LifecycleTest, public testing::WithParamInterface<FlagCase> {};

TEST_P(FinishFlagTest, ReadsAndWritesTheRow)
{
    for (const QString &row : GetParam().before) {
        const QStringList f = row.split('|');
        exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('Finish', '%1', '%2')").arg(f[0], f[1])});
    }
    EXPECT_EQ(FinishBackUpFlag(m_da, GetParam().user, GetParam().value), GetParam().result);
    EXPECT_EQ(flagRows(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, FinishFlagTest,
    testing::Values(
        FlagCase{"WithoutAccountNothingIsTouched", "", {}, "1", "2", {}},
        FlagCase{"WithoutAccountAStoredFlagStays", "", {"BackUp|0"}, "1", "2", {"Finish|BackUp|0"}},
        FlagCase{"MissingRowIsCreatedWithZero", "579", {}, "", "0", {"Finish|BackUp|0"}},
        FlagCase{"MissingRowIsCreatedWithTheValue", "579", {}, "1", "1", {"Finish|BackUp|1"}},
        FlagCase{"ReadingLeavesTheValue", "579", {"BackUp|1"}, "", "1", {"Finish|BackUp|1"}},
        // Found whatever the case of its Name.
        FlagCase{"RowFoundWithoutRegardToCase", "579", {"Backup|1"}, "0", "0", {"Finish|Backup|0"}}),
    [](const testing::TestParamInfo<FlagCase> &info) { return info.param.label; });

TEST_F(LifecycleTest, FlagIsEmptyWhenTheSettingsCannotBeRead)
{
    exec({"DROP TABLE tb_sys"});
    EXPECT_EQ(FinishBackUpFlag(m_da, "579"), QString());
    EXPECT_EQ(FinishBackUpFlag(m_da, "579", "1"), QString());
}

// --- Whether the meet has begun -----------------------------------------------------------------

struct BegunCase {
    const char *label;
    const char *unitDay;   // nullptr: no unit 1
    QDateTime now;
    bool begun;
};

class GameBegunTest : public LifecycleTest, public testing::WithParamInterface<BegunCase> {};

TEST_P(GameBegunTest, ComparesNowWithTheDayOfTheFirstUnit)
{
    if (GetParam().unitDay)
        exec({QStringLiteral("INSERT INTO tb_GC (gcID, GameCell, gday) VALUES (1, '第一天上午', '%1')")
                  .arg(QString::fromUtf8(GetParam().unitDay))});
    exec({"INSERT INTO tb_GC (gcID, GameCell, gday) VALUES (2, '第一天下午', '2030-01-01')"});
    EXPECT_EQ(CheckGameBegun(m_da, GetParam().now), GetParam().begun);
}

INSTANTIATE_TEST_SUITE_P(
    Days, GameBegunTest,
    testing::Values(
        BegunCase{"DayBefore", "2025-03-18", QDateTime(QDate(2025, 3, 17), QTime(23, 59, 59)), false},
        BegunCase{"MidnightOfTheDay", "2025-03-18", QDateTime(QDate(2025, 3, 18), QTime(0, 0, 0)), false},
        BegunCase{"FirstSecondOfTheDay", "2025-03-18", QDateTime(QDate(2025, 3, 18), QTime(0, 0, 1)), true},
        BegunCase{"DayWithTime", "2025-3-18 08:30", QDateTime(QDate(2025, 3, 18), QTime(7, 0)), true},
        // An unreadable day counts as a day long past.
        BegunCase{"UnreadableDay", "明天", QDateTime(QDate(2025, 3, 18), QTime(7, 0)), true},
        BegunCase{"NoFirstUnit", nullptr, QDateTime(QDate(2025, 3, 18), QTime(7, 0)), true}),
    [](const testing::TestParamInfo<BegunCase> &info) { return info.param.label; });

// --- Catalogue-group rows of deselected events -------------------------------------------------

TEST_F(LifecycleTest, PurgeKeepsSubEventsOfSelectedCombinedEventsOnly)
{
    fillSmallMeet();
    // 60 m (101) is deselected but a sub-event of the selected decathlon (410); 200 m (103) is
    // deselected and a sub-event only of the deselected pentathlon (411).
    exec({"INSERT INTO tb_evID (evID, sex, event, TF, RF, sel) VALUES (103, '男子', '200米', '径赛', '##.##', 0),"
          " (411, '男子', '五项全能', '全能', '####', 0)",
          "INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1103, 1, 103, 0), (1411, 1, 411, 0)",
          "INSERT INTO tb_comsubevent (evID, subevID, pos, roundname) VALUES (411, 103, 1, '1/1')",
          "INSERT INTO tb_Event (gID, eventID, sel, jfBS) VALUES (1, 1103, 0, 1)"});

    ASSERT_TRUE(PurgeJBevent(m_da));

    EXPECT_EQ(rows("SELECT eventID FROM tb_JBevent ORDER BY eventID"), QStringList({"1101", "1102", "1410"}));
    // The group events of a removed row follow it; those of the kept sub-event stay.
    EXPECT_EQ(count("tb_Event", "eventID = 1103"), 0);
    EXPECT_EQ(count("tb_Event", "eventID = 1101"), 1);
    EXPECT_EQ(count("tb_ER", "eventID = 1101"), 1);
}

TEST_F(LifecycleTest, PurgeAfterTheCombinedEventIsDeselectedRemovesItsSubEvents)
{
    fillSmallMeet();
    exec({"UPDATE tb_evID SET sel = 0 WHERE evID = 410"});
    ASSERT_TRUE(PurgeJBevent(m_da));
    EXPECT_EQ(rows("SELECT eventID FROM tb_JBevent ORDER BY eventID"), QStringList{"1102"});
    EXPECT_EQ(count("tb_Result", "eventID = 1101"), 0);
}
