/*
 * Gives each unit a block of bib numbers, keeps the blocks in the database and numbers the
 * athletes from them. The free functions lay out, adjust and check BibRangeUnit lists in memory;
 * BibRanges loads and stores such lists in tb_Team and tb_Group. LoadTeamRanges reads the men and
 * women that CountTeamSexes stored, so a recount has to come before the load. NumberByRanges
 * builds a full plan of old ids and new numbers first, then has renumber apply it through
 * writeBibNumbers. It does not call checkBibRanges itself, so its caller must have run that check
 * on the same list.
 */
#include "entries/bibranges.h"

#include "core/dataaccess.h"
#include "entries/bibnumbers.h"
#include "meetdb/schema.h"
#include "meetdb/schemacreate.h"
#include "meetdb/schemaprobe.h"
#include "meetdb/typedguard.h"

#include <QMap>
#include <QSqlQuery>
#include <algorithm>

namespace {

bool rangeTooLong(qint64 number, int digits)
{
    // Compares the length of the written number: with 4 digits 9999 fits and 10000 does not.
    return QString::number(number).size() > digits;
}

QString rangePadded(qint64 number, int digits)
{
    // Pads but does not cut: 7 with 4 digits becomes 0007, while 12345 stays whole.
    return QString::number(number).rightJustified(digits, QLatin1Char('0'));
}

// Sexes in the order of the system code page, as the numbering list has them.
const QString kRangeSexOrder = QStringLiteral("CASE sex WHEN '混' THEN 0 WHEN '男' THEN 1 WHEN '女' THEN 2 ELSE 3 END, sex");

} // namespace

QList<qint64> bibMissingNumbers(const QString &wxHMs)
{
    QList<qint64> out;
    for (const QString &part : wxHMs.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        // Parts that are not whole numbers are dropped without an error: "12, x,15" gives 12 and
        // 15.
        const qint64 n = part.trimmed().toLongLong(&ok);
        if (ok)
            out << n;
    }
    return out;
}

QList<qint64> bibBlockNumbers(qint64 start, const QList<qint64> &missing, int count)
{
    QList<qint64> numbers;
    numbers.reserve(count);
    qint64 n = start;
    for (int i = 0; i < count; ++i) {
        // One pass is enough only for an ascending list: from 5, the missing 5 and 6 lead on to 7,
        // but listed as 6, 5 they would stop at 6.
        for (const qint64 m : missing)
            if (n == m)
                ++n;
        numbers << n++;
    }
    return numbers;
}

BibBlock bibBlockAfterStartEdit(qint64 start, qint64 end, int entrants)
{
    // Start moved to 105 with end 110 and 20 entrants: 105 + 20 - 1 = 124 becomes the end. An end
    // already further out stays. Missing numbers are not considered here.
    return {start, std::max(end, start + entrants - 1)};
}

BibBlock bibBlockAfterEndEdit(qint64 start, qint64 end, int entrants)
{
    // The mirror case: end set to 110 with start 100 and 20 entrants pulls the start down to 110 -
    // 20 + 1 = 91.
    return {std::min(start, end - entrants + 1), end};
}

// Works in two stages: first the whole layout is tested, then the blocks are written. A refusal
// therefore returns with out.units empty, and since units is a copy, the caller's list keeps its
// old blocks either way.
BibRangeLayout layOutBibRanges(QList<BibRangeUnit> units, qint64 start, int digits, BibAllocation allocation, int N,
                               bool keepEmpty)
{
    BibRangeLayout out;
    // A start of 0 counts as not set, and numbering begins at 1.
    qint64 s = start == 0 ? 1 : start;
    if (allocation == BibAllocation::PerUnit) {
        int k = 0;
        for (int i = 0; i < units.size(); ++i) {
            const BibRangeUnit &u = units.at(i);
            if (u.entrants() == 0 && !keepEmpty)
                continue;
            if (u.entrants() > N) {
                out.kind = BibRangeLayout::UnitTooLarge;
                // The index points into the list as passed in, skipped units included, so the
                // caller can look the unit up for its message.
                out.unit = i;
                return out;
            }
            ++k;
        }
        const int lastEntrants = units.isEmpty() ? 0 : units.last().entrants();
        const qint64 full = s + qint64(k) * N - 1;
        // The last unit may be cut to its entrants, so the digits fall short only if both ends are
        // too long. Start 1, N 100, ten units, the last with 40 entrants, 3 digits: full is 1000
        // and too long, trimmed is 1 + 900 + 40 - 1 = 940 and fits.
        const qint64 trimmed = s + qint64(std::max(0, k - 1)) * N + lastEntrants - 1;
        if (rangeTooLong(full, digits) && rangeTooLong(trimmed, digits)) {
            out.kind = BibRangeLayout::DigitsShort;
            return out;
        }
    } else {
        qint64 sum = 0;
        for (const BibRangeUnit &u : std::as_const(units))
            sum += u.entrants();
        // Blocks of exactly the entrants follow without gaps, so the sum gives the last number:
        // start 1 with units of 30 and 25 ends at 55.
        if (rangeTooLong(s + sum - 1, digits)) {
            out.kind = BibRangeLayout::DigitsShort;
            return out;
        }
    }
    for (int i = 0; i < units.size(); ++i) {
        BibRangeUnit &u = units[i];
        // The old marks belonged to the old block and would mean nothing in the new one.
        u.wxHMs.clear();
        if (u.entrants() == 0 && !keepEmpty) {
            u.sHM.clear();
            u.eHM.clear();
            continue;
        }
        const qint64 size = allocation == BibAllocation::PerUnit ? N : u.entrants();
        qint64 end = s + size - 1;
        // The last unit keeps to the digits with a block of its entrants only.
        if (i == units.size() - 1 && rangeTooLong(end, digits))
            end = s + u.entrants() - 1;
        u.sHM = rangePadded(s, digits);
        u.eHM = rangePadded(end, digits);
        // The next block begins right behind this one: with N 100 from 1 the blocks are 1 to 100,
        // 101 to 200 and so on.
        s = end + 1;
    }
    out.units = units;
    return out;
}

QString bibUnitTooLargeText(int entrants, int N)
{
    return QStringLiteral("有单位共 %1 人参赛比赛；").arg(entrants) + QStringLiteral("\r\n\r\n")
           + QStringLiteral("您设置的各单位只分配 %1 个号码！").arg(N) + QStringLiteral("\r\n\r\n")
           + QStringLiteral("操作不能继续，请重新设置！");
}

QString bibDigitsShortText()
{
    return QStringLiteral("号码位数不够！") + QStringLiteral("\r\n\r\n") + QStringLiteral("请重新设置各参数。");
}

BibRangeCheck checkBibRanges(const QList<BibRangeUnit> &unitsByStart)
{
    BibRangeCheck out;
    std::optional<qint64> previousEnd;
    for (int i = 0; i < unitsByStart.size(); ++i) {
        const BibRangeUnit &u = unitsByStart.at(i);
        // A unit without entrants may have a blank or odd block; it also leaves previousEnd alone,
        // so it cannot make its neighbour fail.
        if (u.entrants() == 0)
            continue;
        // Records the unit's index and the text, then hands back the result, so the check stops at
        // the first failure.
        const auto failAt = [&](const QString &text) {
            out.unit = i;
            out.failure = text;
            return out;
        };
        // Must come before the comparisons, because start() and end() turn blank text into 0.
        if (u.sHM.trimmed().isEmpty() || u.eHM.trimmed().isEmpty())
            return failAt(QStringLiteral(" 的号码范围没设置完全！"));
        if (u.end() < u.start())
            return failAt(QStringLiteral(" 的起始号码大于结束号码！"));
        qint64 marked = 0;
        // Only marks inside the block cost a number: 101 to 120 with 105 and 130 marked leaves 20
        // - 1 = 19.
        for (const qint64 m : bibMissingNumbers(u.wxHMs))
            if (m >= u.start() && m <= u.end())
                ++marked;
        const qint64 available = u.end() - u.start() + 1 - marked;
        if (u.entrants() > available)
            return failAt(QStringLiteral(" 设置的号码范围不够分配。") + QStringLiteral("\r\n\r\n")
                          + QStringLiteral("该单位共 %1 名运动员参加比赛，而只有 %2 号码可用！").arg(u.entrants()).arg(available));
        // Relies on the list being in start order, as only the unit before is compared. After an
        // end of 120, a start of 120 fails and 121 passes.
        if (previousEnd && u.start() <= *previousEnd)
            return failAt(QStringLiteral(" 的起始号码不大于上一单位的结束号码！"));
        previousEnd = u.end();
    }
    return out;
}

QString bibRangeFailureText(const BibRangeUnit &unit, const QString &failure)
{
    // The failure texts begin with their own space, so none is added after the team name.
    return unit.gName + QStringLiteral(" ") + unit.tName + failure + QStringLiteral("\r\n\r\n")
           + QStringLiteral("操作不能继续，请重新设置！");
}

// ---- BibRanges ---------------------------------------------------------------------------

bool BibRanges::fail(const QSqlError &error)
{
    m_error = error;
    return false;
}

bool BibRanges::fail(const QString &text)
{
    // Wraps a plain text as a QSqlError, so that callers get database errors and refusals alike
    // from lastError().
    return fail(QSqlError(text, QString(), QSqlError::UnknownError));
}

bool BibRanges::CountTeamSexes(bool namedOnly)
{
    return runAsOneBatch(
        m_da,
        [this, namedOnly] {
            const QString counted = namedOnly ? QStringLiteral("A.athID >= 0 AND IFNULL(A.name, '') <> ''") : QStringLiteral("A.athID > 0");
            const QString ofSex = QStringLiteral("(SELECT count(*) FROM tb_Ath AS A WHERE A.tID = tb_Team.tID AND ") + counted
                                  + QStringLiteral(" AND A.sex = '<sex>')");
            // Sets the counts afresh from tb_Ath. Both subqueries stand in one statement and need
            // different sexes, so the copy for Wath gets its own placeholder.
            m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET Math = ") + ofSex + QStringLiteral(", Wath = ")
                             + QString(ofSex).replace(QStringLiteral("<sex>"), QStringLiteral("<sex2>")),
                         QStringLiteral("sex|sex2"), QStringLiteral("男|女"));
            // A unit's rows in the sub-groups count on its row in the main group.
            const QString sub = QStringLiteral(
                "(SELECT IFNULL(sum(S.<col>), 0) FROM tb_Team AS S INNER JOIN tb_Group AS G ON G.gID = S.gID"
                " WHERE G.GgID = tb_Team.gID AND G.gID <> G.GgID AND S.tID % 1000 = tb_Team.tID % 1000)");
            // Adds to what the first update has just set, so it cannot run alone: repeated by
            // itself it would count the sub-groups again. A unit has the same last three digits of
            // tID in each group of its family, so row 5007 of sub-group 5 counts on row 3007 of
            // main group 3.
            m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET Math = Math + ") + QString(sub).replace(QStringLiteral("<col>"), QStringLiteral("Math"))
                         + QStringLiteral(", Wath = Wath + ") + QString(sub).replace(QStringLiteral("<col>"), QStringLiteral("Wath"))
                         + QStringLiteral(" WHERE gID IN (SELECT gID FROM tb_Group WHERE gID = GgID AND gID > 0)"));
            return true;
        },
        &m_error);
}

std::optional<QList<BibRangeUnit>> BibRanges::LoadTeamRanges(int GgID)
{
    // Men and women come from the stored Math and Wath, while mixed athletes are counted at each
    // load.
    auto rs = m_da.OpenRs(
        QStringLiteral("SELECT T.tID, G.gName, T.tName, IFNULL(T.Math, 0), IFNULL(T.Wath, 0),"
                       " (SELECT count(*) FROM tb_Ath AS A WHERE A.tID = T.tID AND A.athID > 0 AND A.sex = '混'"
                       "  AND IFNULL(A.name, '') <> ''),"
                       " IFNULL(T.sHM, ''), IFNULL(T.eHM, ''), IFNULL(T.wxHMs, ''), IFNULL(T.CodeArea, '')"
                       " FROM tb_Team AS T INNER JOIN tb_Group AS G ON G.gID = T.gID"
                       " WHERE G.gID = G.GgID AND G.gID > 0 AND (:g = 0 OR G.gID = :g) ORDER BY T.tID"),
        {}, {}, {{QStringLiteral("g"), GgID}});
    if (!rs) {
        fail(m_da.lastError());
        return std::nullopt;
    }
    QList<BibRangeUnit> units;
    for (; !rs->Eof(); rs->MoveNext()) {
        BibRangeUnit u;
        u.tID = rs->value(0).toLongLong();
        u.gName = rs->text(1);
        u.tName = rs->text(2);
        u.men = rs->value(3).toInt();
        u.women = rs->value(4).toInt();
        u.mixed = rs->value(5).toInt();
        u.sHM = rs->text(6);
        u.eHM = rs->text(7);
        u.wxHMs = rs->text(8);
        const QString area = rs->text(9);
        // The span the order book gave the unit stands in for a block never set here.
        if (u.sHM.isEmpty() && u.eHM.isEmpty() && area.contains(QStringLiteral("～"))) {
            // "101～120" gives start 101 and end 120. Only the returned unit is filled; the team
            // row stays as it is until the blocks are saved.
            u.sHM = area.section(QStringLiteral("～"), 0, 0).trimmed();
            u.eHM = area.section(QStringLiteral("～"), 1).trimmed();
        }
        units << u;
    }
    return units;
}

std::optional<QString> BibRanges::rangeDigitsText()
{
    const auto texts = queryTexts(m_da, QStringLiteral("SELECT IFNULL(sHM, '') FROM tb_Group WHERE gID = 0"));
    if (!texts) {
        fail(m_da.lastError());
        return std::nullopt;
    }
    // An empty text means the read worked but found no digits, unlike the nullopt of a failed
    // read.
    return texts->isEmpty() ? QString() : texts->first();
}

bool BibRanges::storeRangeDigits(int digits)
{
    if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET sHM = :d, eHM = :d WHERE gID = 0"), {}, {},
                      {{QStringLiteral("d"), QString::number(digits)}}))
        return fail(m_da.lastError());
    return true;
}

std::optional<int> BibRanges::longestGroupEnd()
{
    // Leaves out group 0, whose eHM holds the digit count and not an end. Leading zeros count, so
    // "0120" has length 4.
    const auto n = queryNumber(m_da, QStringLiteral("SELECT IFNULL(max(length(eHM)), 0) FROM tb_Group WHERE gID > 0"));
    if (!n) {
        fail(m_da.lastError());
        return std::nullopt;
    }
    return int(*n);
}

std::optional<QStringList> BibRanges::mainGroups()
{
    const auto rows = queryTexts(m_da, QStringLiteral("SELECT gID || '|' || IFNULL(gName, '') FROM tb_Group"
                                                      " WHERE gID = GgID AND gID > 0 ORDER BY gID"));
    if (!rows)
        fail(m_da.lastError());
    return rows;
}

std::pair<QString, QString> BibRanges::groupRange(int gID)
{
    auto rs = m_da.OpenRs(QStringLiteral("SELECT IFNULL(sHM, ''), IFNULL(optHMs, '') FROM tb_Group WHERE gID = :g"), {}, {},
                          {{QStringLiteral("g"), gID}});
    // A missing group and a failed read look the same to the caller: two empty texts, with m_error
    // unchanged.
    if (!rs || rs->Eof())
        return {};
    return {rs->text(0), rs->text(1)};
}

bool BibRanges::SaveRanges(int digits, const QList<BibRangeUnit> &units, int shownGroup, const QString &allocation,
                           QStringList *lost)
{
    return runAsOneBatch(
        m_da,
        [&] {
            m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET sHM = :d, eHM = :d WHERE gID = 0"), {}, {},
                         {{QStringLiteral("d"), QString::number(digits)}});
            for (const BibRangeUnit &u : units) {
                if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET sHM = :s, eHM = :e, wxHMs = :w WHERE tID = :t"), {}, {},
                                  {{QStringLiteral("s"), u.sHM}, {QStringLiteral("e"), u.eHM},
                                   {QStringLiteral("w"), u.wxHMs}, {QStringLiteral("t"), u.tID}}))
                    return false;
                // A team row that no longer exists is not an error: its name goes on the list and
                // the other units are still saved.
                if (m_da.lastRowsAffected() == 0 && lost)
                    *lost << u.tName;
            }
            // Without units only the digits are stored; first() and last() below need a list that
            // is not empty.
            if (units.isEmpty())
                return true;
            if (shownGroup > 0) {
                // With one group shown, the list's first and last unit supply the group's range,
                // so units must arrive in block order.
                m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET sHM = :s, eHM = :e, optHMs = :o WHERE gID = :g"), {}, {},
                             {{QStringLiteral("s"), units.first().sHM}, {QStringLiteral("e"), units.last().eHM},
                              {QStringLiteral("o"), allocation}, {QStringLiteral("g"), shownGroup}});
                return true;
            }
            QMap<qint64, QString> firstStart;
            QList<BibRangeUnit> sorted = units;
            // Sorted by tID so that the first unit met in each group is the one with the lowest
            // id, whatever order the list was shown in. tID / 1000 is the group: 3007 belongs to
            // group 3.
            std::stable_sort(sorted.begin(), sorted.end(), [](const BibRangeUnit &a, const BibRangeUnit &b) { return a.tID < b.tID; });
            for (const BibRangeUnit &u : sorted)
                if (!firstStart.contains(u.tID / 1000))
                    firstStart.insert(u.tID / 1000, u.sHM);
            for (auto it = firstStart.cbegin(); it != firstStart.cend(); ++it)
                m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET sHM = :s, optHMs = :o WHERE gID = :g"), {}, {},
                             {{QStringLiteral("s"), it.value()}, {QStringLiteral("o"), allocation}, {QStringLiteral("g"), it.key()}});
            return true;
        },
        &m_error);
}

bool BibRanges::saveMissing(qint64 tID, const QString &wxHMs)
{
    if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET wxHMs = :w WHERE tID = :t"), {}, {},
                      {{QStringLiteral("w"), wxHMs}, {QStringLiteral("t"), tID}}))
        return fail(m_da.lastError());
    return true;
}

QString BibRanges::snapshot()
{
    // The fixed order makes two snapshots of the same data compare equal, and the "#" line keeps
    // group rows apart from team rows.
    const auto groups = queryTexts(m_da, QStringLiteral("SELECT gID || '|' || IFNULL(sHM, '') || '|' || IFNULL(eHM, '')"
                                                        " FROM tb_Group ORDER BY gID"));
    const auto teams = queryTexts(m_da, QStringLiteral("SELECT tID || '|' || IFNULL(sHM, '') || '|' || IFNULL(eHM, '')"
                                                       " || '|' || IFNULL(wxHMs, '') FROM tb_Team ORDER BY tID"));
    return groups.value_or(QStringList()).join(QLatin1Char('\n')) + QStringLiteral("\n#\n")
           + teams.value_or(QStringList()).join(QLatin1Char('\n'));
}

bool BibRanges::NumberByRanges(const QList<BibRangeUnit> &unitsByStart)
{
    // Cleared first, so that an error or a No from an earlier run is not reported for this one.
    m_error = QSqlError();
    m_declined = false;
    // The plan is complete before anything is written, so a failed read here leaves the ids
    // untouched.
    const auto plan = rangeNumbers(unitsByStart);
    if (!plan)
        return false;
    return writeBibNumbers(m_da, *plan, QStringLiteral("采用号码范围方案编号"), m_busy, [&] { return renumber(*plan); }, m_error,
                           m_declined);
}

// Every named athlete of the units (in start order) with the number of its unit's block: the
// unit's rows in the groups of its family in group order, by sex and old id, passing over the
// block's missing numbers. Athletes of units without entrants are left out.
std::optional<QList<std::pair<qint64, qint64>>> BibRanges::rangeNumbers(const QList<BibRangeUnit> &unitsByStart)
{
    const QSqlDatabase db = m_da.database();
    QSqlQuery groups(db);
    QSqlQuery athletes(db);
    if (!groups.prepare(QStringLiteral("SELECT gID FROM tb_Group WHERE GgID = ? AND gID > 0 ORDER BY gID"))
        || !athletes.prepare(QStringLiteral("SELECT athID FROM tb_Ath WHERE tID = ? AND IFNULL(name, '') <> '' ORDER BY ")
                             + kRangeSexOrder + QStringLiteral(", athID"))) {
        fail(groups.lastError().isValid() ? groups.lastError() : athletes.lastError());
        return std::nullopt;
    }
    QList<std::pair<qint64, qint64>> plan;
    for (const BibRangeUnit &unit : unitsByStart) {
        if (unit.entrants() == 0)
            continue;
        const QList<qint64> missing = bibMissingNumbers(unit.wxHMs);
        // One counter runs through the whole family, so a sub-group's athletes carry on where the
        // group before stopped. It is not compared with the block's end; checkBibRanges has to
        // have found the block large enough.
        qint64 n = unit.start();
        groups.bindValue(0, unit.tID / 1000);
        if (!groups.exec()) {
            fail(groups.lastError());
            return std::nullopt;
        }
        QList<qint64> family;
        while (groups.next())
            family << groups.value(0).toLongLong();
        for (const qint64 gID : std::as_const(family)) {
            // Builds the unit's row id in this group: unit 3007 in group 5 is 5 * 1000 + 7 = 5007.
            athletes.bindValue(0, gID * 1000 + unit.tID % 1000);
            if (!athletes.exec()) {
                fail(athletes.lastError());
                return std::nullopt;
            }
            while (athletes.next()) {
                // The same single pass as in bibBlockNumbers, so the missing numbers have to
                // ascend here too: start 101 with 102 missing gives 101, 103, 104.
                for (const qint64 m : missing)
                    if (n == m)
                        ++n;
                plan.append({athletes.value(0).toLongLong(), n++});
            }
        }
    }
    return plan;
}

// Inside the caller's batch: the old ids kept in the work column, every named athlete parked,
// then given the number the plan has for it; an athlete still parked fails the whole.
bool BibRanges::renumber(const QList<std::pair<qint64, qint64>> &plan)
{
    const QSqlDatabase db = m_da.database();
    QString why;
    // The work column exists only while renumbering: added here if absent, dropped at the end.
    if (!liveColumn(db, QStringLiteral("tb_Ath"), QStringLiteral("TathID"))
        && !addSchemaColumn(db, QStringLiteral("tb_Ath"), *meetSchema().table(QStringLiteral("tb_Ath"))->workColumn(QStringLiteral("TathID")), &why))
        return fail(why);
    // The old ids must be copied before the next statement changes them. Parking then moves the
    // named athletes' ids out of the way, so that a new number cannot meet an old one still
    // waiting: 5 can become 6 while 6 becomes 5.
    if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Ath SET TathID = athID WHERE IFNULL(name, '') <> ''"))
        || !m_da.ExecSql(QStringLiteral("UPDATE tb_Ath SET athID = -athID - <park> WHERE IFNULL(name, '') <> ''"),
                         QStringLiteral("park"), QString::number(BibParkOffset)))
        return fail(m_da.lastError());

    QSqlQuery give(db);
    if (!give.prepare(QStringLiteral("UPDATE tb_Ath SET athID = ? WHERE athID = ?")))
        return fail(give.lastError());
    for (const auto &[old, number] : plan) {
        give.bindValue(0, number);
        // Finds the athlete by the same formula that parked it: old id 12 now stands at -12 -
        // BibParkOffset.
        give.bindValue(1, -old - BibParkOffset);
        if (!give.exec())
            return fail(give.lastError());
    }
    // Catches named athletes the plan left out, such as those of a unit that is not in the list;
    // one of them is enough to refuse the whole renumbering.
    const auto stillParked = queryNumber(m_da, QStringLiteral("SELECT count(*) FROM tb_Ath WHERE athID <= -10000000"));
    if (!stillParked)
        return fail(m_da.lastError());
    if (*stillParked > 0)
        return fail(QStringLiteral("%1 名运动员不在任何单位的号码范围内").arg(*stillParked));
    if (!m_da.ExecSql(QStringLiteral("ALTER TABLE tb_Ath DROP COLUMN TathID")))
        return fail(m_da.lastError());
    return true;
}
