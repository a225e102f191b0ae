// The number pool window frmHMDef ("号码库自定义"), modal over the bib numbering window: the
// pool's lowest and highest number (fgHM), its digits, every number of it with its missing mark
// (fgHMD), and "自动编排号码", which saves the pool and numbers the bib window's list from it
// (frmHM::AtuoHMDef). The pool's rows live in BibPoolStore.
#pragma once
#include "entries/bibpool.h"

#include <QDialog>

class BibMissingList;
class BibSpinBox;
class GridView;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class frmHM;
class DataAccess;
struct AppContext;

class frmHMDef : public QDialog {
    Q_OBJECT
public:
    enum Row { RowLowest = 0, RowHighest = 1 };

    frmHMDef(AppContext &ctx, DataAccess &da, frmHM &bib, QWidget *parent = nullptr);
    ~frmHMDef() override;

    // "确定": lists the pool's numbers with their marks; false when the highest is below the lowest.
    bool cmdHMFW_Click();
    // Enough usable numbers for the bib window's athletes (box "号码不够" otherwise).
    bool CheckPoolSize();
    // "自动编排号码": the size test, the pool saved, the digits taken, the list numbered.
    bool SavePoolAndNumber();

    GridView *fgHM() const { return m_fgHM; }
    GridView *fgHMD() const;
    BibMissingList *missingList() const { return m_list; }
    BibSpinBox *udHMWS() const { return m_udHMWS; }
    QCheckBox *chkOnlyDel() const { return m_chkOnlyDel; }
    QLabel *lb(int i) const { return m_lb[i]; }
    QPushButton *cmdAutoHM() const { return m_cmdAutoHM; }
    QTimer *tmLoad() const { return m_tmLoad; }
    qint64 lowest() const { return m_lowest; }
    qint64 highest() const { return m_highest; }
    // Sets a bound as typed into its cell.
    void setBound(Row row, qint64 value);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void showBounds();
    void digitsChanged(int digits);
    void showCounts();
    void numberToggled(qint64 number, bool missing);
    bool savePool();

    AppContext &m_ctx;
    frmHM &m_bib;
    BibPoolStore m_store;
    QString m_snapshot;
    int m_digits = 4;
    qint64 m_lowest = 1;
    qint64 m_highest = 9999;
    qint64 m_missing = 0;
    bool m_savedAndNumbered = false;
    bool m_loading = false;

    GridView *m_fgHM = nullptr;
    BibSpinBox *m_udHMWS = nullptr;
    QPushButton *m_cmdHMFW = nullptr;
    BibMissingList *m_list = nullptr;
    QCheckBox *m_chkOnlyDel = nullptr;
    QLabel *m_lb[3] = {};
    QLabel *m_lbLarge = nullptr;
    QPushButton *m_cmdAutoHM = nullptr;
    QTimer *m_tmLoad = nullptr;
};
