/*
 * Writes a table sheet as markup: writeSheetHead opens the document and states the columns, then
 * writeSheetRow adds one L element per data row. The head has to come first, and cells must follow
 * its column order, as their number is not checked here. Neither function ends the document.
 */
#include "books/sheetmarkup.h"

#include "documents/markupwriter.h"

#include <QStringList>

void writeSheetHead(MarkupWriter &out, const QString &meetName, const QString &title, const QList<SheetColumn> &columns,
                    const QString &orientation)
{
    out.beginDocument({{QStringLiteral("pT"), QStringLiteral("A4")},
                       {QStringLiteral("pM"), QStringLiteral("2,2,2.5,2,1.2,1.2")},
                       {QStringLiteral("or"), orientation}});
    out.element(QStringLiteral("hf"), {}, MarkText(meetName).marked());
    if (!title.isEmpty())
        out.element(QStringLiteral("M"), {}, MarkText(title).marked());
    QStringList widths, types, headings;
    // The lists grow together, so one position means one column in all three: a text then a number
    // column give "s|d".
    for (const SheetColumn &c : columns) {
        widths << c.width;
        types << (c.number ? QStringLiteral("d") : QStringLiteral("s"));
        headings << MarkText(c.heading).marked();
    }
    out.element(QStringLiteral("w"), {}, widths.join(QLatin1Char('|')));
    out.element(QStringLiteral("t"), {}, types.join(QLatin1Char('|')));
    out.element(QStringLiteral("H"), {}, headings.join(QLatin1Char('|')));
}

void writeSheetRow(MarkupWriter &out, const QStringList &cells)
{
    QList<MarkupCell> row;
    row.reserve(cells.size());
    for (const QString &cell : cells)
        row.append(MarkupCell(cell));
    out.element(QStringLiteral("L"), {}, markupRow(row));
}
