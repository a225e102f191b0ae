// The rows of the result grid of one heat (or all heats of a round) as plain fields: what
// result entry shows, ranks, marks and scores, kept beside what the meet database holds, so
// that a ranking or an edit writes only the rows it changed.
//
// A row's class says how it is ranked: 0 ordinary, 1 a special recruit ("★" at the end of the
// name, or of a team entry's team letter; only while special-recruit handling is on), 2 a test
// entrant ("◆"); plus NoResultAddend when the row has no result to rank.
#pragma once
#include "meetdb/rules/namemarks.h"
#include "results/rankkey.h"
#include "results/roundsettings.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The columns of tb_Result that result entry writes.
struct ResultColumns {
    QString result;
    int pos = 0;
    int mpos = 0;
    int pp = 0;
    QString isQq;
    double score = 0;
    double point = 0;
    QString isDJ;
    QString isJL;
    QString remark;
    QString Aff;

    bool operator==(const ResultColumns &) const = default;
};

enum RowClass : int { ClassOrdinary = 0, ClassSpecialRecruit = 1, ClassTestEntrant = 2 };
inline constexpr int NoResultAddend = 5;

struct HeatRow : ResultColumns {
    int sgID = 0;
    int LO = 0;
    qint64 athID = 0;
    QString name;   // empty for a team entry
    QString eTeam;  // a team entry's team letter
    QString tName;

    int rowClass = ClassOrdinary;
    RankKey key;
    QString hints;  // the row's own items at the head of the remark drop-down
    // The result was replaced when the row was keyed (shown in blue until reported).
    bool corrected = false;

    // What the meet database holds for the row (as read, or as last written).
    ResultColumns stored;

    // The hidden sort key of heat and lane (or order of trial).
    int heatLane() const { return sgID * 1000 + LO; }
    bool hasResult() const { return rowClass < NoResultAddend; }
    int baseClass() const { return rowClass % NoResultAddend; }
    // The places the grid shows: a place code (400000 and up) shows nothing.
    int heatPlace() const { return pos > 0 && pos < 900 ? pos : 0; }
    int overallPlace() const { return mpos > 0 && mpos < 900 ? mpos : 0; }
    int place(PlaceColumn column) const { return column == PlaceColumn::Heat ? heatPlace() : overallPlace(); }
    // The name column: the team letter for a team entry.
    QString shownName() const { return name.isEmpty() ? eTeam : name; }
    bool changed() const { return static_cast<const ResultColumns &>(*this) != stored; }
};

// Which rows a check or a scoring goes over: every row, one athlete's, or one heat's (after
// that heat's wind changed).
struct RowPick {
    enum class Kind { All, Athlete, Heat };
    Kind kind = Kind::All;
    qint64 value = 0;

    static RowPick all() { return {}; }
    static RowPick athlete(qint64 athID) { return {Kind::Athlete, athID}; }
    static RowPick heat(int sgID) { return {Kind::Heat, sgID}; }
    bool covers(const HeatRow &row) const;
};

// The class of a row by the mark at the end of its name (a team entry: of its team letter).
int rowClassOf(const QString &name, const QString &eTeam, bool specialHandling, bool hasResult);

struct ResultCorrection {
    qint64 athID = 0;
    QString before;  // the stored result
    QString after;   // the result ranked ("" when it could not be read)
    CorrectionKind kind = CorrectionKind::BestAttempt;
};

// The note on the results keying replaced or could not read (their cells are shown blue and
// bold); "" when there is none.
QString correctionReport(const QList<ResultCorrection> &corrections, const QString &mask);

class HeatSheet {
public:
    HeatSheet(const RoundSettings &round, const HeatView &view, bool specialHandling);

    const RoundSettings &round() const { return m_round; }
    const HeatView &view() const { return m_view; }
    bool specialHandling() const { return m_specialHandling; }
    bool overallPlaces() const { return m_view.overallPlaces(m_round); }
    PlaceColumn handPlaceColumn() const { return m_view.handPlaceColumn(m_round); }

    QList<HeatRow> &rows() { return m_rows; }
    const QList<HeatRow> &rows() const { return m_rows; }
    int indexOf(qint64 athID) const;
    HeatRow *row(qint64 athID);
    const HeatRow *row(qint64 athID) const;

    // The heat's wind or height plan (tb_SG.WH), as read with the rows.
    void setHeightPlan(int sgID, const QString &WH) { m_WH.insert(sgID, WH); }
    QString heightPlan(int sgID) const { return m_WH.value(sgID); }
    const QHash<int, QString> &heightPlans() const { return m_WH; }

    // Adds a row as the meet database holds it, then keys it.
    void addStoredRow(const HeatRow &row);
    // Adds a row whose stored columns the caller gives with it (a row carried over from another
    // view of the same round, still unwritten), then keys it.
    void addRow(const HeatRow &row);
    // Sets the row's class and ranking key again from its result (after a load or an edit),
    // correcting the result where its detail or the mask says so; the correction is kept
    // for the report.
    void rebuildKey(int index);

    int countOfClass(int baseClass) const;
    bool anyResult() const;

    // Results replaced or left unranked when rows were keyed, for the report; once reported
    // the caller clears them.
    const QList<ResultCorrection> &corrections() const { return m_corrections; }
    void clearCorrections() { m_corrections.clear(); }

    // The current order of the rows (what the grid is sorted by).
    SortOrder order() const { return m_order; }
    void setOrder(SortOrder order) { m_order = order; }

    // Ties the operator saw and let stand: not reported again until the next ranking.
    const QSet<qint64> &acknowledgedTies() const { return m_acknowledged; }
    void acknowledgeTie(qint64 athID) { m_acknowledged.insert(athID); }
    // Ties reported to the operator (their place cells red until let stand or ranked again).
    const QSet<qint64> &reportedTies() const { return m_reported; }
    void reportTie(qint64 athID) { m_reported.insert(athID); }
    // A new ranking: every tie is new again.
    void clearAcknowledgedTies()
    {
        m_acknowledged.clear();
        m_reported.clear();
    }

    // Rows whose columns differ from what is stored.
    QList<const HeatRow *> changedRows() const;
    // After a write: what the rows hold is what is stored.
    void markStored();
    // After a failed write: the rows go back to what is stored, their keys rebuilt.
    void discardChanges();

private:
    RoundSettings m_round;
    HeatView m_view;
    bool m_specialHandling = true;
    QList<HeatRow> m_rows;
    QHash<int, QString> m_WH;
    QList<ResultCorrection> m_corrections;
    SortOrder m_order = SortOrder::HeatAndLane;
    QSet<qint64> m_acknowledged;
    QSet<qint64> m_reported;
};
