#include "scheduling/groupingstore.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/preparedrows.h"
#include "meetdb/typedguard.h"
#include "scheduling/roundentries.h"

#include <QHash>
#include <QSet>

namespace {

// The heat that stands for all heats of a round together.
constexpr int AllHeats = 100;
// The base of the place code of a row not yet given a result.
constexpr int NoResultBase = 400000;
// The round that totals a combined event.
constexpr int CombinedTotalRound = 9;

const QString kRoundWhere = QStringLiteral("gID = :g AND eventID = :e AND roundID = :r");

// The round's key as bound values, with more values beside it.
QVariantMap groupingKey(const RoundKey &round, std::initializer_list<std::pair<QString, QVariant>> more = {})
{
    QVariantMap binds{{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}, {QStringLiteral("r"), round.roundID}};
    for (const auto &[name, value] : more)
        binds.insert(name, value);
    return binds;
}

QString groupingFailure(const QString &what, const QString &why)
{
    return what + QStringLiteral("：") + why;
}

// A batch that could not begin protects nothing: nothing is written then.
bool groupingBatchRefused(const SqlBatch &batch, QString *error, const QString &what)
{
    if (!batch.error().isValid())
        return false;
    failWith(error, groupingFailure(what, batch.error().text()));
    return true;
}

// Adds heat sgID to the round's heats unless it is there.
void addMissingHeat(DataAccess &da, const RoundKey &round, int sgID)
{
    da.ExecSql(QStringLiteral("INSERT INTO tb_SG (gID, eventID, roundID, sgID) SELECT :g, :e, :r, :s"
                              " WHERE NOT EXISTS (SELECT 1 FROM tb_SG WHERE ")
                   + kRoundWhere + QStringLiteral(" AND sgID = :s)"),
               {}, {}, groupingKey(round, {{QStringLiteral("s"), sgID}}));
}

// The round's athletes that already have a row.
std::optional<QSet<qint64>> storedAthletes(DataAccess &da, const RoundKey &round, QString *why)
{
    QSqlError error;
    const auto rows = queryRows(da, QStringLiteral("SELECT athID FROM tb_Result WHERE ") + kRoundWhere, groupingKey(round), &error);
    if (!rows) {
        *why = error.text();
        return std::nullopt;
    }
    QSet<qint64> ids;
    for (const QVariantList &row : *rows)
        ids.insert(row.at(0).toLongLong());
    return ids;
}

// A relay team's leg order in the round before: one runner on one leg.
struct CarriedLeg {
    QVariant tID;
    QVariant athID;
    QVariant bc;
};

// The result and attempts of a qualifier in the round before.
struct QualifyingRow {
    QString result;
    QString Aff;
};

} // namespace

int unplacedCode(int heat, int position)
{
    return NoResultBase + heat * 1000 + position;
}

QString carriedAttempts(const QString &result, const QString &Aff)
{
    QString marks = Aff;
    marks.remove(QLatin1Char('^')).remove(QLatin1Char('$'));
    if (marks.isEmpty())
        return result + QStringLiteral("^^^^^$^^^^^");
    return Aff;
}

namespace {

// The grid as it is saved: its empty heats dropped, the rest numbered 1..H.
HeatGrid savedGrouping(const HeatGrid &grid)
{
    HeatGrid saved = grid;
    for (int h = saved.heats(); h >= 1; --h)
        if (saved.count(h) == 0)
            saved.removeHeat(h);
    saved.setNumbered(true);
    return saved;
}

// A new start-list row: the round, the athlete, heat and position, and its place codes.
constexpr int kNewRowValues = 8;
// One statement writes at most 1 << kMostNewRowsPower new rows.
constexpr int kMostNewRowsPower = 6;

// The statement that writes 1 << power new rows of a start list: the counts are powers of two,
// so that a batch keeps few such statements prepared.
const QString &newRowsStatement(int power)
{
    static const QList<QString> statements = [] {
        QList<QString> out;
        for (int p = 0; p <= kMostNewRowsPower; ++p)
            out << QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, mpos, pp, rState) VALUES ")
                       + QStringList(1 << p, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, 1)")).join(QStringLiteral(", "));
        return out;
    }();
    return statements.at(power);
}

// Writes the waiting new rows, several to a statement, in the order they came (a round's rows
// one statement each spent more in running the statements than in the rows); stops at a failed
// statement, which RunSqlNu counts.
void writeNewRows(DataAccess &da, QVariantList &rows, long failedBefore)
{
    const qsizetype count = rows.size() / kNewRowValues;
    for (qsizetype done = 0; done < count && da.RunSqlNu == failedBefore;) {
        int power = 0;
        while (power < kMostNewRowsPower && (qsizetype(2) << power) <= count - done)
            ++power;
        const qsizetype n = qsizetype(1) << power;
        da.ExecSql(newRowsStatement(power), {}, {}, SqlBinds::positional(rows.mid(done * kNewRowValues, n * kNewRowValues)));
        done += n;
    }
    rows.clear();
}

// The statements of SaveGrouping, in the caller's transaction. False (and *error) only for a
// round that does not exist or a read that failed; a failed statement is counted on RunSqlNu.
bool writeGroupingRows(DataAccess &da, const RoundKey &round, const HeatGrid &saved, const GroupingSaveOptions &options,
                       QString *error)
{
    const int H = saved.heats();
    const int N = saved.total();
    const RoundKey before{round.gID, round.eventID, options.previousRoundID};
    const bool carryLegs = options.nextRound && options.teamHandOver;
    const bool carryAttempts = options.nextRound && options.chkJG2JS;

    const long failedBefore = da.RunSqlNu;
    // The round is marked grouped with its counts: a failure anywhere below undoes the whole
    // round in the caller's transaction.
    da.ExecSql(QStringLiteral("UPDATE tb_ER SET gN = :H, athN = :N, isFZ = 'Y' WHERE ") + kRoundWhere, {}, {},
               groupingKey(round, {{QStringLiteral("H"), H}, {QStringLiteral("N"), N}}));
    if (da.RunSqlNu == failedBefore && da.lastRowsAffected() == 0)
        return failWith(error, QStringLiteral("没有这个赛次：%1").arg(round.gerID()));
    // The round's heats as they stand, read once: heats beyond the new count go (the all-heats
    // row only when one heat or none is left), heats 1..H and the all-heats row with more than
    // one are added where missing. A round whose heats are right already (automatic grouping
    // after the rounds were stored) writes nothing here.
    QSqlError heatsError;
    const std::optional<QList<QVariantList>> heatRows =
        queryRows(da, QStringLiteral("SELECT sgID FROM tb_SG WHERE ") + kRoundWhere, groupingKey(round), &heatsError);
    if (!heatRows)
        return failWith(error, groupingFailure(QStringLiteral("读取分组"), heatsError.text()));
    QSet<int> present;
    bool surplus = false;
    for (const QVariantList &row : *heatRows) {
        const int sgID = row.at(0).toInt();
        present.insert(sgID);
        surplus = surplus || (sgID > H && (sgID != AllHeats || H <= 1));
    }
    if (surplus)
        da.ExecSql(QStringLiteral("DELETE FROM tb_SG WHERE ") + kRoundWhere
                       + QStringLiteral(" AND sgID > :H AND (sgID <> :all OR :H <= 1)"),
                   {}, {}, groupingKey(round, {{QStringLiteral("H"), H}, {QStringLiteral("all"), AllHeats}}));
    QList<int> wanted;
    for (int h = 1; h <= H; ++h)
        wanted << h;
    if (H > 1)
        wanted << AllHeats;
    for (const int sgID : std::as_const(wanted))
        if (!present.contains(sgID))
            da.ExecSql(QStringLiteral("INSERT INTO tb_SG (gID, eventID, roundID, sgID) VALUES (:g, :e, :r, :s)"), {}, {},
                       groupingKey(round, {{QStringLiteral("s"), sgID}}));

    // Every row of the round counts as left until its athlete is found in a heat. A round
    // grouped for the first time has no row to mark nor to sweep afterwards: automatic grouping
    // saves hundreds of such rounds in one run.
    QString why;
    std::optional<QSet<qint64>> stored = storedAthletes(da, round, &why);
    if (!stored)
        return failWith(error, groupingFailure(QStringLiteral("读取分组"), why));
    const bool hadRows = !stored->isEmpty();
    if (hadRows)
        da.ExecSql(QStringLiteral("UPDATE tb_Result SET rState = 0 WHERE ") + kRoundWhere, {}, {}, groupingKey(round));

    QMultiHash<qint64, CarriedLeg> legs; // by the relay team's placeholder athlete
    if (carryLegs) {
        auto rs = da.OpenRs(QStringLiteral("SELECT TathID, tID, athID, bc FROM tb_BC WHERE ") + kRoundWhere
                                + QStringLiteral(" ORDER BY bc, athID"),
                            {}, {}, groupingKey(before));
        if (!rs)
            return failWith(error, groupingFailure(QStringLiteral("读取棒次"), da.lastError().text()));
        for (; !rs->Eof(); rs->MoveNext())
            legs.insert(rs->value(0).toLongLong(), CarriedLeg{rs->value(1), rs->value(2), rs->value(3)});
        da.ExecSql(QStringLiteral("DELETE FROM tb_BC WHERE ") + kRoundWhere, {}, {}, groupingKey(round));
    }
    QHash<qint64, QualifyingRow> qualifying;
    if (carryAttempts) {
        auto rs = da.OpenRs(QStringLiteral("SELECT athID, result, Aff FROM tb_Result WHERE ") + kRoundWhere, {}, {},
                            groupingKey(before));
        if (!rs)
            return failWith(error, groupingFailure(QStringLiteral("读取及格赛成绩"), da.lastError().text()));
        for (; !rs->Eof(); rs->MoveNext())
            qualifying.insert(rs->value(0).toLongLong(), QualifyingRow{rs->text(1), rs->text(2)});
    }

    static const QString kMoveRow = QStringLiteral("UPDATE tb_Result SET sgID = ?, LO = ?, rState = 1"
                                                   " WHERE gID = ? AND eventID = ? AND roundID = ? AND athID = ?");
    static const QString kMoveRowAff = QStringLiteral("UPDATE tb_Result SET sgID = ?, LO = ?, rState = 1, Aff = ?"
                                                      " WHERE gID = ? AND eventID = ? AND roundID = ? AND athID = ?");
    static const QString kNewRowAff = QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, mpos, pp, rState, Aff)"
                                                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?)");
    QVariantList newRows; // the rows not yet written, kNewRowValues values each
    for (int h = 1; h <= H && da.RunSqlNu == failedBefore; ++h) {
        for (int p = 1; p <= saved.positions() && da.RunSqlNu == failedBefore; ++p) {
            const qint64 a = saved.cell(h, p).athID;
            if (saved.isFree(h, p) || a == 0)
                continue;
            // By position, with the statements' texts made once: this runs for every entry.
            const bool withAff = carryAttempts && qualifying.contains(a);
            const QVariant aff = withAff ? QVariant(carriedAttempts(qualifying[a].result, qualifying[a].Aff)) : QVariant();
            if (!withAff && !stored->contains(a)) {
                // A new row waits to be written with the others.
                const int code = unplacedCode(h, p);
                newRows << round.gID << round.eventID << round.roundID << a << h << p << code << code;
                // The same athlete in a second cell moves the row written for the first.
                stored->insert(a);
            } else {
                // What waits goes first, so that the rows are written in the order of the cells.
                writeNewRows(da, newRows, failedBefore);
                if (stored->contains(a)) {
                    QVariantList binds{h, p};
                    if (withAff)
                        binds << aff;
                    binds << round.gID << round.eventID << round.roundID << a;
                    da.ExecSql(withAff ? kMoveRowAff : kMoveRow, {}, {}, SqlBinds::positional(binds));
                } else {
                    const int code = unplacedCode(h, p);
                    da.ExecSql(kNewRowAff, {}, {},
                               SqlBinds::positional({round.gID, round.eventID, round.roundID, a, h, p, code, code, aff}));
                    stored->insert(a);
                }
            }
            for (const CarriedLeg &leg : legs.values(a))
                da.ExecSql(QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID)"
                                          " VALUES (:g, :e, :r, :t, :runner, :bc, :a)"),
                           {}, {},
                           groupingKey(round, {{QStringLiteral("t"), leg.tID},
                                               {QStringLiteral("runner"), leg.athID},
                                               {QStringLiteral("bc"), leg.bc},
                                               {QStringLiteral("a"), a}}));
        }
    }
    writeNewRows(da, newRows, failedBefore);
    // Athletes no longer in any heat leave the round.
    if (hadRows)
        da.ExecSql(QStringLiteral("DELETE FROM tb_Result WHERE ") + kRoundWhere + QStringLiteral(" AND rState = 0"), {}, {},
                   groupingKey(round));
    return true;
}

} // namespace

namespace {

// What the round's start list holds that was typed in it, and its finished heats.
struct HeldResults {
    QStringList lines;          // "athID|sgID|result|remark"
    QStringList shown;          // "name result" (or its remark), in heat and lane order
    QList<qint64> athletes;
    QList<int> finishedHeats;
};

std::optional<HeldResults> readHeldResults(DataAccess &da, const RoundKey &round, QString *why)
{
    QSqlError error;
    const auto rows = queryRows(da,
                                QStringLiteral("SELECT R.athID, R.sgID, IFNULL(R.result, ''), IFNULL(R.remark, ''),"
                                               " IFNULL(A.name, ''), IFNULL(A.eTeam, ''), IFNULL(T.tName, '')"
                                               " FROM (tb_Result AS R LEFT JOIN tb_Ath AS A ON A.athID = R.athID)"
                                               " LEFT JOIN tb_Team AS T ON T.tID = A.tID WHERE R.gID = :g AND R.eventID = :e"
                                               " AND R.roundID = :r AND (IFNULL(R.result, '') GLOB '*[1-9]*'"
                                               " OR TRIM(IFNULL(R.remark, '')) <> '') ORDER BY R.sgID, R.LO, R.athID"),
                                groupingKey(round), &error);
    const auto heats = rows ? queryRows(da, QStringLiteral("SELECT sgID FROM tb_SG WHERE ") + kRoundWhere
                                                + QStringLiteral(" AND state = 'CJ' ORDER BY sgID"),
                                        groupingKey(round), &error)
                            : std::nullopt;
    if (!heats) {
        *why = error.text();
        return std::nullopt;
    }
    HeldResults held;
    for (const QVariantList &r : *rows) {
        const QString result = r.at(2).toString().trimmed(), remark = r.at(3).toString().trimmed();
        held.lines << QStringLiteral("%1|%2|%3|%4").arg(r.at(0).toLongLong()).arg(r.at(1).toInt()).arg(result, remark);
        const QString name = r.at(4).toString().trimmed().isEmpty() ? r.at(6).toString().trimmed() + r.at(5).toString().trimmed()
                                                                      : r.at(4).toString().trimmed();
        held.shown << name + QLatin1Char(' ') + (result.isEmpty() ? remark : result);
        held.athletes << r.at(0).toLongLong();
    }
    for (const QVariantList &h : *heats)
        held.finishedHeats << h.at(0).toInt();
    return held;
}

QString heldHeatNames(const QList<int> &heats)
{
    QStringList names;
    for (const int h : heats)
        names << (h == AllHeats ? QStringLiteral("综合") : QStringLiteral("第%1组").arg(h));
    return names.join(QStringLiteral("、"));
}

} // namespace

std::optional<NextRoundRedraw> checkNextRoundRedraw(DataAccess &da, const RoundKey &round, const QString &caption,
                                                    const QList<qint64> &handedOver, QString *error)
{
    QString why;
    const std::optional<HeldResults> held = readHeldResults(da, round, &why);
    if (!held) {
        failWith(error, groupingFailure(QStringLiteral("读取成绩"), why));
        return std::nullopt;
    }
    NextRoundRedraw out;
    out.held = held->lines;
    if (!held->finishedHeats.isEmpty()) {
        out.refusal = caption + QStringLiteral(" ") + heldHeatNames(held->finishedHeats) + QStringLiteral(" 已完成比赛，不能重新【录取分组】！")
                      + QStringLiteral("\r\n\r\n如须重新分组，请先在【成绩录入】的【已完成】中将其退回【未完成】，并核对已有成绩。");
        return out;
    }
    // Who the new draw leaves out of the round must not stand in a later round that has run:
    // he went on from this round, and it could never be finished without him.
    const std::optional<QStringList> drawn = queryTexts(
        da, QStringLiteral("SELECT athID FROM tb_Result WHERE gID = :g AND eventID = :e AND roundID = :r"),
        {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}, {QStringLiteral("r"), round.roundID}});
    if (!drawn) {
        failWith(error, groupingFailure(QStringLiteral("读取分组"), da.lastError().text()));
        return std::nullopt;
    }
    QList<qint64> leaving;
    for (const QString &id : *drawn)
        if (!handedOver.contains(id.toLongLong()))
            leaving << id.toLongLong();
    const std::optional<QStringList> later = laterRoundsRun(da, round, leaving, &why);
    if (!later) {
        failWith(error, groupingFailure(QStringLiteral("读取赛次"), why));
        return std::nullopt;
    }
    if (!later->isEmpty()) {
        out.refusal = caption + QStringLiteral(" 重新【录取分组】将不再录取已参加以下已比赛赛次的运动员，不能重新【录取分组】！")
                      + QStringLiteral("\r\n\r\n") + later->join(QStringLiteral("\r\n"));
        return out;
    }
    if (held->lines.isEmpty())
        return out;
    // Four results a line, so that a round of many heats still fits the box.
    const auto inLines = [](const QStringList &results) {
        QStringList lines;
        for (qsizetype i = 0; i < results.size(); i += 4)
            lines << QStringLiteral("    ") + results.mid(i, 4).join(QStringLiteral("、"));
        return lines.join(QStringLiteral("\r\n"));
    };
    QStringList going, staying;
    for (int i = 0; i < held->shown.size(); ++i)
        (handedOver.contains(held->athletes.at(i)) ? staying : going) << held->shown.at(i);
    QStringList parts{caption + QStringLiteral(" 已有 %1 个成绩。").arg(held->lines.size())};
    if (!going.isEmpty())
        parts << QStringLiteral("不再录取，成绩将删除：\r\n") + inLines(going);
    if (!staying.isEmpty())
        parts << QStringLiteral("仍录取，成绩随其进入新的组次和道次：\r\n") + inLines(staying);
    parts << QStringLiteral("是否重新【录取分组】？");
    out.question = parts.join(QStringLiteral("\r\n\r\n"));
    return out;
}

void NextRoundSave::start(const QStringList &agreedResults)
{
    m_agreed = agreedResults;
    m_saved.reset();
}

bool NextRoundSave::save(DataAccess &da, const RoundKey &round, HeatGrid &grid, GroupingSaveOptions options, QString *error)
{
    if (m_saved && *m_saved == grid)
        return true;
    options.agreedResults = m_agreed;
    if (!SaveGrouping(da, round, grid, options, error))
        return false;
    m_saved = grid;
    // The results now stand in the round as this save left them: a later save finds these.
    QString why;
    if (const std::optional<HeldResults> held = readHeldResults(da, round, &why))
        m_agreed = held->lines;
    return true;
}

bool SaveGrouping(DataAccess &da, const RoundKey &round, HeatGrid &grid, const GroupingSaveOptions &options,
                  QString *error)
{
    if (grid.heats() == 0)
        return true;
    const HeatGrid saved = savedGrouping(grid);
    SqlBatch batch(da);
    if (groupingBatchRefused(batch, error, QStringLiteral("保存分组")))
        return false;
    if (options.nextRound) {
        // A round grouped from the qualifiers again keeps what was typed in it unless the
        // operator agreed to exactly these results going with the grouping.
        QString why;
        const std::optional<HeldResults> held = readHeldResults(da, round, &why);
        if (!held) {
            batch.rollback();
            return failWith(error, groupingFailure(QStringLiteral("读取成绩"), why));
        }
        if (!held->finishedHeats.isEmpty() || held->lines != options.agreedResults) {
            batch.rollback();
            return failWith(error, held->finishedHeats.isEmpty()
                                       ? QStringLiteral("该赛次的成绩已有变化，分组未保存；请重新【录取分组】。")
                                       : heldHeatNames(held->finishedHeats) + QStringLiteral(" 已完成比赛，分组未保存。"));
        }
    }
    if (!writeGroupingRows(da, round, saved, options, error)) {
        batch.rollback();
        return false;
    }
    // Results kept in the round moved to other heats and lanes, and rows joined or left: the
    // views that hold figures are ranked afresh.
    if (options.keeper) {
        QString why;
        const std::optional<QList<std::pair<RoundKey, int>>> views =
            typedViewsHoldingStandings(da, TypedReach().round(round), &why);
        if (!views || !keepReopenedStandings(da, options.keeper, *views, &why)) {
            batch.rollback();
            return failWith(error, groupingFailure(QStringLiteral("重新排名"), why));
        }
    }
    if (!batch.finish())
        return failWith(error, groupingFailure(QStringLiteral("保存分组"), batch.error().text()));
    grid = saved;
    return true;
}

bool SaveGroupingRows(DataAccess &da, const RoundKey &round, HeatGrid &grid, QString *error)
{
    if (grid.heats() == 0)
        return true;
    const long failedBefore = da.RunSqlNu;
    const HeatGrid saved = savedGrouping(grid);
    if (!writeGroupingRows(da, round, saved, GroupingSaveOptions{}, error))
        return false;
    if (da.RunSqlNu != failedBefore)
        return failWith(error, groupingFailure(QStringLiteral("保存分组"), da.lastError().text()));
    grid = saved;
    return true;
}

bool DropEmptyHeats(DataAccess &da, const RoundKey &round, const HeatGrid &grid, QString *error)
{
    const int H = grid.heats();
    int empty = 0;
    for (int h = 1; h <= H; ++h)
        if (grid.count(h) == 0)
            ++empty;
    if (empty == H)
        return true;

    SqlBatch batch(da);
    if (groupingBatchRefused(batch, error, QStringLiteral("删除空组")))
        return false;
    int gone = 0;
    for (int j = 1; j <= H && da.RunSqlNu == 0; ++j) {
        if (grid.count(j) > 0)
            continue;
        const int k = j - gone;
        const QVariantMap binds = groupingKey(round, {{QStringLiteral("k"), k}, {QStringLiteral("all"), AllHeats}});
        da.ExecSql(QStringLiteral("DELETE FROM tb_SG WHERE ") + kRoundWhere + QStringLiteral(" AND sgID = :k"), {}, {}, binds);
        // The heats' key holds sgID: the heats after k move by way of negative numbers, so that
        // no heat meets another on the way down.
        da.ExecSql(QStringLiteral("UPDATE tb_SG SET sgID = 1 - sgID WHERE ") + kRoundWhere
                       + QStringLiteral(" AND sgID > :k AND sgID < :all"),
                   {}, {}, binds);
        da.ExecSql(QStringLiteral("UPDATE tb_SG SET sgID = -sgID WHERE ") + kRoundWhere + QStringLiteral(" AND sgID < 0"),
                   {}, {}, groupingKey(round));
        da.ExecSql(QStringLiteral("UPDATE tb_Result SET sgID = sgID - 1 WHERE ") + kRoundWhere
                       + QStringLiteral(" AND sgID > :k AND sgID < :all"),
                   {}, {}, binds);
        ++gone;
    }
    const int left = H - empty;
    da.ExecSql(QStringLiteral("UPDATE tb_ER SET gN = :n WHERE ") + kRoundWhere, {}, {},
               groupingKey(round, {{QStringLiteral("n"), left}}));
    if (left == 1)
        da.ExecSql(QStringLiteral("DELETE FROM tb_SG WHERE ") + kRoundWhere + QStringLiteral(" AND sgID = :all"), {}, {},
                   groupingKey(round, {{QStringLiteral("all"), AllHeats}}));
    else
        addMissingHeat(da, round, AllHeats);
    if (!batch.finish())
        return failWith(error, groupingFailure(QStringLiteral("删除空组"), batch.error().text()));
    return true;
}

namespace {

// The statements of MakeCombinedTotal, in the caller's transaction. False (and *error) only for
// a read that failed; a failed statement is counted on RunSqlNu.
bool writeCombinedTotalRows(DataAccess &da, const RoundKey &total, const HeatGrid &grid, QString *error)
{
    const long failedBefore = da.RunSqlNu;
    da.ExecSql(QStringLiteral("DELETE FROM tb_SG WHERE ") + kRoundWhere + QStringLiteral(" AND sgID = 1"), {}, {},
               groupingKey(total));
    da.ExecSql(QStringLiteral("INSERT INTO tb_SG (gID, eventID, roundID, sgID) VALUES (:g, :e, :r, 1)"), {}, {},
               groupingKey(total));
    QString why;
    std::optional<QSet<qint64>> inTotal = storedAthletes(da, total, &why);
    if (!inTotal)
        return failWith(error, groupingFailure(QStringLiteral("读取全能总分"), why));
    const std::optional<qint64> lastOrder =
        queryNumber(da, QStringLiteral("SELECT IFNULL(MAX(LO), 0) FROM tb_Result WHERE ") + kRoundWhere
                            + QStringLiteral(" AND sgID = 1"),
                    groupingKey(total));
    if (!lastOrder)
        return failWith(error, groupingFailure(QStringLiteral("读取全能总分"), da.lastError().text()));
    int order = int(*lastOrder);
    for (int h = 1; h <= grid.heats() && da.RunSqlNu == failedBefore; ++h) {
        for (int p = 1; p <= grid.positions() && da.RunSqlNu == failedBefore; ++p) {
            const qint64 a = grid.cell(h, p).athID;
            if (grid.isFree(h, p) || a == 0 || inTotal->contains(a))
                continue;
            inTotal->insert(a);
            da.ExecSql(QStringLiteral("INSERT INTO tb_Result (athID, gID, eventID, roundID, sgID, LO, Aff)"
                                      " VALUES (:a, :g, :e, :r, 1, :lo, '')"),
                       {}, {}, groupingKey(total, {{QStringLiteral("a"), a}, {QStringLiteral("lo"), ++order}}));
        }
    }
    return true;
}

// The combined event's total round of a sub-event round; nullopt (and *error) for another round.
std::optional<RoundKey> combinedTotalOf(const RoundKey &round, QString *error)
{
    const int combined = round.isSubEventRound() ? entryEventID(round) : 0;
    if (combined == 0) {
        failWith(error, QStringLiteral("不是全能子项的赛次：%1").arg(round.gerID()));
        return std::nullopt;
    }
    return RoundKey{round.gID, combined, CombinedTotalRound};
}

} // namespace

bool MakeCombinedTotal(DataAccess &da, const RoundKey &round, const HeatGrid &grid, QString *error)
{
    const std::optional<RoundKey> total = combinedTotalOf(round, error);
    if (!total)
        return false;
    SqlBatch batch(da);
    if (groupingBatchRefused(batch, error, QStringLiteral("建立全能总分")))
        return false;
    if (!writeCombinedTotalRows(da, *total, grid, error)) {
        batch.rollback();
        return false;
    }
    if (!batch.finish())
        return failWith(error, groupingFailure(QStringLiteral("建立全能总分"), batch.error().text()));
    return true;
}

bool MakeCombinedTotalRows(DataAccess &da, const RoundKey &round, const HeatGrid &grid, QString *error)
{
    const std::optional<RoundKey> total = combinedTotalOf(round, error);
    if (!total)
        return false;
    const long failedBefore = da.RunSqlNu;
    if (!writeCombinedTotalRows(da, *total, grid, error))
        return false;
    if (da.RunSqlNu != failedBefore)
        return failWith(error, groupingFailure(QStringLiteral("建立全能总分"), da.lastError().text()));
    return true;
}
