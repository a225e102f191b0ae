// The height-plan window frmHJ: one row per heat of every vertical jump round, its bar heights
// in H1 … H30, typed from H1 on without gaps and rising; the row's menu copies, clears, deletes
// and inserts heights and, for a meet with a web code, sends the row's plan to the web service.
// Closing stores every row's plan. Reading, checking and storing live in results/heightplans.h.
#pragma once
#include "results/ui/resultswindows.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class DataAccess;
class GridView;
class QAction;
class QLabel;
class QMenu;
class ZEVxmlHttp;
struct AppContext;

// The window on the open meet, for the menu; nullptr while no meet is open.
QWidget *newFrmHJ(const ResultsWindowContext &context);

class frmHJ : public QWidget {
    Q_OBJECT
public:
    enum Column { ColGroup, ColSex, ColEvent, ColHeat, ColH1, ColumnCount = ColH1 + 30 };
    // The items of the menu "高度编辑".
    enum MenuItem { CopyAbove, ClearRow, DeleteHeight, InsertHeight, CloudUpdate, MenuItemCount };

    frmHJ(AppContext &ctx, DataAccess &da, const ResultsWindowContext &context, QWidget *parent = nullptr);
    ~frmHJ() override;

    GridView *fgH() const { return m_fgH; }
    QLabel *lbl() const { return m_lbl; }
    QMenu *menu() const { return m_menu; }
    QAction *menuItem(MenuItem item) const { return m_items[item]; }
    // The separator before the cloud item.
    QAction *cloudSeparator() const { return m_cloudSeparator; }
    ZEVxmlHttp *http() const;

    // The menu's enabling for the current cell.
    void renewMenu();
    // The menu items on the current row.
    void mnuCopyAbove();
    void mnuClearRow();
    void mnuDeleteHeight();
    void mnuInsertHeight();
    void mnuCloudUpdate();
    // The row's cells H1 … H30 and its plan.
    QStringList rowHeights(int row) const;
    QString rowPlan(int row) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void loadRows();
    void setRowHeights(int row, const QStringList &heights);
    void markRow(int oldRow, int newRow);
    void markCol(int oldCol, int newCol);
    void beforeEdit(int row, int col, bool *cancel);
    void validateEdit(int row, int col, bool *cancel);
    void afterEdit(int row, int col);
    // Stores every row's plan; false (after a box with the reason) when they could not be, or
    // the operator kept a heat's plan under its athletes' attempts (those rows show it again).
    bool storePlans();
    // A row whose heat's attempts may no longer move to other heights refuses, in a box.
    bool mayChangeRow(int row);
    void AuthEnd(int Code, const QString &Msg);

    AppContext &m_ctx;
    DataAccess &m_da;
    ResultsWindowContext m_context;
    GridView *m_fgH = nullptr;
    QLabel *m_lbl = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_items[MenuItemCount] = {};
    QAction *m_cloudSeparator = nullptr;
    QPointer<ZEVxmlHttp> m_http;
};
