// The relay leg-order window frmBC ("接力棒次申请", menu 51): choose a relay round and one of its
// teams, then drag athletes with the right mouse button from the team's list (fgBCW) into its
// legs (fgBCA), move legs within the list or drag them back; the buttons do the same for the
// keyboard. Each change reaches the meet at once through LegOrder; closing clears leg rows
// whose runner or team has gone.
#pragma once
#include "services/legorder.h"
#include "services/ui/serviceswindows.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class ComboPro;
class DataAccess;
class GridDragGroup;
class GridView;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ZEVxmlHttp;
struct AppContext;
struct GridDrag;

class frmBC : public QWidget {
    Q_OBJECT
public:
    frmBC(AppContext &ctx, DataAccess &da, const ServicesWindowContext &context, QWidget *parent = nullptr);
    ~frmBC() override;

    ComboPro *cpE() const { return m_cpE; }
    ComboPro *cpT() const { return m_cpT; }
    GridView *fgBCW() const { return m_fgBCW; }
    GridView *fgBCA() const { return m_fgBCA; }
    QRadioButton *optA(int index) const { return m_optA[index]; }
    QLineEdit *txtRpT() const { return m_txtRpT; }
    QLabel *lbA() const { return m_lbA; }
    QLabel *lbMS() const { return m_lbMS; }
    QLabel *lbJT() const { return m_lbJT; }
    QPushButton *cmdLRAll() const { return m_cmdLRAll; }
    QPushButton *cmdLR() const { return m_cmdLR; }
    QPushButton *cmdRL() const { return m_cmdRL; }
    QPushButton *cmdRLAll() const { return m_cmdRLAll; }
    QPushButton *cmdUpDown(int index) const { return m_cmdUpDown[index]; }
    QPushButton *imgDownBC() const { return m_imgDownBC; }
    QPushButton *ImgBCServer() const { return m_ImgBCServer; }
    // The relay web site's window while it is open.
    QWidget *bcServer() const { return m_bcServer; }
    QLabel *lbbcTimes() const { return m_lbbcTimes; }
    LegOrder *legOrder() const { return m_order.get(); }

    // Reloads the chosen round (also when the relay service window closes).
    void cpE_Change();
    void cpT_Change();
    void cmdLR_Click();
    void cmdRL_Click();
    void cmdLRAll_Click();
    void cmdRLAll_Click();
    void cmdUpDown_Click(int index);
    // Takes in the leg orders teams filled in on the relay web site for the chosen round.
    void imgDownBC_Click();
    // Opens the relay web site's window; this one is hidden until it closes.
    void ImgBCServer_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ShowBCNoData(bool empty);
    void fillGrids();
    // Shows the chosen team's legs, the row select current (kept within the legs).
    void showLegs(int select);
    // The row of a runner's leg, 0 when none.
    int legRowOf(qint64 athID) const;
    bool emptyLegRow(int row) const;
    void applyListOption();
    void showOpenTeams();
    void markChosenTeam();
    void addAthlete(int athleteRow, int dropAfter);
    void removeLeg(int legRow);
    void enableUpDown();
    void dragOverGrid(GridDrag *drag);
    void dropOnGrid(const GridDrag &drag);
    void runnersPerTeamLeft();
    int athleteRowOf(qint64 athID) const;

    AppContext &m_ctx;
    DataAccess &m_da;
    ServicesWindowContext m_context;
    ZEVxmlHttp *m_http = nullptr;
    QString LastWebTime;
    QList<RelayRound> m_rounds;
    std::unique_ptr<LegOrder> m_order;
    int DragRow = 0;
    int DropAfter = 0;

    ComboPro *m_cpE = nullptr;
    ComboPro *m_cpT = nullptr;
    GridView *m_fgBCW = nullptr;
    GridView *m_fgBCA = nullptr;
    GridDragGroup *m_dragGroup = nullptr;
    QRadioButton *m_optA[2] = {};
    QLabel *m_lbRpT = nullptr;
    QLineEdit *m_txtRpT = nullptr;
    QLabel *m_lbRpT2 = nullptr;
    QLabel *m_lbA = nullptr;
    QLabel *m_lbMS = nullptr;
    QLabel *m_lbJT = nullptr;
    QLabel *m_lbTip = nullptr;
    QPushButton *m_cmdLRAll = nullptr;
    QPushButton *m_cmdLR = nullptr;
    QPushButton *m_cmdRL = nullptr;
    QPushButton *m_cmdRLAll = nullptr;
    QPushButton *m_cmdUpDown[2] = {};
    QPushButton *m_imgDownBC = nullptr;
    QPushButton *m_ImgBCServer = nullptr;
    QPointer<QWidget> m_bcServer;
    QLabel *m_lbbcTimes = nullptr;
    QLayout *m_grids = nullptr;
};

// The window on the open meet; nullptr when no meet is open.
QWidget *newFrmBC(const ServicesWindowContext &context);
