// The window frmSignProExcelLoad ("【Excel报名表】下载、导入"), opened from the About window: the
// entry workbooks the units returned into the program folder's "报名表" folder, with their
// states (the list is SignBookList in entries/signbooks.h), and the import of the selected ones
// (SignBookImport in entries/signbookimport.h).
#pragma once
#include "core/md5.h"
#include "entries/signbooks.h"
#include "entries/ui/entrieswindows.h"

#include <QWidget>
#include <array>

class DataAccess;
class GridView;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

class frmSignProExcelLoad : public QWidget {
    Q_OBJECT
public:
    // The grid's columns.
    enum Column { ColFile, ColTime, ColState, ColSelect, ColNote, ColumnCount };

    frmSignProExcelLoad(AppContext &ctx, DataAccess &da, const EntriesWindowContext &context, QWidget *parent = nullptr);
    ~frmSignProExcelLoad() override;

    QLabel *lb(int index) const { return m_lb[index]; }
    GridView *vsFlx() const { return m_vsFlx; }
    QRadioButton *optVis(SignBookFilter filter) const { return m_optVis[int(filter)]; }
    QPushButton *cmdNoSelect() const { return m_cmdNoSelect; }
    QPushButton *cmdSelectAll() const { return m_cmdSelectAll; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }
    QPushButton *cmdLoad() const { return m_cmdLoad; }
    QProgressBar *PB() const { return m_PB; }
    const SignBookList &list() const { return m_list; }
    QString folder() const { return m_folder; }

    // "导入": the selected workbooks shown.
    void cmdLoadClick();
    // Enter or a double click: the current row's selection inverted.
    void toggleCurrent();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Reads the meet and lists the folder; false after the "frmSignTableLoad_LoadErr" box.
    bool listBooks();
    void select(SignBookSelection how);
    // Counts into the option captions and shows the chosen filter's rows.
    void showRows();
    const MD5 &md5() const;

    AppContext &m_ctx;
    DataAccess &m_da;
    EntriesWindowContext m_context;
    MD5 m_ownMd5;
    QString m_folder;
    SignBookList m_list;
    SignBookFilter m_filter = SignBookFilter::NotImported;
    std::array<QLabel *, 2> m_lb{};
    GridView *m_vsFlx = nullptr;
    std::array<QRadioButton *, 4> m_optVis{};
    QPushButton *m_cmdNoSelect = nullptr;
    QPushButton *m_cmdSelectAll = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    QPushButton *m_cmdLoad = nullptr;
    QProgressBar *m_PB = nullptr;
};

// The factory of the window registry: nullptr without an open meet.
QWidget *newFrmSignProExcelLoad(const EntriesWindowContext &context);
