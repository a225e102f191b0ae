// The statistics window frmInfo (menu code 63): team totals, medal tables, records broken,
// grades achieved, event placings and the result lists of an event round, a team or an
// athlete, each shown in one grid and printed from it. The figures come from one statistics
// pass (StatsEngine) run 300 ms after the window opens, again when the base-score box changes
// and after the combined teams were set up; the tables are the fillers of books/statfillers.h
// and books/resultlists.h, and what each tab shows is books/statscreen.h.
//
// Two buttons make documents from what the window shows: "颁奖所需" on the totals tab the
// award ceremony information (books/awardinfo.h), "成绩证明" on the grades tab the result
// certificates of the grades table (books/resultcertificates.h).
#pragma once
#include "books/resultlists.h"
#include "books/statscreen.h"
#include "books/statsengine.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class ComboPro;
class DataAccess;
class DocBridge;
class ProgramDocBridge;
class GridView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedLayout;
class QTabBar;
class WindowServices;
struct AppContext;
struct BooksWindowContext;

// The window on the open meet, for the menu; nullptr while no meet is open.
QWidget *newFrmInfo(const BooksWindowContext &context);

class frmInfo : public QWidget {
    Q_OBJECT
public:
    // The main window's picture store, handed on to the combined-teams window.
    using Pictures = std::function<QPixmap(int row, int column)>;

    // bridge: the document bridge of the two buttons; null: the program's own, made on first use.
    frmInfo(AppContext &ctx, DataAccess &da, WindowServices *services = nullptr, Pictures PicFlx = {},
            DocBridge *bridge = nullptr, QWidget *parent = nullptr);
    ~frmInfo() override;

    QTabBar *C1Tab() const { return m_C1Tab; }
    ComboPro *cpZB() const { return m_cpZB; }
    // 0 团体, 1 男子, 2 女子.
    QRadioButton *optMW(int index) const { return m_optMW[index]; }
    ComboPro *cpA() const { return m_cpA; }
    ComboPro *cpB() const { return m_cpB; }
    GridView *fgI() const { return m_fgI; }
    QCheckBox *chkJCF() const { return m_chkJCF; }
    QPushButton *cmdBJTJ() const { return m_cmdBJTJ; }
    QPushButton *cmdZM() const { return m_cmdZM; }
    QPushButton *cmdComGroup() const { return m_cmdComGroup; }
    QGroupBox *Frame1() const { return m_Frame1; }
    ComboPro *cpPaper() const { return m_cpPaper; }
    QSpinBox *UpDownTB() const { return m_UpDownTB; }
    QLabel *lbTB() const { return m_lbTB; }
    QLabel *lbp(int index) const { return m_lbp[index]; }
    QPushButton *cmdPrint() const { return m_cmdPrint; }
    QLabel *lb() const { return m_lb; }
    QProgressBar *PB() const { return m_PB; }
    QTimer *tmLoad() { return &m_tmLoad; }

    const StatsEngine &engine() const { return m_engine; }
    // The group chosen in cpZB (an empty one while none is).
    const StatGroup &currentGroup() const { return m_group; }
    StatSexView sexView() const { return m_sexView; }
    // "团体", "男子" or "女子".
    QString sexCaption() const;
    // The table on show: "ZF", "JP", "JL", "DJ", "EM", "EC", "TC", "AC"; empty before the first.
    const QString &TabCode() const { return m_tabCode; }
    // The tab on show (the tab strip's Tag).
    int tabTag() const { return m_tabTag; }
    // Whether the totals include base scores.
    bool IncludeBase() const { return m_includeBase; }
    // Teams that have a base score (the box is offered only when some has).
    int baseScoreTeams() const { return m_baseTeams; }
    // The rows of the grades table last shown (for the result certificates).
    const QList<StatGradeRow> &gradeRows() const { return m_gradeRows; }
    const ResultLists &resultLists() const { return m_lists; }

    // The statistics pass: the busy message and the bar while it runs, the group list after
    // it, and the first group's table on the tab on show. The load timer's tick.
    void tmLoad_Timer();
    // Shows a tab's table for the current group and sex view.
    void ShowStatTab(int tab);

    // "颁奖所需": asks for the places to honour (1 … 20) and writes the award information.
    void cmdBJTJ_Click();
    // "成绩证明": asks for all rows or the current one and writes their result certificates.
    void cmdZM_Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLayout();
    void readBaseScores();
    void fillGroupList();
    void groupChanged();
    void sexChosen(int index);
    void baseScoresToggled();
    void openComGroup();
    void selectorChanged(bool first);
    void showSelectors();
    void showFill(StatFill fill, const QString &error);
    void stretchNoInfo();
    void highlightHeader();
    void printTable();
    void placeSelectors(const StatTabLayout &layout);
    DocBridge &bridge();

    AppContext &m_ctx;
    DataAccess &m_da;
    WindowServices *m_services;
    Pictures m_pictures;
    DocBridge *m_bridge;
    std::unique_ptr<ProgramDocBridge> m_ownBridge;
    StatsEngine m_engine;
    ResultLists m_lists;
    QTimer m_tmLoad;

    bool m_loading = true;
    bool m_busy = false;
    bool m_filling = false;
    bool m_syncing = false;
    bool m_includeBase = false;
    int m_baseTeams = 0;
    int m_tabTag = 0;
    int m_headerCol = -1;
    QString m_tabCode;
    StatGroup m_group;
    StatSexView m_sexView = StatSexView::Team;
    QList<StatGradeRow> m_gradeRows;

    QStackedLayout *m_pages = nullptr;
    QWidget *m_busyPage = nullptr;
    QWidget *m_workPage = nullptr;
    QTabBar *m_C1Tab = nullptr;
    ComboPro *m_cpZB = nullptr;
    QRadioButton *m_optMW[3] = {};
    ComboPro *m_cpA = nullptr;
    ComboPro *m_cpB = nullptr;
    GridView *m_fgI = nullptr;
    QCheckBox *m_chkJCF = nullptr;
    QPushButton *m_cmdBJTJ = nullptr;
    QPushButton *m_cmdZM = nullptr;
    QPushButton *m_cmdComGroup = nullptr;
    QGroupBox *m_Frame1 = nullptr;
    ComboPro *m_cpPaper = nullptr;
    QSpinBox *m_UpDownTB = nullptr;
    QLabel *m_lbTB = nullptr;
    QLabel *m_lbp[3] = {};
    QPushButton *m_cmdPrint = nullptr;
    QLabel *m_lb = nullptr;
    QProgressBar *m_PB = nullptr;
};
