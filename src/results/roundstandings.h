// The standings of rounds already ranked, kept right when something outside result entry
// changes them (meetdb/standingschange.h): the change is first tried in a transaction that is
// undone, to see which rounds it changes; the operator is asked when a finished round would
// change, and only then is the change made, in one batch with those rounds worked out again as
// result entry's ranking and finishing leave them.
//
// Also who a round's all-heats view admits when ranked afresh in memory, which result entry
// asks before an edit of one heat may change who goes on to a next round already grouped.
#pragma once
#include "meetdb/rules/roundkey.h"
#include "meetdb/standingschange.h"
#include "results/advancement.h"
#include "results/placepoints.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;
struct HeatLayout;

// "甲组 男子100米 预赛": the group, the sex and event, the round's name (a combined total: its event
// alone); the bare numbers when the meet has no such round.
QString roundCaption(DataAccess &da, const RoundKey &round);

// The marks and points of a view in overall order, as result entry gives them to the view it
// shows: the advancement marks where the Q/q column is shown, the place points where the
// points column is (a combined total only once all its sub-events are finished: totalWaits),
// and no points at all in a view of the whole round that shows none. A sub-event round's
// points are the combined scoring's (the caller's). The note of the points, if any.
std::optional<ResultNote> giveViewMarksAndPoints(HeatSheet &sheet, const HeatLayout &layout, const PlacePointsSetup &points,
                                                 bool totalWaits, QualifierOutcome *marks = nullptr);

// What working one round out again changes.
struct RoundRestanding {
    RoundKey round;
    QString caption;
    bool finished = false; // a view worked out again is finished
    int rows = 0;          // rows whose places, marks or points change
    // A next round already grouped whose qualifiers change: its caption, and the names of those
    // who no longer go on and of those who now do.
    QString nextRound;
    QStringList qualifiersOut;
    QStringList qualifiersIn;
    // Ranked afresh even without the change, its stored places would change (places typed by
    // hand): the question says they are to be looked at again.
    bool placedOtherwise = false;
    // The next round has run (its caption): the marks stand as given, though a marking afresh
    // would send others on; the question says so.
    QString keptBy;
    // A sub-event round whose points changed: its combined total is worked out after it.
    bool subEventPoints = false;
};

// Works the rounds out again. Every view of a round that holds figures (a place, a mark, points,
// a combined total's sum), finished or not, is worked out; a view that holds none is left to
// its first ranking:
//  - Points (and Rule): the place points of each round's scoring view (its one heat, or all its
//    heats together) from the places stored; a sub-event round's points by the meet's
//    sub-event scoring (place points or place count from its places, the table from its
//    results);
//  - Scoring: the marks and points of each round's scoring view from the places stored;
//  - Ranking: places, marks and points of each view (each heat, then the round as a whole)
//    ranked afresh from the results;
//  - Totals: a combined total summed afresh from its sub-events and ranked;
//  - Reopened: each of the views given (a heat, or 100 for the round's all-heats view) ranked
//    afresh, with its marks and points.
// A sub-event round's points that change bring its combined total along (summed and ranked
// after it, whatever the kind). Only places, marks and points change (and a total's sum); the
// rest of a row stays as stored. Marks stand as given where the next round has run (keptBy
// says so when a marking afresh would differ).
// write: the rows that change are written (in the caller's batch when one is open); otherwise
// only told. The rounds that change, in the order given (combined totals last); nullopt (and
// *error) on a failure.
// tablesFolder: the program folder's DAT folder, whose standard tables score a sub-event round
// by the table; without it such a round keeps the points its results were looked up for.
std::optional<QList<RoundRestanding>> restandRounds(DataAccess &da, const QList<RoundKey> &rounds,
                                                    StandingsChange::Kind kind, bool write, QString *error = nullptr,
                                                    const QList<std::pair<RoundKey, int>> &views = {},
                                                    const QString &tablesFolder = QString());

// The rounds a change touches: the change's own rounds when it names them; Points, Rule and
// Scoring, every round of its groups (every group when none); Ranking, those its athletes have
// rows in; Totals, the totals of its combined events; Reopened, the rounds of its views; Tables,
// its rounds alone (none: none). In the order of the timetable.
std::optional<QList<RoundKey>> roundsOfChange(DataAccess &da, const StandingsChange &change, QString *error = nullptr);

// The question before a change alters finished rounds: the action, how many finished rounds
// change and which, the qualifiers of next rounds already grouped that change, and the rounds
// whose places differ from a ranking afresh already; "" when no finished round changes.
QString standingsQuestion(const QString &action, const QList<RoundRestanding> &changes);

// A Tables change's sub-event rounds (those among change.rounds) scored again from their points
// tables as result entry scores them: every row's points looked up in the table the round opens
// now (standard tables in change.tablesFolder), or, where it opens none (a custom table of four
// rows or fewer, no standard table), each view that holds points or stands finished scored by
// place count. Only points change, written in the caller's batch; nothing changes unless the
// meet scores its sub-events by table. The rounds that changed are told (in order) when told
// is given.
bool scoreSubEventsByTables(DataAccess &da, const StandingsChange &change, QList<RoundRestanding> *told,
                            QString *error = nullptr);

// The combined totals' scoring places (their CJ) of groups (every group when empty) set to what
// their admission rules give, as the rounds window gives them; in the caller's batch.
bool followAdmissionRules(DataAccess &da, const QSet<int> &groups, QString *error = nullptr);

// The changer the program binds in (StandingsChanger): tries the change, asks (Yes/No, No the
// default) when a finished round would change, then makes it with the rounds worked out again,
// all in one batch. Declined and Failed leave the meet as it was. Reopened views are worked out
// in the caller's batch without a question.
StandingsChangeOutcome changeStandings(DataAccess &da, const StandingsChange &change, QString *error = nullptr);

// Who the round's all-heats view admits when ranked afresh (every heat's places, then the
// overall order), with each set of rows standing in for the stored rows of their athletes, the
// round read once: per set, the qualifiers' names by id. nullopt (and *error) when the round
// cannot be read.
std::optional<QList<QHash<qint64, QString>>> freshQualifiers(DataAccess &da, const RoundSettings &round, bool specialHandling,
                                                             const QList<QList<HeatRow>> &rowSets, QString *error = nullptr);
// The name a message gives a row: the athlete's, or a team entry's unit and team letter.
QString standingsName(const HeatRow &row);
// Who marks take out of and bring into a next round already grouped (drawn: its athletes):
// those of the next round no longer marked, and those marked who are not in it, by name (names,
// else the marks' own); nothing when the next round is not grouped.
struct QualifierShift {
    QStringList out;
    QStringList in;
    bool any() const { return !out.isEmpty() || !in.isEmpty(); }
};
QualifierShift qualifierShift(const QHash<qint64, QString> &marked, const QList<qint64> &drawn,
                              const QHash<qint64, QString> &names);
// The question before an edit changes who goes on to a next round already grouped: the next
// round's caption, who of it no longer goes on and who now does.
QString qualifierChangeQuestion(const QString &nextRound, const QStringList &out, const QStringList &in);
