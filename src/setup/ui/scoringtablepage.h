// The scoring-table page of the event catalogue window (tab "全能查分表", panel picCS): the
// list of individual events, the standard tables of the chosen event and its custom table
// with the buttons that put it into use. The rows and their checks live in CustomScoreTable
// (setup/scoringtables.h); the standard files in ScoringTableStore.
#pragma once
#include "setup/scoringtables.h"
#include "setup/scoringtablestore.h"

#include <QWidget>
#include <array>
#include <memory>
#include <optional>

struct AppContext;
class DataAccess;
class GridView;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

class ScoringTablePage : public QWidget {
    Q_OBJECT
public:
    ScoringTablePage(DataAccess &da, const AppContext &ctx, QWidget *parent = nullptr);
    ~ScoringTablePage() override;

    // The standings keeper the catalogue window holds: every change of a custom table that
    // scores sub-events goes through it.
    void setStandingsChanger(StandingsChanger changer) { m_changer = std::move(changer); }

    // Fills the event list and chooses the event chosen last; the catalogue window calls it
    // each time the tab is shown.
    void ListScoreEvents();
    // Shows table k of the chosen event: 0 electronic (or the field table), 1 hand, 2 custom.
    void ShowScoreTable(int k);

    // The parts the window and the tests reach.
    GridView *fgCFe() const { return m_fgCFe; }
    GridView *fgCFt() const { return m_fgCFt; }
    QRadioButton *optMd(int index) const { return m_optMd[static_cast<size_t>(index)]; }
    QLabel *lbCS() const { return m_lbCS; }
    QPushButton *cmdDelCS() const { return m_cmdDelCS; }
    QPushButton *cmdDelAllCS() const { return m_cmdDelAllCS; }
    QPushButton *cmdUseCS() const { return m_cmdUseCS; }
    QPushButton *cmdStopCS() const { return m_cmdStopCS; }
    const CustomScoreTable *customTable() const { return m_table.get(); }

private:
    void chooseEvent(int row);
    void fillTableGrid();
    void fillCustomRows(int cursorRow);
    void setCustomControlsVisible(bool on);
    void updateButtons();
    void markListInUse();
    void onTableAfterEdit(int row, int col);
    void onTableKeyPress(int *key);
    void onUse();
    void onStop();
    void onDeleteAll();
    void onDeleteRow();

    DataAccess &m_da;
    QString m_tablesFolder;
    ScoringTableStore m_store;
    StandingsChanger m_changer;
    GridView *m_fgCFe = nullptr;
    GridView *m_fgCFt = nullptr;
    QLabel *m_lbCS = nullptr;
    QLabel *m_lbCSmsg = nullptr;
    std::array<QRadioButton *, 3> m_optMd{};
    QButtonGroup *m_optGroup = nullptr;
    QPushButton *m_cmdDelCS = nullptr;
    QPushButton *m_cmdDelAllCS = nullptr;
    QPushButton *m_cmdUseCS = nullptr;
    QPushButton *m_cmdStopCS = nullptr;

    std::optional<ScoreEvent> m_event;
    std::unique_ptr<CustomScoreTable> m_table;
    int m_listRow = 0;    // the list's row chosen last
    int m_shown = -1;     // the table shown: 0, 1, 2 or -1
    bool m_filling = false;
};
