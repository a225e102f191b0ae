// The groups window frmZBSZ: the meet's groups with their entry limits and main groups in the
// grid fgG, and three panes that follow the current group: its admission rule and place
// points (fraFDC), its grade judging and bonuses (Frame1) and the record categories it may
// break (Frame3). Every edit is written at once; the groups' logic lives in GroupStore.
#pragma once
#include "meetdb/standingschange.h"
#include "setup/groupstore.h"

#include <QPixmap>
#include <QWidget>
#include <functional>

class DataAccess;
class GridView;
class GroupGradesPane;
class GroupRecordsPane;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class RulePointsPane;
class WindowServices;
struct AppContext;

// What the window needs of the main window.
struct GroupWindowHooks {
    // A marker picture of the main window's picture store (row 10: column 1 the current row,
    // column 3 the new-group row); empty: no marker.
    std::function<QPixmap(int row, int column)> PicFlx;
    // The main window is closing itself after idle time: the window closes without asking.
    std::function<bool()> PCStop;
    // A change of a group's place points, with the rounds it scores again (result entry's;
    // empty: the points alone).
    StandingsChanger changeStandings;
};

class frmZBSZ : public QWidget {
    Q_OBJECT
public:
    // Grid columns.
    enum Column {
        ColMarker = 0,
        ColName = 1,
        ColFirstLimit = 2,  // LRS0 … LRS, then qndxN (column 9)
        ColLastLimit = 9,
        ColMain = 10,
        ColFDC = 11,
        ColPScore = 12,
        ColumnCount = 13,
    };
    static constexpr int FirstGroupRow = 2;
    static constexpr const char *NoMainGroupText = "不从属于";

    frmZBSZ(const AppContext &ctx, DataAccess &da, GroupWindowHooks hooks, WindowServices *services = nullptr,
            QWidget *parent = nullptr);
    ~frmZBSZ() override;

    // The panes of the current group. LoadGroupScoring shows the group's rule and points
    // without writing them back; LoadGroupGrades and LoadGroupRecords fill the grade and
    // record panes for the current group.
    void LoadGroupScoring();
    void LoadGroupGrades();
    void LoadGroupRecords();

    GroupStore &store() { return m_store; }
    GridView *fgG() const { return m_fgG; }
    QPushButton *cmdMove(int index) const { return m_cmdMove[index]; }
    QPushButton *cmdDel() const { return m_cmdDel; }
    QToolButton *imgV() const { return m_imgV; }
    QLabel *lbGname(int index) const { return m_lbGname[index]; }
    RulePointsPane *scoringPane() const { return m_scoring; }
    GroupGradesPane *gradesPane() const { return m_grades; }
    GroupRecordsPane *recordsPane() const { return m_records; }
    QFrame *fraFDC() const { return m_fraFDC; }
    QFrame *gradeFrame() const { return m_frame1; }
    QFrame *recordFrame() const { return m_frame3; }
    QVBoxLayout *gradeLayout() const { return m_gradeLayout; }
    QVBoxLayout *recordLayout() const { return m_recordLayout; }
    // The meet's default rule and points, which a new group takes.
    QString defaultFDC() const { return m_defaultFDC; }
    QString defaultPoints() const { return m_defaultPoints; }
    // Every group follows the meet's rule: the scoring pane is not shown.
    bool allGroupsFollowMeet() const { return m_allGroups; }

    // The grid row of a group and back; the blank new-group row is the last.
    static int rowOfGroup(int gID) { return gID + 1; }
    static int groupOfRow(int row) { return row - 1; }
    int blankRow() const;
    // Moves the cursor to a row (and column), running what a user's move runs.
    void selectRow(int row, int col = ColName);
    // The buttons' clicks.
    void moveGroup(bool up);
    void deleteGroup();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildGrid();
    void fillGrid();
    void fillGroupRow(int row, const GroupRow &group);
    void appendBlankRow();
    void readDefaultRule();
    void layOut();
    void enableButtons();
    void afterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    void showCurrentGroup(int oldRow, int row);
    void beforeEdit(int row, int col, bool *cancel);
    void keyPressEdit(int row, int col, int *key);
    void validateEdit(int row, int col, bool *cancel);
    void afterEdit(int row, int col);
    void comboDropDown(int row, int col);
    void nameEdited(int row);
    void limitEdited(int row, int col);
    void mainGroupChosen(int row);
    void storeScoring(int k, bool pointsChanged);
    void storePoints();
    // A change of the group's rule or points made through the standings changer, which asks first when
    // finished rounds would score anew. False when declined or failed (the failure shown): the
    // pane shows what is stored again. A failure's box: its title and what follows the error.
    bool storeGroupPoints(StandingsChange change, const QString &failureTitle, const QString &failureStep);
    void setGroupNameLabels(const QString &name);
    int currentGroup() const;

    const AppContext &m_ctx;
    DataAccess &m_da;
    GroupWindowHooks m_hooks;
    WindowServices *m_services;
    GroupStore m_store;
    QString m_defaultFDC;
    QString m_defaultPoints;
    bool m_allGroups = false;
    bool m_selecting = false;
    QString m_editStartText;
    QPixmap m_currentMarker;
    QPixmap m_newMarker;

    GridView *m_fgG = nullptr;
    QPushButton *m_cmdMove[2] = {};
    QPushButton *m_cmdDel = nullptr;
    QToolButton *m_imgV = nullptr;
    QLabel *m_lbGname[3] = {};
    QFrame *m_fraFDC = nullptr;
    QFrame *m_frame1 = nullptr;
    QFrame *m_frame3 = nullptr;
    QVBoxLayout *m_gradeLayout = nullptr;
    QVBoxLayout *m_recordLayout = nullptr;
    RulePointsPane *m_scoring = nullptr;
    GroupGradesPane *m_grades = nullptr;
    GroupRecordsPane *m_records = nullptr;
};
