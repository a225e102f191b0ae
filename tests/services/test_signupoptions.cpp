// The sign-up options: the staff limits' rules and summary, the options row and the athletes'
// requirements as they are read, repaired, edited with their questions and written.
#include "services/signupoptions.h"

#include "core/appcontext.h"
#include "platform/settingsstore.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Counts of 团长, 领队, 教练, 队医, 工作人员, 总人数.
using StaffCounts = std::array<int, 6>;

// The array starts at 0 while the limits are indexed by grid row from StaffHead, hence the shift
// by one. Remarks keep their defaults, so a test that needs one sets it afterwards.
StaffLimits staffOf(const StaffCounts &counts)
{
    StaffLimits staff;
    for (int row = StaffHead; row <= StaffTotal; ++row)
        staff.count[row] = counts[row - 1];
    return staff;
}

// The inverse of staffOf, leaving the remarks out: a comparison through it proves the six numbers
// and nothing about the remarks.
StaffCounts countsOf(const StaffLimits &staff)
{
    StaffCounts out{};
    for (int row = StaffHead; row <= StaffTotal; ++row)
        out[row - 1] = staff.count[row];
    return out;
}

// The options row as the schema upgrade leaves it: 领队 1, 教练 2, total 3.
const QString kUpgradedOpt = QStringLiteral("0|0|0|0|0|0||\t\t\r\n1\t\r\n2\t\r\n\t\t\r\n\t\t\r\n3\t");

// The store is built from the meet's data access and the context, so both must stay declared above
// it; members are constructed in this order and destroyed in reverse.
class SignupStoreTest : public testing::Test {
protected:
    // Groups 1 and 2 form one family, with 2 under 1, and group 3 stands alone. This lets a test
    // tell a write to a family from a write to every group. The Opt row exists but is empty until
    // a test writes it.
    void SetUp() override
    {
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("乙组"));
        meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('WebBM', 'Opt', '')")});
    }
    FixtureMeet meet;
    AppContext ctx;
    SignupOptionsStore store{meet.da(), ctx};
};

} // namespace

// Each case makes one edit and compares all six counts, so a side effect on another row shows up.
// Doctors and staff are counted within the coaches: 2 doctors among 3 coaches leave the total at
// 1+1+3=5. Adding 2 staff makes 4 under 3 coaches, so the coaches become 5 and the total 7.
TEST(StaffLimitRules, EditsKeepTheCoachesAndTheTotalConsistent)
{
    const struct {
        const char *name;
        StaffCounts before;
        int row;
        // The raw cell text, since reading it is part of the rule: "2x" counts as 2 and an empty
        // text as 0.
        const char *typed;
        StaffCounts after;
        // Defaulted so that the rows can leave it out; only the last one sets it. There the total
        // is 2+3=5, although the count of 1 for 团长 stays in its row.
        bool school = false;
    } cases[] = {
        {"0 empties a count", {1, 1, 2, 0, 0, 4}, StaffHead, "0", {0, 1, 2, 0, 0, 3}},
        {"a count is its whole number", {0, 1, 2, 0, 0, 3}, StaffHead, "2x", {2, 1, 2, 0, 0, 5}},
        {"doctors raise the coaches", {1, 1, 3, 0, 0, 5}, StaffDoctor, "2", {1, 1, 3, 2, 0, 5}},
        {"and staff beyond them", {1, 1, 3, 2, 0, 5}, StaffWorker, "2", {1, 1, 5, 2, 2, 7}},
        {"doctors below the coaches leave them", {0, 1, 5, 1, 0, 6}, StaffDoctor, "3", {0, 1, 5, 3, 0, 6}},
        {"clearing the coaches clears those under them", {1, 1, 5, 2, 2, 7}, StaffCoach, "", {1, 1, 0, 0, 0, 2}},
        {"a 0 for doctors without coaches adds none", {0, 1, 0, 0, 0, 1}, StaffDoctor, "0", {0, 1, 0, 0, 0, 1}},
        {"a typed total below the sum stays", {1, 1, 3, 0, 0, 5}, StaffTotal, "4", {1, 1, 3, 0, 0, 4}},
        {"a typed total above the sum is the sum", {1, 1, 3, 0, 0, 5}, StaffTotal, "9", {1, 1, 3, 0, 0, 5}},
        {"a school meet leaves 团长 out of the sum", {1, 1, 3, 0, 0, 4}, StaffLeader, "2", {1, 2, 3, 0, 0, 5}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StaffLimits staff = staffOf(c.before);
        // The edit changes the limits in place. A typed total may only lower the sum: with
        // 1+1+3=5, a typed 4 stays and a typed 9 falls back to 5.
        editStaffCount(staff, c.school, c.row, QString::fromUtf8(c.typed));
        EXPECT_EQ(countsOf(staff), c.after);
    }
    // Half-width and full-width brackets both go, because the summary puts its own pair around the
    // remark, as in 团长(校长).
    EXPECT_EQ(staffRemarkOf(QStringLiteral("(校长)（书记）")), QStringLiteral("校长书记"));
}

// The total counts doctors and staff once, through the coaches: 1+1+5=7, with the 2 and 2 named
// inside the brackets. A school meet names neither 团长 nor the doctors, even where their counts are
// 1, and keeps the coaches on the first line.
TEST(StaffLimitRules, TheSummaryNamesWhatMayBeBrought)
{
    const struct {
        StaffCounts counts;
        const char *remark;
        bool school;
        const char *summary;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0}, "", false, "不报随队人员！"},
        {{1, 1, 0, 0, 0, 2}, "校长", false, "共2人：团长(校长)1人，领队1人"},
        {{1, 1, 5, 2, 2, 7}, "", false, "共7人：团长1人，领队1人\r\n教练5人（其中含：队医2人、工作人员2人）"},
        {{0, 1, 3, 0, 1, 4}, "", false, "共4人：领队1人\r\n教练3人（其中含：工作人员1人）"},
        {{0, 0, 2, 0, 0, 2}, "", false, "\r\n教练2人"},
        {{1, 1, 3, 1, 0, 4}, "", true, "共4人：领队1人，教练3人"},
    };
    for (const auto &c : cases) {
        StaffLimits staff = staffOf(c.counts);
        // Only 团长 gets a remark here. The empty ones in the other cases show that no brackets
        // appear without a text.
        staff.remark[StaffHead] = QString::fromUtf8(c.remark);
        EXPECT_EQ(ShowStaffSum(staff, c.school), QString::fromUtf8(c.summary));
    }
}

TEST(SignupOptionsRow, ReadsAndWritesTheEightFields)
{
    // As the upgrade left it.
    SignupOptions upgraded = SignupOptions::fromOpt(kUpgradedOpt);
    // Rows holding nothing but tabs read as 0, and the extra tab in some of them does no harm.
    EXPECT_EQ(countsOf(upgraded.staff), (StaffCounts{0, 1, 2, 0, 0, 3}));
    EXPECT_FALSE(upgraded.randomPasswords);

    // The fields are split by |. The seventh holds three pre-entry rows and the eighth six staff
    // rows, each a count, a tab and a remark. The fifth staff row has no number, which stands for
    // 0.
    const QString full = QStringLiteral("1|1|0|1|0|1|可\r\n必\r\n不|1\t书记\r\n2\t带队\r\n3\t\r\n1\t\r\n\t\r\n6\t");
    const SignupOptions o = SignupOptions::fromOpt(full);
    EXPECT_TRUE(o.randomPasswords);
    EXPECT_TRUE(o.selfRegistration);
    EXPECT_TRUE(o.staffPhoto);
    EXPECT_FALSE(o.staffPhone);
    EXPECT_TRUE(o.staffIdCard);
    EXPECT_EQ(o.preEntry, (std::array<QString, 3>{PreEntryMay, PreEntryMust, PreEntryNo}));
    EXPECT_EQ(countsOf(o.staff), (StaffCounts{1, 2, 3, 1, 0, 6}));
    EXPECT_EQ(o.staff.remark[StaffLeader], QStringLiteral("带队"));
    // The text must come back character for character, so a count of 0 has to be written as an
    // empty cell and not as "0". The upgraded row is not compared this way, since it lacks the
    // pre-entry rows and has extra tabs.
    EXPECT_EQ(o.toOpt(), full);

    // Lone CRs between rows read the same; short rows keep their defaults; field 5 is ticked
    // only by exactly 1.
    EXPECT_EQ(SignupOptions::fromOpt(QString(full).replace(QStringLiteral("\r\n"), QStringLiteral("\r"))), o);
    // The photo and phone fields are looser than the sixth: 2 and -1 both tick them. The row stops
    // after six fields, so pre-entry and staff come from the defaults.
    const SignupOptions shortRow = SignupOptions::fromOpt(QStringLiteral("1|0|0|2|-1|2"));
    EXPECT_TRUE(shortRow.staffPhoto && shortRow.staffPhone);
    EXPECT_FALSE(shortRow.staffIdCard);
    EXPECT_EQ(countsOf(shortRow.staff), (StaffCounts{}));
    // Writing fills up what reading found missing, so a short row grows to the full eight fields
    // once it is saved.
    EXPECT_EQ(shortRow.toOpt().split(QLatin1Char('|')).size(), 8);
}

// The input has every affected option set, so each one that ends up clear was cleared by the
// switch. With 团长, doctors and staff gone, the total is worked out again: 1 领队 and 3 coaches make
// 4.
TEST(SignupOptionsRow, TheSchoolMeetSwitchClearsWhatItHides)
{
    SignupOptions o = SignupOptions::fromOpt(QStringLiteral("0|1|0|1|1|1|必\r\n必\r\n可|1\t\r\n1\t\r\n3\t\r\n1\t\r\n1\t\r\n5\t"));
    applySchoolMeet(o, true);
    EXPECT_TRUE(o.schoolMeet);
    EXPECT_FALSE(o.selfRegistration);
    EXPECT_EQ(o.preEntry, (std::array<QString, 3>{PreEntryNo, PreEntryNo, PreEntryNo}));
    EXPECT_EQ(countsOf(o.staff), (StaffCounts{0, 1, 3, 0, 0, 4}));
    // Switching back restores nothing: the cleared counts are lost, and the total stays 4 instead
    // of returning to 5.
    applySchoolMeet(o, false);
    EXPECT_EQ(countsOf(o.staff), (StaffCounts{0, 1, 3, 0, 0, 4}));
    EXPECT_EQ(unitWord(true), QStringLiteral("班级"));
    EXPECT_EQ(unitWord(false), QStringLiteral("参赛单位"));
}

TEST(AthleteRequirementRules, ShortValuesAreRepairedAndRoundTrip)
{
    // Nine values follow a leading comma. One with eight, lacking just the last, keeps its ticks
    // and gets a 0 added; the empty text and the one with three values become all zeros. A full
    // one passes unchanged.
    const struct {
        const char *stored;
        const char *repaired;
    } cases[] = {
        {"", ",0,0,0,0,0,0,0,0,0"},
        {",-1,0,-1", ",0,0,0,0,0,0,0,0,0"},
        {",-1,0,-1,0,0,0,0,-1", ",-1,0,-1,0,0,0,0,-1,0"},
        {",0,0,0,0,0,-1,0,0,-1", ",0,0,0,0,0,-1,0,0,-1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AthleteRequirements::repairedAthinfo(QString::fromUtf8(c.stored)), QString::fromUtf8(c.repaired)) << c.stored;
    // Reading takes 1 as ticked just like -1, and x as not ticked. Writing then settles on -1 and
    // 0, so the text that comes back differs from the one read in the third and eighth places.
    const AthleteRequirements r = AthleteRequirements::fromAthinfo(QStringLiteral(",-1,0,1,0,0,-1,0,x,-1"));
    EXPECT_TRUE(r[AthleteRequirements::TestAllowed] && r[AthleteRequirements::SpecialAllowed]);
    EXPECT_TRUE(r[AthleteRequirements::IdCard] && r[AthleteRequirements::Teacher]);
    EXPECT_FALSE(r[AthleteRequirements::Birthday]);
    EXPECT_EQ(r.toAthinfo(), QStringLiteral(",-1,0,-1,0,0,-1,0,0,-1"));
}

// An edit may go through, be refused by a rule without a box, or depend on the answers. 占名额 for
// the test looks at its own 允许报 only: in the first case the third item is ticked, and that does
// not help the second.
TEST(AthleteRequirementRules, EditsAreAppliedRefusedOrAsked)
{
    using R = AthleteRequirements;
    const struct {
        const char *name;
        const char *before;
        int item;
        bool tick;
        // Replies in the order the boxes come. No has two meanings: to the question about 身份证 and
        // 学籍号, or about adding 生日, it refuses the edit; to the suggestion to drop 生日 it only keeps
        // that tick, and the edit still goes through.
        QList<int> answers;
        bool applied;
        const char *after;
        QStringList asked;   // the start of each box's text
    } cases[] = {
        {"占名额 needs 允许报", ",0,0,-1,0,0,0,0,0,0", R::TestCounts, true, {}, false, ",0,0,-1,0,0,0,0,0,0", {}},
        {"占名额 beside 允许报", ",-1,0,0,0,0,0,0,0,0", R::TestCounts, true, {}, true, ",-1,-1,0,0,0,0,0,0,0", {}},
        {"clearing 允许报 clears 占名额", ",0,0,-1,-1,0,0,0,0,0", R::SpecialAllowed, false, {}, true, ",0,0,0,0,0,0,0,0,0", {}},
        {"身份证 beside 学籍号, No", ",0,0,0,0,0,0,-1,0,0", R::IdCard, true, {MsgNo}, false, ",0,0,0,0,0,0,-1,0,0",
         {QStringLiteral("已选：学籍号")}},
        {"身份证 beside 学籍号 and 生日, Yes twice", ",0,0,0,0,0,0,-1,-1,0", R::IdCard, true, {MsgYes, MsgYes}, true,
         ",0,0,0,0,0,-1,-1,0,0", {QStringLiteral("已选：学籍号"), QStringLiteral("已选：身份证、或学籍号\r\n\r\n建议：去掉 生日")}},
        {"学籍号 beside 生日 keeps it on No", ",0,0,0,0,0,0,0,-1,0", R::StudentNo, true, {MsgNo}, true,
         ",0,0,0,0,0,0,-1,-1,0", {QStringLiteral("已选：身份证、或学籍号\r\n\r\n建议：去掉 生日")}},
        {"生日 beside 身份证, No", ",0,0,0,0,0,-1,0,0,0", R::Birthday, true, {MsgNo}, false, ",0,0,0,0,0,-1,0,0,0",
         {QStringLiteral("已选：身份证、或学籍号\r\n\r\n建议：不选 生日")}},
        {"生日 alone", ",0,0,0,0,0,0,0,0,0", R::Birthday, true, {}, true, ",0,0,0,0,0,0,0,-1,0", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new hook for each case, so replies and recorded boxes do not carry over into the next
        // one.
        MsgBoxHook boxes;
        for (int answer : c.answers)
            boxes.answer(answer);
        AthleteRequirements r = R::fromAthinfo(QString::fromUtf8(c.before));
        EXPECT_EQ(editRequirement(r, c.item, c.tick), c.applied);
        // Checked for refused edits too: the requirements must then be exactly as before, with no
        // half-made change.
        EXPECT_EQ(r.toAthinfo(), QString::fromUtf8(c.after));
        // Must stop the case on a mismatch, because the loop below indexes the recorded boxes by
        // the expected count.
        ASSERT_EQ(boxes.shown().size(), c.asked.size());
        for (qsizetype i = 0; i < c.asked.size(); ++i)
            EXPECT_TRUE(boxes.shown()[i].prompt.startsWith(c.asked[i])) << boxes.shown()[i].prompt.toStdString();
    }
}

TEST(SelfRegistration, IsAllowedOnlyWhenConfirmed)
{
    MsgBoxHook boxes;
    boxes.answer(MsgNo);
    EXPECT_FALSE(confirmSelfRegistration());
    boxes.answer(MsgYes);
    EXPECT_TRUE(confirmSelfRegistration());
    ASSERT_EQ(boxes.shown().size(), 2);
    // The second button is No, so confirming the box without choosing leaves self-registration
    // off.
    EXPECT_EQ(boxes.shown()[0].style, MsgYesNo | MsgDefaultButton2);
    EXPECT_TRUE(boxes.shown()[0].prompt.endsWith(QStringLiteral("确定【允许参赛单位自行注册报名】吗？")));
}

// The switch for a school meet lives in a tb_sys row of its own, beside the Opt row. Both are
// written separately and come back together in one read.
TEST_F(SignupStoreTest, OptionsAndTheSchoolMeetRowRoundTrip)
{
    SignupOptions o = SignupOptions::fromOpt(kUpgradedOpt);
    // The quote would end an SQL literal early, so the remark survives only if it is passed as a
    // value. It holds no |, tab or line break, which the options row uses as separators.
    o.staff.remark[StaffHead] = QStringLiteral("校长'; DROP TABLE tb_sys;--");
    o.randomPasswords = true;
    ASSERT_TRUE(store.write(o));
    ASSERT_TRUE(store.writeSchoolMeet(true));
    const std::optional<SignupOptions> back = store.read();
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->schoolMeet);
    // Set by hand because o was written before the switch. The comparison also shows that storing
    // the switch alone leaves the staff counts and remarks untouched.
    o.schoolMeet = true;
    EXPECT_EQ(*back, o);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'CreTeam' AND Name = 'MidPri'")).toString(),
              QStringLiteral("1"));
}

TEST_F(SignupStoreTest, RequirementsAreRepairedOnReadingAndWrittenToTheFamily)
{
    // One value lacks only its ninth item and can be completed; the other is too short and becomes
    // zeros.
    meet.exec({QStringLiteral("UPDATE tb_Group SET Athinfo = ',-1,0,-1,0,0,0,0,-1' WHERE gID = 1"),
               QStringLiteral("UPDATE tb_Group SET Athinfo = ',-1' WHERE gID = 3")});
    const auto groups = store.readRequirements();
    ASSERT_TRUE(groups.has_value());
    // Only the main groups are listed; 甲组A takes its requirements from 甲组.
    ASSERT_EQ(groups->size(), 2);
    EXPECT_EQ((*groups)[0].gName, QStringLiteral("甲组"));
    EXPECT_EQ((*groups)[0].requirements.toAthinfo(), QStringLiteral(",-1,0,-1,0,0,0,0,-1,0"));
    // Reading also writes: the repaired texts are stored at once. The sub-group's empty value is
    // not touched by this, only by a write to its family.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gID, Athinfo FROM tb_Group ORDER BY gID")),
              (QStringList{QStringLiteral("1|,-1,0,-1,0,0,0,0,-1,0"), QStringLiteral("2|"),
                           QStringLiteral("3|,0,0,0,0,0,0,0,0,0")}));

    // A fresh set with a single tick, the fifth item. Writing replaces the whole value, so the
    // earlier ticks of group 1 vanish, group 2 gets the same text and group 3 keeps its own.
    AthleteRequirements r;
    r.ticked[AthleteRequirements::Photo] = true;
    ASSERT_TRUE(store.writeRequirements(1, r));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gID, Athinfo FROM tb_Group ORDER BY gID")),
              (QStringList{QStringLiteral("1|,0,0,0,0,-1,0,0,0,0"), QStringLiteral("2|,0,0,0,0,-1,0,0,0,0"),
                           QStringLiteral("3|,0,0,0,0,0,0,0,0,0")}));
    ASSERT_TRUE(store.clearRequirements());
    // All three groups, the sub-group included.
    EXPECT_EQ(meet.count(QStringLiteral("tb_Group"), QStringLiteral("Athinfo = ',0,0,0,0,0,0,0,0,0'")), 3);
}

// Without a settings store the built-in value is returned. With one that lacks the entry the same
// value is returned and also saved, and from then on the saved entry decides.
TEST(SignupInitialPassword, IsASettingWrittenWhenMissing)
{
    // Declared before the store so that the directory outlives it and is removed last.
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
    EXPECT_EQ(signUpInitialPassword(nullptr), QStringLiteral("804179"));
    EXPECT_EQ(signUpInitialPassword(&settings), QStringLiteral("804179"));
    EXPECT_EQ(settings.appSetting(SignInitPwdSetting), QStringLiteral("804179"));
    ASSERT_TRUE(settings.SaveAppSetting(SignInitPwdSetting, QStringLiteral("135790")));
    EXPECT_EQ(signUpInitialPassword(&settings), QStringLiteral("135790"));
}
