/*
 * Converts lane draw settings between the stored string, such as "3,4|2", and one priority number
 * per lane that can be edited. Events are read from tb_evID, their string is spread into
 * priorities, typed values are normalised, and the priorities are joined back into a string and
 * stored by event code. The fixed rule table is served separately as titles, strings and cell
 * texts. Parsing goes through laneGroups, so group numbers here follow its dropping of empty
 * groups.
 */
#include "scheduling/lanepriorities.h"

#include "core/dataaccess.h"
#include "core/failwith.h"

namespace {

// The rules of the fixed table, in its column order.
struct LaneRuleDesign {
    const char *title;
    const char *lines;
};
constexpr LaneRuleDesign kLaneRules[] = {
    {"旧规则", "3,4,5,6|7,8|1,2"},
    {"直道项目(新规则)", "3,4,5,6|2,7|1,8"},
    {"200米(新规则)", "5,6,7|3,4,8|1,2"},
    {"400米(新规则)", "4,5,6,7|3,8|1,2"},
};

} // namespace

// Grouping includes the lane string and NpG, so one event code yields several rows when its
// catalogue rows differ in either.
std::optional<QList<LaneEventRow>> readLaneEvents(DataAccess &da, QString *error)
{
    // A remark that was never written counts as none (not as a name lost).
    auto rs = da.OpenRs(QStringLiteral(
        "SELECT evID % 100 AS eID,"
        " IFNULL(event, '') || CASE WHEN IFNULL(remark, '') = '' THEN '' ELSE '(' || remark || ')' END AS eName,"
        " IFNULL(Lines, '') AS Lines, NpG"
        " FROM tb_evID WHERE TF = '径赛' AND NpG < 11 AND sel = 1"
        " GROUP BY evID % 100, event, remark, TF, IFNULL(Lines, ''), NpG, sel"
        " ORDER BY evID % 100, MIN(evID)"));
    if (!rs) {
        failWith(error, QStringLiteral("读取径赛项目：") + da.lastError().text());
        return std::nullopt;
    }
    QList<LaneEventRow> rows;
    for (; !rs->Eof(); rs->MoveNext())
        rows << LaneEventRow{rs->value(0).toInt(), rs->text(1), rs->text(2), rs->value(3).toInt()};
    return rows;
}

// Index 0 is lane 1, and 0 means no priority: "3,4|2" starts 0,2,1,1. The first group naming a
// lane wins; lanes outside the editor's range are skipped.
QList<int> lanePriorities(const QString &lines)
{
    QList<int> priorities(kEditorLanes, 0);
    const QList<QList<int>> groups = laneGroups(lines);
    for (int g = 0; g < groups.size(); ++g)
        for (const int lane : groups.at(g))
            if (lane >= 1 && lane <= kEditorLanes && priorities.at(lane - 1) == 0)
                priorities[lane - 1] = g + 1;
    return priorities;
}

QString typedLanePriority(const QString &text)
{
    bool ok = false;
    const int p = text.trimmed().toInt(&ok);
    // A priority beyond the ten groups would stand in the cell yet never in the string.
    return ok && p >= 1 && p <= kEditorLanes ? QString::number(p) : QString();
}

// Unused priorities leave no empty group, so priorities 1 and 3 read back as 1 and 2. Lanes with
// priority 0 are left out.
QString laneStringFromPriorities(const QList<int> &priorities)
{
    QStringList groups;
    for (int p = 1; p <= kEditorLanes; ++p) {
        QStringList lanes;
        for (int lane = 1; lane <= priorities.size() && lane <= kEditorLanes; ++lane)
            if (priorities.at(lane - 1) == p)
                lanes << QString::number(lane);
        if (!lanes.isEmpty())
            groups << lanes.join(QLatin1Char(','));
    }
    return groups.join(QLatin1Char('|'));
}

// Updates all selected track rows sharing the code, so variants listed separately end up with the
// same string.
bool storeEventLanes(DataAccess &da, int eventCode, const QString &lines, QString *error)
{
    if (!da.ExecSql(QStringLiteral("UPDATE tb_evID SET Lines = :lines WHERE TF = '径赛' AND sel = 1 AND evID % 100 = :code"),
                    {}, {}, {{QStringLiteral("lines"), lines}, {QStringLiteral("code"), eventCode}}))
        return failWith(error, QStringLiteral("保存道次设置：") + da.lastError().text());
    return true;
}

QString laneRuleCorner()
{
    return QStringLiteral("道次抽签");
}

QList<LaneRuleColumn> laneRuleColumns()
{
    QList<LaneRuleColumn> columns;
    for (const LaneRuleDesign &r : kLaneRules)
        columns << LaneRuleColumn{QString::fromUtf8(r.title), QString::fromUtf8(r.lines)};
    return columns;
}

QStringList laneRuleRowTitles()
{
    return {QStringLiteral("最好3或4名"), QStringLiteral("次优2或3名"), QStringLiteral("最后2名")};
}

// The group counts from 1: group 2 of "5,6,7|3,4,8|1,2" gives "抽3,4,8道".
QString laneRuleText(const QString &lines, int group)
{
    const QList<QList<int>> groups = laneGroups(lines);
    if (group < 1 || group > groups.size())
        return QString();
    QStringList lanes;
    for (const int lane : groups.at(group - 1))
        lanes << QString::number(lane);
    return QStringLiteral("抽") + lanes.join(QLatin1Char(',')) + QStringLiteral("道");
}

// DrawLanes overwrites heatSize and lanes with what it resolved, so both restart from the
// catalogue here. The heat size is set first because NextRoundLanes fills in a family default only
// when it is 8.
void reloadRoundLanes(LaneDrawState &lanes, const CatalogueRound &event, const QString &caption)
{
    lanes.heatSize = event.NpG;
    lanes.lanes = event.Lines;
    NextRoundLanes(lanes.lanes, caption, lanes.heatSize);
    lanes.laneCount = event.NpG;
}
