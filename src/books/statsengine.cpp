/*
 * Computes the statistics of the teams, and of the combined teams made up of them, once for each
 * sex choice, and keeps the results in lists indexed by StatSex. run() empties the engine and
 * calls pass(), which works in one batch: record statistics first, then places and totals per sex,
 * copied out of tb_Team as soon as they are computed. Groups, combined teams and the share of
 * unfinished rounds are read next, and the combined rows are added up from those lists last. The
 * free functions beside the engine read and write the base-score choice and supply the SQL test
 * for an unfinished round.
 */
#include "books/statsengine.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/settingsrows.h"
#include "meetdb/recordstats.h"
#include "results/teamstandings.h"
#include "results/teamtotals.h"

#include <algorithm>
#include <cmath>

namespace {

// The settings row of the base-score choice: found by its name alone, made without a type.
SysRowKey statBaseScoreKey()
{
    return SysRowKey::byNameOnly(QStringLiteral("JCF"));
}

QString statFailure(const QString &what, const QString &why)
{
    return what + QStringLiteral("：") + why;
}

// Sums of two-decimal totals stay two-decimal, as the stored totals are.
double statRound2(double value)
{
    // Halves round away from zero, so negative totals mirror positive ones: 0.125 gives 0.13 and
    // -0.125 gives -0.13.
    return std::round(value * 100) / 100;
}

// A total within half a hundredth of zero is no score.
bool statIsZero(double value)
{
    return std::abs(value) < 0.005;
}

// Places the medal table counts.
constexpr int kStatLastCountedPlace = 99;

// A team counts once however many of its three base scores are set, and a NULL score does not make
// it count. readStatBaseScores and pass() share this query, so the choice offered and the choice
// applied rest on the same test.
const QString kStatBaseCount = QStringLiteral(
    "SELECT COUNT(*) FROM tb_Team WHERE deScore <> 0 OR mdeScore <> 0 OR wdeScore <> 0");

} // namespace

// A condition to paste into a WHERE clause, where r is the alias of a row with gID, eventID and
// roundID; arg() puts it in at all three places. Of the round's tb_SG rows, the one numbered 100
// decides when gN is above 1 and the round is not 9, otherwise the one numbered 1. A NULL gN
// counts as 1 and a NULL state as unfinished. A round without the matching tb_SG row fails the
// inner join and so is not reported as unfinished.
QString statRoundUnfinished(const QString &r)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM tb_ER AS ER INNER JOIN tb_SG AS S ON S.gID = ER.gID"
                          " AND S.eventID = ER.eventID AND S.roundID = ER.roundID"
                          " AND S.sgID = CASE WHEN IFNULL(ER.gN, 1) > 1 AND ER.roundID <> 9 THEN 100 ELSE 1 END"
                          " WHERE ER.gID = %1.gID AND ER.eventID = %1.eventID AND ER.roundID = %1.roundID"
                          " AND IFNULL(S.state, '') <> 'CJ')")
        .arg(r);
}

// The team view has no sex of its own and shows the figures of all athletes.
StatSex statSexOf(StatSexView view)
{
    switch (view) {
    case StatSexView::Men: return StatSex::Men;
    case StatSexView::Women: return StatSex::Women;
    case StatSexView::Team: break;
    }
    return StatSex::All;
}

// The empty word for All is a signal to the callers: readUnfinished leaves out its sex condition,
// and pass() replaces it with a blank for CalcTeamPlaces.
QString statSexWord(StatSex sex)
{
    switch (sex) {
    case StatSex::Men: return QStringLiteral("男");
    case StatSex::Women: return QStringLiteral("女");
    case StatSex::Mixed: return QStringLiteral("混");
    case StatSex::All: break;
    }
    return QString();
}

// Returns no value only when reading fails, with the reason in error. In the result, stored is the
// saved choice and include the one in force; they can differ only while no team has a base score.
std::optional<StatBaseScores> readStatBaseScores(DataAccess &da, QString *error)
{
    const std::optional<qint64> teams = queryNumber(da, kStatBaseCount);
    if (!teams) {
        failWith(error, statFailure(QStringLiteral("读取基础分"), da.lastError().text()));
        return std::nullopt;
    }
    StatBaseScores out;
    out.teams = int(*teams);
    if (out.teams == 0) {
        // Nothing to include; the stored choice is read (not made) so that it is kept as it is.
        out.stored = SettingsRows(da).read(statBaseScoreKey(), QStringLiteral("1")).trimmed() == QStringLiteral("1");
        // include is not assigned here and keeps its initial value, whatever the stored choice
        // says.
        return out;
    }
    // With base scores present a missing row is created as "1", so they are included until someone
    // turns them off.
    const SettingsRows::Lookup row = SettingsRows(da).getOrCreate(statBaseScoreKey(), QStringLiteral("1"));
    if (!row.ok()) {
        failWith(error, statFailure(QStringLiteral("读取“含基础分”设置"), da.lastError().text()));
        return std::nullopt;
    }
    // Anything but "1" after trimming, an empty value too, counts as off.
    out.include = row.row.vval.trimmed() == QStringLiteral("1");
    out.stored = out.include;
    return out;
}

// Changes the settings row alone. An engine that has already run keeps the results of the
// includeBase it was given until run() is called again.
bool writeStatBaseScores(DataAccess &da, bool include, QString *error)
{
    if (SettingsRows(da).write(statBaseScoreKey(), include ? QStringLiteral("1") : QStringLiteral("0")))
        return true;
    return failWith(error, statFailure(QStringLiteral("保存“含基础分”设置"), da.lastError().text()));
}

StatsEngine::StatsEngine(DataAccess &da) : m_da(da) {}

// The test g.id != gID keeps a group whose GgID is its own number from counting itself. Combined
// groups are left out because their ids come from tb_ComGroup, not from tb_Group.
int StatsEngine::subGroupCount(int gID) const
{
    return int(std::count_if(m_groups.cbegin(), m_groups.cend(),
                             [gID](const StatGroup &g) { return !g.combined && g.GgID == gID && g.id != gID; }));
}

// Each list filled by pass() has to be emptied here: pass() appends rows and adds to the
// unfinished sums, so anything left over would be counted twice in the next run.
void StatsEngine::clear()
{
    m_ran = false;
    m_includeBase = false;
    m_groups.clear();
    m_comTeams.clear();
    for (int s = 0; s < StatSexCount; ++s) {
        m_places[s].clear();
        m_scores[s].clear();
        m_comPlaces[s].clear();
        m_comScores[s].clear();
        m_unfinishedPlaces[s].clear();
        m_unfinishedPoints[s].clear();
    }
}

// m_ran is set only after a complete pass. The second clear() drops what a failed pass had already
// copied, so that callers don't find lists for some sexes and none for others.
bool StatsEngine::run(bool includeBase, QString *error, const Progress &progress)
{
    clear();
    if (pass(includeBase, error, progress)) {
        m_ran = true;
        return true;
    }
    clear();
    return false;
}

bool StatsEngine::pass(bool includeBase, QString *error, const Progress &progress)
{
    // The steps add up to 90: ten for the record statistics and twenty for each of the four sex
    // choices. Combining places adds 5 when there are combined teams, and the end reports 100
    // outright.
    int done = 0;
    const auto advance = [&](int by) {
        done += by;
        if (progress)
            progress(done);
    };
    // One transaction: the nine computations commit once, and a failure in any leaves the
    // team rows as they were.
    SqlBatch batch(m_da);
    const std::optional<qint64> withBase = queryNumber(m_da, kStatBaseCount);
    if (!withBase)
        return failWith(error, statFailure(QStringLiteral("读取基础分"), m_da.lastError().text()));
    // Asking for base scores has no effect when no team has one. The member, not the parameter, is
    // used from here on, so that the totals and exactScore below agree.
    m_includeBase = includeBase && *withBase > 0;

    if (!BuildRecordStats(m_da, error))
        return false;
    advance(10);

    // Both computations write pos, so each is copied right after it ran.
    const QString placeSql = QStringLiteral(
        "SELECT T.tName, T.pos, T.Poss, G.gID, T.PossJL, T.tID FROM tb_Group AS G INNER JOIN tb_Team AS T ON G.gID = T.gID"
        " WHERE G.gID > 0 AND T.pos < 100 ORDER BY G.gID, T.pos, T.tID");
    // Each turn overwrites pos in tb_Team, so the positions of earlier sexes survive only in
    // m_places[s] and m_scores[s].
    for (int s = 0; s < StatSexCount; ++s) {
        const StatSex sex = StatSex(s);
        const QString word = statSexWord(sex);
        // Places take a blank for every athlete, totals an empty text.
        if (!CalcTeamPlaces(m_da, word.isEmpty() ? QStringLiteral(" ") : word, 0, error))
            return false;
        {
            // The inner block lets go of this recordset before CalcTeamScore writes to the table
            // it reads.
            const auto rs = m_da.OpenRs(placeSql);
            if (!rs)
                return failWith(error, statFailure(QStringLiteral("读取奖牌统计"), m_da.lastError().text()));
            for (; !rs->Eof(); rs->MoveNext())
                m_places[s].append({rs->text(0), rs->value(1).toInt(), countFields(rs->text(2)), rs->value(3).toInt(),
                                    rs->text(4), rs->value(5).toInt()});
        }
        advance(10);

        if (!CalcTeamScore(m_da, word, m_includeBase, 0, error))
            return false;
        {
            // The base score has a column for all, men and women, but none for mixed, where the
            // constant 0 keeps the query's column count and the indexes below unchanged.
            const QString base = sex == StatSex::All     ? QStringLiteral("T.deScore")
                                 : sex == StatSex::Men   ? QStringLiteral("T.mdeScore")
                                 : sex == StatSex::Women ? QStringLiteral("T.wdeScore")
                                                         : QStringLiteral("0");
            const auto rs = m_da.OpenRs(
                QStringLiteral("SELECT T.tName, T.pos, T.allScore, %1, T.reScore, T.djScore, T.dncScore, G.gName, T.gID,"
                               " T.tID % 1000, G.GgID, T.tID, T.psScore FROM tb_Group AS G INNER JOIN tb_Team AS T ON G.gID = T.gID"
                               " WHERE G.gID > 0 AND T.pos < 10000 ORDER BY T.gID, T.pos, T.tID")
                    .arg(base));
            if (!rs)
                return failWith(error, statFailure(QStringLiteral("读取团体总分"), m_da.lastError().text()));
            for (; !rs->Eof(); rs->MoveNext()) {
                StatScoreRow r;
                r.tName = rs->text(0);
                r.pos = rs->value(1).toInt();
                r.allScore = rs->value(2).toDouble();
                r.deScore = rs->value(3).toDouble();
                r.reScore = rs->value(4).toInt();
                r.djScore = rs->value(5).toInt();
                r.dncScore = rs->value(6).toInt();
                r.gName = rs->text(7);
                r.gID = rs->value(8).toInt();
                // tID is the number within the group and otID the whole team number: team 3012 has
                // tID 12 and otID 3012.
                r.tID = rs->value(9).toInt();
                r.GgID = rs->value(10).toInt();
                r.otID = rs->value(11).toInt();
                // Built from the parts instead of allScore, for combineScores to add up before it
                // rounds. The base score is filled in above in either case but enters this sum
                // only when it is included.
                r.exactScore = rs->value(12).toDouble() + r.reScore + r.djScore + r.dncScore + (m_includeBase ? r.deScore : 0);
                m_scores[s].append(r);
            }
        }
        advance(10);
    }

    // The order matters: readCombinedTeams appends its groups behind the ordinary ones, and
    // combining below needs the groups, the members and the unfinished sums of its sex.
    if (!readGroups(error) || !readCombinedTeams(error))
        return false;
    for (int s = 0; s < StatSexCount; ++s)
        if (!readUnfinished(s, error))
            return false;
    // Places are combined before scores because combineScores copies its place counts from
    // m_comPlaces. Without combined teams those lists stay empty.
    if (!m_comTeams.isEmpty()) {
        for (int s = 0; s < StatSexCount; ++s)
            combinePlaces(s);
        advance(5);
        for (int s = 0; s < StatSexCount; ++s)
            combineScores(s);
    }
    // Commits the batch. If that fails, run() also throws away the lists, although they are
    // complete by now.
    if (!batch.finish())
        return failWith(error, statFailure(QStringLiteral("统计"), batch.error().text()));
    if (progress)
        progress(100);
    return true;
}

bool StatsEngine::readGroups(QString *error)
{
    const auto rs = m_da.OpenRs(QStringLiteral("SELECT gName, gID, GgID FROM tb_Group WHERE gID > 0 ORDER BY gID"));
    if (!rs)
        return failWith(error, statFailure(QStringLiteral("读取组别"), m_da.lastError().text()));
    for (; !rs->Eof(); rs->MoveNext())
        m_groups.append({rs->value(1).toInt(), rs->text(0), rs->value(2).toInt(), false});
    return true;
}

bool StatsEngine::readCombinedTeams(QString *error)
{
    const auto fail = [&](const QString &what) { return failWith(error, statFailure(what, m_da.lastError().text())); };
    const auto groups = m_da.OpenRs(QStringLiteral("SELECT cgID, cgName FROM tb_ComGroup ORDER BY cgID"));
    if (!groups)
        return fail(QStringLiteral("读取特殊统计组"));
    const auto members = m_da.OpenRs(QStringLiteral("SELECT cgID, ctID, tID FROM tb_ComGTeams ORDER BY cgID, ctID, tID"));
    if (!members)
        return fail(QStringLiteral("读取代表团成员"));
    // Without statistics groups or without members there is nothing to add up.
    if (groups->Eof() || members->Eof())
        return true;
    for (; !groups->Eof(); groups->MoveNext())
        m_groups.append({groups->value(0).toInt(), groups->text(1), 0, true});
    QHash<qint64, QList<int>> membersOf;
    // Group and team number are packed into one key: cgID 2 and ctID 15 make 200015. This holds as
    // long as ctID stays below 100000, and the qint64 cast keeps the product from overflowing an
    // int. combineScores builds its keys the same way.
    for (; !members->Eof(); members->MoveNext())
        membersOf[qint64(members->value(0).toInt()) * 100000 + members->value(1).toInt()].append(members->value(2).toInt());
    const auto teams = m_da.OpenRs(QStringLiteral("SELECT cgID, ctID, ctName FROM tb_ComGTeam ORDER BY cgID, ctID"));
    if (!teams)
        return fail(QStringLiteral("读取代表团"));
    for (; !teams->Eof(); teams->MoveNext()) {
        ComTeam t;
        t.cgID = teams->value(0).toInt();
        t.ctID = teams->value(1).toInt();
        t.ctName = teams->text(2);
        // A combined team without members gets an empty list and is still kept; it appears later
        // with no places and a total of zero.
        t.members = membersOf.value(qint64(t.cgID) * 100000 + t.ctID);
        m_comTeams.append(t);
    }
    return true;
}

// Adds up, per group and team number, what the unfinished rounds have contributed so far. The
// query returns a row for each place a team holds, with place 0 gathering the results that count
// for no place; such a row still brings its points.
bool StatsEngine::readUnfinished(int sex, QString *error)
{
    // Counted as the team totals count them: a place when the row scores and its overall place
    // is one the medal table counts, the points of the rounds the totals add up.
    const QString word = statSexWord(StatSex(sex));
    QVariantMap binds;
    QString sexCondition;
    if (!word.isEmpty()) {
        sexCondition = QStringLiteral(" AND A.sex = :sex");
        binds.insert(QStringLiteral("sex"), word);
    }
    const auto rs = m_da.OpenRs(
        QStringLiteral("SELECT R.gID, A.tID % 1000, CASE WHEN R.score > 0 AND R.mpos BETWEEN 1 AND %1 THEN R.mpos ELSE 0 END,"
                       " COUNT(*), SUM(CASE WHEN R.roundID <= 6 OR R.roundID = 9 THEN R.score ELSE 0 END)"
                       " FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID WHERE ")
                .arg(kStatLastCountedPlace)
            + statRoundUnfinished(QStringLiteral("R")) + sexCondition + QStringLiteral(" GROUP BY 1, 2, 3"),
        {}, {}, SqlBinds(binds));
    if (!rs)
        return failWith(error, statFailure(QStringLiteral("读取未完成赛次的名次与得分"), m_da.lastError().text()));
    for (; !rs->Eof(); rs->MoveNext()) {
        // The group is the result's, the number the athlete's team's: a result in group 5 of an
        // athlete from team 3012 goes under 5012. teamRowKeys makes matching keys.
        const qint64 key = qint64(rs->value(0).toInt()) * 1000 + rs->value(1).toInt();
        // Added, not assigned, since the same key comes back once for every different place.
        m_unfinishedPoints[sex][key] += rs->value(4).toDouble();
        if (const int place = rs->value(2).toInt(); place > 0) {
            QList<int> &counts = m_unfinishedPlaces[sex][key];
            // The list grows to the highest place met: a first entry for place 3 makes it three
            // long, with zeros for places 1 and 2, and counts at index 2.
            if (counts.size() < place)
                counts.resize(place, 0);
            counts[place - 1] += rs->value(3).toInt();
        }
    }
    return true;
}

// The keys under which a team's unfinished results may stand. Team 3012 gives 3012 itself; if
// group 3 is a main group and group 5 has GgID 3, then 5012 as well. A team of a group that is not
// main has its own key alone.
QList<qint64> StatsEngine::teamRowKeys(int tID) const
{
    const int gID = tID / 1000;
    const int number = tID % 1000;
    QList<qint64> keys{qint64(gID) * 1000 + number};
    const bool main = std::any_of(m_groups.cbegin(), m_groups.cend(),
                                  [gID](const StatGroup &g) { return !g.combined && g.id == gID && g.isMain(); });
    if (main)
        for (const StatGroup &g : m_groups)
            if (!g.combined && g.GgID == gID && g.id != gID)
                keys << qint64(g.id) * 1000 + number;
    return keys;
}

QList<int> StatsEngine::unfinishedPlaces(StatSex sex, int tID) const
{
    QList<int> counts;
    // A key without unfinished results yields an empty list, so a team with none at all ends with
    // an empty list and not with zeros.
    for (const qint64 key : teamRowKeys(tID))
        counts = addCounts(counts, m_unfinishedPlaces[int(sex)].value(key));
    return counts;
}

void StatsEngine::combinePlaces(int sex)
{
    // The pointers lead into m_places[sex], which must not change while byTeam is in use.
    QHash<int, const StatPlaceRow *> byTeam;
    for (const StatPlaceRow &r : m_places[sex])
        byTeam.insert(r.tID, &r);
    QList<StatComPlaceRow> &out = m_comPlaces[sex];
    for (const ComTeam &t : m_comTeams) {
        StatComPlaceRow r{t.cgID, t.ctID, t.ctName, 0, QList<int>(StatComPlaces, 0), QList<int>(StatComPlaces, 0)};
        for (const int member : t.members) {
            const StatPlaceRow *m = byTeam.value(member);
            // A member without a row in m_places, for instance one the pos limit of the query left
            // out, adds neither places nor unfinished ones.
            if (!m)
                continue;
            // Places beyond StatComPlaces are cut off before adding, so they do not affect the
            // ranking below either.
            r.poss = addCounts(r.poss, m->poss.mid(0, StatComPlaces));
            r.unfinished = addCounts(r.unfinished, unfinishedPlaces(StatSex(sex), member).mid(0, StatComPlaces));
        }
        out.append(r);
    }
    // Most first places first within each statistics group; equal counts share a position and
    // the next counts take the next one (teams without places come last).
    std::stable_sort(out.begin(), out.end(), [](const StatComPlaceRow &a, const StatComPlaceRow &b) {
        // Equal counts keep the ctID order in which readCombinedTeams read them.
        return a.cgID != b.cgID ? a.cgID < b.cgID : compareCounts(a.poss, b.poss) > 0;
    });
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (i == 0 || out[i].cgID != out[i - 1].cgID)
            out[i].pos = 1;
        else
            out[i].pos = out[i - 1].pos + (compareCounts(out[i].poss, out[i - 1].poss) != 0 ? 1 : 0);
    }
}

void StatsEngine::combineScores(int sex)
{
    // The members' totals as they were before rounding: two teams of a third each make 0.67.
    QHash<int, double> totals;
    // Keyed by the whole team number, because that is what the member lists hold; r.tID repeats
    // from group to group.
    for (const StatScoreRow &r : m_scores[sex])
        totals.insert(r.otID, r.exactScore);
    QHash<qint64, QList<int>> places;
    // Looked up by key and not by index, since m_comPlaces has been sorted by places and no longer
    // follows m_comTeams.
    for (const StatComPlaceRow &r : m_comPlaces[sex])
        places.insert(qint64(r.cgID) * 100000 + r.ctID, r.poss);
    QList<StatComScoreRow> &out = m_comScores[sex];
    for (const ComTeam &t : m_comTeams) {
        StatComScoreRow r;
        r.cgID = t.cgID;
        r.ctID = t.ctID;
        r.ctName = t.ctName;
        double sum = 0;
        double open = 0;
        for (const int member : t.members)
            if (const auto it = totals.constFind(member); it != totals.cend()) {
                sum += *it;
                // Takes in the sub-group rows of a main group's team. Members without a total are
                // passed over, their unfinished points included.
                for (const qint64 key : teamRowKeys(member))
                    open += m_unfinishedPoints[sex].value(key);
            }
        // Rounded once, after adding, and before the sort, so teams are ordered by the totals that
        // are shown.
        r.allScore = statRound2(sum);
        r.unfinishedScore = statRound2(open);
        r.poss = places.value(qint64(t.cgID) * 100000 + t.ctID, QList<int>(StatComPlaces, 0));
        out.append(r);
    }
    std::stable_sort(out.begin(), out.end(), [](const StatComScoreRow &a, const StatComScoreRow &b) {
        // Equal totals keep their ctID order.
        return a.cgID != b.cgID ? a.cgID < b.cgID : a.allScore > b.allScore;
    });
    // Numbered by row: a positive total its row, a negative one its row + 1000, no score 1000.
    int row = 0;
    for (qsizetype i = 0; i < out.size(); ++i) {
        row = (i == 0 || out[i].cgID != out[i - 1].cgID) ? 1 : row + 1;
        StatComScoreRow &r = out[i];
        // Unlike places, equal totals get successive numbers, and the row goes on counting over
        // teams without a score: totals of 12, 12, 0 and -3 in one group give 1, 2, 1000 and 1004.
        r.pos = statIsZero(r.allScore) ? 1000 : r.allScore > 0 ? row : row + 1000;
    }
}
