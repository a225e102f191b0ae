// The clash statistics window frmJXTJ: one row per individual event of a group, one column per
// event name, each cell the number of the row's entrants also entered in the column's event;
// a cell opens the list of those athletes, and the table can be written as a Word document.
// What it reads lives in clashstats.h.
#pragma once
#include "scheduling/clashstats.h"
#include "scheduling/ui/schedulingwindows.h"

#include <QWidget>
#include <memory>

class DataAccess;
class DocBridge;
class GridView;
class ProgramDocBridge;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
struct AppContext;

// The window on the open meet, for the menu; nullptr while no meet is open.
QWidget *newFrmJXTJ(const SchedulingWindowContext &context);

class frmJXTJ : public QWidget {
    Q_OBJECT
public:
    frmJXTJ(AppContext &ctx, DataAccess &da, const SchedulingWindowContext &context, QWidget *parent = nullptr);
    ~frmJXTJ() override;

    // The group choice's item for every group at once.
    static inline const QString AllGroups = QStringLiteral("全部组别");

    QLabel *lbZB() const { return m_lbZB; }
    QComboBox *cpZB() const { return m_cpZB; }
    GridView *fgJX() const { return m_fgJX; }
    QPushButton *cmdEventSign() const { return m_cmdEventSign; }
    QToolButton *imgWordJX() const { return m_imgWordJX; }
    QLabel *lbl() const { return m_lbl; }
    // The group shown ("--" before the first choice).
    const QString &shownGroup() const { return m_shownGroup; }

    // Shows the rows of a group, or of every group for AllGroups (cpZB's change).
    void showGroup(const QString &group);
    // The entrant list of the current cell's pair (cmdEventSign).
    void showPairAthletes();
    // The grid as a Word document (imgWordJX).
    void exportWord();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void load();
    void fillGrid(const ClashStats &stats);
    void showNoClashes();
    void updateEventSignButton();
    DocBridge &bridge();

    AppContext &m_ctx;
    DataAccess &m_da;
    SchedulingWindowContext m_context;
    std::unique_ptr<ProgramDocBridge> m_ownBridge;
    QString m_shownGroup = QStringLiteral("--");
    int m_groupColWidth = 0; // twips
    QLabel *m_lbZB = nullptr;
    QComboBox *m_cpZB = nullptr;
    GridView *m_fgJX = nullptr;
    QPushButton *m_cmdEventSign = nullptr;
    QToolButton *m_imgWordJX = nullptr;
    QLabel *m_lbl = nullptr;
};
