// The result entry window frmCJLR: a unit, track or field, an event-round and a heat are
// chosen under one of three list filters, and the heat's rows fill the result grid. What it
// reads, checks and writes lives in ResultEntry (results/resultentry.h); the window shows and
// asks. While it is loaded it is the link of the officials' terminals (ResultEntryLink).
#pragma once
#include "results/resultentrylink.h"
#include "results/ui/resultswindows.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class ComboPro;
class ResultEntry;
struct HeatLayout;
class DataAccess;
class GridView;
class NetStateGIF;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;
struct AppContext;

// The window for the menu; nullptr while no meet is open.
QWidget *newFrmCJLR(const ResultsWindowContext &context);

class frmCJLR : public QWidget, public ResultEntryLink {
    Q_OBJECT
public:
    // The grid's columns.
    enum Column {
        ColHeat, ColLO, ColBib, ColName, ColTeam, ColResult, ColPos, ColMpos, ColQq, ColScore, ColDJ, ColJL,
        ColRemark, ColHeatLane, ColPP, ColKey, ColClass, ColumnCount
    };

    frmCJLR(AppContext &ctx, DataAccess &da, const ResultsWindowContext &context, QWidget *parent = nullptr);
    ~frmCJLR() override;

    ResultEntry &entry();

    // ---- What other windows use (the heat window, the data server, the sheets chooser).
    QString gerID() const override;
    int sgID() const override;
    QString optCJt() const override;
    void cpXZ_Change() override;
    void cpXM_Change();
    void setServerOnLine(bool on) override;
    void setServerIndicatorEnabled(bool enabled) override;
    void setWindowEnabled(bool enabled) override { setEnabled(enabled); }
    bool DipCh = false;
    bool DipSJ = false;
    bool bfrmZFUp = false;
    int zfRsyn = 1;
    QString RCardPar;

    ComboPro *cpRQ() const { return m_cpRQ; }
    ComboPro *cpTF() const { return m_cpTF; }
    ComboPro *cpXM() const { return m_cpXM; }
    ComboPro *cpXZ() const { return m_cpXZ; }
    ComboPro *cpDL() const { return m_cpDL; }
    QRadioButton *optCJ(int index) const { return m_optCJ[index]; }
    GridView *fgCJ() const { return m_fgCJ; }
    GridView *fgW() const { return m_fgW; }
    QLabel *lbQN() const { return m_lbQN; }
    QLabel *lbl() const { return m_lbl; }
    QLabel *lbSortByPos() const { return m_lbSortByPos; }
    QLabel *lbSortByMpos() const { return m_lbSortByMpos; }
    QFrame *fraHJSC() const { return m_fraHJSC; }
    QFrame *fPrintR() const { return m_fPrintR; }
    QToolButton *imgReBack() const { return m_imgReBack; }
    QToolButton *imgDCSZ() const { return m_imgDCSZ; }
    QToolButton *imgExcel() const { return m_imgExcel; }
    QPushButton *cmdAthSwap() const { return m_cmdAthSwap; }
    QPushButton *cmdSort() const { return m_cmdSort; }
    QPushButton *cmdSub() const { return m_cmdSub; }
    QPushButton *cmdZFUp() const { return m_cmdZFUp; }
    QPushButton *cmdJSCard() const { return m_cmdJSCard; }
    NetStateGIF *NetState() const { return m_NetStateGIF; }
    QTimer *tmBP() const { return m_tmBP; }
    // The heat window of in-meet changes while it is open.
    QWidget *heatWindow() const { return m_heatWindow; }

    // The window's own steps, as its controls run them.
    void Form_Activate();
    void cpRQ_Change();
    void cpTF_Change();
    void optCJ_Click(int index);
    void tmBP_Timer();
    void imgReBack_Click();
    void cmdAthSwap_Click();
    void NetStateGIF_Click();
    void ShowNoData(bool visible, const QString &text = QString());
    // The grid from the rows loaded.
    void LoadResultGrid();
    // The place column in which places are typed for the heat shown (6 or 7).
    int handPlaceColumn() const { return m_handPlaceCol; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    void formatGrid();
    void listRounds();
    void applyLayout(const HeatLayout &layout);
    void rowChanged(int oldRow, int newRow);
    void colChanged(int oldCol, int newCol);
    void placeSortLabels();
    void placeWindow();
    void reportError(const QString &error);
    void refreshAfterRanking();

    AppContext &m_ctx;
    DataAccess &m_da;
    ResultsWindowContext m_context;
    // The logic and the lists shown (kept out of this header: the window's users need none of it).
    struct Lists;
    std::unique_ptr<Lists> d;
    ResultEntry &m_entry;
    int m_handPlaceCol = ColPos;
    bool m_loading = false;
    bool m_asked = false;
    bool m_unitChosen = false;
    bool m_resizing = false;
    int m_fixedWidth = 0;
    QPointer<QWidget> m_heatWindow;

    ComboPro *m_cpRQ = nullptr;
    ComboPro *m_cpTF = nullptr;
    ComboPro *m_cpXM = nullptr;
    ComboPro *m_cpXZ = nullptr;
    ComboPro *m_cpDL = nullptr;
    QRadioButton *m_optCJ[3] = {};
    QFrame *m_fraMain = nullptr;
    GridView *m_fgCJ = nullptr;
    GridView *m_fgW = nullptr;
    QLabel *m_lbQN = nullptr;
    QLabel *m_lbl = nullptr;
    QLabel *m_lbSortByPos = nullptr;
    QLabel *m_lbSortByMpos = nullptr;
    QWidget *m_sortStrip = nullptr;
    QFrame *m_fraHJSC = nullptr;
    QFrame *m_fPrintR = nullptr;
    QToolButton *m_imgReBack = nullptr;
    QToolButton *m_imgDCSZ = nullptr;
    QToolButton *m_imgExcel = nullptr;
    QToolButton *m_imgV = nullptr;
    QToolButton *m_imgH = nullptr;
    QPushButton *m_cmdAthSwap = nullptr;
    QPushButton *m_cmdSort = nullptr;
    QPushButton *m_cmdSub = nullptr;
    QPushButton *m_cmdZFUp = nullptr;
    QPushButton *m_cmdJSCard = nullptr;
    QPushButton *m_cmdPrint = nullptr;
    QPushButton *m_cmdPrintR = nullptr;
    NetStateGIF *m_NetStateGIF = nullptr;
    QTimer *m_tmBP = nullptr;

    // ---- Typing results, ranking and advancing (frmcjlr_entry.cpp) ----
public:
    QPushButton *cmdLqFz() const { return m_cmdLqFz; }
    QPushButton *cmdQNF() const { return m_cmdQNF; }
    QPushButton *cmdQNFSub() const { return m_cmdQNFSub; }
    QFrame *fraQNF() const { return m_fraQNF; }
    // The sub-event scoring (0..2) and the total's team points (0..1) options.
    QRadioButton *optQNF(int index) const { return m_optQNF[index]; }
    QRadioButton *optDF(int index) const { return m_optDF[index]; }
    QLabel *lbSortBysgLO() const { return m_lbSortBysgLO; }
    void cmdSort_Click();
    void cmdLqFz_Click();
    void cmdQNF_Click();
    void cmdQNFSub_Click();
    // The sort labels: heat and lane, heat place, overall place.
    void lbSort_Click(int column);

private:
    friend class frmCJLREntry;
    void buildEntryControls(class QVBoxLayout *side);
    void setUpEntry();
    // After a heat is loaded: the drop-downs and the buttons of the round.
    void entryAfterLoad();
    QPushButton *m_cmdLqFz = nullptr;
    QPushButton *m_cmdQNF = nullptr;
    QPushButton *m_cmdQNFSub = nullptr;
    QFrame *m_fraQNF = nullptr;
    QRadioButton *m_optQNF[3] = {};
    QRadioButton *m_optDF[2] = {};
    QLabel *m_lbSortBysgLO = nullptr;
    QString m_editStartText;
    bool m_enterPressed = false;
    // ---- end of typing results
};
