// The entry grid as text, for golden files and readable failures: one line per event column
// (header, team letter, sort key, outside the per-athlete limit), then one line per row: kind,
// label, number, name, the four athlete fields, and every event cell: "#" shaded, else its
// event data "geID↑eaLRS↑mltperson"; a cell's text follows "=". Colours are not shown: the
// open or shaded state is.
#pragma once
#include "entries/signgrid.h"
#include "platform/gridmodel.h"

#include <QStringList>

inline QString signDumpText(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("/"));
}

inline QString signGridDump(GridModel &grid)
{
    SignGrid g(grid);
    QStringList lines;
    for (int c = g.firstEventCol(); c <= g.lastEventCol(); ++c) {
        const SignColumn column = g.column(c);
        QString line = QStringLiteral("col %1 \"%2\"").arg(c).arg(signDumpText(grid.text(0, c)));
        if (!g.teamLetter(c).isEmpty())
            line += QStringLiteral(" letter ") + g.teamLetter(c);
        line += QStringLiteral(" sev %1").arg(column.sevID);
        if (column.outsideLimit)
            line += QStringLiteral(" outside");
        lines << line;
    }
    lines << QStringLiteral("col %1 \"%2\" remark").arg(g.remarkCol()).arg(grid.text(0, g.remarkCol()));
    for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
        static const char *kinds[] = {"header", "team", "athlete", "new"};
        QStringList fields;
        for (int c = SignCol::Birth; c <= SignCol::Special; ++c)
            fields << grid.text(r, c);
        QStringList cells;
        for (int c = g.firstEventCol(); c <= g.lastEventCol(); ++c) {
            QString cell = g.isOpen(r, c) ? grid.cellData(r, c).toString() : QStringLiteral("#");
            if (!grid.text(r, c).isEmpty())
                cell += QLatin1Char('=') + grid.text(r, c);
            cells << cell;
        }
        lines << QStringLiteral("row %1 %2 \"%3\" \"%4\" \"%5\" [%6]: %7")
                     .arg(r)
                     .arg(QLatin1String(kinds[int(g.rowKind(r))]))
                     .arg(signDumpText(g.blockLabel(r)), grid.text(r, SignCol::Number), grid.text(r, SignCol::Name),
                          fields.join(QLatin1Char('|')), cells.join(QStringLiteral(" | ")));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
