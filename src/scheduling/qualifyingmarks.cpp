/*
 * Reads the field events that have a round 0, turns typed text into the form kept, and writes the
 * marks back. An edited mark passes through typedMark into a StoredMark, whose single key carries
 * both group and event. storeChange works out which rounds the new marks touch before anything is
 * written, and leaves the writing to a callback that runs store later.
 */
#include "scheduling/qualifyingmarks.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "meetdb/rules/resultmask.h"

namespace QualifyingMarks {

std::optional<QList<QualifyingMark>> load(DataAccess &da)
{
    // The inner join on tb_ER drops events without a stored round 0. The loop below reads columns
    // by position, so the select list and the indexes 0 to 7 must change together.
    auto rs = da.OpenRs(QStringLiteral("SELECT G.gName, X.sex, X.event, X.remark, E.RQ, E.gID, E.eventID, X.RF"
                                       " FROM ((tb_Group AS G INNER JOIN tb_Event AS E ON G.gID = E.gID)"
                                       " INNER JOIN vw_XM AS X ON X.gID = E.gID AND X.eventID = E.eventID)"
                                       " INNER JOIN tb_ER AS R ON R.gID = E.gID AND R.eventID = E.eventID"
                                       " WHERE X.TF = :kind AND R.roundID = :round"
                                       " ORDER BY E.gID, E.eventID"),
                        {}, {}, {{QStringLiteral("kind"), QStringLiteral("田赛")}, {QStringLiteral("round"), 0}});
    if (!rs)
        return std::nullopt;
    QList<QualifyingMark> marks;
    for (; !rs->Eof(); rs->MoveNext()) {
        QualifyingMark mark;
        mark.gName = rs->text(0);
        mark.sex = rs->text(1);
        mark.event = rs->text(2);
        mark.remark = rs->text(3);
        mark.RQ = rs->text(4);
        mark.gID = rs->value(5).toInt();
        mark.eventID = rs->value(6).toInt();
        mark.RF = rs->text(7);
        marks << mark;
    }
    return marks;
}

QString eventCaption(const QString &event, const QString &remark)
{
    if (remark.trimmed().isEmpty())
        return event;
    return event + QLatin1Char('(') + remark + QLatin1Char(')');
}

QString typedMark(const QString &mask, const QString &typed)
{
    if (mask.isEmpty())
        return typed.trimmed();
    return ResultMask(mask).normalise(typed);
}

bool store(DataAccess &da, const QList<StoredMark> &marks, QString *error)
{
    if (marks.isEmpty())
        return true;
    SqlBatch batch(da);
    for (const StoredMark &mark : marks) {
        // The key splits back by 10000: 30012 is group 3, event 12. This holds only while event
        // ids stay below 10000. The first failing update ends the loop, and batch.finish() then
        // decides the result.
        if (!da.ExecSql(QStringLiteral("UPDATE tb_Event SET RQ = :rq WHERE gID = :gID AND eventID = :eventID"), {}, {},
                        {{QStringLiteral("rq"), mark.RQ},
                         {QStringLiteral("gID"), mark.key / 10000},
                         {QStringLiteral("eventID"), mark.key % 10000}}))
            break;
    }
    if (!batch.finish())
        return failWith(error, batch.error().text());
    return true;
}

StandingsChange storeChange(DataAccess &da, const QList<StoredMark> &marks)
{
    StandingsChange change;
    change.action = QStringLiteral("修改及格标准");
    change.kind = StandingsChange::Kind::Scoring;
    for (const StoredMark &mark : marks) {
        const SqlBinds key{{QStringLiteral("g"), mark.key / 10000}, {QStringLiteral("e"), mark.key % 10000}, {QStringLiteral("rq"), mark.RQ}};
        // Compares with the marks still stored, so it has to run before the store; afterwards no
        // difference would be left to find. IFNULL makes NULL and '' equal, and keeps a NULL mark
        // from dropping out of the comparison. Rounds up to 6 of a changed event are listed, not
        // just round 0.
        const std::optional<QStringList> rounds =
            queryTexts(da, QStringLiteral("SELECT R.roundID FROM tb_ER AS R INNER JOIN tb_Event AS E ON E.gID = R.gID AND E.eventID = R.eventID"
                                          " WHERE R.gID = :g AND R.eventID = :e AND R.roundID <= 6 AND IFNULL(E.RQ, '') <> IFNULL(:rq, '')"),
                       key);
        for (const QString &r : rounds.value_or(QStringList()))
            change.rounds << RoundKey{mark.key / 10000, mark.key % 10000, r.toInt()};
    }
    // The marks are copied into the callback, but da is held by reference and must outlive the
    // change.
    change.change = [&da, marks](bool, QString *error) { return store(da, marks, error); };
    return change;
}

} // namespace QualifyingMarks
