/*
 * Talks to the online services over HTTP: service calls, uploads and downloads, made as calls that
 * return when they are over. Auth, UpFile and the downloads go through send, which makes one
 * request and waits in a nested event loop; the caller judges the Attempt, then repeats it after a
 * short pause or turns it into signals and an HttpOutcome. Events run during a wait, so the client
 * can be destroyed under its own call; waits therefore end with a check of m_alive. Downloads grow
 * in a companion file that takes the target's place once complete.
 */
#include "online/zevxmlhttp.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/fileutil.h"
#include "core/msgbox.h"
#include "core/startuptidy.h"
#include "core/texthelpers.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cmath>

namespace {

const QString kHttpUnknownError = QStringLiteral("未知错误！");
// An address ending in this may be called without an account, and status 500 from it counts as
// code 2 (see Auth).
const QString kHttpUpdateScript = QStringLiteral("Lv_Soft.asp");
// Status 500 from this script is returned without a message box.
const QString kHttpCloudResultsScript = QStringLiteral("/bpDnResult.asp");
// What a reply may keep waiting inside the network layer: the rest waits at the sender.
constexpr qint64 kHttpReadBuffer = 256 * 1024;

// Sends every mapped host to its port on loopback as an HTTP proxy: the request line keeps the
// whole address, and the Host header the host as built.
class HostMapProxies : public QNetworkProxyFactory {
public:
    // The keys must be lower-case host names, as the look-up lowers the host it is asked for.
    explicit HostMapProxies(QHash<QString, quint16> map) : m_map(std::move(map)) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        // value() gives 0 for a host that is not mapped, so 0 cannot serve as a port here.
        const quint16 port = m_map.value(query.peerHostName().toLower());
        if (port == 0)
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port)};
    }

private:
    QHash<QString, quint16> m_map;
};

// The hourglass for the length of a call, restored on every way out of it.
class HttpBusyPointer {
public:
    explicit HttpBusyPointer(bool show)
        : m_shown(show && qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_shown)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~HttpBusyPointer() { restore(); }
    HttpBusyPointer(const HttpBusyPointer &) = delete;
    HttpBusyPointer &operator=(const HttpBusyPointer &) = delete;
    // Override cursors stack, so a second restore would take off one set elsewhere. Clearing
    // m_shown allows repeated calls: callers restore before a signal or a box, and the destructor
    // then does nothing.
    void restore()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
        m_shown = false;
    }

private:
    bool m_shown;
};

// The file a download is written to beside its target; removed unless it took the target's place.
class DownloadCompanion {
public:
    // Beside the target rather than in a temporary folder, so putting it in place is a rename
    // within one folder; the random number keeps two downloads of one target apart.
    explicit DownloadCompanion(const QString &target)
        : m_path(target + QLatin1Char('.') + DownloadPrefix + QString::number(QRandomGenerator::global()->generate(), 36))
    {
    }
    ~DownloadCompanion()
    {
        // Windows does not remove a file that is open here, so it is closed first.
        m_file.close();
        if (!m_placed && QFileInfo::exists(m_path) && !QFile::remove(m_path))
            qWarning("Could not remove an unfinished download");
    }
    DownloadCompanion(const DownloadCompanion &) = delete;
    DownloadCompanion &operator=(const DownloadCompanion &) = delete;
    bool open()
    {
        m_file.setFileName(m_path);
        return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    bool append(const QByteArray &bytes) { return m_file.write(bytes) == bytes.size(); }
    // Drops what came after the first size bytes (a range that failed half-way).
    bool truncate(qint64 size) { return m_file.flush() && m_file.resize(size) && m_file.seek(size); }
    // Closes the file; true when everything reached the disk and the file has exactly bytes.
    bool finish(qint64 bytes)
    {
        const bool flushed = m_file.flush();
        m_file.close();
        // The size is read back by path, so the check covers what the file system reports rather
        // than what was handed to write().
        return flushed && m_file.error() == QFileDevice::NoError && QFileInfo(m_path).size() == bytes;
    }
    // Puts the complete file in the target's place; asks once for a target that cannot go.
    bool replace(const QString &target)
    {
        if (!RenameFile(m_path, target, true)) {
            ZEVxmlHttp::KillFileAsk(target);
            if (!RenameFile(m_path, target, true))
                return false;
        }
        m_placed = true;
        return true;
    }

private:
    QString m_path;
    QFile m_file;
    bool m_placed = false;
};

// Two bytes per UTF-16 unit, low byte first, without a byte order mark: "A1" becomes 41 00 31 00.
QByteArray utf16LeBytes(const QString &text)
{
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return encoder.encode(text);
}

// A reply's text in the charset its Content-Type names (UTF-8 when it names none).
QString decodeReplyText(const QByteArray &body, const QByteArray &contentType)
{
    static const QRegularExpression charsetPattern(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
    // The captured name ends at a quote, semicolon or space: "text/html; Charset=GB2312" gives
    // "gb2312" after lowering.
    const QString charset = charsetPattern.match(QString::fromLatin1(contentType)).captured(1).toLower();
    if (charset.isEmpty() || charset == QStringLiteral("utf-8") || charset == QStringLiteral("utf8"))
        return QString::fromUtf8(body);
    if (charset == QStringLiteral("gb2312") || charset == QStringLiteral("gbk") || charset == QStringLiteral("gb18030")
        || charset == QStringLiteral("cp936"))
        return fromCp936(body);
    // A charset Qt has no decoder for falls back to UTF-8, so the reply is still read.
    QStringDecoder decoder(charset.toLatin1().constData());
    if (!decoder.isValid())
        return QString::fromUtf8(body);
    return decoder.decode(body);
}

// A reply that completed: its status and body are whole (a transport error leaves it incomplete).
bool replyCompleted(QNetworkReply::NetworkError error)
{
    // These are Qt's error numbers, not HTTP statuses: 200 to 299 are content errors such as a
    // missing page (203 for status 404), 400 to 499 server errors (401 for status 500). In both
    // groups the service did answer, so the callers can go by the status; connection, proxy and
    // protocol errors lie outside them.
    const int e = int(error);
    return error == QNetworkReply::NoError || (e >= 200 && e < 300) || (e >= 400 && e < 500);
}

// Bytes per millisecond equal thousands of bytes per second: 512,000 bytes in 2,000 ms give
// "256.00KB/S". At least 1 ms is assumed, which avoids a division by zero.
QString speedText(qint64 bytes, qint64 elapsedMs)
{
    return QStringLiteral("  ") + QString::number(double(bytes) / double(qMax<qint64>(1, elapsedMs)), 'f', 2)
         + QStringLiteral("KB/S");
}

// A download's address with the tick that keeps caches from answering: after the address's own
// query when it has one ("LoadXml.asp?tID=5&r=…").
QString withTick(const QString &address, qint64 tick)
{
    return address + (address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + QStringLiteral("r=")
         + QString::number(tick);
}

// Returned when the client was destroyed during a wait or a signal: the caller must hand it on at
// once without touching a member or emitting anything.
HttpOutcome releasedOutcome()
{
    return HttpOutcome{HttpOutcome::Released, 0, {}, {}, 0};
}

// The length a reply announces, -1 when none (or none that is a number).
qint64 announcedLength(const QNetworkReply *reply)
{
    if (!reply->hasRawHeader("Content-Length"))
        return -1;
    bool ok = false;
    const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

QString overLimitText(qint64 limit)
{
    return QStringLiteral("服务器发来的数据超过 %1 字节，已中止接收！").arg(limit);
}

} // namespace

// What one request brought, before a retry is decided or the service's own code is read. Callers
// must look at released first, because the client no longer exists then; status and body count as
// an answer just when completed is set.
struct ZEVxmlHttp::Attempt {
    bool released = false;
    bool notSent = false;
    bool completed = false;
    bool timedOut = false;
    bool overLimit = false;   // more announced or received than allowed: the reply was aborted
    bool sinkFailed = false;  // the body could not be written: the reply was aborted
    qint64 received = 0;      // bytes of the body received
    int status = 0;   // 0 when none could be read
    int errorNumber = 0;
    QString errorText;
    QByteArray body;
    QByteArray contentType;
    QByteArray date;
    qint64 contentLength = -1;   // -1: not announced
    qint64 elapsedMs = 0;
};

ZEVxmlHttp::ZEVxmlHttp(AppContext &ctx, QObject *owner, HttpClientSettings settings)
    : QObject(owner), m_ctx(ctx), m_settings(std::move(settings)), m_nam(new QNetworkAccessManager(this)),
      m_alive(std::make_shared<bool>(true))
{
    // The access manager takes ownership of the factory.
    if (!m_settings.hostMap.isEmpty())
        m_nam->setProxyFactory(new HostMapProxies(m_settings.hostMap));
    // With 0 attempts no request would go out, and with 0 bytes per range DownFileRanges would
    // never advance.
    m_settings.attempts = qMax(1, m_settings.attempts);
    m_settings.rangeBytes = qMax<qint64>(1, m_settings.rangeBytes);
}

// May run from an event handled inside a wait of pause or send, whose frames are then still on the
// stack. The loops in m_waits are told to quit; when those frames resume, they find their own copy
// of m_alive false and return without touching a member, not even to take their loop off the list.
ZEVxmlHttp::~ZEVxmlHttp()
{
    m_active = false;
    *m_alive = false;
    for (QEventLoop *wait : std::as_const(m_waits))
        wait->quit();
}

// The settings may supply the clock. Its ticks feed the request keys, the cache breakers and the
// timing of ranged downloads.
qint64 ZEVxmlHttp::tick() const
{
    if (m_settings.tickMs)
        return m_settings.tickMs();
    return TickMs();
}

// Waits in an event loop, so the window stays responsive and timers and slots run meanwhile. False
// means the client was destroyed during the wait: the caller must return at once. A negative time
// counts as 0.
bool ZEVxmlHttp::pause(int ms)
{
    const std::shared_ptr<bool> alive = m_alive;
    QEventLoop loop;
    m_waits.append(&loop);
    QTimer::singleShot(qMax(0, ms), &loop, &QEventLoop::quit);
    loop.exec();
    if (!*alive)
        return false;
    m_waits.removeOne(&loop);
    return true;
}

QNetworkRequest ZEVxmlHttp::plainRequest(const QString &address)
{
    QNetworkRequest request{QUrl(address)};
    // A reply from elsewhere is never followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// The callers build this anew for each attempt, so a repeated request carries a fresh tick and
// with it a different r, c, pu and ContentPar. Auth asks for the connection to be closed
// afterwards; UpFile leaves it open for the next request.
QNetworkRequest ZEVxmlHttp::keyedRequest(const QString &address, int Code, const QString &credential,
                                         const QByteArray &body, bool closeConnection)
{
    const ServiceKey::RequestKey key = ServiceKey::makeRequestKey(
        [this] { return tick(); }, [] { QThread::msleep(1); }, Code, credential);
    QNetworkRequest request = plainRequest(address + QStringLiteral("?r=") + QString::number(key.t)
                                           + QStringLiteral("&c=") + QString::number(key.c)
                                           + QStringLiteral("&pu=") + key.pu);
    request.setRawHeader("ContentPar", key.contentPar.toLatin1());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    if (closeConnection)
        request.setRawHeader("Connection", "close");
    return request;
}

// Makes a single request and does not repeat it. The wait ends when the reply finishes, the time
// is up, a bound or the sink stops it, or the client is destroyed. With a sink the body goes there
// piece by piece and attempt.body stays empty; without one it is collected in attempt.body up to
// replyMaxBytes.
ZEVxmlHttp::Attempt ZEVxmlHttp::send(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body,
                                     int timeoutMs, const BodySink *sink)
{
    Attempt attempt;
    const QUrl url = request.url();
    // A host map that is not empty also limits where requests may go: a host missing from it is
    // refused here, before anything reaches the network.
    if (!url.isValid() || url.host().isEmpty()
        || (!m_settings.hostMap.isEmpty() && !m_settings.hostMap.contains(url.host().toLower()))) {
        attempt.notSent = true;
        attempt.errorNumber = int(QNetworkReply::HostNotFoundError);
        // No address at all: the service domain is not set, and the box says so.
        const QString where = url.toString(QUrl::RemoveQuery);
        attempt.errorText = QStringLiteral("无法发送请求：") + (where.isEmpty() ? ServiceNotConfiguredText : where);
        return attempt;
    }

    const std::shared_ptr<bool> alive = m_alive;
    QNetworkReply *reply = nullptr;
    if (verb == "GET")
        reply = m_nam->get(request);
    else if (verb == "HEAD")
        reply = m_nam->head(request);
    else
        reply = m_nam->post(request, body);
    // What arrives is taken at once; a writer that cannot keep up slows the sender down rather
    // than fill the memory.
    reply->setReadBufferSize(kHttpReadBuffer);

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    const qint64 maxBytes = sink ? sink->maxBytes : m_settings.replyMaxBytes;
    // The flag is set before abort(), so a take that follows returns at once and the branch after
    // the wait knows why the reply ended.
    const auto stop = [&](bool overLimit) {
        (overLimit ? attempt.overLimit : attempt.sinkFailed) = true;
        reply->abort();
        loop.quit();
    };
    // The body piece by piece, never more of it in memory than one piece (or, without a sink,
    // the reply bound).
    const auto take = [&] {
        if (attempt.overLimit || attempt.sinkFailed)
            return;
        const QByteArray piece = reply->readAll();
        if (piece.isEmpty())
            return;
        attempt.received += piece.size();
        // Checked before the piece is kept: with a bound of 1,000 and 900 bytes received, a piece
        // of 200 aborts the reply and is neither written nor added to the body.
        if (attempt.received > maxBytes) {
            stop(true);
            return;
        }
        if (sink) {
            m_largestHeld = qMax<qint64>(m_largestHeld, piece.size());
            if (!sink->write(piece))
                stop(false);
        } else {
            attempt.body += piece;
            m_largestHeld = qMax<qint64>(m_largestHeld, attempt.body.size());
        }
    };
    // HEAD is exempt because its Content-Length describes a body that does not follow;
    // DownFileRanges compares that length with the caller's bound itself.
    connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        // A length announced beyond the bound is refused before any of it arrives.
        if (verb != "HEAD" && announcedLength(reply) > maxBytes)
            stop(true);
    });
    connect(reply, &QNetworkReply::readyRead, &loop, take);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    // Started once and not renewed by arriving data: it bounds the whole reply, so a slow but
    // steady transfer ends here too.
    limit.start(qMax(0, timeoutMs));
    m_waits.append(&loop);
    // A reply that is already finished will not emit finished again, and the loop would then run
    // until the limit.
    if (!reply->isFinished())
        loop.exec();
    if (!*alive) {
        attempt.released = true;   // the reply went with the client
        return attempt;
    }
    m_waits.removeOne(&loop);
    attempt.elapsedMs = clock.elapsed();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        attempt.status = status.toInt();
    // Must come before the isFinished branch, because an aborted reply is finished too. The
    // signals are cut before the deferred deletion, since their handlers refer to locals of this
    // call.
    if (attempt.overLimit || attempt.sinkFailed) {
        reply->disconnect(&loop);
        reply->deleteLater();
        return attempt;
    }
    if (reply->isFinished()) {
        // Picks up what was still buffered when the reply finished. This last piece can itself
        // break the bound or fail in the sink, hence the repeated test of both flags for
        // completed.
        take();
        const QNetworkReply::NetworkError error = reply->error();
        if (error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolInvalidOperationError) {
            attempt.notSent = true;
            attempt.errorNumber = int(error);
            // The description without the query: that carries the member's credential.
            attempt.errorText = reply->errorString()
                                    .replace(url.toString(), url.toString(QUrl::RemoveQuery))
                                    .replace(url.toEncoded(), url.toString(QUrl::RemoveQuery));
        }
        attempt.completed = !attempt.notSent && !attempt.overLimit && !attempt.sinkFailed && replyCompleted(error);
        attempt.contentType = reply->rawHeader("Content-Type");
        attempt.date = reply->rawHeader("Date");
        attempt.contentLength = announcedLength(reply);
        reply->disconnect(&loop);
        reply->deleteLater();
    } else {
        attempt.timedOut = true;
        // Disconnected before abort(), which emits finished itself. completed stays false, so the
        // callers treat a timeout as an attempt to repeat.
        reply->disconnect(&loop);
        reply->abort();
        reply->deleteLater();
    }
    return attempt;
}

// Emits AuthErr and then the general Err marked "A". A slot of the first signal may destroy the
// client, so the second goes out only if it is still there. The two codes differ when no usable
// reply came: Err then carries the request's Code, while AuthErr and the outcome carry 0.
HttpOutcome ZEVxmlHttp::authFailed(int errCode, int replyCode, const QString &text)
{
    const std::shared_ptr<bool> alive = m_alive;
    emit AuthErr(replyCode, text);
    if (*alive)
        emit Err(errCode, text, QStringLiteral("A"));
    return HttpOutcome{HttpOutcome::Err, replyCode, text, {}, 0};
}

// The upload's counterpart, marked "U". The outcome's code 0 for an upload without a usable reply
// is what CloudBackup::failed takes as nothing to show.
HttpOutcome ZEVxmlHttp::upFailed(int errCode, int replyCode, const QString &text)
{
    const std::shared_ptr<bool> alive = m_alive;
    emit UpFileErr(replyCode, text);
    if (*alive)
        emit Err(errCode, text, QStringLiteral("U"));
    return HttpOutcome{HttpOutcome::Err, replyCode, text, {}, 0};
}

// Status 200 alone is no success; the code in the envelope decides. Code 15 is a success for an
// upload and a failure for Auth, and code 0 of an unreadable envelope fails for both. m_replyText
// is set before the signals, and no member is used after them.
HttpOutcome ZEVxmlHttp::serviceReplied(const Attempt &attempt, bool upload)
{
    const ServiceKey::ServiceReply reply = ParseOData(decodeReplyText(attempt.body, attempt.contentType));
    m_replyText = reply.text;
    const bool success = upload ? (reply.code >= 1 && reply.code <= 29) || (reply.code >= 10000 && reply.code <= 30000)
                                : reply.code >= 1 && reply.code <= 9;
    if (!success)
        return upload ? upFailed(reply.code, reply.code, reply.text) : authFailed(reply.code, reply.code, reply.text);
    if (upload)
        emit UpFileEnd(reply.code, reply.text);
    else
        emit AuthEnd(reply.code, reply.text);
    return HttpOutcome{HttpOutcome::End, reply.code, reply.text, {}, 0};
}

HttpOutcome ZEVxmlHttp::Auth(const QString &Url, int Code, const QString &UpString, QString *nUser,
                             QString *nPassword, bool bSMP, int MaxMilliSecond)
{
    QString user = nUser ? *nUser : QString();
    QString password = nPassword ? *nPassword : QString();
    if (user.isEmpty())
        user = m_ctx.OnlineUser;
    if (password.isEmpty())
        password = m_ctx.OnlinePwd;
    // Both pointers work in both directions: an empty value is filled from the context, and the
    // caller gets back the account that was really used.
    if (nUser)
        *nUser = user;
    if (nPassword)
        *nPassword = password;
    // Ends as End with code 101 and without a request, so a caller must look at the code and not
    // just at the kind; CloudBackup::cmdUp stops quietly on it.
    if ((user.isEmpty() || password.isEmpty()) && !Url.endsWith(kHttpUpdateScript)) {
        const QString msg = QStringLiteral("本地检查，无有用帐号！");
        emit AuthEnd(101, msg);
        return HttpOutcome{HttpOutcome::End, 101, msg, {}, 0};
    }

    const QByteArray body = utf16LeBytes(UpString);
    HttpBusyPointer busy(bSMP);
    const QString address = ServiceAddress(m_ctx, Url);
    const QString credential = user + QStringLiteral("↑") + password + QStringLiteral("↑") + m_ctx.GameCode;
    // Repeated are timeouts, broken transfers and statuses other than 200 and 500. MaxMilliSecond
    // applies to one attempt, so with 3 attempts of 30,000 ms the call can last about 90 seconds.
    // A reply over the bound, a request that could not be sent, and status 500 end the call at
    // once.
    for (int attemptNo = 0; attemptNo < m_settings.attempts; ++attemptNo) {
        const Attempt attempt = send("POST", keyedRequest(address, Code, credential, body, true), body, MaxMilliSecond);
        if (attempt.released)
            return releasedOutcome();
        if (attempt.overLimit) {
            busy.restore();
            return authFailed(Code, 0, overLimitText(m_settings.replyMaxBytes));
        }
        if (attempt.notSent) {
            busy.restore();
            emit Err800(attempt.errorNumber, attempt.errorText, QStringLiteral("AClient"));
            return HttpOutcome{HttpOutcome::NotSent, attempt.errorNumber, attempt.errorText, {}, 0};
        }
        // completed is true for status 500 as well (see replyCompleted), so the service's error
        // text can be decoded and shown.
        if (attempt.completed && attempt.status == 500) {
            busy.restore();
            if (Url.endsWith(kHttpUpdateScript)) {
                emit AuthEnd(2, QString());
                return HttpOutcome{HttpOutcome::End, 2, {}, {}, 0};
            }
            const QString text = decodeReplyText(attempt.body, attempt.contentType);
            if (!Url.endsWith(kHttpCloudResultsScript))
                MsgBoxEx(QStringLiteral("收到错误信息：\r\n\r\n") + text + QStringLiteral("\r\n\r\n"), MsgCritical,
                         QStringLiteral("请联系软件微信客服"));
            return HttpOutcome{HttpOutcome::ServerError, 500, text, {}, 0};
        }
        if (attempt.completed && attempt.status == 200) {
            // Done before the signals, so their slots already find the new clock skew in the
            // context.
            SyncSysTime(QString::fromLatin1(attempt.date));
            busy.restore();
            return serviceReplied(attempt, false);
        }
        if (!pause(1))
            return releasedOutcome();
    }
    busy.restore();
    return authFailed(Code, 0, kHttpUnknownError);
}

HttpOutcome ZEVxmlHttp::UpFile(const QString &Url, int Code, const QString &upa, const QString &UpfName,
                               const QString &UpString, int MaxMilliSecond)
{
    HttpBusyPointer busy(true);
    QByteArray body;
    // UpString wins over the file: the file is read just when the text is empty and a name is
    // given. With neither, an empty body is sent. The file is held in memory whole, so repeated
    // attempts send the same bytes.
    if (!UpString.isEmpty() || UpfName.isEmpty()) {
        body = utf16LeBytes(UpString);
    } else {
        QFile file(UpfName);
        if (!file.open(QIODevice::ReadOnly)) {
            busy.restore();
            return upFailed(Code, 0, kHttpUnknownError);
        }
        body = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            busy.restore();
            return upFailed(Code, 0, kHttpUnknownError);
        }
    }

    const QString address = ServiceAddress(m_ctx, Url);
    // The account as in Auth, with upa as a fourth field; CloudBackup passes the part's number
    // there.
    const QString credential = m_ctx.OnlineUser + QStringLiteral("↑") + m_ctx.OnlinePwd + QStringLiteral("↑")
                             + m_ctx.GameCode + QStringLiteral("↑") + upa;
    // Simpler than in Auth: apart from a reply over the bound, whatever is not status 200 is tried
    // again, including status 500 and a request that could not be sent, and ends as the unknown
    // error with code 0.
    for (int attemptNo = 0; attemptNo < m_settings.attempts; ++attemptNo) {
        const Attempt attempt = send("POST", keyedRequest(address, Code, credential, body, false), body, MaxMilliSecond);
        if (attempt.released)
            return releasedOutcome();
        if (attempt.overLimit) {
            busy.restore();
            return upFailed(Code, 0, overLimitText(m_settings.replyMaxBytes));
        }
        if (attempt.completed && attempt.status == 200) {
            busy.restore();
            return serviceReplied(attempt, true);
        }
        if (!pause(1))
            return releasedOutcome();
    }
    busy.restore();
    return upFailed(Code, 0, kHttpUnknownError);
}

HttpOutcome ZEVxmlHttp::DownFile(const QString &Url, const QString &dFname, int MaxMilliSecond, const DownloadBounds &bounds)
{
    // The last four characters are compared as written, case included, so an address with a query
    // after the file name is fetched whole. Ranged downloads take their time limit per request
    // from the settings and ignore MaxMilliSecond.
    const QString ending = Url.right(4);
    if (ending == QStringLiteral(".rar") || ending == QStringLiteral(".exe") || ending == QStringLiteral(".ZIP"))
        return DownFileRanges(Url, dFname, m_settings.rangeTimeoutMs, bounds);
    return DownWholeFile(Url, dFname, MaxMilliSecond, bounds);
}

HttpOutcome ZEVxmlHttp::downloadWritten(const QString &dFname, const QString &speed, qint64 bytes)
{
    emit DownFileEnd(dFname, speed, bytes);
    return HttpOutcome{HttpOutcome::End, 0, {}, speed, bytes};
}

HttpOutcome ZEVxmlHttp::downloadFailed(const QString &dFname, const QString &why, int status)
{
    qWarning("download of %s failed: %s", qPrintable(dFname), qPrintable(why));
    emit DownFileErr(dFname);
    return HttpOutcome{HttpOutcome::Err, status, why, {}, 0};
}

HttpOutcome ZEVxmlHttp::DownWholeFile(const QString &Url, const QString &dFname, int MaxMilliSecond,
                                      const DownloadBounds &bounds)
{
    HttpBusyPointer busy(true);
    const QString address = ServiceAddress(m_ctx, Url);
    const QString timeText = QStringLiteral("no whole file within %1 ms").arg(bounds.totalMs);
    QElapsedTimer overall;
    overall.start();
    int lastStatus = 0;
    for (int attemptNo = 0; attemptNo < m_settings.attempts; ++attemptNo) {
        int wait = MaxMilliSecond;
        // A totalMs of 0 means no overall limit. Otherwise an attempt gets what is left: with
        // 60,000 ms in all, 50,000 gone and MaxMilliSecond at 30,000, it may wait 10,000.
        if (bounds.totalMs > 0) {
            const qint64 left = bounds.totalMs - overall.elapsed();
            if (left <= 0) {
                busy.restore();
                return downloadFailed(dFname, timeText, lastStatus);
            }
            wait = int(qMin<qint64>(wait, left));
        }
        QNetworkRequest request = plainRequest(withTick(address, tick()));
        // The length announced must be the length written: no transparent decompression.
        request.setRawHeader("Accept-Encoding", "identity");
        // The body goes to the companion as it comes; the companion goes unless it is whole.
        DownloadCompanion companion(dFname);
        // A new companion for each attempt, so a repeat starts from an empty file and the rest of
        // a broken transfer is removed when the loop body ends.
        if (!companion.open()) {
            busy.restore();
            return downloadFailed(dFname, QStringLiteral("cannot write beside the target"));
        }
        const BodySink sink{bounds.maxBytes, [&companion](const QByteArray &piece) { return companion.append(piece); }};
        const Attempt attempt = send("GET", request, {}, wait, &sink);
        if (attempt.released)
            return releasedOutcome();
        lastStatus = attempt.status;
        if (attempt.overLimit || attempt.sinkFailed) {
            busy.restore();
            return downloadFailed(dFname, attempt.overLimit ? overLimitText(bounds.maxBytes)
                                                            : QStringLiteral("cannot write beside the target"), lastStatus);
        }
        // Not there is an answer, not a mishap: asking again brings the same.
        if (attempt.completed && attempt.status == 404) {
            busy.restore();
            return downloadFailed(dFname, QStringLiteral("not found"), lastStatus);
        }
        // Without an announced length there is nothing to compare, so a completed reply counts as
        // whole; with one, a shorter body leads to another attempt.
        const bool whole = attempt.contentLength < 0 || attempt.contentLength == attempt.received;
        if (attempt.completed && attempt.status == 200 && whole) {
            const bool placed = companion.finish(attempt.received) && companion.replace(dFname);
            busy.restore();
            // The file arrived but could not be put in place; fetching it again would not help, so
            // this ends as a failure.
            if (!placed)
                break;
            return downloadWritten(dFname, speedText(attempt.received, attempt.elapsedMs), attempt.received);
        }
        if (!pause(1))
            return releasedOutcome();
    }
    busy.restore();
    emit DownFileErr(dFname);
    return HttpOutcome{HttpOutcome::Err, lastStatus, {}, {}, 0};
}

// Asks for the size with HEAD, then fetches the file range by range into one companion and renames
// that at the end. received is both the number of accepted bytes and the write position, and it
// moves on only after a usable range, so a failed range is cut off and asked for again from the
// same offset.
HttpOutcome ZEVxmlHttp::DownFileRanges(const QString &Url, const QString &dFname, int timeoutMs,
                                       const DownloadBounds &bounds)
{
    const qint64 started = tick();
    QElapsedTimer overall;
    overall.start();
    const QString address = ServiceAddress(m_ctx, Url);
    // Ends as End, not Err, with an empty speed and 0 bytes: a caller must check the bytes to tell
    // this from a written file. Expired time, an oversized file and a failed write go through
    // downloadFailed instead.
    const auto rangeFailed = [this, &dFname] {
        emit DownFileEnd(dFname, QString(), 0);
        return HttpOutcome{HttpOutcome::End, 0, {}, {}, 0};
    };
    // The wait still allowed by the caller's time, at most ms; 0 when the time is up.
    const auto within = [&bounds, &overall](qint64 ms) {
        return bounds.totalMs > 0 ? qMax<qint64>(0, qMin<qint64>(ms, bounds.totalMs - overall.elapsed())) : ms;
    };
    const QString timeText = QStringLiteral("not all ranges within %1 ms").arg(bounds.totalMs);

    // The size; without an announced length there is nothing to check the file against.
    qint64 total = -1;
    int lastStatus = 0;
    for (int attemptNo = 0; attemptNo < m_settings.attempts && total < 0; ++attemptNo) {
        if (within(timeoutMs) == 0)
            return downloadFailed(dFname, timeText, lastStatus);
        QNetworkRequest request = plainRequest(withTick(address, tick()));
        request.setRawHeader("Accept-Encoding", "identity");
        const Attempt attempt = send("HEAD", request, {}, int(within(timeoutMs)));
        if (attempt.released)
            return releasedOutcome();
        lastStatus = attempt.status;
        if (attempt.completed && attempt.status == 200) {
            if (attempt.contentLength < 0)
                return rangeFailed();
            total = attempt.contentLength;
        } else if (attempt.completed && attempt.status == 404) {
            // Asking again would bring the same answer; total stays -1 and the outcome below
            // carries 404 as its code.
            break;
        } else if (!pause(1)) {
            return releasedOutcome();
        }
    }
    if (total < 0) {
        HttpOutcome failed = rangeFailed();
        failed.code = lastStatus;
        return failed;
    }
    // Nothing is written of a file larger than the caller expects.
    if (total > bounds.maxBytes)
        return downloadFailed(dFname, overLimitText(bounds.maxBytes));

    DownloadCompanion companion(dFname);
    if (!companion.open())
        return rangeFailed();
    qint64 received = 0;
    // Counts failed ranges over the whole file; a range that succeeds does not reset it.
    int failures = 0;
    while (received < total) {
        if (within(timeoutMs) == 0)
            return downloadFailed(dFname, timeText);
        // The end of a Range header is inclusive: a file of 1,000 bytes with ranges of 400 is
        // asked for as 0-399, 400-799 and 800-999.
        const qint64 n = qMin(m_settings.rangeBytes, total - received);
        QNetworkRequest request = plainRequest(withTick(address, tick()));
        request.setRawHeader("Accept-Encoding", "identity");
        request.setRawHeader("Range", QByteArrayLiteral("bytes=") + QByteArray::number(received) + '-'
                                          + QByteArray::number(received + n - 1));
        // The bound is the rest of the file, not n, so that a service that ignores Range may
        // answer the first request with the whole file. Later the same answer breaks it: with 400
        // of 1,000 bytes received, an announced length of 1,000 exceeds 600 and the reply is
        // aborted.
        const BodySink sink{total - received, [&companion](const QByteArray &piece) { return companion.append(piece); }};
        const Attempt attempt = send("GET", request, {}, int(within(timeoutMs)), &sink);
        if (attempt.released)
            return releasedOutcome();
        if (attempt.sinkFailed)
            return downloadFailed(dFname, QStringLiteral("cannot write beside the target"));
        // A range is taken only whole: the bytes asked for, or the whole file as the answer to
        // the first range (later it would be appended behind what is already there).
        const bool usable = attempt.completed
                         && ((attempt.status == 206 && attempt.received == n)
                             || (attempt.status == 200 && received == 0 && attempt.received == total));
        if (!usable) {
            // Pieces of the failed range may already be written; without the cut the repeat would
            // land behind them.
            if (!companion.truncate(received))
                return rangeFailed();
            if (!pause(1))
                return releasedOutcome();
            if (++failures >= m_settings.attempts)
                return rangeFailed();
            continue;
        }
        received += attempt.received;
        // A slot of the progress signal may destroy the client, so the flag is copied before it
        // goes out.
        const std::shared_ptr<bool> alive = m_alive;
        emit DownFileing(received, total);
        if (!*alive || !pause(1))
            return releasedOutcome();
        if (m_ctx.DownSpeedCap > 0) {
            const qint64 elapsed = qMax<qint64>(1, tick() - started);
            // Bytes per millisecond against the cap: with a cap of 100 and 500,000 bytes after
            // 2,000 ms the rate is 250, and the pause is 500,000 / 100 - 2,000 = 3,000 ms. One
            // pause lasts at most 60,000 ms and not beyond the caller's total time.
            if (float(received) / float(elapsed) > float(m_ctx.DownSpeedCap)) {
                const qint64 wait = std::llround(double(received) / m_ctx.DownSpeedCap - double(elapsed));
                if (wait > 0 && !pause(int(within(qMin<qint64>(wait, 60000)))))
                    return releasedOutcome();
            }
        }
    }
    // Checks the companion against the size HEAD announced before the target is touched.
    if (!companion.finish(total))
        return rangeFailed();
    if (!companion.replace(dFname)) {
        emit DownFileErr(dFname);
        return HttpOutcome{HttpOutcome::Err, 0, {}, {}, 0};
    }
    return downloadWritten(dFname, speedText(total, tick() - started), total);
}

// Tries to delete the file itself and asks the user when it is still there. Whether the user did
// so is not checked here: the second rename in DownloadCompanion::replace shows it.
void ZEVxmlHttp::KillFileAsk(const QString &path)
{
    KillFile(path);
    if (QFileInfo::exists(path))
        MsgBoxEx(QStringLiteral("请手动删除文件：\r\n\r\n") + path + QStringLiteral("\r\n\r\n再点击确定！"), MsgInformation,
                 QStringLiteral("提示"));
    QCoreApplication::processEvents();
}

// Does not set the computer's clock: it stores in the context how far the service's clock is ahead
// (positive) or behind (negative). A header that cannot be read returns false and leaves the
// stored skew as it was.
bool ZEVxmlHttp::SyncSysTime(const QString &dateHeader)
{
    const qsizetype comma = dateHeader.indexOf(QStringLiteral(", "));
    if (comma < 0)
        return false;
    const qsizetype gmt = dateHeader.indexOf(QStringLiteral(" GMT"), comma + 2);
    if (gmt < 0)
        return false;
    const QString text = dateHeader.mid(comma + 2, gmt - comma - 2).simplified();
    if (text.size() < 15)
        return false;
    // The C locale is needed for the header's English month names, whatever language the computer
    // runs in.
    const QDateTime parsed = QLocale::c().toDateTime(text, QStringLiteral("d MMM yyyy HH:mm:ss"));
    if (!parsed.isValid())
        return false;
    const QDateTime serviceTime(parsed.date(), parsed.time(), Qt::UTC);
    const QDateTime now = m_settings.utcNow ? m_settings.utcNow().toUTC() : QDateTime::currentDateTimeUtc();
    const qint64 skew = now.secsTo(serviceTime);
    // Differences of up to 30 seconds count as none: a service 40 seconds ahead gives 40, one 20
    // seconds ahead gives 0, which also clears an earlier skew.
    m_ctx.ServiceClockSkew = std::llabs(skew) > 30 ? skew : 0;
    return true;
}
