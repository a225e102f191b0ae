/*
 * Keeps track of which runner of a relay team runs which leg, stored as rows of tb_BC. LegOrder
 * serves one round: load comes first, chooseTeam then fills the athletes and legs of one team, and
 * the edits change those legs and tb_BC in the same call. In memory the legs are a list whose
 * index plus one is the leg number, with empty entries for gaps. Web replies reach the same table
 * through applyWebLegOrders, which checks lines singly, gathers them by team entry and writes one
 * entry at a time. The remaining functions handle fill-in times, deadlines and passwords.
 */
#include "services/legorder.h"

#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/preparedrows.h"
#include "core/recordset.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace {

// The round's columns of tb_BC and tb_Result, bound.
const QString kLegRoundWhere = QStringLiteral(" gID = :g AND eventID = :e AND roundID = :r");

// Adds the three round keys to the caller's own binds. Since insert replaces a value of the same
// name, a caller must not use g, e or r for anything else.
SqlBinds legRoundBinds(const RoundKey &round, QVariantMap more = {})
{
    more.insert(QStringLiteral("g"), round.gID);
    more.insert(QStringLiteral("e"), round.eventID);
    more.insert(QStringLiteral("r"), round.roundID);
    return SqlBinds(more);
}

// Pads a text with blanks to a byte width of code page 936; a longer text stays as it is.
QString relayPadded(const QString &text, int bytes)
{
    // Width is counted in bytes because a Chinese character takes two in code page 936: a text of
    // two such characters padded to 12 gets 8 blanks, not 10.
    const int length = cp936Length(text);
    return length >= bytes ? text : text + QString(bytes - length, QLatin1Char(' '));
}

// A runner added after row dropAfter (LegOrder::insertAfter).
void placeNewLeg(QList<RelayLeg> &legs, int dropAfter, const RelayLeg &leg)
{
    // dropAfter counts rows from 1, so as a list index it already points at the leg that follows
    // the drop position; 0 means before the first leg.
    const auto emptyLeg = [](const RelayLeg &l) { return l.empty(); };
    const int at = std::clamp(dropAfter, 0, int(legs.size()));
    // A drop behind the last row fills the first gap if there is one, and lengthens the list only
    // when there is none.
    if (at == legs.size()) {
        const auto hole = std::find_if(legs.begin(), legs.end(), emptyLeg);
        if (hole != legs.end())
            *hole = leg;
        else
            legs.append(leg);
        return;
    }
    // The slot right after the drop position is free, so no other runner has to move.
    if (legs.at(at).empty()) {
        legs[at] = leg;
        return;
    }
    // The next gap absorbs the shift, so runners behind it keep their legs. With A, B, empty, C
    // and a drop at 0, the gap goes and the result is X, A, B, C: C still runs leg 4.
    const auto hole = std::find_if(legs.begin() + at + 1, legs.end(), emptyLeg);
    if (hole != legs.end())
        legs.erase(hole);
    legs.insert(at, leg);
}

// The runner of a leg taken out (LegOrder::remove).
void takeLegOut(QList<RelayLeg> &legs, int at)
{
    // Mirror of placeNewLeg: runners move up only as far as the next gap, which grows by one.
    // Taking A from A, B, C, empty, D gives B, C, empty, empty, D, so D stays on leg 5.
    const auto hole = std::find_if(legs.begin() + at + 1, legs.end(), [](const RelayLeg &l) { return l.empty(); });
    // The index of the gap once the leg before it is gone, hence one less than its present index.
    // Minus one means no gap follows, and then every later leg simply moves up.
    const qsizetype before = hole == legs.end() ? -1 : hole - legs.begin() - 1;
    legs.removeAt(at);
    if (before >= 0)
        legs.insert(before, RelayLeg{});
}

// No empty leg after the last runner.
void trimLegs(QList<RelayLeg> &legs)
{
    // Empty entries matter only in front of a runner, where they hold the later leg numbers; at
    // the end they would inflate the size that drop positions are clamped to.
    while (!legs.isEmpty() && legs.last().empty())
        legs.removeLast();
}

// A whole number of a reply's field; nullopt for anything else.
std::optional<qint64> replyWholeNumber(const QString &field)
{
    // Team entries of the start list carry negative ids.
    static const QRegularExpression digits(QStringLiteral("^-?[0-9]{1,12}$"));
    // Twelve digits at most keep the conversion below far inside 64 bits. Blanks, a plus sign or
    // an empty field do not match.
    if (!digits.match(field).hasMatch())
        return std::nullopt;
    return field.toLongLong();
}

} // namespace

// Builds one line of a round list. The group is padded to 12 bytes and sex with event to 20, so
// the columns line up in a fixed-width font unless a text is wider than its column.
QString relayRoundText(const QDate &day, const QString &unit, const QString &group, const QString &sex,
                       const QString &event, const QString &roundName)
{
    return day.toString(QStringLiteral("MM月dd日 ")) + unit + QLatin1Char(' ') + relayPadded(group, 12)
           + relayPadded(sex + QLatin1Char(' ') + event, 20) + roundName;
}

// Returns the rounds of events marked as run by several persons, ordered by gcID and timeID. A
// failed query gives an empty list, which the caller cannot tell from a meet without relays.
QList<RelayRound> readRelayRounds(DataAccess &da)
{
    QList<RelayRound> rounds;
    auto rs = da.OpenRs(QStringLiteral(
        "SELECT G.gName, ev.sex, ev.event, IFNULL(ER.roundName, ''), GC.gday, GC.gcell, G.GgID, ER.gID, ER.eventID, ER.roundID,"
        " IFNULL(ER.bsTime, ''), IFNULL(ER.bcTimes, '')"
        " FROM tb_ER AS ER INNER JOIN tb_JBevent AS J ON ER.eventID = J.eventID"
        " INNER JOIN tb_evID AS ev ON ev.evID = J.evID INNER JOIN tb_Group AS G ON ER.gID = G.gID"
        " INNER JOIN tb_GC AS GC ON GC.gcID = ER.gcID"
        " WHERE ev.mltperson = 1 ORDER BY ER.gcID, ER.timeID"));
    if (!rs)
        return rounds;
    for (; !rs->Eof(); rs->MoveNext()) {
        RelayRound round;
        // The column numbers here and below follow the order of the SELECT list, so a column added
        // in its middle shifts them all.
        round.key = RoundKey{rs->value(7).toInt(), rs->value(8).toInt(), rs->value(9).toInt()};
        round.GgID = rs->value(6).toInt();
        round.event = rs->text(2);
        round.sex = rs->text(1);
        round.day = rs->value(4).toDate();
        round.unit = rs->text(5);
        round.group = rs->text(0);
        round.roundName = rs->text(3);
        round.bsTime = rs->text(10);
        round.bcTimes = rs->text(11);
        // Has to come after the other fields are set, since the text is composed from them.
        round.text = relayRoundText(round.day, round.unit, round.group, round.sex, round.event, round.roundName);
        rounds << round;
    }
    return rounds;
}

// Reads nothing yet. load has to run before the other calls, as it sets the event id and the
// number of runners they rely on.
LegOrder::LegOrder(DataAccess &da, const RelayRound &round) : m_da(da), m_round(round) {}

// Gives a condition to append to a query that names tb_Ath as A. A sex text with neither word
// yields nothing, so athletes of both sexes are taken.
QString LegOrder::SexFilter() const
{
    if (m_round.sex.contains(QStringLiteral("男子")))
        return QStringLiteral("And A.sex='男'");
    if (m_round.sex.contains(QStringLiteral("女子")))
        return QStringLiteral("And A.sex='女'");
    return {};
}

// The caller's query must name tb_Group as G and bind :family.
QString LegOrder::familyWhere() const
{
    // A round of a main group takes its whole family, a sub-group's round the sub-group.
    return m_round.key.gID == m_round.GgID ? QStringLiteral("G.GgID = :family") : QStringLiteral("G.gID = :family");
}

QString LegOrder::openTeamsText() const
{
    // m_openTeams counts the teams whose mark is not Complete, so a round without teams also reads
    // as finished.
    return m_openTeams == 0 ? QStringLiteral("全部完成") : QString::number(m_openTeams) + QStringLiteral("个队未完成");
}

// Only the exact number is Complete. With 4 runners per team, 0 legs give None, 3 give Partial, 4
// give Complete and 5 give Partial again.
QChar LegOrder::markFor(int legs, int runnersPerTeam)
{
    if (legs == 0)
        return None;
    return legs == runnersPerTeam ? Complete : Partial;
}

bool LegOrder::load()
{
    // The last three digits of the event id select the row of tb_evID: event 12007 uses evID 7.
    m_evID = m_round.key.eventID % 1000;
    const auto rpt = queryNumber(m_da, QStringLiteral("SELECT IFNULL(RpT, 0) FROM tb_evID WHERE evID = :v"),
                                 {{QStringLiteral("v"), m_evID}});
    m_runnersPerTeam = rpt.value_or(0);
    // A missing, null, zero or negative number becomes 4 and is written back, so later readers of
    // tb_evID find the same value. This must be settled before readTeams, which marks teams by it.
    if (m_runnersPerTeam <= 0) {
        m_runnersPerTeam = 4;
        m_da.ExecSql(QStringLiteral("UPDATE tb_evID SET RpT = 4 WHERE evID = :v"), {}, {},
                     {{QStringLiteral("v"), m_evID}});
    }
    return readTeams();
}

// Rebuilds the team list and drops the chosen team with its athletes, legs and entries, because
// m_chosen is an index into the list being replaced. A caller has to choose a team again
// afterwards.
bool LegOrder::readTeams()
{
    m_teams.clear();
    m_chosen = -1;
    m_athletes.clear();
    m_legs.clear();
    m_entered.clear();
    // The inner count matches TathID as well as tID, so two entries of the same team in one round
    // are each marked by their own legs.
    auto rs = m_da.OpenRs(QStringLiteral(
        "SELECT R.athID, T.tID, T.tName, A.eTeam, R.sgID, R.LO,"
        " (SELECT COUNT(*) FROM tb_BC AS B WHERE B.gID = R.gID AND B.eventID = R.eventID AND B.roundID = R.roundID"
        "  AND B.tID = T.tID AND B.TathID = R.athID)"
        " FROM tb_Team AS T INNER JOIN tb_Ath AS A ON T.tID = A.tID INNER JOIN tb_Result AS R ON A.athID = R.athID"
        " WHERE R.gID = :g AND R.eventID = :e AND R.roundID = :r ORDER BY R.sgID, R.LO"),
                          {}, {}, legRoundBinds(m_round.key));
    if (!rs)
        return false;
    m_openTeams = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
        RelayTeam team;
        team.entryID = rs->value(0).toLongLong();
        team.tID = rs->value(1).toInt();
        team.eTeam = rs->text(3);
        team.name = rs->text(2);
        // A team with the letter A is shown as its name followed by （A）; without a letter the name
        // stays bare.
        if (!team.eTeam.isEmpty())
            team.name += QStringLiteral("（") + team.eTeam + QStringLiteral("）");
        team.heatLane = rs->text(4) + QStringLiteral("组") + rs->text(5) + QStringLiteral("道");
        team.mark = markFor(rs->value(6).toInt(), m_runnersPerTeam);
        // Starts the count that MarkTeamState later adjusts by differences instead of counting
        // again.
        if (team.mark != Complete)
            ++m_openTeams;
        m_teams << team;
    }
    return true;
}

void LegOrder::setRunnersPerTeam(int runners)
{
    // An unchanged number causes no write. A changed one is stored under evID, so it holds for all
    // events sharing that id, while the marks already given stay until the teams are read again.
    if (runners == m_runnersPerTeam)
        return;
    m_runnersPerTeam = runners;
    m_da.ExecSql(QStringLiteral("UPDATE tb_evID SET RpT = :n WHERE evID = :v"), {}, {},
                 {{QStringLiteral("n"), runners}, {QStringLiteral("v"), m_evID}});
}

// Fills m_athletes, m_entered and m_legs for one team. Everything is cleared before the index is
// checked, so an index out of range leaves no team chosen and nothing of the former one behind.
bool LegOrder::chooseTeam(int index)
{
    m_athletes.clear();
    m_legs.clear();
    m_entered.clear();
    m_chosen = -1;
    if (index < 0 || index >= m_teams.size())
        return false;
    m_chosen = index;
    const RelayTeam &team = m_teams.at(index);
    // The last three digits of tID are the team's number within its group, shared across a family:
    // 12005 and 15005 both have number 5. Matching on it brings a sub-group's athletes to the main
    // group's team.
    const int number = team.tID % 1000;
    const int family = m_round.key.gID == m_round.GgID ? m_round.GgID : m_round.key.gID;
    const SqlBinds teamBinds{{QStringLiteral("family"), family}, {QStringLiteral("n"), number}};

    // Team entries stand in tb_Ath too, with negative ids; athID > 0 keeps them out of the list of
    // runners.
    auto rs = m_da.OpenRs(QStringLiteral("SELECT A.sex, A.athID, A.name, G.gName FROM tb_Group AS G"
                                         " INNER JOIN tb_Team ON G.gID = tb_Team.gID INNER JOIN tb_Ath AS A ON tb_Team.tID = A.tID"
                                         " WHERE A.athID > 0 AND ")
                              + familyWhere() + QStringLiteral(" AND A.tID % 1000 = :n ") + SexFilter()
                              + QStringLiteral(" ORDER BY A.athID"),
                          {}, {}, teamBinds);
    if (!rs)
        return false;
    for (; !rs->Eof(); rs->MoveNext())
        m_athletes << RelayRunner{rs->value(1).toLongLong(), rs->text(0), rs->text(2), rs->text(3)};

    // Asks for athletes signed up for this very event under the team's own letter. Unlike the list
    // above, it goes by the round's gID and not by the family.
    const auto entered = queryTexts(
        m_da,
        QStringLiteral("SELECT S.athID FROM tb_Ath AS A INNER JOIN tb_Sign AS S ON A.athID = S.athID"
                       " WHERE S.athID > 0 AND S.gID = :g AND S.eventID = :e AND S.eTeam = :t AND A.tID % 1000 = :n"
                       " ORDER BY A.athID"),
        {{QStringLiteral("g"), m_round.key.gID},
         {QStringLiteral("e"), m_round.key.eventID},
         {QStringLiteral("t"), team.eTeam},
         {QStringLiteral("n"), number}});
    // A failed query and an empty answer are treated alike: both lead to the wider search below.
    if (entered && !entered->isEmpty()) {
        for (const QString &id : *entered)
            m_entered.insert(id.toLongLong());
    } else {
        // A team without an entry of its own: its athletes entered in any relay of this name.
        auto fallback = m_da.OpenRs(
            QStringLiteral("SELECT S.athID, ev.event FROM tb_Sign AS S INNER JOIN tb_Ath AS A ON A.athID = S.athID"
                           " INNER JOIN tb_Group AS G ON S.gID = G.gID INNER JOIN tb_JBevent AS J ON J.eventID = S.eventID"
                           " INNER JOIN tb_evID AS ev ON ev.evID = J.evID WHERE A.athID > 0 AND ")
                + familyWhere() + QStringLiteral(" AND A.tID % 1000 = :n ") + SexFilter()
                + QStringLiteral(" ORDER BY A.athID"),
            {}, {}, teamBinds);
        // The event name only has to begin with the round's event name, so a longer name with the
        // same start counts as well. If this query fails the set stays empty and the team can
        // still be used.
        for (; fallback && !fallback->Eof(); fallback->MoveNext())
            if (fallback->text(1).startsWith(m_round.event))
                m_entered.insert(fallback->value(0).toLongLong());
    }

    const auto legs = readTeamRelayLegs(m_da, m_round.key, team.tID, team.entryID);
    if (!legs)
        return false;
    // Index i stands for leg i + 1. SaveLegOrder writes numbers from that position, so gaps must
    // be present as empty entries.
    m_legs = *legs;
    return true;
}

// One id for each leg in order, with 0 for a gap, so that positions still match leg numbers.
QList<qint64> LegOrder::legRunners() const
{
    QList<qint64> ids;
    for (const RelayLeg &leg : m_legs)
        ids << (leg.empty() ? 0 : leg.athID);
    return ids;
}

// Counts filled legs; m_legs.size() would include the gaps.
int LegOrder::runners() const
{
    return int(std::count_if(m_legs.cbegin(), m_legs.cend(), [](const RelayLeg &leg) { return !leg.empty(); }));
}

// The pointer leads into m_athletes and holds only until that list is refilled by chooseTeam or
// cleared by readTeams.
const RelayRunner *LegOrder::athlete(qint64 athID) const
{
    for (const RelayRunner &runner : m_athletes)
        if (runner.athID == athID)
            return &runner;
    return nullptr;
}

// Adds a listed athlete of the chosen team behind row dropAfter. The checks run from Unknown over
// Running to Full, so someone already running is reported as such even when the team is full. The
// row is stored first and m_legs changes only once that worked.
LegOrder::AddResult LegOrder::insertAfter(int dropAfter, qint64 athID)
{
    const RelayRunner *runner = m_chosen < 0 ? nullptr : athlete(athID);
    if (!runner)
        return AddResult::Unknown;
    const RelayTeam &team = m_teams.at(m_chosen);
    // A runner runs one leg: asked of the meet as well, which may hold legs this view does not
    // show (a download since, a runner no longer listed).
    const auto running = queryNumber(m_da,
                                     QStringLiteral("SELECT COUNT(*) FROM tb_BC WHERE") + kLegRoundWhere
                                         + QStringLiteral(" AND tID = :t AND TathID = :a AND athID = :runner"),
                                     legRoundBinds(m_round.key, {{QStringLiteral("t"), team.tID},
                                                                 {QStringLiteral("a"), team.entryID},
                                                                 {QStringLiteral("runner"), athID}}));
    // Without an answer from the database a double run cannot be ruled out, so nothing is added.
    if (!running)
        return AddResult::Unknown;
    if (legRunners().contains(athID) || *running > 0)
        return AddResult::Running;
    // Gaps do not count as runners, so a team with 3 runners spread over legs 1, 2 and 4 still has
    // room for a fourth.
    if (runners() >= m_runnersPerTeam)
        return AddResult::Full;
    // Stored at once; its leg, and those of the runners it moves on, follow.
    if (!m_da.ExecSql(QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID)"
                                     " VALUES (:g, :e, :r, :t, :runner, :bc, :a)"),
                      {}, {},
                      legRoundBinds(m_round.key, {{QStringLiteral("t"), team.tID},
                                                  {QStringLiteral("runner"), athID},
                                                  {QStringLiteral("bc"), std::clamp(dropAfter, 0, int(m_legs.size())) + 1},
                                                  {QStringLiteral("a"), team.entryID}})))
        return AddResult::Unknown;
    // The new row's id has to be fetched right after the INSERT, before another statement can
    // replace it. It is kept in the leg, because SaveLegOrder and remove find the row by it.
    placeNewLeg(m_legs, dropAfter,
                RelayLeg{m_da.lastInsertId().toLongLong(), athID, runner->name, runner->sex, runner->group});
    MarkTeamState();
    // Corrects the provisional leg number of the INSERT. With A, empty, B and a drop after row 3
    // the row is stored as leg 4, but placeNewLeg puts the runner into the gap at leg 2.
    SaveLegOrder();
    return AddResult::Added;
}

// Turns a drop position into the row the dragged leg ends on, counted from 1, or 0 when it would
// stay put. Upwards, row 4 dropped after 1 lands on 2. Downwards, row 2 dropped after 4 lands on
// 4, since the rows between move up. Row 3 dropped after 2 or 3 gives 0.
int LegOrder::moveTarget(int dragRow, int dropAfter)
{
    if (dropAfter < dragRow)
        return dropAfter + 1 == dragRow ? 0 : dropAfter + 1;
    return dropAfter == dragRow ? 0 : dropAfter;
}

bool LegOrder::move(int dragRow, int dropAfter)
{
    // Without a chosen team m_legs is empty, so this also refuses every row then and SaveLegOrder
    // below can rely on m_chosen.
    if (dragRow < 1 || dragRow > m_legs.size())
        return false;
    const int target = moveTarget(dragRow, std::clamp(dropAfter, 0, int(m_legs.size())));
    if (target == 0)
        return false;
    // Here the rows between both positions all shift by one and gaps travel along; they are not
    // used up as in placeNewLeg. The number of runners stays the same, so the team's mark needs no
    // update.
    m_legs.move(dragRow - 1, target - 1);
    // A move can bring a gap to the end: A, empty, B with B moved to the front becomes B, A,
    // empty.
    trimLegs(m_legs);
    SaveLegOrder();
    return true;
}

// Takes the runner off one leg, with row counted from 1. A gap has no stored row and is refused.
bool LegOrder::remove(int row)
{
    if (m_chosen < 0 || row < 1 || row > m_legs.size() || m_legs.at(row - 1).empty())
        return false;
    const RelayTeam &team = m_teams.at(m_chosen);
    // That leg's own row: a runner standing on two legs (an older meet's) loses only this one.
    if (!m_da.ExecSql(QStringLiteral("DELETE FROM tb_BC WHERE rowid = :leg AND") + kLegRoundWhere
                          + QStringLiteral(" AND tID = :t AND TathID = :a"),
                      {}, {},
                      legRoundBinds(m_round.key, {{QStringLiteral("leg"), m_legs.at(row - 1).row},
                                                  {QStringLiteral("t"), team.tID},
                                                  {QStringLiteral("a"), team.entryID}})))
        return false;
    // Memory follows only after the DELETE succeeded, so a failure leaves the shown legs as they
    // were.
    takeLegOut(m_legs, row - 1);
    trimLegs(m_legs);
    MarkTeamState();
    // Runners behind the removed leg may have moved up, and their rows still carry the old
    // numbers.
    SaveLegOrder();
    return true;
}

void LegOrder::removeAll()
{
    if (m_chosen < 0 || m_legs.isEmpty())
        return;
    const RelayTeam &team = m_teams.at(m_chosen);
    // Deletes by team and entry, not by rowid, so rows stored since the legs were read go as well.
    m_da.ExecSql(QStringLiteral("DELETE FROM tb_BC WHERE") + kLegRoundWhere + QStringLiteral(" AND tID = :t AND TathID = :a"),
                 {}, {},
                 legRoundBinds(m_round.key, {{QStringLiteral("t"), team.tID}, {QStringLiteral("a"), team.entryID}}));
    m_legs.clear();
    MarkTeamState();
}

// Writes the position of each filled leg into its row; a team must be chosen. Rows are found by
// rowid because bc is not unique on the way: when legs 1 and 2 swap, both rows carry the same
// number between the two updates.
void LegOrder::SaveLegOrder()
{
    const RelayTeam &team = m_teams.at(m_chosen);
    for (int i = 0; i < m_legs.size(); ++i)
        if (!m_legs.at(i).empty())
            m_da.ExecSql(QStringLiteral("UPDATE tb_BC SET bc = :bc WHERE rowid = :leg AND") + kLegRoundWhere
                             + QStringLiteral(" AND tID = :t AND TathID = :a"),
                         {}, {},
                         legRoundBinds(m_round.key, {{QStringLiteral("bc"), i + 1},
                                                     {QStringLiteral("leg"), m_legs.at(i).row},
                                                     {QStringLiteral("t"), team.tID},
                                                     {QStringLiteral("a"), team.entryID}}));
}

// To be called after the number of filled legs changes. It keeps the chosen team's mark and
// m_openTeams in step without reading the round again.
void LegOrder::MarkTeamState()
{
    RelayTeam &team = m_teams[m_chosen];
    const QChar mark = markFor(runners(), m_runnersPerTeam);
    if (mark == team.mark)
        return;
    // Only steps into or out of Complete touch the count. Going from 3 to 4 of 4 runners lowers it
    // by one; going from None to Partial changes the mark alone.
    if (team.mark == Complete)
        ++m_openTeams;
    if (mark == Complete)
        --m_openTeams;
    team.mark = mark;
}

// Deletes legs whose runner or team entry no longer fits. In the second statement a runner with
// tID 15003, whose group 15 belongs to main group 12, may stay in team 12003, as 12 * 1000 + 3
// matches, but not in 12004. A runner whose team or group is missing fails that exception too.
bool cleanLegOrders(DataAccess &da)
{
    SqlBatch batch(da);
    // Runner or team entry gone.
    da.ExecSql(QStringLiteral("DELETE FROM tb_BC WHERE athID NOT IN (SELECT athID FROM tb_Ath)"
                              " OR TathID NOT IN (SELECT athID FROM tb_Ath)"));
    // A runner of another team; a sub-group's runner may run for the main group's team of the
    // same number.
    da.ExecSql(QStringLiteral(
        "DELETE FROM tb_BC WHERE rowid IN (SELECT B.rowid FROM tb_BC AS B"
        " INNER JOIN tb_Ath AS R ON R.athID = B.athID INNER JOIN tb_Ath AS E ON E.athID = B.TathID"
        " LEFT JOIN tb_Team AS RT ON RT.tID = R.tID LEFT JOIN tb_Group AS RG ON RG.gID = RT.gID"
        " WHERE R.tID <> E.tID AND NOT (RG.GgID IS NOT NULL AND RG.GgID <> RG.gID"
        "  AND E.tID = RG.GgID * 1000 + R.tID % 1000))"));
    return batch.finish();
}

// An empty result can mean no deadline, no such round or a failed query.
QString relayRoundDeadline(DataAccess &da, const RoundKey &round)
{
    const auto deadline = queryTexts(da, QStringLiteral("SELECT IFNULL(bcTimes, '') FROM tb_ER WHERE") + kLegRoundWhere,
                                     legRoundBinds(round));
    return deadline && !deadline->isEmpty() ? deadline->first().trimmed() : QString();
}

// The request is the round's id, the separator and the newest fill-in time known here.
// applyWebLegOrders expects the same id as the first part of the reply.
QString webLegOrdersBody(const RoundKey &round, const QString &LastWebTime)
{
    return QString::number(round.gerID()) + QStringLiteral("↓") + LastWebTime;
}

std::optional<QDateTime> readWebLegTime(const QString &text)
{
    // A date with "-" or "/" and a time with or without seconds; anything longer is no time.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})([-/])(\\d{1,2})\\2(\\d{1,2})[ T](\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));
    // Length is tested before trimming, so a text padded beyond 40 characters is refused as well.
    const QString trimmed = text.size() > 40 ? QString() : text.trimmed();
    const QRegularExpressionMatch m = form.match(trimmed);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks only the shape: 2023-02-30 or 24:00 passes it and is turned down by the
    // validity test below. Missing seconds count as 0, so 2024/5/1 8:05 is read as 08:05:00 on 1
    // May.
    const QDate day(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    const QTime time(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).isEmpty() ? 0 : m.captured(7).toInt());
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time);
}

namespace {

const QString kWebLegTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// The answer of lastWebLegTime when no team of the round has a readable fill-in time.
const QString kWebLegFirstTime = QStringLiteral("2008-08-08 00:00:00");

// The fill-in times the round's teams have, read as times (a text that is none counts as none).
QList<QDateTime> roundWebLegTimes(DataAccess &da, const RoundKey &round)
{
    QList<QDateTime> times;
    const auto stored = queryTexts(da,
                                   QStringLiteral("SELECT bcTime FROM tb_Result WHERE") + kLegRoundWhere
                                       + QStringLiteral(" AND bcTime IS NOT NULL AND bcTime <> ''"),
                                   legRoundBinds(round));
    // A failed query is taken as a round without times.
    for (const QString &text : stored.value_or(QStringList()))
        if (const auto time = readWebLegTime(text))
            times << *time;
    return times;
}

// A line of the answer that passed its own checks, waiting to be written.
struct WebLeg {
    // The team's own athID in the start list, stored as TathID; the runner's athID is kept
    // separately below.
    qint64 entry = 0;
    int team = 0;
    // Counted from 1; applyWebLegOrders lets through 1 to 99.
    int leg = 0;
    qint64 runner = 0;
    // Empty when the line gives no time; a line with an unreadable time does not get this far.
    std::optional<QDateTime> time;
    QString named; // "<team>  <runner>" as the failure list names the line
    // Set by refuseRunnersTwice. The line stays in the list and is passed over when writing.
    bool refused = false;
};

// Names a line of the answer as the failure list shows it, "<team>  <runner>": the team entry by
// its name in the round (with its letter), else the team by its name, and the runner by name,
// each as the line gives it when the meet does not know it.
class WebLegNames {
public:
    // Keeps a reference to the data access, which must outlive this object.
    WebLegNames(DataAccess &da, const RoundKey &round) : m_da(da), m_round(round) {}

    QString line(const QString &entry, const QString &team, const QString &runner)
    {
        return teamName(entry, team) + QStringLiteral("  ") + runnerName(runner);
    }

private:
    // Text from the answer shown as it is: no longer than a name.
    static QString given(const QString &text) { return text.trimmed().left(20); }

    QString teamName(const QString &entry, const QString &team)
    {
        // Entry and team together form the key, because the same team can stand in the round with
        // several entries.
        const QString key = entry + QLatin1Char('|') + team;
        if (const auto known = m_teams.constFind(key); known != m_teams.cend())
            return *known;
        // The reply's own text stays as the name if neither lookup below finds the team.
        QString name = given(team);
        const auto entryID = replyWholeNumber(entry);
        const auto tID = replyWholeNumber(team);
        std::optional<QList<QVariantList>> rows;
        if (entryID)
            rows = queryRows(m_da,
                             QStringLiteral("SELECT T.tName, IFNULL(A.eTeam, '') FROM tb_Result AS R INNER JOIN tb_Ath AS A"
                                            " ON A.athID = R.athID INNER JOIN tb_Team AS T ON T.tID = A.tID WHERE")
                                 + QStringLiteral(" R.gID = :g AND R.eventID = :e AND R.roundID = :r AND R.athID = :a"),
                             legRoundBinds(m_round, {{QStringLiteral("a"), *entryID}}));
        // Taken when the entry is unreadable, unknown in the round or its query failed. The empty
        // second column keeps the row shape of the first query.
        if ((!rows || rows->isEmpty()) && tID)
            rows = queryRows(m_da, QStringLiteral("SELECT tName, '' FROM tb_Team WHERE tID = :t"), {{QStringLiteral("t"), *tID}});
        if (rows && !rows->isEmpty()) {
            const QString letter = rows->first().value(1).toString();
            name = rows->first().value(0).toString() + (letter.isEmpty() ? QString() : QStringLiteral("（") + letter + QStringLiteral("）"));
        }
        // Names that were not found are kept too, so a long list of bad lines does not repeat the
        // same queries.
        m_teams.insert(key, name);
        return name;
    }

    QString runnerName(const QString &runner)
    {
        if (const auto known = m_runners.constFind(runner); known != m_runners.cend())
            return *known;
        QString name = given(runner);
        // Team entries have negative ids, so only a positive number is looked up as a runner.
        if (const auto athID = replyWholeNumber(runner); athID && *athID > 0) {
            const auto names = queryTexts(m_da, QStringLiteral("SELECT name FROM tb_Ath WHERE athID = :a"), {{QStringLiteral("a"), *athID}});
            if (names && !names->isEmpty() && !names->first().isEmpty())
                name = names->first();
        }
        m_runners.insert(runner, name);
        return name;
    }

    DataAccess &m_da;
    RoundKey m_round;
    QHash<QString, QString> m_teams;
    QHash<QString, QString> m_runners;
};

// Refuses every line that would leave its runner on two legs of the team: the legs as they stand
// with the lines taken over them (the last line of a leg counts). Two lines naming one runner
// both go, as nothing tells which of them is right; a line whose runner keeps a leg entered here
// goes. Refusing lines gives legs back to what stands, so it is asked again until nothing moves.
void refuseRunnersTwice(QList<WebLeg> &lines, const QMap<int, qint64> &standing, QStringList &failed)
{
    // A further pass needs at least one newly refused line, so the loop ends after at most one
    // pass more than there are lines.
    for (bool changed = true; changed;) {
        changed = false;
        QMap<int, qint64> legs = standing;
        QMap<int, int> fromLine; // leg -> the line that sets it
        for (int i = 0; i < lines.size(); ++i)
            if (!lines[i].refused) {
                legs[lines[i].leg] = lines[i].runner;
                fromLine[lines[i].leg] = i;
            }
        for (int i = 0; i < lines.size(); ++i) {
            WebLeg &line = lines[i];
            // A line overruled by a later one for the same leg is not judged. It comes into force
            // on the next pass if the later one is refused.
            if (line.refused || fromLine.value(line.leg, -1) != i)
                continue;
            for (auto it = legs.cbegin(); it != legs.cend(); ++it) {
                if (it.key() == line.leg || it.value() != line.runner)
                    continue;
                // The map of legs is left alone during the pass, so the other line naming this
                // runner still finds the clash and is refused too.
                line.refused = true;
                changed = true;
                // Tells whether the other leg comes from the reply or was already stored; the
                // message differs.
                const bool fetched = fromLine.contains(it.key());
                failed << line.named
                              + (fetched ? QStringLiteral("（与第%1棒重复）") : QStringLiteral("（已在第%1棒）")).arg(it.key());
                break;
            }
        }
    }
}

} // namespace

QString lastWebLegTime(DataAccess &da, const RoundKey &round)
{
    const QList<QDateTime> times = roundWebLegTimes(da, round);
    if (times.isEmpty())
        return kWebLegFirstTime;
    // Compared as times, not as texts, since stored values may differ in separator or leave out
    // the seconds.
    return std::max_element(times.cbegin(), times.cend())->toString(kWebLegTimeFormat);
}

// Takes a web reply into tb_BC. The reply is the round's id and then one line per leg, each closed
// by ↓, with the fields entry, leg, runner, team and an optional time parted by ↑. A bad line
// lands in the failure list without stopping the others; only a reply that is unreadable as a
// whole ends the work early.
WebLegOrdersOutcome applyWebLegOrders(DataAccess &da, const RoundKey &round, const QString &reply)
{
    WebLegOrdersOutcome outcome;
    const QString key = QString::number(round.gerID());
    if (!reply.contains(QStringLiteral("↓"))) {
        // Nothing, or the round alone, is the answer of a round without new orders.
        const QString text = reply.trimmed();
        if (text.isEmpty() || text == key)
            outcome.nothingNew = true;
        else
            outcome.unreadable = true;
        return outcome;
    }
    QStringList lines = reply.split(QStringLiteral("↓"));
    // For K↓line↓ the split gives K, the line and an empty rest, which goes. A last line without
    // its closing ↓ is dropped with it. As the reply holds at least one separator, the first part
    // remains.
    lines.removeLast();   // whatever follows the last separator; the round's line stays
    // An answer that names no round, or whose lines hold no leg, is no answer of leg orders.
    const auto blank = [](const QString &line) { return line.trimmed().isEmpty(); };
    const auto legLine = [](const QString &line) { return line.count(QStringLiteral("↑")) >= 3; };
    const bool keyed = replyWholeNumber(lines.first().trimmed()).has_value();
    const bool someLines = !std::all_of(lines.cbegin() + 1, lines.cend(), blank);
    // Blank lines after a valid round id are accepted; lines with text need at least one with four
    // fields.
    if (!keyed || (someLines && std::none_of(lines.cbegin() + 1, lines.cend(), legLine))) {
        outcome.unreadable = true;
        return outcome;
    }
    // A reply for another round is not unreadable: its lines are named one by one as failures, and
    // none is written.
    const bool ourRound = lines.first().trimmed() == key;
    WebLegNames names(da, round);
    // Each line checked on its own; the lines of one team entry in the order given.
    QMap<qint64, QList<WebLeg>> byEntry;
    // Keeps the entries in the order of their first line, as the map above sorts by id.
    QList<qint64> entries;
    for (int i = 1; i < lines.size(); ++i) {
        if (blank(lines.at(i)))
            continue;
        const QStringList f = lines.at(i).split(QStringLiteral("↑"));
        if (f.size() < 4) {
            outcome.failed << QStringLiteral("无法读取：") + lines.at(i).trimmed().left(40);
            continue;
        }
        // Composed before the checks, so that a line refused for any reason below can be named.
        const QString failure = names.line(f.at(0), f.at(3), f.at(2));
        const auto entry = replyWholeNumber(f.at(0));
        const auto leg = replyWholeNumber(f.at(1));
        const auto runner = replyWholeNumber(f.at(2));
        const auto team = replyWholeNumber(f.at(3));
        // Bounds the leg to 1 to 99 and the runner to real athletes; the entry may be negative.
        if (!ourRound || !entry || !leg || !runner || !team || *leg < 1 || *leg > 99 || *runner <= 0) {
            outcome.failed << failure;
            continue;
        }
        WebLeg line{*entry, int(*team), int(*leg), *runner, std::nullopt, failure, false};
        if (f.size() > 4 && !f.at(4).trimmed().isEmpty()) {
            line.time = readWebLegTime(f.at(4));
            // A missing time is fine, but one that is given and cannot be read refuses the whole
            // line, so its leg is not written either.
            if (!line.time) {
                outcome.failed << failure + QStringLiteral("（填报时间无效）");
                continue;
            }
        }
        // The entry must stand in this round's start list for that team, and the runner carry
        // the team's number within the round's family.
        const auto fits = queryNumber(
            da,
            QStringLiteral("SELECT COUNT(*) FROM tb_Result AS R INNER JOIN tb_Ath AS E ON E.athID = R.athID"
                           " INNER JOIN tb_Group AS EG ON EG.gID = R.gID, tb_Ath AS A"
                           " INNER JOIN tb_Team AS AT ON AT.tID = A.tID INNER JOIN tb_Group AS AG ON AG.gID = AT.gID"
                           " WHERE R.gID = :g AND R.eventID = :e AND R.roundID = :r AND R.athID = :entry AND E.tID = :t"
                           " AND A.athID = :runner AND A.athID > 0 AND A.tID % 1000 = :number AND AG.GgID = EG.GgID"),
            legRoundBinds(round, {{QStringLiteral("entry"), *entry},
                                  {QStringLiteral("t"), *team},
                                  {QStringLiteral("number"), *team % 1000},
                                  {QStringLiteral("runner"), *runner}}));
        // Zero matches or a failed query refuse the line. For team 12005 a runner of 15005 fits if
        // group 15 has the same GgID as the round's group, while one of 12006 does not.
        if (fits.value_or(0) == 0) {
            outcome.failed << failure;
            continue;
        }
        if (!byEntry.contains(*entry))
            entries << *entry;
        byEntry[*entry] << line;
    }

    // Each team entry's lines against its legs, then written together: its legs change all at
    // once or not at all.
    for (const qint64 entry : entries) {
        QList<WebLeg> &legLines = byEntry[entry];
        // The check above allows an entry only with its own tID, so the first line's team holds
        // for all lines of the entry.
        const int team = legLines.first().team;
        const SqlBinds entryBinds = legRoundBinds(round, {{QStringLiteral("t"), team}, {QStringLiteral("a"), entry}});
        const auto standingRows = queryRows(da,
                                            QStringLiteral("SELECT bc, athID FROM tb_BC WHERE") + kLegRoundWhere
                                                + QStringLiteral(" AND tID = :t AND TathID = :a"),
                                            entryBinds);
        // Without the stored legs double runners cannot be found, so none of this entry's lines is
        // written.
        if (!standingRows) {
            for (const WebLeg &line : legLines)
                outcome.failed << line.named;
            continue;
        }
        QMap<int, qint64> standing;
        for (const QVariantList &row : *standingRows)
            standing.insert(row.value(0).toInt(), row.value(1).toLongLong());
        // Must come before writing, and needs all lines of the entry together, since a clash can
        // lie between two of them.
        refuseRunnersTwice(legLines, standing, outcome.failed);

        SqlBatch batch(da);
        std::optional<QDateTime> filled;
        QStringList written;
        for (const WebLeg &line : legLines) {
            if (line.refused)
                continue;
            const SqlBinds legBinds = legRoundBinds(round, {{QStringLiteral("t"), line.team},
                                                            {QStringLiteral("bc"), line.leg},
                                                            {QStringLiteral("a"), line.entry},
                                                            {QStringLiteral("runner"), line.runner}});
            const auto existing = queryNumber(da,
                                              QStringLiteral("SELECT COUNT(*) FROM tb_BC WHERE") + kLegRoundWhere
                                                  + QStringLiteral(" AND tID = :t AND bc = :bc AND TathID = :a"),
                                              legBinds);
            // An existing leg keeps its row and gets another runner. Lines are handled in the
            // reply's order, so the last line for a leg decides, as refuseRunnersTwice assumes.
            if (existing.value_or(0) > 0)
                da.ExecSql(QStringLiteral("UPDATE tb_BC SET athID = :runner WHERE") + kLegRoundWhere
                               + QStringLiteral(" AND tID = :t AND bc = :bc AND TathID = :a"),
                           {}, {}, legBinds);
            else
                da.ExecSql(QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID)"
                                          " VALUES (:g, :e, :r, :t, :runner, :bc, :a)"),
                           {}, {}, legBinds);
            // The latest time of the accepted lines is stored for the entry: 08:00 and 08:05 give
            // 08:05.
            if (line.time && (!filled || *filled < *line.time))
                filled = line.time;
            written << line.named;
        }
        // Without a time in any accepted line the stored bcTime stays, and with it the value
        // lastWebLegTime returns.
        if (filled)
            da.ExecSql(QStringLiteral("UPDATE tb_Result SET bcTime = :time WHERE") + kLegRoundWhere
                           + QStringLiteral(" AND athID = :a"),
                       {}, {},
                       legRoundBinds(round, {{QStringLiteral("time"), filled->toString(kWebLegTimeFormat)},
                                             {QStringLiteral("a"), entry}}));
        // Lines count as written only after the batch has succeeded; otherwise all of them join
        // the failure list.
        if (batch.finish()) {
            outcome.written += int(written.size());
            // A team whose legs were written counts, with a fill-in time or without one.
            outcome.teams += written.isEmpty() ? 0 : 1;
        } else {
            outcome.failed << written;
        }
    }
    return outcome;
}

// The two early outcomes exclude the rest. The number in the success text is that of teams, not of
// legs, and can be 0 with failures listed below it.
QString webLegOrdersText(const WebLegOrdersOutcome &outcome)
{
    if (outcome.unreadable)
        return QStringLiteral("云端的回复无法读取，不是棒次表！\r\n\r\n未导入任何棒次。");
    if (outcome.nothingNew)
        return QStringLiteral("云端无新填写的棒次表！");
    QString text = QStringLiteral("已成功导入 %1 个队新填写的棒次表！").arg(outcome.teams);
    if (!outcome.failed.isEmpty())
        text += QStringLiteral("\r\n\r\n以下导入不成功：\r\n\r\n单位  运动员\r\n") + outcome.failed.join(QStringLiteral("\r\n"));
    return text;
}

// Reads month, day, hour and minute typed into a mask and finds the year from the start of the
// round. The completed text is returned in every case, also when it is refused.
RelayDeadline readRelayDeadline(const QString &typed, const QDateTime &start)
{
    static const QString mask = QStringLiteral("##-## ##:##");
    RelayDeadline result;
    QString text = typed.left(mask.size()).leftJustified(mask.size(), QLatin1Char(' '));
    for (int i = 0; i < mask.size(); ++i) {
        // Open digit places become 0, so 05-12 0_:__ is read as 05-12 00:00. Blanks at the places
        // of the separators are left, and the parsing below then fails.
        if (text.at(i) == QLatin1Char('_') || (mask.at(i) == QLatin1Char('#') && text.at(i) == QLatin1Char(' ')))
            text[i] = QLatin1Char('0');
    }
    result.text = text;
    // An untouched mask ends up as all zeros. This is tested before parsing, because month 00
    // would otherwise be reported as Invalid.
    if (text == QStringLiteral("00-00 00:00"))
        return result;
    const QDate startDay = start.date();
    // From here on the kind is the verdict for the next possible exit: Invalid until the text
    // proves to be a date, then Unreasonable until a year fits.
    result.kind = RelayDeadline::Invalid;
    const QDateTime sameYear =
        QDateTime::fromString(QString::number(startDay.year()) + QLatin1Char('-') + text, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!sameYear.isValid())
        return result;
    result.kind = RelayDeadline::Unreasonable;
    // The year before is tried for starts early in January. With a start on 2024-01-02 and 12-30
    // typed, 2024 is 363 days off, but 2023 only 3, so 2023 is taken.
    for (int back = 0; back <= 1; ++back) {
        const QDateTime candidate = back == 0 ? sameYear
                                              : QDateTime::fromString(QString::number(startDay.year() - 1) + QLatin1Char('-') + text,
                                                                      QStringLiteral("yyyy-MM-dd HH:mm"));
        // Compares dates without the time of day, up to 6 days on either side of the start.
        if (candidate.isValid() && std::abs(candidate.date().daysTo(startDay)) < 7) {
            result.kind = RelayDeadline::Valid;
            result.deadline = candidate;
            return result;
        }
    }
    return result;
}

// Meant for a refused kind: anything other than Invalid gets the text for an unreasonable time.
QString relayDeadlineRefusal(RelayDeadline::Kind kind)
{
    return (kind == RelayDeadline::Invalid ? QStringLiteral("无效日期时间！") : QStringLiteral("不合理的日期时间！"))
           + QStringLiteral("\r\n\r\n请重新设置。");
}

// Three results: an empty string for NULL, meaning no deadline; the bare time for a quoted one;
// and nullopt for a value that is neither. Callers must therefore test the optional itself, not
// just whether the text is empty.
std::optional<QString> relayDeadlineReplyValue(const QString &value)
{
    if (value == QStringLiteral("NULL"))
        return QString();
    static const QRegularExpression quoted(QStringLiteral("^'(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2})'$"));
    const auto match = quoted.match(value);
    // The pattern would let month 13 or hour 25 through; the parsing catches these.
    if (!match.hasMatch() || !QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm")).isValid())
        return std::nullopt;
    return match.captured(1);
}

bool usableRelayPassword(const QString &password)
{
    // One to eight digits 0 to 9; an empty text, blanks and full-width digits are refused.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,8}$"));
    return digits.match(password).hasMatch();
}
