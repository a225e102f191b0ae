// The sheets and cards chooser frmSQTSZR: the heats of one competition unit, for track or for
// field events, ticked for the judges' record sheets or the hand-timing cards (from the main
// menu, SheetMode 0 and 3) or for several result announcements printed together (from result
// entry, SheetMode 1). What it reads and writes lives in SheetChooser (results/sheetchooser.h);
// the documents come through the hooks of the results window context.
#pragma once
#include "results/sheetchooser.h"
#include "results/ui/resultswindows.h"

#include <QWidget>
#include <memory>

class ComboPro;
class GridView;
class ProgramDocBridge;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
struct AppContext;
struct WindowRequest;

// The window for the menu (the request's "SheetMode"); nullptr while no meet is open.
QWidget *newFrmSQTSZR(const ResultsWindowContext &context, const WindowRequest &request);

class frmSQTSZR : public QWidget {
    Q_OBJECT
public:
    // The grid's columns.
    enum Column { ColTF, ColLabel, ColHeat, ColCheck, ColRoundID, ColWhen, ColGN, ColumnCount };
    // The selection buttons of the frame "自动选择".
    enum Selection { SelInvert, SelAll, SelNone, SelMen, SelWomen, SelectionCount };

    frmSQTSZR(AppContext &ctx, DataAccess &da, const ResultsWindowContext &context, SheetMode mode,
              QWidget *parent = nullptr);
    ~frmSQTSZR() override;

    // "In" while result entry shows the window modally, "Out" after that; empty otherwise.
    QString FromCJLR;

    SheetChooser &chooser() { return m_chooser; }
    SheetMode mode() const { return m_chooser.mode(); }
    // The rows listed, in grid order (grid row = index + 1), with their ticks.
    const QList<SheetHeatRow> &rows() const { return m_rows; }
    // The paper code of the announcements ("A4" for the first item, "B5" for the others).
    QString announcementPaper() const { return m_announcementPaper; }
    // Whether the draw numbers (tb_Team.ctID) are held for the writers now.
    bool holdsDrawNumbers() const { return m_drawNumbers; }

    // Fills the list for the chosen unit, kind and option; result entry calls it after
    // choosing the unit and kind.
    void cpRQ_Change();
    // Result entry's combined print: the unit and kind of result entry, the heats it shows
    // taken as finished (in memory), and the list filled.
    void chooseForResultEntry(int gcID, const QString &kind, const QList<SheetHeat> &choosable);
    // Shows the window modally until it hides (result entry's combined print).
    void showModally();

    void optTF_Click(int index);
    void optFirstRound_Click(int index);
    void selection_Click(Selection which);
    void cmdWordTable_Click();
    void cmdJSCard_Click();
    void cmdResult_Click();

    ComboPro *cpRQ() const { return m_cpRQ; }
    QRadioButton *optTF(int index) const { return m_optTF[index]; }
    QRadioButton *optFirstRound(int index) const { return m_optFirstRound[index]; }
    QPushButton *selectionButton(Selection which) const { return m_selection[which]; }
    QGroupBox *fraSelect() const { return m_fraSelect; }
    QGroupBox *fraAuto() const { return m_fraAuto; }
    QGroupBox *fraWordTable() const { return m_fraWordTable; }
    QGroupBox *fraJSCard() const { return m_fraJSCard; }
    QGroupBox *fraResult() const { return m_fraResult; }
    GridView *fgER() const { return m_fgER; }
    QLabel *lbMS() const { return m_lbMS; }
    QLabel *lbPaper() const { return m_lbPaper; }
    ComboPro *cpPaper() const { return m_cpPaper; }
    QSpinBox *upUHM() const { return m_upUHM; }
    QCheckBox *chkOwnPage() const { return m_chkOwnPage; }
    QCheckBox *chkWind() const { return m_chkWind; }
    QCheckBox *chkCarry() const { return m_chkCarry; }
    QRadioButton *optRows(int index) const { return m_optRows[index]; }
    QPushButton *cmdWordTable() const { return m_cmdWordTable; }
    QPushButton *cmdJSCard() const { return m_cmdJSCard; }
    QPushButton *cmdResult() const { return m_cmdResult; }

signals:
    // The window was hidden (closed, or only hidden for result entry).
    void hidden();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void buildControls();
    void formatGrid();
    void loadSettings();
    void fillUnits();
    void showRows();
    void showChecks();
    void showListed(bool listed);
    void checkValidate(int row, bool *cancel);
    // The print marks of the ticked rows; false (with its box shown) when no document is made.
    bool markTicked();
    DocBridge &docBridge();
    QString kind() const;
    void placeAtTop();
    void holdDrawNumbers(bool hold);

    AppContext &m_ctx;
    DataAccess &m_da;
    ResultsWindowContext m_context;
    SheetChooser m_chooser;
    QList<SheetHeatRow> m_rows;
    QList<SheetUnit> m_units;
    SheetSettings m_settings;
    SheetListOption m_option = SheetListOption::All;
    QString m_announcementPaper = QStringLiteral("A4");
    bool m_busy = false;
    bool m_drawNumbers = false;
    bool m_settingsWritten = false;
    std::unique_ptr<ProgramDocBridge> m_ownBridge;

    ComboPro *m_cpRQ = nullptr;
    QRadioButton *m_optTF[2] = {};
    QWidget *m_side = nullptr;
    QGroupBox *m_fraSelect = nullptr;
    QRadioButton *m_optFirstRound[3] = {};
    QGroupBox *m_fraAuto = nullptr;
    QPushButton *m_selection[SelectionCount] = {};
    GridView *m_fgER = nullptr;
    QLabel *m_lbMS = nullptr;
    QLabel *m_lbPaper = nullptr;
    ComboPro *m_cpPaper = nullptr;
    QWidget *m_uhm = nullptr;
    QSpinBox *m_upUHM = nullptr;
    QGroupBox *m_fraWordTable = nullptr;
    QCheckBox *m_chkOwnPage = nullptr;
    QCheckBox *m_chkWind = nullptr;
    QCheckBox *m_chkCarry = nullptr;
    QPushButton *m_cmdWordTable = nullptr;
    QGroupBox *m_fraJSCard = nullptr;
    QPushButton *m_cmdJSCard = nullptr;
    QGroupBox *m_fraResult = nullptr;
    QRadioButton *m_optRows[3] = {};
    QPushButton *m_cmdResult = nullptr;
};
