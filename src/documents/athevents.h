// The event list of every athlete (tb_Ath.events): the events an athlete is entered in, joined
// by "、", as the team rosters of the order book and the publishing upload show them. A team's
// placeholder athlete (athID below 0) carries the team events of its team and sex.
//
// The list is built once per use of those windows: the first build after the window opens
// rebuilds every athlete's list, later builds leave it, and the window's closing clears the mark
// so that its next use rebuilds it again.
//
//     BuildAthEvents(ctx, da, true);   // the roster chapter, the upload
//     BuildAthEvents(ctx, da, false);  // the window closes
#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class DataAccess;
class Recordset;
struct AppContext;

// One entry as the list names it: the event without a trailing "A", then the entry's team letter
// (eTeam); in a mixed event (sex 混合) "双打" reads "混双", and any other event of a real athlete
// (athID above 0) gets "混" in front.
QString athEventName(const QString &event, const QString &sex, const QString &eTeam, qint64 athID);

// With force, rebuilds every athlete's list unless ctx.AthEventsBuilt says it was rebuilt since
// the mark was last cleared, then sets the mark; an athlete without entries gets "". The lists
// are stored whole in one batch (also beyond the column's nominal 120 characters). Without
// force, only clears the mark. False (the lists as they were, the mark clear) when the entries
// cannot be read or the lists cannot be stored, with why in *error.
bool BuildAthEvents(AppContext &ctx, DataAccess &da, bool force, QString *error = nullptr);

// The rebuild for a reader that reads every athlete's stored list anyway (the team rosters): the
// lists to show and to store in that one pass over the athletes, instead of a pass of its own.
//
//     AthEventLists lists;
//     lists.begin(ctx, da, &error);                      // the entries' lists, when due
//     ... for each athlete row: events = lists.list(athID, storedEvents);
//     lists.finish(ctx, da, &error);                     // the changed ones stored, marked built
class AthEventLists {
public:
    // With a rebuild due (ctx.AthEventsBuilt clear) reads the entries' lists; false with why when
    // they cannot be read.
    bool begin(AppContext &ctx, DataAccess &da, QString *error);
    bool rebuilding() const { return m_rebuilding; }
    // The list of an athlete whose stored list is stored (a null text for Null): while
    // rebuilding the entries' list ("" without entries), noted for storing when it differs;
    // otherwise the stored one.
    QString list(qint64 athID, const QString &stored);
    // Stores the noted lists in one batch and sets the mark; false (nothing stored, the mark
    // clear) with why when they cannot be stored.
    bool finish(AppContext &ctx, DataAccess &da, QString *error);

private:
    bool m_rebuilding = false;
    QList<std::pair<qint64, QString>> m_fromEntries; // by athID
    QList<std::pair<qint64, QString>> m_changed;
};

// The athletes of a recordset (athID, events) whose stored list is not the one their entries give
// (names: each athlete's event names in order; an athlete without entries gets ""), with that list.
QList<std::pair<qint64, QString>> changedAthEventLists(Recordset &athletes, const QHash<qint64, QStringList> &names);
// Stores the lists, one statement each (in the caller's batch); false at the first that fails.
bool storeAthEventLists(DataAccess &da, const QList<std::pair<qint64, QString>> &lists);
