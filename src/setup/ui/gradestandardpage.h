// The grade-standards page of the event catalogue window (tab "等级标准", panel picDJ): the
// standards of every individual event with the reference rows read-only, the meet's custom
// grades with their names and codes above them, and the "自定" rows where the custom
// thresholds are typed. The rows and the checks live in setup/grades.h.
#pragma once
#include "setup/grades.h"

#include <QWidget>
#include <array>

struct AppContext;
class DataAccess;
class GridView;
class QButtonGroup;
class QPushButton;
class QRadioButton;

class GradeStandardPage : public QWidget {
    Q_OBJECT
public:
    // Columns of the standards grid.
    enum Column { ColSex, ColTF, ColEvent, ColMode, ColFirstThreshold, ColLastThreshold = 9, ColRF, ColumnCount };
    enum Filter { FilterAll, FilterStandard, FilterCustom };

    // Reads the meet's custom grades into the header grid (what the catalogue does when it opens).
    GradeStandardPage(DataAccess &da, const AppContext &ctx, QWidget *parent = nullptr);
    ~GradeStandardPage() override;

    // Fills the standards grid and applies the chosen filter; the catalogue window calls it
    // each time the tab is entered.
    void LoadGradeStandards();
    // The custom grades' names and codes into the header grid.
    void loadCustomGradeHeader();
    // Shows the rows the filter keeps and remembers its caption for the print title.
    void applyFilter(int filter);
    // The print title: "运动员等级标准(" + the chosen filter's caption + ")".
    QString printTitle() const;
    // Prints the standards grid through the meet session's grid printout.
    void PrintGrades();

    GridView *fgDJ() const { return m_fgDJ; }
    GridView *fgDJh() const { return m_fgDJh; }
    QRadioButton *optDJ(int index) const { return m_optDJ[size_t(index)]; }
    QPushButton *cmdPrint() const { return m_cmdPrint; }
    // The caption of the chosen filter, kept as the tag of the first option.
    QString filterTag() const;

private:
    // Widens the threshold columns (and the names above them) to their longest value.
    void fitThresholdColumns();
    void afterRowColChange(int newCol);
    void startEditing(int row, int col, bool *cancel);
    void standardAfterEdit(int row, int col);
    void headerAfterEdit(int row, int col);

    DataAccess &m_da;
    const AppContext &m_ctx;
    GridView *m_fgDJ = nullptr;
    GridView *m_fgDJh = nullptr;
    std::array<QRadioButton *, 3> m_optDJ{};
    QButtonGroup *m_optGroup = nullptr;
    QPushButton *m_cmdPrint = nullptr;
    std::array<CustomGrade, GradeCount> m_custom{};
    QString m_keptText;
    bool m_filling = false;
};
