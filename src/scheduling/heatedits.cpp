#include "scheduling/heatedits.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "meetdb/typedguard.h"

#include <QVariantMap>
#include <algorithm>
#include <functional>

static const QString kEditRoundWhere = QStringLiteral("gID = :g AND eventID = :e AND roundID = :r");

static QVariantMap heatEditBinds(const RoundKey &round, QVariantMap more = {})
{
    more.insert(QStringLiteral("g"), round.gID);
    more.insert(QStringLiteral("e"), round.eventID);
    more.insert(QStringLiteral("r"), round.roundID);
    return more;
}

static bool heatEditFailed(SqlBatch &batch, QString *error, const QString &what)
{
    if (batch.finish())
        return true;
    return failWith(error, what + QStringLiteral("失败！") + batch.error().text());
}

// An edit's statements in one batch behind its guard, which reads the rows it touches again
// first: it stands whole or leaves the round as it was.
static bool heatEditGuarded(TypedGuard &guard, QString *error, const QString &what, const std::function<void()> &statements)
{
    QString why;
    const auto run = [&] {
        statements();
        return true;
    };
    if (guard.runBatch(run, &why))
        return true;
    return failWith(error, what + QStringLiteral("失败！") + why);
}

static void placeEntrant(DataAccess &da, const RoundKey &round, qint64 athID, HeatPlace place)
{
    da.ExecSql(QStringLiteral("UPDATE tb_Result SET sgID = :s, LO = :p WHERE ") + kEditRoundWhere
                   + QStringLiteral(" AND athID = :a"),
               {}, {},
               heatEditBinds(round, {{QStringLiteral("s"), place.heat},
                                     {QStringLiteral("p"), place.position},
                                     {QStringLiteral("a"), athID}}));
}

bool storeHeatSwap(DataAccess &da, const RoundKey &round, qint64 ath1, HeatPlace place1, qint64 ath2,
                   HeatPlace place2, QString *error)
{
    // A result stays in the heat and lane it was typed in, and a finished heat keeps its start
    // list: the swap is refused naming them.
    TypedReach reach;
    reach.joins(round, place1.heat).joins(round, place2.heat);
    for (const qint64 athID : {ath1, ath2})
        if (athID != 0)
            reach.row(round, athID);
    TypedGuard guard(da, reach, TypedStep{QStringLiteral("调整分组"), TypedRule::Refuse});
    if (!guard.goesAhead(error))
        return false;
    return heatEditGuarded(guard, error, QStringLiteral("调整分组"), [&] {
        if (ath1 != 0)
            placeEntrant(da, round, ath1, place2);
        if (ath2 != 0)
            placeEntrant(da, round, ath2, place1);
    });
}

bool moveRoundHeat(DataAccess &da, const RoundKey &round, int from, int to, QString *error)
{
    if (from == to || from < 1 || to < 1 || from >= 100 || to >= 100)
        return true;
    // The heats' rows in tb_SG (state, wind, times) keep their numbers: no heat in between may
    // have run, or they would describe other athletes.
    TypedReach reach;
    for (int k = std::min(from, to); k <= std::max(from, to); ++k)
        reach.heat(round, k).joins(round, k);
    TypedStep step{QStringLiteral("移动小组"), TypedRule::Refuse};
    step.refusal = [](const TypedTouch &) { return QStringLiteral("所涉及的小组已有成绩或已结束，不能移动！"); };
    TypedGuard guard(da, reach, step);
    if (!guard.goesAhead(error))
        return false;
    const auto moveRows = [&](int oldHeat, int newHeat) {
        da.ExecSql(QStringLiteral("UPDATE tb_Result SET sgID = :n WHERE ") + kEditRoundWhere + QStringLiteral(" AND sgID = :o"),
                   {}, {}, heatEditBinds(round, {{QStringLiteral("n"), newHeat}, {QStringLiteral("o"), oldHeat}}));
    };
    return heatEditGuarded(guard, error, QStringLiteral("移动小组"), [&] {
        // 1.–2. The temporary heat holds the moving heat's rows.
        da.ExecSql(QStringLiteral("INSERT INTO tb_SG (gID, eventID, roundID, sgID) VALUES (:g, :e, :r, :s)"), {}, {},
                   heatEditBinds(round, {{QStringLiteral("s"), kTemporaryHeat}}));
        moveRows(from, kTemporaryHeat);
        // 3. The heats between close the gap.
        if (to < from)
            for (int k = from - 1; k >= to; --k)
                moveRows(k, k + 1);
        else
            for (int k = from + 1; k <= to; ++k)
                moveRows(k, k - 1);
        // 4.
        moveRows(kTemporaryHeat, to);
        da.ExecSql(QStringLiteral("DELETE FROM tb_SG WHERE ") + kEditRoundWhere + QStringLiteral(" AND sgID = :s"), {}, {},
                   heatEditBinds(round, {{QStringLiteral("s"), kTemporaryHeat}}));
    });
}

bool addRoundHeat(DataAccess &da, const RoundKey &round, int heat, QString *error)
{
    if (heat < 1 || heat >= 100)
        return failWith(error, QStringLiteral("小组数不能超过99！"));
    SqlBatch batch(da);
    da.ExecSql(QStringLiteral("INSERT INTO tb_SG (gID, eventID, roundID, sgID) SELECT :g, :e, :r, :s"
                              " WHERE NOT EXISTS (SELECT 1 FROM tb_SG WHERE ")
                   + kEditRoundWhere + QStringLiteral(" AND sgID = :s)"),
               {}, {}, heatEditBinds(round, {{QStringLiteral("s"), heat}}));
    return heatEditFailed(batch, error, QStringLiteral("增加小组"));
}
