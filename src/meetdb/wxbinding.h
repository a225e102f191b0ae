// The binding of the member account to a WeChat user, main or secondary, through the
// service's WeChat page. The page shows a QR code; once the user has scanned it and agreed on
// the phone, the page's title turns to "Wx_UNID" and its body carries the outcome. Nothing of
// it is stored here: the service holds the binding.
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

struct AppContext;

// The page for binding the member account (wxOp 1 main, 2 secondary). The service's format
// puts the account and its password into the query: the address goes only over the configured
// scheme, is never logged or shown, and the page's profile keeps no history. Empty while the
// service domain is not set.
QString wxPageAddress(const AppContext &ctx, int wxOp, const QDateTime &localNow);
// The address's cache breaker: seconds from 2020-08-27 00:00:00 to localNow, local time.
qint64 wxStampSeconds(const QDateTime &localNow);
// The items of a result page's body: line feeds removed, split at "<br>" of either case; an
// empty body has none.
QStringList wxResultItems(const QString &body);

// Follows the page through its title changes: what the window does for each.
class WxTitleLogic {
public:
    enum class Action {
        Nothing,    // keep waiting
        ShowQr,     // the QR page is up: show it
        NoUser,     // wrong account or password: say so and close
        Bound,      // bound: say so and show the official account
        Close,      // any other outcome: close without a word
        Reload,     // the page could not be read: let events run, then open it again
    };
    static constexpr int MaxReadErrors = 30;

    // Whether a title needs the page's body at all ("http:///" is the blank page).
    static bool wantsBody(const QString &title);
    // The step for a title once its body was read (nothing: the read failed).
    Action titleChanged(const QString &title, const std::optional<QString> &body);

    int readErrors() const { return m_readErrors; }

private:
    QString m_lastResult;
    int m_readErrors = 0;
};
