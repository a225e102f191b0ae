// The team list's logic on a main group with two sub-groups (tests/entries/teammeet.h).
#include "core/settingsrows.h"
#include "entries/teamlist.h"
#include "support/msgboxhook.h"
#include "teammeet.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Expected prompts are compared character by character, so the blank line between their paragraphs
// has to be two CR LF pairs; a plain "\n" would not match.
const QString kBr2 = QStringLiteral("\r\n\r\n");

// Builds the rows that TeamMeet::family() should give when every named unit stands in all three
// groups of the family. The number is the position counted from 1, so the second name gives
// "2|name|1,2,3". A unit missing from one of the groups cannot be expressed this way; such rows
// are written out by hand.
QStringList familyOf(std::initializer_list<const char *> names)
{
    QStringList out;
    int n = 0;
    for (const char *name : names)
        out << QStringLiteral("%1|%2|1,2,3").arg(++n).arg(QString::fromUtf8(name));
    return out;
}

} // namespace

TEST(TeamList, GroupZeroIsCreatedWhenMissingAndNeverListed)
{
    FixtureMeet meet;
    AppContext ctx;
    // The list is built before any group exists, so mainGroups() has to read the groups when it is
    // called and not when the list is constructed.
    TeamList list(meet.da(), ctx);
    meet.addGroup(2, QStringLiteral("乙组"));
    meet.addGroup(1, QStringLiteral("甲组"));
    meet.addGroup(3, QStringLiteral("甲组A"), 1);
    const auto groups = list.mainGroups();
    ASSERT_TRUE(groups);
    // Three groups were added, but 甲组A has group 1 as its parent and is left out, as is group 0.
    ASSERT_EQ(groups->size(), 2);
    // Group 2 was added before group 1, so the expected order follows gID and not the order of
    // insertion.
    EXPECT_EQ((*groups)[0].gName, QStringLiteral("甲组"));
    EXPECT_EQ((*groups)[1].gName, QStringLiteral("乙组"));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gID, gName, GgID FROM tb_Group WHERE gID = 0")),
              QStringList{QStringLiteral("0|分组|0")});
}

TEST(TeamList, LoadingClosesTheGapsOfTheWholeFamily)
{
    // A unit has the same number in every group: tID is gID * 1000 + number, so 1002, 2002 and
    // 3002 are one unit. load() may therefore renumber only when a number is free in the whole
    // family. While 2002 still exists, number 2 stays taken and 三  中 keeps number 3.
    TeamMeet m;
    // Unit 二  中 went from the main group and 甲组B only; 甲组A still holds it.
    m.meet.exec({QStringLiteral("DELETE FROM tb_Team WHERE tID IN (1002, 3002)")});
    ASSERT_TRUE(m.load());
    EXPECT_EQ(m.family(), (QStringList{QStringLiteral("1|一  中|1,2,3"), QStringLiteral("2|二  中|2"),
                                       QStringLiteral("3|三  中|1,2,3"), QStringLiteral("4|四  中|1,2,3")}));
    // A gap in every group of the family closes everywhere; the athletes stay with their unit.
    m.meet.exec({QStringLiteral("DELETE FROM tb_Team WHERE tID % 1000 = 2 AND gID IN (1, 2, 3)")});
    // With 2002 gone as well, number 2 is free: 三  中 moves from 3 to 2 and 四  中 from 4 to 3 in all
    // three groups.
    ASSERT_TRUE(m.load());
    EXPECT_EQ(m.family(), familyOf({"一  中", "三  中", "四  中"}));
    EXPECT_EQ(m.list.count(), 3);
    // rows() counts from 0 and carries the main group's tID, so the second unit is now 1 * 1000 +
    // 2.
    EXPECT_EQ(m.list.rows()[1].tID, 1002);
    // Athlete 23 went from 2003 to 2002 together with 三  中. Athletes 22 and 32 of the deleted unit
    // must not turn up here, or they would appear under the unit that took over their number.
    EXPECT_EQ(m.athletes(), (QStringList{QStringLiteral("21|2001|一  中"), QStringLiteral("23|2002|三  中"),
                                         QStringLiteral("24|2003|四  中")}));
    // Another main group is left as it is.
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT tID FROM tb_Team WHERE gID = 4 ORDER BY tID")),
              (QStringList{"4001", "4002"}));
}

TEST(TeamList, TypedNamesAreCleanedAndPadded)
{
    // Blanks are put in only when the cleaned name has exactly two characters and at least one is
    // double-byte; the width of the first character decides how many. "a＋b" has three characters
    // and stays unpadded although its plus sign is now double-byte.
    const struct {
        const char *typed;
        const char *stored;
    } cases[] = {
        {"一中", "一  中"},        // two double-byte characters: two blanks
        {"A中", "A 中"},           // a single-byte first character: one
        {"中A", "中  A"},
        {"AB", "AB"},              // no double-byte character: as typed
        {" 实验_中学 ", "实验中学"}, // "_" and outer blanks go
        {"一\r\n中", "一  中"},     // line breaks go before the padding
        {"a+b", "a＋b"},           // "+" stays, full-width
        {"一'中\"", "一  中"},      // forbidden characters go
        {"\u202E中一", "中  一"},   // a direction override (from a file name) goes
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TeamList::shortNameOf(QString::fromUtf8(c.typed)), QString::fromUtf8(c.stored)) << c.typed;
    EXPECT_EQ(TeamList::cleanName(QStringLiteral(" 第一中学+实验 ")), QStringLiteral("第一中学＋实验"));

    TeamMeet m;
    ASSERT_TRUE(m.load());
    // The first argument is the row being named, or -1 for a unit about to be added. That row is
    // left out of the search for duplicates, so a unit may keep its own name. An empty result
    // means the name is accepted.
    EXPECT_EQ(m.list.shortNameRefusal(0, QString()), QStringLiteral("单位名称不能为空！"));
    EXPECT_EQ(m.list.shortNameRefusal(0, QStringLiteral("二  中")), QStringLiteral("单位【二  中】已经存在！"));
    EXPECT_EQ(m.list.shortNameRefusal(-1, QStringLiteral("一  中")), QStringLiteral("单位【一  中】已经存在！"));
    EXPECT_EQ(m.list.shortNameRefusal(1, QStringLiteral("二  中")), QString()); // its own name
    EXPECT_EQ(m.list.shortNameRefusal(-1, QStringLiteral("五  中")), QString());
}

TEST(TeamList, AddingNamingAndTheFullNameReachEveryGroupOfTheFamily)
{
    TeamMeet m;
    MsgBoxHook boxes;
    ASSERT_TRUE(m.load());
    ASSERT_TRUE(m.list.addUnit(QStringLiteral("五  中")));
    // The new unit takes number 5, the next after the four existing ones, in groups 1, 2 and 3.
    // 4001 is 乙组's own 五  中, which was there before: a namesake in another main group is no
    // obstacle.
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT tID FROM tb_Team WHERE tName = '五  中' ORDER BY tID")),
              (QStringList{"1005", "2005", "3005", "4001"}));
    EXPECT_EQ(m.list.count(), 5);

    // Row 1 is the unit with number 2, so the query below looks for tID % 1000 = 2. The bound gID
    // < 4 keeps out 4002, which has the same number in the other main group.
    ASSERT_TRUE(m.list.renameUnit(1, QStringLiteral("实验中学")));
    ASSERT_TRUE(m.list.setFullName(1, QStringLiteral("市实验中学")));
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT gID, tName, tAName FROM tb_Team WHERE tID % 1000 = 2 AND gID < 4"
                                         " ORDER BY gID")),
              (QStringList{QStringLiteral("1|实验中学|市实验中学"), QStringLiteral("2|实验中学|市实验中学"),
                           QStringLiteral("3|实验中学|市实验中学")}));
    EXPECT_EQ(m.list.rows()[1].tAName, QStringLiteral("市实验中学"));
    // An emptied full name is emptied everywhere.
    ASSERT_TRUE(m.list.setFullName(1, QString()));
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Team"), QStringLiteral("tAName <> ''")), 1); // 五  中 of 乙组
    // The athletes stayed with the unit.
    EXPECT_EQ(m.athletes()[1], QStringLiteral("22|2002|实验中学"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(TeamList, RenamingFollowsTheRowWhenTwoUnitsShareAName)
{
    TeamMeet m;
    // An older import left 四  中 under the name of 三  中 in every group.
    m.meet.exec({QStringLiteral("UPDATE tb_Team SET tName = '三  中' WHERE tID % 1000 = 4 AND gID < 4")});
    ASSERT_TRUE(m.load());
    // Row 3 is number 4. Finding the sub-groups' rows by the old name 三  中 would rename number 3
    // as well and leave two units called 四  中; the number tells them apart.
    ASSERT_TRUE(m.list.renameUnit(3, QStringLiteral("四  中")));
    EXPECT_EQ(m.family(), familyOf({"一  中", "二  中", "三  中", "四  中"}));
}

TEST(TeamList, MovingSwapsTwoUnitsInEveryGroupAndTheAthletesFollow)
{
    struct Case {
        int index;
        bool up;
        std::initializer_list<const char *> order;
    };
    const Case cases[] = {
        {2, true, {"一  中", "三  中", "二  中", "四  中"}},
        {0, false, {"二  中", "一  中", "三  中", "四  中"}},
        {3, true, {"一  中", "二  中", "四  中", "三  中"}},
    };
    // A fresh meet for each case, so that every move starts from the original order.
    for (const Case &c : cases) {
        TeamMeet m;
        MsgBoxHook boxes;
        ASSERT_TRUE(m.load());
        EXPECT_TRUE(m.list.moveUnit(c.index, c.up));
        EXPECT_EQ(m.family(), familyOf(c.order)) << c.index;
        // Each athlete is still in the unit of its name.
        for (const QString &row : m.athletes()) {
            // The row is "athID|tID|unit name", the name being that of the unit the athlete's tID
            // now points to. If a move swapped the units but not the athletes' tID, this name
            // would be the wrong one.
            const QStringList f = row.split(QLatin1Char('|'));
            const int athID = f[0].toInt();
            // Athletes 21 to 24 belong to units 1 to 4 in that order, so 23 gives unitNames()[2].
            // Athlete 32 is a second one of 二  中, in 甲组B, and falls outside that sequence.
            const QString unit = athID == 32 ? QStringLiteral("二  中") : TeamMeet::unitNames()[athID - 21];
            EXPECT_EQ(f[2], unit) << row.toStdString();
        }
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
    // Nothing to swap with beyond the ends.
    TeamMeet m;
    ASSERT_TRUE(m.load());
    EXPECT_FALSE(m.list.moveUnit(0, true));
    EXPECT_FALSE(m.list.moveUnit(3, false));
}

TEST(TeamList, DeletingAUnitClosesTheGapEverywhere)
{
    TeamMeet m;
    MsgBoxHook boxes;
    ASSERT_TRUE(m.load());
    // Answers are queued before the call, because the box is answered while deleteUnit() is still
    // running.
    boxes.answer(MsgNo);
    EXPECT_FALSE(m.list.deleteUnit(1));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("确定删除代表队【二  中】吗？"));
    EXPECT_EQ(boxes.shown()[0].style, 292);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("操作提示"));
    EXPECT_EQ(m.list.count(), 4);

    boxes.answer(MsgYes);
    EXPECT_TRUE(m.list.deleteUnit(1));
    EXPECT_EQ(m.family(), familyOf({"一  中", "三  中", "四  中"}));
    EXPECT_EQ(m.athletes(), (QStringList{QStringLiteral("21|2001|一  中"), QStringLiteral("23|2002|三  中"),
                                         QStringLiteral("24|2003|四  中")}));
    // Of the five entries, the two of athletes 22 and 32 went with the unit.
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Sign")), 3);
    EXPECT_EQ(m.list.count(), 3);
}

TEST(TeamList, AUnitWhoseAthletesAreGroupedInAnyGroupOfTheFamilyIsKept)
{
    // 二  中's only grouped athlete stands in 甲组B; its main-group row has none.
    for (const char *isFZ : {"Y", "N"}) {
        TeamMeet m;
        MsgBoxHook boxes;
        // The flag given to the round is what decides: "Y" marks it as grouped, "N" as not yet
        // grouped. The result row is the same in both runs.
        m.meet.addRound(3, m.event, 0, 1, 0, QString::fromUtf8(isFZ));
        // Heat 1, lane 1 for athlete 32; the refusal below has to show both as 第1组第1道.
        m.meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO) VALUES (3, %1, 0, 32, 1, 1)")
                         .arg(m.event)});
        ASSERT_TRUE(m.load());
        // The Yes is queued in both runs. With "Y" the single box shown is the refusal, so the
        // check for grouped athletes comes before the question whether to delete.
        boxes.answer(MsgYes);
        const bool deleted = m.list.deleteUnit(1);
        if (QString::fromUtf8(isFZ) == QStringLiteral("Y")) {
            EXPECT_FALSE(deleted);
            ASSERT_EQ(boxes.shown().size(), 1);
            // The rows that hold it back are named, one a line.
            EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("该单位的运动员报名参加的项目已经完成分组！") + kBr2
                                                           + QStringLiteral("             不能删除单位！") + kBr2
                                                           + QStringLiteral("乙队员（32） 甲组B 男子100米")))
                << boxes.shown()[0].prompt.toStdString();
            EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("第1组第1道")));
            EXPECT_EQ(boxes.shown()[0].style, 64);
            EXPECT_EQ(m.family().size(), 4);
            EXPECT_EQ(m.meet.count(QStringLiteral("tb_Result")), 1);
        } else {
            // Rounds not yet grouped do not hold the unit back.
            EXPECT_TRUE(deleted);
            // The result row goes with the athlete; left behind, it would point to an athID that
            // no longer exists.
            EXPECT_EQ(m.meet.count(QStringLiteral("tb_Result")), 0);
        }
    }
}

TEST(TeamList, CopyingReplacesTheFamilysUnitsAfterTwoQuestions)
{
    TeamMeet m;
    MsgBoxHook boxes;
    ASSERT_TRUE(m.load());
    // Group 4 holds two units, 五  中 and 六  中, and belongs to another main group.
    const TeamListGroup source{4, QStringLiteral("乙组")};
    // No at the first question, then No at the second: nothing happens.
    for (const QList<int> answers : {QList<int>{MsgNo}, QList<int>{MsgYes, MsgNo}}) {
        boxes.clear();
        for (const int a : answers)
            boxes.answer(a);
        EXPECT_FALSE(m.list.copyFrom(source));
        EXPECT_EQ(boxes.shown().size(), answers.size());
        EXPECT_EQ(m.family().size(), 4);
        EXPECT_EQ(m.meet.count(QStringLiteral("tb_Ath")), 5);
    }
    // The boxes still shown are those of the last refused run (Yes, then No), so both questions
    // can be read here; they must be checked before the next clear().
    EXPECT_EQ(boxes.shown()[0].prompt,
              QStringLiteral("甲组已经有 4 个单位存在！") + kBr2
                  + QStringLiteral("若继续从“乙组”复制单位，将清除“甲组”中原有的单位及运动员。") + kBr2
                  + QStringLiteral("继续复制单位吗？"));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("提示"));
    EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("再次确认"));
    EXPECT_TRUE(boxes.shown()[1].prompt.contains(QStringLiteral("5 名运动员")));

    boxes.clear();
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    EXPECT_TRUE(m.list.copyFrom(source));
    EXPECT_EQ(m.family(), familyOf({"五  中", "六  中"}));
    // DISTINCT over the three groups gives a single row only if the full name was copied
    // identically into all of them.
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT DISTINCT tAName FROM tb_Team WHERE tID % 1000 = 1 AND gID < 4")),
              QStringList{QStringLiteral("第五中学")});
    // The copy brings units but no athletes, and those of the replaced units are gone.
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Ath")), 0);

    // Units without athletes are replaced after the first question alone.
    boxes.clear();
    boxes.answer(MsgYes);
    EXPECT_TRUE(m.list.copyFrom(source));
    EXPECT_EQ(boxes.shown().size(), 1);
}

// Each case lets the database refuse one write to 甲组B and expects the whole action to be taken
// back. When deleting, closing the gap gives 四  中's row 3004 the number 3003, which is refused;
// when copying, 3002 is the second copied unit.
TEST(TeamList, AFailedMoveDeleteOrCopyLeavesNothingHalfDone)
{
    struct Case {
        const char *what;
        const char *trigger; // refuses one row's write half-way through
        QList<int> answers;
        std::function<bool(TeamList &)> act;
        const char *title;
    };
    const Case cases[] = {
        {"move", "BEFORE UPDATE OF tID ON tb_Team WHEN NEW.tID = 3003", {},
         [](TeamList &l) { return l.moveUnit(1, false); }, "提示"},
        {"delete", "BEFORE UPDATE OF tID ON tb_Team WHEN NEW.tID = 3003", {MsgYes},
         [](TeamList &l) { return l.deleteUnit(1); }, "删除单位失败！"},
        {"copy", "BEFORE INSERT ON tb_Team WHEN NEW.tID = 3002", {MsgYes, MsgYes},
         [](TeamList &l) { return l.copyFrom({4, QStringLiteral("乙组")}); }, "单位复制失败！"},
    };
    for (const Case &c : cases) {
        TeamMeet m;
        MsgBoxHook boxes;
        ASSERT_TRUE(m.load());
        // RAISE(ABORT) undoes only the statement that failed. What earlier statements of the same
        // action changed stays until the transaction is rolled back, so the comparisons below fail
        // if that rollback is missing.
        m.meet.exec({QStringLiteral("CREATE TRIGGER refuse ") + QString::fromUtf8(c.trigger)
                     + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused'); END")});
        // Taken after load(), which may renumber units itself, so that any difference found later
        // comes from the action alone.
        const QStringList teams = m.meet.rows(QStringLiteral("SELECT * FROM tb_Team ORDER BY tID"));
        const QStringList athletes = m.athletes();
        for (const int a : c.answers)
            boxes.answer(a);
        EXPECT_FALSE(c.act(m.list)) << c.what;
        EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT * FROM tb_Team ORDER BY tID")), teams) << c.what;
        EXPECT_EQ(m.athletes(), athletes) << c.what;
        EXPECT_EQ(m.meet.count(QStringLiteral("tb_Sign")), 5) << c.what;
        // The questions that were answered plus one error box. Moving asks nothing, so it shows
        // just the error.
        ASSERT_EQ(boxes.shown().size(), c.answers.size() + 1) << c.what;
        EXPECT_EQ(boxes.shown().last().title, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(boxes.shown().last().style, 16) << c.what;
        // The list shows the meet as it is.
        EXPECT_EQ(m.list.count(), 4) << c.what;
    }
}

TEST(TeamList, PastedLinesBecomeUnitsOfTheWholeFamily)
{
    TeamMeet m;
    MsgBoxHook boxes;
    ASSERT_TRUE(m.load());
    // Fields are separated by tabs. Of two fields the shorter becomes the short name and the
    // longer the full name, whichever comes first.
    const QString text = QStringLiteral("五中\t第五中学\r\n"                  // short, then full
                                        "市第六中学\t六中\r\n"                // full, then short
                                        "\r\n"                                // empty lines are skipped
                                        "一 中\r\n"                           // 一  中 is there (blanks ignored)
                                        "七中\n"                              // a lone line break too
                                        "A中\r\n"                            // two characters: two blanks
                                        "第八中学附属实验学校初中部\r\n"      // cut at 16 bytes
                                        "五中\r\n"                            // pasted twice: the second is left over
                                        "a\tb\tc");                           // three fields: the first is the name
    const PastedTeams pasted = m.list.pasteTeams(text);
    // Eight lines hold text; 一 中 and the second 五中 are refused, which leaves six. The refused
    // names are reported as pasted, without padding.
    EXPECT_EQ(pasted.added, 6);
    EXPECT_EQ(pasted.leftOver, (QStringList{QStringLiteral("一 中"), QStringLiteral("五中")}));
    // The added units take numbers 5 to 10. A中 gets two blanks here, while shortNameOf() gives it
    // one. 第八中学附属实验 is eight double-byte characters, exactly 16 bytes, and what was cut off is not
    // kept as a full name. Of "a\tb\tc" the second and third fields are dropped.
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT tID % 1000, tName, tAName FROM tb_Team WHERE gID = 3 AND tID % 1000 > 4"
                                         " ORDER BY tID")),
              (QStringList{QStringLiteral("5|五  中|第五中学"), QStringLiteral("6|六  中|市第六中学"),
                           QStringLiteral("7|七  中|"), QStringLiteral("8|A  中|"), QStringLiteral("9|第八中学附属实验|"),
                           QStringLiteral("10|a|")}));
    // Four old and six new units in three groups: 3 * 10 = 30.
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Team"), QStringLiteral("gID IN (1, 2, 3)")), 30);

    TeamList::tellPasted(pasted);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("如下队未添加成功：") + kBr2 + QStringLiteral("一 中\r\n五中"));
    EXPECT_EQ(boxes.shown()[1].prompt, QStringLiteral("成功添加 6 个队！") + kBr2);
    EXPECT_EQ(boxes.shown()[1].style, 64);
}

TEST(TeamList, NoThousandthUnitIsAddedTypedOrPasted)
{
    FixtureMeet meet;
    AppContext ctx;
    MsgBoxHook boxes;
    meet.addGroup(1, QStringLiteral("甲组"));
    meet.addGroup(2, QStringLiteral("甲组A"), 1);
    // Numbers 1 to 998 in every group that tb_Group holds at this moment. A group 0 among them
    // would get 998 units too and upset the total checked below, so this runs before the list is
    // built.
    meet.exec({QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 998)"
                              " INSERT INTO tb_Team (tID, gID, tName) SELECT g.gID * 1000 + i, g.gID, 'U' || i"
                              " FROM n, tb_Group g")});
    TeamList list(meet.da(), ctx);
    ASSERT_TRUE(list.load(1));
    EXPECT_TRUE(list.canAdd());
    // Number 999 is the last that fits: a thousandth unit of group 1 would get 1 * 1000 + 1000 =
    // 2000, which lies in group 2's range. The first line is added and the other two are handed
    // back.
    const PastedTeams pasted = list.pasteTeams(QStringLiteral("最后\r\n多一个\r\n再多一个"));
    EXPECT_EQ(pasted.added, 1);
    EXPECT_EQ(pasted.leftOver, (QStringList{QStringLiteral("多一个"), QStringLiteral("再多一个")}));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Team")), 2 * 999);
    EXPECT_FALSE(list.canAdd());
    TeamList::tellFull();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("每个组别最多999个参赛单位！") + kBr2 + QStringLiteral("不能再添加比赛单位了。"));
}

TEST(TeamList, ClearingAllEntriesAsksTwiceAndThenAboutTheUnits)
{
    TeamMeet m;
    MsgBoxHook boxes;
    // Leaves a trace in each place the clearing has to reset: a grouped round, a heat with a
    // state, a workbook mark on the units and a nameless athlete with a negative number.
    m.meet.addRound(2, m.event, 0, 1, 0, QStringLiteral("Y"));
    m.meet.addHeat(2, m.event, 0, 1);
    m.meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ'"), QStringLiteral("UPDATE tb_Team SET ostMD5 = 'XLS1'"),
                 QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (-3, 1001, '', '男')")});
    ASSERT_TRUE(m.load());

    boxes.answer(MsgYes);
    boxes.answer(MsgNo);
    EXPECT_FALSE(m.list.clearAllEntries().entriesCleared);
    // The five athletes of the meet and the nameless one just added.
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Ath")), 6);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].prompt,
              QStringLiteral("将删除所有的运动员及所有报名信息！") + kBr2
                  + QStringLiteral("本功能用于清空上届运动会的信息，为新一届运动会作准备。") + kBr2
                  + QStringLiteral("项目定义、纪录设置、组别设置、项目设置等基本设置将保留。") + kBr2
                  + QStringLiteral("确定要“清空全部报名信息”吗？"));
    EXPECT_EQ(boxes.shown()[0].style, 292);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("提示"));
    EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("再次确定"));

    boxes.clear();
    // The first two answers clear the entries, the last two concern the units. The No at the very
    // end keeps the units but does not bring the entries back.
    for (const int a : {MsgYes, MsgYes, MsgYes, MsgNo})
        boxes.answer(a);
    const ClearedEntries cleared = m.list.clearAllEntries();
    EXPECT_TRUE(cleared.entriesCleared);
    EXPECT_FALSE(cleared.unitsDeleted);
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Ath")), 0);
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Sign")), 0);
    // The heat and the round stay as rows; only their state and their grouped flag are reset.
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT state FROM tb_SG")), QStringList{QString()});
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT isFZ FROM tb_ER")), QStringList{QStringLiteral("N")});
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Team"), QStringLiteral("ostMD5 <> ''")), 0);
    // Four units in each of the three groups of the family and two in 乙组: 3 * 4 + 2 = 14.
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Team")), 14);
    // The counter is kept both in the settings row and in the context, and both have to be reset
    // together.
    EXPECT_EQ(SettingsRows(m.meet.da()).read(SysRowKey::of(QStringLiteral("TMaID"), QStringLiteral("TMaID"))), "-1");
    EXPECT_EQ(m.ctx.NextTmpAthID, -1);
    ASSERT_EQ(boxes.shown().size(), 4);
    EXPECT_EQ(boxes.shown()[2].prompt, QStringLiteral("是否删除所有的参赛单位？"));
    EXPECT_EQ(boxes.shown()[3].title, QStringLiteral("再次确定"));

    boxes.clear();
    for (int i = 0; i < 4; ++i)
        boxes.answer(MsgYes);
    EXPECT_TRUE(m.list.clearAllEntries().unitsDeleted);
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Team")), 0);
}

TEST(TeamList, AClearingThatFailsIsShownAndChangesNothing)
{
    TeamMeet m;
    MsgBoxHook boxes;
    // The trigger fires per updated row, so without a round in tb_ER it would never refuse
    // anything.
    m.meet.addRound(2, m.event, 0, 1, 0, QStringLiteral("Y"));
    m.meet.exec({QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON tb_ER BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    ASSERT_TRUE(m.load());
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    const ClearedEntries cleared = m.list.clearAllEntries();
    EXPECT_FALSE(cleared.entriesCleared);
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Ath")), 5);
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Sign")), 5);
    // The counter keeps its earlier value and its settings row is still unwritten: neither may be
    // reset when the clearing is rolled back.
    EXPECT_EQ(m.ctx.NextTmpAthID, -7);
    EXPECT_EQ(SettingsRows(m.meet.da()).read(SysRowKey::of(QStringLiteral("TMaID"), QStringLiteral("TMaID"))), QString());
    // Two questions and the error. The questions about the units are not reached once clearing the
    // entries has failed.
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[2].style, 16);
    EXPECT_TRUE(boxes.shown()[2].prompt.contains(QStringLiteral("refused")));
}

TEST(TeamList, TheSchoolMeetModeIsASettingsRow)
{
    TeamMeet m;
    EXPECT_FALSE(m.list.schoolMode());
    ASSERT_TRUE(m.list.setSchoolMode(true));
    EXPECT_TRUE(m.list.schoolMode());
    // Read past the list, straight from the settings, to show that the mode is stored in the meet
    // and not merely remembered by the object.
    EXPECT_EQ(SettingsRows(m.meet.da()).read(SysRowKey::of(QStringLiteral("CreTeam"), QStringLiteral("MidPri"))), "1");
    ASSERT_TRUE(m.list.setSchoolMode(false));
    EXPECT_FALSE(m.list.schoolMode());
}
