// Quick class creation's logic: class names, counts, prefixes and the creation itself on a
// grade with two sub-groups.
#include "core/settingsrows.h"
#include "entries/classteams.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <gtest/gtest.h>

namespace {

// Grade 初一 (1) with its sub-groups 初一男 (2) and 初一女 (3), and grade 初二 (4) without
// sub-groups. 初一 has 8 classes in every group, each with one athlete in 初一男 (athID 20 + j).
struct ClassMeet {
    // Must stay declared before classes, which is built from meet.da().
    FixtureMeet meet;
    ClassTeams classes{meet.da()};

    ClassMeet()
    {
        meet.addGroup(1, QStringLiteral("初一"));
        meet.addGroup(2, QStringLiteral("初一男"), 1);
        meet.addGroup(3, QStringLiteral("初一女"), 1);
        meet.addGroup(4, QStringLiteral("初二"));
        // Class j of group g gets the tID g * 1000 + j, which makes 24 rows in all. The full name
        // is filled in so that a creation can be seen to clear it.
        for (int g = 1; g <= 3; ++g)
            for (int j = 1; j <= 8; ++j)
                meet.addTeam(g, j, QStringLiteral("%1班").arg(j), QStringLiteral("全名"));
        for (int j = 1; j <= 8; ++j)
            meet.addAthlete(20 + j, 2000 + j, QStringLiteral("学生%1").arg(j));
        // A constructor cannot use ASSERT_TRUE, since that returns from the function; a failed
        // load is recorded here and the test runs on.
        EXPECT_TRUE(classes.load());
    }
    // "gID|tID|tName" of every class of a group.
    QStringList classesOf(int g)
    {
        // The group can be read from the thousands of the tID: 4001 is the first class of group 4.
        return meet.rows(QStringLiteral("SELECT tID, tName FROM tb_Team WHERE gID = %1 ORDER BY tID").arg(g));
    }
};

} // namespace

TEST(ClassName, FourStyles)
{
    // Styles 0 and 2 pad a single digit with a blank after it, and only 2 puts the prefix in
    // front. Style 1 writes digit by digit, so 10 is 一〇. Style 3 picks its brackets by the
    // prefix's width, a Chinese character counting two: 初一 and abcd are 4 wide and get full-width
    // brackets, 初一年 (6) and abcde (5) get narrow ones.
    const struct {
        int style;
        int j;
        const char *prefix;
        const char *name;
    } cases[] = {
        {0, 1, "初一", "1 班"},          {0, 10, "", "10班"},
        {1, 1, "", "一  班"},            {1, 9, "", "九  班"},
        {1, 10, "", "一〇班"},           {1, 12, "", "一二班"},
        {2, 1, "初一", "初一1 班"},      {2, 12, "初一", "初一12班"},
        {3, 1, "初一", "初一（1）"},     {3, 2, "初一", "初一（2）"},
        {3, 1, "初一年", "初一年(1)"},   {3, 1, "abcd", "abcd（1）"},
        {3, 1, "abcde", "abcde(1)"},
        {7, 3, "初一", "3 班"},          {-1, 3, "初一", "3 班"}, // other styles count as 0
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClassName(c.style, c.j, QString::fromUtf8(c.prefix)), QString::fromUtf8(c.name))
            << c.style << " " << c.j;
}

// Blanks around the number and leading zeros are accepted. Signs, fractions, exponents, Chinese
// numerals and empty text give no value, which differs from a valid 0.
TEST(ClassTeams, CountsAreWholeNumbersFromZeroTo999)
{
    const struct {
        const char *typed;
        std::optional<int> count;
    } cases[] = {
        {"8", 8}, {" 12 ", 12}, {"0", 0}, {"999", 999}, {"007", 7},
        {"8.5", std::nullopt}, {"1000", std::nullopt}, {"-1", std::nullopt}, {"", std::nullopt},
        {"八", std::nullopt}, {"1e2", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClassTeams::parseCount(QString::fromUtf8(c.typed)), c.count) << c.typed;
    // The hook records each message box instead of showing it and supplies the answers queued with
    // answer().
    MsgBoxHook boxes;
    ClassTeams::tellBadCount(QStringLiteral("8.5"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("0～999")));
}

TEST(ClassTeams, OpeningReadsTheGradesAndTheStyle)
{
    ClassMeet m;
    // Only the two top-level groups are grades; sub-groups are not listed. Later calls take the
    // position in this list, not the gID: position 1 is 初二 with gID 4.
    ASSERT_EQ(m.classes.grades().size(), 2);
    EXPECT_EQ(m.classes.grades()[0].gName, QStringLiteral("初一"));
    EXPECT_EQ(m.classes.grades()[0].count, 8);
    EXPECT_EQ(m.classes.grades()[1].count, 0);
    EXPECT_EQ(m.classes.style(), 0);
    const SysRowKey key = SysRowKey::of(QStringLiteral("CreTeam"), QStringLiteral("Style"));
    EXPECT_EQ(SettingsRows(m.meet.da()).read(key), "0");
    EXPECT_EQ(m.classes.preview(0), QStringLiteral("1 班、2 班..."));

    // A stored style beyond 3 counts as 0; a chosen one is stored.
    ASSERT_TRUE(SettingsRows(m.meet.da()).write(key, QStringLiteral("5")));
    ASSERT_TRUE(m.classes.load());
    EXPECT_EQ(m.classes.style(), 0);
    ASSERT_TRUE(m.classes.setStyle(3));
    EXPECT_EQ(SettingsRows(m.meet.da()).read(key), "3");
    EXPECT_EQ(m.classes.preview(0), QStringLiteral("（1）、（2）..."));
}

TEST(ClassTeams, APrefixIsCleanedAndStoredAtOnce)
{
    ClassMeet m;
    // Quotes and blanks go, a double hyphen shrinks to one, and the semicolon stays.
    const QString prefix = ClassTeams::cleanPrefix(QStringLiteral(" 初'一 年级\"; --"));
    EXPECT_EQ(prefix, QStringLiteral("初一年级;-"));
    ASSERT_TRUE(m.classes.setPrefix(0, prefix));
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT PreStr FROM tb_Group WHERE gID = 1")), QStringList{prefix});
    // Whatever reaches the store is bound, never part of the statement.
    ASSERT_TRUE(m.classes.setPrefix(1, QStringLiteral("a'b")));
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT PreStr FROM tb_Group WHERE gID = 4")), QStringList{QStringLiteral("a'b")});
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Group")), 4);
}

TEST(ClassTeams, CreatingNamesEveryClassOfEveryGroupOfTheGrade)
{
    ClassMeet m;
    MsgBoxHook boxes;
    ASSERT_TRUE(m.classes.setStyle(3));
    ASSERT_TRUE(m.classes.setPrefix(1, QStringLiteral("初二")));
    // Only sets the wanted number; the classes are written by create().
    m.classes.setCount(1, 2);
    ASSERT_TRUE(m.classes.create());
    // Nothing went: no question.
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(m.classesOf(4), (QStringList{QStringLiteral("4001|初二（1）"), QStringLiteral("4002|初二（2）")}));
    // 初一 has no prefix: its eight classes are renamed in every group and keep their ids.
    EXPECT_EQ(m.classesOf(3).size(), 8);
    // Style 3 without a prefix gives the bare （8）, and the tID 2008 is the one its athlete refers
    // to.
    EXPECT_EQ(m.classesOf(2)[7], QStringLiteral("2008|（8）"));
    // Classes have no full names.
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Team"), QStringLiteral("tAName <> ''")), 0);
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Ath")), 8);
}

TEST(ClassTeams, FewerClassesAreAskedTwiceAndThenGoInEveryGroup)
{
    ClassMeet m;
    MsgBoxHook boxes;
    m.classes.setCount(0, 6);
    // One No must be enough at either question, so both refusals are tried on the same meet. Each
    // pass must leave all 3 * 8 = 24 classes and the eight athletes.
    for (const QList<int> answers : {QList<int>{MsgNo}, QList<int>{MsgYes, MsgNo}}) {
        boxes.clear();
        for (const int a : answers)
            boxes.answer(a);
        EXPECT_FALSE(m.classes.create());
        EXPECT_EQ(m.meet.count(QStringLiteral("tb_Team")), 24);
        EXPECT_EQ(m.meet.count(QStringLiteral("tb_Ath")), 8);
    }
    // The boxes were cleared at the start of each pass, so these two come from the second, where
    // Yes was followed by No.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("初一：8 → 6 个班")));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("提示"));
    EXPECT_EQ(boxes.shown()[0].style, 292);
    EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("再次确认"));

    boxes.clear();
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    ASSERT_TRUE(m.classes.create());
    for (const int g : {1, 2, 3}) {
        QStringList six;
        // Style 0 is in force, hence the blank after the single digit; the ids 1 to 6 of each
        // group are unchanged.
        for (int j = 1; j <= 6; ++j)
            six << QStringLiteral("%1|%2 班").arg(g * 1000 + j).arg(j);
        EXPECT_EQ(m.classesOf(g), six) << g;
    }
    // Classes 7 and 8 took their athletes along; the others kept theirs.
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT athID FROM tb_Ath ORDER BY athID")),
              (QStringList{"21", "22", "23", "24", "25", "26"}));

    // A count of 0 removes every class of the grade.
    boxes.clear();
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    // 初二 never had classes, so taking the 18 left in 初一 and its sub-groups empties the table.
    m.classes.setCount(0, 0);
    ASSERT_TRUE(m.classes.create());
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Team")), 0);
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Ath")), 0);
}

TEST(ClassTeams, ACreationThatFailsIsShownAndChangesNothing)
{
    ClassMeet m;
    MsgBoxHook boxes;
    // Going from 8 to 10 classes needs the new id 3009 in 初一女, so the insert fails for one group
    // of a grade that spans three. Everything already done for the others has to be undone.
    m.meet.exec({QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tb_Team WHEN NEW.tID = 3009"
                                " BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    // Whole rows are compared, so a class renamed to style 1 or a cleared full name would show as
    // well as an added row.
    const QStringList before = m.meet.rows(QStringLiteral("SELECT * FROM tb_Team ORDER BY tID"));
    ASSERT_TRUE(m.classes.setStyle(1));
    m.classes.setCount(0, 10);
    m.classes.setCount(1, 3);
    EXPECT_FALSE(m.classes.create());
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT * FROM tb_Team ORDER BY tID")), before);
    // More classes need no confirmation, so the single box is the error message carrying the
    // database's own text.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].style, 16);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("快速创建参赛班级"));
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("refused")));
}
