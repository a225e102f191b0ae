// The heat window frmFZ: the heats of a round, built and shown. Before the meet it lists the
// first rounds (and combined-event sub-event rounds) and groups them one by one; during the
// meet it shows every grouped round for changes; after result entry ranked a round it shows the
// round that follows, for the qualifiers handed over; for the rounds window ("RFZ") it regroups
// unseen. What it works out lives in scheduling/heatwindow.h, roundentries.h and
// groupingstore.h; the window shows and asks.
#pragma once
#include "meetdb/rules/roundkey.h"
#include "scheduling/entrypanel.h"
#include "scheduling/groupingstore.h"
#include "scheduling/heatgrid.h"
#include "scheduling/heatupload.h"
#include "scheduling/heatwindow.h"
#include "scheduling/lanedraw.h"
#include "scheduling/ui/entrypanelframe.h"
#include "scheduling/ui/schedulingwindows.h"

#include <QWidget>
#include <memory>

class ComboPro;
class DocBridge;
class ProgramDocBridge;
class DataAccess;
class GridModel;
class GridView;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class ZEVxmlHttp;
struct AppContext;
struct WindowRequest;

// The window for a request of the menu or of another window; nullptr while no meet is open.
QWidget *newFrmFZ(const SchedulingWindowContext &context, const WindowRequest &request);

// The hand-overs the window opens with (the WindowRequest values of the same names).
struct HeatWindowHandOver {
    QString FZMode;        // "" menu, "RFZ" rounds window, else the key of the round just ranked
    QString FZGerID;       // the round to open on during the meet
    QString NextRoundAths; // the qualifiers, "athID|name|team" joined by "↑"
    QString NextRoundTF;   // "径赛" or "田赛"
    bool NextRoundTeam = false;
    static HeatWindowHandOver from(const WindowRequest &request);
};

class frmFZ : public QWidget {
    Q_OBJECT
public:
    frmFZ(AppContext &ctx, DataAccess &da, const SchedulingWindowContext &context, const HeatWindowHandOver &handOver,
          QWidget *parent = nullptr);
    ~frmFZ() override;

    // The round's entries are teams (result entry sets it; the list choice takes it from the item).
    bool bMltPerson = false;
    // The grid shows the wrapped display.
    bool MLpG = false;
    // Set by the PE-test options window.
    bool bAR = false;
    bool GRP = false;

    HeatWindowMode mode() const { return m_mode; }
    GridView *fgFZ() const { return m_fgFZ; }
    GridView *fgA() const { return m_fgA; }
    ComboPro *cpXM() const { return m_cpXM; }
    ComboPro *cpPaper() const { return m_cpPaper; }
    QSpinBox *UpDownN() const { return m_UpDownN; }
    QLabel *lbl0() const { return m_lbl0; }
    QLabel *lblMSG() const { return m_lblMSG; }
    QLabel *lblT() const { return m_lblT; }
    QLabel *lblEmpty() const { return m_lblEmpty; }
    QPushButton *cmdFZ() const { return m_cmdFZ; }
    QPushButton *cmdAutoFZ() const { return m_cmdAutoFZ; }
    QPushButton *cmdPrevious() const { return m_cmdPrevious; }
    QPushButton *cmdCancelFZ() const { return m_cmdCancelFZ; }
    QPushButton *cmdAddRow() const { return m_cmdAddRow; }
    QPushButton *cmdAddCol() const { return m_cmdAddCol; }
    QPushButton *cmdTK() const { return m_cmdTK; }
    QToolButton *imgDCSZ() const { return m_imgDCSZ; }
    QPushButton *cmdFZUp() const { return m_cmdFZUp; }
    QCheckBox *chkJG2JS() const { return m_chkJG2JS; }
    QFrame *fraPrint() const { return m_fraPrint; }
    QFrame *fraPanel() const { return m_fraPanel; }
    QProgressBar *PB() const { return m_PB; }
    QTimer *tmLoad() const { return m_tmLoad; }

    // The round shown and its heats as the grid holds them.
    RoundKey currentRound() const { return m_round; }
    bool roundLoaded() const { return m_loaded; }
    const HeatGrid &heats() const { return m_grid; }
    const LaneDrawState &lanes() const { return m_lanes; }
    // The heats the grid shows as finished (row data 1), by heat from 1.
    QList<bool> finishedHeatRows() const;
    const HeatList &list() const { return m_list; }
    const NextRoundPrint &print() const { return m_print; }

    // The chosen list item becomes the current round.
    void cpXM_Change();
    // Reads the round's entries and distributes them; false when there are none to group or
    // the heat count was not given.
    bool LoadRoundEntries();
    // Reloads the round's saved start list into the grid.
    void LoadGrouping();
    void FormatHeatGrid(bool numbered);
    // The wrapped display when the positions do not all fit across the grid.
    void WrapHeatRows();
    // Heat and position of a grid cell: the grid's coordinates, or in the wrapped display the
    // captions and header lines (heat 0 for a cell that holds no entry).
    WrappedCell heatCellAt(int row, int col) const;
    void ShowGroupStatus();
    QString EventSex() const;
    // The timer of the opening: asks whether the ungrouped rounds are to be grouped automatically.
    void tmLoad_Timer();
    // "分组"/"重新分组" before or during the meet: groups the current round and saves it.
    void groupCurrentRound();

    // The button's click by its caption: grouping a round, or the next-round wizard's steps
    // ("开始分组"/"重新分组" seeds, "下一步" goes on, "完成" saves and closes).
    void cmdFZ_Click();
    // One wizard step back, through the snapshot of that step; from step 0 the round as stored.
    void cmdPrevious_Click();
    // Groups every ungrouped listed round, or (after the warning) every listed round anew.
    void cmdAutoFZ_Click();
    // Ungroups the current round (its event's ordinary rounds, or the sub-event round alone).
    void cmdCancelFZ_Click();
    // "体考分组" by the meet's PeTestMode: the parts of the test events, or rounds in team order
    // (frmfzpetest.cpp); then the round shown is loaded again.
    void cmdTK_Click();
    // The lane priority editor, then the round's lanes as the catalogue holds them now.
    void imgDCSZ_Click();
    // "上传": the round's heats and lanes to the meet's web service (frmfzupload.cpp); the
    // answer arrives in UpFileEnd or UpFileErr of the window's client.
    void cmdFZUp_Click();
    void UpFileEnd(int Code, const QString &Msg);
    void UpFileErr(int Code, const QString &Msg);
    // "导出Word成绩记录表": the record sheets of the following round (shown only when the
    // context can write them).
    void imgWord_Click();
    // Exchanges two grid cells; with store also their entrants' heats and positions
    // (frmfzedit.cpp). False when nothing changed.
    bool SwapHeatCells(int r1, int c1, int r2, int c2, bool store);
    // Heat `from` becomes heat `to`, the heats between shifting by one; refused for a finished
    // heat or one with results in the way.
    bool moveHeatRow(int from, int to);
    // "加组": one more heat, written at once.
    void cmdAddRow_Click();
    QToolButton *imgWord() const { return m_imgWord; }
    // The grid as the snapshot of the current wizard step.
    bool SnapGrouping();
    // The next-round wizard: -1 before seeding, 0 seeded, 1 heats ordered, 2 lanes drawn.
    int step() const { return m_step; }
    // The automatic upload of the new heats: due, and its failed attempts.
    bool uploadPending() const { return m_upload.pending; }
    int uploadFailures() const { return m_upload.failures; }
    // How long the wizard waits for the upload to answer (a little beyond the request's 15 s).
    void setUploadWaitLimit(int ms) { m_uploadWaitMs = ms; }

    // ---- The entry panel beside the heats (frmfzpanel.cpp) ----
    ComboPro *cpTeam() const { return m_fraPanel->cpTeam(); }
    QPushButton *cmdAddRes() const { return m_fraPanel->cmdAddRes(); }
    QPushButton *cmdCancelRes() const { return m_fraPanel->cmdCancelRes(); }
    QPushButton *cmdAddAth() const { return m_cmdAddAth; }
    QPushButton *cmdDelAth() const { return m_cmdDelAth; }
    QMenu *muSZXG() const { return m_fraPanel->muSZXG(); }
    // Builds the panel for the round shown (nothing in "RFZ").
    void BuildEntryPanel();
    // The unit chosen in cpTeam: its athletes.
    void cpTeam_Change();
    // The panel's row-and-column change, also called by code to make a row current.
    void fgA_AfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    // An item of the video menu muSZXG.
    void muSZXGs_Click(int item);
    // What the panel was built from, and its current candidate and unit.
    const EntryPanelSetup &panel() const { return m_panel; }
    QString candidateID() const { return m_candidateID; }
    int currentTeam() const { return m_currentTeam; }

    // ---- Changes during the meet (frmfzlateentries.cpp) ----
    // "安排参赛"/"替换参赛": the current candidate into the selected heat cell.
    void cmdAddRes_Click();
    // "取消参赛": the current candidate out of the round.
    void cmdCancelRes_Click();
    // The hook of a heat whose results are being finished (row -1: the heat grid's current
    // row); True stops the change. Nothing stops one yet.
    bool SgResultEnd(int &row);
    // The limit checks, each asked twice; True stops the action.
    bool CheckAthleteEventLimit();
    bool CheckEventTeamLimit();
    // Members per unit and sex (frmfzathletes.cpp); name in and out. Answered Yes twice to a
    // prompt beginning "只能", the row becomes a test entrant ("◆").
    bool CheckTeamMemberLimit(QString &name, const QString &prompt);
    // "新增队员": a new row "*" with the next free number (frmfzathletes.cpp).
    void cmdAddAth_Click();
    // "删除队员": the current candidate and its entries, unless a heat of it is finished.
    void cmdDelAth_Click();
    // The panel's number and name edits: checked before they go in (cancel keeps the editor
    // open), saved at once, and the heat cell following the name.
    void fgA_ValidateEdit(int row, int col, bool *cancel);
    void fgA_AfterEdit(int row, int col);
    // A double-click in "测验" or "特长": the mark set or cleared and saved.
    void fgA_DblClick();

    // ---- The heat grid's selection (frmfzselection.cpp) ----
    // The grid's row-and-column change: colours, the entrant and team of the cell, the panel
    // and result entry following it.
    void fgFZ_AfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    // Selects the heat cell of the entrant, first writing newText (when not empty) into the
    // current cell; nothing moves when nobody holds the id.
    void FindAthleteCell(const QString &athID, QString &newText);
    // The entrant (athlete id text) and team name of the selected heat cell, empty for an empty cell.
    QString selectedEntrant() const { return m_cellAthID; }
    QString selectedTeam() const { return m_cellTeam; }

signals:
    // The regrouping the rounds window asked for ("RFZ") is done.
    void regroupingDone();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    void prepareEntryPanel();
    void openNextRound();
    // The list of rounds; with offer the timer asks to group the ungrouped ones.
    void buildList(bool offer = true);
    void showEmptyMessage();
    void applyGroupedState();
    void showHeats();
    void setHeatsVisible(bool on);
    void gridFromHeats();
    void showGridAsBuilt(bool numbered);
    bool closeWindow(bool byUser);
    // The item at index moves to the end of the list, marked grouped or not; the item then at
    // the old index is chosen.
    void moveItemToEnd(int index, bool grouped);
    void showNextRoundAsStored();
    void seedNextRound();
    void nextStep();
    // "完成": saves the wizard's grouping once, marks its heats and runs the upload when due.
    bool saveWizard();
    void runUpload();
    GroupingSaveOptions saveOptions() const;
    // Saves the grid shown: the wizard's through m_nextSave (once), any other as it stands.
    bool saveShownGrouping(QString *error);
    // The qualifying round's attempts go on to the next round: a field round with the box ticked.
    bool carriesQualifying() const;
    void reloadRoundAfterFailedEdit();
    void runAutoGrouping(QList<HeatListItem> scope, bool resetStates);
    // The entry panel's and the heat grid's own events.
    void connectEntryPanel();
    void connectHeatSelection();
    void connectLateEntries();
    void connectAthleteEdits();
    // A limit question asked twice ("提示", then "再次确认"); true for Yes twice.
    bool askLimitTwice(const QString &question);
    void fgA_KeyPress(int *key);
    void fgA_KeyPressEdit(int row, int col, int *key);
    void fgA_BeforeEdit(int row, int col, bool *cancel);
    void fgA_ComboCloseUp(int row, int col, bool *finish);
    // The heat cell (row, col) selected and its handling run once, also where it is current.
    void selectHeatCell(int row, int col);
    // The selected heat cell is empty and stands on a heat and a position.
    bool selectedCellIsFree() const;
    // The panel row of a candidate (column 3's data), -1 for none.
    int panelRowOf(const QString &athID) const;

    AppContext &m_ctx;
    DataAccess &m_da;
    SchedulingWindowContext m_context;
    HeatWindowHandOver m_handOver;
    HeatWindowMode m_mode = HeatWindowMode::PreMeet;
    HeatCatalogue m_catalogue;
    HeatList m_list;
    NextRoundPrint m_print;
    RoundKey m_round;
    QString m_caption; // the current round's item text or label
    bool m_loaded = false;
    bool m_interactive = true;
    bool m_loading = false;
    bool m_activated = false;
    bool m_closed = false;
    int m_step = -1;
    int m_nextHeats = 0;     // the following round's heat count
    bool m_nextGrouped = false;
    // The wizard's grouping, saved once with the results the operator agreed to group again.
    NextRoundSave m_nextSave;
    bool m_autoRunning = false;
    bool m_finishing = false; // "完成" closes the window it has just saved
    HeatUploadState m_upload;
    int m_uploadWaitMs = 20000;
    HeatGrid m_grid;
    LaneDrawState m_lanes;
    WrappedLayout m_wrap;
    // The entry panel: what it was built from (for the round shown when m_panelBuilt), the
    // current candidate and unit, the entrant and team of the selected heat cell, and the
    // heat grid's scroll handling suspended while the panel moves its selection.
    EntryPanelSetup m_panel;
    bool m_panelBuilt = false;
    bool m_specialRecruits = false;
    QString m_candidateID;
    int m_currentTeam = 0;
    QString m_cellAthID;
    QString m_cellTeam;
    bool m_scrollSuspended = false;

    ZEVxmlHttp *m_http = nullptr;
    std::unique_ptr<ProgramDocBridge> m_ownBridge;
    ComboPro *m_cpXM = nullptr;
    QLabel *m_lbl0 = nullptr;
    QLabel *m_lblMSG = nullptr;
    QLabel *m_lblT = nullptr;
    QLabel *m_lblEmpty = nullptr;
    GridView *m_fgFZ = nullptr;
    GridModel *m_fgT = nullptr;
    EntryPanelFrame *m_fraPanel = nullptr;
    GridView *m_fgA = nullptr;
    QFrame *m_cmdDayLine = nullptr;
    QPushButton *m_cmdFZ = nullptr;
    QPushButton *m_cmdAutoFZ = nullptr;
    QPushButton *m_cmdPrevious = nullptr;
    QPushButton *m_cmdCancelFZ = nullptr;
    QPushButton *m_cmdAddRow = nullptr;
    QPushButton *m_cmdAddCol = nullptr;
    QPushButton *m_cmdDelAth = nullptr;
    QPushButton *m_cmdAddAth = nullptr;
    QPushButton *m_cmdTK = nullptr;
    QToolButton *m_imgDCSZ = nullptr;
    QPushButton *m_cmdFZUp = nullptr;
    QCheckBox *m_chkJG2JS = nullptr;
    QFrame *m_fraPrint = nullptr;
    ComboPro *m_cpPaper = nullptr;
    QSpinBox *m_UpDownN = nullptr;
    QToolButton *m_imgWord = nullptr;
    QToolButton *m_imgV = nullptr;
    QProgressBar *m_PB = nullptr;
    QTimer *m_tmLoad = nullptr;
    QWidget *m_top = nullptr;
    QWidget *m_bottom = nullptr;

    // ---- Hand edits by mouse and keys, cmdAddCol and imgV (frmfzedit.cpp) ----
public:
    // The drag under way: "|M" a cell, the heat's row + "|R" a heat, empty for none.
    QString dragTag() const { return m_dragTag; }
    // The cell marked by S/0 for a swap by D/1, {-1, -1} for none.
    QPair<int, int> markedCell() const { return {m_markRow, m_markCol}; }
    // The double-click's toggle: false swaps (as D), true marks (as S).
    bool dblClickMarks() const { return m_dblClick; }
    QToolButton *imgV() const { return m_imgV; }
    QLabel *lbN() const { return m_lbN; }
    // The heat grid's keys: S, 0 and numeric-pad 0 mark the current cell; D, 1 and
    // numeric-pad 1 swap the marked cell with it.
    void fgFZ_KeyDown(int *key);
    // A double-click on a heat cell: swaps or marks by the toggle, then flips it.
    void fgFZ_DblClick();
    // "加列": one more position for every heat (nothing written).
    void cmdAddCol_Click();
    // The video button: in-meet changes pop up the panel's video menu.
    void imgV_Click();

private:
    void connectHeatEdits();
    void fgFZ_BeforeDrag(int row, int col, bool *cancel);
    void fgFZ_DragOver(int row, int col, bool *accept);
    void fgFZ_DragDrop(int fromRow, int fromCol, int toRow, int toCol);
    // The drag ends without effect (the pointer left the grid, or it was let go).
    void endHeatDrag();
    void markHeatCell(int row, int col);
    void clearHeatMark();
    void showHeatMark();
    // The new position or heat shown and selected after cmdAddCol/cmdAddRow.
    void selectAddedCell(int heat, int position);
    QString m_dragTag;
    int m_markRow = -1;
    int m_markCol = -1;
    bool m_dblClick = false;
    QObject *m_dragCursor = nullptr;
    QLabel *m_lbN = nullptr;
};
