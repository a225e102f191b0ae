#include "meetdb/meetchecks.h"
#include "core/texthelpers.h"
#include "core/codepage.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <QRandomGenerator>
#include <QSqlRecord>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Groups 1 (main) with sub-group 2, and 3 (main) alone; the catalogue holds 100 m, 200 m,
// the sub-event 60 m and the combined events 410 and 420 that both contain it.
class MeetChecksTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("乙组"));
        e100 = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
        e200 = meet.addCatalogueEvent(103, QStringLiteral("男子"), QStringLiteral("200米"));
        e60 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("60米"));
        c410 = meet.addCatalogueEvent(410, QStringLiteral("男子"), QStringLiteral("五项全能"), QStringLiteral("全能"));
        c420 = meet.addCatalogueEvent(420, QStringLiteral("男子"), QStringLiteral("七项全能"), QStringLiteral("全能"));
        meet.addSubEvent(410, 101);
        meet.addSubEvent(420, 101);
    }

    FixtureMeet meet;
    MsgBoxHook boxes;
    int e100 = 0, e200 = 0, e60 = 0, c410 = 0, c420 = 0;
};

const QString kBr2 = QStringLiteral("\r\n\r\n");

// ---- CheckGroupEvents --------------------------------------------------------------------

struct FamilyCase {
    const char *name;
    std::function<void(FixtureMeet &, int e100)> setup;
    QStringList missing;
};

TEST(GroupEvents, NamesEveryFamilyWithoutASelectedEvent)
{
    MsgBoxHook boxes;
    const FamilyCase cases[] = {
        {"events in both families", [](FixtureMeet &m, int e) { m.addGroupEvent(1, e); m.addGroupEvent(3, e); }, {}},
        {"selected only in the sub-group counts for the family",
         [](FixtureMeet &m, int e) { m.addGroupEvent(1, e, false); m.addGroupEvent(2, e); m.addGroupEvent(3, e); }, {}},
        {"unselected rows do not count",
         [](FixtureMeet &m, int e) { m.addGroupEvent(1, e, false); m.addGroupEvent(2, e, false); m.addGroupEvent(3, e); },
         {QStringLiteral("甲组")}},
        {"no events at all", [](FixtureMeet &, int) {}, {QStringLiteral("甲组"), QStringLiteral("乙组")}},
    };
    for (const FamilyCase &c : cases) {
        SCOPED_TRACE(c.name);
        FixtureMeet m;
        m.addGroup(0, QStringLiteral("无效组"));
        m.addGroup(1, QStringLiteral("甲组"));
        m.addGroup(2, QStringLiteral("甲组A"), 1);
        m.addGroup(3, QStringLiteral("乙组"));
        const int e = m.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
        c.setup(m, e);
        EXPECT_EQ(familiesWithoutEvents(m.da()), std::optional<QStringList>(c.missing));
        boxes.clear();
        EXPECT_EQ(CheckGroupEvents(m.da()), c.missing.isEmpty());
        EXPECT_EQ(boxes.shown().size(), c.missing.isEmpty() ? 0 : 1);
    }
}

TEST_F(MeetChecksTest, GroupEventsMessageJoinsTheFamilies)
{
    EXPECT_FALSE(CheckGroupEvents(meet.da()));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("以下组别（或其子组别）：") + kBr2 + QStringLiteral("  甲组、乙组")
                                           + kBr2 + QStringLiteral("未设置比赛项目！请先设置比赛项目。"));
    EXPECT_EQ(boxes.shown()[0].style, 64);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("提示"));
}

TEST_F(MeetChecksTest, AChecksThatCannotReadTheMeetSaysSoAndRefuses)
{
    meet.exec({QStringLiteral("DROP TABLE tb_SG"), QStringLiteral("DROP TABLE tb_Result"),
               QStringLiteral("DROP TABLE tb_BC"), QStringLiteral("DROP TABLE tb_ER")});
    EXPECT_FALSE(CheckAllScheduled(meet.da()));
    EXPECT_FALSE(CheckFinals(meet.da()));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("CheckAllScheduled"));
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("tb_ER")));
    EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("CheckFinals"));
}

// ---- CheckFinals -------------------------------------------------------------------------

TEST_F(MeetChecksTest, FinalsListsOnlyHeldEventsWithEarlierRoundsAndNoFinal)
{
    meet.addGroupEvent(1, e100);
    meet.addRound(1, e100, 6);                 // only a final: not examined
    meet.addGroupEvent(1, e200);
    meet.addRound(1, e200, 0);
    meet.addRound(1, e200, 4);                 // heats and semi-finals, no final: listed
    meet.addGroupEvent(3, e100);
    meet.addRound(3, e100, 0);
    meet.addRound(3, e100, 6);                 // heats and final: fine
    meet.addGroupEvent(3, e200, false);
    meet.addRound(3, e200, 0);                 // not held: the rounds window cannot mend it
    meet.addGroupEvent(3, c410);
    meet.addRound(3, c410, 9);                 // combined total
    meet.addGroupEvent(3, e60, false);
    meet.addRound(3, e60, 10);                 // sub-event round
    meet.addGroupEvent(2, e100);
    meet.addRound(2, e100, 2);                 // a second round without final: listed

    EXPECT_EQ(eventsWithoutFinal(meet.da()),
              std::optional<QStringList>({QStringLiteral("甲组 男子 200米"), QStringLiteral("甲组A 男子 100米")}));
    EXPECT_FALSE(CheckFinals(meet.da()));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("以下项目无决赛：") + kBr2
                                           + QStringLiteral("甲组 男子 200米\r\n甲组A 男子 100米") + kBr2
                                           + QStringLiteral("请先进入“赛次设置”中设置！"));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("无法继续"));
    EXPECT_EQ(boxes.shown()[0].style, 16);

    meet.addRound(1, e200, 6);
    meet.addRound(2, e100, 6);
    boxes.clear();
    EXPECT_TRUE(CheckFinals(meet.da()));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// ---- CheckAllScheduled -------------------------------------------------------------------

TEST_F(MeetChecksTest, AllScheduledCountsRoundsWithoutUnitExceptCombinedTotals)
{
    meet.addGroupEvent(1, e100);
    meet.addRound(1, e100, 0, 2, 1);           // scheduled
    meet.addRound(1, e100, 6, 1, 0);           // not scheduled
    meet.addGroupEvent(1, c410);
    meet.addRound(1, c410, 9, 0, 0);           // combined total: needs no unit
    meet.addGroupEvent(1, e60, false);
    meet.addRound(1, e60, 10, 1, 0);           // sub-event round: needs one
    meet.addGroupEvent(3, e100);
    meet.addRound(3, e100, 6, 1, 2);
    meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = NULL WHERE gID = 3")}); // Null reads as 0

    EXPECT_EQ(unscheduledRoundCount(meet.da()), 3);
    EXPECT_FALSE(CheckAllScheduled(meet.da()));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("本届运动会还有 3 个项目赛次未做日程安排！") + kBr2
                                           + QStringLiteral("请进入“日程安排”里面完成这些项目的日程安排！"));
    EXPECT_EQ(boxes.shown()[0].style, 16);

    meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = 1")});
    meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = 0 WHERE roundID = 9")});
    EXPECT_TRUE(CheckAllScheduled(meet.da()));
}

// ---- CheckGameName -----------------------------------------------------------------------

struct NameCase {
    QString name;
    GameNameFault fault;
};

TEST(GameName, RuleRefusesEmptyLongAndPathLikeNames)
{
    const NameCase cases[] = {
        {QStringLiteral("2024年市中学生田径运动会"), GameNameFault::None},
        {QStringLiteral("a.b"), GameNameFault::None},
        {QString(32, QChar(0x4E2D)), GameNameFault::None},          // exactly 32 characters
        {QString(33, QLatin1Char('x')), GameNameFault::TooLong},
        {QString(), GameNameFault::Empty},
        {QStringLiteral("   "), GameNameFault::Empty},
        {QStringLiteral("　 　"), GameNameFault::Empty},              // ideographic blanks
        {QStringLiteral("运动会?"), GameNameFault::Forbidden},
        {QStringLiteral(".."), GameNameFault::Forbidden},
        {QStringLiteral("."), GameNameFault::Forbidden},
        {QStringLiteral("..\\x"), GameNameFault::Forbidden},
        {QStringLiteral("a..b"), GameNameFault::Forbidden},
        {QStringLiteral("../运动会"), GameNameFault::Forbidden},
        {QStringLiteral("a/b"), GameNameFault::Forbidden},
        {QStringLiteral("a\\b"), GameNameFault::Forbidden},
        {QStringLiteral("C:运动会"), GameNameFault::Forbidden},
        {QStringLiteral("a*b"), GameNameFault::Forbidden},
        {QStringLiteral("a<b>"), GameNameFault::Forbidden},
        {QStringLiteral("a|b"), GameNameFault::Forbidden},
        {QStringLiteral("a\"b"), GameNameFault::Forbidden},
        {QStringLiteral("a\tb"), GameNameFault::Forbidden},
        {QStringLiteral("a\nb"), GameNameFault::Forbidden},
        {QStringLiteral("a") + QChar(0x7F), GameNameFault::Forbidden},
        {QStringLiteral("a") + QChar(0x85), GameNameFault::Forbidden},  // C1 control
        // A dot at either end would give the folder of the name without it.
        {QStringLiteral("运动会."), GameNameFault::Forbidden},
        {QStringLiteral(".运动会"), GameNameFault::Forbidden},
        // Forbidden in every user text, though a file name would take them.
        {QStringLiteral("A&B"), GameNameFault::Forbidden},
        {QStringLiteral("第1+1届"), GameNameFault::Forbidden},
        {QStringLiteral("a\u202Eb"), GameNameFault::Forbidden},        // a mark that turns the text
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(gameNameFault(c.name), c.fault);
    }
}

TEST(GameName, CharactersCodePage936CannotWriteAreRefused)
{
    if (!cp936Works())
        GTEST_SKIP() << "no code page 936 on this machine";
    EXPECT_EQ(gameNameFault(QStringLiteral("运动会") + QString::fromUcs4(U"\U0001F3C3")), GameNameFault::Forbidden);
    EXPECT_EQ(gameNameFault(QStringLiteral("第①届运动会")), GameNameFault::None);
}

TEST(GameName, EachFaultHasItsMessage)
{
    MsgBoxHook boxes;
    EXPECT_TRUE(CheckGameName(QStringLiteral("市运动会")));
    EXPECT_FALSE(CheckGameName(QStringLiteral(" ")));
    EXPECT_FALSE(CheckGameName(QString(33, QLatin1Char('x'))));
    EXPECT_FALSE(CheckGameName(QStringLiteral("市运动会?")));
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("运动会名不能为空！"));
    EXPECT_EQ(boxes.shown()[1].prompt, QStringLiteral("运动会名太长！") + kBr2 + QStringLiteral("运动会名最多32个汉字(或字符)。"));
    EXPECT_EQ(boxes.shown()[2].prompt,
              QStringLiteral("运动会名：") + kBr2 + QStringLiteral("    市运动会?") + kBr2
                  + QStringLiteral("包含了禁用符号“?”，请重新设置运动会名！") + kBr2
                  + QStringLiteral("注：运动会名禁用 \\ / : * ? < > | \" ' & + = % # ↑ ↓ → □ ◇ 及部分特殊中文符号；\r\n"
                                   "“.”不能在开头或结尾，也不能连用。"));
    for (const ShownBox &b : boxes.shown()) {
        EXPECT_EQ(b.title, QStringLiteral("提示"));
        EXPECT_EQ(b.style, 64);
    }
}

// A refused name is quoted whole and what is wrong in it named, so that nothing is taken out
// of a name unseen.
TEST(GameName, TheRefusalNamesWhatIsWrong)
{
    const struct {
        QString typed;
        QString what;
    } cases[] = {
        {QStringLiteral("运动会/一"), QStringLiteral("包含了禁用符号“/”")},
        {QStringLiteral("运动会\\二"), QStringLiteral("包含了禁用符号“\\”")},
        {QStringLiteral("运动会:*?\"<>|五"), QStringLiteral("包含了禁用符号“:”“*”“?”“\"”“<”“>”“|”")},
        {QStringLiteral("../../x"), QStringLiteral("包含了禁用符号“/”")},
        {QStringLiteral("A&B&C"), QStringLiteral("包含了禁用符号“&”")},
        {QStringLiteral("a") + QChar(0x01) + QStringLiteral("b"), QStringLiteral("包含了禁用符号〈U+0001〉")},
        {QStringLiteral("运动会."), QStringLiteral("不能以“.”开头或结尾，也不能含“..”")},
        {QStringLiteral("a..b"), QStringLiteral("不能以“.”开头或结尾，也不能含“..”")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        MsgBoxHook boxes;
        // What the box is given keeps every character typed, blanks at the ends apart.
        const QString name = typedGameName(QStringLiteral(" ") + c.typed + QStringLiteral("\t"));
        EXPECT_EQ(name, c.typed);
        EXPECT_FALSE(CheckGameName(name));
        ASSERT_EQ(boxes.shown().size(), 1);
        // A control is shown by its code, so that it hides nothing and turns nothing around.
        EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("运动会名：") + kBr2 + QStringLiteral("    ")
                                                       + withVisibleControls(c.typed) + kBr2 + c.what
                                                       + QStringLiteral("，请重新设置运动会名！") + kBr2))
            << boxes.shown()[0].prompt.toStdString();
    }
    if (cp936Works())
        EXPECT_EQ(gameNameForbiddenCharacters(QStringLiteral("运动会") + QString::fromUcs4(U"\U0001F3C3") + QStringLiteral("/")),
                  QStringList({QString::fromUcs4(U"\U0001F3C3"), QStringLiteral("/")}));
}

// A refused character that prints as nothing between quotes (a combining mark, a blank that is
// not the ordinary one, a format mark) is named by its code, as the boxes name the marks that
// turn text around; these are refused because file names in code page 936 cannot hold them.
TEST(GameName, ACharacterThatShowsNothingIsNamedByItsCode)
{
    if (!cp936Works())
        GTEST_SKIP() << "no code page 936 on this machine";
    const struct {
        QString name;
        QString what;
    } cases[] = {
        {QStringLiteral("Cafe\u0301运动会"), QStringLiteral("包含了禁用符号〈U+0301〉")},
        {QStringLiteral("运动\u00A0会"), QStringLiteral("包含了禁用符号〈U+00A0〉")},
        {QStringLiteral("运动\u200B会"), QStringLiteral("包含了禁用符号〈U+200B〉")},
        {QStringLiteral("运动\u3164会"), QStringLiteral("包含了禁用符号〈U+3164〉")},
        {QStringLiteral("运动会") + QString::fromUcs4(U"\U000E0041"), QStringLiteral("包含了禁用符号〈U+E0041〉")},
        // Visible ones stay as they are, beside the others.
        {QStringLiteral("运动\u00A0会") + QString::fromUcs4(U"\U0001F3C3"),
         QStringLiteral("包含了禁用符号〈U+00A0〉“") + QString::fromUcs4(U"\U0001F3C3") + QStringLiteral("”")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(gameNameFault(c.name), GameNameFault::Forbidden);
        EXPECT_EQ(gameNameProblem(c.name, GameNameFault::Forbidden), QStringLiteral("运动会名“") + c.name + QStringLiteral("”") + c.what);
    }
}

// A name as a meet database holds it is the name the meet goes on under: nothing is trimmed or
// taken out of it, so one that no window would store (blanks at its ends) is refused as it is.
TEST(GameName, ANameHeldByAMeetDatabaseIsTakenOnlyAsAWindowStoresIt)
{
    const struct {
        QString held;
        GameNameFault fault;
        QString problem;
    } cases[] = {
        {QStringLiteral("澄江区 第二届运动会"), GameNameFault::None, QString()},
        {QStringLiteral(" 甲运动会"), GameNameFault::Untrimmed, QStringLiteral("运动会名“ 甲运动会”的开头或结尾有空白")},
        {QStringLiteral("甲运动会　"), GameNameFault::Untrimmed, QStringLiteral("运动会名“甲运动会　”的开头或结尾有空白")},
        {QStringLiteral("甲\t运动会"), GameNameFault::Forbidden, QStringLiteral("运动会名“甲\t运动会”包含了禁用符号〈U+0009〉")},
        {QStringLiteral(" "), GameNameFault::Empty, QStringLiteral("运动会名为空")},
        {QString(300, QChar(u'赛')), GameNameFault::TooLong,
         QStringLiteral("运动会名“") + QString(32, QChar(u'赛')) + QStringLiteral("…”太长（最多32个汉字或字符）")},
        {QStringLiteral("../../外/x"), GameNameFault::Forbidden, QStringLiteral("运动会名“../../外/x”包含了禁用符号“/”")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.held.toStdString());
        const MeetName held = heldMeetName(c.held);
        EXPECT_EQ(held.name, c.held);
        EXPECT_EQ(held.fault, c.fault);
        EXPECT_EQ(gameNameProblem(c.held, held.fault), c.problem);
    }
    // A window's own name is the trimmed one, which is fine.
    EXPECT_EQ(storedMeetName(QStringLiteral(" 甲运动会")).name, QStringLiteral("甲运动会"));
    EXPECT_TRUE(heldMeetName(storedMeetName(QStringLiteral(" 甲运动会")).name).usable());
}

// ---- IsFirstRound ------------------------------------------------------------------------

struct FirstRoundCase {
    const char *name;
    int groupOrPacked, eventID, roundID;
    bool first;
};

TEST_F(MeetChecksTest, FirstRoundByPackedOrSeparateIds)
{
    meet.addGroupEvent(1, e100);
    meet.addRound(1, e100, 0);
    meet.addRound(1, e100, 6);
    meet.addGroupEvent(1, e200);
    meet.addRound(1, e200, 6);
    const int packed = 1 * 100000 + e100 * 10;   // group 1, 100 m, round digit to add
    const FirstRoundCase cases[] = {
        {"round 0", 1, e100, 0, true},
        {"final after heats", 1, e100, 6, false},
        {"final alone", 1, e200, 6, true},
        {"separate round 10", 1, e60, 10, false},
        {"packed final after heats", packed + 6, 0, -1, false},
        {"packed round 0", packed, 0, -1, true},
        {"packed sub-event round 8", packed + 8, 0, -1, true},
        {"packed 9", packed + 9, 0, -1, true},
        {"packed final alone", 1 * 100000 + e200 * 10 + 6, 0, -1, true},
        {"other group", 3, e100, 6, true},
    };
    for (const FirstRoundCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsFirstRound(meet.da(), c.groupOrPacked, c.eventID, c.roundID), c.first);
    }
}

// ---- ConfirmRegroup ----------------------------------------------------------------------

class ConfirmRegroupTest : public MeetChecksTest {
protected:
    void SetUp() override
    {
        MeetChecksTest::SetUp();
        meet.addGroupEvent(1, e100);
        meet.addRound(1, e100, 0, 2, 0, QStringLiteral("N"));
        meet.addGroupEvent(2, e100);
        meet.addRound(2, e100, 0, 2, 0, QStringLiteral("Y"));  // grouped, in 甲组's family
        meet.addRound(2, e100, 6, 1, 0, QStringLiteral("Y"));
        meet.addGroupEvent(3, e100);
        meet.addRound(3, e100, 6, 1, 0, QStringLiteral("Y"));  // grouped, in 乙组
    }
    QStringList states() { return meet.rows(QStringLiteral("SELECT gID, roundID, isFZ FROM tb_ER ORDER BY gID, roundID")); }
};

// Yes lets the import go on but marks nothing yet: a table refused afterwards must leave the
// grouping as it was. A table written marks its group's family (markRegroupIn). The question names
// each round with the window that draws it again: the heats from the entries in the heat window's
// 【赛前分组】, the final from the heats' qualifiers in result entry's 录取分组.
TEST_F(ConfirmRegroupTest, YesGoesOnAndOnlyATableWrittenMarksItsFamilysRounds)
{
    meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = CASE roundID WHEN 0 THEN '预赛' ELSE '决赛' END")});
    boxes.answer(MsgYes);
    EXPECT_TRUE(ConfirmRegroup(meet.da(), QStringLiteral("|甲组|无此组|甲组|")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("以下赛次已完成分组，若继续导入报名表，需重新分组：\r\n"
                                                      "甲组A 男子100米 预赛：在【赛前分组】中重新分组\r\n"
                                                      "甲组A 男子100米 决赛：在【成绩录入】→【录取分组】中重新分组")
                                           + kBr2 + QStringLiteral("是否继续导入报名表？"));
    EXPECT_EQ(boxes.shown()[0].style, 292);
    EXPECT_EQ(states(), QStringList({"1|0|N", "2|0|Y", "2|6|Y", "3|6|Y"}));
    EXPECT_TRUE(markRegroupIn(meet.da(), 1));
    EXPECT_EQ(states(), QStringList({"1|0|N", "2|0|A", "2|6|A", "3|6|Y"}));
}

// Two families: their rounds one a line. 乙组's final is its event's only round: it is drawn from
// the entries.
TEST_F(ConfirmRegroupTest, NoKeepsEverything)
{
    meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = CASE roundID WHEN 0 THEN '预赛' ELSE '决赛' END")});
    boxes.answer(MsgNo);
    EXPECT_FALSE(ConfirmRegroup(meet.da(), QStringLiteral("|甲组|乙组|")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("甲组A 男子100米 决赛：在【成绩录入】→【录取分组】中重新分组\r\n"
                                                                "乙组 男子100米 决赛：在【赛前分组】中重新分组")
                                                 + kBr2))
        << boxes.shown()[0].prompt.toStdString();
    EXPECT_EQ(states(), QStringList({"1|0|N", "2|0|Y", "2|6|Y", "3|6|Y"}));
}

// A round that has run (a result typed, a heat finished or delivered) is never regrouped: the
// question names it as kept, and the import's mark leaves it grouped.
TEST_F(ConfirmRegroupTest, ARoundThatHasRunIsNamedAsKeptAndNeverMarked)
{
    // 乙组's final has a result too: it says nothing of 甲组's rounds.
    meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '预赛' WHERE roundID = 0"),
               QStringLiteral("UPDATE tb_ER SET roundName = '决赛' WHERE roundID = 6"),
               QStringLiteral("INSERT INTO tb_SG (gID, eventID, roundID, sgID, state) VALUES (2, %1, 6, 1, 'BJ')").arg(e100),
               QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (8, NULL, '钱七', '男')"),
               QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result) VALUES (3, %1, 6, 8, 1, 1, '11.00')").arg(e100)});
    boxes.answer(MsgYes);
    EXPECT_TRUE(ConfirmRegroup(meet.da(), QStringLiteral("|甲组|")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("以下赛次已完成分组，若继续导入报名表，需重新分组：\r\n"
                                                      "甲组A 男子100米 预赛：在【赛前分组】中重新分组")
                                           + kBr2
                                           + QStringLiteral("以下赛次已有成绩，保持原分组不变，不重新分组；导入的新运动员请在【赛中修改】中安排参赛：\r\n"
                                                            "甲组A 男子100米 决赛")
                                           + kBr2 + QStringLiteral("是否继续导入报名表？"));
    EXPECT_TRUE(markRegroupIn(meet.da(), 1));
    EXPECT_EQ(states(), QStringList({"1|0|N", "2|0|A", "2|6|Y", "3|6|Y"}));

    // Every grouped round of the family has run: nothing to regroup, the kept rounds still told.
    meet.exec({QStringLiteral("UPDATE tb_ER SET isFZ = 'Y' WHERE gID = 2"),
               QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (7, NULL, '赵六', '男')"),
               QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, remark) VALUES (2, %1, 0, 7, 1, 1, 'DNS')").arg(e100)});
    boxes.clear();
    boxes.answer(MsgNo);
    EXPECT_FALSE(ConfirmRegroup(meet.da(), QStringLiteral("|甲组|")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_FALSE(boxes.shown()[0].prompt.contains(QStringLiteral("需重新分组"))) << boxes.shown()[0].prompt.toStdString();
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("甲组A 男子100米 预赛\r\n甲组A 男子100米 决赛")));
    EXPECT_TRUE(markRegroupIn(meet.da(), 1));
    EXPECT_EQ(states(), QStringList({"1|0|N", "2|0|Y", "2|6|Y", "3|6|Y"}));
}

// A combined event's rounds are named as every list names them: a sub-event round by the
// combined event's name for it, the total by the combined event alone (not by its round code).
TEST_F(ConfirmRegroupTest, ACombinedEventsRoundsAreNamedAsTheListsNameThem)
{
    meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = CASE roundID WHEN 0 THEN '预赛' ELSE '决赛' END"),
               QStringLiteral("UPDATE tb_comsubevent SET ERname = '五项全能_60米', roundname = '1/5' WHERE evID = 410")});
    meet.addGroupEvent(2, c410);
    meet.addRound(2, c410, 9, 1, 0, QStringLiteral("Y"));
    meet.addGroupEvent(2, e60, false); // the sub-event's rounds stand on its own event
    meet.addRound(2, e60, 10, 1, 0, QStringLiteral("Y"));
    meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '9' WHERE roundID = 9"),
               QStringLiteral("UPDATE tb_ER SET roundName = '1/5' WHERE roundID = 10")});
    boxes.answer(MsgYes);
    EXPECT_TRUE(ConfirmRegroup(meet.da(), QStringLiteral("|甲组|")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("以下赛次已完成分组，若继续导入报名表，需重新分组：\r\n"
                                                                  "甲组A 五项全能_60米：在【赛前分组】中重新分组\r\n"
                                                                  "甲组A 男子100米 预赛：在【赛前分组】中重新分组\r\n"
                                                                  "甲组A 男子100米 决赛：在【成绩录入】→【录取分组】中重新分组\r\n"
                                                                  "甲组A 男子五项全能：在【赛前分组】中重新分组\r\n")))
        << boxes.shown()[0].prompt.toStdString();
}

TEST_F(ConfirmRegroupTest, NothingGroupedGoesOnWithoutAsking)
{
    // A sub-group's name: only rounds of groups whose parent it is count, and it has none.
    EXPECT_TRUE(ConfirmRegroup(meet.da(), QStringLiteral("|甲组A|无此组|")));
    EXPECT_TRUE(ConfirmRegroup(meet.da(), QStringLiteral("|")));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(ConfirmRegroupTest, AGroupIdThatIsNoNumberChangesNothing)
{
    // A forged meet file: a family whose id is a piece of a statement, with a grouped round.
    const QString forged = QStringLiteral("0) OR (1=1");
    meet.exec({QStringLiteral("INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES ('%1', '伪组', '%1', 1)").arg(forged),
               QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel, jfBS) VALUES ('%1', %2, 1, 1)").arg(forged).arg(e100),
               QStringLiteral("INSERT INTO tb_ER (gID, eventID, roundID, gN, gcID, isFZ) VALUES ('%1', %2, 6, 1, 0, 'Y')")
                   .arg(forged).arg(e100)});
    boxes.answer(MsgYes);
    EXPECT_TRUE(ConfirmRegroup(meet.da(), QStringLiteral("|伪组|")));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(ConfirmRegroup(meet.da(), QStringLiteral("|伪组|甲组|")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("：\r\n甲组A 男子100米")));
    EXPECT_FALSE(boxes.shown()[0].prompt.contains(QStringLiteral("伪组")));
    EXPECT_EQ(states(), QStringList({"1|0|N", "2|0|Y", "2|6|Y", "3|6|Y", forged + QStringLiteral("|6|Y")}));
    // Only 甲组's family is marked; 乙组 and the forged family keep their grouping.
    EXPECT_TRUE(markRegroupIn(meet.da(), 1));
    EXPECT_EQ(states(), QStringList({"1|0|N", "2|0|A", "2|6|A", "3|6|Y", forged + QStringLiteral("|6|Y")}));
}

// ---- PurgeUnselectedRounds ---------------------------------------------------------------

TEST_F(MeetChecksTest, PurgeDeletesRoundsOfEventsTheGroupDoesNotHold)
{
    meet.addGroupEvent(1, e100);
    meet.addRound(1, e100, 0, 2);
    meet.addRound(1, e100, 6);
    meet.addGroupEvent(1, e200, false);
    meet.addRound(1, e200, 0, 2);
    meet.addHeat(1, e200, 0, 1);
    meet.addRound(1, e200, 6);
    // Group 1 dropped the combined event 410, whose old-form sub-event round goes with it.
    meet.addGroupEvent(1, c410, false);
    meet.addRound(1, c410, 9);                 // not an ordinary round: stays
    meet.addGroupEvent(1, e60, false);
    meet.addRound(1, e60, 8);
    // Group 3 dropped 410 but holds 420 with the same sub-event: its round stays.
    meet.addGroupEvent(3, c410, false);
    meet.addGroupEvent(3, c420);
    meet.addGroupEvent(3, e60, false);
    meet.addRound(3, e60, 8);

    EXPECT_TRUE(PurgeUnselectedRounds(meet.da()));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gID, eventID, roundID FROM tb_ER ORDER BY gID, eventID, roundID")),
              QStringList({"1|1102|0", "1|1102|6", "1|1410|9", "3|1101|8"}));
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG")), 0);   // the heat followed its round
}

TEST_F(MeetChecksTest, PurgeThatFailsChangesNothing)
{
    meet.addGroupEvent(1, e200, false);
    meet.addRound(1, e200, 0);
    meet.addGroupEvent(1, c410, false);
    meet.addGroupEvent(1, e60, false);
    meet.addRound(1, e60, 8);
    meet.exec({QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON tb_ER WHEN OLD.roundID = 8"
                              " BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    EXPECT_FALSE(PurgeUnselectedRounds(meet.da()));
    EXPECT_EQ(meet.count(QStringLiteral("tb_ER")), 2);
    EXPECT_EQ(meet.da().RunSqlNu, 0);
}

// ---- FillHeatRows ------------------------------------------------------------------------

TEST_F(MeetChecksTest, FillHeatRowsAddsMissingHeatsAndTheAllHeatsRow)
{
    meet.addGroupEvent(1, e100);
    meet.addRound(1, e100, 0, 3);
    meet.addHeat(1, e100, 0, 2);
    meet.addRound(1, e100, 6, 1);             // one heat: no heat 100
    meet.addGroupEvent(1, e200);
    meet.addRound(1, e200, 0, 0);             // no heats planned
    meet.addRound(1, e200, 6, 2);
    meet.addHeat(1, e200, 6, 5);              // surplus heat stays

    EXPECT_TRUE(FillHeatRows(meet.da()));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eventID, roundID, sgID FROM tb_SG ORDER BY eventID, roundID, sgID")),
              QStringList({"1102|0|1", "1102|0|2", "1102|0|3", "1102|0|100", "1102|6|1", "1103|6|1", "1103|6|2",
                           "1103|6|5", "1103|6|100"}));
    EXPECT_TRUE(FillHeatRows(meet.da()));     // nothing left to add
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG")), 9);
}

TEST_F(MeetChecksTest, FillHeatRowsCountsEachRoundsOwnHeatsUpToTheLastHeatNumber)
{
    meet.addGroupEvent(1, e100);
    meet.addRound(1, e100, 0, 99);            // 1..99 and the all-heats row
    meet.addRound(1, e100, 2, 100);           // 1..100: heat 100 is one of them, once
    meet.addRound(1, e100, 4, 255);           // the last heat number
    meet.addRound(1, e100, 6, 256);           // just past it: still 1..255
    meet.addGroupEvent(1, c410);
    meet.addRound(1, c410, 9, 2);             // at the bound: left alone

    fillHeatRowsIn(meet.da(), 9);
    EXPECT_EQ(meet.da().RunSqlNu, 0);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT roundID, count(*), min(sgID), max(sgID), sum(sgID = 100) FROM tb_SG"
                                       " GROUP BY roundID ORDER BY roundID")),
              QStringList({"0|100|1|100|1", "2|100|1|100|1", "4|255|1|255|1", "6|255|1|255|1"}));
}

// ---- AddTeamDrawNo / DropTeamDrawNo ------------------------------------------------------

TEST_F(MeetChecksTest, DrawNumbersGoToUnitsWithAthletesInANewOrderEachTime)
{
    QList<int> withAthletes;
    for (int n = 1; n <= 8; ++n) {
        const int tID = meet.addTeam(n % 2 ? 1 : 3, n, QStringLiteral("队%1").arg(n));
        if (n != 4) {
            meet.addAthlete(tID * 10, tID, QStringLiteral("运动员%1").arg(n));
            withAthletes << tID;
        }
    }
    meet.addAthlete(-1, 3004, QString());     // a team-entry placeholder is no athlete

    QRandomGenerator rng(20240506);
    const auto draw = [&] {
        EXPECT_TRUE(AddTeamDrawNo(meet.da(), rng));
        return meet.rows(QStringLiteral("SELECT tID, ctID FROM tb_Team ORDER BY tID"));
    };
    const QStringList first = draw();
    const QStringList second = draw();        // the column is there already
    EXPECT_NE(first, second);
    for (const QStringList &numbers : {first, second}) {
        QSet<int> drawn;
        for (const QString &row : numbers) {
            const int tID = row.section(QLatin1Char('|'), 0, 0).toInt();
            const int ctID = row.section(QLatin1Char('|'), 1, 1).toInt();
            if (withAthletes.contains(tID))
                drawn.insert(ctID);
            else
                EXPECT_EQ(ctID, 0) << tID;
        }
        EXPECT_EQ(drawn, QSet<int>({1, 2, 3, 4, 5, 6, 7}));
    }

    EXPECT_TRUE(DropTeamDrawNo(meet.da()));
    EXPECT_FALSE(meet.db().record(QStringLiteral("tb_Team")).contains(QStringLiteral("ctID")));
    EXPECT_TRUE(DropTeamDrawNo(meet.da()));   // already gone
    EXPECT_EQ(meet.da().RunSqlNu, 0);
}

// ---- ReplaceDbObject ---------------------------------------------------------------------

TEST_F(MeetChecksTest, ReplaceDbObjectSwapsAViewOrTableAndKeepsTheOldOneOnFailure)
{
    meet.exec({QStringLiteral("CREATE VIEW vw_T AS SELECT 1 AS x")});
    EXPECT_TRUE(ReplaceDbObject(meet.da(), QStringLiteral("vw_T"), QStringLiteral("CREATE VIEW vw_T AS SELECT 2 AS x"),
                                QStringLiteral("WHERE x = -1")));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT x FROM vw_T")).toInt(), 2);

    EXPECT_FALSE(ReplaceDbObject(meet.da(), QStringLiteral("vw_T"), QStringLiteral("CREATE VIEW vw_T AS SELEC 3"),
                                 QStringLiteral("WHERE x = -1")));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT x FROM vw_T")).toInt(), 2);

    // A table that does not exist yet is simply created.
    EXPECT_TRUE(ReplaceDbObject(meet.da(), QStringLiteral("tb_Tmp"), QStringLiteral("CREATE TABLE tb_Tmp (a INTEGER)"),
                                QString()));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Tmp")), 0);
    EXPECT_FALSE(ReplaceDbObject(meet.da(), QStringLiteral("tb_Tmp; DROP TABLE tb_Team"),
                                 QStringLiteral("CREATE TABLE x (a INTEGER)"), QString()));
    EXPECT_TRUE(meet.db().tables().contains(QStringLiteral("tb_Team")));
    EXPECT_FALSE(meet.db().tables().contains(QStringLiteral("x")));
}

} // namespace
