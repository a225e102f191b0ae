// The grade frame of the groups window: which grades the current group judges (a check per
// grade), the bonus each adds to the team (0 … 99), and how repeated grades of one athlete in
// one event count. The standard grades stand in fgDJ, the meet's custom grades in fgZDJ;
// custom grades no standard uses are hidden. Every change is written at once (GroupGradeStore).
#pragma once
#include "setup/grades.h"

#include <QWidget>
#include <array>

class DataAccess;
class GridView;
class QGroupBox;
class QLabel;
class QRadioButton;

class GroupGradesPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int TitleRow = 0;
    static constexpr int JudgedRow = 1;
    static constexpr int BonusRow = 2;

    // Tidies the custom standards and un-judges the unused custom grades (the window's
    // opening step); a failure is shown.
    explicit GroupGradesPane(DataAccess &da, QWidget *parent = nullptr);
    ~GroupGradesPane() override;

    // Shows group gID (0: the new-group row, which has nothing to show).
    void load(int gID, const QString &groupName);
    // What the window's closing runs: the bonuses of every group are made monotone.
    bool raiseBonuses();
    // Commits an open edit of either grid.
    void finishEdits();

    GroupGradeStore &store() { return m_store; }
    GridView *fgDJ() const { return m_grids[0]; }
    GridView *fgZDJ() const { return m_grids[1]; }
    QLabel *lbZDJ() const { return m_lbZDJ; }
    QRadioButton *optDJ(int index) const { return m_optDJ[size_t(index)]; }
    int group() const { return m_gID; }

private:
    GridView *makeGrid(bool custom);
    void showLoadFailure();
    int djIDOf(const GridView *grid, int col) const;
    void beforeEdit(GridView *grid, int row, int col, bool *cancel);
    void validateEdit(GridView *grid, int row, int col, bool *cancel);
    void afterEdit(GridView *grid, int row, int col);
    void keyPressEdit(GridView *grid, int *key);
    void updateRepeatMode();
    void optionClicked(int index);

    DataAccess &m_da;
    GroupGradeStore m_store;
    std::array<GridView *, 2> m_grids{};
    QLabel *m_lbZDJ = nullptr;
    QGroupBox *m_frame4 = nullptr;
    std::array<QRadioButton *, 2> m_optDJ{};
    int m_gID = 0;
    QString m_groupName;
    bool m_loading = false;
};
