// The sub-events of a combined event, beside the events grid on the catalogue's combined tab:
// the grid fgQnSe (one row per sub-event in its order, then an add line), the pickers that
// stand over its cells (cpQnSe for a new sub-event, cpQnCFe for a scoring standard) and the
// buttons that remove and move a sub-event. It follows the catalogue's current cell: it shows
// only while that cell is the set men's or women's check of a combined event. Every change
// goes through SubEvents (setup/subevents.h), which asks what must be asked.
#pragma once
#include "setup/subevents.h"

#include <QWidget>

class ComboPro;
class DataAccess;
class GridView;
class QPushButton;
class frmJBevent;

class SubEventPanel : public QWidget {
    Q_OBJECT
public:
    enum Column {
        ColMarker = 0, ColPos, ColName, ColSubevID, ColStandard, ColSSevID, ColCoefficient, ColRF, ColCount
    };

    SubEventPanel(DataAccess &da, frmJBevent &window);
    ~SubEventPanel() override;

    GridView *fgQnSe() const { return m_fgQnSe; }
    ComboPro *cpQnSe() const { return m_cpQnSe; }
    ComboPro *cpQnCFe() const { return m_cpQnCFe; }
    QPushButton *cmdDelSE() const { return m_cmdDelSE; }
    QPushButton *cmdUp() const { return m_cmdUp; }
    QPushButton *cmdDown() const { return m_cmdDown; }

    // The combined event shown; 0 while the grid is hidden.
    int combinedEvID() const { return m_evID; }
    int addLine() const;
    bool gridShown() const;

    // Fills the grid for the catalogue's current cell, or hides it.
    void LoadSubEvents();
    // Fills both pickers with the standards and candidates of one sex (0 men, 1 women).
    void ListScoreStandards(int sexIndex);
    // Opens the picker of the current cell (the double-click): the candidates on the add
    // line's name, the standards on a sub-event's standard.
    void openPicker();

    void cmdDelSEClick();
    void cmdUpClick();
    void cmdDownClick();

    // Room for the designed columns with a longer standard's name, and the buttons: the
    // catalogue window takes it when it sets its width.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void prepareGrid();
    void fillRow(int row, const SubEventRow &subEvent);
    void appendAddLine();
    void MarkEventRow();
    void afterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    void validateEdit(int row, int col, bool *cancel);
    void cpQnSeChange();
    void cpQnCFeChange();
    void placePicker(ComboPro *picker, int row, int col);
    void hidePicker(ComboPro *picker);
    void moveCurrent(bool up);
    // Reads the sub-events again and puts the cursor on a cell (clamped to the rows there are).
    void reloadAt(int row, int col);
    void sizeColumns();
    bool isSubEventRow(int row) const;

    DataAccess &m_da;
    frmJBevent &m_window;
    QWidget *m_content = nullptr;
    GridView *m_fgQnSe = nullptr;
    ComboPro *m_cpQnSe = nullptr;
    ComboPro *m_cpQnCFe = nullptr;
    QPushButton *m_cmdDelSE = nullptr;
    QPushButton *m_cmdUp = nullptr;
    QPushButton *m_cmdDown = nullptr;

    int m_evID = 0;
    bool m_suppress = false;
    QList<ScoreStandard> m_standards;
    QList<SubEventCandidate> m_candidates;
};

// Puts the sub-event panel beside the catalogue's events grid on the combined tab.
void addSubEventPanel(frmJBevent &window, DataAccess &da);
