// What closing the rounds window (frmSC) writes: the rounds of every grid row, the built heats
// carried over to the round that now comes first, the rounds whose heats must be built again,
// the entry counts the rounds were set for, the start times of the scheduled track rounds whose
// heat count changed, the names of the field rounds, and the heat rows kept in step with the
// heat counts. All of it in one batch: a failure or a refusal leaves the meet as it was.
#pragma once
#include "meetdb/rules/roundkey.h"
#include "meetdb/standingschange.h"
#include "scheduling/roundsgrid.h"

#include <QList>
#include <QString>
#include <functional>

class DataAccess;

// How field rounds are named: the window's two options (RoundsSettings' fieldFirstName and
// fieldSingleName).
struct FieldRoundNames {
    int first = 0;  // a first round of two: 0 "及格赛", 1 "预赛"
    int single = 0; // a single round: 0 "决赛", 1 "预决赛"

    // The settings row TSRName: "<first>,<single>".
    QString TSRName() const;
};

struct SaveRoundsOutcome {
    enum class Kind {
        Stored,  // committed
        Refused, // nothing stored: the box says why (a start past the day, results in a round)
        Failed,  // nothing stored: the meet could not be read or written (message says why)
    } kind = Kind::Stored;
    QString message;
    // Start times of scheduled track rounds were moved (there were marks to take).
    bool timesShifted = false;
    // First rounds to group again (gerID), ungrouped by the store; the heat rows are completed
    // after the regrouping (CompleteRounds). Empty: the store has completed them itself.
    QList<qint64> regroup;

    bool stored() const { return kind == Kind::Stored; }
};

// Stores the rows, in grid order, as the window shows them. The rounds as the meet holds them are
// read in the same batch, so what is decided by an earlier row or level is seen by the later ones.
// beforeShift is called just before the start times of scheduled track rounds are moved (the
// window says it is busy with them).
SaveRoundsOutcome SaveRounds(DataAccess &da, const QList<RoundsRow> &rows, const FieldRoundNames &names,
                             const std::function<void()> &beforeShift = {});

// The completion of a store: TSRName; the heats of a combined event's total round whose
// sub-events have none removed; heats 1 … gN of every ordinary round, with heat 100 when gN is
// above 1, and no others; an empty unit or heats-built mark read as none (0, 'N'). In the caller's
// batch.
void completeRoundsIn(DataAccess &da, const FieldRoundNames &names);
// The same in a batch of its own, after a regrouping; false with the reason in *error.
bool CompleteRounds(DataAccess &da, const FieldRoundNames &names, QString *error);

// The rounds whose admission the rows change, as SaveRounds would store them: an ordinary round
// whose places by heat (MC) or by performance, or scoring places (CJ), differ from what is
// stored, and a combined total whose scoring places differ; with each such round the other
// rounds of its event (a final's scoring places are points of the rounds before it). Rounds the
// rows add have no standing yet and are not named. nullopt (and *error) when unreadable.
std::optional<QList<RoundKey>> roundsWithOtherAdmission(DataAccess &da, const QList<RoundsRow> &rows, QString *error = nullptr);

// Closing the rounds window: SaveRounds, and where it changes the admission of rounds (see
// roundsWithOtherAdmission) through the standings keeper: tried, asked when a finished round's
// places, marks or points would change (naming the rounds), and made with those rounds' marks
// and points worked out again in the same batch. Declined or refused: nothing is stored.
struct RoundsClosing {
    SaveRoundsOutcome outcome;                                   // the store's own (Refused, Failed: why)
    StandingsChangeOutcome standings = StandingsChangeOutcome::Done; // Declined: the operator said no
    QString error;                                               // a failure of the keeper's
    bool stored() const { return standings == StandingsChangeOutcome::Done && outcome.stored(); }
};
RoundsClosing closeRounds(DataAccess &da, const StandingsChanger &changer, const QList<RoundsRow> &rows,
                          const FieldRoundNames &names, const std::function<void()> &beforeShift = {});
