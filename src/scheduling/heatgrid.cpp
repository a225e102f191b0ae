/*
 * Keeps the heats of a round as a rectangle of cells, heats by positions, both counted from 1,
 * together with the random draws and cell texts used in filling it. Each row of m_rows is one
 * heat, and the rows stay equally long at m_positions cells. Reading outside the rectangle yields
 * an empty cell or 0; writing to an unknown heat is ignored, while a position past the end widens
 * the grid. Team questions read the third line back out of a cell's text, so its writer and its
 * reader must agree on the line order.
 */
#include "scheduling/heatgrid.h"

#include "core/texthelpers.h"

#include <QRandomGenerator>
#include <algorithm>

namespace {
const QString kCellBreak = QStringLiteral("\r\n");
// cell() returns a reference, so its answer for places outside the grid has to outlive the call.
const HeatCell kNoCell;
} // namespace

int drawBetween(QRandomGenerator &random, int low, int high)
{
    if (high <= low)
        return low;
    // bounded() excludes its upper limit, so the + 1 lets high be drawn too: 3 to 5 gives 3 plus
    // 0, 1 or 2.
    return low + int(random.bounded(quint32(high - low + 1)));
}

// Index 0 stays 0 and is no part of the draw; the numbers 1..n stand at 1..n. A number already
// given is drawn again, which ends because pass i finds only i - 1 of the n taken.
QList<int> drawPermutation(QRandomGenerator &random, int n)
{
    QList<int> values(n + 1, 0);
    QList<bool> given(n + 1, false);
    for (int i = 1; i <= n; ++i) {
        int v = 0;
        do
            v = drawBetween(random, 1, n);
        while (given.at(v));
        given[v] = true;
        values[i] = v;
    }
    return values;
}

QString heatCellText(const QString &bibText, const QString &name, const QString &eTeam, const QString &tName)
{
    if (!bibText.isEmpty())
        return bibText + kCellBreak + name + kCellBreak + tName;
    // Without a bib the middle line is left empty, so that tName is still the third line.
    return (name.isEmpty() ? eTeam : name) + kCellBreak + kCellBreak + tName;
}

namespace {

// Where the next line break ("\r\n") of a cell's text starts, from position from on; -1 for none.
// Found by its "\n", which a text holds few of.
qsizetype nextCellBreak(QStringView text, qsizetype from)
{
    // The search starts one past from because the "\n" follows its "\r"; a "\n" standing alone is
    // passed over.
    for (qsizetype n = text.indexOf(QLatin1Char('\n'), from + 1); n > 0; n = text.indexOf(QLatin1Char('\n'), n + 1))
        if (text.at(n - 1) == QLatin1Char('\r'))
            return n - 1;
    return -1;
}

// The third line of a cell's text, in place: asked for every cell many times while heats are
// built, without splitting the text into a list as QString::section does.
QStringView cellTeamLine(QStringView text)
{
    const qsizetype first = nextCellBreak(text, 0);
    const qsizetype second = first < 0 ? -1 : nextCellBreak(text, first + kCellBreak.size());
    if (second < 0)
        return QStringView();
    // For "12\r\nLi\r\nRed" the breaks start at 2 and 6, so the team runs from 8 to the end.
    const qsizetype from = second + kCellBreak.size();
    const qsizetype end = nextCellBreak(text, from);
    return text.mid(from, end < 0 ? -1 : end - from);
}

} // namespace

QString heatCellTeam(const QString &text)
{
    return cellTeamLine(text).toString();
}

// A text with fewer than three lines matches an empty team name, which is why hasTeam passes over
// free cells first.
bool HeatCell::isOfTeam(const QString &team) const
{
    return cellTeamLine(text) == team;
}

RoundEntry makeRoundEntry(qint64 athID, const QString &name, const QString &eTeam, const QString &tName, int bibDigits)
{
    RoundEntry e;
    e.tName = tName;
    e.text = heatCellText(FormatAthNo(athID, bibDigits), name, eTeam, tName);
    e.athID = athID;
    e.test = (name.isEmpty() ? eTeam : name).endsWith(TestEntrantMark);
    return e;
}

HeatGrid::HeatGrid(int heats, int positions)
{
    // Positions come first: setHeats makes its rows m_positions long.
    setPositions(positions);
    setHeats(heats);
}

const HeatCell &HeatGrid::cell(int heat, int position) const
{
    if (heat < 1 || heat > heats() || position < 1 || position > m_positions)
        return kNoCell;
    return m_rows.at(heat - 1).at(position - 1);
}

void HeatGrid::setCell(int heat, int position, const HeatCell &cell)
{
    if (heat < 1 || heat > heats() || position < 1)
        return;
    // Must precede the indexing below, which has no check of its own against the row's length.
    ensurePositions(position);
    m_rows[heat - 1][position - 1] = cell;
}

void HeatGrid::clearCell(int heat, int position)
{
    if (heat >= 1 && heat <= heats() && position >= 1 && position <= m_positions)
        m_rows[heat - 1][position - 1] = HeatCell{};
}

void HeatGrid::clear()
{
    for (QList<HeatCell> &row : m_rows)
        std::fill(row.begin(), row.end(), HeatCell{});
}

int HeatGrid::count(int heat) const
{
    if (heat < 1 || heat > heats())
        return 0;
    const QList<HeatCell> &row = m_rows.at(heat - 1);
    return int(std::count_if(row.begin(), row.end(), [](const HeatCell &c) { return !c.isEmpty(); }));
}

int HeatGrid::total() const
{
    int n = 0;
    for (int h = 1; h <= heats(); ++h)
        n += count(h);
    return n;
}

int HeatGrid::firstFree(int heat) const
{
    for (int p = 1; p <= m_positions; ++p)
        if (isFree(heat, p))
            return p;
    return 0;
}

bool HeatGrid::hasTeam(int heat, const QString &tName) const
{
    for (int p = 1; p <= m_positions; ++p)
        if (!isFree(heat, p) && cell(heat, p).isOfTeam(tName))
            return true;
    return false;
}

int HeatGrid::lastUsedPosition() const
{
    // Goes from the last position back across all heats, so the first hit is the highest position
    // used in any; an empty grid gives 0.
    for (int p = m_positions; p >= 1; --p)
        for (int h = 1; h <= heats(); ++h)
            if (!isFree(h, p))
                return p;
    return 0;
}

void HeatGrid::setHeats(int heats)
{
    // Surplus heats are cut from the end, with whatever entries they hold.
    heats = std::max(heats, 0);
    while (this->heats() > heats)
        m_rows.removeLast();
    while (this->heats() < heats)
        m_rows.append(QList<HeatCell>(m_positions));
}

void HeatGrid::setPositions(int positions)
{
    // Narrowing drops the entries beyond the new width in every heat.
    m_positions = std::max(positions, 0);
    for (QList<HeatCell> &row : m_rows)
        row.resize(m_positions);
}

void HeatGrid::compact(int heat)
{
    if (heat < 1 || heat > heats())
        return;
    QList<HeatCell> &row = m_rows[heat - 1];
    // Stable, so the entries keep their order: A, free, B, free becomes A, B, free, free.
    const auto end = std::stable_partition(row.begin(), row.end(), [](const HeatCell &c) { return !c.isEmpty(); });
    std::fill(end, row.end(), HeatCell{});
}

void HeatGrid::swapCells(int heat, int p1, int p2)
{
    if (heat < 1 || heat > heats() || p1 < 1 || p2 < 1)
        return;
    ensurePositions(std::max(p1, p2));
    std::swap(m_rows[heat - 1][p1 - 1], m_rows[heat - 1][p2 - 1]);
}

void HeatGrid::moveHeat(int from, int to)
{
    if (from < 1 || from > heats() || to < 1 || to > heats() || from == to)
        return;
    // The heats between shift by one: moving 4 to 2 turns heat 2 into 3 and 3 into 4.
    m_rows.move(from - 1, to - 1);
}

void HeatGrid::removeHeat(int heat)
{
    if (heat >= 1 && heat <= heats())
        m_rows.removeAt(heat - 1);
}

// Heat 1 is "A组", or "1组" when m_numbered is set.
QString HeatGrid::caption(int heat) const
{
    // Letters follow the character codes on from "A", as the captions always have.
    const QString mark = m_numbered ? QString::number(heat) : QString(QChar(char16_t(u'A' + heat - 1)));
    return mark + QStringLiteral("组");
}

QList<qint64> HeatGrid::athIDs(int heat) const
{
    // Free positions are listed too, so index p - 1 always belongs to position p.
    QList<qint64> ids;
    for (int p = 1; p <= m_positions; ++p)
        ids.append(cell(heat, p).athID);
    return ids;
}
