// The updater's work without its window (frmLV shows it): the three checks with the update
// service, the download queue with its pauses and progress, the signed manifest every download
// is checked against, the installation through the staging folder and the time marks. The
// window maps its bar, caption and close to this object; the shell's start and About window
// call SoftLv.
#pragma once
#include "services/updatemanifest.h"
#include "services/updaterules.h"
#include "services/updateswap.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

struct AppContext;
class SettingsStore;
class ZEVxmlHttp;

// What the updater reaches outside itself; an empty hook does nothing (false for a query).
struct UpdaterHooks {
    std::function<bool()> windowVisible;
    std::function<void()> showWindow;
    std::function<void()> closeWindow;           // the window unloads itself after the last download
    std::function<void()> showLoginIfCurrent;    // the login window, when it is the current one
    std::function<bool()> mainLoaded;
    std::function<void()> showMainWindow;
    // A new program was staged and announced: the main window's exit (or, without it, the
    // meet's close and the update program) takes over.
    std::function<void()> programStaged;
};

struct UpdaterOptions {
    AppContext *ctx = nullptr;
    SettingsStore *settings = nullptr;       // MDFT and the last manifest; null: none kept
    QString programFileName;                 // this program's executable in the program folder
    QByteArray publicKey;                    // empty: the built-in key
    std::function<ZEVxmlHttp *(QObject *owner)> createClient;   // empty: the program's own
    std::function<qint64()> tickMs;          // empty: TickMs
};

class Updater : public QObject {
    Q_OBJECT
public:
    struct QueueEntry {
        UpdateListEntry listed;
        UpdateTarget target;
        UpdateManifestFile expected;
    };

    Updater(UpdaterOptions options, UpdaterHooks hooks, QObject *parent = nullptr);
    ~Updater() override;

    // Starts a check (1 program, 2 files, 3 files from scratch) 1000 ms from now.
    void SoftLv(int code);
    // tmLV's work: sends the check.
    void sendCheck();
    // tmLvDF's work: downloads the next queued file.
    void DownNextFile();
    // The window's Unload: false while a check runs (the window only hides), else the end of
    // the update (time mark, the notices, the hand-over of a staged program); true: it closes.
    bool unload();
    // The support gesture on the bar: Ctrl and the left button check every file from scratch;
    // Ctrl and the right button force the program's download.
    void supportClick(bool ctrl, bool rightButton);

    int LvCode() const { return m_lvCode; }
    // A queue of files is being downloaded; the exit offers no close-out meanwhile.
    bool LvRunning() const { return m_lvRunning; }
    // Marks a queue as under way (or not), as the list reply does.
    void setLvRunning(bool running) { m_lvRunning = running; }
    bool ForceSoft() const { return m_forceSoft; }
    // The list's folders field as sent; it decides nothing, as it is not signed (the manifest's
    // folders do).
    QString LvFolders() const { return m_lvFolders; }
    QString LvNotice() const { return m_lvNotice; }
    const QList<QueueEntry> &LvQueue() const { return m_queue; }
    int QueuePos() const { return m_queuePos; }
    QString FileTimeMark() const { return m_fileTimeMark; }
    QString SkipTimeMark() const { return m_skipTimeMark; }
    int bar() const { return m_bar; }
    QString caption() const { return m_caption; }
    // The files refused in this run (name and why), each also told in a box.
    const QStringList &refused() const { return m_refused; }
    QTimer &tmLV() { return m_tmLV; }
    QTimer &tmLvDF() { return m_tmLvDF; }
    QString stagingFolder() const;
    bool hasClient() const { return m_client != nullptr; }
    // The new program installed into DAT in this run, as the update program is to check it.
    std::optional<UpdateSwapRequest> stagedProgram() const { return m_stagedProgram; }

signals:
    void progressChanged();

private:
    void setProgress(int bar, const QString &caption);
    void listReply(int code, const QString &text);
    void afterReply(int code, const QString &text);
    bool loadManifest(UpdateManifest *manifest);
    void refuse(const QString &name, const QString &why);
    void ShowLvErr(const QString &text, const QString &kind);
    void fileDone(const QueueEntry &entry, qint64 bytes);
    void onDownFileing(qint64 received, qint64 total);
    qint64 tick() const;
    bool visible() const;
    QString appPath() const;

    UpdaterOptions m_options;
    UpdaterHooks m_hooks;
    ZEVxmlHttp *m_client = nullptr;
    QTimer m_tmLV;
    QTimer m_tmLvDF;
    int m_lvCode = 0;
    bool m_lvRunning = false;
    bool m_forceSoft = false;
    QString m_lvFolders;
    QString m_lvNotice;
    QList<QueueEntry> m_queue;
    int m_queuePos = 0;
    qint64 m_bytesDone = 0;
    qint64 m_queueStartTick = 0;
    QString m_fileTimeMark;
    QString m_skipTimeMark;
    int m_bar = 0;
    QString m_caption;
    QStringList m_refused;
    std::optional<UpdateSwapRequest> m_stagedProgram;
};
