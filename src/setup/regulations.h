// The meet's basic regulations: name, venue, competition days, entry deadline, which kinds of
// athlete may be entered, how special-recruit athletes score, the deduction for a no-show and
// the default admission rule. All of them live in settings rows; saving also rebuilds the
// half-day competition units (tb_GC) and the day rows of the daily schedule (tb_wr) from the
// days (meetdb/competitionunits.h). The window only shows these values: reading, checking and saving are here.
#pragma once
#include "meetdb/standingschange.h"
#include "meetdb/competitionunits.h"
#include "meetdb/rules/admissionrule.h"
#include "online/zevxmlhttp.h"
#include "setup/bibrow.h"

#include <QDate>
#include <QList>
#include <QSqlError>
#include <QString>
#include <optional>

class DataAccess;

// A meet lasts at most this many days after its first day.
constexpr int MeetMaxExtraDays = 14;
// The number of a special-recruit athlete's place when the entry-limit row has none.
constexpr int SpecialRecruitPlaceDefault = 8;

// How far the end date follows a new start: (units \ 2) - 1 days, or 2 when that is not above 0.
int meetLengthOfUnits(int unitCount);
// True when end lies beyond the longest meet that starts on start.
bool meetEndTooFar(const QDate &start, const QDate &end);

// The regulations' fields of the entry-limit row BmLimit (meetdb/bmlimit.h): f2 (test athletes
// may be entered), f3 (special-recruit athletes may be entered) and f6 (the place N a
// special-recruit athlete must reach); every other field is kept.
struct EntryLimitFlags {
    bool testAthletes = true;
    bool specialRecruits = true;
    int specialPlace = SpecialRecruitPlaceDefault;
    bool operator==(const EntryLimitFlags &) const = default;

    // f6 missing reads as 8, f6 outside 1..99 as 1.
    static EntryLimitFlags fromRow(const QString &bmLimit);
    // The stored list lengthened to seven fields, with f2, f3 and f6 set.
    QString toRow(const QString &stored) const;
};

// The minutes left until the entry deadline as the service reports them, as told to the user:
// the success line, then d天h小时m分钟 without the zero parts; 0 or less: the sign-up closed.
QString entryDeadlineReplyText(qint64 minutes);

// The online sign-up's script on the service, and its code that moves the entry deadline.
inline const QString SignUpAuthScript = QStringLiteral("s/SignPro_Auth.asp");
inline constexpr int EntryDeadlineCode = 2;

// What came of sending the entry deadline to the online sign-up.
struct EntryDeadlineReply {
    HttpOutcome outcome;   // the call's own
    // What to tell the user when the service moved the deadline (it answered code 2 with the
    // minutes left); empty for any other outcome.
    QString text;
    bool moved() const { return !text.isEmpty(); }
};
// Sends the deadline ("yyyy-mm-dd") through the window's client, with the hourglass while it
// waits (30 s at most). The regulations window and the creation of the online sign-up both
// change the deadline this way; each tells the failures in its own words.
EntryDeadlineReply sendEntryDeadline(ZEVxmlHttp &http, const QDate &deadline);

// What the regulations window shows and saves.
struct RegulationSettings {
    QString gameName;
    QString place;
    QDate dateS;
    QDate dateE;
    QDate dateBM;
    EntryLimitFlags entry;
    SpecialRecruitMode specialMode = SpecialRecruitMode::AsOrdinary;
    int deduction = 0;
    bool barNoShow = false; // an unexcused no-show is barred from later events instead
    MeetRule rule;
    // The stored 名次记分 row could not be read (its text, "Name / vval", for the box): rule is
    // then empty, and the row is saved only once a rule has been set in its place.
    bool ruleUnreadable = false;
    QString unreadableRule;
};

// Why the settings cannot be saved (the box has been shown).
enum class RegulationRefusal { None, GameName, NewMeetName, DateOrder, NoPoints };

class Regulations {
public:
    explicit Regulations(DataAccess &da) : m_da(da) {}

    // Reads every row; rows that are missing or unreadable give the defaults, but for an
    // unreadable 名次记分 row, which is reported (ruleUnreadable) and kept. today stands in for
    // a date that cannot be read.
    RegulationSettings load(const QDate &today);
    // Competition units with gcID > 0.
    int unitCount() const;
    // True while the meet has athletes (athID > 0).
    bool hasAthletes() const;

    // Makes the name the one a meet stores (storedMeetName) and checks what must hold before
    // anything is written, in order: the name is usable (the meet's present name too: a name no
    // meet may have is never kept without a word), it is not the new meet's name, the days are
    // in order, a rule pushed to every group has points. Shows the reason of a refusal.
    static RegulationRefusal check(RegulationSettings &settings);

    // The meet's archives under the program folder, which follow a new name.
    struct Archives {
        QString appPath;
        QString gameName; // the name the meet had until now (CurGameName)
    };

    // Writes the rows, pushes the rule to every group when asked, and rebuilds the units and
    // day rows, all in one batch; with archives, a new name takes the meet's archive folder
    // along in the same step (moveGameArchiveFolder), so that the next archive lands beside the
    // earlier ones and never in the old name's folder; a folder of the new name that holds the
    // meet's own earlier archives (of its key, meetkey.h) takes these in. The sample renamed to a
    // name of the users' own becomes a meet of its own: it draws a key of its own in the same
    // batch (keyOffTheSample), and no folder of the sample's copies is its own. A new name whose
    // folder is another meet's, a file or a link is refused before anything is written. False when anything failed:
    // nothing is changed, the folder included (error(), or renameError() when the new name
    // could not be taken). Days that no longer hold a round that has run are refused, the
    // rounds named (meetDaysGuard): false and refused().
    bool save(const RegulationSettings &settings, const std::optional<Archives> &archives = std::nullopt);
    // Whether saving pushes place points to a group that holds other points (the rounds already
    // scored would then score anew).
    bool pushesNewPoints(const RegulationSettings &settings) const;
    // The rule and its points written into every group when every group follows the meet's
    // rule (nothing otherwise); false when it failed (error()).
    bool pushRuleToGroups(const RegulationSettings &settings);
    // What saving changes in the standings of rounds already scored, each a change for result
    // entry's keeping of them (meetdb/standingschange.h), in order: the points pushed to every
    // group holding others (pushesNewPoints; every round scored again), then, where special
    // recruits have run, a new way of placing them (the rounds they took part in ranked again)
    // or a new place they must reach to score (every round scored again). Empty: saving changes none. The
    // changes write only their own rows; save() writes them all again. The object and
    // settings outlive the changes.
    QList<StandingsChange> standingsChanges(const RegulationSettings &settings);
    // The last save was refused by its box (the days would drop a round that has run).
    bool refused() const { return m_refused; }
    // Whether the days keep every round that has run in its unit, asked before saving so that
    // the refusal shows outside the hourglass: false when one would lose its unit (the box
    // naming them was shown, refused()) or the meet could not be read (error()). save() asks
    // again inside, so a result typed in between still stops it.
    bool keepsRoundsThatHaveRun(const RegulationSettings &settings);
    QSqlError error() const { return m_error; }
    // Why the new name could not be taken, in words that name the meets ("" when it was not
    // the name that failed): its folder is another meet's, a link, or the folder could not move.
    QString renameError() const { return m_renameError; }
    // After a save that failed once the archive folder had moved: why the folder could not go
    // back to the old name ("" when it did).
    QString folderBackError() const { return m_folderBackError; }

private:
    bool writeRows(const RegulationSettings &settings);
    // The BmLimit row and the 号码 row's mode, which place and score special recruits.
    bool writeSpecialRows(const RegulationSettings &settings);
    bool rebuildUnits(const QDate &start, const QDate &end);
    // The guard of the days decided: false (refused() or error()) when the save cannot go on.
    bool daysGoAhead(TypedRoundsGuard &days);

    DataAccess &m_da;
    // What load found of the rows whose other fields are kept.
    QString m_storedBmLimit;
    BibRowName m_bibName;
    QString m_bibValue;
    QSqlError m_error;
    QString m_renameError;
    QString m_folderBackError;
    bool m_refused = false;
};

// The new-meet reset: athletes and everything entered for them go; the setup stays. Each is
// one batch; false when it failed, with nothing changed and the reason in error.
bool clearEntriesForNewMeet(DataAccess &da, QSqlError *error);
// Deletes every team (their coaches, officials and combined-team memberships follow).
bool clearTeamsForNewMeet(DataAccess &da, QSqlError *error);
