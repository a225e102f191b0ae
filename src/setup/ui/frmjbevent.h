// The event catalogue window frmJBevent: the track, field and combined events a meet may hold,
// one grid row per event number with one check per sex variant. What it shows and every change
// it writes come from EventCatalogue (setup/eventcatalogue.h); the window maps the grid's
// events to those calls.
//
// The window is a tab strip over a stack of pages. The three event tabs share one page (the
// grid fgE with its view options and buttons); other pages (scoring tables, grade standards)
// are added with addPage/insertPage by whoever builds them, and the combined tab has a place
// beside the grid for its sub-events (setCombinedPanel).
#pragma once
#include "meetdb/standingschange.h"
#include "setup/eventcatalogue.h"
#include "setup/ui/setupwindows.h"

#include <QPointer>
#include <QWidget>
#include <functional>

struct AppContext;
class DataAccess;
class GridModel;
class GridView;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class WindowServices;
class WorkWindows;

class frmJBevent;

struct EventCatalogueHooks {
    // Prints a grid as a grid printout titled pdName (A4, margin 15, automatic widths). Empty:
    // the print button does nothing.
    std::function<void(GridModel &grid, const QString &pdName)> printGrid;
    // The current-row and add-line pictures of the grid.
    GridMarkers markers;
    // Adds the pages that other parts of the setup build (scoring tables, grade standards)
    // once the window stands.
    std::function<void(frmJBevent &window)> addPages;
    // Result entry's keeping of the standings: a sub-event's coefficient changed works the
    // combined totals out again, asking first for finished ones; empty: the coefficient alone.
    StandingsChanger changeStandings;
};

class frmJBevent : public QWidget {
    Q_OBJECT
public:
    // Columns of fgE.
    enum Column {
        ColMarker = 0, ColName, ColFormat, ColMinutes, ColHeatSize, ColRounds, ColRemark,
        ColMen, ColWomen, ColMixed, ColBZ, ColTeam, ColMembers, ColReversed, ColCount
    };
    // The event tabs, in the strip's order before any page is inserted.
    enum EventTab { TabTrack = 0, TabField = 1, TabCombined = 2 };

    frmJBevent(DataAccess &da, EventCatalogueHooks hooks, WindowServices *services = nullptr,
               QWidget *parent = nullptr);
    ~frmJBevent() override;

    // Another page of the window with its tab; the page shows alone while its tab is current.
    int addPage(QWidget *page, const QString &title);
    int insertPage(int index, QWidget *page, const QString &title);
    // The sub-event panel shown beside the grid on the combined tab.
    void setCombinedPanel(QWidget *panel);

    QTabBar *C1Tab() const { return m_tabs; }
    GridView *fgE() const { return m_fgE; }
    QRadioButton *optVis(int index) const { return m_optVis[index]; }
    QPushButton *cmdPrint() const { return m_cmdPrint; }
    QPushButton *cmdDel() const { return m_cmdDel; }
    QToolButton *imgV() const { return m_imgV; }

    // The kind of the current event tab (the track kind while another page shows).
    const EventKind &kind() const { return m_kind; }
    // The event number of the current row.
    int currentNumber() const { return m_number; }
    // The event of a grid row; nullptr on the fixed rows and the add line.
    const CatalogueEvent *eventOfRow(int row) const;
    // The add line: the last row.
    int addLine() const;
    bool onlyOffered() const { return m_onlyOffered; }
    // Whether the combined tab is the current one.
    bool onCombinedTab() const { return eventTabAt(m_tab) == TabCombined; }
    // The current-row and add-line pictures, for the grids beside fgE too.
    const GridMarkers &markers() const { return m_hooks.markers; }
    const StandingsChanger &standingsChanger() const { return m_hooks.changeStandings; }

    // Refills the grid with the current kind's events (the tab's own refresh).
    void LoadEventList();
    // Applies the view "全部"/"选用" to the rows.
    void ShowSelectedEvents();
    // Prints the events of the track or field tab.
    void cmdPrintClick();

    // Deletes the event of the current row (cmdDel).
    void cmdDelClick();

signals:
    // The current tab changed (old and new index), after the window switched its pages.
    void tabSwitched(int oldIndex, int newIndex);
    // An event of the current kind was written (its sub-events may need to be read again).
    void catalogueChanged();
    // The user moved the cursor of fgE on the combined tab.
    void eventCellEntered();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void switchTab(int newIndex);
    void SetEventColumns(const EventKind &kind);
    void prepareGrid();
    void fillRow(int row, const CatalogueEvent &event);
    void appendAddLine();
    void MarkEventRow();
    void afterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    void beforeEdit(int row, int col, bool *cancel);
    void keyPressEdit(int row, int col, int *key);
    void validateEdit(int row, int col, bool *cancel);
    void afterEdit(int row, int col);
    // Writes an edited text cell; false when the change did not stand.
    bool writeTextCell(int row, int col);
    // Writes a changed check; false when the change did not stand.
    bool writeCheck(int row, int col);
    // Reads the list again and puts the cursor on a row (past hidden ones).
    void reloadAt(int row);
    void optVisClick(int index);
    void placeWindow();
    // The EventTab of a tab, -1 for an added page.
    int eventTabAt(int index) const;

    DataAccess &m_da;
    EventCatalogueHooks m_hooks;
    WindowServices *m_services;

    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_picE = nullptr;
    GridView *m_fgE = nullptr;
    QGroupBox *m_frmEventVis = nullptr;
    QRadioButton *m_optVis[2] = {};
    QPushButton *m_cmdPrint = nullptr;
    QPushButton *m_cmdDel = nullptr;
    QToolButton *m_imgV = nullptr;
    QWidget *m_combinedSlot = nullptr;
    QPointer<QWidget> m_combinedPanel;

    EventKind m_kind = EventKind::track();
    int m_tab = -1;
    int m_number = 0;
    bool m_standard = false;
    bool m_onlyOffered = true;
    bool m_suppress = false;
    QString m_enteredText;
    QList<CatalogueEvent> m_events;
    EventCatalogue::AddLimitGate m_limitGate;
};

// Adds what the rest of the setup builds for the window: the sub-events beside the combined
// tab's grid and the pages of the scoring tables and grade standards, each of which fills
// itself when its tab is chosen.
void addCataloguePages(frmJBevent &window, DataAccess &da, const AppContext &ctx);

// The event catalogue window as the menu opens it: the meet's data access is read when the
// window is built, and printing goes through the meet session's grid printout.
void registerEventCatalogueWindow(WorkWindows &windows, std::function<DataAccess *()> meet,
                                  std::function<EventCatalogueHooks()> hooks, WindowServices *services);
void registerEventCatalogueWindow(WorkWindows &windows, const SetupWindowContext &context);
