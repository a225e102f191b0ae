#include "scheduling/heatedits.h"
#include "core/dataaccess.h"
#include "core/failwith.h"

#include <QVariantMap>
#include <algorithm>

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
    SqlBatch batch(da);
    if (ath1 != 0)
        placeEntrant(da, round, ath1, place2);
    if (ath2 != 0)
        placeEntrant(da, round, ath2, place1);
    return heatEditFailed(batch, error, QStringLiteral("调整分组"));
}

QString heatMoveRefusal(DataAccess &da, const RoundKey &round, int from, int to)
{
    const QVariantMap binds = heatEditBinds(round, {{QStringLiteral("lo"), std::min(from, to)},
                                                   {QStringLiteral("hi"), std::max(from, to)}});
    const auto finished = queryNumber(da, QStringLiteral("SELECT COUNT(*) FROM tb_SG WHERE ") + kEditRoundWhere
                                              + QStringLiteral(" AND sgID BETWEEN :lo AND :hi AND state = 'CJ'"),
                                      binds);
    const auto results = queryNumber(da, QStringLiteral("SELECT COUNT(*) FROM tb_Result WHERE ") + kEditRoundWhere
                                             + QStringLiteral(" AND sgID BETWEEN :lo AND :hi"
                                                              " AND COALESCE(result, '') <> ''"),
                                     binds);
    if (!finished || !results)
        return QStringLiteral("读取小组状态失败！") + da.lastError().text();
    if (*finished > 0 || *results > 0)
        return QStringLiteral("所涉及的小组已有成绩或已结束，不能移动！");
    return {};
}

bool moveRoundHeat(DataAccess &da, const RoundKey &round, int from, int to, QString *error)
{
    if (from == to || from < 1 || to < 1 || from >= 100 || to >= 100)
        return true;
    const QString refusal = heatMoveRefusal(da, round, from, to);
    if (!refusal.isEmpty())
        return failWith(error, refusal);
    const auto moveRows = [&](int oldHeat, int newHeat) {
        da.ExecSql(QStringLiteral("UPDATE tb_Result SET sgID = :n WHERE ") + kEditRoundWhere + QStringLiteral(" AND sgID = :o"),
                   {}, {}, heatEditBinds(round, {{QStringLiteral("n"), newHeat}, {QStringLiteral("o"), oldHeat}}));
    };
    SqlBatch batch(da);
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
    return heatEditFailed(batch, error, QStringLiteral("移动小组"));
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
