#include "scheduling/groupingservice.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/preparedrows.h"
#include "meetdb/typedguard.h"
#include "scheduling/groupingstore.h"
#include "scheduling/lanedraw.h"
#include "scheduling/roundentries.h"
#include "scheduling/seeding.h"

#include <QRandomGenerator>
#include <cmath>

namespace {

// Track lanes are at most eight side by side in a first round.
constexpr int kServiceLanesCap = 8;


QString serviceFailure(const QString &what, DataAccess &da)
{
    return what + QStringLiteral("：") + da.lastError().text();
}

int servicePercent(int step, int count)
{
    return count > 0 ? int(std::lround(step * 50.0 / count)) : 100;
}

// The list item's text without its marker, for the box naming the failed rounds.
QString serviceItemName(const HeatListItem &item)
{
    return item.text.mid(item.grouped ? 2 : 3).trimmed();
}

// The scope of a cancel: every ordinary round of the event, or the sub-event round alone.
QString cancelWhere(const RoundKey &round)
{
    return round.isSubEventRound() ? QStringLiteral("gID = :g AND eventID = :e AND roundID = :r")
                                   : QStringLiteral("gID = :g AND eventID = :e AND roundID <= 6");
}

SqlBinds cancelBinds(const RoundKey &round)
{
    SqlBinds b{{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}};
    if (round.isSubEventRound())
        b = SqlBinds{{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}, {QStringLiteral("r"), round.roundID}};
    return b;
}

// One round's heats saved in a batch of their own, when the run's transaction could not be
// used: the start list, a combined event's total, and with resetStates its heats' states cleared.
bool saveRoundIn(DataAccess &da, const RoundKey &round, HeatGrid &grid, bool resetStates, QString *error)
{
    SqlBatch batch(da);
    if (!SaveGrouping(da, round, grid, GroupingSaveOptions{}, error)) {
        batch.rollback();
        return false;
    }
    if (round.isSubEventRound() && !MakeCombinedTotal(da, round, grid, error)) {
        batch.rollback();
        return false;
    }
    // By the key's own columns, so that the heats are found by their index.
    if (resetStates)
        da.ExecSql(QStringLiteral("UPDATE tb_SG SET state = '', isCJ = 0, cTime = '' WHERE gID = :g AND eventID = :e AND roundID = :r"),
                   {}, {}, {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}, {QStringLiteral("r"), round.roundID}});
    if (!batch.finish())
        return failWith(error, batch.error().text());
    return true;
}

// One round's writes in the run's transaction, without a batch of their own: the start list,
// a combined event's total, and with resetStates its heats' states cleared.
bool writeRoundRows(DataAccess &da, const RoundKey &round, HeatGrid &grid, bool resetStates, QString *error)
{
    if (!SaveGroupingRows(da, round, grid, error))
        return false;
    if (round.isSubEventRound() && !MakeCombinedTotalRows(da, round, grid, error))
        return false;
    const long failedBefore = da.RunSqlNu;
    if (resetStates)
        da.ExecSql(QStringLiteral("UPDATE tb_SG SET state = '', isCJ = 0, cTime = '' WHERE gID = :g AND eventID = :e AND roundID = :r"),
                   {}, {}, {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}, {QStringLiteral("r"), round.roundID}});
    if (da.RunSqlNu != failedBefore)
        return failWith(error, da.lastError().text());
    return true;
}

// One round's writes inside the run's transaction as a savepoint: a round that fails is undone
// alone and the run's transaction stands as before it (RunSqlNu too). Only when the undoing
// itself fails does RunSqlNu stay up, and the run cannot commit.
bool saveInRun(DataAccess &da, const std::function<bool()> &writes, QString *error)
{
    const long failedBefore = da.RunSqlNu;
    if (!da.ExecSql(QStringLiteral("SAVEPOINT auto_grouping_round"))) {
        // Nothing of the round was written.
        da.RunSqlNu = failedBefore;
        return failWith(error, da.lastError().text());
    }
    if (writes() && da.ExecSql(QStringLiteral("RELEASE auto_grouping_round")))
        return true;
    if (error && error->isEmpty())
        *error = da.lastError().text();
    if (da.ExecSql(QStringLiteral("ROLLBACK TO auto_grouping_round")) && da.ExecSql(QStringLiteral("RELEASE auto_grouping_round")))
        da.RunSqlNu = failedBefore;
    return false;
}

} // namespace

std::optional<AutoGroupLoss> autoGroupLoss(DataAccess &da, QString *error)
{
    const std::optional<QSet<qint64>> run = roundsThatHaveRun(da, error);
    const std::optional<QStringList> listed =
        run ? queryTexts(da, QStringLiteral("SELECT DISTINCT gID * 1000000 + eventID * 100 + roundID FROM tb_Result")) : std::nullopt;
    if (!listed) {
        if (run)
            failWith(error, serviceFailure(QStringLiteral("读取成绩"), da));
        return std::nullopt;
    }
    AutoGroupLoss loss;
    loss.keptRounds = int(run->size());
    for (const QString &key : *listed)
        loss.startLists = loss.startLists || !run->contains(key.toLongLong());
    return loss;
}

QString autoGroupWarning(const AutoGroupLoss &loss)
{
    if (!loss.startLists)
        return QString();
    QString text = QStringLiteral("【自动分组】将丢失所有分组信息！");
    if (loss.keptRounds > 0)
        text += MsgBr2 + QStringLiteral("已有成绩或已完成的 %1 个赛次保持原分组，不重新分组。").arg(loss.keptRounds);
    return text;
}

bool wipeMeetGrouping(DataAccess &da, QString *error)
{
    // A round that has run keeps its start list, its results and its heats' states.
    const QString notRun = QStringLiteral(" WHERE (gID, eventID, roundID) IN (SELECT X.gID, X.eventID, X.roundID FROM tb_ER AS X WHERE NOT ")
                           + roundHasRunCondition(QStringLiteral("X")) + QLatin1Char(')');
    SqlBatch batch(da);
    da.ExecSql(QStringLiteral("UPDATE tb_SG SET state = '', isCJ = 0, cTime = ''") + notRun);
    da.ExecSql(QStringLiteral("UPDATE tb_ER SET isFZ = 'N'") + notRun);
    da.ExecSql(QStringLiteral("DELETE FROM tb_Result") + notRun);
    if (!batch.finish())
        return failWith(error, QStringLiteral("清除分组信息：") + batch.error().text());
    return true;
}

bool mayRedrawRound(DataAccess &da, const RoundKey &round, QString *error)
{
    TypedReach reach;
    reach.round(round);
    TypedStep step{QStringLiteral("重新分组"), TypedRule::Refuse};
    step.refusal = [](const TypedTouch &) { return QStringLiteral("该项目已有成绩录入，不能重新进行分组！"); };
    return TypedGuard(da, reach, step).goesAhead(error);
}

QString AutoGroupOutcome::failureText() const
{
    if (failed.isEmpty())
        return QString();
    return QStringLiteral("以下项目未能自动分组，请单独分组：\r\n\r\n") + failed.join(QStringLiteral("\r\n"));
}

AutoGroupOutcome GroupingService::groupRounds(DataAccess &da, QList<HeatListItem> &items, bool resetStates)
{
    AutoGroupOutcome out;
    QString error;
    HeatCatalogue catalogue;
    // The rounds that have run are never redrawn, whatever marked them.
    const std::optional<QSet<qint64>> hasRun = roundsThatHaveRun(da, &error);
    if (!hasRun || !catalogue.read(da, &error)) {
        for (const HeatListItem &item : std::as_const(items))
            out.failed << serviceItemName(item) + QStringLiteral("：") + error;
        return out;
    }
    const int count = int(items.size());

    // Every round's entries in one read; each round still draws its own order below. When the
    // read fails, each round reads its own and fails on its own.
    QList<EntryRead> reads;
    for (const HeatListItem &item : std::as_const(items))
        if (!hasRun->contains(item.gerID))
            reads << EntryRead{RoundKey::fromGerID(item.gerID), item.mltperson};
    const std::optional<QHash<qint64, RoundEntryUnits>> units = readEntryUnits(da, reads, m_bibDigits);

    // One transaction for the run (one commit, not one per round or per chunk: the disk's
    // flushes were most of the time), the marks of the rounds that have run in it as well,
    // first without a savepoint per round: inside a savepoint SQLite copies every page a round
    // changes aside before changing it, which cost the large meet more than its rows. Should a
    // round fail, the run is undone and made again with each round a savepoint that a failure
    // undoes alone; when that cannot commit either, the rounds, already distributed, are
    // saved each in a batch of its own.
    struct Prepared {
        int index;
        std::optional<HeatGrid> grid; // none: a round that has run, only marked
        bool failed = false;          // undone inside the run, for why
        QString why;
    };
    QList<Prepared> prepared;
    // By the key's own columns, so that the round is found by its index.
    const auto markIn = [&da](const HeatListItem &item, QString *why) {
        const RoundKey round = RoundKey::fromGerID(item.gerID);
        if (da.ExecSql(QStringLiteral("UPDATE tb_ER SET isFZ = 'Y' WHERE gID = :g AND eventID = :e AND roundID = :r"), {}, {},
                       {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}, {QStringLiteral("r"), round.roundID}}))
            return true;
        return failWith(why, da.lastError().text());
    };
    // A round's writes: its mark, or its heats.
    const auto write = [&](Prepared &p) {
        const HeatListItem &item = items[p.index];
        return p.grid ? writeRoundRows(da, RoundKey::fromGerID(item.gerID), *p.grid, resetStates, &p.why) : markIn(item, &p.why);
    };
    SqlBatch run(da);
    bool whole = !run.error().isValid();
    bool allSaved = whole;
    // The rounds only marked are marked together at the end of the run: a meet whose marks were
    // lost has hundreds of them.
    QList<qint64> toMark;
    // Without a seed the rounds draw from one generator of the run (a generator seeded for each
    // round cost more than the round's draws); with one, each round keeps its own.
    QRandomGenerator unseeded(m_random ? 0 : QRandomGenerator::global()->generate());
    for (int i = 0; i < count; ++i) {
        HeatListItem &item = items[i];
        if (m_progress)
            m_progress(servicePercent(2 * i + 1, count), item);
        if (hasRun->contains(item.gerID)) {
            // A round that has run is kept as it stands, only marked.
            prepared << Prepared{i, std::nullopt};
            toMark << item.gerID;
        } else {
            bool skipped = false;
            QString why;
            const auto read = units ? units->constFind(item.gerID) : QHash<qint64, RoundEntryUnits>::const_iterator();
            std::optional<HeatGrid> grid =
                prepareRound(da, item, catalogue, units && read != units->cend() ? &read.value() : nullptr, unseeded, &skipped,
                             &why);
            if (grid) {
                prepared << Prepared{i, std::move(grid)};
                // Once a round has failed the rest is only distributed.
                if (allSaved && !write(prepared.last()))
                    allSaved = false;
            } else if (skipped)
                out.skipped << item.gerID;
            else
                out.failed << serviceItemName(item) + QStringLiteral("：") + why;
        }
        if (m_progress)
            m_progress(servicePercent(2 * i + 2, count), item);
    }
    if (allSaved && !toMark.isEmpty()) {
        // The keys are the program's own numbers.
        QStringList keys;
        for (const qint64 gerID : std::as_const(toMark))
            keys << QString::number(gerID);
        allSaved = da.ExecSql(QStringLiteral("UPDATE tb_ER SET isFZ = 'Y' WHERE gID * 1000000 + eventID * 100 + roundID IN (")
                              + keys.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    bool committed = allSaved && run.finish();
    if (!committed) {
        run.rollback();
        if (whole) {
            SqlBatch again(da);
            bool kept = !again.error().isValid();
            for (Prepared &p : prepared) {
                p.why.clear();
                if (kept && !saveInRun(da, [&] { return write(p); }, &p.why)) {
                    p.failed = true;
                    kept = da.RunSqlNu == 0;
                }
            }
            committed = kept && again.finish();
            if (!committed)
                again.rollback();
        }
    }
    for (Prepared &p : prepared) {
        HeatListItem &item = items[p.index];
        if (!committed) {
            p.why.clear();
            p.failed = p.grid ? !saveRoundIn(da, RoundKey::fromGerID(item.gerID), *p.grid, resetStates, &p.why)
                              : !markIn(item, &p.why);
        }
        if (p.failed) {
            out.failed << serviceItemName(item) + QStringLiteral("：") + p.why;
            continue;
        }
        item.grouped = true;
        if (p.grid) {
            item.gN = p.grid->heats();
            out.grouped << item.gerID;
        } else {
            out.kept << item.gerID;
        }
    }
    return out;
}

std::optional<HeatGrid> GroupingService::prepareRound(DataAccess &da, const HeatListItem &item, const HeatCatalogue &catalogue,
                                                      const RoundEntryUnits *units, QRandomGenerator &unseeded, bool *skipped,
                                                      QString *error)
{
    const RoundKey round = RoundKey::fromGerID(item.gerID);
    const CatalogueRound cat = catalogue.of(round.eventID);
    LaneDrawState lanes;
    lanes.heatSize = cat.NpG;
    lanes.lanes = cat.Lines;
    lanes.eventCode = round.eventCode();
    NextRoundLanes(lanes.lanes, item.text, lanes.heatSize);
    lanes.laneCount = std::min(cat.NpG, kServiceLanesCap);

    std::optional<QRandomGenerator> seeded;
    if (m_random)
        seeded.emplace(m_random->generate());
    QRandomGenerator &random = seeded ? *seeded : unseeded;
    const std::optional<QList<RoundEntry>> read = units ? std::optional(drawRoundEntries(*units, random))
                                                        : readRoundEntries(da, round, item.mltperson, m_bibDigits, random, error);
    if (!read)
        return std::nullopt;
    QList<RoundEntry> entries = *read;
    int heatCount = item.gN;
    if (heatCount <= 0) {
        const std::optional<int> asked =
            entries.isEmpty() ? std::nullopt
                              : askHeatCount(heatCountPrompt(item.text, int(entries.size())),
                                             proposedHeatCount(int(entries.size()), lanes.heatSize), int(entries.size()));
        if (!asked) {
            *skipped = true;
            return std::nullopt;
        }
        heatCount = *asked;
    }
    HeatGrid grid = buildRoundHeats(entries, heatCount, lanes, item.mltperson, random);
    if (grid.total() == 0) {
        *skipped = true;
        return std::nullopt;
    }
    return grid;
}

bool GroupingService::regroup(DataAccess &da, const QList<qint64> &, QString *error)
{
    const std::optional<HeatList> list = readHeatList(da, QString(), error);
    if (!list)
        return false;
    QList<HeatListItem> items;
    for (const HeatListItem &item : list->items)
        if (!item.grouped)
            items << item;
    const AutoGroupOutcome out = groupRounds(da, items, true);
    if (!out.failed.isEmpty())
        return failWith(error, out.failureText());
    return true;
}

QString cancelGroupingQuestion()
{
    return QStringLiteral("该项目已有小组录入成绩，建议不要取消分组！") + MsgBr2
           + QStringLiteral("若强行取消分组，将自动删除本项目的本赛次及后继赛次的信息！") + MsgBr2
           + QStringLiteral("                   强行取消分组吗？");
}

bool cancelGrouping(DataAccess &da, const RoundKey &round, QString *error)
{
    // The reach: the sub-event round alone, or every ordinary round of the event (up to 6).
    TypedReach reach;
    if (round.isSubEventRound())
        reach.round(round);
    else
        for (int r = 0; r <= 6; ++r)
            reach.round(RoundKey{round.gID, round.eventID, r});
    // A heat finished or delivered for review without a typed row in it is still asked about,
    // in the window's own words.
    const std::optional<qint64> stated = queryNumber(
        da, QStringLiteral("SELECT count(*) FROM tb_SG WHERE ") + cancelWhere(round) + QStringLiteral(" AND IFNULL(state, '') <> ''"),
        cancelBinds(round));
    if (!stated)
        return failWith(error, serviceFailure(QStringLiteral("读取成绩"), da));
    TypedStep step{.what = QStringLiteral("取消分组"), .rule = TypedRule::Ask};
    if (*stated > 0) {
        step.plainQuestion = cancelGroupingQuestion();
        step.plainTitle = QStringLiteral("特别提示");
    }
    TypedGuard guard(da, reach, step);
    if (!guard.goesAhead(error))
        return false;
    // Asked once: asked again, No the default.
    const bool asked = !guard.touch().none() || !step.plainQuestion.isEmpty();
    if (asked
        && MsgBoxEx(cancelGroupingQuestion(), MsgYesNo | MsgQuestion | MsgDefaultButton2, QStringLiteral("再次确认")) != MsgYes)
        return failWith(error, QString());
    QString why;
    if (guard.runBatch(
            [&] {
                const QString where = cancelWhere(round);
                return da.ExecSql(QStringLiteral("DELETE FROM tb_Result WHERE ") + where, {}, {}, cancelBinds(round))
                       && da.ExecSql(QStringLiteral("UPDATE tb_SG SET state = '' WHERE ") + where, {}, {}, cancelBinds(round))
                       && da.ExecSql(QStringLiteral("UPDATE tb_ER SET isFZ = 'N' WHERE ") + where, {}, {}, cancelBinds(round));
            },
            &why))
        return true;
    return failWith(error, QStringLiteral("取消分组：") + why);
}
