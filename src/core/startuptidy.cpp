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

void killOrNote(const QString &path, QStringList &failures)
{
    if (!KillFile(path))
        failures.append(path);
}

void deleteFolderOrNote(const QString &path, QStringList &failures)
{
    if (QFileInfo(path).exists() && !ShellDelete(path))
        failures.append(path);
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
void dropOldExports(const QString &folder, const QDate &today, QStringList &failures)
{
    for (const QString &name : normalFiles(folder)) {
        const QString file = folder + QLatin1Char('/') + name;
        if (GetFileDate(file).date().daysTo(today) > 60)
            killOrNote(file, failures);
    }
}

// An entry-form folder whose newest file is older than yesterday (or that holds none) goes.
void dropStaleFormFolder(const QString &folder, const QDate &today, QStringList &failures)
{
    QDateTime newest(QDate(2008, 1, 1), QTime(0, 0));
    for (const QString &name : normalFiles(folder))
        newest = qMax(newest, GetFileDate(folder + QLatin1Char('/') + name));
    if (newest.date().daysTo(today) > 1)
        deleteFolderOrNote(folder, failures);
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

    for (const char *name : kRetiredFiles) {
        const QString file = root + QLatin1Char('/') + QString::fromUtf8(name);
        if (!dirMatches(file, DirNormal).isEmpty())
            killOrNote(file, failures);
    }

    const QString temp = root + QStringLiteral("/Temp");
    for (const QString &name : dirMatches(temp + QStringLiteral("/D~*"), DirNormal))
        killOrNote(temp + QLatin1Char('/') + name, failures);

    for (const char *name : {"Excel空白报名表", "报名表", "导出的文件"}) {
        const QString sub = root + QLatin1Char('/') + QString::fromUtf8(name);
        if (!isFolder(sub))
            continue;
        if (qstrcmp(name, "导出的文件") == 0)
            dropOldExports(sub, today, failures);
        else
            dropStaleFormFolder(sub, today, failures);
    }

    for (const char *name : {"PLA", "Sound"})
        deleteFolderOrNote(root + QLatin1Char('/') + QString::fromUtf8(name), failures);
    return failures;
}
