// The order book's chapter of heats and lanes (竞赛分组表): per half-day unit and kind of event,
// every scheduled round in timetable order with its header line (number, group, sex, event,
// round, entrants, heats, advancement, start time) and its heats, eight lanes or trial orders
// to a line, in rows of lanes, bibs, names and units as the operator chose them.
//
//     WriteHeatChapter(out, da, "A4", 32 + 8 + 4, {{"br", "0"}}, SubGroupTimesLine(da), 4);
#pragma once
#include "documents/markupwriter.h"

#include <QString>

class DataAccess;
class ScheduledRoundsRead;

// The chapter's layout code: 32 plus the options chosen.
enum HeatChapterOption {
    HeatBibRow = 16,     // a row of bib numbers
    HeatNameRow = 8,     // a row of names (always printed when there is no bib row)
    HeatTeamRow = 4,     // a row of units
    HeatSmallType = 2,   // lower rows in smaller type
    HeatSaveLaneRows = 1, // 省纸(道序行): no lane row per heat; a track round of at most eight
                         // lanes gets one lane header over all its heats
};

// Writes the chapter into an open document. paper "A4", "B5" or "16K" sets the widths;
// tableOpen the attributes of every table's start tag; subGroupTimesLine prints a round's
// sub-group start times under its header; bibDigits the digits of the bib numbers (0: the meet
// prints none). Writes nothing when no heat holds anybody. False
// (and nothing written) when the meet cannot be read, with why in *error.
// The rounds come from shared when given, else are read for this chapter alone.
bool WriteHeatChapter(MarkupWriter &out, DataAccess &da, const QString &paper, int code, const MarkupAttrs &tableOpen,
                      bool subGroupTimesLine, int bibDigits, QString *error = nullptr, ScheduledRoundsRead *shared = nullptr);
