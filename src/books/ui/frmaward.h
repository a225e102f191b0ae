// The certificate printing window frmAward (picture button 7): a competition unit's finished
// event-rounds whose certificates are to be printed (or were printed), the scoring rows of the
// chosen one with a tick for every place up to N, one Word document of certificates per
// event-round laid out by the certificate design, and the mark that a round's certificates are
// done. Lists, rows and certificates come from books/awardprint.h; the design window is
// frmAwardDesign, which this window hides itself for.
#pragma once
#include "books/awardprint.h"
#include "books/ui/bookswindows.h"

#include <QWidget>
#include <functional>
#include <memory>

class BooksHookTools;
class ComboPro;
class DocBridge;
class GridView;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The window on the open meet, for the main window's button; nullptr while no meet is open.
QWidget *newFrmAward(const BooksWindowContext &context);

class frmAward : public QWidget {
    Q_OBJECT
public:
    frmAward(const BooksWindowContext &context, DataAccess &da, QWidget *parent = nullptr);
    ~frmAward() override;

    // The result formats: track results in hand-timing format, results with Chinese units. Read
    // from the meet at opening; the design window sets them when it closes.
    bool DipSJ = false;
    bool DipCh = false;

    ComboPro *cpRQ() const { return m_cpRQ; }
    ComboPro *cpXM() const { return m_cpXM; }
    QRadioButton *optNotPrinted() const { return m_optNotPrinted; }
    QRadioButton *optPrinted() const { return m_optPrinted; }
    QSpinBox *udN() const { return m_udN; }
    QLabel *lbN() const { return m_lbN; }
    QLabel *lbNoData() const { return m_lbNoData; }
    QPushButton *cmdDesign() const { return m_cmdDesign; }
    QPushButton *cmdExport() const { return m_cmdExport; }
    QPushButton *cmdExportAll() const { return m_cmdExportAll; }
    QPushButton *cmdDone() const { return m_cmdDone; }
    GridView *fgAward() const { return m_fgAward; }
    const QList<AwardEventRound> &rounds() const { return m_rounds; }
    const QList<AwardRow> &rows() const { return m_rows; }

    // Lists the chosen event-round's scoring rows again.
    void cpXM_Change();
    void cmdDesign_Click();
    void cmdExport_Click();
    void cmdExportAll_Click();
    void cmdDone_Click();

    // Opens the folder of the exported certificates (default: the desktop's file manager).
    std::function<void(const QString &folder)> openFolder;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void fillUnits();
    // Lists the event-rounds of the chosen unit and print state, and the first one's rows.
    void listRounds();
    void showRows();
    void showNothing(bool listToo);
    void placesChanged(int places);
    void tickEdited(int row, int col, bool *cancel);
    // Exports the chosen event-round; false when the export stopped for the design (the design
    // window is then open) or could not be written.
    bool exportRound(bool exportingAll);
    void reportError(const QString &title, const QString &error);
    QDateTime now() const;

    BooksWindowContext m_books;
    DataAccess &m_da;
    std::unique_ptr<BooksHookTools> m_tools;
    QList<AwardEventRound> m_rounds;
    QList<AwardRow> m_rows;
    bool m_designChecked = false;
    bool m_filling = false;

    ComboPro *m_cpRQ = nullptr;
    ComboPro *m_cpXM = nullptr;
    QRadioButton *m_optNotPrinted = nullptr;
    QRadioButton *m_optPrinted = nullptr;
    QSpinBox *m_udN = nullptr;
    QLabel *m_lbN = nullptr;
    QLabel *m_lbNoData = nullptr;
    QPushButton *m_cmdDesign = nullptr;
    QPushButton *m_cmdExport = nullptr;
    QPushButton *m_cmdExportAll = nullptr;
    QPushButton *m_cmdDone = nullptr;
    GridView *m_fgAward = nullptr;
};
