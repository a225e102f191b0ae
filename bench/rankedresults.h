// The ranked results of the large meet: what result entry leaves in a meet whose every heat was
// run, entered, ranked, marked and scored, and the pass that does the ranking on every round of
// the meet as result entry does it, heat by heat and then all heats together.
#pragma once
#include "largemeet.h"

#include <QRandomGenerator>
#include <QSet>

#include <functional>

class DataAccess;

namespace largemeet {

// A value written under a mask: its digits right-aligned into the mask's "#" places, zeros
// before them ("##.##", 735 → "07.35").
QString underMask(const QString &mask, qint64 value);

// ---- What the officials' terminals deliver, drawn ----
// The digits of a result as one number ("7.35" → 735).
qint64 maskDigits(const QString &result);
// The events whose heats run with a wind that decides grades and records.
bool rankedSprint(const QString &event);
// A sprint heat's wind, −1.5 … +2.9.
QString rankedWind(QRandomGenerator &random);
// Heights of a vertical jump's plan, in the digits of the mask.
QList<qint64> rankedHeights(const QString &event);
// What a terminal sends for one row: the result, its detail and a status word.
struct RankedEntry {
    QString result;
    QString Aff;
    QString remark;
};
// Attempts of a horizontal jump or a throw around the result (the result one of them, fouls
// and passes among the others); winds for the jumps.
RankedEntry rankedAttempts(QRandomGenerator &random, const QString &mask, const QString &result, bool winds);
// Marks per height of a vertical jump up to a best height drawn from the plan.
RankedEntry rankedHeightEntry(QRandomGenerator &random, const QString &mask, const QList<qint64> &plan);

// The growth step "ranked results": heat rows with winds and height plans, results with status
// words, attempts, heights and precise times (ties among them), special recruits and test
// entrants, grade standards and modes, records with their bonuses, base scores and the scoring
// settings, then every round ranked by rankWholeMeet and its heats finished ('CJ').
bool growRankedResults(GrowthContext &g, QString *error);

// The result rows of every round the pass ranks, as one view per heat and per round with
// several heats: the key of the round and its heat (100 for all heats), in the pass's order.
struct RankedView {
    int gID = 0;
    int eventID = 0;
    int roundID = 0;
    int sgID = 0;
    QString event;  // the event's name (the sprints' winds decide their grades)
};
// What a ranking pass went over.
struct RankingTally {
    int rounds = 0;
    int views = 0;     // heats, and all heats together where a round has more than one
    int rows = 0;      // rows loaded, over all views
    int written = 0;   // rows a view changed and wrote
    QList<RankedView> ranked; // the views, in the pass's order
};

// Ranks every round that has results, in the order of the timetable (so that records broken
// earlier raise the bar of later heats): each heat, then all heats together where there are
// several; each view loaded, graded, checked for records (every record a result beats is taken,
// as a test answers), ranked, put in overall order, marked for the next round, given its place
// points where overall places are given, and written through the heat store. Writes go into
// the caller's batch when one is open. False (and *error) at the first failure.
bool rankWholeMeet(DataAccess &da, RankingTally *tally, QString *error);
// The same pass over the rounds named (by gerID) only, as result entry ranks the rounds whose
// results changed; every round when only is nullopt.
bool rankMeetRounds(DataAccess &da, const std::optional<QSet<qint64>> &only, RankingTally *tally, QString *error);

// The statistics window's pass (StatsEngine, books/statsengine.h) over every group: the records
// set at the meet, then place counts and totals (with base scores) for all, men, women and mixed
// athletes, in that order, each copied as it stands, and the combined teams; in one batch.
bool statisticsPass(DataAccess &da, QString *error);

std::optional<QList<RankedView>> rankedViews(DataAccess &da, QString *error);

} // namespace largemeet
