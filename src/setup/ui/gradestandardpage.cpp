/*
 * Lets the user view, filter and print the grade standards, and edit the custom ones in place. The
 * constructor builds a small header grid over the threshold columns of the main grid and loads the
 * custom grades' names and codes; LoadGradeStandards must be called separately to fill the main
 * grid, and can be called again to refill it. Both grids save the cell's text in m_keptText before
 * an edit, and their after-edit handlers store the new value at once or put that text back. The
 * grades in m_custom link the two grids: a threshold can be edited only once its grade has both a
 * name and a code.
 */
#include "setup/ui/gradestandardpage.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "documents/gridprint.h"
#include "meetdb/meetdb.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "setup/ui/setupgrid.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kStandardsKeyCtrlV = 22;
// Reference rows are shown, never edited: a pale shade sets them apart.
const QColor kReferenceShade(0xE8, 0xEE, 0xF4);

// Widths are in twips. A width of 0 keeps the column at zero and exempts it from the widening to
// its title.
struct GradeColumnTitle {
    const char *title;
    int width;
};

// Indexed by grid column, so the order here must be that of the page's column enum.
const GradeColumnTitle kGradeStandardColumns[GradeStandardPage::ColumnCount] = {
    {"男女", 375},     {"田径", 360},     {"项目", 3900},    {"标准", 510},
    {"国际健将", 975}, {"运动健将", 975}, {"一级", 975},     {"二级", 975},
    {"三级", 975},     {"少年级", 975},   {"RF", 0},
};

// The position is also the radio button's id and the filter number passed to applyFilter, so the
// order must agree with the filter values.
const char *const kGradeFilterCaptions[] = {"全部", "标准", "自定义"};

// A grid as wide as its shown columns, with room for the vertical scroll bar.
int gradePageGridWidth(const GridView &grid, bool scrollBar)
{
    // The widths are summed in twips and converted once, so rounding errors do not add up column
    // by column.
    int twips = 0;
    for (int c = 0; c < grid.model().cols(); ++c)
        if (!grid.model().colHidden(c))
            twips += grid.model().colWidth(c);
    return twipsToPixels(twips) + (scrollBar ? grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0)
           + 2 * grid.frameWidth() + 2;
}

} // namespace

GradeStandardPage::GradeStandardPage(DataAccess &da, const AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_da(da), m_ctx(ctx)
{
    setObjectName(QStringLiteral("picDJ"));

    m_optGroup = new QButtonGroup(this);
    auto *options = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_optDJ[size_t(i)] = new QRadioButton(QString::fromUtf8(kGradeFilterCaptions[i]), this);
        m_optGroup->addButton(m_optDJ[size_t(i)], i);
        options->addWidget(m_optDJ[size_t(i)]);
    }
    options->addStretch();
    // Checked before idToggled is connected below, so applyFilter does not run here. That is why
    // the tag it would have set is written by hand.
    m_optDJ[0]->setChecked(true);
    m_optDJ[0]->setProperty("tag", QString::fromUtf8(kGradeFilterCaptions[0]));

    // The custom grades' names and codes, each above its threshold column.
    m_fgDJh = new GridView(this);
    GridModel &h = m_fgDJh->model();
    h.setCols(1 + GradeCount);
    h.setRows(2);
    // With no fixed rows, both the name row and the code row can be edited. The captions take
    // column 0, so the grade with index k stands in column k + 1.
    h.setFixedRows(0);
    h.setFixedCols(1);
    h.setText(0, 0, QStringLiteral("自定等级名称"));
    h.setText(1, 0, QStringLiteral("自定等级代码"));
    h.setColWidth(0, 1350);
    h.setColAlignment(0, GridAlign::LeftCenter);
    m_fgDJh->setEditable(true);
    m_fgDJh->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fgDJh->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_fgDJ = new GridView(this);
    GridModel &g = m_fgDJ->model();
    g.setCols(ColumnCount);
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(0);
    // The designed widths, widened where a title would not fit on one line at this font.
    const QFontMetrics metrics(m_fgDJ->font());
    for (int c = 0; c < ColumnCount; ++c) {
        const QString title = QString::fromUtf8(kGradeStandardColumns[c].title);
        g.setText(0, c, title);
        // Eight pixels are added as margin. At 15 twips to the pixel, a title 60 pixels wide needs
        // 68 * 15 = 1020 twips, so a column designed at 975 grows to 1020.
        const int fitting = pixelsToTwips(metrics.horizontalAdvance(title) + 8);
        g.setColWidth(c, kGradeStandardColumns[c].width > 0 ? std::max(kGradeStandardColumns[c].width, fitting) : 0);
        g.setAlignment(0, c, GridAlign::CenterCenter);
        g.setColAlignment(c, c >= ColFirstThreshold ? GridAlign::RightCenter : GridAlign::CenterCenter);
        // Locks all but the threshold columns; LoadGradeStandards then locks the thresholds of
        // reference rows cell by cell.
        g.setColLocked(c, c < ColFirstThreshold || c > ColLastThreshold);
    }
    g.setColAlignment(ColEvent, GridAlign::LeftCenter);
    g.setColHidden(ColRF, true);
    g.setRowHeight(0, g.rowHeightMin() * 14 / 10);
    g.setMergeMode(GridMergeMode::Restrict);
    for (int c : {int(ColSex), int(ColTF), int(ColEvent)})
        g.setMergeCol(c, true);
    m_fgDJ->setEditable(true);
    m_fgDJ->setLeftCol(0);
    m_fgDJ->setFixedWidth(gradePageGridWidth(*m_fgDJ, true));

    // The header grid stands over the threshold columns, each name over its column.
    for (int k = 1; k <= GradeCount; ++k) {
        h.setColWidth(k, g.colWidth(ColFirstThreshold + k - 1));
        h.setColAlignment(k, GridAlign::CenterCenter);
    }
    h.setColWidth(0, std::max(h.colWidth(0), pixelsToTwips(metrics.horizontalAdvance(h.text(0, 0)) + 8)));
    m_fgDJh->setTopRow(0);
    m_fgDJh->setLeftCol(1);
    m_fgDJh->setFixedHeight(m_fgDJh->rowHeightPx(0) + m_fgDJh->rowHeightPx(1) + 2 * m_fgDJh->frameWidth() + 2);
    m_fgDJh->setFixedWidth(gradePageGridWidth(*m_fgDJh, false));
    // Finds where the first threshold column begins, so that the header's column 1 can start at
    // the same place. With the designed widths that is 375 + 360 + 3900 + 510 = 5145 twips; less a
    // caption column of 1350, the header is indented by 3795. The indent is set once, which holds
    // because later fitting widens only threshold columns.
    int offset = 0;
    for (int c = 0; c < ColFirstThreshold; ++c)
        offset += g.colWidth(c);
    auto *header = new QHBoxLayout;
    header->addSpacing(std::max(0, twipsToPixels(offset - h.colWidth(0)) + m_fgDJ->frameWidth() - m_fgDJh->frameWidth()));
    header->addWidget(m_fgDJh);
    header->addStretch();

    // The window's print button serves the event tabs; this tab prints its own grid.
    m_cmdPrint = new QPushButton(QStringLiteral("打印"), this);
    options->addWidget(m_cmdPrint);
    connect(m_cmdPrint, &QPushButton::clicked, this, &GradeStandardPage::PrintGrades);

    auto *page = new QVBoxLayout(this);
    page->addLayout(options);
    page->addLayout(header);
    page->addWidget(m_fgDJ, 1);

    // A change of choice reports the button going off as well as the one going on; only the latter
    // applies a filter.
    connect(m_optGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            applyFilter(id);
    });
    connect(m_fgDJ, &GridView::afterRowColChange, this, [this](int, int, int, int newCol) { afterRowColChange(newCol); });
    connect(m_fgDJ, &GridView::startEditing, this, &GradeStandardPage::startEditing);
    // The text before the edit lets the after-edit handlers recognise an unchanged value and
    // restore the cell when a value is refused or cannot be stored.
    connect(m_fgDJ, &GridView::beforeEdit, this,
            [this](int row, int col, bool *) { m_keptText = m_fgDJ->model().text(row, col); });
    connect(m_fgDJh, &GridView::beforeEdit, this,
            [this](int row, int col, bool *) { m_keptText = m_fgDJh->model().text(row, col); });
    for (GridView *grid : {m_fgDJ, m_fgDJh})
        connect(grid, &GridView::keyPressEdit, this, [](int, int, int *key) {
            if (*key == kStandardsKeyCtrlV)
                *key = 0;
        });
    connect(m_fgDJ, &GridView::afterEdit, this, &GradeStandardPage::standardAfterEdit);
    connect(m_fgDJh, &GridView::afterEdit, this, &GradeStandardPage::headerAfterEdit);
    connect(m_fgDJ, &GridView::afterScroll, this, [this](int oldTop, int, int, int) { GridKeepRow(*m_fgDJ, oldTop); });

    loadCustomGradeHeader();
}

GradeStandardPage::~GradeStandardPage() = default;

// If reading fails, the error is shown, and m_custom and the header cells stay as they were.
void GradeStandardPage::loadCustomGradeHeader()
{
    const auto grades = GradeStandards::customGrades(m_da);
    if (!grades) {
        MsgBoxEx(m_da.lastError().text(), MsgCritical, QStringLiteral("fgDJh"));
        return;
    }
    m_custom = *grades;
    GridModel &h = m_fgDJh->model();
    for (int k = 0; k < GradeCount; ++k) {
        h.setText(0, k + 1, m_custom[size_t(k)].name);
        h.setText(1, k + 1, m_custom[size_t(k)].code);
    }
}

// Reads the standards before touching the grid, so a failed read leaves the earlier rows in place.
void GradeStandardPage::LoadGradeStandards()
{
    const auto rows = GradeStandards::list(m_da);
    if (!rows) {
        MsgBoxEx(m_da.lastError().text(), MsgCritical, QStringLiteral("LoadGradeStandards"));
        return;
    }
    GridModel &g = m_fgDJ->model();
    // While set, cursor moves caused by the refill do not move the header grid's selection.
    m_filling = true;
    g.setRedraw(false);
    g.setRows(1);
    g.setRows(1 + int(rows->size()));
    int r = 1;
    for (const GradeStandardRow &row : *rows) {
        g.setText(r, ColSex, row.sex);
        g.setText(r, ColTF, row.TF);
        g.setText(r, ColEvent, row.event);
        g.setText(r, ColMode, row.mode);
        for (int i = 0; i < GradeCount; ++i)
            g.setText(r, ColFirstThreshold + i, row.thresholds[size_t(i)]);
        // standardAfterEdit takes the event id from here to know which record to write.
        g.setRowData(r, row.evID);
        const bool custom = row.isCustom();
        for (int c = ColMode; c <= ColLastThreshold; ++c) {
            if (!custom)
                g.setBackColor(r, c, kReferenceShade);
            if (c >= ColFirstThreshold) {
                g.setCellLocked(r, c, !custom);
                if (custom)
                    g.setCellEditMask(r, c, row.RF);
            }
        }
        // This hidden column gives standardAfterEdit the format for normalising a typed threshold.
        // Reference rows leave it empty, as their thresholds are locked.
        if (custom)
            g.setText(r, ColRF, row.RF);
        ++r;
    }
    // Every threshold shows whole (an 09:25.90 is wider than the designed column at this
    // font), and the titles and event names have the lines they need.
    fitThresholdColumns();
    m_fgDJ->autoSizeRows(0, g.rows() - 1);
    g.setRedraw(true);
    m_filling = false;
    // The new rows need the current filter applied again. checkedId is -1 when no button is
    // checked, which becomes 0, the unfiltered view.
    applyFilter(std::max(0, m_optGroup->checkedId()));
}

// The header columns take the widths of the thresholds below them, and both fixed widths are then
// computed again; without this the names would drift away from their columns.
void GradeStandardPage::fitThresholdColumns()
{
    GridModel &g = m_fgDJ->model();
    GridModel &h = m_fgDJh->model();
    for (int k = 0; k < GradeCount; ++k) {
        const int c = ColFirstThreshold + k;
        widenColumnToTexts(*m_fgDJ, c);
        h.setColWidth(k + 1, g.colWidth(c));
    }
    m_fgDJ->setFixedWidth(gradePageGridWidth(*m_fgDJ, true));
    m_fgDJh->setFixedWidth(gradePageGridWidth(*m_fgDJh, false));
}

void GradeStandardPage::applyFilter(int filter)
{
    GridModel &g = m_fgDJ->model();
    g.setRedraw(false);
    for (int r = 1; r < g.rows(); ++r) {
        // The row's kind is read back from its mode text, so that column must hold the stored mode
        // unchanged. A filter that is neither of the two tested below hides nothing.
        const bool custom = g.text(r, ColMode) == CustomGradeMode;
        g.setRowHidden(r, (filter == FilterStandard && custom) || (filter == FilterCustom && !custom));
    }
    g.setRedraw(true);
    m_optDJ[0]->setProperty("tag", QString::fromUtf8(kGradeFilterCaptions[std::clamp(filter, 0, 2)]));
}

// The current caption is kept on the first radio button whichever button is checked; the printed
// title takes it from there.
QString GradeStandardPage::filterTag() const
{
    return m_optDJ[0]->property("tag").toString();
}

QString GradeStandardPage::printTitle() const
{
    return QStringLiteral("运动员等级标准(") + filterTag() + QStringLiteral(")");
}

// Does nothing without a meet database. The grid's model is only lent to it through C1Flex for the
// length of the print call, and the pointer is cleared afterwards.
void GradeStandardPage::PrintGrades()
{
    MeetDb *db = m_ctx.TheMeetDb.get();
    if (!db)
        return;
    db->C1Flex = &m_fgDJ->model();
    PrintC1FlexGrid(*db, m_ctx, printTitle(), QString(), QStringLiteral("A4 纸"), 15, QString());
    db->C1Flex = nullptr;
}

void GradeStandardPage::afterRowColChange(int newCol)
{
    if (m_filling)
        return;
    // The first threshold column gives 1, the header's first grade column. Columns outside the
    // thresholds leave the header's selection alone.
    const int k = newCol - ColFirstThreshold + 1;
    if (k >= 1 && k <= GradeCount)
        m_fgDJh->select(m_fgDJh->row() >= 0 ? m_fgDJh->row() : 0, k);
}

// Refuses to open a threshold whose custom grade lacks a name or a code. The name is checked
// first, and the cursor goes to the header cell that has to be filled in.
void GradeStandardPage::startEditing(int, int col, bool *cancel)
{
    const int k = col - ColFirstThreshold;
    if (k < 0 || k >= GradeCount)
        return;
    const CustomGrade &grade = m_custom[size_t(k)];
    int headerRow = -1;
    if (grade.name.trimmed().isEmpty()) {
        MsgBoxEx(QStringLiteral("请先输入对应自定义等级的名称！"), MsgInformation, MsgTitleNote);
        headerRow = 0;
    } else if (grade.code.trimmed().isEmpty()) {
        MsgBoxEx(QStringLiteral("请先输入对应自定义等级的代码！"), MsgInformation, MsgTitleNote);
        headerRow = 1;
    }
    if (headerRow < 0)
        return;
    *cancel = true;
    m_fgDJh->select(headerRow, k + 1);
    m_fgDJh->setFocus();
}

void GradeStandardPage::standardAfterEdit(int row, int col)
{
    GridModel &g = m_fgDJ->model();
    const QString value = GradeStandards::thresholdValue(g.text(row, ColRF), g.text(row, col));
    // Compared after normalising, so retyping the same value in another form writes nothing and
    // brings back the earlier text.
    if (value == m_keptText) {
        g.setText(row, col, m_keptText);
        return;
    }
    const int evID = g.rowData(row).toInt();
    if (!GradeStandards::storeThreshold(m_da, evID, col - ColFirstThreshold, value)) {
        MsgBoxEx(m_da.lastError().text(), MsgCritical, QStringLiteral("AE"));
        g.setText(row, col, m_keptText);
        return;
    }
    // Shows the normalised value that was stored, which may differ from what was typed.
    g.setText(row, col, value);
}

void GradeStandardPage::headerAfterEdit(int row, int col)
{
    GridModel &h = m_fgDJh->model();
    const int index = col - 1;
    if (index < 0 || index >= GradeCount)
        return;
    const QString typed = GradeStandards::withoutBlanks(h.text(row, col));
    if (typed == m_keptText) {
        h.setText(row, col, m_keptText);
        return;
    }
    const bool name = row == 0;
    // The check gets the whole list along with the index of the grade being edited, and returns an
    // empty text when the entry is acceptable.
    const QString refusal = name ? GradeStandards::nameRefusal(m_custom, index, typed)
                                 : GradeStandards::codeRefusal(m_custom, index, typed);
    if (!refusal.isEmpty()) {
        MsgBoxEx(refusal, MsgInformation, MsgTitleNote);
        h.setText(row, col, m_keptText);
        return;
    }
    // Header column 3, for example, has index 2 and so the id FirstCustomGrade + 2.
    const int djID = FirstCustomGrade + index;
    // m_custom changes only after the write succeeds, so startEditing and later refusal checks
    // work with stored names and codes.
    const bool ok = name ? GradeStandards::storeName(m_da, djID, typed) : GradeStandards::storeCode(m_da, djID, typed);
    if (!ok) {
        MsgBoxEx(m_da.lastError().text(), MsgCritical, QStringLiteral("AE"));
        h.setText(row, col, m_keptText);
        return;
    }
    (name ? m_custom[size_t(index)].name : m_custom[size_t(index)].code) = typed;
    h.setText(row, col, typed);
}
