// The lane priority editor frmDCSZ: the lanes of a track event set by hand. The list fgE holds
// the selected track events of at most ten to a heat; the one-row grid fgL gives each lane
// 1..10 a priority, and every change is stored at once as the event code's lane string
// (lanepriorities.h). Beside it a fixed table compares the lane rules of later rounds
// (fgED, with the lanes of a chosen rule in fgGD) and an example (fgI0) explains priorities.
// The heat window opens it modally from its picture button imgDCSZ (newImgDCSZ).
#pragma once
#include "scheduling/lanepriorities.h"

#include <QDialog>

class DataAccess;
class GridView;
class QLabel;
class QToolButton;
class WindowServices;
struct AppContext;

// The heat window's picture button that opens the editor.
QToolButton *newImgDCSZ(QWidget *parent);

class frmDCSZ : public QDialog {
    Q_OBJECT
public:
    frmDCSZ(const AppContext &ctx, DataAccess &da, WindowServices *services = nullptr, QWidget *parent = nullptr);
    ~frmDCSZ() override;

    // The event code (evID mod 100) to open on; else the first event.
    int eID = 0;

    // The list's columns: a narrow marker, the name, and the hidden string and heat size.
    enum EventColumn { ColMark, ColName, ColLines, ColNpG, EventColumns };

    // Opening: the events read; false (after its box) when there is no event to set.
    bool load();
    // Opens with load(); without an event it closes at once.
    int exec() override;
    void done(int result) override;

    GridView *fgE() const { return m_fgE; }
    GridView *fgL() const { return m_fgL; }
    GridView *fgED() const { return m_fgED; }
    GridView *fgGD() const { return m_fgGD; }
    GridView *fgI0() const { return m_fgI0; }
    QLabel *lbE() const { return m_lbE; }
    QLabel *lb2() const { return m_lb2; }

    // The event of a list row becomes the one edited.
    void chooseEvent(int row);
    // A lane's priority typed into fgL (column = lane): kept as the cell shows it and, when it
    // changed, the event code's string rebuilt and stored.
    void setLanePriority(int lane, const QString &typed);
    // The rule of a column of fgED (1..4) shown in fgGD, the lanes of a row (1..3) marked.
    void showRule(int row, int col);

private:
    void buildGrids();
    void layOut();

    const AppContext &m_ctx;
    DataAccess &m_da;
    WindowServices *m_services;
    int m_row = -1;          // the list row edited
    int m_ruleCol = 0;       // the rule fgGD shows
    QString m_editStartText; // fgL's cell as the edit began
    bool m_loading = false;

    GridView *m_fgE = nullptr;
    GridView *m_fgL = nullptr;
    GridView *m_fgED = nullptr;
    GridView *m_fgGD = nullptr;
    GridView *m_fgI0 = nullptr;
    QLabel *m_lbE = nullptr;
    QLabel *m_lb2 = nullptr;
    QLabel *m_lbI0 = nullptr;
    QLabel *m_lbI1 = nullptr;
};
