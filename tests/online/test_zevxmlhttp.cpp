// The client against the fake service on loopback: requests as built, every reply code path,
// retries, time-outs, downloads whole and in ranges, and a release in the middle of a wait.
#include "core/appcontext.h"
#include "support/utf8.h"
#include "fakes/fakeservice.h"
#include "online/zevxmlhttp.h"
#include "support/msgboxhook.h"
#include "support/peakmemory.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QStringEncoder>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Every signal of a client, in the order raised.
class HttpEventLog {
public:
    // The connections have no context object, so they last as long as the client does. The log
    // must therefore still exist whenever the client can raise a signal; the tests declare it
    // after the client and make their calls while both are alive.
    explicit HttpEventLog(ZEVxmlHttp &client)
    {
        QObject::connect(&client, &ZEVxmlHttp::AuthEnd, [this](int c, const QString &m) { add("AuthEnd", c, m); });
        QObject::connect(&client, &ZEVxmlHttp::AuthErr, [this](int c, const QString &m) { add("AuthErr", c, m); });
        QObject::connect(&client, &ZEVxmlHttp::UpFileEnd, [this](int c, const QString &m) { add("UpFileEnd", c, m); });
        QObject::connect(&client, &ZEVxmlHttp::UpFileErr, [this](int c, const QString &m) { add("UpFileErr", c, m); });
        QObject::connect(&client, &ZEVxmlHttp::Err, [this](int c, const QString &m, const QString &s) {
            add("Err", c, m + QLatin1Char(',') + s);
        });
        // The message is left out because it varies with the cause; tests that care about it
        // connect to Err800 themselves.
        QObject::connect(&client, &ZEVxmlHttp::Err800, [this](int, const QString &, const QString &f) {
            events << u("Err800(") + f + QLatin1Char(')');
        });
        // Only the file name goes into the event, as the folder changes from run to run. The speed
        // depends on timing, so it is kept apart and checked for its form alone.
        QObject::connect(&client, &ZEVxmlHttp::DownFileEnd, [this](const QString &f, const QString &s, qint64 n) {
            events << QStringLiteral("DownFileEnd(%1,%2)").arg(QFileInfo(f).fileName()).arg(n);
            speeds << s;
        });
        QObject::connect(&client, &ZEVxmlHttp::DownFileErr, [this](const QString &f) {
            events << QStringLiteral("DownFileErr(%1)").arg(QFileInfo(f).fileName());
        });
        QObject::connect(&client, &ZEVxmlHttp::DownFileing, [this](qint64 done, qint64 total) {
            events << QStringLiteral("DownFileing(%1/%2)").arg(done).arg(total);
        });
    }
    QStringList events;
    QStringList speeds;

private:
    void add(const char *name, int code, const QString &msg)
    {
        events << QStringLiteral("%1(%2,%3)").arg(QLatin1String(name)).arg(code).arg(msg);
    }
};

// The encoder writes no byte order mark by default, so the result is just two bytes per UTF-16
// unit, which is what the request bodies are compared with.
QByteArray utf16le(const QString &text)
{
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return encoder.encode(text);
}

// i * 7 alone repeats every 256 bytes, and a range of 131072 bytes is a multiple of that, so
// swapped ranges would look alike. The term i / 251 breaks the repetition: byte 0 is 0, while byte
// 131072 is 0 + 522 & 0xFF, which is 10.
QByteArray patternBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // flush is part of the result because write may only fill the buffer; an error on disk would
    // otherwise go unnoticed.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// The text is given without its <oData> tags. The fake adds them unless raw is set, so they turn
// up again in expectations that quote a whole reply.
FakeService::Reply envelope(const char *text, int status = 200)
{
    FakeService::Reply reply;
    reply.status = status;
    reply.text = u(text);
    return reply;
}

// The client puts this before any reply it cannot parse, followed by the reply as received.
const QString kInvalidReply = u("收到无效信息\r\n\r\n");
// Bounds that the downloads of these tests stay well within.
const DownloadBounds kRoomy{1 << 20, 0};

class OnlineClient : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.listening());
        // Requests go to names under the fake's domain, and the host map of quick() leads those
        // names to loopback. A client built without that map would not reach the fake.
        ctx.ServiceDomain = fake.domain();
        ctx.ServiceScheme = u("http");
        ctx.OnlineUser = u("会员01");
        ctx.OnlinePwd = u("密码pw9");
        ctx.GameCode = u("ABCD");
        // Only the pacing test sets a cap.
        ctx.DownSpeedCap = 0;
        fake.addAccount(ctx.OnlineUser, ctx.OnlinePwd);
        QDir().mkpath(ctx.TempPath);
        downloads = folder.file(u("下载"));
        QDir().mkpath(downloads);
    }

    // Settings for a client that talks to the fake. Tests change the copy they receive, so one
    // test's attempts, clock or limits do not reach another. The number of attempts stays at its
    // default, which the retry tests rely on being six.
    HttpClientSettings quick() const
    {
        HttpClientSettings settings;
        settings.hostMap = fake.hostMap();
        settings.rangeTimeoutMs = 3000;
        return settings;
    }

    // The files left in the download folder.
    QStringList downloadFolder() const { return QDir(downloads).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }

    FakeService fake;
    TempAppFolder folder;
    // Taken from folder, so it must stay declared after it. Clients read the context at each
    // request and write the clock difference back into it, so a change made after a client is
    // built still takes effect.
    AppContext ctx = folder.context();
    QString downloads;
    MsgBoxHook boxes;
};

} // namespace

TEST_F(OnlineClient, AuthSendsTheKeyedRequestAsBuilt)
{
    fake.script(u("s/User_Auth.asp"), {envelope("7<br>第1部分↑第2部分")});
    ZEVxmlHttp client(ctx, nullptr, quick());
    HttpEventLog log(client);

    // Auth waits for the answer and returns the outcome, so the signals have been raised by the
    // time the log is compared.
    const HttpOutcome outcome = client.Auth(u("s/User_Auth.asp"), 7, u("正文 text"));
    EXPECT_EQ(outcome.kind, HttpOutcome::End);
    EXPECT_EQ(outcome.code, 7);
    EXPECT_EQ(log.events, QStringList{u("AuthEnd(7,第1部分↑第2部分)")});
    EXPECT_EQ(client.ReplyText(), u("第1部分↑第2部分"));
    // No override cursor may be left once the call is over; one that stays would leave the whole
    // application showing it.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    const QList<FakeService::Request> seen = fake.log();
    ASSERT_EQ(seen.size(), 1);
    const FakeService::Request &request = seen.first();
    EXPECT_EQ(request.method, u("POST"));
    EXPECT_EQ(request.host, u("s.svc.test"));
    // r carries the tick of this request, the same value the credential is keyed with.
    EXPECT_TRUE(request.target.startsWith(u("http://s.svc.test/User_Auth.asp?r="))) << request.target.toStdString();
    EXPECT_TRUE(request.keyValid);
    EXPECT_EQ(request.code, 7);
    EXPECT_EQ(request.credential, u("会员01↑密码pw9↑ABCD"));
    EXPECT_EQ(request.body, utf16le(u("正文 text")));
    // Auth asks for the connection to be closed, whereas uploads do not; the upload test checks
    // the opposite.
    EXPECT_EQ(request.headers.value(u("connection")).toLower(), u("close"));
}

TEST_F(OnlineClient, AuthReplyCodesOutsideOneToNineAreErrors)
{
    struct CodeCase {
        FakeService::Reply reply;
        QStringList events;
        HttpOutcome::Kind kind;
    };
    FakeService::Reply wrongCharset = envelope("");
    // The four bytes are 中文 in GB2312 and are not valid UTF-8, so the expected text comes out only
    // if the reply is decoded by its own charset.
    wrongCharset.bytes = QByteArray("<oData>9<br>") + QByteArray::fromHex("d6d0cec4") + QByteArray("</oData>");
    wrongCharset.contentType = "text/html; charset=GB2312";
    FakeService::Reply noEnvelope = envelope("plain text");
    // Sent without the tags, so there is nothing to parse a code from.
    noEnvelope.raw = true;
    // Codes 1 to 9 raise AuthEnd alone. Any other code raises AuthErr first and Err after it, with
    // A as the source. A reply that cannot be parsed takes the same path with code 0.
    const CodeCase cases[] = {
        {envelope("1<br>OK"), {u("AuthEnd(1,OK)")}, HttpOutcome::End},
        {envelope("84<br>网络报名未创建"), {u("AuthErr(84,网络报名未创建)"), u("Err(84,网络报名未创建,A)")}, HttpOutcome::Err},
        {envelope("0<br>x"), {u("AuthErr(0,") + kInvalidReply + u("<oData>0<br>x</oData>)"),
                              u("Err(0,") + kInvalidReply + u("<oData>0<br>x</oData>,A)")}, HttpOutcome::Err},
        {noEnvelope, {u("AuthErr(0,") + kInvalidReply + u("plain text)"), u("Err(0,") + kInvalidReply + u("plain text,A)")},
         HttpOutcome::Err},
        {wrongCharset, {u("AuthEnd(9,中文)")}, HttpOutcome::End},
    };
    for (const CodeCase &c : cases) {
        fake.script(u("s/SignPro_Auth.asp"), {c.reply});
        ZEVxmlHttp client(ctx, nullptr, quick());
        HttpEventLog log(client);
        EXPECT_EQ(client.Auth(u("s/SignPro_Auth.asp"), 3, u("2026-12-14")).kind, c.kind);
        EXPECT_EQ(log.events, c.events);
    }
    // One request per case: a reply that arrived is final even when it is an error or unreadable,
    // and only failed transfers are tried again.
    EXPECT_EQ(fake.log().size(), 5);
}

// A service whose answer depends on the request: the fake's handler answers two codes of one
// script differently, and what it keeps from one request (a file here) serves the next.
TEST_F(OnlineClient, AScriptHandlerAnswersEachRequestFromItsCodeAndBody)
{
    // The body is UTF-16 in little-endian order, so its byte count is halved to get the number of
    // units.
    fake.script(u("s/SignPro_UpFile.asp"), [this](const FakeService::Request &request) {
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(request.body.constData()),
                                                request.body.size() / 2);
        if (request.code == 1) {
            // The handler stores the list as UTF-8 under a file address, and the download further
            // down fetches exactly that file.
            fake.addFile(u("s/bmFiles/ABCD/list.txt"), text.toUtf8());
            return envelope("1<br>收到名单");
        }
        return envelope(request.code == 2 ? "2<br>收到文件" : "0<br>?");
    });
    ZEVxmlHttp client(ctx, nullptr, quick());
    EXPECT_EQ(client.UpFile(u("s/SignPro_UpFile.asp"), 1, {}, {}, u("甲组↓一中↑804179↓")).msg, u("收到名单"));
    const HttpOutcome second = client.UpFile(u("s/SignPro_UpFile.asp"), 2, u("甲组~Info.xml"), {}, u("<r/>"));
    EXPECT_EQ(second.kind, HttpOutcome::End);
    EXPECT_EQ(second.code, 2);
    // Code 3 falls through to the handler's "0<br>?", and 0 is an error to the client.
    EXPECT_EQ(client.UpFile(u("s/SignPro_UpFile.asp"), 3, {}, {}, u("x")).kind, HttpOutcome::Err);
    const QString target = downloads + u("/list.txt");
    ASSERT_EQ(client.DownFile(u("s/bmFiles/ABCD/list.txt"), target, 30000, kRoomy).kind, HttpOutcome::End);
    EXPECT_EQ(QString::fromUtf8(readAll(target)), u("甲组↓一中↑804179↓"));
    // Scripted answers take the handler's place again.
    fake.script(u("s/SignPro_UpFile.asp"), {envelope("5<br>固定")});
    EXPECT_EQ(client.UpFile(u("s/SignPro_UpFile.asp"), 1, {}, {}, u("y")).msg, u("固定"));
}

TEST_F(OnlineClient, AuthWithoutAccountIsRefusedLocallyButTheUpdateCheckGoes)
{
    ctx.OnlinePwd.clear();
    ZEVxmlHttp client(ctx, nullptr, quick());
    HttpEventLog log(client);
    // The refusal is raised as AuthEnd although 101 lies outside 1 to 9: it is the client's own
    // answer and not an error from the service, so callers have to look at the code.
    EXPECT_EQ(client.Auth(u("s/User_Auth.asp"), 7).code, 101);
    EXPECT_EQ(log.events, QStringList{u("AuthEnd(101,本地检查，无有用帐号！)")});
    EXPECT_TRUE(fake.log().isEmpty());

    ctx.OnlineUser.clear();
    fake.script(u("Lv/Lv_Soft.asp"), {envelope("3<br>list")});
    EXPECT_EQ(client.Auth(u("Lv/Lv_Soft.asp"), 1, u("'0','14'")).code, 3);
    ASSERT_EQ(fake.log().size(), 1);
    // The update check goes out with an empty user and password, but the separators stay, so the
    // game code is still the third field.
    EXPECT_EQ(fake.log().first().credential, u("↑↑ABCD"));
    // The address says "Lv"; host names are lower-cased when the URL is built.
    EXPECT_EQ(fake.log().first().host, u("lv.svc.test"));

    // The caller's own account goes in place of the program's.
    QString user = u("别人");
    // Left empty on purpose: the client fills the caller's variable with the program's password,
    // while the user name that was given is kept.
    QString password;
    ctx.OnlinePwd = u("pw");
    fake.addAccount(u("别人"), u("pw"));
    client.Auth(u("s/User_Auth.asp"), 6, {}, &user, &password);
    EXPECT_EQ(password, u("pw"));
    EXPECT_EQ(fake.log().last().credential, u("别人↑pw↑ABCD"));
}

TEST_F(OnlineClient, SixAttemptsEachWithItsOwnKeyThenUnknownError)
{
    // A single scripted reply answers all the attempts, so every one of them meets the 503.
    fake.script(u("s/App_Auth.asp"), {envelope("busy", 503)});
    ZEVxmlHttp client(ctx, nullptr, quick());
    HttpEventLog log(client);
    const HttpOutcome outcome = client.Auth(u("s/App_Auth.asp"), 1, u("keep↑2026-12-14"), nullptr, nullptr, true);
    EXPECT_EQ(outcome.kind, HttpOutcome::Err);
    // The two signals differ in their code: AuthErr has 0 because no reply was parsed, and Err has
    // 1, the code of the request itself.
    EXPECT_EQ(log.events, (QStringList{u("AuthErr(0,未知错误！)"), u("Err(1,未知错误！,A)")}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    const QList<FakeService::Request> seen = fake.log();
    ASSERT_EQ(seen.size(), 6);
    QSet<qint64> keys;
    for (const FakeService::Request &request : seen) {
        EXPECT_TRUE(request.keyValid);
        EXPECT_EQ(request.code, 1);
        EXPECT_EQ(request.credential, u("会员01↑密码pw9↑ABCD"));
        keys.insert(request.r);
    }
    // Six different ticks for six attempts: the key is made anew each time, and the credential
    // encoded again with it, instead of sending the first request again.
    EXPECT_EQ(keys.size(), 6);
}

TEST_F(OnlineClient, ATimedOutAttemptIsFollowedByANewOne)
{
    FakeService::Reply slow = envelope("1<br>late");
    slow.delayMs = 5000;
    fake.script(u("s/Cloud_Auth.asp"), {slow, envelope("2<br>in time")});
    ZEVxmlHttp client(ctx, nullptr, quick());
    HttpEventLog log(client);
    // The limit of 300 ms runs out long before the answer due after 5000 ms. Each attempt has its
    // own limit, so the second one is not cut short by the time the first used up.
    EXPECT_EQ(client.Auth(u("s/Cloud_Auth.asp"), 3, {}, nullptr, nullptr, false, 300).code, 2);
    EXPECT_EQ(log.events, QStringList{u("AuthEnd(2,in time)")});
    // The request that timed out did reach the service, so it counts here; the service may see one
    // call twice.
    EXPECT_EQ(fake.log().size(), 2);

    // So is an answer cut off after its headers.
    FakeService::Reply dropped = envelope("1<br>never whole");
    dropped.drop = true;
    fake.script(u("bc/bc_Auth.asp"), {dropped, envelope("4<br>orders")});
    log.events.clear();
    EXPECT_EQ(client.Auth(u("bc/bc_Auth.asp"), 4, u("1001↓12:00")).code, 4);
    EXPECT_EQ(log.events, QStringList{u("AuthEnd(4,orders)")});
    EXPECT_EQ(fake.log(u("bc/bc_Auth.asp")).size(), 2);
}

TEST_F(OnlineClient, Status500PerScript)
{
    struct ServerErrorCase {
        const char *url;
        QStringList events;
        bool box;
    };
    // The same status 500 ends in three ways depending on the script: a box and no signal, AuthEnd
    // without text, or silence. In the first and last case a caller waiting for a signal gets
    // none.
    const ServerErrorCase cases[] = {
        {"s/SignPro_Auth.asp", {}, true},
        {"Lv/Lv_Soft.asp", {u("AuthEnd(2,)")}, false},
        {"s/bpDnResult.asp", {}, false},
    };
    for (const ServerErrorCase &c : cases) {
        fake.script(u(c.url), {envelope("脚本第3行出错", 500)});
        boxes.clear();
        ZEVxmlHttp client(ctx, nullptr, quick());
        HttpEventLog log(client);
        client.Auth(u(c.url), 2);
        EXPECT_EQ(log.events, c.events) << c.url;
        EXPECT_EQ(fake.log(u(c.url)).size(), 1) << c.url;   // never retried
        ASSERT_EQ(boxes.shown().size(), c.box ? 1 : 0) << c.url;
        if (c.box) {
            // The box quotes the raw reply, tags included, because a 500 is not parsed.
            EXPECT_TRUE(boxes.shown().first().prompt.startsWith(u("收到错误信息：\r\n\r\n<oData>脚本第3行出错")));
            EXPECT_EQ(boxes.shown().first().title, u("请联系软件微信客服"));
        }
    }

    // To an upload a 500 is one more failed attempt.
    fake.script(u("s/DB_UpFile.asp"), {envelope("x", 500), envelope("1<br>收到")});
    // An upload raises no box for the 500 and simply sends again, so the success of the second
    // attempt is all the caller sees.
    ZEVxmlHttp client(ctx, nullptr, quick());
    HttpEventLog log(client);
    EXPECT_EQ(client.UpFile(u("s/DB_UpFile.asp"), 1, u("3"), {}, u("data")).code, 1);
    EXPECT_EQ(log.events, QStringList{u("UpFileEnd(1,收到)")});
    EXPECT_EQ(fake.log(u("s/DB_UpFile.asp")).size(), 2);
}

TEST_F(OnlineClient, ARequestThatCannotBeSentRaisesErr800WithoutTheCredential)
{
    // A scheme the network layer cannot send, so the request fails before anything leaves the
    // machine.
    ctx.ServiceScheme = u("gopher");
    HttpClientSettings settings = quick();
    // Without a map the scheme is the one reason left for the failure; with it the host could be
    // refused first.
    settings.hostMap.clear();
    ZEVxmlHttp client(ctx, nullptr, settings);
    QString message;
    QObject::connect(&client, &ZEVxmlHttp::Err800, [&message](int, const QString &m, const QString &) { message = m; });
    HttpEventLog log(client);
    EXPECT_EQ(client.Auth(u("s/User_Auth.asp"), 7, {}, nullptr, nullptr, true).kind, HttpOutcome::NotSent);
    EXPECT_EQ(log.events, QStringList{u("Err800(AClient)")});
    // The address in the message must come without its query, since pu holds the encoded
    // credential and the text is meant for display.
    EXPECT_FALSE(message.contains(u("pu="))) << message.toStdString();
    EXPECT_FALSE(message.contains(ctx.OnlinePwd));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // No service domain: the reason is given after the colon.
    ctx.ServiceScheme = u("http");
    ctx.ServiceDomain.clear();
    ZEVxmlHttp unset(ctx, nullptr, quick());
    QObject::connect(&unset, &ZEVxmlHttp::Err800, [&message](int, const QString &m, const QString &) { message = m; });
    EXPECT_EQ(unset.Auth(u("s/User_Auth.asp"), 7).kind, HttpOutcome::NotSent);
    EXPECT_TRUE(message.contains(u("无法发送请求：") + ServiceNotConfiguredText)) << message.toStdString();

    // A host the map does not name is never contacted.
    ctx.ServiceDomain = u("elsewhere.test");
    // The map works as a list of permitted hosts: elsewhere.test is not in it, so the request is
    // refused instead of being looked up on the network.
    ZEVxmlHttp mapped(ctx, nullptr, quick());
    EXPECT_EQ(mapped.Auth(u("s/User_Auth.asp"), 7).kind, HttpOutcome::NotSent);
    EXPECT_TRUE(fake.log().isEmpty());
}

TEST_F(OnlineClient, UpFileSendsItsTextElseTheRawFile)
{
    const QString file = folder.file(u("Temp/表.html"));
    // "<html>" followed by 中文 in GB2312. Reading the file as text and encoding it again would
    // change the bytes, so equality proves that they are sent raw.
    const QByteArray raw = QByteArray::fromHex("3c68746d6c3ed6d0cec4");
    ASSERT_TRUE(writeFile(file, raw));
    fake.script(u("s/ZF_UpFile.asp"), {envelope("12345<br>12345")});
    ZEVxmlHttp client(ctx, nullptr, quick());
    HttpEventLog log(client);

    // The same call twice, with and without text. Text that is given wins over the file; with
    // empty text the file's bytes become the body.
    EXPECT_EQ(client.UpFile(u("s/ZF_UpFile.asp"), 12345, u("1↑12:00↑1.html"), file, u("文本")).kind, HttpOutcome::End);
    EXPECT_EQ(client.UpFile(u("s/ZF_UpFile.asp"), 12345, u("1↑12:00↑1.html"), file, {}).kind, HttpOutcome::End);
    EXPECT_EQ(log.events, (QStringList{u("UpFileEnd(12345,12345)"), u("UpFileEnd(12345,12345)")}));
    EXPECT_EQ(readAll(file), raw);   // read, never changed

    const QList<FakeService::Request> seen = fake.log();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].body, utf16le(u("文本")));
    EXPECT_EQ(seen[1].body, raw);
    for (const FakeService::Request &request : seen) {
        EXPECT_EQ(request.code, 12345);
        // The parameter is added as it stands after the game code, and it may contain ↑ itself, so
        // a reader has to take everything from the fourth field on.
        EXPECT_EQ(request.credential, u("会员01↑密码pw9↑ABCD↑1↑12:00↑1.html"));
        EXPECT_NE(request.headers.value(u("connection")).toLower(), u("close"));
    }

    struct UpCase {
        const char *reply;
        QStringList events;
    };
    // Uploads accept other codes than Auth. The cases sit on the edges: 29 ends and 30 fails, 9999
    // fails and 10000 ends, and 30001 fails again. The 12345 used above lies within the upper
    // accepted range.
    const UpCase cases[] = {
        {"29<br>a", {u("UpFileEnd(29,a)")}},
        {"30<br>b", {u("UpFileErr(30,b)"), u("Err(30,b,U)")}},
        {"9999<br>c", {u("UpFileErr(9999,c)"), u("Err(9999,c,U)")}},
        {"10000<br>d", {u("UpFileEnd(10000,d)")}},
        {"30001<br>e", {u("UpFileErr(30001,e)"), u("Err(30001,e,U)")}},
    };
    for (const UpCase &c : cases) {
        fake.script(u("s/App_UpInfo.asp"), {envelope(c.reply)});
        log.events.clear();
        client.UpFile(u("s/App_UpInfo.asp"), 2, {}, {}, u("rows"));
        EXPECT_EQ(log.events, c.events) << c.reply;
    }

    fake.script(u("s/App_UpInfo.asp"), {envelope("x", 404)});
    log.events.clear();
    client.UpFile(u("s/App_UpInfo.asp"), 4, {}, {}, u("rows"));
    // As with Auth, UpFileErr has 0 and Err has the request's code, here 4.
    EXPECT_EQ(log.events, (QStringList{u("UpFileErr(0,未知错误！)"), u("Err(4,未知错误！,U)")}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(OnlineClient, DateDifferencesAreKeptNeverSet)
{
    struct DateCase {
        const char *now;
        qint64 skew;
    };
    // The difference is the service's time less the local time in seconds. The service says
    // 01:00:00, so a local 01:00:31 gives -31 and 00:59:00 gives 60. A gap of 20 seconds is small
    // enough to be kept as 0.
    const DateCase cases[] = {{"2026-12-14T01:00:20Z", 0}, {"2026-12-14T01:00:31Z", -31}, {"2026-12-14T00:59:00Z", 60}};
    for (const DateCase &c : cases) {
        FakeService::Reply dated = envelope("1<br>OK");
        dated.date = "Mon, 14 Dec 2026 01:00:00 GMT";
        fake.script(u("s/User_Auth.asp"), {dated});
        HttpClientSettings settings = quick();
        const QDateTime now = QDateTime::fromString(u(c.now), Qt::ISODate);
        settings.utcNow = [now] { return now; };
        // A value no case expects, so that the 0 of the first case shows the client wrote it.
        ctx.ServiceClockSkew = 12345;
        ZEVxmlHttp client(ctx, nullptr, settings);
        client.Auth(u("s/User_Auth.asp"), 7);
        EXPECT_EQ(ctx.ServiceClockSkew, c.skew) << c.now;
    }
    ZEVxmlHttp client(ctx, nullptr, quick());
    // A date that cannot be read is reported as false.
    EXPECT_FALSE(client.SyncSysTime(u("Mon, 14 Dec GMT")));
    EXPECT_FALSE(client.SyncSysTime(u("no date")));
}

TEST_F(OnlineClient, ATickWithLowBitsZeroIsNeverSent)
{
    HttpClientSettings settings = quick();
    QList<qint64> ticks = {0x50000, 0x50001};
    // Gives the unusable tick once and the usable one from then on. The last value is never taken
    // out, because the client may ask the clock more often than a key needs.
    settings.tickMs = [&ticks] { return ticks.size() > 1 ? ticks.takeFirst() : ticks.first(); };
    ZEVxmlHttp client(ctx, nullptr, settings);
    client.Auth(u("s/User_Auth.asp"), 7);
    ASSERT_EQ(fake.log().size(), 1);
    EXPECT_EQ(fake.log().first().r, 0x50001);
    EXPECT_TRUE(fake.log().first().keyValid);
}

TEST_F(OnlineClient, ReleasingTheOwnerEndsTheWaitSilently)
{
    FakeService::Reply slow = envelope("1<br>OK");
    slow.delayMs = 5000;
    fake.script(u("s/User_Auth.asp"), {slow});
    auto *owner = new QObject;
    // The client is a child of owner, so deleting owner destroys it in the middle of its own Auth
    // call.
    auto *client = new ZEVxmlHttp(ctx, owner, quick());
    QStringList events;
    QObject::connect(client, &ZEVxmlHttp::AuthEnd, [&events] { events << u("AuthEnd"); });
    QObject::connect(client, &ZEVxmlHttp::AuthErr, [&events] { events << u("AuthErr"); });
    QObject::connect(client, &ZEVxmlHttp::Err, [&events] { events << u("Err"); });
    // Fires inside the wait of Auth, well before the answer at 5000 ms and the limit at 10000 ms,
    // so the deletion is what ends the wait.
    QTimer::singleShot(100, [owner] { delete owner; });
    // The outcome is returned by value, so it can be read although the client is gone. Code after
    // such a call must check for Released before it uses the client or its owner again.
    EXPECT_EQ(client->Auth(u("s/User_Auth.asp"), 7, {}, nullptr, nullptr, true, 10000).kind, HttpOutcome::Released);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(OnlineClient, AWholeDownloadReplacesTheTarget)
{
    const QByteArray content = patternBytes(5000);
    fake.addFile(u("s/bmFiles/ABCD/Tables/甲组_一中.xml"), content);
    const QString target = downloads + u("/甲组_一中.xml");
    // An older file in place shows that the download replaces its target and does not append to it
    // or refuse.
    ASSERT_TRUE(writeFile(target, "old"));
    ZEVxmlHttp client(ctx, nullptr, quick());
    HttpEventLog log(client);
    const HttpOutcome outcome = client.DownFile(u("s/bmFiles/ABCD/Tables/甲组_一中.xml"), target, 30000, kRoomy);
    EXPECT_EQ(outcome.kind, HttpOutcome::End);
    EXPECT_EQ(outcome.bytes, 5000);
    EXPECT_EQ(log.events, QStringList{u("DownFileEnd(甲组_一中.xml,5000)")});
    EXPECT_TRUE(log.speeds.first().startsWith(u("  ")) && log.speeds.first().endsWith(u("KB/S")));
    EXPECT_EQ(readAll(target), content);
    // Just the target remains: whatever the download was collected in is gone as well.
    EXPECT_EQ(downloadFolder(), QStringList{u("甲组_一中.xml")});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_EQ(fake.log().size(), 1);
    EXPECT_EQ(fake.log().first().method, u("GET"));
    EXPECT_TRUE(fake.log().first().target.contains(u("?r=")));
}

// A file the server does not have is asked for once, whole or ranged, and the outcome carries
// the status; another failure carries its last status after every attempt. An address with a
// query of its own keeps it, the tick after it.
TEST_F(OnlineClient, AMissingFileIsAskedForOnceAndTheStatusIsKept)
{
    fake.getScript(u("s/LoadXml.asp"), [](const FakeService::Request &) {
        FakeService::Reply reply;
        reply.status = 503;
        reply.text = u("busy");
        return reply;
    });
    const struct {
        const char *url;
        int requests;
        int code;
    } cases[] = {
        {"s/bmFiles/ABCD/Tables/无此表.xml", 1, 404},
        {"Lv/ZAZIVErov/missing.rar", 1, 404},
        {"s/LoadXml.asp?tID=17", 6, 503},
    };
    const QString target = downloads + u("/t.xml");
    for (const auto &c : cases) {
        ZEVxmlHttp client(ctx, nullptr, quick());
        HttpEventLog log(client);
        const HttpOutcome outcome = client.DownFile(u(c.url), target, 30000, kRoomy);
        EXPECT_NE(outcome.kind, HttpOutcome::Released) << c.url;
        EXPECT_EQ(outcome.code, c.code) << c.url;
        // The fake logs by path, so the query has to be cut off before the lookup.
        const QString path = u(c.url).section(QLatin1Char('?'), 0, 0);
        // A 404 will not change by asking again, so it costs one request; a 503 may pass, so all
        // six attempts are used.
        EXPECT_EQ(fake.log(path).size(), c.requests) << c.url;
        EXPECT_FALSE(QFileInfo::exists(target)) << c.url;
        EXPECT_TRUE(downloadFolder().isEmpty()) << c.url;
    }
    const QString sent = fake.log(u("s/LoadXml.asp")).first().target;
    EXPECT_TRUE(sent.contains(u("LoadXml.asp?tID=17&r="))) << sent.toStdString();
}

TEST_F(OnlineClient, ARangedDownloadComesInPieces)
{
    // Ranges are 131072 bytes long, so this makes 131072, 131072 and a last one of 37856. Progress
    // reports the running total: 131072, 262144, 300000.
    const QByteArray content = patternBytes(300000);
    struct RangeCase {
        const char *name;
        FakeService::FileSwitches switches;
        QStringList progress;
        int gets;
    };
    FakeService::FileSwitches honour;
    FakeService::FileSwitches whole;
    // The service answers the first range with 200 and the whole file. That is complete in itself,
    // so it is accepted and no second range is asked for.
    whole.ignoreRange = true;
    FakeService::FileSwitches secondFails;
    // The second range fails once and is fetched again by itself: four GETs in place of three,
    // with the same progress, since the first piece is kept.
    secondFails.failRange = 2;
    const QStringList threeRanges = {u("DownFileing(131072/300000)"), u("DownFileing(262144/300000)"),
                                     u("DownFileing(300000/300000)")};
    const RangeCase cases[] = {
        {"206 per range", honour, threeRanges, 3},
        {"200 to the first range", whole, {u("DownFileing(300000/300000)")}, 1},
        {"second range fails once", secondFails, threeRanges, 4},
    };
    int n = 0;
    for (const RangeCase &c : cases) {
        const QString url = QStringLiteral("Lv/ZAZIVErov/DAT/p%1.ZIP").arg(++n);
        fake.addFile(url, content, c.switches);
        const QString target = downloads + QStringLiteral("/p%1.ZIP").arg(n);
        ZEVxmlHttp client(ctx, nullptr, quick());
        HttpEventLog log(client);
        const HttpOutcome outcome = client.DownFile(url, target, 30000, kRoomy);
        EXPECT_EQ(outcome.kind, HttpOutcome::End) << c.name;
        EXPECT_EQ(log.events, c.progress + QStringList{QStringLiteral("DownFileEnd(p%1.ZIP,300000)").arg(n)}) << c.name;
        EXPECT_EQ(readAll(target), content) << c.name;
        const QList<FakeService::Request> seen = fake.log(url);
        // One more than the GETs, for the HEAD that asks for the size before the first range.
        ASSERT_EQ(seen.size(), c.gets + 1) << c.name;
        EXPECT_EQ(seen.first().method, u("HEAD"));
        EXPECT_EQ(seen[1].range, QByteArray("bytes=0-131071"));
        EXPECT_EQ(seen.last().method, u("GET"));
    }
    // One finished file per case and no companions.
    EXPECT_EQ(downloadFolder().size(), 3);
}

TEST_F(OnlineClient, ARangedDownloadIsPacedToTheSpeedCap)
{
    fake.addFile(u("Lv/ZAZIVErov/paced.rar"), patternBytes(300000));
    HttpClientSettings settings = quick();
    // A clock that stands still: every piece seems to arrive at once (0 ms counts as 1), so
    // each waits until its bytes fit the cap: 131072 / 2621 - 1, 262144 / 2621 - 1, ... ms.
    settings.tickMs = [] { return qint64(0x10001); };
    ctx.DownSpeedCap = 2621;
    ZEVxmlHttp client(ctx, nullptr, settings);
    HttpEventLog log(client);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(client.DownFile(u("Lv/ZAZIVErov/paced.rar"), downloads + u("/paced.rar"), 30000, kRoomy).bytes, 300000);
    // Whole-number division gives 50, 100 and 114 ms for the three totals, less the 1 ms counted
    // as passed: 49 + 99 + 113 = 261. The waits are real even though the client's own clock stands
    // still, so a separate timer measures them.
    EXPECT_GE(clock.elapsed(), 49 + 99 + 113);
    EXPECT_EQ(log.events.last(), u("DownFileEnd(paced.rar,300000)"));
}

TEST_F(OnlineClient, AFailedDownloadLeavesTheTargetUntouched)
{
    const QByteArray content = patternBytes(300000);
    struct FailCase {
        const char *name;
        const char *url;
        FakeService::FileSwitches switches;
        QString event;
        bool ranged;
    };
    FakeService::FileSwitches noLength;
    // Without a length the ranges cannot be laid out, so the download stops after the HEAD.
    noLength.noContentLength = true;
    FakeService::FileSwitches laterWhole;
    // A 200 to the second range carries the file from its beginning. Appending that to the first
    // piece would spoil the content, so the download is given up.
    laterWhole.wholeFromRange = 2;
    FakeService::FileSwitches truncated;
    truncated.truncate = true;
    // A failed ranged transfer is reported as DownFileEnd with 0 bytes, a failed whole one as
    // DownFileErr. Handlers of DownFileEnd therefore have to check the byte count before they use
    // the file.
    const FailCase cases[] = {
        {"size without Content-Length", "Lv/ZAZIVErov/a.exe", noLength, u("DownFileEnd(target.bin,0)"), true},
        {"200 to a later range", "Lv/ZAZIVErov/b.rar", laterWhole, u("DownFileEnd(target.bin,0)"), true},
        {"shorter than announced", "s/uFiles/u/DBFiles/c", truncated, u("DownFileErr(target.bin)"), false},
    };
    const QString target = downloads + u("/target.bin");
    for (const FailCase &c : cases) {
        ASSERT_TRUE(writeFile(target, "keep me"));
        fake.addFile(u(c.url), content, c.switches);
        ZEVxmlHttp client(ctx, nullptr, quick());
        HttpEventLog log(client);
        client.DownFile(u(c.url), target, 30000, kRoomy);
        ASSERT_FALSE(log.events.isEmpty()) << c.name;
        EXPECT_EQ(log.events.last(), c.event) << c.name;
        // A failure comes with an empty speed, if the signal carries one at all.
        EXPECT_TRUE(log.speeds.isEmpty() || log.speeds.first().isEmpty()) << c.name;
        EXPECT_EQ(readAll(target), QByteArray("keep me")) << c.name;
        EXPECT_EQ(downloadFolder(), QStringList{u("target.bin")}) << c.name;
        if (c.switches.noContentLength) {
            EXPECT_EQ(fake.log(u(c.url)).size(), 1);   // no range asked for
        }
    }

    // A target that cannot be replaced: the user is asked once, then the download fails.
    const QString folderTarget = downloads + u("/占位");
    // A folder with something in it can be neither deleted nor overwritten as a file, so putting
    // the finished download in place must fail.
    ASSERT_TRUE(QDir().mkpath(folderTarget + u("/inside")));
    fake.addFile(u("s/whole.xml"), content);
    fake.addFile(u("s/ranged.ZIP"), content);
    for (const char *url : {"s/whole.xml", "s/ranged.ZIP"}) {
        boxes.clear();
        ZEVxmlHttp client(ctx, nullptr, quick());
        HttpEventLog log(client);
        EXPECT_EQ(client.DownFile(u(url), folderTarget, 30000, kRoomy).kind, HttpOutcome::Err) << url;
        // Here the ranged download raises DownFileErr too: all bytes had arrived and only the
        // replacement failed.
        EXPECT_EQ(log.events.last(), u("DownFileErr(占位)")) << url;
        ASSERT_EQ(boxes.shown().size(), 1) << url;
        EXPECT_TRUE(boxes.shown().first().prompt.startsWith(u("请手动删除文件：")));
        EXPECT_TRUE(QFileInfo(folderTarget + u("/inside")).isDir());
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(OnlineClient, ReleasingTheOwnerDuringARangedDownloadLeavesNoCompanion)
{
    fake.addFile(u("Lv/ZAZIVErov/big.exe"), patternBytes(300000));
    const QString target = downloads + u("/big.exe");
    // The old content must survive, which shows that pieces are not written into the target before
    // the download is complete.
    ASSERT_TRUE(writeFile(target, "old"));
    auto *owner = new QObject;
    auto *client = new ZEVxmlHttp(ctx, owner, quick());
    int events = 0;
    QObject::connect(client, &ZEVxmlHttp::DownFileEnd, [&events] { ++events; });
    QObject::connect(client, &ZEVxmlHttp::DownFileErr, [&events] { ++events; });
    // The window closes while the first piece is shown.
    QObject::connect(client, &ZEVxmlHttp::DownFileing, [owner] { delete owner; });
    // The handler deletes the client while it is raising DownFileing. DownFile has to notice this
    // when the signal returns, and leave without another request or signal.
    EXPECT_EQ(client->DownFile(u("Lv/ZAZIVErov/big.exe"), target, 30000, kRoomy).kind, HttpOutcome::Released);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(readAll(target), QByteArray("old"));
    EXPECT_EQ(downloadFolder(), QStringList{u("big.exe")});
    EXPECT_EQ(fake.log(u("Lv/ZAZIVErov/big.exe")).size(), 2);   // the size and one range
}

// A service that sends without end, or announces more than the caller expects: the download
// fails at the caller's bounds, holds little in memory, and leaves nothing behind.
TEST_F(OnlineClient, DownloadsStayWithinTheirCallersBounds)
{
    struct BoundCase {
        const char *name;
        const char *url;
        FakeService::FileSwitches switches;
        DownloadBounds bounds;
        QString event;
        int requests;   // the requests the fake sees, -1: not counted
    };
    FakeService::FileSwitches endless;
    endless.endless = true;
    // A copy of endless with a length announced on top, so this case can be refused by its headers
    // alone.
    FakeService::FileSwitches announced = endless;
    announced.announcedLength = 1000000000000;   // 1 TB
    FakeService::FileSwitches headAnnounced;
    // The size in the HEAD answer is already above the bounds, so one request is all the fake sees
    // and no range follows.
    headAnnounced.announcedLength = 1000000000000;
    FakeService::FileSwitches trickle = endless;
    // Data keeps coming every 20 ms, so a limit on silence would never run out. The 600 ms in this
    // case's bounds limit the whole transfer instead.
    trickle.trickleMs = 20;
    FakeService::FileSwitches endlessRanges;
    endlessRanges.ignoreRange = true;
    endlessRanges.endless = true;
    // The bounds are a byte count and a total time in milliseconds; a time of 0 leaves the total
    // time open. The file has 300000 bytes, so 200000 is exceeded by both announcement and
    // content. The endless range fails the ranged way, as DownFileEnd with 0 bytes.
    const BoundCase cases[] = {
        {"an endless body", "s/uFiles/u/DBFiles/endless", endless, {200000, 0}, u("DownFileErr(target.bin)"), 1},
        {"a length above the bounds announced", "s/uFiles/u/DBFiles/huge", announced, {200000, 0},
         u("DownFileErr(target.bin)"), 1},
        {"a ranged download announcing 1 TB", "Lv/ZAZIVErov/huge.ZIP", headAnnounced, {200000, 0},
         u("DownFileErr(target.bin)"), 1},
        {"a range answered without end", "Lv/ZAZIVErov/endless.rar", endlessRanges, {1 << 20, 0},
         u("DownFileEnd(target.bin,0)"), -1},
        {"a body that trickles for ever", "s/uFiles/u/DBFiles/slow", trickle, {10 << 20, 600},
         u("DownFileErr(target.bin)"), -1},
    };
    const QString target = downloads + u("/target.bin");
    for (const BoundCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(target, "keep me"));
        fake.addFile(u(c.url), patternBytes(300000), c.switches);
        ZEVxmlHttp client(ctx, nullptr, quick());
        HttpEventLog log(client);
        // The peak only ever rises, so without a reset a high mark from an earlier test would hide
        // what this download uses.
        ASSERT_TRUE(resetPeakResident());
        const qint64 before = peakResidentBytes();
        QElapsedTimer clock;
        clock.start();
        const HttpOutcome outcome = client.DownFile(u(c.url), target, 20000, c.bounds);
        // Half of the 20000 ms passed to DownFile, so a download that ended merely by that
        // time-out would fail here.
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_LT(peakResidentBytes() - before, 64 << 20);
        // Measured by the client itself: at most 1 MB may be held at a time, however much is sent.
        // The check above allows 64 MB because the process has other uses for memory.
        EXPECT_LE(client.largestHeldBytes(), 1 << 20);
        EXPECT_NE(outcome.kind, HttpOutcome::Released);
        ASSERT_FALSE(log.events.isEmpty());
        EXPECT_EQ(log.events.last(), c.event);
        EXPECT_EQ(readAll(target), QByteArray("keep me"));
        EXPECT_EQ(downloadFolder(), QStringList{u("target.bin")});
        if (c.requests >= 0)
            EXPECT_EQ(fake.log(u(c.url)).size(), c.requests);
    }
    // Going beyond the bounds is not put to the user, unlike a target that cannot be replaced.
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(OnlineClient, AnEndlessReplyToARequestIsCutOff)
{
    FakeService::Reply endless;
    endless.endless = true;
    fake.script(u("s/User_Auth.asp"), {endless});
    HttpClientSettings settings = quick();
    // One attempt, so the memory measured and the events logged come from a single reply.
    settings.attempts = 1;
    // The reply to Auth is held in memory to be parsed, so it has a limit of its own, here 1 MB,
    // apart from the bounds of a download.
    settings.replyMaxBytes = 1 << 20;
    ZEVxmlHttp client(ctx, nullptr, settings);
    HttpEventLog log(client);
    ASSERT_TRUE(resetPeakResident());
    const qint64 before = peakResidentBytes();
    const HttpOutcome outcome = client.Auth(u("s/User_Auth.asp"), 7, {}, nullptr, nullptr, false, 20000);
    EXPECT_EQ(outcome.kind, HttpOutcome::Err);
    EXPECT_LT(peakResidentBytes() - before, 64 << 20);
    EXPECT_LE(client.largestHeldBytes(), settings.replyMaxBytes);
    ASSERT_FALSE(log.events.isEmpty());
    // Only the start is compared: the code 0 marks a reply that was not parsed, and the test
    // leaves the text after it open.
    EXPECT_TRUE(log.events.first().startsWith(u("AuthErr(0,"))) << log.events.first().toStdString();
}
