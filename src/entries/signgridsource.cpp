/*
 * Reads a main group's family from the meet and prepares it for the entry grid. One shared query
 * delivers group rows with their limits, each paired with its parent id, and FamilyLimits::of
 * turns a family's rows into its limits. readMainGroups does this for all families in one read,
 * while readSignGridSource takes a single family, adds its selected events in column order and
 * keeps the groups that hold at least one. A failed read ends in nullopt with the reason in error.
 */
#include "entries/signgridsource.h"

#include "core/dataaccess.h"
#include "core/failwith.h"

#include <algorithm>

namespace {

// The order of these columns is fixed by the value(0) to value(10) reads below, so a new column
// belongs at the end. A NULL limit is read as 0.
const QString kSignLimitColumns = QStringLiteral(
    "gID, GgID, gName, IFNULL(LRS0, 0), IFNULL(eLRS0, 0), IFNULL(aLES0, 0), IFNULL(LRS1, 0), IFNULL(eLRS1, 0), "
    "IFNULL(aLES1, 0), IFNULL(LRS, 0), IFNULL(qndxN, 0)");

// Group rows with their limits; the condition and its binds pick the rows.
std::optional<QList<std::pair<int, GroupLimitRecord>>> signReadLimitRecords(DataAccess &da, const QString &where,
                                                                         const SqlBinds &binds, QString *error)
{
    // The condition is appended straight after "gID > 0", so it has to be empty or begin with "
    // AND ". The sorting matters too: FamilyLimits::of takes the unit-wide limits from the first
    // row.
    const auto rs = da.OpenRs(QStringLiteral("SELECT %1 FROM tb_Group WHERE gID > 0%2 ORDER BY gID").arg(kSignLimitColumns, where),
                              {}, {}, binds);
    if (!rs) {
        failWith(error, da.lastError().text());
        return std::nullopt;
    }
    QList<std::pair<int, GroupLimitRecord>> records;
    for (; !rs->Eof(); rs->MoveNext()) {
        GroupLimitRecord r;
        r.gID = rs->value(0).toInt();
        r.gName = rs->text(2);
        r.LRS0 = rs->value(3).toInt();
        r.eLRS0 = rs->value(4).toInt();
        r.aLES0 = rs->value(5).toInt();
        r.LRS1 = rs->value(6).toInt();
        r.eLRS1 = rs->value(7).toInt();
        r.aLES1 = rs->value(8).toInt();
        r.LRS = rs->value(9).toInt();
        r.qndxN = rs->value(10).toInt();
        // The parent id travels beside the record because GroupLimitRecord has no field for it,
        // and the callers need it to tell families apart.
        records.append({rs->value(1).toInt(), r});
    }
    return records;
}

} // namespace

const GroupLimitRecord *FamilyLimits::record(const QString &gName) const
{
    // The pointer returned leads into this object's own list, so it must not be kept after records
    // changes or the object is gone. With equal names the first row in the list wins.
    for (const GroupLimitRecord &r : records)
        if (r.gName == gName)
            return &r;
    return nullptr;
}

int FamilyLimits::sexLimit(const QString &gName, const QString &sex) const
{
    const GroupLimitRecord *r = record(gName);
    if (!r)
        return 0;
    // A mixed block gets 0, the same answer as for an unknown group, and callers read that as no
    // limit.
    return sex == QStringLiteral("男") ? r->LRS0 : sex == QStringLiteral("女") ? r->LRS1 : 0;
}

FamilyLimits FamilyLimits::of(int GgID, const QString &mainGroupName, const QList<GroupLimitRecord> &records)
{
    FamilyLimits limits;
    limits.GgID = GgID;
    limits.mainGroupName = mainGroupName;
    limits.records = records;
    // A family of one row leaves the unit-wide limits at 0; its only record already carries the
    // same numbers.
    limits.hasSubGroups = records.size() > 1;
    if (limits.hasSubGroups) {
        limits.unitLRS0 = records.first().LRS0;
        limits.unitLRS1 = records.first().LRS1;
        limits.unitLRS = records.first().LRS;
    }
    return limits;
}

int SignGridEvent::sevID() const
{
    const int number = evID % 100;
    // The higher bound is tested first, because a combined event also satisfies the 300 test.
    // Event 405 gives 5 + 400 = 405, 312 gives 12 + 300 = 312, and 112 gives just 12.
    if (evID >= 400)
        return number + 400;
    if (evID >= 300)
        return number + 300;
    return number;
}

std::optional<QList<MainGroupItem>> readMainGroups(DataAccess &da, QString *error)
{
    const auto records = signReadLimitRecords(da, QString(), {}, error);
    if (!records)
        return std::nullopt;
    QList<MainGroupItem> items;
    // A main group is the row that names itself as parent. A sub-group has another row's id there
    // and is gathered in the next loop.
    for (const auto &[GgID, record] : *records)
        if (GgID == record.gID)
            items.append({GgID, record.gName, {}});
    for (MainGroupItem &item : items) {
        QList<GroupLimitRecord> family;
        // Going through the records in their read order keeps each family sorted by gID.
        for (const auto &[GgID, record] : *records)
            if (GgID == item.GgID)
                family.append(record);
        item.limits = FamilyLimits::of(item.GgID, item.gName, family);
    }
    return items;
}

std::optional<SignGridSource> readSignGridSource(DataAccess &da, int GgID, QString *error)
{
    const auto records = signReadLimitRecords(da, QStringLiteral(" AND GgID = :GgID"), {{QStringLiteral("GgID"), GgID}}, error);
    if (!records)
        return std::nullopt;
    SignGridSource source;
    QList<GroupLimitRecord> family;
    QString mainName;
    for (const auto &[parent, record] : *records) {
        family.append(record);
        if (record.gID == GgID)
            mainName = record.gName;
    }
    // No row of the family has GgID as its own id, or that row has no name. Without a main name,
    // block labels that show only a sex could not be matched to a group.
    if (mainName.isEmpty()) {
        failWith(error, QStringLiteral("no main group %1").arg(GgID));
        return std::nullopt;
    }
    source.limits = FamilyLimits::of(GgID, mainName, family);

    // Selected events whose catalogue row exists, as the grid's columns need them. The family's
    // groups are named as a list too, so that the events are sought by group rather than all
    // read and joined to their group (a family is read for every entry table imported).
    const auto rs = da.OpenRs(QStringLiteral(
        "SELECT E.gID, G.gName, ev.sex, ev.event, IFNULL(ev.remark, ''), IFNULL(ev.mltperson, 0), ev.evID, E.eventID, "
        "IFNULL(E.eaLRS, ''), IFNULL(E.re, 0) FROM tb_evID AS ev INNER JOIN tb_JBevent AS J ON ev.evID = J.evID "
        "INNER JOIN tb_Event AS E ON J.eventID = E.eventID INNER JOIN tb_Group AS G ON G.gID = E.gID "
        "WHERE E.sel = 1 AND G.gID > 0 AND G.GgID = :GgID AND E.gID IN (SELECT gID FROM tb_Group WHERE GgID = :GgID AND gID > 0) "
        "ORDER BY E.gID, E.eventID"),
        {}, {}, {{QStringLiteral("GgID"), GgID}});
    if (!rs) {
        failWith(error, da.lastError().text());
        return std::nullopt;
    }
    for (; !rs->Eof(); rs->MoveNext()) {
        SignGridEvent e;
        e.gID = rs->value(0).toInt();
        e.gName = rs->text(1);
        e.sex = rs->text(2);
        e.event = rs->text(3);
        e.remark = rs->text(4);
        // Only the value 1 makes a team event; NULL has become 0 in the query.
        e.team = rs->value(5).toInt() == 1;
        e.evID = rs->value(6).toInt();
        e.eventID = rs->value(7).toInt();
        e.eaLRS = rs->text(8);
        e.outsideLimit = rs->value(9).toInt() == 1;
        source.events.append(e);
    }
    // Events with equal keys must stay in the query's order of group and event id, hence the
    // stable sort. Keys 12, 312 and 1005 come out in that order: an ordinary event, a mixed one,
    // then event number 5 outside the per-athlete limit.
    std::stable_sort(source.events.begin(), source.events.end(),
                     [](const SignGridEvent &a, const SignGridEvent &b) { return a.sortKey() < b.sortKey(); });
    for (const auto &row : *records) {
        const int gID = row.second.gID;
        // A group without selected events gets no entry in groups, yet its record stays in the
        // limits, where it still counts for hasSubGroups and the unit-wide numbers.
        const bool holds = std::any_of(source.events.cbegin(), source.events.cend(),
                                       [gID](const SignGridEvent &e) { return e.gID == gID; });
        if (holds)
            source.groups.append({gID, row.first, row.second.gName});
    }
    return source;
}
