/*
 * Works out independently what a meet's stored places, marks, points and team totals should be,
 * and gives one line of text for each stored value that differs. The tables are first read into
 * one AuditMeet. auditStandings then takes its rounds one by one: rows get sortable keys, keys
 * give places, places give marks, and places and marks give points, so these steps cannot change
 * order. auditTeamTotals starts from the same read, sums the stored scores by team, and compares
 * them with what the program's own calculation writes in a transaction that is rolled back. An
 * empty list means that nothing differed.
 */
#include "walkaudit.h"

#include "core/dataaccess.h"
#include "results/teamtotals.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// ---- What the tables hold --------------------------------------------------------------------

struct AuditRow {
    qint64 athID = 0;
    int sgID = 0;
    int LO = 0;
    QString result;
    QString remark;
    QString isQq;
    QString isJL;
    QString Aff;
    // The place in the heat, or a code of 200000 and up for a row that takes no place; shownPlace
    // tells the two apart.
    int pos = 0;
    // The place over the whole round, with the same codes as pos.
    int mpos = 0;
    // The sorting number of the view ranked last: an ordinary place as it is, 100000 + place for
    // special recruits, 200000 and up for test entrants, 400000 and up for rows without a result.
    int pp = 0;
    double score = 0;
    // Points of a sub-event round are held here and its score stays 0; the other rounds hold
    // theirs in score. A total adds up the point values of its sub-events.
    double point = 0;
    QString name;
    QString eTeam;
    int tID = 0;

    // Worked out here.
    int kind = 0;            // 0 ordinary, 1 special recruit, 2 test entrant; + 5 without a result
    QList<qint64> key;       // the smaller ranks first
    // Orders rows by heat and then by lane, which holds while LO stays below 1000: heat 2, lane 5
    // gives 2005.
    int heatLane() const { return sgID * 1000 + LO; }
    // True for any row with a result, test entrants included, although rankView gives those a code
    // instead of a place.
    bool placed() const { return kind < 5; }
    QString who() const { return (name.isEmpty() ? eTeam : name) + QStringLiteral("(%1)").arg(athID); }
};

// One round of one event in one group, with its rows and the settings that ranking, marks and
// points need. The kind of event is read from the digits of eventID and the kind of round from
// roundID, so the helpers below hold the numbering rules for the rest of the code.
struct AuditRound {
    int gID = 0;
    int eventID = 0;
    int roundID = 0;
    // The number of heats, read as at least 1, so that products such as gN * MC never lose the
    // round.
    int gN = 1;
    // How many places in a heat earn a Q on the track; field rounds do not use it.
    int MC = 0;
    // Before the final, the number admitted by performance on the track, or the number admitted
    // altogether in the field. In a final or a total it caps the places that score.
    int CJ = 0;
    QString caption;
    QString pScore;
    QString epScore;
    QString RQ;
    double jfBS = 1;
    int evID = 0;
    QString event;
    QString RF;
    int bm = 0;
    QList<AuditRow> rows;

    // Packs the round into one number that is also the key of states, plans and roundAt: gID 2,
    // eventID 105, roundID 1 gives 2010501. It stays unique while eventID is below 10000 and
    // roundID below 100. readAuditMeet writes the same formula out by hand, so both must change
    // together.
    qint64 gerID() const { return gID * 1000000LL + eventID * 100LL + roundID; }
    bool total() const { return roundID == 9; }
    // A sub-event's roundID equals the last two digits of its total's eventID, which is how totals
    // and sub-events find each other.
    bool subEvent() const { return roundID >= 10; }
    // The hundreds digit of eventID decides: 412 has 4 and is combined, 105 has 1 and is not.
    bool combinedKind() const { return (eventID % 1000) / 100 > 3; }
    // Last two digits of 50 and up mean a field event, so 152 is one and 105 is not; combined
    // events are ruled out first because their last digits mean something else.
    bool field() const { return !combinedKind() && eventID % 100 > 49; }
    bool vertical() const { return field() && event.contains(QStringLiteral("跳高")); }
    // The smaller result wins on the track unless the event is reversed, in the field only when
    // it is; a total's larger sum wins.
    bool smallerWins() const
    {
        // A combined event ignores bm, as its result is a sum of points.
        if (combinedKind())
            return false;
        // bm turns the usual direction round for both kinds: with bm = 1 the larger result wins on
        // the track and the smaller one in the field.
        return field() ? bm == 1 : bm == 0;
    }
};

// Everything read from the database in one go, so that the checks compare values of the same
// moment and need no further queries. Settings start with the defaults that hold when tb_sys has
// no row for them.
struct AuditMeet {
    bool specialsApart = true;   // 号码 k other than 2
    int specialMode = 0;         // 号码 k as a number
    bool doubleForRecords = false;
    int specialLimit = 9;
    int qnfMode = 0;
    int qnfDf = 0;
    QHash<qint64, QHash<int, QString>> states; // gerID → sgID → state
    QHash<qint64, QHash<int, QString>> plans;  // gerID → sgID → WH
    QHash<QPair<int, int>, double> weights;    // (combined evID, sub-event evID) → DfXs
    QHash<QPair<int, int>, bool> customTable;  // (combined evID, sub-event evID) → zdBZ = 1
    QHash<QPair<int, int>, int> tableKey;      // → SSevID
    // The limits are digit numbers in the form auditDigits gives. The highest points must come
    // first, since the lookup in auditRound stops at the first limit that is met.
    QHash<int, QList<QPair<qint64, double>>> tables; // evID → (lCJ, cDF) by points, highest first
    QList<AuditRound> rounds;
    QSet<qint64> recordHolders;                 // gID × 100000000 + eventID × 100000 ... see holderKey
};

// Packs group, event and athlete into one number: 2, 105 and 31 give 201050000031. Different
// holders stay apart while eventID is below 10000 and athID below 10000000.
qint64 holderKey(int gID, int eventID, qint64 athID)
{
    return (qint64(gID) * 10000 + eventID) * 10000000LL + athID;
}

// Runs a read; false and the query's error.
bool auditRead(const QSqlDatabase &db, const QString &sql, const std::function<void(const QSqlQuery &)> &row, QStringList *out)
{
    // The rows are walked once from first to last, so the driver need not keep those already
    // passed.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        *out << QStringLiteral("读取失败：") + sql + QStringLiteral("：") + q.lastError().text();
        return false;
    }
    while (q.next())
        row(q);
    return true;
}

// Fills the meet by a chain of reads in which the first failure skips the rest and leaves its
// message in out. Rounds must be read before results, because rows are handed to their round
// through roundAt. Callers give up on false, since a half-filled meet would show differences that
// are not there.
bool readAuditMeet(const QSqlDatabase &db, AuditMeet *meet, QStringList *out)
{
    bool ok = auditRead(db, QStringLiteral("SELECT Type, Name, IFNULL(vval, '') FROM tb_sys WHERE Type IN ('号码', 'QNF') OR Name = 'BmLimit'"),
                        [&](const QSqlQuery &q) {
                            const QString type = q.value(0).toString();
                            const QString name = q.value(1).toString();
                            const QString vval = q.value(2).toString();
                            if (type == QStringLiteral("号码")) {
                                const QStringList f = name.split(QLatin1Char('|'));
                                // The name is itself a list parted by "|": "0|1|2" doubles points
                                // for records and, by its third part 2, ranks special recruits as
                                // ordinary athletes. A missing third part reads as empty, which
                                // keeps them apart with mode 0.
                                meet->doubleForRecords = f.value(0).trimmed() == QLatin1String("0");
                                meet->specialsApart = f.value(2).trimmed() != QLatin1String("2");
                                meet->specialMode = f.value(2).trimmed().toInt();
                            } else if (type == QLatin1String("QNF")) {
                                meet->qnfMode = vval.section(QLatin1Char(','), 0, 0).trimmed().toInt();
                                meet->qnfDf = vval.section(QLatin1Char(','), 1, 1).trimmed().toInt() == 1 ? 1 : 0;
                                // Any mode other than 1 and 2 counts as 0, the one mode in which a
                                // custom table can apply.
                                if (meet->qnfMode != 1 && meet->qnfMode != 2)
                                    meet->qnfMode = 0;
                            } else if (name == QLatin1String("BmLimit")) {
                                // The limit is the seventh part of a comma list; when that part is
                                // missing or blank the default of 9 stands.
                                const QString part = vval.section(QLatin1Char(','), 6, 6).trimmed();
                                if (!part.isEmpty())
                                    meet->specialLimit = part.toInt();
                            }
                        },
                        out);
    ok = ok && auditRead(db, QStringLiteral("SELECT gID, eventID, roundID, sgID, IFNULL(state, ''), IFNULL(WH, '') FROM tb_SG"),
                         [&](const QSqlQuery &q) {
                             // The same packing as AuditRound::gerID, spelt out because no round
                             // has been read yet.
                             const qint64 key = q.value(0).toLongLong() * 1000000 + q.value(1).toLongLong() * 100 + q.value(2).toLongLong();
                             meet->states[key].insert(q.value(3).toInt(), q.value(4).toString());
                             meet->plans[key].insert(q.value(3).toInt(), q.value(5).toString());
                         },
                         out);
    ok = ok && auditRead(db, QStringLiteral("SELECT evID, subevID, IFNULL(DfXs, 1), IFNULL(zdBZ, 0), IFNULL(SSevID, 0) FROM tb_comsubevent"),
                         [&](const QSqlQuery &q) {
                             const QPair<int, int> key{q.value(0).toInt(), q.value(1).toInt()};
                             meet->weights.insert(key, q.value(2).toDouble());
                             meet->customTable.insert(key, q.value(3).toInt() == 1);
                             meet->tableKey.insert(key, q.value(4).toInt());
                         },
                         out);
    // The descending order by cDF is what lets auditRound take the first limit met as the best
    // points earned.
    ok = ok && auditRead(db, QStringLiteral("SELECT evID, lCJ, cDF FROM tb_comCF ORDER BY evID, cDF DESC"),
                         [&](const QSqlQuery &q) { meet->tables[q.value(0).toInt()].append({q.value(1).toLongLong(), q.value(2).toDouble()}); },
                         out);
    // A record mark in any round up to the final makes the athlete a holder for the whole event,
    // so points in its other rounds are doubled too when the meet doubles for records.
    ok = ok && auditRead(db, QStringLiteral("SELECT DISTINCT gID, eventID, athID FROM tb_Result WHERE roundID <= 6 AND IFNULL(isJL, '') <> ''"),
                         [&](const QSqlQuery &q) {
                             meet->recordHolders.insert(holderKey(q.value(0).toInt(), q.value(1).toInt(), q.value(2).toLongLong()));
                         },
                         out);
    // Maps a round's packed key to its position in meet->rounds. Positions are kept instead of
    // pointers because the list still grows while it is filled.
    QHash<qint64, int> roundAt;
    // The ordering by roundID matters beyond tidiness: nextOf takes the first later round it meets
    // as the next one. An event without a tb_Event row still gets its round, with an empty rule
    // and a multiplier of 1.
    ok = ok && auditRead(db,
                         QStringLiteral("SELECT R.gID, R.eventID, R.roundID, IFNULL(R.gN, 1), IFNULL(R.MC, 0), IFNULL(R.CJ, 0),"
                                        " IFNULL(R.roundName, ''), G.gName, IFNULL(G.pScore, ''), IFNULL(E.epScore, ''),"
                                        " IFNULL(E.RQ, ''), IFNULL(E.jfBS, 1), X.evID, X.sex || X.event, X.event, IFNULL(X.RF, ''),"
                                        " IFNULL(X.bm, 0)"
                                        " FROM tb_ER AS R INNER JOIN tb_Group AS G ON G.gID = R.gID"
                                        " INNER JOIN tb_JBevent AS J ON J.eventID = R.eventID INNER JOIN tb_evID AS X ON X.evID = J.evID"
                                        " LEFT JOIN tb_Event AS E ON E.gID = R.gID AND E.eventID = R.eventID"
                                        " ORDER BY R.gID, R.eventID, R.roundID"),
                         [&](const QSqlQuery &q) {
                             AuditRound r;
                             r.gID = q.value(0).toInt();
                             r.eventID = q.value(1).toInt();
                             r.roundID = q.value(2).toInt();
                             r.gN = std::max(1, q.value(3).toInt());
                             r.MC = q.value(4).toInt();
                             r.CJ = q.value(5).toInt();
                             r.caption = q.value(7).toString().trimmed() + QLatin1Char(' ') + q.value(13).toString()
                                         + QLatin1Char(' ') + q.value(6).toString();
                             r.pScore = q.value(8).toString();
                             r.epScore = q.value(9).toString();
                             r.RQ = q.value(10).toString();
                             r.jfBS = q.value(11).isNull() ? 1 : q.value(11).toDouble();
                             r.evID = q.value(12).toInt();
                             r.event = q.value(14).toString();
                             r.RF = q.value(15).toString();
                             r.bm = q.value(16).toInt();
                             roundAt.insert(r.gerID(), int(meet->rounds.size()));
                             meet->rounds << r;
                         },
                         out);
    ok = ok && auditRead(db,
                         QStringLiteral("SELECT R.gID, R.eventID, R.roundID, R.athID, R.sgID, R.LO, IFNULL(R.result, ''),"
                                        " IFNULL(R.remark, ''), IFNULL(R.isQq, ''), IFNULL(R.isJL, ''), IFNULL(R.Aff, ''),"
                                        " IFNULL(R.pos, 0), IFNULL(R.mpos, 0), IFNULL(R.pp, 0), IFNULL(R.score, 0),"
                                        " IFNULL(R.point, 0), IFNULL(A.name, ''), IFNULL(A.eTeam, ''), IFNULL(A.tID, 0)"
                                        " FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID"),
                         [&](const QSqlQuery &q) {
                             const qint64 key = q.value(0).toLongLong() * 1000000 + q.value(1).toLongLong() * 100 + q.value(2).toLongLong();
                             const auto at = roundAt.constFind(key);
                             // A result whose round was not read has nowhere to go and is passed
                             // over.
                             if (at == roundAt.cend())
                                 return;
                             AuditRow r;
                             r.athID = q.value(3).toLongLong();
                             r.sgID = q.value(4).toInt();
                             r.LO = q.value(5).toInt();
                             r.result = q.value(6).toString();
                             r.remark = q.value(7).toString();
                             r.isQq = q.value(8).toString();
                             r.isJL = q.value(9).toString();
                             r.Aff = q.value(10).toString();
                             r.pos = q.value(11).toInt();
                             r.mpos = q.value(12).toInt();
                             r.pp = q.value(13).toInt();
                             r.score = q.value(14).toDouble();
                             r.point = q.value(15).toDouble();
                             r.name = q.value(16).toString();
                             r.eTeam = q.value(17).toString();
                             r.tID = q.value(18).toInt();
                             meet->rounds[*at].rows << r;
                         },
                         out);
    return ok;
}

// ---- Results, keys and places ------------------------------------------------------------------

// A result's digits as one number (":" and "." left out); 0 for none.
qint64 auditDigits(const QString &result)
{
    // Separators are skipped and reading stops at the first other character, so "1:02.35" gives
    // 10235 and "10.95" gives 1095. The numbers compare as performances between results written
    // with the same number of decimals.
    qint64 n = 0;
    for (const QChar c : result.trimmed()) {
        if (c == QLatin1Char('.') || c == QLatin1Char(':'))
            continue;
        if (!c.isDigit())
            break;
        n = n * 10 + c.digitValue();
    }
    return n;
}

// No result: nothing typed, or the mask's digits all zero.
bool auditHasResult(const AuditRound &round, const QString &result)
{
    // A total is a plain decimal and is judged in hundredths, so "0.00" counts as no result.
    if (round.total())
        return std::llround(result.trimmed().toDouble() * 100) > 0;
    // An untouched mask such as "0:00.00" has digits that add up to 0 and so counts as nothing
    // typed.
    return auditDigits(result) > 0;
}

// The base of a remark's status code: the first status word found, else the "other" base.
int auditStatusBase(const QString &remark)
{
    const QList<QPair<QString, int>> words{{QStringLiteral("NM"), 400000}, {QStringLiteral("DQ"), 500000},
                                           {QStringLiteral("DNF"), 600000}, {QStringLiteral("DNS"), 700000},
                                           {QStringLiteral("DNC"), 800000}};
    // The order of the list decides, not the order in the text: a remark with both DNS and DQ gets
    // the base of DQ, 500000.
    for (const auto &[word, base] : words)
        if (remark.contains(word, Qt::CaseSensitive))
            return base;
    return 900000;
}

// The vertical jump's count-back: failures at the best height cleared, then up to it; nullopt
// when the attempts or the plan cannot be read.
std::optional<QPair<int, int>> auditHeightFailures(const QString &Aff, const QString &plan)
{
    // The marks stand after a "$" that must have some text before it, one entry for each height,
    // parted by "^". The plan only has to be there; its heights are not read.
    const qsizetype dollar = Aff.indexOf(QLatin1Char('$'));
    if (dollar < 1 || plan.trimmed().isEmpty())
        return std::nullopt;
    const QStringList marks = Aff.mid(dollar + 1).split(QLatin1Char('^'));
    qsizetype cleared = -1;
    // Searches from the end for the last height cleared, written with the letter O or the digit 0.
    // Without one there is no count-back, and the row is ranked on its result alone.
    for (qsizetype i = marks.size() - 1; i >= 0 && cleared < 0; --i)
        if (marks[i].contains(QLatin1Char('O')) || marks[i].contains(QLatin1Char('0')))
            cleared = i;
    if (cleared < 0)
        return std::nullopt;
    int total = 0;
    // Failures above the best height do not count. Marks of O^XO^XXO^XXX have the third height as
    // the last one cleared, which gives 2 failures there and 0 + 1 + 2 = 3 in all.
    for (qsizetype i = 0; i <= cleared; ++i)
        total += int(marks[i].count(QLatin1Char('X')));
    return QPair<int, int>{int(marks[cleared].count(QLatin1Char('X'))), total};
}

// Gives each row its kind and, when it has a result, the key that ranking compares. It must run
// before rankView and after a total's results have been replaced by their sums.
void keyRows(const AuditMeet &meet, AuditRound &round, QStringList *out)
{
    for (AuditRow &r : round.rows) {
        // A row without an athlete's name, as for a team entry, carries its mark at the end of
        // eTeam instead.
        const QString marked = r.name.isEmpty() ? r.eTeam : r.name;
        int base = 0;
        // The test mark is looked for first and whatever the settings. The ★ counts only when
        // special recruits are ranked apart; otherwise such a row stays kind 0 and takes an
        // ordinary place.
        if (marked.endsWith(QStringLiteral("◆")))
            base = 2;
        else if (meet.specialsApart && marked.endsWith(QStringLiteral("★")))
            base = 1;
        const bool has = auditHasResult(round, r.result);
        // Adding 5 puts rows without a result behind the others when sorted by kind, while kind %
        // 5 still tells what the entrant is.
        r.kind = has ? base : base + 5;
        if (!has)
            continue;
        if (round.total()) {
            // Negated because smaller keys rank first: a sum of 52.50 becomes -5250 and goes
            // before -5100.
            r.key = {-std::llround(r.result.trimmed().toDouble() * 100)};
            continue;
        }
        const qint64 digits = auditDigits(r.result);
        // Where the larger result wins its digits are negated, so 6.52 becomes -652 and goes
        // before 6.40 as -640.
        r.key = {round.smallerWins() ? digits : -digits};
        if (round.vertical()) {
            const auto failures = auditHeightFailures(r.Aff, meet.plans.value(round.gerID()).value(r.sgID));
            // The count-back follows the result in the key, failures at the best height first and
            // then the total: 1.85 with 1 and 3 gives {-185, 1, 3}, which ranks behind {-185, 0,
            // 4}.
            if (failures)
                r.key << failures->first << failures->second;
        } else if (!r.Aff.trimmed().isEmpty() && round.field()) {
            *out << round.caption + QStringLiteral("：") + r.who() + QStringLiteral(" 的试跳/试掷记录无法核对（") + r.Aff + QLatin1Char(')');
        }
    }
}

// Keys compare part by part; where one key is the other's beginning, the longer ranks first (a
// height cleared with its count-back against the same height typed without it, as their texts
// compare).
int compareKeys(const QList<qint64> &a, const QList<qint64> &b)
{
    // The first part that differs decides, so the count-back matters only between equal results.
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    if (a.size() == b.size())
        return 0;
    return a.size() > b.size() ? -1 : 1;
}

// What ranking a view gives each of its rows.
struct AuditPlaces {
    int pos = 0;
    int mpos = 0;
    int pp = 0;
};

// Ranks the rows of a view: places in the heat (heat > 0) and over the view (overall), as the
// rules give them: ordinary athletes 1, 2, 2, 4; special recruits beside them without taking
// their places; test entrants and rows without a result never placed.
QHash<qint64, AuditPlaces> rankView(const AuditMeet &meet, const AuditRound &round, QList<const AuditRow *> rows, int heat,
                                    bool overall, const QHash<qint64, AuditPlaces> &before)
{
    Q_UNUSED(meet);
    // Kind comes first, so ordinary rows, special recruits and test entrants follow one another
    // with the rows without a result behind them. Heat, lane and athID settle what is left, which
    // keeps the order the same from run to run.
    std::sort(rows.begin(), rows.end(), [](const AuditRow *a, const AuditRow *b) {
        if (a->kind != b->kind)
            return a->kind < b->kind;
        if (const int k = compareKeys(a->key, b->key))
            return k < 0;
        if (a->heatLane() != b->heatLane())
            return a->heatLane() < b->heatLane();
        return a->athID < b->athID;
    });
    // Starts from the places handed in, so a row or a field this call does not rank keeps its
    // value. auditRound relies on this when it ranks heat after heat and then the whole round.
    QHash<qint64, AuditPlaces> places = before;
    // Competition places among the ordinary rows that pass.
    const auto ordinaryPlaces = [&](const std::function<bool(const AuditRow &)> &pass, bool heatPlaces) {
        int seen = 0, place = 0;
        const AuditRow *previous = nullptr;
        for (const AuditRow *r : std::as_const(rows)) {
            if (r->kind != 0 || !pass(*r))
                continue;
            ++seen;
            // A new place is the number of rows seen so far, and a level row keeps the one before
            // it: 10.95, 11.01, 11.01, 11.20 gives 1, 2, 2, 4.
            if (!previous || compareKeys(previous->key, r->key) != 0)
                place = seen;
            AuditPlaces &p = places[r->athID];
            if (heatPlaces) {
                p.pos = place;
            } else {
                p.mpos = place;
                // A total is a single view, so its overall place is its heat place as well.
                if (round.total())
                    p.pos = place;
            }
            // Both passes write pp. The overall pass runs after the heat pass, so its place is the
            // one that stays.
            p.pp = place;
            previous = r;
        }
    };
    const auto specialPlaces = [&](const std::function<bool(const AuditRow &)> &pass, bool heatPlaces) {
        int before = 0, place = 0;
        const AuditRow *previous = nullptr;
        for (const AuditRow *r : std::as_const(rows)) {
            if (r->kind != 1 || !pass(*r))
                continue;
            // Level special recruits share a place, so it is worked out again only when the key
            // changes.
            if (!previous || compareKeys(previous->key, r->key) != 0) {
                int better = 0;
                for (const AuditRow *o : std::as_const(rows))
                    if (o->kind == 0 && pass(*o) && compareKeys(o->key, r->key) < 0)
                        ++better;
                // One more than the ordinary rows that are better and the special recruits already
                // passed. With ordinary 10.95, 11.05, 11.20 and specials 11.00, 11.10, the first
                // special gets 1 + 1 + 0 = 2 and the second 1 + 2 + 1 = 4.
                place = 1 + better + before;
            }
            AuditPlaces &p = places[r->athID];
            (heatPlaces ? p.pos : p.mpos) = place;
            // The offset sorts special recruits behind the ordinary rows whatever their place is.
            p.pp = 100000 + place;
            ++before;
            previous = r;
        }
    };
    // Heat 0 matches no row, which is how the caller asks for overall places without touching
    // those in the heats.
    const auto inHeat = [heat](const AuditRow &r) { return heat > 0 && r.sgID == heat; };
    const auto every = [](const AuditRow &) { return true; };
    ordinaryPlaces(inHeat, true);
    if (overall)
        ordinaryPlaces(every, false);
    if (meet.specialsApart) {
        specialPlaces(inHeat, true);
        if (overall)
            specialPlaces(every, false);
    }
    // Codes for rows that take no place. A test entrant's code counts its position among all the
    // sorted rows, not just among test entrants. A row without a result gets its status base plus
    // heat and lane, so a DNS in heat 2, lane 5 becomes 700000 + 2000 + 5 = 702005. This also
    // covers test entrants without a result.
    for (int i = 0; i < rows.size(); ++i) {
        AuditPlaces &p = places[rows[i]->athID];
        if (rows[i]->kind == 2)
            p.pos = p.mpos = p.pp = 200000 + i + 1;
        else if (!rows[i]->placed())
            p.pos = p.mpos = p.pp = auditStatusBase(rows[i]->remark) + rows[i]->sgID * 1000 + rows[i]->LO;
    }
    return places;
}

// Separates true places from the codes that pos and mpos hold for unplaced rows, and from 0 for a
// row not ranked yet.
bool shownPlace(int place)
{
    return place > 0 && place < 900;
}

// ---- Marks and points ----------------------------------------------------------------------------

// A result of the round against another: negative when a is better; no result is never better.
int compareResults(const AuditRound &round, const QString &a, const QString &b)
{
    // With one result missing, the side that has one is better; with both missing they are level.
    // This avoids comparing a 0, which would win on the track.
    const bool aHas = auditHasResult(round, a), bHas = auditHasResult(round, b);
    if (!aHas || !bHas)
        return int(!aHas) - int(!bHas);
    qint64 da, db;
    if (round.total()) {
        da = -std::llround(a.trimmed().toDouble() * 100);
        db = -std::llround(b.trimmed().toDouble() * 100);
    } else {
        // Only the results are compared, so two jumps of the same height are level here even when
        // the count-back gave them different places.
        da = round.smallerWins() ? auditDigits(a) : -auditDigits(a);
        db = round.smallerWins() ? auditDigits(b) : -auditDigits(b);
    }
    return da == db ? 0 : (da < db ? -1 : 1);
}

// What an earlier round needs to know of the later rounds of its event. ran freezes the marks
// already given; finalCJ, taken from round 6 even if other rounds lie between, decides whether
// places of this round score.
struct AuditNext {
    bool exists = false;
    bool ran = false;
    bool hasFinal = false;
    int finalCJ = 0;
};

// Q by place in the heat (track) or by the standard (field), then q by performance up to the
// number admitted, and the rows level with the last q admitted with it. rows: the view in its
// overall order, with their places.
QHash<qint64, QString> markView(const AuditRound &round, const QList<const AuditRow *> &order,
                               const QHash<qint64, AuditPlaces> &places)
{
    // Works on ordinary athletes with a result; special recruits and test entrants get no mark.
    // The order must run from best to worst, as the loops stop at the first row that does not
    // qualify.
    QHash<qint64, QString> marks;
    QList<const AuditRow *> takers;
    for (const AuditRow *r : order)
        if (r->kind == 0)
            takers << r;
    const auto overallPlace = [&](const AuditRow *r) { return shownPlace(places.value(r->athID).mpos) ? places.value(r->athID).mpos : 0; };
    const auto heatPlace = [&](const AuditRow *r) { return shownPlace(places.value(r->athID).pos) ? places.value(r->athID).pos : 0; };
    qsizetype lastQ = -1;
    if (!round.field()) {
        int Q = 0;
        for (const AuditRow *r : std::as_const(takers))
            if (heatPlace(r) >= 1 && heatPlace(r) <= round.MC) {
                marks.insert(r->athID, QStringLiteral("Q"));
                ++Q;
            }
        // The surplus of Q over gN × MC uses up places for q, and a shortfall adds some. With 2
        // heats, MC 3 and CJ 2, a tie for third makes 7 Q and n = 1, leaving one q; with 5 Q, n =
        // -1 and three q are given.
        int n = Q - round.gN * round.MC;
        if (round.CJ - n >= 1) {
            for (qsizetype k = 0; k < takers.size() && n < round.CJ; ++k) {
                if (overallPlace(takers[k]) <= 0)
                    break;
                // Rows with a Q are passed over without counting, because a heat place can put
                // them anywhere in the overall order.
                if (marks.contains(takers[k]->athID))
                    continue;
                marks.insert(takers[k]->athID, QStringLiteral("q"));
                ++n;
                lastQ = k;
            }
        }
    } else {
        qsizetype k = 0;
        // Reaching the standard earns a Q whatever their number; without a standard in RQ nobody
        // gets one this way.
        if (auditDigits(round.RQ) > 0)
            for (; k < takers.size() && compareResults(round, takers[k]->result, round.RQ) <= 0; ++k)
                marks.insert(takers[k]->athID, QStringLiteral("Q"));
        // In the field CJ covers Q and q together: with CJ 12 and 8 at the standard 4 get a q, and
        // with 14 at the standard none do.
        int admitted = int(marks.size());
        for (; k < takers.size() && admitted < round.CJ; ++k) {
            if (overallPlace(takers[k]) <= 0)
                break;
            marks.insert(takers[k]->athID, QStringLiteral("q"));
            ++admitted;
            lastQ = k;
        }
    }
    // Goes on from the last q admitted so that a tie is not cut by the number. lastQ stays -1 when
    // no q was given, and then nobody is added.
    if (lastQ >= 0) {
        const AuditRow *last = takers[lastQ];
        for (qsizetype k = lastQ + 1; k < takers.size(); ++k) {
            const AuditRow *r = takers[k];
            if (!round.field() && marks.contains(r->athID))
                continue;
            // Both the result and the overall place must agree: jumps of the same height parted by
            // count-back are not level.
            if (r->result == last->result && overallPlace(r) == overallPlace(last)) {
                marks.insert(r->athID, QStringLiteral("q"));
                continue;
            }
            // On the track the search goes on until a worse result, past rows skipped for their Q;
            // in the field the first row that is not level ends it.
            if (round.field() || compareResults(round, r->result, last->result) > 0)
                break;
        }
    }
    return marks;
}

// Reads a list such as "9、7、6、5". Blank parts are skipped, and one part that is not a number makes
// the whole list unreadable, which auditRound reports.
std::optional<QList<double>> auditPointsList(const QString &text)
{
    QList<double> points;
    for (const QString &part : text.split(QStringLiteral("、"))) {
        if (part.trimmed().isEmpty())
            continue;
        bool ok = false;
        const double v = part.trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
        points << v;
    }
    return points;
}

// The round's points list: the event's own rule's points (its last part) or the group's.
QString auditPointsText(const AuditRound &round)
{
    if (round.epScore.trimmed().isEmpty())
        return round.pScore;
    // The points inside the event's own rule are parted by commas, so its last part "9,7,6" is
    // turned into "9、7、6", the form auditPointsList reads.
    QString points = round.epScore.section(QStringLiteral("、"), -1);
    points.replace(QLatin1Char(','), QStringLiteral("、"));
    return points;
}

// The points of places among the rows given (place of each, taking part or not): a place held by
// c rows shares the points of the c places from it on, those past the list counting nothing.
void sharePoints(const QList<const AuditRow *> &rows, const std::function<int(const AuditRow *)> &placeOf,
                 const std::function<bool(const AuditRow *)> &takesPart, const QList<double> &points, double multiplier,
                 const std::function<double(const AuditRow *)> &factor, QHash<qint64, double> *given)
{
    // Holders are counted among the rows taking part, so one that is shut out, such as a
    // qualifier, takes no share from those level with it.
    QHash<int, int> holders;
    for (const AuditRow *r : rows)
        if (takesPart(r))
            ++holders[placeOf(r)];
    for (const AuditRow *r : rows) {
        // The 0 is written outright and replaces any value an earlier step gave the row.
        if (!takesPart(r)) {
            given->insert(r->athID, 0);
            continue;
        }
        const int place = placeOf(r);
        const int c = holders.value(place);
        double sum = 0;
        // With points 9, 7, 6, 5, two rows at place 2 share 7 + 6 and get 6.5 each; two at place 4
        // share 5 and nothing, so 2.5 each. takesPart must refuse places below 1, because points[k
        // - 1] would otherwise reach before the list.
        for (int k = place; k < place + c && k <= points.size(); ++k)
            sum += points[k - 1];
        // The count c is at least 1 here, since the row itself was counted in holders. The factor
        // is applied after sharing, so a record doubles its holder's share and leaves the others'
        // alone.
        given->insert(r->athID, sum * multiplier / c * factor(r));
    }
}

// ---- One round -----------------------------------------------------------------------------------

struct AuditRoundCheck {
    // These members refer to objects of the caller, so a check must not outlive the auditRound
    // call that made it.
    const AuditMeet &meet;
    const AuditRound &round;
    QStringList *out;

    void differs(const QString &view, const AuditRow &r, const QString &what, const QString &stored, const QString &fresh)
    {
        *out << QStringLiteral("%1 %2：%3 %4 %5，应为 %6").arg(round.caption, view, r.who(), what, stored, fresh);
    }
    static QString number(double v)
    {
        // Four decimals are written and trailing zeros cut, with the point when nothing is left
        // behind it: 6.5000 becomes 6.5 and 10.0000 becomes 10.
        return QString::number(std::round(v * 10000) / 10000, 'f', 4).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    }
    bool finished(int sgID) const { return meet.states.value(round.gerID()).value(sgID) == QLatin1String("CJ"); }
};

AuditNext nextOf(const AuditMeet &meet, const AuditRound &round)
{
    AuditNext next;
    if (round.roundID >= 6)
        return next;
    for (const AuditRound &r : meet.rounds) {
        // Rounds 7 and up are not stages that lead to a final, so totals and sub-events are left
        // out.
        if (r.gID != round.gID || r.eventID != round.eventID || r.roundID <= round.roundID || r.roundID >= 7)
            continue;
        // The rounds are sorted by roundID, so the first match is the nearest later one, and ran
        // speaks of that round alone.
        if (!next.exists) {
            next.exists = true;
            bool ran = false;
            // One result, one remark or one heat with a state is enough for the round to count as
            // run.
            for (const AuditRow &row : r.rows)
                ran = ran || !row.result.trimmed().isEmpty() || !row.remark.trimmed().isEmpty();
            for (const QString &state : meet.states.value(r.gerID()))
                ran = ran || !state.trimmed().isEmpty();
            next.ran = ran;
        }
        if (r.roundID == 6) {
            next.hasFinal = true;
            next.finalCJ = r.CJ;
        }
    }
    return next;
}

// The sub-event rounds of a total not finished yet.
int unfinishedSubEvents(const AuditMeet &meet, const AuditRound &total)
{
    // A total with eventID 412 has code 12 and digit 4 - 3 = 1, so its sub-events are the rounds
    // of the same group with roundID 12 and an eventID such as 105, whose hundreds digit is 1.
    const int code = total.eventID % 100;
    const int digit = (total.eventID % 1000) / 100 - 3;
    int left = 0;
    for (const AuditRound &r : meet.rounds) {
        if (r.gID != total.gID || r.roundID != code || (r.eventID % 1000) / 100 != digit)
            continue;
        // With several heats the state kept under 100, that of the overall view, decides; with one
        // heat it is that of heat 1. A round without such a state counts as unfinished.
        if (meet.states.value(r.gerID()).value(r.gN > 1 ? 100 : 1) != QLatin1String("CJ"))
            ++left;
    }
    return left;
}

// The sums of the total's athletes: each sub-event's points times its weight.
QHash<qint64, double> totalSums(const AuditMeet &meet, const AuditRound &total)
{
    const int code = total.eventID % 100;
    const int digit = (total.eventID % 1000) / 100 - 3;
    const int combinedEvID = total.eventID % 1000;
    QHash<qint64, double> sums;
    for (const AuditRound &r : meet.rounds) {
        if (r.gID != total.gID || r.roundID != code || (r.eventID % 1000) / 100 != digit)
            continue;
        // A sub-event without a row in tb_comsubevent weighs 1. Weights are keyed by the last
        // three digits of both event numbers.
        const double weight = meet.weights.value({combinedEvID, r.eventID % 1000}, 1);
        for (const AuditRow &row : r.rows)
            sums[row.athID] += row.point * weight;
    }
    return sums;
}

// Takes the round by value because a total's results are overwritten with fresh sums. Places,
// marks and points are worked out in that order and each compared with what is stored; a view that
// holds no sign of having been ranked is left alone.
void auditRound(const AuditMeet &meet, AuditRound round, QStringList *out)
{
    // A total waits for its sub-events: it is never finished while one of them is not.
    if (round.total()) {
        const QHash<int, QString> states = meet.states.value(round.gerID());
        for (auto it = states.cbegin(); it != states.cend(); ++it)
            if (it.value() == QLatin1String("CJ") && unfinishedSubEvents(meet, round) > 0)
                *out << QStringLiteral("%1 第%2组：已完成，但有 %3 个分项未完成")
                            .arg(round.caption)
                            .arg(it.key())
                            .arg(unfinishedSubEvents(meet, round));
    }
    // Comes after the state check, so a total finished too early is reported even when it has no
    // rows.
    if (round.rows.isEmpty())
        return;
    AuditRoundCheck check{meet, round, out};
    const QString allHeats = QStringLiteral("综合");
    const auto heatName = [](int sgID) { return QStringLiteral("第%1组").arg(sgID); };

    // A total's results are its athletes' sums.
    if (round.total()) {
        const QHash<qint64, double> sums = totalSums(meet, round);
        bool holds = false;
        // A total nobody has worked out yet has no results, places or scores, and its missing sums
        // are no difference.
        for (const AuditRow &r : std::as_const(round.rows))
            holds = holds || !r.result.trimmed().isEmpty() || shownPlace(r.pos) || shownPlace(r.mpos) || r.score != 0;
        if (!holds)
            return;
        for (AuditRow &r : round.rows) {
            const QString sum = QString::number(std::round(sums.value(r.athID) * 100) / 100, 'f', 2);
            if (std::llround(r.result.toDouble() * 100) != std::llround(sum.toDouble() * 100))
                check.differs(QString(), r, QStringLiteral("总分"), r.result, sum);
            // The fresh sum replaces the stored one, so that the places and points below are
            // judged against the right total.
            r.result = sum;
        }
    }
    keyRows(meet, round, out);

    // A total is one view whatever its gN says.
    const bool several = round.gN > 1 && !round.total();
    QList<int> heats;
    for (const AuditRow &r : std::as_const(round.rows))
        if (!heats.contains(r.sgID))
            heats << r.sgID;
    std::sort(heats.begin(), heats.end());

    QHash<qint64, AuditPlaces> places;
    // Starting from the stored values lets a heat that is not ranked again compare equal to
    // itself.
    for (const AuditRow &r : std::as_const(round.rows))
        places.insert(r.athID, {r.pos, r.mpos, r.pp});
    QHash<qint64, bool> checkPos, checkOverall;

    // Each heat of several: its places in the heat, where it holds some.
    if (several) {
        for (const int h : std::as_const(heats)) {
            QList<const AuditRow *> rows;
            bool holds = false;
            for (const AuditRow &r : std::as_const(round.rows))
                if (r.sgID == h) {
                    rows << &r;
                    // One shown place is the sign that the heat was ranked; codes do not count as
                    // such a sign.
                    holds = holds || shownPlace(r.pos);
                }
            if (!holds)
                continue;
            // The result of one heat goes into the next, so the places gathered so far are kept.
            places = rankView(meet, round, rows, h, false, places);
            for (const AuditRow *r : std::as_const(rows))
                checkPos[r->athID] = true;
        }
    }

    // The view that gives the round its overall places, marks and points.
    QList<const AuditRow *> all;
    bool holds = false;
    for (const AuditRow &r : std::as_const(round.rows)) {
        all << &r;
        // Signs that the scoring view was worked out: an overall place, a mark, a score, a
        // sub-event's points or, with a single heat, a heat place. With several heats a heat place
        // proves nothing about the overall view.
        holds = holds || shownPlace(r.mpos) || !r.isQq.isEmpty() || r.score != 0 || (round.subEvent() && r.point != 0)
                || (!several && shownPlace(r.pos));
    }
    const QString viewName = several ? allHeats : QString();
    if (holds) {
        // With several heats, heat 0 leaves the heat places found above and adds the overall ones;
        // a single heat gets both in one call. It must come after the heat loop, as pp has to end
        // with the overall value.
        places = rankView(meet, round, all, several ? 0 : (heats.isEmpty() ? 1 : heats.first()), true, places);
        for (const AuditRow *r : std::as_const(all)) {
            checkOverall[r->athID] = true;
            if (!several)
                checkPos[r->athID] = true;
        }
    }
    for (const AuditRow &r : std::as_const(round.rows)) {
        const AuditPlaces p = places.value(r.athID);
        // Names the heat when only its own places were checked, so the message points to the view
        // to open.
        const QString view = several && !checkOverall.value(r.athID) ? heatName(r.sgID) : viewName;
        // A test entrant's code counts its row in the view ranked last; any code of its kind stands.
        const auto same = [&](int stored, int fresh) {
            return stored == fresh || (r.kind == 2 && stored > 200000 && stored < 300000 && fresh > 200000 && fresh < 300000);
        };
        if (checkPos.value(r.athID) && !same(r.pos, p.pos))
            check.differs(view, r, QStringLiteral("名次"), QString::number(r.pos), QString::number(p.pos));
        if (checkOverall.value(r.athID) && !same(r.mpos, p.mpos))
            check.differs(view, r, QStringLiteral("综合名次"), QString::number(r.mpos), QString::number(p.mpos));
        // pp is compared after either kind of ranking, because whichever view was ranked last
        // wrote it.
        if ((checkOverall.value(r.athID) || checkPos.value(r.athID)) && !same(r.pp, p.pp))
            check.differs(view, r, QStringLiteral("排序"), QString::number(r.pp), QString::number(p.pp));
    }

    // Marks: only a round before the final holds them, and only its scoring view gives them.
    const AuditNext next = nextOf(meet, round);
    QHash<qint64, QString> marks;
    QList<const AuditRow *> order = all;
    // The offsets in pp bring ordinary rows first by place, then special recruits, test entrants
    // and rows without a result. markView and the search for the special recruits' limit rely on
    // this order.
    std::sort(order.begin(), order.end(), [&](const AuditRow *a, const AuditRow *b) {
        const int pa = places.value(a->athID).pp, pb = places.value(b->athID).pp;
        if (pa != pb)
            return pa < pb;
        if (a->kind != b->kind)
            return a->kind < b->kind;
        if (const int k = compareKeys(a->key, b->key))
            return k < 0;
        if (a->heatLane() != b->heatLane())
            return a->heatLane() < b->heatLane();
        return a->athID < b->athID;
    });
    const bool qualifying = round.roundID < 6;
    if (qualifying && holds) {
        // Once the next round has been run, the stored marks stand and are not worked out again.
        // They are still copied, because the points below shut out rows with a mark.
        if (next.ran) {
            for (const AuditRow &r : std::as_const(round.rows))
                marks.insert(r.athID, r.isQq);
        } else {
            marks = markView(round, order, places);
        }
    }
    for (const AuditRow &r : std::as_const(round.rows)) {
        const QString fresh = marks.value(r.athID);
        // In a final or later round marks is empty, so any mark stored there is reported.
        if ((holds || !r.isQq.isEmpty()) && r.isQq != fresh)
            check.differs(viewName, r, QStringLiteral("录取"), r.isQq.isEmpty() ? QStringLiteral("无") : r.isQq,
                          fresh.isEmpty() ? QStringLiteral("无") : fresh);
    }

    // Points.
    if (!holds) {
        for (const AuditRow &r : std::as_const(round.rows)) {
            if (r.score != 0)
                check.differs(viewName, r, QStringLiteral("得分"), AuditRoundCheck::number(r.score), QStringLiteral("0"));
            if (round.subEvent() && r.point != 0)
                check.differs(viewName, r, QStringLiteral("记分"), AuditRoundCheck::number(r.point), QStringLiteral("0"));
        }
        return;
    }
    int specials = 0;
    for (const AuditRow &r : std::as_const(round.rows))
        specials += r.kind % 5 == 1 ? 1 : 0;
    // Places the final scores beyond those that can advance to it. With 2 heats, MC 2 and CJ 2, 6
    // advance; a final with CJ 8 leaves extra = 2, so places 7 and 8 score in this round.
    const int extra = next.hasFinal && round.roundID < 6 ? std::max(0, next.finalCJ - (round.gN * round.MC + round.CJ)) : 0;
    const bool pointsShown = round.total() || round.subEvent() || specials > 0 || round.roundID == 6 || extra > 0;
    // The place that earns points: overall for several heats and for totals, else that of the
    // single heat. Codes become 0, which every scoring rule below refuses.
    const auto placeOf = [&](const AuditRow *r) {
        const AuditPlaces &p = places[r->athID];
        const int place = (several || round.total()) ? p.mpos : p.pos;
        return shownPlace(place) ? place : 0;
    };
    QHash<qint64, double> fresh;
    const bool subEvent = round.subEvent();
    if (!pointsShown) {
        for (const AuditRow &r : std::as_const(round.rows))
            fresh.insert(r.athID, 0);
    } else if (subEvent && meet.qnfMode != 1) {
        // Rebuilds the combined event's number from the sub-event: eventID 105 in round 12 gives
        // 100 + 300 + 12 = 412, the reverse of what unfinishedSubEvents does.
        const QPair<int, int> key{(round.eventID % 1000) / 100 * 100 + 300 + round.roundID, round.eventID % 1000};
        const QList<QPair<qint64, double>> table = meet.tables.value(meet.tableKey.value(key));
        // A table of fewer than 5 rows is not used even when it is switched on; the sub-event is
        // then scored by place.
        if (meet.qnfMode == 0 && meet.customTable.value(key) && table.size() >= 5) {
            for (const AuditRow &r : std::as_const(round.rows)) {
                double points = 0;
                const qint64 digits = auditDigits(r.result);
                if (r.placed() || r.kind % 5 != 0 || auditHasResult(round, r.result))
                    for (const auto &[limit, value] : table)
                        if (auditHasResult(round, r.result) && (round.smallerWins() ? limit >= digits : limit <= digits)) {
                            points = value;
                            break;
                        }
                fresh.insert(r.athID, points);
            }
        } else {
            // Points by place: with 8 ordinary entrants, those without a result included, the
            // first gets 8 and the eighth 1. Level rows get the same points without sharing, and a
            // special recruit scores by its own place as long as that is within n.
            int n = 0;
            for (const AuditRow &r : std::as_const(round.rows))
                n += r.kind % 5 == 0 ? 1 : 0;
            for (const AuditRow &r : std::as_const(round.rows)) {
                const int place = placeOf(&r);
                fresh.insert(r.athID, place >= 1 && place <= n ? n - place + 1 : 0);
            }
        }
    } else if (round.total() && unfinishedSubEvents(meet, round) > 0) {
        // A total scores once all its sub-events are finished: before that it holds no points.
        for (const AuditRow &r : std::as_const(round.rows))
            fresh.insert(r.athID, 0);
    } else if (round.total() && meet.qnfDf == 1) {
        // Here the total's sum is its score, rounded to hundredths, with no points list, sharing
        // or multiplier.
        for (const AuditRow &r : std::as_const(round.rows))
            fresh.insert(r.athID, r.placed() ? std::round(r.result.toDouble() * 100) / 100 : 0);
    } else {
        const std::optional<QList<double>> list = auditPointsList(auditPointsText(round));
        // Without a list nothing can be expected, so the rule is reported once and the rows'
        // points are not compared.
        if (!list || list->isEmpty()) {
            *out << round.caption + QStringLiteral("：记分规则无法读出（") + auditPointsText(round) + QLatin1Char(')');
            return;
        }
        int scoring = int(list->size());
        // A final or total scores at most CJ places. An earlier round's cap covers those that
        // advance plus extra, although the ones that advance are shut out further down. A
        // sub-event uses the whole list.
        if (round.roundID == 6 || round.roundID == 9)
            scoring = std::max(0, std::min(scoring, round.CJ));
        else if (round.roundID < 6)
            scoring = std::max(0, std::min(scoring, round.gN * round.MC + round.CJ + extra));
        const QList<double> points = list->mid(0, scoring);
        // Rows that neither sharing below reaches, such as test entrants, are expected to hold 0.
        for (const AuditRow &r : std::as_const(round.rows))
            fresh.insert(r.athID, 0);
        const double multiplier = round.jfBS;
        const auto factor = [&](const AuditRow *r) {
            // A record in this row or in another round of the event doubles the points; sub-events
            // are never doubled.
            const bool doubled = meet.doubleForRecords && !subEvent
                                 && (!r->isJL.isEmpty() || meet.recordHolders.contains(holderKey(round.gID, round.eventID, r->athID)));
            return doubled ? 2.0 : 1.0;
        };
        // Ordinary athletes: a round before the final scores only the final's places it gives
        // itself, and its qualifiers score nothing.
        if (!(round.roundID < 6 && extra <= 0)) {
            QList<const AuditRow *> ordinary;
            for (const AuditRow *r : std::as_const(order))
                if (r->kind == 0)
                    ordinary << r;
            sharePoints(
                ordinary, placeOf,
                [&](const AuditRow *r) {
                    const int place = placeOf(r);
                    // A place past the shortened list earns nothing, and a marked athlete is left
                    // to score in the next round.
                    return place >= 1 && place <= points.size() && !(qualifying && !marks.value(r->athID).isEmpty());
                },
                points, multiplier, factor, &fresh);
        }
        // Special recruits among themselves: in a sub-event all of them, elsewhere those level
        // with the N-th ordinary athlete or better.
        QList<const AuditRow *> special;
        for (const AuditRow *r : std::as_const(order))
            if (r->kind == 1)
                special << r;
        if (!special.isEmpty()) {
            const AuditRow *limit = nullptr;
            // The order runs from best to worst, so the loop ends on the last ordinary athlete
            // whose place is within the limit. If there is none, all special recruits take part.
            for (const AuditRow *r : std::as_const(order))
                if (r->kind == 0 && placeOf(r) >= 1 && placeOf(r) <= meet.specialLimit)
                    limit = r;
            QList<const AuditRow *> within;
            for (const AuditRow *r : std::as_const(special))
                if (subEvent || !limit || compareResults(round, r->result, limit->result) <= 0)
                    within << r;
            // A separate sharing from the ordinary one, so a special recruit level with an
            // ordinary athlete takes no part of that athlete's points.
            sharePoints(
                within, placeOf,
                [&](const AuditRow *r) { return placeOf(r) >= 1 && placeOf(r) <= points.size(); }, points, multiplier,
                factor, &fresh);
        }
    }
    for (const AuditRow &r : std::as_const(round.rows)) {
        const double stored = subEvent ? r.point : r.score;
        const double expected = fresh.value(r.athID);
        // The tolerance lets a share be stored in hundredths: 16 points among three is 5.3333, and
        // a stored 5.33 passes.
        if (std::abs(stored - expected) > 0.005)
            check.differs(viewName, r, subEvent ? QStringLiteral("记分") : QStringLiteral("得分"), AuditRoundCheck::number(stored),
                          AuditRoundCheck::number(expected));
        if (subEvent && r.score != 0)
            check.differs(viewName, r, QStringLiteral("得分"), AuditRoundCheck::number(r.score), QStringLiteral("0"));
    }
}

} // namespace

QStringList auditStandings(const QSqlDatabase &db)
{
    QStringList out;
    AuditMeet meet;
    // Stops at a failed read with its message alone, as checks on partial data would bury it under
    // false differences.
    if (!readAuditMeet(db, &meet, &out))
        return out;
    for (const AuditRound &round : std::as_const(meet.rounds))
        auditRound(meet, round, &out);
    return out;
}

namespace {

// The place counts of a team: counts of places 1, 2, ... of the rows that scored.
struct AuditTeam {
    int tID = 0;
    int gID = 0;
    double points = 0;
    QHash<int, int> places;
};

// Two digits for each place, so that the texts compare as the counts do while these stay below
// 100: two firsts and one third over 3 fields give "02|00|01", which ranks above "01|09|00".
QString auditPoss(const AuditTeam &t, int fields)
{
    QStringList f;
    for (int p = 1; p <= fields; ++p)
        f << QStringLiteral("%1").arg(t.places.value(p), 2, 10, QLatin1Char('0'));
    return f.join(QLatin1Char('|'));
}

} // namespace

// Builds the expected totals from the stored scores, which auditStandings checks on its own; a
// wrong score therefore shows up there and not here. The program's calculation does write to
// tb_Team, but the rollback leaves the meet as it was for the next step.
QStringList auditTeamTotals(DataAccess &da)
{
    QStringList out;
    const QSqlDatabase db = da.database();
    AuditMeet meet;
    if (!readAuditMeet(db, &meet, &out))
        return out;
    // The sums over the rows, by group and team number.
    QHash<int, AuditTeam> teams;
    if (!auditRead(db, QStringLiteral("SELECT tID, gID FROM tb_Team ORDER BY tID"),
                   [&](const QSqlQuery &q) { teams.insert(q.value(0).toInt(), AuditTeam{q.value(0).toInt(), q.value(1).toInt(), 0, {}}); },
                   &out))
        return out;
    int largest = 0;
    for (const AuditRound &round : std::as_const(meet.rounds))
        for (const AuditRow &r : round.rows) {
            // The team is looked up in the round's group by the last three digits of the athlete's
            // team number: 3012 competing in group 2 counts for team 2012. Rows without such a
            // team are skipped.
            const int tID = round.gID * 1000 + r.tID % 1000;
            if (!teams.contains(tID))
                continue;
            AuditTeam &t = teams[tID];
            const bool special = (r.name.isEmpty() ? r.eTeam : r.name).endsWith(QStringLiteral("★"));
            // Sub-event rounds are left out, since their points reach the team through the total.
            // A special recruit's score is the exception while the mode is below 2.
            if (round.roundID <= 6 || round.roundID == 9 || (meet.specialMode < 2 && special))
                t.points += r.score;
            // A place counts for the team when it brought a score above 0 and lies between 1 and
            // 99.
            if (r.score > 0 && r.mpos >= 1 && r.mpos <= 99) {
                ++t.places[r.mpos];
                largest = std::max(largest, r.mpos);
            }
        }
    // All teams get the same number of fields, at least three, as texts of different lengths would
    // not compare place by place.
    const int fields = std::max(3, largest);

    // What the program works out, in a transaction that is undone.
    QHash<int, QString> poss;
    QHash<int, QPair<double, double>> figures;
    QHash<int, int> ranks;
    {
        SqlBatch trial(da, SqlBatch::OwnFailure{});
        QString error;
        if (!CalcTeamPlaces(da, QStringLiteral(" "), 0, &error))
            out << QStringLiteral("名次统计失败：") + error;
        // Read back before the rollback and before the next calculation, since what was written
        // exists only inside the transaction.
        auditRead(db, QStringLiteral("SELECT tID, IFNULL(Poss, '') FROM tb_Team"), [&](const QSqlQuery &q) { poss.insert(q.value(0).toInt(), q.value(1).toString()); }, &out);
        if (!CalcTeamScore(da, QString(), true, 0, &error))
            out << QStringLiteral("团体总分失败：") + error;
        auditRead(db, QStringLiteral("SELECT tID, IFNULL(psScore, 0), IFNULL(allScore, 0), IFNULL(pos, 0) FROM tb_Team"),
                  [&](const QSqlQuery &q) {
                      figures.insert(q.value(0).toInt(), {q.value(1).toDouble(), q.value(2).toString().toDouble()});
                      ranks.insert(q.value(0).toInt(), q.value(3).toInt());
                  },
                  &out);
        // Undoes both calculations once poss, figures and ranks are filled; the comparisons below
        // work on those copies.
        trial.rollback();
    }
    // The ranks by total, then place counts, as the rules give them (no record or grade points,
    // no base score and no deduction in this meet).
    QHash<int, QList<const AuditTeam *>> byGroup;
    for (const AuditTeam &t : std::as_const(teams))
        byGroup[t.gID] << &t;
    for (auto it = byGroup.begin(); it != byGroup.end(); ++it) {
        QList<const AuditTeam *> &group = it.value();
        // Teams level on total and place counts are put in order of tID, which fixes their order
        // but not their rank: the loop below gives them the same one.
        std::sort(group.begin(), group.end(), [&](const AuditTeam *a, const AuditTeam *b) {
            if (std::abs(a->points - b->points) > 1e-6)
                return a->points > b->points;
            const QString pa = auditPoss(*a, fields), pb = auditPoss(*b, fields);
            if (pa != pb)
                return pa > pb;
            return a->tID < b->tID;
        });
        int rank = 0, run = 0;
        const AuditTeam *first = nullptr;
        for (const AuditTeam *t : std::as_const(group)) {
            // run counts the further teams level with first, and the next rank skips them: totals
            // of 30, 30 and 20 with the same counts give 1, 1 and 1 + 1 + 1 = 3.
            if (!first || std::abs(t->points - first->points) > 1e-6 || auditPoss(*t, fields) != auditPoss(*first, fields)) {
                rank += run + 1;
                run = 0;
                first = t;
            } else {
                ++run;
            }
            // A team with no points gets 999 instead of its rank, and one below zero 1000 + rank,
            // so both sort behind the teams with points.
            const int expected = t->points > 1e-5 ? rank : (t->points < -1e-5 ? 1000 + rank : 999);
            if (ranks.value(t->tID) != expected)
                out << QStringLiteral("团体 %1 总分名次 %2，应为 %3").arg(t->tID).arg(ranks.value(t->tID)).arg(expected);
        }
    }
    for (const AuditTeam &t : std::as_const(teams)) {
        const QString p = auditPoss(t, fields);
        if (poss.value(t.tID) != p)
            out << QStringLiteral("团体 %1 名次统计 %2，应为 %3").arg(t.tID).arg(poss.value(t.tID), p);
        const auto [place, all] = figures.value(t.tID);
        // The place score must match the sum itself, while the total is held in hundredths and
        // compared with the rounded sum.
        if (std::abs(place - t.points) > 1e-6 || std::abs(all - std::round(t.points * 100) / 100) > 0.005)
            out << QStringLiteral("团体 %1 名次分 %2（总分 %3），应为 %4").arg(t.tID).arg(place).arg(all).arg(t.points);
    }
    return out;
}
