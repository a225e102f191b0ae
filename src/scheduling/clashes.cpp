#include "scheduling/clashes.h"

#include "core/dataaccess.h"
#include "core/recordset.h"
#include "core/settingsrows.h"
#include "meetdb/schemacreate.h"
#include "scheduling/clocktime.h"

#include <QHash>
#include <QSqlQuery>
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
    for (const ClashEntryRow &r : rows)
        if (const std::optional<int> m = clockMinutes(r.bsTime))
            timed.append({&r, *m});
    std::stable_sort(timed.begin(), timed.end(), [](const Timed &a, const Timed &b) {
        if (a.row->athID != b.row->athID)
            return a.row->athID < b.row->athID;
        if (a.row->gcID != b.row->gcID)
            return a.row->gcID < b.row->gcID;
        return a.minutes < b.minutes;
    });
    QList<ClashEntry> entries;
    QHash<qint64, int> index;
    auto record = [&](const ClashEntryRow &self, const ClashEntryRow &partner, int level) {
        const QString rec = QStringLiteral("%1|%2|%3|%4").arg(partner.gerID).arg(self.tName, self.aName).arg(self.athID);
        auto at = index.find(self.gerID);
        if (at == index.end()) {
            index.insert(self.gerID, int(entries.size()));
            entries.append({self.gcID, self.gerID, level, 1, rec});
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
                record(a, b, level);
                record(b, a, level);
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

    auto rs = da.OpenRs(QStringLiteral("SELECT athID, gcID, bsTime, gerID, aName, tName FROM vw_JAE"));
    if (!rs)
        return fail(da.lastError().text());
    QList<ClashEntryRow> rows;
    for (; !rs->Eof(); rs->MoveNext())
        rows.append({rs->value(0).toLongLong(), rs->value(1).toInt(), rs->text(2), rs->value(3).toLongLong(), rs->text(4), rs->text(5)});
    QList<ClashPair> pairs;
    const QList<ClashEntry> entries = computeClashes(rows, thresholds, &pairs);

    SqlBatch batch(da);
    da.ExecSql(QStringLiteral("DELETE FROM tb_JX"));
    for (const ClashPair &p : pairs)
        da.ExecSql(QStringLiteral("INSERT INTO tb_JX (gcID, gerID, JgerID, m, athID) VALUES (:gc, :g, :j, :m, :a)"), {}, {},
                   {{QStringLiteral("gc"), p.gcID}, {QStringLiteral("g"), p.gerID}, {QStringLiteral("j"), p.JgerID},
                    {QStringLiteral("m"), p.m}, {QStringLiteral("a"), p.athID}});
    if (!batch.finish())
        return fail(batch.error().text().isEmpty() ? da.lastError().text() : batch.error().text());
    return entries;
}
