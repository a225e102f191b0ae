/*
 * Scores the sub-events of combined events and builds the round that holds their totals. The QNF
 * setting carries the scoring mode and a second flag; SubEventScoring keeps the mode and the open
 * table between calls, and falls back to counting places when no usable table is found. For the
 * total, CombinedTotalStore::load first brings the athletes of the total round in line with those
 * entered in the sub-events, then loads the sheet, sums the weighted points and puts them in as
 * results. The order matters, because the sheet is loaded from the rows that rebuild writes.
 */
#include "results/combinedscoring.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/fileutil.h"
#include "core/jetfunctions.h"
#include "core/msgbox.h"
#include "core/settingsrows.h"
#include "results/heatstore.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

const QString kQnfRow = QStringLiteral("QNF");
// readQnf stores this text and then returns a default QnfOptions, so the two have to mean the
// same.
const QString kQnfDefault = QStringLiteral("0,0");
// Rows per statement of the total's rebuild: far below SQLite's limit on bound values.
constexpr int kTotalRowsPerStatement = 200;

// The combined event of a total round (eventID 1000 + evID, evID = sex digit × 100 + code):
// its sub-event rounds are round <code> of the events of sex digit − 3.
struct CombinedTotalOf {
    int evID = 0;
    int code = 0;
    int subEventDigit = 0;
    QString athleteSex; // "" for a mixed event: its athletes are entered as men and women
};

// Example: eventID 1405 gives evID 405, code 5, sub-event digit 1 and sex 男. A first digit other
// than 4 or 5 leaves the sex empty, which drops the sex condition in rebuild.
CombinedTotalOf combinedTotalOf(const RoundKey &total)
{
    CombinedTotalOf c;
    c.evID = total.eventID % 1000;
    c.code = c.evID % 100;
    const int digit = c.evID / 100;
    c.subEventDigit = digit - 3;
    if (digit == 4)
        c.athleteSex = QStringLiteral("男");
    else if (digit == 5)
        c.athleteSex = QStringLiteral("女");
    return c;
}

// Joins n copies for a statement's value list: 3 and "?" give "?, ?, ?".
QString totalPlaceholders(qsizetype n, const QString &one)
{
    return QStringList(n, one).join(QStringLiteral(", "));
}

} // namespace

// ---- QNF ----

QnfOptions QnfOptions::fromText(const QString &vval)
{
    QnfOptions o;
    // A mode other than 1 or 2 keeps the default instead of being cast to a value the enum may
    // lack. "2,1" gives mode 2 and df 1; the cast cuts off decimals, so 1.9 counts as 1.
    const int mode = static_cast<int>(jetVal(vval.section(QLatin1Char(','), 0, 0).trimmed()).toDouble());
    if (mode == 1 || mode == 2)
        o.mode = SubEventMode(mode);
    o.df = jetVal(vval.section(QLatin1Char(','), 1, 1).trimmed()).toDouble() == 1 ? 1 : 0;
    return o;
}

QString QnfOptions::text() const
{
    return QStringLiteral("%1,%2").arg(int(mode)).arg(df);
}

std::optional<QnfOptions> readQnf(DataAccess &da, QString *error)
{
    const auto rs = da.OpenRs(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = :t AND Name = :n"), {}, {},
                              {{QStringLiteral("t"), kQnfRow}, {QStringLiteral("n"), kQnfRow}});
    if (!rs) {
        failWith(error, QStringLiteral("读取全能记分设置：") + da.lastError().text());
        return std::nullopt;
    }
    // Exactly one row is accepted. With none, or with duplicates, reading goes on to write:
    // whatever is there is deleted and a single default row stored.
    if (rs->RecordCount() == 1)
        return QnfOptions::fromText(rs->text(0));

    SqlBatch batch(da);
    const SqlBinds key{{QStringLiteral("t"), kQnfRow}, {QStringLiteral("n"), kQnfRow}};
    da.ExecSql(QStringLiteral("DELETE FROM tb_sys WHERE Type = :t AND Name = :n"), {}, {}, key);
    da.ExecSql(QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES (:t, :n, :v)"), {}, {},
               {{QStringLiteral("t"), kQnfRow}, {QStringLiteral("n"), kQnfRow}, {QStringLiteral("v"), kQnfDefault}});
    // The outcome of both statements is asked once, at the end of the batch; a failure there makes
    // the read fail too, even though the defaults are known.
    if (!batch.finish()) {
        failWith(error, QStringLiteral("写入全能记分设置：") + batch.error().text());
        return std::nullopt;
    }
    return QnfOptions{};
}

bool writeQnf(DataAccess &da, const QnfOptions &options, QString *error)
{
    if (SettingsRows(da).write(SysRowKey::of(kQnfRow, kQnfRow), options.text()))
        return true;
    return failWith(error, QStringLiteral("写入全能记分设置：") + da.lastError().text());
}

// ---- Sub-event points ----

SubEventOf subEventOf(const RoundKey &subEventRound)
{
    // The inverse of combinedTotalOf: evID 103 in round 5 belongs to the combined event 5 + 100 +
    // 300 = 405, and 405 leads back to code 5 and digit 1.
    const int evID = subEventRound.eventID % 1000;
    return {subEventRound.roundID + (evID / 100) * 100 + 300, evID};
}

double tablePoints(const QList<ScoringRow> &table, const HeatRow &row, bool smallerWins)
{
    if (!row.hasResult())
        return 0;
    // The lookup works on bare digits, so the separators go: "12.34" becomes 1234 and "4:15.20"
    // becomes 41520. A result that leaves nothing, or "NM", earns 0 before any lookup.
    QString digits = row.result.trimmed();
    digits.remove(QLatin1Char('.'));
    digits.remove(QLatin1Char(':'));
    if (digits.isEmpty() || digits == QLatin1String("NM"))
        return 0;
    return ScoringTableStore::pointsFor(table, ResultMask::plainNumber(digits), smallerWins);
}

void LookupScoreTable(HeatSheet &sheet, const QList<ScoringRow> &table, RowPick pick)
{
    const bool smallerWins = sheet.round().ascending();
    // Rows outside the pick keep the points they have. A picked row without a result is set to 0,
    // which clears points from an earlier result.
    for (HeatRow &r : sheet.rows())
        if (pick.covers(r))
            r.point = FormatNum2(float(tablePoints(table, r, smallerWins)), false).toDouble();
}

// Needs the places to be set already. With 8 ordinary rows, place 1 earns 8 and place 8 earns 1;
// two rows sharing place 2 both earn 7. A place of 0 or above 8 earns 0. Every row of the sheet is
// scored, not a picked part.
void ScoreByPlaceCount(HeatSheet &sheet)
{
    const int n = sheet.countOfClass(ClassOrdinary);
    const PlaceColumn column = sheet.handPlaceColumn();
    for (HeatRow &r : sheet.rows()) {
        const int place = r.place(column);
        r.point = place >= 1 && place <= n ? n - place + 1 : 0;
    }
}

SubEventScoring::SubEventScoring(DataAccess &da, const ScoringTableStore &tables, SubEventMode mode)
    : m_da(da), m_tables(tables), m_mode(mode)
{
}

// Leaves m_mode alone: after a fallback to counting places, closing the table does not bring table
// scoring back. OpenScoreTable does that.
void SubEventScoring::closeTable()
{
    m_open = false;
    m_table.clear();
}

std::optional<ResultNote> SubEventScoring::OpenScoreTable(const RoundKey &subEventRound)
{
    // Table mode is set before anything is looked up, so a fallback from an earlier round does not
    // stick; each failure below switches to counting places again.
    m_mode = SubEventMode::Table;
    closeTable();
    // A round that is no sub-event round opens nothing and gives no note.
    if (!subEventRound.isSubEventRound())
        return std::nullopt;

    const ResultNote missing{QStringLiteral("全能查分文件丢失\r\n\r\n需手动查分并输入【记分】"), MsgCritical,
                             MsgTitleNote};
    const SubEventOf sub = subEventOf(subEventRound);
    const auto rs = m_da.OpenRs(QStringLiteral("SELECT zdBZ, SSevID FROM tb_comsubevent WHERE evID = :ev AND subevID = :sub"),
                                {}, {},
                                {{QStringLiteral("ev"), sub.combinedEvID}, {QStringLiteral("sub"), sub.subevID}});
    // The table's key names a file of the program folder: only a whole number above 0 will do.
    bool keyRead = false;
    // A failed query, a missing row and a value that is not a number all end as 0 here, so the one
    // test below covers them.
    const double key = rs && !rs->Eof() ? rs->value(QStringLiteral("SSevID")).toDouble(&keyRead) : 0;
    // 12 passes; 12.5, 0, -3 and 1000000 all become 0. The upper bound also keeps the cast to int
    // within range.
    const int SSevID = keyRead && key == std::floor(key) && key > 0 && key < 1e6 ? int(key) : 0;
    if (SSevID <= 0) {
        m_mode = SubEventMode::PlaceCount;
        return missing;
    }

    // A key above 0 proves that rs holds a row, so it can be read here without another test.
    if (rs->value(QStringLiteral("zdBZ")).toInt() == 1) {
        QList<ScoringRow> custom = ScoringTableStore::customRows(m_da, SSevID);
        // Too few custom rows are treated like a missing table, with a note of its own; m_table is
        // still empty at this point.
        if (custom.size() < MinCustomTableRows) {
            m_mode = SubEventMode::PlaceCount;
            return ResultNote{QStringLiteral("自定义查分表中查分条数太少\r\n软件将自动采用名次记分模式\r\n\r\n"
                                             "或者进入【基本设置->项目设置】窗口重新设置自定义查分表"),
                              MsgInformation, MsgTitleNote};
        }
        m_table = custom;
        m_open = true;
        return std::nullopt;
    }

    // Tries 0 before 1 and stops at the first table that exists, even if it turns out empty. An
    // empty one leaves m_open false and ends in the fallback below.
    for (const int k : {0, 1}) {
        if (!m_tables.exists(SSevID, k))
            continue;
        m_table = m_tables.rows(SSevID, k);
        m_open = !m_table.isEmpty();
        break;
    }
    if (m_open)
        return std::nullopt;
    // No table: the next scoring, and every one after it in this round, counts places.
    m_mode = SubEventMode::PlaceCount;
    return missing;
}

std::optional<ResultNote> SubEventScoring::ScoreSubEvent(HeatSheet &sheet, RowPick pick, const PlacePointsSetup &points)
{
    std::optional<ResultNote> note;
    // The table is opened at the first scoring that needs it and then reused. The caller has to
    // close or reopen it when the round changes, since the round is not compared here.
    if (m_mode == SubEventMode::Table && !m_open)
        note = OpenScoreTable(sheet.round().round);
    // Tested after the opening on purpose: if that failed, m_mode is now PlaceCount, and this same
    // call already scores by places while returning the note.
    switch (m_mode) {
    case SubEventMode::Table:
        LookupScoreTable(sheet, m_table, pick);
        break;
    // Place points and place counts work on the whole sheet, so the pick has no effect in these
    // two modes.
    case SubEventMode::PlacePoints:
        note = GivePlacePoints(sheet, points);
        break;
    case SubEventMode::PlaceCount:
        ScoreByPlaceCount(sheet);
        break;
    }
    return note;
}

// ---- The total ----

CombinedTotalStore::CombinedTotalStore(DataAccess &da) : m_da(da) {}

bool CombinedTotalStore::rebuild(const RoundKey &total, bool onlyWhenEmpty, QString *error)
{
    const CombinedTotalOf c = combinedTotalOf(total);
    const auto existing = m_da.OpenRs(QStringLiteral("SELECT athID, LO FROM tb_Result WHERE gID = :g AND eventID = :e"
                                                     " AND roundID = :r"),
                                      {}, {},
                                      {{QStringLiteral("g"), total.gID},
                                       {QStringLiteral("e"), total.eventID},
                                       {QStringLiteral("r"), total.roundID}});
    if (!existing)
        return failWith(error, QStringLiteral("读取全能总分：") + m_da.lastError().text());
    // With onlyWhenEmpty, one existing row is enough to leave the round as it is, without
    // comparing athletes.
    if (onlyWhenEmpty && !existing->Eof())
        return true;
    QHash<qint64, int> kept;
    for (; !existing->Eof(); existing->MoveNext())
        kept.insert(existing->value(0).toLongLong(), existing->value(1).toInt());

    QVariantMap binds{{QStringLiteral("g"), total.gID},
                      {QStringLiteral("code"), c.code},
                      {QStringLiteral("digit"), c.subEventDigit}};
    QString sexCondition;
    if (!c.athleteSex.isEmpty()) {
        sexCondition = QStringLiteral(" AND A.sex = :sex");
        binds.insert(QStringLiteral("sex"), c.athleteSex);
    }
    // DISTINCT is needed because an athlete has a row in each sub-event entered. The order by
    // athID decides the LO numbers, so the same entries always give the same order.
    const auto entered = m_da.OpenRs(QStringLiteral("SELECT DISTINCT R.athID FROM tb_Result AS R"
                                                    " INNER JOIN tb_Ath AS A ON A.athID = R.athID"
                                                    " WHERE R.gID = :g AND R.roundID = :code"
                                                    " AND (R.eventID % 1000) / 100 = :digit")
                                         + sexCondition + QStringLiteral(" ORDER BY R.athID"),
                                     {}, {}, SqlBinds(binds));
    if (!entered)
        return failWith(error, QStringLiteral("读取全能子项目运动员：") + m_da.lastError().text());

    QList<qint64> added;
    QList<QPair<qint64, int>> moved;   // kept athletes whose order changed
    QHash<qint64, int> orderOf;        // every athlete entered, in athlete order
    for (; !entered->Eof(); entered->MoveNext()) {
        const qint64 athID = entered->value(0).toLongLong();
        // Numbers run from 1 in athlete order. If 11 and 14 are kept with LO 1 and 2 and the
        // entries are now 11, 12 and 14, then 11 stays, 12 is added as 2 and 14 moves to 3.
        const int order = int(orderOf.size()) + 1;
        orderOf.insert(athID, order);
        if (!kept.contains(athID))
            added << athID;
        else if (kept.value(athID) != order)
            moved.append({athID, order});
    }
    QList<qint64> removed;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        if (!orderOf.contains(it.key()))
            removed << it.key();
    // Nothing is written when the rows already match, so repeated loads cost just the two queries.
    if (added.isEmpty() && moved.isEmpty() && removed.isEmpty())
        return true;
    // The order of a QHash is not fixed; sorting makes the delete statements the same from run to
    // run.
    std::sort(removed.begin(), removed.end());

    const QVariantList roundKey{total.gID, total.eventID, total.roundID};
    SqlBatch batch(m_da);
    // Works in parts: 450 athletes make statements of 200, 200 and 50. This loop and the two after
    // it stop as soon as RunSqlNu reports an error, and finish() below turns that into the result.
    for (qsizetype at = 0; at < removed.size() && m_da.RunSqlNu == 0; at += kTotalRowsPerStatement) {
        const QList<qint64> part = removed.mid(at, kTotalRowsPerStatement);
        QVariantList b = roundKey;
        for (const qint64 athID : part)
            b << athID;
        m_da.ExecSql(QStringLiteral("DELETE FROM tb_Result WHERE gID = ? AND eventID = ? AND roundID = ?"
                                    " AND athID IN (%1)")
                         .arg(totalPlaceholders(part.size(), QStringLiteral("?"))),
                     {}, {}, SqlBinds::positional(b));
    }
    // New rows go into heat 1, the single heat this code gives a total round. Each row binds five
    // values, so a full part binds 1000.
    for (qsizetype at = 0; at < added.size() && m_da.RunSqlNu == 0; at += kTotalRowsPerStatement) {
        const QList<qint64> part = added.mid(at, kTotalRowsPerStatement);
        QVariantList b;
        for (const qint64 athID : part)
            b << total.gID << total.eventID << total.roundID << athID << orderOf.value(athID);
        m_da.ExecSql(QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO) VALUES %1")
                         .arg(totalPlaceholders(part.size(), QStringLiteral("(?, ?, ?, ?, 1, ?)"))),
                     {}, {}, SqlBinds::positional(b));
    }
    // Kept athletes are updated, not deleted and inserted again, so the other columns of their
    // rows survive a change of order.
    for (qsizetype at = 0; at < moved.size() && m_da.RunSqlNu == 0; at += kTotalRowsPerStatement) {
        const QList<QPair<qint64, int>> part = moved.mid(at, kTotalRowsPerStatement);
        QVariantList b;
        for (const auto &m : part)
            b << m.first << m.second;
        // The values are bound by position: the pairs stand first in this statement's text, so the
        // round key is appended after them, unlike in the delete above.
        b << roundKey;
        m_da.ExecSql(QStringLiteral("WITH v(athID, LO) AS (VALUES %1) UPDATE tb_Result SET LO = v.LO FROM v"
                                    " WHERE tb_Result.gID = ? AND tb_Result.eventID = ? AND tb_Result.roundID = ?"
                                    " AND tb_Result.athID = v.athID")
                         .arg(totalPlaceholders(part.size(), QStringLiteral("(?, ?)"))),
                     {}, {}, SqlBinds::positional(b));
    }
    if (!batch.finish())
        return failWith(error, QStringLiteral("重建全能总分：") + batch.error().text());
    return true;
}

std::optional<QHash<qint64, double>> CombinedTotalStore::totals(const RoundKey &total, QString *error)
{
    const CombinedTotalOf c = combinedTotalOf(total);
    // Each sub-event's points are multiplied by its weight before summing: 800 at 1 and 600 at 1.5
    // give 1700. Missing points count as 0 and a missing weight as 1. The inner join leaves out
    // sub-events not listed for this combined event.
    const auto rs = m_da.OpenRs(QStringLiteral("SELECT R.athID, SUM(IFNULL(R.point, 0) * IFNULL(C.DfXs, 1))"
                                               " FROM tb_Result AS R INNER JOIN tb_comsubevent AS C"
                                               " ON C.evID = :ev AND C.subevID = R.eventID % 1000"
                                               " WHERE R.gID = :g AND R.roundID = :code"
                                               " AND (R.eventID % 1000) / 100 = :digit GROUP BY R.athID"),
                                {}, {},
                                {{QStringLiteral("ev"), c.evID},
                                 {QStringLiteral("g"), total.gID},
                                 {QStringLiteral("code"), c.code},
                                 {QStringLiteral("digit"), c.subEventDigit}});
    if (!rs) {
        failWith(error, QStringLiteral("计算全能总分：") + m_da.lastError().text());
        return std::nullopt;
    }
    QHash<qint64, double> sums;
    for (; !rs->Eof(); rs->MoveNext())
        sums.insert(rs->value(0).toLongLong(), rs->value(1).toDouble());
    return sums;
}

std::optional<HeatSheet> CombinedTotalStore::load(const RoundSettings &round, const HeatView &view, bool specialHandling,
                                                  QString *error)
{
    // The unfinished list forces a full comparison with the entries; for the other filters, the
    // rows are built only when the round has none. This must come before the sheet is loaded.
    if (!rebuild(round.round, view.filter != ListFilter::Unfinished, error))
        return std::nullopt;
    std::optional<HeatSheet> sheet = HeatStore(m_da).load(round, view, specialHandling, error);
    if (!sheet)
        return std::nullopt;
    const std::optional<QHash<qint64, double>> sums = totals(round.round, error);
    if (!sums)
        return std::nullopt;
    // The sums go into the loaded sheet only; no statement here stores them.
    applyCombinedTotals(*sheet, *sums);
    return sheet;
}

void applyCombinedTotals(HeatSheet &sheet, const QHash<qint64, double> &totals)
{
    for (int i = 0; i < sheet.rows().size(); ++i) {
        HeatRow &r = sheet.rows()[i];
        // An athlete without a sum reads as 0 and shows "0.00". Two decimals are always written,
        // so the results share one form.
        r.result = QString::number(roundedPoints(totals.value(r.athID)), 'f', 2);
        // The key has to be rebuilt after the result is replaced, or it would still reflect the
        // text that was loaded.
        sheet.rebuildKey(i);
    }
}
