/*
 * Keeps the sub-events of combined events: which event stands at which position, the standard it
 * is scored by and its coefficient. The numbering ties everything together: a catalogue event 101
 * is eventID 1101 in a meet, and its round inside combined event 412 has roundID 12, so rounds can
 * be traced back to tb_comsubevent by arithmetic. Opening a catalogue upgrades the table if a
 * column is missing, then renumbers it and refreshes the shared name list. The grid's functions
 * edit single rows, and those that could touch typed results pass a guard over the rounds first.
 */
#include "setup/subevents.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "meetdb/typedguard.h"

#include <QMap>
#include <algorithm>

namespace {

// The program-wide list of sub-event round names; empty and closed until the shell opens it.
struct SubEventNameList {
    // Tells a list that was read but has no rows from one that was not read; RenumberSubEvents
    // reloads the names only when this is set.
    bool open = false;
    QList<SubEventNameRow> rows;
};

// The list is a function-local static, built at the first call, so OpenSubEventNames,
// SubEventNamesOpen and SubEventName all work on the same object.
SubEventNameList &subEventNameList()
{
    static SubEventNameList list;
    return list;
}

const QString kSubEventPromptTitle = QStringLiteral("提示");
const QString kSubEventRechooseTitle = QStringLiteral("请重新设置");

// A name cut before its remark: "100米（青年）" gives "100米".
QString subEventBareName(const QString &text)
{
    // The search is for the full-width bracket that withRemark writes. A text that begins with the
    // bracket is kept whole, because cutting it would leave an empty name.
    const int at = text.indexOf(QStringLiteral("（"));
    return at > 0 ? text.left(at) : text;
}

QString withRemark(const QString &name, const QString &remark)
{
    return remark.isEmpty() ? name : name + QStringLiteral("（") + remark + QStringLiteral("）");
}

// Gives false every time, so a caller can end with "ok || subEventWriteFailed(...)". It reads
// da.lastError(), so it must be called before another statement runs on da.
bool subEventWriteFailed(DataAccess &da, const QString &headline)
{
    MsgBoxEx(headline + MsgBr2 + da.lastError().text(), MsgCritical, kSubEventPromptTitle);
    return false;
}

// The kind, mask and direction of a catalogue event, which a sub-event and its standard share.
struct ScoringNature {
    // Part of the comparison as well: two events that are both absent from the catalogue compare
    // equal, so a caller must test found besides equality.
    bool found = false;
    QString TF;
    QString RF;
    int bm = 0;
    bool operator==(const ScoringNature &other) const = default;
};

ScoringNature scoringNatureOf(DataAccess &da, int evID)
{
    ScoringNature n;
    auto rs = da.OpenRs(QStringLiteral("SELECT TF, RF, COALESCE(bm, 0) FROM tb_evID WHERE evID = :ev"), {}, {},
                        {{QStringLiteral("ev"), evID}});
    if (rs && !rs->Eof()) {
        n.found = true;
        n.TF = rs->text(0);
        n.RF = rs->text(1);
        n.bm = rs->value(2).toInt();
    }
    return n;
}

// The subevID at a position of a combined event; 0 when there is none.
int subEventAt(DataAccess &da, int combinedEvID, int pos)
{
    // A failed query gives 0 as well, so callers treat an unreadable position like an empty one
    // and leave the table alone.
    return static_cast<int>(
        queryNumber(da, QStringLiteral("SELECT subevID FROM tb_comsubevent WHERE evID = :ev AND pos = :pos"),
                    {{QStringLiteral("ev"), combinedEvID}, {QStringLiteral("pos"), pos}})
            .value_or(0));
}

bool setSubEventPos(DataAccess &da, int combinedEvID, int subevID, int pos)
{
    return da.ExecSql(QStringLiteral("UPDATE tb_comsubevent SET pos = :pos WHERE evID = :ev AND subevID = :sub"), {}, {},
                      {{QStringLiteral("pos"), pos}, {QStringLiteral("ev"), combinedEvID}, {QStringLiteral("sub"), subevID}});
}

} // namespace

// ---- The shared list -------------------------------------------------------------------

bool OpenSubEventNames(DataAccess *da, bool open)
{
    // The old names go before anything is read, so a failed read leaves the list empty and closed
    // rather than showing names of an earlier catalogue.
    SubEventNameList &list = subEventNameList();
    list.rows.clear();
    list.open = false;
    if (!open || !da)
        return true;
    // subevID is stored with 1000 added, the form in which tb_ER holds an eventID, so SubEventName
    // can compare it without converting.
    auto rs = da->OpenRs(QStringLiteral("SELECT c.evID, 1000 + c.subevID, substr(COALESCE(e.sex, ''), 1, 1),"
                                        " COALESCE(c.ERname, '') FROM tb_comsubevent AS c"
                                        " INNER JOIN tb_evID AS e ON e.evID = c.evID"));
    if (!rs) {
        qWarning("the sub-event names could not be read: %s", qPrintable(da->lastError().text()));
        return false;
    }
    for (; !rs->Eof(); rs->MoveNext())
        list.rows << SubEventNameRow{rs->value(0).toInt(), rs->value(1).toInt(), rs->text(2), rs->text(3)};
    list.open = true;
    return true;
}

bool SubEventNamesOpen()
{
    return subEventNameList().open;
}

QString SubEventName(int eventID, int index)
{
    // The hundreds digit of the event picks the hundred of the combined event: eventID 1101 with
    // index 12 gives 12 + 100 + 300 = 412, and eventID 1201 with index 12 gives 512.
    const int combined = index + ((eventID % 1000) / 100) * 100 + 300;
    for (const SubEventNameRow &row : subEventNameList().rows)
        if (row.eventID == eventID && row.combinedEvID == combined)
            return row.ERname;
    return {};
}

// Builds the combined event's four-digit eventID as text from a sub-event round: "1101" with round
// "12" gives "1", then 1 + 3 = "4", then "12", so "1412". An eventID of another length, or one
// whose second character is no digit, gives an empty key.
QString SubEventKey(const QString &eventID, const QString &roundID)
{
    if (eventID.size() != 4 || !eventID.at(1).isDigit())
        return {};
    return QStringLiteral("1") + QString::number(eventID.at(1).digitValue() + 3) + roundID;
}

// ---- Shared routines -------------------------------------------------------------------

bool PurgeSubEventRounds(DataAccess &da)
{
    // A round that has run stays whatever it lost: what the operators typed is never purged.
    const QString notRun = QStringLiteral(" AND NOT ") + roundHasRunCondition(QStringLiteral("tb_ER"));
    // Rounds from 10 up are the sub-event rounds, their roundID being the last two digits of the
    // combined event. A round of eventID 1101 with roundID 12 is kept when tb_comsubevent has a
    // row with evID 12 + 300 + 100 = 412 and subevID 101.
    const bool lostSubEvent = da.ExecSql(QStringLiteral(
        "DELETE FROM tb_ER WHERE roundID >= 10 AND NOT EXISTS (SELECT 1 FROM tb_comsubevent AS c"
        " WHERE c.evID = tb_ER.roundID + 300 + 100 * ((tb_ER.eventID % 1000) / 100)"
        " AND c.subevID = tb_ER.eventID % 1000)") + notRun);
    // The second reason to drop a round: its own group no longer has the combined event selected.
    // For eventID 1101 and roundID 12 the group must hold eventID 1000 + 12 + 400 = 1412. This
    // runs even if the first delete failed, and the result needs both.
    const bool lostCombined = da.ExecSql(QStringLiteral(
        "DELETE FROM tb_ER WHERE roundID >= 10 AND NOT EXISTS (SELECT 1 FROM tb_Event AS v"
        " WHERE v.gID = tb_ER.gID AND v.sel = 1 AND v.eventID = 1000 + tb_ER.roundID"
        " + CASE WHEN (tb_ER.eventID % 1000) / 100 = 1 THEN 400 ELSE 500 END)") + notRun);
    return lostSubEvent && lostCombined;
}

// Brings the derived columns back in line with the rows. Rows without a standard are dropped first
// so that they take no number; then pos and roundname are written from the order that remains, and
// ERname from the catalogue's names.
bool RenumberSubEvents(DataAccess &da)
{
    bool ok = da.ExecSql(QStringLiteral("DELETE FROM tb_comsubevent WHERE COALESCE(SSevID, 0) = 0"));
    auto rs = da.OpenRs(QStringLiteral("SELECT evID, subevID FROM tb_comsubevent ORDER BY evID, pos, subevID"));
    if (!rs)
        return false;
    // The order is collected in full before any update, because the updates change pos, the column
    // the query sorts by.
    QMap<int, QList<int>> order;   // combined evID -> sub-events in order
    for (; !rs->Eof(); rs->MoveNext())
        order[rs->value(0).toInt()] << rs->value(1).toInt();
    for (auto it = order.cbegin(); it != order.cend(); ++it) {
        // Positions are closed up from 1 and roundname gives place and total: rows at 1, 3 and 7
        // become 1, 2 and 3 with "1/3", "2/3" and "3/3". The "&& ok" stands last so that each
        // update still runs after an earlier one failed.
        const int n = static_cast<int>(it.value().size());
        for (int i = 0; i < n; ++i)
            ok = da.ExecSql(QStringLiteral("UPDATE tb_comsubevent SET pos = :pos, roundname = :rn"
                                           " WHERE evID = :ev AND subevID = :sub"),
                            {}, {},
                            {{QStringLiteral("pos"), i + 1},
                             {QStringLiteral("rn"), QStringLiteral("%1/%2").arg(i + 1).arg(n)},
                             {QStringLiteral("ev"), it.key()},
                             {QStringLiteral("sub"), it.value().at(i)}})
                 && ok;
    }
    // ERname is the combined event's name, an underscore and the sub-event's name. A name not
    // found in the catalogue becomes empty text, since joining NULL would make the whole ERname
    // NULL.
    ok = da.ExecSql(QStringLiteral(
             "UPDATE tb_comsubevent SET ERname = COALESCE((SELECT event FROM tb_evID WHERE evID = tb_comsubevent.evID), '')"
             " || '_' || COALESCE((SELECT event FROM tb_evID WHERE evID = tb_comsubevent.subevID), '')"))
         && ok;
    // The shared list holds copies of ERname, so it has to be read again after the update; a list
    // that is closed stays closed.
    if (SubEventNamesOpen())
        ok = OpenSubEventNames(&da, true) && ok;
    return ok;
}

// Names every column the code needs in one query: if one is missing the query cannot be opened,
// and the null result is the sign that an upgrade is due. The number of rows plays no part.
bool subEventTableComplete(DataAccess &da)
{
    return da.OpenRs(QStringLiteral("SELECT evID, subevID, pos, roundname, zdBZ, DfXs, SSevID"
                                    " FROM tb_comsubevent ORDER BY evID, pos, subevID"))
           != nullptr;
}

namespace {

// The sub-events that older meets ran on a group's own event of the same name (hurdles and
// throws, whose heights and weights differ per age group).
bool subEventRunByGroups(const QString &name)
{
    // Hurdles are matched by the end of the name, so each distance counts; the throws must match
    // the whole name.
    return name.endsWith(QStringLiteral("米栏")) || name == QStringLiteral("铅球") || name == QStringLiteral("铁饼")
           || name == QStringLiteral("标枪");
}

// Gives the first column of a query as numbers. A query that could not be opened gives an empty
// list, the same as one without rows.
QList<int> subEventNumbers(DataAccess &da, const QString &sql, const SqlBinds &binds = {})
{
    QList<int> out;
    auto rs = da.OpenRs(sql, {}, {}, binds);
    for (; rs && !rs->Eof(); rs->MoveNext())
        out << rs->value(0).toInt();
    return out;
}

// The one event of that name and sex other than the sub-event that the group holds selected; 0
// when it holds none or more than one.
int groupsOwnVariant(DataAccess &da, int gID, int subevID, const QString &name)
{
    // evID / 100 is an integer division that yields the sex: sub-event 101 looks only among events
    // 100 to 199. With two matches nothing shows which one the group ran, so the link is not
    // guessed.
    const QList<int> found = subEventNumbers(
        da,
        QStringLiteral("SELECT e.evID FROM tb_evID AS e INNER JOIN tb_Event AS v ON v.eventID = 1000 + e.evID"
                       " WHERE v.gID = :g AND v.sel = 1 AND e.event = :name AND e.evID <> :sub"
                       " AND e.evID / 100 = :sex"),
        {{QStringLiteral("g"), gID}, {QStringLiteral("name"), name}, {QStringLiteral("sub"), subevID},
         {QStringLiteral("sex"), subevID / 100}});
    return found.size() == 1 ? found.first() : 0;
}

// Links a sub-event of a combined event to a group's own event: the sub-event row follows it
// and the group's rounds of the sub-event move along; the standard stays the old event. The
// caller's batch holds the two statements together. False when a statement failed.
bool linkSubEventToGroupEvent(DataAccess &da, int combinedEvID, int gID, int oldEvID, int newEvID)
{
    // One set of values serves the four statements below, each using only some of the names. rid
    // is the roundID of the combined event's rounds: 12 for combined event 412.
    const SqlBinds binds = {{QStringLiteral("ev"), combinedEvID}, {QStringLiteral("g"), gID},
                            {QStringLiteral("old"), oldEvID},     {QStringLiteral("new"), newEvID},
                            {QStringLiteral("rid"), combinedEvID % 100}};
    // The sub-event row is the same for every group: another group's rounds of the old event
    // would lose it, and the purge would take them with their results.
    const std::optional<qint64> othersRounds = queryNumber(
        da, QStringLiteral("SELECT COUNT(*) FROM tb_ER WHERE gID <> :g AND eventID = 1000 + :old AND roundID = :rid"),
        binds);
    // Counts whether the new event is already a sub-event of this combined event; relinking would
    // then give it two rows with the same evID and subevID.
    const std::optional<qint64> taken = queryNumber(
        da, QStringLiteral("SELECT COUNT(*) FROM tb_comsubevent WHERE evID = :ev AND subevID = :new"), binds);
    if (!othersRounds || !taken)
        return false;
    // Leaving the row as it stands is a valid outcome, not a failure, so the upgrade goes on with
    // the next sub-event.
    if (*othersRounds > 0 || *taken > 0)
        return true;
    // Only the rounds of this combined event: the same event may be a sub-event of another.
    return da.ExecSql(QStringLiteral("UPDATE tb_comsubevent SET subevID = :new WHERE evID = :ev AND subevID = :old"), {},
                      {}, binds)
           && da.ExecSql(QStringLiteral("UPDATE tb_ER SET eventID = 1000 + :new"
                                        " WHERE gID = :g AND eventID = 1000 + :old AND roundID = :rid"),
                         {}, {}, binds);
}

} // namespace

// Adds the column for the scoring standard, fills it, then relinks sub-events to the groups' own
// events. The filling has to come before the relinking: SSevID must take the old subevID, the
// event whose table scores the results. It leaves transactions to the caller.
bool UpgradeSubEvents(DataAccess &da)
{
    // A run stopped half-way may have added the column already.
    const bool hasStandard = da.OpenRs(QStringLiteral("SELECT SSevID FROM tb_comsubevent LIMIT 0")) != nullptr;
    if (!hasStandard && !da.ExecSql(QStringLiteral("ALTER TABLE tb_comsubevent ADD COLUMN SSevID INTEGER")))
        return false;
    // Only empty standards are filled, so running this again does not overwrite a standard that
    // was chosen or kept from an earlier run.
    if (!da.ExecSql(QStringLiteral("UPDATE tb_comsubevent SET SSevID = subevID WHERE SSevID IS NULL")))
        return false;

    // Takes only combined events that are selected in the catalogue and that at least one group
    // has selected; the others have no group whose own event could be looked for.
    const QList<int> combinedEvents = subEventNumbers(
        da, QStringLiteral("SELECT evID FROM tb_evID WHERE TF = '全能' AND sel = 1 AND EXISTS"
                           " (SELECT 1 FROM tb_Event AS v WHERE v.sel = 1 AND v.eventID = 1000 + tb_evID.evID)"
                           " ORDER BY evID"));
    for (const int combined : combinedEvents) {
        const SqlBinds ofCombined = {{QStringLiteral("ev"), combined}};
        const QList<int> groups = subEventNumbers(
            da, QStringLiteral("SELECT DISTINCT gID FROM tb_Event WHERE sel = 1 AND eventID = 1000 + :ev ORDER BY gID"),
            ofCombined);
        QList<QPair<int, QString>> subs;
        auto rs = da.OpenRs(QStringLiteral("SELECT c.subevID, e.event FROM tb_comsubevent AS c"
                                           " INNER JOIN tb_evID AS e ON e.evID = c.subevID"
                                           " WHERE c.evID = :ev ORDER BY c.pos, c.subevID"),
                            {}, {}, ofCombined);
        if (!rs)
            return false;
        for (; !rs->Eof(); rs->MoveNext())
            subs.append({rs->value(0).toInt(), rs->text(1)});
        // The rows are already copied into subs, so the query is closed before the loop below
        // writes to the table it read from.
        rs.reset();
        // The search goes on from the group the previous sub-event was found in.
        int g = 0;
        for (const auto &[subevID, name] : subs) {
            if (!subEventRunByGroups(name))
                continue;
            for (; g < groups.size(); ++g) {
                if (const int own = groupsOwnVariant(da, groups[g], subevID, name)) {
                    // A failed statement ends the whole upgrade, so that the batch
                    // openCatalogueSubEvents puts around it covers all links or none.
                    if (!linkSubEventToGroupEvent(da, combined, groups[g], subevID, own))
                        return false;
                    break;
                }
            }
        }
    }
    return true;
}

// Upgrade and renumbering are two batches in this order: the renumbering reads SSevID, which an
// older table gets only through the upgrade. Since they are separate, a failed renumbering does
// not take a finished upgrade back. A complete table skips the upgrade but is renumbered at each
// opening.
bool openCatalogueSubEvents(DataAccess &da, QSqlError *error)
{
    const bool upgraded = subEventTableComplete(da) || runAsOneBatch(da, [&da] { return UpgradeSubEvents(da); }, error);
    const bool renumbered = upgraded && runAsOneBatch(da, [&da] { return RenumberSubEvents(da); }, error);
    // The names read inside a batch that was undone may be gone with it.
    if (!renumbered && SubEventNamesOpen())
        OpenSubEventNames(&da, true);
    return renumbered;
}

// ---- The grid --------------------------------------------------------------------------

namespace SubEvents {

// Lists the tables a sub-event of one sex can be scored by. sexIndex 0 covers evID 100 to 199 and
// sexIndex 1 covers 200 to 299. A failed read gives an empty list, which ListCandidates takes as
// "no filter".
QList<ScoreStandard> ListScoreStandards(DataAccess &da, int sexIndex)
{
    QList<ScoreStandard> out;
    auto rs = da.OpenRs(QStringLiteral("SELECT evID, event, COALESCE(remark, ''), COALESCE(CSE, 0), COALESCE(zdCS, 0)"
                                       " FROM tb_evID WHERE evID >= :lo AND evID < :hi AND (CSE = 1 OR zdCS = 1)"
                                       " ORDER BY evID"),
                        {}, {}, {{QStringLiteral("lo"), (sexIndex + 1) * 100}, {QStringLiteral("hi"), (sexIndex + 2) * 100}});
    if (!rs)
        return out;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString name = rs->text(1);
        const QString shown = withRemark(name, rs->text(2));
        // An event with both tables gives two entries, the custom one first. addSubEvent takes the
        // first entry of a matching name, so the custom table wins when it is in use.
        if (rs->value(4).toInt() == 1)
            out << ScoreStandard{rs->value(0).toInt(), true, name, shown + QStringLiteral("_自定义")};
        if (rs->value(3).toInt() == 1)
            out << ScoreStandard{rs->value(0).toInt(), false, name, shown + QStringLiteral("_标准")};
    }
    return out;
}

// Lists single events of one sex that can become sub-events; team events and combined events are
// left out by the query. Given standards, it keeps only events that could be scored.
QList<SubEventCandidate> ListCandidates(DataAccess &da, int sexIndex, const QList<ScoreStandard> &standards)
{
    QList<SubEventCandidate> out;
    auto rs = da.OpenRs(QStringLiteral("SELECT evID, event, COALESCE(remark, ''), COALESCE(RF, '') FROM tb_evID"
                                       " WHERE evID >= :lo AND evID < :hi AND COALESCE(mltperson, 0) = 0"
                                       " AND TF <> '全能' ORDER BY evID"),
                        {}, {}, {{QStringLiteral("lo"), (sexIndex + 1) * 100}, {QStringLiteral("hi"), (sexIndex + 2) * 100}});
    if (!rs)
        return out;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString name = rs->text(1);
        // Names are compared without the remark, so "100米（青年）" is offered when any "100米" has a
        // table. An empty list of standards lets everything through.
        const bool scored = standards.isEmpty() || std::any_of(standards.cbegin(), standards.cend(),
                                                               [&](const ScoreStandard &s) { return s.name == name; });
        if (scored)
            out << SubEventCandidate{rs->value(0).toInt(), name, withRemark(name, rs->text(2)), rs->text(3)};
    }
    return out;
}

QString titleText(int combinedEvID, const QString &combinedName)
{
    // Combined events 500 to 599 are the women's; any other number is titled as men's.
    const QString sex = combinedEvID / 100 == 5 ? QStringLiteral("女子") : QStringLiteral("男子");
    return sex + QStringLiteral(" ") + combinedName + QStringLiteral(" 子项目");
}

// Reads the grid's rows in order of position. The left joins keep a sub-event whose event or
// standard is gone from the catalogue. The tests for team and combined events stand in the join,
// not in WHERE, so an unsuitable standard shows as missing instead of making the row disappear.
QList<SubEventRow> LoadSubEvents(DataAccess &da, int combinedEvID)
{
    QList<SubEventRow> out;
    auto rs = da.OpenRs(
        QStringLiteral("SELECT c.pos, c.subevID, COALESCE(c.SSevID, 0), COALESCE(c.zdBZ, 0), COALESCE(c.DfXs, 1),"
                       " COALESCE(s.event, ''), COALESCE(s.remark, ''), COALESCE(s.RF, ''),"
                       " st.event, COALESCE(st.remark, '')"
                       " FROM tb_comsubevent AS c LEFT JOIN tb_evID AS s ON s.evID = c.subevID"
                       " LEFT JOIN tb_evID AS st ON st.evID = c.SSevID AND COALESCE(st.mltperson, 0) = 0"
                       " AND st.TF <> '全能'"
                       " WHERE c.evID = :ev ORDER BY c.pos, c.subevID"),
        {}, {}, {{QStringLiteral("ev"), combinedEvID}});
    if (!rs)
        return out;
    for (; !rs->Eof(); rs->MoveNext()) {
        SubEventRow row;
        row.pos = rs->value(0).toInt();
        row.subevID = rs->value(1).toInt();
        row.SSevID = rs->value(2).toInt();
        row.DfXs = rs->value(4).toDouble();
        row.name = withRemark(rs->text(5), rs->text(6));
        row.RF = rs->text(7);
        // st.event is selected without COALESCE for this test: NULL here means the join found no
        // usable standard.
        row.standardMissing = rs->value(8).isNull();
        if (!row.standardMissing) {
            QString text = withRemark(rs->text(8), rs->text(9));
            // The sex is added only when the standard belongs to the other one: sub-event 101
            // scored by 201 gets "(女子)", while 101 scored by 102 gets nothing.
            if (row.SSevID / 100 != row.subevID / 100)
                text += row.SSevID >= 200 ? QStringLiteral("(女子)") : QStringLiteral("(男子)");
            // Only zdBZ 0 means the standard table. Both 1 and 2, which waits for the custom
            // table, are shown as custom.
            text += rs->value(3).toInt() == 0 ? QStringLiteral("_标准") : QStringLiteral("_自定义");
            row.standardText = text;
        }
        out << row;
    }
    return out;
}

// Adds a candidate at the end, with coefficient 1 and the first standard that shares its name. It
// refuses, with a message, an event already in the list or one without a standard.
// RenumberSubEvents deletes rows without a standard, so none may be stored that way.
bool addSubEvent(DataAccess &da, int combinedEvID, const SubEventCandidate &candidate,
                 const QList<ScoreStandard> &standards)
{
    const QString name = subEventBareName(candidate.text);
    const QList<SubEventRow> rows = LoadSubEvents(da, combinedEvID);
    for (const SubEventRow &row : rows)
        if (subEventBareName(row.name) == name) {
            // Both names were cut before their remark, so two variants of one event, such as
            // "铅球（甲组）" and "铅球（乙组）", cannot both be sub-events of the same combined event.
            MsgBoxEx(QStringLiteral("项目：") + name + QStringLiteral(" 已使用！"), MsgInformation, kSubEventRechooseTitle);
            return false;
        }
    const auto standard = std::find_if(standards.cbegin(), standards.cend(),
                                       [&](const ScoreStandard &s) { return s.name == candidate.name; });
    // Without a standard the sub-event could never be scored; it used to vanish at the next
    // load without a word.
    if (standard == standards.cend()) {
        MsgBoxEx(QStringLiteral("项目：") + name + QStringLiteral(" 没有查分标准，不能作为全能子项目！") + MsgBr2
                     + QStringLiteral("请先在“全能查分表”中为该项目设置查分标准。"),
                 MsgInformation, kSubEventRechooseTitle);
        return false;
    }
    // The new position is the row count plus one, which relies on positions running from 1 without
    // gaps. roundname 'A' only fills the column until RenumberSubEvents writes the "place/total"
    // text.
    const bool ok = da.ExecSql(
        QStringLiteral("INSERT INTO tb_comsubevent (evID, subevID, pos, SSevID, roundname, zdBZ, DfXs)"
                       " VALUES (:ev, :sub, :pos, :ss, 'A', :zd, 1)"),
        {}, {},
        {{QStringLiteral("ev"), combinedEvID},
         {QStringLiteral("sub"), candidate.evID},
         {QStringLiteral("pos"), static_cast<int>(rows.size()) + 1},
         {QStringLiteral("ss"), standard->evID},
         {QStringLiteral("zd"), standard->custom ? 1 : 0}});
    return ok || subEventWriteFailed(da, QStringLiteral("子项目未能添加！"));
}

namespace {

// The guard of a step on a sub-event over its rounds in every group: refused while one holds a
// typed row or a finished heat ("该子项目的比赛已有成绩录入，不能<what>！" and the rows), else
// plainQuestion asked (No the default; "" goes ahead).
TypedGuard subEventRoundsGuard(DataAccess &da, int combinedEvID, int subevID, const QString &what, const QString &plainQuestion)
{
    TypedStep step;
    step.what = what;
    step.rule = TypedRule::Refuse;
    step.plainQuestion = plainQuestion;
    step.plainStyle = MsgYesNo | MsgQuestion | MsgDefaultButton2;
    step.refusal = [what](const TypedTouch &) {
        return QStringLiteral("该子项目的比赛已有成绩录入，不能%1！").arg(what) + MsgBr2 + QStringLiteral("以下成绩已录入：");
    };
    // No group is named, so the guard looks at the rounds of every group. For sub-event 101 of
    // combined event 412 these are the rows with eventID 1101 and roundID 12; rounds of the same
    // event under another combined event are not touched.
    return TypedGuard(da, TypedReach().rows({.eventID = 1000 + subevID, .roundID = combinedEvID % 100}), step);
}

// Whether the guard lets the step go on; a meet that cannot be read is shown.
bool subEventRoundsGoAhead(TypedGuard &guard)
{
    QString why;
    if (guard.goesAhead(&why))
        return true;
    // A message appears only when the guard handed back a reason; with or without one, the step
    // does not go on.
    if (!why.isEmpty())
        MsgBoxEx(why, MsgCritical, kSubEventPromptTitle);
    return false;
}

} // namespace

// Sets the table a sub-event is scored by. The standard must share the sub-event's kind, result
// format and direction, because pointsFor compares results as bare numbers: a different format or
// direction would make the limits meaningless.
bool chooseStandard(DataAccess &da, int combinedEvID, int pos, const ScoreStandard &standard)
{
    const int subevID = subEventAt(da, combinedEvID, pos);
    if (subevID == 0)
        return false;
    const ScoringNature mine = scoringNatureOf(da, subevID);
    const ScoringNature theirs = scoringNatureOf(da, standard.evID);
    // The guard is asked only about a standard that fits; an unsuitable one gets the message below
    // instead. The empty question means the operator is not asked when no result stands in the
    // way.
    if (mine.found && mine == theirs) {
        // The points of its results were looked up in the standard's table: another table is
        // taken only before they are typed.
        TypedGuard guard = subEventRoundsGuard(da, combinedEvID, subevID, QStringLiteral("更改查分标准"), QString());
        if (!subEventRoundsGoAhead(guard))
            return false;
    }
    // found is tested on its own because two events missing from the catalogue would compare
    // equal.
    if (!mine.found || !(mine == theirs)) {
        MsgBoxEx(QStringLiteral("全能子项目 与 查分标准项目，必须：") + MsgBr2 + QStringLiteral("    1、田径赛一致；") + MsgBr2
                     + QStringLiteral("    2、成绩格式一致；") + MsgBr2 + QStringLiteral("    3、比慢或者比小属性一致。") + MsgBr2
                     + QStringLiteral("请重新选择查分标准项目！"),
                 MsgCritical, QStringLiteral("查分标准 选择错误！"));
        return false;
    }
    // SSevID and zdBZ are written together, since the same event can have both a standard and a
    // custom table and only the pair says which one counts.
    const bool ok = da.ExecSql(QStringLiteral("UPDATE tb_comsubevent SET SSevID = :ss, zdBZ = :zd"
                                              " WHERE evID = :ev AND subevID = :sub"),
                               {}, {},
                               {{QStringLiteral("ss"), standard.evID},
                                {QStringLiteral("zd"), standard.custom ? 1 : 0},
                                {QStringLiteral("ev"), combinedEvID},
                                {QStringLiteral("sub"), subevID}});
    return ok || subEventWriteFailed(da, QStringLiteral("查分标准未能保存！"));
}

// Checks the typed coefficient and describes the change without writing it; the write happens when
// the returned change is made. A refused text has already been shown to the operator when nullopt
// comes back.
std::optional<StandingsChange> coefficientChange(DataAccess &da, int combinedEvID, int pos, const QString &typed)
{
    bool number = false;
    const double value = typed.trimmed().toDouble(&number);
    // A blank used to be stored as 0, which wipes out the sub-event's points unseen.
    if (!number || !(value > 0)) {
        MsgBoxEx(QStringLiteral("系数必须是大于0的数字！"), MsgInformation, kSubEventPromptTitle);
        return std::nullopt;
    }
    const std::optional<QStringList> name =
        queryTexts(da, QStringLiteral("SELECT IFNULL(sex, '') || IFNULL(event, '') FROM tb_evID WHERE evID = :ev"),
                   {{QStringLiteral("ev"), combinedEvID}});
    StandingsChange change;
    // The name only serves the wording: if it cannot be read, the combined event's number stands
    // in and the change still goes ahead.
    change.action = QStringLiteral("修改 %1 子项目的系数").arg(name && !name->isEmpty() ? name->first() : QString::number(combinedEvID));
    change.kind = StandingsChange::Kind::Totals;
    change.combinedEvents = {combinedEvID};
    // Runs after this function has returned, so the numbers are captured by value; da is captured
    // by reference and must outlive the change. The row is found by position when it runs, so the
    // sub-events must not be moved between building the change and making it.
    change.change = [&da, combinedEvID, pos, value](bool, QString *error) {
        if (da.ExecSql(QStringLiteral("UPDATE tb_comsubevent SET DfXs = :xs WHERE evID = :ev AND pos = :pos"), {}, {},
                       {{QStringLiteral("xs"), value}, {QStringLiteral("ev"), combinedEvID}, {QStringLiteral("pos"), pos}}))
            return true;
        return failWith(error, QStringLiteral("系数未能保存！") + MsgBr2 + da.lastError().text());
    };
    return change;
}

// Makes the coefficient change at once, with an empty second argument where a standings keeper
// could be given. A text that coefficientChange refused returns without a second message; any
// outcome other than Done is shown as a failed save.
bool setCoefficient(DataAccess &da, int combinedEvID, int pos, const QString &typed)
{
    const std::optional<StandingsChange> change = coefficientChange(da, combinedEvID, pos, typed);
    if (!change)
        return false;
    QString why;
    return makeStandingsChange(da, {}, *change, &why) == StandingsChangeOutcome::Done
           || subEventWriteFailed(da, QStringLiteral("系数未能保存！"));
}

// Removes the sub-event at a position and closes the gap behind it. It deletes no rounds itself:
// PurgeSubEventRounds later finds them without a tb_comsubevent row, which is why the guard is
// asked beforehand. An empty position gives false without a message.
bool removeSubEvent(DataAccess &da, int combinedEvID, int pos)
{
    const int subevID = subEventAt(da, combinedEvID, pos);
    if (subevID == 0)
        return false;
    // Its rounds in every group go with it (the purge takes a round that lost its sub-event):
    // refused while one of them has a typed row or a finished heat.
    TypedGuard guard =
        subEventRoundsGuard(da, combinedEvID, subevID, QStringLiteral("删除该子项目"), QStringLiteral("确定要删除该子项目吗？"));
    if (!subEventRoundsGoAhead(guard))
        return false;
    QString why;
    const bool removed = guard.runBatch(
        [&] {
            // The delete comes first, then the rows behind move up: removing position 2 of 4 turns
            // 3 into 2 and 4 into 3. Both run in one batch, because a delete without the shift
            // would leave a gap that addSubEvent's count does not expect.
            return da.ExecSql(QStringLiteral("DELETE FROM tb_comsubevent WHERE evID = :ev AND subevID = :sub"), {}, {},
                              {{QStringLiteral("ev"), combinedEvID}, {QStringLiteral("sub"), subevID}})
                   && da.ExecSql(QStringLiteral("UPDATE tb_comsubevent SET pos = pos - 1 WHERE evID = :ev AND pos > :pos"), {}, {},
                                 {{QStringLiteral("ev"), combinedEvID}, {QStringLiteral("pos"), pos}});
        },
        &why);
    if (!removed)
        MsgBoxEx(QStringLiteral("子项目未能删除！") + MsgBr2 + why, MsgCritical, kSubEventPromptTitle);
    return removed;
}

// Swaps a sub-event with its neighbour above or below. At either end of the list there is no
// neighbour, and it gives false without a message.
bool moveSubEvent(DataAccess &da, int combinedEvID, int pos, bool up)
{
    const int neighbourPos = up ? pos - 1 : pos + 1;
    const int moving = subEventAt(da, combinedEvID, pos);
    // Both subevIDs are read before anything is written, so the updates below can name their rows
    // by subevID while the positions change.
    const int neighbour = neighbourPos > 0 ? subEventAt(da, combinedEvID, neighbourPos) : 0;
    if (moving == 0 || neighbour == 0)
        return false;
    // Parked outside the real positions so that no two rows ever share one.
    SqlBatch batch(da);
    // Moving position 3 up: the row goes to 100, its neighbour from 2 to 3, and then the row from
    // 100 to 2. Writing 2 directly would put two rows at one position for a moment.
    setSubEventPos(da, combinedEvID, moving, up ? 100 : 101);
    setSubEventPos(da, combinedEvID, neighbour, pos);
    setSubEventPos(da, combinedEvID, moving, neighbourPos);
    return batch.finish() || subEventWriteFailed(da, QStringLiteral("子项目的顺序未能保存！"));
}

} // namespace SubEvents
