// An embedded web page: a window shows a page of the online services in a frame of its own
// and follows the page through its title. The desktop's web engine stands behind it in the
// program; tests hand windows a page of their own that needs no browser.
//
// The page is always silent: script errors, alerts and prompts of the page never open a
// dialog.
#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

class WebPage : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The widget that shows the page; the window places and sizes it.
    virtual QWidget *view() const = 0;
    // Opens an address, also the one open now (the page is then loaded again). The address
    // may carry an account: it is never written anywhere. From then on the page and its frames
    // go nowhere but the address's scheme, host and port, and open no windows.
    virtual void open(const QString &address) = 0;
    // Reads the markup of the page's body and hands it to done, later or at once; nothing when
    // the page has no body to read (not loaded, or gone).
    virtual void readBody(std::function<void(std::optional<QString> body)> done) = 0;

signals:
    void titleChanged(const QString &title);
};

// Makes the page of a window; the view becomes a child of parent.
using WebPageFactory = std::function<WebPage *(QWidget *parent)>;

// The desktop's web engine in an off-the-record profile: no history, cache or cookies on disk,
// no access to local files.
WebPage *createWebEnginePage(QWidget *parent);
