// The entry form frmSignUp ("报名表录入"): one unit's team officials, athletes and entries in the
// entry grid fgS of a main group. It is opened by a window that lists units (the team list),
// which hides while the form is open and is shown again at its place when the form closes.
// The grid's logic lives in SignSheet, the rest of the form's work in SignUpForm; the window
// maps its controls to them.
#pragma once
#include "entries/signupform.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class ComboPro;
class DataAccess;
class GridModel;
class GridView;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class WindowServices;
struct AppContext;

// The window that opened the entry form.
class SignUpCaller {
public:
    virtual ~SignUpCaller() = default;
    // The caller's window: hidden while the form is open, shown again at its place after.
    virtual QWidget *signUpCallerWindow() = 0;
    // A unit was added in the form: the caller reads its unit list again, keeping its choice.
    virtual void signUpUnitsChanged() = 0;
    // The form closed and the caller is shown again.
    virtual void signUpClosed() {}
};

// Prints the grid of a unit's form under the document name, with the officials line above it.
using SignUpPrint = std::function<void(GridModel &grid, const QString &pdName, const QString &tBefore)>;

class frmSignUp : public QWidget {
    Q_OBJECT
public:
    // Loads the form on the main group and unit named (the first ones when not found). A
    // meet without groups says so; then loaded() is false and the window is not to be shown.
    frmSignUp(AppContext &ctx, DataAccess &da, WindowServices *services, SignUpCaller *caller, const QString &groupName,
              const QString &teamName, QWidget *parent = nullptr);
    ~frmSignUp() override;

    bool loaded() const { return m_loaded; }
    // Replaces the printing (tests print into a preview of their own).
    void setPrint(SignUpPrint print) { m_print = std::move(print); }

    SignUpForm &form() { return *m_form; }
    SignSheet &sheet() { return m_form->sheet(); }
    GridView *fgS() const { return m_fgS; }
    ComboPro *cpG() const { return m_cpG; }
    ComboPro *cpT() const { return m_cpT; }
    QLineEdit *txt(int index) const { return m_txt[index]; }
    QLabel *lb(int index) const { return m_lb[index]; }
    QPushButton *cmdPrint() const { return m_cmdPrint; }
    QPushButton *cmdSignCol() const { return m_cmdSignCol; }
    QPushButton *cmdDelAth() const { return m_cmdDelAth; }
    QToolButton *imgV() const { return m_imgV; }
    QGroupBox *fraNteam() const { return m_fraNteam; }
    QLineEdit *txtNT() const { return m_txtNT; }
    QPushButton *cmdNewTeam() const { return m_cmdNewTeam; }
    QPushButton *cmdRowVisible() const { return m_cmdRowVisible; }
    QFrame *fraRowVisible() const { return m_fraRowVisible; }
    const QList<QCheckBox *> &chkGameSex() const { return m_chkGameSex; }
    QPushButton *fraRowVisibleOK() const { return m_fraRowVisibleOK; }

    // The grid's double click on a cell (also Enter on the tick and event columns).
    void doubleClickCell(int row, int col);
    // Ctrl+V on the grid with that text.
    void pasteIntoGrid(const QString &text);
    // The buttons.
    void deleteAthlete();
    void addNewUnit();
    void printForm();
    void designColumns();
    // After the optional columns changed: the form takes the width its columns need (within
    // the screen, never below its least), narrower too, centred across the screen at its top.
    void fitToColumns();
    void showRowHiding();
    void applyRowHiding();

    // Places the form as its caller asks: centred across the usable screen, its top at the
    // caller's, as tall as the caller.
    void placeForCaller(const QWidget *caller);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    void layOut();
    void fillGroups();
    void groupChanged();
    void fillUnits();
    void unitChanged();
    void fitRows();
    void buildRowHiding();
    void placeRowVisibleButton();
    // The width the grid's shown columns need (pixels, within the screen).
    int widthForGrid();
    void widenForGrid();
    void cellChanged(int oldRow, int oldCol, int newRow, int newCol);
    void markRow(int row);
    void beforeEdit(int row, int col, bool *cancel);
    void validateEdit(int row, int col, bool *cancel);
    void afterEdit(int row, int col);
    void keyPress(int *key);
    void keyPressEdit(int row, int col, int *key);
    bool officialKey(int index, QKeyEvent *event);
    void officialLeft(int index);
    void setUnitControlsEnabled(bool on);

    AppContext &m_ctx;
    DataAccess &m_da;
    WindowServices *m_services;
    SignUpCaller *m_caller;
    // The caller's window; the caller is told nothing once it is gone.
    QPointer<QWidget> m_callerWindow;
    std::unique_ptr<SignUpForm> m_form; // on the grid view's model
    SignUpPrint m_print;
    QString m_groupName;
    QString m_teamName;
    bool m_loaded = false;
    bool m_busy = false;
    int m_markedRow = -1;
    int m_focusedBox = -1;
    int m_minWidth = 0;

    ComboPro *m_cpG = nullptr;
    ComboPro *m_cpT = nullptr;
    QLabel *m_lb[8] = {};
    QLineEdit *m_txt[SignOfficialCount] = {};
    QPushButton *m_cmdPrint = nullptr;
    QPushButton *m_cmdSignCol = nullptr;
    QPushButton *m_cmdDelAth = nullptr;
    QToolButton *m_imgV = nullptr;
    QGroupBox *m_fraNteam = nullptr;
    QLineEdit *m_txtNT = nullptr;
    QPushButton *m_cmdNewTeam = nullptr;
    GridView *m_fgS = nullptr;
    QPushButton *m_cmdRowVisible = nullptr;
    QFrame *m_fraRowVisible = nullptr;
    QList<QCheckBox *> m_chkGameSex;
    QPushButton *m_fraRowVisibleOK = nullptr;
};

// Opens the entry form for a caller (one form at a time: an open one is brought to the front),
// placed over the caller's top at the caller's height; the caller hides. nullptr when the form
// could not load. changeStandings: result entry's keeping of the standings for the marks.
frmSignUp *openFrmSignUp(AppContext &ctx, DataAccess &da, WindowServices *services, SignUpCaller &caller,
                         const QString &groupName, const QString &teamName, StandingsChanger changeStandings = {});
