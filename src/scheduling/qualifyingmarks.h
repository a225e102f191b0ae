// The qualifying marks (tb_Event.RQ) of the field events that open with a qualification
// round: the result an athlete must reach there to go on to the final, kept in the event's
// result mask. Result entry reads the mark as the standard of that round. Read and stored
// here; the qualifying-marks window (frmQu) only shows and edits them.
#pragma once
#include "meetdb/standingschange.h"
#include <QList>
#include <QString>
#include <optional>

class DataAccess;

// One field event of one group with a first round, as the window lists it.
struct QualifyingMark {
    QString gName;
    QString sex;    // the event's sex word ("男子")
    QString event;
    QString remark; // the catalogue's remark of the event
    QString RQ;     // the mark in the event's mask, or empty
    QString RF;     // the event's result mask
    int gID = 0;
    int eventID = 0;

    // The key a grid row carries: gID × 10000 + eventID.
    int key() const { return gID * 10000 + eventID; }
};

// A mark to store under an event's key.
struct StoredMark {
    int key = 0;
    QString RQ;
};

namespace QualifyingMarks {

// Every field event of every group that has a first round (roundID 0), by group and event;
// nullopt when the meet cannot be read (the reason is in da.lastError()).
std::optional<QList<QualifyingMark>> load(DataAccess &da);

// The event as listed: its name, with the catalogue's remark in parentheses when it has one.
QString eventCaption(const QString &event, const QString &remark);

// A typed mark as it is kept: under a mask, places left blank become "0" and a mark of zeros
// only is no mark (""); without a mask the text without its outer blanks.
QString typedMark(const QString &mask, const QString &typed);

// Stores every mark, empty ones included, in one transaction: on a failure no event has
// changed and *error says why. Nothing is written for no marks.
bool store(DataAccess &da, const QList<StoredMark> &marks, QString *error);
// The store as a change of the standings: a first round's standard decides who is marked Q, so
// the rounds of the events whose standard changes have their marks and points worked out again
// (StandingsChange::Kind::Scoring), asked when a finished round changes. The change holds no
// round when no standard changes (or the meet cannot be read: the store then tells).
StandingsChange storeChange(DataAccess &da, const QList<StoredMark> &marks);

} // namespace QualifyingMarks
