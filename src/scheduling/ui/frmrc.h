// The timetable window frmRC: the meet's half-day units side by side, each with its track rounds
// above the splitter and its field rounds below, and at the left the rounds still without a unit.
// What it reads and writes lives in timetable.h; the window lays out the grids, moves the
// splitter and the strip, and rebuilds the units when the meet's dates change.
#pragma once
#include "scheduling/clashes.h"
#include "scheduling/timetable.h"
#include "scheduling/unitschedule.h"
#include "scheduling/ui/schedulingwindows.h"

#include <QCursor>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class DataAccess;
class GridView;
class GridDragGroup;
struct GridDrag;
class MWheel;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;
class QToolButton;
struct AppContext;

// The pictures of a drag of rounds: 0 the right arrow imgR, 1 the left arrow imgL, 2 the
// no-entry sign imgNO.
QCursor rcDragCursor(int which);
// The icon of a clash level (0 the most severe) in a start cell.
QPixmap rcClashIcon(int level);

// The window on the open meet, for the menu; nullptr while no meet is open.
QWidget *newFrmRC(const SchedulingWindowContext &context);

// Columns of the unit grids and of the unscheduled lists.
enum TimetableCol {
    RcMark = 0, RcGroup, RcSex, RcEvent, RcRound, RcAthletes, RcHeats, RcMpG, RcDuration, RcOrder, RcStart,
    RcColumnCount
};

class frmRC : public QWidget {
    Q_OBJECT
public:
    frmRC(AppContext &ctx, DataAccess &da, const SchedulingWindowContext &context, QWidget *parent = nullptr);
    ~frmRC() override;

    // Finds the entry clashes of the units; filled by the clash finder, empty until then.
    std::function<void(frmRC &)> FindClashes;

    // The unit grids: number 2u is unit u's track grid, 2u + 1 its field grid.
    int unitGridCount() const { return int(m_fgA.size()); }
    GridView *fgA(int n) const { return m_fgA.value(n); }
    GridView *fgBT(int n) const { return m_fgBT.value(n); }
    QLabel *lbA(int n) const { return m_lbA.value(n); }
    GridView *fgW(int kind) const { return m_fgW[kind == 0 ? 0 : 1]; }
    QLabel *lbW(int kind) const { return m_lbW[kind == 0 ? 0 : 1]; }
    QList<QFrame *> dayLines() const { return m_dayLines; }
    QLabel *lbMS() const { return m_lbMS; }
    QCheckBox *chkSort() const { return m_chkSort; }
    QPushButton *cmdW() const { return m_cmdW; }
    QPushButton *cmdFont() const { return m_cmdFont; }
    QPushButton *cmdRQ() const { return m_cmdRQ; }
    QToolButton *imgV() const { return m_imgV; }
    QToolButton *imgWordRC() const { return m_imgWordRC; }
    QFrame *c1RQ() const { return m_c1RQ; }
    QDateEdit *dateS() const { return m_dateS; }
    QDateEdit *dateE() const { return m_dateE; }
    QPushButton *cmdRQOK() const { return m_cmdRQOK; }
    QPushButton *cmdRQCancel() const { return m_cmdRQCancel; }
    QScrollBar *HS() const { return m_HS; }
    QToolButton *lbLeft() const { return m_lbLeft; }
    QToolButton *lbRight() const { return m_lbRight; }
    QFrame *cmdSplit() const { return m_cmdSplit; }
    MWheel *wheel() const { return m_wheel; }
    int currentUnitGrid() const { return m_current; }
    bool smallFont() const { return m_small; }
    // The splitter's place in twips from the strip's top, and the strip's height.
    int splitterTwips() const { return m_splitY; }
    int stripHeightTwips() const;

    // Builds and fills every grid; at load and after the units were rebuilt.
    void BuildUnitGrids();
    // Fills one unit grid and its caption; the unit's start for that kind is written back.
    void LoadUnitRounds(int n, const TimetableUnit &unit, TimetableKind kind);
    // Fills one unscheduled list (0 track, 1 field) in the order chkSort asks for.
    void LoadUnscheduled(int kind);
    // Width of the strip, the scroll bar and the arrows.
    void LayoutUnitStrip();
    // Makes a unit grid the current one; the strip follows when it stands beyond the right edge.
    void SelectUnitGrid(int n);
    // Brings a grid's current row into view and gives it the focus (nothing without rounds).
    void ShowGridRow(GridView *grid);
    // Moves the splitter to y twips; false (nothing moved) where the limits refuse it.
    bool moveSplitter(int y);

    // The date panel's two buttons.
    void confirmDates();
    void cancelDates();

    // ---- Placing rounds (unitschedule.h holds the rules) ----
    const UnitSchedule &schedule() const { return m_schedule; }
    GridDragGroup *dragGroup() const { return m_dragGroup; }
    QLabel *lbJT() const { return m_lbJT; }
    // The insertion point of the current unit grid: after row p (0: at the top).
    int insertionPoint() const { return m_insertAt; }
    // The picture the last drag step showed: "imgR", "imgL" or "imgNO".
    QString dragPicture() const { return m_dragPicture; }
    // The rows painted red by the last HighlightSiblingRounds.
    QList<GridPos> redMarks() const { return m_red; }

    // ---- Entry clashes (clashes.h holds the search) ----
    // The search and the icons in the start cells; what the FindClashes hook runs.
    void findClashesNow();
    const QList<ClashEntry> &clashes() const { return m_clashes; }
    QList<int> clashThresholds() const { return m_clashThresholds; }
    // The legend: lbJX, the level icons img(0..3), their labels lbJXws(0..3) and imgJXmSet.
    QLabel *lbJX() const { return m_lbJX; }
    QLabel *img(int level) const { return m_img[level]; }
    QLabel *lbJXws(int level) const { return m_lbJXws[level]; }
    QToolButton *imgJXmSet() const { return m_imgJXmSet; }
    // The thresholds panel.
    QFrame *c1JXm() const { return m_c1JXm; }
    QComboBox *cbJXm(int level) const { return m_cbJXm[level]; }
    QPushButton *cmdJXmOK() const { return m_cmdJXmOK; }
    void openThresholdsPanel();
    void applyThresholdsPanel();
    // Blinking: the partners of the selected rows of a unit grid blink every 500 ms (tmJX).
    void CollectRowClashes(int n);
    void ShowClashIcons(bool show);
    void StopClashBlink();
    // One step of the blinking: what tmJX's tick runs.
    void blinkStep();
    QTimer *tmJX() const { return m_tmJX; }
    const QList<ClashBlink> &blinkList() const { return m_blink; }
    // The details panel of the current round of a unit grid.
    void ShowClashDetails(int n);
    void closeClashDetails();
    QFrame *c1JX() const { return m_c1JX; }
    QLabel *c1JXCaption() const { return m_c1JXCaption; }
    GridView *fgJX() const { return m_fgJX; }
    QToolButton *c1JXClose() const { return m_c1JXClose; }
    // Every marked list row of the current unit grid's kind goes in after the insertion point.
    void ScheduleMarked();
    // Paints the related rounds of rows first..last of a unit grid (n ≥ 0) or a list (kind as
    // -1 track, -2 field) and keeps their order limits.
    void HighlightSiblingRounds(int n, int first, int last);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Shows the units that fit whole in the visible part of the strip.
    void showWholeUnits();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Placing rounds: frmrcplacing.cpp.
    void wireUnitGrid(int n);
    void wireList(int kind);
    void showScheduleGrid(int n);
    void showScheduleList(int kind);
    void paintSiblingMarks();
    void markSelection(GridView *grid, QList<bool> &marks);
    bool startDrag(GridView *grid, int row);
    void dragOverGrid(GridDrag *drag);
    void dropOnGrid(const GridDrag &drag);
    int insertionPointAt(int n, const QPoint &pos) const;
    void placeInsertionMarker(int n, int p);
    bool applyPlacing(const UnitSchedule &before, bool changed, const QString &error, const QList<int> &grids,
                      const QList<qint64> &removed, int target);
    void reloadFromMeet();
    void roundStartEdited(int n, int row);
    void unitStartEdited(int n);
    int unitGridOf(const QObject *viewport) const;
    void clearCurrentRow(GridView *grid);
    int listOf(const QWidget *grid) const;

    void buildControls();
    void buildDatePanel();
    void clearUnitGrids();
    GridView *newRoundGrid(QWidget *parent, bool unitGrid, TimetableKind kind);
    void applyWidths(GridView *grid, bool unitGrid, TimetableKind kind);
    void showUnitRounds(int n, const TimetableUnit &unit, TimetableKind kind, const QList<TimetableRound> &rounds);
    void fillRows(GridView *grid, const QList<TimetableRound> &rounds, bool unitGrid);
    int gridWidthTwips(bool unitGrid) const;
    int listWidthTwips() const;
    int groupColumnTwips() const;
    int startColumnTwips() const;
    void relayoutWidths();
    int unitWidthTwips() const;
    void placeEverything();
    void placeStripContents();
    void scrollStripTo(int value);
    void toggleLists();
    void toggleFont();
    void openDatePanel();
    void startChanged(const QDate &start);
    void endChanged(const QDate &end);
    void showOnlyMessage(bool on);
    // Every other control of the window off while a panel is open, and on again.
    void enableAllBut(QWidget *panel, bool enabled);
    // Entry clashes: frmrcclashes.cpp.
    void buildClashControls(QHBoxLayout *bar);
    void buildClashDetailsPanel();
    void showClashLegend();
    void unitSelectionClashes(int n, int first, int last);
    void forgetClashes();
    void fitClashDetails();
    bool placeClashDetails();
    bool anyRounds() const { return m_hasRounds; }

    AppContext &m_ctx;
    DataAccess &m_da;
    SchedulingWindowContext m_context;
    QList<TimetableUnit> m_units;
    bool m_hasRounds = false;
    bool m_busy = false;
    bool m_listsShown = true;
    bool m_small = false;
    int m_current = -1;
    int m_splitY = 0;          // twips from the strip's top
    bool m_draggingSplit = false;
    QStringList m_groupNames;  // every group name shown, for the group column's width
    QList<int> m_unitLeft;     // twips: each unit's left edge in the strip
    int m_stripWidth = 0;      // twips
    // The dates and the length remembered as the date panel opened.
    QDate m_oldStart, m_oldEnd;

    QWidget *m_top = nullptr;
    QCheckBox *m_chkSort = nullptr;
    QPushButton *m_cmdW = nullptr;
    QPushButton *m_cmdFont = nullptr;
    QPushButton *m_cmdRQ = nullptr;
    QToolButton *m_imgV = nullptr;
    QToolButton *m_imgWordRC = nullptr;
    QLabel *m_lbW[2] = {};
    GridView *m_fgW[2] = {};
    QLabel *m_lbMS = nullptr;
    QWidget *m_viewport = nullptr; // the visible part of the strip
    QWidget *m_strip = nullptr;    // every unit grid, moved left by the scroll bar
    QFrame *m_cmdSplit = nullptr;
    QLabel *m_lbJT = nullptr;
    QScrollBar *m_HS = nullptr;
    QToolButton *m_lbLeft = nullptr;
    QToolButton *m_lbRight = nullptr;
    QTimer *m_tmpicHS = nullptr;
    MWheel *m_wheel = nullptr;
    QList<GridView *> m_fgA;
    QList<GridView *> m_fgBT;
    QList<QLabel *> m_lbA;
    QList<QFrame *> m_dayLines;
    QFrame *m_c1RQ = nullptr;
    QDateEdit *m_dateS = nullptr;
    QDateEdit *m_dateE = nullptr;
    QPushButton *m_cmdRQOK = nullptr;
    QPushButton *m_cmdRQCancel = nullptr;

    // Placing rounds.
    UnitSchedule m_schedule;
    GridDragGroup *m_dragGroup = nullptr;
    int m_insertAt = 0;
    bool m_dragPending = false;        // a right-button press may start a drag
    struct DragFrom {
        bool list = false;
        int grid = -1;                 // the unit grid, or the list's kind (0 track, 1 field)
        int first = -1, last = -1;     // the block of a unit grid
    } m_dragFrom;
    OrderLimits m_limits;
    QList<GridPos> m_red;
    QCursor m_imgR, m_imgL, m_imgNO;
    QString m_dragPicture;
    QString m_tmpicTag;                // "fgBT": the timer gives the focus back to the unit grid

    // Entry clashes.
    QList<int> m_clashThresholds;
    QList<ClashEntry> m_clashes;
    QLabel *m_lbJX = nullptr;
    QLabel *m_img[4] = {};
    QLabel *m_lbJXws[4] = {};
    QToolButton *m_imgJXmSet = nullptr;
    QFrame *m_c1JXm = nullptr;
    QComboBox *m_cbJXm[4] = {};
    QLabel *m_imgJXm[4] = {};
    QPushButton *m_cmdJXmOK = nullptr;
    // The blink list: its state (1 show next, -1 hide next, 0 stopped) and the icons.
    QTimer *m_tmJX = nullptr;
    int m_blinkState = 0;
    QList<ClashBlink> m_blink;
    QFrame *m_c1JX = nullptr;
    QLabel *m_c1JXCaption = nullptr;
    QToolButton *m_c1JXClose = nullptr;
    GridView *m_fgJX = nullptr;
    int m_detailsGrid = -1;    // the unit grid whose round the open panel details
};
