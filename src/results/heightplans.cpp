/*
 * Converts a heat's plan between its stored text and a row of kHeightCount cells, and carries
 * plans between the database and the window. Reading runs through splitHeightPlan, which
 * normalises each piece with heightText; heightPlan joins cells back into the text to store.
 * storeHeightPlansGuarded picks out the plans that really differ, collects the athletes with
 * attempts under them, lets a TypedGuard decide and only on a go-ahead calls storeHeightPlans,
 * which checks the form of keys and plans but knows nothing of attempts. heightPlanLocked uses the
 * same step as the guarded store, so both refuse in the same words.
 */
#include "results/heightplans.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "results/roundstandings.h"
#include "setup/subevents.h"

#include <QRegularExpression>

QString HeightPlanRow::key() const
{
    // heightPlanKey and storeHeightPlans split this text at "|" and rely on four parts in this
    // order, so the format can change only together with both.
    return QStringLiteral("%1|%2|%3|%4").arg(round.gID).arg(round.eventID).arg(round.roundID).arg(sgID);
}

QString HeightPlanRow::heatCaption() const
{
    return sgID == 100 ? QStringLiteral("综合") : QString::number(sgID) + QStringLiteral("组");
}

bool isHeightText(const QString &text)
{
    // The anchors leave no room for further digits: "1.85" passes, "1.8" and "11.85" do not.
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
    // The limits follow from rounding to two decimals: a value under 0.005 would print as "0.00"
    // and one above 9.995 as "10.00", which no longer fits one digit before the point. 9.994 still
    // gives "9.99".
    if (!ok || value < 0.005 || value >= 9.995)
        return {};
    return QString::number(value, 'f', 2);
}

QString typedHeight(const QString &typed)
{
    QString text = typed;
    // A blank inside the text counts like one at its end: "1. 5" becomes "1.05". The result is not
    // checked here; isHeightText does that.
    text.replace(QLatin1Char(' '), QLatin1Char('0'));
    return text;
}

int compareHeights(const QString &a, const QString &b)
{
    // A text that is no number converts to 0, so an empty cell compares as lower than a height of
    // 0.01 or more. "1.5" and "1.50" are level, while "1.50" against "1.51" gives -1.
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
        // From "1.5||abc|1.60" this keeps "1.50" and "1.60" as the first two cells. Heights beyond
        // the thirtieth are left out.
        if (!height.isEmpty() && heights.size() < kHeightCount)
            heights << height;
    }
    // Padding gives exactly kHeightCount cells even for an empty plan; deleteHeight and
    // insertHeight keep that number.
    while (heights.size() < kHeightCount)
        heights << QString();
    return heights;
}

QString heightPlan(const QStringList &heights)
{
    QStringList plan;
    for (const QString &h : heights) {
        // Stops at the gap instead of skipping it: "1.50", "", "1.60" gives "1.50". An empty first
        // cell gives an empty text, which storeHeightPlans accepts as no plan.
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
    // The empty cell added at the end makes up for the one removed, so the row keeps its length.
    heights << QString();
}

void insertHeight(QStringList &heights, int index)
{
    if (index < 0 || index >= heights.size())
        return;
    // The row is one cell too long until the last is removed. At the last index the old last
    // height moves out and is dropped, leaving the new empty cell in its place.
    heights.insert(index, QString());
    heights.removeLast();
}

std::optional<QList<HeightPlanRow>> loadHeightPlans(DataAccess &da, QString *error)
{
    // The columns are read by position below, so the order of the SELECT list matters. The inner
    // joins leave out heats whose group or event row is missing, and round 9 is the combined
    // total, which has no bar of its own to plan.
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
        // The round trip through QString::number catches what toInt alone lets by: "abc" converts
        // to 0 and "007" to 7, and neither prints back as itself.
        for (const QString &part : key)
            ok = ok && !part.isEmpty() && part.toInt() >= 0 && QString::number(part.toInt()) == part;
        if (!ok)
            return failWith(error, QStringLiteral("升高计划的小组不明：") + p.key);
        // An empty plan has to bypass the split, which would yield one empty piece and fail the
        // check. For the same reason "1.50||1.60" is refused for its empty middle piece.
        if (!p.plan.isEmpty())
            for (const QString &h : p.plan.split(QLatin1Char('|')))
                if (!isHeightText(h))
                    return failWith(error, QStringLiteral("升高计划中有无效高度：") + h);
    }
    if (plans.isEmpty())
        return true;
    SqlBatch batch(da);
    for (const StoredHeightPlan &p : plans) {
        // The four parts can be indexed and converted unchecked because the loop above has already
        // refused any other key.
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
    // The loop breaks at the first failed update, and the batch then reports that failure with its
    // error.
    if (!batch.finish())
        return failWith(error, batch.error().text());
    return true;
}

namespace {

// A key the window makes: four whole numbers.
std::optional<std::pair<RoundKey, int>> heightPlanKey(const QString &key)
{
    const QStringList parts = key.split(QLatin1Char('|'));
    if (parts.size() != 4)
        return std::nullopt;
    QList<int> n;
    for (const QString &part : parts) {
        bool ok = false;
        const int v = part.toInt(&ok);
        // A number too large for int fails through ok; a sign, a blank or a leading zero fails
        // because the value does not print back as the same text.
        if (!ok || v < 0 || QString::number(v) != part)
            return std::nullopt;
        n << v;
    }
    return std::pair{RoundKey{n[0], n[1], n[2]}, n[3]};
}

// The rows of a heat holding attempts: a detail whose marks per height follow a "$".
const QString kPlanAttempts = QStringLiteral("INSTR(SUBSTR(IFNULL(Aff, ''), 2), '$') > 0");

// The reach of the heats' plans: their rows with attempts.
std::optional<TypedReach> heightPlanReach(DataAccess &da, const QList<std::pair<RoundKey, int>> &heats, QString *error)
{
    TypedReach reach;
    for (const auto &[round, sgID] : heats) {
        // The SUBSTR in kPlanAttempts starts at the second character, so a "$" standing first in
        // Aff does not count as attempts, and the IFNULL makes a missing detail count as none.
        const std::optional<QStringList> ids =
            queryTexts(da,
                       QStringLiteral("SELECT athID FROM tb_Result WHERE gID = :g AND eventID = :e AND roundID = :r AND sgID = :s AND ")
                           + kPlanAttempts,
                       SqlBinds{{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID},
                                {QStringLiteral("r"), round.roundID}, {QStringLiteral("s"), sgID}});
        if (!ids) {
            failWith(error, QStringLiteral("读取试跳成绩失败：") + da.lastError().text());
            return std::nullopt;
        }
        for (const QString &id : *ids)
            reach.row(round, id.toLongLong());
    }
    return reach;
}

// What the guard is told about a plan change: finished heats are refused, others are put to the
// operator. The texts are built from the touch only when needed.
TypedStep heightPlanStep()
{
    TypedStep step;
    step.what = QStringLiteral("修改升高计划");
    step.rule = TypedRule::RefuseFinished;
    step.refusal = [](const TypedTouch &) {
        return QStringLiteral("以下运动员的试跳成绩是按现在的升高计划记录的，其小组已完成，不能修改该组的升高计划：");
    };
    step.refusalWhy = QStringLiteral("如确需修改，请先在【成绩录入】中将该组退回【未完成】。");
    step.lead = [](const TypedTouch &touch) {
        return QStringLiteral("以下 %1 名运动员已录入试跳成绩，修改升高计划后，其各次试跳将对应新的高度，该组须重新【排名】：")
            .arg(touch.rows.size());
    };
    return step;
}

} // namespace

std::optional<QString> heightPlanLocked(DataAccess &da, const QString &key, QString *error)
{
    const auto heat = heightPlanKey(key);
    // Empty text means the plan may change. A malformed key and the all-heats view (sgID 100) end
    // here without a query.
    if (!heat || heat->second >= 100)
        return QString();
    const std::optional<TypedReach> reach = heightPlanReach(da, {*heat}, error);
    // A failed reach skips the second read and keeps the error it has already set, so one test
    // covers both failures.
    const std::optional<TypedTouch> touch = reach ? readTypedTouch(da, *reach, error) : std::nullopt;
    if (!touch)
        return std::nullopt;
    if (!touch->anyFinished())
        return QString();
    return typedTouchRefusal(*touch, heightPlanStep());
}

HeightPlansStore storeHeightPlansGuarded(DataAccess &da, const QList<StoredHeightPlan> &plans, QString *error)
{
    HeightPlansStore out;
    const auto failed = [&](const QString &why) {
        failWith(error, why);
        out.outcome = HeightPlansOutcome::Failed;
        return out;
    };
    // The plans that change what a heat ranks by: as the window would show the stored one.
    QList<std::pair<RoundKey, int>> changed;
    for (const StoredHeightPlan &p : plans) {
        // Malformed keys are passed over only for the guard; they remain in plans, where
        // storeHeightPlans refuses them. Plans of heat 100 are stored without being guarded.
        const auto heat = heightPlanKey(p.key);
        if (!heat || heat->second >= 100)
            continue;
        const std::optional<QStringList> stored =
            queryTexts(da, QStringLiteral("SELECT IFNULL(WH, '') FROM tb_SG WHERE gID = :g AND eventID = :e AND roundID = :r AND sgID = :s"),
                       SqlBinds{{QStringLiteral("g"), heat->first.gID}, {QStringLiteral("e"), heat->first.eventID},
                                {QStringLiteral("r"), heat->first.roundID}, {QStringLiteral("s"), heat->second}});
        if (!stored)
            return failed(QStringLiteral("读取升高计划失败：") + da.lastError().text());
        // The stored text is normalised before comparing, so a stored "1.5|1.55" equals a plan of
        // "1.50|1.55" and nobody is asked about a mere difference in writing. A heat without a
        // stored row is not counted as changed.
        if (!stored->isEmpty() && heightPlan(splitHeightPlan(stored->first())) != p.plan)
            changed << *heat;
    }
    QString why;
    const std::optional<TypedReach> reach = heightPlanReach(da, changed, &why);
    if (!reach)
        return failed(why);
    // The heats whose plan changes under attempts are ranked afresh with it.
    TypedStep step = heightPlanStep();
    step.changeStandings = [&da](const StandingsChange &change, QString *why) { return changeStandings(da, change, why); };
    TypedGuard guard(da, *reach, step);
    switch (guard.decide()) {
    case TypedVerdict::Go: break;
    case TypedVerdict::Failed: return failed(guard.error());
    case TypedVerdict::Declined:
    case TypedVerdict::Refused:
        out.outcome = guard.decide() == TypedVerdict::Declined ? HeightPlansOutcome::Declined : HeightPlansOutcome::Refused;
        // These keys come from the heats the guard found touched, so plans without attempts under
        // them are not listed, although they were not stored either.
        for (const TypedHeat &h : guard.touch().heats)
            out.guarded << QStringLiteral("%1|%2|%3|%4").arg(h.round.gID).arg(h.round.eventID).arg(h.round.roundID).arg(h.sgID);
        return out;
    }
    // All plans are handed over, not only the changed ones. The guard runs the store itself, so
    // that the renewed standings belong to the same operation.
    if (!guard.runBatch([&] { return storeHeightPlans(da, plans, &why); }, &why))
        return failed(why);
    return out;
}

QString cloudPlanScript()
{
    return QStringLiteral("s/ReNewCloudHi.asp");
}

QString cloudPlanBody(const QString &key, const QString &plan)
{
    // Keys and plans consist of digits, points and "|", so the arrow marks the boundary
    // unambiguously: "1|2|3|4↑1.50|1.55".
    return key + QStringLiteral("↑") + plan;
}
