/*
 * Folds the catalogue table tb_evID, which has one row per sex variant, into one entry per event
 * number. An EventKind supplies the number arithmetic with which LoadEventList selects the rows
 * and writes missing defaults back. The drop-down lists, the stored view setting and the typing
 * check are separate helpers that need no earlier call. AddLimitGate alone keeps state between
 * calls, namely whether its next refusal is shown.
 */
#include "setup/eventcatalogue.h"

#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/settingsrows.h"

#include <QMap>

// Track and field share the sex digits 1 to 3 and split the numbers into 0 to 49 and 50 to 99,
// while combined events take 10 to 48 under the digits 4 to 6. Women's track event 5 is thus evID
// (1 + 1) × 100 + 5 = 205, and mixed combined event 11 is 611.
EventKind EventKind::track() { return {QStringLiteral("径赛"), 0, 50, 1}; }
EventKind EventKind::field() { return {QStringLiteral("田赛"), 50, 50, 1}; }
EventKind EventKind::combined() { return {QStringLiteral("全能"), 10, 39, 4}; }

QString EventKind::eventFilter(int number) const
{
    // Track number 5 gives evID = 105 or evID = 205 or evID = 305. The clause has no parentheses
    // of its own, so a caller that adds an AND has to bracket it, or the AND would bind to the
    // last comparison alone.
    return QStringLiteral("evID = %1 or evID = %2 or evID = %3")
        .arg(evID(number, 0)).arg(evID(number, 1)).arg(evID(number, 2));
}

namespace EventCatalogue {

namespace {

// The view row, found by its Type or by its Name: older meets carry one of the two.
SysRowKey allEvKey()
{
    return SysRowKey::byTypeOrName(QStringLiteral("项目定义"), QStringLiteral("AllEV"));
}

// The evID range of a kind: its sex digits × 100 + its numbers.
QString catalogueKindWhere(const EventKind &kind)
{
    // Track and field cover the same range, evID 100 to 399, so TF must separate them; combined
    // events run from 400 to 699. The caller has to bind :tf.
    return QStringLiteral("TF = :tf AND evID >= %1 AND evID < %2")
        .arg(kind.firstSexDigit * 100).arg((kind.firstSexDigit + 3) * 100);
}

} // namespace

void fillEmptyRemarks(DataAccess &da)
{
    da.ExecSql(QStringLiteral("UPDATE tb_evID SET remark = '' WHERE remark IS NULL"));
}

QList<CatalogueEvent> LoadEventList(DataAccess &da, const EventKind &kind)
{
    QList<CatalogueEvent> events;
    const SqlBinds tf{{QStringLiteral("tf"), kind.kindText}};
    // Ordered by number, then evID: the men's row, when there is one, is the first found.
    auto rs = da.OpenRs(QStringLiteral("SELECT evID, evID % 100 AS nn, event, RF, MpG, NpG, rounds, remark, BZ,"
                                       " mltperson, bm, RpT, sel FROM tb_evID WHERE ")
                            + catalogueKindWhere(kind) + QStringLiteral(" ORDER BY evID % 100, evID"),
                        {}, {}, tf);
    // A failed read gives an empty list, which the caller cannot tell from a kind without events.
    if (!rs)
        return events;
    QMap<int, int> rowOfNumber;
    QSet<int> numbersToMend;
    for (; !rs->Eof(); rs->MoveNext()) {
        const int evID = rs->value(QStringLiteral("evID")).toInt();
        const int number = rs->value(QStringLiteral("nn")).toInt();
        const int sexIndex = evID / 100 - kind.firstSexDigit;
        if (!rowOfNumber.contains(number)) {
            CatalogueEvent e;
            e.number = number;
            e.name = rs->text(QStringLiteral("event"));
            e.RF = rs->text(QStringLiteral("RF"));
            e.MpG = rs->text(QStringLiteral("MpG"));
            e.NpG = rs->text(QStringLiteral("NpG"));
            e.rounds = rs->text(QStringLiteral("rounds"));
            e.remark = rs->text(QStringLiteral("remark"));
            const QString bz = rs->text(QStringLiteral("BZ"));
            // Missing defaults are noted by number here and written after the loop, once the
            // record set is released, so tb_evID is not updated while it is still being read.
            if (e.MpG.isEmpty() || e.rounds.isEmpty() || bz.isEmpty())
                numbersToMend.insert(number);
            if (e.MpG.isEmpty())
                e.MpG = QStringLiteral("100");
            if (e.rounds.isEmpty())
                e.rounds = QStringLiteral("决赛");
            e.standard = bz == QStringLiteral("1");
            e.team = rs->value(QStringLiteral("mltperson")).toInt() != 0;
            e.reversed = rs->value(QStringLiteral("bm")).toInt() != 0;
            e.RpT = rs->value(QStringLiteral("RpT")).toInt();
            rowOfNumber.insert(number, static_cast<int>(events.size()));
            events.append(e);
        }
        // Later variants add their flag to the entry made by the first, so rows 105 and 205 end as
        // one event. The range check keeps the index inside the array of three.
        if (sexIndex >= 0 && sexIndex < 3 && rs->value(QStringLiteral("sel")).toInt() == 1)
            events[rowOfNumber.value(number)].offered[static_cast<size_t>(sexIndex)] = true;
    }
    rs.reset();
    for (const int number : std::as_const(numbersToMend)) {
        const QString where = QStringLiteral(" WHERE (") + kind.eventFilter(number) + QStringLiteral(")");
        da.ExecSql(QStringLiteral("UPDATE tb_evID SET MpG = 100") + where + QStringLiteral(" AND MpG IS NULL"));
        da.ExecSql(QStringLiteral("UPDATE tb_evID SET rounds = '决赛'") + where
                   + QStringLiteral(" AND (rounds IS NULL OR rounds = '')"));
        da.ExecSql(QStringLiteral("UPDATE tb_evID SET BZ = 0") + where + QStringLiteral(" AND BZ IS NULL"));
    }
    return events;
}

QSet<int> eventsInUse(DataAccess &da)
{
    QSet<int> used;
    // The inner joins need a matching row in both tb_JBevent and tb_Event; a sel of 1 in either is
    // then enough. A failed query leaves the set empty, just like no event in use.
    const auto ids = queryTexts(da, QStringLiteral(
        "SELECT DISTINCT V.evID FROM tb_evID V INNER JOIN tb_JBevent J ON J.evID = V.evID"
        " INNER JOIN tb_Event E ON E.eventID = J.eventID WHERE J.sel = 1 OR E.sel = 1"));
    if (ids) {
        for (const QString &id : *ids)
            used.insert(id.toInt());
    }
    return used;
}

QList<ResultFormatChoice> resultFormats(const EventKind &kind)
{
    if (kind == EventKind::field()) {
        return {
            {QStringLiteral("#.##"), QStringLiteral("如:5.26米、5.26分、5秒26")},
            {QStringLiteral("##.##"), QStringLiteral("如:12.34米、12.34分、12秒34")},
            {QStringLiteral("#:##.##"), QStringLiteral("如:1分23秒45")},
            {QStringLiteral("##:##.##"), QStringLiteral("如:12分34秒56")},
            {QStringLiteral("###.##"), QStringLiteral("如:123.45米、123.45分")},
            {QStringLiteral("#"), QStringLiteral("如:5个、5分")},
            {QStringLiteral("##"), QStringLiteral("如:12个、12分")},
            {QStringLiteral("###"), QStringLiteral("如:123个、123分")},
            {QStringLiteral("####"), QStringLiteral("如:1234个、1234分")},
            {QStringLiteral("#.#"), QStringLiteral("如:5.6米、5秒6")},
            {QStringLiteral("##.#"), QStringLiteral("如:12.3厘米、12秒3")},
            {QStringLiteral("##.###"), QStringLiteral("比如:12秒345（轮滑轮滑专用）")},
        };
    }
    return {
        {QStringLiteral("#.##"), QStringLiteral("如:6秒78")},
        {QStringLiteral("##.##"), QStringLiteral("如:12秒34")},
        {QStringLiteral("#:##.##"), QStringLiteral("如:1分23秒45")},
        {QStringLiteral("##:##.##"), QStringLiteral("如:12分34秒56")},
        {QStringLiteral("#:##:##.##"), QStringLiteral("如:1小时23分45秒76")},
        {QStringLiteral("#:##"), QStringLiteral("如:1分23秒")},
        {QStringLiteral("##:##"), QStringLiteral("如:12分34秒")},
        {QStringLiteral("#:##:##"), QStringLiteral("如:1小时23分34秒")},
        {QStringLiteral("##.#"), QStringLiteral("如:12.3秒")},
        {QStringLiteral("#:##.#"), QStringLiteral("如:1分23秒4")},
        {QStringLiteral("##:##.#"), QStringLiteral("如:12分34秒5")},
        {QStringLiteral("##.###"), QStringLiteral("比如:12秒345（轮滑轮滑专用）")},
    };
}

QList<RoundSchemeChoice> roundSchemes(DataAccess &da, const EventKind &kind)
{
    const bool field = kind == EventKind::field();
    QList<RoundSchemeChoice> choices{
        {-1, QStringLiteral("决赛"), {}},
        {0, field ? QStringLiteral("及格赛＋决赛") : QStringLiteral("预赛＋决赛"), {}},
        {-2, QStringLiteral("-以下选择按规则进行设置-"), {}},
    };
    // Rule IDs start above 0, so they cannot collide with the fixed data values 0, -1 and -2. If
    // the read fails, the fixed choices are still returned.
    auto rs = da.OpenRs(QStringLiteral("SELECT rdGID, rdGname, remark FROM tb_rdG"
                                       " WHERE rdGID > 0 AND rdGname NOT LIKE '%田赛%' ORDER BY rdGID"));
    if (!rs)
        return choices;
    for (; !rs->Eof(); rs->MoveNext())
        choices.append({rs->value(QStringLiteral("rdGID")).toInt(), rs->text(QStringLiteral("rdGname")),
                        rs->text(QStringLiteral("remark"))});
    return choices;
}

bool readOnlyOffered(DataAccess &da)
{
    // Only "0" shows everything; a missing or other value keeps the designed "选用".
    return SettingsRows(da).read(allEvKey(), QStringLiteral("1")) != QStringLiteral("0");
}

bool writeOnlyOffered(DataAccess &da, bool onlyOffered)
{
    // Update only: a meet without the row keeps showing the designed view, and closes all the same.
    return SettingsRows(da).update(allEvKey(), onlyOffered ? QStringLiteral("1") : QStringLiteral("0"));
}

bool typedFits(const QString &text, const QString &selected, QChar ch, int maxBytes)
{
    if (ch == QChar(8) || ch == QChar(13) || ch == QChar(10))
        return true;
    // A Chinese character takes two bytes in this code page: with 16 allowed, eight of them fill
    // the edit, a ninth gives 16 + 2 = 18 and is refused, but typed over a selected one it gives
    // 16 + 2 - 2 = 16 and passes.
    return cp936Length(text) + cp936Length(QString(ch)) - cp936Length(selected) <= maxBytes;
}

AddLimitGate::Start AddLimitGate::beginNameEdit(const EventKind &kind, int eventCount, bool onAddLine)
{
    // Editing an existing name is allowed even at the limit. With 50 track events, a first start
    // on the add line is refused silently; after an edit of another row the next refusal shows the
    // message, and the one after that is silent again.
    if (!onAddLine || eventCount < kind.limit) {
        m_armed = true;
        return Start::Allowed;
    }
    const bool show = m_armed;
    m_armed = false;
    return show ? Start::RefusedWithMessage : Start::RefusedSilently;
}

QString AddLimitGate::message(const EventKind &kind)
{
    return QStringLiteral("最多可设置 %1 个%2项目（含标准项目）！").arg(kind.limit).arg(kind.kindText);
}

} // namespace EventCatalogue
