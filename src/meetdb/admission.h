// The one check every meet file passes when it comes into the program folder, whichever way it
// comes: an archive restored at the login, a download, the master itself, a ".ZD1" copy left by
// an interrupted save (newer or older than the master), the working copy of a session that did
// not end, a master or archive of an older installation, and a master or archive from the other
// side of a removable-drive synchronisation.
//
// It reads the file's one name (the one a session of it would go on under) and its meet key,
// checks the name by the rule of names (heldMeetName) and the archive folder that name gives by
// the keys of the archives in it, and decides before anything is archived, pruned or replaced:
// the file is entered under that name, filed apart (moved beside itself, under a name nothing
// reads as a meet file), or refused, and why.
//
// A folder is a meet's own when it holds archives of the meet's key, or the very state the file
// is. It is another meet's when it holds archives of another key, or when a folder whose name
// only looks the same (lookAlikeForm) holds any. A folder of archives without a key (an older
// program's, the sample's shipped copy) proves nothing: a file the program folder holds as its
// own meet (the master, its save, its session) or mirrors from its other side goes on with that
// history, a file brought in from a list, a download or an older installation does not. The
// sample's folder is every copy of the sample's.
#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

enum class MeetFileWay {
    Restore,     // an archive chosen at the login, to take the master's place
    Download,    // a meet downloaded from the online backup, to take the master's place
    Master,      // the master, when the login lists it and when it is entered or archived
    NewerSave,   // a ".ZD1" copy newer than the master, which would become the master
    OlderSave,   // a ".ZD1" copy not newer than the master, which would be kept as an archive
    LeftSession, // the working copy of a session that did not end, which would be saved as the master
    Migration,   // a master or an archive of an older installation
    DriveSync,   // a master or an archive from the other side of a synchronisation
};

enum class MeetFileVerdict {
    Entered,    // the file goes on under its name, its archives in folder
    FiledApart, // the file is kept beside itself under another name and used nowhere
    Refused,    // nothing is changed; the file stays where it came from
};

// What kept a file out.
enum class MeetFileFault {
    None,
    NoMeet,        // no meet name could be read: no meet database of this program
    Name,          // a name the rule of names refuses
    FolderTaken,   // the folder (or a look-alike one) holds another meet's archives
    FolderLinked,  // a symbolic link lies on the way to the folder
    FolderBlocked, // a file has the folder's name
};

struct MeetFileArrival {
    QString appPath;  // the program folder it comes into
    QString file;
    MeetFileWay way = MeetFileWay::Restore;
    // The folder under GamesBackUp the file goes into when that is not the one its name gives:
    // an archive the synchronisation mirrors into the folder of the same name.
    QString intoFolder;
    // Folders under GamesBackUp the file is known to belong to: the folder an archive chosen at
    // the login was listed in, the folders the migration filled from the same old folder.
    QStringList ownFolders;
    // The master that is archived into its folder before the file takes its place (a restore,
    // a download): that folder counts as holding it.
    QString replacedMaster;
    QString replacedMasterName; // the name it is archived under
    // The reader of the name a session of the file would go on under; meetNameHeldInFile when
    // not given (the login gives its own, which the list showed).
    std::function<QString(const QString &file)> readName;
};

struct MeetFileAdmission {
    MeetFileVerdict verdict = MeetFileVerdict::Refused;
    MeetFileFault fault = MeetFileFault::NoMeet;
    QString name;   // the name the file holds, read once
    QString key;    // its meet key ("" for none)
    QString folder; // the folder under GamesBackUp its archives go to
    QString reason; // why it was kept out, in the user's words, never a path ("" when entered)
    bool entered() const { return verdict == MeetFileVerdict::Entered; }
};

MeetFileAdmission admitMeetFile(const MeetFileArrival &arrival);

// A meet file that was not taken in (by the migration, the synchronisation): what it is, in the
// user's words ("存档（24年05月12日09时30分）（运动会“乙运动会”）"), why, and what to do.
struct MeetFileRefusal {
    QString file;
    QString what;
    QString reason;
    QString nextStep;
};
// The refusal of a file the admission kept out; what names the file without its meet, which
// is added unless the rule refused the name (the reason quotes it then).
MeetFileRefusal meetFileRefusal(const QString &file, const QString &what, const MeetFileAdmission &admission);
// The files kept out as a paragraph of a box: the heading, then each file with its reason (and
// any further items) on a line of its own, at most five, then how many in all.
QString meetFileRefusalList(const QString &heading, const QList<MeetFileRefusal> &refused,
                            const QStringList &furtherItems = {});
// What to do about them: the distinct next steps, at most two.
QStringList meetFileRefusalSteps(const QList<MeetFileRefusal> &refused);

// Files a file apart: renamed beside itself to "<name>.另存-yyyyMMdd-HHmmss", which nothing takes
// for a meet file, never through a link. The new path, or "" (and *error) when it stays.
QString fileMeetFileApart(const QString &file, const QDateTime &now, QString *error = nullptr);

// What the user may do about a file kept out, as one line of a box ("" when nothing helps).
QString meetFileNextStep(const MeetFileAdmission &admission);

// What a meet file is in a box, by the way it came ("上次未正常关闭软件时的运动会数据").
QString meetFileWhat(MeetFileWay way);

// The box of a file filed apart: what it was (meetFileWhat of the way it came), why it was not
// used, where it is now (aside, named from the program folder, never a full path), that no other
// meet's data changed, and what to do next.
QString filedApartText(MeetFileWay way, const MeetFileAdmission &admission, const QString &appPath, const QString &aside);
// The box of a file refused where it lies (what as above): why, that nothing changed, what to do.
QString refusedInPlaceText(const QString &what, const MeetFileAdmission &admission);

// A path as the user may be shown it: from the program folder on ("Temp/ab12.swf"), or its file
// name when it lies elsewhere.
QString programFolderRelative(const QString &appPath, const QString &path);
