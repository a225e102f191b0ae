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
// AppPath/GamesBackUp/<archiveFolderName(gameName)>.
QString gameArchiveFolder(const QString &appPath, const QString &gameName);

// What became of a meet's archive folder when the meet took a new name.
enum class ArchiveFolderMove {
    Nothing,  // no folder of the old name, or both names give one folder
    Moved,    // the folder and its archives are the new name's now
    Refused,  // nothing was changed; *error says why
};
// Moves the archive folder of the meet oldName to the folder of newName, so that the meet's
// archives stay its own under the name it has now and no other meet's folder ever receives
// them. Refused when a symbolic link lies on the way to either folder (nothing is moved
// through one) and when something of the new name is there but an empty folder: another
// meet's archives are never joined with these, nor this meet's next ones put among them.
ArchiveFolderMove moveGameArchiveFolder(const QString &appPath, const QString &oldName, const QString &newName,
                                        QString *error = nullptr);

// The 15-character data-time label of a time: "25年03月18日14时05分".
QString archiveLabel(const QDateTime &time);
// True when a file name matches the archive pattern.
bool isArchiveName(const QString &fileName);
// The archive names in a folder (hidden files too), newest first.
QStringList listArchives(const QString &folder);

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
    QString error;
    QStringList notPruned;
};

// Archives the master (app.MasterDbFile) of the meet gameName: copies it to its time-named
// archive (an archive of the same name is replaced, so archiving an unchanged master twice gives
// one archive), then, when limit > 0, deletes the oldest archives so that at most limit remain
// (an archive that cannot be deleted stays). Gives the archive's path, or "" when the master is
// missing or the copy failed; the master itself is never touched.
QString BackUpGameDB(const AppContext &app, const QString &gameName, int limit = ArchiveLimit,
                     BackUpReport *report = nullptr);
