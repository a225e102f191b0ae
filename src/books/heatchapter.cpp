#include "books/heatchapter.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/jetfunctions.h"
#include "core/preparedrows.h"
#include "core/texthelpers.h"
#include "documents/markuproutines.h"
#include "documents/schedulechapter.h"
#include "setup/subevents.h"

#include <QHash>
#include <optional>
#include <span>

namespace {

// Eight lanes or trial orders to a line, after the label cell.
constexpr int kHeatLineCells = 8;

// One row of a start list.
struct HeatChapterEntry {
    int sgID = 0;
    int LO = 0;
    qint64 athID = 0;
    QString name;
    QString eTeam;
    QString tName;
};

// What the paper and the layout code decide.
struct HeatChapterLayout {
    // The widths as their cw texts: every round writes them again.
    QString headWidths;
    QString heatWidths;
    int nameWidth = 8;
    MarkupAttrs rowAttrs;
    bool bibRow = false;
    bool nameRow = true;
    bool teamRow = false;
    bool saveLaneRows = false;
    int bibDigits = 0;
};

HeatChapterLayout heatChapterLayout(const QString &paper, int code, int bibDigits, const QList<ScheduledRound> &rounds)
{
    HeatChapterLayout l;
    // The rounds' title rows stand as the schedule's rows do.
    l.headWidths = markupWidths(scheduleColumnWidths(paper, rounds));
    if (paper == QLatin1String("A4")) {
        l.heatWidths = markupWidths(QList<double>{1.3} + QList<double>(kHeatLineCells, 1.9));
        l.nameWidth = 9;
    } else {
        l.heatWidths = markupWidths(QList<double>{paper == QLatin1String("16K") ? 1.1 : 1.3} + QList<double>(kHeatLineCells, 1.7));
        l.nameWidth = 8;
    }
    l.rowAttrs = (code & HeatSmallType) ? MarkupAttrs{{QStringLiteral("LH"), QStringLiteral(".4")}, {QStringLiteral("FZ"), QStringLiteral("10.5")}}
                                        : MarkupAttrs{{QStringLiteral("LH"), QStringLiteral(".6")}, {QStringLiteral("FZ"), QStringLiteral("11")}};
    // A bib row in a meet without bib numbers would print nothing: the names stand in for it.
    l.bibDigits = bibDigits;
    l.bibRow = (code & HeatBibRow) && bibDigits > 0;
    l.nameRow = (code & HeatNameRow) || !l.bibRow;
    l.teamRow = code & HeatTeamRow;
    l.saveLaneRows = code & HeatSaveLaneRows;
    return l;
}

// Every start list, read forward once: a large meet's are tens of thousands of rows.
struct HeatChapterEntries {
    QList<HeatChapterEntry> rows; // by round key, heat and lane (or order)
    QHash<qint64, std::pair<qsizetype, qsizetype>> rounds; // round key -> first row, rows

    std::span<const HeatChapterEntry> of(qint64 gerID) const
    {
        const auto it = rounds.constFind(gerID);
        return it == rounds.cend() ? std::span<const HeatChapterEntry>() : std::span(rows).subspan(it->first, it->second);
    }
};

std::optional<HeatChapterEntries> readHeatChapterEntries(DataAccess &da, QSqlError *why)
{
    HeatChapterEntries entries;
    // A unit's name stands in many rows: it is made once and shared.
    QHash<qint64, QString> teamNames;
    qint64 round = 0;
    qsizetype start = 0;
    const auto closeRound = [&] {
        if (start < entries.rows.size())
            entries.rounds.insert(round, {start, entries.rows.size() - start});
    };
    const bool read = forEachRow(da, QStringLiteral(
        "SELECT R.gID * 1000000 + R.eventID * 100 + R.roundID AS gerID, R.sgID, R.LO, R.athID, A.name, A.eTeam, T.tID, T.tName"
        " FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID INNER JOIN tb_Team AS T ON T.tID = A.tID"
        " INNER JOIN tb_ER AS ER ON ER.gID = R.gID AND ER.eventID = R.eventID AND ER.roundID = R.roundID"
        " WHERE R.sgID >= 1 ORDER BY gerID, R.sgID, R.LO"), {}, [&](const SqlRowView &r) {
            const qint64 gerID = r.toLongLong(0);
            if (entries.rows.isEmpty() || gerID != round) {
                closeRound();
                round = gerID;
                start = entries.rows.size();
            }
            const qint64 tID = r.toLongLong(6);
            auto team = teamNames.constFind(tID);
            if (team == teamNames.cend())
                team = teamNames.insert(tID, r.text(7));
            entries.rows.append({r.toInt(1), r.toInt(2), r.toLongLong(3), r.text(4), r.text(5), *team});
        }, why);
    if (!read)
        return std::nullopt;
    closeRound();
    return entries;
}

QList<MarkupCell> heatRoundTitle(const ScheduledRound &r)
{
    const QString position = QString::number(r.timeID) + QLatin1Char('.') + r.gsName;
    if (r.roundID > 6) {
        // The program's list of sub-event names; the meet's own when the list is closed.
        QString subEvent = SubEventName(r.eventID, r.roundID);
        if (subEvent.isEmpty())
            subEvent = r.subEventName.isEmpty() ? r.eName : r.subEventName;
        return {MarkupCell::mergeRight(MarkText().bold(position + subEvent)), MarkupCell::joinLeft()};
    }
    return {MarkText().bold(position + r.eName), MarkText().bold(r.roundName)};
}

// A row that stays on the page of the row after it: a heat is never parted from its number and
// its lanes, nor a round's title from its first heat.
MarkupAttrs keptWithNext(MarkupAttrs attrs)
{
    return attrs.add(QStringLiteral("KN"), QStringLiteral("1"));
}

// The round's title rows: they open its table, and its heats follow in the same table under
// columns of their own, so that the title heads every page the heats run onto. withHeats: heats
// follow, and the title keeps with the first.
void writeHeatRoundHeader(MarkupWriter &out, const HeatChapterLayout &layout, const MarkupAttrs &tableOpen,
                          const ScheduledRound &r, bool firstOfKind, bool subGroupTimesLine, bool withHeats)
{
    out.begin(QStringLiteral("tt"), tableOpen);
    out.element(QStringLiteral("cw"), {}, layout.headWidths);
    out.alignments(QStringLiteral("-|+|+|+|+|+"));
    if (!firstOfKind)
        out.row(QList<MarkupCell>(6), {{QStringLiteral("LH"), QStringLiteral(".25")}});
    QList<MarkupCell> cells = heatRoundTitle(r);
    cells << MarkText().bold(QString::number(r.athN) + (r.team ? QStringLiteral("队") : QStringLiteral("人")))
          << MarkText().bold(QString::number(r.gN) + QStringLiteral("组")) << MarkText().bold(r.LQ)
          << MarkText().bold(r.bsTime);
    const MarkupAttrs title{{QStringLiteral("LH"), QStringLiteral(".8")}, {QStringLiteral("FZ"), QStringLiteral("12")}};
    const MarkupAttrs times{{QStringLiteral("FZ"), QStringLiteral("9")}};
    const bool timesLine = subGroupTimesLine && !r.sgbTimes.isEmpty();
    out.row(cells, withHeats || timesLine ? keptWithNext(title) : title);
    if (timesLine)
        out.row(subGroupTimesCells(r.sgbTimes), withHeats ? keptWithNext(times) : times);
}

bool heatRowHolds(const QList<MarkupCell> &cells)
{
    for (const MarkupCell &cell : cells)
        if (!cell.content.isEmpty())
            return true;
    return false;
}

// The rows of one line of a heat: lanes (or orders), bibs, names, units; a label cell and eight.
struct HeatLine {
    QList<MarkupCell> lane = QList<MarkupCell>(kHeatLineCells + 1);
    QList<MarkupCell> bib = QList<MarkupCell>(kHeatLineCells + 1);
    QList<MarkupCell> name = QList<MarkupCell>(kHeatLineCells + 1);
    QList<MarkupCell> team = QList<MarkupCell>(kHeatLineCells + 1);
};

// The rows of one heat, written when it is complete: each but the last keeps with the next, so
// that the heat stands whole on one page under its number and lanes.
class HeatRows {
public:
    void add(const QList<MarkupCell> &cells, const MarkupAttrs &attrs) { m_rows.append({cells, attrs}); }
    void writeTo(MarkupWriter &out)
    {
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            out.row(m_rows[i].first, i + 1 < m_rows.size() ? keptWithNext(m_rows[i].second) : m_rows[i].second);
        m_rows.clear();
    }

private:
    QList<std::pair<QList<MarkupCell>, MarkupAttrs>> m_rows;
};

// Writes the heats of a round, each line of eight lanes or orders as the rows that hold
// something. sharedHeader: the lanes stand once over all heats, so no heat prints them.
void writeHeatLines(MarkupWriter &out, const HeatChapterLayout &layout, const ScheduledRound &r,
                    std::span<const HeatChapterEntry> entries, bool sharedHeader)
{
    HeatRows heatRows;
    const QList<MarkupCell> spacer(kHeatLineCells + 1);
    const MarkupAttrs spacerAttrs{{QStringLiteral("LH"), QStringLiteral(".2")}};
    const bool individual = !r.team;
    const bool bibShown = layout.bibRow && individual;
    // The entries come by heat, in lane (or order) order: each heat's rows follow each other.
    qsizetype from = 0;
    for (int heat = 1; heat <= r.gN; ++heat) {
        while (from < qsizetype(entries.size()) && entries[from].sgID < heat)
            ++from;
        qsizetype to = from;
        while (to < qsizetype(entries.size()) && entries[to].sgID == heat)
            ++to;
        const std::span<const HeatChapterEntry> rows = entries.subspan(from, to - from);
        from = to;
        if (rows.empty())
            continue;
        HeatLine line;
        const QString label = r.gN > 1 ? QString::number(heat) + QStringLiteral("组") : QString();
        QList<MarkupCell> *labelRow = &line.lane;
        if (layout.saveLaneRows)
            labelRow = bibShown ? &line.bib : (layout.nameRow && individual ? &line.name : &line.team);
        (*labelRow)[0] = MarkupCell(label);

        const auto writeLine = [&] {
            if (heat > 1)
                heatRows.add(spacer, spacerAttrs);
            if (!sharedHeader) {
                if (!layout.saveLaneRows)
                    heatRows.add(line.lane, layout.rowAttrs);
                else if (heat == 1)
                    heatRows.add(spacer, spacerAttrs);
            }
            if (bibShown && heatRowHolds(line.bib))
                heatRows.add(line.bib, layout.rowAttrs);
            if (heatRowHolds(line.name))
                heatRows.add(line.name, layout.rowAttrs);
            if ((r.team && heatRowHolds(line.team)) || layout.teamRow)
                heatRows.add(line.team, layout.rowAttrs);
            line = HeatLine();
        };
        // A line holds the orders of one block of eight; a block without anybody is no line.
        const auto blockOf = [](int LO) { return LO >= 1 ? (LO - 1) / kHeatLineCells : (LO / kHeatLineCells) - 1; };
        for (size_t i = 0; i < rows.size(); ++i) {
            const HeatChapterEntry &e = rows[i];
            const int block = blockOf(e.LO);
            const int cell = e.LO - block * kHeatLineCells;
            if (!layout.saveLaneRows)
                line.lane[cell] = MarkupCell(QString::number(e.LO));
            if (bibShown)
                line.bib[cell] = MarkupCell(FormatAthNo(e.athID, layout.bibDigits));
            if (individual && layout.nameRow)
                line.name[cell] = FitTextWidth(e.name, layout.nameWidth);
            else if (r.team && !e.eTeam.isEmpty())
                line.name[cell] = FitTextWidth(e.eTeam, layout.nameWidth);
            if (r.team || layout.teamRow)
                line.team[cell] = FitTextWidth(e.tName, layout.nameWidth);
            if (i + 1 == rows.size() || blockOf(rows[i + 1].LO) != block)
                writeLine();
        }
        heatRows.writeTo(out);
    }
}

// The lanes used by a track round over all its heats, each in bold in its column.
QList<MarkupCell> heatLaneHeader(int first, int last)
{
    QList<MarkupCell> cells(kHeatLineCells + 1);
    for (int lane = std::max(first, 1); lane <= last; ++lane)
        cells[lane] = MarkText().bold(QString::number(lane));
    return cells;
}

// The heats under the round's title rows, in the table those opened.
void writeHeatTable(MarkupWriter &out, const HeatChapterLayout &layout, const ScheduledRound &r,
                    std::span<const HeatChapterEntry> entries)
{
    int first = entries.front().LO;
    int last = first;
    for (const HeatChapterEntry &e : entries) {
        first = std::min(first, e.LO);
        last = std::max(last, e.LO);
    }
    const bool sharedHeader = layout.saveLaneRows && r.kind == QStringLiteral("径赛") && last <= kHeatLineCells;
    out.element(QStringLiteral("cw"), {}, layout.heatWidths);
    out.alignments(QStringLiteral("-|^|^|^|^|^|^|^|^"));
    // The lanes shared by the heats head every page the heats run onto, under the title, and
    // keep with the first heat.
    if (sharedHeader)
        out.row(heatLaneHeader(first, last), keptWithNext(MarkupAttrs(layout.rowAttrs).add(QStringLiteral("Head"), QStringLiteral("Y"))));
    writeHeatLines(out, layout, r, entries, sharedHeader);
}

} // namespace

bool WriteHeatChapter(MarkupWriter &out, DataAccess &da, const QString &paper, int code, const MarkupAttrs &tableOpen,
                      bool subGroupTimesLine, int bibDigits, QString *error, ScheduledRoundsRead *shared)
{
    QSqlError why;
    const std::optional<HeatChapterEntries> entries = readHeatChapterEntries(da, &why);
    if (!entries)
        return failWith(error, QStringLiteral("分组读取失败：") + why.text());
    if (entries->rows.isEmpty())
        return true;
    QString roundsWhy;
    ScheduledRoundsRead own;
    const QList<ScheduledRound> *rounds = (shared ? shared : &own)->rounds(da, &roundsWhy);
    if (!rounds)
        return failWith(error, QStringLiteral("赛次读取失败：") + roundsWhy);

    const HeatChapterLayout layout = heatChapterLayout(paper, code, bibDigits, *rounds);
    out.beginChapter(QStringLiteral("竞赛分组表"));
    for (qsizetype i = 0; i < rounds->size(); ++i) {
        const ScheduledRound &r = rounds->at(i);
        const bool firstOfKind = i == 0 || rounds->at(i - 1).gcID != r.gcID || rounds->at(i - 1).kind != r.kind;
        if (firstOfKind)
            out.paragraph(r.gameCell + QStringLiteral("  ") + r.kind, QStringLiteral("RCunit"));
        const std::span<const HeatChapterEntry> list = entries->of(r.gerID());
        writeHeatRoundHeader(out, layout, tableOpen, r, firstOfKind, subGroupTimesLine, !list.empty());
        if (!list.empty())
            writeHeatTable(out, layout, r, list);
        out.end();
    }
    out.end();
    return true;
}
