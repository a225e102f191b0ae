// Relay leg orders: for every scheduled round of a relay, each team names its runners and the
// leg each one runs (tb_BC, one row per runner, keyed by the team's own start-list entry
// TathID as the grouping hands it over to the next round). The leg window edits one team at a
// time through LegOrder; every change is written at once and the legs are kept numbered 1..n.
// Teams may also fill their orders in on the relay web site; applyWebLegOrders takes the
// service's answer in, checking every line against the round before it writes anything.
#pragma once
#include "meetdb/rules/roundkey.h"
#include "scheduling/relaylegs.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;

// A scheduled relay round as the round list shows it.
struct RelayRound {
    RoundKey key;
    int GgID = 0;
    QString event;   // the relay's name, "4×100米"
    QString sex;     // "男子", "女子" or "混合"
    QString text;    // the list's line
    QDate day;
    QString unit;
    QString group;
    QString roundName;
    QString bsTime;  // its start time
    QString bcTimes; // its deadline on the relay web site
};

// "mm月dd日 <unit> <group>" padded to 12 bytes, then "<sex> <event>" padded to 20 bytes, then
// the round's name (byte widths in code page 936; a longer part is not padded).
QString relayRoundText(const QDate &day, const QString &unit, const QString &group, const QString &sex,
                       const QString &event, const QString &roundName);
// The scheduled relay rounds in timetable order.
QList<RelayRound> readRelayRounds(DataAccess &da);

// A team of the round: its start-list entry and how far its leg order is filled.
struct RelayTeam {
    qint64 entryID = 0;   // the athID of its start-list row (TathID of its legs)
    int tID = 0;
    QString eTeam;
    QString name;         // the team's name, "（<eTeam>）" added when it has one
    QString heatLane;     // "<heat>组<lane>道"
    QChar mark;           // LegOrder::Complete, Partial or None
};

// An athlete of the chosen team's family.
struct RelayRunner {
    qint64 athID = 0;
    QString sex;
    QString name;
    QString group;
};

class LegOrder {
public:
    static constexpr QChar Complete = QChar(0x221A);  // √
    static constexpr QChar Partial = QChar(0x2248);   // ≈
    static constexpr QChar None = QChar(0x3000);      // an ideographic blank

    // Added; refused because the team already has its runners, because the runner already runs
    // a leg of the team, or because the athlete is not one of the team's (or the write failed).
    enum class AddResult { Added, Full, Running, Unknown };

    LegOrder(DataAccess &da, const RelayRound &round);

    // Reads the runners per team (an empty RpT becomes 4 and is written back), the round's
    // teams in heat and lane order and the marks of their leg orders. False when a read failed.
    bool load();

    const RelayRound &round() const { return m_round; }
    const QList<RelayTeam> &teams() const { return m_teams; }
    int RunnersPerTeam() const { return m_runnersPerTeam; }
    int OpenTeams() const { return m_openTeams; }
    // "全部完成" or "<n>个队未完成".
    QString openTeamsText() const;
    // "And A.sex='男'"-like restriction of the round's athletes, as the round's sex says.
    QString SexFilter() const;
    // Stores a new count of runners per team for the event (when it differs). Marks stay as they
    // are until the round is loaded again.
    void setRunnersPerTeam(int runners);

    // Chooses a team: its family's athletes, the entered ones and its legs in order.
    bool chooseTeam(int index);
    int chosenTeam() const { return m_chosen; }
    const QList<RelayRunner> &athletes() const { return m_athletes; }
    // Entered in this relay; a team without an entry: entered in any relay of the same name.
    const QSet<qint64> &EnteredAths() const { return m_entered; }
    // The chosen team's legs up to the last one given (leg i is legs()[i - 1]): every runner at
    // the leg the meet holds, a leg nobody was given (one a download left out) empty.
    const QList<RelayLeg> &legs() const { return m_legs; }
    // The legs' runners, 0 for an empty leg.
    QList<qint64> legRunners() const;
    // The legs that have a runner.
    int runners() const;
    const RelayRunner *athlete(qint64 athID) const;

    // Adds a runner as leg dropAfter + 1 (0: the first): an empty leg there takes it, else it
    // goes in there and the runners from there on move one leg on, as far as the next empty leg.
    // Added below the last leg it takes the first empty leg, else it follows the last. Refused
    // when the team has its runners, the athlete is not one of the team's, or already runs a leg
    // of the team in the meet.
    AddResult insertAfter(int dropAfter, qint64 athID);
    // Where a leg dragged from row dragRow lands when dropped after row dropAfter; 0: stays.
    static int moveTarget(int dragRow, int dropAfter);
    // Moves the leg of row dragRow (1-based) to after row dropAfter. False when it stays.
    bool move(int dragRow, int dropAfter);
    // Removes the runner of a row (1-based), that leg alone: the runners below move up one leg,
    // as far as the next empty leg. False for an empty leg.
    bool remove(int row);
    // Removes every leg of the chosen team.
    void removeAll();

    // The mark of a team with legs of runnersPerTeam.
    static QChar markFor(int legs, int runnersPerTeam);

private:
    void SaveLegOrder();
    void MarkTeamState();
    bool readTeams();
    QString familyWhere() const;

    DataAccess &m_da;
    RelayRound m_round;
    int m_evID = 0;
    int m_runnersPerTeam = 4;
    int m_openTeams = 0;
    QList<RelayTeam> m_teams;
    int m_chosen = -1;
    QList<RelayRunner> m_athletes;
    QSet<qint64> m_entered;
    QList<RelayLeg> m_legs;
};

// Takes out leg rows whose runner or team entry is gone, or whose runner ran for another team
// (a sub-group's runner may run for its main group's team of the same number). One batch over
// every round; false when it failed (nothing changed).
bool cleanLegOrders(DataAccess &da);

// The round's deadline on the relay web site (tb_ER.bcTimes), "" when none.
QString relayRoundDeadline(DataAccess &da, const RoundKey &round);

// Web leg orders: the request's body and what the answer did.
QString webLegOrdersBody(const RoundKey &round, const QString &LastWebTime);
// A fill-in time as the relay site writes it: a date with "-" or "/" between its parts and a
// time with or without seconds ("2026-01-01 10:00:00", "2026/1/1 10:00"); nullopt for any other
// text.
std::optional<QDateTime> readWebLegTime(const QString &text);
// The latest fill-in time of the round's teams, "yyyy-mm-dd hh:nn:ss"; "2008-08-08 00:00:00"
// when no team filled in yet (a stored text that is no time does not count).
QString lastWebLegTime(DataAccess &da, const RoundKey &round);

struct WebLegOrdersOutcome {
    bool nothingNew = false;   // the answer held no line
    bool unreadable = false;   // the answer is no list of leg orders: nothing was taken
    int teams = 0;             // team entries whose legs were written
    int written = 0;           // lines taken into the legs
    QStringList failed;        // "<team>  <runner>" (names) of lines that were not taken (and why, when told)
};
// Applies the answer of a download: nothing (or the round's key alone) without a "↓" is nothing
// new; an answer whose first line is no round key, or whose lines hold no leg at all, cannot be
// read and changes nothing. Line 1 must be the round's key (else every line fails); each
// further line "<entry>↑<leg>↑<runner>↑<tID>[↑<time>]" (a shorter one cannot be read and is
// listed) must name, in whole numbers, a
// start-list entry of this round, its team, a leg from 1 and a runner of the team's number in
// the round's family, and its time, when given, must read as one (readWebLegTime). A runner
// runs one leg: a line that would put its runner on a second leg of the team (another line's
// or one entered here) is refused. A leg that exists gets the new runner; the entry's bcTime
// becomes the latest time of its lines taken, written as "yyyy-mm-dd hh:nn:ss". Each entry's
// lines are written together; lines that fail are listed by team and runner names and write
// nothing.
WebLegOrdersOutcome applyWebLegOrders(DataAccess &da, const RoundKey &round, const QString &reply);
// The box after a download.
QString webLegOrdersText(const WebLegOrdersOutcome &outcome);

// A deadline typed into the "##-## ##:##" cell of a relay round.
struct RelayDeadline {
    enum Kind { Unchanged, Invalid, Unreasonable, Valid } kind = Unchanged;
    QString text;          // the typed text with blanks and "_" at digit positions made "0"
    QDateTime deadline;    // Valid: the deadline with its year
};
// Reads a typed deadline for a round starting at start: the round's year, else the year before,
// whichever lies within 7 calendar days of the start. "00-00 00:00" (nothing typed) leaves the
// cell unchanged.
RelayDeadline readRelayDeadline(const QString &typed, const QDateTime &start);
// The boxes of a refused deadline.
QString relayDeadlineRefusal(RelayDeadline::Kind kind);
// The service's answer to a deadline: "'yyyy-mm-dd hh:nn'" gives the deadline, "NULL" an empty
// one; anything else nullopt (nothing is written).
std::optional<QString> relayDeadlineReplyValue(const QString &value);
// A relay password the service gives: digits that fit the team's column (at most 8).
bool usableRelayPassword(const QString &password);
