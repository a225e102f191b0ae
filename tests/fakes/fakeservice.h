// The online services, faked on 127.0.0.1 in a thread of their own. Clients reach it through
// their host map (hostMap() below) as an HTTP proxy, so every address and Host header is the one
// the client built. It decodes each keyed request, checks the account, answers scripts from a
// table and serves files with HEAD and Range; every request lands in the log.
//
// Without a script of their own, the scripts of the meet backup behave as the service does: the
// start of a backup ("s/User_Auth.asp" code 2) is allowed, the parts of "s/DB_UpFile.asp" (code 1,
// numbered "01" … with "99" last) are kept per account once the last one arrived and then served
// as files under "s/uFiles/<account>/DBFiles/", code 7 lists them ("a↑b↑") and code 6 answers an
// unbinding.
#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct AppContext;

// One scripted answer. The text goes inside the envelope unless raw.
struct FakeServiceReply {
    int status = 200;
    QString text;
    bool raw = false;
    int delayMs = 0;           // before answering (cut short when the fake stops)
    bool drop = false;         // closes the connection after the headers
    bool endless = false;      // a body without length that never ends
    QByteArray date;           // a Date header to send, "" none
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray bytes;          // when set, the whole body as it stands (text is ignored)
};
// How a file is served.
struct FakeFileSwitches {
    bool noContentLength = false;   // HEAD and GET without Content-Length
    bool ignoreRange = false;       // a ranged GET gets 200 and the whole file
    int failRange = 0;              // the n-th ranged GET (1 = first) answers 503
    int wholeFromRange = 0;         // from the n-th ranged GET on: 200 with the whole file
    bool truncate = false;          // a whole GET announces the length and sends half
    int delayMs = 0;
    // A GET (ranged or not) answers 200 with a body that never ends: 64 KiB pieces, or with
    // trickleMs 1000 bytes every trickleMs, until the client goes or the fake stops.
    bool endless = false;
    int trickleMs = 0;
    // HEAD and an endless GET announce this length (0: an endless GET announces none).
    qint64 announcedLength = 0;
};

class FakeService {
public:
    using Reply = FakeServiceReply;
    using FileSwitches = FakeFileSwitches;

    // One request as the fake saw it.
    struct Request {
        QString method;
        QString host;              // Host header
        QString url;               // host word and path, as the client names it: "s/User_Auth.asp"
        QString target;            // the request line's target
        bool keyValid = false;     // r, c, pu and ContentPar agree
        qint64 r = 0;
        qint64 code = 0;
        QString credential;
        QByteArray body;
        QByteArray range;
        QMap<QString, QString> headers;
    };

    explicit FakeService(const QString &domain = QStringLiteral("svc.test"));
    ~FakeService();
    FakeService(const FakeService &) = delete;
    FakeService &operator=(const FakeService &) = delete;

    bool listening() const;
    quint16 port() const;
    QString domain() const { return m_domain; }
    // Every host word of the services, under the fake's domain, mapped to the fake's port.
    QHash<QString, quint16> hostMap() const;
    // Points a context's online services at the fake: its domain, plain http.
    void pointAt(AppContext &ctx) const;

    void addAccount(const QString &user, const QString &password);
    // Answers of one script (host word and path); one answer per request, the last repeats.
    // A script without answers replies "1<br>OK" to a known account.
    void script(const QString &url, const QList<Reply> &replies);
    // The answer of one script worked out from each request of a known account (its code,
    // credential and body), for a service whose answers depend on them. It runs on the fake's
    // thread, one request at a time, and may call the fake (addFile, log). Replaces the
    // script's answers, as they replace it.
    using Handler = std::function<Reply(const Request &request)>;
    void script(const QString &url, Handler handler);
    // The answer of a plain GET of url (host word and path, any query) worked out from each
    // request, with no key or account: a page a service script builds. The reply's status,
    // content type and bytes (else text) go out as they stand. Runs as script handlers do.
    void getScript(const QString &url, Handler handler);
    void addFile(const QString &url, const QByteArray &content, FileSwitches switches = {});
    // A web page (UTF-8) under url, host word or any other host first ("www/wx/x.htm",
    // "elsewhere.test/y.htm"), for a browser that reaches the fake as its proxy.
    void addPage(const QString &url, const QString &html);
    // The WeChat page ("www/wx/wx.asp"): the QR page, which reloads itself every fraction of a
    // second, until the outcome is set; from then on the result page (title "Wx_UNID") with
    // the outcome as its body, such as "UNID=abc<br>" or "NoUser".
    void setWxOutcome(const QString &body);
    QList<Request> log() const;
    QList<Request> log(const QString &url) const;
    // The names of the backup parts the account keeps, in order.
    QStringList backupParts(const QString &user) const;
    // The path under which a kept part is served: "s/uFiles/<account>/DBFiles/<name>".
    static QString backupPartUrl(const QString &user, const QString &name);
    // The host map of a fake of that domain listening on port (for a child process, which
    // reaches the test's fake).
    static QHash<QString, quint16> hostMapFor(const QString &domain, quint16 port);

private:
    struct State;
    QString m_domain;
    std::shared_ptr<State> m_state;
};
