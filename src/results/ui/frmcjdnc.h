// The no-show dialog frmCJDNC of result entry: under the meet's barring rule it lists every
// result row of the heat's no-shows ("DNC") in the order of the meet, lets the operator tick the
// event-rounds to be marked "DNC" too, and leaves the decision in result entry's hand-over text.
// The texts, the rows and the marking live in results/noshows.h; result entry marks the rows.
#pragma once
#include "results/noshows.h"

#include <QDialog>

class DataAccess;
class GridView;
class QPushButton;
class QTimer;

class frmCJDNC : public QDialog {
    Q_OBJECT
public:
    enum Column { ColName, ColWhen, ColEvent, ColRound, ColHeats, ColResult, ColRemark, ColDNC, ColumnCount };

    // gerID: the round of the heat shown. DNC_Ret: result entry's hand-over text, read (the
    // no-shows) and emptied as the dialog loads; it holds the decision once the dialog is gone:
    // "→athID↑gerID↓…" when confirmed, empty without a decision.
    frmCJDNC(DataAccess &da, qint64 gerID, QString &DNC_Ret, QWidget *parent = nullptr);
    ~frmCJDNC() override;

    GridView *fgDNC() const { return m_fgDNC; }
    QPushButton *cmdOK() const { return m_cmdOK; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }
    // The one-shot timer of the note shown once the dialog is up.
    QTimer *tmNote() const { return m_tmNote; }
    const QList<NoShowRound> &rounds() const { return m_rounds; }

    void cmdOK_Click();
    void cmdCancel_Click();
    // The timer's tick: it switches itself off and shows the rule.
    void tmNote_Timer();

    // The shades of the rows: event-rounds before the heat's own round, and that round's row.
    static QColor earlierShade();
    static QColor ownShade();

protected:
    // The close box (and Escape): without a decision the operator is asked first.
    void reject() override;
    void done(int result) override;

private:
    void fillGrid();
    // A box ticked: asked, and unticked unless confirmed.
    void validateTick(int row, int col, bool *cancel);

    DataAccess &m_da;
    qint64 m_gerID = 0;
    QString &m_DNC_Ret;
    QList<NoShowRound> m_rounds;
    GridView *m_fgDNC = nullptr;
    QPushButton *m_cmdOK = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    QTimer *m_tmNote = nullptr;
};
