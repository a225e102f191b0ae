#include "scheduling/clashes.h"

#include "core/dataaccess.h"
#include "core/jetfunctions.h"
#include "core/recordset.h"
#include "core/settingsrows.h"
#include "meetdb/schemacreate.h"
#include "scheduling/clocktime.h"

#include <QHash>
#include <QSqlError>
#include <sqlite3.h>
#include <algorithm>

namespace {

const QString kClashThresholdsDefault = QStringLiteral("30|60|90|120");

SysRowKey clashThresholdsRow() { return SysRowKey::of(QStringLiteral("RC"), QStringLiteral("JXm")); }
// The stamp of the search tb_JX holds (clashSearchStamp), written with its rows.
SysRowKey clashStampRow() { return SysRowKey::of(QStringLiteral("RC"), QStringLiteral("JXstamp")); }

// The clash entries as the pairs are found, one partner record at a time: the search and the
// reading of its stored pairs give the same entries in the same order.
struct ClashCollector {
    QList<ClashEntry> entries;
    QHash<qint64, int> index;

    void add(int gcID, qint64 gerID, qint64 partner, int level, qint64 athID, const QString &aName, const QString &tName,
             int start)
    {
        const QChar bar = QLatin1Char('|');
        const QString rec = QString::number(partner) + bar + tName + bar + aName + bar + QString::number(athID);
        auto at = index.find(gerID);
        if (at == index.end()) {
            index.insert(gerID, int(entries.size()));
            entries.append({gcID, gerID, level, 1, rec, start});
            return;
        }
        ClashEntry &e = entries[*at];
        e.count += 1;
        e.level = std::min(e.level, level);
        e.partners += QStringLiteral("↓") + rec;
    }
};

// A 64-bit mix of a value into a running hash (the finaliser of splitmix64): the same on every
// machine, so a stamp written on one is read alike on another.
quint64 clashMix(quint64 h, quint64 v)
{
    quint64 z = h ^ (v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2));
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The entries of the combined events in their scheduled sub-event rounds: the rows of vw_JQN in
// the order it gives them. The view matches every round of the group against every entry of the
// meet to find the few sub-event rounds, which cost a search more than all the other entries;
// here the scheduled sub-event rounds come first, and each finds the entries of its combined
// event (the round's number, and the sub-event's sex digit plus 3) by their index.
const char kCombinedEntries[] =
    "SELECT A.athID, R.gcID, R.bsTime, R.gID * 1000000 + R.eventID * 100 + R.roundID, A.name, T.tName"
    " FROM tb_ER AS R CROSS JOIN (SELECT DISTINCT eventID FROM tb_Sign) AS D CROSS JOIN tb_Sign AS S"
    " CROSS JOIN tb_Ath AS A CROSS JOIN tb_Team AS T"
    " WHERE R.gcID > 0 AND R.bsTime <> '' AND R.roundID >= 10"
    " AND D.eventID % 100 = R.roundID AND (D.eventID / 100) % 10 = (R.eventID / 100) % 10 + 3"
    " AND S.eventID = D.eventID AND S.gID = R.gID AND A.athID = S.athID AND T.tID = A.tID"
    " ORDER BY S.athID, S.gID, S.eventID, R.eventID, R.roundID";

QString clashThresholdsText(const QList<int> &thresholds)
{
    QStringList parts;
    for (const int t : thresholds)
        parts << QString::number(t);
    return parts.join(QLatin1Char('|'));
}

} // namespace

QList<int> defaultClashThresholds() { return {30, 60, 90, 120}; }

QList<int> readClashThresholds(DataAccess &da)
{
    SettingsRows rows(da);
    QString text = rows.readOrCreate(clashThresholdsRow(), kClashThresholdsDefault);
    QStringList parts = text.split(QLatin1Char('|'));
    if (parts.size() != 4) {
        rows.write(clashThresholdsRow(), kClashThresholdsDefault);
        parts = kClashThresholdsDefault.split(QLatin1Char('|'));
    }
    QList<int> out;
    for (const QString &p : parts)
        out << p.trimmed().toInt();
    return out;
}

bool storeClashThresholds(DataAccess &da, const QList<int> &thresholds, bool *changed)
{
    SettingsRows rows(da);
    const QString text = clashThresholdsText(thresholds);
    *changed = rows.read(clashThresholdsRow()) != text;
    return !*changed || rows.write(clashThresholdsRow(), text);
}

int clashLevel(const QList<int> &thresholds, int gapMinutes)
{
    for (int level = 0; level < thresholds.size(); ++level)
        if (thresholds[level] >= std::abs(gapMinutes))
            return level;
    return -1;
}

QList<ClashEntry> computeClashes(const QList<ClashEntryRow> &rows, const QList<int> &thresholds, QList<ClashPair> *pairs)
{
    struct Timed {
        const ClashEntryRow *row;
        int minutes;
    };
    QList<Timed> timed;
    timed.reserve(rows.size());
    // A meet has few distinct starts and many entries: each start is read once.
    QHash<QString, std::optional<int>> minutesOf;
    for (const ClashEntryRow &r : rows) {
        auto at = minutesOf.constFind(r.bsTime);
        if (at == minutesOf.constEnd())
            at = minutesOf.insert(r.bsTime, clockMinutes(r.bsTime));
        if (*at)
            timed.append({&r, **at});
    }
    std::stable_sort(timed.begin(), timed.end(), [](const Timed &a, const Timed &b) {
        if (a.row->athID != b.row->athID)
            return a.row->athID < b.row->athID;
        if (a.row->gcID != b.row->gcID)
            return a.row->gcID < b.row->gcID;
        return a.minutes < b.minutes;
    });
    ClashCollector found;
    auto record = [&](const Timed &self, const ClashEntryRow &partner, int level) {
        const ClashEntryRow &me = *self.row;
        found.add(me.gcID, me.gerID, partner.gerID, level, me.athID, me.aName, me.tName, self.minutes);
    };
    for (int start = 0; start < timed.size();) {
        int end = start + 1;
        while (end < timed.size() && timed[end].row->athID == timed[start].row->athID
               && timed[end].row->gcID == timed[start].row->gcID)
            ++end;
        for (int j = start; j < end; ++j)
            for (int k = j + 1; k < end; ++k) {
                const int d = timed[k].minutes - timed[j].minutes;
                const int level = clashLevel(thresholds, d);
                if (level < 0)
                    continue;
                const ClashEntryRow &a = *timed[j].row, &b = *timed[k].row;
                if (pairs) {
                    pairs->append({a.gcID, a.gerID, b.gerID, d, a.athID});
                    pairs->append({a.gcID, b.gerID, a.gerID, -d, a.athID});
                }
                record(timed[j], b, level);
                record(timed[k], a, level);
            }
        start = end;
    }
    return found.entries;
}

std::optional<QList<ClashEntry>> searchClashes(DataAccess &da, const QList<int> &thresholds, QString *error, const QString &stamp)
{
    auto fail = [&](const QString &why) -> std::optional<QList<ClashEntry>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // The views belong to the schema; one missing from an older meet is made again from it.
    for (const QString &view : {QStringLiteral("vw_JDX"), QStringLiteral("vw_JQN"), QStringLiteral("vw_JAE")}) {
        const std::optional<qint64> has = queryNumber(
            da, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'view' AND name = :name"), {{QStringLiteral("name"), view}});
        QString why;
        if (has && *has == 0 && !createSchemaView(da.database(), view, &why))
            return fail(why);
    }
    const std::optional<qint64> hasTable = queryNumber(
        da, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'tb_JX'"));
    QString why;
    if (hasTable && *hasTable == 0 && !createSchemaTable(da.database(), QStringLiteral("tb_JX"), &why))
        return fail(why);

    // A whole meet's entries are read and its pairs written at every search, after each change of
    // the timetable: both go straight through the connection's own statements, the write inside
    // the batch's transaction.
    sqlite3 *h = sqliteHandleOf(da.database());
    auto sqliteFail = [&da, h](const QString &what) {
        const QSqlError e(QString(), what + QStringLiteral(": ") + QString::fromUtf8(h ? sqlite3_errmsg(h) : "no connection"),
                          QSqlError::StatementError);
        da.noteFailure(e);
        return e.text();
    };
    auto text = [](sqlite3_stmt *st, int col) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, col)), sqlite3_column_bytes(st, col));
    };
    // Every row of vw_JAE, in its order: the ordinary entries, then the combined ones.
    QList<ClashEntryRow> rows;
    const auto readRows = [&](const char *sql) {
        sqlite3_stmt *read = nullptr;
        if (!h || sqlite3_prepare_v2(h, sql, -1, &read, nullptr) != SQLITE_OK)
            return false;
        int stepped = SQLITE_ROW;
        while ((stepped = sqlite3_step(read)) == SQLITE_ROW)
            rows.append({sqlite3_column_int64(read, 0), sqlite3_column_int(read, 1), text(read, 2), sqlite3_column_int64(read, 3),
                         text(read, 4), text(read, 5)});
        sqlite3_finalize(read);
        return stepped == SQLITE_DONE;
    };
    if (!readRows("SELECT athID, gcID, bsTime, gerID, aName, tName FROM vw_JDX"))
        return fail(sqliteFail(QStringLiteral("vw_JDX")));
    if (!readRows(kCombinedEntries))
        return fail(sqliteFail(QStringLiteral("vw_JQN")));
    QList<ClashPair> pairs;
    const QList<ClashEntry> entries = computeClashes(rows, thresholds, &pairs);

    SqlBatch batch(da);
    da.ExecSql(QStringLiteral("DELETE FROM tb_JX"));
    sqlite3_stmt *insert = nullptr;
    if (sqlite3_prepare_v2(h, "INSERT INTO tb_JX (gcID, gerID, JgerID, m, athID) VALUES (?1, ?2, ?3, ?4, ?5)", -1, &insert, nullptr)
        != SQLITE_OK) {
        batch.rollback();
        return fail(sqliteFail(QStringLiteral("tb_JX")));
    }
    bool written = true;
    for (const ClashPair &p : pairs) {
        sqlite3_bind_int(insert, 1, p.gcID);
        sqlite3_bind_int64(insert, 2, p.gerID);
        sqlite3_bind_int64(insert, 3, p.JgerID);
        sqlite3_bind_int(insert, 4, p.m);
        sqlite3_bind_int64(insert, 5, p.athID);
        written = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        if (!written)
            break;
    }
    const QString writeError = written ? QString() : sqliteFail(QStringLiteral("tb_JX"));
    sqlite3_finalize(insert);
    if (!written) {
        batch.rollback();
        return fail(writeError);
    }
    // The stamp of what was searched goes with the rows; none when the caller knows none, so
    // that no older stamp speaks for them.
    if (!SettingsRows(da).write(clashStampRow(), stamp)) {
        batch.rollback();
        return fail(da.lastError().text());
    }
    if (!batch.finish())
        return fail(batch.error().text().isEmpty() ? da.lastError().text() : batch.error().text());
    return entries;
}

std::optional<QString> clashSearchStamp(DataAccess &da, const QList<int> &thresholds, QString *error)
{
    // Per table the count of its rows and the sum of their hashes: the same rows in any order
    // give the same text, a row added, removed or changed another one.
    sqlite3 *h = sqliteHandleOf(da.database());
    QStringList parts{QStringLiteral("v1"), clashThresholdsText(thresholds)};
    static const char *const kInputs[] = {
        "SELECT athID, gID, eventID FROM tb_Sign",
        "SELECT athID, tID FROM tb_Ath",
        "SELECT tID FROM tb_Team",
        "SELECT gID, eventID, roundID, gcID, bsTime FROM tb_ER WHERE gcID > 0 AND bsTime <> ''",
    };
    for (const char *sql : kInputs) {
        sqlite3_stmt *st = nullptr;
        if (!h || sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            if (error)
                *error = QString::fromUtf8(sql) + QStringLiteral(": ") + QString::fromUtf8(h ? sqlite3_errmsg(h) : "no connection");
            return std::nullopt;
        }
        quint64 count = 0, sum = 0;
        int stepped;
        while ((stepped = sqlite3_step(st)) == SQLITE_ROW) {
            quint64 row = 0x5EED;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_TEXT) {
                    const auto *text = sqlite3_column_text(st, c);
                    quint64 t = 0xCBF29CE484222325ULL; // FNV-1a
                    for (int i = 0, n = sqlite3_column_bytes(st, c); i < n; ++i)
                        t = (t ^ text[i]) * 0x100000001B3ULL;
                    row = clashMix(row, t);
                } else {
                    row = clashMix(row, quint64(sqlite3_column_int64(st, c)));
                }
            }
            ++count;
            sum += row;
        }
        sqlite3_finalize(st);
        if (stepped != SQLITE_DONE) {
            if (error)
                *error = QString::fromUtf8(sql) + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(h));
            return std::nullopt;
        }
        parts << QString::number(count) + QLatin1Char(':') + QString::number(sum, 16);
    }
    return parts.join(QLatin1Char(' '));
}

std::optional<QList<ClashEntry>> storedClashes(DataAccess &da, const QList<int> &thresholds, const QString &stamp)
{
    if (stamp.isEmpty() || SettingsRows(da).read(clashStampRow()) != stamp)
        return std::nullopt;
    // The starts of the scheduled rounds, and the stored pairs in the order the search wrote
    // them, each with its athlete's name and unit as they stand now.
    QHash<qint64, int> startOf;
    const auto rounds = da.OpenRs(QStringLiteral("SELECT gID * 1000000 + eventID * 100 + roundID, bsTime FROM tb_ER"
                                                 " WHERE gcID > 0 AND bsTime <> ''"));
    const auto pairs = rounds ? da.OpenRs(QStringLiteral("SELECT X.gcID, X.gerID, X.JgerID, X.m, X.athID, A.name, T.tName"
                                                         " FROM tb_JX AS X INNER JOIN tb_Ath AS A ON A.athID = X.athID"
                                                         " INNER JOIN tb_Team AS T ON T.tID = A.tID ORDER BY X.rowid"))
                              : nullptr;
    if (!pairs)
        return std::nullopt;
    for (; !rounds->Eof(); rounds->MoveNext())
        if (const std::optional<int> at = clockMinutes(rounds->text(1)))
            startOf.insert(rounds->value(0).toLongLong(), *at);
    ClashCollector found;
    for (; !pairs->Eof(); pairs->MoveNext()) {
        const qint64 gerID = pairs->value(1).toLongLong();
        const int level = clashLevel(thresholds, pairs->value(3).toInt());
        if (level < 0 || !startOf.contains(gerID))
            return std::nullopt;
        found.add(pairs->value(0).toInt(), gerID, pairs->value(2).toLongLong(), level, pairs->value(4).toLongLong(),
                  pairs->text(5), pairs->text(6), startOf.value(gerID));
    }
    return found.entries;
}

std::optional<QList<ClashEntry>> currentClashes(DataAccess &da, const QList<int> &thresholds, QString *error)
{
    const std::optional<QString> stamp = clashSearchStamp(da, thresholds, error);
    if (stamp)
        if (std::optional<QList<ClashEntry>> stored = storedClashes(da, thresholds, *stamp))
            return stored;
    return searchClashes(da, thresholds, error, stamp.value_or(QString()));
}

QList<ClashPartnerRecord> clashPartnerRecords(const QString &partners)
{
    QList<ClashPartnerRecord> out;
    if (partners.isEmpty())
        return out;
    for (const QString &rec : partners.split(QStringLiteral("↓"))) {
        // The key first and the athlete last; a "|" inside a team name stays with the team.
        const QStringList f = rec.split(QLatin1Char('|'));
        if (f.size() < 4)
            continue;
        out.append({f.first().toLongLong(), f.mid(1, f.size() - 3).join(QLatin1Char('|')), f.at(f.size() - 2), f.last().toLongLong()});
    }
    return out;
}

QList<ClashBlink> clashBlinkPositions(const QList<ClashEntry> &entries, const QList<qint64> &keys)
{
    // The partner's key is compared as a whole field: a key that merely ends another one (a
    // group number of two digits) is another round.
    QList<ClashBlink> out;
    for (const qint64 key : keys)
        for (const ClashEntry &e : entries) {
            if (e.grid < 0)
                continue;
            const QList<ClashPartnerRecord> recs = clashPartnerRecords(e.partners);
            if (std::none_of(recs.begin(), recs.end(), [key](const ClashPartnerRecord &r) { return r.partner == key; }))
                continue;
            const ClashBlink b{e.grid, e.row, e.level};
            if (!out.contains(b))
                out.append(b);
        }
    return out;
}

ClashDetails clashDetails(const ClashEntry &round, const QList<ClashEntry> &entries,
                          const std::function<ClashRoundText(const ClashEntry &)> &textOf)
{
    ClashDetails d;
    const ClashRoundText self = textOf(round);
    d.caption = QStringList{self.group, self.sex, self.event}.join(QLatin1Char(' '));
    if (self.label != self.event)
        d.caption += QLatin1Char(' ') + self.label;
    d.caption += QStringLiteral(" 兼项详情");

    QHash<qint64, const ClashEntry *> byKey;
    for (const ClashEntry &e : entries)
        if (e.gcID == round.gcID)
            byKey.insert(e.gerID, &e);
    QHash<qint64, int> counts;
    const QList<ClashPartnerRecord> recs = clashPartnerRecords(round.partners);
    for (const ClashPartnerRecord &r : recs)
        counts[r.partner] += 1;
    for (const ClashPartnerRecord &r : recs) {
        ClashDetailRow row;
        row.partnerKey = r.partner;
        row.team = r.team;
        row.name = r.name;
        row.athID = r.athID;
        row.count = counts.value(r.partner);
        // Every partner has an entry of its own (the pairs go both ways); its place in the grids
        // gives the texts and its start the gap.
        if (const ClashEntry *p = byKey.value(r.partner)) {
            row.partner = textOf(*p);
            row.gap = p->start - round.start;
        }
        if (row.partner.label == row.partner.event)
            row.partner.label.clear();
        d.rows.append(row);
    }
    std::stable_sort(d.rows.begin(), d.rows.end(), [](const ClashDetailRow &a, const ClashDetailRow &b) {
        if (std::abs(a.gap) != std::abs(b.gap))
            return std::abs(a.gap) < std::abs(b.gap);
        return QString::number(a.partnerKey) < QString::number(b.partnerKey);
    });
    auto allAgree = [&d](const std::function<QString(const ClashDetailRow &)> &field) {
        return std::all_of(d.rows.begin(), d.rows.end(), [&](const ClashDetailRow &r) { return field(r) == field(d.rows.first()); });
    };
    if (!d.rows.isEmpty()) {
        d.hideGroup = allAgree([](const ClashDetailRow &r) { return r.partner.group; });
        d.hideSex = d.hideGroup && allAgree([](const ClashDetailRow &r) { return r.partner.sex; });
        d.hideLabel = std::all_of(d.rows.begin(), d.rows.end(), [](const ClashDetailRow &r) { return r.partner.label.trimmed().isEmpty(); });
    }
    return d;
}
