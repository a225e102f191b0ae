// The meet session: the one object that owns the open meet. Opening (ABC) makes or resumes
// the working copy of the master in the Temp folder, checks the database password that the
// master's trailer gives, re-creates the view vw_XM and holds the master and the session
// marker locked. Ending (ClassTerminate) saves the working copy back in stages that leave the
// master untouched until a complete new master exists, with a new database password each time:
//   0-4   copy W -> W0 and change the password in W0 (on failure: old password, plain copy)
//   11-18 copy W0 -> W1 and compact W1 into W2 with VACUUM INTO (on failure: W2 = copy of W)
//   19-25 append the trailer to W2, copy it to target+"1", rename that over the target
//   26-33 delete the working copy, the marker, the stage files and Temp leftovers
// A save that stops anywhere leaves files from which the next start recovers: a complete
// ".ZD1" copy replaces the master (PromoteInterruptedSave), otherwise the marker makes the next
// start resume the same working copy and save it again.
//
// Everything that touches the outside world comes in: the program's paths, the settings store
// (RegConn, the database account), the clock that stamps the marker and the new master, the
// random source of names and passwords, and a hook that tests use to fail a save stage.
#pragma once
#include "core/appcontext.h"
#include "core/aes.h"
#include "core/dataaccess.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

struct AppContext;
class QRandomGenerator;
class SettingsStore;
class GridModel;

// Values of the open meet that the rest of the program reads. The program keeps one; every
// session writes into it.

// What a test makes happen at a save stage: nothing, an error of that stage's action, or the
// program dying right there (nothing after it runs).
enum class StageFault { None, Error, Crash };
using SaveStageHook = std::function<StageFault(int stage)>;

// The box of a save that could not replace its target: the target was not updated and the
// change stays in the working copy, which the next start resumes.
QString saveFailedText(const QString &target, const QString &workCopy);

class MeetDb {
public:
    // Reads RegConn (the sealed master path) from the settings and the database account name.
    MeetDb(const AppContext &context, SettingsStore &settings, MeetValues &values);
    // Releases the connection and the held files without saving: a session that was not ended
    // with ClassTerminate stays resumable, as after a crash.
    ~MeetDb();
    MeetDb(const MeetDb &) = delete;
    MeetDb &operator=(const MeetDb &) = delete;

    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setRandom(QRandomGenerator *random) { m_random = random; }
    void setStageHook(SaveStageHook hook) { m_stageHook = std::move(hook); }

    // Opens the meet of the program folder. target: where ClassTerminate saves the meet (empty:
    // over the master). True when the session is open. Call once per object.
    bool ABC(const QString &target);
    // Ends the session and saves it back; after a failed open only deletes the marker.
    void ClassTerminate();
    // Whether ClassTerminate says in a box that a save could not replace its target (on by
    // default). A caller that discards the session after such a save says so in its own words.
    void setSaveFailureBox(bool on) { m_saveFailureBox = on; }
    // Ends the session without saving its work (or after a save that did not replace the
    // target): the working copy, its stage files, an unfinished copy beside the target and
    // the marker are deleted, so that the next start recovers none of them. True when all of
    // them are gone.
    bool Discard();

    bool isOpen() const { return m_open; }
    // Whether the last ClassTerminate replaced the target (the DbSaved this session wrote).
    bool DbSaved() const { return m_values.DbSaved; }
    // The master could not be copied to the Temp folder: a box has said so and the program
    // must end.
    bool endProgramRequested() const { return m_endProgram; }

    // Data access on the session's connection (reopened with the session's password check
    // when it was closed).
    QSqlDatabase AdoCnn() const { return m_da.database(); }
    DataAccess &data() { return m_da; }
    long &RunSqlNu() { return m_da.RunSqlNu; }
    std::unique_ptr<Recordset> GetRs(const QString &sql, const QString &names = {}, const QString &values = {},
                                     const SqlBinds &binds = {});
    bool RunSql(const QString &sql, const QString &names = {}, const QString &values = {},
                const SqlBinds &binds = {});

    // The meet name in a database file's trailer; the program-wide GameCode becomes its code.
    QString GetGameName(const QString &dbFile);

    // File date of the working copy when an existing one was resumed (invalid otherwise).
    QDateTime swfDate;
    // Job name handed to the printing operations.
    QString Tag;
    // The grid a caller hands to the grid printout (set it, print, set it back to nullptr).
    GridModel *C1Flex = nullptr;

    QString workCopyPath() const { return m_workCopy; }
    bool resumedWorkCopy() const { return m_resumed; }

private:
    // A file held open and locked (flock) against other processes while the session lasts.
    class HeldFile {
    public:
        ~HeldFile() { release(); }
        bool hold(const QString &path, bool create, QString *error);
        // Writes the bytes at the start and cuts the file after them.
        bool replaceContent(const QByteArray &bytes, QString *error);
        void release();
        bool isHeld() const { return m_fd >= 0; }

    private:
        int m_fd = -1;
    };

    enum class OpenStep { Opened, Refused, Failed };

    bool OpenWorkCopy();
    bool freshWorkCopy();
    // Ends a failed open that must not replace the resumed working copy: says which file and
    // why, keeps the marker for the next start and asks the program to end.
    void keepBusyWorkCopy(const QString &why);
    OpenStep connectWorkCopy(QString *error);
    bool openConnection(QSqlDatabase &db);
    bool RecreateDbObject(const QString &object, const QString &createSql, const QString &condition,
                          QString *error);
    bool writeMarker(QString *error);
    void closeConnection();
    void failOpen(const QString &why);
    QString newPassword();
    void SaveWorkCopy(const QString &w, const QString &target, QString np, const QString &op);
    bool AppendDbTrailer(const QString &path, const QString &message, const QString &key);
    bool changePassword(const QString &file, const QString &oldPassword, const QString &newPassword);
    bool compact(const QString &source, const QString &target, const QString &password);
    QDateTime now() const;

    const AppContext &m_context;
    SettingsStore &m_settings;
    MeetValues &m_values;
    aES m_aes;
    DataAccess m_da;
    std::function<QDateTime()> m_now;
    QRandomGenerator *m_random = nullptr;
    SaveStageHook m_stageHook;

    QString m_account;
    QString m_target;
    QString m_programFolder;
    QString m_masterPath;
    QString m_markerPath;
    QString m_workName;
    QString m_workCopy;
    QString m_password;
    QString m_connectionName;
    QByteArray m_masterCopy;   // the master's 512 bytes for the marker
    HeldFile m_heldMaster;
    HeldFile m_heldMarker;
    bool m_failedOpen = true;
    bool m_lockRefused = false; // another process holds this folder's meet
    bool m_keepMarker = false;  // the failed open left the last session's work in place
    bool m_saveCrashed = false; // a test made the program "die" inside the save
    bool m_refusedAccount = false;
    bool m_started = false;
    bool m_open = false;
    bool m_resumed = false;
    bool m_endProgram = false;
    bool m_saveFailureBox = true;
};
