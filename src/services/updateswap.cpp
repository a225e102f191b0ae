/*
 * Replaces the installed program with the staged one and goes back to the old one if the new one
 * fails to start properly. The request travels as command-line arguments, written and parsed here.
 * The swap waits for the instance lock, checks the staged file again, then moves the old program
 * aside and the new one in by renames. The kept copy doubles as a signal: the new program deletes
 * it through dropKeptProgram, and the swap watches for that.
 */
#include "services/updateswap.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <csignal>

namespace {

bool swapRename(const QString &from, const QString &to)
{
    // rename() replaces the name itself, atomically on one filesystem, and follows no link.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool swapStart(const QString &program, const QString &folder, qint64 *pid = nullptr)
{
    return QProcess::startDetached(program, {}, folder, pid);
}

bool swapProcessGone(qint64 pid)
{
    // Signal 0 delivers nothing and only tests the process. Any error but ESRCH, such as missing
    // permission, means it still exists.
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    // A detached process that ended stays a zombie until its new parent reaps it.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // No entry under /proc means the process ended since the test above.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The name in parentheses may itself hold spaces or ")", so the last one counts. In "123 (my
    // app) S 1" it is at 11 and the state at 13. A line too short to hold a state counts as ended.
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line[close + 2] : 'X';
    return state == 'Z' || state == 'X';
}

bool stagedMatches(const QString &path, qint64 size, const QByteArray &sha256)
{
    const QFileInfo info(path);
    // The cheap tests come first, so a file of the wrong size is never hashed.
    if (!info.isFile() || info.isSymLink() || info.size() != size)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return hash.addData(&file) && hash.result() == sha256;
}

} // namespace

QString stagedProgramPath(const QString &appPath, const QString &programName)
{
    return appPath + QStringLiteral("/DAT/") + programName;
}

QString keptProgramPath(const QString &appPath, const QString &programName)
{
    return appPath + QStringLiteral("/DAT/") + programName + QStringLiteral(".old");
}

QString instanceLockPath(const QString &appPath)
{
    return appPath + QStringLiteral("/.instance.lock");
}

QStringList updateSwapArguments(const UpdateSwapRequest &request)
{
    return {QStringLiteral("--app"), request.appPath, QStringLiteral("--program"), request.programName,
            QStringLiteral("--size"), QString::number(request.size), QStringLiteral("--sha256"),
            QString::fromLatin1(request.sha256.toHex())};
}

// Takes the four pairs in any order; an unknown name refuses the whole request. The waiting times
// are not passed and keep the request's own values.
std::optional<UpdateSwapRequest> parseUpdateSwapArguments(const QStringList &arguments)
{
    UpdateSwapRequest request;
    if (arguments.size() != 8)
        return std::nullopt;
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
        const QString &name = arguments[i];
        const QString &value = arguments[i + 1];
        if (name == QStringLiteral("--app"))
            request.appPath = value;
        else if (name == QStringLiteral("--program"))
            request.programName = value;
        else if (name == QStringLiteral("--size"))
            request.size = value.toLongLong();
        else if (name == QStringLiteral("--sha256"))
            request.sha256 = QByteArray::fromHex(value.toLatin1());
        else
            return std::nullopt;
    }
    // The name is appended to folder paths, so a slash or dot name would point outside them.
    const bool plainName = !request.programName.isEmpty() && !request.programName.contains(QLatin1Char('/'))
                        && request.programName != QStringLiteral("..") && request.programName != QStringLiteral(".");
    if (request.appPath.isEmpty() || !plainName || request.size <= 0 || request.sha256.size() != 32)
        return std::nullopt;
    return request;
}

// StillRunning leaves everything untouched and starts nothing. Each later failure tries to start
// the old program again, so the user is not left without one.
UpdateSwapResult runUpdateSwap(const UpdateSwapRequest &request)
{
    const QString program = request.appPath + QLatin1Char('/') + request.programName;
    const QString staged = stagedProgramPath(request.appPath, request.programName);
    const QString kept = keptProgramPath(request.appPath, request.programName);

    // The old program holds the lock until it has saved the meet and ended.
    QLockFile lock(instanceLockPath(request.appPath));
    // Zero turns off expiry by age; otherwise a lock held through a long session could be taken
    // for abandoned.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(request.lockWaitMs))
        return UpdateSwapResult::StillRunning;
    // Unlocks first, because the started program needs the same lock.
    const auto startOld = [&] {
        lock.unlock();
        if (!swapStart(program, request.appPath))
            std::fprintf(stderr, "Lv00: the program could not be started again\n");
    };
    // Checked again here: the file in DAT may have changed since the program checked it.
    if (!stagedMatches(staged, request.size, request.sha256)) {
        startOld();
        return UpdateSwapResult::Refused;
    }
    QFile::remove(kept);
    if (!swapRename(program, kept)) {
        startOld();
        return UpdateSwapResult::NotSwapped;
    }
    // Between the two renames no file bears the program's name, so a failure here must put the
    // kept one back before starting it.
    if (!swapRename(staged, program)) {
        swapRename(kept, program);
        startOld();
        return UpdateSwapResult::NotSwapped;
    }
    lock.unlock();

    qint64 pid = 0;
    bool started = swapStart(program, request.appPath, &pid);
    // The new program drops the kept copy at its first window; until then the old one stays.
    QDeadlineTimer deadline(request.watchMs);
    // Ends when the kept copy is gone, the process has ended or the time is up.
    while (started && QFileInfo::exists(kept) && !deadline.hasExpired()) {
        if (swapProcessGone(pid))
            started = false;
        else
            QThread::msleep(50);
    }
    // Asked before started, since a program that dropped the copy and then quickly ended did reach
    // its window.
    if (!QFileInfo::exists(kept))
        return UpdateSwapResult::Started;
    if (started)
        return UpdateSwapResult::Started;   // still running, only slow to show its window
    // The new program ended before its first window: the old one goes back and starts.
    swapRename(program, staged);
    // The new program must already be back in DAT, or this rename would overwrite it. The lock was
    // released before the first start, so the old program can take it.
    swapRename(kept, program);
    if (!swapStart(program, request.appPath))
        std::fprintf(stderr, "Lv00: the program could not be started again\n");
    return UpdateSwapResult::GaveWay;
}

void dropKeptProgram(const QString &appPath, const QString &programName)
{
    const QString kept = keptProgramPath(appPath, programName);
    // The existence test keeps an ordinary start quiet, as remove() also fails when there is no
    // file.
    if (QFileInfo::exists(kept) && !QFile::remove(kept))
        std::fprintf(stderr, "the kept copy of the old program could not be deleted\n");
}
