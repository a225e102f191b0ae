// Other programs: ending this program's own helper processes by name (after a warning when
// asked), opening a produced file with the program the desktop associates with it, and quiet
// deletion. Ending processes never reaches beyond this program's own children: a program the
// user started may hold unsaved work.
#pragma once
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

struct ProcessEntry {
    qint64 pid = 0;
    QString program; // file name of the executable, without folder
};

// The processes CloseProcesses may see and end.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;
    // This program's child processes; nothing when the list cannot be read.
    virtual std::optional<QList<ProcessEntry>> childProcesses() const = 0;
    // Ends one of them; false when it could not be ended (an ended process counts as ended).
    virtual bool terminate(qint64 pid) = 0;
};

// The process table of /proc (or a copy of its layout under another root, for tests), limited
// to the children of one process, by default this program.
class ProcProcessTable : public ProcessTable {
public:
    explicit ProcProcessTable(const QString &procRoot = QStringLiteral("/proc"), qint64 parentPid = -1);
    std::optional<QList<ProcessEntry>> childProcesses() const override;
    bool terminate(qint64 pid) override;

private:
    std::optional<qint64> parentOf(qint64 pid) const;

    QString m_root;
    qint64 m_parent;
};

// True when a program file name matches the name the caller gives ("Excel" matches "EXCEL",
// "excel.exe" and "ms-excel"): upper-cased, it ends in the name, optionally followed by ".EXE".
bool processNameMatches(const QString &program, const QString &name);

// Ends every child process whose program matches name. With warn, first asks the user to
// close the program. True when none was running or after ending them; false when the process
// list could not be read.
bool CloseProcesses(ProcessTable &table, const QString &name, bool warn);

// Opens a URL with the desktop's associated program; false when that failed.
using UrlOpener = std::function<bool(const QUrl &)>;
UrlOpener desktopUrlOpener();

// Opens a file or folder with its associated program; when that fails, opens the folder that
// holds it so that the user sees the file. False when both failed.
bool OpenDocument(const QString &path, const UrlOpener &open = desktopUrlOpener());

// Deletes a file without any report; an empty path does nothing.
void KillFileQuiet(const QString &path);
