// The relay web site's window frmBCServer ("接力棒次云服务管理"), opened from the leg-order
// window: shortly after it opens it tells the service every relay round with its deadline and
// shows the teams' passwords the service answers; a deadline or a password edited in its grids
// goes to the service and is stored as the service confirms it; the two buttons write password
// cards. While a request runs the frame holding everything is disabled.
#pragma once
#include "services/relaysite.h"
#include "services/ui/serviceswindows.h"

#include <QWidget>
#include <memory>

class DataAccess;
class GridView;
class ProgramDocBridge;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class ZEVxmlHttp;
struct AppContext;
struct HttpOutcome;

class frmBCServer : public QWidget {
    Q_OBJECT
public:
    frmBCServer(AppContext &ctx, DataAccess &da, const ServicesWindowContext &context, QWidget *parent = nullptr);
    ~frmBCServer() override;

    QFrame *frabcServer() const { return m_frame; }
    GridView *fgT() const { return m_fgT; }
    GridView *fgE() const { return m_fgE; }
    QPushButton *cmdBCPws(int index) const { return m_cmdBCPws[index]; }
    QTimer *tmLoad() const { return m_tmLoad; }
    bool BcReqFailed = false;

    // Announces the rounds (the timer's work).
    void tmLoad_Timer();
    // Writes the cards of the team in row (all teams when it is no data row); false on failure.
    bool OutBCPWSTable(int row);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fillTeams();
    void fillRounds();
    // Sends one request with the frame disabled; the outcome, and a box when it failed.
    HttpOutcome request(int code, const QString &body);
    void validatePassword(int row, int col, bool *cancel);
    void validateDeadline(int row, int col, bool *cancel);
    void deadlineEdited(int row, int col);
    void refocus();

    AppContext &m_ctx;
    DataAccess &m_da;
    ServicesWindowContext m_context;
    ZEVxmlHttp *m_http = nullptr;
    std::unique_ptr<ProgramDocBridge> m_ownBridge;
    QList<RelaySiteTeam> m_teams;
    QList<RelaySiteRound> m_rounds;
    QString OldCellText;
    QWidget *FocusCtl = nullptr;

    QFrame *m_frame = nullptr;
    GridView *m_fgT = nullptr;
    GridView *m_fgE = nullptr;
    QLabel *m_lbNote = nullptr;
    QPushButton *m_cmdBCPws[2] = {};
    QTimer *m_tmLoad = nullptr;
};
