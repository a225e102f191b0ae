// The window frmSignProExcel ("创建【Excel空白报名表】"), opened from the About window: the
// units of every main group, the sign-up deadline, the entry form's optional columns, and the
// button that makes one blank Excel entry workbook per main group (CreateBlankSignBooks in
// entries/signworkbook.h) after the sign-up notice is confirmed.
#pragma once
#include "entries/ui/entrieswindows.h"

#include <QWidget>

class DataAccess;
class DateField;
class GridView;
class QLabel;
class QPushButton;

class frmSignProExcel : public QWidget {
    Q_OBJECT
public:
    frmSignProExcel(AppContext &ctx, DataAccess &da, const EntriesWindowContext &context, QWidget *parent = nullptr);
    ~frmSignProExcel() override;

    GridView *fgU() const { return m_fgU; }
    DateField *DateBM() const { return m_DateBM; }
    QPushButton *cmdBLSet() const { return m_cmdBLSet; }
    QPushButton *cmdXLS() const { return m_cmdXLS; }
    QLabel *lbS() const { return m_lbS; }
    bool busy() const { return m_busy; }

    // The button "创建Excel空白报名表": the notice, then the workbooks.
    void cmdXLSClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fillUnits();
    void setBusy(bool busy);

    AppContext &m_ctx;
    DataAccess &m_da;
    EntriesWindowContext m_context;
    bool m_busy = false;
    bool m_closeWhenDone = false;
    GridView *m_fgU = nullptr;
    QLabel *m_lbDate = nullptr;
    DateField *m_DateBM = nullptr;
    QPushButton *m_cmdBLSet = nullptr;
    QPushButton *m_cmdXLS = nullptr;
    QLabel *m_lbS = nullptr;
};

// The factory of the window registry: nullptr without an open meet.
QWidget *newFrmSignProExcel(const EntriesWindowContext &context);
