// The ordered steps that bring a meet database up to the current schema, and the routines of
// the upgrade module that other windows share.
//
// A step is one routine with the stamp of the layout it produces. The driver (upgrade.h) runs
// every step whose stamp is above the stamp the database carried when it was opened, in the
// order of the table, each inside one transaction that also records the step's stamp; a step
// that fails or refuses leaves no trace. Inside a step every statement goes through DataAccess:
// a statement that fails is counted in RunSqlNu and the step goes on (so steps probe before
// they add). A step must not begin its own SqlBatch: it already runs inside a transaction.
//
// Schema changes that ALTER TABLE cannot make go through tablerebuild.h. A rebuild of a table
// that others refer to can only run while relations are suspended, so such a step is marked
// StepKeys::Suspended; while they are suspended no cascade acts, so a suspended step must not
// rely on cascading updates or deletes (a step that needs both is split into two steps).
#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class DataAccess;

// What a step tells the driver.
struct StepResult {
    enum Kind {
        Done,     // reached its end: its stamp is recorded with its changes
        Refused,  // declined (and said why to the user): nothing of it is kept, later steps run
        Failed,   // an error it could not go past: nothing of it is kept, the upgrade stops
    };
    Kind kind = Done;
    QString error; // Failed: what the error box shows

    static StepResult done() { return {Done, {}}; }
    static StepResult refused() { return {Refused, {}}; }
    static StepResult failed(const QString &error) { return {Failed, error}; }
};

// Whether relations act while the step runs.
enum class StepKeys {
    Enforced,  // relations checked and cascading
    Suspended, // off for the step: it may rebuild tables that others refer to
};

// What a step works on.
struct UpgradeContext {
    DataAccess &da;
    QSqlDatabase db;
    qint64 storedStamp = 0; // the stamp read when the meet was opened (steps see no later one)
    QString AppPath;        // program folder, for steps that read its data files
    // The event catalogue's renumbering of the sub-events (a layer above this one hands it in);
    // false when a statement of it failed.
    std::function<bool(DataAccess &)> RenumberSubEvents;
};

struct UpgradeStep {
    qint64 stamp = 0;       // runs while the stored stamp is below this
    QString stampText;      // what it records: six digits up to 190102, eight from 20201016 on
    QString name;           // the routine's name, shown when it fails
    bool writesStamp = true;
    StepKeys keys = StepKeys::Enforced;
    std::function<StepResult(UpgradeContext &)> run;
    // What of this step must run once more after an older step that had refused is made up at a
    // later open, so that the older step's figures do not stand over this step's newer ones.
    // Empty: nothing. Runs with the step's keys and records no stamp.
    std::function<StepResult(UpgradeContext &)> again = {};
};

// The program's steps in the order they run (ascending stamps).
const QList<UpgradeStep> &upgradeSteps();

// The baseline step of the oldest layout, in two parts: the schema part (relations suspended,
// records no stamp) and the data part (relations on, records "090323"). Both are safe to repeat.
StepResult UpDB090323Schema(UpgradeContext &ctx);
StepResult UpDB090323Data(UpgradeContext &ctx);

// Column widths, the team-totals publishing switch and the starting certificate and athlete
// card designs an earlier program left (shippedawards.h). Records no stamp, so it runs at every
// open; everything in it is safe to repeat. Needs relations suspended (it may rebuild tb_Team).
StepResult UpDB20250325(UpgradeContext &ctx);

// Counts a change that could not be made in RunSqlNu, as a failed statement would be counted.
void countStepFailure(DataAccess &da, const QString &why);

// Makes a column the given type ("TEXT(20)", "SMALLINT", ...) when it is declared otherwise;
// nothing when it already is. A missing column or a failed change is counted in RunSqlNu, as the
// statement that would have changed it. False when the column is not of that type afterwards.
bool ensureColumnType(UpgradeContext &ctx, const QString &table, const QString &column, const QString &jetType);

// Puts every combined-event total (round 9 with athletes) into the competition unit of its
// latest sub-event round, so that the total is listed, printed and published with that unit.
// Called by the timetable window as it closes and by the publishing window as it builds its
// upload. Changes nothing but tb_ER.gcID of those rows. False when the statement failed
// (counted in RunSqlNu).
bool SetER9gcID(DataAccess &da);
