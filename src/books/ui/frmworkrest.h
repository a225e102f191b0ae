// The schedule-lines editor frmWorkRest (menu codes 41, 42, 43): the programmes of the opening
// and closing ceremonies, the activities of each meet day, or the daily timetable, as the
// request's "ID" (0, 1, 2) chooses. The lines of the chosen set are an ordered list edited in a
// grid and written to the meet at once; the order book prints them. The sets, their lines and
// the cleaning of typed texts live in ScheduleLines (books/schedulelines.h).
#pragma once
#include "books/schedulelines.h"
#include "books/ui/orderedgrid.h"

#include <QWidget>

class ComboPro;
class GridView;
class QLabel;
class QPushButton;
class WindowServices;
struct AppContext;
struct BooksWindowContext;
struct WindowRequest;

// The window on the open meet in the request's mode, for the menu; nullptr while no meet is
// open.
QWidget *newFrmWorkRest(const BooksWindowContext &context, const WindowRequest &request);

class frmWorkRest : public QWidget {
    Q_OBJECT
public:
    enum Column { ColMarker, ColNo, Col2, Col3, Col4, ColumnCount };

    frmWorkRest(const AppContext &ctx, DataAccess &da, ScheduleMode mode, WindowServices *services = nullptr,
                GridMarkers markers = {}, QWidget *parent = nullptr);
    ~frmWorkRest() override;

    ScheduleMode mode() const { return m_mode; }
    // The line set being edited: 0, 1, 2, or a meet day's ID; -1 while there is none.
    int ID() const { return m_ID; }

    ComboPro *cpD() const { return m_cpD; }
    QLabel *lbD() const { return m_lbD; }
    GridView *fgCU() const { return m_lines.grid; }
    QPushButton *cmdUp() const { return m_lines.up; }
    QPushButton *cmdDown() const { return m_lines.down; }
    QPushButton *cmdDel() const { return m_lines.del; }

    // Moves the current line one row up (-1) or down (+1).
    void MoveScheduleRow(int direction);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void fillSelector();
    void chooseSet();
    void loadLines(int row);
    void rowChanged();
    void lineEdit(int row, int col, bool *cancel);
    void lineEdited(int row, int col);
    void deleteLine();
    // Shows why a change did not reach the meet and reads the lines (for a meet day that is gone,
    // the days) again.
    void reportFailure(const QString &error);

    ScheduleMode m_mode;
    WindowServices *m_services;
    ScheduleLines m_schedule;
    QStringList m_fields;
    int m_ID = -1;
    bool m_loading = false;
    bool m_added = false;

    QLabel *m_lbD = nullptr;
    ComboPro *m_cpD = nullptr;
    OrderedGrid m_lines;
};
