// The records window frmJLSZ: the meet's record categories in the grid fgJZ (the last row
// adds one), the standing records of the current category in fgJL, the way a record break
// is scored, and the export of the records table to Word. Every edit is written at once; on
// closing the scoring mode is saved and the categories are renumbered by level. The rules
// and the SQL live in RecordStore.
#pragma once
#include "meetdb/standingschange.h"
#include "setup/records.h"

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>

class DataAccess;
class DocBridge;
class GridView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class WindowServices;
class ProgramDocBridge;
struct AppContext;
struct SetupWindowContext;

// The window on the open meet, for the menu; nullptr while no meet is open.
QWidget *newFrmJLSZ(const SetupWindowContext &context);

struct RecordsWindowHooks {
    // A marker picture of the main window's picture store (row 10: column 1 the current
    // row, column 3 the add line); empty: no marker.
    std::function<QPixmap(int row, int column)> PicFlx;
    // The document bridge of the Word export; null: the program's own.
    DocBridge *bridge = nullptr;
    // Result entry's keeping of the standings: a scoring mode that doubles record breakers'
    // place points or stops doing so scores the rounds again, asking first for finished ones;
    // empty: the mode alone.
    StandingsChanger changeStandings;
};

class frmJLSZ : public QWidget {
    Q_OBJECT
public:
    enum CategoryColumn { JzMarker, JzName, JzCode, JzBonus, JzDate, JzLive, JzLevel, JzColumnCount };
    enum RecordColumn {
        JlMarker, JlSex, JlKind, JlEvent, JlResult, JlHolder, JlYearMonth, JlPlace, JlMeet, JlRemark, JlRF, JlEvID,
        JlColumnCount
    };

    frmJLSZ(AppContext &ctx, DataAccess &da, RecordsWindowHooks hooks = {}, WindowServices *services = nullptr,
            QWidget *parent = nullptr);
    ~frmJLSZ() override;

    RecordStore &store() { return m_store; }
    GridView *fgJZ() const { return m_fgJZ; }
    GridView *fgJL() const { return m_fgJL; }
    QPushButton *cmdDel() const { return m_cmdDel; }
    QPushButton *cmdUp() const { return m_cmdUp; }
    QPushButton *cmdDown() const { return m_cmdDown; }
    QLabel *lbJLName() const { return m_lbJLName; }
    QToolButton *imgWordJL() const { return m_imgWordJL; }
    QCheckBox *chkJLDF() const { return m_chkJLDF; }
    QRadioButton *optJLJF(int index) const { return m_optJLJF[index]; }
    QCheckBox *chTJLDF() const { return m_chTJLDF; }
    QGroupBox *frameJLJF() const { return m_frameJLJF; }

    // The grid row of the add line.
    int newRow() const;
    // The buttons' clicks.
    void moveCategory(bool up);
    void deleteCategory();
    void exportWord();
    // The scoring mode the controls show.
    int scoringMode() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildCategoryGrid();
    void buildRecordGrid();
    void layOut();
    void fillCategoryRow(int row, const RecordCategory &category);
    void fillCategories();
    void appendNewRow();
    void showScoring(int mode);
    void scoringClicked();
    void enableButtons();
    void showCurrentCategory(int oldRow, int row);
    void LoadRecordList(int reID);
    void categoryBeforeEdit(int row, int col, bool *cancel);
    void categoryKeyPressEdit(int row, int col, int *key);
    void categoryValidateEdit(int row, int col, bool *cancel);
    void categoryAfterEdit(int row, int col);
    void recordKeyPressEdit(int row, int col, int *key);
    void recordValidateEdit(int row, int col, bool *cancel);
    void recordAfterEdit(int row, int col);
    void showFailure(const QString &tag);
    DocBridge &bridge();

    AppContext &m_ctx;
    DataAccess &m_da;
    RecordsWindowHooks m_hooks;
    WindowServices *m_services;
    RecordStore m_store;
    bool m_filling = true;
    QString m_editStartText;
    QPixmap m_currentMarker;
    QPixmap m_newMarker;
    int m_shownRow = -1;

    GridView *m_fgJZ = nullptr;
    GridView *m_fgJL = nullptr;
    QPushButton *m_cmdDel = nullptr;
    QPushButton *m_cmdUp = nullptr;
    QPushButton *m_cmdDown = nullptr;
    QLabel *m_lbJLName = nullptr;
    QLabel *m_lbMR = nullptr;
    QToolButton *m_imgWordJL = nullptr;
    QToolButton *m_imgV = nullptr;
    QCheckBox *m_chkJLDF = nullptr;
    QRadioButton *m_optJLJF[2] = {};
    QCheckBox *m_chTJLDF = nullptr;
    QGroupBox *m_frameJLJF = nullptr;

    // The program's own bridge, made on the first export.
    std::unique_ptr<ProgramDocBridge> m_ownBridge;
};
