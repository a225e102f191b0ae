// The relay web site: what the service is told, which of its answers reach the meet, the
// password cards, and the window that manages the site against the fake service.
#include "services/relaysite.h"

#include "core/codepage.h"
#include "core/msgbox.h"
#include "documents/markupwriter.h"
#include "fakes/fakeclients.h"
#include "fakes/fakeservice.h"
#include "platform/ui/gridview.h"
#include "relaymeet.h"
#include "services/ui/frmbcserver.h"
#include "support/msgboxhook.h"

#include <QFrame>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks the exchange with the relay site at two levels over one prepared meet. The plain fixture
// calls the reading, formatting and storing functions directly and compares their results with the
// meet's rows, while a separate test covers the password cards and needs no meet. The derived
// window fixture adds a scripted service, so an edit runs from grid cell to request, to answer, to
// database and back to the cell. Its tests read the service's log by position, so the order of the
// requests matters.
class RelaySiteTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The rows must exist before the updates can touch them. 09:30 becomes the round's start
        // time, and team 1001's password lets a later answer repeat a value that is already
        // stored.
        fillRelayMeet(meet);
        meet.execScript(QStringLiteral("UPDATE tb_ER SET bsTime = '09:30';\n"
                                       "UPDATE tb_Team SET bcPWS = '804179' WHERE tID = 1001;"));
    }
    // NULL, an empty text and a missing row all come back as an empty string, so this cannot tell
    // a cleared deadline from a deleted round.
    QString deadline() { return meet.rows(QStringLiteral("SELECT IFNULL(bcTimes, '') FROM tb_ER")).value(0); }

    FixtureMeet meet;
};

TEST_F(RelaySiteTest, TheRoundsAreAnnouncedWithTheirDeadlines)
{
    QList<RelaySiteRound> rounds = readRelaySiteRounds(meet.da());
    ASSERT_EQ(rounds.size(), 1);
    EXPECT_EQ(rounds[0].unit, QStringLiteral("01-02 上午"));
    EXPECT_EQ(rounds[0].event, QStringLiteral("甲组        男子 4×100米 决赛"));
    EXPECT_EQ(rounds[0].startTime(), QDateTime(QDate(2026, 1, 2), QTime(9, 30)));
    // The round's key 1, 1131, 6 is run together as 1 1131 06, the last part taking two digits. A
    // round without a deadline sends a bare NULL, while a set one is quoted.
    EXPECT_EQ(relayAnnounceBody(rounds), QStringLiteral("1113106↑NULL"));
    rounds[0].deadline = QStringLiteral("2026-01-01 18:00");
    EXPECT_EQ(rounds[0].shownDeadline(), QStringLiteral("01-01 18:00"));
    // Entries are joined by ↓, with none after the last.
    EXPECT_EQ(relayAnnounceBody(rounds + rounds), QStringLiteral("1113106↑'2026-01-01 18:00'↓1113106↑'2026-01-01 18:00'"));
    // Only main-group teams have a relay password.
    QList<int> ids;
    for (const RelaySiteTeam &team : readRelaySiteTeams(meet.da()))
        ids << team.tID;
    // Team 2001 is in tb_Team too, but is left out of this list.
    EXPECT_EQ(ids, (QList<int>{1001, 1002}));
}

TEST_F(RelaySiteTest, OnlyWellFormedAnswersAreStoredAndBound)
{
    const RoundKey key{1, 1131, 6};
    EXPECT_EQ(relayDeadlineBody(key, QDateTime(QDate(2025, 12, 30), QTime(18, 0))), QStringLiteral("1113106↑'2025-12-30 18:00'"));
    // In turn: the right round with a value that is no date, a good date for another round, a date
    // without its quotes, and a text without the separator.
    for (const char *bad : {"1113106↑x'); --", "2113106↑'2025-12-30 18:00'", "1113106↑2025-12-30 18:00", "garbage"})
        EXPECT_FALSE(storeRelayDeadlineReply(meet.da(), key, QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(deadline(), QString());
    EXPECT_EQ(storeRelayDeadlineReply(meet.da(), key, QStringLiteral("1113106↑'2025-12-30 18:00'")), QStringLiteral("2025-12-30 18:00"));
    EXPECT_EQ(deadline(), QStringLiteral("2025-12-30 18:00"));
    // NULL is a valid answer that clears the deadline. It yields an empty text, which callers must
    // keep apart from the no-value result of a refused answer.
    EXPECT_EQ(storeRelayDeadlineReply(meet.da(), key, QStringLiteral("1113106↑NULL")), QString());
    EXPECT_EQ(deadline(), QString());

    // The text is brought to six digits: the blank in "12 4" becomes 0, giving 1204, and two more
    // zeros fill the end.
    EXPECT_EQ(relayPasswordText(QStringLiteral("12 4")), QStringLiteral("120400"));
    EXPECT_EQ(relayPasswordBody(1002, QStringLiteral("120400")), QStringLiteral("1002↑120400"));
    for (const char *bad : {"1001↑120400", "1002↑12'--", "1002↑"})
        EXPECT_FALSE(storeRelayPasswordReply(meet.da(), 1002, QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(storeRelayPasswordReply(meet.da(), 1002, QStringLiteral("1002↑120400")), QStringLiteral("120400"));

    // Code 1: unusable lines are dropped, unchanged and unlisted teams are not written. A number
    // past a team number's range (2^32 + 1002) is no team, not team 1002.
    const QList<RelaySiteTeam> answered =
        parseRelayPasswords(QStringLiteral("1001↑804179↓1002↑555555↓4294968298↑222222↓9999↑111111↓x↑1↓1001↑ab↓ignored"));
    // The lines for 1001, 1002 and 9999 remain. The parser judges form alone, so the unlisted 9999
    // gets through here and is dropped when storing.
    ASSERT_EQ(answered.size(), 3);
    const auto changed = storeRelayPasswords(meet.da(), readRelaySiteTeams(meet.da()), answered);
    ASSERT_TRUE(changed);
    // 1001 already has 804179 and 9999 is not among the meet's teams, which leaves 1002 as the one
    // change.
    ASSERT_EQ(changed->size(), 1);
    EXPECT_EQ(changed->first().tID, 1002);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, bcPWS FROM tb_Team ORDER BY tID")),
              (QStringList{"1001|804179", "1002|555555", "2001|"}));
}

TEST(RelayPasswordCards, ComeInPagesOfSixAndUniformWhileEveryPasswordIsTheInitialOne)
{
    const QString initial = QStringLiteral("804179");
    QList<RelaySiteTeam> eight;
    for (int i = 1; i <= 8; ++i)
        eight << RelaySiteTeam{1000 + i, QStringLiteral("甲组"), QStringLiteral("队%1").arg(i), QStringLiteral("12345%1").arg(i)};

    // The third argument numbers the first card, so a single team can keep its place in the full
    // list. The page is still filled up to six with blank cards.
    const QList<RelayPasswordCard> one = relayPasswordCards({eight[2]}, false, 3, initial);
    ASSERT_EQ(one.size(), 6);
    EXPECT_EQ(one[0].number, QStringLiteral("3"));
    EXPECT_TRUE(one[5].password.isEmpty());
    const QList<RelayPasswordCard> all = relayPasswordCards(eight, true, 1, initial);
    // Eight teams need two pages, so indexes 8 to 11 are blank.
    ASSERT_EQ(all.size(), 12);
    EXPECT_EQ(all[7].team, QStringLiteral("队8"));
    EXPECT_TRUE(all[8].team.isEmpty());

    for (RelaySiteTeam &team : eight)
        team.password = initial;
    const QList<RelayPasswordCard> uniform = relayPasswordCards(eight, true, 1, initial);
    // Since the cards are all alike and name no team, one page is enough: six cards instead of
    // twelve.
    ASSERT_EQ(uniform.size(), 6);
    for (const RelayPasswordCard &card : uniform) {
        EXPECT_TRUE(card.team.isEmpty());
        EXPECT_EQ(card.password, initial);
        EXPECT_TRUE(card.initial);
    }
    // One team on the initial password still gets its own card.
    EXPECT_EQ(relayPasswordCards({eight[0]}, false, 1, initial).first().team, QStringLiteral("队1"));

    QByteArray bytes;
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("cards.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        MarkupWriter out(file);
        // These cards were made before the passwords were reset above, so team 3 still shows
        // 123453.
        writeRelayPasswordCards(out, QStringLiteral("市运会"), QStringLiteral("http://bc.svc.test/ABCD"), one.mid(0, 2));
        ASSERT_TRUE(out.finish());
        QFile back(file.fileName());
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        bytes = back.readAll();
    }
    const QString text = fromGb18030(bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("x='市运会 棒次填报' n='http://bc.svc.test/ABCD' g='甲组' t='队3' s='123453' h='密码：' i='3'")))
        << text.toStdString();
    // A blank card loses its password label as well, not just the values.
    EXPECT_TRUE(text.contains(QStringLiteral("g='' t='' s='' h='' i=''")));
    EXPECT_TRUE(text.contains(QStringLiteral("<p pw='2.5' ph='2.5' u='http://bc.svc.test/ABCD'></p>")));
}

// The window against the fake service: the passwords it answers, a deadline set and refused,
// one erased here only.
class FrmBCServerTest : public RelaySiteTest {
protected:
    void SetUp() override
    {
        // The meet has to be filled before a test builds the window on it.
        RelaySiteTest::SetUp();
        ASSERT_TRUE(fake.listening());
        context.ctx = &ctx;
        context.createHttpClient = fakeServiceClients(fake, ctx);
        // The handler runs once per request and reads nextAnswer at that moment, so a test can
        // change the answer between two edits. The announcement ignores nextAnswer.
        fake.script(RelaySiteScript, [this](const FakeService::Request &request) {
            const QString body = postedText(request);
            const QString code = QString::number(request.code);
            if (request.code == RelayAnnounceCode)
                return fakeAnswer(code + QStringLiteral("<br>1001↑804179↓1002↑246810↓"));
            // Deadlines and passwords are confirmed as sent, unless told otherwise.
            return fakeAnswer(code + QStringLiteral("<br>") + (nextAnswer.isEmpty() ? body : nextAnswer));
        });
    }
    // Returns whether the edit closed, not whether the deadline was stored: an unreadable answer
    // closes the edit too.
    bool editDeadline(frmBCServer &w, const QString &text)
    {
        w.fgE()->select(1, 3);
        w.fgE()->startEdit(1, 3);
        w.fgE()->setEditText(text);
        return w.fgE()->finishEdit(true);
    }

    FakeService fake;
    AppContext ctx;
    ServicesWindowContext context;
    MsgBoxHook boxes;
    QString nextAnswer;
};

TEST_F(FrmBCServerTest, AnnouncingShowsThePasswordsAndDeadlinesGoToTheService)
{
    frmBCServer w(ctx, meet.da(), context);
    EXPECT_FALSE(w.frabcServer()->isEnabled());
    // The load is run by hand, with the timer stopped so that it cannot fire as well and add a
    // second announcement to the log.
    w.tmLoad()->stop();
    w.tmLoad_Timer();
    EXPECT_TRUE(w.frabcServer()->isEnabled());
    EXPECT_EQ(postedText(fake.log(RelaySiteScript).value(0)), QStringLiteral("1113106↑NULL"));
    EXPECT_EQ(w.fgT()->model().text(2, 2), QStringLiteral("246810"));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT bcPWS FROM tb_Team WHERE tID = 1002")), QStringList{QStringLiteral("246810")});

    // Late December for a round on 2 January: the year before.
    EXPECT_TRUE(editDeadline(w, QStringLiteral("12-30 18:00")));
    EXPECT_EQ(postedText(fake.log(RelaySiteScript).value(1)), QStringLiteral("1113106↑'2025-12-30 18:00'"));
    EXPECT_EQ(deadline(), QStringLiteral("2025-12-30 18:00"));
    EXPECT_EQ(w.fgE()->model().text(1, 3), QStringLiteral("12-30 18:00"));

    // Too far from the start: refused, the edit stays open, nothing is sent.
    EXPECT_FALSE(editDeadline(w, QStringLiteral("12-20 18:00")));
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("不合理的日期时间！")));
    EXPECT_EQ(fake.log(RelaySiteScript).size(), 2);
    // Abandons the edit that was left open, so that the next one starts from a closed cell.
    w.fgE()->finishEdit(false);

    // An answer that is no deadline writes nothing, the cell gets its old text back and a box
    // says that the answer could not be read, showing it.
    for (const char *answer : {"OK", "1113106↑x'); --"}) {
        SCOPED_TRACE(answer);
        // Drops the boxes of earlier steps, as exactly one is expected below.
        boxes.clear();
        nextAnswer = QString::fromUtf8(answer);
        // The date itself is acceptable, so the request does go out, and it is the answer that
        // fails.
        EXPECT_TRUE(editDeadline(w, QStringLiteral("01-01 12:00")));
        EXPECT_EQ(deadline(), QStringLiteral("2025-12-30 18:00"));
        EXPECT_EQ(w.fgE()->model().text(1, 3), QStringLiteral("12-30 18:00"));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].prompt,
                  QStringLiteral("云端的回复无法读取，棒次填报截止时间未设置！\r\n\r\n云端回复：") + nextAnswer);
        EXPECT_EQ(boxes.shown()[0].style, MsgCritical);
    }
    // A password answered the same way is not taken either, and said so.
    boxes.clear();
    nextAnswer = QStringLiteral("OK");
    w.fgT()->select(2, 2);
    w.fgT()->startEdit(2, 2);
    w.fgT()->setEditText(QStringLiteral("135790"));
    EXPECT_TRUE(w.fgT()->finishEdit(true));
    EXPECT_EQ(w.fgT()->model().text(2, 2), QStringLiteral("246810"));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT bcPWS FROM tb_Team WHERE tID = 1002")), QStringList{QStringLiteral("246810")});
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("云端的回复无法读取，密码未设置！\r\n\r\n云端回复：OK"));
    nextAnswer.clear();

    // Erased: cleared here at once, without a request.
    EXPECT_TRUE(editDeadline(w, QStringLiteral("  -     :  ")));
    EXPECT_EQ(deadline(), QString());
    EXPECT_EQ(w.fgE()->model().text(1, 3), QString());
    // The announcement, the accepted deadline, two deadlines with unreadable answers and one
    // password make five. The refused date and the erasing add nothing.
    EXPECT_EQ(fake.log(RelaySiteScript).size(), 5);
}

TEST_F(FrmBCServerTest, AMeetWithoutRelayRoundsKeepsTheFrameDisabled)
{
    // The rounds must be gone before the window loads, since its load step finds nothing to
    // announce and so neither sends a request nor enables the frame.
    meet.execScript(QStringLiteral("DELETE FROM tb_Result;\nDELETE FROM tb_ER;"));
    frmBCServer w(ctx, meet.da(), context);
    w.tmLoad()->stop();
    w.tmLoad_Timer();
    EXPECT_FALSE(w.frabcServer()->isEnabled());
    EXPECT_TRUE(fake.log(RelaySiteScript).isEmpty());
}

} // namespace
