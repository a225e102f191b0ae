/*
 * Turns a markup file into a finished document by running an external converter program, then
 * opens or prints the result on request. ConvertXmlDoc is the main path: it checks the folder and
 * the markup, waits in RunWait, moves the converter's output over the target and calls the open or
 * print hook. Failures go through the message object, and a failed conversion also redirects the
 * shared context's CachePath, so it affects later exports. The free functions supply message
 * texts, lock-file checks, help addresses and a start-up test of the converter.
 */
#include "documents/docbridge.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

// The $0$, $1$ and $2$ marks stand for the arguments callers pass as one string joined by "|", in
// that order. An unknown entry gives an empty string.
QString bridgeMessageText(int entry)
{
    switch (entry) {
    case MsgTargetReplaced:
        return QStringLiteral("文件已存在，将被新生成的文件替换：|$0$");
    case MsgTargetHeld:
        return QStringLiteral("无法替换文件：|$0$||该文件可能正被办公软件打开，或没有删除它的权限。|请关闭该文件后再试。");
    case MsgConvertFailed:
        return QStringLiteral("文件生成失败：|$0$||原因：$1$|$2$");
    case MsgConvertSlow:
        return QStringLiteral("【$0$】已生成，用时 $1$$2$ 秒。");
    default:
        return {};
    }
}

bool reportsConversionTime(const QString &kind)
{
    static const QStringList kinds = {QStringLiteral("秩序册"), QStringLiteral("成绩册"), QStringLiteral("日程表"),
                                      QStringLiteral("纪录表"), QStringLiteral("X")};
    return kinds.contains(kind) || kind.endsWith(QStringLiteral("手计时卡"));
}

// The minutes part carries its own unit and trailing space, so it can vanish from the message: 75
// seconds give "1 分 " and "15", 45 seconds give an empty string and "45".
std::pair<QString, QString> conversionTimeText(qint64 seconds)
{
    const qint64 minutes = seconds / 60;
    return {minutes > 0 ? QString::number(minutes) + QStringLiteral(" 分 ") : QString(), QString::number(seconds % 60)};
}

QUrl webHelpPage(const AppContext &ctx, const QString &topic)
{
    QUrl url(ServiceAddress(ctx, QStringLiteral("www/help/H.asp")));
    url.setQuery(QStringLiteral("r=") + topic);
    return url;
}

// True means only that a program was started with the print option. The process is detached, so a
// later printing failure is not seen here.
bool printWithOfficeProgram(const QString &path)
{
    for (const QString &name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty() && QProcess::startDetached(program, {QStringLiteral("-p"), path}))
            return true;
    }
    return false;
}

// Detects an open document by the lock files beside it, without touching the document. For
// "report.docx" it looks for ".~lock.report.docx#", "~$report.docx" and "~$port.docx", the last
// because Word replaces the first two characters of longer names.
bool heldByOfficeProgram(const QString &path)
{
    const QFileInfo info(path);
    const QString dir = info.absolutePath() + QLatin1Char('/');
    const QString name = info.fileName();
    // LibreOffice's lock file, and the owner files of the Windows office programs.
    return QFileInfo::exists(dir + QStringLiteral(".~lock.") + name + QLatin1Char('#'))
        || QFileInfo::exists(dir + QStringLiteral("~$") + name)
        || (name.size() > 2 && QFileInfo::exists(dir + QStringLiteral("~$") + name.mid(2)));
}

// Hooks may be left empty: each one is tested before it is called.
DocBridge::DocBridge(AppContext &ctx, BridgeMessages &messages, BridgeHooks hooks)
    : m_ctx(ctx), m_messages(messages), m_hooks(std::move(hooks))
{
}

QString DocBridge::converterPath() const
{
    return m_converter.isEmpty() ? converterProgramPath(m_ctx) : m_converter;
}

QDateTime DocBridge::now() const
{
    return m_hooks.now ? m_hooks.now() : QDateTime::currentDateTime();
}

// Clears the way for a new file: 0 when the path is free, -1 when the old file is still there. A
// zero notify silences only the replacement notice, not the message about a held file.
int DocBridge::PrepDocFile(const QString &target, int notify)
{
    // exists() follows links, so a link whose destination is gone needs the second test to be
    // noticed and removed.
    const QFileInfo info(target);
    if (!info.exists() && !info.isSymLink())
        return 0;
    if (notify != 0)
        m_messages.show(MsgTargetReplaced, target, true);
    // Never close another program's window: a file an office program holds stays as it is.
    if (info.isDir() || heldByOfficeProgram(target) || !QFile::remove(target) || QFileInfo::exists(target)) {
        m_messages.show(MsgTargetHeld, target, true);
        return -1;
    }
    return 0;
}

// Started stays unset when the program could not be launched, which the caller reports differently
// from a bad exit code. A crash is turned into exit code -1, so it can't pass for success.
ConverterRun DocBridge::RunWait(const QStringList &args) const
{
    ConverterRun run;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(converterPath(), args);
    if (!process.waitForStarted(-1))
        return run;
    run.started = true;
    // The one blocking wait of the program: the converter's time is unbounded.
    process.waitForFinished(-1);
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.reason = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return run;
}

void DocBridge::failed(const QString &target, const QString &cause, const QString &detail)
{
    // "|" separates the message arguments, so one inside the converter's error text would cut the
    // reason short.
    QString flat = detail;
    flat.replace(QLatin1Char('|'), QLatin1Char('/'));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_messages.show(MsgConvertFailed, target + QLatin1Char('|') + cause + QLatin1Char('|') + flat, false);
    // Later markup files go to the program folder's DAT, where the user can find them.
    m_ctx.CachePath = m_ctx.AppPath + QStringLiteral("/DAT/");
}

// Returns -1 on success and 0 on failure, the reverse of what PrepDocFile's 0 means. The markup
// file is used up: each path out tries to delete it, so a caller can't retry with the same file.
int DocBridge::ConvertXmlDoc(const QString &kind, const QString &markup, QString target, QString templ, int action)
{
    if (!target.isEmpty()) {
        const QString folder = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(folder)) {
            failed(target, QStringLiteral("dir"), folder);
            QFile::remove(markup);
            return 0;
        }
    }
    const QFileInfo markupInfo(markup);
    if (!markupInfo.isFile() || markupInfo.size() == 0) {
        failed(target, QStringLiteral("x"), QString());
        QFile::remove(markup);
        return 0;
    }
    if (target.isEmpty()) {
        // The name depends only on the kind, so a second export of that kind replaces the first
        // one's temporary document.
        target = m_ctx.TempPath + QLatin1Char('/') + kind + QStringLiteral(".DOCX");
        if (PrepDocFile(target, 0) != 0) {
            QFile::remove(markup);
            return 0;
        }
    }
    if (templ.isEmpty())
        templ = m_ctx.AppPath + QStringLiteral("/DAT/J000.DAT");
    // The converter writes beside the target, so an existing document survives a failed run and
    // the final rename stays within one folder. A leftover output is deleted first, otherwise the
    // existence check after the run could accept an old result.
    const QString output = target + QStringLiteral(".DAT");
    QFile::remove(output);

    if (m_hooks.busy)
        m_hooks.busy(true);
    const ConverterRun run = RunWait({markup, templ, output});
    if (m_hooks.afterConversion)
        m_hooks.afterConversion();
    if (!QFile::remove(markup) && QFileInfo::exists(markup))
        qWarning("could not delete the markup file %s", qPrintable(markup));
    // Busy is switched off before any result is examined, so no return below can leave it on and
    // message boxes appear in the normal state.
    if (m_hooks.busy)
        m_hooks.busy(false);

    if (!run.started) {
        failed(target, QStringLiteral("x2d"), converterPath());
        return 0;
    }
    if (run.exitCode != 0) {
        QFile::remove(output);
        failed(target, QStringLiteral("ErrNo:") + QString::number(run.exitCode), run.reason);
        return 0;
    }
    if (!QFileInfo::exists(output)) {
        failed(target, QStringLiteral("dat"), run.reason);
        return 0;
    }
    if (reportsConversionTime(kind) && ExportStart.isValid()) {
        const qint64 seconds = ExportStart.secsTo(now());
        // Whole seconds are compared: 12 stays silent, 13 is reported.
        if (seconds > 12) {
            const auto [minutes, rest] = conversionTimeText(seconds);
            m_messages.show(MsgConvertSlow, kind + QLatin1Char('|') + minutes + QLatin1Char('|') + rest, false);
        }
    }
    // QFile::rename does not overwrite, so the old document has to go first.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        QFile::remove(output);
        m_messages.show(MsgTargetHeld, target, false);
        return 0;
    }
    if (!QFile::rename(output, target)) {
        QFile::remove(output);
        m_messages.show(MsgTargetHeld, target, false);
        return 0;
    }
    // The document exists by now, so a failed open or print shows a message but the result remains
    // -1.
    if (action == 1) {
        if (!m_hooks.open || !m_hooks.open(target))
            OpenFailMsg(target);
    } else if (action == 2) {
        if (!m_hooks.print || !m_hooks.print(target))
            OpenFailMsg(target);
    }
    return -1;
}

void DocBridge::OpenFailMsg(const QString &path)
{
    if (QFileInfo::exists(path)) {
        // The installation help is a page of the online service; without one the box says only
        // what to install.
        QString text = QStringLiteral("无法打开或打印生成的文件：\r\n\r\n") + path
                       + QStringLiteral("\r\n\r\n请确保电脑已安装能打开 Word、Excel 文件的办公软件之一：\r\n\r\n"
                                        "    LibreOffice 7 或更高版本；\r\n\r\n"
                                        "    WPS Office 或 Microsoft Office。");
        if (!m_ctx.ServiceDomain.isEmpty())
            text += QStringLiteral("\r\n\r\n马上打开办公软件的安装说明网页。");
        MsgBoxEx(text, 16, QStringLiteral("提示"));
        if (m_hooks.openHelpPage && !m_ctx.ServiceDomain.isEmpty())
            m_hooks.openHelpPage(webHelpPage(m_ctx, QStringLiteral("wps")));
    } else {
        MsgBoxEx(QStringLiteral("Word文件生成错误！\r\n\r\n请联系微信"), 17, QStringLiteral("错误"));
    }
}

QString converterProgramPath(const AppContext &ctx)
{
    return ctx.AppPath + QLatin1Char('/') + ConverterFileName;
}

// An empty string means the program passed. Run without arguments, it must exit normally with code
// 2; any other ending, 0 included, is reported.
QString checkConverterProgram(const QString &program)
{
    const QFileInfo info(program);
    if (!info.isFile())
        return QStringLiteral("%1 is missing").arg(program);
    if (!info.isExecutable())
        return QStringLiteral("%1 is not executable").arg(program);
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return QStringLiteral("%1 does not start: %2").arg(program, process.errorString());
    if (!process.waitForFinished(10000)) {
        process.kill();
        // Gives the killed process a moment to end before the QProcess object is destroyed.
        process.waitForFinished(1000);
        return QStringLiteral("%1 does not answer").arg(program);
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 2)
        return QStringLiteral("%1 answered with code %2").arg(program).arg(process.exitCode());
    return {};
}
