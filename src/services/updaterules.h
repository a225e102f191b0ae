// The rules of the updater without a window or a network: the update service's file list, where
// a listed file goes in the program folder, when a file is current, the time marks, the pauses
// between downloads and the progress texts, and the installation of a downloaded file once it
// matches the signed manifest (updatemanifest.h).
#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct UpdateManifestFile;

// The program file as the update service names it; it stands for this program's executable.
inline const QString UpdateProgramName = QStringLiteral("澄川田径运动会编排.exe");
// The time sent when nothing is known yet, and the program time a forced check sends.
inline const QString UpdateFirstTime = QStringLiteral("2008-01-01 00:00:00");
inline const QString UpdateForcedProgramTime = QStringLiteral("2008-08-08 00:00:00");
// Where the update service keeps its files, and its signed manifest among them.
inline const QString UpdateFilesUrl = QStringLiteral("Lv/ZAZIVErov/");
inline const QString UpdateManifestUrl = QStringLiteral("Lv/ZAZIVErov/Lv_Manifest.txt");
inline const QString UpdateCheckUrl = QStringLiteral("Lv/Lv_Soft.asp");
// The settings value of the newest known file time, and of the last manifest taken.
inline const QString UpdateTimeSetting = QStringLiteral("MDFT");
inline const QString UpdateManifestSetting = QStringLiteral("LvManifest");

// "yyyy-mm-dd hh:nn:ss" of a time, and the time of such a text (invalid when it is none).
QString updateTimeText(const QDateTime &time);
QDateTime updateTime(const QString &text);

struct UpdateListEntry {
    QString folder;
    QString name;          // as listed: "|" between a sub-folder and the file name
    QDateTime serverTime;  // invalid when the list's text is no time
    QString serverTimeText;
};

// A list reply: fields separated by "→"; the file list (entries ended by "↓", each folder "↑"
// name "↑" time), the folders kept as sub-folders, the speed cap, a field not used, the notice.
struct UpdateList {
    int fieldCount = 0;
    QList<UpdateListEntry> entries;
    QString folders;
    int speedCap = 0;
    bool speedCapGiven = false;   // field 3 is a whole number
    QString notice;               // lines separated by "|"; only with 5 fields
};
UpdateList parseUpdateList(const QString &text);

// The name without its transfer suffix: ".NU" and ".ZIP" go; ".rar" goes only when what is left
// still ends in a dot and 3 or 4 characters (help.chm.rar, but not HLP.rar).
QString stripTransferSuffix(const QString &name);

// Where a listed file goes. relative is the path under the program folder; program marks this
// program's executable, downloaded into "DAT" and compared with the installed one (compared).
// keptFolders are the service's folders that stand for sub-folders of the same name, as the
// signed manifest names them (never the list's own field), each compared whole.
// error is set (and nothing else) for a name or folder that would leave the program folder:
// "..", ".", an absolute path, a drive, an empty part or more than one sub-folder.
struct UpdateTarget {
    QString relative;
    QString compared;    // relative path of the file whose time decides whether it is current
    bool program = false;
    QString error;
};
UpdateTarget LvLocalPath(const QString &folder, const QString &name, const QStringList &keptFolders,
                         const QString &programFileName);

// True when a local file time lies less than 30 whole seconds from the server's.
bool updateFileCurrent(const QDateTime &localTime, const QDateTime &serverTime);

// The later of two time texts, each taken as the first time when it is no time.
QString laterTimeMark(const QString &a, const QString &b);

// The pause before the next download, in ms: when the average speed so far exceeds the cap,
// what brings it down to the cap, within 100..60000; 100 when the cap is 0 or less or no time
// has passed.
int updatePauseMs(qint64 bytesDone, int speedCap, qint64 elapsedMs);

// The speed in bytes per millisecond ("KB/S" in the captions); 0 when no time has passed.
double updateSpeed(qint64 bytes, qint64 elapsedMs);
// "升级软件中...12.50%（3.20KB/S）" or "更新文件中..." for a fraction of the queue.
QString updateProgressCaption(bool program, double fraction, double speed);

// Installs a downloaded file that waits in the staging folder: its size must be the manifest's
// download size, a ".ZIP" is unpacked (within the manifest's installed size) beside it, the
// installed content must have the manifest's size and digest; then it replaces
// appPath/relative by a rename on the same filesystem, never through a link, and gets the
// server time. "" when installed, else why not (the old file is then as it was).
QString installStagedUpdate(const QString &appPath, const QString &staged, bool zip, const QString &relative,
                            const UpdateManifestFile &expected, bool executable);
