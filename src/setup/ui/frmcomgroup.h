// The combined-teams window frmComGroup: statistics groups, their combined teams and the
// units each combined team is made of, for the special totals of the statistics window.
// Every change is written at once; the ids and their renumbering live in CombinedTeams.
#pragma once
#include "setup/combinedteams.h"

#include <QDialog>
#include <QPixmap>
#include <functional>

struct AppContext;
class ComboPro;
class GridView;
class QGroupBox;
class QLabel;
class QPushButton;
class WindowServices;

// The main window's picture store (PicFlx): row 10 holds the grids' row markers, column 1
// the pointer on the current row and column 3 the add line's picture. Empty: no markers.
using ComGroupPictures = std::function<QPixmap(int row, int column)>;

// Shows the window modally over owner and returns when it closes. What it set up is in the
// tables of the combined teams; the caller reads them again. services may be null.
void showComGroupWindow(const AppContext &ctx, DataAccess &da, WindowServices *services, ComGroupPictures PicFlx,
                        QWidget *owner);

class frmComGroup : public QDialog {
    Q_OBJECT
public:
    frmComGroup(const AppContext &ctx, DataAccess &da, WindowServices *services = nullptr, ComGroupPictures PicFlx = {},
                QWidget *parent = nullptr);
    ~frmComGroup() override;

    GridView *fgG() const { return m_fgG; }
    GridView *fgT() const { return m_fgT; }
    GridView *fgGT() const { return m_fgGT; }
    QPushButton *cmdgUp() const { return m_groups->up; }
    QPushButton *cmdgDown() const { return m_groups->down; }
    QPushButton *cmdgDel() const { return m_groups->del; }
    QPushButton *cmdtUp() const { return m_teamList->up; }
    QPushButton *cmdtDown() const { return m_teamList->down; }
    QPushButton *cmdtDel() const { return m_teamList->del; }
    QPushButton *cmdCopy() const { return m_cmdCopy; }
    ComboPro *cpG() const { return m_cpG; }
    QGroupBox *Frame1() const { return m_frame1; }
    QGroupBox *Frame2() const { return m_frame2; }
    QLabel *lbsm() const { return m_lbsm; }

    void done(int result) override;

private:
    // One of the two editable lists (groups, or the combined teams of the current group).
    // The add line is always the last row; entries are rows 1..n below the title row, and an
    // entry's id is its row.
    struct ComList {
        bool isGroup = true;
        GridView *grid = nullptr;
        QPushButton *up = nullptr;
        QPushButton *down = nullptr;
        QPushButton *del = nullptr;
        QString label;       // "组别" or "单位", as the messages name an entry
        int markerRow = -1;  // the row that shows the pointer
        bool added = false;  // the add line has just become an entry
    };

    // Builds a list's grid and buttons; returns the grid.
    GridView *buildList(ComList &list, bool isGroup, QWidget *parent, const QString &title, int nameWidth);
    void load();
    void fillList(ComList &list, const QList<ComEntry> &entries);
    void groupRowChange();
    void teamRowChange();
    // Lists what the database holds and selects the row (the add line when the row is past
    // the entries), with the row change.
    void requery(ComList &list, int row);
    void showMembers();
    void clearMembers();
    void updateCaptions();
    void enableMoves(const ComList &list);
    void moveMarker(ComList &list);
    void nameEdit(ComList &list, int row, bool *cancel);
    void afterNameEdit(ComList &list);
    void deleteRow(ComList &list, int row);
    void moveRow(ComList &list, int step);
    void memberEdit(int row, int col, bool *cancel);
    void copyUnits();
    bool reportFailure();

    int entryCount(const ComList &list) const;
    bool onEntry(const ComList &list) const;
    QList<ComEntry> listEntries(const ComList &list) const;
    QString groupName() const;
    QString teamName() const;

    DataAccess &m_da;
    WindowServices *m_services;
    CombinedTeams m_teams;
    QPixmap m_pointer;
    QPixmap m_addLine;
    bool m_loading = true;
    int m_cgID = 0;
    int m_ctID = 0;

    GridView *m_fgG = nullptr;
    GridView *m_fgT = nullptr;
    GridView *m_fgGT = nullptr;
    QPushButton *m_cmdCopy = nullptr;
    ComboPro *m_cpG = nullptr;
    QGroupBox *m_frame1 = nullptr;
    QGroupBox *m_frame2 = nullptr;
    QLabel *m_lbsm = nullptr;

    std::unique_ptr<ComList> m_groups;
    std::unique_ptr<ComList> m_teamList;
};
