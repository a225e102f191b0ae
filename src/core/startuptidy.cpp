#include "core/startuptidy.h"

#include "core/fileutil.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Files that earlier versions left in the program folder.
const char *const kRetiredFiles[] = {
    "soft.config",
    "不能观看操作演示处理办法.doc",
    "常见问答.doc",
    "使用必读.doc",
    "常用网址.htm",
    "生成Word文件被电脑管家阻止解决办法.png",
    "使用帮助.chm",
    "秩序册、成绩册 生成后操作指南.docx",
    "自动生成安装包.exe",
    "创建自解压文件.exe",
};

bool isFolder(const QString &path)
{
    const QFileInfo fi(path);
    return fi.isDir() && !fi.isSymLink();
}

// Normal files of a folder: no hidden files, no sub-folders.
QStringList normalFiles(const QString &folder)
{
    return dirMatches(folder + QStringLiteral("/*"), DirNormal);
}

// Every removal stays inside the program folder: a link there goes as a link, and a linked
// folder is never entered.
void removeOrNote(const QString &root, const QString &relative, QStringList &failures)
{
    RemoveTreeWithin(root, relative, &failures);
}

// Sounds now live in DAT/Sound, where the main window plays them from. The move happens
// before the retired "Sound" folder is removed, so the sounds are never lost on the way.
void moveSoundsIntoDat(const QString &root, QStringList &failures)
{
    const QString sound = root + QStringLiteral("/Sound");
    const QString dat = root + QStringLiteral("/DAT");
    if (!isFolder(sound) || !isFolder(dat) || QFileInfo::exists(dat + QStringLiteral("/Sound")))
        return;
    if (!QDir().rename(sound, dat + QStringLiteral("/Sound")))
        failures.append(sound);
}

// Exported documents older than 60 calendar days go.
void dropOldExports(const QString &root, const QString &sub, const QDate &today, QStringList &failures)
{
    const QString folder = root + QLatin1Char('/') + sub;
    for (const QString &name : normalFiles(folder))
        if (GetFileDate(folder + QLatin1Char('/') + name).date().daysTo(today) > 60)
            removeOrNote(root, sub + QLatin1Char('/') + name, failures);
}

// An entry-form folder whose newest file is older than yesterday (or that holds none) goes.
void dropStaleFormFolder(const QString &root, const QString &sub, const QDate &today, QStringList &failures)
{
    const QString folder = root + QLatin1Char('/') + sub;
    QDateTime newest(QDate(2008, 1, 1), QTime(0, 0));
    for (const QString &name : normalFiles(folder))
        newest = qMax(newest, GetFileDate(folder + QLatin1Char('/') + name));
    if (newest.date().daysTo(today) > 1)
        removeOrNote(root, sub, failures);
}

} // namespace

QStringList TidyAppFolder(const QString &folder, const QDateTime &now)
{
    QString root = folder;
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    const QDate today = now.date();
    QStringList failures;

    moveSoundsIntoDat(root, failures);

    QStringList retired;
    for (const char *name : kRetiredFiles)
        retired << QString::fromUtf8(name);
    RemoveMatchingWithin(root, QString(), retired, false, &failures);
    // Downloads and restores that a killed program left half done.
    RemoveMatchingWithin(root, QStringLiteral("Temp"),
                         {DownloadPrefix + QLatin1Char('*'), QStringLiteral("*.") + DownloadPrefix + QLatin1Char('*'),
                          JoinedRestoreName},
                         false, &failures);

    for (const char *name : {"Excel空白报名表", "报名表", "导出的文件"}) {
        const QString sub = QString::fromUtf8(name);
        if (!isFolder(root + QLatin1Char('/') + sub))
            continue;
        if (qstrcmp(name, "导出的文件") == 0)
            dropOldExports(root, sub, today, failures);
        else
            dropStaleFormFolder(root, sub, today, failures);
    }

    for (const char *name : {"PLA", "Sound"})
        removeOrNote(root, QString::fromUtf8(name), failures);
    return failures;
}
