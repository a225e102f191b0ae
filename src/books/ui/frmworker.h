// The officials editor frmWorker (menu code 44): for each class of officials its posts, and for
// the chosen post its persons, each an ordered list edited in a grid and written to the meet at
// once. The lists, their positions and the cleaning of typed texts live in Officials
// (books/officials.h); the order book prints what is kept here.
#pragma once
#include "books/officials.h"
#include "books/ui/orderedgrid.h"

#include <QHash>
#include <QWidget>

class ComboPro;
class GridView;
class QLabel;
class QPushButton;
class WindowServices;
struct AppContext;
struct BooksWindowContext;

// The window on the open meet, for the menu; nullptr while no meet is open.
QWidget *newFrmWorker(const BooksWindowContext &context);

class frmWorker : public QWidget {
    Q_OBJECT
public:
    enum JobColumn { JobMarker, JobDep, JobName, JobColumns };
    enum PerColumn { PerMarker, PerName, PerSex, PerLevel, PerUnit, PerTel, PerColumns };

    frmWorker(const AppContext &ctx, DataAccess &da, WindowServices *services = nullptr, GridMarkers markers = {},
              QWidget *parent = nullptr);
    ~frmWorker() override;

    ComboPro *cpClass() const { return m_cpClass; }
    GridView *fgJob() const { return m_jobs.grid; }
    GridView *fgPer() const { return m_persons.grid; }
    // lb(1) names the current post; lb(0) is the class list's caption.
    QLabel *lb(int index) const { return index == 0 ? m_lb0 : m_lb1; }
    QPushButton *cmdJUp() const { return m_jobs.up; }
    QPushButton *cmdJDown() const { return m_jobs.down; }
    QPushButton *cmdDel0() const { return m_jobs.del; }
    QPushButton *cmdPUp() const { return m_persons.up; }
    QPushButton *cmdPDown() const { return m_persons.down; }
    QPushButton *cmdDel1() const { return m_persons.del; }

    // The class shown (tb_class.cID).
    int classID() const { return m_cID; }

    // The persons of the post on grid row r.
    void LoadPersons(int r);
    // Moves the current post or person one row up (-1) or down (+1).
    void MoveJobRow(int direction);
    void MovePersonRow(int direction);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void loadLevels();
    void loadClasses();
    void chooseClass();
    void loadJobs(int row);
    void jobRowChanged();
    void personRowChanged();
    void clearPersons();
    void showJobLabel();
    void jobEdit(int row, int col, bool *cancel);
    void jobEdited(int row, int col);
    void personBeforeEdit(int row, int col, bool *cancel);
    void personEdit(int row, int col, bool *cancel);
    void personEdited(int row, int col);
    void deleteJob();
    void deletePerson();
    void setInputLength(GridView *grid, int col);
    // Shows why a change did not reach the meet; the list is then read again.
    void reportFailure(const QString &error);

    WindowServices *m_services;
    Officials m_officials;
    QHash<int, QString> m_levelNames;
    int m_cID = -1;
    bool m_loading = false;
    bool m_jobAdded = false;
    bool m_personAdded = false;

    ComboPro *m_cpClass = nullptr;
    QLabel *m_lb0 = nullptr;
    QLabel *m_lb1 = nullptr;
    OrderedGrid m_jobs;
    OrderedGrid m_persons;
};
