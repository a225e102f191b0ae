/*
 * Finds, deletes, copies, renames and dates files, with a few small helpers for names, numbers and
 * the award design date. Routines that are given a root open it and walk down by descriptor, one
 * folder at a time, so that a link below the root is not followed. Copies share one path: the
 * bytes go into a companion file beside the target, are flushed to the disk and are then renamed
 * over the target, so a failed copy leaves the old target as it was. CopyFileSafe, MoveFileSafe,
 * RenameFile and ShellDelete build on these parts and add messages or fallbacks.
 */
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

#include <optional>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The two halves of a search: folder is used as it stands, and wildcards are looked for in name
// alone.
struct PatternParts {
    QString folder;
    QString name;
};

// Splits a path or pattern into its folder and its last part; a path ending in "/" names
// every entry of that folder.
PatternParts splitPattern(const QString &pattern)
{
    // "/data/" gives "/data" and "*"; "/" keeps its slash, since chopping it would leave an empty
    // folder.
    if (pattern.endsWith(QLatin1Char('/')))
        return {pattern.size() > 1 ? pattern.chopped(1) : pattern, QStringLiteral("*")};
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QStringLiteral("."), pattern};
    return {slash == 0 ? QStringLiteral("/") : pattern.left(slash), pattern.mid(slash + 1)};
}

// Adds the slash when folder has none at its end, so "/" and "x" give "/x" and not "//x".
QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// A path inside root as the reasons show it: one "/" between them.
QString shownWithin(const QString &root, const QString &relative)
{
    return relative.isEmpty() ? root : joinPath(root, relative);
}

// "*" and "?" are the wildcards here; a bracket is an ordinary character, as it is in
// wildcardMatches.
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
    // exists() follows links, so a link whose target is gone does not count for a search.
    if (!fi.exists())
        return false;
    // Either bit lets dot names through; one of them is enough.
    if (isHiddenName(fi.fileName()) && !(attributes & (DirHidden | DirSystem)))
        return false;
    // A link to a folder counts as a folder here, because isDir() follows it. The deletion walk
    // below decides differently and treats such a link as a link.
    if (fi.isDir())
        return attributes & DirFolder;
    return true;
}

// Unlike entryCounts, this also finds a link whose target is gone, so that such a link can still
// be deleted by name.
bool entryPresent(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

// The bytes the system calls take for a name, in the encoding Qt uses for file names.
QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// An open descriptor that closes itself.
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int fd = -1) : m_fd(fd) {}
    ~OwnedDescriptor() { reset(); }
    // A copy would close the same descriptor number twice, and the second close could hit a file
    // opened in between under that number.
    OwnedDescriptor(const OwnedDescriptor &) = delete;
    OwnedDescriptor &operator=(const OwnedDescriptor &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes the held descriptor before it takes the new one. A walk down a path can therefore
    // hold one folder at a time: open the child from the parent, then reset to the child.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Hands the descriptor over without closing it: to a caller that becomes its owner, or to an
    // explicit close whose result has to be checked.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// The default number is errno at the moment of the call, so the text has to be made before another
// system call can change errno.
QString errnoText(const QString &what, int number = errno)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(number)));
}

// Returns false so that a caller can store the reason and leave in one statement; error may be
// null.
bool failWithText(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Writes all bytes or reports the short write (a full disk, a size limit) as an error.
bool writeAllTo(int fd, const char *data, qint64 size)
{
    // write may take fewer bytes than offered, so the loop moves on by what was taken. On failure
    // the bytes already written stay in the file, and cleaning up is the caller's task.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno; without this the caller would report whatever
            // error was left from before.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// --- deletion that never leaves its root ---

// Opens the sub-folder name of the folder dirFd without following a link.
int openFolderAt(int dirFd, const QByteArray &name)
{
    // O_NOFOLLOW looks at the last part of a path alone, so name has to be a single entry name.
    // That is why the walks split their paths and open part by part.
    return ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void noteRemovalFailure(QStringList *failures, const QString &path, int number = errno)
{
    if (failures)
        failures->append(errnoText(path, number));
}

// Declared ahead because it and emptyFolderAt call each other, one round for each level of
// folders.
bool removeEntryAt(int dirFd, const QByteArray &name, const QString &shownPath, QStringList *failures);

// The entry names of the folder open at fd ("." and ".." left out); nullopt (noted) when it
// cannot be listed.
std::optional<QList<QByteArray>> folderEntriesAt(int fd, const QString &shownPath, QStringList *failures)
{
    // closedir also closes the descriptor it reads from, and callers still need fd for the
    // entries, so a duplicate is listed. The duplicate shares its read position with fd: a second
    // listing through the same fd would start where the first one stopped.
    const int listFd = ::dup(fd);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        noteRemovalFailure(failures, shownPath);
        return std::nullopt;
    }
    // The names are collected in full before anything is done with them, so that removing entries
    // cannot disturb a listing still in progress.
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

// Empties the folder open at fd, going down only into real folders.
bool emptyFolderAt(int fd, const QString &shownPath, QStringList *failures)
{
    const auto names = folderEntriesAt(fd, shownPath, failures);
    if (!names)
        return false;
    bool ok = true;
    // The removal stands before "&& ok" so that it runs even after an earlier failure: one entry
    // that cannot be removed does not keep its neighbours, and the result is still false.
    for (const QByteArray &name : *names)
        ok = removeEntryAt(fd, name, shownPath + QLatin1Char('/') + QFile::decodeName(name), failures) && ok;
    return ok;
}

// Removes one entry, a folder with its contents first. The type comes from fstatat without
// following links, so a link to a folder goes the way of a file. While a folder is being emptied
// its descriptor stays open, one for each level of depth.
bool removeEntryAt(int dirFd, const QByteArray &name, const QString &shownPath, QStringList *failures)
{
    struct stat st {};
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // An entry that is already gone is what the caller wanted, so it is a success and is not
        // noted.
        if (errno == ENOENT)
            return true;
        noteRemovalFailure(failures, shownPath);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        // Should the folder have become a link since the fstatat above, this open fails and the
        // link's target is not touched.
        OwnedDescriptor sub(openFolderAt(dirFd, name));
        if (!sub.valid()) {
            noteRemovalFailure(failures, shownPath);
            return false;
        }
        // The entries that failed have noted their own reasons; trying to remove the folder now
        // would add a second one that says no more than that it is not empty.
        if (!emptyFolderAt(sub.get(), shownPath, failures))
            return false;
        if (::unlinkat(dirFd, name.constData(), AT_REMOVEDIR) != 0) {
            noteRemovalFailure(failures, shownPath);
            return false;
        }
        return true;
    }
    // Files and links alike: unlink removes a link itself, never what it points to.
    if (::unlinkat(dirFd, name.constData(), 0) != 0 && errno != ENOENT) {
        noteRemovalFailure(failures, shownPath);
        return false;
    }
    return true;
}

// Opens root/relativeFolder folder by folder without following links. -1 with *missing when a
// part is not there; -1 (noted) when a part is a link or no folder.
int openFolderWithin(const QString &root, const QString &relativeFolder, bool *missing, QStringList *failures)
{
    *missing = false;
    // Opened without O_NOFOLLOW: root itself may be a link, and the ban on links starts with the
    // parts below it.
    OwnedDescriptor fd(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        *missing = errno == ENOENT;
        if (!*missing)
            noteRemovalFailure(failures, root);
        return -1;
    }
    QString shown = root;
    // An empty relativeFolder gives no parts, so the result is root itself; "a//b" is walked as a,
    // then b.
    for (const QString &part : relativeFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        shown = joinPath(shown, part);
        // ".." is a real folder entry and would open without complaint, leading out of root, so it
        // is refused by name.
        if (part == QLatin1String("..")) {
            noteRemovalFailure(failures, shown, EPERM);
            return -1;
        }
        const int next = openFolderAt(fd.get(), QFile::encodeName(part));
        if (next < 0) {
            *missing = errno == ENOENT;
            if (!*missing)
                noteRemovalFailure(failures, shown, errno == ELOOP ? ELOOP : errno);
            return -1;
        }
        // The child was opened relative to the parent, so the parent can be closed from here on.
        fd.reset(next);
    }
    // The caller now owns the descriptor; returning get() would hand out a number that the
    // destructor is about to close.
    return fd.release();
}

} // namespace

bool wildcardMatches(const QString &name, const QString &pattern, Qt::CaseSensitivity cs)
{
    // "*.*" stands for every name, also one without a dot such as "README"; put through the
    // translation below it would demand a dot.
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
        return true;
    QString rx;
    rx.reserve(pattern.size() * 2 + 4);
    // Builds a regular expression character by character: "a?.tx*" becomes a, any one character, a
    // literal dot, tx and any rest. It matches "ab.txt" but not "a.txt", where nothing is left for
    // the "?".
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*'))
            rx += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    // Anchored at both ends, so the pattern has to cover the whole name: "b.txt" does not match
    // "ab.txt".
    QRegularExpression re(QRegularExpression::anchoredPattern(rx),
                          cs == Qt::CaseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                    : QRegularExpression::NoPatternOption);
    return re.match(name).hasMatch();
}

// Gives bare names without their folder, sorted by name for a wildcard pattern. An empty pattern
// gives an empty list and does not mean the current folder.
QStringList dirMatches(const QString &pattern, int attributes)
{
    if (pattern.isEmpty())
        return {};
    const PatternParts parts = splitPattern(pattern);
    if (parts.name.isEmpty())
        return {};
    // A name without wildcards is asked for directly, so the folder need not be listed.
    if (!hasWildcards(parts.name)) {
        if (entryCounts(QFileInfo(joinPath(parts.folder, parts.name)), attributes))
            return {parts.name};
        return {};
    }
    QStringList names;
    // The listing takes in hidden and system entries whatever was asked for; entryCounts applies
    // the attributes afterwards.
    const QFileInfoList entries = QDir(parts.folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &fi : entries)
        if (wildcardMatches(fi.fileName(), parts.name) && entryCounts(fi, attributes))
            names.append(fi.fileName());
    return names;
}

namespace {

// A plain search that finds nothing is repeated with hidden names allowed. One visible match is
// enough to keep hidden ones out of the result.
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
    // This special text asks for the next match of the running search; any other pattern starts a
    // new one. The matches are fixed at the start, so deleting files between calls does not make
    // the search skip any.
    if (pattern != QStringLiteral("无参")) {
        m_matches = matchesWithFallback(pattern, attributes);
        m_next = 0;
    }
    if (m_next >= m_matches.size())
        return {};
    return m_matches.at(m_next++);
}

// Deletes the matching files, hidden ones included, but no folders, since DirFolder is not passed.
bool KillFile(const QString &path)
{
    const PatternParts parts = splitPattern(path);
    bool removedAll = true;
    for (const QString &name : dirMatches(path, DirHidden))
        removedAll = QFile::remove(joinPath(parts.folder, name)) && removedAll;
    // What counts is whether matches are left: a file that vanished by other means before its turn
    // makes remove fail, yet the result is true. A pattern that matches nothing also gives true.
    return removedAll || dirMatches(path, DirHidden).isEmpty();
}

bool RemoveTreeWithin(const QString &root, const QString &relative, QStringList *failures)
{
    // Cleaning first makes the last part a real name: "a/b/" gives folder "a" and name "b". "a/.."
    // becomes "." and is refused below, so root itself cannot be named for deletion. "../x" keeps
    // ".." as its folder, which openFolderWithin refuses.
    const QString cleaned = QDir::cleanPath(relative);
    const qsizetype slash = cleaned.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : cleaned.left(slash);
    const QString name = cleaned.mid(slash + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        noteRemovalFailure(failures, shownWithin(root, relative), EINVAL);
        return false;
    }
    bool missing = false;
    OwnedDescriptor fd(openFolderWithin(root, folder, &missing, failures));
    // A folder on the way that does not exist means there is nothing to delete, which is a
    // success; other reasons have been noted.
    if (!fd.valid())
        return missing;
    return removeEntryAt(fd.get(), QFile::encodeName(name), shownWithin(root, cleaned), failures);
}

bool RemoveMatchingWithin(const QString &root, const QString &relativeFolder, const QStringList &patterns,
                          bool withFolders, QStringList *failures)
{
    bool missing = false;
    OwnedDescriptor fd(openFolderWithin(root, relativeFolder, &missing, failures));
    if (!fd.valid())
        return missing;
    const QString shownFolder = shownWithin(root, relativeFolder);
    const auto names = folderEntriesAt(fd.get(), shownFolder, failures);
    if (!names)
        return false;
    QList<QByteArray> matches;
    // Matching works on the decoded name, while the raw bytes are kept for the removal, so an
    // entry is addressed exactly as the folder lists it. Dot names are not left out here, unlike
    // in dirMatches.
    for (const QByteArray &raw : *names) {
        const QString name = QFile::decodeName(raw);
        for (const QString &pattern : patterns)
            if (wildcardMatches(name, pattern)) {
                matches.append(raw);
                // One matching pattern is enough; without the break a name could be listed twice.
                break;
            }
    }
    bool ok = true;
    for (const QByteArray &raw : matches) {
        struct stat st {};
        // Without withFolders real folders stay and do not count as failures. A link to a folder
        // is no folder here and is removed as a link.
        if (::fstatat(fd.get(), raw.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) && !withFolders)
            continue;
        ok = removeEntryAt(fd.get(), raw, shownFolder + QLatin1Char('/') + QFile::decodeName(raw), failures) && ok;
    }
    return ok;
}

// Looks at the entry itself; a path that cannot be read or does not exist gives false.
bool isSymLinkPath(const QString &path)
{
    struct stat st {};
    return ::lstat(nativePath(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A rename changes the folder and not the file's contents, so the folder has to be flushed for the
// new name to last through a power loss.
bool syncFolderOf(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    OwnedDescriptor fd(::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && ::fsync(fd.get()) == 0;
}

namespace {

// Copies length bytes of the open source into a companion beside targetName in the folder open
// at targetDirFd, and renames it over targetName once it is whole and on the disk. Nothing in
// the target folder is followed: the companion is made new, and a rename replaces a link as a
// link. shownTarget names the target in the reasons.
bool copyIntoFolderAt(int inFd, const struct stat &sourceStat, const QString &shownSource, qint64 length,
                      int targetDirFd, const QByteArray &targetName, const QString &shownTarget, bool keepTime,
                      QString *error)
{
    // The companion lies in the target's own folder, since a rename can replace the target in one
    // step only inside one file system.
    const QByteArray companionName = targetName + ".~copy";
    const QString companion = shownTarget + QStringLiteral(".~copy");
    // Clears away what an interrupted copy may have left; otherwise O_EXCL below would refuse to
    // create the file.
    if (::unlinkat(targetDirFd, companionName.constData(), 0) != 0 && errno != ENOENT)
        return failWithText(error, errnoText(companion));
    // The new file gets mode 0644 less the umask; the source's permissions are not carried over.
    OwnedDescriptor out(::openat(targetDirFd, companionName.constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out.valid())
        return failWithText(error, errnoText(companion));
    // Callers build the reason before this runs, so the unlink here cannot change the errno they
    // report.
    auto abandon = [&](const QString &why) {
        out.reset();
        if (::unlinkat(targetDirFd, companionName.constData(), 0) != 0)
            qWarning("Could not remove the unfinished copy %s", qPrintable(companion));
        return failWithText(error, why);
    };
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (qint64 left = length; left > 0;) {
        // Reads at most what is left: 2.5 MiB come as up to 1 MiB at a time and stop at the
        // length, even if the source grows meanwhile.
        const ssize_t n = ::read(inFd, buffer.data(), static_cast<size_t>(std::min<qint64>(buffer.size(), left)));
        if (n < 0 && errno == EINTR)
            continue;
        // An end of file before the length is reached means the source shrank during the copy; the
        // shorter file must not replace the target.
        if (n <= 0)
            return abandon(n == 0 ? QStringLiteral("%1 ended early").arg(shownSource) : errnoText(shownSource));
        if (!writeAllTo(out.get(), buffer.constData(), n))
            return abandon(errnoText(companion));
        left -= n;
    }
    if (keepTime) {
        // The synchronisation between program folders compares modification times.
        timespec times[2];
        // UTIME_OMIT leaves the access time alone, so its seconds do not matter. The times are set
        // after the last write, because a write would move the modification time again.
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1] = sourceStat.st_mtim;
        if (::futimens(out.get(), times) != 0)
            return abandon(errnoText(companion));
    }
    // Flushed before the rename: in the other order a crash could leave the target's name on a
    // file whose contents never reached the disk.
    if (::fsync(out.get()) != 0)
        return abandon(errnoText(companion));
    // close can still report a failed write. The descriptor is released first, so that neither
    // abandon nor the destructor closes the number again.
    if (::close(out.release()) != 0)
        return abandon(errnoText(companion));
    if (::renameat(targetDirFd, companionName.constData(), targetDirFd, targetName.constData()) != 0)
        return abandon(errnoText(shownTarget));
    // The target is already replaced at this point, so a failed flush is logged and not reported
    // as a failed copy.
    if (::fsync(targetDirFd) != 0)
        qWarning("Could not flush the folder of %s", qPrintable(shownTarget));
    return true;
}

// The source's length to copy (all of it when length < 0), or -1 with the reason.
qint64 copyLength(const struct stat &sourceStat, const QString &source, qint64 length, QString *error)
{
    if (!S_ISREG(sourceStat.st_mode)) {
        failWithText(error, QStringLiteral("%1 is no regular file").arg(source));
        return -1;
    }
    // For a source of 100 bytes a length of -1 gives 100, 40 gives 40, 0 gives an empty copy and
    // 120 fails. A negative result therefore means failure and nothing else.
    if (length < 0)
        return sourceStat.st_size;
    if (sourceStat.st_size < length) {
        failWithText(error, QStringLiteral("%1 holds fewer than %2 bytes").arg(source).arg(length));
        return -1;
    }
    return length;
}

// Splits a relative path into its folder ("" for none) and its last part; false for a path
// that leaves its root or names nothing.
bool splitRelative(const QString &relative, QString *folder, QByteArray *name)
{
    // The test runs on the cleaned path: "a/b/../c.txt" gives folder "a" and name "c.txt", while
    // "a/../../x" cleans to "../x" and is refused. On false, folder and name are left as they
    // were.
    const QString cleaned = QDir::cleanPath(relative);
    if (cleaned.isEmpty() || cleaned == QLatin1String(".") || cleaned.startsWith(QLatin1Char('/'))
        || cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../")))
        return false;
    const qsizetype slash = cleaned.lastIndexOf(QLatin1Char('/'));
    *folder = slash < 0 ? QString() : cleaned.left(slash);
    *name = QFile::encodeName(cleaned.mid(slash + 1));
    return true;
}

// The first failure noted by a walk, as a reason.
QString firstNoted(const QStringList &failures, const QString &fallback)
{
    // openFolderWithin notes nothing for a part that is missing, so the list can be empty after a
    // failure; the fallback then supplies the reason.
    return failures.isEmpty() ? fallback : failures.first();
}

} // namespace

// Takes plain paths: a link as source is followed, a link as target is replaced by the new file.
// The target's folder has to exist.
bool writeReplacingCopy(const QString &source, qint64 length, const QString &target, bool keepTime, QString *error)
{
    OwnedDescriptor in(::open(nativePath(source).constData(), O_RDONLY | O_CLOEXEC));
    // Size, type and time are taken from the open descriptor, so they belong to the very file
    // whose bytes are read.
    struct stat sourceStat {};
    if (!in.valid() || ::fstat(in.get(), &sourceStat) != 0)
        return failWithText(error, errnoText(source));
    length = copyLength(sourceStat, source, length, error);
    if (length < 0)
        return false;
    const QFileInfo targetInfo(target);
    OwnedDescriptor folder(::open(nativePath(targetInfo.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return failWithText(error, errnoText(target));
    return copyIntoFolderAt(in.get(), sourceStat, source, length, folder.get(), nativePath(targetInfo.fileName()),
                            target, keepTime, error);
}

bool copyFileWithin(const QString &sourceRoot, const QString &sourceRelative, const QString &targetRoot,
                    const QString &targetRelative, bool keepTime, QString *error)
{
    const QString shownSource = shownWithin(sourceRoot, sourceRelative);
    const QString shownTarget = shownWithin(targetRoot, targetRelative);
    QString sourceFolder, targetFolder;
    QByteArray sourceName, targetName;
    if (!splitRelative(sourceRelative, &sourceFolder, &sourceName))
        return failWithText(error, errnoText(shownSource, EINVAL));
    if (!splitRelative(targetRelative, &targetFolder, &targetName))
        return failWithText(error, errnoText(shownTarget, EINVAL));

    // Shared by both folder walks. The second one runs only when the first succeeded and so noted
    // nothing, which makes the first entry the right reason either way.
    QStringList failures;
    bool missing = false;
    OwnedDescriptor sourceDir(openFolderWithin(sourceRoot, sourceFolder, &missing, &failures));
    if (!sourceDir.valid())
        return failWithText(error, firstNoted(failures, errnoText(shownSource, ENOENT)));
    // The walk covers the folders alone; O_NOFOLLOW here refuses a link in the last part as well.
    OwnedDescriptor in(::openat(sourceDir.get(), sourceName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat sourceStat {};
    if (!in.valid() || ::fstat(in.get(), &sourceStat) != 0)
        return failWithText(error, errnoText(shownSource));
    const qint64 length = copyLength(sourceStat, shownSource, -1, error);
    if (length < 0)
        return false;

    OwnedDescriptor targetDir(openFolderWithin(targetRoot, targetFolder, &missing, &failures));
    if (!targetDir.valid())
        return failWithText(error, firstNoted(failures, errnoText(shownTarget, ENOENT)));
    // The rename would replace a link without asking, so an existing target is looked at
    // beforehand: a link or anything but a regular file is refused, and a target that does not
    // exist yet is fine.
    struct stat there {};
    if (::fstatat(targetDir.get(), targetName.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(there.st_mode))
            return failWithText(error, errnoText(shownTarget, ELOOP));
        if (!S_ISREG(there.st_mode))
            return failWithText(error, QStringLiteral("%1 is no regular file").arg(shownTarget));
    }
    return copyIntoFolderAt(in.get(), sourceStat, shownSource, length, targetDir.get(), targetName, shownTarget,
                            keepTime, error);
}

bool makeFolderWithin(const QString &root, const QString &relative, QString *error)
{
    OwnedDescriptor fd(::open(nativePath(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return failWithText(error, errnoText(root));
    QString shown = root;
    // An empty relative path has no parts and succeeds with root alone. Cleaning resolves inner
    // dots, so a "." or ".." still found here names root itself or leads out of it.
    for (const QString &part : QDir::cleanPath(relative).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        shown = joinPath(shown, part);
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return failWithText(error, errnoText(shown, EPERM));
        const QByteArray name = QFile::encodeName(part);
        // A folder that is already there is accepted, so the call can be repeated. If a later part
        // fails, the folders made before it stay.
        if (::mkdirat(fd.get(), name.constData(), 0755) != 0 && errno != EEXIST)
            return failWithText(error, errnoText(shown));
        // A link or a file where the folder should be stops here (ELOOP or ENOTDIR).
        const int next = openFolderAt(fd.get(), name);
        if (next < 0)
            return failWithText(error, errnoText(shown));
        fd.reset(next);
    }
    return true;
}

namespace {

// Notes every link below the folder open at fd, going down only into real folders.
void linksBelow(int fd, const QString &shown, QStringList &links, int limit)
{
    // Folders that cannot be listed are passed over without a note.
    auto names = folderEntriesAt(fd, shown, nullptr);
    if (!names)
        return;
    // In name order, so that the same tree always gives the same list.
    std::sort(names->begin(), names->end());
    for (const QByteArray &name : *names) {
        // Checked before each entry, so the limit holds across all levels of the recursion: once
        // the list is full, the callers stop as well.
        if (links.size() >= limit)
            return;
        struct stat st {};
        if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QString path = shown + QLatin1Char('/') + QFile::decodeName(name);
        if (S_ISLNK(st.st_mode)) {
            links.append(path);
        } else if (S_ISDIR(st.st_mode)) {
            OwnedDescriptor sub(openFolderAt(fd, name));
            if (sub.valid())
                linksBelow(sub.get(), path, links, limit);
        }
    }
}

} // namespace

QStringList symbolicLinksWithin(const QString &root, int limit)
{
    QStringList links;
    QString shown = root;
    // With a slash at the end, lstat would follow a link and report the folder behind it, so the
    // slashes go first.
    while (shown.size() > 1 && shown.endsWith(QLatin1Char('/')))
        shown.chop(1);
    // When root is itself a link it is the one answer, and nothing behind it is searched.
    if (isSymLinkPath(shown))
        return {shown};
    OwnedDescriptor fd(::open(nativePath(shown).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // A limit of 0 or less counts as 1, so a caller asking merely whether there are links still
    // gets one. A root that cannot be opened gives an empty list.
    if (fd.valid())
        linksBelow(fd.get(), shown, links, qMax(1, limit));
    return links;
}

// Gives the first link met on the way down from from to path; from itself is not tested. With "/a"
// and "/a/b/c" it tests "/a/b", then "/a/b/c".
QString symbolicLinkOnPath(const QString &from, const QString &path)
{
    const QString base = QDir::cleanPath(from);
    const QString full = QDir::cleanPath(path);
    QString walked = base;
    const QString rest = full == base ? QString() : full.mid(base == QLatin1String("/") ? 1 : base.size() + 1);
    // The added slash keeps "/ab/c" from passing as a path below "/a". A path outside from gives
    // an empty result, the same as a path without links.
    if (full != base && !full.startsWith(base == QLatin1String("/") ? base : base + QLatin1Char('/')))
        return {};
    for (const QString &part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        walked += (walked.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
        if (isSymLinkPath(walked))
            return walked;
    }
    return {};
}

bool appendToOwnFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // Without O_CREAT the file has to exist already, and O_APPEND puts the bytes at its end
    // whatever else has been written since. A link in the last part is refused.
    OwnedDescriptor fd(::open(nativePath(path).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        return failWithText(error, errnoText(path));
    if (!S_ISREG(st.st_mode))
        return failWithText(error, QStringLiteral("%1 is no regular file").arg(path));
    // Success means the bytes were flushed to the disk. After a failure part of them may already
    // be in the file.
    if (!writeAllTo(fd.get(), bytes.constData(), bytes.size()) || ::fsync(fd.get()) != 0)
        return failWithText(error, errnoText(path));
    if (::close(fd.release()) != 0)
        return failWithText(error, errnoText(path));
    return true;
}

// Copies the whole file and keeps its modification time, which IsNewer30s compares. A failure is
// logged in any case; warnLocked takes precedence over showError, so at most one message box
// appears.
bool CopyFileSafe(const QString &source, const QString &target, bool warnLocked, bool showError)
{
    QString why;
    if (writeReplacingCopy(source, -1, target, true, &why))
        return true;
    qWarning("copy of %s to %s failed: %s", qPrintable(source), qPrintable(target), qPrintable(why));
    if (warnLocked)
        MsgBoxEx(msgLines({source, QStringLiteral("可能该文件被打开的状态，导致不能同步！")}), MsgInformation,
                 QStringLiteral("提示"));
    else if (showError && !source.endsWith(QStringLiteral("/X003.DAT"), Qt::CaseInsensitive))
        MsgBoxEx(msgLines({source, QStringLiteral("该文件不能正常复制！")}), MsgCritical,
                 QStringLiteral("文件复制错误"));
    return false;
}

// Success means that target is complete. A source that cannot be removed is logged and the result
// stays true, so both files may exist afterwards.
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
    // A link to a folder is handled as a link, so it is renamed itself and its folder stays in
    // place.
    const bool fromIsFolder = from.isDir() && !from.isSymLink();
    if (to.exists() || to.isSymLink()) {
        // An existing real folder is not replaced, even with overwrite.
        if (!overwrite || (to.isDir() && !to.isSymLink()))
            return false;
        // A file over a file is replaced in one step; a folder needs the place cleared first.
        if (fromIsFolder && !QFile::remove(newPath))
            return false;
    }
    const QByteArray oldName = nativePath(oldPath);
    if (::rename(oldName.constData(), nativePath(newPath).constData()) == 0) {
        if (!syncFolderOf(newPath))
            qWarning("Could not flush the folder of %s", qPrintable(newPath));
        return true;
    }
    // EXDEV means the two paths lie on different file systems, where rename cannot work; a file is
    // then copied and its source removed. Folders have no such fallback and give false.
    if (errno == EXDEV && !fromIsFolder)
        return CopyFileSafe(oldPath, newPath, false, false) && QFile::remove(oldPath);
    return false;
}

bool ShellDelete(const QString &path, bool confirm)
{
    QString target = path;
    // Without this "dir/" would be split into "dir" and "*", and the folder's contents would go
    // while the folder itself stayed.
    while (target.size() > 1 && target.endsWith(QLatin1Char('/')))
        target.chop(1);
    const PatternParts parts = splitPattern(target);
    QStringList names;
    if (hasWildcards(parts.name))
        names = dirMatches(target, DirHidden | DirFolder);
    else if (entryPresent(target))
        names = {parts.name};
    // False stands for nothing found, for a refused confirmation and for a failed deletion alike.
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
    QStringList failures;
    // Names are removed one by one below their folder and a failure does not stop the rest; the
    // reasons are gathered and logged afterwards.
    for (const QString &name : names)
        ok = RemoveTreeWithin(parts.folder, name, &failures) && ok;
    for (const QString &failure : std::as_const(failures))
        qWarning("not deleted: %s", qPrintable(failure));
    return ok;
}

QDateTime GetFileDate(const QString &path)
{
    const QFileInfo fi(path);
    // A missing file, a folder or a dot file gets this fixed date, so that comparisons need no
    // special case: an ordinary file changed after 2008 counts as newer than a missing one.
    if (path.isEmpty() || !fi.exists() || fi.isDir() || isHiddenName(fi.fileName()))
        return QDateTime(QDate(2008, 1, 1), QTime(0, 0));
    const QDateTime modified = fi.lastModified().toLocalTime();
    // Cut to whole seconds: 12:00:05.730 becomes 12:00:05.000.
    return modified.addMSecs(-modified.time().msec());
}

// True when A was changed more than 30 seconds after B: 31 seconds give true, exactly 30 give
// false. Two missing files have the same date and give false.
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
    // Access and modification time both get the given time, in whole seconds.
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, nativePath(path).constData(), times, 0) == 0;
}

QString FileNameOf(const QString &path)
{
    // Accepts both kinds of slash. Without one the search gives -1 and the whole text is returned;
    // a path ending in a slash gives an empty name.
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString RandomName(int mask, int minLength, int maxLength, QRandomGenerator *generator)
{
    const bool upper = mask & RandomUpper, lower = mask & RandomLower, digit = mask & RandomDigit;
    if (!upper && !lower && !digit)
        return {};
    QRandomGenerator &rng = generator ? *generator : *QRandomGenerator::global();
    // The limits may come in either order and negative ones count as 0: 8 and 5 give a length from
    // 5 to 8. The upper end of bounded is exclusive, hence the + 1.
    const int low = qMax(0, qMin(minLength, maxLength));
    const int high = qMax(0, qMax(minLength, maxLength));
    const int length = static_cast<int>(rng.bounded(low, high + 1));
    QString name;
    name.reserve(length);
    // One number below 62 picks the kind of character, and a kind not asked for draws again, so a
    // pass may add nothing. The check for an empty mask above keeps this loop from running
    // forever.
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
    // A small negative value such as -0.001 is rounded to "-0.00"; without this it would end as
    // "-0" and slip past blankZero.
    if (text == QLatin1String("-0.00"))
        text = QStringLiteral("0.00");
    // 12.00 gives "12", 12.50 gives "12.5" and 12.34 stays. The dot goes together with both zeros,
    // so "100.00" becomes "100".
    if (text.endsWith(QLatin1String("00")))
        text.chop(3);
    else if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (blankZero && text == QLatin1String("0"))
        return {};
    return text;
}

// True means the user was told to see to the design first; false means a design is there and
// recent enough.
bool CheckAwardDesign(const QSqlDatabase &db, const QDate &today)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT Val FROM tb_Award WHERE Name = :name"));
    q.bindValue(QStringLiteral(":name"), QStringLiteral("AwardDate"));
    // A design date that is missing or unreadable counts as no design at all.
    std::optional<QDateTime> designed;
    // A query that fails leaves designed empty too, and so ends in the same message as a missing
    // design.
    if (q.exec() && q.next())
        designed = dateFromText(q.value(0).toString());
    if (!designed) {
        MsgBoxEx(QStringLiteral("请先【设计奖状】"), MsgInformation, QStringLiteral("提示"));
        return true;
    }
    // Exactly 14 days still pass and 15 do not. A design date after today gives a negative number
    // and passes.
    if (designed->date().daysTo(today) > 14) {
        MsgBoxEx(msgLines({QStringLiteral("离上次【设计奖状】已超过2周"),
                           QStringLiteral("将进入【奖状设计】窗口：设计奖状、效果预览"),
                           QStringLiteral("确保：导出的奖状适合奖状纸张")}),
                 MsgInformation, QStringLiteral("提示"));
        return true;
    }
    return false;
}
