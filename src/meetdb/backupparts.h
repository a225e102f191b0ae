// The meet database as the online backup carries it: a copy cut into numbered parts of 128,000
// bytes for the upload, and the parts that come back joined into one file, which must prove to
// be a whole meet database of this program before it may take the master's place.
//
// Only files are handled here; the requests belong to the online services.
#pragma once
#include "core/startuptidy.h"

#include <QString>
#include <QStringList>
#include <functional>

inline constexpr qint64 BackupPartBytes = 128000;
// Part numbers travel as two digits, and "99" marks the last part.
inline constexpr int BackupPartLimit = 99;
inline const QString JoinedBackupName = JoinedRestoreName;
// The most one part may bring when it comes back: its bytes and a margin.
inline constexpr qint64 BackupPartDownloadMax = BackupPartBytes + 65536;
// The most the parts may join to: as many whole parts as a backup can have.
inline constexpr qint64 BackupJoinedMax = BackupPartBytes * BackupPartLimit;

// Number of parts a copy of that many bytes gives (0 for an empty copy).
int backupPartCount(qint64 bytes);
// The number part index (from 0) travels under: "01", "02" …, the last always "99".
QString backupPartNumber(int index, int count);

// The prepared copy's path in the Temp folder: "cbDB<i>.tmp" with the first i from 0 to 9 that is
// free or can be freed (9 when none can).
QString backupCopyPath(const QString &tempPath);

// Cuts source into folder/"0.tmp", "1.tmp" …, replacing older files of those names. *parts gets
// their paths in order. Refuses a copy that is empty or needs more than BackupPartLimit parts
// before writing anything. False (and *error) on any failure; the parts written are then removed.
bool SplitBackupParts(const QString &source, const QString &folder, QStringList *parts, QString *error);

// --- Coming back ---------------------------------------------------------------------------

// A part name from the service must be a plain file name: letters, digits, ".", "_" and "-",
// not starting with ".", so that it can only name a file of the Temp folder.
bool isPlainPartName(const QString &name);

// The parts named by the service's list ("a↑b↑", the last item empty). *refusal says why the
// list cannot be used: no part named, more parts than a backup can have, or a name that is no
// plain file name; nothing is to be downloaded then.
QStringList backupPartNames(const QString &reply, QString *refusal);

// Appends the part files in order to target (an existing target is deleted first), deleting each
// part after use. False (and *error) on a missing or unreadable part, parts that together hold
// more than maxBytes (refused before anything is joined) or a failed write; target and the parts
// not yet joined are then removed.
bool JoinDBParts(const QStringList &partFiles, const QString &target, QString *error,
                 qint64 maxBytes = BackupJoinedMax);

enum class RestoredDbCheck {
    MeetDatabase,   // a complete database of this program that names its meet
    OldEngine,      // a database of the old engine, which this program cannot open
    NotMeetDatabase,
};
// Whether a joined file may take the master's place: the trailer names a meet, the SQLite header
// and length are whole, quick_check passes and the settings table can be read. The file is only
// read.
RestoredDbCheck checkRestoredDatabase(const QString &path, QString *why);

// Puts a checked joined file in the master's place: archiveMaster (which gives the archive's
// path, "" when there was no master, false when it failed) runs first; then the joined file takes
// the master's name through replace (a rename by default). When that fails and the master is gone,
// the archived master is copied back. False (and *error, in the user's words: archiveMaster's, or
// what became of the master) when the master was not replaced.
using ReplaceFile = std::function<bool(const QString &source, const QString &target)>;
bool installRestoredMaster(const QString &joined, const QString &master,
                           const std::function<bool(QString *archive, QString *error)> &archiveMaster,
                           QString *error, const ReplaceFile &replace = {});
