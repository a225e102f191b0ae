/*
 * Exercises the checks that hold back parts of a meet's preparation, from the sign-up deadline and
 * test units to the order book. The tests fill a FixtureMeet with its helpers and raw SQL, run a
 * check on meet.da(), then look at the returned value, the boxes MsgBoxHook recorded and the rows
 * left behind. Answers are queued on the hook before the check that will ask for them. The sense
 * of the result varies: true from ChkSignDeadline, ChkTestTeams and ChkSignChanged means stop,
 * while true from ChkWebSignNames, ChkSignEnded, ChkGameDate and ChkGroupEvents means go on.
 */
#include "app/prechecks.h"
#include "core/md5.h"
#include "entries/signbookimport.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/signbookfill.h"
#include "support/tempappfolder.h"

#include <QDateTime>
#include <QDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Most prompts are compared as whole strings, so these two must match the checks' own line ends
// exactly: one break ends a list line, two set a paragraph apart.
const QString kBr = QStringLiteral("\r\n");
const QString kBr2 = QStringLiteral("\r\n\r\n");

// The text must follow the format to the second. Anything else makes fromString return an invalid
// QDateTime without an error, and a case would then test something other than the time it shows.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Plain INSERT of one settings row, so a test calls it once for a given type and name. The
// three-argument arg() fills the markers in one pass; a percent sign inside a value is not
// expanded again.
void setRow(FixtureMeet &meet, const QString &type, const QString &name, const QString &vval)
{
    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('%1', '%2', '%3')").arg(type, name, vval)});
}

// Main group 甲组 with its sub-group 甲组A, main group 乙组 alone, and the catalogue event
// 男子 100米, whose eventID it returns.
int twoFamilies(FixtureMeet &meet)
{
    // The third argument names the main group, so groups 1 and 2 form one family and group 3
    // another. No group event is added here: each caller decides which groups get the returned
    // event, since that is what its test varies.
    meet.addGroup(1, QStringLiteral("甲组"));
    meet.addGroup(2, QStringLiteral("甲组A"), 1);
    meet.addGroup(3, QStringLiteral("乙组"));
    return meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
}

// ---- Sign-up deadline ----------------------------------------------------------------------

struct DeadlineCase {
    const char *name;
    const char *deadline;   // DateBM, nullptr: no row
    const char *imported;   // BMLoad/LoadDate, nullptr: no row
    const char *now;
    const char *message;    // part of the box; nullptr: no box and False
};

// The table pins both ends of two ranges. The deadline day counts in full, so 2024-05-10 23:59:59
// is still before the deadline and 2024-05-11 00:00:00 is after it. The search for a later import
// then lasts fifteen days: on 2024-05-25 at 23:59 the old import of 2024-05-01 still stops the
// item, and at midnight on 2024-05-26 it no longer does.
TEST(SignDeadline, DayEdgesOfTheDeadlineAndOfTheImportWindow)
{
    const DeadlineCase cases[] = {
        {"last minute of the deadline day", "2024-05-10", "2024-05-11 08:00:00", "2024-05-10 23:59:59", "还没过"},
        {"midnight after it, imported after", "2024-05-10", "2024-05-11 00:00:00", "2024-05-11 00:00:00", nullptr},
        {"midnight after it, imported on the deadline day", "2024-05-10", "2024-05-10 23:59:59", "2024-05-11 00:00:00", "过了后"},
        {"never imported", "2024-05-10", nullptr, "2024-05-11 09:00:00", "过了后"},
        {"unreadable import time", "2024-05-10", "昨天", "2024-05-12 09:00:00", "过了后"},
        {"fifteenth day after the deadline still looks", "2024-05-10", "2024-05-01 10:00:00", "2024-05-25 23:59:00", "过了后"},
        {"sixteenth day no longer looks", "2024-05-10", "2024-05-01 10:00:00", "2024-05-26 00:00:00", nullptr},
        {"no deadline: only the units count", nullptr, nullptr, "2024-05-10 12:00:00", nullptr},
        {"a deadline that is no date counts as none", "五月十日", nullptr, "2024-05-10 12:00:00", nullptr},
    };
    for (const DeadlineCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh meet and hook for every case, so that neither a settings row nor a box of one
        // case reaches the next.
        FixtureMeet meet;
        MsgBoxHook boxes;
        meet.addGroup(1, QStringLiteral("甲组"));
        const int t = meet.addTeam(1, 1, QStringLiteral("一中"));
        // An athlete with a number makes the only unit count as signed up. The check of unsigned
        // units then has nothing to report, and any box must come from the dates.
        meet.addAthlete(5, t, QStringLiteral("张三"));
        // A null pointer leaves the row out altogether, which is a different case from a row whose
        // text is no date.
        if (c.deadline)
            setRow(meet, QStringLiteral("网络报名"), QStringLiteral("DateBM"), QString::fromUtf8(c.deadline));
        if (c.imported)
            setRow(meet, QStringLiteral("BMLoad"), QStringLiteral("LoadDate"), QString::fromUtf8(c.imported));
        // A result of true means the item is held back, and it must go together with a box; false
        // must come without one.
        EXPECT_EQ(ChkSignDeadline(meet.da(), QStringLiteral("赛前编排"), at(c.now)), c.message != nullptr);
        if (c.message) {
            // ASSERT rather than EXPECT, because the next lines index the first box and would read
            // past an empty list.
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_TRUE(boxes.shown()[0].prompt.contains(QString::fromUtf8(c.message))) << boxes.shown()[0].prompt.toStdString();
            EXPECT_EQ(boxes.shown()[0].style, 64);
            EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("提示"));
        } else {
            EXPECT_TRUE(boxes.shown().isEmpty());
        }
    }
}

// A sign-up made again mid-meet (for the second day's relays, say) gives a deadline to come: the
// heat window and the order book stay the meet's, once a round has run. Heats drawn and nothing
// run yet is still before the meet.
TEST(SignDeadline, AMeetInProgressIsPastTheGate)
{
    // The check runs on 2024-05-12 with a deadline of 2024-05-20 and one unit not signed up, so
    // the item would be held back by its date alone. A typed result or a heat state of BJ or CJ is
    // enough to lift that; a heat that merely exists is not.
    const struct {
        const char *name;
        const char *state;  // the heat's
        const char *result; // the row's
        bool gated;
    } cases[] = {
        {"heats drawn, nothing run", "", "", true},
        {"a result typed", "", "12.50", false},
        {"a heat delivered for review", "BJ", "", false},
        {"a heat finished", "CJ", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FixtureMeet meet;
        MsgBoxHook boxes;
        meet.addGroup(1, QStringLiteral("甲组"));
        const int e = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addGroupEvent(1, e);
        meet.addRound(1, e, 0);
        meet.addHeat(1, e, 0, 1);
        meet.addAthlete(5, meet.addTeam(1, 1, QStringLiteral("一中")), QStringLiteral("张三"));
        meet.addTeam(1, 2, QStringLiteral("二中")); // not signed up
        setRow(meet, QStringLiteral("网络报名"), QStringLiteral("DateBM"), QStringLiteral("2024-05-20"));
        meet.exec({QStringLiteral("UPDATE tb_SG SET state = '%1'").arg(QString::fromLatin1(c.state)),
                   QStringLiteral("INSERT INTO tb_Result (athID, gID, eventID, roundID, sgID, LO, result) VALUES (5, 1, %1, 0, 1, 4, '%2')")
                       .arg(e)
                       .arg(QString::fromLatin1(c.result))});
        // Both items are asked for in each case, which is why a gated case ends with two boxes and
        // an open one with none.
        for (const char *item : {"赛前编排", "秩序册"})
            EXPECT_EQ(ChkSignDeadline(meet.da(), QString::fromUtf8(item), at("2024-05-12 09:00:00")), c.gated) << item;
        EXPECT_EQ(boxes.shown().size(), c.gated ? 2 : 0);
    }
}

// The meet has no units, so only the two date messages can appear. The boxes pile up over both
// calls, hence last() instead of an index.
TEST(SignDeadline, MessagesNameTheItemAndRewriteAnUnreadableImportTime)
{
    FixtureMeet meet;
    MsgBoxHook boxes;
    setRow(meet, QStringLiteral("网络报名"), QStringLiteral("DateBM"), QStringLiteral("2024-05-10"));
    setRow(meet, QStringLiteral("BMLoad"), QStringLiteral("LoadDate"), QStringLiteral("坏"));
    EXPECT_TRUE(ChkSignDeadline(meet.da(), QStringLiteral("秩序册"), at("2024-05-09 10:00:00")));
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("【报名截止日期】还没过") + kBr2 + QStringLiteral("不能进入【秩序册】")
                                              + kBr2 + QStringLiteral("请先导入报名表并关闭报名系统"));
    EXPECT_TRUE(ChkSignDeadline(meet.da(), QStringLiteral("秩序册"), at("2024-05-11 10:00:00")));
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("【报名截止日期】过了后") + kBr2 + QStringLiteral("须再导入一下报名表")
                                              + kBr2 + QStringLiteral("确保系统里面各队是最终报名表") + kBr2
                                              + QStringLiteral("网络报名：在【网络报名管理】窗口中导入报名表；") + kBr
                                              + QStringLiteral("Excel报名表：在【关于系统】窗口中点击【导入Excel报名表】导入。"));
    // The unreadable text has been replaced by a date that parses and lies well before the
    // deadline. It still counts as no import after the deadline, so the rewrite does not open the
    // item.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'BMLoad'")),
              QStringList{QStringLiteral("2008-01-01 00:00:00")});
}

// A meet run from returned workbooks: once the deadline has passed, a workbook import opens the
// pre-meet items as the online sign-up's import does; a run that imports nothing does not.
TEST(SignDeadline, AWorkbookImportAfterTheDeadlineOpensThePreMeetItems)
{
    // Both runs go through the same steps and differ only in the name of the workbook file, so the
    // different outcome can only come from the refused import.
    for (const bool importsOne : {false, true}) {
        SCOPED_TRACE(importsOne);
        FixtureMeet meet;
        TempAppFolder app;
        AppContext ctx = app.context();
        MD5 md5;
        MsgBoxHook boxes;
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroupEvent(1, meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米")));
        // The name has two spaces inside, and the unit row, the fill and the file name all spell
        // it the same way.
        meet.addTeam(1, 1, QStringLiteral("一  中"));
        setRow(meet, QStringLiteral("网络报名"), QStringLiteral("DateBM"), QStringLiteral("2024-05-10"));
        const QDateTime now = at("2024-05-13 09:00:00");
        // The starting point: three days after the deadline and with no import recorded, the item
        // is held back. Without this line, the later result of false would not prove that the
        // import opened it.
        EXPECT_TRUE(ChkSignDeadline(meet.da(), QStringLiteral("赛前编排"), now));

        const QString folder = signBookFolder(app.path());
        ASSERT_TRUE(QDir().mkpath(folder));
        const SignBookFill fill =
            signBookFillOfOne(QStringLiteral("一  中"), QStringLiteral("男"), QStringLiteral("张三"), QStringLiteral("100米"));
        // A workbook that lists another group is refused: nothing is imported.
        const QString file = importsOne ? QStringLiteral("甲组_一  中_报名表.xlsx") : QStringLiteral("乙组_一  中_报名表.xlsx");
        // The layout is read from group 1 in both runs, also for the file whose name says 乙组.
        const auto source = readSignGridSource(meet.da(), 1);
        ASSERT_TRUE(source.has_value());
        QString error;
        ASSERT_TRUE(writeFilledSignBook(folder + QLatin1Char('/') + file, layoutSignBook(*source, {}), fill, &error))
            << error.toStdString();
        // The order matters: the folder is listed against the meet first, then the listed books
        // are selected, and the import works on that selection.
        const auto listed = SignBookMeet::load(meet.da());
        ASSERT_TRUE(listed.has_value());
        SignBookList list;
        ASSERT_TRUE(list.ListSignBooks(folder, *listed, md5));
        list.select(SignBookFilter::All, SignBookSelection::SelectAll);
        // The import's clock is fixed to the same moment as the check's, so the recorded LoadDate
        // can be compared to the second below.
        SignBookImport import(meet.da(), ctx, md5, folder);
        import.setClock([&] { return now; });
        const SignBookRun run = import.ImportSignBooks(list, SignBookFilter::All);
        EXPECT_EQ(run.imported, importsOne ? 1 : 0);
        EXPECT_EQ(signBookRunText(run).contains(QStringLiteral("导入完毕")), importsOne);

        // Drops the box of the first check, so the count below covers only the check made after
        // the import.
        boxes.clear();
        EXPECT_EQ(ChkSignDeadline(meet.da(), QStringLiteral("赛前编排"), now.addSecs(60)), !importsOne);
        EXPECT_EQ(boxes.shown().size(), importsOne ? 0 : 1);
        // A run that imports nothing must leave no import time at all; a row written there would
        // open the items although no unit's sign-up had changed.
        EXPECT_EQ(meet.rows(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'BMLoad'")),
                  importsOne ? QStringList{QStringLiteral("2024-05-13 09:00:00")} : QStringList{});
    }
}

// With no deadline row, only the units are looked at. Unsigned are 三中 in the family of 甲组, and 乙2
// to 乙6 in 乙组: 1 + 5 = 6. Five are listed, the dots stand for 乙6, and the total still says 6.
TEST(SignDeadline, ListsFiveUnsignedUnitsPerFamilyAndCountsTheRest)
{
    FixtureMeet meet;
    MsgBoxHook boxes;
    const int e = twoFamilies(meet);
    meet.addGroupEvent(2, e);
    // Signed up: an entry in the sub-group only, or an athlete with a number but no entry.
    meet.addTeam(1, 1, QStringLiteral("一中"));
    // The same unit has a row in the main group and one in the sub-group. The entry made on the
    // sub-group's row must count for the whole family, or 一中 would be listed under 甲组.
    const int sub = meet.addTeam(2, 1, QStringLiteral("一中"));
    meet.addAthlete(-3, sub, QString());
    meet.addEntry(-3, 2, e);
    meet.addAthlete(7, meet.addTeam(3, 1, QStringLiteral("二中")), QStringLiteral("李四"));
    // The test unit is never reported; six units are unsigned, one of them in two groups.
    meet.addTeam(1, 2, QStringLiteral("测试专用"));
    meet.addTeam(1, 3, QStringLiteral("三中"));
    // A second row of 三中 in the same family must add neither a line to the list nor one to the
    // total.
    meet.addTeam(2, 3, QStringLiteral("三中"));
    for (int n = 2; n <= 6; ++n)
        meet.addTeam(3, n, QStringLiteral("乙%1").arg(n));

    EXPECT_TRUE(ChkSignDeadline(meet.da(), QStringLiteral("赛前编排"), at("2024-05-10 12:00:00")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt,
              QStringLiteral("以下单位未报名：") + kBr + kBr + QStringLiteral("甲组\t三中") + kBr + QStringLiteral("乙组\t乙2") + kBr
                  + QStringLiteral("乙组\t乙3") + kBr + QStringLiteral("乙组\t乙4") + kBr + QStringLiteral("乙组\t乙5") + kBr
                  + QStringLiteral("......") + kBr2 + QStringLiteral("共 6 个单位未完成报名") + kBr2
                  + QStringLiteral("【报名管理】窗口中，导入/检查报名表，删除确实不参赛单位"));
}

// ---- Test units ----------------------------------------------------------------------------

// Every unit name of every family with the numbers its rows carry: one number per name when
// the family is consistent.
QStringList familyNumbers(FixtureMeet &meet)
{
    // A unit's tID is its group times 1000 plus its number, so the remainder is the number.
    // DISTINCT folds equal numbers of a family into one: 1003 and 2003 give "3", while 1003 and
    // 2002 would give both numbers joined by a comma. SQLite's default order goes by character
    // code, which puts 三中 before 二中 and 五中 before 四中 in the expected rows.
    return meet.rows(QStringLiteral(
        "SELECT G.GgID, T.tName, group_concat(DISTINCT T.tID % 1000) FROM tb_Team T"
        " INNER JOIN tb_Group G ON G.gID = T.gID GROUP BY G.GgID, T.tName ORDER BY G.GgID, T.tName"));
}

// Two families with gaps in different places, shared by the tests on removing test units. The
// renumbering has to treat a family as a whole, and this layout shows a mistake there, because
// group 2 has fewer units than its main group.
class TestTeams : public testing::Test {
protected:
    void SetUp() override
    {
        // Family 1: main group 1 and sub-group 2, which lacks the row of unit 3 (二中); the test
        // unit sits at number 2. Family 3: a gap at 2 and a test unit at 4.
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("乙组"));
        for (const int g : {1, 2}) {
            meet.addTeam(g, 1, QStringLiteral("一中"));
            meet.addTeam(g, 2, testTeamName());
            meet.addTeam(g, 4, QStringLiteral("三中"));
        }
        meet.addTeam(1, 3, QStringLiteral("二中"));
        meet.addTeam(3, 1, QStringLiteral("四中"));
        meet.addTeam(3, 3, QStringLiteral("五中"));
        meet.addTeam(3, 4, testTeamName());
        // 2004 is unit 4 of group 2, so this athlete has to move along when 三中 is renumbered. The
        // next one belongs to the test unit 2002 and has to go with it; both have an entry, so
        // tb_Sign can be checked too.
        meet.addAthlete(11, 2004, QStringLiteral("王五"));
        meet.addAthlete(12, 2002, QStringLiteral("测试"));
        const int e = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addGroupEvent(2, e);
        meet.addEntry(11, 2, e);
        meet.addEntry(12, 2, e);
    }

    FixtureMeet meet;
    MsgBoxHook boxes;
};

// Three groups hold the test unit, but the prompt names only the two main groups, since 甲组A is
// covered by 甲组. After No the result is true, which leaves the deletion to the user, and all three
// rows must still be there.
TEST_F(TestTeams, AskingListsTheMainGroupsAndNoKeepsEverything)
{
    boxes.answer(MsgNo);
    EXPECT_TRUE(ChkTestTeams(meet.da()));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt,
              QStringLiteral("以下组别内有【测试专用单】位：") + kBr2 + QStringLiteral("甲组") + kBr + QStringLiteral("乙组") + kBr
                  + kBr + QStringLiteral("必须把这些【测试专用】单位全部删除了，才能继续！") + kBr2
                  + QStringLiteral("点击【是】软件将自动删除，点击【否】进入【参赛单位】窗口手动删除。"));
    EXPECT_EQ(boxes.shown()[0].style, 36);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Team"), QStringLiteral("tName = '测试专用'")), 3);
}

// In family 1 the test unit leaves number 2 free, so 二中 goes from 3 to 2 and 三中 from 4 to 3. In
// family 3 the gap at 2 closes, so 五中 goes from 3 to 2.
TEST_F(TestTeams, YesRemovesThemEverywhereAndKeepsEveryFamilysNumbersEqual)
{
    boxes.answer(MsgYes);
    EXPECT_FALSE(ChkTestTeams(meet.da()));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Team"), QStringLiteral("tName = '测试专用'")), 0);
    // Renumbering group by group would give 三中 number 3 in the main group and 2 in the
    // sub-group that lacks 二中.
    EXPECT_EQ(familyNumbers(meet), (QStringList{
        QStringLiteral("1|一中|1"), QStringLiteral("1|三中|3"), QStringLiteral("1|二中|2"),
        QStringLiteral("3|五中|2"), QStringLiteral("3|四中|1")}));
    // Group 2 keeps a gap at 2002: it has no row for 二中, and 三中 must carry number 3 there as in
    // the main group.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID FROM tb_Team ORDER BY tID")),
              (QStringList{"1001", "1002", "1003", "2001", "2003", "3001", "3002"}));
    // Athletes follow their unit; the test unit's athlete and entry are gone with it.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, tID FROM tb_Ath")), QStringList{QStringLiteral("11|2003")});
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID FROM tb_Sign")), QStringList{QStringLiteral("11")});
    // Nothing left to ask.
    EXPECT_FALSE(ChkTestTeams(meet.da()));
    EXPECT_EQ(boxes.shown().size(), 1);
}

// Deleting and renumbering must succeed or fail together. The trigger stops 三中 of group 2 on its
// way from 2004 to 2003; if the deletion stayed, the test units would be gone and the family's
// numbers left half changed.
TEST_F(TestTeams, ARemovalThatCannotBeSavedChangesNothingAndOpensTheUnitsWindow)
{
    // A trigger refuses the renumbering half-way: the deletion must be undone with it.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF tID ON tb_Team WHEN NEW.tID = 2003"
                              " BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    const QStringList before = meet.rows(QStringLiteral("SELECT tID, tName FROM tb_Team ORDER BY tID"));
    boxes.answer(MsgYes);
    EXPECT_TRUE(ChkTestTeams(meet.da()));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, tName FROM tb_Team ORDER BY tID")), before);
    // The first box is the question, the second reports the failure. The result is true, as after
    // No, so the user is sent to the units window.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[1].prompt.contains(QStringLiteral("无法删除")));
    EXPECT_EQ(boxes.shown()[1].style, 16);
}

TEST(TestTeamsNone, NoTestUnitAsksNothing)
{
    FixtureMeet meet;
    MsgBoxHook boxes;
    meet.addGroup(1, QStringLiteral("甲组"));
    meet.addTeam(1, 1, QStringLiteral("一中"));
    EXPECT_FALSE(ChkTestTeams(meet.da()));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// ---- Names fit for the online sign-up ------------------------------------------------------

TEST(WebSignNames, LimitsAreInclusiveAndNamesAreCleanedAndWrittenBack)
{
    // A Chinese character counts as two, so a group name may have five of them and a unit name
    // eight. The data puts names on and past the units' limit, and hides a duplicate behind a tab.
    FixtureMeet meet;
    MsgBoxHook boxes;
    meet.addGroup(1, QStringLiteral("甲组小学男子"));              // 12 bytes: too long
    meet.addGroup(2, QStringLiteral("乙组\r\n男子A"), 2);         // 10 bytes once cleaned
    meet.addTeam(1, 1, QStringLiteral("  一二三四五六七八 "));     // 16 bytes once trimmed
    meet.addTeam(1, 2, QStringLiteral("一二三四五六七八九"));       // 18 bytes
    // Differs from the next unit only by the tab. The two become duplicates once cleaned, so the
    // cleaning has to come before the search for repeated names.
    meet.addTeam(2, 1, QStringLiteral("重\t复"));
    meet.addTeam(2, 2, QStringLiteral("重复"));
    EXPECT_FALSE(ChkWebSignNames(meet.da()));
    // The cleaned names are stored even though the check has just refused; only the names that
    // need a decision by the user are left as they were.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gName FROM tb_Group ORDER BY gID")),
              (QStringList{QStringLiteral("甲组小学男子"), QStringLiteral("乙组男子A")}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tName FROM tb_Team ORDER BY tID")),
              (QStringList{QStringLiteral("一二三四五六七八"), QStringLiteral("一二三四五六七八九"), QStringLiteral("重复"),
                           QStringLiteral("重复")}));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].style, 16);
    // All three kinds of trouble come in one box, each with its own list. Units are followed by
    // their group, already under its cleaned name.
    EXPECT_EQ(boxes.shown()[0].prompt,
              QStringLiteral("不能创建报名系统，原因如下：") + kBr2
                  + QStringLiteral("以下组别名称太长（不能超过10个字符或5个汉字）：") + kBr2 + QStringLiteral("甲组小学男子") + kBr
                  + kBr + QStringLiteral("请进入【组别设置】”窗口修改") + kBr2
                  + QStringLiteral("以下参赛单位名称太长（不能超过16个字符或8个汉字）：") + kBr2
                  + QStringLiteral("一二三四五六七八九（甲组小学男子）") + kBr + kBr + QStringLiteral("请进入【参赛单位】窗口修改") + kBr2
                  + QStringLiteral("以下参赛单位多次重复：") + kBr2 + QStringLiteral("重复（乙组男子A）") + kBr + kBr
                  + QStringLiteral("请进入【参赛单位】窗口修改") + kBr2 + QStringLiteral("以上提示操作后，再创建报名系统！"));

    // Once the names fit, the check agrees and says nothing.
    meet.exec({QStringLiteral("UPDATE tb_Group SET gName = '甲组' WHERE gID = 1"),
               QStringLiteral("DELETE FROM tb_Team WHERE tID IN (1002, 2002)")});
    boxes.clear();
    // Unit 1001 still has its eight characters, exactly 16, so this pass also proves that the
    // limit itself is allowed.
    EXPECT_TRUE(ChkWebSignNames(meet.da()));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// ---- Rounds --------------------------------------------------------------------------------

// n group events with rounds built for 10 athletes each, holding `entries` entries each.
void roundsFor(FixtureMeet &meet, int n, int entries)
{
    meet.addGroup(1, QStringLiteral("甲组"));
    const int t = meet.addTeam(1, 1, QStringLiteral("一中"));
    for (int a = 1; a <= entries; ++a)
        meet.addAthlete(a, t, QStringLiteral("运动员%1").arg(a));
    for (int i = 1; i <= n; ++i) {
        const int e = meet.addCatalogueEvent(100 + i, QStringLiteral("男子"), QStringLiteral("项目%1").arg(i));
        meet.addGroupEvent(1, e);
        meet.addRound(1, e, 0);
        // The round was built for 10 athletes whatever the entries are, so the share of entries
        // present is entries / 10: 8 gives 80 %, 7 gives 70 %.
        meet.exec({QStringLiteral("UPDATE tb_ER SET athN = 10 WHERE eventID = %1").arg(e)});
        for (int a = 1; a <= entries; ++a)
            meet.addEntry(a, 1, e);
    }
}

// One run of ChkSignEnded on a meet built by roundsFor. The answers are given in the order of the
// questions, and their number must match the boxes expected.
struct SignEndedCase {
    const char *name;
    int events;
    int entries;
    QList<int> answers;
    int boxes;
    bool result;
};

TEST(SignEnded, AsksTwiceOnlyWhenMostEventsLackTheirEntries)
{
    // Seven events are too few to judge by, even with no entries at all; eight are enough. At 8 of
    // 10 entries nothing is asked, at 7 of 10 the question comes. No to either question gives
    // false, and only Yes to both goes on.
    const SignEndedCase cases[] = {
        {"seven events never ask", 7, 0, {}, 0, true},
        {"eight events with their entries", 8, 8, {}, 0, true},
        {"exactly 70 % is not enough: No", 8, 7, {MsgNo}, 1, false},
        {"Yes, then No", 8, 0, {MsgYes, MsgNo}, 2, false},
        {"Yes twice", 8, 0, {MsgYes, MsgYes}, 2, true},
    };
    for (const SignEndedCase &c : cases) {
        SCOPED_TRACE(c.name);
        FixtureMeet meet;
        MsgBoxHook boxes;
        roundsFor(meet, c.events, c.entries);
        for (const int a : c.answers)
            boxes.answer(a);
        EXPECT_EQ(ChkSignEnded(meet.da()), c.result);
        ASSERT_EQ(boxes.shown().size(), c.boxes);
        if (c.boxes > 0) {
            EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("软件系统估计本届运动会报名未结束。")));
            EXPECT_EQ(boxes.shown()[0].style, 292);
            EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("提示"));
        }
        if (c.boxes > 1)
            EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("再次确认"));
    }
}

TEST(SignChanged, ComparesTheStoredCountWithAthletesOrTeamPlaceholders)
{
    FixtureMeet meet;
    MsgBoxHook boxes;
    meet.addGroup(1, QStringLiteral("甲组"));
    const int t = meet.addTeam(1, 1, QStringLiteral("一中"));
    const int run = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
    const int relay = meet.addCatalogueEvent(120, QStringLiteral("男子"), QStringLiteral("4×100米"));
    // This flag makes the relay a team event, for which the placeholder with the negative number
    // is counted instead of athletes.
    meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID = 120")});
    meet.addGroupEvent(1, run);
    meet.addGroupEvent(1, relay);
    meet.addAthlete(1, t, QStringLiteral("甲"));
    meet.addAthlete(2, t, QStringLiteral("乙"));
    meet.addAthlete(-1, t, QString());
    meet.addEntry(1, 1, run);
    meet.addEntry(2, 1, run);
    meet.addEntry(-1, 1, run);   // a placeholder does not count for an individual event
    meet.addEntry(-1, 1, relay);
    meet.addEntry(1, 1, relay);  // nor an athlete for a team event
    // The stored counts match what should be counted: athletes 1 and 2 for the run, the
    // placeholder for the relay. Counting every row of tb_Sign would give 3 and 2 and report a
    // change that never happened.
    meet.exec({QStringLiteral("UPDATE tb_Event SET csRS = 2 WHERE eventID = %1").arg(run),
               QStringLiteral("UPDATE tb_Event SET csRS = 1 WHERE eventID = %1").arg(relay)});
    EXPECT_FALSE(ChkSignChanged(meet.da()));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // An event that lost all its entries but still stores a count has changed.
    meet.exec({QStringLiteral("DELETE FROM tb_Sign WHERE eventID = %1").arg(relay)});
    EXPECT_TRUE(ChkSignChanged(meet.da()));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("某些项目报名人数发生变化，必须先完成【赛次设置】！"));
    // The relay now has 0 entries against a stored 1. The count has to start from the events,
    // because a search that started from the entries would never meet an event that has none left.
    EXPECT_EQ(changedEntryCount(meet.da()), QStringList{QStringLiteral("甲组 男子 4×100米")});
    // An unselected event is not looked at.
    meet.exec({QStringLiteral("UPDATE tb_Event SET sel = 0 WHERE eventID = %1").arg(relay)});
    EXPECT_FALSE(ChkSignChanged(meet.da()));
}

TEST(GameDate, NeedsACompetitionUnitAboveZero)
{
    FixtureMeet meet;
    MsgBoxHook boxes;
    // Unit 0 has a valid day and still does not count. The same day under unit 1 is enough below.
    meet.exec({QStringLiteral("INSERT INTO tb_GC (gcID, gday) VALUES (0, '2024-05-10')")});
    EXPECT_FALSE(ChkGameDate(meet.da()));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("可能：比赛日期设置不妥当！") + kBr2
                                           + QStringLiteral("请在 规程设置->基本规程 窗口设置比赛日期。"));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("比赛日期错误"));
    EXPECT_EQ(boxes.shown()[0].style, 16);
    meet.exec({QStringLiteral("INSERT INTO tb_GC (gcID, gday) VALUES (1, '2024-05-10')")});
    EXPECT_TRUE(ChkGameDate(meet.da()));
}

TEST(GroupEventsOfItem, NamesTheFirstGroupWithoutAnEvent)
{
    FixtureMeet meet;
    MsgBoxHook boxes;
    const int e = twoFamilies(meet);
    // The main group of a family with sub-groups needs no event of its own.
    meet.addGroupEvent(2, e);
    // The row exists but is not selected, and that counts as having no event. Setting sel to 1
    // further down is all it takes for the check to pass.
    meet.addGroupEvent(3, e, false);
    EXPECT_FALSE(ChkGroupEvents(meet.da(), QStringLiteral("赛前编排")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("乙组 无比赛项目！不能继续“赛前编排”。") + kBr2
                                           + QStringLiteral("请先进入“项目设置”中设置各组别的比赛项目。 "));
    meet.exec({QStringLiteral("UPDATE tb_Event SET sel = 1 WHERE gID = 3")});
    EXPECT_TRUE(ChkGroupEvents(meet.da(), QStringLiteral("赛前编排")));
}

// ---- Order book ----------------------------------------------------------------------------

// A meet ready for its order book: one event with heats and a final, both scheduled and
// grouped, its one entry counted, every athlete numbered. Returns the event.
int readyForOrderBook(FixtureMeet &meet)
{
    meet.addGroup(1, QStringLiteral("甲组"));
    const int e = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
    meet.addGroupEvent(1, e);
    meet.addAthlete(8, meet.addTeam(1, 1, QStringLiteral("一中")), QStringLiteral("甲"));
    meet.addEntry(8, 1, e);
    // The UPDATE has no WHERE because the meet has just this one event. Its stored count of 1
    // equals the single entry; any other value would make the order book check stop at the changed
    // entry counts.
    meet.exec({QStringLiteral("UPDATE tb_Event SET csRS = 1"), QStringLiteral("INSERT INTO tb_GC (gcID) VALUES (1)")});
    meet.addRound(1, e, 0, 2, 1, QStringLiteral("Y"));
    meet.addRound(1, e, 6, 1, 1, QStringLiteral("Y"));
    return e;
}

// A change made to a ready meet and the first obstacle ChkBeforeoBook must then report. The change
// gets the event's ID because some need it for new entries.
struct OrderBookCase {
    const char *name;
    std::function<void(FixtureMeet &, int e)> change;
    int BibClothDigits;
    const char *window;    // "" when the order book may be made
    const char *message;   // part of the first box, nullptr for none
    const char *title;
};

// Adds an athlete whose ID counts as not yet numbered. The stored count is raised to 2 along with
// the entry: with numbers switched off (0 digits) the check goes on to the counts and must find
// nothing there.
void unnumberedAthlete(FixtureMeet &m, int e)
{
    m.addAthlete(1000001, 1001, QStringLiteral("乙"));
    m.addEntry(1000001, 1, e);
    m.exec({QStringLiteral("UPDATE tb_Event SET csRS = 2")});
}

TEST(OrderBookCheck, TheFirstMissingPieceNamesItsWindow)
{
    // Turns a statement into a change that ignores the event ID. The lambda keeps only the
    // pointer, which holds because string literals live as long as the program; the statements
    // must stay plain ASCII for fromLatin1.
    const auto sql = [](const char *statement) {
        return [statement](FixtureMeet &m, int) { m.exec({QString::fromLatin1(statement)}); };
    };
    // Each case breaks one thing, so the window named is that of the broken step. A round of any
    // number needs a competition unit, but only round 0 has to be grouped, and the mark A counts
    // as not grouped just as N does.
    const OrderBookCase cases[] = {
        {"ready", [](FixtureMeet &, int) {}, 3, "", nullptr, nullptr},
        {"athlete without number", unnumberedAthlete, 3, "frmHM", "还有 1 名运动员未编排号码，不能生成秩序册！", "特别提示"},
        {"no numbers in this meet", unnumberedAthlete, 0, "", nullptr, nullptr},
        {"entry count changed", sql("UPDATE tb_Event SET csRS = 5"), 3, "frmSC", "某些项目报名人数发生变化", "提示"},
        {"round without unit", sql("UPDATE tb_ER SET gcID = 0 WHERE roundID = 6"), 3, "frmRC",
         "还有 1 个项目未安排日程", "特别提示"},
        {"first round not grouped", sql("UPDATE tb_ER SET isFZ = 'N' WHERE roundID = 0"), 3, "frmFZ",
         "还有 1 个项目的第一赛次没分组", "特别提示"},
        {"only a later round ungrouped", sql("UPDATE tb_ER SET isFZ = 'N' WHERE roundID = 6"), 3, "", nullptr, nullptr},
        {"scheduled round marked for regrouping", sql("UPDATE tb_ER SET isFZ = 'A' WHERE roundID = 0"), 3, "frmFZ",
         "第一赛次没分组", "特别提示"},
    };
    for (const OrderBookCase &c : cases) {
        SCOPED_TRACE(c.name);
        FixtureMeet meet;
        MsgBoxHook boxes;
        // readyForOrderBook runs first, as it is an argument of the call, so the change finds a
        // finished meet.
        c.change(meet, readyForOrderBook(meet));
        const OrderBookVerdict verdict = ChkBeforeoBook(meet.da(), c.BibClothDigits);
        EXPECT_EQ(verdict.proceed, QString::fromLatin1(c.window).isEmpty());
        EXPECT_EQ(verdict.window, QString::fromLatin1(c.window));
        if (!c.message) {
            EXPECT_TRUE(boxes.shown().isEmpty());
            continue;
        }
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.shown()[0].prompt.contains(QString::fromUtf8(c.message))) << boxes.shown()[0].prompt.toStdString();
        EXPECT_EQ(boxes.shown()[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(boxes.shown()[0].style, 64);
    }
}

class OrderBook : public testing::Test {
protected:
    void SetUp() override { e = readyForOrderBook(meet); }

    FixtureMeet meet;
    MsgBoxHook boxes;
    int e = 0;
};

TEST_F(OrderBook, ChangedHeatCountsMoveTheLaterRoundsOfTheirUnit)
{
    // Unit 1 in timeID order: A (grew 2 -> 3, MpG 20), B, C (shrank 3 -> 2, MpG 15), D.
    // Unit 2: E, unaffected. Round F of unit 1 without start time keeps none.
    const int a = meet.addCatalogueEvent(103, QStringLiteral("男子"), QStringLiteral("200米"));
    const int b = meet.addCatalogueEvent(104, QStringLiteral("男子"), QStringLiteral("400米"));
    const int c = meet.addCatalogueEvent(105, QStringLiteral("男子"), QStringLiteral("800米"));
    const int d = meet.addCatalogueEvent(106, QStringLiteral("男子"), QStringLiteral("1500米"));
    const int f = meet.addCatalogueEvent(107, QStringLiteral("男子"), QStringLiteral("5000米"));
    for (const int ev : {a, b, c, d, f})
        meet.addGroupEvent(1, ev);
    // Moves both rounds of the ready event to unit 2, where the shifts of unit 1 must not reach
    // it.
    meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = 2, timeID = 1, bsTime = '15:00' WHERE eventID = %1").arg(e),
               QStringLiteral("INSERT INTO tb_GC (gcID) VALUES (2)")});
    // gN is the heat count now, and the number in angle brackets in HJF is the count before the
    // change. The shift for the rounds that follow is the difference times MpG: A gives (3 - 2) ×
    // 20 = 20 minutes, C gives (2 - 3) × 15 = -15.
    const auto round = [&](int ev, int timeID, const char *bsTime, int gN, int MpG, const char *HJF) {
        meet.addRound(1, ev, 6, gN, 1, QStringLiteral("Y"));
        meet.exec({QStringLiteral("UPDATE tb_ER SET timeID = %1, bsTime = '%2', MpG = %3, HJF = '%4' WHERE eventID = %5")
                       .arg(timeID).arg(QString::fromLatin1(bsTime)).arg(MpG).arg(QString::fromLatin1(HJF)).arg(ev)});
    };
    round(a, 1, "09:00", 3, 20, "Y<2>");
    round(b, 2, "09:40", 1, 10, "");
    round(c, 3, "10:00", 2, 15, "<3>");
    // Chosen so that A's 20 minutes alone would reach midnight. With C's 15 taken off again the
    // start is 23:45, so the limit of the day must be tested on the sum of the shifts.
    round(d, 4, "23:40", 1, 10, "");
    round(f, 5, "", 1, 10, "");
    // The new events have no entries, so their stored counts must be 0, or the check would stop at
    // the changed counts before it gets to the times.
    meet.exec({QStringLiteral("UPDATE tb_Event SET csRS = 0 WHERE eventID <> %1").arg(e)});

    const OrderBookVerdict verdict = ChkBeforeoBook(meet.da(), 3);
    EXPECT_TRUE(verdict.proceed);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("赛次设置修改了部分项目赛次的小组数；")));
    // A moves nothing of its own; B +20; C +20 (its own shrink counts after it); D +20 -15;
    // E of unit 2 keeps its time.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eventID, bsTime, HJF FROM tb_ER WHERE roundID = 6 ORDER BY gcID, timeID")),
              (QStringList{QStringLiteral("%1|09:00|Y").arg(a), QStringLiteral("%1|10:00|").arg(b),
                           QStringLiteral("%1|10:20|").arg(c), QStringLiteral("%1|23:45|").arg(d),
                           QStringLiteral("%1||").arg(f), QStringLiteral("%1|15:00|").arg(e)}));
    // The marks are gone once the times have moved, while the Y in front of A's mark stays. A mark
    // left behind would move the same rounds again at the next check.
    EXPECT_EQ(meet.count(QStringLiteral("tb_ER"), QStringLiteral("HJF LIKE '%<%'")), 0);
}

// The pre-check moves start times through the rounds window's own shift: the same minutes per
// heat, and no start past the day.
TEST_F(OrderBook, TheShiftTakesTheCataloguesMinutesAndNeverLeavesTheDay)
{
    // The second event follows in the same unit, so it is the one to be moved when the first
    // event's round 0 goes from 1 heat to 2.
    const int b = meet.addCatalogueEvent(103, QStringLiteral("男子"), QStringLiteral("200米"));
    meet.addGroupEvent(1, b);
    meet.addRound(1, b, 6, 1, 1, QStringLiteral("Y"));
    meet.exec({QStringLiteral("UPDATE tb_Event SET csRS = 0 WHERE eventID = %1").arg(b),
               QStringLiteral("UPDATE tb_evID SET MpG = 12 WHERE evID = 102"),
               QStringLiteral("UPDATE tb_ER SET timeID = 1, bsTime = '21:00', HJF = '<1>' WHERE eventID = %1 AND roundID = 0").arg(e),
               QStringLiteral("UPDATE tb_ER SET timeID = 2, bsTime = '23:50', roundName = '决赛' WHERE eventID = %1").arg(b)});

    // 2 heats where there was one, the round's own MpG empty: 12 minutes later, past the day.
    OrderBookVerdict verdict = ChkBeforeoBook(meet.da(), 3);
    EXPECT_FALSE(verdict.proceed);
    EXPECT_EQ(verdict.window, "frmRC");
    // The notice about changed heat counts comes first, then the refusal, which names the round
    // that would leave the day: 23:50 plus 12 minutes is 00:02.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].prompt, "甲组 男子200米 决赛 的比赛时间调整后将超出当天（00:00～23:59）！\r\n\r\n"
                                       "请先在【日程安排】中调整该单元的比赛时间。");
    // The refused shift must write nothing: the old start time and the mark both stay, so the same
    // 12 minutes can still be applied later, as the second call does with 22:00 to 22:12.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT bsTime FROM tb_ER WHERE eventID = %1").arg(b)).toString(), "23:50");
    EXPECT_EQ(meet.count(QStringLiteral("tb_ER"), QStringLiteral("HJF = '<1>'")), 1) << "the mark waits";

    // Room made in the timetable: the shift goes through.
    meet.exec({QStringLiteral("UPDATE tb_ER SET bsTime = '22:00' WHERE eventID = %1").arg(b)});
    boxes.clear();
    verdict = ChkBeforeoBook(meet.da(), 3);
    EXPECT_TRUE(verdict.proceed);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT bsTime FROM tb_ER WHERE eventID = %1").arg(b)).toString(), "22:12");
}

} // namespace
