/*
 * Finds the direct children of a process by reading a /proc tree, ends those whose program name
 * matches, and opens or deletes documents. CloseProcesses takes one listing from the table it is
 * given, may show a message, and then ends the matches one by one; the table checks parenthood
 * again before each kill because the listing may be out of date by then. Opening goes through a
 * function passed in, so the desktop is just one possible opener.
 */
#include "platform/processes.h"

#include "core/fileutil.h"
#include "core/msgbox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

// The flag tells an unreadable file from an empty one; both return no bytes.
QByteArray readSmallFile(const QString &path, bool *ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? f.readAll() : QByteArray();
}

// The fields of /proc/<pid>/stat: "pid (comm) state ppid ..."; comm may hold blanks and
// brackets, so the fields after it are found from the last ")".
struct StatFields {
    QString comm;
    qint64 ppid = -1;
};

// From "42 (a) b) S 7 1" it takes comm "a) b" and ppid 7. simplified() drops the blank after the
// bracket, which would otherwise become an empty first field and shift the parent's index.
std::optional<StatFields> parseStat(const QByteArray &stat)
{
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    const QList<QByteArray> rest = stat.mid(close + 1).simplified().split(' ');
    if (rest.size() < 2)
        return std::nullopt;
    bool ok = false;
    const qint64 ppid = rest.at(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return StatFields{QString::fromUtf8(stat.mid(open + 1, close - open - 1)), ppid};
}

} // namespace

// A negative parentPid stands for the running process itself; another root or parent can be given
// to read a different tree.
ProcProcessTable::ProcProcessTable(const QString &procRoot, qint64 parentPid)
    : m_root(procRoot), m_parent(parentPid >= 0 ? parentPid : static_cast<qint64>(::getpid()))
{
}

std::optional<qint64> ProcProcessTable::parentOf(qint64 pid) const
{
    bool ok = false;
    const QByteArray stat = readSmallFile(QStringLiteral("%1/%2/stat").arg(m_root).arg(pid), &ok);
    const std::optional<StatFields> fields = ok ? parseStat(stat) : std::nullopt;
    if (!fields)
        return std::nullopt;
    return fields->ppid;
}

// No value means the root directory is missing, while an empty list means that no children were
// found.
std::optional<QList<ProcessEntry>> ProcProcessTable::childProcesses() const
{
    const QDir proc(m_root);
    if (!proc.exists())
        return std::nullopt;
    QList<ProcessEntry> children;
    for (const QString &name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        // The root also holds directories that are not processes, such as "sys".
        if (!isPid)
            continue;
        bool ok = false;
        const QByteArray stat = readSmallFile(proc.filePath(name) + QStringLiteral("/stat"), &ok);
        const std::optional<StatFields> fields = ok ? parseStat(stat) : std::nullopt;
        if (!fields || fields->ppid != m_parent)
            continue; // gone meanwhile, or not ours
        // The program is the first word of the command line; comm is cut at 15 characters.
        const QByteArray cmdline = readSmallFile(proc.filePath(name) + QStringLiteral("/cmdline"), &ok);
        // Arguments are separated by NUL, so "/usr/bin/foo\0-x\0" yields "/usr/bin/foo". An empty
        // or unreadable command line, as a zombie has, leaves argv0 empty and comm is used
        // instead.
        const QByteArray argv0 = cmdline.left(cmdline.indexOf('\0'));
        const QString program = argv0.isEmpty() ? fields->comm : FileNameOf(QFile::decodeName(argv0));
        children.append({pid, program});
    }
    return children;
}

// True means there is nothing left to end, so a process that has vanished, or whose number now
// belongs to someone else's child, counts as success. SIGKILL cannot be caught, so the program
// gets no chance to save.
bool ProcProcessTable::terminate(qint64 pid)
{
    // Look again right before ending it: only a process that is still our child is touched.
    if (parentOf(pid) != m_parent)
        return true;
    if (::kill(static_cast<pid_t>(pid), SIGKILL) == 0)
        return true;
    // The process may exit between the check and the kill; other errors, such as a missing
    // permission, are failures.
    return errno == ESRCH;
}

bool processNameMatches(const QString &program, const QString &name)
{
    // An empty name would turn the first pattern into a bare "*" and select every child.
    if (name.isEmpty())
        return false;
    const QString upper = program.toUpper();
    const QString wanted = name.toUpper();
    // For "et" the patterns are "*ET" and "*ET.EXE*": a path or other text may come before the
    // name, and arguments may follow the extension.
    return wildcardMatches(upper, QStringLiteral("*") + wanted) || wildcardMatches(upper, QStringLiteral("*") + wanted + QStringLiteral(".EXE*"));
}

// Returns false when the children cannot be listed or one of them could not be ended; no match is
// a success and shows no message, even with warn set.
bool CloseProcesses(ProcessTable &table, const QString &name, bool warn)
{
    const std::optional<QList<ProcessEntry>> children = table.childProcesses();
    if (!children)
        return false;
    QList<qint64> matching;
    for (const ProcessEntry &p : *children)
        if (processNameMatches(p.program, name))
            matching.append(p.pid);
    if (matching.isEmpty())
        return true;
    if (warn)
        MsgBoxEx(msgLines({QStringLiteral("请关闭已打开的 ") + name + QStringLiteral(" 软件！"),
                           QStringLiteral("以防止您正在编辑的 ") + name + QStringLiteral(" 文档信息丢失。"),
                           QStringLiteral("关闭 ") + name + QStringLiteral(" 软件后，请点击“确定”按钮继续。")}),
                 MsgInformation, QStringLiteral("提示"));
    bool allEnded = true;
    for (const qint64 pid : matching)
        allEnded = table.terminate(pid) && allEnded;
    return allEnded;
}

UrlOpener desktopUrlOpener()
{
    return [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

// True may also mean that just the folder was opened: for "/tmp/a/b.txt" the second try is
// "/tmp/a", for a directory it is the directory itself.
bool OpenDocument(const QString &path, const UrlOpener &open)
{
    if (path.isEmpty())
        return false;
    if (open(QUrl::fromLocalFile(path)))
        return true;
    // No associated program: show the folder that holds the file instead.
    const QFileInfo fi(path);
    const QString folder = fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath();
    return open(QUrl::fromLocalFile(folder));
}

// A failed deletion goes to the debug log alone; the caller is not told, and an empty path is
// ignored.
void KillFileQuiet(const QString &path)
{
    // Used for temporary files; whatever stays is tried again by the next clean-up.
    if (!path.isEmpty() && !KillFile(path))
        qDebug("Left in place for the next clean-up: %s", qPrintable(path));
}
