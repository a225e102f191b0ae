/*
 * Builds the address of the binding page, cuts the body of a result page into items, and turns the
 * page's title changes into actions for the window. The logic keeps two things between calls, the
 * last result handled and the count of failed reads, so a repeated title event has no second
 * effect.
 */
#include "meetdb/wxbinding.h"

#include "core/appcontext.h"

#include <QRegularExpression>
#include <QUrl>

QString wxPageAddress(const AppContext &ctx, int wxOp, const QDateTime &localNow)
{
    // The account goes in as query text: a "&", "#" or "%" of a password must not cut it.
    const QString query = QString::number(wxOp) + QLatin1Char(',')
                        + QString::fromLatin1(QUrl::toPercentEncoding(ctx.OnlineUser)) + QLatin1Char(',')
                        + QString::fromLatin1(QUrl::toPercentEncoding(ctx.OnlinePwd));
    return ServiceAddress(ctx, QStringLiteral("www/wx/wx.asp?op=") + query + QStringLiteral("&r=")
                                   + QString::number(wxStampSeconds(localNow)));
}

qint64 wxStampSeconds(const QDateTime &localNow)
{
    // The origin takes the time specification of localNow, so both are read on the same clock: one
    // day and ten seconds after the origin gives 86,410.
    const QDateTime origin(QDate(2020, 8, 27), QTime(0, 0), localNow.timeSpec());
    return origin.secsTo(localNow);
}

QStringList wxResultItems(const QString &body)
{
    QString text = body;
    text.remove(QLatin1Char('\n'));
    if (text.isEmpty())
        return {};
    static const QRegularExpression breakTag(QStringLiteral("<br>"), QRegularExpression::CaseInsensitiveOption);
    return text.split(breakTag);
}

bool WxTitleLogic::wantsBody(const QString &title)
{
    return title != QStringLiteral("http:///");
}

WxTitleLogic::Action WxTitleLogic::titleChanged(const QString &title, const std::optional<QString> &body)
{
    if (!wantsBody(title))
        return Action::Nothing;
    if (!body) {
        // Failed reads are counted across titles, and a successful read does not reset the count;
        // the 30th closes the page and starts again at 0.
        if (++m_readErrors >= MaxReadErrors) {
            m_readErrors = 0;
            return Action::Close;
        }
        return Action::Reload;
    }
    if (title.contains(QStringLiteral("/wx.asp")) || title == QStringLiteral("Wx_App")) {
        // Forgetting the last result here lets the same outcome count again after a new QR page.
        m_lastResult.clear();
        return body->contains(QStringLiteral("Wx_UNID")) ? Action::ShowQr : Action::Nothing;
    }
    if (title != QStringLiteral("Wx_UNID")) {
        m_lastResult.clear();
        return Action::Nothing;
    }
    // The title event comes again for a page already handled: only the first one counts.
    if (*body == m_lastResult)
        return Action::Nothing;
    m_lastResult = *body;
    const QStringList items = wxResultItems(*body);
    if (items.isEmpty())
        return Action::Close;
    // "UNID=" and exactly three more characters; a longer or shorter first item falls through to
    // Close.
    static const QRegularExpression bound(QStringLiteral("^UNID=.{3}$"));
    if (items.first() == QStringLiteral("NoUser"))
        return Action::NoUser;
    if (bound.match(items.first()).hasMatch())
        return Action::Bound;
    return Action::Close;
}
