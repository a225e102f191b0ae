/*
 * Works out the results a heat has to beat and sets the record codes of the rows that beat them.
 * The bars come from LoadRecords, which queries for one heat, or from a RecordBook read once for
 * many; both hand the earlier results to raiseRecordBars, so a change to one's selection of rows
 * belongs in the other too. CheckRecord then compares the sheet's rows with those bars and asks
 * about each candidate through the callback. The list order, ascending reID, carries meaning in
 * both steps. A pass using the book calls noteStored after storing a heat and before asking for
 * the next bars, or those miss the new records.
 */
#include "results/recordcheck.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "results/gradecheck.h"
#include "results/resulttext.h"

#include <QMap>
#include <QSet>
#include <algorithm>

namespace {

QString recordCheckFailure(DataAccess &da)
{
    return QStringLiteral("读取纪录：") + da.lastError().text();
}

// "?, ?, ?" for n values.
QString recordPlaceholders(qsizetype n)
{
    // An n of 0 would give the empty list IN (); LoadRecords returns before it gets here without
    // records.
    return QStringList(n, QStringLiteral("?")).join(QStringLiteral(", "));
}

} // namespace

qint64 heatStamp(int gcID, int timeID, int sgID)
{
    // Unit 3, second round 5, heat 2 gives 30502. The order holds while timeID and sgID stay below
    // 100, since a larger value spills into the next part. The two result queries spell out the
    // same formula in SQL and must change with it.
    return qint64(gcID) * 10000 + qint64(timeID) * 100 + sgID;
}

// A result marked with one record's code also lifts the records before it in the list, not those
// after it. With track bars 10.50, 10.30 and 10.10, an earlier 10.25 marked with the second code
// makes them 10.25, 10.25 and 10.10. As only a better result replaces a bar, the order of the
// earlier results does not matter.
void raiseRecordBars(QList<RecordBar> &records, const QList<EarlierRecordResult> &earlier,
                     const QList<QPair<int, int>> &groupRecords, const RoundSettings &round)
{
    const QSet<QPair<int, int>> applies(groupRecords.begin(), groupRecords.end());
    for (const EarlierRecordResult &e : earlier) {
        // The search runs from the end, so of several records sharing a code the last is the
        // starting point. An unknown code leaves j at -1 and the loop below does nothing.
        qsizetype j = records.size() - 1;
        while (j >= 0 && records[j].code.compare(e.code, Qt::CaseInsensitive) != 0)
            --j;
        for (; j >= 0; --j) {
            RecordBar &bar = records[j];
            if (bar.countsMeet && applies.contains({e.gID, bar.reID}) && round.compareResults(e.result, bar.result) < 0)
                bar.result = e.result;
        }
    }
}

// An empty list means that no record applies; nullopt is kept for a failed query, with the reason
// in *error.
std::optional<QList<RecordBar>> LoadRecords(DataAccess &da, const RoundSettings &round, int sgID, QString *error)
{
    const RoundKey &key = round.round;
    // The ORDER BY is needed: raising the bars and offering candidates both go by position in this
    // list.
    const auto rs = da.OpenRs(
        QStringLiteral("SELECT DISTINCT RL.reID, RL.result, R.code, R.name, R.jsRef"
                       " FROM (tb_record AS R INNER JOIN tb_recordlist AS RL ON R.reID = RL.reID)"
                       " INNER JOIN tb_GR AS G ON R.reID = G.reID"
                       " WHERE R.agID = 1 AND IFNULL(RL.result, '') <> '' AND IFNULL(R.code, '') <> ''"
                       " AND RL.evID = :ev AND G.gID = :g ORDER BY RL.reID"),
        {}, {}, {{QStringLiteral("ev"), key.eventID % 1000}, {QStringLiteral("g"), key.gID}});
    if (!rs) {
        failWith(error, recordCheckFailure(da));
        return std::nullopt;
    }
    QList<RecordBar> records;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QVariant jsRef = rs->value(QStringLiteral("jsRef"));
        records.append({rs->value(QStringLiteral("reID")).toInt(), rs->text(QStringLiteral("result")),
                        rs->text(QStringLiteral("code")).trimmed(), rs->text(QStringLiteral("name")),
                        jsRef.isNull() || !jsRef.isValid() || jsRef.toInt() == 1});
    }
    // Besides saving two queries, this keeps the IN lists below from being empty.
    if (records.isEmpty())
        return records;

    // The marked results of this event (every group) in heats held before this one.
    QVariantList binds;
    QVariantList reIDs;
    for (const RecordBar &r : std::as_const(records)) {
        binds << r.code;
        reIDs << r.reID;
    }
    // The values must follow the order of the question marks below. Streaming a list into a list
    // appends its elements, so two records give nine values: two codes, the event, two reIDs, then
    // group, event, round and heat.
    binds << key.eventID << reIDs << key.gID << key.eventID << key.roundID << sgID;
    // Only the groups these records apply to can raise them: naming them lets the query find
    // the event's results by the table's key instead of reading every result of the meet,
    // which it would do for every heat ranked.
    const auto marked = da.OpenRs(
        QStringLiteral("SELECT R.result, R.isJL, R.gID"
                       " FROM (tb_ER AS ER INNER JOIN tb_SG AS SG ON SG.gID = ER.gID AND SG.eventID = ER.eventID"
                       " AND SG.roundID = ER.roundID)"
                       " INNER JOIN tb_Result AS R ON R.gID = SG.gID AND R.eventID = SG.eventID"
                       " AND R.roundID = SG.roundID AND R.sgID = SG.sgID"
                       " WHERE R.isJL IN (%1) AND R.eventID = ?"
                       " AND R.gID IN (SELECT gID FROM tb_GR WHERE reID IN (%2))"
                       " AND IFNULL(ER.gcID, 0) * 10000 + IFNULL(ER.timeID, 0) * 100 + R.sgID"
                       " < (SELECT IFNULL(gcID, 0) * 10000 + IFNULL(timeID, 0) * 100 FROM tb_ER"
                       " WHERE gID = ? AND eventID = ? AND roundID = ?) + ?")
            .arg(recordPlaceholders(records.size()), recordPlaceholders(reIDs.size())),
        {}, {}, SqlBinds::positional(binds));
    const auto groups = da.OpenRs(
        QStringLiteral("SELECT DISTINCT gID, reID FROM tb_GR WHERE reID IN (%1)").arg(recordPlaceholders(reIDs.size())),
        {}, {}, SqlBinds::positional(reIDs));
    if (!marked || !groups) {
        failWith(error, recordCheckFailure(da));
        return std::nullopt;
    }
    // The codes are trimmed here because the records' codes were trimmed when read, and
    // raiseRecordBars compares the two without trimming.
    QList<EarlierRecordResult> earlier;
    for (; !marked->Eof(); marked->MoveNext())
        earlier.append({marked->text(0), marked->text(1).trimmed(), marked->value(2).toInt()});
    QList<QPair<int, int>> groupRecords;
    for (; !groups->Eof(); groups->MoveNext())
        groupRecords.append({groups->value(0).toInt(), groups->value(1).toInt()});
    raiseRecordBars(records, earlier, groupRecords, round);
    return records;
}

namespace {

// Whether two texts are equal as the meet database compares its text columns (NOCASE: only
// the letters A to Z fold).
bool recordBookSameCode(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        // Folding by hand keeps the book in step with the query: Qt's case-insensitive comparison
        // also folds letters such as É, which NOCASE keeps apart.
        if (x >= u'A' && x <= u'Z')
            x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z')
            y += u'a' - u'A';
        if (x != y)
            return false;
    }
    return true;
}

bool recordBookIsNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

} // namespace

// All four queries are checked before the book is filled, so a caller gets a complete book or
// none.
std::optional<RecordBook> RecordBook::read(DataAccess &da, QString *error)
{
    RecordBook book;
    // The same rows as LoadRecords' first query, for every group and event at once.
    const auto records = da.OpenRs(
        QStringLiteral("SELECT DISTINCT G.gID, RL.evID, RL.reID, RL.result, R.code, R.name, R.jsRef"
                       " FROM (tb_record AS R INNER JOIN tb_recordlist AS RL ON R.reID = RL.reID)"
                       " INNER JOIN tb_GR AS G ON R.reID = G.reID"
                       " WHERE R.agID = 1 AND IFNULL(RL.result, '') <> '' AND IFNULL(R.code, '') <> ''"
                       " ORDER BY G.gID, RL.evID, RL.reID"));
    const auto groups = da.OpenRs(QStringLiteral("SELECT DISTINCT gID, reID FROM tb_GR"));
    const auto rounds = da.OpenRs(QStringLiteral("SELECT gID, eventID, roundID, IFNULL(gcID, 0), IFNULL(timeID, 0) FROM tb_ER"));
    // The rows that can raise a record: those of an event that has one, in a heat of tb_SG.
    const auto results = da.OpenRs(
        QStringLiteral("SELECT R.gID, R.eventID, R.roundID, R.athID, R.result, R.isJL,"
                       " IFNULL(ER.gcID, 0) * 10000 + IFNULL(ER.timeID, 0) * 100 + R.sgID"
                       " FROM (tb_ER AS ER INNER JOIN tb_SG AS SG ON SG.gID = ER.gID AND SG.eventID = ER.eventID"
                       " AND SG.roundID = ER.roundID)"
                       " INNER JOIN tb_Result AS R ON R.gID = SG.gID AND R.eventID = SG.eventID"
                       " AND R.roundID = SG.roundID AND R.sgID = SG.sgID"
                       " WHERE R.eventID % 1000 IN (SELECT evID FROM tb_recordlist)"));
    if (!records || !groups || !rounds || !results) {
        failWith(error, recordCheckFailure(da));
        return std::nullopt;
    }
    for (; !records->Eof(); records->MoveNext()) {
        const QVariant jsRef = records->value(6);
        // Appending keeps the query's order, so each list stays in reID order as LoadRecords
        // returns it.
        book.m_records[{records->value(0).toInt(), records->value(1).toInt()}].append(
            {records->value(2).toInt(), records->text(3), records->text(4).trimmed(), records->text(5),
             jsRef.isNull() || !jsRef.isValid() || jsRef.toInt() == 1});
    }
    for (; !groups->Eof(); groups->MoveNext())
        book.m_groupsOfRecord[groups->value(1).toInt()].append({groups->value(0).toInt(), groups->value(1).toInt()});
    // Stamped as heat 0, so that bars only has to add the heat number.
    for (; !rounds->Eof(); rounds->MoveNext())
        book.m_roundStamps.insert(RoundKey{rounds->value(0).toInt(), rounds->value(1).toInt(), rounds->value(2).toInt()}.gerID(),
                                  heatStamp(rounds->value(3).toInt(), rounds->value(4).toInt(), 0));
    // Rows without a record code are kept as well, unlike in LoadRecords, because noteStored may
    // give them one later in the pass.
    for (; !results->Eof(); results->MoveNext()) {
        Marked m;
        m.gID = results->value(0).toInt();
        m.roundID = results->value(2).toInt();
        m.athID = results->value(3).toLongLong();
        m.result = m.firstResult = results->text(4);
        m.isJL = m.firstIsJL = results->value(5);
        m.stamp = results->value(6).toLongLong();
        book.m_results[results->value(1).toInt()].append(m);
    }
    return book;
}

QList<RecordBar> RecordBook::bars(const RoundSettings &round, int sgID) const
{
    const RoundKey &key = round.round;
    // This is a copy: raising its bars below leaves the book's own records at their listed results
    // for the next heat.
    QList<RecordBar> records = m_records.value({key.gID, key.eventID % 1000});
    if (records.isEmpty())
        return records;
    QList<QPair<int, int>> groupRecords;
    QSet<int> groups;
    for (const RecordBar &r : std::as_const(records))
        for (const QPair<int, int> &gr : m_groupsOfRecord.value(r.reID)) {
            groupRecords.append(gr);
            groups.insert(gr.first);
        }
    // A round missing from tb_ER leaves the bars unraised, just as the comparison with a Null
    // subquery finds no rows in LoadRecords.
    const auto stamp = m_roundStamps.constFind(key.gerID());
    QList<EarlierRecordResult> earlier;
    if (stamp != m_roundStamps.cend()) {
        // For a round stamped 30500, heat 2 gives 30502: heat 1 at 30501 counts, heat 2 itself
        // does not. With sgID 0 no heat of the round counts.
        const qint64 before = *stamp + sgID;
        for (const Marked &m : m_results.value(key.eventID)) {
            if (m.stamp >= before || recordBookIsNull(m.isJL) || !groups.contains(m.gID))
                continue;
            const QString isJL = m.isJL.toString();
            for (const RecordBar &r : std::as_const(records)) {
                // The stored code is compared untrimmed, as the query's IN does, and trimmed only
                // once it has matched. One match is enough, since raiseRecordBars finds the
                // position itself.
                if (recordBookSameCode(isJL, r.code)) {
                    earlier.append({m.result, isJL.trimmed(), m.gID});
                    break;
                }
            }
        }
    }
    raiseRecordBars(records, earlier, groupRecords, round);
    return records;
}

// Updates the book's rows in place; athletes it does not hold for this round are not added, and
// those absent from rows stay as they were.
void RecordBook::noteStored(const RoundKey &round, const QList<HeatRow> &rows)
{
    const auto event = m_results.find(round.eventID);
    if (event == m_results.end())
        return;
    // The pointers refer into rows, which outlives this function's use of them.
    QHash<qint64, const HeatRow *> byAthlete;
    for (const HeatRow &r : rows)
        byAthlete.insert(r.athID, &r);
    for (Marked &m : *event) {
        if (m.gID != round.gID || m.roundID != round.roundID)
            continue;
        const HeatRow *r = byAthlete.value(m.athID);
        if (!r)
            continue;
        // An unchanged row goes back to the first reading instead of being skipped, which undoes
        // what an earlier call may have noted for it.
        if (r->changed()) {
            // Written as the heat store writes texts: never Null.
            m.result = r->result.isNull() ? QStringLiteral("") : r->result;
            m.isJL = r->isJL.isNull() ? QStringLiteral("") : r->isJL;
        } else {
            m.result = m.firstResult;
            m.isJL = m.firstIsJL;
        }
    }
}

QString recordDropDown(const QList<RecordBar> &records)
{
    QList<QPair<QString, QString>> items;
    for (const RecordBar &r : records)
        items.append({r.code, r.name});
    return markDropDown(QStringLiteral("取消破纪录"), items);
}

QStringList recordViewerLines(const QList<RecordBar> &records)
{
    QStringList lines{QStringLiteral("--纪录--")};
    // The three texts are filled in by one arg call, so a percent sign in a name is not taken for
    // a placeholder.
    for (const RecordBar &r : records)
        lines << QStringLiteral("%1  %2(%3)").arg(r.result, r.name, r.code);
    return lines;
}

QList<int> recordCandidates(const QList<RecordBar> &records, const HeatRow &row, const RoundSettings &round)
{
    QList<int> out;
    if (row.baseClass() == ClassTestEntrant || !row.hasResult())
        return out;
    // With track bars 10.50, 10.30 and 10.10, a result of 10.25 gives the indexes 1 and 0, so the
    // harder record is asked about first.
    for (int k = int(records.size()) - 1; k >= 0; --k)
        if (round.compareResults(row.result, records[k].result) < 0)
            out << k;
    return out;
}

QString recordQuestion(const RecordBar &record)
{
    return QStringLiteral("该运动员成绩破【%1(%2)】\r\n\r\n确定破该纪录吗？").arg(record.name, record.code);
}

QList<qint64> CheckRecord(HeatSheet &sheet, const QList<RecordBar> &records, RowPick pick, const RecordConfirm &confirm,
                          bool windRule, QList<qint64> *windVoided, StoredRecords stored)
{
    QList<qint64> changed;
    if (records.isEmpty())
        return changed;
    const RoundSettings &round = sheet.round();
    for (HeatRow &r : sheet.rows()) {
        if (!pick.covers(r))
            continue;
        // A test entrant passes even without a result: it has no candidates, so its code ends up
        // empty and any stored one is removed.
        if (r.baseClass() != ClassTestEntrant && !r.hasResult())
            continue;
        // Stays empty unless a branch below fills it, so a row that is refused every record, beats
        // none or is ruled out by the wind loses its stored code.
        QString code;
        const QList<int> candidates = recordCandidates(records, r, round);
        // The heat's height plan text holds the wind reading here. This branch comes before the
        // one for stored codes, so Keep does not preserve a record set in too strong a wind.
        if (windRule && round.ascending() && windTooStrong(sheet.heightPlan(r.sgID))) {
            if (!candidates.isEmpty() && windVoided)
                *windVoided << r.athID;
        } else if (stored == StoredRecords::Keep && !r.isJL.isEmpty()
                   && std::any_of(candidates.cbegin(), candidates.cend(), [&](int k) { return records[k].code == r.isJL; })) {
            // Asked when the result was entered: a list only shown again keeps the answer.
            code = r.isJL;
        } else {
            // The first yes ends the questions; the remaining candidates are not offered.
            for (const int k : candidates) {
                if (confirm(r, records[k])) {
                    code = records[k].code;
                    break;
                }
            }
        }
        // Qt treats a null and an empty string as equal, so a row that had no code and gets none
        // is not reported as changed.
        if (code != r.isJL) {
            r.isJL = code;
            changed << r.athID;
        }
    }
    return changed;
}

QString recordWindNote(const HeatSheet &sheet, const QList<qint64> &windVoided)
{
    // One line per heat: its wind, then the athletes of it.
    QMap<int, QStringList> byHeat;
    // The map puts the heats in ascending order, whatever the order of the ids; an id no longer on
    // the sheet is passed over.
    for (const qint64 id : windVoided)
        if (const HeatRow *r = sheet.row(id))
            byHeat[r->sgID] << r->shownName().trimmed();
    QStringList lines;
    for (auto it = byHeat.cbegin(); it != byHeat.cend(); ++it)
        lines << QStringLiteral("第%1组风速 %2：%3").arg(it.key()).arg(sheet.heightPlan(it.key()).trimmed(),
                                                          it.value().join(QStringLiteral("、")));
    return QStringLiteral("风速超过 +2.0米/秒，成绩不能破纪录\r\n\r\n") + lines.join(QStringLiteral("\r\n"));
}
