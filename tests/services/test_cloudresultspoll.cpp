// Results entered by cloud referees: the reply's reading (what is refused), then the poll on a
// small meet against the fake service: the marker chain and its resets, the rows written by LO
// and the heat marked for review, result entry's reload of the heat it shows, a refused heat
// named in the one box, and polling that goes on whatever came back.
#include "services/cloudresultspoll.h"

#include "fakes/fakeclients.h"
#include "fakes/fakecloudresults.h"
#include "results/resultentrylink.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// ---- Reading the reply ----

struct CloudHeatCase {
    const char *what;
    const char *section;
    bool refused;
    // Compared only for a heat that is accepted; the 0 of the refused cases has no meaning.
    int rows;
};

TEST(CloudResultsReading, SectionsAndTheHeatsThatAreRefused)
{
    // The reply splits at → into the marker, one section per heat and END. A section splits at ↓:
    // first group, event, round, heat and wind, then a row for each lane with LO, place, result,
    // remark and Aff. Here lane 5 has place 2, result 10.90 and no remark, and Aff takes all that
    // is left, its ↑ included.
    const CloudResultsReply reply = parseCloudResults(QStringLiteral("m7→1↑1101↑0↑2↑-0.3↓5↑2↑10.90↑↑a↑b↓tail→END"));
    EXPECT_EQ(reply.marker, QStringLiteral("m7"));
    EXPECT_TRUE(reply.ended);
    ASSERT_EQ(reply.heats.size(), 1);
    const CloudResultHeat &heat = reply.heats.first();
    // Group 1, event 1101 and round 00 written one after the other give 1110100. Two digits are
    // all the round has, which is why round 100 is refused below.
    EXPECT_EQ(heat.gerID(), 1110100) << "the round written with two digits";
    EXPECT_EQ(heat.sgID, 2);
    EXPECT_EQ(heat.wind, QStringLiteral("-0.3"));
    ASSERT_EQ(heat.rows.size(), 1) << "the text after the last ↓ does not count";
    EXPECT_EQ(heat.rows[0].LO, 5);
    EXPECT_EQ(heat.rows[0].place, 2);
    EXPECT_EQ(heat.rows[0].Aff, QStringLiteral("a↑b"));
    // END counts only as the last part. With something after it the reply is not taken as
    // complete, while END alone, without a marker, is.
    EXPECT_FALSE(parseCloudResults(QStringLiteral("m1→END→x")).ended);
    EXPECT_TRUE(parseCloudResults(QStringLiteral("END")).ended);

    // Each section is put between a marker and END. A refused heat is not dropped: it stays in the
    // list with its problem text, from which the poll can name it. An empty section is such a heat
    // too, whereas a good first row without lanes is accepted with no rows.
    const CloudHeatCase cases[] = {
        {"an empty place is no place", "1↑1101↑0↑1↑↓3↑↑11.00↑DQ↑↓", false, 1},
        {"an id that is SQL", "0) OR (1=1↑1101↑0↑1↑↓1↑1↑10↑↑↓", true, 0},
        {"a round of three digits", "1↑1101↑100↑1↑↓", true, 0},
        {"a heat without its first row", "", true, 0},
        {"a short first row", "1↑1101↑0↓", true, 0},
        {"an LO that is no whole number", "1↑1101↑0↑1↑↓1.5↑1↑10↑↑↓", true, 0},
        {"a place that is no number", "1↑1101↑0↑1↑↓1↑一↑10↑↑↓", true, 0},
        {"a short row", "1↑1101↑0↑1↑↓1↑1↑10↓", true, 0},
        {"a result longer than its column", "1↑1101↑0↑1↑↓1↑1↑1234567890123↑↑↓", true, 0},
        {"no rows at all", "1↑1101↑0↑1↑w↓", false, 0},
    };
    for (const CloudHeatCase &c : cases) {
        const CloudResultsReply r = parseCloudResults(QStringLiteral("m→") + QString::fromUtf8(c.section) + QStringLiteral("→END"));
        // One section must give one heat, refused or not, before heats[0] is read.
        ASSERT_EQ(r.heats.size(), 1) << c.what;
        EXPECT_EQ(!r.heats[0].problem.isEmpty(), c.refused) << c.what;
        if (!c.refused)
            EXPECT_EQ(r.heats[0].rows.size(), c.rows) << c.what;
    }
}

// ---- The poll ----

// Result entry as the poll sees it, every call logged.
class LoggingEntryLink : public ResultEntryLink {
public:
    // Keeps a reference to the caller's list, which therefore has to outlive the link. The calls
    // share it with the pauses and sounds of the fixture, so one list shows the order of them all.
    explicit LoggingEntryLink(QStringList &log) : m_log(log) {}
    QString gerID() const override { return shownGerID; }
    int sgID() const override { return shownSgID; }
    QString optCJt() const override { return list; }
    void cpXZ_Change() override { m_log << QStringLiteral("reload"); }
    void setServerOnLine(bool on) override { m_log << (on ? QStringLiteral("online") : QStringLiteral("offline")); }
    // Not logged, so the expected logs below say nothing about this call.
    void setServerIndicatorEnabled(bool) override {}
    void setWindowEnabled(bool enabled) override { m_log << (enabled ? QStringLiteral("enable") : QStringLiteral("disable")); }

    // By default the window shows heat 1 of the 100 m in the list 未编, the state in which an import
    // into that heat causes a reload.
    QString shownGerID = QStringLiteral("1110100");
    int shownSgID = 1;
    QString list = QStringLiteral("未编");

private:
    QStringList &m_log;
};

// Group 1, the 100 m heats of round 0: heat 1 with LO 1 to 3, heat 2 with LO 1; the poll over
// the fake's cloud referees, its pauses and sounds logged.
class CloudResultsPollTest : public testing::Test {
protected:
    // Builds the meet first, then the client, then the link to result entry, and last the poll,
    // which is handed all of them.
    void SetUp() override
    {
        ASSERT_TRUE(fake.listening());
        meet.addGroup(1, QStringLiteral("甲组"));
        const int event = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        // The inserts and the reply texts below have 1101 written into them, so another id would
        // make every test here meaningless.
        ASSERT_EQ(event, 1101);
        meet.addGroupEvent(1, event);
        meet.addRound(1, event, 0, 2);
        meet.addHeat(1, event, 0, 1);
        meet.addHeat(1, event, 0, 2);
        const int team = meet.addTeam(1, 1, QStringLiteral("一中"));
        // Athletes 1 to 3 take LO 1 to 3 of heat 1 and athlete 4 takes LO 1 of heat 2. Each mpos
        // is 400000 plus the athlete's number, so an untouched row can be told from one that was
        // given a place.
        for (int a = 1; a <= 4; ++a) {
            meet.addAthlete(a, team, QStringLiteral("选手%1").arg(a));
            meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, pos, mpos, result)"
                                      " VALUES (1, 1101, 0, %1, %2, %3, 0, %4, '')")
                           .arg(a).arg(a <= 3 ? 1 : 2).arg(a <= 3 ? a : 1).arg(400000 + a)});
        }
        ctx = app.context();
        clients = fakeServiceClients(fake, ctx);
        QDir().mkpath(app.file(QStringLiteral("DAT/Sound")));
        // An empty file is enough, since the sound hook logs the name and plays nothing.
        QFile sound(app.file(QStringLiteral("DAT/Sound/info.wav")));
        ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
        sound.close();
        // Made without a parent, so the unique_ptr is its only owner.
        http.reset(clients(nullptr));
        links.attach(&entry);
        CloudResultsPollHooks hooks;
        // Returns at once instead of waiting, and remembers whether the poll timer was running at
        // that moment. A timer left on could start a second poll in the middle of the import.
        hooks.pause = [this](int ms) {
            log << QStringLiteral("pause %1").arg(ms);
            timerRanDuringPause = timerRanDuringPause || tmDnResult.isActive();
        };
        hooks.PlaySound = [this](const QString &file) { log << QStringLiteral("sound ") + QFileInfo(file).fileName(); };
        poll = std::make_unique<CloudResultsPoll>(ctx, meet.da(), *http, tmDnResult, &links, hooks);
    }
    // The requests of the script as (code, body).
    QStringList requests() const
    {
        QStringList seen;
        for (const FakeService::Request &r : fake.log(QStringLiteral("s/bpDnResult.asp")))
            seen << QString::number(r.code) + QLatin1Char(':') + postedText(r);
        return seen;
    }
    // Columns are LO, pos, mpos, result, remark and Aff. NULL reads as <null> and an empty text as
    // nothing, which tells a row never written from one written with empty texts.
    QStringList heatRows(int sgID)
    {
        return meet.rows(QStringLiteral("SELECT LO, pos, mpos, result, remark, Aff FROM tb_Result WHERE sgID = %1 ORDER BY LO")
                             .arg(sgID));
    }
    // The heat's number, state and wind, again with <null> for a state never set.
    QStringList heatStates()
    {
        return meet.rows(QStringLiteral("SELECT sgID, state, WH FROM tb_SG ORDER BY sgID"));
    }

    FakeService fake;
    // Built on fake, so it must stay declared after it.
    FakeCloudResults cloud{fake};
    FixtureMeet meet;
    TempAppFolder app;
    AppContext ctx;
    std::function<ZEVxmlHttp *(QObject *)> clients;
    std::unique_ptr<ZEVxmlHttp> http;
    QTimer tmDnResult;
    QStringList log;
    LoggingEntryLink entry{log};
    ResultEntryLinks links;
    MsgBoxHook boxes;
    bool timerRanDuringPause = false;
    // Declared last and so destroyed first, while the client, the timer and the links it was given
    // still exist.
    std::unique_ptr<CloudResultsPoll> poll;
};

TEST_F(CloudResultsPollTest, TheMarkerChainStartsWithCodeOneAndStartsAgainOnAReset)
{
    // Milliseconds; the interval is already set when the poll has been constructed, before
    // start().
    EXPECT_EQ(tmDnResult.interval(), 9000);
    cloud.enter(QStringLiteral("1↑1101↑0↑2↑↓1↑1↑11.20↑↑↓"));
    // start() polls at once and does not wait for the first tick: the marker of the first reply is
    // there when it returns.
    poll->start();
    EXPECT_EQ(poll->LastResultMark(), QStringLiteral("m1"));
    EXPECT_TRUE(tmDnResult.isActive());
    // Nothing new: the marker and "END" alone change nothing.
    poll->poll();
    EXPECT_EQ(poll->LastResultMark(), QStringLiteral("m1"));
    // The service resets: code 2 with "END" empties the marker, and the chain starts again.
    cloud.reset();
    poll->poll();
    EXPECT_EQ(poll->LastResultMark(), QString());
    poll->poll();
    // Four polls so far: code 1 without a marker, twice code 2 with m1, the second of them
    // answered by the reset, and then code 1 again because the marker was emptied.
    EXPECT_EQ(requests(), (QStringList{"1:", "2:m1", "2:m1", "1:"}));

    // Any code but 1 and 2 resets too.
    cloud.enter(QStringLiteral("1↑1101↑0↑2↑↓1↑1↑11.20↑↑↓"));
    poll->poll();
    ASSERT_EQ(poll->LastResultMark(), QStringLiteral("m2"));
    // The answer offers a marker of its own, m9. It must not be taken over, as the unknown code
    // empties the marker whatever the text says. The reset stays quiet: no box, and the timer runs
    // on.
    fake.script(QStringLiteral("s/bpDnResult.asp"), {fakeAnswer(QStringLiteral("3<br>m9→END"))});
    poll->poll();
    EXPECT_EQ(poll->LastResultMark(), QString());
    EXPECT_TRUE(tmDnResult.isActive());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(CloudResultsPollTest, RowsAreWrittenByLOAndTheHeatIsMarkedForReview)
{
    // Three rows for heat 1: LO 1 complete, LO 2 with a result and DQ but no place, and LO 9,
    // which the heat has not. A place goes into both pos and mpos, so LO 1 ends with 1 and 1 while
    // LO 2 keeps 0 and 400002.
    cloud.enter(QStringLiteral("1↑1101↑0↑1↑+1.2↓1↑1↑10.50↑↑云1↓2↑↑11.00↑DQ↑云2↓9↑3↑12.00↑↑↓"));
    poll->start();
    EXPECT_EQ(heatRows(1), (QStringList{"1|1|1|10.50||云1",
                                        // An empty place keeps the places; the texts are replaced.
                                        "2|0|400002|11.00|DQ|云2",
                                        "3|0|400003||<null>|<null>"}))
        << "LO 9 names nobody and is skipped";
    EXPECT_EQ(heatRows(2), (QStringList{"1|0|400004||<null>|<null>"}));
    // The import sets the state BJ and the wind of heat 1. Heat 2 was not in the reply and keeps
    // its NULL state.
    EXPECT_EQ(heatStates(), (QStringList{"1|BJ|+1.2", "2|<null>|"}));
    EXPECT_TRUE(log.contains(QStringLiteral("sound info.wav")));
    EXPECT_TRUE(poll->OnLine());
    // The service sends LO 9 only this once: the operator sees it.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, cloudResultsUnplacedText({QStringLiteral("甲组 男子100米 第1组 第9道（序）：成绩 12.00，名次 3")}));
    EXPECT_EQ(boxes.shown()[0].style, MsgExclamation);
}

// Results for a lane, a heat or a round the meet has not are named with their heat, lane and
// result, and a heat none of whose rows was written keeps its state and wind.
TEST_F(CloudResultsPollTest, AResultWithNowhereToGoIsShownAndItsHeatKeepsItsState)
{
    // Result entry shows the very heat that the first result names, so a missing reload can come
    // only from nothing having been written.
    entry.shownSgID = 2;
    // Three ways to have no place to go: lane 7 is not in heat 2, there is no heat 5, and the meet
    // has no event 1199.
    cloud.enter(QStringLiteral("1↑1101↑0↑2↑+0.5↓7↑1↑10.10↑↑↓"));
    cloud.enter(QStringLiteral("1↑1101↑0↑5↑0.0↓1↑1↑10.20↑DQ↑↓"));
    cloud.enter(QStringLiteral("1↑1199↑0↑1↑↓1↑↑11.11↑↑↓"));
    poll->start();
    EXPECT_EQ(heatStates(), (QStringList{"1|<null>|", "2|<null>|"}));
    EXPECT_EQ(heatRows(2), (QStringList{"1|0|400004||<null>|<null>"}));
    EXPECT_FALSE(log.contains(QStringLiteral("reload"))) << "nothing of the shown heat was written";
    ASSERT_EQ(boxes.shown().size(), 1);
    // All three stand in one box. An empty place or remark is left out of its line, and as event
    // 1199 has no name to show, its line gives the bare ids.
    EXPECT_EQ(boxes.shown()[0].prompt,
              cloudResultsUnplacedText({QStringLiteral("甲组 男子100米 第2组 第7道（序）：成绩 10.10，名次 1"),
                                        QStringLiteral("甲组 男子100米 第5组 第1道（序）：成绩 10.20，名次 1，备注 DQ"),
                                        QStringLiteral("组别1 项目1199 赛次0 第1组 第1道（序）：成绩 11.11")}));
    // The marker moves on although nothing was written, so the next poll does not ask for these
    // results again. The box is the operator's one notice of them.
    EXPECT_EQ(poll->LastResultMark(), QStringLiteral("m1"));
    EXPECT_TRUE(tmDnResult.isActive());
}

struct CloudReloadCase {
    const char *what;
    const char *list;
    const char *gerID;
    int sgID;
    // The calls expected in exactly this order, from result entry and the hooks together.
    QStringList log;
};

TEST_F(CloudResultsPollTest, OnlyTheHeatShownUnderReviewIsReloadedAfterThePause)
{
    // The window is disabled before the sound and enabled as the last step in every case. The
    // pause and the reload come in between only if group, event, round, heat and the list 未编 all
    // match: the second case differs in the heat alone, the third in the list alone.
    const CloudReloadCase cases[] = {
        {"the heat shown", "未编", "1110100", 1,
         {"online", "disable", "sound info.wav", "pause 1500", "reload", "enable"}},
        {"another heat of the round", "未编", "1110100", 2, {"online", "disable", "sound info.wav", "enable"}},
        {"another list", "已编", "1110100", 1, {"online", "disable", "sound info.wav", "enable"}},
    };
    for (const CloudReloadCase &c : cases) {
        // Emptied for each case, since the whole log is compared.
        log.clear();
        entry.list = QString::fromUtf8(c.list);
        entry.shownGerID = QString::fromUtf8(c.gerID);
        entry.shownSgID = c.sgID;
        cloud.enter(QStringLiteral("1↑1101↑0↑1↑↓1↑1↑10.50↑↑↓"));
        poll->poll();
        EXPECT_EQ(log, c.log) << c.what;
    }
    EXPECT_FALSE(timerRanDuringPause) << "no poll while the import waits";

    // Without result entry loaded the import goes on alone.
    links.detach(&entry);
    log.clear();
    cloud.enter(QStringLiteral("1↑1101↑0↑1↑↓2↑2↑10.60↑↑↓"));
    poll->poll();
    EXPECT_EQ(log, QStringList{QStringLiteral("sound info.wav")});
    EXPECT_EQ(heatRows(1).value(1), QStringLiteral("2|2|2|10.60||"));
}

TEST_F(CloudResultsPollTest, ARefusedHeatWritesNothingAndIsNamedInTheOneBox)
{
    // The first heat has SQL for its group, the second a good row followed by one with the place
    // x, and the third is in order. Refusal goes by heat: the 10.50 of the second is not written
    // either, while the third is imported as usual.
    cloud.enter(QStringLiteral("0) OR (1=1↑1101↑0↑1↑↓1↑1↑9.99↑↑↓"));
    cloud.enter(QStringLiteral("1↑1101↑0↑1↑↓1↑1↑10.50↑↑↓2↑x↑10.60↑↑↓"));
    cloud.enter(QStringLiteral("1↑1101↑0↑2↑0.0↓1↑1↑10.70↑↑↓"));
    poll->start();
    EXPECT_EQ(heatRows(1), (QStringList{"1|0|400001||<null>|<null>", "2|0|400002||<null>|<null>",
                                        "3|0|400003||<null>|<null>"}))
        << "a heat with a bad row is left whole";
    EXPECT_EQ(heatRows(2), (QStringList{"1|1|1|10.70||"}));
    EXPECT_EQ(heatStates(), (QStringList{"1|<null>|", "2|BJ|0.0"}));
    ASSERT_EQ(boxes.shown().size(), 1);
    const ShownBox &box = boxes.shown().first();
    EXPECT_TRUE(box.prompt.startsWith(QStringLiteral("下载云端成绩信息错误！\r\n\r\n错误：")));
    EXPECT_TRUE(box.prompt.contains(QStringLiteral("0) OR (1=1↑1101")));
    EXPECT_TRUE(box.prompt.contains(QStringLiteral("【1↑1101↑0↑1↑】")));
    EXPECT_EQ(box.style, MsgCritical);
    // The marker is taken over even though two heats were refused, so they are not fetched and
    // shown again at every tick.
    EXPECT_EQ(poll->LastResultMark(), QStringLiteral("m1"));
}

TEST_F(CloudResultsPollTest, PollingGoesOnAfterAFailureAndAfterAnHttp500)
{
    // An HTTP error is treated differently from an answer that cannot be read: this one leaves the
    // indicators alone, while the one scripted below turns them off line.
    FakeService::Reply serverError;
    serverError.status = 500;
    serverError.text = QStringLiteral("服务器忙");
    serverError.raw = true;
    fake.script(QStringLiteral("s/bpDnResult.asp"), {serverError});
    poll->start();
    EXPECT_TRUE(tmDnResult.isActive());
    EXPECT_TRUE(log.isEmpty()) << "a 500 answer changes no indicator";
    EXPECT_TRUE(boxes.shown().isEmpty());

    // A refusal (no valid envelope) puts both indicators off line.
    fake.script(QStringLiteral("s/bpDnResult.asp"), {fakeAnswer(QStringLiteral("x"))});
    poll->poll();
    EXPECT_FALSE(poll->OnLine());
    EXPECT_EQ(log, QStringList{QStringLiteral("offline")});
    EXPECT_TRUE(tmDnResult.isActive());

    // The service back: the timer's next tick polls and writes.
    FakeCloudResults back(fake);
    back.enter(QStringLiteral("1↑1101↑0↑1↑↓1↑1↑10.50↑↑↓"));
    // Sets off the timer's signal by name, which saves waiting nine seconds and shows that the
    // tick itself leads to a poll.
    QMetaObject::invokeMethod(&tmDnResult, "timeout");
    EXPECT_TRUE(poll->OnLine());
    EXPECT_EQ(heatRows(1).first(), QStringLiteral("1|1|1|10.50||"));
    // The 500, the refusal and the tick make three requests: no failed poll was repeated on its
    // own.
    EXPECT_EQ(requests().size(), 3);
}

} // namespace
