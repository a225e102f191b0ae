// The creation of the online sign-up: its rules as plain functions (the web code, the request's
// fields, the service's answer), then the creation on a small meet against the fake service's
// sign-up site: the uploads and what the meet keeps afterwards, the web code sent and taken,
// the site made for another meet, each check stopping before anything is sent, the teams the
// site knows, a school meet, random passwords, failed requests; and the window's settings as
// they are stored when it closes.
#include "services/signupcreation.h"

#include "books/cardrange.h"
#include "books/resultlists.h"
#include "books/rosterchapter.h"
#include "books/teamcounts.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "documents/markupwriter.h"
#include "platform/gridmodel.h"
#include "scheduling/entrypanel.h"
#include "services/relaysite.h"
#include "services/signupmeet.h"
#include "support/msgboxhook.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

TEST(SignupCreationRules, WebCodesAreCutOrPaddedAndOnlyFourLettersOrDigitsAreTaken)
{
    const struct {
        const char *stored;
        const char *sent;
    } sent[] = {{"", ""}, {"A", "AZZZ"}, {"AB", "ABZZ"}, {"AB12", "AB12"}, {"ABCDE", "ABCD"}, {"甲乙丙丁戊", "甲乙丙丁"}};
    for (const auto &c : sent)
        EXPECT_EQ(normalisedGameCode(QString::fromUtf8(c.stored)), QString::fromUtf8(c.sent)) << c.stored;

    for (const char *good : {"AB12", "zz09", "0000"})
        EXPECT_TRUE(usableWebCode(QString::fromUtf8(good))) << good;
    for (const char *bad : {"", "ABC", "ABCDE", "../x", "AB/1", "AB 1", "ＡＢ12", "甲乙丙丁", "AB%2"})
        EXPECT_FALSE(usableWebCode(QString::fromUtf8(bad))) << bad;
}

TEST(SignupCreationRules, TheRequestCarriesTheDeadlineTheNoticeAndWhatTeamsGiveFirst)
{
    SignupOptions options = SignupOptions::fromOpt(QStringLiteral("1|1|0|0|0|0|必\r\n\r\n不|"));
    const SignUpCreateFields fields{QStringLiteral("市运会"), QDate(2025, 5, 1), QStringLiteral("一、按时报名\r\n二、如实填写")};
    EXPECT_EQ(signUpCreateBody(fields, options),
              QStringLiteral("市运会↑↑2025-05-01↑1↑0↑↑2025-05-01↑2025-05-01↑一、按时报名<br/>二、如实填写↑2,-1,0,0"));
    // A school meet lets no team register itself and asks nothing before entering.
    applySchoolMeet(options, true);
    options.selfRegistration = true;
    EXPECT_EQ(signUpCreateBody(fields, options).split(QStringLiteral("↑")).mid(3, 1), QStringList{QStringLiteral("0")});
    EXPECT_TRUE(signUpCreateBody(fields, options).endsWith(QStringLiteral("↑0,0,0,0")));

    const struct {
        const char *value;
        int code;
    } requirements[] = {{"不", 0}, {"可", 1}, {"必", 2}, {"", -1}, {"x", -1}};
    for (const auto &c : requirements)
        EXPECT_EQ(preEntryRequirement(QString::fromUtf8(c.value)), c.code) << c.value;
}

TEST(SignupCreationRules, TheAnswerGivesTheCodeTheKnownTeamsAndTheMeetItWasMadeFor)
{
    const SignUpCreateReply full = parseSignUpCreateReply(QStringLiteral("AB12→甲组↑一中↑x↓甲组↑二中↑y↓→上届运动会"));
    EXPECT_EQ(full.webCode, QStringLiteral("AB12"));
    EXPECT_EQ(full.registered, QStringLiteral("甲组↑一中↑x↓甲组↑二中↑y↓"));
    EXPECT_EQ(full.meetName, QStringLiteral("上届运动会"));
    EXPECT_EQ(registeredRecordCount(full.registered), 2);
    EXPECT_EQ(registeredRecordCount(QStringLiteral("甲组↑一中↑x")), 1) << "a last record without its ↓";
    EXPECT_EQ(registeredRecordCount(QString()), 0);

    // Three times Yes only for this meet's code made for another meet.
    EXPECT_TRUE(replacesAnotherMeet(full, QStringLiteral("AB12"), QStringLiteral("市运会")));
    EXPECT_FALSE(replacesAnotherMeet(full, QStringLiteral("AB12"), QStringLiteral("上届运动会")));
    EXPECT_FALSE(replacesAnotherMeet(full, QStringLiteral("ZZ99"), QStringLiteral("市运会")));
    EXPECT_FALSE(replacesAnotherMeet(parseSignUpCreateReply(QStringLiteral("AB12→")), QStringLiteral("AB12"), QStringLiteral("市运会")));
}

// The creation on the small meet of signupmeet.h, for the account 会员01 of the fake service.
class SignupCreationTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.listening());
        fillSignupMeet(meet);
        const auto clients = fakeServiceClients(fake, ctx);
        ctx.GameCode.clear();
        ctx.CurGameName = QStringLiteral("市运会");
        http.reset(clients(nullptr));
    }
    SignupOptions storedOptions()
    {
        std::optional<SignupOptions> options = SignupOptionsStore(meet.da(), ctx).read();
        EXPECT_TRUE(options.has_value());
        applySchoolMeet(*options, options->schoolMeet);
        return *options;
    }
    SignupCreationOutcome run(const SignupOptions &options) { return run(options, kSignupDeadline); }
    SignupCreationOutcome run() { return run(storedOptions()); }
    SignupCreationOutcome run(const SignupOptions &options, const QDate &deadline)
    {
        SignupCreationHooks hooks;
        hooks.setBusy = [this](const QString &text) { calls << QStringLiteral("busy ") + text; };
        hooks.endBusy = [this] { calls << QStringLiteral("idle"); };
        hooks.LoadTeam = [this] { calls << QStringLiteral("LoadTeam"); };
        hooks.focusDeadline = [this] { calls << QStringLiteral("focus"); };
        hooks.storeRequirements = [this] {
            calls << QStringLiteral("requirements");
            return true;
        };
        hooks.askNotice = [this] {
            calls << QStringLiteral("notice");
            return notice;
        };
        hooks.keepRegisteredTeams = [this](const QString &registered) {
            calls << QStringLiteral("keep ") + registered;
            return keepTeams;
        };
        hooks.created = [this] { calls << QStringLiteral("created"); };
        SignupCreation creation(ctx, meet.da(), *http, hooks);
        return creation.run({options, deadline, kSignupNow, QStringLiteral("804179")});
    }
    QList<FakeSignupSite::Upload> uploads() const
    {
        const auto kept = site.site(ctx.OnlineUser);
        return kept ? kept->uploads : QList<FakeSignupSite::Upload>();
    }
    QList<FakeService::Request> created() const { return fake.log(QStringLiteral("s/SignPro_Auth.asp")); }
    QString storedOpt() { return meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'WebBM' AND Name = 'Opt'")).toString(); }
    // The teams that hold a password.
    QString passwords() { return meet.rows(QStringLiteral("SELECT tID, sPassword FROM tb_Team WHERE sPassword <> '' ORDER BY tID")).join(QLatin1Char(' ')); }
    QString createdAt() { return meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'WebBM' AND Name = 'cTime'")).toString(); }
    QStringList markers() { return meet.rows(QStringLiteral("SELECT tID, ostMD5, WebSign FROM tb_Team WHERE tName = '一中' ORDER BY tID")); }
    // Nothing kept of a creation that stopped: no upload, no time, the markers as they were.
    void expectNothingStored()
    {
        EXPECT_TRUE(uploads().isEmpty());
        EXPECT_TRUE(fake.log(SignUpFileScript).isEmpty());
        EXPECT_EQ(createdAt(), QString());
        EXPECT_EQ(markers(), (QStringList{QStringLiteral("1001|abc|"), QStringLiteral("2001|abc|")}));
    }

    FakeService fake;
    FakeSignupSite site{fake};
    FixtureMeet meet;
    AppContext ctx;
    MsgBoxHook boxes;
    std::unique_ptr<ZEVxmlHttp> http;
    QStringList calls;
    std::optional<QString> notice = QStringLiteral("一、按时报名\r\n二、如实填写");
    bool keepTeams = true;
};

TEST_F(SignupCreationTest, TwoMainGroupsGiveTheTeamListAndFourFilesInOrder)
{
    const SignupOptions options = storedOptions();
    ASSERT_EQ(run(options), SignupCreationOutcome::Created);

    // The team list with the test teams, then each group's two files as the builders make them.
    const QList<FakeSignupSite::Upload> sent = uploads();
    ASSERT_EQ(sent.size(), 5);
    EXPECT_EQ(sent[0], (FakeSignupSite::Upload{1, QString(),
                                               QStringLiteral("甲组↓一中↑804179↓测试专用↑804179↓→乙组↓二中↑804179↓测试专用↑804179↓")}));
    int step = 1;
    for (const int gID : {1, 3}) {
        const auto family = readSignFormFamily(meet.da(), gID);
        ASSERT_TRUE(family.has_value());
        const QString name = family->main()->gName;
        const QString athinfo = meet.value(QStringLiteral("SELECT Athinfo FROM tb_Group WHERE gID = %1").arg(gID)).toString();
        const SignFormFiles files = MakeSignXml(*family, AthleteRequirements::fromAthinfo(athinfo), options);
        EXPECT_EQ(sent[step++], (FakeSignupSite::Upload{2, name + QStringLiteral("~Info.xml"), files.info}));
        EXPECT_EQ(sent[step++], (FakeSignupSite::Upload{2, name + QStringLiteral("~Table.xml"), files.table}));
    }
    EXPECT_TRUE(sent[1].text.contains(QStringLiteral("<ao n='T' r='0'>测验</ao>"))) << "甲组's requirements were taken";

    // The request: no code yet, the meet, the deadline, the notice, what teams give first.
    ASSERT_EQ(created().size(), 1);
    EXPECT_EQ(created()[0].code, SignUpCreateCode);
    EXPECT_EQ(created()[0].credential.section(QStringLiteral("↑"), 2), QString());
    EXPECT_EQ(site.site(ctx.OnlineUser)->created,
              QStringList({"市运会", "", "2025-05-01", "0", "0", "", "2025-05-01", "2025-05-01", "一、按时报名<br/>二、如实填写", "2,1,0,1"}));

    // The meet keeps the service's code, the time, the units' import marks (a workbook or table
    // imported before is not new again), its finished heat without the old site's state of it,
    // and a test team in every group.
    EXPECT_EQ(ctx.GameCode, QStringLiteral("WB01"));
    EXPECT_EQ(createdAt(), QStringLiteral("2025-04-01 09:00:00"));
    EXPECT_EQ(markers(), (QStringList{QStringLiteral("1001|abc|"), QStringLiteral("2001|abc|")}));
    EXPECT_EQ(signupHeatStates(meet), QStringList{QStringLiteral("CJ|0|")});
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, tAName FROM tb_Team WHERE tName = '测试专用' ORDER BY tID")),
              (QStringList{QStringLiteral("1002|仅管理员用于测试网络报名系统"), QStringLiteral("2002|仅管理员用于测试网络报名系统"),
                           QStringLiteral("3002|仅管理员用于测试网络报名系统")}));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT tAName FROM tb_Team WHERE tID = 1001")).toString(), QStringLiteral("第一中学"));

    EXPECT_EQ(calls, (QStringList{"requirements", "LoadTeam", "notice", "busy 正创建【网络报名系统】，请稍候....", "idle", "created"}));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("【网络报名系统】创建成功！\r\n\r\n") + signUpCreatedText());
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("提示 （请务必认真阅读下面提示信息）"));
    EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("再次提醒 （请务必认真阅读下面提示信息）"));

    // Once more: the site keeps its code, and the test teams are only named again.
    boxes.clear();
    ASSERT_EQ(run(options), SignupCreationOutcome::Created);
    EXPECT_EQ(created()[1].credential.section(QStringLiteral("↑"), 2), QStringLiteral("WB01"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Team"), QStringLiteral("tName = '测试专用'")), 3);
    EXPECT_EQ(uploads().size(), 5);
}

// The test teams are for the organisers to try the site with: after the creation the order
// book's rosters and counts, the relay site's teams and cards, and the lists of units the meet
// day's windows offer (late entries and relay teams, athlete cards, a team's results) hold the
// meet's own teams alone.
TEST_F(SignupCreationTest, TheTestTeamsStayOutOfTheBooksAndTheRelaySite)
{
    meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (11, 1001, '张三', '男'), (12, 2001, '李四', '女'),"
                              " (31, 3001, '王五', '男')")});
    ASSERT_EQ(run(), SignupCreationOutcome::Created);
    ASSERT_EQ(meet.count(QStringLiteral("tb_Team"), QStringLiteral("tName = '测试专用'")), 3);

    const auto chapter = [this](const std::function<bool(MarkupWriter &, QString *)> &write) {
        QFile file(meet.folder() + QStringLiteral("/chapter.xml"));
        MarkupWriter out(file);
        out.beginDocument({});
        QString error;
        EXPECT_TRUE(write(out, &error)) << error.toStdString();
        const QString text = out.text();
        out.discard();
        return text;
    };
    ctx.AthEventsBuilt = true;
    const QString rosters = chapter([this](MarkupWriter &out, QString *error) {
        return WriteRosterChapter(out, meet.da(), ctx, QStringLiteral("A4"), 32, {}, error);
    });
    const QString counts = chapter([this](MarkupWriter &out, QString *error) {
        return WriteCountChapter(out, meet.da(), ctx, QStringLiteral("A4"), error);
    });
    for (const QString &text : {rosters, counts}) {
        EXPECT_FALSE(text.contains(QStringLiteral("测试专用"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("仅管理员用于测试网络报名系统")));
        EXPECT_TRUE(text.contains(QStringLiteral("二中")));
    }
    EXPECT_TRUE(rosters.contains(QStringLiteral("甲组·第一中学（一中）")));
    EXPECT_TRUE(counts.contains(QStringLiteral("一中")));
    // The counts of every team of 甲组 add up to its own athletes.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, Math, Wath FROM tb_Team WHERE gID = 1 ORDER BY tID")),
              (QStringList{QStringLiteral("1001|1|1"), QStringLiteral("1002|<null>|<null>")}));

    QStringList relayTeams;
    for (const RelaySiteTeam &team : readRelaySiteTeams(meet.da()))
        relayTeams << team.group + team.team;
    EXPECT_EQ(relayTeams, (QStringList{QStringLiteral("甲组一中"), QStringLiteral("乙组二中")}));

    QStringList panelTeams;
    const auto panel = readEntryPanel(meet.da(), RoundKey{1, 1101, 0}, false, QStringLiteral("男"));
    ASSERT_TRUE(panel.has_value());
    for (const PanelTeam &team : panel->teams)
        panelTeams << team.tName;
    const auto relay = readEntryPanel(meet.da(), RoundKey{1, 1131, 0}, true, QStringLiteral("男"));
    ASSERT_TRUE(relay.has_value());
    for (const PanelRow &row : relay->rows)
        panelTeams << row.idText;
    const auto cards = CardRange(meet.da()).teams(1);
    ASSERT_TRUE(cards.has_value());
    for (const CardRangeItem &team : *cards)
        panelTeams << team.name;
    ResultLists lists(meet.da(), ctx);
    lists.setGroup(1);
    GridModel grid;
    lists.FillTeamList(grid);
    for (const ResultListItem &team : lists.cpA().items)
        panelTeams << team.text;
    EXPECT_EQ(panelTeams, QStringList(4, QStringLiteral("一中")));
}

struct SentCodeCase {
    const char *stored;
    const char *sent;
    const char *kept;
};

class SignupSentCodeTest : public SignupCreationTest, public testing::WithParamInterface<SentCodeCase> {};

TEST_P(SignupSentCodeTest, TheCodeIsSentNormalisedAndTheServicesIsKept)
{
    ctx.GameCode = QString::fromUtf8(GetParam().stored);
    ASSERT_EQ(run(), SignupCreationOutcome::Created);
    ASSERT_EQ(created().size(), 1);
    EXPECT_EQ(created()[0].credential.section(QStringLiteral("↑"), 2), QString::fromUtf8(GetParam().sent));
    EXPECT_EQ(ctx.GameCode, QString::fromUtf8(GetParam().kept));
}

INSTANTIATE_TEST_SUITE_P(Codes, SignupSentCodeTest,
                         testing::Values(SentCodeCase{"", "", "WB01"}, SentCodeCase{"AB", "ABZZ", "ABZZ"},
                                         SentCodeCase{"ABCDE", "ABCD", "ABCD"}));

TEST_F(SignupCreationTest, AWebCodeThatIsNoFourLettersOrDigitsIsRefusedAndNothingStored)
{
    for (const char *bad : {"../x", "AB/C", ""}) {
        SCOPED_TRACE(bad);
        boxes.clear();
        calls.clear();
        ctx.GameCode = QStringLiteral("AB12");
        fake.script(QStringLiteral("s/SignPro_Auth.asp"), {fakeAnswer(QStringLiteral("1<br>") + QString::fromUtf8(bad)
                                                                      + QStringLiteral("→→市运会"))});
        EXPECT_EQ(run(), SignupCreationOutcome::Failed);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].prompt, unusableWebCodeText(QString::fromUtf8(bad)));
        EXPECT_EQ(ctx.GameCode, QStringLiteral("AB12"));
        EXPECT_EQ(calls.last(), QStringLiteral("idle"));
        expectNothingStored();
    }
}

TEST_F(SignupCreationTest, ASiteOfThisCodeMadeForAnotherMeetNeedsThreeYes)
{
    const QString other = QStringLiteral("上届运动会");
    const struct {
        QList<int> answers;
        SignupCreationOutcome outcome;
    } cases[] = {
        {{MsgNo}, SignupCreationOutcome::Refused},
        {{MsgYes, MsgNo}, SignupCreationOutcome::Refused},
        {{MsgYes, MsgYes, MsgNo}, SignupCreationOutcome::Refused},
        {{MsgYes, MsgYes, MsgYes}, SignupCreationOutcome::Created},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answers.size());
        boxes.clear();
        calls.clear();
        site.setSite(ctx.OnlineUser, {QStringLiteral("AB12"), other, {}, {}, {}, {}});
        ctx.GameCode = QStringLiteral("AB12");
        for (const int answer : c.answers)
            boxes.answer(answer);
        EXPECT_EQ(run(), c.outcome);
        ASSERT_GE(boxes.shown().size(), c.answers.size());
        const QStringList titles = {QStringLiteral("提示"), QStringLiteral("再次提示"), QStringLiteral("第三次提示")};
        for (int i = 0; i < c.answers.size(); ++i) {
            EXPECT_EQ(boxes.shown()[i].prompt, anotherMeetText(other));
            EXPECT_EQ(boxes.shown()[i].title, titles[i]);
            EXPECT_TRUE(boxes.shown()[i].style & MsgDefaultButton2);
        }
        if (c.outcome == SignupCreationOutcome::Refused) {
            EXPECT_EQ(calls.last(), QStringLiteral("idle"));
            expectNothingStored();
        } else {
            EXPECT_EQ(uploads().size(), 5);
        }
    }

    // The same meet goes straight on.
    boxes.clear();
    site.setSite(ctx.OnlineUser, {QStringLiteral("AB12"), QStringLiteral("市运会"), {}, {}, {}, {}});
    EXPECT_EQ(run(), SignupCreationOutcome::Created);
    EXPECT_FALSE(boxes.anyContains(QStringLiteral("您之前创建过")));
}

TEST_F(SignupCreationTest, EachCheckStopsBeforeAnythingIsSentOrAnyHeatCleared)
{
    const struct Case {
        const char *name;
        std::function<void()> setUp;
        QDate deadline;
        QString box;   // the last box; "" none
        bool focus;
    } cases[] = {
        {"deadline passed", {}, kSignupNow.date().addDays(-1), deadlinePassedText(), true},
        {"deadline today, No", [this] { boxes.answer(MsgNo); }, kSignupNow.date(), deadlineSoonText(0), true},
        {"malformed team limit",
         [this] { meet.exec({QStringLiteral("UPDATE tb_Event SET eaLRS = '4' WHERE eventID = 1131")}); },
         kSignupDeadline, badTeamLimitsText({QStringLiteral("甲组\t男子\t4×100米")}), false},
        {"notice abandoned", [this] { notice.reset(); }, kSignupDeadline, QString(), false},
        {"a group without teams",
         [this] {
             meet.exec({QStringLiteral("DELETE FROM tb_Team WHERE gID = 3"),
                          QStringLiteral("CREATE TRIGGER refuse_teams BEFORE INSERT ON tb_Team WHEN NEW.gID = 3 "
                                         "BEGIN SELECT RAISE(ABORT, 'refused'); END")});
         },
         kSignupDeadline, teamlessGroupsText({QStringLiteral("乙组")}), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        calls.clear();
        notice = QStringLiteral("须知");
        if (c.setUp)
            c.setUp();
        EXPECT_EQ(run(storedOptions(), c.deadline), SignupCreationOutcome::Refused);
        EXPECT_TRUE(created().isEmpty());
        EXPECT_EQ(signupHeatStates(meet), QStringList{QStringLiteral("CJ|1|2025-03-01 10:00")});
        EXPECT_EQ(ctx.GameCode, QString());
        EXPECT_EQ(c.box.isEmpty() ? QString() : boxes.shown().value(boxes.shown().size() - 1).prompt, c.box);
        EXPECT_EQ(calls.contains(QStringLiteral("focus")), c.focus);
        EXPECT_FALSE(calls.contains(QStringLiteral("busy 正创建【网络报名系统】，请稍候....")));
        // The next case starts from the meet as it was.
        meet.exec({QStringLiteral("DROP TRIGGER IF EXISTS refuse_teams"),
                   QStringLiteral("UPDATE tb_Event SET eaLRS = '1-4' WHERE eventID = 1131"),
                   QStringLiteral("INSERT OR IGNORE INTO tb_Team (tID, gID, tName) VALUES (3001, 3, '二中')")});
    }

    // Today asks, and Yes goes on.
    boxes.clear();
    boxes.answer(MsgYes);
    EXPECT_EQ(run(storedOptions(), kSignupNow.date()), SignupCreationOutcome::Created);
    EXPECT_EQ(boxes.shown()[0].prompt, deadlineSoonText(0));
    EXPECT_EQ(signupHeatStates(meet), QStringList{QStringLiteral("CJ|0|")});
}

// A site made again once results are typed (for web leg orders of the next day's relays): every
// heat that holds results keeps its state, so result entry and the certificates still find the
// finished ones; a heat without results is opened again, and no heat keeps the old site's state.
TEST_F(SignupCreationTest, HeatsWithResultsKeepTheirStateAndLoseOnlyTheSitesState)
{
    meet.execScript(QStringLiteral(R"(
INSERT INTO tb_ER (gID, eventID, roundID, gN) VALUES (3, 1101, 0, 1);
INSERT INTO tb_Ath (athID, tID, name, sex) VALUES
  (11, 1001, '甲', '男'), (12, 1001, '乙', '男'), (13, 1001, '丙', '男'), (14, 1001, '丁', '男'), (15, 3001, '戊', '男');
INSERT INTO tb_SG (gID, eventID, roundID, sgID, state, isCJ, cTime) VALUES
  (1, 1101, 0, 2, 'BJ', 1, '2025-03-01 10:10'), (1, 1101, 0, 3, 'BP', 1, 'x'), (1, 1101, 0, 4, '', 1, 'x'),
  (1, 1101, 0, 5, 'ZZ', 1, 'x'), (1, 1101, 0, 6, 'ZZ', 2, 'x'), (1, 1101, 0, 7, 'ZZ', 1, 'x'), (1, 1101, 0, 100, 'ZZ', 1, 'x'),
  (3, 1101, 0, 100, 'ZZ', 1, 'x');
INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, remark) VALUES
  (1, 1101, 0, 11, 2, 1, '12.01', ''), (1, 1101, 0, 12, 4, 1, '12.34', ''), (1, 1101, 0, 13, 6, 1, '', 'DNS'),
  (1, 1101, 0, 14, 7, 1, NULL, NULL), (3, 1101, 0, 15, 1, 1, '', '');
)"));
    ASSERT_EQ(run(), SignupCreationOutcome::Created);
    EXPECT_EQ(signupHeatStates(meet), (QStringList{
                                          "CJ|0|",   // finished
                                          "BJ|0|",   // delivered by a terminal
                                          "BP|0|",
                                          "|0|",     // a mark typed, not finished yet
                                          "|0|",     // nothing entered
                                          "ZZ|0|",   // a remark is a result
                                          "|0|",     // a start list without marks
                                          "ZZ|0|",   // all heats of a round with results in one
                                          "|0|",     // all heats of a round without any
                                      }));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result")), 5) << "results are never touched";
}

// Full names typed for the teams stay when the site asks for none; the site is sent none (but the
// test teams' note), as it asks for none.
TEST_F(SignupCreationTest, FullNamesTypedAreKeptWhenTheSiteAsksForNone)
{
    SignupOptions options = storedOptions();
    options.randomPasswords = true;
    options.preEntry[PreEntryFullName] = PreEntryNo;
    ASSERT_EQ(run(options), SignupCreationOutcome::Created);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, tAName FROM tb_Team WHERE tName = '一中' ORDER BY tID")),
              (QStringList{QStringLiteral("1001|第一中学"), QStringLiteral("2001|第一中学")}));
    const QString list = uploads().value(0).text;
    EXPECT_TRUE(list.startsWith(QStringLiteral("甲组↓一中↑123456↑↓测试专用↑"))) << list.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("↑仅管理员用于测试网络报名系统↓→乙组↓"))) << list.toStdString();
    EXPECT_FALSE(list.contains(QStringLiteral("第一中学")));
    EXPECT_FALSE(boxes.anyContains(QStringLiteral("全名"))) << "nothing to ask: no name is lost";
}

TEST_F(SignupCreationTest, TeamsTheSiteKnowsAreOfferedAndStoppingThereUploadsNothing)
{
    const QString registered = QStringLiteral("甲组↑三中↑'x','654321','1','第三中学','王','139','','2025-03-20'↓乙组↑四中↑y↓");
    site.setSite(ctx.OnlineUser, {QString(), QStringLiteral("市运会"), {}, registered, {}, {}});
    keepTeams = false;
    EXPECT_EQ(run(), SignupCreationOutcome::Refused);
    EXPECT_EQ(boxes.shown().value(0).prompt, registeredTeamsText(2));
    EXPECT_TRUE(calls.contains(QStringLiteral("keep ") + registered));
    EXPECT_EQ(calls.last(), QStringLiteral("idle"));
    expectNothingStored();

    // Kept: the team list is read again and the uploads follow.
    calls.clear();
    keepTeams = true;
    EXPECT_EQ(run(), SignupCreationOutcome::Created);
    const qsizetype kept = calls.indexOf(QStringLiteral("keep ") + registered);
    ASSERT_GE(kept, 0);
    EXPECT_EQ(calls.value(kept + 1), QStringLiteral("LoadTeam"));
    EXPECT_EQ(uploads().size(), 5);

    // Without known teams nothing is offered.
    calls.clear();
    site.setSite(ctx.OnlineUser, {QStringLiteral("WB01"), QStringLiteral("市运会"), {}, {}, {}, {}});
    EXPECT_EQ(run(), SignupCreationOutcome::Created);
    EXPECT_FALSE(calls.filter(QStringLiteral("keep")).size());
}

TEST_F(SignupCreationTest, ASchoolMeetLetsNoTeamRegisterAndAsksNothingBeforeEntering)
{
    meet.exec({QStringLiteral("UPDATE tb_sys SET vval = '1' WHERE Type = 'CreTeam'"),
               QStringLiteral("UPDATE tb_sys SET vval = '0|1' || substr(vval, 4) WHERE Type = 'WebBM' AND Name = 'Opt'")});
    const SignupOptions options = storedOptions();
    ASSERT_TRUE(options.schoolMeet);
    ASSERT_EQ(run(options), SignupCreationOutcome::Created);
    const QStringList body = site.site(ctx.OnlineUser)->created;
    EXPECT_EQ(body.value(3), QStringLiteral("0"));
    EXPECT_EQ(body.value(9), QStringLiteral("0,0,0,0"));
    // 单位全名 is not asked, and the full names typed stay.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, tAName FROM tb_Team WHERE gID = 1 ORDER BY tID")),
              (QStringList{QStringLiteral("1001|第一中学"), QStringLiteral("1002|仅管理员用于测试网络报名系统")}));
}

TEST_F(SignupCreationTest, RandomPasswordsAreGivenWhereMissingAndSent)
{
    SignupOptions options = storedOptions();
    options.randomPasswords = true;
    ASSERT_EQ(run(options), SignupCreationOutcome::Created);
    // The teams as the window lists them: those of the main groups.
    const QStringList passwords = meet.rows(QStringLiteral("SELECT tID, sPassword FROM tb_Team WHERE gID IN (1, 3) ORDER BY tID"));
    ASSERT_EQ(passwords.size(), 4);
    EXPECT_EQ(passwords[0], QStringLiteral("1001|123456")) << "a password given stays";
    for (const QString &row : passwords)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\|[0-2]\\d{5}$")).match(row).hasMatch()) << row.toStdString();
    const QString list = uploads().value(0).text;
    EXPECT_TRUE(list.startsWith(QStringLiteral("甲组↓一中↑123456↑第一中学↓测试专用↑"))) << list.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("↓→乙组↓二中↑") + meet.value(QStringLiteral("SELECT sPassword FROM tb_Team WHERE tID = 3001")).toString()));
    EXPECT_EQ(calls.count(QStringLiteral("LoadTeam")), 2) << "after the test teams and after the passwords";
    // The meet keeps the random mode and the site's code with them, before the window closes.
    EXPECT_EQ(storedOpt(), options.toOpt());
    EXPECT_TRUE(storedOpt().startsWith(QStringLiteral("1|")));
    EXPECT_EQ(storedWebCode(meet.da()), QStringLiteral("WB01"));
}

// Passwords given in the random mode are stored with that mode in one batch: when the options
// cannot be stored, no password is either, and the creation stops there.
TEST_F(SignupCreationTest, NewPasswordsAreKeptWithTheirModeOrNotAtAll)
{
    SignupOptions options = storedOptions();
    options.randomPasswords = true;
    const QString optBefore = storedOpt();
    const QString passwordsBefore = passwords();
    meet.exec({QStringLiteral("CREATE TRIGGER keepOpt BEFORE UPDATE ON tb_sys WHEN NEW.Name = 'Opt'"
                              " BEGIN SELECT RAISE(ABORT, 'Opt is kept'); END")});
    EXPECT_EQ(run(options), SignupCreationOutcome::Failed);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("参赛单位的密码未能保存！"))) << boxes.shown()[0].prompt.toStdString();
    EXPECT_EQ(passwords(), passwordsBefore);
    EXPECT_EQ(storedOpt(), optBefore);
    EXPECT_TRUE(created().isEmpty());
}

// The site's code is kept as soon as the service gives it: an upload that fails later leaves the
// meet with the code and the options the site was made with.
TEST_F(SignupCreationTest, TheCodeIsKeptOnceTheServiceGivesIt)
{
    SignupOptions options = storedOptions();
    options.randomPasswords = true;
    fake.script(QStringLiteral("s/SignPro_Auth.asp"), {fakeAnswer(QStringLiteral("1<br>AB12→→市运会"))});
    fake.script(SignUpFileScript, {fakeAnswer(QStringLiteral("90<br>存储失败"))});
    EXPECT_EQ(run(options), SignupCreationOutcome::Failed);
    EXPECT_EQ(storedWebCode(meet.da()), QStringLiteral("AB12"));
    EXPECT_EQ(storedOpt(), options.toOpt());
    EXPECT_EQ(createdAt(), QString());
}

TEST_F(SignupCreationTest, AFailedRequestEndsTheBusyStateWithItsBox)
{
    const QString step = SignUpCreateStep;
    // No account: nothing is sent.
    const QString user = ctx.OnlineUser;
    ctx.OnlineUser.clear();
    EXPECT_EQ(run(), SignupCreationOutcome::Failed);
    EXPECT_TRUE(created().isEmpty());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, netErrorText(step, QStringLiteral("本地检查，无有用帐号！")));
    EXPECT_EQ(boxes.shown()[0].title, netErrorTitle(QStringLiteral("A"), 101));
    EXPECT_EQ(calls.last(), QStringLiteral("idle"));
    ctx.OnlineUser = user;

    // The service refuses.
    boxes.clear();
    calls.clear();
    fake.script(QStringLiteral("s/SignPro_Auth.asp"), {fakeAnswer(QStringLiteral("83<br>会员已过期"))});
    EXPECT_EQ(run(), SignupCreationOutcome::Failed);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, netErrorText(step, QStringLiteral("会员已过期")));
    EXPECT_EQ(boxes.shown()[0].title, netErrorTitle(QStringLiteral("A"), 83));
    EXPECT_EQ(calls.last(), QStringLiteral("idle"));
    expectNothingStored();

    // The second upload fails: the chain ends there, the time stays as it was.
    boxes.clear();
    calls.clear();
    fake.script(QStringLiteral("s/SignPro_Auth.asp"), {fakeAnswer(QStringLiteral("1<br>AB12→→市运会"))});
    fake.script(SignUpFileScript, {fakeAnswer(QStringLiteral("1<br>OK")), fakeAnswer(QStringLiteral("90<br>存储失败"))});
    EXPECT_EQ(run(), SignupCreationOutcome::Failed);
    EXPECT_EQ(fake.log(SignUpFileScript).size(), 2);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, netErrorTitle(QStringLiteral("U"), 90));
    EXPECT_EQ(createdAt(), QString());
    EXPECT_EQ(calls.last(), QStringLiteral("idle"));
    EXPECT_FALSE(calls.contains(QStringLiteral("created")));
}

TEST(SignupWindowSettings, AreStoredTogetherWithTheEntryRowMarkedOnline)
{
    const struct {
        const char *bmLimit;
        const char *stored;
    } cases[] = {{"1,1,1,0,0", "1,1,1,0,0,1,8"}, {"1,0,1,0,0,0,5", "1,0,1,0,0,1,5"}, {nullptr, "1,1,1,0,0,1,8"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        FixtureMeet meet;
        fillSignupMeet(meet);
        if (c.bmLimit)
            meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('报名', 'BmLimit', '%1')").arg(QString::fromUtf8(c.bmLimit))});
        AppContext ctx;
        ctx.GameCode = QStringLiteral("AB12");
        SignupOptions options = SignupOptions::fromOpt(QStringLiteral("1|1|0|0|0|0|必\r\n可\r\n不|"));
        QString error;
        ASSERT_TRUE(storeSignUpWindowSettings(meet.da(), ctx, options, QDate(2025, 6, 1), &error)) << error.toStdString();
        const auto stored = [&meet](const char *name) {
            return meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = '%1'").arg(QString::fromUtf8(name))).toString();
        };
        EXPECT_EQ(stored("BmLimit"), QString::fromUtf8(c.stored));
        EXPECT_EQ(stored("DateBM"), QStringLiteral("2025-6-1"));
        EXPECT_EQ(stored("Opt"), options.toOpt());
        EXPECT_EQ(stored("gCode"), QStringLiteral("AB12"));
        EXPECT_EQ(storedWebCode(meet.da()), QStringLiteral("AB12"));
    }
}

} // namespace
