// Combined events: each sub-event result earns combined-event points (tb_Result.point) from a
// points table, from the place points, or by place count; the points of an athlete's sub-event
// rounds, each times its weight, make the total that the combined event's round 9 ranks. The
// meet keeps its choice of scoring in the settings row QNF.
//
// A sub-event round is stored on the sub-event's own eventID (1000 + subevID) with the combined
// event's number (10 … 48) as its roundID; the total is round 9 of the combined event itself.
#pragma once
#include "results/heatsheet.h"
#include "results/placepoints.h"
#include "setup/scoringtablestore.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class DataAccess;

// The sub-event scoring ("子项目记分") and the team points of a total ("全能项目名次得分").
enum class SubEventMode { Table = 0, PlacePoints = 1, PlaceCount = 2 };

// The settings row QNF, "mode,df".
struct QnfOptions {
    SubEventMode mode = SubEventMode::Table;
    int df = 0;  // 0 place points like any final, 1 the total itself ("借用成绩")

    bool operator==(const QnfOptions &) const = default;
    // Anything that is not one of the modes reads as 0.
    static QnfOptions fromText(const QString &vval);
    QString text() const;
};

// The row as result entry reads it when it opens: a missing row, or more than one, is replaced
// by one row "0,0" (in one transaction). Two queries at most, then the repair.
std::optional<QnfOptions> readQnf(DataAccess &da, QString *error = nullptr);
bool writeQnf(DataAccess &da, const QnfOptions &options, QString *error = nullptr);

// The combined event a sub-event round belongs to (its evID) and the sub-event (subevID).
struct SubEventOf {
    int combinedEvID = 0;
    int subevID = 0;
};
SubEventOf subEventOf(const RoundKey &subEventRound);

// The points of a sub-event result from a table: the result's digits without "." and ":" as
// one number; no result (empty, "NM", all zeros) scores 0 without a look-up.
double tablePoints(const QList<ScoringRow> &table, const HeatRow &row, bool smallerWins);
// Writes the table points of the picked rows into point.
void LookupScoreTable(HeatSheet &sheet, const QList<ScoringRow> &table, RowPick pick);
// Place count: with N ordinary entrants (with or without a result; no test entrant, and no
// special recruit while they are ranked apart), place p scores N − p + 1.
void ScoreByPlaceCount(HeatSheet &sheet);

// The scoring of the sub-event round shown, with the table it opened. The mode falls back to
// place count for the rest of the round when no usable table can be had.
class SubEventScoring {
public:
    SubEventScoring(DataAccess &da, const ScoringTableStore &tables, SubEventMode mode);

    SubEventMode mode() const { return m_mode; }
    void setMode(SubEventMode mode) { m_mode = mode; }
    bool tableOpen() const { return m_open; }
    const QList<ScoringRow> &table() const { return m_table; }

    // Sets the table mode and opens the table of the sub-event round: its custom table when it
    // has more than four rows, else the standard table (electronic timing, else hand timing).
    // The note to show when it falls back to place count. One query, then the table.
    std::optional<ResultNote> OpenScoreTable(const RoundKey &subEventRound);
    void closeTable();

    // Scores the picked rows (place points and place count always score every row) by the
    // current mode; opens the table first when it is not open. A note to show: a fall-back,
    // or place points refused.
    std::optional<ResultNote> ScoreSubEvent(HeatSheet &sheet, RowPick pick, const PlacePointsSetup &points);

private:
    DataAccess &m_da;
    ScoringTableStore m_tables;
    SubEventMode m_mode = SubEventMode::Table;
    bool m_open = false;
    QList<ScoringRow> m_table;
};

// The custom table is used only with more than this many rows.
inline constexpr int MinCustomTableRows = 5;

// The total of a combined event: round 9, one row per athlete entered in its sub-event rounds
// of the group.
class CombinedTotalStore {
public:
    explicit CombinedTotalStore(DataAccess &da);

    // Makes round 9 hold one row per athlete of the group in the combined event's sub-event
    // rounds (for a men's or women's event, athletes of that sex), in athlete order (heat 1,
    // order 1, 2, …): athletes no longer entered are removed and new ones added, the others
    // keep their rows (remarks, hand places). With onlyWhenEmpty, a round that has rows is
    // left alone. One transaction; each row written at most once.
    bool rebuild(const RoundKey &total, bool onlyWhenEmpty, QString *error = nullptr);
    // Each athlete's total: Σ over his sub-event rows of point × the sub-event's weight.
    std::optional<QHash<qint64, double>> totals(const RoundKey &total, QString *error = nullptr);
    // The total round as result entry lists it: rebuilt first when it has no rows or is shown
    // in the unfinished list, then read, each row's result its total.
    std::optional<HeatSheet> load(const RoundSettings &round, const HeatView &view, bool specialHandling,
                                  QString *error = nullptr);

private:
    DataAccess &m_da;
};

// The totals into the rows' results ("0.00"), each row keyed again.
void applyCombinedTotals(HeatSheet &sheet, const QHash<qint64, double> &totals);
