/*
 * Runs an HTTP server on a loopback port in its own thread and plays the online service for a
 * test. A request first passes record(), which decodes its key and logs it; a POST then goes to
 * answer() (accounts, handlers, scripted replies, the built-in backup), a GET or HEAD to
 * serveFile(). The test's thread and the server's threads share State under its mutex. Handlers
 * run after that mutex is released, so they may call the fake themselves. The destructor must wake
 * the waiting answers before it stops and joins the server.
 */
#include "fakes/fakeservice.h"

#include "core/appcontext.h"
#include "online/servicekey.h"
#include "platform/qrimage.h"

#include <httplib.h>

#include <QBuffer>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

std::string fakeStd(const QString &text)
{
    return text.toStdString();
}

std::string fakeStd(const QByteArray &bytes)
{
    return bytes.toStdString();
}

QString fakeQt(const std::string &text)
{
    return QString::fromStdString(text);
}

// hostMap() is built from these words, so a host word the client uses must be listed here to be
// led to the fake.
const QStringList kFakeHostWords = {QStringLiteral("s"), QStringLiteral("bc"), QStringLiteral("lv"),
                                    QStringLiteral("www"), QStringLiteral("bm"), QStringLiteral("r"),
                                    QStringLiteral("app")};

// The QR page of the WeChat binding: a code to look at, the marker the window looks for, and a
// reload that brings the result page once the outcome is set.
std::string fakeWxQrPage()
{
    // The image is built in memory and embedded as a data URI, so the page needs no second
    // request.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    qrCodeImage(QStringLiteral("fake-wx-binding"), 6).save(&buffer, "PNG");
    return "<html><head><meta charset=\"utf-8\"><title>Wx_App</title></head>"
           "<body style=\"margin:0;display:flex;align-items:center;justify-content:center;height:100vh\">"
           "<img src=\"data:image/png;base64," + png.toBase64().toStdString() + "\">"
           "<script>var wxMarker = 'Wx_UNID'; setTimeout(function () { location.reload(); }, 400);</script>"
           "</body></html>";
}

} // namespace

// Everything the server's threads touch. The mutex is never held while handlerMutex is being
// taken; keep it so, because a handler runs under handlerMutex and may itself take the mutex, and
// the opposite order could deadlock.
struct FakeService::State {
    struct File {
        QByteArray content;
        FileSwitches switches;
        // GET requests with a Range header so far; failRange and wholeFromRange are compared with
        // this count.
        int rangedGets = 0;
        std::string contentType = "application/octet-stream";
    };

    httplib::Server server;
    std::thread thread;
    int port = -1;
    QString domain;

    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    QHash<QString, QString> accounts;
    // The keys of scripts, handlers, getHandlers and files are lower-case URLs such as
    // "s/app_auth.asp"; each insert and lookup must lower-case first.
    QHash<QString, QList<Reply>> scripts;
    // How many replies of a scripted list have been used.
    QHash<QString, int> scriptUses;
    QHash<QString, Handler> handlers;
    QHash<QString, Handler> getHandlers;
    // One handler call at a time, outside the state's lock.
    std::mutex handlerMutex;
    QHash<QString, File> files;
    QList<Request> requests;
    // The backup of each account: the parts kept, and those of a backup still arriving.
    QHash<QString, QStringList> backups;
    // Moved into files and backups only when the last part has come.
    QHash<QString, QList<QByteArray>> arriving;
    // While unset, the binding page shows the QR code.
    std::optional<QString> wxOutcome;

    // Waits ms unless the fake stops first.
    void delay(int ms)
    {
        if (ms <= 0)
            return;
        // Waiting frees the mutex, so other requests and the test's calls go on meanwhile. The
        // predicate is also checked before waiting, so a delay begun after the stop returns at
        // once. The caller must not hold the mutex, which is not recursive.
        std::unique_lock<std::mutex> lock(mutex);
        stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }

    // The request as the client built it: host word and path, key and credential.
    Request record(const httplib::Request &req)
    {
        Request seen;
        seen.method = fakeQt(req.method);
        seen.target = fakeQt(req.target);
        seen.host = fakeQt(req.get_header_value("Host"));
        seen.body = QByteArray::fromStdString(req.body);
        seen.range = QByteArray::fromStdString(req.get_header_value("Range"));
        // Names are lower-cased because the "contentpar" lookup below is case-sensitive.
        for (const auto &[name, value] : req.headers)
            seen.headers.insert(fakeQt(name).toLower(), fakeQt(value));
        // The target is usually just a path and needs the Host header to become a full URL; a
        // request made as to a proxy already carries one.
        const QUrl url = seen.target.startsWith(QLatin1Char('/'))
                           ? QUrl(QStringLiteral("http://") + seen.host + seen.target)
                           : QUrl(seen.target);
        // With the domain "example.test", the host "s.example.test" becomes "s" and the URL reads
        // "s/App_Auth.asp". A host outside the domain stays whole.
        QString host = url.host().toLower();
        const QString suffix = QLatin1Char('.') + domain.toLower();
        if (host.endsWith(suffix))
            host.chop(suffix.size());
        seen.url = host + url.path(QUrl::FullyDecoded);
        const QUrlQuery query(url);
        const auto key = ServiceKey::decodeRequestKey(query.queryItemValue(QStringLiteral("r")),
                                                      query.queryItemValue(QStringLiteral("c")),
                                                      query.queryItemValue(QStringLiteral("pu")),
                                                      seen.headers.value(QStringLiteral("contentpar")));
        seen.r = query.queryItemValue(QStringLiteral("r")).toLongLong();
        // Without a valid key the code and credential keep their defaults, and answer() refuses
        // the request; it is logged all the same.
        if (key) {
            seen.keyValid = true;
            seen.code = key->code;
            seen.credential = key->credential;
        }
        std::lock_guard<std::mutex> lock(mutex);
        requests.append(seen);
        return seen;
    }

    // Picks the reply in a fixed order: bad key, unknown account, handler, built-in answer,
    // scripted list. The choice is made under the mutex; calling the handler, waiting and sending
    // happen after it is released.
    void answer(const Request &seen, httplib::Response &res)
    {
        Reply reply;
        Handler handler;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const QStringList fields = seen.credential.split(QStringLiteral("↑"));
            // The default "\n" keeps an unknown user with an empty password from matching, as a
            // plain value() would return an empty string for a missing account.
            const bool known = fields.size() >= 2 && !fields[0].isEmpty()
                            && accounts.value(fields[0], QStringLiteral("\n")) == fields[1];
            // This script is answered without a known account, but the key must still be valid.
            const bool open = seen.url.endsWith(QStringLiteral("Lv_Soft.asp"));
            const QList<Reply> answers = scripts.value(seen.url.toLower());
            if (!seen.keyValid) {
                reply.status = 403;
                reply.raw = true;
                reply.text = QStringLiteral("bad key");
            } else if (!known && !open) {
                reply.text = QStringLiteral("80<br>帐号或密码错误！");
            } else if (handlers.contains(seen.url.toLower())) {
                handler = handlers.value(seen.url.toLower());
            } else if (answers.isEmpty()) {
                // split() gives at least one field, so fields[0] exists in backupScript even for
                // an empty credential.
                reply.text = backupScript(seen, fields);
            } else {
                // The last reply repeats: a list of three is used as 0, 1, 2, 2 and so on.
                const int use = scriptUses[seen.url.toLower()]++;
                reply = answers.value(qMin<qsizetype>(use, answers.size() - 1));
            }
        }
        if (handler) {
            std::lock_guard<std::mutex> lock(handlerMutex);
            reply = handler(seen);
        }
        // delay() locks the mutex itself, so it has to come after the block above.
        delay(reply.delayMs);
        const QString text = reply.raw ? reply.text : QStringLiteral("<oData>") + reply.text + QStringLiteral("</oData>");
        res.status = reply.status;
        if (!reply.date.isEmpty())
            res.set_header("Date", fakeStd(reply.date));
        // Bytes, when given, replace the text and go out without the envelope.
        const std::string body = reply.bytes.isEmpty() ? fakeStd(text) : fakeStd(reply.bytes);
        if (reply.endless) {
            FileSwitches endless;
            endless.endless = true;
            serveEndless(endless, res);
            return;
        }
        // Announces 100 bytes more than the body and then fails before sending any, so the client
        // sees the connection break in the middle of an answer.
        if (reply.drop) {
            res.set_content_provider(body.size() + 100, fakeStd(reply.contentType),
                                     [](size_t, size_t, httplib::DataSink &) { return false; });
            return;
        }
        res.set_content(body, fakeStd(reply.contentType));
    }

    // The service's own answers to the scripts of the meet backup (the mutex is held).
    QString backupScript(const Request &seen, const QStringList &fields)
    {
        const QString user = fields[0];
        const QString url = seen.url.toLower();
        if (url == QStringLiteral("s/user_auth.asp")) {
            if (seen.code == 2) {
                // Discards what an unfinished backup left. The last complete backup stays listed
                // until a new one is finished.
                arriving.remove(user);
                return QStringLiteral("2<br>可以备份");
            }
            if (seen.code == 6)
                return QStringLiteral("6<br>副微信已解除绑定！");
            if (seen.code == 7) {
                QString list;
                // Each name is followed by an arrow, the last one too:
                // "7<br>part01.dat↑part02.dat↑".
                for (const QString &name : backups.value(user))
                    list += name + QStringLiteral("↑");
                return QStringLiteral("7<br>") + list;
            }
        }
        if (url == QStringLiteral("s/db_upfile.asp") && seen.code == 1) {
            const QString number = fields.value(3);
            // Part "01" starts the collection over, even without a code 2 request before it.
            if (number == QStringLiteral("01"))
                arriving[user].clear();
            arriving[user].append(seen.body);
            // "99" marks the last part, whatever the count. Parts sent as 01, 02 and 99 are stored
            // as part01.dat, part02.dat and part03.dat, named by order of arrival.
            if (number == QStringLiteral("99")) {
                // The old files go first; otherwise a shorter backup would leave parts of the
                // longer one still downloadable.
                for (const QString &old : backups.value(user))
                    files.remove(FakeService::backupPartUrl(user, old).toLower());
                QStringList names;
                const QList<QByteArray> parts = arriving.take(user);
                for (qsizetype i = 0; i < parts.size(); ++i) {
                    names << QStringLiteral("part%1.dat").arg(i + 1, 2, 10, QLatin1Char('0'));
                    files.insert(FakeService::backupPartUrl(user, names.last()).toLower(), File{parts[i], {}, 0});
                }
                backups.insert(user, names);
            }
            return QStringLiteral("1<br>收到");
        }
        // The answer for every script and code not handled above, so a test need only script the
        // answers it cares about.
        return QStringLiteral("1<br>OK");
    }

    void serveWxPage(httplib::Response &res)
    {
        std::optional<QString> outcome;
        {
            std::lock_guard<std::mutex> lock(mutex);
            outcome = wxOutcome;
        }
        if (!outcome) {
            res.set_content(fakeWxQrPage(), "text/html; charset=utf-8");
            return;
        }
        // The outcome is put into the page as it stands, so it may contain markup.
        res.set_content("<html><head><meta charset=\"utf-8\"><title>Wx_UNID</title></head><body>"
                            + fakeStd(*outcome) + "</body></html>",
                        "text/html; charset=utf-8");
    }

    // A body that never ends, as a broken or hostile service sends it.
    void serveEndless(const FileSwitches &switches, httplib::Response &res)
    {
        // With a trickle, 1000 bytes follow each pause; without one, 64 KiB pieces go out as fast
        // as the client reads.
        const size_t piece = switches.trickleMs > 0 ? 1000 : 65536;
        const int pause = switches.trickleMs;
        res.status = 200;
        const auto provide = [this, piece, pause](size_t, httplib::DataSink &sink) {
            delay(pause);
            {
                // Returning false on stopping ends the transfer; without it the destructor's join
                // could wait on a body that goes on. A failed write, as when the client leaves,
                // ends it too.
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping)
                    return false;
            }
            const std::string data(piece, 'e');
            return sink.write(data.data(), data.size());
        };
        // An announced length is sent as Content-Length; without one the body is chunked. The
        // wrapper only adapts the provider to the other signature.
        if (switches.announcedLength > 0)
            res.set_content_provider(size_t(switches.announcedLength), "application/octet-stream",
                                     [provide](size_t offset, size_t, httplib::DataSink &sink) { return provide(offset, sink); });
        else
            res.set_chunked_content_provider("application/octet-stream", provide);
    }

    void serveFile(const Request &seen, httplib::Response &res)
    {
        // Checked first, so neither a GET handler nor a file can take over this address.
        if (seen.url.compare(QStringLiteral("www/wx/wx.asp"), Qt::CaseInsensitive) == 0) {
            serveWxPage(res);
            return;
        }
        File file;
        int rangedGet = 0;
        Handler getHandler;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The handler is copied out so that it can run without the mutex; it is empty when
            // none is set.
            getHandler = getHandlers.value(seen.url.toLower());
        }
        if (getHandler) {
            Reply reply;
            {
                std::lock_guard<std::mutex> lock(handlerMutex);
                reply = getHandler(seen);
            }
            // Only the status, the content type and the bytes or text of the reply count here;
            // there is no envelope, and the delay and the other switches are not applied.
            res.status = reply.status;
            res.set_content(reply.bytes.isEmpty() ? fakeStd(reply.text) : fakeStd(reply.bytes), fakeStd(reply.contentType));
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = files.find(seen.url.toLower());
            if (it == files.end()) {
                res.status = 404;
                res.set_content("not found", "text/plain");
                return;
            }
            // Counted on the stored file, not the copy, so the number carries over to later
            // requests. It is also this request's own position.
            if (seen.method == QStringLiteral("GET") && !seen.range.isEmpty())
                rangedGet = ++it->rangedGets;
            // Works on a copy from here on, so the body is sent without the lock even if the test
            // replaces the file.
            file = *it;
        }
        delay(file.switches.delayMs);
        // A HEAD answer has no body, so the provider serves only to announce the length.
        if (file.switches.announcedLength > 0 && seen.method == QStringLiteral("HEAD")) {
            res.status = 200;
            res.set_content_provider(size_t(file.switches.announcedLength), "application/octet-stream",
                                     [](size_t, size_t, httplib::DataSink &) { return false; });
            return;
        }
        // Comes before the range handling: an endless file ignores the Range header.
        if (file.switches.endless && seen.method == QStringLiteral("GET")) {
            serveEndless(file.switches, res);
            return;
        }
        const std::string content = fakeStd(file.content);
        // Sends the data without a Content-Length. Empty data goes straight to done(), since a
        // chunk of size zero would itself mark the end.
        const auto chunked = [&res](std::string data, int status) {
            res.status = status;
            res.set_chunked_content_provider("application/octet-stream",
                                             [data](size_t, httplib::DataSink &sink) {
                                                 if (!data.empty() && !sink.write(data.data(), data.size()))
                                                     return false;
                                                 sink.done();
                                                 return true;
                                             });
        };
        if (seen.method == QStringLiteral("HEAD") || seen.range.isEmpty()) {
            if (file.switches.noContentLength) {
                chunked(content, 200);
            } else if (file.switches.truncate && seen.method == QStringLiteral("GET")) {
                // A file of 1000 bytes announces 1000, sends 500 and breaks off. A HEAD request
                // falls to the branch below and sees the full length.
                const std::string half = content.substr(0, content.size() / 2);
                res.status = 200;
                res.set_content_provider(content.size(), "application/octet-stream",
                                         [half](size_t offset, size_t, httplib::DataSink &sink) {
                                             if (offset == 0)
                                                 sink.write(half.data(), half.size());
                                             return false;
                                         });
            } else {
                res.status = 200;
                res.set_content(content, file.contentType);
            }
            return;
        }
        // With failRange 2 the first ranged GET passes, the second gets 503 and a retry passes
        // again. The count is at least 1 here, so 0 fails none.
        if (rangedGet == file.switches.failRange) {
            res.status = 503;
            res.set_content("busy", "text/plain");
            return;
        }
        // With wholeFromRange 3 the first two ranges are served as asked, and from the third on
        // the whole file comes with status 200, as from a server that ignores ranges.
        if (file.switches.ignoreRange || (file.switches.wholeFromRange > 0 && rangedGet >= file.switches.wholeFromRange)) {
            chunked(content, 200);
            return;
        }
        // "bytes=a-b", inclusive, clipped to the file.
        const QByteArray spec = seen.range.mid(seen.range.indexOf('=') + 1);
        const qsizetype from = spec.left(spec.indexOf('-')).toLongLong();
        // For a file of 10 bytes, "bytes=8-15" gives 8 to 9 and the header "bytes 8-9/10";
        // "bytes=10-19" starts past the end and gets 416, as does any range of an empty file.
        const qsizetype to = qMin<qsizetype>(spec.mid(spec.indexOf('-') + 1).toLongLong(), file.content.size() - 1);
        if (from > to) {
            res.status = 416;
            return;
        }
        res.set_header("Content-Range", "bytes " + std::to_string(from) + '-' + std::to_string(to) + '/'
                                            + std::to_string(file.content.size()));
        // Both ends are inclusive, hence the + 1: 8 to 9 is two bytes.
        chunked(content.substr(size_t(from), size_t(to - from + 1)), 206);
    }
};

FakeService::FakeService(const QString &domain) : m_domain(domain), m_state(std::make_shared<State>())
{
    // The routes are stored in the server inside State, so they capture a plain pointer; a
    // shared_ptr would keep State alive through itself.
    State *state = m_state.get();
    state->domain = domain;
    // One request per connection, so no idle connection keeps a server thread busy.
    state->server.set_keep_alive_max_count(1);
    state->server.Post(".*", [state](const httplib::Request &req, httplib::Response &res) {
        state->answer(state->record(req), res);
    });
    // The library sends HEAD requests through the GET routes as well, which is why serveFile()
    // looks at the method.
    state->server.Get(".*", [state](const httplib::Request &req, httplib::Response &res) {
        state->serveFile(state->record(req), res);
    });
    // The system picks a free port. Binding here, before the thread starts, makes port() valid as
    // soon as the constructor returns.
    state->port = state->server.bind_to_any_port("127.0.0.1");
    if (state->port > 0) {
        state->thread = std::thread([state] { state->server.listen_after_bind(); });
        // stop() only reaches a server whose loop runs: wait for it (a moment at most).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!state->server.is_running() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }
}

FakeService::~FakeService()
{
    {
        // Set under the mutex so that a delay just about to wait cannot miss the notification.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->stopped.notify_all();
    // No thread was started if binding failed, so there is nothing to stop.
    if (m_state->thread.joinable()) {
        m_state->server.stop();
        m_state->thread.join();
    }
}

bool FakeService::listening() const
{
    return m_state->port > 0;
}

quint16 FakeService::port() const
{
    // A failed bind leaves -1, which is reported as 0.
    return quint16(qMax(0, m_state->port));
}

QHash<QString, quint16> FakeService::hostMap() const
{
    return hostMapFor(m_domain, port());
}

QHash<QString, quint16> FakeService::hostMapFor(const QString &domain, quint16 port)
{
    QHash<QString, quint16> map;
    for (const QString &word : kFakeHostWords)
        map.insert(word + QLatin1Char('.') + domain.toLower(), port);
    return map;
}

void FakeService::pointAt(AppContext &ctx) const
{
    ctx.ServiceDomain = m_domain;
    // The server speaks plain HTTP, so the scheme must not be https.
    ctx.ServiceScheme = QStringLiteral("http");
}

void FakeService::addAccount(const QString &user, const QString &password)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->accounts.insert(user, password);
}

void FakeService::script(const QString &url, const QList<Reply> &replies)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->scripts.insert(url.toLower(), replies);
    // A new list starts at its first reply. The handler is removed as well, because answer() would
    // prefer it to the list.
    m_state->scriptUses.remove(url.toLower());
    m_state->handlers.remove(url.toLower());
}

void FakeService::script(const QString &url, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // The mirror of the list form: the latest call for a URL decides how it is answered.
    m_state->scripts.remove(url.toLower());
    m_state->scriptUses.remove(url.toLower());
    m_state->handlers.insert(url.toLower(), std::move(handler));
}

void FakeService::getScript(const QString &url, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Takes precedence over a file of the same URL, which stays stored.
    m_state->getHandlers.insert(url.toLower(), std::move(handler));
}

void FakeService::addFile(const QString &url, const QByteArray &content, FileSwitches switches)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Replacing a file also sets its count of ranged requests back to 0.
    m_state->files.insert(url.toLower(), State::File{content, switches, 0});
}

void FakeService::addPage(const QString &url, const QString &html)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Encoded as UTF-8 to match the charset in the content type.
    m_state->files.insert(url.toLower(), State::File{html.toUtf8(), {}, 0, "text/html; charset=utf-8"});
}

void FakeService::setWxOutcome(const QString &body)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Takes effect at the page's next reload.
    m_state->wxOutcome = body;
}

QList<FakeService::Request> FakeService::log() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->requests;
}

QStringList FakeService::backupParts(const QString &user) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->backups.value(user);
}

QString FakeService::backupPartUrl(const QString &user, const QString &name)
{
    // The path keeps its case here; whoever uses it as a key in files lower-cases it.
    return QStringLiteral("s/uFiles/") + user + QStringLiteral("/DBFiles/") + name;
}

QList<FakeService::Request> FakeService::log(const QString &url) const
{
    QList<Request> matching;
    // log() takes the lock itself and returns a copy, so this method must not lock: the mutex is
    // not recursive.
    for (const Request &request : log())
        if (request.url.compare(url, Qt::CaseInsensitive) == 0)
            matching.append(request);
    return matching;
}
