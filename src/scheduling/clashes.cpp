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
    QList<ClashEntry> entries;
    QHash<qint64, int> index;
    auto record = [&](const Timed &self, const ClashEntryRow &partner, int level) {
        const ClashEntryRow &me = *self.row;
        const QChar bar = QLatin1Char('|');
        const QString rec = QString::number(partner.gerID) + bar + me.tName + bar + me.aName + bar + QString::number(me.athID);
        auto at = index.find(me.gerID);
        if (at == index.end()) {
            index.insert(me.gerID, int(entries.size()));
            entries.append({me.gcID, me.gerID, level, 1, rec, self.minutes});
            return;
        }
        ClashEntry &e = entries[*at];
        e.count += 1;
        e.level = std::min(e.level, level);
        e.partners += QStringLiteral("↓") + rec;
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
    return entries;
}

std::optional<QList<ClashEntry>> searchClashes(DataAccess &da, const QList<int> &thresholds, QString *error)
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
    QList<ClashEntryRow> rows;
    sqlite3_stmt *read = nullptr;
    if (!h || sqlite3_prepare_v2(h, "SELECT athID, gcID, bsTime, gerID, aName, tName FROM vw_JAE", -1, &read, nullptr) != SQLITE_OK)
        return fail(sqliteFail(QStringLiteral("vw_JAE")));
    int stepped = SQLITE_ROW;
    while ((stepped = sqlite3_step(read)) == SQLITE_ROW)
        rows.append({sqlite3_column_int64(read, 0), sqlite3_column_int(read, 1), text(read, 2), sqlite3_column_int64(read, 3),
                     text(read, 4), text(read, 5)});
    sqlite3_finalize(read);
    if (stepped != SQLITE_DONE)
        return fail(sqliteFail(QStringLiteral("vw_JAE")));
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
    if (!batch.finish())
        return fail(batch.error().text().isEmpty() ? da.lastError().text() : batch.error().text());
    return entries;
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
