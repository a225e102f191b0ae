// The next meet made from this one: the regulations, groups, events, records, teams and
// timetable stay in the meet database, while everything that belongs to one edition of the
// meet (athletes, entries, results, officials, heat states) is cleared and the new name and
// days are set. The close-out window asks for the name and days (newmeet here checks them);
// PrepareNewMeet does the work in a meet session of its own on a working copy of the master
// and saves it to a target: the master itself, or a copy for the online backup.
#pragma once
#include <QDate>
#include <QString>
#include <functional>
#include <memory>

class DataAccess;
class GridModel;
class MeetDb;
struct AppContext;
struct MeetValues;

// The modes of the close-out window (FinishMode): "Finish" closes out the open meet and
// describes the next one; anything else prepares the master for a new meet from the previous
// one (entering a meet long past).
inline const QString FinishModeCloseOut = QStringLiteral("Finish");
inline const QString FinishModeNewMeet = QStringLiteral("NewGame");
bool isCloseOutMode(const QString &finishMode);

// Captions of the two meets by mode: the open meet's frame and the new meet's frame.
QString openMeetCaption(bool closeOut);
QString newMeetCaption(bool closeOut);

// The first day offered for the new meet: in close-out mode the open meet's month and day in
// the year after today (28 February for a meet that began on 29 February); else today + 30.
// A start text that is no date gives the day a year after today.
QDate defaultNewMeetStart(bool closeOut, const QDate &today, const QString &dateS);
// Days from the open meet's first to its last day; 7 when either text is no date.
int meetSpanDays(const QString &dateS, const QString &dateE);
// An end more than 10 days after the start is taken for a typing slip.
bool newMeetEndTooFar(const QDate &start, const QDate &end);

// True when the start is not after the end; else the box of a wrong date order.
bool CheckMeetDates(const QDate &start, const QDate &end);

// What CheckMeetNames found wrong, so the window can put the focus where it belongs.
enum class MeetNamesFault { None, ShortName, GameName, StartPast, SameName, ArchiveFolder };

// The checks before a meet is prepared, in order: the short name (only while records exist),
// the new full name (made the name a meet stores, storedMeetName, in place, then CheckGameName,
// which names any forbidden character), a start not before today when the names differ, the
// new name's archive folder (with appPath: it must be free, see claimArchiveFolder), and names
// that differ (also when they only look alike, lookAlikeForm). Each failure has said why in a box.
struct MeetNamesCheck {
    bool recordsExist = false;
    QString shortName;      // trimmed in place
    QString newName;        // cleaned in place
    QString openMeetName;   // CurGameName
    QDate start;
    QDate today;
    bool closeOut = true;   // for the frame captions the messages name
    // The program folder whose GamesBackUp the new meet archives into; empty when the new meet
    // gets no archives here (the online backup's copy).
    QString appPath;
};
MeetNamesFault CheckMeetNames(MeetNamesCheck &check);

// The cleaned text of the short name box: no tabs or line breaks, no forbidden characters, trimmed.
QString cleanMeetNameText(const QString &text);

// What the preparation writes.
struct NewMeetPlan {
    QString name;
    QDate start;
    QDate end;
    // The list of new records with the ticks of the rows to carry over (nullptr: none).
    const GridModel *records = nullptr;
    QString venue;      // of the open meet
    QString shortName;  // of the open meet
};

// Makes the meet session object of a preparation (MeetDb on the program's settings), writing
// the open meet's values into values.
using MeetSessionFactory = std::function<std::unique_ptr<MeetDb>(MeetValues &values)>;

// Prepares the next meet's database: opens a session on the master that saves to target
// (empty: the master), writes the name, days, sign-up deadline (start - 7), a meet key of its own,
// competition units,
// the daily schedule's day rows (as the regulations lay them out) and the ticked new records, clears one edition's data, sets TMaID to -1 and releases the
// schedule lock, all in one transaction, and saves. CurGameName is the new name while the
// session saves and is given back afterwards; with the master as target NextTmpAthID becomes
// -1. No session may be open. Any failure discards the session's working copy and marker, so
// the target stays as it was and the next start recovers nothing; error then says which step
// failed and why.
bool PrepareNewMeet(AppContext &ctx, const MeetSessionFactory &makeSession, const QString &target,
                    const NewMeetPlan &plan, QString *error = nullptr);

// Clears the data of one edition in the order the cascading relations need. False at the
// first statement that failed (counted in RunSqlNu).
bool ClearMeetEdition(DataAccess &da);
