// What a step during the meet would take from what the operators typed, asked of one place.
//
// Every step that deletes or rewrites start-list rows (tb_Result) — a withdrawal, a replacement,
// a deletion of athletes, a regrouping, unticking an event — declares its reach (TypedReach):
// the athletes, rounds, heats and rows it deletes or rewrites, and the heats it adds a row to.
// TypedGuard reads what of that reach the operators typed (TypedTouch): the rows holding a
// result or a remark, and every row of a finished heat, each with its name, heat, lane and
// event. Nothing typed in reach: the step goes ahead, after its own plain question when it has
// one. Otherwise the step's rule decides: refused with the rows named, or asked with the rows
// named one a line (No the default). The windows show what the guard says and nothing else.
//
// A step that goes ahead runs TypedGuard::applyIn first in its own batch: the reach is read
// again there (a result that arrived after the question stops the step, and the batch rolls
// back), and every finished heat that loses, changes or gains a row goes back to unfinished
// with its round's all-heats view, so that no heat stands finished with its old places.
//
// Regrouping never asks: a round that has run (roundsThatHaveRun) is never redrawn.
#pragma once
#include "core/msgbox.h"
#include "meetdb/rules/roundkey.h"
#include "meetdb/standingschange.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <utility>

class DataAccess;
class SqlBinds;

// Which start-list rows a step deletes or rewrites: every field given must match, the others
// are free (an athlete's rows everywhere, a round's rows, one row of a round...).
struct TypedRowsOf {
    std::optional<int> gID, eventID, roundID, sgID;
    std::optional<qint64> athID;
};

// A step's reach, declared before it runs.
class TypedReach {
public:
    TypedReach &rows(const TypedRowsOf &which);
    // Deleting an athlete: every row he holds.
    TypedReach &athlete(qint64 athID) { return rows({.athID = athID}); }
    // Redrawing or dropping a round, a heat.
    TypedReach &round(const RoundKey &key) { return rows({.gID = key.gID, .eventID = key.eventID, .roundID = key.roundID}); }
    TypedReach &heat(const RoundKey &key, int sgID)
    {
        return rows({.gID = key.gID, .eventID = key.eventID, .roundID = key.roundID, .sgID = sgID});
    }
    // One entrant's row of a round (withdrawn, replaced, moved).
    TypedReach &row(const RoundKey &key, qint64 athID)
    {
        return rows({.gID = key.gID, .eventID = key.eventID, .roundID = key.roundID, .athID = athID});
    }
    // A heat that gains a row (an entrant placed in it).
    TypedReach &joins(const RoundKey &key, int sgID);

    bool isEmpty() const { return m_rows.isEmpty() && m_joins.isEmpty(); }

    // The reach as conditions over tb_Result aliased R and tb_SG aliased S, each with its binds
    // (a condition "0" when that part of the reach is empty).
    QString rowCondition() const;
    QVariantMap rowBinds() const;
    QString joinCondition() const;
    QVariantMap joinBinds() const;

private:
    QList<TypedRowsOf> m_rows;
    QList<std::pair<RoundKey, int>> m_joins;
};

// A heat the step touches.
struct TypedHeat {
    RoundKey round;
    int sgID = 0;
    bool finished = false; // it or its round's all-heats view stands finished ("CJ")
    bool operator==(const TypedHeat &) const = default;
};

// A typed row in reach.
struct TypedRow {
    RoundKey round;
    int sgID = 0, LO = 0;
    qint64 athID = 0;
    QString result, remark;
    int pos = 0;
    bool inFinishedHeat = false;
    QString line; // "<name>（<bib>） <group> <sex><event> <round> 第<h>组第<lo>道 <result> <remark> 第<pos>名"
    bool operator==(const TypedRow &) const = default;
};

// What of a reach the operators typed.
struct TypedTouch {
    QList<TypedRow> rows;
    QList<TypedHeat> joined;  // finished heats that gain a row
    QStringList joinedLines;  // "<group> <sex><event> <round> 第<h>组"
    QList<TypedHeat> heats;   // every heat holding a row in reach or gaining one
    bool none() const { return rows.isEmpty() && joined.isEmpty(); }
    bool anyFinished() const;
    // The heats below 100 that stand finished and go back to unfinished.
    int finishedHeats() const;
    bool operator==(const TypedTouch &) const = default;
};

// Reads what of reach the operators typed; nullopt (and why) when the meet cannot be read.
std::optional<TypedTouch> readTypedTouch(DataAccess &da, const TypedReach &reach, QString *error = nullptr);
// The same, and every row in reach that stands in a drawn start list (its round marked grouped),
// typed or not: what TypedRule::RefuseDrawn refuses.
std::optional<TypedTouch> readDrawnTouch(DataAccess &da, const TypedReach &reach, QString *error = nullptr);

// How a step stands to typed rows in its reach.
enum class TypedRule {
    Ask,            // asked, the rows named, No the default
    RefuseFinished, // refused when a row lies in a finished heat (or a finished heat gains one), else asked
    Refuse,         // refused whenever a typed row is in reach
    RefuseDrawn,    // refused whenever a row in reach is typed or stands in a drawn start list (its round
                    // marked grouped), typed or not: deleting a unit whose athletes are in the heats
};

struct TypedTouch;

// The words of a step for its boxes.
struct TypedStep {
    QString what;          // the step in a few words: "取消参赛", "删除队员【孙志强】"
    TypedRule rule = TypedRule::Ask;
    QString plainQuestion; // asked when nothing typed is in reach; empty: no question
    long plainStyle = MsgYesNo | MsgQuestion | MsgDefaultButton2;
    QString plainTitle = QStringLiteral("提示");
    // The first line of a refusal where the step has its own words (else "<what>不能进行…").
    std::function<QString(const TypedTouch &)> refusal;
    // The last line of a refusal where the step has its own reason (else the rule's).
    QString refusalWhy;
    // The first line of the question where the step changes rows without deleting them (else
    // "<what>，将删除或改动以下 N 项已录入的成绩：").
    std::function<QString(const TypedTouch &)> lead;
    // The standings keeper: the heats the step sends back to unfinished are worked out again
    // by it in the step's batch, after the step's own statements (StandingsChange::Reopened).
    // Empty (a window shown on its own): they keep their figures until they are ranked again.
    StandingsChanger changeStandings;
};

// The boxes' texts: the question naming the rows one a line, the heats that go back to
// unfinished and what No does; the refusal naming them and why.
QString typedTouchQuestion(const TypedTouch &touch, const TypedStep &step);
QString typedTouchRefusal(const TypedTouch &touch, const TypedStep &step);
// Lines of a box, one a line: at most fifteen, then how many more ("……其余 N 项").
QString typedBoxLines(const QStringList &lines);
// The question's and the refusal's titles.
inline const QString TypedQuestionTitle = QStringLiteral("特别提示");
inline const QString TypedRefusalTitle = QStringLiteral("提示");

enum class TypedVerdict {
    Go,       // nothing typed in reach (and the plain question, if any, answered Yes), or Yes
    Declined, // the operator answered No: nothing changes
    Refused,  // the refusal was shown: nothing changes
    Failed,   // the meet could not be read (error())
};

// One step's guard: declared with its reach and words, asked once.
class TypedGuard {
public:
    TypedGuard(DataAccess &da, TypedReach reach, TypedStep step);

    // Reads the reach and shows the refusal or asks (MsgBoxEx); the first answer stands.
    TypedVerdict decide();
    // decide() answered Go; else false with *error the reason when the meet could not be read,
    // empty when the step was refused or declined (its box was the answer).
    bool goesAhead(QString *error = nullptr);
    const TypedTouch &touch() const { return m_touch; }
    QString error() const { return m_error; }

    // First in the step's batch, after decide() answered Go: the reach read again must be what
    // was asked about (else false with why, and the batch must roll back), then the finished
    // heats that lose, change or gain a row go back to unfinished (state, JZ and XG cleared),
    // with their rounds' all-heats views.
    bool applyIn(QString *error = nullptr);
    // The step's writes as one batch after decide() answered Go: applyIn first, then work, then
    // the heats sent back worked out again by the step's keeper. It stands when all report
    // success and none of its statements failed; else nothing of it stays and *error says why.
    bool runBatch(const std::function<bool()> &work, QString *error = nullptr);
    // The views applyIn sent back to unfinished (a heat, or 100 for a round's all-heats view).
    const QList<std::pair<RoundKey, int>> &reopened() const { return m_reopened; }

private:
    DataAccess &m_da;
    TypedReach m_reach;
    TypedStep m_step;
    std::optional<TypedVerdict> m_verdict;
    TypedTouch m_touch;
    QString m_error;
    QList<std::pair<RoundKey, int>> m_reopened;
};

// Sends heats back to unfinished, in the caller's batch: every heat of heatsSelect (a SELECT of
// gID, eventID, roundID, sgID: the heats that lose, change or gain a row) that stands finished,
// and the all-heats view (sgID 100) of their rounds when it stands finished or delivered for
// review, since its places across the heats no longer stand. State, JZ and XG are cleared, as
// result entry's "退回未完成" does; the heats keep their wind. False (and why) when the statement
// failed. reopened, when given, gains the views sent back (a heat, or 100), for the keeper;
// the combined totals of the sub-event rounds sent back go back with them (reopenTotalsOf).
bool reopenHeatsIn(DataAccess &da, const QString &heatsSelect, const SqlBinds &binds, QString *error = nullptr,
                   QList<std::pair<RoundKey, int>> *reopened = nullptr);
// A combined total waits for every sub-event: the totals of the sub-event rounds among views
// (views sent back) go back to unfinished too, in the caller's batch, as result entry's
// "退回未完成" on a sub-event sends them; their sums and places stay for the keeper. views gains
// the totals' views sent back. False (and why) when a statement failed.
bool reopenTotalsOf(DataAccess &da, QList<std::pair<RoundKey, int>> *views, QString *error = nullptr);
// The views of the rows in reach (and of the heats that gain one) that hold figures: a heat
// with a place, a round's all-heats view with an overall place, a mark or points, a combined
// total with its sums. A step that changes their rows has them worked out again with the views
// it sends back, finished or not. nullopt (and *error) when the meet cannot be read.
std::optional<QList<std::pair<RoundKey, int>>> typedViewsHoldingStandings(DataAccess &da, const TypedReach &reach,
                                                                          QString *error = nullptr);
// The same for the heats a select gives (gID, eventID, roundID, sgID), with its binds.
std::optional<QList<std::pair<RoundKey, int>>> viewsHoldingStandingsIn(DataAccess &da, const QString &heatsSelect,
                                                                      const SqlBinds &binds, QString *error = nullptr);
// The views sent back worked out again by the keeper, in the caller's batch (nothing to do
// without views or without a keeper); false (and why) when that failed.
bool keepReopenedStandings(DataAccess &da, const StandingsChanger &keeper, const QList<std::pair<RoundKey, int>> &views,
                           QString *error = nullptr);

// Deleting an athlete during the meet (the heat window's "删除队员", the entry form's "删除"):
// every row he holds is in reach; refused while one lies in a finished heat, in the heat
// window's words; asked naming his results otherwise; plainQuestion (with its style) when he
// has none.
TypedGuard athleteDeleteGuard(DataAccess &da, qint64 athID, const QString &what, const QString &plainQuestion,
                              long plainStyle = MsgYesNo | MsgQuestion | MsgDefaultButton2);
// The heat window's refusal: "该运动员有 N 个项目/赛次完成比赛" and "不能删除该运动员了！".
QString athleteFinishedText(int finished);

// The rounds (gID × 1000000 + eventID × 100 + roundID) that have run: a row holding a result or
// a remark, or a heat with a state (finished, or delivered for review). No regrouping redraws
// them. nullopt (and why) when the meet cannot be read.
std::optional<QSet<qint64>> roundsThatHaveRun(DataAccess &da, QString *error = nullptr);
// The same as a condition on a tb_ER row aliased alias, for statements that mark rounds.
QString roundHasRunCondition(const QString &alias);
// The rounds of a set that have run, named "<group> <sex><event> <round>" in key order, one a
// line in a box; nullopt (and why) when the meet cannot be read.
std::optional<QStringList> roundNames(DataAccess &da, const QList<qint64> &gerIDs, QString *error = nullptr);
// The rounds after round of its event (up to the final) that have run and hold a row of one of
// the athletes: who ran there went on from round, so a step that would take him out of round
// (and leave him there) is refused naming them. Named as roundNames names them, in round order;
// nullopt (and why) when the meet cannot be read.
std::optional<QStringList> laterRoundsRun(DataAccess &da, const RoundKey &round, const QList<qint64> &athletes,
                                          QString *error = nullptr);

// ---- Steps that move rounds that have run ----------------------------------------------------
//
// Changing when or where rounds run — their unit in the timetable, their order in it, their
// start, or the days under their units — deletes no row, but a round that has run is where the
// order book, the results book and result entry find its results. Such a step names the rounds
// that have run among those it moves (roundsThatHaveRun: a result or a remark typed, or a heat
// finished or delivered), one a line: refused, or asked with No the default. When none of them
// has run it goes ahead with no box. It reopens no heat: every row stays as it was typed.

struct TypedRoundsStep {
    QString what;    // the step in a few words: "移回未安排", "调整日程", "修改比赛日期"
    bool refuse = false;
    QString why;     // the line after the rounds: what the step does to them, or why it cannot
};

class TypedRoundsGuard {
public:
    // These rounds (gerID = gID × 1000000 + eventID × 100 + roundID).
    TypedRoundsGuard(DataAccess &da, const QList<qint64> &gerIDs, TypedRoundsStep step);
    // The rounds of tb_ER (aliased X) that condition picks, with its binds.
    TypedRoundsGuard(DataAccess &da, const QString &condition, const QVariantMap &binds, TypedRoundsStep step);

    // Reads which of them have run and shows the refusal or asks (MsgBoxEx); the first answer
    // stands.
    TypedVerdict decide();
    // decide() answered Go; else false with *error the reason when the meet could not be read,
    // empty when the step was refused or declined (its box was the answer).
    bool goesAhead(QString *error = nullptr);
    // The rounds that have run among them (key order) and their names, as the box showed them.
    const QList<qint64> &runRounds() const { return m_run; }
    const QStringList &runNames() const { return m_names; }
    QString error() const { return m_error; }

    // In the step's batch, after decide() answered Go: the rounds that have run among them must
    // be those asked about (a result that arrived since stops the step: false with why, and the
    // batch must roll back).
    bool applyIn(QString *error = nullptr);

private:
    bool read(QList<qint64> *run, QStringList *names, QString *error);

    DataAccess &m_da;
    QString m_condition;
    QVariantMap m_binds;
    TypedRoundsStep m_step;
    std::optional<TypedVerdict> m_verdict;
    QList<qint64> m_run;
    QStringList m_names;
    QString m_error;
};

// The boxes' texts: the rounds one a line, then the step's why.
QString typedRoundsQuestion(const QStringList &names, const TypedRoundsStep &step);
QString typedRoundsRefusal(const QStringList &names, const TypedRoundsStep &step);

// Bibs (athlete ids below 1000000) stand in the start lists once heats are drawn, and in the
// order book, which needs them drawn; they are printed on the bib cloths. Whether a start list
// exists; nullopt (and why) when the meet cannot be read.
std::optional<bool> heatsDrawn(DataAccess &da, QString *error = nullptr);
// A step that gives athletes other numbers (id → number), once heats are drawn: every athlete
// whose bib changes is named "<name>（<unit>） <old> → <new>" one a line (typedBoxLines), the bibs
// as the meet prints them (boxBib; a number from 1000000 on, an athlete to be numbered anew,
// "未编号"), after
// "<what>将改变 N 名运动员已有的号码：", then note (when given), and the step is asked, No the
// default ("特别提示"). An athlete without a bib yet (id from 1000000) changes no bib. Go without a
// question before heats are drawn or when no bib changes; Failed (and *error) when unreadable.
TypedVerdict decideBibChanges(DataAccess &da, const QList<std::pair<qint64, qint64>> &idToNumber, const QString &what,
                              const QString &note = QString(), QString *error = nullptr);
