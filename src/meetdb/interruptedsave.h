// The start's repairs of a meet whose last save or session did not end.
//
// An interrupted save: a save that wrote its new master completely but could not give it the
// master's name leaves it as the ".ZD1" copy; when that copy is a complete database and newer
// than the master, it becomes the master (and the session marker goes with the old master).
// A complete copy that the file times call older is never simply left to be overwritten: the
// master's clock may have run ahead (a removable drive used on another machine), so it is kept
// as an archive of its meet, where the login window offers it. Whatever happened, the master is
// left readable and writable.
//
// A session that did not end: its marker names the working copy that holds its work. The work
// is recovered (opened, saved back over the master and archived) when the marker is newer than
// the master, and also when the times say older but the working copy is still there: a clock
// never decides that committed work is thrown away.
//
// Either file passes the admission of meet files first (admission.h): one that may not go on
// under the name it holds (another meet's, or a name the rule refuses) is filed apart beside
// itself, and nothing is replaced, archived or pruned for it.
#pragma once
#include "meetdb/admission.h"

#include <QDateTime>
#include <QString>
#include <functional>

struct AppContext;
class MeetDb;
class SettingsStore;

// What the start did with a ".ZD1" copy.
struct InterruptedSaveRepair {
    bool replaced = false; // the copy replaced the master
    QString note;          // the box that says what was not used and what to do ("" for none)
};
InterruptedSaveRepair RestoreInterruptedSave(const AppContext &ctx);

// What the temporary session of the crash recovery did: it opened the meet (resuming the
// working copy named in the marker, or a fresh copy of the master) and saved it back.
struct RecoveredSession {
    bool saved = false;    // DbSaved: the master was replaced by the saved meet
    bool resumed = false;  // the working copy of the marker was resumed
    QDateTime swfDate;     // that working copy's file date
    QString gameName;      // the meet name of the saved meet
};

// How the crash recovery ended.
enum class Recovery {
    NothingLeft,      // no marker
    MarkerDropped,    // no master, or a marker older than the master whose working copy is gone
    SavedAndArchived, // the left meet became the master again and was archived
    SavedNotArchived, // saved back, but the archive could not be written
    NotSaved,         // the save failed; the marker stays and the login window says so
    FiledApart,       // the meet it would save may not go on under its name: filed apart, the
                      // marker dropped, nothing saved or archived
    Refused,          // the meet's archive folder cannot be had (a link, a file): nothing done,
                      // the marker stays
};

// The session, the check and the archive the recovery works with.
struct LeftSessionServices {
    // The admission of the meet the recovery would save: the working copy the marker names
    // (MeetFileWay::LeftSession), or the master when that copy is gone (MeetFileWay::Master).
    std::function<MeetFileAdmission(const QString &file, MeetFileWay way)> admit;
    // Opens the meet left by a session that did not end, saves it back and ends that session.
    std::function<RecoveredSession()> saveLeftSession;
    // Archives the master of the meet; the archive's path, "" when none was written.
    std::function<QString(const QString &gameName)> archiveMaster;
};

// The program's own: admitMeetFile on the program folder, a temporary MeetDb of its own
// (configure lets tests set its clock and faults before it opens) and BackUpGameDB.
LeftSessionServices programLeftSessionServices(const AppContext &ctx, SettingsStore &settings,
                                               std::function<void(MeetDb &)> configure = {});

// The crash recovery of the start (see above); ctx.DbSaved tells whether the save worked.
// Without an admission nothing is recovered. *note (when given) is the box that says what was
// not used and why ("" when nothing needs saying).
Recovery RecoverLeftSession(AppContext &ctx, const LeftSessionServices &services, QString *note = nullptr);
