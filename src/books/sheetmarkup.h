// The head of the books' Excel tables (results, heats): an A4 landscape sheet with the meet's
// name in the page header, an optional title line, then the widths, types and headings of the
// columns the table has.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class MarkupWriter;

struct SheetColumn {
    QString heading;
    QString width; // centimetres, as the sheet states them
    bool number = false; // "d": a cell that reads as a number is stored as one
};

// orientation: "0" landscape, "1" upright.
void writeSheetHead(MarkupWriter &out, const QString &meetName, const QString &title, const QList<SheetColumn> &columns,
                    const QString &orientation = QStringLiteral("0"));
// One data row; the cells are data (they never act as marks).
void writeSheetRow(MarkupWriter &out, const QStringList &cells);
