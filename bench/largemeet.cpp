#include "largemeet.h"
#include "awardsgrowth.h"
#include "officialsgrowth.h"
#include "orderbookgrowth.h"
#include "rankedresults.h"
#include "teamstaffgrowth.h"

#include "masterdbgenerator.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/preparedrows.h"
#include "meetdb/competitionunits.h"
#include "meetdb/schema.h"
#include "meetdb/upgradesteps.h"
#include "scheduling/groupingservice.h"
#include "scheduling/roundsgrid.h"
#include "scheduling/roundsstore.h"

#include <QCryptographicHash>
#include <QDate>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QtEndian>
#include <algorithm>
#include <optional>
#include <tuple>

namespace largemeet {

bool growthRun(DataAccess &da, const QString &sql, const QVariantList &values, QString *error)
{
    if (da.RunSql(sql, {}, {}, SqlBinds::positional(values)))
        return true;
    return failWith(error, QStringLiteral("%1: %2").arg(sql, da.lastError().text()));
}

std::optional<QList<QVariantList>> growthRows(DataAccess &da, const QString &sql, const QVariantList &values, QString *error)
{
    // Read forward once, as the program's own large reads are: a recordset prepares its
    // statement again to describe it and copies every row as Qt's driver converts it, which cost
    // the timed phases that look rows up here more than the program's work they stand beside.
    QSqlError why;
    std::optional<QList<QVariantList>> rows = queryRows(da, sql, SqlBinds::positional(values), &why);
    if (!rows)
        failWith(error, QStringLiteral("%1: %2").arg(sql, why.text()));
    return rows;
}

namespace {

using Row = QVariantList;
using ColumnValues = QList<QPair<QString, QVariant>>;

// Bib numbers of a team: a block of its group's thousand (the sample numbers its schools so).
constexpr int GrowthBibBlock = 40;
// Athletes per heat of a first round, and finalists.
constexpr int GrowthLaneCount = 8;

std::optional<qint64> growthNumber(DataAccess &da, const QString &sql, QString *error)
{
    const auto rows = growthRows(da, sql, {}, error);
    if (!rows)
        return std::nullopt;
    return rows->isEmpty() || rows->first().isEmpty() ? 0 : rows->first().first().toLongLong();
}

// Copies the rows of a table that match (the sample's rows, for everything a step does not
// choose itself) with the columns of set given new values. The columns come from the schema,
// so a column added to a table later is copied as well.
bool cloneRows(DataAccess &da, const QString &tableName, const ColumnValues &match, const ColumnValues &set,
               QString *error)
{
    const SchemaTable *table = meetSchema().table(tableName);
    if (!table)
        return failWith(error, QStringLiteral("no table %1 in the meet schema").arg(tableName));
    QStringList columns;
    QStringList selected;
    Row values;
    for (const SchemaColumn &column : table->columns) {
        columns << sqlName(column.name);
        const auto given = std::find_if(set.cbegin(), set.cend(), [&](const auto &c) {
            return c.first.compare(column.name, Qt::CaseInsensitive) == 0;
        });
        if (given == set.cend()) {
            selected << sqlName(column.name);
        } else {
            selected << QStringLiteral("?");
            values << given->second;
        }
    }
    QStringList where;
    for (const auto &[name, value] : match) {
        where << sqlName(name) + QStringLiteral(" = ?");
        values << value;
    }
    return growthRun(da,
                     QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4")
                         .arg(sqlName(table->name), columns.join(QLatin1Char(',')), selected.join(QLatin1Char(',')),
                              where.join(QStringLiteral(" AND "))),
                     values, error);
}

// Adds rows in turns, one per candidate and turn, until count reaches target; a candidate that
// can give no more (spent) drops out. False (and *error) when none is left before the target.
template <typename T, typename Spent, typename Add>
bool inTurns(QList<T> &open, qint64 count, qint64 target, Spent spent, Add add, const QString &noneLeft,
             QString *error)
{
    while (count < target) {
        open.removeIf(spent);
        if (open.isEmpty())
            return failWith(error, noneLeft);
        for (T &candidate : open) {
            if (count >= target || spent(candidate))
                continue;
            if (!add(candidate))
                return false;
            ++count;
        }
    }
    return true;
}

template <typename T>
const T &pick(QRandomGenerator &random, const QList<T> &list)
{
    return list.at(random.bounded(static_cast<int>(list.size())));
}

const QStringList &surnames()
{
    static const QStringList list = QStringLiteral("王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 高 林 罗 郑 梁 谢 宋 唐 许 韩 冯 邓 曹")
                                        .split(QLatin1Char(' '));
    return list;
}

QString personName(QRandomGenerator &random, bool male)
{
    static const QStringList boys = QStringLiteral("浩 宇 轩 博 文 俊 杰 子 涛 明 辉 强 磊 晨 阳 鹏 睿 泽 航 志").split(QLatin1Char(' '));
    static const QStringList girls = QStringLiteral("欣 怡 雨 婷 佳 琪 诗 涵 梦 瑶 思 雪 悦 晴 颖 静 萱 琳 妍 彤").split(QLatin1Char(' '));
    const QStringList &given = male ? boys : girls;
    QString name = pick(random, surnames()) + pick(random, given);
    if (random.bounded(3) != 0)
        name += pick(random, given);
    return name;
}

// A result as the program stores it: exactly the mask's length, a digit in every "#".
QString resultText(QRandomGenerator &random, const QString &mask)
{
    QString text = mask;
    for (QChar &c : text)
        if (c == QLatin1Char('#'))
            c = QChar(u'0' + random.bounded(10));
    return text;
}

// --- the steps --------------------------------------------------------------------------------

// The sex a group takes athletes of, as SQL over its row g: a boys' group limits men per unit
// and not women, a girls' group the other way round (as the sample's groups do). A group that
// limits both, or neither, takes none of its own, as an area's main group, which limits nothing
// and whose sub-groups hold the athletes. Null for such a group.
QString groupSexSql()
{
    return QStringLiteral("(CASE WHEN IFNULL(g.LRS0, 0) > 0 AND IFNULL(g.LRS1, 0) <= 0 THEN '男' "
                          "WHEN IFNULL(g.LRS1, 0) > 0 AND IFNULL(g.LRS0, 0) <= 0 THEN '女' END)");
}

// Areas of seven groups. The primary schools form a family: a main group with a boys' and a
// girls' sub-group that share its list of schools. The entry form takes a family's athletes in
// its sub-groups only, so the main group holds no athlete and no individual event (the area's
// relays come with the team entries). The secondary schools' boys' and girls' groups (junior and
// senior) stand on their own, as the sample's do; they also leave enough groups with individual
// events for the events the meet holds. The last area takes what is left, a family only when
// three groups are left. Every group copies the sample's first boys' or girls' group with its
// grade codes and record categories; a family's main group the boys' one without its limits per
// unit (they would limit a unit over the whole family).
bool growGroups(GrowthContext &g, QString *error)
{
    const QString firstOfSex = QStringLiteral("SELECT min(gID) FROM tb_Group g WHERE gID > 0 AND %1 = '%2'");
    const auto have = growthNumber(g.da, QStringLiteral("SELECT count(*) FROM tb_Group WHERE gID > 0"), error);
    const auto boysTemplate = growthNumber(g.da, firstOfSex.arg(groupSexSql(), QStringLiteral("男")), error);
    const auto girlsTemplate = growthNumber(g.da, firstOfSex.arg(groupSexSql(), QStringLiteral("女")), error);
    const auto last = growthNumber(g.da, QStringLiteral("SELECT max(gID) FROM tb_Group"), error);
    if (!have || !boysTemplate || !girlsTemplate || !last)
        return false;
    if (*boysTemplate == 0 || *girlsTemplate == 0)
        return failWith(error, QStringLiteral("the sample meet has no boys' group and girls' group to copy"));
    const auto addGroup = [&](int id, const QString &name, int GgID, qint64 from, const ColumnValues &more) {
        ColumnValues set{{QStringLiteral("gID"), id},
                         {QStringLiteral("gName"), name},
                         {QStringLiteral("GgID"), GgID},
                         {QStringLiteral("sHM"), QString::number(id * 1000 + 1)},
                         {QStringLiteral("eHM"), QString::number(id * 1000 + 999)}};
        set += more;
        if (!cloneRows(g.da, QStringLiteral("tb_Group"), {{QStringLiteral("gID"), from}}, set, error))
            return false;
        for (const char *perGroup : {"tb_DJscore", "tb_GR"})
            if (!cloneRows(g.da, QLatin1String(perGroup), {{QStringLiteral("gID"), from}}, {{QStringLiteral("gID"), id}}, error))
                return false;
        return true;
    };
    const ColumnValues noLimits{{QStringLiteral("LRS0"), 0}, {QStringLiteral("eLRS0"), 0}, {QStringLiteral("aLES0"), 0},
                                {QStringLiteral("LRS1"), 0}, {QStringLiteral("eLRS1"), 0}, {QStringLiteral("aLES1"), 0},
                                {QStringLiteral("LRS"), 0}};
    int count = static_cast<int>(*have);
    int gID = static_cast<int>(*last);
    static const QStringList levels{QStringLiteral("小学"), QStringLiteral("初中"), QStringLiteral("高中")};
    for (int area = 1; count < g.sizes.groups; ++area) {
        const int left = g.sizes.groups - count;
        const bool family = left >= 3;
        if (gID + std::min(left, 7) > 255)
            return failWith(error, QStringLiteral("more groups than group numbers"));
        const QString areaName = QStringLiteral("第%1片区").arg(area);
        int main = 0;
        if (family) {
            main = ++gID;
            if (!addGroup(main, areaName + QStringLiteral("小学组"), main, *boysTemplate, noLimits))
                return false;
            ++count;
        }
        // The primary schools' boys and girls in the family, then the secondary schools' groups.
        for (int k = family ? 0 : 2; k < 6 && count < g.sizes.groups; ++k) {
            const bool boys = k % 2 == 0;
            const int id = ++gID;
            const QString name = areaName + levels.at(k / 2) + (boys ? QStringLiteral("男子组") : QStringLiteral("女子组"));
            if (!addGroup(id, name, k < 2 ? main : id, boys ? *boysTemplate : *girlsTemplate, {}))
                return false;
            ++count;
        }
    }
    return true;
}

// Schools in the groups that have none: a school has the same number in every group of an area
// (its main group and sub-groups), and a block of bib numbers in each.
bool growTeams(GrowthContext &g, QString *error)
{
    static const QStringList places = QStringLiteral("城东 城西 城南 城北 江北 江南 湖滨 山前 新区 开发区 高新区 滨海 河西 桥头 东关 西关")
                                          .split(QLatin1Char(' '));
    const auto have = growthNumber(g.da, QStringLiteral("SELECT count(*) FROM tb_Team"), error);
    const auto templ = growthNumber(g.da, QStringLiteral("SELECT min(tID) FROM tb_Team"), error);
    const auto empty = growthRows(g.da, QStringLiteral("SELECT gID, GgID FROM tb_Group g WHERE gID > 0 AND NOT EXISTS "
                                                       "(SELECT 1 FROM tb_Team t WHERE t.gID = g.gID) ORDER BY GgID, gID"),
                                  {}, error);
    if (!have || !templ || !empty)
        return false;
    int count = static_cast<int>(*have);
    if (count >= g.sizes.teams)
        return true;
    QMap<int, QList<int>> families; // main group -> its groups
    for (const Row &r : *empty)
        families[r.at(1).toInt()] << r.at(0).toInt();
    if (families.isEmpty())
        return failWith(error, QStringLiteral("no group left for more teams"));
    const int perGroup = 1000 / GrowthBibBlock;
    for (int number = 1; count < g.sizes.teams; ++number) {
        if (number >= perGroup)
            return failWith(error, QStringLiteral("more teams than bib blocks"));
        for (auto it = families.cbegin(); it != families.cend() && count < g.sizes.teams; ++it) {
            const QString place = pick(g.random, places);
            const QString name = QStringLiteral("%1第%2中学").arg(place).arg(number);
            for (const int gID : it.value()) {
                if (count >= g.sizes.teams)
                    break;
                const int first = gID * 1000 + (number - 1) * GrowthBibBlock + 1;
                if (!cloneRows(g.da, QStringLiteral("tb_Team"), {{QStringLiteral("tID"), *templ}},
                               {{QStringLiteral("tID"), gID * 1000 + number}, {QStringLiteral("gID"), gID},
                                {QStringLiteral("tName"), name}, {QStringLiteral("tAName"), QStringLiteral("某某市") + name},
                                {QStringLiteral("TZ"), personName(g.random, true)},
                                // The rest of the staff comes with its own step.
                                {QStringLiteral("Leader"), QStringLiteral("")}, {QStringLiteral("coacher"), QStringLiteral("")},
                                {QStringLiteral("Doctor"), QStringLiteral("")},
                                {QStringLiteral("sHM"), QString::number(first)},
                                {QStringLiteral("eHM"), QString::number(first + GrowthBibBlock - 1)}},
                               error))
                    return false;
                ++count;
            }
        }
    }
    return true;
}

// Athletes of the teams that have none, in turn, each numbered from the team's bib block and of
// the sex of the team's group; the teams of an area's main group take none.
bool growAthletes(GrowthContext &g, QString *error)
{
    const auto have = growthNumber(g.da, QStringLiteral("SELECT count(*) FROM tb_Ath WHERE athID > 0"), error);
    const auto templ = growthNumber(g.da, QStringLiteral("SELECT min(athID) FROM tb_Ath WHERE athID > 0"), error);
    const auto teams = growthRows(g.da, QStringLiteral("SELECT t.tID, t.sHM, t.eHM, %1 = '男' FROM tb_Team t "
                                                       "JOIN tb_Group g ON g.gID = t.gID WHERE %1 IS NOT NULL AND NOT EXISTS "
                                                       "(SELECT 1 FROM tb_Ath a WHERE a.tID = t.tID) ORDER BY t.tID")
                                            .arg(groupSexSql()),
                                  {}, error);
    if (!have || !templ || !teams)
        return false;
    struct Team {
        qint64 tID;
        qint64 nextBib;
        qint64 lastBib;
        bool boys;
    };
    QList<Team> open;
    for (const Row &r : *teams)
        open << Team{r.at(0).toLongLong(), r.at(1).toLongLong(), r.at(2).toLongLong(), r.at(3).toBool()};
    // A team's athletes are one block of the unit's entry workbook, and the import refuses two
    // athletes of one name in a block: a team never gets a name twice.
    QHash<qint64, QSet<QString>> namesOfTeam;
    auto uniqueName = [&](const Team &t) {
        QSet<QString> &taken = namesOfTeam[t.tID];
        QString name = personName(g.random, t.boys);
        for (int tries = 0; taken.contains(name) && tries < 50; ++tries)
            name = personName(g.random, t.boys);
        for (int n = 1; taken.contains(name); ++n)
            name = personName(g.random, t.boys) + QString::number(n);
        taken.insert(name);
        return name;
    };
    return inTurns(
        open, *have, g.sizes.athletes, [](const Team &t) { return t.nextBib > t.lastBib || t.nextBib <= 0; },
        [&](Team &t) {
            const QDate birth = QDate(2007, 9, 1).addDays(g.random.bounded(5 * 365));
            const QString student = QString::number(birth.year() + 9) + QString::number(t.nextBib).rightJustified(5, u'0');
            return cloneRows(g.da, QStringLiteral("tb_Ath"), {{QStringLiteral("athID"), *templ}},
                             {{QStringLiteral("athID"), t.nextBib++}, {QStringLiteral("tID"), t.tID},
                              {QStringLiteral("name"), uniqueName(t)},
                              {QStringLiteral("sex"), t.boys ? QStringLiteral("男") : QStringLiteral("女")},
                              {QStringLiteral("birth"), birth.toString(Qt::ISODate)}, {QStringLiteral("aNo"), student}},
                             error);
        },
        QStringLiteral("no team left with free bib numbers"), error);
}

// The individual events of the catalogue (no relays, no combined events) for the groups that
// hold none, by the sex of the group, each group in an order of its own; an area's main group
// holds none (its sub-groups' athletes enter their own groups' events).
bool growGroupEvents(GrowthContext &g, QString *error)
{
    const auto have = growthNumber(g.da, QStringLiteral("SELECT count(*) FROM tb_Event WHERE sel = 1"), error);
    const auto templ = growthRows(g.da, QStringLiteral("SELECT gID, eventID FROM tb_Event WHERE sel = 1 ORDER BY gID, eventID LIMIT 1"),
                                  {}, error);
    const auto groups = growthRows(g.da, QStringLiteral("SELECT gID, %1 = '男' FROM tb_Group g WHERE gID > 0 AND %1 IS NOT NULL "
                                                        "AND NOT EXISTS (SELECT 1 FROM tb_Event e WHERE e.gID = g.gID) ORDER BY gID")
                                             .arg(groupSexSql()),
                                   {}, error);
    if (!have || !templ || !groups)
        return false;
    if (templ->isEmpty())
        return failWith(error, QStringLiteral("the sample meet holds no group event"));
    QHash<bool, QList<int>> catalogue;
    for (const bool boys : {true, false}) {
        const auto events = growthRows(g.da, QStringLiteral("SELECT j.eventID FROM tb_JBevent j JOIN tb_evID e ON e.evID = j.evID "
                                                            "WHERE j.sel = 1 AND e.sex = ? AND e.TF <> '全能' "
                                                            "AND e.event NOT LIKE '%×%' ORDER BY j.eventID"),
                                       {boys ? QStringLiteral("男子") : QStringLiteral("女子")}, error);
        if (!events)
            return false;
        for (const Row &r : *events)
            catalogue[boys] << r.at(0).toInt();
    }
    struct Group {
        int gID;
        QList<int> events;
    };
    QList<Group> open;
    for (const Row &r : *groups) {
        Group group{r.at(0).toInt(), catalogue.value(r.at(1).toBool())};
        std::shuffle(group.events.begin(), group.events.end(), g.random);
        open << group;
    }
    return inTurns(
        open, *have, g.sizes.groupEvents, [](const Group &group) { return group.events.isEmpty(); },
        [&](Group &group) {
            return cloneRows(g.da, QStringLiteral("tb_Event"),
                             {{QStringLiteral("gID"), templ->first().at(0)}, {QStringLiteral("eventID"), templ->first().at(1)}},
                             {{QStringLiteral("gID"), group.gID}, {QStringLiteral("eventID"), group.events.takeFirst()}}, error);
        },
        QStringLiteral("no group left with events of the catalogue to hold"), error);
}

// Entries of the athletes that have none, one more event each per pass, among the events their
// group holds.
bool growEntries(GrowthContext &g, QString *error)
{
    const auto have = growthNumber(g.da, QStringLiteral("SELECT count(*) FROM tb_Sign"), error);
    const auto athletes = growthRows(g.da, QStringLiteral("SELECT a.athID, t.gID FROM tb_Ath a JOIN tb_Team t ON t.tID = a.tID "
                                                          "WHERE a.athID > 0 AND NOT EXISTS "
                                                          "(SELECT 1 FROM tb_Sign s WHERE s.athID = a.athID) ORDER BY a.athID"),
                                     {}, error);
    const auto held = growthRows(g.da, QStringLiteral("SELECT gID, eventID FROM tb_Event WHERE sel = 1 ORDER BY gID, eventID"),
                                 {}, error);
    if (!have || !athletes || !held)
        return false;
    QHash<int, QList<int>> eventsOf;
    for (const Row &r : *held)
        eventsOf[r.at(0).toInt()] << r.at(1).toInt();
    struct Athlete {
        qint64 athID;
        int gID;
        QList<int> left;
    };
    QList<Athlete> open;
    for (const Row &r : *athletes)
        open << Athlete{r.at(0).toLongLong(), r.at(1).toInt(), eventsOf.value(r.at(1).toInt())};
    return inTurns(
        open, *have, g.sizes.entries, [](const Athlete &a) { return a.left.isEmpty(); },
        [&](Athlete &a) {
            const int eventID = a.left.takeAt(g.random.bounded(static_cast<int>(a.left.size())));
            return growthRun(g.da, QStringLiteral("INSERT INTO tb_Sign (athID, gID, eventID) VALUES (?, ?, ?)"),
                             {a.athID, a.gID, eventID}, error);
        },
        QStringLiteral("no athlete left with an event to enter"), error);
}

// A first round and a final for each held group event that has no rounds; the first round has
// a heat per eight entries.
bool growRounds(GrowthContext &g, QString *error)
{
    const auto have = growthNumber(g.da, QStringLiteral("SELECT count(*) FROM tb_ER"), error);
    // A combined event's rounds are its total and its sub-events' (settledRounds gives them).
    const auto events = growthRows(g.da, QStringLiteral("SELECT e.gID, e.eventID, (SELECT count(*) FROM tb_Sign s "
                                                        "WHERE s.gID = e.gID AND s.eventID = e.eventID) FROM tb_Event e "
                                                        "JOIN vw_XM v ON v.gID = e.gID AND v.eventID = e.eventID "
                                                        "WHERE e.sel = 1 AND v.TF <> '全能' AND NOT EXISTS (SELECT 1 FROM tb_ER r "
                                                        "WHERE r.gID = e.gID AND r.eventID = e.eventID) ORDER BY e.gID, e.eventID"),
                                   {}, error);
    if (!have || !events)
        return false;
    qint64 count = *have;
    for (const Row &r : *events) {
        const int heats = std::max(1, (r.at(2).toInt() + GrowthLaneCount - 1) / GrowthLaneCount);
        for (const auto &[roundID, name, gN] : {std::tuple{0, QStringLiteral("预赛"), heats}, std::tuple{6, QStringLiteral("决赛"), 1}}) {
            if (count >= g.sizes.rounds)
                return true;
            if (!growthRun(g.da, QStringLiteral("INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, isFZ, gcID, bsTime) "
                                                "VALUES (?, ?, ?, ?, ?, 'N', 0, '')"),
                           {r.at(0), r.at(1), roundID, name, gN}, error))
                return false;
            ++count;
        }
    }
    return count >= g.sizes.rounds ? true
                                   : failWith(error, QStringLiteral("%1 rounds: every held event has its rounds").arg(count));
}

// Results of the rounds that have none: every entry in the first round, in heats of eight,
// then the eight best of the first round in the final.
bool growResults(GrowthContext &g, QString *error)
{
    const auto have = growthNumber(g.da, QStringLiteral("SELECT count(*) FROM tb_Result"), error);
    const QString roundsSql = QStringLiteral(
        "SELECT r.gID, r.eventID, v.RF, v.TF FROM tb_ER r JOIN tb_JBevent j ON j.eventID = r.eventID "
        "JOIN tb_evID v ON v.evID = j.evID WHERE r.roundID = ? AND NOT EXISTS (SELECT 1 FROM tb_Result x "
        "WHERE x.gID = r.gID AND x.eventID = r.eventID AND x.roundID = r.roundID) ORDER BY r.gID, r.eventID");
    if (!have)
        return false;
    qint64 count = *have;
    const QString insert = QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (const int roundID : {0, 6}) {
        const auto rounds = growthRows(g.da, roundsSql, {roundID}, error);
        if (!rounds)
            return false;
        for (const Row &round : *rounds) {
            // Field events rank the longest first, track events the fastest.
            const bool field = round.at(3).toString() == QStringLiteral("田赛");
            const auto athletes =
                roundID == 0 ? growthRows(g.da, QStringLiteral("SELECT athID FROM tb_Sign WHERE gID = ? AND eventID = ? ORDER BY athID"),
                                          {round.at(0), round.at(1)}, error)
                             : growthRows(g.da, QStringLiteral("SELECT athID FROM tb_Result WHERE gID = ? AND eventID = ? "
                                                               "AND roundID = 0 ORDER BY result %1, athID LIMIT %2")
                                                    .arg(field ? QStringLiteral("DESC") : QStringLiteral("ASC"))
                                                    .arg(GrowthLaneCount),
                                          {round.at(0), round.at(1)}, error);
            if (!athletes)
                return false;
            for (int i = 0; i < athletes->size(); ++i) {
                if (count >= g.sizes.results)
                    return true;
                if (!growthRun(g.da, insert,
                               {round.at(0), round.at(1), roundID, athletes->at(i).first(), i / GrowthLaneCount + 1,
                                i % GrowthLaneCount + 1, resultText(g.random, round.at(2).toString())},
                               error))
                    return false;
                ++count;
            }
        }
    }
    return count >= g.sizes.results ? true
                                     : failWith(error, QStringLiteral("%1 results: every round has its results").arg(count));
}

// A relay of each sex for every family that holds no team event, with the sample's settings of
// its relays: an area's relays in its main group (its team rows), a group of its own one relay
// of its sex. Every unit of those groups enters one team: a team-entry athlete (empty name, the
// next negative id) and its entry.
bool growTeamEntries(GrowthContext &g, QString *error)
{
    struct Relay {
        bool men;
        int eventID;
        Row templ; // a group event of the sample to copy
    };
    QList<Relay> relays;
    for (const bool men : {true, false}) {
        const auto events = growthRows(g.da, QStringLiteral("SELECT e.gID, e.eventID FROM tb_Event e JOIN tb_JBevent j ON j.eventID = e.eventID "
                                                            "JOIN tb_evID v ON v.evID = j.evID WHERE v.mltperson = 1 AND v.sex = ? "
                                                            "ORDER BY e.eventID, e.gID LIMIT 1"),
                                       {men ? QStringLiteral("男子") : QStringLiteral("女子")}, error);
        if (!events)
            return false;
        if (events->isEmpty())
            return failWith(error, QStringLiteral("the sample meet holds no relay to copy"));
        relays << Relay{men, events->first().at(1).toInt(), events->first()};
    }
    // Per family: the main group when it takes no athletes of its own, its boys' group, its
    // girls' group.
    const auto families = growthRows(g.da, QStringLiteral("SELECT g.GgID, min(CASE WHEN g.gID = g.GgID AND %1 IS NULL THEN g.gID END), "
                                                          "min(CASE WHEN %1 = '男' THEN g.gID END), min(CASE WHEN %1 = '女' THEN g.gID END) "
                                                          "FROM tb_Group g WHERE g.gID > 0 AND NOT EXISTS (SELECT 1 FROM tb_Group f "
                                                          "JOIN tb_Event e ON e.gID = f.gID JOIN tb_JBevent j ON j.eventID = e.eventID "
                                                          "JOIN tb_evID v ON v.evID = j.evID WHERE f.GgID = g.GgID AND e.sel = 1 "
                                                          "AND v.mltperson = 1) GROUP BY g.GgID ORDER BY g.GgID")
                                               .arg(groupSexSql()),
                                     {}, error);
    const auto lowest = growthNumber(g.da, QStringLiteral("SELECT min(min(athID), 0) FROM tb_Ath"), error);
    if (!families || !lowest)
        return false;
    qint64 next = *lowest - 1;
    for (const Row &family : *families) {
        for (const Relay &relay : relays) {
            const QVariant group = !family.at(1).isNull() ? family.at(1) : relay.men ? family.at(2) : family.at(3);
            if (group.isNull())
                continue;
            if (!cloneRows(g.da, QStringLiteral("tb_Event"),
                           {{QStringLiteral("gID"), relay.templ.at(0)}, {QStringLiteral("eventID"), relay.templ.at(1)}},
                           {{QStringLiteral("gID"), group}}, error))
                return false;
            const auto units = growthRows(g.da, QStringLiteral("SELECT tID FROM tb_Team WHERE gID = ? ORDER BY tID"), {group}, error);
            if (!units)
                return false;
            for (const Row &unit : *units) {
                if (!growthRun(g.da, QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (?, ?, '', ?, '')"),
                               {next, unit.at(0), relay.men ? QStringLiteral("男") : QStringLiteral("女")}, error)
                    || !growthRun(g.da, QStringLiteral("INSERT INTO tb_Sign (athID, gID, eventID, eTeam) VALUES (?, ?, ?, '')"),
                                  {next, group, relay.eventID}, error))
                    return false;
                --next;
            }
        }
    }
    return true;
}

// Work of the program that keeps its writes whole in batches of its own, which cannot begin
// inside the generator's transaction: what the steps wrote so far is committed first, and the
// transaction is opened again after it (a failure fails the whole build, whose file is then
// not used).
bool outsideTheGrowth(GrowthContext &g, const std::function<bool()> &work, QString *error)
{
    if (!growthRun(g.da, QStringLiteral("COMMIT"), {}, error))
        return false;
    const bool done = work();
    return growthRun(g.da, QStringLiteral("BEGIN"), {}, error) && done;
}

// The rounds window closed: every event's rounds stored as it shows them (with the chained
// counts, the heat rows and the field rounds' names it keeps), an event whose entry count
// changed since with its default scheme.
bool closeTheRoundsWindow(DataAccess &da, QString *error)
{
    RoundsGrid grid(da);
    if (!grid.fill(RoundSchemeOptions{}, false))
        return failWith(error, QStringLiteral("the rounds: %1").arg(grid.lastError().text()));
    const SaveRoundsOutcome stored = SaveRounds(da, grid.rows(), FieldRoundNames{});
    return stored.stored() || failWith(error, QStringLiteral("storing the rounds: %1").arg(stored.message));
}

// The rounds the rounds step could not give, as the program gives them: with every event's
// entry count stored as the rounds were set for it, the rounds window gives the events the
// rounds step left without rounds (the relays of the team entries, the combined events: their
// total and their sub-events' rounds) their default schemes, and the automatic grouping groups
// them; their start lists get results as the first rounds have (a combined total's points come
// from its sub-events). Every round with a start list is then marked grouped.
bool growSettledRounds(GrowthContext &g, QString *error)
{
    if (!growthRun(g.da,
                   QStringLiteral("UPDATE tb_Event SET csRS = (SELECT count(*) FROM tb_Sign S WHERE S.gID = tb_Event.gID "
                                  "AND S.eventID = tb_Event.eventID AND (S.athID < 0) = (IFNULL((SELECT X.mltperson FROM vw_XM X "
                                  "WHERE X.gID = tb_Event.gID AND X.eventID = tb_Event.eventID), 0) = 1)) "
                                  "WHERE EXISTS (SELECT 1 FROM tb_ER R WHERE R.gID = tb_Event.gID AND R.eventID = tb_Event.eventID)"),
                   {}, error))
        return false;
    const quint32 seed = g.random.generate();
    const bool settled = outsideTheGrowth(
        g,
        [&] {
            // Every ungrouped round grouped, as the rounds window has it done.
            GroupingService service(4);
            service.setSeed(seed);
            return closeTheRoundsWindow(g.da, error) && service.regroup(g.da, {}, error);
        },
        error);
    if (!settled)
        return false;
    const auto rows = growthRows(g.da, QStringLiteral("SELECT r.gID, r.eventID, r.roundID, r.athID, v.RF FROM tb_Result r "
                                                      "JOIN tb_JBevent j ON j.eventID = r.eventID JOIN tb_evID v ON v.evID = j.evID "
                                                      "WHERE IFNULL(r.result, '') = '' AND r.roundID <> 9 "
                                                      "ORDER BY r.gID, r.eventID, r.roundID, r.athID"),
                                 {}, error);
    if (!rows)
        return false;
    for (const Row &r : *rows)
        if (!growthRun(g.da, QStringLiteral("UPDATE tb_Result SET result = ? WHERE gID = ? AND eventID = ? AND roundID = ? AND athID = ?"),
                       {resultText(g.random, r.at(4).toString()), r.at(0), r.at(1), r.at(2), r.at(3)}, error))
            return false;
    return growthRun(g.da,
                     QStringLiteral("UPDATE tb_ER SET isFZ = 'Y' WHERE EXISTS (SELECT 1 FROM tb_Result x WHERE x.gID = tb_ER.gID "
                                    "AND x.eventID = tb_ER.eventID AND x.roundID = tb_ER.roundID)"),
                     {}, error);
}

// The rounds window closed once more after the rounds got their admission: the counts of every
// later round chained from them as the window keeps them.
bool growStoredRounds(GrowthContext &g, QString *error)
{
    return outsideTheGrowth(g, [&] { return closeTheRoundsWindow(g.da, error); }, error);
}

// A random stream per step, from the seed and the step's name.
quint32 stepSeed(quint32 seed, const QString &name)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArray::number(seed) + '/' + name.toUtf8(), QCryptographicHash::Sha256);
    return qFromLittleEndian<quint32>(digest.constData());
}

bool grow(const QSqlDatabase &db, const Options &options, QString *error)
{
    // The whole build is one transaction of the generator: the steps write through the data
    // access without batches of their own.
    DataAccess da(db);
    for (const GrowthStep &step : growthSteps()) {
        GrowthContext context{da, options.sizes, QRandomGenerator(stepSeed(options.seed, step.name))};
        QString why;
        if (!step.run(context, &why))
            return failWith(error, QStringLiteral("growing the meet (%1): %2").arg(step.name, why));
    }
    return growthRun(da, QStringLiteral("UPDATE tb_sys SET vval = ? WHERE Type = '规程' AND Name = 'GameName'"),
                     {LargeMeetName}, error);
}

masterdb::BuildOptions buildOptions(const Options &options)
{
    masterdb::BuildOptions build;
    build.dataDir = options.dataDir;
    build.content = masterdb::Content::SampleMeet;
    build.softVersion = options.softVersion;
    build.grow = [options](const QSqlDatabase &db, QString *error) { return grow(db, options, error); };
    return build;
}

// The meet's three days from its first one (dateS, else a fixed day), with their six half-day
// units, and every track and field round placed in them with its position and start, as the
// timetable window leaves a meet: the rounds in order of round (first rounds before finals), then
// group and event, spread evenly over the units, so every event's rounds run in order. Track
// rounds start one after another from the unit's start, field rounds side by side.
bool growTimetable(GrowthContext &g, QString *error)
{
    const auto dateS = growthRows(g.da, QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'dateS'"), {}, error);
    if (!dateS)
        return false;
    QDate start = dateS->isEmpty() ? QDate() : QDate::fromString(dateS->first().at(0).toString().left(10), Qt::ISODate);
    if (!start.isValid())
        start = QDate(2027, 5, 1);
    const QList<CompetitionUnit> units = competitionUnitsOf(start, start.addDays(2));
    if (!growthRun(g.da, QStringLiteral("UPDATE tb_sys SET vval = ? WHERE Name = 'dateE'"), {start.addDays(2).toString(Qt::ISODate)}, error))
        return false;
    if (!writeCompetitionUnits(g.da, units) || !growthRun(g.da, QStringLiteral("DELETE FROM tb_GC WHERE gcID > 6"), {}, error))
        return error->isEmpty() ? failWith(error, g.da.lastError().text()) : false;
    for (const QString &kind : {QStringLiteral("径赛"), QStringLiteral("田赛")}) {
        const auto rounds = growthRows(g.da, QStringLiteral("SELECT r.gID, r.eventID, r.roundID, r.gN, IFNULL(v.MpG, 0) FROM tb_ER r "
                                                            "JOIN vw_XM v ON v.gID = r.gID AND v.eventID = r.eventID "
                                                            "WHERE v.TF = ? ORDER BY r.roundID, r.gID, r.eventID"),
                                       {kind}, error);
        if (!rounds)
            return false;
        const qsizetype n = rounds->size();
        QList<int> position(int(units.size()) + 1, 0), elapsed(int(units.size()) + 1, 0);
        for (qsizetype i = 0; i < n; ++i) {
            const Row &r = rounds->at(i);
            const int unit = int(1 + i * units.size() / n);
            const int base = unit % 2 == 1 ? 8 * 60 + 30 : 14 * 60 + 30;
            // Track rounds follow each other (kept inside the day); field rounds share the start
            // of a few sites.
            const int minutes = kind == QStringLiteral("径赛") ? base + elapsed[unit] % (9 * 60) : base + (position[unit] % 6) * 30;
            elapsed[unit] += std::max(1, r.at(3).toInt()) * std::max(5, r.at(4).toInt());
            ++position[unit];
            const QString bsTime = QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
            if (!growthRun(g.da, QStringLiteral("UPDATE tb_ER SET gcID = ?, timeID = ?, bsTime = ? WHERE gID = ? AND eventID = ? AND roundID = ?"),
                           {unit, position[unit], bsTime, r.at(0), r.at(1), r.at(2)}, error))
                return false;
        }
    }
    // As the timetable window leaves them: each unit starts when its first track or field round
    // does (08:30 or 14:30 when it has none), and a combined event's total goes with the unit
    // of its last sub-event.
    for (const auto &[column, track] : {std::pair{QStringLiteral("gcTime"), true}, std::pair{QStringLiteral("gcTimeF"), false}})
        if (!growthRun(g.da,
                       QStringLiteral("UPDATE tb_GC SET %1 = IFNULL((SELECT r.bsTime FROM tb_ER r WHERE r.gcID = tb_GC.gcID "
                                      "AND (r.eventID % 100 < 50) = ? AND r.roundID <> 9 ORDER BY r.timeID LIMIT 1), "
                                      "CASE WHEN GameCell LIKE '%上午' THEN '08:30' ELSE '14:30' END) WHERE gcID >= 1")
                           .arg(column),
                       {track ? 1 : 0}, error))
            return false;
    return SetER9gcID(g.da) || failWith(error, g.da.lastError().text());
}

} // namespace

QString growthPersonName(QRandomGenerator &random, bool male)
{
    return personName(random, male);
}

QList<GrowthStep> growthSteps()
{
    return {
        {QStringLiteral("groups"), growGroups},
        {QStringLiteral("teams"), growTeams},
        {QStringLiteral("athletes"), growAthletes},
        {QStringLiteral("group events"), growGroupEvents},
        {QStringLiteral("entries"), growEntries},
        {QStringLiteral("rounds"), growRounds},
        {QStringLiteral("results"), growResults},
        {QStringLiteral("team entries"), growTeamEntries},
        {QStringLiteral("settled rounds"), growSettledRounds},
        {QStringLiteral("timetable"), growTimetable},
        {QStringLiteral("ranked results"), growRankedResults},
        {QStringLiteral("stored rounds"), growStoredRounds},
        {QStringLiteral("officials and schedule lines"), growOfficials},
        {QStringLiteral("team staff"), growTeamStaff},
        {QStringLiteral("order book chapters"), growOrderBook},
        {QStringLiteral("awards"), growAwards},
    };
}

bool buildLargeMeetDatabase(const QString &path, const QString &password, const Options &options, QString *error)
{
    return masterdb::buildMeetDatabase(path, password, buildOptions(options), error);
}

bool writeLargeMeetMaster(const aES &aes, const QString &masterPath, const Options &options, QString *error)
{
    QRandomGenerator random(options.seed);
    masterdb::BuildOptions build = buildOptions(options);
    build.random = &random;
    return masterdb::writeMasterFile(aes, masterPath, build, error);
}

Options benchOptions(quint32 seed, bool tiny)
{
    Options options;
    options.dataDir = defaultDataDir();
    options.softVersion = QStringLiteral(MEET_SOFT_VERSION);
    options.seed = seed;
    options.sizes = tiny ? Sizes::tiny() : Sizes::full();
    return options;
}

QString defaultDataDir()
{
    return QStringLiteral(MASTERDB_DATA_DIR);
}

} // namespace largemeet
