/*
 * Writes the rows of the rounds window back into the meet: each round's numbers go to tb_ER, and
 * its heats, start list and leg orders are kept, moved to another round or deleted to match.
 * SaveRounds opens one batch, reads the rounds into a RoundsStoreRun, hands it the rows in order,
 * shifts start times where heat counts changed, names the field rounds and finishes the batch. The
 * run decides from its copy in memory, so a statement that changes rounds or heats needs the same
 * change there. Rounds to be grouped again are handed back as keys, and the completing step is
 * then left out. closeRounds wraps the save and sends it through makeStandingsChange when stored
 * qualifying or scoring places differ.
 */
#include "scheduling/roundsstore.h"

#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "core/settingsrows.h"
#include "meetdb/meetchecks.h"
#include "scheduling/heatshift.h"
#include "scheduling/roundscheme.h"

#include <QHash>
#include <QSet>
#include <QVariant>
#include <optional>

namespace {

// Level n of a row is stored as round 2n, so the four levels are rounds 0, 2, 4 and 6. The odd
// numbers belong to an older numbering and are cleared as each level is stored.
constexpr int kStoreFinalRoundID = 6;
constexpr int kStoreTotalRoundID = 9;
// An HJF keeps this much of its older marks before a new one is appended.
constexpr int kStoreMarksKept = 75;

// Values of tb_ER.isFZ. "A" lives only inside a store: SaveRounds collects the rounds that carry
// it and sets them back to "N" before it finishes the batch.
const QString kGrouped = QStringLiteral("Y");
const QString kUngrouped = QStringLiteral("N");
const QString kToRegroup = QStringLiteral("A");

// The digits must not overlap: roundID stays below 100 and eventID below 10000. Group 3, event
// 1105, round 6 gives 3 000 000 + 110 500 + 6 = 3110506. SaveRounds builds the same number in SQL
// for the rounds to group again.
qint64 storeRoundKey(int gID, int eventID, int roundID)
{
    return qint64(gID) * 1000000 + qint64(eventID) * 100 + roundID;
}

// A round as the meet holds it while the store runs. Numbers read as Null stay unset, so that
// the store writes them.
struct StoredRound {
    int gID = 0;
    int eventID = 0;
    int roundID = 0;
    std::optional<int> gN, athN, MC, CJ;
    int gcID = 0;
    QString isFZ;
    QString HJF;
    QString roundName;
};

std::optional<int> storeNumber(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<int>(v.toInt());
}

// One run of the store: the rounds of the meet in memory, kept in step with every statement.
class RoundsStoreRun {
public:
    explicit RoundsStoreRun(DataAccess &da) : m_da(da) {}

    // Must succeed before a row is stored; after a failure the copy is incomplete.
    bool read();
    // False when the store must stop (m_refusal says why; else a statement failed).
    bool storeEventRow(const RoundsRow &row);
    bool storeCombinedRow(const RoundsRow &row);
    bool storeSubEventRow(const RoundsRow &row);
    void storeCount(const RoundsRow &row);

    // Set by holdsResults alone. While it is empty, a store method that returns false means a
    // failed statement, and SaveRounds reports the two cases differently.
    QString m_refusal;

private:
    // The pointer goes into m_rounds, so it must be looked up again after addRound or deleteRound,
    // both of which may move the entries.
    StoredRound *round(int gID, int eventID, int roundID);
    StoredRound &addRound(int gID, int eventID, int roundID, const QString &name, int gN, int athN, int MC, int CJ,
                          const QString &isFZ);
    // Writes the changed columns of a round.
    void update(StoredRound &r, const QVariantMap &changes);
    // Appends the old heat count of a scheduled round whose count changes.
    void markHeatCount(StoredRound &r, QVariantMap &changes) const;
    // A round's heats, or its heats and start list (with the leg orders that go with it).
    void deleteHeats(const StoredRound &r);
    bool deleteStartList(const RoundsRow &row, const StoredRound &r);
    void moveHeatsAndStartList(const StoredRound &from, int toRoundID);
    bool deleteRound(const RoundsRow &row, int roundID);
    // A round whose start list holds a result or a status is never deleted, merged into
    // another or renamed here: the refusal names it and what would have become of it (its
    // heats deleted when no other words are given).
    bool holdsResults(const RoundsRow &row, const StoredRound &r, const QString &fate = QString());
    // The outcome of a single ExecSql is not looked at where it is called; a failure shows here,
    // through the error count RunSqlNu, and ends the run at the next check.
    bool stillRunning() const { return m_refusal.isEmpty() && m_da.RunSqlNu == 0; }

    DataAccess &m_da;
    QHash<qint64, StoredRound> m_rounds;
    // Rounds with rows in tb_SG. This is kept apart from isFZ, because a round can be marked "Y"
    // and still have no heat rows to move.
    QSet<qint64> m_withHeats;
    QHash<qint64, std::optional<int>> m_counts; // tb_Event.csRS by gID × 10000 + eventID
    QSet<int> m_catalogueLinks;                 // tb_JBevent.eventID
};

bool RoundsStoreRun::read()
{
    auto rs = m_da.OpenRs(QStringLiteral("SELECT gID, eventID, roundID, gN, athN, MC, CJ, IFNULL(gcID, 0), IFNULL(isFZ, ''),"
                                         " IFNULL(HJF, ''), IFNULL(roundName, '') FROM tb_ER"));
    if (!rs)
        return false;
    for (; !rs->Eof(); rs->MoveNext()) {
        StoredRound r;
        r.gID = rs->value(0).toInt();
        r.eventID = rs->value(1).toInt();
        r.roundID = rs->value(2).toInt();
        r.gN = storeNumber(rs->value(3));
        r.athN = storeNumber(rs->value(4));
        r.MC = storeNumber(rs->value(5));
        r.CJ = storeNumber(rs->value(6));
        r.gcID = rs->value(7).toInt();
        r.isFZ = rs->text(8);
        r.HJF = rs->text(9);
        r.roundName = rs->text(10);
        m_rounds.insert(storeRoundKey(r.gID, r.eventID, r.roundID), r);
    }
    rs = m_da.OpenRs(QStringLiteral("SELECT DISTINCT gID, eventID, roundID FROM tb_SG"));
    if (!rs)
        return false;
    for (; !rs->Eof(); rs->MoveNext())
        m_withHeats.insert(storeRoundKey(rs->value(0).toInt(), rs->value(1).toInt(), rs->value(2).toInt()));
    rs = m_da.OpenRs(QStringLiteral("SELECT gID, eventID, csRS FROM tb_Event"));
    if (!rs)
        return false;
    for (; !rs->Eof(); rs->MoveNext())
        m_counts.insert(qint64(rs->value(0).toInt()) * 10000 + rs->value(1).toInt(), storeNumber(rs->value(2)));
    rs = m_da.OpenRs(QStringLiteral("SELECT eventID FROM tb_JBevent"));
    if (!rs)
        return false;
    for (; !rs->Eof(); rs->MoveNext())
        m_catalogueLinks.insert(rs->value(0).toInt());
    return true;
}

StoredRound *RoundsStoreRun::round(int gID, int eventID, int roundID)
{
    const auto it = m_rounds.find(storeRoundKey(gID, eventID, roundID));
    return it == m_rounds.end() ? nullptr : &it.value();
}

StoredRound &RoundsStoreRun::addRound(int gID, int eventID, int roundID, const QString &name, int gN, int athN, int MC,
                                      int CJ, const QString &isFZ)
{
    // A new round starts with gcID 0, so markHeatCount leaves no mark on it until it has been
    // given a gcID above 0.
    m_da.ExecSql(QStringLiteral("INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, athN, MC, CJ, isFZ, gcID)"
                                " VALUES (:g, :e, :r, :name, :gN, :athN, :MC, :CJ, :isFZ, 0)"),
                 {}, {},
                 {{QStringLiteral("g"), gID},
                  {QStringLiteral("e"), eventID},
                  {QStringLiteral("r"), roundID},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("gN"), gN},
                  {QStringLiteral("athN"), athN},
                  {QStringLiteral("MC"), MC},
                  {QStringLiteral("CJ"), CJ},
                  {QStringLiteral("isFZ"), isFZ}});
    const StoredRound r{gID, eventID, roundID, gN, athN, MC, CJ, 0, isFZ, QString(), name};
    // The reference returned is good only until the next change to m_rounds.
    return m_rounds.insert(storeRoundKey(gID, eventID, roundID), r).value();
}

// The store's copy of a column of tb_ER, by its name.
std::optional<int> *storedNumber(StoredRound &r, const QString &column)
{
    if (column == QLatin1String("gN"))
        return &r.gN;
    if (column == QLatin1String("athN"))
        return &r.athN;
    if (column == QLatin1String("MC"))
        return &r.MC;
    if (column == QLatin1String("CJ"))
        return &r.CJ;
    return nullptr;
}

QString *storedText(StoredRound &r, const QString &column)
{
    if (column == QLatin1String("isFZ"))
        return &r.isFZ;
    if (column == QLatin1String("HJF"))
        return &r.HJF;
    if (column == QLatin1String("roundName"))
        return &r.roundName;
    return nullptr;
}

// Writes just the columns whose value differs from the copy, and sends no statement when none
// does, so storing an unchanged row is cheap. The copy takes the new value first; if the statement
// then fails, the whole run is given up, so the two cannot drift apart in a finished store.
void RoundsStoreRun::update(StoredRound &r, const QVariantMap &changes)
{
    QVariantMap binds;
    QStringList sets;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const QString &column = it.key();
        if (std::optional<int> *number = storedNumber(r, column)) {
            // An unset number equals no value, so a Null in the meet is replaced even when the new
            // value is 0.
            if (*number == it.value().toInt())
                continue;
            *number = it.value().toInt();
        } else if (QString *text = storedText(r, column)) {
            if (*text == it.value().toString())
                continue;
            *text = it.value().toString();
        }
        // A column known to neither storedNumber nor storedText would get here unchecked and be
        // written each time.
        sets << column + QStringLiteral(" = :") + column;
        binds.insert(column, it.value());
    }
    if (sets.isEmpty())
        return;
    binds.insert(QStringLiteral("keyG"), r.gID);
    binds.insert(QStringLiteral("keyE"), r.eventID);
    binds.insert(QStringLiteral("keyR"), r.roundID);
    // The column names are the store's own.
    m_da.ExecSql(QStringLiteral("UPDATE tb_ER SET ") + sets.join(QStringLiteral(", "))
                     + QStringLiteral(" WHERE gID = :keyG AND eventID = :keyE AND roundID = :keyR"),
                 {}, {}, SqlBinds(binds));
}

// Must run while r.gN still holds the old count, that is before update takes in the new one. A
// round with HJF "<4>" that goes from 5 heats to 6 gets "<4><5>". The mark only joins the changes;
// the caller's update writes it.
void RoundsStoreRun::markHeatCount(StoredRound &r, QVariantMap &changes) const
{
    if (r.gcID > 0)
        changes.insert(QStringLiteral("HJF"),
                       r.HJF.left(kStoreMarksKept) + QLatin1Char('<') + QString::number(r.gN.value_or(0)) + QLatin1Char('>'));
}

// The start list in tb_Result stays: only the grouping is dropped here.
void RoundsStoreRun::deleteHeats(const StoredRound &r)
{
    m_da.ExecSql(QStringLiteral("DELETE FROM tb_SG WHERE gID = :g AND eventID = :e AND roundID = :r"), {}, {},
                 {{QStringLiteral("g"), r.gID}, {QStringLiteral("e"), r.eventID}, {QStringLiteral("r"), r.roundID}});
    m_withHeats.remove(storeRoundKey(r.gID, r.eventID, r.roundID));
}

// True means "stop", not just "has results". When results are found m_refusal is filled; when the
// query itself fails m_refusal stays empty and the error count is raised, so SaveRounds reports a
// failure instead of a refusal.
bool RoundsStoreRun::holdsResults(const RoundsRow &row, const StoredRound &r, const QString &fate)
{
    // A result counts once it holds a digit from 1 to 9: "10.85" does, "0.00" and an empty text do
    // not. A remark counts unless it is blank, so a status without a mark also protects the round.
    const auto n = queryNumber(m_da,
                               QStringLiteral("SELECT count(*) FROM tb_Result WHERE gID = :g AND eventID = :e AND roundID = :r"
                                              " AND (IFNULL(result, '') GLOB '*[1-9]*' OR TRIM(IFNULL(remark, '')) <> '')"),
                               {{QStringLiteral("g"), r.gID}, {QStringLiteral("e"), r.eventID}, {QStringLiteral("r"), r.roundID}});
    if (!n) {
        ++m_da.RunSqlNu;
        return true;
    }
    if (*n == 0)
        return false;
    m_refusal = row.group.trimmed() + QLatin1Char(' ') + row.sex + row.eventText + QLatin1Char(' ') + r.roundName
                + QStringLiteral(" 已有成绩，") + (fate.isEmpty() ? QStringLiteral("不能删除它的分组！") : fate) + MsgBr2
                + QStringLiteral("赛次设置未能保存；请恢复该赛次的小组数后再关闭窗口。");
    return true;
}

// Leaves the rows of tb_SG alone; a caller that wants the heats gone as well calls deleteHeats, as
// the merge in storeEventRow does.
bool RoundsStoreRun::deleteStartList(const RoundsRow &row, const StoredRound &r)
{
    if (holdsResults(row, r))
        return false;
    const SqlBinds key{{QStringLiteral("g"), r.gID}, {QStringLiteral("e"), r.eventID}, {QStringLiteral("r"), r.roundID}};
    m_da.ExecSql(QStringLiteral("DELETE FROM tb_Result WHERE gID = :g AND eventID = :e AND roundID = :r"), {}, {}, key);
    m_da.ExecSql(QStringLiteral("DELETE FROM tb_BC WHERE gID = :g AND eventID = :e AND roundID = :r"), {}, {}, key);
    return stillRunning();
}

void RoundsStoreRun::moveHeatsAndStartList(const StoredRound &from, int toRoundID)
{
    // The start list hangs on the round, not on its heats: it moves with them explicitly.
    const SqlBinds move{{QStringLiteral("g"), from.gID},
                        {QStringLiteral("e"), from.eventID},
                        {QStringLiteral("r"), from.roundID},
                        {QStringLiteral("to"), toRoundID}};
    for (const char *table : {"tb_SG", "tb_Result", "tb_BC"})
        m_da.ExecSql(QStringLiteral("UPDATE <table> SET roundID = :to WHERE gID = :g AND eventID = :e AND roundID = :r"),
                     QStringLiteral("table"), QString::fromLatin1(table), move);
    // The target gains heats only if the source had some, so the set keeps matching tb_SG.
    if (m_withHeats.remove(storeRoundKey(from.gID, from.eventID, from.roundID)))
        m_withHeats.insert(storeRoundKey(from.gID, from.eventID, toRoundID));
}

// A round that is not stored counts as deleted, which lets callers pass numbers an event may never
// have had, such as the odd ones. Heats that are to survive must be moved to another round before
// this call.
bool RoundsStoreRun::deleteRound(const RoundsRow &row, int roundID)
{
    const StoredRound *r = round(row.gID, row.eventID, roundID);
    if (!r)
        return true;
    if (holdsResults(row, *r))
        return false;
    // Its heats, start list and leg orders go with it.
    m_da.ExecSql(QStringLiteral("DELETE FROM tb_ER WHERE gID = :g AND eventID = :e AND roundID = :r"), {}, {},
                 {{QStringLiteral("g"), row.gID}, {QStringLiteral("e"), row.eventID}, {QStringLiteral("r"), roundID}});
    const qint64 key = storeRoundKey(row.gID, row.eventID, roundID);
    m_withHeats.remove(key);
    m_rounds.remove(key);
    return stillRunning();
}

// Goes through the levels from the first round to the final, and the order matters: each level
// passes on its number of qualifiers, and a level that appears or disappears takes heats from, or
// hands them to, a later one that has not been stored yet. The later level then finds the changed
// state when its turn comes.
bool RoundsStoreRun::storeEventRow(const RoundsRow &row)
{
    const int g = row.gID, e = row.eventID;
    int entering = row.entries; // the athletes (or teams) a round starts with
    for (int level = FirstRound; level < RoundLevelCount; ++level) {
        const int r = 2 * level;
        const int H = row.heats(level);
        const int M = row.cell(roundsColumn(level, FieldByPlace));
        const int C = row.cell(roundsColumn(level, FieldByPerformance));
        if (H > 0) {
            if (StoredRound *stored = round(g, e, r)) {
                QVariantMap changes{{QStringLiteral("athN"), entering}, {QStringLiteral("MC"), M}, {QStringLiteral("CJ"), C}};
                // An unset count differs from every H, so a round stored with Null also takes this
                // path.
                if (stored->gN != H) {
                    bool first = true;
                    for (int before = FirstRound; before < level; ++before)
                        first = first && row.heats(before) == 0;
                    // The event's first round loses the heats it was grouped in and is grouped again.
                    if (first && stored->isFZ == kGrouped) {
                        // Only a round that no earlier level feeds is grouped again here. A later
                        // round keeps its isFZ and just takes the new count.
                        deleteHeats(*stored);
                        changes.insert(QStringLiteral("isFZ"), kToRegroup);
                    }
                    markHeatCount(*stored, changes);
                    changes.insert(QStringLiteral("gN"), H);
                }
                update(*stored, changes);
            } else {
                // A round new to the event takes over the heats of the first later round that is
                // grouped, when they are as many; otherwise it is grouped anew and that round's
                // start list, built from other entrants, goes.
                int laterID = -1;
                QString isFZ = kUngrouped;
                // Steps by one, not two, so a grouped round under an older odd number is found as
                // well. If round 1 is grouped in 4 heats and a new round 0 also has 4, round 0
                // takes them over before round 1 is deleted at the end of this level.
                for (int next = r + 1; next <= kStoreFinalRoundID && laterID < 0; ++next) {
                    const StoredRound *candidate = round(g, e, next);
                    if (candidate && candidate->isFZ == kGrouped) {
                        laterID = next;
                        // Say the event had only a final, grouped in 3 heats. A new first round of
                        // 3 heats becomes "Y" and takes them over; one of 4 heats becomes "A" and
                        // the final's start list is deleted.
                        isFZ = candidate->gN == H ? kGrouped : kToRegroup;
                    }
                }
                const QString name = r == 0 ? (row.field ? QStringLiteral("及格赛") : QStringLiteral("预赛"))
                                            : RoundsGrid::levelHeader(level);
                // The round has to be in tb_ER before heats and start list are moved to its
                // number.
                addRound(g, e, r, name, H, entering, M, C, isFZ);
                if (laterID >= 0) {
                    // Looked up after addRound, which may move the rounds in memory.
                    StoredRound *later = round(g, e, laterID);
                    if (isFZ == kGrouped) {
                        // Results reached in the later round must not turn into results of the new
                        // one, so the store is refused before anything is moved.
                        if (holdsResults(row, *later, QStringLiteral("不能改作 ") + name + QStringLiteral("！")))
                            return false;
                        moveHeatsAndStartList(*later, r);
                    } else if (!deleteStartList(row, *later)) {
                        return false;
                    }
                    // Empty, not Null: its heats went to the new round (a Null reads as 'N').
                    update(*later, {{QStringLiteral("isFZ"), QStringLiteral("")}});
                }
            }
            // What the next level with heats gets as athN: 4 heats with 1 by place and 4 by
            // performance send on 4 + 1 × 4 = 8. A level without heats leaves the number as it is,
            // so 30 entries go straight to the final when it is the only round.
            entering = C + M * H;
        } else {
            // A stored round that is not grouped has no heats to pass on and falls through to the
            // plain delete below.
            if (StoredRound *stored = round(g, e, r); stored && stored->isFZ == kGrouped) {
                // A grouped round that goes hands its heats to the next level with heats, when that
                // level has as many.
                int nextLevel = -1;
                // Searches the row, not the meet: what counts is the scheme being stored, so the
                // level found may not have a round in tb_ER yet.
                for (int l = level + 1; l < RoundLevelCount && nextLevel < 0; ++l)
                    if (row.heats(l) > 0)
                        nextLevel = l;
                if (nextLevel >= 0 && row.heats(nextLevel) == stored->gN) {
                    const int nextR = 2 * nextLevel;
                    const int nextH = row.heats(nextLevel);
                    // A copy, because addRound below may move the entries and leave the pointer
                    // stored dangling.
                    const StoredRound from = *stored;
                    // The 0 entrants are provisional; when the loop reaches that level it finds
                    // the round stored and writes the real number.
                    if (!round(g, e, nextR))
                        addRound(g, e, nextR, RoundsGrid::levelHeader(nextLevel), nextH, 0,
                                 row.cell(roundsColumn(nextLevel, FieldByPlace)),
                                 row.cell(roundsColumn(nextLevel, FieldByPerformance)), kUngrouped);
                    StoredRound *next = round(g, e, nextR);
                    if (m_withHeats.contains(storeRoundKey(g, e, r))) {
                        if (holdsResults(row, from, QStringLiteral("不能并入 ") + RoundsGrid::levelHeader(nextLevel) + QStringLiteral("！")))
                            return false;
                        // The target is emptied first, start list and then heats, so that the rows
                        // moved in do not mix with its own. If it holds results, the store is
                        // refused.
                        if (!deleteStartList(row, *next))
                            return false;
                        deleteHeats(*next);
                        moveHeatsAndStartList(from, nextR);
                    }
                    // After the move this round has no start list left, so the check for results
                    // passes and deleting the round takes nothing along. Deleted before the move,
                    // the heats would be lost.
                    if (!deleteRound(row, r))
                        return false;
                    // Looked up again because deleteRound took an entry out of m_rounds.
                    next = round(g, e, nextR);
                    QVariantMap changes{{QStringLiteral("isFZ"), kGrouped}};
                    if (next->gN != nextH) {
                        markHeatCount(*next, changes);
                        changes.insert(QStringLiteral("gN"), nextH);
                    }
                    update(*next, changes);
                } else {
                    // The heat counts do not match, or no later level has heats, so the grouping
                    // cannot be handed on and goes with the round. The next level with heats is
                    // marked for grouping; if it is not stored yet, the loop adds it when it gets
                    // there.
                    if (!deleteRound(row, r))
                        return false;
                    if (nextLevel >= 0)
                        if (StoredRound *next = round(g, e, 2 * nextLevel))
                            update(*next, {{QStringLiteral("isFZ"), kToRegroup}});
                }
            } else if (!deleteRound(row, r)) {
                return false;
            }
        }
        // The older numbering's round after this level.
        if (!deleteRound(row, r + 1))
            return false;
        if (!stillRunning())
            return false;
    }
    return true;
}

// A combined event has one total round with a single heat. Only its entrants and its scoring
// places follow the row; places by heat do not apply and are stored as 0.
bool RoundsStoreRun::storeCombinedRow(const RoundsRow &row)
{
    const int places = row.cell(ColFinalScoring);
    if (StoredRound *total = round(row.gID, row.eventID, kStoreTotalRoundID))
        update(*total, {{QStringLiteral("athN"), row.entries}, {QStringLiteral("CJ"), places}});
    else
        addRound(row.gID, row.eventID, kStoreTotalRoundID, QStringLiteral("9"), 1, row.entries, 0, places, kUngrouped);
    return stillRunning();
}

// The sub-event is stored under its own eventID with the combined event's code as roundID. Without
// heats the round is deleted, which is refused if it holds results.
bool RoundsStoreRun::storeSubEventRow(const RoundsRow &row)
{
    const int H = row.heats(FirstRound);
    if (H <= 0)
        return deleteRound(row, row.code);
    StoredRound *stored = round(row.gID, row.eventID, row.code);
    if (!stored) {
        // The round's relations need the sub-event in the catalogue links and in the group.
        const int evID = row.eventID % 1000;
        // The eventID of a sub-event row is 1000 plus its evID, so 1105 gives evID 105 and is put
        // together again as 1105.
        if (!m_catalogueLinks.contains(row.eventID)) {
            m_da.ExecSql(QStringLiteral("INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (:e, 1, :ev, 0)"), {}, {},
                         {{QStringLiteral("e"), 1000 + evID}, {QStringLiteral("ev"), evID}});
            m_catalogueLinks.insert(row.eventID);
        }
        const qint64 eventKey = qint64(row.gID) * 10000 + row.eventID;
        // m_counts doubles as the list of events each group has: a missing key means no row in
        // tb_Event, while a key with an unset value is a row whose csRS is Null.
        if (!m_counts.contains(eventKey)) {
            m_da.ExecSql(QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel, csRS, RQ, jfBS) VALUES (:g, :e, 0, 0, '', 1)"),
                         {}, {}, {{QStringLiteral("g"), row.gID}, {QStringLiteral("e"), row.eventID}});
            m_counts.insert(eventKey, 0);
        }
        addRound(row.gID, row.eventID, row.code, row.label, H, row.entries, 0, 0, kUngrouped);
        return stillRunning();
    }
    QVariantMap changes{{QStringLiteral("roundName"), row.label}, {QStringLiteral("athN"), row.entries}};
    // Only a grouped round whose count changes is marked and grouped again; an ungrouped one
    // simply takes the new number. The label and the entrants are brought up to date in both
    // cases.
    if (stored->isFZ == kGrouped && stored->gN != H) {
        changes.insert(QStringLiteral("isFZ"), kToRegroup);
        markHeatCount(*stored, changes);
    }
    changes.insert(QStringLiteral("gN"), H);
    update(*stored, changes);
    return stillRunning();
}

// Stores the entry count that the next filling of the grid compares with to tell whether an
// event's entries changed. A Null count differs from every number and is written.
void RoundsStoreRun::storeCount(const RoundsRow &row)
{
    const qint64 key = qint64(row.gID) * 10000 + row.eventID;
    const auto it = m_counts.find(key);
    if (it != m_counts.end() && it.value() == row.entries)
        return;
    m_da.ExecSql(QStringLiteral("UPDATE tb_Event SET csRS = :n WHERE gID = :g AND eventID = :e"), {}, {},
                 {{QStringLiteral("n"), row.entries}, {QStringLiteral("g"), row.gID}, {QStringLiteral("e"), row.eventID}});
    m_counts.insert(key, row.entries);
}

// The field rounds named by the window's options.
void nameFieldRounds(DataAccess &da, const FieldRoundNames &names)
{
    // A field event is one whose eventID ends in 50 to 99. IS NOT also matches a Null name, which
    // <> would pass over.
    da.ExecSql(QStringLiteral("UPDATE tb_ER SET roundName = :name WHERE roundID = 0 AND eventID % 100 >= 50"
                              " AND roundName IS NOT :name"),
               {}, {}, {{QStringLiteral("name"), names.first == 1 ? QStringLiteral("预赛") : QStringLiteral("及格赛")}});
    // Applies where the round is the event's only one up to number 6. With a first round 0 beside
    // it the count is 2 and the name stays.
    da.ExecSql(QStringLiteral("UPDATE tb_ER SET roundName = :name WHERE roundID BETWEEN 1 AND 6 AND eventID % 100 >= 50"
                              " AND roundName IS NOT :name AND (SELECT count(*) FROM tb_ER AS X WHERE X.gID = tb_ER.gID"
                              " AND X.eventID = tb_ER.eventID AND X.roundID <= 6) = 1"),
               {}, {}, {{QStringLiteral("name"), names.single == 1 ? QStringLiteral("预决赛") : QStringLiteral("决赛")}});
}

} // namespace

// A choice other than 1 is written as 0, so first 1 with single 0 gives "1,0".
QString FieldRoundNames::TSRName() const
{
    return QStringLiteral("%1,%2").arg(first == 1 ? 1 : 0).arg(single == 1 ? 1 : 0);
}

// Expects to run inside the caller's batch and does not look at failures itself. The test on the
// hundreds digit below pairs a total with its sub-events: the total of event 412 has digit 4 and
// code 12, so it keeps its heat while its group has heats in round 12 of an event with digit 1,
// such as 1105.
void completeRoundsIn(DataAccess &da, const FieldRoundNames &names)
{
    SettingsRows(da).write(SysRowKey::of(QStringLiteral("TSRName"), QStringLiteral("TSRName")), names.TSRName());
    // The total round of a combined event keeps its heat while a sub-event round of that event
    // (same group and sex, roundID = the event's code) has heats.
    da.ExecSql(QStringLiteral("DELETE FROM tb_SG WHERE roundID = 9 AND NOT EXISTS (SELECT 1 FROM tb_SG AS S"
                              " WHERE S.gID = tb_SG.gID AND S.roundID = tb_SG.eventID % 100"
                              " AND (S.eventID % 1000) / 100 + 3 = (tb_SG.eventID % 1000) / 100)"));
    fillHeatRowsIn(da, kStoreTotalRoundID);
    // Drops heats numbered beyond the round's count. With 3 heats, numbers 4 and 5 go while 101
    // stays; with 1 heat, 2 and 101 both go. A Null count is taken as 0.
    da.ExecSql(QStringLiteral("DELETE FROM tb_SG WHERE roundID < 9 AND EXISTS (SELECT 1 FROM tb_ER AS R"
                              " WHERE R.gID = tb_SG.gID AND R.eventID = tb_SG.eventID AND R.roundID = tb_SG.roundID"
                              " AND tb_SG.sgID > IFNULL(R.gN, 0) AND (IFNULL(R.gN, 0) <= 1 OR tb_SG.sgID < 100))"));
    da.ExecSql(QStringLiteral("UPDATE tb_ER SET gcID = 0 WHERE gcID IS NULL"));
    // Only Null becomes "N". The empty text storeEventRow gives to a round whose heats went
    // elsewhere is left as it is, which is why it writes that and not Null.
    da.ExecSql(QStringLiteral("UPDATE tb_ER SET isFZ = 'N' WHERE isFZ IS NULL"));
}

// The completing step in a batch of its own. SaveRounds includes that step only when no round has
// to be grouped again.
bool CompleteRounds(DataAccess &da, const FieldRoundNames &names, QString *error)
{
    SqlBatch batch(da);
    completeRoundsIn(da, names);
    if (batch.finish())
        return true;
    if (error)
        *error = batch.error().text();
    return false;
}

// Everything runs in one batch, and the returns for a failure or a refusal leave before
// batch.finish() is reached. The regroup keys are of use to the caller only when the outcome is a
// stored one.
SaveRoundsOutcome SaveRounds(DataAccess &da, const QList<RoundsRow> &rows, const FieldRoundNames &names,
                             const std::function<void()> &beforeShift)
{
    SaveRoundsOutcome out;
    const auto failed = [&](const QString &why) {
        out.kind = SaveRoundsOutcome::Kind::Failed;
        out.message = why;
        return out;
    };
    SqlBatch batch(da);
    // Has to come before run.read(), or the copy would still list rounds that the purge removes.
    purgeUnselectedRoundsIn(da);
    RoundsStoreRun run(da);
    if (da.RunSqlNu > 0 || !run.read())
        return failed(da.lastError().text());

    for (const RoundsRow &row : rows) {
        bool going = true;
        switch (row.kind) {
        case RoundsRowKind::Event: going = run.storeEventRow(row); break;
        case RoundsRowKind::Combined: going = run.storeCombinedRow(row); break;
        case RoundsRowKind::SubEvent: going = run.storeSubEventRow(row); break;
        }
        // The count goes in after the rounds and only for events and combined events; the entries
        // of a sub-event row are stored in its round alone.
        if (going && row.kind != RoundsRowKind::SubEvent)
            run.storeCount(row);
        // Looked at before going, since a refusal also makes the store method return false but
        // leaves no database error to report.
        if (!run.m_refusal.isEmpty()) {
            out.kind = SaveRoundsOutcome::Kind::Refused;
            out.message = run.m_refusal;
            return out;
        }
        if (!going || da.RunSqlNu > 0)
            return failed(da.lastError().text());
    }

    // Waits until all rows are stored, so that the shift works on the final heat counts of the
    // whole meet.
    const auto marked = roundsWithChangedHeatCount(da, ShiftedRounds::Track);
    if (!marked)
        return failed(da.lastError().text());
    if (*marked > 0) {
        // Called just once, and only when start times are about to be shifted.
        if (beforeShift)
            beforeShift();
        const HeatShiftOutcome shift = shiftChangedHeatStarts(da, ShiftedRounds::Track);
        if (!shift.ok)
            return failed(da.lastError().text());
        // Start times pushed past the end of a day refuse the whole store, not only the rounds
        // concerned; the message names what has to be changed.
        if (!shift.pastDay.isEmpty()) {
            out.kind = SaveRoundsOutcome::Kind::Refused;
            out.message = pastDayText(shift.pastDay) + MsgBr2 + QStringLiteral("赛次设置未能保存；请修改该单元中有关项目的小组数后再关闭窗口。");
            return out;
        }
        out.timesShifted = shift.marked > 0;
    }
    nameFieldRounds(da, names);

    // The keys must be collected before the "A" marks are reset below, as nothing else records
    // which rounds need grouping.
    const auto regroup = queryTexts(da, QStringLiteral("SELECT gID * 1000000 + eventID * 100 + roundID FROM tb_ER"
                                                       " WHERE isFZ = 'A' ORDER BY gID, eventID, roundID"));
    if (!regroup)
        return failed(da.lastError().text());
    for (const QString &key : *regroup)
        out.regroup << key.toLongLong();
    // With rounds still to be grouped their heats are not final, so completing waits; otherwise it
    // happens in this same batch.
    if (out.regroup.isEmpty())
        completeRoundsIn(da, names);
    else
        da.ExecSql(QStringLiteral("UPDATE tb_ER SET isFZ = 'N' WHERE isFZ = 'A'"));
    if (!batch.finish())
        return failed(batch.error().text());
    return out;
}

// Lists the rounds of the events whose qualifying or scoring places would change. It compares the
// rows with the meet, so it must run before SaveRounds, after which the two agree. Null counts as
// 0, like an empty cell. A sub-event row adds nothing.
std::optional<QList<RoundKey>> roundsWithOtherAdmission(DataAccess &da, const QList<RoundsRow> &rows, QString *error)
{
    auto rs = da.OpenRs(QStringLiteral("SELECT gID, eventID, roundID, IFNULL(MC, 0), IFNULL(CJ, 0) FROM tb_ER"
                                       " WHERE roundID <= 9 ORDER BY gID, eventID, roundID"));
    if (!rs) {
        if (error)
            *error = QStringLiteral("读取赛次设置失败：") + da.lastError().text();
        return std::nullopt;
    }
    // Each stored round's places, and the stored rounds of each event.
    QHash<qint64, std::pair<int, int>> stored;
    QHash<qint64, QList<RoundKey>> ofEvent;
    for (; !rs->Eof(); rs->MoveNext()) {
        const RoundKey key{rs->value(0).toInt(), rs->value(1).toInt(), rs->value(2).toInt()};
        stored.insert(key.gerID(), {rs->value(3).toInt(), rs->value(4).toInt()});
        ofEvent[qint64(key.gID) * 10000 + key.eventID] << key;
    }
    QList<RoundKey> rounds;
    for (const RoundsRow &row : rows) {
        bool other = false;
        if (row.kind == RoundsRowKind::Event) {
            for (int level = FirstRound; level < RoundLevelCount; ++level) {
                // Only a level that has heats in the row and is also stored can differ; a round
                // that is new or about to go is not counted as a change of places.
                const auto it = stored.constFind(RoundKey{row.gID, row.eventID, 2 * level}.gerID());
                if (row.heats(level) > 0 && it != stored.cend()
                    && *it != std::pair(row.cell(roundsColumn(level, FieldByPlace)), row.cell(roundsColumn(level, FieldByPerformance))))
                    other = true;
            }
        } else if (row.kind == RoundsRowKind::Combined) {
            const auto it = stored.constFind(RoundKey{row.gID, row.eventID, kStoreTotalRoundID}.gerID());
            other = it != stored.cend() && it->second != row.cell(ColFinalScoring);
        }
        // One differing level brings in all the stored rounds of the event up to number 9: if only
        // the places of round 0 change, its final is listed too.
        if (other)
            for (const RoundKey &key : ofEvent.value(qint64(row.gID) * 10000 + row.eventID))
                if (!rounds.contains(key))
                    rounds << key;
    }
    return rounds;
}

RoundsClosing closeRounds(DataAccess &da, const StandingsChanger &changer, const QList<RoundsRow> &rows,
                          const FieldRoundNames &names, const std::function<void()> &beforeShift)
{
    RoundsClosing out;
    const std::optional<QList<RoundKey>> rounds = roundsWithOtherAdmission(da, rows, &out.error);
    if (!rounds) {
        out.standings = StandingsChangeOutcome::Failed;
        return out;
    }
    if (rounds->isEmpty()) {
        out.outcome = SaveRounds(da, rows, names, beforeShift);
        return out;
    }
    StandingsChange change;
    change.action = QStringLiteral("修改赛次设置的录取名次");
    change.kind = StandingsChange::Kind::Scoring;
    change.rounds = *rounds;
    // Captures by reference, so each run overwrites out.outcome and the last one counts.
    // beforeShift is passed on only when the change is for good; a run that is not gets an empty
    // function, which SaveRounds skips.
    change.change = [&](bool forGood, QString *why) {
        out.outcome = SaveRounds(da, rows, names, forGood ? beforeShift : std::function<void()>());
        if (out.outcome.stored())
            return true;
        *why = out.outcome.message;
        return false;
    };
    out.standings = makeStandingsChange(da, changer, change, &out.error);
    // A refusal of the store's own is told as the store tells it.
    if (out.standings == StandingsChangeOutcome::Failed && !out.outcome.stored())
        out.error.clear();
    return out;
}
