/*
 * Shows one grid row per grade, where a class-name prefix and a class count can be typed, beside
 * four naming styles, and creates the classes from these. The constructor loads the grades, fills
 * the grid and previews, and connects the signals last. An edited cell passes validateEdit, which
 * rewrites or refuses the text, and then afterEdit, which hands it to m_classes and renews the
 * previews. Grid and m_classes are tied by position alone, through rowOfGrade and gradeOfRow.
 */
#include "entries/ui/frmteamfast.h"

#include "core/msgbox.h"
#include "platform/gridtitles.h"
#include "platform/twips.h"
#include "platform/ui/gridview.h"
#include "setup/ui/setupgrid.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Widths of the design, in twips.
constexpr int kFastWidths[frmTeamFast::ColumnCount] = {900, 780, 480, 1920};
const char *const kFastHeaders[frmTeamFast::ColumnCount] = {"组别", "前缀", "班级\n数", "班级名示例"};
const char *const kFastStyles[4] = {"1 班、2 班...", "一  班、二  班...", "初一1 班、初一2 班...", "初一（1）、初一（2）..."};

// Both fillGrid and validateEdit write counts in this one form, so afterEdit can compare plain
// texts: the same number typed again equals the starting text and counts as no change.
QString fastCountText(int count)
{
    return QString::number(count);
}

} // namespace

frmTeamFast::frmTeamFast(DataAccess &da, std::function<void()> created, QWidget *parent)
    : QDialog(parent), m_classes(da), m_created(std::move(created))
{
    setWindowTitle(QStringLiteral("快速创建参赛班级"));
    buildGrid();
    for (int i = 0; i < 4; ++i)
        m_optStyle[i] = new QRadioButton(QString::fromUtf8(kFastStyles[i]), this);
    m_cmdCreat = new QPushButton(QStringLiteral("创建班级"), this);
    // Needs the grid, the radio buttons and the button to exist, as it puts them into the layouts.
    layOut();

    // A failed load is reported but does not stop the dialog; the grid then shows whatever grades
    // m_classes holds.
    if (!m_classes.load())
        MsgBoxEx(QStringLiteral("年级读取失败！") + MsgBr2 + m_classes.lastError().text(), MsgCritical,
                 QStringLiteral("Form_Load"));
    fillGrid();
    // style() is used as an index here, so it must lie in 0 to 3. setChecked emits no clicked
    // signal, so showing the stored style does not save it again.
    m_optStyle[m_classes.style()]->setChecked(true);
    PreviewClassNames(0);

    connect(m_fgG, &GridView::startEditing, this, &frmTeamFast::startEditing);
    connect(m_fgG, &GridView::beforeEdit, this, &frmTeamFast::beforeEdit);
    connect(m_fgG, &GridView::validateEdit, this, &frmTeamFast::validateEdit);
    connect(m_fgG, &GridView::afterEdit, this, &frmTeamFast::afterEdit);
    for (int i = 0; i < 4; ++i)
        connect(m_optStyle[i], &QRadioButton::clicked, this, [this, i] { styleClicked(i); });
    connect(m_cmdCreat, &QPushButton::clicked, this, &frmTeamFast::create);
    // Without grades there is only the header row 0 and nothing to select.
    if (m_fgG->model().rows() > 1)
        m_fgG->select(1, ColCount);
}

frmTeamFast::~frmTeamFast() = default;

void frmTeamFast::buildGrid()
{
    m_fgG = new GridView(this);
    GridModel &g = m_fgG->model();
    g.setRedraw(false);
    QStringList titles;
    for (const char *title : kFastHeaders)
        titles << QString::fromUtf8(title);
    startTitledGrid(g, titles, kFastWidths);
    g.setColAlignment(ColGroup, GridAlign::LeftCenter);
    g.setColAlignment(ColPrefix, GridAlign::LeftCenter);
    g.setColAlignment(ColCount, GridAlign::CenterCenter);
    g.setColAlignment(ColPreview, GridAlign::LeftCenter);
    // Only the prefix and the count are typed.
    g.setColLocked(ColGroup, true);
    g.setColLocked(ColPreview, true);
    // The header holds "班级" over "数".
    const QFontMetrics metrics(m_fgG->font());
    // Room for two lines of text plus 8 pixels, but at least 1.2 times the minimum row height. A
    // font 16 pixels high needs 2 * 16 + 8 = 40 pixels, which are turned into twips for the
    // comparison.
    g.setRowHeight(0, std::max(int(g.rowHeightMin() * 1.2), pixelsToTwips(2 * metrics.height() + 8)));
    g.setRedraw(true);
    m_fgG->setEditable(true);
}

void frmTeamFast::fillGrid()
{
    GridModel &g = m_fgG->model();
    g.setRedraw(false);
    const QList<ClassGrade> &grades = m_classes.grades();
    g.setRows(1 + int(grades.size()));
    for (int i = 0; i < grades.size(); ++i) {
        // The rows must stay in the order of grades(), because the edit handlers find the grade
        // from the row number and not from the row data set below.
        const int r = rowOfGrade(i);
        g.setText(r, ColGroup, grades[i].gName);
        g.setText(r, ColPrefix, grades[i].prefix);
        g.setText(r, ColCount, fastCountText(grades[i].count));
        g.setRowData(r, grades[i].gID);
    }
    g.setRedraw(true);
    // Grade names longer than the design's column still show whole, so do the header's lines
    // ("班级" over "数") and the previews.
    widenColumnToTexts(*m_fgG, ColGroup);
    widenColumnToTexts(*m_fgG, ColCount);
    widenColumnToTexts(*m_fgG, ColPreview);
    fitGridWidth(*m_fgG);
}

void frmTeamFast::layOut()
{
    auto *note = new QLabel(QStringLiteral("仅适用于：按年级分组比赛的中小学校运会"), this);
    note->setStyleSheet(QStringLiteral("color: #800000"));
    auto *title = new QLabel(QStringLiteral("快速建立参赛班级"), this);
    QFont bigger = title->font();
    bigger.setPointSizeF(bigger.pointSizeF() * 1.3);
    bigger.setBold(true);
    title->setFont(bigger);

    auto *styles = new QGroupBox(QStringLiteral("班级名称样式"), this);
    // Adding the buttons to this layout makes the group box their common parent, and radio buttons
    // exclude each other among siblings.
    auto *styleLayout = new QVBoxLayout(styles);
    for (QRadioButton *opt : m_optStyle)
        styleLayout->addWidget(opt);

    auto *side = new QVBoxLayout;
    side->addWidget(styles);
    side->addStretch();
    side->addWidget(m_cmdCreat);

    auto *body = new QHBoxLayout;
    body->addWidget(m_fgG, 1);
    body->addLayout(side);

    auto *all = new QVBoxLayout(this);
    all->addWidget(title, 0, Qt::AlignHCenter);
    all->addWidget(note, 0, Qt::AlignHCenter);
    all->addLayout(body, 1);
    m_fgG->setMinimumHeight(twipsToPixels(3000));
}

void frmTeamFast::PreviewClassNames(int row)
{
    GridModel &g = m_fgG->model();
    // With 3 grades the grid has 4 rows: row 2 renews one preview, while 0 or 4 renews rows 1 to
    // 3. The header is never written.
    const bool all = row < 1 || row >= g.rows();
    for (int r = 1; r < g.rows(); ++r)
        if (all || r == row)
            g.setText(r, ColPreview, m_classes.preview(gradeOfRow(r)));
    // A longer style or prefix widens the preview: the names show whole.
    widenColumnToTexts(*m_fgG, ColPreview);
    fitGridWidth(*m_fgG);
}

void frmTeamFast::startEditing(int, int, bool *)
{
    // The column is ignored, so the limit holds for a typed count as well as for a prefix.
    if (QLineEdit *line = m_fgG->lineEditor())
        line->setMaxLength(ClassTeams::MaxPrefixLength);
}

void frmTeamFast::beforeEdit(int row, int col, bool *)
{
    // Kept for two uses: validateEdit puts it back when a count is refused, and afterEdit compares
    // with it to skip an unchanged cell.
    m_editStartText = m_fgG->model().text(row, col);
}

void frmTeamFast::validateEdit(int, int col, bool *cancel)
{
    const QString typed = m_fgG->editText();
    if (col == ColPrefix) {
        // The cleaned text replaces the typed one before the commit, since afterEdit reads the
        // prefix from the cell.
        m_fgG->setEditText(ClassTeams::cleanPrefix(typed));
        return;
    }
    if (col != ColCount)
        return;
    const std::optional<int> count = ClassTeams::parseCount(typed);
    if (!count) {
        ClassTeams::tellBadCount(typed);
        // The refused text goes; the count as it was stands ready to be typed over.
        m_fgG->setEditText(m_editStartText);
        if (QLineEdit *line = m_fgG->lineEditor())
            line->selectAll();
        *cancel = true;
        return;
    }
    m_fgG->setEditText(fastCountText(*count));
}

void frmTeamFast::afterEdit(int row, int col)
{
    GridModel &g = m_fgG->model();
    const QString text = g.text(row, col);
    if (text == m_editStartText)
        return;
    const int grade = gradeOfRow(row);
    if (col == ColPrefix) {
        // The prefix is kept at once, even when no class is created afterwards.
        if (!m_classes.setPrefix(grade, text)) {
            MsgBoxEx(QStringLiteral("前缀保存失败！") + MsgBr2 + m_classes.lastError().text(), MsgCritical,
                     QStringLiteral("fgG_AfterEdit"));
            // The cell goes back to the prefix m_classes holds, so that grid and previews agree
            // after a failed save.
            g.setText(row, col, m_classes.grades()[grade].prefix);
        }
    } else if (col == ColCount) {
        m_classes.setCount(grade, ClassTeams::parseCount(text).value_or(0));
    }
    PreviewClassNames(0);
}

void frmTeamFast::styleClicked(int index)
{
    // A real click has checked the button already; this is for code that calls the public method
    // directly.
    m_optStyle[index]->setChecked(true);
    if (!m_classes.setStyle(index))
        MsgBoxEx(QStringLiteral("样式保存失败！") + MsgBr2 + m_classes.lastError().text(), MsgCritical,
                 QStringLiteral("optStyle_Click"));
    PreviewClassNames(0);
}

void frmTeamFast::create()
{
    // What is being typed counts.
    if (m_fgG->isEditing() && !m_fgG->finishEdit(true))
        return;
    // When creation fails the dialog stays open with its entries.
    if (!m_classes.create())
        return;
    // The callback may be empty, and calling an empty std::function throws. It runs before
    // accept(), so the caller's list is renewed before the dialog closes.
    if (m_created)
        m_created();
    accept();
}
