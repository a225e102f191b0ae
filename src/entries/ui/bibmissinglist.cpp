/*
 * Fills a two-column grid with bib numbers and check boxes and reports the user's changes. The
 * owner calls fill, which rebuilds the rows; later edits reach it through the toggled signal, or
 * it reads them back with marked. The grid itself holds the numbers and checks, so no second list
 * has to be kept in step. Row 0 is the title row, which is why rows are counted from 1 throughout.
 */
#include "entries/ui/bibmissinglist.h"

#include "platform/gridtitles.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"

BibMissingList::BibMissingList(QWidget *parent) : QObject(parent), m_grid(new GridView(parent))
{
    GridModel &g = m_grid->model();
    constexpr int widths[] = {1100, 700};
    startTitledGrid(g, {QStringLiteral("号码"), QStringLiteral("缺失")}, widths);
    g.setColAlignment(ColNumber, GridAlign::CenterCenter);
    g.setColLocked(ColNumber, true);
    m_grid->setEditable(true);
    connect(m_grid, &GridView::afterEdit, this, [this](int row, int col) {
        // Edits that arrive while fill is writing are dropped, so loading a block is not reported
        // as the user's marking.
        if (m_filling || col != ColMissing || row < 1)
            return;
        const GridModel &model = m_grid->model();
        emit toggled(model.text(row, ColNumber).toLongLong(), model.check(row, ColMissing) == GridCheck::Checked);
    });
    connect(m_grid, &GridView::afterScroll, this, [this](int oldTop, int, int, int) { GridKeepRow(*m_grid, oldTop); });
}

void BibMissingList::clear()
{
    GridModel &g = m_grid->model();
    g.setRows(1);
    m_whole = true;
}

bool BibMissingList::fill(qint64 start, qint64 end, const QList<qint64> &missing, int digits)
{
    m_filling = true;
    GridModel &g = m_grid->model();
    g.setRedraw(false);
    g.setRows(1);
    m_whole = true;
    if (start > 0 && end > 0 && end >= start) {
        const QSet<qint64> marked(missing.begin(), missing.end());
        QList<qint64> numbers;
        // Both ends count: 1 to 100000 is listed whole, 1 to 100001 is not.
        m_whole = end - start + 1 <= LargeBlock;
        if (m_whole) {
            for (qint64 n = start; n <= end; ++n)
                numbers << n;
        } else {
            // The given numbers may lie outside the block, be unsorted or repeat; each one inside
            // is listed once, in rising order.
            QList<qint64> inside;
            for (const qint64 n : missing)
                if (n >= start && n <= end)
                    inside << n;
            std::sort(inside.begin(), inside.end());
            inside.erase(std::unique(inside.begin(), inside.end()), inside.end());
            numbers = inside;
        }
        g.setRows(1 + int(numbers.size()));
        for (int i = 0; i < numbers.size(); ++i) {
            // With digits 4, number 7 shows as "0007", and toLongLong reads it back as 7.
            g.setText(i + 1, ColNumber, QString::number(numbers.at(i)).rightJustified(digits, QLatin1Char('0')));
            g.setCheck(i + 1, ColMissing, marked.contains(numbers.at(i)) ? GridCheck::Checked : GridCheck::Unchecked);
        }
    }
    g.setRedraw(true);
    if (g.rows() > 1) {
        m_grid->select(1, ColMissing);
        m_grid->setTopRow(1);
    }
    m_filling = false;
    return m_whole;
}

QList<qint64> BibMissingList::marked() const
{
    QList<qint64> out;
    const GridModel &g = m_grid->model();
    // Rows hidden by showOnlyMarked are read too.
    for (int r = 1; r < g.rows(); ++r)
        if (g.check(r, ColMissing) == GridCheck::Checked)
            out << g.text(r, ColNumber).toLongLong();
    return out;
}

void BibMissingList::showOnlyMarked(bool on)
{
    GridModel &g = m_grid->model();
    g.setRedraw(false);
    for (int r = 1; r < g.rows(); ++r)
        g.setRowHidden(r, on && g.check(r, ColMissing) != GridCheck::Checked);
    g.setRedraw(true);
}
