// Quick class creation frmTeamFast, shown modally by the units window in school-meet mode:
// one row per grade (main group) with its class-name prefix and class count in the grid fgG,
// four naming styles, and "创建班级". The logic lives in ClassTeams.
#pragma once
#include "entries/classteams.h"

#include <QDialog>
#include <functional>

class DataAccess;
class GridView;
class QPushButton;
class QRadioButton;

class frmTeamFast : public QDialog {
    Q_OBJECT
public:
    enum Column { ColGroup = 0, ColPrefix = 1, ColCount = 2, ColPreview = 3, ColumnCount = 4 };

    // created runs after the classes were created (the units window reloads its list).
    frmTeamFast(DataAccess &da, std::function<void()> created, QWidget *parent = nullptr);
    ~frmTeamFast() override;

    // Writes the preview column of a grid row, or of every row when row is 0 or out of range.
    void PreviewClassNames(int row);

    ClassTeams &classes() { return m_classes; }
    GridView *fgG() const { return m_fgG; }
    QRadioButton *optStyle(int index) const { return m_optStyle[index]; }
    QPushButton *cmdCreat() const { return m_cmdCreat; }

    static int rowOfGrade(int index) { return index + 1; }
    static int gradeOfRow(int row) { return row - 1; }

    // The buttons' clicks.
    void styleClicked(int index);
    void create();

private:
    void buildGrid();
    void fillGrid();
    void layOut();
    void startEditing(int row, int col, bool *cancel);
    void beforeEdit(int row, int col, bool *cancel);
    void validateEdit(int row, int col, bool *cancel);
    void afterEdit(int row, int col);

    ClassTeams m_classes;
    std::function<void()> m_created;
    QString m_editStartText;

    GridView *m_fgG = nullptr;
    QRadioButton *m_optStyle[4] = {};
    QPushButton *m_cmdCreat = nullptr;
};
