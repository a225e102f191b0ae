// The sign-up options of the creation window: the school-meet switch and self-registration,
// the staff a team may bring (fgP) with the staff data boxes (chkPTS) and their summary
// (lbPTip), the data a team gives before it enters (fgT) and per main group what its athletes
// must give (fgA). The rules live in SignupOptions (services/signupoptions.h); the pane maps
// cells and boxes to them, writes the requirements and the school-meet row as they change and
// hands the options row to its window, which stores it when it closes.
#pragma once
#include "services/signupoptions.h"

#include <QList>
#include <QTimer>
#include <QWidget>

class DataAccess;
class GridView;
class QCheckBox;
class QLabel;
struct AppContext;

class SignupOptionsPane : public QWidget {
    Q_OBJECT
public:
    // fgA: two header rows, then a row per main group (row data gID); columns 1 to 9 are the
    // requirements in the order of AthleteRequirements::Item.
    static constexpr int RequirementHeaderRows = 2;

    SignupOptionsPane(DataAccess &da, AppContext &ctx, QWidget *parent = nullptr);

    // Reads the options into the controls and runs the school-meet handling (outside a school
    // meet it starts tmLoad, which loads fgA). False, with a box, when they cannot be read.
    bool load();
    // The options as the controls hold them, open grid edits finished first (field 0, the
    // password mode, as loaded: the window's own choice).
    SignupOptions options();
    // Every row of fgA written to its family, when the grid is shown; false (with a box) at
    // the first failure.
    bool storeRequirements();
    bool requirementsShown() const;

    // The school-meet box's change handling: its clicks run it, and so does load().
    void chkMidPri_Change();
    // The one-shot load of fgA.
    void tmLoadTick();

    GridView *fgP() const { return m_fgP; }
    GridView *fgT() const { return m_fgT; }
    GridView *fgA() const { return m_fgA; }
    QCheckBox *chkPTS(int index) const { return m_chkPTS.value(index); }
    QCheckBox *chkNewTeam() const { return m_chkNewTeam; }
    QCheckBox *chkMidPri() const { return m_chkMidPri; }
    QLabel *lbP() const { return m_lbP; }
    QLabel *lbPTip() const { return m_lbPTip; }
    QLabel *lbA() const { return m_lbA; }
    QTimer tmLoad;

signals:
    // After the school-meet handling: the window captions its team column and password frame
    // with unitWord().
    void schoolMeetChanged(bool schoolMeet);

private:
    void buildStaffGrid();
    void buildPreEntryGrid();
    void buildRequirementGrid();
    void showStaff();
    void showPreEntry();
    void showRequirements(int row);
    void staffEdited(int row, int col);
    void requirementValidate(int row, int col, bool *cancel);
    void requirementEdited(int row, int col);
    bool failed(const QString &error);

    SignupOptionsStore m_store;
    SignupOptions m_options;
    QList<GroupRequirements> m_requirements;   // fgA's rows below its headers
    AthleteRequirements m_pending;             // an edit of fgA that passed its rules

    QCheckBox *m_chkMidPri = nullptr;
    QCheckBox *m_chkNewTeam = nullptr;
    QLabel *m_lbP = nullptr;
    GridView *m_fgP = nullptr;
    QList<QCheckBox *> m_chkPTS;
    QLabel *m_lbPNote = nullptr;
    QLabel *m_lbPTip = nullptr;
    QLabel *m_lbT = nullptr;
    GridView *m_fgT = nullptr;
    QLabel *m_lbA = nullptr;
    GridView *m_fgA = nullptr;
};
