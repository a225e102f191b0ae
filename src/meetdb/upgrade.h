// The schema upgrade that runs every time a meet is entered, after the session has opened the
// working copy and before anything else reads the meet: it records which program last opened the
// file, runs the upgrade steps the database has not had yet (upgradesteps.h) and the repairs
// that every open needs. It asks nothing; the only box it shows itself is the error box of a
// step or repair that could not go on, and the meet is entered all the same.
//
// Settings rows it owns: LUDB/Ver (the stamp of the last step that completed), the row of Type
// zevVer (the newest program version that opened the file), TMaID/TMaID (the next team
// placeholder athlete id), the row of Type uHMWS (its Name is the number of bib-cloth digits) and
// the clean-up markers ABC/ABC and 321/321.
#pragma once
#include "core/versions.h"
#include "meetdb/upgradesteps.h"

#include <QStringList>
#include <optional>

// The routines of the event catalogue that the upgrade calls at every open: UpgradeSubEvents
// when the sub-event table lacks a column, then always PurgeSubEventRounds. Left empty, they are
// not called. RenumberSubEvents is for the step that renumbers the combined events, which counts
// a failure when it is left empty.
struct SubEventRoutines {
    std::function<void(DataAccess &)> UpgradeSubEvents;
    std::function<void(DataAccess &)> PurgeSubEventRounds;
    std::function<bool(DataAccess &)> RenumberSubEvents;
};

struct UpgradeOptions {
    QString SoftVer;                          // the running program's version
    QString AppPath;                          // program folder (for steps that read its files)
    QList<UpgradeStep> steps = upgradeSteps(); // tests pass their own table
    SubEventRoutines subEvents;
};

// What the upgrade found and did. The program-wide values are the caller's to keep.
struct UpgradeOutcome {
    // The settings rows could not be read at all: the working copy is damaged. Nothing else ran;
    // the caller ends the program through its damaged-session exit.
    bool damagedDb = false;
    // A step or repair could not go on: its changes were undone, the error box was shown and the
    // rest of the upgrade skipped. The meet is entered all the same.
    bool failed = false;
    QString error;
    qint64 storedStamp = 0;           // the stamp read at the start
    QStringList stepsRun;             // names of the steps that completed, in order
    QStringList stepsRefused;
    // Steps refused at an earlier open and made up at this one (with what later steps had to
    // write again over them). A refused step leaves the settings row LUDBRedo/<its stamp>
    // until then.
    QStringList stepsMadeUp;
    std::optional<int> BibClothDigits; // from the uHMWS row, when the meet has one
    std::optional<qint64> NextTmpAthID; // the team placeholder counter after its repair
};

// Brings the open meet database up to date (see above).
UpgradeOutcome LiveUpDateDB(DataAccess &da, const UpgradeOptions &options);

// Writes the stamp into LUDB/Ver, creating the row when it is missing. False when the write
// failed (counted in RunSqlNu).
bool SetLUDBVer(DataAccess &da, const QString &stamp);

// The one-time clean-up of the settings rows (each half guarded by its marker row), all or
// nothing. False when it could not be completed.
bool RecodeSysVval(DataAccess &da);

// Title and text of the box that reports an error the upgrade could not go past.
QString upgradeErrorTitle();
QString upgradeErrorText(const QString &description);
