#include "results/heightplans.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "setup/subevents.h"

#include <QRegularExpression>

QString HeightPlanRow::key() const
{
    return QStringLiteral("%1|%2|%3|%4").arg(round.gID).arg(round.eventID).arg(round.roundID).arg(sgID);
}

QString HeightPlanRow::heatCaption() const
{
    return sgID == 100 ? QStringLiteral("综合") : QString::number(sgID) + QStringLiteral("组");
}

bool isHeightText(const QString &text)
{
    static const QRegularExpression height(QStringLiteral("^[0-9]\\.[0-9]{2}$"));
    return height.match(text).hasMatch();
}

QString heightText(const QString &stored)
{
    // Digits with a decimal point at most: a sign or an exponent is no height.
    static const QRegularExpression number(QStringLiteral("^[0-9]*\\.?[0-9]+$"));
    const QString text = stored.trimmed();
    bool ok = number.match(text).hasMatch();
    const double value = ok ? text.toDouble(&ok) : 0;
    if (!ok || value < 0.005 || value >= 9.995)
        return {};
    return QString::number(value, 'f', 2);
}

QString typedHeight(const QString &typed)
{
    QString text = typed;
    text.replace(QLatin1Char(' '), QLatin1Char('0'));
    return text;
}

int compareHeights(const QString &a, const QString &b)
{
    const double x = a.toDouble();
    const double y = b.toDouble();
    // Heights are kept to the centimetre: closer than half of one is level.
    if (x < y - 0.005)
        return -1;
    if (x > y + 0.005)
        return 1;
    return 0;
}

QStringList splitHeightPlan(const QString &WH)
{
    QStringList heights;
    for (const QString &piece : WH.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString height = heightText(piece);
        if (!height.isEmpty() && heights.size() < kHeightCount)
            heights << height;
    }
    while (heights.size() < kHeightCount)
        heights << QString();
    return heights;
}

QString heightPlan(const QStringList &heights)
{
    QStringList plan;
    for (const QString &h : heights) {
        if (h.isEmpty())
            break;
        plan << h;
    }
    return plan.join(QLatin1Char('|'));
}

void deleteHeight(QStringList &heights, int index)
{
    if (index < 0 || index >= heights.size())
        return;
    heights.removeAt(index);
    heights << QString();
}

void insertHeight(QStringList &heights, int index)
{
    if (index < 0 || index >= heights.size())
        return;
    heights.insert(index, QString());
    heights.removeLast();
}

std::optional<QList<HeightPlanRow>> loadHeightPlans(DataAccess &da, QString *error)
{
    auto rs = da.OpenRs(QStringLiteral("SELECT R.gID, R.eventID, R.roundID, G.gName, X.sex, X.event, R.roundName,"
                                       " S.sgID, S.WH"
                                       " FROM tb_ER AS R INNER JOIN tb_Group AS G ON G.gID = R.gID"
                                       " INNER JOIN vw_XM AS X ON X.gID = R.gID AND X.eventID = R.eventID"
                                       " INNER JOIN tb_SG AS S ON S.gID = R.gID AND S.eventID = R.eventID"
                                       " AND S.roundID = R.roundID"
                                       " WHERE X.event LIKE :jump AND R.roundID <> 9"
                                       " ORDER BY R.gID, R.eventID, R.roundID, S.sgID"),
                        {}, {}, {{QStringLiteral("jump"), QStringLiteral("%跳高%")}});
    if (!rs) {
        failWith(error, QStringLiteral("读取升高计划失败！") + da.lastError().text());
        return std::nullopt;
    }
    QList<HeightPlanRow> rows;
    for (; !rs->Eof(); rs->MoveNext()) {
        HeightPlanRow row;
        row.round = RoundKey{rs->value(0).toInt(), rs->value(1).toInt(), rs->value(2).toInt()};
        row.gName = rs->text(3).isEmpty() ? QStringLiteral(" ") : rs->text(3);
        row.sex = rs->text(4).left(1);
        row.caption = row.round.isSubEventRound() ? SubEventName(row.round.eventID, row.round.roundID)
                                                  : rs->text(5) + QStringLiteral("  ") + rs->text(6);
        row.sgID = rs->value(7).toInt();
        row.heights = splitHeightPlan(rs->text(8));
        rows << row;
    }
    return rows;
}

bool storeHeightPlans(DataAccess &da, const QList<StoredHeightPlan> &plans, QString *error)
{
    // Only what the window makes goes in: four whole numbers, and heights without a gap.
    for (const StoredHeightPlan &p : plans) {
        const QStringList key = p.key.split(QLatin1Char('|'));
        bool ok = key.size() == 4;
        for (const QString &part : key)
            ok = ok && !part.isEmpty() && part.toInt() >= 0 && QString::number(part.toInt()) == part;
        if (!ok)
            return failWith(error, QStringLiteral("升高计划的小组不明：") + p.key);
        if (!p.plan.isEmpty())
            for (const QString &h : p.plan.split(QLatin1Char('|')))
                if (!isHeightText(h))
                    return failWith(error, QStringLiteral("升高计划中有无效高度：") + h);
    }
    if (plans.isEmpty())
        return true;
    SqlBatch batch(da);
    for (const StoredHeightPlan &p : plans) {
        const QStringList key = p.key.split(QLatin1Char('|'));
        if (!da.ExecSql(QStringLiteral("UPDATE tb_SG SET WH = :wh WHERE gID = :g AND eventID = :e AND roundID = :r"
                                       " AND sgID = :s"),
                        {}, {},
                        {{QStringLiteral("wh"), p.plan},
                         {QStringLiteral("g"), key[0].toInt()},
                         {QStringLiteral("e"), key[1].toInt()},
                         {QStringLiteral("r"), key[2].toInt()},
                         {QStringLiteral("s"), key[3].toInt()}}))
            break;
    }
    if (!batch.finish())
        return failWith(error, batch.error().text());
    return true;
}

QString cloudPlanScript()
{
    return QStringLiteral("s/ReNewCloudHi.asp");
}

QString cloudPlanBody(const QString &key, const QString &plan)
{
    return key + QStringLiteral("↑") + plan;
}
