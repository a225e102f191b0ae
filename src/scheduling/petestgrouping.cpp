#include "scheduling/petestgrouping.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/settingsrows.h"
#include "scheduling/groupingstore.h"
#include "scheduling/roundentries.h"

#include <QRandomGenerator>
#include <functional>

namespace {

// A test event is a combined event of the meet: its eventID lies above this.
constexpr int kPeTestEventsAbove = 1300;
// Sub-event rounds (the parts of a test) are numbered from 10.
constexpr int kPePartRoundsAbove = 9;

const SysRowKey kPeModeRow = SysRowKey::of(QStringLiteral("FZ"), QStringLiteral("PeTestMode"));
const SysRowKey kPeOptionsRow = SysRowKey::of(QStringLiteral("FZ"), QStringLiteral("TK"));

QVariantMap peRoundBinds(const RoundKey &round)
{
    return {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}, {QStringLiteral("r"), round.roundID}};
}

// A part of a test event as tb_ER holds it.
struct PePart {
    RoundKey round;
    int gN = 0;
};

// Replaces the round's start list by the candidates in order, heat after heat as the sizes say,
// each row with the place code of its cell; with markGrouped the round is marked grouped. One
// batch: false (and *error) leaves the round as it was.
bool writeOrderedHeats(DataAccess &da, const RoundKey &round, const QList<qint64> &candidates, const QList<int> &sizes,
                       bool markGrouped, QString *error)
{
    // A part of a larger run (the guard's batch): when it fails only its own writes go.
    SqlBatch batch(da, SqlBatch::OwnFailure{});
    if (batch.error().isValid())
        return failWith(error, batch.error().text());
    da.ExecSql(QStringLiteral("DELETE FROM tb_Result WHERE gID = :g AND eventID = :e AND roundID = :r"), {}, {},
               peRoundBinds(round));
    qsizetype next = 0;
    for (int h = 1; h <= sizes.size() && da.RunSqlNu == 0; ++h)
        for (int p = 1; p <= sizes.at(h - 1) && next < candidates.size() && da.RunSqlNu == 0; ++p) {
            QVariantMap binds = peRoundBinds(round);
            binds.insert(QStringLiteral("a"), candidates.at(next++));
            binds.insert(QStringLiteral("h"), h);
            binds.insert(QStringLiteral("p"), p);
            binds.insert(QStringLiteral("code"), unplacedCode(h, p));
            da.ExecSql(QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, mpos, pp)"
                                      " VALUES (:g, :e, :r, :a, :h, :p, :code, :code)"),
                       {}, {}, binds);
        }
    if (markGrouped)
        da.ExecSql(QStringLiteral("UPDATE tb_ER SET isFZ = 'Y' WHERE gID = :g AND eventID = :e AND roundID = :r"), {}, {},
                   peRoundBinds(round));
    if (!batch.finish())
        return failWith(error, batch.error().text());
    return true;
}

// The name of a test part for a box: "甲组 男子七项全能_100米".
QString pePartCaption(DataAccess &da, const RoundKey &part, int testEventID)
{
    auto rs = da.OpenRs(QStringLiteral("SELECT (SELECT gName FROM tb_Group WHERE gID = :g),"
                                       " (SELECT IFNULL(sex, '') || IFNULL(event, '') FROM tb_evID WHERE evID = :t),"
                                       " (SELECT event FROM tb_evID WHERE evID = :p)"),
                        {}, {},
                        {{QStringLiteral("g"), part.gID},
                         {QStringLiteral("t"), testEventID % 1000},
                         {QStringLiteral("p"), part.eventID % 1000}});
    if (!rs || rs->Eof())
        return QString::number(part.gerID());
    return rs->text(0) + QLatin1Char(' ') + rs->text(1) + QLatin1Char('_') + rs->text(2);
}

QString peRefusal(const QString &caption, int candidates, int heatCount)
{
    if (heatCount <= 0)
        return caption + QStringLiteral("：小组数为 %1，不能分组").arg(heatCount);
    return caption + QStringLiteral("：%1 人分不成 %2 个小组").arg(candidates).arg(heatCount);
}

// A selected test event of a group with the parts GroupTestParts gives heats.
struct PeTestEvent {
    int gID = 0, eventID = 0;
    QList<PePart> parts;
};

// The selected test events with their parts; nullopt (and *error) when they cannot be read.
std::optional<QList<PeTestEvent>> peTestEvents(DataAccess &da, QString *error)
{
    auto tests = da.OpenRs(QStringLiteral("SELECT gID, eventID FROM tb_Event WHERE eventID > :above AND sel = 1"
                                          " ORDER BY gID, eventID"),
                           {}, {}, {{QStringLiteral("above"), kPeTestEventsAbove}});
    auto rs = da.OpenRs(QStringLiteral("SELECT gID, eventID, roundID, gN FROM tb_ER WHERE roundID > :above"
                                       " ORDER BY gID, roundID, eventID"),
                        {}, {}, {{QStringLiteral("above"), kPePartRoundsAbove}});
    if (!tests || !rs) {
        failWith(error, QStringLiteral("体考项目：") + da.lastError().text());
        return std::nullopt;
    }
    QList<PePart> parts;
    for (; !rs->Eof(); rs->MoveNext())
        parts << PePart{RoundKey{rs->value(0).toInt(), rs->value(1).toInt(), rs->value(2).toInt()}, rs->value(3).toInt()};
    QList<PeTestEvent> events;
    for (; !tests->Eof(); tests->MoveNext()) {
        PeTestEvent t{tests->value(0).toInt(), tests->value(1).toInt(), {}};
        const int code = t.eventID % 100;
        // The parts are individual events of the test's sex: 1100.. men, 1200.. women, 1300.. mixed.
        const int base = 1000 + 100 * ((t.eventID % 1000) / 100 - 3);
        for (const PePart &p : std::as_const(parts))
            if (p.round.gID == t.gID && p.round.roundID == code && p.round.eventID >= base && p.round.eventID <= base + 99)
                t.parts << p;
        events << t;
    }
    return events;
}

QList<RoundKey> pePartRounds(const QList<PeTestEvent> &events)
{
    QList<RoundKey> rounds;
    for (const PeTestEvent &t : events)
        for (const PePart &p : t.parts)
            rounds << p.round;
    return rounds;
}

// One round written in its heats (sizes from K heats) and counted as grouped; refused by its
// caption when the sizes are none, named as failed when the writing failed.
void peWriteRound(PeGroupingOutcome &out, DataAccess &da, const RoundKey &round, const QList<qint64> &candidates,
                  const QList<int> &sizes, bool markGrouped, const QString &caption, int K)
{
    QString why;
    if (sizes.isEmpty())
        out.refused << peRefusal(caption, int(candidates.size()), K);
    else if (writeOrderedHeats(da, round, candidates, sizes, markGrouped, &why))
        out.grouped << round.gerID();
    else
        out.failed << caption + QStringLiteral("：") + why;
}

// The ids of a query's first column, in order.
std::optional<QList<qint64>> peIds(DataAccess &da, const QString &sql, const QVariantMap &binds, const QString &cmp = {})
{
    auto rs = da.OpenRs(sql, cmp.isEmpty() ? QString() : QStringLiteral("cmp"), cmp, binds);
    if (!rs)
        return std::nullopt;
    QList<qint64> ids;
    for (; !rs->Eof(); rs->MoveNext())
        ids << rs->value(0).toLongLong();
    return ids;
}

} // namespace

PeTestMode readPeTestMode(DataAccess &da)
{
    const int mode = int(SettingsRows(da).readNumber(kPeModeRow, 0));
    return mode >= 1 && mode <= 3 ? PeTestMode(mode) : PeTestMode::Off;
}

QString TestGroupingOptions::value() const
{
    return (athRnd ? QStringLiteral("1|") : QStringLiteral("0|")) + (grp ? QStringLiteral("1") : QStringLiteral("0"));
}

TestGroupingOptions TestGroupingOptions::parse(const QString &value)
{
    const QStringList fields = value.split(QLatin1Char('|'));
    TestGroupingOptions o;
    o.athRnd = fields.value(0).trimmed().toInt() != 0;
    o.grp = fields.value(1).trimmed().toInt() != 0;
    return o;
}

std::optional<TestGroupingOptions> readTestGroupingOptions(DataAccess &da, QString *error)
{
    const SettingsRows::Lookup row = SettingsRows(da).getOrCreate(kPeOptionsRow, TestGroupingOptions{}.value());
    if (!row.ok()) {
        failWith(error, QStringLiteral("读取体考分组设置：") + da.lastError().text());
        return std::nullopt;
    }
    return TestGroupingOptions::parse(row.row.vval);
}

bool writeTestGroupingOptions(DataAccess &da, const TestGroupingOptions &options)
{
    return SettingsRows(da).write(kPeOptionsRow, options.value());
}

QList<int> testPartHeatSizes(int candidates, int heatCount)
{
    if (heatCount <= 0)
        return {};
    if (heatCount < 2)
        return {candidates};
    const int each = (candidates + heatCount - 1) / heatCount;
    const int rest = candidates - (heatCount - 2) * each;
    if (rest < 0)
        return {};
    QList<int> sizes(heatCount - 2, each);
    sizes << (rest + 1) / 2 << rest / 2;
    return sizes;
}

QList<int> teamOrderHeatSizes(int candidates, int heatCount)
{
    if (heatCount <= 0)
        return {};
    const int each = (candidates + heatCount - 1) / heatCount;
    QList<int> sizes;
    for (int left = candidates, h = 0; h < heatCount; ++h, left -= each)
        sizes << std::clamp(left, 0, each);
    return sizes;
}

QString PeGroupingOutcome::boxText() const
{
    const QStringList all = refused + failed;
    if (all.isEmpty())
        return QString();
    return QStringLiteral("以下项目未能分组：\r\n\r\n") + all.join(QStringLiteral("\r\n"));
}

std::optional<QList<RoundKey>> testPartRounds(DataAccess &da, QString *error)
{
    const std::optional<QList<PeTestEvent>> events = peTestEvents(da, error);
    if (!events)
        return std::nullopt;
    return pePartRounds(*events);
}

TypedGuard peGroupingGuard(DataAccess &da, const QList<RoundKey> &rounds)
{
    TypedReach reach;
    for (const RoundKey &round : rounds)
        reach.round(round);
    return TypedGuard(da, reach, TypedStep{.what = QStringLiteral("体考分组"), .rule = TypedRule::Refuse});
}

bool mayGroupTestParts(DataAccess &da, QString *error)
{
    const std::optional<QList<RoundKey>> parts = testPartRounds(da, error);
    return parts && peGroupingGuard(da, *parts).goesAhead(error);
}

namespace {

// Runs work in the guard's batch over rounds: a guard that refuses or is declined leaves the
// outcome empty (its box was the answer); one that cannot read the meet or finds it changed
// names why, and nothing of work stays.
PeGroupingOutcome peGuardedRun(DataAccess &da, const QList<RoundKey> &rounds, const std::function<void(PeGroupingOutcome &)> &work)
{
    PeGroupingOutcome out;
    TypedGuard guard = peGroupingGuard(da, rounds);
    QString why;
    if (!guard.goesAhead(&why)) {
        if (!why.isEmpty())
            out.failed << why;
        return out;
    }
    if (!guard.runBatch([&] { work(out); return true; }, &why)) {
        out = PeGroupingOutcome{};
        out.failed << why;
    }
    return out;
}

} // namespace

PeGroupingOutcome GroupTestParts(DataAccess &da, bool randomOrder, QRandomGenerator &random)
{
    QString why;
    const std::optional<QList<PeTestEvent>> events = peTestEvents(da, &why);
    if (!events) {
        PeGroupingOutcome out;
        out.failed << why;
        return out;
    }
    return peGuardedRun(da, pePartRounds(*events), [&](PeGroupingOutcome &out) {
        for (const PeTestEvent &t : *events) {
            const int g = t.gID;
            const int E = t.eventID;
            // Every part counts as not grouped until its test event gives it its heats. The mark
            // stays in memory: a part whose writing fails keeps the heats (and the mark) it had.
            QList<PePart> pending = t.parts;
            if (pending.isEmpty())
                continue;
            std::optional<QList<qint64>> candidates =
                peIds(da, QStringLiteral("SELECT athID FROM tb_Sign WHERE gID = :g AND eventID = :e ORDER BY athID"),
                      {{QStringLiteral("g"), g}, {QStringLiteral("e"), E}});
            if (!candidates) {
                const QString readError = da.lastError().text();
                for (const PePart &p : std::as_const(pending))
                    out.failed << pePartCaption(da, p.round, E) + QStringLiteral("：") + readError;
                continue;
            }
            // One random order for every part of the test.
            if (randomOrder)
                for (qsizetype i = candidates->size() - 1; i > 0; --i)
                    candidates->swapItemsAt(i, random.bounded(int(i + 1)));
            const int n = int(candidates->size());
            while (!pending.isEmpty()) {
                // The parts of one heat count get their heats together.
                const int K = pending.first().gN;
                const QList<int> sizes = testPartHeatSizes(n, K);
                for (qsizetype i = 0; i < pending.size();) {
                    const PePart p = pending.at(i);
                    if (p.gN != K) {
                        ++i;
                        continue;
                    }
                    pending.removeAt(i);
                    peWriteRound(out, da, p.round, *candidates, sizes, true, pePartCaption(da, p.round, E), K);
                }
            }
        }
    });
}

PeGroupingOutcome GroupInTeamOrder(DataAccess &da, const QList<TeamOrderRound> &rounds)
{
    QList<RoundKey> keys;
    for (const TeamOrderRound &t : rounds)
        keys << t.round;
    return peGuardedRun(da, keys, [&](PeGroupingOutcome &out) {
        for (const TeamOrderRound &t : rounds) {
            const QString caption = t.caption.trimmed().remove(QStringLiteral("√")).trimmed();
            auto round = da.OpenRs(QStringLiteral("SELECT gN FROM tb_ER WHERE gID = :g AND eventID = :e AND roundID = :r"), {}, {},
                                   peRoundBinds(t.round));
            if (!round || round->Eof()) {
                out.failed << caption + QStringLiteral("：") + (round ? QStringLiteral("没有这个赛次") : da.lastError().text());
                continue;
            }
            const int K = round->value(0).toInt();
            // A sub-event round takes the entries of its combined event.
            const std::optional<QList<qint64>> candidates =
                peIds(da,
                      QStringLiteral("SELECT S.athID FROM tb_Ath AS A INNER JOIN tb_Sign AS S ON A.athID = S.athID"
                                     " WHERE S.gID = :g AND S.eventID = :e AND A.athID <cmp> 0 ORDER BY A.tID, S.athID"),
                      {{QStringLiteral("g"), t.round.gID}, {QStringLiteral("e"), entryEventID(t.round)}},
                      t.teamEvent ? QStringLiteral("<") : QStringLiteral(">"));
            if (!candidates) {
                out.failed << caption + QStringLiteral("：") + da.lastError().text();
                continue;
            }
            peWriteRound(out, da, t.round, *candidates, teamOrderHeatSizes(int(candidates->size()), K), false, caption, K);
        }
    });
}
