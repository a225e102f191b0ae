// The bib numbering window frmHM: every named athlete of the meet in the list fgHM, four ways of
// computing new numbers (simple, per-unit ranges, a number pool, group-and-unit), the hand edit
// of one number, and the meet's numbering settings (digits, method parameters, the digits the
// bib cloths show, or no bib numbers at all). The numbering and the rewrite of the ids live in
// BibNumbering and the plain functions of entries/bibnumbers.h.
#pragma once
#include "entries/bibnumbers.h"
#include "entries/ui/entrieswindows.h"

#include <QSpinBox>
#include <QWidget>

class DataAccess;
class GridView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
struct AppContext;

// The window on the open meet, for the menu; nullptr while no meet is open.
QWidget *newFrmHM(const EntriesWindowContext &context);

// Sizes a numbering window to its contents and the screen's height and places it at the top of
// the screen, centred across (the bib window's two modal windows open so).
void placeAtScreenTop(QWidget *window);

// A spinner whose number stands in its own read-only box, zero-padded when asked: only the
// arrows (and the arrow keys) change it.
class BibSpinBox : public QSpinBox {
public:
    explicit BibSpinBox(QWidget *parent = nullptr);
    void setPadding(int digits);
    QString text() const { return textFromValue(value()); }

protected:
    QString textFromValue(int value) const override;

private:
    int m_padding = 0;
};

class frmHM : public QWidget {
    Q_OBJECT
public:
    enum Column { ColGroup = 0, ColUnit, ColSex, ColName, ColNumber, ColAthID, ColumnCount };

    frmHM(AppContext &ctx, DataAccess &da, const EntriesWindowContext &context, QWidget *parent = nullptr);
    ~frmHM() override;

    // Loads (or reloads) the whole window from the meet; the range window calls it after
    // numbering by ranges.
    void Form_Load();
    // Writes the "号码" row from the boxes and takes their digits as the applied ones.
    void SaveParr();
    // Numbers the list from the meet's number pool; false when the pool is missing, too small,
    // or the rewrite failed.
    bool AtuoHMDef();

    // The buttons.
    void cmdAutoHMA_Click();
    void cmdAutoHMB_Click();
    void cmdHMFW_Click();
    void cmdHMDef_Click();
    // Numbers only the athletes without a bib yet, after the highest bib worn: no bib changes.
    void cmdNewHM_Click();
    // Sets the digits spinner, widening its range when needed.
    void setDigits(int digits);
    DataAccess &dataAccess() const { return m_da; }
    AppContext &context() const { return m_ctx; }

    GridView *fgHM() const { return m_fgHM; }
    QLabel *lbT() const { return m_lbT; }
    QLabel *lbN() const { return m_lbN; }
    QLabel *lbNoData() const { return m_lbNoData; }
    QGroupBox *fraJDHM() const { return m_fraJDHM; }
    QGroupBox *fraHMFW() const { return m_fraHMFW; }
    QGroupBox *fraHMK() const { return m_fraHMK; }
    QGroupBox *fraZBDW() const { return m_fraZBDW; }
    BibSpinBox *upCS(int i) const { return m_upCS[i]; }
    QLineEdit *txtFHM() const { return m_txtFHM; }
    QCheckBox *chkTHNV() const { return m_chkTHNV; }
    QCheckBox *chkUnUseHM() const { return m_chkUnUseHM; }
    BibSpinBox *upUHM() const { return m_upUHM; }
    QPushButton *cmdAutoHMA() const { return m_cmdAutoHMA; }
    QPushButton *cmdAutoHMB() const { return m_cmdAutoHMB; }
    QPushButton *cmdHMFW() const { return m_cmdHMFW; }
    QPushButton *cmdHMDef() const { return m_cmdHMDef; }
    QPushButton *cmdNewHM() const { return m_cmdNewHM; }
    QLabel *lbZB(int i) const { return m_lbZB[i]; }
    QToolButton *imgV() const { return m_imgV; }

    // The digits of the last successful numbering.
    int appliedDigits() const { return m_appliedDigits; }
    // The list was refused by the check and is reloaded before the next numbering.
    bool listStale() const { return m_stale; }
    const QList<BibRow> &rows() const { return m_rows; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildGrid();
    void buildControls();
    void layOut();
    void placeWindow();
    bool LoadNumberList();
    void fillGrid();
    void showNoData();
    void noNumbersClicked();
    void digitsChanged(int digits);
    void menStartChanged(int start);
    void setStartRanges();
    void showLayoutLabels();
    void showNewcomers();
    int digits() const;
    void writeNumbers(const QStringList &numbers);
    bool CheckNumbers();
    bool applyListNumbers();
    void setBusy(bool on);
    void selectAtTop(int gridRow);
    QStringList numberRowFields(int firstDigits) const;
    QString firstNumberText(int forDigits) const;

    void startEditing(int row, int col, bool *cancel);
    void beforeEdit(int row, int col, bool *cancel);
    void keyPressEdit(int row, int col, int *key);
    void validateEdit(int row, int col, bool *cancel);
    void afterEdit(int row, int col);

    AppContext &m_ctx;
    DataAccess &m_da;
    EntriesWindowContext m_context;
    BibNumbering m_numbering;
    QList<BibRow> m_rows;
    BibMeetCounts m_counts;
    BibLayoutDigits m_layout;
    QString m_field2 = QStringLiteral("3");
    QString m_savedFirst;
    QString m_editBefore;
    int m_appliedDigits = 0;
    bool m_stale = false;
    bool m_hasList = false;
    bool m_loading = false;

    GridView *m_fgHM = nullptr;
    QLabel *m_lbT = nullptr;
    QLabel *m_lbN = nullptr;
    QLabel *m_lbNoData = nullptr;
    QLabel *m_lbDigits = nullptr;
    QWidget *m_side = nullptr;
    QGroupBox *m_fraJDHM = nullptr;
    QGroupBox *m_fraHMFW = nullptr;
    QGroupBox *m_fraHMK = nullptr;
    QGroupBox *m_fraZBDW = nullptr;
    BibSpinBox *m_upCS[6] = {};
    QLabel *m_lbMen = nullptr;
    QLabel *m_lbWomen = nullptr;
    QLineEdit *m_txtFHM = nullptr;
    QCheckBox *m_chkTHNV = nullptr;
    QCheckBox *m_chkUnUseHM = nullptr;
    QLabel *m_imgCloth = nullptr;
    QLabel *m_lbUHM = nullptr;
    QLabel *m_lbUHMTail = nullptr;
    BibSpinBox *m_upUHM = nullptr;
    QPushButton *m_cmdAutoHMA = nullptr;
    QPushButton *m_cmdAutoHMB = nullptr;
    QPushButton *m_cmdHMFW = nullptr;
    QPushButton *m_cmdHMDef = nullptr;
    QPushButton *m_cmdNewHM = nullptr;
    QLabel *m_lbZB[4] = {};
    QToolButton *m_imgV = nullptr;
};
