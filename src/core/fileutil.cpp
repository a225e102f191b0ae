#include "core/fileutil.h"

#include "core/texthelpers.h"
#include "core/msgbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

struct PatternParts {
    QString folder;
    QString name;
};

// Splits a path or pattern into its folder and its last part; a path ending in "/" names
// every entry of that folder.
PatternParts splitPattern(const QString &pattern)
{
    if (pattern.endsWith(QLatin1Char('/')))
        return {pattern.size() > 1 ? pattern.chopped(1) : pattern, QStringLiteral("*")};
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QStringLiteral("."), pattern};
    return {slash == 0 ? QStringLiteral("/") : pattern.left(slash), pattern.mid(slash + 1)};
}

QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool hasWildcards(const QString &name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

bool isHiddenName(const QString &name)
{
    return name.startsWith(QLatin1Char('.'));
}

// Whether an entry counts for a search with the given attribute bits.
bool entryCounts(const QFileInfo &fi, int attributes)
{
    if (!fi.exists())
        return false;
    if (isHiddenName(fi.fileName()) && !(attributes & (DirHidden | DirSystem)))
        return false;
    if (fi.isDir())
        return attributes & DirFolder;
    return true;
}

bool entryPresent(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// Writes the copy beside the target and lets it take the target's name only when complete, so
// a failed copy never costs the old target; the copy gets the source's modification time,
// which the synchronisation between program folders compares.
bool copyKeepingTime(const QString &source, const QString &target)
{
    struct stat sourceStat {};
    if (::stat(nativePath(source).constData(), &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode))
        return false;
    const QString companion = target + QStringLiteral(".~copy");
    if (entryPresent(companion) && !QFile::remove(companion))
        return false;
    if (!QFile::copy(source, companion))
        return false;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = sourceStat.st_mtim;
    const QByteArray companionName = nativePath(companion);
    if (::utimensat(AT_FDCWD, companionName.constData(), times, 0) != 0
        || ::rename(companionName.constData(), nativePath(target).constData()) != 0) {
        if (!QFile::remove(companion))
            qWarning("Could not remove the unfinished copy %s", companionName.constData());
        return false;
    }
    return true;
}

} // namespace

bool wildcardMatches(const QString &name, const QString &pattern, Qt::CaseSensitivity cs)
{
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
        return true;
    QString rx;
    rx.reserve(pattern.size() * 2 + 4);
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*'))
            rx += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    QRegularExpression re(QRegularExpression::anchoredPattern(rx),
                          cs == Qt::CaseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                    : QRegularExpression::NoPatternOption);
    return re.match(name).hasMatch();
}

QStringList dirMatches(const QString &pattern, int attributes)
{
    if (pattern.isEmpty())
        return {};
    const PatternParts parts = splitPattern(pattern);
    if (parts.name.isEmpty())
        return {};
    if (!hasWildcards(parts.name)) {
        if (entryCounts(QFileInfo(joinPath(parts.folder, parts.name)), attributes))
            return {parts.name};
        return {};
    }
    QStringList names;
    const QFileInfoList entries = QDir(parts.folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &fi : entries)
        if (wildcardMatches(fi.fileName(), parts.name) && entryCounts(fi, attributes))
            names.append(fi.fileName());
    return names;
}

namespace {

QStringList matchesWithFallback(const QString &pattern, int attributes)
{
    QStringList names = dirMatches(pattern, attributes);
    if (names.isEmpty() && attributes == DirNormal)
        names = dirMatches(pattern, DirHidden);
    return names;
}

} // namespace

QString DirEx(const QString &pattern, int attributes)
{
    const QStringList names = matchesWithFallback(pattern, attributes);
    return names.isEmpty() ? QString() : names.first();
}

QString DirSearch::DirEx(const QString &pattern, int attributes)
{
    if (pattern != QStringLiteral("无参")) {
        m_matches = matchesWithFallback(pattern, attributes);
        m_next = 0;
    }
    if (m_next >= m_matches.size())
        return {};
    return m_matches.at(m_next++);
}

bool KillFile(const QString &path)
{
    const PatternParts parts = splitPattern(path);
    bool removedAll = true;
    for (const QString &name : dirMatches(path, DirHidden))
        removedAll = QFile::remove(joinPath(parts.folder, name)) && removedAll;
    return removedAll || dirMatches(path, DirHidden).isEmpty();
}

bool CopyFileSafe(const QString &source, const QString &target, bool warnLocked, bool showError)
{
    if (copyKeepingTime(source, target))
        return true;
    if (warnLocked)
        MsgBoxEx(msgLines({source, QStringLiteral("可能该文件被打开的状态，导致不能同步！")}), MsgInformation,
                 QStringLiteral("提示"));
    else if (showError && !source.endsWith(QStringLiteral("/X003.DAT"), Qt::CaseInsensitive))
        MsgBoxEx(msgLines({source, QStringLiteral("该文件不能正常复制！")}), MsgCritical,
                 QStringLiteral("文件复制错误"));
    return false;
}

bool MoveFileSafe(const QString &source, const QString &target)
{
    if (!CopyFileSafe(source, target, false, false))
        return false;
    if (!QFile::remove(source))
        qWarning("Moved %s but could not remove it", nativePath(source).constData());
    return true;
}

bool RenameFile(const QString &oldPath, const QString &newPath, bool overwrite)
{
    const QFileInfo from(oldPath);
    if (!from.exists() && !from.isSymLink())
        return false;
    const QFileInfo to(newPath);
    const bool fromIsFolder = from.isDir() && !from.isSymLink();
    if (to.exists() || to.isSymLink()) {
        if (!overwrite || (to.isDir() && !to.isSymLink()))
            return false;
        // A file over a file is replaced in one step; a folder needs the place cleared first.
        if (fromIsFolder && !QFile::remove(newPath))
            return false;
    }
    const QByteArray oldName = nativePath(oldPath);
    if (::rename(oldName.constData(), nativePath(newPath).constData()) == 0)
        return true;
    if (errno == EXDEV && !fromIsFolder)
        return CopyFileSafe(oldPath, newPath, false, false) && QFile::remove(oldPath);
    return false;
}

bool ShellDelete(const QString &path, bool confirm)
{
    QString target = path;
    while (target.size() > 1 && target.endsWith(QLatin1Char('/')))
        target.chop(1);
    const PatternParts parts = splitPattern(target);
    QStringList names;
    if (hasWildcards(parts.name))
        names = dirMatches(target, DirHidden | DirFolder);
    else if (entryPresent(target))
        names = {parts.name};
    if (names.isEmpty())
        return false;
    if (confirm) {
        const QString prompt = names.size() == 1
                                   ? QStringLiteral("确实要永久删除“%1”吗？").arg(joinPath(parts.folder, names.first()))
                                   : QStringLiteral("确实要永久删除这 %1 项吗？").arg(names.size());
        if (MsgBoxEx(prompt, MsgYesNo | MsgQuestion, QStringLiteral("确认删除")) != MsgYes)
            return false;
    }
    bool ok = true;
    for (const QString &name : names) {
        const QString full = joinPath(parts.folder, name);
        const QFileInfo fi(full);
        if (fi.isDir() && !fi.isSymLink())
            ok = QDir(full).removeRecursively() && ok;
        else
            ok = QFile::remove(full) && ok;
    }
    return ok;
}

QDateTime GetFileDate(const QString &path)
{
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists() || fi.isDir() || isHiddenName(fi.fileName()))
        return QDateTime(QDate(2008, 1, 1), QTime(0, 0));
    const QDateTime modified = fi.lastModified().toLocalTime();
    return modified.addMSecs(-modified.time().msec());
}

bool IsNewer30s(const QString &pathA, const QString &pathB)
{
    return GetFileDate(pathB).secsTo(GetFileDate(pathA)) > 30;
}

bool SetFileDate(const QString &path, const QDateTime &localTime)
{
    if (!QFileInfo(path).isFile() || !localTime.isValid())
        return false;
    timespec times[2];
    times[0].tv_sec = static_cast<time_t>(localTime.toSecsSinceEpoch());
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, nativePath(path).constData(), times, 0) == 0;
}

QString FileNameOf(const QString &path)
{
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString RandomName(int mask, int minLength, int maxLength, QRandomGenerator *generator)
{
    const bool upper = mask & RandomUpper, lower = mask & RandomLower, digit = mask & RandomDigit;
    if (!upper && !lower && !digit)
        return {};
    QRandomGenerator &rng = generator ? *generator : *QRandomGenerator::global();
    const int low = qMax(0, qMin(minLength, maxLength));
    const int high = qMax(0, qMax(minLength, maxLength));
    const int length = static_cast<int>(rng.bounded(low, high + 1));
    QString name;
    name.reserve(length);
    while (name.size() < length) {
        const int cls = static_cast<int>(rng.bounded(62));
        if (cls < 26 && upper)
            name += QLatin1Char(char('A' + rng.bounded(26)));
        else if (cls >= 26 && cls < 52 && lower)
            name += QLatin1Char(char('a' + rng.bounded(26)));
        else if (cls >= 52 && digit)
            name += QLatin1Char(char('0' + rng.bounded(9)));
    }
    return name;
}

QString FormatNum2(float value, bool blankZero)
{
    QString text = QString::number(static_cast<double>(value), 'f', 2);
    if (text == QLatin1String("-0.00"))
        text = QStringLiteral("0.00");
    if (text.endsWith(QLatin1String("00")))
        text.chop(3);
    else if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (blankZero && text == QLatin1String("0"))
        return {};
    return text;
}

bool CheckAwardDesign(const QSqlDatabase &db, const QDate &today)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT Val FROM tb_Award WHERE Name = :name"));
    q.bindValue(QStringLiteral(":name"), QStringLiteral("AwardDate"));
    // A design date that is missing or unreadable counts as no design at all.
    std::optional<QDateTime> designed;
    if (q.exec() && q.next())
        designed = dateFromText(q.value(0).toString());
    if (!designed) {
        MsgBoxEx(QStringLiteral("请先【设计奖状】"), MsgInformation, QStringLiteral("提示"));
        return true;
    }
    if (designed->date().daysTo(today) > 14) {
        MsgBoxEx(msgLines({QStringLiteral("离上次【设计奖状】已超过2周"),
                           QStringLiteral("将进入【奖状设计】窗口：设计奖状、效果预览"),
                           QStringLiteral("确保：导出的奖状适合奖状纸张")}),
                 MsgInformation, QStringLiteral("提示"));
        return true;
    }
    return false;
}
