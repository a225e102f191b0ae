/*
 * Builds a table of how many athletes in a group are entered in two events at once, one row per
 * selected event and group, one column per event name. The column names are read first, then all
 * the pair counts go into a hash, and each row then fills its cells from that hash. Small helpers
 * give the events' sort key and pack a cell's three ids into text and back.
 */
#include "scheduling/clashstats.h"

#include "core/dataaccess.h"
#include "core/failwith.h"

#include <QHash>

namespace {

// Key of the pair counts: group, the row's eventID and the other event's name.
struct ClashPairKey {
    int gID;
    int eventID;
    QString event;
    bool operator==(const ClashPairKey &o) const { return gID == o.gID && eventID == o.eventID && event == o.event; }
};

size_t qHash(const ClashPairKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.gID, key.eventID, key.event);
}

} // namespace

// Puts evIDs below 400 first, then 400 to 699, then the rest, each band ordered by the last two
// digits: 305 gives 5, 512 gives 112, 705 gives 205. The row query in readClashStats repeats this
// formula in SQL, so the two must change together.
int clashOrderKey(int evID)
{
    return evID % 100 + (evID < 400 ? 0 : evID < 700 ? 100 : 200);
}

QString clashCellData(int gID, int eventID, int otherEventID)
{
    return QStringLiteral("%1|%2|%3").arg(gID).arg(eventID).arg(otherEventID);
}

// With other than three parts the outputs stay untouched; with a part that is no number they are
// already overwritten, so use them only on true.
bool parseClashCellData(const QString &data, int &gID, int &eventID, int &otherEventID)
{
    const QStringList parts = data.split(QLatin1Char('|'));
    if (parts.size() != 3)
        return false;
    bool ok[3] = {};
    gID = parts[0].toInt(&ok[0]);
    eventID = parts[1].toInt(&ok[1]);
    otherEventID = parts[2].toInt(&ok[2]);
    return ok[0] && ok[1] && ok[2];
}

std::optional<ClashStats> readClashStats(DataAccess &da, QString *error)
{
    // Takes the reason from lastError, so it must run before another database call.
    const auto fail = [&](const QString &what) {
        failWith(error, what + da.lastError().text());
        return std::nullopt;
    };
    ClashStats stats;
    auto rs = da.OpenRs(QStringLiteral(
        "SELECT ev.event FROM (tb_evID AS ev INNER JOIN tb_JBevent AS Je ON ev.evID = Je.evID)"
        " INNER JOIN tb_Event AS E ON Je.eventID = E.eventID WHERE ev.mltperson <> 1 AND E.sel = 1"
        " GROUP BY ev.event ORDER BY MIN(ev.evID)"));
    if (!rs)
        return fail(QStringLiteral("项目读取失败："));
    for (; !rs->Eof(); rs->MoveNext())
        stats.columns << rs->text(0);
    // No selected event is not an error: the result goes back with rows and groups empty.
    if (stats.columns.isEmpty())
        return stats;

    // Every pair count at once: a name compared in a filter per cell would break on a quote in
    // the name and read the whole answer again for every cell.
    rs = da.OpenRs(QStringLiteral(
        "SELECT COUNT(S.athID) AS jxN, S.gID, SA.eventID, ev.event, S.eventID AS eventID0"
        " FROM (tb_evID AS ev INNER JOIN tb_JBevent AS Je ON ev.evID = Je.evID)"
        " INNER JOIN (tb_Sign AS S INNER JOIN tb_Sign AS SA ON S.eventID <> SA.eventID AND S.gID = SA.gID"
        " AND S.athID = SA.athID) ON Je.eventID = S.eventID"
        " GROUP BY S.gID, SA.eventID, ev.event, S.eventID ORDER BY S.gID, SA.eventID, S.eventID"));
    if (!rs)
        return fail(QStringLiteral("兼项读取失败："));
    QHash<ClashPairKey, ClashCell> pairs;
    // Rows come ordered by S.eventID, so the entry kept for a repeated name is the one with the
    // lowest other eventID.
    for (; !rs->Eof(); rs->MoveNext()) {
        const ClashPairKey key{rs->value(1).toInt(), rs->value(2).toInt(), rs->text(3)};
        // Two events of one name in a group (one of them mixed, say): the first found stands.
        if (!pairs.contains(key))
            pairs.insert(key, ClashCell{rs->value(0).toInt(), rs->value(4).toInt()});
    }

    rs = da.OpenRs(QStringLiteral(
        "SELECT ev.event, G.gName, substr(ev.sex, 1, 1) AS sex, E.gID, ev.evID AS eID, E.csRS"
        " FROM (tb_evID AS ev INNER JOIN tb_JBevent AS Je ON ev.evID = Je.evID)"
        " INNER JOIN (tb_Group AS G INNER JOIN tb_Event AS E ON G.gID = E.gID) ON Je.eventID = E.eventID"
        " WHERE ev.mltperson <> 1 AND E.sel = 1"
        " ORDER BY ev.evID % 100 + CASE WHEN ev.evID < 400 THEN 0 WHEN ev.evID < 700 THEN 100 ELSE 200 END,"
        " CASE substr(ev.sex, 1, 1) WHEN '男' THEN 0 WHEN '女' THEN 1 ELSE 2 END, ev.sex, E.gID"));
    if (!rs)
        return fail(QStringLiteral("项目读取失败："));
    for (; !rs->Eof(); rs->MoveNext()) {
        ClashRow row;
        // A NULL csRS reads as 0, so that event gets no row either.
        row.csRS = rs->value(5).toInt();
        if (row.csRS <= 0)
            continue;
        row.event = rs->text(0);
        row.gName = rs->text(1);
        row.sex = rs->text(2);
        row.gID = rs->value(3).toInt();
        row.evID = rs->value(4).toInt();
        // One cell per column, in column order; a pair without shared athletes gets a default
        // ClashCell, which keeps the cells aligned.
        for (const QString &name : std::as_const(stats.columns))
            row.cells << pairs.value(ClashPairKey{row.gID, row.eventID(), name});
        stats.rows << row;
    }

    rs = da.OpenRs(QStringLiteral(
        "SELECT G.gName FROM tb_Group AS G INNER JOIN tb_Event AS E ON G.gID = E.gID WHERE E.sel = 1"
        " GROUP BY G.gName, G.gID HAVING COUNT(E.eventID) > 0 ORDER BY G.gID"));
    if (!rs)
        return fail(QStringLiteral("组别读取失败："));
    for (; !rs->Eof(); rs->MoveNext())
        stats.groups << rs->text(0);
    return stats;
}
