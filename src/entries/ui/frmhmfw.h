// The range window frmHMFW, modal over the bib numbering window: a block of numbers per unit
// (fgHMFW), the missing numbers of the current unit's block (fgWXHM), the automatic layout of
// the blocks ("自动设置") and the numbering inside them ("自动编排号码"). The ranges' logic lives
// in BibRanges and the plain functions of entries/bibranges.h.
#pragma once
#include "entries/bibranges.h"

#include <QDialog>

class BibMissingList;
class BibSpinBox;
class ComboPro;
class GridView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class frmHM;
class DataAccess;
struct AppContext;

class frmHMFW : public QDialog {
    Q_OBJECT
public:
    enum Column {
        ColGroup = 0, ColUnit, ColTotal, ColMen, ColWomen, ColStart, ColEnd, ColMissing, ColTID, ColumnCount
    };
    static constexpr int TitleRows = 2;

    frmHMFW(AppContext &ctx, DataAccess &da, frmHM &bib, QWidget *parent = nullptr);
    ~frmHMFW() override;

    // Choosing a group in cpZB: the ranges shown are saved first (unless loading).
    void cpZB_Change();
    // "自动设置".
    void cmdAHMFW_Click();
    // "自动编排号码": saves, checks every unit's block, numbers the athletes, refreshes the bib
    // window and closes; false when a block is refused.
    bool CheckRangesAndNumber();
    void SaveRanges();
    // Leaving the N box.
    void txtHMs_Leave();

    GridView *fgHMFW() const { return m_fgHMFW; }
    GridView *fgWXHM() const;
    BibMissingList *missingList() const { return m_list; }
    BibSpinBox *udHMWS() const { return m_udHMWS; }
    ComboPro *cpZB() const { return m_cpZB; }
    QLineEdit *txtsHM() const { return m_txtsHM; }
    QRadioButton *optHMs(int i) const { return m_optHMs[i]; }
    QLineEdit *txtHMs() const { return m_txtHMs; }
    QCheckBox *chkBLHM() const { return m_chkBLHM; }
    QPushButton *cmdAHMFW() const { return m_cmdAHMFW; }
    QPushButton *cmdUseHMFW() const { return m_cmdUseHMFW; }
    QLabel *lblWXHM() const { return m_lblWXHM; }
    const QList<BibRangeUnit> &units() const { return m_units; }
    // Grid row of unit index.
    static int rowOfUnit(int index) { return index + TitleRows; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void buildControls();
    void fillGrid();
    void fitRangeColumns();
    void writeUnitRow(int index);
    void showUnit(int index);
    void LoadTeamRanges();
    void missingToggled();
    void allocationChosen();
    int largestEntrants() const;
    int N() const;
    QString allocationText() const;
    void validateEdit(int row, int col, bool *cancel);
    void afterEdit(int row, int col);
    void selectUnitAtTop(qint64 tID, int col);

    AppContext &m_ctx;
    frmHM &m_bib;
    BibRanges m_ranges;
    QList<BibRangeUnit> m_units;
    QString m_snapshot;
    int m_group = 0;
    int m_digits = 5;
    int m_shownUnit = -1;
    bool m_loading = false;
    bool m_closing = false;

    GridView *m_fgHMFW = nullptr;
    BibMissingList *m_list = nullptr;
    BibSpinBox *m_udHMWS = nullptr;
    ComboPro *m_cpZB = nullptr;
    QLabel *m_lbStart = nullptr;
    QLineEdit *m_txtsHM = nullptr;
    QRadioButton *m_optHMs[2] = {};
    QLineEdit *m_txtHMs = nullptr;
    QCheckBox *m_chkBLHM = nullptr;
    QPushButton *m_cmdAHMFW = nullptr;
    QPushButton *m_cmdUseHMFW = nullptr;
    QLabel *m_lblWXHM = nullptr;
    QLabel *m_lbLarge = nullptr;
};
