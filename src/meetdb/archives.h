// Archives of the meets: byte-for-byte copies of the master meet database, one folder per meet
// under "GamesBackUp" in the program folder, each named after the master's last-write time
// ("25年03月18日14时05分.ZB"), at most 32 per meet. Because the name's fields run from year to
// minute with fixed widths, the text order of the names is their time order.
//
// Archiving works on the master file: the caller makes sure no meet session is open.
#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct AppContext;

inline const QString GamesBackUpName = QStringLiteral("GamesBackUp");
// Only files matching this pattern are archives; anything else in a meet's folder is left alone.
inline const QString ArchivePattern = QStringLiteral("??年??月??日??时??分.ZB");
inline const QString ArchiveExtension = QStringLiteral(".ZB");
inline constexpr int ArchiveLimit = 32;

// The meet name as one folder name that stays inside "GamesBackUp": path separators, characters
// no file system takes and control characters become "_", leading and trailing dots and blanks
// go (so "..", "." and hidden names cannot arise), an empty result becomes "_". A name that is
// already a plain folder name is kept as it is. otherBytes: what the full name holds beside it
// (a prefix, an extension), which the file system's 255 bytes must take as well.
QString archiveFolderName(const QString &gameName, qsizetype otherBytes = 0);
// The name of a file made from a caption (a list's title, a meet's or an event's name): the
// prefix, the caption made safe as archiveFolderName makes it, the extension; the whole within
// the file system's 255 bytes, with room for the converter's working name beside it.
QString captionFileName(const QString &prefix, const QString &caption, const QString &extension);
// GamesBackUp/<archiveFolderName(gameName)>, below the program folder.
QString gameArchiveRelative(const QString &gameName);
// AppPath/GamesBackUp/<archiveFolderName(gameName)>.
QString gameArchiveFolder(const QString &appPath, const QString &gameName);

// The form in which two meet names that look alike are one: their compatibility normalisation
// (NFKC), so that "郎" U+F92C and U+90CE, or "Café" composed and decomposed, are one name.
QString lookAlikeForm(const QString &name);

// Whether a meet of a name may keep its archives in the folder that name gives. A meet's name
// owns its folder: one meet never puts its archives among another's (the login would offer them
// as its history, and the pruning would delete them), nor beside another's under a name that
// looks the same (the login would list two meets no one can tell apart), and never writes
// through a symbolic link.
enum class ArchiveFolderClaim {
    Free,     // no folder of that name yet, or an empty one, and none of a look-alike name
    Own,      // one of the folders the caller names as the meet's own, or one holding archives of
              // the meet's key (its own earlier history)
    Linked,   // a symbolic link lies on the way (GamesBackUp or the folder itself)
    Taken,    // another meet's: something is in it, or in a folder of a look-alike name
    Blocked,  // a file, not a folder, has its name
};
// ownFolders: folder names under GamesBackUp that the meet may keep (the folder of its present
// name, the folder an archive was restored from), a look-alike one among them too; meetKey: the
// meet's key (meetkey.h), "" for none. A link on the way is Linked even there.
ArchiveFolderClaim claimArchiveFolder(const QString &appPath, const QString &gameName,
                                      const QStringList &ownFolders = {}, const QString &meetKey = {});
// Why a meet of the name cannot have its folder (Linked, Taken, Blocked), in words that name the
// meet and never a path; "" for Free and Own.
QString archiveFolderRefusal(ArchiveFolderClaim claim, const QString &gameName);

// Why the meet oldName (of the key meetKey) may not take newName, as moveGameArchiveFolder
// would find it (a link on the way to either folder, the new one another meet's or a file), in
// the user's words; "" when it may.
QString archiveFolderRenameRefusal(const QString &appPath, const QString &oldName, const QString &newName,
                                   const QString &meetKey = {});

// What became of a meet's archive folder when the meet took a new name.
enum class ArchiveFolderMove {
    Nothing,  // no folder of the old name, or both names give one folder
    Moved,    // the folder and its archives are the new name's now
    Refused,  // nothing was changed; *error says why
};
// An archive that joined the new name's folder: its name there and the name it had.
struct JoinedArchive {
    QString name;
    QString formerName;
};
// Moves the archive folder of the meet oldName to the folder of newName, so that the meet's
// archives stay its own under the name it has now and no other meet's folder ever receives
// them. When the new name's folder holds the meet's own earlier archives (those of meetKey),
// the old folder's archives join them there, each under a name of its own (*joined lists them),
// and the old folder goes when nothing else is left in it. Refused when a symbolic link lies on
// the way to either folder (nothing is moved through one) and when anything but an empty folder
// or the meet's own is there: another meet's archives are never joined with these, nor this
// meet's next ones put among them. *error says why in words that name the meets (the paths and
// the system's reason go to the log).
ArchiveFolderMove moveGameArchiveFolder(const QString &appPath, const QString &oldName, const QString &newName,
                                        QString *error = nullptr, const QString &meetKey = {},
                                        QList<JoinedArchive> *joined = nullptr);
// Undoes a move that gave Moved when the new name is not saved after all: the joined archives
// (or, when none joined, the whole folder) go back to the old name's folder. False (and *error,
// in the user's words) when that failed.
bool moveGameArchiveFolderBack(const QString &appPath, const QString &oldName, const QString &newName,
                               const QList<JoinedArchive> &joined, QString *error = nullptr);

// The 15-character data-time label of a time: "25年03月18日14时05分".
QString archiveLabel(const QDateTime &time);
// The time an archive's name gives (to the minute); invalid for a name of another form.
QDateTime archiveNameTime(const QString &fileName);
// True when a file name matches the archive pattern.
bool isArchiveName(const QString &fileName);
// True when the archive (a regular file, never a link) holds the state of the file, as a copy of
// an unchanged master does: the same last-write time, size and bytes.
bool sameArchivedState(const QString &archive, const QString &file);
// The name of the archive in the folder that holds the file's state (sameArchivedState): under
// its minute, or a later one when an earlier state of that minute was archived first; "" when
// none does.
QString archiveOfState(const QString &folder, const QString &file);
// An archive name for a state written at the time from that nothing in the folder has yet: the
// label of from, else the first free one after it, minute by minute, so that no archive is
// written over another (two exits in one minute keep both) and the names keep their time order
// and the pattern every list and the pruning read.
QString freeArchiveName(const QString &folder, const QDateTime &from);
// The archive names in a folder (hidden files too, symbolic links never), newest first.
QStringList listArchives(const QString &folder);
// The archive names in GamesBackUp/folderName (a folder's own name, as the login lists it),
// newest first; none when a symbolic link lies on the way, so that nothing outside the program
// folder is offered as a meet's history.
QStringList listArchiveFolder(const QString &appPath, const QString &folderName);
// The archive names of the meet gameName (in the folder its name gives), newest first.
QStringList listGameArchives(const QString &appPath, const QString &gameName);

// A meet with archives: its folder's name and the name of its newest archive.
struct ArchivedMeet {
    QString folderName;
    QString newestArchive;
};
// The meets under AppPath/GamesBackUp that hold at least one archive, the most recently archived
// meet first (the login window's meet list).
QList<ArchivedMeet> listArchivedMeets(const QString &appPath);

// Why BackUpGameDB gave no path, and the old archives it could not delete.
struct BackUpReport {
    QString error;    // for the log: paths and the system's reason
    QString reason;   // for the user: names the meet, never a path
    QStringList notPruned;
};

// Makes the archive folder of the meet gameName when it is missing, level by level and never
// through a symbolic link. Its path, or "" (and the report) when it cannot be had.
QString makeGameArchiveFolder(const QString &appPath, const QString &gameName, BackUpReport *report = nullptr);
// Copies the file source into the archive folder of the meet gameName as archiveName, making
// the folder when missing; nothing is written through a symbolic link on the way or at the name.
// No archive is ever replaced by another state: when one of that name holds the same bytes,
// nothing is written; when it holds others, the copy takes the first free name after it
// (freeArchiveName). The archive's path (under the name it took), or "" and the report.
QString writeGameArchive(const QString &appPath, const QString &gameName, const QString &source,
                         const QString &archiveName, BackUpReport *report = nullptr);

// Archives the master (app.MasterDbFile) of the meet gameName: copies it to its time-named
// archive (an archive of the same state is kept, whatever minute it took, so archiving an
// unchanged master twice gives one archive; another state of the same minute takes the next free
// name, freeArchiveName),
// then, when limit > 0, deletes the oldest archives of the master's own key (meetkey.h; none
// for a master without one) so that at most limit of them remain: another meet's archives in the
// folder are never counted nor deleted (an archive that cannot be deleted stays). Gives the
// archive's path, or "" when the master is missing or the copy failed (a symbolic link on the
// way included: nothing is written, pruned or read through one); the master itself is never
// touched.
QString BackUpGameDB(const AppContext &app, const QString &gameName, int limit = ArchiveLimit,
                     BackUpReport *report = nullptr);
