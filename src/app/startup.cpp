#include "app/startup.h"

#include "core/aes.h"
#include "core/codepage.h"
#include "meetdb/interruptedsave.h"
#include "core/md5.h"
#include "core/fileutil.h"
#include "core/startuptidy.h"
#include "core/msgbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

QString withSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

bool isInside(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString p = withSlash(QDir::cleanPath(path)).toUpper();
    const QString f = withSlash(QDir::cleanPath(folder)).toUpper();
    return p.startsWith(f);
}

// The folders whose absence tells of a damaged upgrade.
const char *const kTestedFolders[] = {"DAT", "GamesBackUp", "Help", "手工表格、常用文件"};
// The working folders, created in this order.
const char *const kWorkingFolders[] = {"GamesBackUp", "Temp", "秩序册", "成绩册", "秩序册用文件", "导出的文件"};

// Files and folders the program writes, deletes or empties: none of them may be a link, or the
// program would work on whatever the link points to.
QStringList workingEntries(const AppContext &ctx)
{
    QStringList entries;
    for (const char *sub : kWorkingFolders)
        entries << ctx.AppPath + QLatin1Char('/') + QString::fromUtf8(sub);
    entries << ctx.MasterDbFile << ctx.MasterDbFile + QLatin1Char('1') << ctx.OpenFlagFile;
    return entries;
}

// Writes and removes a scratch file in the folder; "" when that worked, else why not.
QString folderWriteProblem(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("不是文件夹或不能创建");
    QFile probe(folder + QStringLiteral("/~start.~DAT"));
    // A probe left by a crashed start (or a link of that name) goes first, as itself.
    if ((probe.exists() || isSymLinkPath(probe.fileName())) && !probe.remove())
        return probe.errorString();
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly) || probe.write("abc\r\n") != 5) {
        const QString why = probe.errorString();
        probe.remove();
        return why;
    }
    probe.close();
    if (!probe.remove())
        return probe.errorString();
    return {};
}

void refuseUnwritableFolder(const QString &folder, const QString &why)
{
    MsgBoxEx(msgLines({QStringLiteral("软件文件夹不能写入："), folder, QStringLiteral("原因：") + why,
                       QStringLiteral("请把软件文件夹放到当前用户可以写入的位置（或取得写入权限）后，再运行软件。")}),
             MsgCritical, QStringLiteral("提示"));
}

} // namespace

StartEnvironment StartEnvironment::fromSystem(const QString &appPath)
{
    StartEnvironment env;
    env.appPath = appPath;
    env.cacheFolder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    env.desktopFolder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    env.systemTemp = QDir::tempPath();
    env.envTemp = qEnvironmentVariable("TEMP");
    env.envTmp = qEnvironmentVariable("TMP");
    env.now = QDateTime::currentDateTime();
    env.codePageWorks = cp936Works();
    return env;
}

QString hiddenCacheFolderName()
{
    return QStringLiteral(". z z z");
}

QString MakeHiddenCacheDir(const QString &path, bool withSubFolder)
{
    if (path.isEmpty())
        return {};
    QString folder = path;
    if (folder.size() > 1 && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Writing test: append a line to a scratch file and remove it again.
    const QString probe = folder + QStringLiteral("~tmp.~DAT");
    {
        QFile f(probe);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write("abc\r\n") != 5)
            return {};
    }
    if (!QFile::remove(probe))
        return {};
    if (!withSubFolder)
        return folder;
    const QString hidden = folder + hiddenCacheFolderName();
    if (!QDir().mkpath(hidden))
        return {};
    return hidden + QLatin1Char('/');
}

QString chooseCachePath(const StartEnvironment &env, const QString &appPath)
{
    QString cache;
    if (!env.cacheFolder.isEmpty()) {
        cache = MakeHiddenCacheDir(env.cacheFolder, true);
        if (!cache.isEmpty())
            cache = withSlash(cache);
    }
    if (cache.isEmpty()) {
        const QString fallback = !env.envTemp.isEmpty() ? env.envTemp : env.envTmp;
        if (!fallback.isEmpty())
            cache = MakeHiddenCacheDir(fallback, false);
    }
    if (cache.isEmpty())
        cache = appPath + QStringLiteral("/DAT/");
    return cache;
}

StartUp::StartUp(StartEnvironment env) : m_env(std::move(env)) {}

StartUp::~StartUp() = default;

bool StartUp::isSecondInstance(const QString &appPath)
{
    // A lock in the program folder; a lock left by a crashed run names a dead process and
    // counts as stale, so it never blocks the next start.
    m_instanceLock = std::make_unique<QLockFile>(appPath + QStringLiteral("/.instance.lock"));
    m_instanceLock->setStaleLockTime(0);
    if (m_instanceLock->tryLock(0))
        return false;
    if (m_instanceLock->error() == QLockFile::LockFailedError)
        return true;
    return false;   // a folder we cannot lock in is judged by the other checks
}

bool StartUp::run(AppContext &ctx)
{
    const QString title = QStringLiteral("提示");

    // 1. Chinese texts must convert to and from code page 936 (the file formats need it).
    if (!m_env.codePageWorks) {
        MsgBoxEx(msgLines({QStringLiteral("本机不能转换中文编码（GBK，代码页 936），软件不能正常运行！"),
                           QStringLiteral("请安装系统的中文编码支持后，再重新运行软件。")}),
                 MsgInformation, QStringLiteral("格式、系统区域设置"));
        return false;
    }

    // 3. Title and program folder.
    QString appPath = QDir::cleanPath(m_env.appPath);
    ctx.setAppPath(appPath);
    appPath = ctx.AppPath;

    // 2. One running copy per program folder.
    if (isSecondInstance(appPath)) {
        MsgBoxEx(msgLines({QStringLiteral("软件已运行！"), QStringLiteral("若软件确未运行，请重新启动电脑试试！")}),
                 MsgInformation, title);
        return false;
    }

    // 4. Inside a temporary folder, where archive viewers unpack and whose files may go at
    // any time: the box names the folder found.
    static const QRegularExpression viewerTemp(QStringLiteral("/LOCAL[^/]*/TEMP/"));
    QString tempFolder;
    if (isInside(appPath, m_env.systemTemp))
        tempFolder = QDir::cleanPath(m_env.systemTemp);
    else if (const auto m = viewerTemp.match(withSlash(appPath).toUpper()); m.hasMatch())
        tempFolder = withSlash(appPath).left(m.capturedEnd() - 1);
    if (!tempFolder.isEmpty()) {
        MsgBoxEx(msgLines({QStringLiteral("软件不能在系统的临时文件夹里运行！"),
                           QStringLiteral("软件文件夹在临时文件夹 ") + QDir::toNativeSeparators(tempFolder)
                               + QStringLiteral(" 里面：压缩包查看器把文件解压到这里，其中的文件随时可能被清除。"),
                           QStringLiteral("请把软件文件夹整个移出系统的临时文件夹（例如移到主文件夹下）再运行。")}),
                 MsgCritical, title);
        return false;
    }

    // 5. The root folder.
    if (appPath == QStringLiteral("/") || appPath.isEmpty()) {
        MsgBoxEx(msgLines({QStringLiteral("不能在磁盘根目录下运行！"), QStringLiteral("请在软件文件夹内运。"),
                           QStringLiteral("请不要随意删除、移动、修改软件文件夹内的文件")}),
                 MsgCritical, title);
        return false;
    }

    // A working file that is a link would lead every clean-up and save to the place it points to.
    for (const QString &entry : workingEntries(ctx)) {
        if (isSymLinkPath(entry)) {
            MsgBoxEx(msgLines({QStringLiteral("软件文件夹中的“%1”是一个链接（快捷方式）。").arg(QDir(appPath).relativeFilePath(entry)),
                               QStringLiteral("为保护链接所指向的文件，软件不能在这个文件夹中运行。"),
                               QStringLiteral("请删除该链接后，再重新运行软件。")}),
                     MsgCritical, title);
            return false;
        }
    }
    // Every later step writes into the program folder: say so now rather than fail obscurely.
    if (const QString why = folderWriteProblem(appPath); !why.isEmpty()) {
        refuseUnwritableFolder(appPath, why);
        return false;
    }

    // 6. Tidy of the program folder.
    TidyAppFolder(appPath, m_env.now);

    // 7. A damaged upgrade leaves the fixed folders missing.
    int missing = 0;
    for (const char *sub : kTestedFolders)
        if (!QDir(appPath + QLatin1Char('/') + QString::fromUtf8(sub)).exists())
            ++missing;
    if (missing > 2) {
        const QString domain = m_env.serviceDomain.isEmpty() ? ctx.ServiceDomain : m_env.serviceDomain;
        MsgBoxEx(msgLines({QStringLiteral("很可能升级方法没对，导致软件不能正常运行"),
                           domain.isEmpty() ? ServiceNotConfiguredText
                                            : QStringLiteral("请浏览器访问：")
                                                  + ServiceAddress(ctx.ServiceScheme, domain, QStringLiteral("www/LV"))
                                                  + QStringLiteral(" 网址"),
                           QStringLiteral("严格按网页升级办法升级软件！"),
                           QStringLiteral("注意：务必在软件文件夹内运行升级包文件升级！")}),
                 MsgCritical, title);
        return false;
    }

    // 8. The desktop is a poor home for the program folder.
    static const QRegularExpression desktopName(QStringLiteral("/(桌面|DESKTOP)/"));
    if (isInside(appPath, m_env.desktopFolder) || desktopName.match(withSlash(appPath).toUpper()).hasMatch()) {
        const QString folderName = QDir(appPath).dirName();
        const QString prompt = msgLines({QStringLiteral("软件文件夹最好不要放：C盘、或桌面 上！"),
                                         QStringLiteral("建议：把软件文件夹："), QStringLiteral("      ") + folderName,
                                         QStringLiteral("完整剪切并粘贴（移动）到：D盘、或E盘...（非C盘、非U盘）")})
                               + QStringLiteral("\r\n\r\n\r\n\r\n") + QStringLiteral("是否先移动软件文件夹后，再运行软件？");
        if (MsgBoxEx(prompt, MsgYesNo + MsgQuestion, title) == MsgYes)
            return false;
    }

    // 9. From here on nothing stops the start.
    QStringList notRemoved;
    if (!RemoveTreeWithin(appPath, QStringLiteral("OutFile"), &notRemoved))
        qWarning("the old export folder was not removed: %s", qPrintable(notRemoved.join(QLatin1String("; "))));
    for (const char *sub : kWorkingFolders)
        QDir().mkpath(appPath + QLatin1Char('/') + QString::fromUtf8(sub));
    // The session's working copies live in Temp; without it no meet can be opened or saved.
    if (const QString why = folderWriteProblem(ctx.TempPath); !why.isEmpty()) {
        refuseUnwritableFolder(ctx.TempPath, why);
        return false;
    }
    ctx.CachePath = chooseCachePath(m_env, appPath);

    // 10. The shared digest and cipher objects.
    ctx.Md5Obj = std::make_shared<MD5>(ctx.TempPath);
    ctx.AesObj = std::make_shared<aES>();

    // 12. Version and the meet database paths (set by setAppPath).
    ctx.SoftVer = QStringLiteral(MEET_SOFT_VERSION);

    // 13. A save that was interrupted after it wrote its new master completely; a copy that may
    // not be used is said so.
    if (const InterruptedSaveRepair repair = RestoreInterruptedSave(ctx); !repair.note.isEmpty())
        MsgBoxEx(repair.note, MsgInformation, QStringLiteral("提示"));
    ctx.FinishOffered = false;
    return true;
}
