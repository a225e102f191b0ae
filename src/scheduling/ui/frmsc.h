// The rounds window frmSC: every chosen event with its entry count and its rounds (heats, and
// how many go on by place and by performance from each round), proposed from the event's rule
// and edited cell by cell. The rows, the proposals and every check live in RoundsGrid; the
// window shows them, asks what the checks ask and moves the cursor.
#pragma once
#include "scheduling/roundsgrid.h"
#include "scheduling/ui/schedulingwindows.h"

#include <QPoint>
#include <QWidget>
#include <memory>

class DataAccess;
class DocBridge;
class GridView;
class ProgramDocBridge;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class WindowServices;
struct AppContext;

// The window on the open meet, for the menu; nullptr while no meet is open.
QWidget *newFrmSC(const SchedulingWindowContext &context);

// Where two windows stand side by side on a screen of workWidth pixels (from workLeft): the
// rounds window (left, width) and the other one (otherWidth) on its right. When both are wider
// than the screen they go to its two edges; when the other would leave the screen, the rounds
// window moves left until both fit.
struct SideBySide {
    int left = 0;
    int otherLeft = 0;
};
SideBySide placeSideBySide(int left, int width, int otherWidth, int workLeft, int workWidth);

class frmSC : public QWidget {
    Q_OBJECT
public:
    // The grid's header rows; row FirstRow + i shows RoundsGrid row i.
    static constexpr int FirstRow = 3;

    frmSC(AppContext &ctx, DataAccess &da, const SchedulingWindowContext &context, QWidget *parent = nullptr);
    ~frmSC() override;

    GridView *fgSC() const { return m_fgSC; }
    QLabel *lbND() const { return m_lbND; }
    QCheckBox *chkCA() const { return m_chkCA; }
    QCheckBox *chk1Rmc() const { return m_chk1Rmc; }
    QCheckBox *chkHaveYS(int index) const { return m_chkHaveYS[index == 0 ? 0 : 1]; }
    QGroupBox *fraHaveYS() const { return m_fraHaveYS; }
    QGroupBox *fraTSRN() const { return m_fraTSRN; }
    QRadioButton *optTSfrName(int index) const { return m_optTSfrName[index == 0 ? 0 : 1]; }
    QRadioButton *optTSerName(int index) const { return m_optTSerName[index == 0 ? 0 : 1]; }
    QPushButton *cmdRefSC() const { return m_cmdRefSC; }
    QPushButton *cmdEventSign() const { return m_cmdEventSign; }
    QPushButton *cmdAutoMultEventSign() const { return m_cmdAutoMultEventSign; }
    QToolButton *imgV() const { return m_imgV; }
    QToolButton *imgWordSC() const { return m_imgWordSC; }
    QPushButton *cmdOutXlsxCancel() const { return m_cmdOutXlsxCancel; }
    RoundsGrid &rounds() { return m_rounds; }

    // Fills the grid from the meet (the automatic-setting flag decides whether every held
    // event gets its default scheme).
    void FillRoundsGrid();
    // Refills with every held event's default scheme.
    void refillAutomatically();
    // Hides the grid and the controls and shows text & "，请稍候..." across the window.
    void ShowBusy(const QString &text);
    // The grid back after a store that did not go through.
    void EndBusy();
    bool busy() const { return m_busy; }
    // The grid row last entered (column 0's data), -1 for none.
    int lastRow() const;
    // The cursor move still to be made once the current event is over, {-1, -1} for none.
    QPoint pendingJump() const { return m_pendingJump; }

    // The two exports: the rounds table as a Word file, the cancellation list as an Excel file.
    void exportWord();
    void exportCancelList();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildGrid();
    void buildControls();
    void loadSettings();
    void placeWindow();
    void renderRow(int index);
    void renderStrike(int gridRow);
    void cellEntered();
    void setLastRow(int row);
    void jumpLater(int row, int col);
    void doPendingJump();
    void applyFilter();
    void untickFilter();
    void keyPress(int *key);
    void keyPressEdit(int row, int col, int *key);
    void beforeEdit(int row, int col, bool *cancel);
    void validateEdit(int row, int col, bool *cancel);
    void refuseEdit(int row, int col);
    void afterEdit(int row, int col);
    void firstRoundByPlaceClicked();
    void finalOptionClicked(int index);
    void showEventSign();
    void showTeamEventEntries();
    bool fieldFirstPreliminary() const;
    // Stores the rounds as the window closes; false (a box said why) when nothing was stored.
    bool storeRounds();
    DocBridge &bridge();
    int logicRow(int gridRow) const { return gridRow - FirstRow; }

    AppContext &m_ctx;
    DataAccess &m_da;
    SchedulingWindowContext m_context;
    RoundsGrid m_rounds;
    bool m_automatic = false;
    bool m_busy = false;
    bool m_closing = false; // the store of the closing runs
    QPoint m_pendingJump{-1, -1};

    GridView *m_fgSC = nullptr;
    QLabel *m_lbND = nullptr;
    QWidget *m_side = nullptr;
    QCheckBox *m_chkCA = nullptr;
    QCheckBox *m_chk1Rmc = nullptr;
    QCheckBox *m_chkHaveYS[2] = {};
    QGroupBox *m_fraHaveYS = nullptr;
    QGroupBox *m_fraTSRN = nullptr;
    QRadioButton *m_optTSfrName[2] = {};
    QRadioButton *m_optTSerName[2] = {};
    QPushButton *m_cmdRefSC = nullptr;
    QPushButton *m_cmdEventSign = nullptr;
    QPushButton *m_cmdAutoMultEventSign = nullptr;
    QToolButton *m_imgV = nullptr;
    QToolButton *m_imgWordSC = nullptr;
    QPushButton *m_cmdOutXlsxCancel = nullptr;

    // The program's own bridge, made on the first export.
    std::unique_ptr<ProgramDocBridge> m_ownBridge;
};
