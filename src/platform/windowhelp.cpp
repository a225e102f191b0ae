/*
 * Finds a window's help files on disk and fills the text of a deferred message from its
 * parameters.
 */
#include "platform/windowhelp.h"
#include <QFileInfo>

HelpFiles findHelpFiles(const AppContext &ctx, const QString &videoName, const QString &helpName)
{
    HelpFiles files;
    const QString folder = ctx.AppPath + QStringLiteral("/Help/");
    if (!videoName.isEmpty() && QFileInfo(folder + videoName + QStringLiteral(".mp4")).isFile())
        files.video = folder + videoName;
    if (!helpName.isEmpty() && QFileInfo(folder + helpName + QStringLiteral(".htm")).isFile())
        files.page = folder + helpName + QStringLiteral(".htm");
    return files;
}

QString fillDeferredMessage(const QString &entryText, const QString &params)
{
    const QStringList parts = params.isEmpty() ? QStringList() : params.split(QLatin1Char('|'));
    if (entryText.isEmpty())
        return parts.join(QStringLiteral("\r\n"));
    QString text = entryText;
    // Line breaks go in first, then the parameters, counted from 0: "Heat $0$|Lane $1$" with "3|5"
    // gives "Heat 3" and "Lane 5" on two lines. A placeholder without a parameter stays as it is.
    text.replace(QLatin1Char('|'), QStringLiteral("\r\n"));
    for (int i = 0; i < parts.size(); ++i)
        text.replace(QStringLiteral("$%1$").arg(i), parts[i]);
    return text;
}
