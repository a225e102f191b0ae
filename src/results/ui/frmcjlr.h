// The result entry window frmCJLR: a unit, track or field, an event-round and a heat are
// chosen under one of three list filters, and the heat's rows fill the result grid. What it
// reads, checks and writes lives in ResultEntry (results/resultentry.h); the window shows and
// asks. While it is loaded it is the link of the officials' terminals (ResultEntryLink).
#pragma once
#include "results/resultentrylink.h"
#include "results/ui/resultswindows.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class ComboPro;
class ResultEntry;
struct HeatLayout;
class DataAccess;
class GridView;
class NetStateGIF;
class ProgramDocBridge;
class frmSQTSZR;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;
class ZEVxmlHttp;
struct AppContext;
// Result documents (frmcjlr_print.cpp)
class DocBridge;
class QMenu;
class QSpinBox;
struct HeatRow;
struct NextRoundEntry;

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
    // Fills the grid from the sheet; its rows sized to their texts unless the caller fits the
    // columns next, which sizes them at the widths they end with.
    void LoadResultGrid(bool sizeRows = true);
    // The place column in which places are typed for the heat shown (6 or 7).
    int handPlaceColumn() const { return m_handPlaceCol; }

    // ---- Publishing results online (fraRsUp, cmdRsUp, cmdZFUp, tmUp; frmcjlr_publish.cpp).
    QFrame *fraRsUp() const { return m_fraRsUp; }
    QPushButton *cmdRsUp() const { return m_cmdRsUp; }
    QTimer *tmUp() const { return m_tmUp; }
    ZEVxmlHttp *http() const { return m_http; }
    // The team-totals publishing window while it is open.
    QWidget *frmZFUp() const { return m_frmZFUp; }
    // The 发布 tag: "1" sent, "2" accepted by the service.
    QString rsUpTag() const { return m_rsUpTag; }
    void cmdRsUp_Click();
    void cmdZFUp_Click();
    void tmUp_Timer();
    void UpFileEnd(int Code, const QString &Msg);
    void UpFileErr(int Code, const QString &Msg);
    // frmZFUp closes: it is no longer open, zfRsyn follows its check box, this window is enabled.
    void ZFUpClosed(bool rsyn);
    // zfRsyn while the team-total hooks are filled, else 0: results go out alone.
    int effectiveZfRsyn() const;
    // Ticked chkAutoSub ("发布成功后\r\n自动编排完成"): a heat the service accepted is finished at once.
    bool AutoSub = false;
    // The no-show hand-over; publishing appends it to the results it sends.
    QString DNC_Ret;

private:
    QFrame *buildPublishing(QWidget *parent);
    void closePublishing();
    void paintUpButton(QPushButton *button, bool white);
    // Hooks for the finishing work: the no-show handling (0 goes on, -1 stops), the checks of
    // ranking, ties and grouping before a heat leaves (true goes on), and finishing the heat.
    int HandleDNC(const QString &action);
    bool publishGuardsPass();
    void finishPublishedHeat();
    QFrame *m_fraRsUp = nullptr;
    QPushButton *m_cmdRsUp = nullptr;
    QTimer *m_tmUp = nullptr;
    ZEVxmlHttp *m_http = nullptr;
    QPointer<QWidget> m_frmZFUp;
    bool m_upResults = false;
    bool m_upTotals = false;
    QString m_rsUpTag;
    // The heat of the upload under way or last sent (the window may show another by its answer).
    qint64 m_publishedGerID = -1;
    int m_publishedSgID = 0;

public:
    // ---- Result documents (frmcjlr_print.cpp): the single and combined announcements, their
    // print settings frame, the Word and Excel documents of the heat shown, the following
    // round's start list, record sheets and timing cards, the certificates, and the help and
    // video pictures.
    // The checks a document button makes first (ranked, no open ties, qualifiers grouped; with
    // nextRoundOnly ranking and grouping only); empty until finishing a heat brings them, and
    // then every document goes ahead.
    std::function<bool(bool nextRoundOnly)> documentGuard;
    // Shows the sheets chooser for the combined print; empty: modally until it hides (tests
    // drive the chooser here instead).
    std::function<void(frmSQTSZR &chooser)> runChooser;
    // Prints the following round's start list; empty: the program's print preview.
    std::function<void(const QString &title, const QList<NextRoundEntry> &rows, const QString &timeText,
                       const QString &paper, double margin)>
        printNextRoundList;
    frmSQTSZR *sheetChooser() const;
    QToolButton *imgWord() const { return m_imgWord; }
    QToolButton *imgV() const { return m_imgV; }
    QToolButton *imgH() const { return m_imgH; }
    QPushButton *cmdPrint() const { return m_cmdPrint; }
    QPushButton *cmdPrintR() const { return m_cmdPrintR; }
    QPushButton *cmdPrintCSMD() const { return m_cmdPrintCSMD; }
    QPushButton *cmdHJTable() const { return m_cmdHJTable; }
    QPushButton *cmdJZPrint() const { return m_cmdJZPrint; }
    QPushButton *cmdZM() const { return m_cmdZM; }
    QPushButton *cmdJZDesign() const { return m_cmdJZDesign; }
    QFrame *fPrintResultCS() const { return m_fPrintResultCS; }
    ComboPro *cpPaper() const { return m_cpPaper; }
    QSpinBox *UpDownTB() const { return m_UpDownTB; }
    QSpinBox *UpDownN() const { return m_UpDownN; }
    QLabel *lbTB() const { return m_lbTB; }
    QRadioButton *optPrintR(int index) const { return m_optPrintR[index]; }
    QPushButton *cmdPRCS_OK() const { return m_cmdPRCS_OK; }
    QMenu *videoMenu() const { return m_videoMenu; }
    void cmdPrint_Click();
    void cmdPrintR_Click();
    void imgWord_Click();
    void imgExcel_Click();
    void imgDCSZ_Click();
    void cmdPRCS_OK_Click();
    void cmdPrintCSMD_Click();
    void cmdHJTable_Click();
    void cmdJSCard_Click();
    void cmdJZPrint_Click();
    void cmdZM_Click();
    void cmdJZDesign_Click();
    void imgV_Click();
    // An item of the video menu (0..4).
    void videoChosen(int item);

private:
    void buildPrintControls();
    QFrame *buildPrintSettings(QWidget *parent);
    void placePrintSettings();
    void documentsAfterLoad();
    DocBridge &documentBridge();
    // The rows shown, in the grid's order.
    QList<HeatRow> shownRows() const;
    QToolButton *m_imgWord = nullptr;
    QPushButton *m_cmdPrintCSMD = nullptr;
    QPushButton *m_cmdHJTable = nullptr;
    QPushButton *m_cmdJZPrint = nullptr;
    QPushButton *m_cmdZM = nullptr;
    QPushButton *m_cmdJZDesign = nullptr;
    QFrame *m_fPrintResultCS = nullptr;
    ComboPro *m_cpPaper = nullptr;
    QSpinBox *m_UpDownTB = nullptr;
    QSpinBox *m_UpDownN = nullptr;
    QLabel *m_lbTB = nullptr;
    QRadioButton *m_optPrintR[3] = {};
    QPushButton *m_cmdPRCS_OK = nullptr;
    QMenu *m_videoMenu = nullptr;
    // The design was checked once since the window opened.
    bool m_awardDesignChecked = false;
    QPointer<frmSQTSZR> m_sqtszr;
    // Shared, so the window's other files need not know the bridge's type.
    std::shared_ptr<ProgramDocBridge> m_printBridge;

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
    // The grid shows the rows of the heat loading (a record question shows them before its box).
    bool m_gridShowsSheet = false;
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

    // ---- Finishing a heat (frmcjlr_finish.cpp) ----
public:
    // "发布成功后\r\n自动编排完成" in the publishing frame: sets AutoSub.
    class QCheckBox *chkAutoSub() const { return m_chkAutoSub; }
    void cmdSub_Click();
    void chkAutoSub_Click();

private:
    void setUpFinishing();
    // The heat shown left the heat list: the heat now at heatIndex (or the last), else the
    // next (or previous) round, else the list again.
    void showNextAfterLeaving(int heatIndex);
    // The checks before anything leaves the heat (ranked, ties, grouped); true: go on.
    bool leavingChecksPass(bool nextRoundOnly);
    // The grid again after the checks: the cursor where it was, or on the tied row to correct.
    void reshowAfterChecks(qint64 select);
    class QCheckBox *m_chkAutoSub = nullptr;
    // ---- end of finishing a heat
};
