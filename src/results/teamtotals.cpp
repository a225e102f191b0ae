#include "results/teamtotals.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/jetfunctions.h"
#include "core/settingsrows.h"
#include "meetdb/rules/namemarks.h"
#include "results/teamstandings.h"
#include "setup/basescores.h"
#include "setup/bibrow.h"

#include <QHash>
#include <QStringList>
#include <cmath>

namespace {

// Poss holds at most this many characters.
constexpr int kTeamPossChars = 180;
// Team rows per statement: far below SQLite's limit on bound values.
constexpr int kTeamRowsPerStatement = 200;
// Places that count in the medal table.
constexpr int kTeamLastCountedPlace = 99;

QString teamTotalsFailure(const QString &what, const QString &why)
{
    return what + QStringLiteral("：") + why;
}

// The mark at the end of an athlete's name, or of the team letter of a team entry.
const QString kTeamMarkedName = QStringLiteral("SUBSTR(CASE WHEN IFNULL(A.name, '') = '' THEN IFNULL(A.eTeam, '')"
                                               " ELSE A.name END, -1)");
// The team number of the athlete of a source row.
const QString kTeamNumber = QStringLiteral("A.tID % 1000");

// What every source query of one computation is restricted to: the athletes of one sex and
// the rows of the covered groups. The groups are numbers read from the meet, the sex a word
// checked against the fixed list and bound.
struct TeamSourceFilter {
    TeamScope scope;
    QString sex;   // "" for every athlete

    // " AND …" for a source whose group column is groupColumn; "" when nothing restricts.
    QString condition(const QString &groupColumn) const
    {
        QString out;
        if (!sex.isEmpty())
            out += QStringLiteral(" AND A.sex = :sex");
        if (!scope.everyGroup) {
            QStringList ids;
            for (int g : scope.groups)
                ids << QString::number(g);
            out += QStringLiteral(" AND %1 IN (%2)").arg(groupColumn, ids.join(QStringLiteral(", ")));
        }
        return out;
    }
    QVariantMap binds() const
    {
        QVariantMap b;
        if (!sex.isEmpty())
            b.insert(QStringLiteral("sex"), sex);
        return b;
    }
    bool covers(int gID) const { return scope.everyGroup || scope.groups.contains(gID); }
};

// The sex of a call: blanks alone mean every athlete.
bool teamSexOf(const QString &asked, QString *sex, QString *error)
{
    const QString s = asked.trimmed();
    if (s.isEmpty() || s == QStringLiteral("男") || s == QStringLiteral("女") || s == QStringLiteral("混")) {
        *sex = s;
        return true;
    }
    return failWith(error, QStringLiteral("团体总分的性别只能是“男”“女”“混”或全部：") + asked);
}

bool readTeamFilter(DataAccess &da, const QString &asked, int gID, TeamSourceFilter *filter, QString *error)
{
    if (!teamSexOf(asked, &filter->sex, error))
        return false;
    const auto rs = da.OpenRs(QStringLiteral("SELECT gID, GgID FROM tb_Group ORDER BY gID"));
    if (!rs)
        return failWith(error, teamTotalsFailure(QStringLiteral("读取组别"), da.lastError().text()));
    QList<TeamGroup> groups;
    for (; !rs->Eof(); rs->MoveNext())
        groups.append({rs->value(0).toInt(), rs->value(1).toInt()});
    filter->scope = teamScopeOf(groups, gID);
    return true;
}

// Runs a grouped source query and hands each row to take; false with the reason on failure.
template <typename Take>
bool readTeamSource(DataAccess &da, const QString &what, const QString &sql, const QVariantMap &binds, Take take,
                    QString *error)
{
    const auto rs = da.OpenRs(sql, {}, {}, SqlBinds(binds));
    if (!rs)
        return failWith(error, teamTotalsFailure(what, da.lastError().text()));
    for (; !rs->Eof(); rs->MoveNext()) {
        // An athlete without a team row counts for no team.
        if (!rs->value(1).isValid())
            continue;
        take(*rs, teamRowKey(rs->value(0).toInt(), rs->value(1).toInt()));
    }
    return true;
}

// The covered team rows as the base scores list them, in gID, tID order.
std::optional<QList<TeamBaseScores>> readCoveredTeams(DataAccess &da, const TeamSourceFilter &filter, QString *error)
{
    std::optional<QList<TeamBaseScores>> all = BaseScores::LoadBaseScores(da);
    if (!all) {
        failWith(error, teamTotalsFailure(QStringLiteral("读取参赛单位"), da.lastError().text()));
        return std::nullopt;
    }
    QList<TeamBaseScores> covered;
    for (const TeamBaseScores &t : *all)
        if (t.gID > 0 && filter.covers(t.gID))
            covered.append(t);
    return covered;
}

// Writes the given columns of team rows (the first column is tID), chunk by chunk inside the
// caller's batch; stops at the first failure.
void writeTeamRows(DataAccess &da, const QStringList &columns, const QList<QVariantList> &rows)
{
    QStringList sets;
    for (qsizetype c = 1; c < columns.size(); ++c)
        sets << QStringLiteral("%1 = v.%1").arg(columns[c]);
    const QString tuple = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))
        + QLatin1Char(')');
    for (qsizetype at = 0; at < rows.size() && da.RunSqlNu == 0; at += kTeamRowsPerStatement) {
        QStringList tuples;
        QVariantList binds;
        for (const QVariantList &row : rows.mid(at, kTeamRowsPerStatement)) {
            tuples << tuple;
            binds << row;
        }
        da.ExecSql(QStringLiteral("WITH v(%1) AS (VALUES %2) UPDATE tb_Team SET %3 FROM v WHERE tb_Team.tID = v.tID")
                       .arg(columns.join(QStringLiteral(", ")), tuples.join(QStringLiteral(", ")),
                            sets.join(QStringLiteral(", "))),
                   {}, {}, SqlBinds::positional(binds));
    }
}

void reportTeamStage(const TeamTotalsProgress &progress, TeamTotalsStage stage)
{
    if (progress)
        progress(stage);
}

// ---- The figures of CalcTeamScore ----

// What the settings rows ask of the totals.
struct TeamScoreRules {
    int recordMode = 0;       // m of the 号码 row: 0, 1, 2, 11, 12
    bool specialRows = false; // k below 2: every special recruit's row counts
    int deduct = 0;           // points per no-show; only a positive number takes any off
};

bool readTeamScoreRules(DataAccess &da, TeamScoreRules *rules, QString *error)
{
    const SettingsRows rows(da);
    const SettingsRows::Lookup number = rows.find(SysRowKey::byTypeOnly(QStringLiteral("号码")));
    const SettingsRows::Lookup deduct = rows.find(SysRowKey::of(QStringLiteral("扣分"), QStringLiteral("Deduct")));
    if (number.outcome == SettingsRows::Outcome::Failed || deduct.outcome == SettingsRows::Outcome::Failed)
        return failWith(error, teamTotalsFailure(QStringLiteral("读取记分设置"), da.lastError().text()));
    const BibRowName name = BibRowName::parse(number.ok() ? number.row.Name : QString());
    rules->recordMode = jetVal(name.m).toInt();
    rules->specialRows = name.mode() != SpecialRecruitMode::AsOrdinary;
    rules->deduct = deduct.ok() ? jetVal(deduct.row.vval).toInt() : 0;
    return true;
}

struct TeamFigures {
    double place = 0;
    double record = 0;
    double grade = 0;
    int noShows = 0;
    QList<int> recordCounts = QList<int>(RecordLevels, 0);
};

bool readTeamFigures(DataAccess &da, const TeamSourceFilter &filter, const TeamScoreRules &rules,
                     QHash<qint64, TeamFigures> *figures, QString *error)
{
    QVariantMap binds = filter.binds();
    const QString onResults = filter.condition(QStringLiteral("R.gID"));
    const QString onRecords = filter.condition(QStringLiteral("T.gID"));

    // Place points of the scoring rounds (and the combined totals); with special recruits in
    // one round only, their rows of any round too. One condition, so no row counts twice.
    QVariantMap placeBinds = binds;
    QString special;
    if (rules.specialRows) {
        special = QStringLiteral(" OR %1 = :special").arg(kTeamMarkedName);
        placeBinds.insert(QStringLiteral("special"), SpecialRecruitMark);
    }
    if (!readTeamSource(
            da, QStringLiteral("读取名次分"),
            QStringLiteral("SELECT R.gID, %1, SUM(R.score) FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID"
                           " WHERE (R.roundID <= 6 OR R.roundID = 9%2)%3 GROUP BY R.gID, %1")
                .arg(kTeamNumber, special, onResults),
            placeBinds, [figures](const Recordset &rs, qint64 key) { (*figures)[key].place += rs.value(2).toDouble(); },
            error))
        return false;

    const QString recordJoin = QStringLiteral(" FROM tb_recordTJ AS T INNER JOIN tb_record AS C ON C.reID = T.reID"
                                              " INNER JOIN tb_Ath AS A ON A.athID = T.athID");
    const int m = rules.recordMode;
    if (m == 1 || m == 2 || m == 11 || m == 12) {
        // Modes 1 and 11: an athlete's best bonus per event; 2 and 12: every bonus. 11 and 12
        // count the bonuses of team entries twice.
        const bool best = m == 1 || m == 11;
        const bool teamsDouble = m >= 11;
        if (!readTeamSource(
                da, QStringLiteral("读取破纪录加分"),
                QStringLiteral("SELECT T.gID, %1, T.athID, T.eventID, MAX(C.addp), SUM(C.addp)%2"
                               " WHERE C.sel = 1%3 GROUP BY T.gID, %1, T.athID, T.eventID")
                    .arg(kTeamNumber, recordJoin, onRecords),
                binds,
                [figures, best, teamsDouble](const Recordset &rs, qint64 key) {
                    double amount = rs.value(best ? 4 : 5).toDouble();
                    if (teamsDouble && rs.value(2).toLongLong() < 0)
                        amount *= 2;
                    (*figures)[key].record += amount;
                },
                error))
            return false;
    }
    if (!readTeamSource(
            da, QStringLiteral("读取破纪录统计"),
            QStringLiteral("SELECT T.gID, %1, C.jbID, COUNT(*)%2 WHERE C.jbID BETWEEN 0 AND %3%4 GROUP BY T.gID, %1, C.jbID")
                .arg(kTeamNumber, recordJoin)
                .arg(RecordLevels - 1)
                .arg(onRecords),
            binds,
            [figures](const Recordset &rs, qint64 key) {
                (*figures)[key].recordCounts[rs.value(2).toInt()] += rs.value(3).toInt();
            },
            error))
        return false;

    // Grade points by the mode of the result's group (its grade row 0): 1 an athlete's best
    // bonus per event, 2 every graded result. Test entrants earn none.
    QHash<int, int> gradeModes;
    {
        const auto rs = da.OpenRs(QStringLiteral("SELECT gID, DJadds FROM tb_DJscore WHERE djID = 0"));
        if (!rs)
            return failWith(error, teamTotalsFailure(QStringLiteral("读取等级记分方式"), da.lastError().text()));
        for (; !rs->Eof(); rs->MoveNext())
            gradeModes.insert(rs->value(0).toInt(), int(std::lround(rs->value(1).toDouble())));
    }
    QVariantMap gradeBinds = binds;
    gradeBinds.insert(QStringLiteral("test"), TestEntrantMark);
    if (!readTeamSource(
            da, QStringLiteral("读取等级加分"),
            QStringLiteral("SELECT R.gID, %1, R.athID, R.eventID, MAX(D.DJadds), SUM(D.DJadds)"
                           " FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID"
                           " INNER JOIN tb_DJscore AS D ON D.gID = R.gID AND D.DJcode = R.isDJ"
                           " WHERE IFNULL(R.isDJ, '') <> '' AND D.djID > 0 AND D.sel = 1 AND %2 <> :test%3"
                           " GROUP BY R.gID, %1, R.athID, R.eventID")
                .arg(kTeamNumber, kTeamMarkedName, onResults),
            gradeBinds,
            [figures, &gradeModes](const Recordset &rs, qint64 key) {
                const int mode = gradeModes.value(rs.value(0).toInt());
                if (mode == 1)
                    (*figures)[key].grade += rs.value(4).toDouble();
                else if (mode == 2)
                    (*figures)[key].grade += rs.value(5).toDouble();
            },
            error))
        return false;

    // No-shows: the remark's status word in capitals, as the places read it.
    if (rules.deduct > 0
        && !readTeamSource(da, QStringLiteral("读取未参赛"),
                           QStringLiteral("SELECT R.gID, %1, COUNT(*) FROM tb_Result AS R"
                                          " INNER JOIN tb_Ath AS A ON A.athID = R.athID"
                                          " WHERE R.remark GLOB '*DNC*'%2 GROUP BY R.gID, %1")
                               .arg(kTeamNumber, onResults),
                           binds,
                           [figures](const Recordset &rs, qint64 key) { (*figures)[key].noShows += rs.value(2).toInt(); },
                           error))
        return false;
    return true;
}

// The stored place counts of the covered teams, the last tie-break of the totals.
bool readTeamPoss(DataAccess &da, QHash<int, QList<int>> *poss, QString *error)
{
    const auto rs = da.OpenRs(QStringLiteral("SELECT tID, Poss FROM tb_Team"));
    if (!rs)
        return failWith(error, teamTotalsFailure(QStringLiteral("读取奖牌统计"), da.lastError().text()));
    for (; !rs->Eof(); rs->MoveNext())
        poss->insert(rs->value(0).toInt(), countFields(rs->text(1)));
    return true;
}

double teamBaseOf(const TeamBaseScores &team, const QString &sex)
{
    if (sex.isEmpty())
        return team.deScore;
    if (sex == QStringLiteral("男"))
        return team.mdeScore;
    if (sex == QStringLiteral("女"))
        return team.wdeScore;
    return 0;
}

} // namespace

bool CalcTeamScore(DataAccess &da, const QString &sex, bool withBase, int gID, QString *error,
                   const TeamTotalsProgress &progress)
{
    TeamSourceFilter filter;
    TeamScoreRules rules;
    QHash<qint64, TeamFigures> figures;
    QHash<int, QList<int>> poss;
    if (!readTeamFilter(da, sex, gID, &filter, error) || !readTeamScoreRules(da, &rules, error)
        || !readTeamFigures(da, filter, rules, &figures, error) || !readTeamPoss(da, &poss, error))
        return false;
    const std::optional<QList<TeamBaseScores>> covered = readCoveredTeams(da, filter, error);
    if (!covered)
        return false;
    reportTeamStage(progress, TeamTotalsStage::SourcesRead);

    QList<TeamScore> teams;
    teams.reserve(covered->size());
    for (const TeamBaseScores &row : *covered) {
        const TeamFigures f = figures.value(teamRowKey(row.gID, row.tID));
        TeamScore t;
        t.gID = row.gID;
        t.tID = row.tID;
        // Shared places are thirds and the like: the sum stays exact, the total rounds once.
        t.psScore = f.place;
        t.reScore = int(std::lround(f.record));
        t.djScore = int(std::lround(f.grade));
        // Only a positive deduction takes points off; −1 bars no-shows instead.
        t.dncScore = rules.deduct > 0 ? -rules.deduct * f.noShows : 0;
        t.base = withBase ? teamBaseOf(row, filter.sex) : 0;
        t.recordCounts = f.recordCounts;
        t.placeCounts = poss.value(row.tID);
        t.total();
        teams.append(t);
    }
    foldTeamScores(teams, filter.scope);
    reportTeamStage(progress, TeamTotalsStage::Folded);
    rankTeamScores(teams);
    reportTeamStage(progress, TeamTotalsStage::Ranked);

    QList<QVariantList> rows;
    rows.reserve(teams.size());
    for (const TeamScore &t : teams)
        rows.append({t.tID, t.psScore, t.reScore, t.djScore, t.dncScore, t.allScore, t.possJL(), t.pos});
    SqlBatch batch(da);
    writeTeamRows(da,
                  {QStringLiteral("tID"), QStringLiteral("psScore"), QStringLiteral("reScore"), QStringLiteral("djScore"),
                   QStringLiteral("dncScore"), QStringLiteral("allScore"), QStringLiteral("PossJL"), QStringLiteral("pos")},
                  rows);
    if (!batch.finish())
        return failWith(error, teamTotalsFailure(QStringLiteral("保存团体总分"), batch.error().text()));
    return true;
}

bool CalcTeamPlaces(DataAccess &da, const QString &sex, int gID, QString *error, const TeamTotalsProgress &progress)
{
    TeamSourceFilter filter;
    if (!readTeamFilter(da, sex, gID, &filter, error))
        return false;
    // The medal table's cross-tab: per group, team number and place, the counted rows.
    QHash<qint64, QList<int>> counts;
    int lastPlace = 0;
    if (!readTeamSource(
            da, QStringLiteral("读取名次统计"),
            QStringLiteral("SELECT R.gID, %1, R.mpos, COUNT(*) FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID"
                           " WHERE R.score > 0 AND R.mpos BETWEEN 1 AND %2%3 GROUP BY R.gID, %1, R.mpos")
                .arg(kTeamNumber)
                .arg(kTeamLastCountedPlace)
                .arg(filter.condition(QStringLiteral("R.gID"))),
            filter.binds(),
            [&counts, &lastPlace](const Recordset &rs, qint64 key) {
                const int place = rs.value(2).toInt();
                QList<int> &team = counts[key];
                if (team.size() < place)
                    team.resize(place, 0);
                team[place - 1] += rs.value(3).toInt();
                lastPlace = std::max(lastPlace, place);
            },
            error))
        return false;
    const std::optional<QList<TeamBaseScores>> covered = readCoveredTeams(da, filter, error);
    if (!covered)
        return false;
    reportTeamStage(progress, TeamTotalsStage::SourcesRead);

    // Every team gets a field for each place up to the last one found, at least three.
    const int fields = std::max(lastPlace, 3);
    QList<TeamPlaces> teams;
    teams.reserve(covered->size());
    for (const TeamBaseScores &row : *covered) {
        TeamPlaces t;
        t.gID = row.gID;
        t.tID = row.tID;
        t.counts = counts.value(teamRowKey(row.gID, row.tID));
        t.counts.resize(fields, 0);
        teams.append(t);
    }
    // Folded before the cut, so that a main team's sums cover every place.
    foldTeamPlaces(teams, filter.scope);
    for (TeamPlaces &t : teams)
        t.counts = fitCounts(t.counts, kTeamPossChars);
    reportTeamStage(progress, TeamTotalsStage::Folded);
    rankTeamPlaces(teams);
    reportTeamStage(progress, TeamTotalsStage::Ranked);

    QList<QVariantList> rows;
    rows.reserve(teams.size());
    for (const TeamPlaces &t : teams)
        rows.append({t.tID, countText(t.counts), t.pos});
    SqlBatch batch(da);
    writeTeamRows(da, {QStringLiteral("tID"), QStringLiteral("Poss"), QStringLiteral("pos")}, rows);
    if (!batch.finish())
        return failWith(error, teamTotalsFailure(QStringLiteral("保存奖牌统计"), batch.error().text()));
    return true;
}
