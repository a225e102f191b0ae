// The update program's work (DAT/Lv00.DAT, tools/lvupdate): after the program ended, it puts a
// new program that the updater downloaded and checked into DAT in place of the running one, and
// keeps the old one aside until the new one shows its first window. The program starts it with
// an argument list (never through a shell) that names the program folder, the program's file
// and the size and digest the signed manifest gave for it.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct UpdateSwapRequest {
    QString appPath;
    QString programName;       // the executable's file name in the program folder
    qint64 size = 0;
    QByteArray sha256;         // 32 bytes
    int lockWaitMs = 120000;   // for the old program to end (the instance lock)
    int watchMs = 120000;      // for the new program to show its first window
};

// Where the downloaded program waits, and where the old one is kept while the new one starts.
QString stagedProgramPath(const QString &appPath, const QString &programName);
QString keptProgramPath(const QString &appPath, const QString &programName);
// The program folder's instance lock, which the running program holds.
QString instanceLockPath(const QString &appPath);

QStringList updateSwapArguments(const UpdateSwapRequest &request);
std::optional<UpdateSwapRequest> parseUpdateSwapArguments(const QStringList &arguments);

// What the update program did.
enum class UpdateSwapResult {
    Started = 0,        // the new program runs and has dropped the kept copy
    StillRunning = 2,   // the old program did not end: nothing changed
    Refused = 3,        // the staged program does not match: the old one was started again
    NotSwapped = 4,     // the files could not be renamed: the old one was started again
    GaveWay = 6,        // the new program ended before its first window: the old one is back
};
UpdateSwapResult runUpdateSwap(const UpdateSwapRequest &request);

// The new program's first window: the kept copy of the old one is no longer needed.
void dropKeptProgram(const QString &appPath, const QString &programName);
