/*
 * Rebuilds tb_recordTJ, the list of results that broke records, in two steps inside one
 * transaction. BuildRecordStats first inserts a row for each result marked with a record code and
 * resets the running records in tb_recordlist. Then recordStatsWalk goes through those rows in
 * time order and adds a row for each record of a lower reID that the same result also beat.
 * Running records live in memory during the walk and are written back at its end. Any failure
 * rolls everything back, is logged and is returned as text.
 */
#include "meetdb/recordstats.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "meetdb/rules/resultmask.h"

#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QSet>

namespace {

Q_LOGGING_CATEGORY(lcRecordStats, "meet.recordstats")

// A marked result as step two wrote it.
struct RecordStatsMark {
    // The category whose code the result was marked with; the walk looks only at categories with a
    // lower reID.
    int reID = 0;
    qint64 athID = 0;
    int gID = 0;
    int eventID = 0;
    int roundID = 0;
    int sgID = 0;
    QString result;
};

// The running record of one category in one event.
struct RecordStatsRunning {
    int reID = 0;
    // The value a result must beat now. It starts as the standing record and changes only where
    // moves is set.
    QString tmpJL;
    bool moves = false;   // jsRef = 1
    // Limits the write-back at the end to records that really changed.
    bool moved = false;
};

struct RecordStatsEvent {
    ResultMask mask{QString()};
    ResultMask::Better better = ResultMask::Better::Smaller;
};

QString recordStatsFailure(DataAccess &da, const QString &what)
{
    // Must be called straight after the failure, before another statement or a rollback can
    // replace the last error.
    return what + QStringLiteral(": ") + da.lastError().text();
}

bool recordStatsWalk(DataAccess &da, QString *error)
{
    // Time order across categories: a result set earlier is judged against the running
    // record as it stood then, whatever category it was marked with.
    auto marks = da.OpenRs(QStringLiteral(
        "SELECT reID, athID, gID, eventID, roundID, sgID, result FROM tb_recordTJ"
        " ORDER BY eventID, gctID, pos DESC, reID"));
    // Categories with an empty record are left out, as there is nothing to beat. The order by reID
    // is what lets the inner loop of the walk stop early.
    auto standing = da.OpenRs(QStringLiteral(
        "SELECT L.reID, L.evID, L.tmp_JL, IFNULL(C.jsRef, 0) AS jsRef FROM tb_recordlist L"
        " INNER JOIN tb_record C ON C.reID = L.reID"
        " WHERE IFNULL(L.tmp_JL, '') <> '' ORDER BY L.evID, L.reID"));
    auto breakable = da.OpenRs(QStringLiteral("SELECT gID, reID FROM tb_GR"));
    auto events = da.OpenRs(QStringLiteral("SELECT evID, TF, RF, IFNULL(bm, 0) AS bm FROM tb_evID"));
    if (!marks || !standing || !breakable || !events)
        return failWith(error, recordStatsFailure(da, QStringLiteral("读取纪录数据")));

    QHash<int, QList<RecordStatsRunning>> running;   // by evID, in reID order
    for (; !standing->Eof(); standing->MoveNext())
        running[standing->value("evID").toInt()].append(
            {standing->value("reID").toInt(), standing->text("tmp_JL"), standing->value("jsRef").toInt() == 1});
    // Pairs of gID and reID: a group can break only the records listed for it in tb_GR.
    QSet<QPair<int, int>> mayBreak;
    for (; !breakable->Eof(); breakable->MoveNext())
        mayBreak.insert({breakable->value("gID").toInt(), breakable->value("reID").toInt()});
    QHash<int, RecordStatsEvent> kinds;
    for (; !events->Eof(); events->MoveNext())
        kinds.insert(events->value("evID").toInt(),
                     {ResultMask(events->text("RF")),
                      ResultMask::direction(events->text("TF"), events->value("bm").toInt() == 1)});

    // All marks are read before the first insert, because the walk writes into the table they come
    // from; the added rows must not be walked themselves.
    QList<RecordStatsMark> walk;
    for (; !marks->Eof(); marks->MoveNext())
        walk.append({marks->value("reID").toInt(), marks->value("athID").toLongLong(), marks->value("gID").toInt(),
                     marks->value("eventID").toInt(), marks->value("roundID").toInt(), marks->value("sgID").toInt(),
                     marks->text("result")});

    // Within one gctID the higher pos comes first, so the row with pos 1 is judged last, after the
    // others have had their chance to move the record.
    for (const RecordStatsMark &r : walk) {
        // The last three digits of eventID are the event: 2015 and 1015 both belong to evID 15 and
        // share its running records.
        const int evID = r.eventID % 1000;
        const auto kind = kinds.constFind(evID);
        if (kind == kinds.constEnd())
            continue;
        // Taken by reference, so a record moved here is what the next marks are compared with.
        for (RecordStatsRunning &l : running[evID]) {
            // The list ascends by reID, so nothing after this point can be lower. A mark of
            // category 3 is tried against 1 and 2; its own row is there from the first step.
            if (l.reID >= r.reID)
                break;
            if (!mayBreak.contains({r.gID, l.reID}))
                continue;
            // Only a negative value is a break; an equal result is not. Where smaller is better,
            // 11.20 beats a running 11.35, while 11.35 does not.
            if (kind->mask.compare(r.result, l.tmpJL, kind->better) >= 0)
                continue;
            // The row keeps the value that was beaten, so it has to be written before the running
            // record moves.
            if (!da.ExecSql(QStringLiteral(
                    "INSERT INTO tb_recordTJ (reID, athID, gID, eventID, roundID, sgID, result, tmp_JL, gctID, pos)"
                    " VALUES (:re, :ath, :g, :e, :r, :sg, :result, :beaten, 0, 0)"),
                    {}, {},
                    {{QStringLiteral("re"), l.reID}, {QStringLiteral("ath"), r.athID}, {QStringLiteral("g"), r.gID},
                     {QStringLiteral("e"), r.eventID}, {QStringLiteral("r"), r.roundID},
                     {QStringLiteral("sg"), r.sgID}, {QStringLiteral("result"), r.result},
                     {QStringLiteral("beaten"), l.tmpJL}}))
                return failWith(error, recordStatsFailure(da, QStringLiteral("写入破纪录统计")));
            // Only a break moves the running record: a worse result never becomes the mark
            // that later results must beat.
            if (l.moves) {
                // With 11.35 standing and results of 11.20 and then 11.25, a moving record counts
                // only the first. A record that does not move counts both, each against 11.35.
                l.tmpJL = r.result;
                l.moved = true;
            }
        }
    }

    for (auto it = running.cbegin(); it != running.cend(); ++it) {
        for (const RecordStatsRunning &l : it.value()) {
            if (l.moved
                && !da.ExecSql(QStringLiteral("UPDATE tb_recordlist SET tmp_JL = :v WHERE reID = :re AND evID = :ev"),
                               {}, {},
                               {{QStringLiteral("v"), l.tmpJL}, {QStringLiteral("re"), l.reID},
                                {QStringLiteral("ev"), it.key()}}))
                return failWith(error, recordStatsFailure(da, QStringLiteral("更新临时纪录")));
        }
    }
    return true;
}

} // namespace

bool BuildRecordStats(DataAccess &da, QString *error)
{
    SqlBatch batch(da);
    // The deletion comes first, so a repeated run adds no duplicates. gctID packs the time order
    // into one number: gcID 3, timeID 2 and sgID 5 give 30205, which sorts correctly while timeID
    // and sgID stay below 100. A marked result without a matching row in tb_ER is left out by the
    // join. Resetting tmp_JL to result makes the walk start from the standing records, not from an
    // earlier run's.
    bool ok = da.ExecSql(QStringLiteral("DELETE FROM tb_recordTJ"))
              && da.ExecSql(QStringLiteral(
                  "INSERT INTO tb_recordTJ (reID, athID, gID, eventID, roundID, sgID, result, tmp_JL, gctID, pos)"
                  " SELECT C.reID, R.athID, R.gID, R.eventID, R.roundID, R.sgID, R.result, 'A',"
                  " IFNULL(E.gcID, 0) * 10000 + IFNULL(E.timeID, 0) * 100 + IFNULL(R.sgID, 0), R.pos"
                  " FROM (tb_Result R INNER JOIN tb_record C ON R.isJL = C.code)"
                  " INNER JOIN tb_ER E ON E.gID = R.gID AND E.eventID = R.eventID AND E.roundID = R.roundID"
                  " WHERE IFNULL(R.isJL, '') <> ''"))
              && da.ExecSql(QStringLiteral("UPDATE tb_recordlist SET tmp_JL = result"));
    QString reason;
    if (!ok)
        reason = recordStatsFailure(da, QStringLiteral("重建破纪录统计"));
    else
        ok = recordStatsWalk(da, &reason);
    if (!ok) {
        // The reason was already put into words above, so the rollback cannot change it.
        batch.rollback();
        qCWarning(lcRecordStats).noquote() << reason;
        return failWith(error, reason);
    }
    if (!batch.finish()) {
        reason = QStringLiteral("重建破纪录统计: ") + batch.error().text();
        qCWarning(lcRecordStats).noquote() << reason;
        return failWith(error, reason);
    }
    return true;
}

bool BuildRecordStats(DataAccess &da)
{
    // For callers that need only success or failure; the reason still goes to the log.
    return BuildRecordStats(da, nullptr);
}
