/*
 * Decides who goes on from a round and prepares the step to the next one. MarkQualifiers rewrites
 * isQq on the sheet's rows; countAdmitted, NextRoundAths and nextRoundGroupedFromMarks later read
 * the marks back from the sheet, so they follow whatever stands there at that moment.
 * readNextRound and readRoundAthletes fetch the next round's state from the database and return
 * nullopt, with the error text set, when a query fails.
 */
#include "results/advancement.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "meetdb/typedguard.h"

#include <QStringList>
#include <algorithm>

namespace {

// The two marks differ just in case, so comparisons of isQq must stay case-sensitive.
const QString kMarkByPlace = QStringLiteral("Q");
const QString kMarkByPerformance = QStringLiteral("q");

bool advancementMarked(const HeatRow &row)
{
    return row.isQq == kMarkByPlace || row.isQq == kMarkByPerformance;
}

// A name or team name as the hand-over carries it: without the two separators of the text.
QString handOverField(QString text)
{
    text.remove(QLatin1Char('|'));
    text.remove(QStringLiteral("↑"));
    return text;
}

// After the last q: the rows level with it (same result, same overall place) are admitted too.
// The track scan passes over rows already marked and stops at the first worse result; the
// field scan stops at the first row that is not level.
void admitLevelRows(const RoundSettings &round, const QList<HeatRow *> &takers, qsizetype lastQ, bool trackScan,
                    QualifierOutcome &out)
{
    const HeatRow &last = *takers[lastQ];
    QList<qint64> added;
    for (qsizetype k = lastQ + 1; k < takers.size(); ++k) {
        HeatRow &r = *takers[k];
        if (trackScan && !r.isQq.isEmpty())
            continue;
        const bool level = r.result == last.result && r.overallPlace() == last.overallPlace();
        if (level) {
            r.isQq = kMarkByPerformance;
            ++out.q;
            added << r.athID;
            continue;
        }
        // In a track scan a row with the same result but another overall place is passed over,
        // since a level row may still follow it. After a last q of 11.20 in place 8, an 11.20 in
        // place 9 is skipped and a later 11.20 in place 8 is admitted.
        if (!trackScan || round.compareResults(r.result, last.result) > 0)
            break;
    }
    if (added.isEmpty())
        return;
    // The boundary takes in the q given before the scan as well as those added by it, as long as
    // the result is the same. It stays empty when nobody was added.
    for (const HeatRow *r : takers)
        if (r->isQq == kMarkByPerformance && r->result == last.result)
            out.boundary << r->athID;
}

void markTrackQualifiers(const RoundSettings &round, const QList<HeatRow *> &takers, QualifierOutcome &out)
{
    for (HeatRow *r : takers) {
        // Tied places can give a heat more than MC marks: with MC 2, a tie for second place yields
        // three Q.
        if (r->heatPlace() >= 1 && r->heatPlace() <= round.MC) {
            r->isQq = kMarkByPlace;
            ++out.Q;
        }
    }
    // n: the Q given beyond (or short of) the planned gN × MC; q fill up to CJ from there.
    int n = out.Q - round.gN * round.MC;
    // With 3 heats, MC 2 and CJ 2 the plan is 6 Q and 2 q. Seven Q make n 1 and leave one q; five
    // Q make n -1 and leave three, so the total stays 8. Nine Q make n 3 and no q is given.
    if (round.CJ - n < 1)
        return;
    qsizetype lastQ = -1;
    for (qsizetype k = 0; k < takers.size() && n < round.CJ; ++k) {
        HeatRow &r = *takers[k];
        // A row without an overall place ends the fill, so the sheet's order must put placed rows
        // first.
        if (r.overallPlace() <= 0)
            break;
        if (!r.isQq.isEmpty())
            continue;
        r.isQq = kMarkByPerformance;
        ++out.q;
        ++n;
        lastQ = k;
    }
    if (lastQ >= 0)
        admitLevelRows(round, takers, lastQ, true, out);
}

void markFieldQualifiers(const RoundSettings &round, const QList<HeatRow *> &takers, QualifierOutcome &out)
{
    qsizetype k = 0;
    // A round without a standard gives no Q and fills by place alone. Otherwise the rows must run
    // from best to worst, because the first one short of RQ ends the loop. CJ does not cap these
    // Q.
    if (!round.mask().isEmpty(round.RQ)) {
        for (; k < takers.size() && round.compareResults(takers[k]->result, round.RQ) <= 0; ++k) {
            takers[k]->isQq = kMarkByPlace;
            ++out.Q;
        }
    }
    // CJ is the number admitted in all, the Q included.
    int admitted = out.Q;
    // k carries on from the first row without a Q. With CJ 12, nine rows meeting the standard
    // leave three q; fourteen leave none, and lastQ stays -1, so no level rows are looked for.
    qsizetype lastQ = -1;
    for (; k < takers.size() && admitted < round.CJ; ++k) {
        HeatRow &r = *takers[k];
        if (r.overallPlace() <= 0)
            break;
        r.isQq = kMarkByPerformance;
        ++out.q;
        ++admitted;
        lastQ = k;
    }
    if (lastQ >= 0)
        admitLevelRows(round, takers, lastQ, false, out);
}

} // namespace

bool qualifierColumnShown(const HeatSheet &sheet)
{
    // Round 6 is the final, from which nobody advances. With several heats the column needs the
    // view of all of them.
    return sheet.round().round.roundID < 6 && (sheet.round().gN == 1 || sheet.view().allHeats());
}

QString QualifierOutcome::note()
{
    return QStringLiteral("因名次相同，出现录取人数多于规定录取人数\r\n\r\n请确定他们成绩+名次+录取，手动修改名次或录取标志"
                          "\r\n\r\n\r\n注：①因成绩名次相同并列录取的，其录取标志为红色\r\n\r\n"
                          "　　②成绩相同，名次不同时，可手动修改名次");
}

QualifierOutcome MarkQualifiers(HeatSheet &sheet)
{
    QualifierOutcome out;
    QList<HeatRow> &rows = sheet.rows();
    // Marks on rows of every class go, including those set by hand, so a second run starts from
    // nothing.
    for (HeatRow &r : rows)
        r.isQq.clear();

    // The ordinary rows with a result, in the sheet's order.
    QList<HeatRow *> takers;
    // The pointers lead into the sheet's own list, so no row may be added or removed until marking
    // is done.
    for (HeatRow &r : rows)
        if (r.rowClass == ClassOrdinary)
            takers << &r;

    // The rule follows the kind of event, never the direction: a field event whose smaller
    // result wins still admits by its standard.
    if (sheet.round().kind == RoundKind::Field)
        markFieldQualifiers(sheet.round(), takers, out);
    else
        markTrackQualifiers(sheet.round(), takers, out);
    return out;
}

QString NextRoundAths(const HeatSheet &sheet)
{
    // An entry reads athID|name|team. The two texts go in through one arg call, so a name that
    // contains "%3" is not taken for a placeholder.
    QStringList entries;
    for (const HeatRow &r : sheet.rows())
        if (advancementMarked(r))
            entries << QStringLiteral("%1|%2|%3").arg(r.athID).arg(handOverField(r.shownName()), handOverField(r.tName));
    return entries.join(QStringLiteral("↑"));
}

QString AdmittedCount::question() const
{
    const QString unit = team ? QStringLiteral("队") : QStringLiteral("人");
    // One arg call fills both places of %2; the calls must follow the order of the numbers.
    return QStringLiteral("有 %1 %2作了录取标志(Q/q)，而要求录取 %3 %2\r\n\r\n建议先检查，录取标志无误，再继续录取分组"
                          "\r\n\r\n是否继续录取分组？")
        .arg(marked)
        .arg(unit)
        .arg(wanted);
}

AdmittedCount countAdmitted(const HeatSheet &sheet)
{
    const RoundSettings &round = sheet.round();
    AdmittedCount count;
    // For 3 heats, MC 2 and CJ 2 this is 8. Ties or marks changed by hand can move the marked
    // count away from it.
    count.wanted = round.gN * round.MC + round.CJ;
    count.team = round.mltperson;
    for (const HeatRow &r : sheet.rows())
        if (advancementMarked(r))
            ++count.marked;
    return count;
}

HandOver handOverOf(const HeatSheet &sheet)
{
    const RoundSettings &round = sheet.round();
    return {QString::number(round.round.gerID()), NextRoundAths(sheet), roundKindWord(round.kind), round.mltperson};
}

int NextRoundInfo::extraScoringPlaces(const RoundSettings &round) const
{
    if (!hasFinal || round.round.roundID >= 6)
        return 0;
    // With 8 places in the final and 2 * 2 + 2 = 6 admitted from this round, 2 are left over; a
    // smaller final gives 0, not a negative number.
    return std::max(0, finalCJ - (round.gN * round.MC + round.CJ));
}

NextRoundInfo nextRoundAmong(const RoundKey &round, const QList<QPair<int, int>> &rounds, const QSet<qint64> &roundsRun)
{
    NextRoundInfo info;
    for (const auto &[roundID, CJ] : rounds) {
        if (roundID <= round.roundID || roundID >= 7)
            continue;
        // The first later round in the list becomes the next one, so the list must ascend by
        // roundID. The final's CJ is kept even when another round comes before it: from round 1,
        // the list 3, 6 gives next 3 and finalCJ from 6.
        if (!info.next)
            info.next = RoundKey{round.gID, round.eventID, roundID};
        if (roundID == 6) {
            info.hasFinal = true;
            info.finalCJ = CJ;
        }
    }
    info.ran = info.next && roundsRun.contains(info.next->gerID());
    return info;
}

std::optional<NextRoundInfo> readNextRound(DataAccess &da, const RoundKey &round, QString *error)
{
    const auto rs = da.OpenRs(QStringLiteral("SELECT roundID, CJ FROM tb_ER WHERE gID = :g AND eventID = :e"
                                             " AND roundID > :r AND roundID < 7 ORDER BY roundID"),
                              {}, {},
                              {{QStringLiteral("g"), round.gID},
                               {QStringLiteral("e"), round.eventID},
                               {QStringLiteral("r"), round.roundID}});
    if (!rs) {
        failWith(error, QStringLiteral("读取下一赛次：") + da.lastError().text());
        return std::nullopt;
    }
    QList<QPair<int, int>> rounds;
    for (; !rs->Eof(); rs->MoveNext())
        rounds.append({rs->value(0).toInt(), rs->value(1).toInt()});
    NextRoundInfo info = nextRoundAmong(round, rounds);
    // No later round is a valid answer, with next unset, and must be told apart from nullopt. For
    // a round found, the count below settles ran.
    if (info.next) {
        const std::optional<qint64> ran = queryNumber(
            da, QStringLiteral("SELECT COUNT(*) FROM tb_ER AS X WHERE X.gID = :g AND X.eventID = :e AND X.roundID = :r AND ")
                    + roundHasRunCondition(QStringLiteral("X")),
            SqlBinds{{QStringLiteral("g"), info.next->gID}, {QStringLiteral("e"), info.next->eventID},
                     {QStringLiteral("r"), info.next->roundID}});
        if (!ran) {
            failWith(error, QStringLiteral("读取下一赛次：") + da.lastError().text());
            return std::nullopt;
        }
        info.ran = *ran > 0;
    }
    return info;
}

std::optional<QList<qint64>> readRoundAthletes(DataAccess &da, const RoundKey &round, QString *error)
{
    const auto rs = da.OpenRs(QStringLiteral("SELECT athID FROM tb_Result WHERE gID = :g AND eventID = :e"
                                             " AND roundID = :r ORDER BY athID"),
                              {}, {},
                              {{QStringLiteral("g"), round.gID},
                               {QStringLiteral("e"), round.eventID},
                               {QStringLiteral("r"), round.roundID}});
    if (!rs) {
        failWith(error, QStringLiteral("读取下一赛次的运动员：") + da.lastError().text());
        return std::nullopt;
    }
    // An empty list means the round holds no athletes yet; a failed query has already returned
    // nullopt.
    QList<qint64> ids;
    for (; !rs->Eof(); rs->MoveNext())
        ids << rs->value(0).toLongLong();
    return ids;
}

bool nextRoundGroupedFromMarks(const HeatSheet &sheet, QList<qint64> nextRoundAthletes)
{
    QList<qint64> marked;
    for (const HeatRow &r : sheet.rows())
        if (advancementMarked(r))
            marked << r.athID;
    // Without this check a sheet without marks would match an empty next round.
    if (marked.isEmpty())
        return false;
    // Sorting both sides makes the order of heats and rows irrelevant: marks 7, 3 match athletes
    // 3, 7, while one extra or missing athlete makes the answer false. The parameter is a copy, so
    // the caller's list keeps its order.
    std::sort(marked.begin(), marked.end());
    std::sort(nextRoundAthletes.begin(), nextRoundAthletes.end());
    return marked == nextRoundAthletes;
}
