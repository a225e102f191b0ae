// The participating units window frmTeam: the units of one main group in the grid fgT (short
// name, full name), with moving, deleting, copying from another main group, pasting lists,
// clearing every entry of the meet, the school-meet mode and quick class creation. The units'
// logic lives in TeamList; the window maps its grid and buttons to it.
#pragma once
#include "entries/teamlist.h"
#include "entries/ui/entrieswindows.h"
#include "entries/ui/frmsignup.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class ComboPro;
class DataAccess;
class GridView;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
struct AppContext;

// The window on the open meet, for the menu; nullptr while no meet is open.
QWidget *newFrmTeam(const EntriesWindowContext &context);

class frmTeam : public QWidget, public SignUpCaller {
    Q_OBJECT
public:
    enum Column { ColMarker = 0, ColShort = 1, ColFull = 2, ColumnCount = 3 };

    frmTeam(AppContext &ctx, DataAccess &da, const EntriesWindowContext &context, QWidget *parent = nullptr);
    ~frmTeam() override;

    // Fills the grid with the units of the chosen main group (closing the gaps in its family's
    // numbers first). The entry form calls it when it returns here.
    void LoadDW();
    // Makes the main group chosen in cpZB current; quick class creation calls it after
    // creating classes.
    void cpZB_Change();
    // Adds the units of a pasted text and says what was added.
    void PasteTeams(const QString &text);

    // The window's place while the entry form of a unit is open.
    int MeLeft = 0;
    int MeTop = 0;

    TeamList &teams() { return m_teams; }
    GridView *fgT() const { return m_fgT; }
    ComboPro *cpZB() const { return m_cpZB; }
    QLabel *lbTN() const { return m_lbTN; }
    QPushButton *cmdUp() const { return m_cmdUp; }
    QPushButton *cmdDown() const { return m_cmdDown; }
    QPushButton *cmdDel() const { return m_cmdDel; }
    QPushButton *cmdSignTable() const { return m_cmdSignTable; }
    QPushButton *cmdDelAll() const { return m_cmdDelAll; }
    QLabel *lbCT() const { return m_lbCT; }
    ComboPro *cpCTG() const { return m_cpCTG; }
    QPushButton *cmdCopyTeam() const { return m_cmdCopyTeam; }
    QCheckBox *chkMidPri() const { return m_chkMidPri; }
    QPushButton *cmdCreTeam() const { return m_cmdCreTeam; }
    QLabel *lbNTinfo() const { return m_lbNTinfo; }
    QToolButton *imgV() const { return m_imgV; }
    QPushButton *cmdNG() const { return m_cmdNG; }
    QWidget *buttonFrame() const { return m_frame; }

    // Grid row of unit index and back; the add line is the last row.
    static int rowOfUnit(int index) { return index + 1; }
    static int unitOfRow(int row) { return row - 1; }
    int addRow() const;
    // The unit index of the current row, -1 on the add line.
    int currentUnit() const;

    // The buttons' clicks.
    void moveUnit(bool up);
    void deleteUnit();
    void copyTeams();
    void clearAllEntries();
    void schoolModeClicked();
    void createClasses();
    // The entry form of the current unit; this window hides while it is open.
    void openSignTable();

    // SignUpCaller
    QWidget *signUpCallerWindow() override { return this; }
    void signUpUnitsChanged() override;
    void signUpClosed() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildGrid();
    void buildControls();
    void layOut();
    void fitGroupLists();
    void placeWindow();
    void fitWidth();
    void fillGrid();
    void appendAddRow();
    void showCount();
    void setBusy(bool on);
    void afterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    void enableButtons();
    void beforeEdit(int row, int col, bool *cancel);
    void startEditing(int row, int col, bool *cancel);
    void keyPress(int *key);
    void keyPressEdit(int row, int col, int *key);
    void validateEdit(int row, int col, bool *cancel);
    void afterEdit(int row, int col);
    void pasteClipboard();
    void selectCell(int row, int col);

    AppContext &m_ctx;
    DataAccess &m_da;
    EntriesWindowContext m_context;
    TeamList m_teams;
    QList<TeamListGroup> m_groups;
    QPixmap m_rowMarker;
    QPixmap m_addMarker;
    int m_markedRow = -1;
    bool m_inRowChange = false;
    bool m_schoolMode = false;
    // The entry form this window opened, while it is open.
    QPointer<QWidget> m_signUp;
    // A unit was added on the add line by the edit being committed.
    bool m_added = false;

    GridView *m_fgT = nullptr;
    ComboPro *m_cpZB = nullptr;
    QLabel *m_lbTN = nullptr;
    QWidget *m_frame = nullptr;
    QPushButton *m_cmdUp = nullptr;
    QPushButton *m_cmdDown = nullptr;
    QPushButton *m_cmdDel = nullptr;
    QPushButton *m_cmdSignTable = nullptr;
    QPushButton *m_cmdDelAll = nullptr;
    QLabel *m_lbCT = nullptr;
    ComboPro *m_cpCTG = nullptr;
    QPushButton *m_cmdCopyTeam = nullptr;
    QCheckBox *m_chkMidPri = nullptr;
    QPushButton *m_cmdCreTeam = nullptr;
    QLabel *m_lbNTinfo = nullptr;
    QToolButton *m_imgV = nullptr;
    QPushButton *m_cmdNG = nullptr;
};
