// File and folder helpers used throughout the program: existence tests that also see hidden
// files, deletion, copies and moves that never lose the target, file dates, random names and
// the certificate design reminder. Nothing here keeps state between calls; a directory search
// that is continued keeps its state in a DirSearch the caller holds.
//
// Paths use "/". A file is hidden when its name begins with "."; the system attribute of other
// platforms has no counterpart here, so a search with it behaves as one with the hidden bit.
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

class QRandomGenerator;
class QSqlDatabase;

// Attribute bits of a directory search.
enum DirAttribute { DirNormal = 0, DirHidden = 2, DirSystem = 4, DirFolder = 16 };

// True when name matches a pattern with the wildcards "*" (any run) and "?" (one character);
// every other character stands for itself. "*.*" matches every name, as on the old platform.
bool wildcardMatches(const QString &name, const QString &pattern, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// Names (without folder) that a path or pattern matches, sorted by name. The pattern's last
// part may hold the wildcards "*" and "?" ("*.*" matches every name); a path ending in "/"
// lists that folder. Normal files always match; hidden files with DirHidden (or DirSystem);
// folders with DirFolder ("." and ".." never). No fallback to other masks.
QStringList dirMatches(const QString &pattern, int attributes);

// First match of a directory search, or "". With DirNormal and no match, searches again with
// DirHidden (so hidden files are found too). An empty pattern gives "".
QString DirEx(const QString &pattern, int attributes = DirNormal);

// A directory search that goes on where the last call stopped: DirEx(pattern, attributes)
// starts a search, DirEx("无参") gives the next match of the same search ("" when done).
class DirSearch {
public:
    QString DirEx(const QString &pattern, int attributes = DirNormal);

private:
    QStringList m_matches;
    qsizetype m_next = 0;
};

// Deletes every file (hidden ones included, folders never) the path or pattern names. True when
// no such file remains, also when the path named nothing.
bool KillFile(const QString &path);

// Copies source to target. The new copy is written beside the target and only then takes its
// name, so an existing target is replaced only by a complete copy; the copy keeps the source's
// modification time. On failure: with warnLocked the "cannot synchronise" note, otherwise with
// showError (and a source other than X003.DAT) the copy error box; then false.
bool CopyFileSafe(const QString &source, const QString &target, bool warnLocked = false, bool showError = true);

// Copies source to target (silently) and, when the copy succeeded, deletes the source.
bool MoveFileSafe(const QString &source, const QString &target);

// Renames a file or folder, also across folders. An existing file at the new path is replaced
// only with overwrite; an existing folder there is never removed, and the rename fails.
bool RenameFile(const QString &oldPath, const QString &newPath, bool overwrite);

// Deletes a file or folder with everything in it, permanently; wildcards allowed in the last
// part. A symbolic link is removed as a link, never followed. With confirm the user is asked
// first. False when the path names nothing, the user declines, or something could not be removed.
bool ShellDelete(const QString &path, bool confirm = false);

// --- Deleting inside a folder, never leaving it ---------------------------------------------
// Every clean-up of the program's own folders (the start, the tidy, the save, the damaged-meet
// exit) goes through these two. Each folder on the way down from root is opened without
// following links, so a link planted in the program folder can never lead a deletion to another
// place: a link that is itself to be deleted is removed as a link, and a link met where a folder
// should be stops that clean-up (it is reported in failures). root itself is taken as it is.

// Removes root/relative: a file, a link, or a folder with everything in it. True when nothing of
// it is left (also when it was not there).
bool RemoveTreeWithin(const QString &root, const QString &relative, QStringList *failures = nullptr);
// Removes the entries of the folder root/relativeFolder ("" = root itself) whose names match one
// of the patterns ("*" and "?" wildcards; hidden names too): files and links always, folders
// (with everything in them) only with withFolders. True when every match was removed; a folder
// that is not there holds nothing to remove.
bool RemoveMatchingWithin(const QString &root, const QString &relativeFolder, const QStringList &patterns,
                          bool withFolders, QStringList *failures = nullptr);
// True when the path itself is a symbolic link (whatever it points to, also nothing).
bool isSymLinkPath(const QString &path);

// --- Writing the program's own files --------------------------------------------------------

// Copies the first length bytes of source (all of it when length < 0) to target. The copy is
// written beside the target without following links, flushed to the disk, given the source's
// modification time when keepTime, and only then takes the target's name (the folder is flushed
// after the rename), so a power loss never leaves a renamed but unfinished file. An existing
// link at the target is replaced as a link. False (and *error) on any failure; the target is
// then as it was.
bool writeReplacingCopy(const QString &source, qint64 length, const QString &target, bool keepTime,
                        QString *error = nullptr);
// --- Copies between two folders, following no link on either side ---------------------------
// For the copies between the program folder and a place the program does not own (a removable
// drive): every folder on the way down from each root is opened without following links, the
// source file is opened without following a link, and a link at the target's name is refused
// rather than replaced. The roots themselves are taken as they are.

// Copies sourceRoot/sourceRelative to targetRoot/targetRelative (whose folder must exist) the
// way writeReplacingCopy does. False (and *error) on a link on the way or at either end, or any
// other failure; the target is then as it was.
bool copyFileWithin(const QString &sourceRoot, const QString &sourceRelative, const QString &targetRoot,
                    const QString &targetRelative, bool keepTime, QString *error = nullptr);
// Makes root/relative level by level; false (and *error) when a level is a link or no folder.
bool makeFolderWithin(const QString &root, const QString &relative, QString *error = nullptr);
// The symbolic links in a tree, root included (a linked root is the only one given), found
// without following any; at most limit of them.
QStringList symbolicLinksWithin(const QString &root, int limit = 20);
// The first folder or file on the way from the folder from (not itself) down to path that is a
// symbolic link; "" when there is none or path does not lie under from.
QString symbolicLinkOnPath(const QString &from, const QString &path);

// Appends bytes to an existing regular file (never through a link) and flushes it to the disk.
bool appendToOwnFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// Flushes a folder's entries (a rename or a new file in it) to the disk.
bool syncFolderOf(const QString &path);

// Last modification time (local, whole seconds) of a normal file; 2008-01-01 00:00:00 for a
// missing path, a folder or a hidden file.
QDateTime GetFileDate(const QString &path);

// True when file A is more than 30 seconds newer than file B.
bool IsNewer30s(const QString &pathA, const QString &pathB);

// Sets the last-access and last-modification time of an existing file to the given local time
// (milliseconds dropped). False when the file is missing or the times cannot be set.
bool SetFileDate(const QString &path, const QDateTime &localTime);

// The part of a path after its last "/" (or "\"), or the whole text when there is none.
QString FileNameOf(const QString &path);

// Class bits of RandomName.
enum RandomNameClass { RandomUpper = 1, RandomLower = 16, RandomDigit = 256 };

// A random name of minLength..maxLength characters from the classes in mask: upper and lower
// case letters and the digits 0 to 8, the classes weighted 26 : 26 : 10. A mask without any
// class bit gives "".
QString RandomName(int mask, int minLength, int maxLength, QRandomGenerator *generator = nullptr);

// Two decimals with trailing zeros dropped (1.5, 2, 2.25, 10); "0" becomes "" with blankZero.
QString FormatNum2(float value, bool blankZero);

// Reminds the user to design the certificates when tb_Award holds no design date or one more
// than 14 days before today. True when a reminder was shown.
bool CheckAwardDesign(const QSqlDatabase &db, const QDate &today);
