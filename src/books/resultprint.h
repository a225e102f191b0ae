// The result announcements (成绩公告) on the print preview: every heat marked in tb_SG.PS, in PS
// order, as one table each (title, header, a row per athlete, a closing row), each followed by
// the legend of the codes its rows use, the whole repeated per copy. The paper road of one
// heat's results, from result entry's single print and from the sheets chooser.
//
// layoutResultTable reads the meet and writes on a VsPrint, so tests read the laid-out pages
// without a window; PrintResultTable lays them out on the program's preview and shows it.
#pragma once
#include "documents/gridprint.h"

#include <QDateTime>
#include <QString>

class DataAccess;
class VsPrint;
struct AppContext;

// What the announcements show around their tables besides the meet's name and the program's
// title: the session's print tag (the preview draws the tables' rules for "PrintResultTable"),
// the bib width and the time printed in the footer.
struct ResultTableHeading : PrintHeading {
    QString tag;
    int bibDigits = 0;
    QDateTime printedAt;
};

// op: 0 every row, 1 rows with a result or a remark, 2 rows with place points. Paper "A4" is
// A4, anything else B5. PaperMarginTB: the top and bottom margin in twips (its whole part).
// gcID 1..98 puts each round's order number in its unit in front of the title. CopyN: how many
// times each heat's table and legend print. A heat whose rows cannot be read, or that has none,
// prints nothing; an empty selection leaves an empty document.
void layoutResultTable(VsPrint &preview, const ResultTableHeading &heading, DataAccess &data, int op,
                       const QString &Paper, double PaperMarginTB, int gcID, int CopyN);

// The same on the program's preview with the session's tag, the meet's name and bib width from
// the context, then shows the preview.
void PrintResultTable(DataAccess &meet, const AppContext &context, int op, const QString &Paper,
                      double PaperMarginTB, int gcID, int CopyN,
                      const QDateTime &printedAt = QDateTime::currentDateTime());
