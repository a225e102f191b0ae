// The team rosters of the order book (代表队名单): for every unit of a main group its heading,
// its staff, and per row (its own and its rows in the sub-groups) and sex its team events and a
// table of its athletes, in one of five layouts the operator chooses:
//
//     0 号码＋姓名＋项目   two athletes to a line: bib | name | events
//     1 姓名＋项目         two athletes to a line: name | events
//     2 号码＋姓名         five or six pairs bib | name to a line
//     3 姓名               eight names to a line
//     4 照片+号码/姓名+项目 4 to 6 athletes to a line: photo, bib and name, ID number, events
//
// The order book keeps the choice as the chapter's layout code, 32 + 10 × layout + 1 for the
// small type ("省纸(小字)"); an older meet may still hold the bare layout number (0..3).
#pragma once
#include "documents/markupwriter.h"

#include <QList>
#include <QString>

class DataAccess;
struct AppContext;

// How the chapter's tables are laid out for a code, a paper and the meet's bibs.
struct RosterStyle {
    int layout = 0;         // the layout written: 0 and 2 become 1 and 3 in a meet without bibs
    bool smallType = false;
    int bibDigits = 0;      // digits of the bib cells; 0: no bib is printed
    QList<double> widths;   // cm, one per column
    QString alignments;     // "-" or "^" per column, joined by "|"
    int nameLimit = 0;      // half-width units a name (with its bib in layout 4) takes before it shrinks
    int secondLimit = 0;    // the same for the events (layouts 0, 1, 4) and the ID numbers (4)

    int columns() const { return int(widths.size()); }
};
// The style of a layout code on a paper ("A4" the wide columns, any other the narrow ones), with
// the bib digits of the meet (0: none; others outside 3..6 take the nearest of them) and the
// photos to a line of layout 4 (6, 5 or 4; any other 6).
RosterStyle rosterStyle(int code, const QString &paper, int bibDigits, int photosPerLine);

// The meet's setting of the photo layout: 6, 5 or 4 photos to a line, 6 when it was never set.
int RosterPhotosPerLine(DataAccess &da);
// Stores it; false for another number or when it cannot be stored.
bool setRosterPhotosPerLine(DataAccess &da, int perLine);

// Writes the chapter into an open document: the athletes' event lists are brought up to date
// first (BuildAthEvents), then every unit in team id order, each table opened with tableOpen's
// attributes. Writes nothing when the meet has no athlete at all. False (and nothing written)
// when the event lists cannot be built or the meet cannot be read, with why in *error.
bool WriteRosterChapter(MarkupWriter &out, DataAccess &da, AppContext &ctx, const QString &paper, int code,
                        const MarkupAttrs &tableOpen, QString *error = nullptr);
