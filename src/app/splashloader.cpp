/*
 * Takes the program from its start to its first window. onLoad() stores the sealed master path and
 * has the meet session made; runLoader() tests the machine, stops at the first failing step, and
 * otherwise goes on to recovery and the update check. chooseFirstWindow() reads SoftUpdated, which
 * that check may set, so it belongs after runLoader(), and openFirstWindow() acts on its answer.
 * Windows and services are reached through hooks, while the context carries the shared paths and
 * flags.
 */
#include "app/splashloader.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/compress.h"
#include "core/fileutil.h"
#include "meetdb/meetdb.h"
#include "meetdb/archives.h"
#include "platform/drives.h"
#include "core/sealed.h"
#include "core/msgbox.h"
#include "platform/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Pictures the windows draw from the program's resources; a missing image plugin shows here.
const char *const kResourcePictures[] = {":/icons/app.svg", ":/msgbox/2001.svg", ":/msgbox/2002.svg",
                                         ":/msgbox/2003.svg", ":/msgbox/2004.svg", ":/splash/F14.svg"};

QString resourcesTest()
{
    QStringList bad;
    for (const char *name : kResourcePictures) {
        QImageReader reader(QString::fromLatin1(name));
        // Decoding the picture, not just finding it, is what shows a missing image plugin. The
        // loop goes on after a failure so that the message lists each bad picture.
        if (reader.read().isNull())
            bad << QStringLiteral("%1: %2").arg(QString::fromLatin1(name), reader.errorString());
    }
    return bad.join(QLatin1Char('\n'));
}

QString sqliteTest()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return QStringLiteral("QSQLITE driver not available");
    const QString name = QStringLiteral("splash-selftest");
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // A database in memory needs no file, so folder rights cannot make this test fail.
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open()) {
            why = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT sqlite_version()")) || !q.next())
                why = q.lastError().text();
        }
    }
    // Qt wants no connection object or query in use when a connection is removed. The block above
    // ends both first, and why is declared outside it to survive.
    QSqlDatabase::removeDatabase(name);
    return why;
}

QString codePageTest()
{
    return cp936Works() ? QString() : QStringLiteral("iconv cannot convert code page 936 (GBK)");
}

} // namespace

SplashLoader::SplashLoader(AppContext &ctx, SettingsStore &settings, FirstWindowHooks hooks)
    : m_ctx(ctx), m_settings(settings), m_hooks(std::move(hooks))
{
    // The order fixes the step numbers users see: pictures 1, SQLite 2, code page 3, and the
    // converter 4 when present.
    m_checks = {
        {QStringLiteral("软件资源（图片）"), resourcesTest},
        {QStringLiteral("SQLite 数据库驱动"), sqliteTest},
        {QStringLiteral("中文编码（代码页 936）"), codePageTest},
    };
    // Tests m_hooks because the parameter was moved from above. A converter hook has to be set
    // before construction to be checked.
    if (m_hooks.deployConverter)
        m_checks.append({QStringLiteral("文档转换程序"), m_hooks.deployConverter});
}

QList<ComponentCheck> SplashLoader::componentChecks() const
{
    return m_checks;
}

bool SplashLoader::onLoad()
{
    // The session finds its master through this value, so it is written at every start.
    const bool stored = m_settings.SaveAppSetting(RegConnName, SealStr(RegConnPrefix + m_ctx.MasterDbFile));
    // A failed store is only logged here; the meet session is still made, and the caller learns of
    // the failure from the result.
    if (!stored)
        qWarning("could not store RegConn in %s", qPrintable(m_settings.path()));
    if (m_hooks.createMeetDb)
        m_hooks.createMeetDb();
    return stored;
}

QString SplashLoader::compressionSelfTest() const
{
    const QString text = m_ctx.TempPath + QStringLiteral("/~.txt");
    const QString packed = m_ctx.TempPath + QStringLiteral("/~soft.tmp");
    if (!KillFile(text))
        return QStringLiteral("cannot delete %1").arg(text);
    {
        QFile f(text);
        const QByteArray line = QFile::encodeName(text) + "\r\n";
        if (!f.open(QIODevice::WriteOnly) || f.write(line) != line.size())
            return QStringLiteral("cannot write %1: %2").arg(text, f.errorString());
    }
    // The block above has closed the file, so its line is flushed before the compressor reads it.
    const int result = CompressFile(packed, text, 6);
    // Both scratch files go whatever the result was; failing to delete them is logged but does not
    // fail the test.
    if (!KillFile(text))
        qWarning("could not delete %s", qPrintable(text));
    if (!KillFile(packed))
        qWarning("could not delete %s", qPrintable(packed));
    return result == CompOk ? QString() : QStringLiteral("CompressFile: %1").arg(result);
}

std::optional<LoaderFailure> SplashLoader::runLoader()
{
    m_loaderRunning = true;
    const QString compression = compressionSelfTest();
    if (!compression.isEmpty()) {
        m_loaderRunning = false;
        return LoaderFailure{0, {QStringLiteral("压缩功能：") + compression}};
    }
    for (int i = 0; i < m_checks.size(); ++i) {
        // An entry without a test function counts as passed.
        const QString why = m_checks[i].test ? m_checks[i].test() : QString();
        if (!why.isEmpty()) {
            m_loaderRunning = false;
            return LoaderFailure{i + 1, {m_checks[i].name + QStringLiteral("：") + why}};
        }
    }
    // Cleared before the recovery, so loaderRunning() covers the tests only. The early returns
    // above clear it too.
    m_loaderRunning = false;
    // Runs only after every check has passed. The returned value is not used here; a message for
    // the user stays in m_recoveryNote.
    recoverLeftSession();
    if (m_hooks.startUpdateCheck)
        m_hooks.startUpdateCheck(1);
    return std::nullopt;
}

Recovery SplashLoader::recoverLeftSession()
{
    return RecoverLeftSession(m_ctx, {m_hooks.admitLeftMeet, m_hooks.saveLeftSession, m_hooks.archiveMaster}, &m_recoveryNote);
}

bool isInsideAnyFolder(const QString &path, const QStringList &folders)
{
    // The closing slash keeps "/media/usb2" from counting as inside "/media/usb", while the folder
    // itself still counts as inside.
    const QString p = QDir::cleanPath(path) + QLatin1Char('/');
    for (const QString &folder : folders) {
        // An empty entry would become "/" below and match every absolute path.
        if (folder.isEmpty())
            continue;
        QString f = QDir::cleanPath(folder);
        // The root already ends in a slash; a second one would give "//", which "/home/x/" does
        // not start with.
        if (!f.endsWith(QLatin1Char('/')))
            f += QLatin1Char('/');
        if (p.startsWith(f))
            return true;
    }
    return false;
}

bool SplashLoader::updateTookOver() const
{
    return m_ctx.SoftUpdated;
}

FirstWindow SplashLoader::chooseFirstWindow()
{
    // Returns before the drives are listed, so OnFixedDrive keeps its earlier value.
    if (updateTookOver())
        return FirstWindow::None;
    // Without the hook the list is empty, and the program counts as being on a fixed drive.
    const QStringList drives = m_hooks.listUsbDrives ? m_hooks.listUsbDrives() : QStringList();
    m_ctx.OnFixedDrive = !isInsideAnyFolder(m_ctx.AppPath, drives);
    // The removable drive is decided first, so a missing master there does not lead to the
    // migration window.
    if (!m_ctx.OnFixedDrive)
        return m_hooks.showSync ? FirstWindow::Sync : FirstWindow::Login;
    if (!QFileInfo(m_ctx.MasterDbFile).isFile() && m_hooks.showMigration)
        return FirstWindow::Migration;
    return FirstWindow::Login;
}

void SplashLoader::openFirstWindow(FirstWindow window)
{
    // The migration and synchronisation hooks are called untested, because chooseFirstWindow()
    // names those windows only when their hooks are set. Calling an empty std::function throws, so
    // a value from elsewhere must keep that rule.
    switch (window) {
    case FirstWindow::None:
        return;
    case FirstWindow::Migration:
        m_hooks.showMigration();
        return;
    case FirstWindow::Sync:
        m_hooks.showSync(QStringLiteral("Move"));
        return;
    case FirstWindow::Login:
        if (m_hooks.showLogin)
            m_hooks.showLogin();
        return;
    }
}

// Call this before building SplashLoader, which keeps its own copy of the hooks. The converter,
// update check and window hooks are left as they were.
void useProgramServices(FirstWindowHooks &hooks, AppContext &ctx, SettingsStore &settings, MeetValues &values)
{
    // The session is made when onLoad() calls this, not here. The lambda holds references, so ctx
    // and settings must live as long as the hook too.
    hooks.createMeetDb = [&ctx, &settings, &values] { ctx.TheMeetDb = std::make_shared<MeetDb>(ctx, settings, values); };
    const LeftSessionServices recovery = programLeftSessionServices(ctx, settings);
    hooks.admitLeftMeet = recovery.admit;
    hooks.saveLeftSession = recovery.saveLeftSession;
    hooks.archiveMaster = recovery.archiveMaster;
    hooks.listUsbDrives = [] { return Drives().ListUsbDrives(); };
}

QString loaderFailureTitle(const LoaderFailure &failure)
{
    // A failed SQLite check, second in the default list, gives step 2 and a title ending in "-2".
    return QStringLiteral("需安装补丁-") + QString::number(failure.step);
}

QString loaderFailureText(const LoaderFailure &failure)
{
    QStringList lines{QStringLiteral("软件运行所需的组件不能正常工作，软件不能启动！")};
    lines << failure.failures;
    lines << QStringLiteral("请重新安装软件（运行软件文件夹中的安装命令）后，再运行软件。");
    return msgLines(lines);
}
