// The data service window frmServer ("数据服务"): the server side of the officials' terminals.
// It listens for them (DATServer), answers their commands on the meet (TerminalCommands), keeps
// each competition unit's temperature and humidity, announces the server's address on the
// local network once "确定" was pressed (ServerAnnouncement), and, for a meet with a web code,
// fetches the results cloud referees entered (CloudResultsPoll). "确定" hides it to the tray;
// it runs until it is closed, whether result entry is open or not.
//
// Terminals pair with the code shown here; a new code leaves every terminal paired with the old
// one unanswered until it is given the new one. The window lists every address with
// connections (how many, how many paired, its last request's time and command), refreshed every
// second from what the server holds, so that a flood is seen and the code changed.
#pragma once
#include "services/dataservice.h"
#include "services/datserver.h"
#include "services/serverannouncement.h"
#include "services/ui/serviceswindows.h"

#include <QWidget>
#include <memory>
#include <optional>

class ComboPro;
class CloudResultsPoll;
class MeetDb;
class NetStateGIF;
class QLabel;
class QLineEdit;
class QPushButton;
class QSystemTrayIcon;
class QTableWidget;
class QTimer;
class ResultEntryLinks;
class TerminalCommands;
class ZEVxmlHttp;

// What the window is built with besides the services' context; tests replace the adapters and
// the options so that everything stays on 127.0.0.1.
struct DataServiceSetup {
    // Null: the machine's adapters.
    AnnouncedAdapterSource adapters;
    // Unset: read from the settings.
    std::optional<DATServerOptions> serverOptions;
    std::optional<ServerAnnouncementOptions> announcementOptions;
    // Whether the tray may be used; unset: whether the system has one.
    std::optional<bool> useTray;
    // Keeps the meet open as long as the window lives (the shell's; tests may leave it null).
    std::shared_ptr<MeetDb> meet;
};

class frmServer : public QWidget {
    Q_OBJECT
public:
    frmServer(AppContext &ctx, DataAccess &da, const ServicesWindowContext &context, DataServiceSetup setup = {},
              QWidget *parent = nullptr);
    ~frmServer() override;

    // Starts the service (the window's load); false, with a box, when it cannot listen.
    bool Load();
    bool loaded() const { return m_loaded; }
    // Whether the service is on line: listening, and with a web code the service answering.
    bool OnLine() const;

    // "确定": hides the window, re-reads the adapters, stores the weather and starts the
    // announcement.
    void cmdHide_Click();
    // Draws a new pairing code and shows it.
    void cmdNewCode_Click();
    // Shows the window from the tray.
    void showFromTray();
    // Lists the server's addresses as they are now.
    void refreshPeers();

    ComboPro *cpRQ() const { return m_cpRQ; }
    QLineEdit *txtTP() const { return m_txtTP; }
    QLineEdit *txtHM() const { return m_txtHM; }
    QPushButton *cmdHide() const { return m_cmdHide; }
    QPushButton *cmdNewCode() const { return m_cmdNewCode; }
    QLabel *lbCode() const { return m_lbCode; }
    QTableWidget *tblPeers() const { return m_tblPeers; }
    QLabel *lbPeers() const { return m_lbPeers; }
    NetStateGIF *netState() const { return m_netState; }
    int rbgcID() const { return m_rbgcID; }
    QString GameEndDate() const { return m_gameEndDate; }
    QString pairingCode() const { return m_code; }
    QString LastResultMark() const;
    DATServer *server() const { return m_server.get(); }
    ServerAnnouncement *announcement() const { return m_announcement.get(); }
    CloudResultsPoll *poll() const { return m_poll.get(); }
    ZEVxmlHttp *http() const { return m_http; }
    QSystemTrayIcon *tray() const { return m_tray; }

signals:
    void onLineChanged(bool on);
    // The window unloaded (closed with Yes): the shell forgets it.
    void unloaded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void buildUi();
    void cpRQ_Change();
    void unload();
    void showCode();

    AppContext &m_ctx;
    DataAccess &m_da;
    ServicesWindowContext m_context;
    DataServiceSetup m_setup;
    QList<ServiceUnit> m_units;
    QString m_gameEndDate;
    QString m_code;
    int m_rbgcID = 0;
    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_placed = false;

    std::unique_ptr<DATServer> m_server;
    std::unique_ptr<TerminalCommands> m_commands;
    std::unique_ptr<ServerAnnouncement> m_announcement;
    ZEVxmlHttp *m_http = nullptr;
    QTimer *m_tmDnResult = nullptr;
    std::unique_ptr<CloudResultsPoll> m_poll;

    ComboPro *m_cpRQ = nullptr;
    QLineEdit *m_txtTP = nullptr;
    QLineEdit *m_txtHM = nullptr;
    QLabel *m_lbCode = nullptr;
    QPushButton *m_cmdHide = nullptr;
    QPushButton *m_cmdNewCode = nullptr;
    QLabel *m_lbPeers = nullptr;
    QTableWidget *m_tblPeers = nullptr;
    QTimer *m_tmPeers = nullptr;
    NetStateGIF *m_netState = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
};

// Fills result entry's data service hooks: the indicator opens the one window, made and loaded
// at its first use (window() gives the shell's holder), and tells whether it is on line.
// window(create) gives the shell's one window, made first when create is true (null when none).
void bindDataServerHooks(ResultsWindowContext &results, std::function<frmServer *(bool create)> window);
