// The grid printout and the start list of the following round: the two printing members of
// the meet session that lay out a table on the print preview and show it.
//
// The layout functions take plain data and write on a VsPrint, so tests read the pages without
// a window; PrintC1FlexGrid and PrintNextRoundList take what they need from the session
// (MeetDb.C1Flex, MeetDb.Tag, the meet name, the program title) and show the program's preview.
#pragma once
#include <QList>
#include <QString>

class GridModel;
class MeetDb;
class PrintDoc;
class VsPrint;
struct AppContext;

// What every printout shows around its pages.
struct PrintHeading {
    QString meetName;  // left of the running header
    QString softTitle; // left of the running footer
};

// One athlete of the following round's start list.
struct NextRoundEntry {
    int heat = 0;
    QString lane;   // lane or order
    QString bib;
    QString name;
    QString team;
    QString result; // the result that qualified
};

// The start list as the text some callers hold: entries joined by "↑", each six fields joined
// by "|" (heat, lane or order, bib, name, team, result). A field that itself holds "|" cannot be
// told apart in this form; callers that have the rows pass them as NextRoundEntry instead.
QList<NextRoundEntry> parseNextRoundList(const QString &st);

// The time line of a start list: the competition unit, two blanks and the start time,
// trimmed; "未安排" when there is neither.
QString nextRoundTimeText(const QString &gameCell, const QString &bsTime);

// Paper code of a paper text: "A4" (also "A4 纸", "A4纸") is A4, anything else B5.
int printPaperFromText(const QString &paper);

// The title row of a printed table (start lists, result announcements): one cell across all
// columns, 14 pt bold, left-aligned, of a fixed height.
void printTableTitleRow(PrintDoc &vp, int row, double height, int cols, const QString &title);

// The column widths of a grid printout: a hidden column or one 50 twips wide or less is 0.
QList<int> gridPrintWidths(const GridModel &grid);

void layoutC1FlexGrid(VsPrint &preview, GridModel &grid, const PrintHeading &heading, const QString &tag,
                      const QString &pdName, const QString &pdName_TR, const QString &Paper, long MarginTopBottom,
                      const QString &tBefore);
void layoutNextRoundList(VsPrint &preview, const PrintHeading &heading, const QString &GER,
                         const QList<NextRoundEntry> &St, const QString &gbTime, const QString &Paper,
                         double PaperMarginTB);

// Prints MeetDb.C1Flex (nothing without one); the preview's Tag becomes MeetDb.Tag after the body.
void PrintC1FlexGrid(MeetDb &db, const AppContext &context, const QString &pdName, const QString &pdName_TR,
                     const QString &Paper, long MarginTopBottom, const QString &tBefore);
void PrintNextRoundList(const AppContext &context, const QString &GER, const QList<NextRoundEntry> &St,
                        const QString &gbTime, const QString &Paper, double PaperMarginTB);
