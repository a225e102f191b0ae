// The records broken at the open meet, carried into the standing records of the next meet's
// database at close-out. The list is read from the record statistics (tb_recordTJ, rebuilt
// from the results first) into a grid model that no window shows; the best new mark of each
// record and event is ticked, and the ticked rows are what the preparation of the next meet
// writes. The short name of the meet goes with every new record, so it is asked for whenever
// the list has a row.
#pragma once
#include <QString>

class DataAccess;
class GridModel;

// Columns of the list (row 0 is the heading).
enum MeetRecordColumn {
    RecordNameCol = 0, // tb_record.Name
    RecordGroupCol,    // group name of the athlete's team
    RecordEventCol,    // sex and event
    RecordRoundCol,    // round name; empty for a combined-event total
    RecordHeatCol,     // sgID; empty for a combined-event total
    RecordAthleteCol,  // athlete name (empty for a team entry)
    RecordTeamCol,     // team name
    RecordOldMarkCol,  // the mark that stood
    RecordNewMarkCol,  // the new mark
    RecordTickCol,     // GridCheck::Checked / Unchecked
    RecordReIdCol,     // hidden: reID
    RecordEvIdCol,     // hidden: evID
    RecordMonthCol,    // hidden: month of the round's day, "25年05月"
    MeetRecordColumns
};

// Sets the list up (heading, look, hidden columns) and fills it with the records of the meet
// in record, event and time order. The event's reversed-ranking flag (tb_evID.bm) is the row
// data. Gives the number of record rows (0 as well when the statistics cannot be read; the
// reason is then in da.lastError()).
int ListMeetRecords(DataAccess &da, GridModel &list);

// Ticks the best new mark of every record and event and clears the others; among equal marks
// the earliest row keeps the tick.
void MarkRecordGroups(GridModel &list);

// Whether a new mark beats the best so far, compared as texts (results of one event are held
// at their format's width): the smaller text wins in a track event without the reversed flag
// and in a field event with it (combined events, 410 and above, never); else the larger.
bool newRecordMarkBetter(int evID, bool reversed, const QString &mark, const QString &best);

// The edit of the tick column: a row ticked clears the ticks of the rows above and below it
// with the same record and event. Other columns and the heading cannot be edited: false.
bool setMeetRecordTick(GridModel &list, int row, bool ticked);

// Writes the ticked rows into the standing records of the database da is on: the mark, the
// venue, the athlete (or, for a team entry, the team) without a final ★ or ◆, the short name
// of the meet and the month. Level, code, bonus and tmp_JL stay. A row without a standing
// record is passed over. False when a statement failed (counted in RunSqlNu).
bool SaveNewRecords(DataAccess &da, const GridModel &list, const QString &venue, const QString &shortName);

// The short name of the meet: required while records exist, at most 18 code-page-936 bytes
// (9 Chinese characters).
enum class ShortNameFault { None, Empty, TooLong };
ShortNameFault shortNameFault(const QString &shortName);
// Trims the short name in place and says in a box what is wrong with it; frameCaption names
// the meet it belongs to ("本届运动会" or "上届运动会"). True when it can be used.
bool CheckShortName(QString &shortName, const QString &frameCaption);
