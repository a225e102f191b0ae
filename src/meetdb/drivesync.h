// Keeping the program folder on a removable drive as well as on a hard disk: the choice of the
// other side, the putting aside of an interrupted session's files, and the copy in which the
// newer file wins. The window that drives it is the shell's; everything here works on folders
// it is given, so tests run it on temporary trees with a made-up list of drives.
//
// Folders are given and returned with a final "/".
#pragma once
#include "meetdb/admission.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

// The drives as the synchronisation sees them: the mount points of the removable drives and of
// every local drive (removable ones may be among them).
struct DriveLayout {
    QStringList usbDrives;
    QStringList localRoots;

    // The longest listed mount point that holds path ("/" when none does).
    QString mountPointOf(const QString &path) const;
    bool isRemovable(const QString &path) const;
    bool isMountPoint(const QString &folder) const;
    // The system drive ("/") counts as the one to avoid only when the machine has another
    // local fixed drive to choose instead.
    bool isSystemDrive(const QString &path) const;
};

// "硬盘位置" or "移动盘位置".
QString syncLocationName(bool fixedDrive);

// The texts of the synchronisation window for where the program runs and how it was opened.
struct SyncWindowTexts {
    QString lbl0;
    QString lbl1;
    QString lbDPrompt; // lbD before a target is chosen
    QString lbT;
    QString cmdDTip;
};
SyncWindowTexts syncWindowTexts(bool onFixedDrive, const QString &qdType);
// lbD after the operator gave up choosing.
QString syncNoTargetText(bool onFixedDrive);

// Whether a folder takes new entries: a leftover "~ZEV" in it is removed, then "~ZEV" is made
// and removed again.
bool folderIsWritable(const QString &folder);

// The choice of the target folder. pickFolder asks the operator (a folder ending in "/", or ""
// when cancelled); the questions go through the message box. The target, or "" when the
// operator gave up.
QString chooseSyncTarget(const QString &programFolder, const QString &softTitle, bool onFixedDrive,
                         const DriveLayout &drives, const std::function<QString()> &pickFolder);

// The document converter's lock copy, never synchronised: "WPS.EXE" in any case, blanks ignored.
bool isConverterLockName(const QString &name);

// Copies every file of a tree that the target lacks or holds more than 30 seconds older. Hidden
// entries, symbolic links and the converter's lock copy are passed over; the entries of a folder
// are listed in full before any is copied. Below the two roots no link is followed on either
// side: a linked target file or folder is not written. A failed copy leaves its target as it
// was, says so once in its own box, and the copy goes on.
class NewerFileCopy {
public:
    // Called before each entry with its number (from 1) and the count of its folder.
    void setProgress(std::function<void(int, int)> progress) { m_progress = std::move(progress); }
    // Called before each entry so that a window can let pending events run.
    void setPump(std::function<void()> pump) { m_pump = std::move(pump); }
    // Asked before each entry; true ends the copy there (what was copied stays).
    void setStop(std::function<bool()> stop) { m_stop = std::move(stop); }
    // Files that this copy must never write over (the running program's own files).
    void setKeep(std::function<bool(const QString &target)> keep) { m_keep = std::move(keep); }
    // Whether a failed copy shows its box (the migration copies silently).
    void setWarn(bool warn) { m_warn = warn; }
    // Whether hidden entries and the converter's lock copy are copied too (links never are).
    void setCopyEverything(bool all) { m_everything = all; }
    // Whether the two roots are program folders whose meet files (the master and the archives
    // under GamesBackUp) pass the admission of meet files into the target (MeetFileWay::
    // DriveSync): one kept out is not copied (refusals() says which and why), no archive folder
    // is made for it, and an archive never replaces another: the same state there already is
    // left, another one takes the next free name beside it.
    void setMeetFiles(bool on) { m_meetFiles = on; }

    // The source paths of the files that could not be copied.
    QStringList run(const QString &source, const QString &target);
    // The files copied by the runs so far.
    int copied() const { return m_copied; }
    // The meet files the runs so far kept out.
    const QList<MeetFileRefusal> &refusals() const { return m_refusals; }

private:
    void copyTree(const QString &relative, QStringList &failed);
    void warn(const QString &path, const QString &text) const;
    // Whether a file (relative to the roots) is copied, and under which name: a meet file of a
    // program folder only when it is admitted and not there already; another file under its
    // own name.
    bool takesMeetFile(const QString &relative, QString *targetRelative);

    QString m_source; // the roots of the running copy, with a final "/"
    QString m_target;

    std::function<void(int, int)> m_progress;
    std::function<void()> m_pump;
    std::function<bool()> m_stop;
    std::function<bool(const QString &)> m_keep;
    bool m_warn = true;
    bool m_everything = false;
    bool m_meetFiles = false;
    int m_copied = 0;
    QList<MeetFileRefusal> m_refusals;
};

// One safe folder name for a drive, from its mount point ("/media/zhang/U盘" gives
// "media_zhang_U盘", the system drive "根目录").
QString driveFolderName(const QString &mountPoint);

// Puts aside an interrupted session's marker and working copies in folder: nothing without a
// marker; a marker without working copies is stale and goes; otherwise both are copied (or
// moved) into DAT/<driveName>/<the marker's time>/, following no link. False when something
// could not be copied, moved or removed, or when the marker or Temp is a link (then nothing is
// touched); *setAside (when given) is the folder they went to.
bool SecureSessionFiles(const QString &folder, const QString &driveName, bool move, QString *setAside = nullptr);

// True when both files exist and hold the same bytes.
bool sameFileBytes(const QString &a, const QString &b);

// One synchronisation of the program folder with the target.
struct DriveSyncJob {
    QString programFolder;
    QString target;
    DriveLayout drives;
    QDateTime now;
    // Files in the program folder that only ever travel away from it.
    std::function<bool(const QString &path)> ownFile;
    std::function<void(int, int)> progress;
    std::function<void()> pump;
    std::function<bool()> stop;
};
struct DriveSyncResult {
    QStringList links;   // links on the drive's side: the synchronisation was refused
    bool twoWay = false;
    QStringList failed;  // files that could not be copied
    QStringList trouble; // session files or tidy steps that failed (not shown)
    QList<MeetFileRefusal> refused; // meet files the admission kept out of either side
};
// One way when the target is new (it is created), both ways otherwise: session files set aside,
// both sides tidied, then program folder to target and (both ways) back. Refused (result.links,
// and a box naming them) before anything is touched when the folder on the removable drive, or
// the way down to it from the drive's root, holds a symbolic link.
DriveSyncResult RunDriveSync(const DriveSyncJob &job);
// The links on the removable drive's side of a synchronisation (the target, or the program
// folder when the program runs from the drive): one on the way down from the drive's root, or
// those inside the folder.
QStringList driveSideLinks(const DriveSyncJob &job);
// The box that refuses a synchronisation for links, naming them.
void showSyncLinks(const QStringList &links);

// The report at the end of a synchronisation: a note, or (from a removable drive, not at the
// program's end) the question whether to run the program on the hard disk.
struct SyncReport {
    QString text;
    bool askToRun = false;
};
// refused: the meet files kept out, which the report names with their reasons.
SyncReport syncReport(bool onFixedDrive, const QString &qdType, const QList<MeetFileRefusal> &refused = {});
