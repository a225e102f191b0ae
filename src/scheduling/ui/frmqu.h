// The qualifying-marks window frmQu: every field event that opens with a qualification round,
// with the mark an athlete must reach there, typed in the event's result mask and stored when
// the window closes. Reading and storing live in QualifyingMarks.
#pragma once
#include "meetdb/standingschange.h"

#include <QWidget>

class DataAccess;
class GridView;
class QLabel;
class WindowServices;
struct AppContext;
struct SchedulingWindowContext;

// The window on the open meet, for the menu; nullptr while no meet is open.
QWidget *newFrmQu(const SchedulingWindowContext &context);

class frmQu : public QWidget {
    Q_OBJECT
public:
    // Grid columns; the hidden last one holds the row's result mask.
    enum Column { ColGroup, ColSex, ColEvent, ColMark, ColRF, ColumnCount };

    frmQu(const AppContext &ctx, DataAccess &da, WindowServices *services = nullptr, QWidget *parent = nullptr);
    ~frmQu() override;

    GridView *fgQ() const { return m_fgQ; }
    // The keeper that works out the marks of rounds whose standard changes.
    void setStandingsChanger(StandingsChanger changer) { m_changeStandings = std::move(changer); }
    QLabel *lbl() const { return m_lbl; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void LoadMarks();
    // Stores every row's mark; false (after a box with the reason) when they could not be, or
    // the operator kept a standard the marks of a finished round follow.
    bool StoreMarks();

    DataAccess &m_da;
    WindowServices *m_services;
    GridView *m_fgQ = nullptr;
    QLabel *m_lbl = nullptr;
    StandingsChanger m_changeStandings;
};
