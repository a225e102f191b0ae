/*
 * Turns the meet's scheduled rounds into the schedule chapter. One query delivers the rounds in
 * printing order; each becomes a row of six cells, and neighbouring rounds of the same gcID and
 * kind share a table. The same cells are measured beforehand to fit the column widths, so what is
 * measured is what is printed. A ScheduledRoundsRead keeps the list after the first successful
 * read, which lets several callers share one query. Whether sub-group times are printed is a
 * stored setting, but the chapter writer takes it as an argument and does not look it up.
 */
#include "documents/schedulechapter.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/preparedrows.h"
#include "core/settingsrows.h"
#include "documents/markuproutines.h"

#include <algorithm>
#include <optional>

namespace {

QList<MarkupCell> scheduleChapterCells(const ScheduledRound &r)
{
    // gsName ends in a blank, so the event name can follow directly: timeID 3 with "甲组 男子 " and
    // "100米" gives "3.甲组 男子 100米".
    const QString position = QString::number(r.timeID) + QLatin1Char('.') + r.gsName;
    QList<MarkupCell> cells;
    // Rounds above 6 are sub-event rounds. Their title takes the place of both event and round
    // name, and the join cell keeps the row at six cells.
    if (r.roundID > 6)
        cells << MarkupCell::mergeRight(position + r.subEventName) << MarkupCell::joinLeft();
    else
        cells << MarkupCell(position + r.eName) << MarkupCell(r.roundName);
    cells << MarkupCell(QString::number(r.athN) + (r.team ? QStringLiteral("队") : QStringLiteral("人")))
          << MarkupCell(QString::number(r.gN) + QStringLiteral("组")) << MarkupCell(r.LQ) << MarkupCell(r.bsTime);
    return cells;
}

// Where the meet keeps whether the chapters print the sub-group start times.
SysRowKey subGroupTimesLineKey()
{
    // Reading and writing the setting both take the key from here, so they cannot drift apart.
    return SysRowKey::of(QStringLiteral("oBook"), QStringLiteral("SubGroupTimesLine"));
}

} // namespace

qint64 ScheduledRound::gerID() const
{
    // Group 2, event 105 and round 6 give 2010506. The parts stay apart only while eventID is
    // below 10000 and roundID below 100. The cast comes first so that the large product is formed
    // in 64 bits.
    return qint64(gID) * 1000000 + eventID * 100 + roundID;
}

// The kinds go as the meet's old code-page order put them (径赛, 全能, 田赛), not as their Unicode
// order would. A sub-event round's name is read by the same key SubEventName uses: the round
// carries the combined event's number, its eventID the sub-event's.
std::optional<QList<ScheduledRound>> readScheduledRounds(DataAccess &da, QString *error)
{
    QSqlError why;
    QList<ScheduledRound> rounds;
    // Columns are read by position below, so a change to the list must be made in both places. In
    // the sub-event join, eventID 1203 and round 7 look up subevID 203 and evID 7 + 300 + 200 =
    // 507. nextRound is the nearest later round up to 6 of the same group and event, or -1.
    // Sorting by V.TF after the CASE keeps each unlisted kind together, which the table grouping
    // needs.
    const bool read = forEachRow(da, QStringLiteral(
        "SELECT ER.gcID, COALESCE(GC.GameCell, '') AS GameCell, COALESCE(V.TF, '') AS TF, ER.timeID,"
        " COALESCE(G.gName, '') || ' ' || COALESCE(V.sex, '') || ' ' AS gsName, V.event AS eName, ER.roundName,"
        " ER.athN, ER.gN, ER.bsTime, V.mltperson, ER.MC, ER.gID, ER.eventID, ER.roundID, ER.sgbTimes,"
        " COALESCE(C.ERname, '') AS subName, ER.CJ,"
        " COALESCE((SELECT MIN(N.roundID) FROM tb_ER AS N WHERE N.gID = ER.gID AND N.eventID = ER.eventID"
        "  AND N.roundID > ER.roundID AND N.roundID <= 6), -1) AS nextRound"
        " FROM tb_GC AS GC INNER JOIN tb_ER AS ER ON GC.gcID = ER.gcID"
        " INNER JOIN tb_JBevent AS J ON ER.eventID = J.eventID INNER JOIN tb_evID AS V ON V.evID = J.evID"
        " INNER JOIN tb_Group AS G ON ER.gID = G.gID"
        " LEFT JOIN tb_comsubevent AS C ON ER.roundID > 6 AND C.subevID = ER.eventID % 1000"
        "  AND C.evID = ER.roundID + 300 + 100 * ((ER.eventID % 1000) / 100)"
        " WHERE ER.gcID > 0 AND ER.timeID > 0"
        " ORDER BY ER.gcID, CASE V.TF WHEN '径赛' THEN 0 WHEN '全能' THEN 1 WHEN '田赛' THEN 2 ELSE 3 END, V.TF,"
        " ER.timeID, ER.gID, ER.eventID, ER.roundID"), {}, [&rounds](const SqlRowView &f) {
        ScheduledRound r;
        r.gcID = f.toInt(0);
        r.gameCell = f.text(1);
        r.kind = f.text(2);
        r.timeID = f.toInt(3);
        r.gsName = f.text(4);
        r.eName = f.text(5);
        r.roundName = f.text(6);
        r.athN = f.toInt(7);
        r.gN = f.toInt(8);
        r.bsTime = f.text(9);
        r.team = f.toInt(10) == 1;
        r.gID = f.toInt(12);
        r.eventID = f.toInt(13);
        r.roundID = f.toInt(14);
        r.sgbTimes = f.text(15);
        r.subEventName = f.text(16);
        // An ordinary round says whom it admits to the event's next ordinary round.
        const int MC = f.toInt(11);
        const int CJ = f.toInt(17);
        // Sub-event rounds and rounds without any quota keep an empty text.
        if (r.roundID <= 6 && (MC != 0 || CJ != 0))
            r.LQ = roundLQText(MC, CJ, f.toInt(18));
        rounds.append(r);
    }, &why);
    // Rows gathered before the failure are dropped, so a caller never gets a partial schedule.
    if (!read) {
        failWith(error, why.text());
        return std::nullopt;
    }
    return rounds;
}

const QList<ScheduledRound> *ScheduledRoundsRead::rounds(DataAccess &da, QString *error)
{
    // A failed read leaves m_rounds empty and the next call tries again; a successful read is kept
    // even if it found no rounds.
    if (!m_rounds)
        m_rounds = readScheduledRounds(da, error);
    // Points into this object, so it must not be used after the object is gone.
    return m_rounds ? &*m_rounds : nullptr;
}

QString roundLQText(int MC, int CJ, int nextRoundID)
{
    QString text;
    // Both quotas give the short form: 3 and 2 make "3Ｑ＋2ｑ". With MC alone, 8 makes "每组取前8名".
    if (MC > 0 && CJ > 0)
        text = QString::number(MC) + QStringLiteral("Ｑ＋") + QString::number(CJ) + QStringLiteral("ｑ");
    else if (MC > 0)
        text = QStringLiteral("每组取前") + QString::number(MC) + QStringLiteral("名");
    else if (CJ != 0)
        text = QStringLiteral("按成绩取") + QString::number(CJ) + QStringLiteral("名");
    else
        return {};
    // Names the round being qualified for. Other values, among them the -1 for no later round, add
    // nothing.
    switch (nextRoundID) {
    case 2: return text + QStringLiteral(" 次");
    case 4: return text + QStringLiteral(" 复");
    case 6: return text + QStringLiteral(" 决");
    default: return text;
    }
}

QList<double> scheduleColumnWidths(const QString &paper, const QList<ScheduledRound> &rounds)
{
    constexpr double points = 12;
    QList<double> widths = paper == QLatin1String("A4") ? QList<double>{7.2, 1.65, 1.35, 1.25, 3.8, 1.25}
                                                         : QList<double>{6.7, 1.3, 1.2, 1.1, 3.5, 1.1};
    // Starts at zero and not from headings, as these tables are written without a header row.
    QList<double> needs(widths.size(), 0.0);
    for (const ScheduledRound &r : rounds) {
        const QList<MarkupCell> cells = scheduleChapterCells(r);
        for (qsizetype c = 0; c < cells.size() && c < needs.size(); ++c) {
            // A sub-event's title stands over two cells: it asks nothing of either alone.
            if (cells[c].merge != MarkupCell::Merge::None)
                continue;
            // Measured after markupData, so a bar widened to its full-width form counts at its
            // printed width.
            needs[c] = std::max(needs[c], markupLineWidth(cells[c].content.marked(), points));
        }
    }
    fitWidthsToNeeds(widths, needs);
    return widths;
}

bool WriteScheduleChapter(MarkupWriter &out, DataAccess &da, const QString &paper, const MarkupAttrs &tableOpen,
                          bool subGroupTimesLine, QString *error, ScheduledRoundsRead *shared)
{
    QString why;
    ScheduledRoundsRead own;
    // Without a shared read the local one is used; it lives to the end of the function, and so
    // does the list behind the pointer.
    const QList<ScheduledRound> *rounds = (shared ? shared : &own)->rounds(da, &why);
    if (!rounds)
        return failWith(error, QStringLiteral("日程读取失败：") + why);
    // Nothing scheduled is a success, and no empty chapter is begun.
    if (rounds->isEmpty())
        return true;
    const QList<double> widths = scheduleColumnWidths(paper, *rounds);
    out.beginChapter(QStringLiteral("竞赛日程表"));
    // i moves only in the inner loop, which always takes at least the head row itself, so each
    // pass makes progress.
    for (qsizetype i = 0; i < rounds->size();) {
        const ScheduledRound &head = rounds->at(i);
        // Written only when gcID changes. Rounds of unit 1 in 径赛, 径赛 and 田赛, then unit 2 in 径赛,
        // give two unit headings but three tables.
        if (i == 0 || rounds->at(i - 1).gcID != head.gcID)
            out.paragraph(head.gameCell, QStringLiteral("RCunit"));
        out.paragraph(head.kind, QStringLiteral("RCtf"));
        out.begin(QStringLiteral("tt"), tableOpen);
        out.columnWidths(widths);
        out.alignments(QStringLiteral("-|+|+|+|+|+"));
        for (; i < rounds->size() && rounds->at(i).gcID == head.gcID && rounds->at(i).kind == head.kind; ++i) {
            const ScheduledRound &r = rounds->at(i);
            out.row(scheduleChapterCells(r), {{QStringLiteral("LH"), QStringLiteral(".8")}, {QStringLiteral("FZ"), QStringLiteral("12")}});
            // The times row belongs to the round just above it and is left out when that round has
            // none.
            if (subGroupTimesLine && !r.sgbTimes.isEmpty())
                out.row(subGroupTimesCells(r.sgbTimes), {{QStringLiteral("FZ"), QStringLiteral("9")}});
        }
        out.end();
    }
    out.end();
    return true;
}

QList<MarkupCell> subGroupTimesCells(const QString &sgbTimes)
{
    QString times = sgbTimes;
    // As data, a bar would be printed in its full-width form. A tab passes both markupData and the
    // XML escaping, so "9:00|9:10" stays one text with a gap.
    times.replace(QLatin1Char('|'), QLatin1Char('\t'));
    MarkupCell first = MarkupCell::mergeRight(times);
    first.note = true;
    QList<MarkupCell> cells{first};
    // Five joins after the first cell make six, the same number as in the rows around it.
    for (int i = 0; i < 5; ++i)
        cells << MarkupCell::joinLeft();
    return cells;
}

bool SubGroupTimesLine(DataAccess &da)
{
    // Only the exact text "1" switches the line on.
    return SettingsRows(da).read(subGroupTimesLineKey(), QStringLiteral("0")) == QLatin1String("1");
}

bool SetSubGroupTimesLine(DataAccess &da, bool on)
{
    return SettingsRows(da).write(subGroupTimesLineKey(), on ? QStringLiteral("1") : QStringLiteral("0"));
}
