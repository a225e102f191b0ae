// The online backup of a meet after it ended: with the service's leave (the member's login,
// code 2) the session is saved back and closed, the master archived, a copy prepared for the
// next meet, cut into parts of 128,000 bytes and the session opened again; then the parts go up
// one after another, numbered "01" … and the last "99". Only when the last one was accepted is
// the meet marked as backed up.
//
// The whole-file work and what the window shows come in from the close-out window; the requests
// go through that window's own client. Releasing the client (the window unloads) ends a backup
// in the middle without touching anything more.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct AppContext;
class ZEVxmlHttp;

// The whole-file work around a backup; the program supplies the meet session's.
struct CloudBackupSteps {
    // Ends the open session, saving it back over the master, and releases it (nothing when no
    // session is open). False when the save did not replace the master.
    std::function<bool()> endSession;
    // Archives the master: the archive's path, "" when that failed.
    std::function<QString()> archiveMaster;
    // Writes the meet prepared for the next one to target; the master stays as it is.
    std::function<bool(const QString &target, QString *error)> prepareNewMeet;
    // Opens the session on the master again, with the shared sub-event names.
    std::function<bool(QString *error)> reopenSession;
    // Stores the online-backup flag "1" in the open meet.
    std::function<bool()> markBackedUp;
    // Stops the program at once.
    std::function<void()> endProgram;
};

// What the close-out window shows of a backup.
struct CloudBackupView {
    std::function<void(int percent, const QString &caption)> showProgress;   // the panel shown
    std::function<void()> hideProgress;                                       // hidden, caption cleared
    std::function<void(bool enabled)> enableFrame;
    std::function<void(bool busy)> busyPointer;
};

class CloudBackup {
public:
    enum class Prepared { Ready, Refused, Stopped };

    CloudBackup(AppContext &ctx, CloudBackupSteps steps, CloudBackupView view);
    ~CloudBackup();
    CloudBackup(const CloudBackup &) = delete;
    CloudBackup &operator=(const CloudBackup &) = delete;

    // The backup button, once the meet's dates and names passed their checks: asks the service
    // and, with its leave, prepares and sends the parts. Returns when the backup ended, failed
    // or was refused, or when the client was released.
    void cmdUp(ZEVxmlHttp &http);
    // Whether parts are being sent (closing the window must ask first).
    bool sending() const { return m_sending; }

    // The parts of the prepared copy in the Temp folder, the session open again (Ready); a copy
    // too large for the numbering is refused with a message, the session open again (Refused);
    // anything else that fails stops the program after the session was saved (Stopped).
    Prepared PrepareBackupParts();
    QStringList parts() const { return m_parts; }

private:
    void stopProgram(const QString &why);
    void sendParts(ZEVxmlHttp &http);
    void failed(int code, const QString &msg, const QString &title);

    AppContext &m_ctx;
    CloudBackupSteps m_steps;
    CloudBackupView m_view;
    QStringList m_parts;
    bool m_sending = false;
    std::shared_ptr<bool> m_alive;
};
