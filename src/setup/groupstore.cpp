#include "setup/groupstore.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/jetfunctions.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "meetdb/rules/admissionrule.h"
#include "meetdb/typedguard.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The limit columns in grid order.
const char *const kGroupLimitColumns[GroupLimitCount] = {"LRS0", "eLRS0", "aLES0", "LRS1",
                                                        "eLRS1", "aLES1", "LRS", "qndxN"};

QString groupLimitColumn(GroupLimit which)
{
    return QString::fromLatin1(kGroupLimitColumns[static_cast<int>(which)]);
}

// A stored limit column is a byte.
constexpr int kGroupLimitMax = 255;
// Where a group's teams wait while the family's lists are matched (tID < 100000 always).
constexpr int kTeamSyncPark = 100000;
// Where a team waits while the teams are renumbered: below every id a team can have.
constexpr int kTeamRenumberPark = 10000000;
// The id a group waits under while two groups exchange theirs.
constexpr int kGroupSwapPark = 255;

struct StoredTeam {
    int tID = 0;
    QString tName;
    QString tAName;
};

// Short names are matched without their blanks: "一 中" and "一中" are one unit.
QString teamNameKey(const QString &tName)
{
    QString key;
    for (const QChar c : tName)
        if (!c.isSpace())
            key += c;
    return key;
}

} // namespace

GroupStore::GroupStore(DataAccess &da) : m_da(da) {}

bool GroupStore::fail(const QSqlError &error)
{
    m_error = error;
    return false;
}

bool GroupStore::failText(const QString &text)
{
    return fail(QSqlError(QString(), text, QSqlError::UnknownError));
}

// ---- Reading -----------------------------------------------------------------------------

bool GroupStore::readGroups()
{
    QString sql = QStringLiteral("SELECT gID, gName, GgID, FDC, pScore");
    for (const char *column : kGroupLimitColumns)
        sql += QStringLiteral(", ") + QString::fromLatin1(column);
    sql += QStringLiteral(" FROM tb_Group WHERE gID > 0 ORDER BY gID");
    auto rs = m_da.OpenRs(sql);
    if (!rs)
        return fail(m_da.lastError());
    QList<GroupRow> groups;
    for (; !rs->Eof(); rs->MoveNext()) {
        GroupRow g;
        g.gID = rs->value(0).toInt();
        g.gName = rs->text(1);
        g.GgID = rs->value(2).toInt();
        g.FDC = rs->text(3);
        g.pScore = rs->text(4);
        for (int i = 0; i < GroupLimitCount; ++i)
            g.limits[size_t(i)] = rs->value(5 + i).toInt();
        groups << g;
    }
    m_groups = groups;
    return true;
}

bool GroupStore::reload()
{
    return readGroups();
}

bool GroupStore::load()
{
    if (!readGroups())
        return false;
    if (!repairIds()) {
        const QSqlError error = m_error;
        readGroups();
        return fail(error);
    }
    if (!readGroups())
        return false;
    // Only now: renumbered before the repair, the teams of a group that moved would keep the
    // prefix of its old id until the window closes, and a move or delete would compute wrong ids.
    return RenumberTeamIDs();
}

bool GroupStore::repairIds()
{
    QList<int> orphans; // groups whose main group does not exist
    bool idsInOrder = true;
    for (int i = 0; i < m_groups.size(); ++i) {
        if (!group(m_groups[i].GgID))
            orphans << m_groups[i].gID;
        if (m_groups[i].gID != i + 1)
            idsInOrder = false;
    }
    if (orphans.isEmpty() && idsInOrder)
        return true;

    SqlBatch batch(m_da);
    for (const int gID : orphans)
        m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET GgID = gID WHERE gID = %1").arg(gID));
    for (int i = 0; i < m_groups.size() && m_da.RunSqlNu == 0; ++i) {
        const int old = m_groups[i].gID;
        const int n = i + 1;
        if (old == n)
            continue;
        // Ids only ever fall here (they are read in order), so n is free.
        m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET gID = %1 WHERE gID = %2").arg(n).arg(old));
        m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET GgID = %1 WHERE GgID = %2").arg(n).arg(old));
        // Neither has a relation to the group that would carry it.
        m_da.ExecSql(QStringLiteral("UPDATE tb_Sign SET gID = %1 WHERE gID = %2").arg(n).arg(old));
        m_da.ExecSql(QStringLiteral("UPDATE tb_recordTJ SET gID = %1 WHERE gID = %2").arg(n).arg(old));
    }
    if (!batch.finish())
        return fail(batch.error());
    return true;
}

const GroupRow *GroupStore::group(int gID) const
{
    for (const GroupRow &g : m_groups)
        if (g.gID == gID)
            return &g;
    return nullptr;
}

const GroupRow *GroupStore::groupNamed(const QString &name) const
{
    for (const GroupRow &g : m_groups)
        if (g.gName.compare(name, Qt::CaseInsensitive) == 0)
            return &g;
    return nullptr;
}

QString GroupStore::mainGroupName(int gID) const
{
    const GroupRow *g = group(gID);
    if (!g || g->isMain())
        return QString();
    const GroupRow *main = group(g->GgID);
    return main ? main->gName : QString();
}

int GroupStore::subGroupCount(int gID) const
{
    int n = 0;
    for (const GroupRow &g : m_groups)
        if (g.GgID == gID && g.gID != gID)
            ++n;
    return n;
}

bool GroupStore::hasSubGroups(int gID) const
{
    return subGroupCount(gID) > 0;
}

// ---- Names -------------------------------------------------------------------------------

QString GroupStore::cleanName(const QString &typed)
{
    return CleanText(typed, QStringLiteral("_"), true, 1).trimmed();
}

QString GroupStore::nameRefusal(int gID, const QString &name) const
{
    if (name.isEmpty())
        return QStringLiteral("组别名不能为空！");
    // Asked of the table rather than the list: group 0, which holds the meet-wide rows, keeps
    // its name too, and the table compares names without regard to case.
    const std::optional<qint64> holders = queryNumber(
        m_da, QStringLiteral("SELECT COUNT(*) FROM tb_Group WHERE gName = :name AND gID <> :gID"),
        {{QStringLiteral("name"), name}, {QStringLiteral("gID"), gID}});
    if (!holders || *holders > 0)
        return QStringLiteral("组别：") + name + QStringLiteral(" 已经存在，不能创建同名组别！");
    return QString();
}

bool GroupStore::createGroup(const QString &name, const QString &FDC, const QString &pScore)
{
    if (!canCreate())
        return failText(QStringLiteral("最多创建99个组别！"));
    if (name.size() > MaxNameLength)
        return failText(QStringLiteral("组别名最多%1个字").arg(MaxNameLength));
    const int gID = count() + 1;
    const GroupRow *above = group(gID - 1);

    QString columns = QStringLiteral("gID, gName, GgID, agID, FDC, pScore");
    QString values = QStringLiteral("%1, :name, %1, 1, :fdc, :points").arg(gID);
    for (int i = 0; i < GroupLimitCount; ++i) {
        const auto which = static_cast<GroupLimit>(i);
        // A new group copies the limits above it, but not the combined-event allowance.
        const int value = which == GroupLimit::qndxN || !above ? 0 : above->limit(which);
        columns += QStringLiteral(", ") + groupLimitColumn(which);
        values += QStringLiteral(", %1").arg(value);
    }
    SqlBatch batch(m_da);
    m_da.ExecSql(QStringLiteral("INSERT INTO tb_Group (%1) VALUES (%2)").arg(columns, values), {}, {},
                 {{QStringLiteral("name"), name}, {QStringLiteral("fdc"), FDC}, {QStringLiteral("points"), pScore}});
    // The grade settings of the group above; the first group takes the meet's own (group 0).
    m_da.ExecSql(QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, djRemark, DJadds, sel)"
                                " SELECT %1, djID, DJcode, djRemark, DJadds, sel FROM tb_DJscore WHERE gID = %2")
                     .arg(gID)
                     .arg(gID - 1));
    if (!batch.finish())
        return fail(batch.error());
    return readGroups();
}

bool GroupStore::renameGroup(int gID, const QString &name)
{
    if (name.size() > MaxNameLength)
        return failText(QStringLiteral("组别名最多%1个字").arg(MaxNameLength));
    if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET gName = :name WHERE gID = %1").arg(gID), {}, {},
                      {{QStringLiteral("name"), name}}))
        return fail(m_da.lastError());
    return readGroups();
}

// ---- Limits, rule and points ---------------------------------------------------------------

int GroupStore::limitValue(const QString &typed)
{
    const double value = jetVal(typed).toDouble();
    if (!std::isfinite(value) || value <= 0)
        return 0;
    return value >= double(INT_MAX) ? INT_MAX : int(std::lround(value));
}

QString GroupStore::limitText(int value)
{
    return value > 0 ? QString::number(value) : QString();
}

bool GroupStore::setLimit(int gID, GroupLimit which, int value)
{
    if (value < 0 || value > kGroupLimitMax)
        return failText(QStringLiteral("限报数应在0到%1之间：%2").arg(kGroupLimitMax).arg(value));
    if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET %1 = %2 WHERE gID = %3")
                          .arg(groupLimitColumn(which))
                          .arg(value)
                          .arg(gID)))
        return fail(m_da.lastError());
    return readGroups();
}

bool GroupStore::setRule(int gID, const QString &FDC)
{
    if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET FDC = :fdc WHERE gID = %1").arg(gID), {}, {},
                      {{QStringLiteral("fdc"), FDC}}))
        return fail(m_da.lastError());
    return readGroups();
}

StandingsChange GroupStore::ruleChange(int gID, const QString &FDC, const QString &pScore)
{
    const GroupRow *row = group(gID);
    StandingsChange change;
    change.action = QStringLiteral("修改 %1 的录取名次和记分").arg(row ? row->gName.trimmed() : QString::number(gID));
    // A number can move others with it (a new N1 its threshold and its points): where more
    // changes than the one number, the question names all of it, as it was and as it will be.
    if (row) {
        const std::optional<AdmissionRule> was = AdmissionRule::fromGroup(row->FDC, QString());
        const std::optional<AdmissionRule> will = AdmissionRule::fromGroup(FDC, QString());
        const int numbers = was && will ? int(was->n1 != will->n1) + int(was->n2 != will->n2) + int(was->n3 != will->n3)
                                              + int(was->n5 != will->n5)
                                        : 2;
        const bool points = !pScore.isNull() && row->pScore.trimmed() != pScore;
        if (numbers > 1 || points) {
            QStringList moved{QStringLiteral("录取办法 %1 → %2").arg(row->FDC.trimmed(), FDC)};
            if (points)
                moved << QStringLiteral("名次记分 %1 → %2").arg(row->pScore.trimmed(), pScore);
            change.action += QStringLiteral("（") + moved.join(QStringLiteral("；")) + QStringLiteral("）");
        }
    }
    change.kind = StandingsChange::Kind::Rule;
    change.groups = {gID};
    change.change = [this, gID, FDC, pScore](bool, QString *error) {
        const bool stored = pScore.isNull() ? setRule(gID, FDC) : setRuleAndPoints(gID, FDC, pScore);
        return stored || failWith(error, m_error.text());
    };
    return change;
}

StandingsChange GroupStore::pointsChange(int gID, const QString &pScore)
{
    const GroupRow *row = group(gID);
    StandingsChange change;
    change.action = QStringLiteral("修改 %1 的名次记分").arg(row ? row->gName.trimmed() : QString::number(gID));
    change.kind = StandingsChange::Kind::Points;
    change.groups = {gID};
    change.change = [this, gID, pScore](bool, QString *error) { return setPoints(gID, pScore) || failWith(error, m_error.text()); };
    return change;
}

bool GroupStore::setPoints(int gID, const QString &pScore)
{
    if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET pScore = :points WHERE gID = %1").arg(gID), {}, {},
                      {{QStringLiteral("points"), pScore}}))
        return fail(m_da.lastError());
    return readGroups();
}

bool GroupStore::setRuleAndPoints(int gID, const QString &FDC, const QString &pScore)
{
    QSqlError error;
    const bool stood = runAsOneBatch(
        m_da,
        [&] {
            return m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET FDC = :fdc WHERE gID = %1").arg(gID), {}, {},
                                {{QStringLiteral("fdc"), FDC}})
                   && m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET pScore = :points WHERE gID = %1").arg(gID), {}, {},
                                   {{QStringLiteral("points"), pScore}});
        },
        &error);
    if (!stood)
        return fail(error);
    return readGroups();
}

// ---- Main groups -------------------------------------------------------------------------

QStringList GroupStore::mainGroupChoices(int gID) const
{
    QStringList names;
    if (hasSubGroups(gID))
        return names;
    for (const GroupRow &g : m_groups) {
        if (g.gID >= gID)
            break;
        if (g.isMain())
            names << g.gName;
    }
    return names;
}

namespace {

std::optional<QList<StoredTeam>> groupTeams(DataAccess &da, int gID, const QString &condition = QString())
{
    auto rs = da.OpenRs(QStringLiteral("SELECT tID, tName, tAName FROM tb_Team WHERE gID = %1%2 ORDER BY tID")
                            .arg(gID)
                            .arg(condition));
    if (!rs)
        return std::nullopt;
    QList<StoredTeam> teams;
    for (; !rs->Eof(); rs->MoveNext())
        teams << StoredTeam{rs->value(0).toInt(), rs->text(1), rs->text(2)};
    return teams;
}

} // namespace

MainGroupChoice GroupStore::chooseMainGroup(int gID, int mainGID)
{
    const GroupRow *g = group(gID);
    if (!g)
        return MainGroupChoice::Refused;
    if (mainGID == 0 || mainGID == gID) {
        if (g->isMain())
            return MainGroupChoice::Unchanged;
        if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET GgID = gID WHERE gID = %1").arg(gID))) {
            fail(m_da.lastError());
            return MainGroupChoice::Failed;
        }
        return readGroups() ? MainGroupChoice::MadeMain : MainGroupChoice::Failed;
    }
    if (g->GgID == mainGID)
        return MainGroupChoice::Unchanged;
    const GroupRow *main = group(mainGID);
    if (!main || !mainGroupChoices(gID).contains(main->gName))
        return MainGroupChoice::Refused;

    const std::optional<QList<StoredTeam>> mine = groupTeams(m_da, gID);
    const std::optional<QList<StoredTeam>> theirs = groupTeams(m_da, mainGID);
    if (!mine || !theirs) {
        fail(m_da.lastError());
        return MainGroupChoice::Failed;
    }
    bool same = mine->size() == theirs->size();
    for (int i = 0; same && i < mine->size(); ++i)
        same = (*mine)[i].tName == (*theirs)[i].tName;
    if (!same)
        return MainGroupChoice::NeedsTeamSync;

    SqlBatch batch(m_da);
    for (int i = 0; i < mine->size() && m_da.RunSqlNu == 0; ++i)
        m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET tAName = :full WHERE tID = %1").arg((*mine)[i].tID), {}, {},
                     {{QStringLiteral("full"), (*theirs)[i].tAName}});
    m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET GgID = %1 WHERE gID = %2").arg(mainGID).arg(gID));
    if (!batch.finish()) {
        fail(batch.error());
        return MainGroupChoice::Failed;
    }
    return readGroups() ? MainGroupChoice::Joined : MainGroupChoice::Failed;
}

bool GroupStore::syncTeams(int gID, int mainGID)
{
    const GroupRow *main = group(mainGID);
    if (!group(gID) || !main || !mainGroupChoices(gID).contains(main->gName))
        return failText(QStringLiteral("不能从属于该组别"));

    SqlBatch batch(m_da);
    const std::optional<QList<StoredTeam>> theirs = groupTeams(m_da, mainGID);
    if (!theirs)
        return fail(m_da.lastError());
    // Park every team of the group out of the way of the numbers it is about to take.
    if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET tID = tID - %1 WHERE gID = %2 AND tID > 0")
                          .arg(kTeamSyncPark)
                          .arg(gID)))
        return fail(m_da.lastError());
    std::optional<QList<StoredTeam>> parked = groupTeams(m_da, gID, QStringLiteral(" AND tID < 0"));
    if (!parked)
        return fail(m_da.lastError());

    int lastNumber = 0;
    for (const StoredTeam &team : *theirs) {
        const int number = team.tID % 1000;
        lastNumber = std::max(lastNumber, number);
        const int tID = gID * 1000 + number;
        const QString key = teamNameKey(team.tName);
        const SqlBinds names{{QStringLiteral("name"), team.tName}, {QStringLiteral("full"), team.tAName}};
        auto match = std::find_if(parked->begin(), parked->end(),
                                  [&key](const StoredTeam &t) { return teamNameKey(t.tName) == key; });
        if (match != parked->end()) {
            m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET tID = %1, tName = :name, tAName = :full WHERE tID = %2")
                             .arg(tID)
                             .arg(match->tID),
                         {}, {}, names);
            parked->erase(match);
        } else {
            m_da.ExecSql(QStringLiteral("INSERT INTO tb_Team (tID, gID, tName, tAName) VALUES (%1, %2, :name, :full)")
                             .arg(tID)
                             .arg(gID),
                         {}, {}, names);
        }
        if (m_da.RunSqlNu > 0)
            return fail(m_da.lastError());
    }

    // The group's own units join the family after the main group's last one.
    QList<int> family;
    for (const GroupRow &g : m_groups)
        if (g.GgID == mainGID && g.gID != gID)
            family << g.gID;
    int number = lastNumber;
    for (const StoredTeam &team : *parked) {
        if (++number > 999)
            return failText(QStringLiteral("参赛单位超过999个"));
        const SqlBinds names{{QStringLiteral("name"), team.tName}, {QStringLiteral("full"), team.tAName}};
        m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET tID = %1 WHERE tID = %2").arg(gID * 1000 + number).arg(team.tID));
        for (const int member : family)
            m_da.ExecSql(QStringLiteral("INSERT INTO tb_Team (tID, gID, tName, tAName) VALUES (%1, %2, :name, :full)")
                             .arg(member * 1000 + number)
                             .arg(member),
                         {}, {}, names);
        if (m_da.RunSqlNu > 0)
            return fail(m_da.lastError());
    }
    m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET GgID = %1 WHERE gID = %2").arg(mainGID).arg(gID));
    if (!batch.finish())
        return fail(batch.error());
    return readGroups();
}

// ---- Order -------------------------------------------------------------------------------

std::optional<MoveRefusal> GroupStore::moveRefusal(int gID, bool up) const
{
    const GroupRow *g = group(gID);
    const GroupRow *other = group(up ? gID - 1 : gID + 1);
    if (!g || !other)
        return MoveRefusal{};
    // A sub-group stays below its main group.
    if (up && g->GgID == other->gID && !g->isMain())
        return MoveRefusal{g->gName, other->gName};
    if (!up && other->GgID == g->gID && !other->isMain())
        return MoveRefusal{other->gName, g->gName};
    return std::nullopt;
}

bool GroupStore::SwapGroupIDs(int x, int y)
{
    m_error = QSqlError();
    if (y != x + 1 || !group(x) || !group(y))
        return failText(QStringLiteral("只能交换相邻的两个组别"));
    // Both groups' rows take the other's id: never what the operators typed.
    TypedStep step;
    step.what = QStringLiteral("移动组别");
    step.rule = TypedRule::Refuse;
    step.refusal = [first = group(x)->gName, second = group(y)->gName](const TypedTouch &) {
        return QStringLiteral("组别【") + first + QStringLiteral("】或【") + second
               + QStringLiteral("】已有成绩录入，移动将改变它们的组别编号，不能移动！") + MsgBr2 + QStringLiteral("以下成绩已录入：");
    };
    return groupsGuarded(TypedReach().rows({.gID = x}).rows({.gID = y}), step, [&] { return swapIn(x, y); });
}

bool GroupStore::groupsGuarded(const TypedReach &reach, const TypedStep &step, const std::function<bool()> &work)
{
    TypedGuard guard(m_da, reach, step);
    QString why;
    if (!guard.goesAhead(&why))
        return why.isEmpty() ? false : failText(why);
    if (!guard.runBatch(work, &why))
        return m_error.isValid() ? false : failText(why);
    return readGroups();
}

bool GroupStore::swapIn(int x, int y)
{
    SqlBatch batch(m_da);
    // The teams exchange their id prefixes and keep their numbers: x's wait below zero.
    m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET tID = -tID WHERE gID = %1").arg(x));
    m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET tID = tID - 1000 WHERE gID = %1").arg(y));
    m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET tID = -tID + 1000 WHERE gID = %1").arg(x));
    if (m_da.RunSqlNu > 0)
        return fail(m_da.lastError());
    // tb_Group carries every table related to it; entries and record statistics have no
    // relation to the group and move on their own, each row once.
    for (const char *table : {"tb_Group", "tb_Sign", "tb_recordTJ"}) {
        const QString name = QString::fromLatin1(table);
        m_da.ExecSql(QStringLiteral("UPDATE %1 SET gID = %2 WHERE gID = %3").arg(name).arg(kGroupSwapPark).arg(x));
        m_da.ExecSql(QStringLiteral("UPDATE %1 SET gID = %2 WHERE gID = %3").arg(name).arg(x).arg(y));
        m_da.ExecSql(QStringLiteral("UPDATE %1 SET gID = %2 WHERE gID = %3").arg(name).arg(y).arg(kGroupSwapPark));
        if (m_da.RunSqlNu > 0)
            return fail(m_da.lastError());
    }
    m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET GgID = %1 WHERE GgID = %2").arg(kGroupSwapPark).arg(x));
    m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET GgID = %1 WHERE GgID = %2").arg(x).arg(y));
    m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET GgID = %1 WHERE GgID = %2").arg(y).arg(kGroupSwapPark));
    return batch.finish() || fail(batch.error());
}

// ---- Deleting ----------------------------------------------------------------------------

QString GroupStore::deleteRefusal(int gID) const
{
    if (count() <= 1)
        return msgLines({QStringLiteral("必须有一个组别！"), QStringLiteral("若不分组别， 请组别名设置为：学生组...")});
    if (hasSubGroups(gID))
        return msgLines({QStringLiteral("该组别还有子组别，不能删除！"), QStringLiteral("必须删除该组别的所有子组别才能删除该组别！")});
    // The table may know sub-groups that the list read before does not.
    const std::optional<qint64> subGroups = queryNumber(
        m_da, QStringLiteral("SELECT COUNT(*) FROM tb_Group WHERE GgID = %1 AND gID <> %1").arg(gID));
    if (subGroups.value_or(0) > 0)
        return msgLines({QStringLiteral("该组别下有 %1 个小组别，不能删除！").arg(*subGroups), QStringLiteral("若确需删除它，请先删除其所有小组别（从属于它的）")});
    return QString();
}

bool GroupStore::deleteGroup(int gID)
{
    m_error = QSqlError();
    const GroupRow *gone = group(gID);
    if (!gone)
        return failText(QStringLiteral("没有该组别"));
    if (const QString refusal = deleteRefusal(gID); !refusal.isEmpty())
        return failText(refusal);
    // The group's rows go, and every group below it moves up one id with its rows: never what
    // the operators typed.
    TypedReach reach;
    for (const GroupRow &g : m_groups)
        if (g.gID >= gID)
            reach.rows({.gID = g.gID});
    TypedStep step;
    step.what = QStringLiteral("删除组别【") + gone->gName + QStringLiteral("】");
    step.rule = TypedRule::Refuse;
    step.plainQuestion = QStringLiteral("确信要删除组别：") + gone->gName + QStringLiteral(" 吗？");
    step.refusal = [name = gone->gName](const TypedTouch &) {
        return QStringLiteral("组别【") + name + QStringLiteral("】或其后的组别（删除后将重新编号）已有成绩录入，不能删除该组别！") + MsgBr2
               + QStringLiteral("以下成绩已录入：");
    };
    return groupsGuarded(reach, step, [&] { return deleteIn(gID); });
}

bool GroupStore::deleteIn(int gID)
{
    SqlBatch batch(m_da);
    // Entries have no relation to the group; the group's row takes the rest with it.
    m_da.ExecSql(QStringLiteral("DELETE FROM tb_Sign WHERE gID = %1").arg(gID));
    m_da.ExecSql(QStringLiteral("DELETE FROM tb_recordTJ WHERE gID = %1").arg(gID));
    m_da.ExecSql(QStringLiteral("DELETE FROM tb_Group WHERE gID = %1").arg(gID));
    for (const GroupRow &below : m_groups) {
        if (below.gID <= gID || m_da.RunSqlNu > 0)
            continue;
        const int now = below.gID - 1;
        m_da.ExecSql(QStringLiteral("UPDATE tb_Sign SET gID = %1 WHERE gID = %2").arg(now).arg(below.gID));
        m_da.ExecSql(QStringLiteral("UPDATE tb_recordTJ SET gID = %1 WHERE gID = %2").arg(now).arg(below.gID));
        m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET gID = %1, GgID = %2 WHERE gID = %3")
                         .arg(now)
                         .arg(below.GgID > gID ? below.GgID - 1 : below.GgID)
                         .arg(below.gID));
        m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET tID = gID * 1000 + (tID % 1000) WHERE gID = %1").arg(now));
    }
    return batch.finish() || fail(batch.error());
}

bool GroupStore::RenumberTeamIDs()
{
    auto rs = m_da.OpenRs(QStringLiteral("SELECT tID, gID FROM tb_Team WHERE gID > 0 ORDER BY gID, tID"));
    if (!rs)
        return fail(m_da.lastError());
    struct Move {
        int from;
        int to;
    };
    QList<Move> moves;
    int groupID = -1;
    int k = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
        const int tID = rs->value(0).toInt();
        const int gID = rs->value(1).toInt();
        k = gID == groupID ? k + 1 : 1;
        groupID = gID;
        if (tID != gID * 1000 + k)
            moves << Move{tID, gID * 1000 + k};
    }
    rs.reset();
    if (moves.isEmpty())
        return true;
    // Every team that moves waits below zero first, so that no new id meets an old one.
    SqlBatch batch(m_da);
    for (const Move &m : moves)
        m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET tID = %1 WHERE tID = %2").arg(-(m.from + kTeamRenumberPark)).arg(m.from));
    for (const Move &m : moves)
        m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET tID = %1 WHERE tID = %2").arg(m.to).arg(-(m.from + kTeamRenumberPark)));
    if (!batch.finish())
        return fail(batch.error());
    return true;
}

// ---- Closing -----------------------------------------------------------------------------

std::optional<QStringList> GroupStore::groupsWithoutRecords() const
{
    const std::optional<qint64> categories = queryNumber(m_da, QStringLiteral("SELECT COUNT(*) FROM tb_record"));
    if (!categories)
        return std::nullopt;
    if (*categories == 0)
        return QStringList();
    // A main group of a family is not asked about: its sub-groups are.
    return queryTexts(m_da, QStringLiteral("SELECT gName FROM tb_Group g WHERE gID > 0"
                                           " AND NOT EXISTS (SELECT 1 FROM tb_GR r WHERE r.gID = g.gID)"
                                           " AND NOT EXISTS (SELECT 1 FROM tb_Group s WHERE s.GgID = g.gID"
                                           " AND s.gID <> g.gID)"
                                           " ORDER BY gName"));
}
