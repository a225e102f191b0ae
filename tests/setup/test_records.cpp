// The records' rules and storage on a small meet: typed texts as stored, categories added,
// moved, deleted and renumbered with their records, and which categories a group may break.
#include "setup/records.h"
#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

// Every test starts with two groups and two catalogue events but no categories; those that need
// some call categories(), whose names and results carry the original position.
class RecordStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("乙组"));
        meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addCatalogueEvent(201, QStringLiteral("女子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
    }
    // Categories named after their level, each with a record in event 101 that names it.
    void categories(const QList<int> &levels)
    {
        // The first arg() fills every %1 and the second fills %2. Level 5 in third place gives
        // category 3 with name N3, code C3, level 5 and record R3, so after a move the row still
        // tells where it came from.
        for (int i = 0; i < levels.size(); ++i)
            meet.exec({QStringLiteral("INSERT INTO tb_record (reID, agID, name, code, jbID, jsRef, sel)"
                                      " VALUES (%1, 1, 'N%1', 'C%1', %2, 0, 1)").arg(i + 1).arg(levels[i]),
                       QStringLiteral("INSERT INTO tb_recordlist (reID, evID, result) VALUES (%1, 101, 'R%1')").arg(i + 1)});
    }
    // "reID|name|record" in reID order.
    QStringList stored()
    {
        // The left join keeps a category whose record went missing; it would show "<null>" instead
        // of disappearing from the list.
        return meet.rows(QStringLiteral("SELECT C.reID, C.name, L.result FROM tb_record C LEFT JOIN tb_recordlist L"
                                        " ON L.reID = C.reID AND L.evID = 101 ORDER BY C.reID"));
    }

    FixtureMeet meet;
};

// These functions are static and need no meet, so the tests run without the fixture.
TEST(RecordStoreTexts, TypedTextsTakeTheirStoredForm)
{
    struct Case {
        const char *what;
        QString got;
        QString expected;
    };
    // Blanks inside a field count as missing input: "11.1 " is filled up to 11.10, while a mask
    // with no digits is stored as empty text. An impossible month loses only the month, but an
    // impossible date such as 2023-02-29 is dropped whole.
    const QList<Case> cases = {
        {"a two-character holder gets two blanks", RecordStore::storedHolder(QStringLiteral(" 张 三")), QStringLiteral("张  三")},
        {"a longer holder loses its blanks", RecordStore::storedHolder(QStringLiteral("张 三 丰")), QStringLiteral("张三丰")},
        {"year and month", RecordStore::storedYearMonth(QStringLiteral("19年05月")), QStringLiteral("19年05月")},
        {"month 13 keeps the year", RecordStore::storedYearMonth(QStringLiteral("19年13月")), QStringLiteral("19年")},
        {"month 0 keeps the year", RecordStore::storedYearMonth(QStringLiteral("19年  月")), QStringLiteral("19年")},
        {"nothing typed", RecordStore::storedYearMonth(QStringLiteral("  年  月")), QString()},
        {"a result with blanks", RecordStore::storedResult(QStringLiteral("11.1 "), QStringLiteral("##.##")), QStringLiteral("11.10")},
        {"an empty result", RecordStore::storedResult(QStringLiteral("  .  "), QStringLiteral("##.##")), QString()},
        {"a code", RecordStore::cleanCode(QStringLiteral("s j 1|")), QStringLiteral("SJ1")},
        {"a name", RecordStore::cleanName(QStringLiteral("校 纪录　")), QStringLiteral("校纪录")},
        {"a date", RecordStore::storedDate(QStringLiteral("2024-2-29")), QStringLiteral("2024-02-29")},
        {"no date", RecordStore::storedDate(QStringLiteral("2023-02-29")), QString()},
        {"a bonus", QString::number(RecordStore::storedBonus(QStringLiteral("3_"))), QStringLiteral("3")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;

    // An untouched mask means no date and is not an error. A partly filled one, as in the fourth
    // check, is invalid.
    EXPECT_FALSE(RecordStore::isInvalidDate(QStringLiteral("    -  -  ")));
    EXPECT_FALSE(RecordStore::isInvalidDate(QStringLiteral("2024-02-29")));
    EXPECT_TRUE(RecordStore::isInvalidDate(QStringLiteral("2023-02-29")));
    EXPECT_TRUE(RecordStore::isInvalidDate(QStringLiteral("2024-  -01")));
    EXPECT_TRUE(RecordStore::isInvalidMonth(QStringLiteral("19年13月")));
    EXPECT_FALSE(RecordStore::isInvalidMonth(QStringLiteral("19年12月")));
}

TEST(RecordStoreTexts, TheScoringModeReadsOnlyItsFiveValues)
{
    // Only exact values count: "10" and "3" fall back to 0, as empty or unreadable text does.
    // fromMode and mode() must be inverse for the five values, or closing would store another mode
    // than the one read.
    for (const auto &[field, mode] : QList<std::pair<QString, int>>{
             {"0", 0}, {"1", 1}, {"2", 2}, {"11", 11}, {"12", 12}, {"3", 0}, {"", 0}, {"x", 0}, {"10", 0}}) {
        EXPECT_EQ(RecordScoring::modeOf(field), mode) << field.toStdString();
        EXPECT_EQ(RecordScoring::fromMode(mode).mode(), mode);
    }
    EXPECT_TRUE(RecordScoring::fromMode(0).doublePoints);
    EXPECT_TRUE(RecordScoring::fromMode(12).everyBreak && RecordScoring::fromMode(12).teamTwice);
}

TEST_F(RecordStoreTest, ANewCategoryTakesTheLevelBonusAndDateOfTheOneAbove)
{
    RecordStore store(meet.da());
    ASSERT_TRUE(store.load());
    // With no category above there is nothing to copy, so the level is 0. The second category
    // below takes level 4, bonus 3 and the date from the first.
    ASSERT_TRUE(store.addCategory(QStringLiteral("县纪录")));
    EXPECT_EQ(store.categories()[0].jbID, 0) << "the first category starts at the lowest level";
    ASSERT_TRUE(store.setLevel(1, 4));
    ASSERT_TRUE(store.setBonus(1, 3));
    ASSERT_TRUE(store.setDate(1, QStringLiteral("2024-05-01")));
    ASSERT_TRUE(store.addCategory(QStringLiteral("省纪录")));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT reID, name, jbID, addp, fDate, agID, jsRef, sel FROM tb_record WHERE reID = 2")),
              QStringList{QStringLiteral("2|省纪录|4|3|2024-05-01|1|0|1")});

    EXPECT_EQ(store.nameRefusal(2, QStringLiteral("县纪录")), QStringLiteral("纪录名称 县纪录 已经存在！"));
    EXPECT_EQ(store.nameRefusal(1, QStringLiteral("县纪录")), QString()) << "its own name";
    EXPECT_EQ(store.nameRefusal(1, QString()), QStringLiteral("【纪录名称】不能为空！"));
    // A reID of 0 is the line for adding. Empty text is no error there, whereas an existing
    // category may not lose its name.
    EXPECT_EQ(store.nameRefusal(0, QString()), QString()) << "nothing typed on the add line adds nothing";
    ASSERT_TRUE(store.setCode(1, QStringLiteral("XJ")));
    // Codes are compared without regard to case, so "xj" collides with the stored "XJ".
    EXPECT_EQ(store.codeRefusal(2, QStringLiteral("xj")), QStringLiteral("代码  xj 已经存在！"));
    EXPECT_TRUE(store.codeRefusal(2, QString()).startsWith(QStringLiteral("【代码 】不能为空！\r\n\r\n设置纪录代码")));
    // Only category 1 was given a code; a new category does not copy the code of the one above,
    // which would make a duplicate.
    EXPECT_EQ(store.firstWithoutCode(), 2);
}

TEST_F(RecordStoreTest, ClosingOrdersByLevelAndKeepsMovesInsideALevel)
{
    // county, county, national, county
    categories({2, 2, 5, 2});
    meet.exec({QStringLiteral("INSERT INTO tb_GR (gID, reID) VALUES (1, 3)")});
    RecordStore store(meet.da());
    ASSERT_TRUE(store.load());
    // The order goes from N1 N2 N3 N4 to N1 N3 N2 N4, then N3 N1 N2 N4, then N3 N2 N1 N4. Group
    // 1's choice follows N3 from 3 over 2 to 1.
    ASSERT_TRUE(store.swapWithNext(2));   // the national one above the second county one
    ASSERT_TRUE(store.swapWithNext(1));   // and above the first
    ASSERT_TRUE(store.swapWithNext(2));   // the two county ones swap
    EXPECT_EQ(stored(), (QStringList{"1|N3|R3", "2|N2|R2", "3|N1|R1", "4|N4|R4"}));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT reID FROM tb_GR")).toInt(), 1) << "the group's choice moves too";
    // No category may be left under id 255 once a swap is done.
    EXPECT_EQ(meet.count(QStringLiteral("tb_record"), QStringLiteral("reID = 255")), 0);

    // Closing sorts by level but keeps the order inside a level: N2, N1 and N4 stay as the
    // operator arranged them and N3 with level 5 goes last, taking the group's choice to 4. The
    // mode 12 is stored too, in a row that did not exist before.
    ASSERT_TRUE(store.close(12));
    EXPECT_EQ(stored(), (QStringList{"1|N2|R2", "2|N1|R1", "3|N4|R4", "4|N3|R3"}));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT reID FROM tb_GR")).toInt(), 4);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT Name FROM tb_sys WHERE Type = '号码'")).toString(), QStringLiteral("12||"));
}

TEST_F(RecordStoreTest, TheModeReplacesOnlyTheFirstFieldOfTheBibRow)
{
    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('号码', '1|0|2', '6')")});
    RecordStore store(meet.da());
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.readMode(), 1);
    ASSERT_TRUE(store.close(0));
    // The row reads Name "0|0|2" and vval 6. Only the first field went from 1 to 0; the others and
    // vval belong to other settings and must survive.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT Name, vval FROM tb_sys WHERE Type = '号码'")), QStringList{"0|0|2|6"});
    EXPECT_EQ(store.readMode(), 0);
}

TEST_F(RecordStoreTest, DeletingACategoryClosesTheGapWithTheRecordsOfTheOthers)
{
    categories({1, 1, 1, 1});
    // One choice names the category to be deleted and one a later category: the first must vanish
    // and the second must follow its category from 4 to 3.
    meet.exec({QStringLiteral("INSERT INTO tb_GR (gID, reID) VALUES (1, 2), (1, 4)")});
    RecordStore store(meet.da());
    ASSERT_TRUE(store.load());
    ASSERT_TRUE(store.deleteCategory(2));
    EXPECT_EQ(stored(), (QStringList{"1|N1|R1", "2|N3|R3", "3|N4|R4"}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT reID FROM tb_GR")), QStringList{"3"});
    EXPECT_EQ(meet.count(QStringLiteral("tb_recordlist")), 3);
    EXPECT_EQ(store.count(), 3);
    // The list in memory has closed up as well: index 1 now holds N3, matching reID 2 in the
    // table.
    EXPECT_EQ(store.categories()[1].name, QStringLiteral("N3"));
}

TEST_F(RecordStoreTest, LoadingFixesLevelsAndListingAddsTheCataloguesEvents)
{
    // Level 9 is out of range and becomes 1, in memory and in the table; level 3 is kept.
    categories({9, 3});
    RecordStore store(meet.da());
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.categories()[0].jbID, 1);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT jbID FROM tb_record WHERE reID = 1")).toInt(), 1);

    meet.exec({QStringLiteral("UPDATE tb_evID SET remark = '青少年' WHERE evID = 201")});
    // Category 2 has a record row for event 101 only. Listing it inserts an empty row for 201, so
    // that setRecordField below finds a row to update.
    const auto list = store.LoadRecordList(2);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ((*list)[0].result, QStringLiteral("R2"));
    // A remark on the catalogue event is shown in brackets after its name.
    EXPECT_EQ((*list)[1].event, QStringLiteral("跳远(青少年)"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_recordlist"), QStringLiteral("reID = 2")), 2);
    ASSERT_TRUE(store.LoadRecordList(2));
    EXPECT_EQ(meet.count(QStringLiteral("tb_recordlist"), QStringLiteral("reID = 2")), 2) << "a second listing adds nothing";

    ASSERT_TRUE(store.setRecordField(2, 201, RecordField::Holder, QStringLiteral("李  四")));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT athletic FROM tb_recordlist WHERE reID = 2 AND evID = 201")).toString(),
              QStringLiteral("李  四"));
}

TEST_F(RecordStoreTest, AGroupsBreakableCategoriesAndTheirMarks)
{
    categories({1, 1});
    meet.addGroupEvent(1, 1101);
    meet.addGroupEvent(2, 1101);
    meet.addRound(1, 1101, 1);
    meet.addRound(2, 1101, 1);
    const int t1 = meet.addTeam(1, 1, QStringLiteral("一中"));
    const int t2 = meet.addTeam(2, 1, QStringLiteral("二中"));
    meet.addAthlete(1, t1, QStringLiteral("甲"));
    meet.addAthlete(2, t1, QStringLiteral("乙"));
    meet.addAthlete(3, t2, QStringLiteral("丙"));
    // Results are marked with a category's code. C1 occurs in both groups, so counting or clearing
    // by code alone would also reach athlete 3 of group 2.
    meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, isJL) VALUES"
                              " (1, 1101, 1, 1, 'C1'), (1, 1101, 1, 2, 'C2'), (2, 1101, 1, 3, 'C1')")});
    RecordStore store(meet.da());
    ASSERT_TRUE(store.load());
    ASSERT_TRUE(store.allowCategory(1, 1));
    // Allowing the same category again succeeds and adds nothing; groupCategories still lists it
    // once.
    ASSERT_TRUE(store.allowCategory(1, 1));
    ASSERT_TRUE(store.allowCategory(1, 2));
    EXPECT_EQ(store.groupCategories(1), (QList<int>{1, 2}));
    EXPECT_EQ(store.markedResults(1, 1), 1);

    // The last argument decides about the marks already given: false leaves C2 on athlete 2, true
    // clears C1 from athlete 1, and only within the group named.
    ASSERT_TRUE(store.disallowCategory(1, 2, false));
    ASSERT_TRUE(store.disallowCategory(1, 1, true));
    EXPECT_EQ(store.groupCategories(1), QList<int>{});
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, isJL FROM tb_Result ORDER BY athID")),
              (QStringList{"1|", "2|C2", "3|C1"}));
}

} // namespace
