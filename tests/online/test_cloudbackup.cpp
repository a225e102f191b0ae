// The online backup's sequence against the fake service on loopback, with the whole-file work
// stood in for: the service's leave, the parts in order with their numbers and progress, the
// flag only after the last part, and every error with its title and code.
#include "core/appcontext.h"
#include "core/fileutil.h"
#include "fakes/fakeservice.h"
#include "meetdb/backupparts.h"
#include "online/cloudbackup.h"
#include "online/zevxmlhttp.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"
#include "support/bytepattern.h"
#include "support/utf8.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The text has the form "code<br>message". A status other than 200 makes the client treat the
// answer as a failed attempt, whatever the text says.
FakeService::Reply backupReply(const QString &text, int status = 200)
{
    FakeService::Reply reply;
    reply.text = text;
    reply.status = status;
    return reply;
}

class CloudBackupTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
        // service that is not listening.
        ASSERT_TRUE(fake.listening());
        ctx = app.context();
        fake.pointAt(ctx);
        ctx.OnlineUser = u("会员01");
        ctx.OnlinePwd = u("pw9");
        ctx.GameCode = u("ABCD");
        fake.addAccount(ctx.OnlineUser, ctx.OnlinePwd);
        HttpClientSettings settings;
        settings.hostMap = fake.hostMap();
        // With two attempts a part that keeps failing is sent twice and then given up, which is
        // why the "given up" case expects the numbers 01, 02, 02.
        settings.attempts = 2;
        http = std::make_unique<ZEVxmlHttp>(ctx, nullptr, settings);

        // The event is logged only if the session was open, so a second call would leave no trace
        // in events. The session counts as closed even when saving fails; the return value alone
        // tells the backup about the failure.
        steps.endSession = [this] {
            if (sessionOpen)
                events << u("end session");
            sessionOpen = false;
            return !saveFails;
        };
        // An empty name is how this step reports that the archive could not be made.
        steps.archiveMaster = [this] {
            events << u("archive");
            return archiveFails ? QString() : u("archive.ZB");
        };
        // Writes the bytes of prepared to the path the backup chose, so a test can compare what
        // the service received with them. Only the file name is logged, because the folder differs
        // from run to run. A short write counts as failure.
        steps.prepareNewMeet = [this](const QString &target, QString *) {
            events << u("prepare ") + QFileInfo(target).fileName();
            QFile file(target);
            return file.open(QIODevice::WriteOnly) && file.write(prepared) == prepared.size();
        };
        // Of the steps, this is the one that sets sessionOpen again, so a test that finds it true
        // after "end session" knows the meet was reopened.
        steps.reopenSession = [this](QString *) {
            events << u("reopen");
            sessionOpen = true;
            return true;
        };
        steps.markBackedUp = [this] {
            events << u("flag 1");
            return true;
        };
        steps.endProgram = [this] { events << u("end program"); };
        view.showProgress = [this](int percent, const QString &caption) {
            panel << QStringLiteral("%1 %2").arg(percent).arg(caption);
        };
        view.hideProgress = [this] { panel << u("hidden"); };
        view.enableFrame = [this](bool enabled) { frameEnabled = enabled; };
    }

    // The part numbers the service received, in order.
    QStringList numbersSent() const
    {
        // The credential reads user↑password↑game code↑part, and section(…, 3) takes everything
        // from the fourth field on: "会员01↑pw9↑ABCD↑02" gives "02". Repeated attempts appear as
        // repeated numbers.
        QStringList numbers;
        for (const FakeService::Request &request : fake.log(u("s/DB_UpFile.asp")))
            numbers << request.credential.section(u("↑"), 3);
        return numbers;
    }
    QStringList tempFiles() const { return QDir(ctx.TempPath).entryList(QDir::Files); }

    FakeService fake;
    TempAppFolder app;
    AppContext ctx;
    // Declared after the service and the context, so it is destroyed before them. The release test
    // empties it while a backup is still running.
    std::unique_ptr<ZEVxmlHttp> http;
    CloudBackupSteps steps;
    CloudBackupView view;
    // This size is cut into three parts, the smallest count that shows a first, a middle and a
    // last part.
    QByteArray prepared = patternedBytes(300000);
    bool sessionOpen = true;
    bool archiveFails = false;
    bool saveFails = false;
    bool frameEnabled = true;
    QStringList events;
    QStringList panel;
    MsgBoxHook boxes;
};

} // namespace

TEST_F(CloudBackupTest, ThePreparedCopyGoesUpInNumberedPartsAndOnlyThenIsTheMeetMarked)
{
    CloudBackup backup(ctx, steps, view);
    backup.cmdUp(*http);

    // The session has to be closed before the master is archived and copied, and it is open again
    // before the upload, so a slow or failing upload does not keep the meet closed. The flag comes
    // last because it may stand only for a backup the service holds completely.
    EXPECT_EQ(events, (QStringList{u("end session"), u("archive"), u("prepare cbDB0.tmp"), u("reopen"), u("flag 1")}));
    ASSERT_EQ(fake.log(u("s/User_Auth.asp")).size(), 1);
    EXPECT_EQ(fake.log(u("s/User_Auth.asp"))[0].code, 2);
    // The last part is numbered 99 however many parts there are; the ones before it count up from
    // 01.
    EXPECT_EQ(numbersSent(), (QStringList{u("01"), u("02"), u("99")}));
    QByteArray sent;
    for (const FakeService::Request &request : fake.log(u("s/DB_UpFile.asp"))) {
        EXPECT_EQ(request.code, 1);
        sent += request.body;
    }
    EXPECT_EQ(sent, prepared);
    EXPECT_EQ(fake.backupParts(ctx.OnlineUser).size(), 3);
    // Progress follows the parts accepted: one of three is 33.33%, shown as 33, and two of three
    // is 66.67%, rounded to 67. No line for 100% comes after the last part; the panel is hidden
    // instead.
    EXPECT_EQ(panel, (QStringList{u("0 准备备份数据..."), u("0 正备份数据..."), u("33 33.33%"), u("67 66.67%"), u("hidden")}));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, u("您已成功在澄川服务器上备份运动会数据库成功！\r\n\r\n下一届运动会下载运动会数据库，即可开始使用。"));
    EXPECT_EQ(boxes.shown()[0].style, long(MsgInformation));
    EXPECT_TRUE(frameEnabled);
    EXPECT_FALSE(backup.sending());
    // Neither the copy nor a part stays behind.
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(u(",")).toStdString();
}

TEST_F(CloudBackupTest, AFailureMidwayShowsTheCodeAndLeavesTheMeetUnmarked)
{
    struct Case {
        const char *label;
        QList<FakeService::Reply> upload;
        QString title;   // "" no box
        QStringList numbers;
    };
    // The last reply of a script answers all further requests too, so the single 503 serves both
    // attempts at part 02. A code the service sends as an error ends the upload at once and shows
    // a box; running out of attempts shows none.
    const QList<Case> cases = {
        {"refused", {backupReply(u("1<br>收到")), backupReply(u("40<br>空间不足"))}, u("错误U:40"), {u("01"), u("02")}},
        {"given up", {backupReply(u("1<br>收到")), backupReply(u("busy"), 503)}, QString(), {u("01"), u("02"), u("02")}},
    };
    // Both cases share one fixture, so the request log and the Temp folder carry over. The second
    // case starts with 1.tmp and 2.tmp left by the first and must still end with just those two.
    for (const Case &c : cases) {
        fake.script(u("s/DB_UpFile.asp"), c.upload);
        events.clear();
        boxes.clear();
        // The log is never emptied between the cases, so only the numbers after this position
        // belong to the current one.
        const qsizetype before = fake.log(u("s/DB_UpFile.asp")).size();
        CloudBackup backup(ctx, steps, view);
        backup.cmdUp(*http);

        EXPECT_EQ(numbersSent().mid(before), c.numbers) << c.label;
        EXPECT_FALSE(events.contains(u("flag 1"))) << c.label;
        EXPECT_TRUE(sessionOpen) << c.label;
        EXPECT_TRUE(frameEnabled) << c.label;
        EXPECT_FALSE(backup.sending()) << c.label;
        EXPECT_EQ(panel.last(), u("hidden")) << c.label;
        if (c.title.isEmpty()) {
            EXPECT_TRUE(boxes.shown().isEmpty()) << c.label;
        } else {
            ASSERT_EQ(boxes.shown().size(), 1) << c.label;
            EXPECT_EQ(boxes.shown()[0].title, c.title);
            EXPECT_EQ(boxes.shown()[0].prompt, u("空间不足"));
            EXPECT_EQ(boxes.shown()[0].style, long(MsgCritical));
        }
        // The parts not sent wait in Temp for the next attempt.
        EXPECT_EQ(tempFiles(), (QStringList{u("1.tmp"), u("2.tmp")})) << c.label;
    }
}

TEST_F(CloudBackupTest, WithoutTheServicesLeaveNothingIsPreparedOrSent)
{
    struct Case {
        const char *label;
        QString reply;
        QString title;   // "" no box
    };
    // Code 3 is a success code but not the leave the backup waits for, so it stops without a box.
    // Code 80 is an error, and its title carries the letter A for the authorisation request where
    // an upload error carries U.
    const QList<Case> cases = {
        {"another success code", u("3<br>稍后"), QString()},
        {"an error answer", u("80<br>帐号或密码错误！"), u("错误A:80")},
    };
    for (const Case &c : cases) {
        fake.script(u("s/User_Auth.asp"), {backupReply(c.reply)});
        boxes.clear();
        CloudBackup backup(ctx, steps, view);
        backup.cmdUp(*http);
        EXPECT_TRUE(events.isEmpty()) << c.label;
        EXPECT_TRUE(fake.log(u("s/DB_UpFile.asp")).isEmpty()) << c.label;
        EXPECT_TRUE(frameEnabled) << c.label;
        EXPECT_EQ(boxes.shown().size(), c.title.isEmpty() ? 0 : 1) << c.label;
        if (!c.title.isEmpty())
            EXPECT_EQ(boxes.shown()[0].title, c.title) << c.label;
    }

    // No service domain set: the box says why nothing could be sent.
    {
        ctx.ServiceDomain.clear();
        boxes.clear();
        // Needs a client of its own with default settings: the cleared domain has to stop the
        // request, not a host map.
        ZEVxmlHttp unset(ctx, nullptr, HttpClientSettings{});
        CloudBackup backup(ctx, steps, view);
        backup.cmdUp(unset);
        EXPECT_TRUE(events.isEmpty());
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.shown()[0].prompt.endsWith(u("无法发送请求：") + ServiceNotConfiguredText))
            << boxes.shown()[0].prompt.toStdString();
        // Puts the domain back, so that the next block fails for the empty password and not for
        // the address.
        fake.pointAt(ctx);
    }

    // No member account: the client answers 101 itself, and nothing more happens.
    ctx.OnlinePwd.clear();
    boxes.clear();
    CloudBackup backup(ctx, steps, view);
    backup.cmdUp(*http);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(CloudBackupTest, ACopyBeyondTheNumberingIsRefusedBeforeAnythingIsSent)
{
    // One byte more than the largest copy the part numbers can cover, so this is the smallest size
    // that must be refused.
    prepared = patternedBytes(BackupPartBytes * BackupPartLimit + 1);
    CloudBackup backup(ctx, steps, view);
    backup.cmdUp(*http);

    EXPECT_TRUE(fake.log(u("s/DB_UpFile.asp")).isEmpty());
    // The size is known only once the copy exists, so the session has been closed by then and must
    // be reopened even though nothing is sent.
    EXPECT_EQ(events, (QStringList{u("end session"), u("archive"), u("prepare cbDB0.tmp"), u("reopen")}));
    EXPECT_TRUE(sessionOpen);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(u("不能备份"))) << boxes.shown()[0].prompt.toStdString();
    EXPECT_EQ(panel.last(), u("hidden"));
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(CloudBackupTest, AMeetNotSavedBackOrAMasterNotArchivedStopsTheProgram)
{
    struct Case {
        const char *label;
        bool saveFails;
        bool archiveFails;
        QStringList events;
    };
    // Each failure stops the sequence where it happens: without a saved meet there is no archive,
    // and without an archive no copy. Neither case reopens the session; the program is ended
    // instead.
    const QList<Case> cases = {
        {"not saved back", true, false, {u("end session"), u("end program")}},
        {"not archived", false, true, {u("end session"), u("archive"), u("end program")}},
    };
    for (const Case &c : cases) {
        saveFails = c.saveFails;
        archiveFails = c.archiveFails;
        // The case before left the session closed. Without this line endSession would log nothing
        // and the expected "end session" would be absent.
        sessionOpen = true;
        events.clear();
        boxes.clear();
        CloudBackup backup(ctx, steps, view);
        backup.cmdUp(*http);

        EXPECT_EQ(events, c.events) << c.label;
        EXPECT_FALSE(sessionOpen) << c.label;
        EXPECT_TRUE(fake.log(u("s/DB_UpFile.asp")).isEmpty()) << c.label;
        ASSERT_EQ(boxes.shown().size(), 1) << c.label;
        EXPECT_EQ(boxes.shown()[0].title, u("错误")) << c.label;
    }
}

TEST_F(CloudBackupTest, ReleasingTheClientMidwayEndsTheBackupWithoutTouchingAnything)
{
    FakeService::Reply slow = backupReply(u("1<br>收到"));
    // Far longer than the 50 ms of the timer below, so the release surely falls into the wait for
    // the first part.
    slow.delayMs = 5000;
    fake.script(u("s/DB_UpFile.asp"), {slow});
    auto backup = std::make_unique<CloudBackup>(ctx, steps, view);
    // The window unloads while the first part is on its way: client and backup go together.
    QObject::connect(http.get(), &ZEVxmlHttp::AuthEnd, http.get(), [this, &backup] {
        // The timer moves the release out of the AuthEnd handler into the wait that follows it.
        // There cmdUp is still on the stack, and it has to return without touching the client or
        // the backup, both of which are gone.
        QTimer::singleShot(50, [this, &backup] {
            EXPECT_TRUE(backup->sending());
            http.reset();
            backup.reset();
        });
    });
    // http is emptied during the call, so the client is passed through a plain pointer. After
    // cmdUp returns that pointer and backup refer to nothing and must not be used.
    ZEVxmlHttp *client = http.get();
    backup->cmdUp(*client);
    EXPECT_EQ(http, nullptr);
    EXPECT_FALSE(events.contains(u("flag 1")));
    EXPECT_TRUE(boxes.shown().isEmpty());
}
