// Importing a team's entry file from the sign-up site: what a file makes of the team's
// officials, staff, athletes and entries on a small meet, and the files that leave the team as
// it was (a missing group, a broken or oversized file, a limit broken, a failure while writing).
#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/dataaccess.h"
#include "platform/settingsstore.h"
#include "services/signxmlimport.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

namespace {

// The meet: the family 甲组 with its sub-group 甲组A, and 乙组.
//   甲组: men's 100 m, long jump, 4×100 m relay (two teams a unit), the mixed 4×400 m relay.
//   甲组A: men's 100 m.    乙组: men's 100 m.
// The unit 一中 (number 1) in 甲组 and 甲组A, 三中 in 乙组; 一中 has officials, a staff member
// and an athlete with an entry from before.
class SignXmlImportTest : public testing::Test {
protected:
    // Each test gets its own meet, built here from nothing. The order matters: the UPDATE
    // statements touch only rows that already exist, so they must follow the calls that add the
    // events, groups and teams they change.
    void SetUp() override
    {
        // The third argument makes 甲组A a sub-group of group 1. 乙组 has no parent, so a file for a
        // 甲组 team that names 乙组 names a group of another family.
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("乙组"));
        // The value returned is the eventID used in tb_Event and tb_Sign. The expected rows show
        // it as 1000 plus the catalogue number: 101 becomes 1101 and the relay 111 becomes 1111.
        // It is the same in every group that offers the event, so 甲组A's 100 m is also 1101.
        const int m100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        const int mLong = meet.addCatalogueEvent(151, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        const int mRelay = meet.addCatalogueEvent(111, QStringLiteral("男子"), QStringLiteral("4×100米接力"));
        const int xRelay = meet.addCatalogueEvent(311, QStringLiteral("混合"), QStringLiteral("4×400米接力"));
        // Marks the two relays, 111 and 311, as events entered by several persons together, and
        // the 100 m and long jump as individual ones.
        meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = CASE WHEN evID IN (111, 311) THEN 1 ELSE 0 END")});
        for (const int e : {m100, mLong, mRelay, xRelay})
            meet.addGroupEvent(1, e);
        meet.addGroupEvent(2, m100);
        meet.addGroupEvent(3, m100);
        // LRS0 is the limit that the "team_size" case breaks: with 6 here, the seventh man of 甲组
        // is refused.
        meet.exec({QStringLiteral("UPDATE tb_Group SET LRS0 = 6 WHERE gID = 1"), QStringLiteral("UPDATE tb_Event SET re = 0"),
                   QStringLiteral("UPDATE tb_Event SET eaLRS = '2-4' WHERE eventID = %1").arg(mRelay)});
        // The tID joins group and unit number: group 1, unit 1 is 1001, 甲组A's 一中 is 2001 and 三中 is
        // 3001. The queries below rely on these ids.
        meet.addTeam(1, 1, QStringLiteral("一中"));
        meet.addTeam(2, 1, QStringLiteral("一中"));
        meet.addTeam(3, 1, QStringLiteral("三中"));
        // Every old value starts with 老, so a test can tell an official or staff row that was kept
        // from one that was emptied or replaced.
        meet.exec({QStringLiteral("UPDATE tb_Team SET TZ = '老团长', Leader = '老领队', coacher = '老教练', Doctor = '老队医' WHERE tID = 1001"),
                   QStringLiteral("INSERT INTO tb_TeamLD (tID, pID, pName, pJob) VALUES (1001, 0, '老随员', '领队')")});
        // This athlete and his entry must disappear in an import and must still be there after a
        // refusal. His id 5 is far below 1000000, the first id the import gives to a listed
        // athlete.
        meet.addAthlete(5, 1001, QStringLiteral("旧人"));
        meet.addEntry(5, 1, m100);
        // Team entries take ids from this counter downwards: -1, then -2. Starting it at a fixed
        // value lets the tests name the exact ids and see whether a failed import used one up.
        ctx.NextTmpAthID = -1;
    }

    // Wraps the blocks in the root element r and encodes the text as UTF-8, the encoding the
    // declaration names. Cases that need another root, encoding or declaration build their bytes
    // themselves.
    static QByteArray file(const QString &body)
    {
        return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>") + body + QStringLiteral("</r>")).toUtf8();
    }
    // A block for the men of one group. The two-argument form of arg replaces both places in one
    // pass, so a percent sign in the athletes' text can't be taken for a place marker.
    static QString men(const QString &athletes, const QString &group = QStringLiteral("甲组"))
    {
        return QStringLiteral("<g v='%1'><s v='男子'>%2</s></g>").arg(group, athletes);
    }

    // Imports for 一中 of 甲组 in the way most tests need. The first field gives the group and the
    // unit, parted by a full-width ＿. The second ends up in tAName without its outer blanks, and
    // the third in ostMD5 as the mark of the imported file.
    SignXmlOutcome load(const QByteArray &bytes, const SignXmlCaps &caps = {})
    {
        return LoadSignXml(meet.da(), ctx, bytes, SignXmlRow{QStringLiteral("甲组＿一中"), QStringLiteral(" 第一中学 "),
                                                             QStringLiteral("25-05-01 10:20:30")},
                           caps);
    }
    // Everything an import may change.
    QStringList snapshot()
    {
        // The rows of four tables, each query with a fixed order, so two snapshots are equal
        // exactly when the selected columns hold the same data. A column the import starts to
        // write must be added here, or the refusal tests won't notice a change to it.
        QStringList all;
        for (const char *sql : {"SELECT tID, tName, tAName, TZ, Leader, coacher, Doctor, ostMD5 FROM tb_Team ORDER BY tID",
                                "SELECT athID, tID, name, sex, birth, aNo, s, pt, p, ATeacher, eTeam FROM tb_Ath ORDER BY athID",
                                "SELECT athID, gID, eventID, eTeam FROM tb_Sign ORDER BY athID, gID, eventID",
                                "SELECT tID, pID, pName, pJob, Tel, s, pt, p FROM tb_TeamLD ORDER BY tID, pID"})
            all += meet.rows(QString::fromLatin1(sql));
        return all;
    }

    FixtureMeet meet;
    AppContext ctx;
    // Records the message boxes, so a test can check which were shown, with what title and text,
    // or that there was none.
    MsgBoxHook hook;
};

// One file and what the database must hold after it. The queries run after the import has
// succeeded, so refusals don't belong in this table but in the tests further down.
struct ImportCase {
    // Becomes the last part of the test's name, so GoogleTest accepts only ASCII letters, digits
    // and underscores here, and no name may occur twice.
    const char *name;
    // Only the blocks inside r; the test adds the declaration and the root through file().
    const char *body;
    // Each query's rows, "a|b|c" joined by "\n".
    std::vector<std::pair<const char *, const char *>> expected;
};

// GoogleTest finds this function by the argument's type, so it has to stay in the same namespace
// as ImportCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const ImportCase &c, std::ostream *out)
{
    *out << c.name;
}

// Adds the parameter to the same fixture, so the table's cases run on the same meet and through
// the same load() as the single tests.
class SignXmlCases : public SignXmlImportTest, public testing::WithParamInterface<ImportCase> {};

// In the lettered relay case both men enter 4×100米接力 B队. One nameless team athlete, -1, carries
// B队, and both men get an entry in 1111 with the same letter. The mixed relay adds -2 with the sex
// 混. In the sub-group case 甲组 A is read as 甲组A and the 100 m named twice gives one entry. 跳远 is
// offered only by the main group, so that entry has gID 1, while 铅球, which the meet lacks, is
// passed over.
const ImportCase kImportCases[] = {
    {"officials_from_t_keep_the_staff",
     "<t 团长='王 校长' 工作人员='孙  周' 领队=' 李老师 ' 教练='钱教练' 其他='x'/>"
     "<g v='领队教练'><s v='随队'><a v='新随员'><e>领队</e></a></s></g>",
     {{"SELECT TZ, Leader, coacher, Doctor, tAName, ostMD5 FROM tb_Team WHERE tID = 1001",
       "王、校长|李老师|孙、周(工)、钱教练|老队医|第一中学|25-05-01 10:20:30"},
      {"SELECT pName FROM tb_TeamLD", "老随员"},
      {"SELECT count(*) FROM tb_Ath", "0"}}},
    {"an_empty_t_without_staff_block_empties_the_officials",
     "<t/>",
     {{"SELECT TZ, Leader, coacher FROM tb_Team WHERE tID = 1001", "||"}, {"SELECT pName FROM tb_TeamLD", "老随员"}}},
    {"the_staff_block_gives_officials_with_their_marks_and_the_staff_rows",
     "<t></t><g v='领队教练'><s v='其他'><a v='不算'><e>团长</e></a></s>"
     "<s v='随队'><a TS='F' v='林 芳' t='139' s='X1' z='jpg'><p>QUJD</p><e>领队</e><e>队 医(主任)</e><e>厨师</e></a>"
     "<a v='马力'><e>工作人员</e><p>a</p><p>b</p></a><a v='周全'><e>团长</e></a></s></g>",
     {{"SELECT TZ, Leader, coacher FROM tb_Team WHERE tID = 1001", "周全|林 芳(女)|林 芳(女兼医)、马力(工)"},
      {"SELECT tID, pID, pName, pJob, Tel, s, pt, p FROM tb_TeamLD ORDER BY pID",
       "1001|0|林 芳(女)|领队、队医(兼)|139|X1|jpg|QUJD\n1001|1|马力|工作人员||||\n1001|2|周全|团长||||"}}},
    {"a_lettered_relay_is_shared_by_one_team_entry_athlete",
     "<g v='甲组'><s v='男子'><a v='张三'><e>4×100米接力 B队</e><e>4×400米接力(混)</e></a>"
     "<a v='李四'><e>4×100米接力 B队</e><e>4×400米接力(混)</e></a></s></g>",
     {{"SELECT athID, tID, name, sex, eTeam FROM tb_Ath ORDER BY athID",
       "-2|1001||混|\n-1|1001||男|B队\n1000000|1001|张三|男|\n1000001|1001|李四|男|"},
      {"SELECT athID, eventID, eTeam FROM tb_Sign ORDER BY athID, eventID",
       "-2|1311|\n-1|1111|B队\n1000000|1111|B队\n1000000|1311|\n1000001|1111|B队\n1000001|1311|"}}},
    {"blanks_twice_named_events_and_the_main_groups_event",
     "<g v=' 甲组 A'><s v='男子'><a v='王五'><e>100 米</e><e>100米</e><e>跳远</e><e>铅球</e></a></s></g>",
     {{"SELECT athID, tID FROM tb_Ath", "1000000|2001"},
      {"SELECT athID, gID, eventID FROM tb_Sign ORDER BY gID", "1000000|1|1151\n1000000|2|1101"}}},
    {"marks_numbers_births_and_personal_data",
     "<g v='甲组'><s v='男子'>"
     "<a TS='S' v='甲' xh='1234567890123456789012345' b='2010-05-03' s='110101' z='png' at='赵老师'><p>PHOTO</p></a>"
     "<a v='乙' TS='S' b='2010/5/3'/><a v='丙 丁' TS='T' b='未知'/><a v='a&apos;); DROP TABLE tb_Ath;--'/><a TS='T'/>"
     "</s></g>",
     {{"SELECT athID, name, aNo, birth, s, pt, p, ATeacher FROM tb_Ath ORDER BY athID",
       "1000000|甲|12345678901234567890|10.05.03|110101|png|PHOTO|赵老师\n"
       "1000001|乙★||201053||||\n1000002|丙 丁◆||未知||||\n1000003|a); DROP TABLE tb_Ath;--||||||"}}},
    {"a_team_entry_of_a_group_and_sex",
     "<gs v='甲组 男子'><e>4×100米 接力</e><e>100米</e></gs><gs v='甲组混合'><e>4×400米接力</e></gs>",
     {{"SELECT athID, tID, name, sex, eTeam FROM tb_Ath ORDER BY athID DESC", "-1|1001||男|\n-2|1001||混|"},
      {"SELECT athID, gID, eventID, eTeam FROM tb_Sign ORDER BY athID DESC", "-1|1|1111|\n-2|1|1311|"}}},
};

// Some values change on the way in. A 25-digit number keeps its first 20 digits, the birth
// 2010-05-03 becomes 10.05.03, 2010/5/3 becomes 201053, and 未知 stays as it is. An athlete without
// a name gives no row. For the officials, a t with attributes wins over the staff block and leaves
// the staff rows alone; with a bare t the 随队 part of that block supplies both.
TEST_P(SignXmlCases, ImportsWhatTheFileHolds)
{
    const ImportCase &c = GetParam();
    const SignXmlOutcome outcome = load(file(QString::fromUtf8(c.body)));
    // Stops the case here on a refusal, with the reason shown, since the rows compared below would
    // then only be those from before.
    ASSERT_EQ(outcome.state, SignXmlImported) << outcome.why.toStdString();
    // The row's third field is a valid time, so it comes back unchanged as the mark.
    EXPECT_EQ(outcome.mark, QStringLiteral("25-05-01 10:20:30"));
    EXPECT_TRUE(hook.shown().isEmpty());
    // The athletes from before are gone, with their entries.
    EXPECT_EQ(meet.count(QStringLiteral("tb_Ath"), QStringLiteral("athID = 5")), 0);
    // The rows are joined by line breaks and compared as one text, so their number and order count
    // as well. The query is printed on a failure because one case may hold several.
    for (const auto &[sql, rows] : c.expected)
        EXPECT_EQ(meet.rows(QString::fromUtf8(sql)).join(QLatin1Char('\n')), QString::fromUtf8(rows)) << sql;
}

// Names each test after its case rather than by its index, so adding a case in the middle doesn't
// rename the others.
INSTANTIATE_TEST_SUITE_P(Files, SignXmlCases, testing::ValuesIn(kImportCases),
                         [](const testing::TestParamInfo<ImportCase> &info) { return std::string(info.param.name); });

// The athlete the file lists again is the same athlete: he keeps his id (his bib, once numbered);
// the team entry is made anew.
TEST_F(SignXmlImportTest, TheSameFileTwiceKeepsTheAthletesIdsAndAForcedMarkWithoutATime)
{
    // The relay makes a team entry, so the first import uses -1 and leaves the counter at -2.
    const QByteArray bytes = file(men(QStringLiteral("<a v='张三'><e>100米</e><e>4×100米接力</e></a>")));
    ASSERT_EQ(load(bytes).state, SignXmlImported);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID FROM tb_Ath ORDER BY athID")), (QStringList{"-1", "1000000"}));
    // The same bytes are imported a second time, not skipped. The third field isn't a time, so the
    // import takes SignXmlForcedMark in its place.
    const SignXmlOutcome again =
        LoadSignXml(meet.da(), ctx, bytes, SignXmlRow{QStringLiteral("甲组＿一中"), QString(), QStringLiteral("不是时间")});
    ASSERT_EQ(again.state, SignXmlImported) << again.why.toStdString();
    EXPECT_EQ(again.mark, SignXmlForcedMark);
    EXPECT_EQ(again.gID, 1);
    // 张三 keeps 1000000, while the relay's team athlete is deleted and made again under the next
    // free id, -2.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, name FROM tb_Ath ORDER BY athID")), (QStringList{"-2|", "1000000|张三"}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, eventID FROM tb_Sign ORDER BY athID, eventID")),
              (QStringList{"-2|1111", "1000000|1101", "1000000|1111"}));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT ostMD5 FROM tb_Team WHERE tID = 1001")).toString(), SignXmlForcedMark);
    // Two imports with one team entry each: -1 and -2 are used, so -3 is next.
    EXPECT_EQ(ctx.NextTmpAthID, -3);
}

TEST_F(SignXmlImportTest, AMissingGroupShowsItsBoxAndLeavesTheTeamAsItWas)
{
    const QStringList before = snapshot();
    // In the first case gs names only a sex, so the group left over is empty and the box shows 【】.
    // In the second a good 甲组 block stands before 丙组, which shows that one unknown group refuses
    // the whole file and not just its own block.
    const struct {
        QString body;
        QString group;
    } cases[] = {{QStringLiteral("<gs v='男子'><e>4×100米接力</e></gs>") + men(QStringLiteral("<a v='张三'/>")), QString()},
                 {men(QStringLiteral("<a v='张三'/>")) + QStringLiteral("<g v='丙组'/>"), QStringLiteral("丙组")}};
    for (const auto &c : cases) {
        // Without this the count below would include the box of the case before.
        hook.clear();
        EXPECT_EQ(load(file(c.body)).state, SignXmlGroupMissing) << c.body.toStdString();
        // Must be an ASSERT: the next lines read element 0, which doesn't exist when no box was
        // shown.
        ASSERT_EQ(hook.shown().size(), 1);
        EXPECT_EQ(hook.shown().at(0).title, QStringLiteral("组别不存在！"));
        EXPECT_EQ(hook.shown().at(0).prompt, QStringLiteral("准备导入：【甲组＿一中】报名表\r\n\r\n运动会无【") + c.group
                                                 + QStringLiteral("】这个组别，无法导入\r\n\r\n创建网络报名系统后，【组别设置】窗口修改过组别名导致的"));
        EXPECT_EQ(snapshot(), before);
    }
    hook.clear();
    // Here the row itself names a group the meet lacks. The file is an empty r, which would
    // otherwise be refused for having no content, so this result also shows that the row's group
    // is looked up first.
    const SignXmlOutcome row =
        LoadSignXml(meet.da(), ctx, file(QString()), SignXmlRow{QStringLiteral("丁组＿一中"), QString(), QString()});
    EXPECT_EQ(row.state, SignXmlGroupMissing);
    EXPECT_TRUE(hook.anyContains(QStringLiteral("运动会无【丁组】这个组别")));
    EXPECT_EQ(snapshot(), before);
}

// What a network or the site may answer in a table's place: nothing of it is taken, the team
// keeps its athletes, entries, officials and staff, and the refusal says why.
TEST_F(SignXmlImportTest, WhatIsNoEntryTableOfThisTeamIsRefusedWhole)
{
    const QStringList before = snapshot();
    // Also serves as the good table at the end. Its bytes end in the closing tags of a, s, g and
    // r, four bytes each, so cutting off 12 leaves s, g and r open and the XML invalid.
    const QByteArray table = file(men(QStringLiteral("<a v='张三'><e>100米</e></a>")));
    // The field why holds only a part of the expected reason, so the wording around it may change.
    // 乙组 does exist in the meet, which is why naming it gives a refusal about another unit and not
    // the box about a missing group.
    const struct {
        const char *name;
        QByteArray bytes;
        QString why;
    } cases[] = {
        {"xhtml_login_page",
         QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                           "<title>Wi-Fi</title></head><body><form action=\"/login\"><input name=\"user\"/></form></body></html>"),
         QStringLiteral("不是报名表（根元素是 <html>")},
        {"html_error_page", QByteArrayLiteral("<html><head><title>502</title></head><body><h1>Bad Gateway</h1></body></html>"),
         QStringLiteral("不是报名表（根元素是 <html>")},
        {"empty_r", QByteArrayLiteral("<r/>"), QStringLiteral("<r> 中没有报名表的内容")},
        // An r whose children are none of a table's blocks: something, or only the skeleton's
        // team-event list the import never reads.
        {"r_of_another_element", QByteArrayLiteral("<r><x/></r>"), QStringLiteral("<r> 中没有报名表的内容")},
        {"r_of_an_empty_te_alone", QByteArrayLiteral("<r><te/></r>"), QStringLiteral("<r> 中没有报名表的内容")},
        {"r_of_a_name_space", QByteArrayLiteral("<r xmlns=\"urn:other\"><t/><g v='甲组'/></r>"), QStringLiteral("属于名称空间")},
        {"another_groups_athletes", file(men(QStringLiteral("<a v='李四'/>"), QStringLiteral("乙组"))),
         QStringLiteral("组别【乙组】不属于【甲组】，这是其他单位的报名表")},
        {"another_groups_team_entry", file(QStringLiteral("<t/><gs v='乙组男子'><e>100米</e></gs>")),
         QStringLiteral("这是其他单位的报名表")},
        {"truncated", table.left(table.size() - 12), QStringLiteral("不是有效的 XML")},
    };
    for (const auto &c : cases) {
        const SignXmlOutcome outcome = load(c.bytes);
        EXPECT_EQ(outcome.state, SignXmlFailed) << c.name;
        EXPECT_TRUE(outcome.reason.contains(c.why)) << c.name << ": " << outcome.reason.toStdString();
        // The reason is the bare cause; why puts the row's name in front of it for the user. This
        // ties the two together for every refusal.
        EXPECT_EQ(outcome.why, QStringLiteral("【甲组＿一中】的报名表未导入：") + outcome.reason) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
    }
    EXPECT_TRUE(hook.shown().isEmpty()) << "no group is missing from the meet";
    // The table itself still goes in.
    const SignXmlOutcome imported = load(table);
    // Imported on the same meet after all the refusals, so none of them may leave something behind
    // that blocks a good file.
    EXPECT_EQ(imported.state, SignXmlImported) << imported.why.toStdString();
    EXPECT_TRUE(imported.reason.isEmpty());
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT name FROM tb_Ath WHERE athID > 0")), QStringList{QStringLiteral("张三")});
}

// A table whose text is not in the encoding it declares reads as other names throughout: it is
// refused saying so, not as naming a group the meet lacks; one in the encoding it declares goes in.
TEST_F(SignXmlImportTest, ATableNotInTheEncodingItDeclaresIsRefusedSayingSo)
{
    const QStringList before = snapshot();
    const QString body = QStringLiteral("<r>") + men(QStringLiteral("<a v='张三'><e>100米</e></a>")) + QStringLiteral("</r>");
    // Fills in the encoding before the body is added, so arg never searches the body. It only
    // changes what the file claims; the caller picks the bytes with toUtf8 or toCp936.
    const auto declared = [&body](const char *encoding) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(QString::fromLatin1(encoding)) + body;
    };
    // Each reason is compared whole, including the encoding's name exactly as the file spells it:
    // gb2312 stays in small letters. A file without a declaration counts as UTF-8.
    const struct {
        const char *name;
        QByteArray bytes;
        QString why; // "" when it goes in
    } cases[] = {
        {"utf8_declared_gbk", declared("GBK").toUtf8(), QStringLiteral("报名表的文字不是它声明的编码（声明为 GBK，文字却是 UTF-8）")},
        {"utf8_declared_gb2312", declared("gb2312").toUtf8(), QStringLiteral("报名表的文字不是它声明的编码（声明为 gb2312，文字却是 UTF-8）")},
        {"gbk_declared_utf8", toCp936(declared("UTF-8")), QStringLiteral("报名表的文字不是它声明的编码（声明为 UTF-8，文字却不是 UTF-8）")},
        {"gbk_declaring_nothing", toCp936(body),
         QStringLiteral("报名表的文字不是它声明的编码（未声明编码即为 UTF-8，文字却不是 UTF-8）")},
        {"gbk_declared_gbk", toCp936(declared("GBK")), QString()},
    };
    for (const auto &c : cases) {
        const SignXmlOutcome outcome = load(c.bytes);
        // The case that goes in has to stay last. It changes the team, so any refusal after it
        // would no longer match the snapshot taken at the start.
        if (c.why.isEmpty()) {
            EXPECT_EQ(outcome.state, SignXmlImported) << c.name << ": " << outcome.why.toStdString();
            EXPECT_EQ(meet.rows(QStringLiteral("SELECT name FROM tb_Ath WHERE athID > 0")), QStringList{QStringLiteral("张三")});
            continue;
        }
        EXPECT_EQ(outcome.state, SignXmlFailed) << c.name;
        EXPECT_EQ(outcome.reason, c.why) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
    }
    EXPECT_TRUE(hook.shown().isEmpty()) << "no group is blamed";
}

TEST_F(SignXmlImportTest, ABrokenOrOversizedFileOrABrokenLimitWritesNothing)
{
    const QStringList before = snapshot();
    // Limits low enough to break with short files. Each case should exceed only its own: the 14
    // athletes make 17 elements with r, g and s, over the 12 allowed, but only about 250 bytes,
    // well under 400.
    SignXmlCaps small;
    small.fileBytes = 400;
    small.photoChars = 8;
    small.elements = 12;
    // Seven men, one more than the six that LRS0 allows, so the refusal names the last of them, 庚.
    const QString seven = QStringLiteral("<a v='甲'/><a v='乙'/><a v='丙'/><a v='丁'/><a v='戊'/><a v='己'/><a v='庚'/>");
    const struct {
        const char *name;
        QByteArray bytes;
        QString why;
    } cases[] = {
        {"malformed", file(men(QStringLiteral("<a v='张三'>"))).chopped(5), QStringLiteral("不是有效的 XML")},
        {"dtd",
         QByteArrayLiteral("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x \"y\">]><r><g v='甲组'><s v='男子'><a v='&x;'/></s></g></r>"),
         QStringLiteral("DTD")},
        {"photo", file(men(QStringLiteral("<a v='张三'><p>123456789</p></a>"))), QStringLiteral("照片（元素 <p>）超过 8 个字符")},
        {"file", file(men(QStringLiteral("<a v='%1'/>").arg(QString(400, QLatin1Char('x'))))), QStringLiteral("超过了 400 字节")},
        {"elements", file(men(seven + seven)), QStringLiteral("元素超过 12 个")},
        {"team_size", file(men(seven)), QStringLiteral("超出报名限制：组别 甲组男　姓名 庚")},
        {"name", file(men(QStringLiteral("<a v='%1'/>").arg(QString(14, QChar(0x5f20))))), QStringLiteral("运动员姓名最多13个汉字")},
    };
    for (const auto &c : cases) {
        // The team size and the name length are rules of the entry and not of the file, so these
        // two cases run with the default caps and can't be stopped by a small one first.
        const SignXmlOutcome outcome = load(c.bytes, QByteArray(c.name) == "team_size" || QByteArray(c.name) == "name" ? SignXmlCaps{} : small);
        EXPECT_EQ(outcome.state, SignXmlFailed) << c.name;
        EXPECT_TRUE(outcome.why.startsWith(QStringLiteral("【甲组＿一中】"))) << outcome.why.toStdString();
        EXPECT_TRUE(outcome.why.contains(c.why)) << c.name << ": " << outcome.why.toStdString();
        EXPECT_EQ(snapshot(), before) << c.name;
    }
    EXPECT_TRUE(hook.shown().isEmpty());
    // None of the refused files may use up an id for team entries.
    EXPECT_EQ(ctx.NextTmpAthID, -1);
}

TEST_F(SignXmlImportTest, AFailureAtTheLastAthleteLeavesTheTeamAsItWas)
{
    const QStringList before = snapshot();
    // ABORT undoes only the refused INSERT and leaves the surrounding transaction open, so
    // whatever was written before it is taken back only if the import does so itself.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_last BEFORE INSERT ON tb_Ath WHEN NEW.name = '最后' "
                              "BEGIN SELECT RAISE(ABORT, 'injected'); END")});
    // Holds officials, a staff member, a relay and an individual entry, so the snapshot covers
    // each kind of data the import writes.
    const QByteArray bytes = file(QStringLiteral("<t/><g v='领队教练'><s v='随队'><a v='新人'><e>领队</e></a></s></g>")
                                  + men(QStringLiteral("<a v='张三'><e>4×100米接力</e></a><a v='最后'><e>100米</e></a>")));
    const SignXmlOutcome outcome = load(bytes);
    EXPECT_EQ(outcome.state, SignXmlFailed);
    EXPECT_TRUE(outcome.why.contains(QStringLiteral("injected"))) << outcome.why.toStdString();
    EXPECT_EQ(snapshot(), before);
    // 张三's relay needs an id from the counter, yet after the failure it stands at -1 again, in
    // step with the database.
    EXPECT_EQ(ctx.NextTmpAthID, -1);
}

TEST_F(SignXmlImportTest, InsideARunsTransactionAFailedFileIsUndoneAlone)
{
    // 三中 gets a 团长 of its own because the second file sets another one. The old name coming back
    // shows that this change was undone too.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_last BEFORE INSERT ON tb_Ath WHEN NEW.name = '最后' "
                              "BEGIN SELECT RAISE(ABORT, 'injected'); END"),
               QStringLiteral("UPDATE tb_Team SET TZ = '三中团长' WHERE tID = 3001")});
    SignXmlRun importRun;
    // The outer transaction that both files share. It opens after the set-up statements above, so
    // they aren't part of it.
    SqlBatch run(meet.da());
    EXPECT_EQ(LoadSignXml(meet.da(), ctx, file(men(QStringLiteral("<a v='张三'/>"))), SignXmlRow{QStringLiteral("甲组＿一中"), {}, {}},
                          {}, &importRun)
                  .state,
              SignXmlImported);
    // The second file's failure must not end the run's transaction, or the first team's athletes
    // would be lost with it.
    EXPECT_EQ(LoadSignXml(meet.da(), ctx, file(QStringLiteral("<t 团长='新'/>") + men(QStringLiteral("<a v='最后'/>"), QStringLiteral("乙组"))),
                          SignXmlRow{QStringLiteral("乙组＿三中"), {}, {}}, {}, &importRun)
                  .state,
              SignXmlFailed);
    // Commits the run. The checks below then read what remains: the first file's athlete, and
    // nothing of the second.
    ASSERT_TRUE(run.finish()) << run.error().text().toStdString();
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, tID, name FROM tb_Ath ORDER BY athID")), (QStringList{"1000000|1001|张三"}));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT TZ FROM tb_Team WHERE tID = 3001")).toString(), QStringLiteral("三中团长"));
    // The run collects the main group's gID for each file, 1 for 甲组 and 3 for 乙组, the latter
    // although its file failed.
    EXPECT_TRUE(importRun.families.contains(1) && importRun.families.contains(3));
}

TEST(SignXmlCapsSetting, IsWrittenWhenMissingAndReadWhenValid)
{
    QTemporaryDir dir;
    // Declared after dir, so it is destroyed first, while the directory still exists.
    SettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
    // The store is still empty, so this read returns the defaults and also writes them, as the
    // check of SignXmlMaxElements shows.
    const SignXmlCaps first = readSignXmlCaps(&settings);
    EXPECT_EQ(first.fileBytes, SignXmlCaps{}.fileBytes);
    EXPECT_EQ(settings.appSetting(QStringLiteral("SignXmlMaxElements")), QString::number(SignXmlCaps{}.elements));
    ASSERT_TRUE(settings.SaveAppSetting(QStringLiteral("SignXmlMaxBytes"), QStringLiteral("4096")));
    // A negative limit isn't valid. The next read returns the default for it and replaces the
    // stored -1, while the valid 4096 beside it is kept.
    ASSERT_TRUE(settings.SaveAppSetting(QStringLiteral("SignXmlMaxPhoto"), QStringLiteral("-1")));
    const SignXmlCaps stored = readSignXmlCaps(&settings);
    EXPECT_EQ(stored.fileBytes, 4096);
    EXPECT_EQ(stored.photoChars, SignXmlCaps{}.photoChars);
    EXPECT_EQ(settings.appSetting(QStringLiteral("SignXmlMaxPhoto")), QString::number(SignXmlCaps{}.photoChars));
    // Without a store the defaults are still returned.
    EXPECT_EQ(readSignXmlCaps(nullptr).elements, SignXmlCaps{}.elements);
}

TEST(SignXmlNames, AreJoinedByTheListMark)
{
    // Blanks at the ends are dropped, and a run of several between two names gives a single 、.
    EXPECT_EQ(JoinNames(QStringLiteral("  张三   李四 王五 ")), QStringLiteral("张三、李四、王五"));
    // Blanks alone give no name and so no mark. Qt treats a null and an empty QString as equal, so
    // this holds for either result.
    EXPECT_EQ(JoinNames(QStringLiteral(" ")), QString());
}

} // namespace
