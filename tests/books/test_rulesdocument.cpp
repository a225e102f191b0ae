// The competition rules document: the sentences each section makes of the groups, events,
// limits, round systems, rules, records and grades of small meets; the old round systems
// filled once; texts of the meet that look like markup; where the document goes and when it
// stops; and the sample meet's document opened by an office program.
#include "books/rulesdocument.h"

#include "core/codepage.h"
#include "core/dataaccess.h"
#include "documents/docbridge.h"
#include "documents/markupwriter.h"
#include "meetdb/connection.h"
#include "support/copyingconverter.h"
#include "support/fixturemeet.h"
#include "support/officepdf.h"
#include "support/samplemeetdb.h"
#include "support/tempappfolder.h"
#include "docxnames.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Passed to the builder as today's date in place of the clock, so the last signature paragraph
// stays the same whenever the tests run. It prints as 2025年9月1日, without leading zeros.
const QDate kRulesToday(2025, 9, 1);

// The marked texts of the paragraphs under the section title that starts with head, up to the
// next section title.
QStringList rulesSection(const QList<RulesParagraph> &paragraphs, const QString &head)
{
    QStringList out;
    // Starts false so that the meet name, heading and preface, which stand before the first title,
    // are passed over.
    bool inside = false;
    for (const RulesParagraph &p : paragraphs) {
        // Title paragraphs switch collecting on or off and are not returned themselves. A head
        // that matches no title gives an empty list. After the eighth title no further title
        // follows, so its section would also take in the two signature paragraphs.
        if (p.style == QStringLiteral("gcTitle")) {
            inside = p.text.marked().startsWith(head);
            continue;
        }
        if (inside)
            out << p.text.marked();
    }
    return out;
}

// A meet's settings rows; groups and events are added by each test.
class RulesDocumentTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so an unopened meet shows up
        // here and not as a row of wrong sentences.
        ASSERT_TRUE(meet.isOpen());
        // These rows feed the date, place and entry deadline sections. The 号码 row is different:
        // its setting sits in the Name column, whose first part, here 1, is the record scoring
        // mode that the record test rewrites.
        meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('日期', 'dateS', '2025-10-16'),"
                                  " ('日期', 'dateE', '2025-10-17'), ('地点', 'Place', '区体育中心'), ('日期', 'DateBM', '2025-10-08'),"
                                  " ('号码', '1|0|2', '4,0,3,0,1001,2001,1001,0')")});
    }
    // A main group (or a sub-group of GgID) with its limits LRS0, eLRS0, aLES0, LRS1, eLRS1,
    // aLES1, LRS and its rule.
    void group(int gID, const QString &name, QList<int> limits = {0, 0, 0, 0, 0, 0, 0}, const QString &FDC = QStringLiteral("0、0、1"),
               int GgID = -1)
    {
        // The row has to exist before the UPDATE can fill it. The UPDATE also empties pScore, so a
        // test that needs points sets them after this call. The limits list must hold seven
        // numbers, because they are read by index 0 to 6; a 0 stands for no limit.
        meet.addGroup(gID, name, GgID);
        meet.exec({QStringLiteral("UPDATE tb_Group SET LRS0 = %1, eLRS0 = %2, aLES0 = %3, LRS1 = %4, eLRS1 = %5, aLES1 = %6, LRS = %7,"
                                  " FDC = '%8', pScore = '' WHERE gID = %9")
                       .arg(limits[0]).arg(limits[1]).arg(limits[2]).arg(limits[3]).arg(limits[4]).arg(limits[5]).arg(limits[6])
                       .arg(FDC).arg(gID)});
    }
    // A catalogue event, made once, held by the group and counted in the events per athlete.
    int hold(int gID, int evID, const QString &sex, const QString &name, const QString &TF = QStringLiteral("径赛"))
    {
        // Several groups can hold one catalogue event, for example 102 in both a main group and
        // its sub-group. Once the number exists, the sex, name and TF of later calls are ignored,
        // so events that differ in sex need different numbers.
        if (meet.count(QStringLiteral("tb_evID"), QStringLiteral("evID = %1").arg(evID)) == 0)
            meet.addCatalogueEvent(evID, sex, name, TF);
        meet.addGroupEvent(gID, 1000 + evID);
        // re = 0 makes the event count towards the events per athlete; the tests that need an
        // event outside that count set re = 1 afterwards. The returned id is the catalogue number
        // plus 1000, so 102 becomes 1102.
        setEvent(gID, 1000 + evID, QStringLiteral("re = 0"));
        return 1000 + evID;
    }
    // The assignments text goes into the statement as raw SQL after SET, so text values carry
    // their own quotes. The row is picked by group and event together, which lets two groups give
    // the same catalogue event different limits or points.
    void setEvent(int gID, int eventID, const QString &assignments)
    {
        meet.exec({QStringLiteral("UPDATE tb_Event SET %1 WHERE gID = %2 AND eventID = %3").arg(assignments).arg(gID).arg(eventID)});
    }
    // Builds the paragraphs afresh from the database. Building can also write, since it replaces
    // old round system codes in tb_evID, so a query made after this call may see changed rows.
    QList<RulesParagraph> paragraphs(const QString &meetName = QStringLiteral("区运会"))
    {
        QString error;
        const std::optional<QList<RulesParagraph>> built = BuildRulesParagraphs(meet.da(), meetName, kRulesToday, &error);
        // A failed build is reported with its error text and then becomes an empty list, so the
        // caller goes on to a failed comparison and never dereferences an empty optional.
        EXPECT_TRUE(built.has_value()) << error.toStdString();
        return built.value_or(QList<RulesParagraph>());
    }
    QStringList section(const QString &head) { return rulesSection(paragraphs(), head); }

    // googletest makes a new fixture object for every test, so groups, events and filled round
    // systems do not carry over from one test to the next.
    FixtureMeet meet;
};

TEST_F(RulesDocumentTest, TheDocumentRunsFromTheMeetNameToTheSignature)
{
    // The rule 8、1、3、9 reads as eight places, one place fewer when there are under 9 entrants, and
    // no competition when there are under 3. The equal limits for men and women let the entry
    // sentence use the joint form 男女各4人.
    group(1, QStringLiteral("甲组"), {4, 2, 2, 4, 2, 2, 0}, QStringLiteral("8、1、3、9"));
    meet.exec({QStringLiteral("UPDATE tb_Group SET pScore = '9、7、6、5、4、3、2、1'")});
    hold(1, 102, QStringLiteral("男子"), QStringLiteral("100米"));
    hold(1, 202, QStringLiteral("女子"), QStringLiteral("100米"));
    // Both 100 m events get the same system, so the rules section names 100米 once in item 2. In
    // the events section the name also stands without a sex, because men and women both have it
    // and neither has a remark.
    meet.exec({QStringLiteral("UPDATE tb_evID SET rounds = '分道跑（8道）'")});

    // Style and marked text are joined into one line per paragraph, so a single comparison covers
    // the styles, the wording, the bold marks and the order.
    QStringList lines;
    for (const RulesParagraph &p : paragraphs())
        lines << p.style + QLatin1Char(' ') + p.text.marked();
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("gcgName 区运会"),
                         QStringLiteral("标题1 竞赛规程"),
                         QStringLiteral("gcPreface 序言(序言须自行修改！以下内容请认真检查，并根据具体情况补充、修改！)"),
                         QStringLiteral("gcTitle 一、比赛日期：2025年10月16日～2025年10月17日"),
                         QStringLiteral("gcTitle 二、竞赛地点：区体育中心"),
                         QStringLiteral("gcTitle 三、竞赛分组、项目设置："),
                         QStringLiteral("gcPreface /$1．甲组：$/100米。"),
                         QStringLiteral("gcTitle 四、参赛办法："),
                         QStringLiteral("gcPreface /$1．甲组：$/各队限报男女各4人，每人限报2个单项，每个单项限报男女各2人。"),
                         QStringLiteral("gcTitle 五、竞赛规则："),
                         QStringLiteral("gcPreface 1．采用中国田协审定的最新田径规则；"),
                         QStringLiteral("gcPreface 2．100米：采用分道跑（8道）制。"),
                         QStringLiteral("gcTitle 六、录取名次与计分、奖励办法："),
                         QStringLiteral("gcPreface /$1．甲组：$/录取前8名，按9、7、6、5、4、3、2、1计分，参赛不足9人(队)递减1名录取，"
                                        "参赛不足3人(队)则取消比赛。"),
                         QStringLiteral("gcPreface /$2．团体总分以各项得分之和排名，若总分相同时，破纪录人(或队)次多者列前（且破高级别纪录多者"
                                        "列前），再相同第一名多者列前...以此类推。$/"),
                         QStringLiteral("gcTitle 七、报名办法："),
                         QStringLiteral("gcPreface /$1．报名截止日期：$/2025年10月8日"),
                         QStringLiteral("gcPreface /$2．报名办法：$/请自行补充"),
                         QStringLiteral("gcTitle 八、注意事项："),
                         QStringLiteral("gcPreface 1．未尽事宜另行通知；"),
                         QStringLiteral("gcPreface 2．本竞赛规程最终解释权归运动会组委会。"),
                         QStringLiteral("gcSign 区运会组委会"),
                         QStringLiteral("gcSign 2025年9月1日"),
                     }))
        << lines.join(QLatin1Char('\n')).toStdString();
}

// The groups here hold no events, and a group without events is worded for both sexes. That leaves
// the limits as the sole cause of the differences between the sentences.
TEST_F(RulesDocumentTest, EachGroupsLimitsMakeItsEntrySentence)
{
    // LRS0, eLRS0, aLES0, LRS1, eLRS1, aLES1, LRS.
    const struct {
        // Positions 0 to 2 are the men's team size, entries per event and events per athlete, 3 to
        // 5 the same for women, and 6 the team total. In the second case 5 and 3 differ, so the
        // team sizes are given by sex, while the equal 2 and 2 are joined. A 0 beside a set number
        // is spelt out as unlimited for that sex.
        QList<int> limits;
        const char *sentence;
    } cases[] = {
        {{4, 2, 2, 4, 2, 2, 0}, "各队限报男女各4人，每人限报2个单项，每个单项限报男女各2人"},
        {{5, 2, 2, 3, 2, 2, 6}, "各队限报男子5人、女子3人（总人数不超过6人），每人限报2个单项，每个单项限报男女各2人"},
        {{4, 2, 2, 4, 2, 2, 6}, "各队限报各4人（总人数不超过6人），每人限报2个单项，每个单项限报男女各2人"},
        {{0, 0, 2, 0, 0, 0, 0}, "男女报名人数不限，男子限报2个单项、女子所报单项数不限，每个单项报名人数不限"},
        {{0, 0, 0, 3, 3, 0, 0}, "各队男子报名人数不限、女子3人，每人所报单项数不限，每个单项男子报名人数不限、每个单项女子限报3人"},
        {{6, 2, 0, 0, 0, 0, 8}, "各队限报男子6人、女子报名人数不限（总人数不超过8人），每人所报单项数不限，"
                                "每个单项男子限报2人、每个单项女子报名人数不限"},
    };
    int gID = 0;
    for (const auto &c : cases) {
        // The group id doubles as the item number in the section. Groups are made in the order of
        // the cases, so texts[i] belongs to cases[i].
        ++gID;
        group(gID, QStringLiteral("组%1").arg(gID), c.limits);
    }
    const QStringList texts = section(QStringLiteral("四、"));
    // Must be fatal, since the loop below indexes the list up to this size.
    ASSERT_EQ(texts.size(), gID);
    // The one arg(i + 1) fills both places of %1, the item number and the group name. Each group
    // is a main group with no sub-groups, so its sentence ends in a full stop and not a semicolon.
    for (int i = 0; i < gID; ++i)
        EXPECT_EQ(texts[i], QStringLiteral("/$%1．组%1：$/").arg(i + 1) + QString::fromUtf8(cases[i].sentence) + QStringLiteral("。"));
}

// A group whose events are all of one sex is spoken of in that sex's clauses alone (its own
// limits, the other sex's never named); a group with events of both sexes or a mixed event
// keeps both.
TEST_F(RulesDocumentTest, AGroupOfOneSexHasOnlyThatSexsClauses)
{
    // LRS0, eLRS0, aLES0, LRS1, eLRS1, aLES1, LRS; the sexes of the group's events.
    const struct {
        // The first and fourth cases have the same limits and differ in their events. With men's
        // events alone the clause is 限报4人; one mixed event brings the women in, and their zeros
        // then read as unlimited.
        QList<int> limits;
        QStringList sexes;
        const char *sentence;
    } cases[] = {
        {{20, 4, 2, 0, 0, 0, 0}, {QStringLiteral("男子"), QStringLiteral("男子")}, "各队限报男子20人，每人限报2个单项，每个单项限报4人"},
        {{0, 0, 0, 20, 3, 2, 0}, {QStringLiteral("女子")}, "各队限报女子20人，每人限报2个单项，每个单项限报3人"},
        {{0, 0, 0, 0, 0, 0, 6}, {QStringLiteral("女子")}, "各队女子报名人数不限（总人数不超过6人），每人所报单项数不限，每个单项报名人数不限"},
        {{20, 4, 2, 0, 0, 0, 0}, {QStringLiteral("男子"), QStringLiteral("混合")},
         "各队限报男子20人、女子报名人数不限，男子限报2个单项、女子所报单项数不限，每个单项男子限报4人、每个单项女子报名人数不限"},
        {{5, 2, 2, 3, 2, 2, 0}, {QStringLiteral("男子"), QStringLiteral("女子")},
         "各队限报男子5人、女子3人，每人限报2个单项，每个单项限报男女各2人"},
    };
    int gID = 0;
    for (const auto &c : cases) {
        ++gID;
        group(gID, QStringLiteral("组%1").arg(gID), c.limits);
        for (int i = 0; i < c.sexes.size(); ++i)
            hold(gID, 100 * gID + i + 1, c.sexes.at(i), QStringLiteral("项%1").arg(i + 1));
    }
    const QStringList texts = section(QStringLiteral("四、"));
    ASSERT_EQ(texts.size(), gID);
    for (int i = 0; i < gID; ++i)
        EXPECT_EQ(texts[i], QStringLiteral("/$%1．组%1：$/").arg(i + 1) + QString::fromUtf8(cases[i].sentence) + QStringLiteral("。"));
}

// Every form of an event's own limit that the events window or an older meet stores reads as
// words after the event: a relay of teams alone, teams of members, a mixed relay's parts, a
// mixed event's total and parts or parts alone; a number of 0 sets nothing, and a text that
// sets nothing the entries read leaves the event out of the sentence.
TEST_F(RulesDocumentTest, EventsWithTheirOwnLimitsAndConcurrentEventsFollowTheGroupsLimits)
{
    // A dash separates teams from members, and commas add the men's and women's parts. So 1-4,2,2
    // is one team of 4 with at most 2 men and 2 women, and 5,3,2 without a dash is 5 entrants in
    // total. Where nothing but the parts is set, as in -,2,1, they are worded as separate limits
    // and not as maxima. Members that are not a number, as in 1-x, are dropped and the team count
    // stays.
    const struct {
        const char *sex;
        const char *limit;
        const char *clause; // "" when the event has no clause
    } cases[] = {
        {"男子", "2-", "每个参赛单位限报2队"},
        {"男子", "2-0", "每个参赛单位限报2队"},
        {"男子", "2-4", "每个参赛单位限报2队(每队限报4人)"},
        {"男子", "-4", "限报4人"},
        {"男子", "1-x", "每个参赛单位限报1队"},
        {"男子", "3", "限报3人"},
        {"男子", "0", ""},
        {"男子", "abc", ""},
        {"混合", "1-4,2,2", "每个参赛单位限报1队(每队男女共4人：男不超过2人，女不超过2人)"},
        {"混合", "1-4,,2", "每个参赛单位限报1队(每队男女共4人：女不超过2人)"},
        {"混合", "2-4,,", "每个参赛单位限报2队(每队男女共4人)"},
        {"混合", "2-,2,2", "每个参赛单位限报2队(每队男不超过2人，女不超过2人)"},
        {"混合", "5,3,2", "每个参赛单位限报5人(男不超过3人，女不超过2人)"},
        {"混合", "2,3", "每个参赛单位限报2人(男不超过3人)"},
        {"混合", "-,2,1", "每个参赛单位限报男子2人、女子1人"},
        {"混合", "-,,1", "每个参赛单位限报女子1人"},
        {"混合", "-,0,", ""},
    };
    // A group of a men's relay alone is a men's group; one of a mixed relay names both sexes.
    const auto head = [](const QString &sex) {
        return sex == QStringLiteral("男子") ? QStringLiteral("各队男子报名人数不限，每人所报单项数不限，每个单项报名人数不限")
                                             : QStringLiteral("男女报名人数不限，每人所报单项数不限，每个单项报名人数不限");
    };
    int gID = 0;
    for (const auto &c : cases) {
        ++gID;
        group(gID, QStringLiteral("组%1").arg(gID));
        // Two catalogue numbers are needed because an event keeps the sex it was created with.
        // Later groups reuse the same two events, and the limit set below belongs to the group's
        // own row.
        const int relay = hold(gID, QString::fromUtf8(c.sex) == QStringLiteral("混合") ? 313 : 111, QString::fromUtf8(c.sex),
                               QStringLiteral("4×100米"));
        setEvent(gID, relay, QStringLiteral("eaLRS = '%1', re = 0").arg(QString::fromUtf8(c.limit)));
    }
    // Several events with limits in event order, then the events outside the events per athlete.
    ++gID;
    // The four events cover the combinations of the two settings. The high jump has a limit alone,
    // the mixed relay has a limit and re = 1, the men's relay has re = 1 alone, and the 100 m has
    // neither and so is not named.
    group(gID, QStringLiteral("组%1").arg(gID));
    const int jump = hold(gID, 152, QStringLiteral("男子"), QStringLiteral("跳高"), QStringLiteral("田赛"));
    // The mixed relay is held before the men's relay, yet the men's relay comes first in the
    // expected closing clause. The order held therefore does not decide the order of the text.
    const int relay = hold(gID, 313, QStringLiteral("混合"), QStringLiteral("4×100米"));
    const int men = hold(gID, 111, QStringLiteral("男子"), QStringLiteral("4×100米"));
    const int plain = hold(gID, 102, QStringLiteral("男子"), QStringLiteral("100米"));
    setEvent(gID, jump, QStringLiteral("eaLRS = '2', re = 0"));
    setEvent(gID, relay, QStringLiteral("eaLRS = '1-4,2,2', re = 1"));
    setEvent(gID, men, QStringLiteral("eaLRS = '', re = 1"));
    setEvent(gID, plain, QStringLiteral("eaLRS = '', re = 0"));

    const QStringList texts = section(QStringLiteral("四、"));
    ASSERT_EQ(texts.size(), gID);
    // Stops one short of gID because the last group has no entry in cases; it is compared
    // separately below.
    for (int i = 0; i + 1 < gID; ++i) {
        const QString clause = QString::fromUtf8(cases[i].clause);
        // An empty clause must also leave out the semicolon and the event name, so the sentence
        // ends right after the group's general limits.
        EXPECT_EQ(texts[i], QStringLiteral("/$%1．组%1：$/").arg(i + 1) + head(QString::fromUtf8(cases[i].sex))
                                + (clause.isEmpty() ? QString() : QStringLiteral("；") + QString::fromUtf8(cases[i].sex) + QStringLiteral("4×100米") + clause)
                                + QStringLiteral("。"))
            << cases[i].limit;
    }
    EXPECT_EQ(texts.last(), QStringLiteral("/$%1．组%1：$/").arg(gID) + head(QStringLiteral("混合"))
                                + QStringLiteral("；男子跳高限报2人，混合4×100米每个参赛单位限报1队(每队男女共4人：男不超过2人，女不超过2人)；"
                                                 "男子4×100米，混合4×100米等项目可兼报。"));
}

TEST_F(RulesDocumentTest, AMainGroupAndItsSubGroupsAreOneNumberedItemInEachSection)
{
    group(1, QStringLiteral("甲组"));
    group(2, QStringLiteral("甲组A"), {0, 0, 0, 0, 0, 0, 0}, QStringLiteral("0、0、1"), 1);
    group(3, QStringLiteral("甲组B"), {0, 0, 0, 0, 0, 0, 0}, QStringLiteral("0、0、1"), 1);
    group(4, QStringLiteral("乙组"));
    hold(1, 102, QStringLiteral("男子"), QStringLiteral("100米"));
    // Groups 1 and 3 hold the same event and group 2 holds none. That shows a sub-group's events
    // come from its own rows and not from its main group.
    hold(3, 102, QStringLiteral("男子"), QStringLiteral("100米"));
    hold(4, 152, QStringLiteral("男子"), QStringLiteral("跳高"), QStringLiteral("田赛"));

    const QList<RulesParagraph> all = paragraphs();
    // A group without events has a heading and no end mark.
    EXPECT_EQ(rulesSection(all, QStringLiteral("三、")),
              (QStringList{QStringLiteral("/$1．甲组：$/100米(男)；"), QStringLiteral("/$甲组A：$/"), QStringLiteral("/$甲组B：$/100米(男)。"),
                           QStringLiteral("/$2．乙组：$/跳高(男)。")}));
    // The groups of men's events alone are men's groups; 甲组A, without events, names both sexes.
    const QString limits = QStringLiteral("各队男子报名人数不限，每人所报单项数不限，每个单项报名人数不限");
    const QString both = QStringLiteral("男女报名人数不限，每人所报单项数不限，每个单项报名人数不限");
    EXPECT_EQ(rulesSection(all, QStringLiteral("四、")),
              (QStringList{QStringLiteral("/$1．甲组：$/") + limits + QStringLiteral("；"), QStringLiteral("/$甲组A：$/") + both + QStringLiteral("；"),
                           QStringLiteral("/$甲组B：$/") + limits + QStringLiteral("。"), QStringLiteral("/$2．乙组：$/") + limits + QStringLiteral("。")}));
    // The team totals' item follows the last numbered main group.
    const QStringList scoring = rulesSection(all, QStringLiteral("六、"));
    // Four group paragraphs and the one for team totals.
    ASSERT_EQ(scoring.size(), 5);
    EXPECT_EQ(scoring[0], QStringLiteral("/$1．甲组：$/只比赛排名次不计名次分；"));
    EXPECT_EQ(scoring[2], QStringLiteral("/$甲组B：$/只比赛排名次不计名次分。"));
    EXPECT_EQ(scoring[3], QStringLiteral("/$2．乙组：$/只比赛排名次不计名次分。"));
    // The number is 3 because two main groups come before it; the two sub-groups are not counted.
    EXPECT_TRUE(scoring[4].startsWith(QStringLiteral("/$3．团体总分"))) << scoring[4].toStdString();
}

TEST_F(RulesDocumentTest, EachEventNameListsTheGroupsVariantsOnceInCatalogueOrder)
{
    group(1, QStringLiteral("甲组"));
    // The events are held out of order on purpose: 410 and 152 come before 102. The expected
    // sentence runs by catalogue number, from 100米 to 十项全能.
    hold(1, 410, QStringLiteral("男子"), QStringLiteral("十项全能"), QStringLiteral("全能"));
    hold(1, 152, QStringLiteral("男子"), QStringLiteral("跳高"), QStringLiteral("田赛"));
    hold(1, 102, QStringLiteral("男子"), QStringLiteral("100米"));
    hold(1, 202, QStringLiteral("女子"), QStringLiteral("100米"));
    hold(1, 103, QStringLiteral("男子"), QStringLiteral("200米"));
    hold(1, 203, QStringLiteral("女子"), QStringLiteral("200米"));
    hold(1, 105, QStringLiteral("男子"), QStringLiteral("800米"));
    hold(1, 205, QStringLiteral("女子"), QStringLiteral("800米"));
    hold(1, 305, QStringLiteral("混合"), QStringLiteral("800米"));
    // Two catalogue numbers of one name: the group holds the first; the entry comes once.
    hold(1, 116, QStringLiteral("男子"), QStringLiteral("110米栏"));
    // Number 117 is in the catalogue but not held by the group. It shares its name and, after the
    // update below, its remark with 116, and must not make 110米栏 appear twice.
    meet.addCatalogueEvent(117, QStringLiteral("男子"), QStringLiteral("110米栏"));
    // Four variants of one name say nothing.
    for (const int evID : {120, 121, 220, 221})
        hold(1, evID, evID < 200 ? QStringLiteral("男子") : QStringLiteral("女子"), QStringLiteral("60米栏"));
    // A remark is written straight after the sex. The one on 203 is why 200米 is spelt out as
    // 男，女U18, while 100米, with the same two sexes and no remark, stays bare.
    meet.exec({QStringLiteral("UPDATE tb_evID SET remark = 'U18' WHERE evID = 203"),
               QStringLiteral("UPDATE tb_evID SET remark = '栏高1.067米' WHERE evID IN (116, 117)")});

    // 60米栏, held in four variants, is missing from the sentence altogether, name included. 800米
    // with three variants is still listed in full.
    EXPECT_EQ(section(QStringLiteral("三、")),
              QStringList{QStringLiteral("/$1．甲组：$/100米、200米(男，女U18)、800米(男，女，混)、110米栏(男栏高1.067米)、跳高(男)、十项全能(男)。")});
}

TEST_F(RulesDocumentTest, OldRoundSystemsAreFilledOnceAndTheSystemsInUseAreNumbered)
{
    group(1, QStringLiteral("甲组"));
    hold(1, 102, QStringLiteral("男子"), QStringLiteral("100米"));
    hold(1, 202, QStringLiteral("女子"), QStringLiteral("100米"));
    hold(1, 108, QStringLiteral("男子"), QStringLiteral("3000米"));
    hold(1, 111, QStringLiteral("男子"), QStringLiteral("4×100米"));
    hold(1, 103, QStringLiteral("男子"), QStringLiteral("200米"));
    // The two high jumps are in the catalogue but held by no group. Their old code is filled all
    // the same, so the filling covers more than the events of the groups.
    meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳高"), QStringLiteral("田赛"));
    meet.addCatalogueEvent(252, QStringLiteral("女子"), QStringLiteral("跳高"), QStringLiteral("田赛"));
    // The codes -1 and 0 are the old values to be replaced; systems already given as text must
    // stay as they are. Each code has a different situation around it: a sibling with a lane
    // system, no sibling, and a sibling with a final.
    meet.exec({QStringLiteral("UPDATE tb_evID SET rounds = CASE evID WHEN 102 THEN '分道跑（8道）' WHEN 202 THEN '-1' WHEN 108 THEN '0'"
                              " WHEN 111 THEN '接力（8道）' WHEN 103 THEN '分道跑（8道）' WHEN 152 THEN '-1' WHEN 252 THEN '决赛' END")});

    // Events with the same system share one item, so 100米 and 200米 stand together. The 3000 m is
    // held by the group but has become a final, and finals are not listed.
    EXPECT_EQ(section(QStringLiteral("五、")),
              (QStringList{QStringLiteral("1．采用中国田协审定的最新田径规则；"), QStringLiteral("2．100米、200米：采用分道跑（8道）制；"),
                           QStringLiteral("3．4×100米：采用接力（8道）制。")}));
    // The women's 100 m takes the men's system, the 3000 m without a sibling the final, the
    // high jump its sibling's final.
    const QStringList filled = meet.rows(QStringLiteral("SELECT evID || ':' || rounds FROM tb_evID ORDER BY evID"));
    EXPECT_EQ(filled, (QStringList{QStringLiteral("102:分道跑（8道）"), QStringLiteral("103:分道跑（8道）"), QStringLiteral("108:决赛"),
                                   QStringLiteral("111:接力（8道）"), QStringLiteral("152:决赛"), QStringLiteral("202:分道跑（8道）"),
                                   QStringLiteral("252:决赛")}));
    // A second run reads and writes nothing.
    const qint64 changes = meet.value(QStringLiteral("SELECT total_changes()")).toLongLong();
    EXPECT_EQ(section(QStringLiteral("五、")).size(), 3);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT total_changes()")).toLongLong(), changes);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT evID || ':' || rounds FROM tb_evID ORDER BY evID")), filled);

    // Without a round system beside the finals the rules item ends the section.
    meet.exec({QStringLiteral("UPDATE tb_evID SET rounds = '决赛'")});
    // With no item after it, the first one must end in a full stop where it had a semicolon above.
    EXPECT_EQ(section(QStringLiteral("五、")), QStringList{QStringLiteral("1．采用中国田协审定的最新田径规则。")});
}

TEST_F(RulesDocumentTest, PlacingMultipliersAndEventsOwnPointsMakeTheScoringSentence)
{
    // The parts of FDC are places, places dropped, the entrant number below which the event is
    // cancelled, and the number below which places are dropped. When the fourth is missing the
    // first is used, so 6、1、4 drops a place below 6. In 3、0、1 the 0 and the 1 each leave their
    // clause out. A text that is not a rule, such as 八, is printed as typed.
    const struct {
        const char *FDC;
        const char *pScore;
        const char *clause;
    } rules[] = {
        {"8、1、3、9", "9、7、6、5、4、3、2、1", "录取前8名，按9、7、6、5、4、3、2、1计分，参赛不足9人(队)递减1名录取，参赛不足3人(队)则取消比赛"},
        {"6、1、4", "7、5、4、3、2、1", "录取前6名，按7、5、4、3、2、1计分，参赛不足6人(队)递减1名录取，参赛不足4人(队)则取消比赛"},
        {"3、0、1", "4、2、1", "录取前3名，按4、2、1计分"},
        {"0、0、1", "", "只比赛排名次不计名次分"},
        {"八", "", "八"},
        // No rule at all: the events' clauses stand alone.
        {"", "", "/$男子100米$/按/$2$/倍计名次得分"},
    };
    int gID = 0;
    for (const auto &r : rules) {
        ++gID;
        group(gID, QStringLiteral("组%1").arg(gID), {0, 0, 0, 0, 0, 0, 0}, QString::fromUtf8(r.FDC));
        meet.exec({QStringLiteral("UPDATE tb_Group SET pScore = '%1' WHERE gID = %2").arg(QString::fromUtf8(r.pScore)).arg(gID)});
    }
    // Multipliers grouped in ascending order; events' own points (four parts: N5 is N1; five
    // parts: N5 given) multiplied by their multiplier, grouped by multiplier and rule.
    const int m100 = hold(1, 102, QStringLiteral("男子"), QStringLiteral("100米"));
    const int w100 = hold(1, 202, QStringLiteral("女子"), QStringLiteral("100米"));
    const int jump = hold(1, 152, QStringLiteral("男子"), QStringLiteral("跳高"), QStringLiteral("田赛"));
    const int mRelay = hold(1, 111, QStringLiteral("男子"), QStringLiteral("4×100米"));
    const int wRelay = hold(1, 211, QStringLiteral("女子"), QStringLiteral("4×100米"));
    const int mixed = hold(1, 311, QStringLiteral("混合"), QStringLiteral("4×100米"));
    // jfBS multiplies the points for places. Men and women have the same 2 here, so the two events
    // must share one clause.
    setEvent(1, m100, QStringLiteral("jfBS = 2"));
    setEvent(1, w100, QStringLiteral("jfBS = 2"));
    setEvent(1, jump, QStringLiteral("jfBS = 1.5"));
    // The event's own rule takes three places with points 5,3,1, and 1.5 times these gives
    // 7.5、4.5、1.5. With its own points the relay gets a clause of its own and is left out of the
    // 1.5 clause, where the high jump stands alone.
    setEvent(1, mRelay, QStringLiteral("jfBS = 1.5, epScore = '3、0、1、5,3,1'"));
    // The fifth part makes the difference: places are dropped below 6, not below the 3 places
    // taken. The multiplier 1 leaves the points at 5、3、1.
    setEvent(1, wRelay, QStringLiteral("jfBS = 1, epScore = '3、1、4、6、5,3,1'"));
    setEvent(1, mixed, QStringLiteral("jfBS = 1.5, epScore = '3、0、1、5,3,1'"));
    // The last group has an empty rule, so its sentence must begin with the event's clause and
    // have no semicolon before it.
    setEvent(gID, hold(gID, 102, QStringLiteral("男子"), QStringLiteral("100米")), QStringLiteral("jfBS = 2"));

    const QStringList texts = section(QStringLiteral("六、"));
    // One paragraph for each group and one more for the team totals.
    ASSERT_EQ(texts.size(), gID + 1);
    // The group's rule comes first, then the plain multipliers from 1.5 to 2, then the events with
    // their own points, again from the lower multiplier to the higher. The 100 m events were set
    // up first, so this order is not the order of the calls above.
    EXPECT_EQ(texts[0], QStringLiteral("/$1．组1：$/") + QString::fromUtf8(rules[0].clause)
                            + QStringLiteral("；/$男子跳高$/按/$1.5$/倍计名次得分；/$男子100米、女子100米$/按/$2$/倍计名次得分"
                                             "；/$女子4×100米$/录取前3名，按5、3、1计分，参赛不足6人(队)递减1名录取，参赛不足4人(队)则取消比赛"
                                             "；/$男子4×100米、混合4×100米$/录取前3名，按7.5、4.5、1.5计分。"));
    for (int i = 1; i < gID; ++i)
        EXPECT_EQ(texts[i], QStringLiteral("/$%1．组%1：$/").arg(i + 1) + QString::fromUtf8(rules[i].clause) + QStringLiteral("。"));
}

TEST_F(RulesDocumentTest, TheRecordClauseFollowsTheScoringModeAndTheGradeClauseTheGroupsMode)
{
    group(1, QStringLiteral("甲组"));
    // tb_GR links the group to records 1 and 2, so 区纪录 must not be named. The expected text puts
    // 运动会纪录 with jbID 1 before 市纪录 with jbID 3, against the order of reID. In tb_DJscore the row
    // with djID 0 is no grade: its DJadds holds the group's grade mode. 二级 has sel 0 and is left
    // out.
    meet.exec({QStringLiteral("INSERT INTO tb_record (reID, agID, name, code, addp, jbID) VALUES (1, 1, '市纪录', 'CR', 5, 3),"
                              " (2, 1, '运动会纪录', 'MR', 3, 1), (3, 1, '区纪录', 'DR', 4, 2)"),
               QStringLiteral("INSERT INTO tb_GR (gID, reID) VALUES (1, 1), (1, 2)"),
               QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, djRemark, DJadds, sel) VALUES (1, 0, 'A', '', 1, 0),"
                              " (1, 1, 'WJ', '国际健将', 6, 1), (1, 3, 'J1', '一级', 2, 1), (1, 4, 'J2', '二级', 1, 0)")});
    // Shared by the modes that add points. Modes 0 and 10 name the same records without the
    // points, because there a record doubles the points for the place.
    const QString records = QStringLiteral("破运动会纪录(/$MR$/)加3分、破市纪录(/$CR$/)加5分");
    const QString lead = QStringLiteral("，同一运动员/队多次破同一项目纪录时，");
    const QString team = QStringLiteral("（/$团体项目破纪录时，双倍加破纪录分$/）");
    const struct {
        // In modes 1, 2, 11 and 12 the last digit chooses between adding the highest once and
        // adding every time, and the leading 1 appends the sentence on team events.
        int mode;
        QString clause;
    } modes[] = {
        {0, QStringLiteral("破运动会纪录(/$MR$/)、破市纪录(/$CR$/)，双倍计名次分")},
        // Shown as mode 0 by the records window, so read as it.
        {10, QStringLiteral("破运动会纪录(/$MR$/)、破市纪录(/$CR$/)，双倍计名次分")},
        {1, records + lead + QStringLiteral("只加一次最高分")},
        {2, records + lead + QStringLiteral("多次加破纪录分")},
        {11, records + lead + QStringLiteral("只加一次最高分") + team},
        {12, records + lead + QStringLiteral("多次加破纪录分") + team},
    };
    const QString grades = QStringLiteral("达一级(/$J1$/)加2分、达国际健将(/$WJ$/)加6分");
    const struct {
        int adds;
        QString clause;
    } gradeModes[] = {
        {0, grades + QStringLiteral("，达等级不加分")},
        {1, grades + QStringLiteral("，同一运动员同一项目多次达等级时只加一次最高分")},
        {2, grades + QStringLiteral("，同一运动员同一项目多次达等级时累计加分")},
    };
    // Each record mode is run with each grade mode, 18 pairs in all, to show that neither clause
    // changes the other.
    for (const auto &m : modes) {
        for (const auto &g : gradeModes) {
            SCOPED_TRACE(QStringLiteral("record mode %1, grade mode %2").arg(m.mode).arg(g.adds).toStdString());
            // The mode is part of the Name column, which this very statement rewrites, so the row
            // has to be found by its Type.
            meet.exec({QStringLiteral("UPDATE tb_sys SET Name = '%1|0|2' WHERE Type = '号码'").arg(m.mode),
                       QStringLiteral("UPDATE tb_DJscore SET DJadds = %1 WHERE gID = 1 AND djID = 0").arg(g.adds)});
            // value(0) gives an empty string if the section is empty, so a failed build shows as a
            // mismatch and not as an index out of range.
            EXPECT_EQ(section(QStringLiteral("六、")).value(0),
                      QStringLiteral("/$1．甲组：$/只比赛排名次不计名次分；") + m.clause + QStringLiteral("；") + g.clause + QStringLiteral("。"));
        }
    }
}

TEST_F(RulesDocumentTest, TextsOfTheMeetReachTheDocumentAsTyped)
{
    // The bar and the dollar sign take part in the marking of text, so a group name containing
    // them must come out in full-width forms, 甲｜组＄.
    group(1, QStringLiteral("甲|组$"), {4, 2, 2, 4, 2, 2, 0});
    const int jump = hold(1, 152, QStringLiteral("男子"), QStringLiteral("/跳高"), QStringLiteral("田赛"));
    setEvent(1, jump, QStringLiteral("eaLRS = '2', re = 0"));
    // The doubled apostrophe is SQL quoting; the stored place is <体育场&'馆>.
    meet.exec({QStringLiteral("UPDATE tb_sys SET vval = '<体育场&''馆>' WHERE Name = 'Place'")});

    const QList<RulesParagraph> all = paragraphs(QStringLiteral("/$假$/运动会"));
    // A typed /$ must not start a bold span. The slash that opens the name and both dollar signs
    // become full width, while the later slash can stay as it is.
    EXPECT_EQ(all.value(0).text.marked(), QStringLiteral("／＄假＄/运动会"));
    EXPECT_EQ(rulesSection(all, QStringLiteral("三、")), QStringList{QStringLiteral("/$1．甲｜组＄：$/／跳高(男)。")});
    // Here the slash of /跳高 follows 男子 and stays plain. In the events section above, the same name
    // comes right after the closing mark $/ and its slash is widened.
    EXPECT_TRUE(rulesSection(all, QStringLiteral("四、")).value(0).endsWith(QStringLiteral("；男子/跳高限报2人。")))
        << rulesSection(all, QStringLiteral("四、")).value(0).toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("rules.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    MarkupWriter writer(file);
    WriteRulesDocument(writer, QStringLiteral("A'B"), all);
    // Attributes are written in single quotes, so the apostrophe of the title must become &apos;
    // or it would end the pH value early.
    EXPECT_TRUE(writer.text().startsWith(QStringLiteral("<?xml version='1.0' encoding='GB18030' ?><r v='竞赛规程' pT='A4' "
                                                        "pM='2,2,2.5,2,1.2,1.2' pH='A&apos;B'>\r\n")))
        << writer.text().left(200).toStdString();
    EXPECT_TRUE(writer.text().contains(QStringLiteral("<p v='二、竞赛地点：&lt;体育场&amp;&apos;馆&gt;' s='gcTitle'/>")));
    // The checks read the markup through text(), so the output is given up here and not finished.
    writer.discard();
}

TEST_F(RulesDocumentTest, AMeetThatCannotBeReadGivesNoParagraphsAndSaysWhy)
{
    group(1, QStringLiteral("甲组"));
    // The group has no records, yet the missing table must still fail the whole build. The error
    // has to name the table so that the cause can be found.
    meet.exec({QStringLiteral("DROP TABLE tb_GR")});
    QString error;
    EXPECT_FALSE(BuildRulesParagraphs(meet.da(), QStringLiteral("区运会"), kRulesToday, &error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("tb_GR"))) << error.toStdString();
}

// The whole document for a meet named "../x", through a converter that copies the markup.
class RulesDocumentFileTest : public RulesDocumentTest {
protected:
    void SetUp() override
    {
        // The base SetUp writes the settings rows that the document's dates and place come from,
        // so it has to run before the rest.
        RulesDocumentTest::SetUp();
        ctx.CurGameName = QStringLiteral("../x");
        group(1, QStringLiteral("甲组"));
        hold(1, 102, QStringLiteral("男子"), QStringLiteral("100米"));
        // Leaves one old code in the catalogue. Whether it has turned into 决赛 afterwards tells the
        // tests below if the build got as far as writing to the meet.
        meet.exec({QStringLiteral("UPDATE tb_evID SET rounds = '-1'")});
    }
    // In the file name the ../ of the meet name has become an underscore, so the path stays inside
    // 秩序册.
    QString target() const { return folder.file(QStringLiteral("秩序册/_x-竞赛规程.DOCX")); }

    // Must stay declared before ctx: members are initialised in the order of declaration, and ctx
    // is made from this folder.
    TempAppFolder folder;
    AppContext ctx = folder.context();
};

TEST_F(RulesDocumentFileTest, TheDocumentGoesIntoTheBookFolderUnderTheMeetsSafeName)
{
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    QString error;
    ASSERT_TRUE(MakeRulesDocument(ctx, converter.bridge, meet.da(), kRulesToday, &error)) << error.toStdString();
    EXPECT_EQ(rulesDocTarget(ctx), target());
    EXPECT_EQ(converter.opened, QStringList{target()}) << "a meet name with a path in it writes inside 秩序册";
    EXPECT_TRUE(converter.messages.shown.isEmpty());
    QFile f(target());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString markup = fromGb18030(f.readAll());
    // The name is made safe for the path alone; the page header and the signature still show ../x
    // as the meet calls itself.
    EXPECT_TRUE(markup.contains(QStringLiteral("<r v='竞赛规程' pT='A4' pM='2,2,2.5,2,1.2,1.2' pH='../x'>"))) << markup.toStdString();
    EXPECT_TRUE(markup.contains(QStringLiteral("<p v='../x组委会' s='gcSign'/>\r\n<p v='2025年9月1日' s='gcSign'/>\r\n</r>")));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT rounds FROM tb_evID")).toString(), QStringLiteral("决赛"));
}

TEST_F(RulesDocumentFileTest, ATargetThatCannotBeReplacedStopsBeforeAnythingIsWritten)
{
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("秩序册"))));
    // Sets up a document that is open elsewhere: the target itself, and next to it a lock file
    // named the way LibreOffice names its own, .~lock. before the file name and # after it.
    for (const QString &name : {target(), folder.file(QStringLiteral("秩序册/.~lock._x-竞赛规程.DOCX#"))}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("held");
    }
    // Called without an error string; the refusal is expected as one message through the
    // converter's message box, starting with 9002.
    EXPECT_FALSE(MakeRulesDocument(ctx, converter.bridge, meet.da(), kRulesToday));
    ASSERT_EQ(converter.messages.shown.size(), 1);
    EXPECT_TRUE(converter.messages.shown[0].startsWith(QStringLiteral("9002"))) << converter.messages.shown[0].toStdString();
    EXPECT_TRUE(converter.opened.isEmpty());
    // The old code is still there, so the target is checked before the paragraphs are built. In
    // the other order a refused run would already have changed the meet.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT rounds FROM tb_evID")).toString(), QStringLiteral("-1"));
}

// Each paragraph of a Word document: its style, then its runs, a bold one in "/$…$/".
QStringList rulesWordParagraphs(const QByteArray &documentXml)
{
    QDomDocument doc;
    // The second argument turns on namespace processing. Without it the elements would have no
    // namespace and the lookups by DocxNs::W would find nothing.
    EXPECT_TRUE(doc.setContent(documentXml, true));
    QStringList out;
    const QDomNodeList paragraphs = doc.elementsByTagNameNS(DocxNs::W, QStringLiteral("p"));
    for (int i = 0; i < paragraphs.size(); ++i) {
        const QDomElement p = paragraphs.at(i).toElement();
        const QDomNodeList styles = p.elementsByTagNameNS(DocxNs::W, QStringLiteral("pStyle"));
        // A paragraph without a style gives a line that starts with the space added next, so it
        // cannot pass for a styled one.
        QString line = styles.isEmpty() ? QString() : styles.at(0).toElement().attributeNS(DocxNs::W, QStringLiteral("val"));
        line += QLatin1Char(' ');
        const QDomNodeList runs = p.elementsByTagNameNS(DocxNs::W, QStringLiteral("r"));
        for (int r = 0; r < runs.size(); ++r) {
            const QDomElement run = runs.at(r).toElement();
            // A run counts as bold when it contains a b element. Each bold run gets its own pair
            // of marks, so a span split over two runs would not equal the expected line.
            const bool bold = !run.elementsByTagNameNS(DocxNs::W, QStringLiteral("b")).isEmpty();
            line += bold ? QStringLiteral("/$") + run.text() + QStringLiteral("$/") : run.text();
        }
        out << line;
    }
    return out;
}

// The sample meet's rules through the converter: each paragraph in its style, the bold spans
// as bold runs; an office program lays it out on its pages.
TEST(SampleMeetRulesDocument, AnOfficeProgramOpensTheDocument)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sample.db"));
    QString error;
    ASSERT_TRUE(buildSampleMeetDatabase(path, &error)) << error.toStdString();
    const QString markup = dir.filePath(QStringLiteral("rules.xml"));
    const QString meetName = QStringLiteral("某某区中学生田径运动会（示例）");
    {
        const QString connection = QStringLiteral("books-sample-rules");
        QSqlDatabase db = openMeetConnection(path, connection, &error);
        ASSERT_TRUE(db.isOpen()) << error.toStdString();
        {
            // The inner block ends the life of the data access object before the connection is
            // closed, and closes the markup file before the office program reads it.
            DataAccess da(db);
            const std::optional<QList<RulesParagraph>> paragraphs = BuildRulesParagraphs(da, meetName, kRulesToday, &error);
            ASSERT_TRUE(paragraphs.has_value()) << error.toStdString();
            QFile file(markup);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            MarkupWriter out(file);
            WriteRulesDocument(out, meetName, *paragraphs);
            ASSERT_TRUE(out.finish(&error)) << error.toStdString();
        }
        // Qt expects no QSqlDatabase handle to be in use when a connection is removed, so this
        // copy is emptied first.
        db = QSqlDatabase();
        closeMeetConnection(connection);
    }

    const OfficeOpened rules = openedByOffice(markup);
    ASSERT_TRUE(rules.reason.isEmpty()) << rules.reason.toStdString();
    const QStringList lines = rulesWordParagraphs(rules.documentXml);
    const QString all = lines.join(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4) << all.toStdString();
    // In the Word file the heading's style appears under the id biaoti1, where the paragraph list
    // has 标题1. The other style names are the same in both.
    EXPECT_EQ(lines.mid(0, 4), (QStringList{QStringLiteral("gcgName ") + meetName, QStringLiteral("biaoti1 竞赛规程"),
                                            QStringLiteral("gcPreface 序言(序言须自行修改！以下内容请认真检查，并根据具体情况补充、修改！)"),
                                            QStringLiteral("gcTitle 一、比赛日期：2025年10月16日～2025年10月17日")}))
        << all.toStdString();
    // A selection of paragraphs from different sections, looked up wherever they stand. The first
    // group has men's events alone, so its limits name no women. The team totals are item 5
    // because they take the number after the last main group.
    for (const QString &line :
         {QStringLiteral("gcTitle 二、竞赛地点：区体育中心"),
          QStringLiteral("gcPreface /$1．初中男子组：$/各队限报男子20人，每人限报2个单项，每个单项限报4人；男子4×100米等项目可兼报。"),
          QStringLiteral("gcPreface /$5．团体总分以各项得分之和排名，若总分相同时，破纪录人(或队)次多者列前（且破高级别纪录多者列前），"
                         "再相同第一名多者列前...以此类推。$/"),
          QStringLiteral("gcPreface /$1．报名截止日期：$/2025年10月8日"), QStringLiteral("gcSign ") + meetName + QStringLiteral("组委会"),
          QStringLiteral("gcSign 2025年9月1日")})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << " is not a paragraph of\n" << all.toStdString();
    // One title for each section from 一 to 八; the anchor keeps a text that merely mentions the
    // style name from being counted.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^gcTitle "))).size(), 8) << all.toStdString();
    // The skip comes after the checks of the text, which need no office program, so they run on
    // every machine and just the page count is left out.
    if (!rules.officeInstalled)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the pages are not counted";
    EXPECT_EQ(rules.pages, 2);
}

} // namespace
