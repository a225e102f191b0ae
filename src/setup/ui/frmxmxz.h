// The events-of-the-groups window frmXMXZ: which catalogue events each group holds, per sex,
// and what a held event changes against its group (per-team limit, own rule, multiplier,
// medal coefficient, 可兼报). The group list cpG drives the grid fgE; every cell is written at
// once through GroupEvents.
#pragma once
#include "setup/groupevents.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>
#include <functional>

class ComboPro;
class DataAccess;
class GridView;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class RulePointsPane;
class WindowServices;
struct AppContext;
struct SetupWindowContext;

class frmXMXZ : public QWidget {
    Q_OBJECT
public:
    enum Column {
        ColKind = 0,
        ColForm = 1,
        ColName = 2,
        ColMenSel = 3,  // then limit, rule, multiplier; the women's block starts at 7
        ColWomenSel = 7,
        ColMixedSel = 11,
        ColMixedTotal = 12,
        ColMixedMen = 13,
        ColMixedWomen = 14,
        ColMixedRule = 15,
        ColMixedMult = 16,
        ColMedal = 17,
        ColConcurrent = 18,
        ColumnCount = 19,
    };
    static constexpr int FirstEventRow = 3;

    frmXMXZ(const AppContext &ctx, DataAccess &da, std::function<bool()> PCStop = {}, WindowServices *services = nullptr,
            QWidget *parent = nullptr);
    ~frmXMXZ() override;

    GridView *fgE() const { return m_fgE; }
    ComboPro *cpG() const { return m_cpG; }
    GroupEvents &events() { return m_events; }
    int currentGroup() const { return m_gID; }
    // The caption of the current cell's event ("男子 100米").
    QString currentCaption() const { return m_caption; }
    // Chooses a group of the list, running what the operator's choice runs.
    void chooseGroup(int index);
    // The grid row of an event row key; -1 when the catalogue has none.
    int rowOfKey(int eID) const;

    static int selColOf(SexBlock block);
    // Result entry's keeping of the standings: an own rule or a multiplier changed scores the
    // group's rounds again, asking first where finished ones change; unset: the change alone.
    void setStandingsChanger(StandingsChanger changer) { m_changeStandings = std::move(changer); }

    // The own-rule panel of one held event: opened by its rule box, closed by cmdOK(0) "确定"
    // (stores the rule) or cmdOK(1) "取消" (stores nothing).
    QFrame *fraFDC() const { return m_fraFDC; }
    QLabel *lbEvent() const { return m_lbEvent; }
    RulePointsPane *rulePane() const { return m_rulePane; }
    QPushButton *cmdOK(int index) const { return m_cmdOK[index == 0 ? 0 : 1]; }
    void ShowEventScoring(int row, int col);

    // The columns' widths at the window's opening size, in twips.
    static int designWidth(int col);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildGrid();
    void buildRulePanel();
    void fillRows();
    void fillGroups();
    void layOut();
    void groupChanged();
    void clearGrid();
    void showGroupEvents();
    void showSettings(int row, SexBlock block, const GroupEventSettings &s);
    void clearBlock(int row, SexBlock block);
    void countSelected(std::optional<SexBlock> block = std::nullopt, int step = 0);
    bool editAllowed(int row, int col) const;
    bool noBox(int row, int col) const;
    void afterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    void keyPressCell(int *key);
    void beforeEdit(int row, int col, bool *cancel);
    void keyPressEdit(int row, int col, int *key);
    void validateEdit(int row, int col, bool *cancel);
    void afterEdit(int row, int col);
    void selectionEdited(int row, int col);
    void limitEdited(int row, int col);
    void concurrentEdited(int row);
    void ruleBoxEdited(int row, int col);
    void ruleDoubleClicked();
    bool restoreClearedRule(int row, int col);
    void cmdOKClick(int index);
    void placeRulePanel(int row, int col);
    void scaleColumns();
    QString captionAt(int row, int col) const;
    void showFailure(const QString &where);
    // A change of points through the standings: true when made; declined or failed (the
    // failure shown under where) false, nothing changed.
    bool changePoints(const StandingsChange &change, const QString &where);
    void multiplierEdited(int row, int col);
    int eventIdAt(int row, int col) const;
    // The eventID of a held variant of the row (the shared columns write every variant).
    int anyHeldEvent(int row) const;
    bool teamRow(int row) const;

    DataAccess &m_da;
    std::function<bool()> m_PCStop;
    WindowServices *m_services;
    GroupEvents m_events;
    StandingsChanger m_changeStandings;
    QList<GroupEventRow> m_rows;

    int m_gID = 0;
    int m_GgID = 0;
    QString m_groupRule;
    QString m_eLRS[2];
    int m_prevGID = 0;
    QString m_prevText;
    int m_counts[3] = {};
    QString m_caption;
    QString m_editStartText;
    bool m_filling = false;
    bool m_resizing = false;

    // The rule a click on a checked rule box just dropped: the second click of a double-click
    // brings it back, since a double-click on a checked box asks to see that rule.
    struct ClearedRule {
        int gID = 0;
        int row = -1;
        int col = -1;
        QString text;
        QElapsedTimer since;
    };
    ClearedRule m_clearedRule;
    int m_ruleRow = -1;
    int m_ruleCol = -1;

    ComboPro *m_cpG = nullptr;
    GridView *m_fgE = nullptr;
    QToolButton *m_imgV = nullptr;
    QFrame *m_fraFDC = nullptr;
    QLabel *m_lbEvent = nullptr;
    RulePointsPane *m_rulePane = nullptr;
    QPushButton *m_cmdOK[2] = {};
};

QWidget *newFrmXMXZ(const SetupWindowContext &context);
