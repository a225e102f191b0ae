// A whole meet day, driven through the same logic the windows call, phase by phase: the
// regulations, the returned entry workbooks imported, the bib numbers, the rounds, their
// grouping and lane draw, a late entry and a withdrawal, the timetable with its entry clashes,
// the results of every heat delivered by the terminals or typed, ranked, advanced and scored in
// result entry's own logic, then the team totals and the medal table.
// The test of the day (tests/meetday) runs it on the sample meet, killed in the middle; the
// benchmark (meetdaybench) on the large meet. Both draw from the same seed.
//
// Every phase works on the DataAccess of an open meet and reports what it did in DayLog, so the
// caller can check it against the database afterwards by its own SQL.
#pragma once
#include "rankedresults.h"

#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class DataAccess;
class DocBridge;
struct AppContext;

namespace meetday {

// One result typed in a heat, as the day reports it saved.
struct TypedResult {
    int gID = 0, eventID = 0, roundID = 0, sgID = 0;
    qint64 athID = 0;
    QString result;   // the stored result text ("" for a row without a mark)
    QString remark;   // a status word (DNS, DQ, NM, DNF) or ""
    // "gID|eventID|roundID|sgID|athID|result|remark", one line of the day's report.
    QString line() const;
    static bool fromLine(const QString &line, TypedResult *out);
};

// What the day asked of one view in result entry: the results delivered by the terminals or
// typed into it (a row's result or status word each), and whether it was ranked (by the
// ranking button, or on load in the review list) and finished.
struct ViewWork {
    largemeet::RankedView view;
    int results = 0;
    bool ranked = false;
    bool finished = false;
    // The bare reads and rewrites of the view the work asks: one per result, ranking and finish.
    int asked() const { return results + int(ranked) + int(finished); }
};

// What the phases did, for the caller's checks and for the benchmark's table.
// The rule of the one group event that scores by a rule of its own.
inline const QString OwnRuleText = QStringLiteral("6、1、3、6、7,5,4,3,2,1");
// The entry limit of the one relay a unit may enter two teams in (no other limit).
inline const QString TwoRelayTeams = QStringLiteral("2-");

struct DayLog {
    qint64 ownRuleEvent = 0;      // gID × 10000 + eventID
    int workbooksWritten = 0;
    int workbooksImported = 0;
    QString refusedWorkbook;      // the file name of the bad workbook
    QStringList boxes;            // every box the program showed, "title: prompt"
    int numberedAthletes = 0;
    int roundsStored = 0;
    int roundsGrouped = 0;
    qint64 lateEntrant = 0;       // placed late in lateRound
    qint64 withdrawn = 0;         // withdrawn from withdrawnRound
    qint64 lateRound = 0, withdrawnRound = 0; // gerID
    qint64 lateRelay = 0, lateRelayRound = 0;  // a relay team's holder placed late in a round
    qint64 replacement = 0, replaced = 0, replaceRound = 0; // "替换参赛": who came in for whom
    int roundsPlaced = 0;
    int roundsUnplaced = 0;       // rounds the meet's days could not hold
    int daysAdded = 0;            // competition days the meet was lengthened by to hold its rounds
    int clashes = 0;
    int heatsTyped = 0;
    int roundsAdvanced = 0;
    int handTimes = 0, windyHeats = 0, noShows = 0, disqualified = 0, noMarks = 0, ties = 0;
    int lastPlaceTies = 0;        // finals planted with a tie at their last scoring place
    int customTableSubEvent = 0;  // combined evID × 1000 + subevID scored by the meet's own table
    int heatsDelivered = 0;       // heats the terminals delivered, checked in the review list
    int viewsRanked = 0;          // rounds ranked whole ("综合", combined totals)
    // What the results phase asked of each view result entry showed (a heat, a round's "综合",
    // a combined total), for the benchmark's limit: the work itself, whatever transactions the
    // program makes for it.
    QList<ViewWork> viewWork;
    // The staff's documents: what the editors were given, what the books held.
    int officialsTyped = 0;       // persons added through the officials editor's lists
    int scheduleLinesTyped = 0;   // ceremony and timetable lines added through the schedule-lines editor
    // The editors' stores for them that changed the file (each cell is written at once; a cell
    // typed with the value a new row already holds, a man's sex or no level, writes nothing).
    int staffListWrites = 0;
    int orderBookChapters = 0;    // chapters ticked for the order book
    int orderBooksBuilt = 0;
    int awardedTeams = 0, awardedAthletes = 0, chosenCoaches = 0;
    int resultsBookChapters = 0;  // chapters ticked for the results book
    int resultsBooksBuilt = 0;
    QString orderBookFile, resultsBookFile; // the Word documents the books were converted into

    // "name=value" for every count above, the boxes left out.
    QStringList lines() const;
};

// Is called after each heat's results were committed: the program has told the operator
// the heat is saved. The heat's rows as typed.
using HeatSaved = std::function<void(const QList<TypedResult> &heat)>;

// What the staff type into the officials editor: a post of a class and one person on it.
struct DayOfficial {
    int cID = 0;
    QString dep, job, name;
    bool woman = false;
};
// The officials the day adds, one or more in every class (names of three characters, stored
// as typed).
QList<DayOfficial> dayOfficials();
// What the staff type into the schedule-lines editor: the set (0 opening, 1 closing, 2 the daily
// timetable), the time and the content.
struct DayScheduleLine {
    int ID = 0;
    QString sTime, sDet;
};
QList<DayScheduleLine> dayScheduleLines();
// The staff lines of the returned workbooks: a unit's leader, coaches and doctor, by its number.
QString dayLeader(int unit);
QString dayCoaches(int unit);
QString dayDoctor(int unit);

// Told before each chapter of the order book as its build goes (the chapter's name).
using BookChapterHook = std::function<void(const QString &chapter)>;

class MeetDay {
public:
    // appPath: the program folder (its "Excel报名表" folder receives the returned workbooks).
    MeetDay(DataAccess &da, AppContext &ctx, quint32 seed);

    // 1. Regulations: two competition days from the meet's date and an entry deadline before it.
    bool setup(QString *error);
    // 2. A returned workbook for every unit, filled from the meet's own athletes and entries,
    //    written with libxlsxwriter and imported through the import logic; one more workbook
    //    with a bad birth date, which the import must refuse whole. The units' side and the
    //    program's are steps of their own:
    bool entries(QString *error);
    // 2a. The units fill their workbooks within the limits, check them as the import will and
    //     send them (into the program folder's "Excel报名表"); one sends a late bad one.
    bool returnWorkbooks(QString *error);
    // 2b. The program imports them as the import window does, in one run, the bad one last.
    bool importWorkbooks(QString *error);
    // 3. Bib numbers by unit ranges (six digits, blocks by entrants).
    bool bibs(QString *error);
    // 4. Default round schemes stored, every first round grouped with its lanes drawn, a late
    //    entry and a withdrawal, every round placed in a unit with a start time, the entry
    //    clashes counted.
    bool rounds(QString *error);
    // 5a. Results of every grouped heat (first rounds, sub-event rounds and the later rounds
    //     grouped so far) whose key is not in done, in the order of the timetable: delivered by
    //     the terminals and checked in result entry's review list, or typed from the judges'
    //     sheets and ranked; each heat finished unless it hands qualifiers on; saved() after
    //     each heat.
    bool typeHeats(const QSet<QString> &done, const HeatSaved &saved, QString *error);
    // 5c. The qualifiers of every round whose next round is not grouped yet handed over from
    //     result entry ("录取分组") and seeded into the next round's heats, the round finished;
    //     the rounds grouped so.
    std::optional<int> advance(QString *error);
    // 5b. Every round of several heats ranked whole in result entry's "综合" view (marks of the
    //     next round, place points or sub-event points), finished unless it hands qualifiers
    //     on; the combined totals rebuilt, ranked and finished once their sub-events are.
    bool rankRounds(QString *error);
    // 5. The whole of it in one session: every grouped heat typed once, the rounds ranked, the
    //    qualifiers advanced, again until the finals are done.
    bool results(QString *error);
    // 6. The records set at the meet, the place counts and the team totals with base scores.
    bool totals(QString *error);
    // 4b. The order book, before the meet: every chapter ticked in the list's order (the
    //     rosters with bibs, names and events, the heats with bibs, names and units), A4, built
    //     through its build command and converted by bridge. chapter is told before each one.
    bool orderBook(DocBridge &bridge, const BookChapterHook &chapter, QString *error);
    // 6b. The sportsmanship awards and the best coaches chosen in their selection's logic.
    bool awards(QString *error);
    // 6c. The results book after the statistics pass: all nine chapters and every day's
    //     announcements, B5, converted by bridge.
    bool resultsBook(DocBridge &bridge, QString *error);

    const DayLog &log() const { return m_log; }
    // The key done holds for a heat: "gID|eventID|roundID|sgID".
    static QString heatKey(int gID, int eventID, int roundID, int sgID);

private:
    QRandomGenerator stream(const char *phase) const;
    // Part of setup: one combined event's custom scoring table.
    bool customScoringTable(QString *error);
    // The team places and totals of every athlete, base scores included.
    bool teamTotals(QString *error);
    // Part of setup: the officials, the ceremonies and the daily timetable typed in.
    bool staffLists(QString *error);

    DataAccess &m_da;
    AppContext &m_ctx;
    quint32 m_seed;
    DayLog m_log;
    // The rounds typed since the last ranking pass, and whether this session ranked before.
    QSet<qint64> m_typedRounds;
    bool m_rankedOnce = false;
};

} // namespace meetday
