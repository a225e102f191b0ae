// The one HTTP client of the online services. Every window that talks to them owns one,
// made when it loads and released when it unloads; the outcome of a call arrives as one of the
// nine signals, in that window, and is also the call's return value.
//
// A call waits in a local event loop, so timers, clicks and other clients go on meanwhile. The
// wait ends when the request completes, when it times out, or when the owner releases the
// client: then the call returns Released at once, raises nothing and touches nothing more.
#pragma once
#include "online/servicekey.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>

struct AppContext;
class QEventLoop;
class QNetworkAccessManager;
class QNetworkRequest;

// What the client needs besides the program's context; tests shorten the waits and send every
// host to the fake service on loopback.
struct HttpClientSettings {
    int attempts = 6;
    int rangeTimeoutMs = 9000;      // one range of a ranged download
    qint64 rangeBytes = 131072;     // size of one range
    // Host (lower case) -> port on 127.0.0.1, reached as an HTTP proxy so that the address and
    // its Host header stay as built. When set, a host missing from it is never contacted.
    QHash<QString, quint16> hostMap;
    std::function<qint64()> tickMs;   // milliseconds, never negative; empty: a steady clock
    std::function<QDateTime()> utcNow; // empty: the system's
    // The longest reply of a service script (Auth, UpFile) held: a longer one fails the call.
    qint64 replyMaxBytes = 16 << 20;
};

// What a caller allows one download, from what it expects to receive: its bytes (a length
// announced above them, or a body growing past them, fails the download) and its time over all
// attempts together, besides the wait of each attempt (0: the attempts' own waits only).
struct DownloadBounds {
    qint64 maxBytes = 0;
    int totalMs = 0;
};

// The outcome of one call, the same as the signal it raised.
struct HttpOutcome {
    enum Kind {
        End,          // AuthEnd / UpFileEnd / DownFileEnd (a failed ranged download: empty speed, 0 bytes)
        Err,          // AuthErr / UpFileErr (+ Err) / DownFileErr
        NotSent,      // Err800: the request could not be sent
        ServerError,  // status 500 to Auth: the service's text was shown (or nothing, per script)
        Released,     // the owner released the client during the wait: nothing raised
    };
    Kind kind = Err;
    int code = 0;       // a failed download: the last HTTP status it got (0: none)
    QString msg;
    QString speed;      // downloads: "  x.xxKB/S"
    qint64 bytes = 0;   // downloads: bytes written
};

class ZEVxmlHttp : public QObject {
    Q_OBJECT
public:
    explicit ZEVxmlHttp(AppContext &ctx, QObject *owner = nullptr, HttpClientSettings settings = {});
    ~ZEVxmlHttp() override;

    // True from creation until destruction.
    bool Active() const { return m_active; }
    // The text of the last parsed reply.
    QString ReplyText() const { return m_replyText; }
    // The most bytes of a reply's body this client held in memory at once.
    qint64 largestHeldBytes() const { return m_largestHeld; }

    // Authenticated POST of UpString (UTF-16LE) to the script Url ("s/User_Auth.asp"). An empty
    // user or password is taken from the program's member account and handed back replaced.
    HttpOutcome Auth(const QString &Url, int Code, const QString &UpString = {}, QString *nUser = nullptr,
                     QString *nPassword = nullptr, bool bSMP = false, int MaxMilliSecond = 30000);
    // Authenticated POST of UpString, or of the raw file UpfName when UpString is empty.
    HttpOutcome UpFile(const QString &Url, int Code, const QString &upa, const QString &UpfName,
                       const QString &UpString, int MaxMilliSecond = 30000);
    // Downloads Url to dFname: in ranges for ".rar", ".exe" and ".ZIP", else in one GET. The
    // body goes to a companion file beside the target as it arrives; the target is replaced
    // only by a complete file of the announced length. Past the caller's bounds the download
    // fails with DownFileErr and leaves no companion. A file the server does not have (404)
    // is asked for once: the outcome's code then says 404.
    HttpOutcome DownFile(const QString &Url, const QString &dFname, int MaxMilliSecond, const DownloadBounds &bounds);

    // Deletes a download target; asks the user once to delete it by hand when it stays.
    static void KillFileAsk(const QString &path);

    static QString HexXorEnc(const QString &text, qint64 key) { return ServiceKey::HexXorEnc(text, key); }
    static QString HexXorDec(const QString &hex, qint64 key) { return ServiceKey::HexXorDec(hex, key); }
    static ServiceKey::ServiceReply ParseOData(const QString &reply) { return ServiceKey::ParseOData(reply); }

    // Compares a reply's Date header with this machine's UTC and keeps the difference in the
    // context when above 30 s. Returns false when the header is not a date.
    bool SyncSysTime(const QString &dateHeader);

signals:
    void AuthEnd(int Code, const QString &Msg);
    void AuthErr(int Code, const QString &Msg);
    void DownFileEnd(const QString &dFname, const QString &DownSpeed, qint64 FileBytes);
    void DownFileing(qint64 dTotalSize, qint64 lTotalSize);
    void DownFileErr(const QString &dFname);
    void UpFileEnd(int Code, const QString &Msg);
    void UpFileErr(int Code, const QString &Msg);
    void Err(int Code, const QString &Msg, const QString &ErrS);
    void Err800(int Code, const QString &Msg, const QString &FunName);

private:
    struct Attempt;
    // Where the body of a reply goes as it arrives: into a file, a piece at a time; false from
    // write ends the attempt. Without one, the body is kept in the attempt, up to the client's
    // reply bound.
    struct BodySink {
        qint64 maxBytes = 0;   // a length announced above it, or a body growing past it, ends the attempt
        std::function<bool(const QByteArray &piece)> write;
    };
    Attempt send(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body, int timeoutMs,
                 const BodySink *sink = nullptr);
    QNetworkRequest keyedRequest(const QString &address, int Code, const QString &credential,
                                 const QByteArray &body, bool closeConnection);
    QNetworkRequest plainRequest(const QString &address);
    bool pause(int ms);   // lets other work run; false when the client was released meanwhile
    qint64 tick() const;
    // The error events; errCode is what Err carries (the reply's code, or the request's).
    // A reply that came whole: its envelope decides between the end and the error events.
    HttpOutcome serviceReplied(const Attempt &attempt, bool upload);
    HttpOutcome authFailed(int errCode, int replyCode, const QString &text);
    HttpOutcome upFailed(int errCode, int replyCode, const QString &text);
    HttpOutcome DownWholeFile(const QString &Url, const QString &dFname, int MaxMilliSecond, const DownloadBounds &bounds);
    HttpOutcome DownFileRanges(const QString &Url, const QString &dFname, int timeoutMs, const DownloadBounds &bounds);
    HttpOutcome downloadWritten(const QString &dFname, const QString &speed, qint64 bytes);
    HttpOutcome downloadFailed(const QString &dFname, const QString &why, int status = 0);

    AppContext &m_ctx;
    HttpClientSettings m_settings;
    QNetworkAccessManager *m_nam;
    std::shared_ptr<bool> m_alive;
    QList<QEventLoop *> m_waits;
    bool m_active = true;
    QString m_replyText;
    qint64 m_largestHeld = 0;
};
