// The window frmSignProWebTxmBM ("查看团体项目报名、补报团体项目"): every team of every main
// group against every team event its family holds, once per team letter, with a box that
// enters or withdraws the team at once (teamevententries.h). It serves late team entries
// after the online entries were imported; the management window of the online sign-up opens
// it, and the rounds window shows it modally.
#pragma once
#include "services/teamevententries.h"

#include <QDialog>

class DataAccess;
class GridView;
class QCheckBox;
class QLabel;
struct AppContext;

class frmSignProWebTxmBM : public QDialog {
    Q_OBJECT
public:
    enum Column { ColTeam, ColCounts, ColEvent, ColLetter, ColEntered, Columns };

    frmSignProWebTxmBM(AppContext &ctx, DataAccess &da, QWidget *parent = nullptr);

    // Whether the rows could be read (else a box said why).
    bool loaded() const { return m_loaded; }
    GridView *fgTB() const { return m_fgTB; }
    QCheckBox *chkShow() const { return m_chkShow; }
    // The least width in twips, from the grid's columns.
    int FormWidth() const { return m_formWidth; }
    const QList<TeamEventRow> &rows() const { return m_rows; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool load();
    void sizeToGrid();
    // "仅显示未报名的": ticked rows hide while it is ticked.
    void chkShow_Click();
    // A row's box about to change to `on`: the entry written; false keeps the box as it was.
    bool changeEntry(int row, bool on);

    AppContext &m_ctx;
    DataAccess &m_da;
    QList<TeamEventRow> m_rows;
    bool m_loaded = false;
    bool m_resizing = false;
    int m_formWidth = 0;
    GridView *m_fgTB = nullptr;
    QCheckBox *m_chkShow = nullptr;
    QLabel *m_lbNote = nullptr;
};

// The window over the open meet, built and not shown; nullptr without a meet or when its rows
// could not be read.
frmSignProWebTxmBM *newFrmSignProWebTxmBM(AppContext &ctx, QWidget *parent);
