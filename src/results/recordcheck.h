// Records a result may break: the standing records of the event that apply to the group, each
// with the result to beat, raised by the records already broken earlier in the meet (a record
// broken in an earlier heat has to be beaten again by its new value), and the check that
// offers a result every record it beats, the lowest in the list first.
//
// The record codes are set on the sheet in memory (isJL); the heat store writes the rows that
// changed.
#pragma once
#include "results/heatsheet.h"

#include <QHash>
#include <QList>
#include <QVariant>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class DataAccess;

struct RecordBar {
    int reID = 0;
    QString result;      // the result to beat
    QString code;        // tb_record.code, what isJL holds
    QString name;
    bool countsMeet = true; // jsRef 1 (or none): results of this meet raise the bar
};

// The heat's place in the meet's time: unit × 10000 + order of the round in its unit × 100 +
// heat (0 for all heats together).
qint64 heatStamp(int gcID, int timeID, int sgID);

// The records of the event (evID = eventID mod 1000) that apply to the group, in reID order,
// each with its bar raised by the marked results of this event in heats held before the heat
// (sgID; 0 for all heats of the round), in any group the record applies to. The round's unit
// and order are read from tb_ER (for a combined total: its round 9). At most three queries.
std::optional<QList<RecordBar>> LoadRecords(DataAccess &da, const RoundSettings &round, int sgID,
                                            QString *error = nullptr);

// The records of every group and event with the meet's results that can raise them, read once
// for a pass that ranks many heats in a row: the bars of a heat are worked out in memory as
// LoadRecords finds them in the meet database, and the book follows the rows the pass stores,
// so that a record broken in one heat raises the bar of the heats after it. Four queries
// whatever the size of the meet.
class RecordBook {
public:
    static std::optional<RecordBook> read(DataAccess &da, QString *error = nullptr);

    // The records of the round's group and event with their bars for the heat (sgID; 0 for
    // all heats of the round), as LoadRecords gives them.
    QList<RecordBar> bars(const RoundSettings &round, int sgID) const;
    // The rows of a round as the meet database now holds them: a changed row (one the sheet
    // writes) with its own result and record code, any other as the book first read it.
    void noteStored(const RoundKey &round, const QList<HeatRow> &rows);

private:
    struct Marked {
        int gID = 0;
        int roundID = 0;
        qint64 athID = 0;
        qint64 stamp = 0;     // heatStamp of the row's heat
        QString result;
        QVariant isJL;        // invalid for Null, which no code matches
        QString firstResult;  // as first read
        QVariant firstIsJL;
    };
    QHash<QPair<int, int>, QList<RecordBar>> m_records;   // (gID, evID) → records, reID order
    QHash<int, QList<QPair<int, int>>> m_groupsOfRecord;  // reID → (gID, reID) of tb_GR
    QHash<qint64, qint64> m_roundStamps;                  // gerID → heatStamp of heat 0
    QHash<int, QList<Marked>> m_results;                  // eventID → rows in a heat of tb_SG
};

// The earlier records a marked result raises, as LoadRecords applies them: for a result
// marked with record j's code, records j, j − 1, … 0 that count this meet's results and apply
// to the result's group take it when it is better.
struct EarlierRecordResult {
    QString result;
    QString code;
    int gID = 0;
};
void raiseRecordBars(QList<RecordBar> &records, const QList<EarlierRecordResult> &earlier,
                     const QList<QPair<int, int>> &groupRecords, const RoundSettings &round);

// The drop-down of the record column: "\t 取消破纪录" then "|<code>\t <name>" per record.
QString recordDropDown(const QList<RecordBar> &records);
// The record lines of the viewer list: "--纪录--", then "<result>  <name>(<code>)".
QStringList recordViewerLines(const QList<RecordBar> &records);

// The records a row's result beats (strictly better; a combined total by its number), the last
// in the list first, as indexes into records. None for a test entrant or a row without result.
QList<int> recordCandidates(const QList<RecordBar> &records, const HeatRow &row, const RoundSettings &round);

// The question asked for each candidate.
QString recordQuestion(const RecordBar &record);

// Asked per candidate, in order; true takes the record.
using RecordConfirm = std::function<bool(const HeatRow &row, const RecordBar &record)>;

// A row whose stored record code is one its result still beats: asked again where a result is
// entered, kept where a list is only shown or switched (the operator answered when it was entered).
enum class StoredRecords { AskAgain, Keep };

// Checks the picked rows: a test entrant loses any record code; a row with a result gets the
// code of the first candidate confirmed, or none. Rows without result keep theirs. Nothing
// happens without records. Returns the athletes whose code changed.
//
// With the wind rule (the events whose grades the wind decides), a row of a heat whose wind is
// above 2.0 m/s is offered no record and keeps none: the athletes who would have been offered
// one are added to *windVoided, for the note the operator gets in place of the question.
QList<qint64> CheckRecord(HeatSheet &sheet, const QList<RecordBar> &records, RowPick pick,
                          const RecordConfirm &confirm, bool windRule = false, QList<qint64> *windVoided = nullptr,
                          StoredRecords stored = StoredRecords::AskAgain);
// The note in place of the record question: the heats' winds and the athletes whose results
// would have beaten a record.
QString recordWindNote(const HeatSheet &sheet, const QList<qint64> &windVoided);
