// Taking the meets of an older installation into a fresh one: the newest master of all the old
// program folders found, the three newest archives of each meet, and the order and results books.
// The search of the drives is the caller's; this works on the folders it found.
#pragma once
#include "meetdb/admission.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The names the search looks for: this program's executable and the master database, joined by "|".
QString migrationScanMask(const QString &programFileName);
// The folders of a search result ("|a/|b/|"), in their order.
QStringList migrationFolders(const QString &scanResult);

// A sample meet shipped with the program: its name begins with "某" and ends with "（示例）".
// It is never offered for renewal when entered.
bool isSampleMeetName(const QString &folderName);
// A sample meet's folder in an older installation, named like "某??田径运动会（示例）" (each "?"
// one character at most, as in "某市田径运动会（示例）" or "某中学田径运动会（示例）"): never
// migrated. A meet of the users' own whose name merely begins with "某" is.
bool isSampleMeetFolder(const QString &folderName);
// An archive of an older installation ("24年05月12日09时30分.ZD") or of this program (".ZB").
bool isMigratableArchiveName(const QString &fileName);
// True when the file is a whole meet database of this program: a complete database followed by
// a trailer that names its meet, whose settings table reads within the bound of a check. A
// file of an older engine is not.
bool isMeetDatabaseFile(const QString &path);

struct MigrationResult {
    QString master;           // the old master that became this installation's, or ""
    QString masterName;       // its meet
    QStringList archives;     // archives written here
    QStringList skipped;      // files passed over because they are no meet database
    QStringList failed;       // files that could not be copied
    QList<MeetFileRefusal> refused; // meet files the admission kept out
    int books = 0;            // order and results book files copied
    bool foundOld = false;    // an older installation was among the folders
};

// The last box of a migration: what was carried (the master's meet, the archives, the books) and
// what was not (the files kept out with their reasons, the files that could not be copied, and
// the member accounts, which are never carried), then that the program ends.
QString migrationReportText(const MigrationResult &result);

// appPath: this installation's program folder (without final "/"); masterDbFile: its master.
// Every master and archive passes the admission of meet files (MeetFileWay::Migration): each is
// filed under the name it holds, never under its old folder's name, and only where that name
// may go; an archive never replaces another (the old one takes the next free name).
class Migration {
public:
    Migration(QString appPath, QString masterDbFile);
    void setPump(std::function<void()> pump) { m_pump = std::move(pump); }

    // Each archive folder of an old installation keeps this many of its newest archives.
    static constexpr int ArchivesPerMeet = 3;

    // Takes what the old folders hold. This installation's own folder among them is passed over.
    MigrationResult run(const QStringList &oldFolders);

private:
    bool isOwnFolder(const QString &folder) const;
    // The archives of one old installation's GamesBackUp; the folders here they went to.
    QStringList takeArchives(const QString &gamesBackUp, MigrationResult &result);

    QString m_appPath;
    QString m_masterDbFile;
    std::function<void()> m_pump;
};
