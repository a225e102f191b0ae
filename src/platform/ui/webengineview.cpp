// The only source that includes the web engine: its headers are heavy.
#include "platform/ui/webpage.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// A page that keeps every dialog of its scripts closed and their messages unlogged (the
// address it shows carries the member account), and that stays on the site it was opened on:
// another site's page would reach the window's logic through its title.
class SilentEnginePage : public QWebEnginePage {
public:
    SilentEnginePage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
    {
        QWebEngineSettings *s = settings();
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    }

    // The scheme, host and port that the page and its frames may show.
    void allowOnly(const QUrl &address) { m_allowed = address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo); }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // A frame of the page may start empty; everything else comes from the site itself.
        if (!isMainFrame && (url == QUrl(QStringLiteral("about:blank")) || url == QUrl(QStringLiteral("about:srcdoc"))))
            return true;
        return m_allowed.isValid() && !m_allowed.isEmpty() && url.scheme() == m_allowed.scheme()
            && url.host().compare(m_allowed.host(), Qt::CaseInsensitive) == 0
            && url.port(defaultPort(url.scheme())) == m_allowed.port(defaultPort(m_allowed.scheme()));
    }
    // No pop-ups, no new tabs: window.open gives nothing.
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}

private:
    static int defaultPort(const QString &scheme) { return scheme == QStringLiteral("https") ? 443 : 80; }

    QUrl m_allowed;
};

class EngineWebPage : public WebPage {
public:
    explicit EngineWebPage(QWidget *parent) : WebPage(parent)
    {
        // A profile without a storage name is off the record: its cache, cookies and
        // visited links live in memory and go with it.
        m_profile = new QWebEngineProfile(this);
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        m_view = new QWebEngineView(parent);
        m_page = new SilentEnginePage(m_profile, m_view);
        m_view->setPage(m_page);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        connect(m_page, &QWebEnginePage::titleChanged, this, &WebPage::titleChanged);
        connect(m_page, &QWebEnginePage::loadStarted, this, [this] { m_loading = true; });
        connect(m_page, &QWebEnginePage::loadFinished, this, [this] {
            m_loading = false;
            const QList<std::function<void(std::optional<QString>)>> waiting = std::exchange(m_waitingReads, {});
            for (const auto &done : waiting)
                readNow(done);
        });
    }
    ~EngineWebPage() override
    {
        // The page must go before its profile.
        delete m_view.data();
    }

    QWidget *view() const override { return m_view; }
    void open(const QString &address) override
    {
        if (!m_view || !m_page)
            return;
        const QUrl url(address);
        m_page->allowOnly(url);
        m_view->setUrl(url);
    }
    void readBody(std::function<void(std::optional<QString>)> done) override
    {
        // The title is known once the head is parsed, long before the body: a read waits for
        // the end of the load it falls into.
        if (m_loading)
            m_waitingReads.append(std::move(done));
        else
            readNow(std::move(done));
    }

private:
    void readNow(std::function<void(std::optional<QString>)> done)
    {
        if (!m_page) {
            done(std::nullopt);
            return;
        }
        // In a world of its own, so that the page's scripts cannot change what is read.
        m_page->runJavaScript(QStringLiteral("document.body ? document.body.innerHTML : null"),
                              QWebEngineScript::ApplicationWorld,
                              [done = std::move(done)](const QVariant &result) {
                                  if (result.typeId() == QMetaType::QString)
                                      done(result.toString());
                                  else
                                      done(std::nullopt);
                              });
    }

    QWebEngineProfile *m_profile = nullptr;
    QPointer<QWebEngineView> m_view;
    QPointer<SilentEnginePage> m_page;
    bool m_loading = false;
    QList<std::function<void(std::optional<QString>)>> m_waitingReads;
};

} // namespace

WebPage *createWebEnginePage(QWidget *parent)
{
    return new EngineWebPage(parent);
}
