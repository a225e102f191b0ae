// Entering the meet chosen in the login window: the session opens the working copy of the
// master, the schema is brought up to date, a meet whose first day lies more than 30 days back
// is offered a new meet (the close-out window prepares it), and the main window is shown.
// A meet whose settings cannot even be read ends the program through the damaged-session exit.
//
// The session, the upgrade and the windows come in through MeetEntryHost, so that the order
// of the steps and the day rule are tested without a screen.
#pragma once
#include "meetdb/loginlogic.h"
#include "meetdb/migration.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

struct AppContext;
class DataAccess;

// The sample meet shipped with the program (isSampleMeetName, meetdb/migration.h) is never
// offered a new meet.

// The meet's first day as its dateS text gives it; 2008-01-01 when the text is no date, so
// that the new-meet question is asked.
QDate meetStartDate(const QString &dateS);

// Whether the first day lies more than 30 day boundaries before today.
bool startDateLongPast(const QDate &start, const QDate &today);


// What the schema upgrade reports back to the entry.
struct SchemaUpgradeResult {
    // The settings rows could not be read: the working copy is damaged.
    bool damagedDb = false;
    std::optional<int> BibClothDigits;
    std::optional<qint64> NextTmpAthID;
};

// The schema upgrade as entering a meet runs it (the program's version and folder from the
// context), with its findings for the entry.
SchemaUpgradeResult upgradeMeetSchema(DataAccess &da, const AppContext &ctx);

// The answers of the new-meet question (frmStart).
inline const QString NewMeetAnswer = QStringLiteral("New");
inline const QString OldMeetAnswer = QStringLiteral("Old");

// What entering a meet works with.
class MeetEntryHost {
public:
    virtual ~MeetEntryHost() = default;
    // Opens the session on the master (an empty save-back target). False only when the program
    // must end (the session has said why); an open that merely failed leaves the first read
    // to find the damage.
    virtual bool openSession() = 0;
    // Data access of the session.
    virtual DataAccess &meetData() = 0;
    virtual SchemaUpgradeResult upgradeSchema(DataAccess &da) = 0;
    // The question window, modal; gives NewMeetAnswer or OldMeetAnswer.
    virtual QString askNewOrOld() = 0;
    // Hides the login window, shows the close-out window modally in its new-meet mode, and
    // shows the login window again.
    virtual void prepareNewMeet() = 0;
    // Shows the main window in place of the splash and login windows.
    virtual void showMainForm() = 0;
    // The busy pointer while the entry works.
    virtual void setBusy(bool busy) = 0;
    // For the damaged-session exit.
    virtual void hideLoginWindow() = 0;
    // Ends the program at once, without the normal exit.
    virtual void endProgram() = 0;
};

enum class MeetEntry {
    Entered,       // the main window is shown and the session stays open
    ProgramEnded,  // the program was told to end
};

// Enters the chosen meet (see above) under the name the login checked (ChosenMeet::name), which
// the meet takes whatever the session read. today: the machine's date (tests pass their own).
MeetEntry EnterMeet(AppContext &ctx, const ChosenMeet &meet, const QDate &today, MeetEntryHost &host);

// The damaged-session exit: the last session ended without quitting and its working copy
// cannot be used. Hides the login window, explains what happened, deletes the working copies
// in the Temp folder and ends the program.
void ExitOnDamagedDb(const AppContext &ctx, const std::function<void()> &hideLoginWindow,
                     const std::function<void()> &endProgram);
