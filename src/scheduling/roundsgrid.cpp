/*
 * Builds the rounds window's rows from the meet and judges the operator's edits of them. A filling
 * reads the events, catalogue, rule bands and stored rounds, gives each event either the proposed
 * scheme or its stored numbers, and then caches which rounds are grouped, finished or hold
 * results. The edit checks answer from that cache without asking the database, so it is read again
 * after a change to the meet's rounds. An edit is first checked, then applied to the row; taking
 * away a first round goes its own way, since that rewrites the stored rounds at once.
 */
#include "scheduling/roundsgrid.h"

#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "core/preparedrows.h"
#include "core/settingsrows.h"
#include "scheduling/clocktime.h"

#include <QStringList>
#include <algorithm>

namespace {

// These texts are compared with what the meet stores, so they have to match it character for
// character.
const QString kCombinedKind = QStringLiteral("全能");
const QString kFieldKind = QStringLiteral("田赛");
const QString kTrackKind = QStringLiteral("径赛");
const QString kFinishedState = QStringLiteral("CJ");
// A single event's rounds are numbered two apart, level times two: 0, 2, 4 and 6 for the final. A
// combined event's total is 9, and its sub-events' rounds lie above that.
constexpr int kFinalRoundID = 6;
constexpr int kCombinedTotalRoundID = 9;
// The heat size of an event whose catalogue gives none, as the default scheme counts it.
constexpr int kRoundsDefaultHeatSize = 100;

SysRowKey roundsSettingKey(const QString &name)
{
    return SysRowKey::of(name, name);
}

// Packs a round into one number for the sets: group 3, event 105, round 6 gives 3010506. It stays
// unique while eventID is below 10000 and roundID below 100. Widening to qint64 comes before the
// multiplication, so a large group number does not overflow int.
qint64 roundKeyOf(int gID, int eventID, int roundID)
{
    return qint64(gID) * 1000000 + qint64(eventID) * 100 + roundID;
}

// The cell's number from a typed or kept text; anything else counts as empty.
int roundsCellNumber(const QString &text)
{
    // " 12 " gives 12; an empty text, "abc", "-3" or a number too large for int gives 0.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value > 0 ? value : 0;
}

// Keeps the order of first appearance: A, B, A becomes "A、B". Two stored rounds can come out under
// one level name, which would otherwise be repeated in the message.
QString joinedOnce(const QStringList &names)
{
    QStringList once;
    for (const QString &name : names)
        if (!once.contains(name))
            once << name;
    return once.join(QStringLiteral("、"));
}

EditVerdict roundsRefusal(const QString &text)
{
    return {EditVerdict::Kind::Refuse, text, MsgTitleNote, MsgInformation};
}

// The refusal to remove a first round that holds results: it would become the final.
QString firstRoundKeptText(const RoundsRow &row, const QString &first, const QString &final)
{
    return row.group.trimmed() + row.sex + row.eventText + QStringLiteral(" 之 ") + first + QStringLiteral(" 已有成绩！") + MsgBr2
           + QStringLiteral("不能取消 ") + first + QStringLiteral("：它的成绩不能改作 ") + final + QStringLiteral(" 的成绩。");
}

EditVerdict roundsQuestion(const QString &text)
{
    // The third of the three buttons is Cancel; as the default it keeps a hasty Enter from giving
    // up a finished grouping.
    return {EditVerdict::Kind::Confirm, text, MsgTitleNote, MsgYesNoCancel | MsgQuestion | MsgDefaultButton3};
}

} // namespace

// ---- rows ------------------------------------------------------------------------------

void RoundsRow::setCell(int col, int value)
{
    // A column outside the scheme is ignored and a negative number becomes 0, so the other methods
    // can take 0 as the one sign of an empty cell.
    if (isSchemeColumn(col))
        cells[size_t(col - ColFirstHeats)] = std::max(value, 0);
}

bool RoundsRow::empty() const
{
    return std::all_of(cells.begin(), cells.end(), [](int v) { return v == 0; });
}

QString RoundsRow::cellText(int col) const
{
    // Zero shows as a blank. Snapshots are made of these texts, and roundsCellNumber() turns the
    // blank back into 0.
    const int value = cell(col);
    return value > 0 ? QString::number(value) : QString();
}

// ---- settings -------------------------------------------------------------------------

RoundSchemeOptions RoundsSettings::schemeOptions() const
{
    // One stored choice becomes two flags that cannot both be set; option 0 sets neither.
    return {firstRoundByPlace, finalOption == 1, finalOption == 2};
}

// Each setting falls back to 0 or off when its text is not one of the known values, so a damaged
// row cannot bring in an option the window does not have.
RoundsSettings loadRoundsSettings(DataAccess &da)
{
    SettingsRows rows(da);
    RoundsSettings s;
    s.firstRoundByPlace = rows.readOrCreate(roundsSettingKey(QStringLiteral("SC1Rmc")), QStringLiteral("0")).trimmed()
                          == QLatin1String("1");
    const QString final = rows.readOrCreate(roundsSettingKey(QStringLiteral("SCF1")), QStringLiteral("0")).trimmed();
    s.finalOption = final == QLatin1String("1") ? 1 : final == QLatin1String("2") ? 2 : 0;
    // Two choices share one row: "1,0" sets fieldFirstName to 1 and fieldSingleName to 0. A
    // missing part reads as an empty text and so as 0.
    const QStringList names =
        rows.readOrCreate(roundsSettingKey(QStringLiteral("TSRName")), QStringLiteral("0,0")).split(QLatin1Char(','));
    s.fieldFirstName = names.value(0).trimmed() == QLatin1String("1") ? 1 : 0;
    s.fieldSingleName = names.value(1).trimmed() == QLatin1String("1") ? 1 : 0;
    return s;
}

bool storeFirstRoundByPlace(DataAccess &da, bool on)
{
    return SettingsRows(da).write(roundsSettingKey(QStringLiteral("SC1Rmc")), on ? QStringLiteral("1") : QStringLiteral("0"));
}

bool storeFinalOption(DataAccess &da, int option)
{
    // Numbers other than 1 and 2 are stored as 0, the same reduction loadRoundsSettings() makes on
    // reading.
    return SettingsRows(da).write(roundsSettingKey(QStringLiteral("SCF1")), QString::number(option == 1 || option == 2 ? option : 0));
}

// ---- filling --------------------------------------------------------------------------

// A chosen event as the filling reads it.
struct RoundsGrid::Event {
    QString gName;
    QString sex;
    QString TF;
    QString event;
    int gID = 0;
    int eventID = 0;
    int evID = 0;
    // 1 marks a team event, whose entries are counted by team placeholders (negative athID) and
    // not by athletes.
    int mltperson = 0;
    QString fdc;
    QString epScore;
    int csRS = -1; // -1: never stored
    int entries = 0;
};

// One sub-event of a combined event. evID is the combined event's number, subevID the sub-event's
// own; label is the round name that tells the sub-events apart in the row's text.
struct RoundsSubEvent {
    int evID = 0;
    int subevID = 0;
    QString event;
    QString label;
    int NpG = 0;
};

RoundsGrid::RoundsGrid(DataAccess &da) : m_da(da) {}

// Takes over the error of the last database call and drops the rows built so far, so a failed
// filling shows nothing rather than half a meet. Returning false lets callers end with it
// directly.
bool RoundsGrid::fail()
{
    m_error = m_da.lastError();
    m_rows.clear();
    return false;
}

// Collects what a filling needs into the three lists and m_stored. On false the cause is in
// m_da.lastError(), where fail() looks for it.
bool RoundsGrid::readMeet(QList<Event> &events, QHash<int, CatalogueRounds> &catalogue, QList<RoundRuleBand> &bands)
{
    // The chosen events with their group's and own rules, their stored count and the count of
    // their entries: the placeholders of team entries for a team event, athletes otherwise.
    // Men, women, mixed: the order of the event ids' sex digits. Read forward once, each field
    // straight into its event: the window reads every event of the meet at each fill.
    QSqlError why;
    // The LEFT JOIN with its IFNULLs keeps chosen events that nobody has entered, with a count of
    // 0. The order of this query becomes the order of the rows.
    const bool read = forEachRow(m_da, QStringLiteral(
        "SELECT G.gName, X.sex, X.TF, X.event, E.gID, E.eventID, X.evID, IFNULL(X.mltperson, 0), IFNULL(G.FDC, ''),"
        " IFNULL(E.epScore, ''), E.csRS,"
        " CASE WHEN IFNULL(X.mltperson, 0) = 1 THEN IFNULL(C.teams, 0) ELSE IFNULL(C.athletes, 0) END"
        " FROM ((tb_Event AS E INNER JOIN tb_Group AS G ON G.gID = E.gID)"
        " INNER JOIN vw_XM AS X ON X.gID = E.gID AND X.eventID = E.eventID)"
        " LEFT JOIN (SELECT gID, eventID, SUM(CASE WHEN athID < 0 THEN 1 ELSE 0 END) AS teams,"
        " SUM(CASE WHEN athID > 0 THEN 1 ELSE 0 END) AS athletes FROM tb_Sign GROUP BY gID, eventID) AS C"
        " ON C.gID = E.gID AND C.eventID = E.eventID"
        " WHERE E.sel = 1 AND E.gID > 0"
        " ORDER BY E.gID, CASE X.sex WHEN '男子' THEN 1 WHEN '女子' THEN 2 ELSE 3 END, E.eventID"), {},
        [&events](const SqlRowView &row) {
            Event e;
            e.gName = row.text(0);
            e.sex = row.text(1);
            e.TF = row.text(2);
            e.event = row.text(3);
            e.gID = row.toInt(4);
            e.eventID = row.toInt(5);
            e.evID = row.toInt(6);
            e.mltperson = row.toInt(7);
            e.fdc = row.text(8);
            e.epScore = row.text(9);
            // Null is kept apart from a stored 0: an event without entries that was never stored
            // counts as changed (-1 against 0), one stored with 0 does not.
            e.csRS = row.value(10).isNull() ? -1 : row.toInt(10);
            e.entries = row.toInt(11);
            events << e;
        }, &why);
    // forEachRow() hands its error back through why; it is noted in m_da so that fail() finds it
    // like the errors of the other reads.
    if (!read) {
        m_da.noteReadFailure(why);
        return false;
    }

    auto rs = m_da.OpenRs(QStringLiteral("SELECT evID, IFNULL(rdGID, 0), IFNULL(rounds, ''), IFNULL(NpG, 0), IFNULL(TF, '')"
                                         " FROM tb_evID ORDER BY evID"));
    if (!rs)
        return false;
    // The query's columns are not in the struct's order: NpG is the fourth column but the first
    // field.
    for (; !rs->Eof(); rs->MoveNext())
        catalogue.insert(rs->value(0).toInt(),
                         CatalogueRounds{rs->value(3).toInt(), rs->value(1).toInt(), rs->text(2), rs->text(4)});

    const auto rules = loadRoundRuleBands(m_da);
    if (!rules)
        return false;
    bands = *rules;

    // The limit leaves out the combined events' totals and sub-event rounds; their rows are filled
    // from the scheme alone.
    rs = m_da.OpenRs(QStringLiteral("SELECT gID, eventID, roundID, IFNULL(gN, 0), IFNULL(MC, 0), IFNULL(CJ, 0)"
                                    " FROM tb_ER WHERE roundID < 7 ORDER BY gID, eventID, roundID"));
    if (!rs)
        return false;
    m_stored.clear();
    // The key has the form of RoundsRow::key(), under which fill() looks it up. Each array holds
    // roundID, heats, by-place and by-performance numbers, in that order.
    for (; !rs->Eof(); rs->MoveNext())
        m_stored[rs->value(0).toInt() * 10000 + rs->value(1).toInt()]
            << std::array<int, 4>{rs->value(2).toInt(), rs->value(3).toInt(), rs->value(4).toInt(), rs->value(5).toInt()};
    return true;
}

// Rebuilds the rows. With automatic set, single events that are held and in the catalogue get the
// proposed scheme; without it only those whose entry count changed do, and the others show their
// stored numbers. When a read fails the rows end up empty and m_error says why.
bool RoundsGrid::fill(const RoundSchemeOptions &options, bool automatic)
{
    m_rows.clear();
    m_error = QSqlError();
    m_finalOptionsMatter = false;
    QList<Event> events;
    QHash<int, CatalogueRounds> catalogue;
    QList<RoundRuleBand> bands;
    if (!readMeet(events, catalogue, bands))
        return fail();

    // C.pos sets the order of the sub-events, which their heat sizes, heats and rows all follow. A
    // sub-event without a catalogue row is dropped by the inner join.
    auto rs = m_da.OpenRs(QStringLiteral(
        "SELECT C.evID, C.subevID, IFNULL(V.event, ''), IFNULL(C.roundname, ''), IFNULL(V.NpG, 0)"
        " FROM tb_comsubevent AS C INNER JOIN tb_evID AS V ON V.evID = C.subevID ORDER BY C.evID, C.pos"));
    if (!rs)
        return fail();
    QHash<int, QList<RoundsSubEvent>> subEvents;
    for (; !rs->Eof(); rs->MoveNext())
        subEvents[rs->value(0).toInt()] << RoundsSubEvent{rs->value(0).toInt(), rs->value(1).toInt(), rs->text(2),
                                                          rs->text(3), rs->value(4).toInt()};
    rs.reset();

    int counter = 0;
    for (const Event &event : events) {
        const bool combined = event.TF == kCombinedKind;
        RoundSchemeInput input;
        input.entries = event.entries;
        input.rule = roundSchemeRule(event.epScore, event.fdc);
        // A combined event without a catalogue row gets a bare one, so that the scheme can still
        // work out its scoring places; a single event is passed on without any.
        if (catalogue.contains(event.evID))
            input.catalogue = catalogue.value(event.evID);
        else if (combined)
            input.catalogue = CatalogueRounds{0, 0, QString(), kCombinedKind};
        // The kind from the event view overrides the catalogue's, so that the scheme and the rows
        // below agree on what is a combined event.
        if (combined && input.catalogue)
            input.catalogue->TF = kCombinedKind;
        input.bands = bands;
        input.options = options;
        // Sub-events are filed under the last three digits of evID: 2105 finds the list kept for
        // 105.
        const QList<RoundsSubEvent> subs = combined ? subEvents.value(event.evID % 1000) : QList<RoundsSubEvent>();
        for (const RoundsSubEvent &sub : subs)
            input.subEventNpG << sub.NpG;
        const RoundScheme scheme = DefaultRoundScheme(input);

        if (combined) {
            RoundsRow row;
            row.kind = RoundsRowKind::Combined;
            row.gID = event.gID;
            row.eventID = event.eventID;
            row.code = kCombinedTotalRoundID;
            row.group = event.gName.isEmpty() ? QStringLiteral(" ") : event.gName;
            row.sex = event.sex.left(1);
            row.kindText = event.event;
            row.eventText = event.event;
            row.entries = event.entries;
            row.cancelled = !scheme.held;
            // True when the entries differ from the count last stored, and also when none was
            // stored, as csRS is then -1.
            row.countChanged = event.csRS != event.entries;
            // Counts events, not rows: a combined event's total and its sub-event rows share one
            // index.
            row.eventIndex = counter;
            // The rule's places show at every filling; a number typed here lasts until the next.
            if (scheme.held)
                row.setCell(ColFinalScoring, scheme.scoringPlaces());
            m_rows << row;
            for (int i = 0; i < subs.size(); ++i) {
                // Starts as a copy of the total row for the group, sex, kind, entry count and
                // cancelled flag; what differs is replaced below.
                RoundsRow sub = row;
                sub.kind = RoundsRowKind::SubEvent;
                // A sub-event's round is found in the meet by this eventID and by code as its
                // roundID. Sub-event 3 of combined event 1151 gets eventID 1003 and code 51;
                // checkEdit() compares both.
                sub.eventID = 1000 + subs[i].subevID;
                sub.code = event.eventID % 100;
                sub.eventText = subs[i].event + QLatin1Char('(') + subs[i].label + QLatin1Char(')');
                sub.label = subs[i].label;
                sub.countChanged = false;
                // Without this the sub-event would inherit the scoring places of the total row.
                sub.cells = {};
                // The heats stand in the order of the heat sizes given above, so i means the same
                // sub-event in both; value() gives 0, an empty cell, if there are fewer.
                if (scheme.held)
                    sub.setCell(ColFirstHeats, scheme.subEventHeats.value(i));
                m_rows << sub;
            }
        } else {
            RoundsRow row;
            row.kind = RoundsRowKind::Event;
            row.gID = event.gID;
            row.eventID = event.eventID;
            row.code = 0;
            row.group = event.gName.isEmpty() ? QStringLiteral(" ") : event.gName;
            row.sex = event.sex.left(1);
            row.kindText = event.TF.left(1);
            row.eventText = event.event;
            row.entries = event.entries;
            row.mltperson = event.mltperson;
            row.field = event.TF == kFieldKind;
            row.cancelled = !scheme.held;
            row.countChanged = event.csRS != event.entries;
            row.eventIndex = counter;
            // Numbers stored for another entry count may no longer fit, so a changed count brings
            // the proposal even when automatic is off: stored for 20, now 23 entries. If such an
            // event is not held or has no catalogue row, neither branch applies and its cells stay
            // empty.
            if (scheme.held && catalogue.contains(event.evID) && (automatic || row.countChanged)) {
                // A scheme may carry scoring places and yet no heats; the row then stays empty
                // instead of showing places for a final that does not exist.
                if (scheme.hasRounds())
                    for (int level = 0; level < RoundLevelCount; ++level) {
                        const RoundLevel &l = scheme.levels[size_t(level)];
                        row.setCell(roundsColumn(level, FieldHeats), l.heats);
                        row.setCell(roundsColumn(level, FieldByPlace), l.byPlace);
                        row.setCell(roundsColumn(level, FieldByPerformance), l.byPerformance);
                    }
            } else if (!row.countChanged && row.entries > 0) {
                for (const auto &stored : m_stored.value(row.key())) {
                    const int roundID = stored[0];
                    // An odd roundID would be halved onto another round's level: 3 / 2 is 1, and
                    // its numbers would overwrite those of the second round.
                    if (roundID % 2 != 0 || roundID < 0 || roundID > kFinalRoundID)
                        continue;
                    const int level = roundID / 2;
                    row.setCell(roundsColumn(level, FieldHeats), stored[1]);
                    row.setCell(roundsColumn(level, FieldByPlace), stored[2]);
                    row.setCell(roundsColumn(level, FieldByPerformance), stored[3]);
                }
                // The last snapshot goes over the stored numbers, so what the operator had typed
                // survives a refill. As fill() clears the rows, takeSnapshot() has to run before
                // it; the snapshot stays in force until the next one is taken.
                for (const RoundRowSnapshot &kept : m_snapshot) {
                    if (kept.key != row.key() || kept.code != 0)
                        continue;
                    const QStringList texts = kept.texts.split(QLatin1Char('|'));
                    // Every cell is set, blanks included: a cell the operator emptied stays empty
                    // even where the meet has a number.
                    for (int col = ColFirstHeats; col <= ColFinalScoring; ++col)
                        row.setCell(col, roundsCellNumber(texts.value(col - ColFirstHeats)));
                    break;
                }
            }
            m_rows << row;
            // The final's two options matter where the heats hold fewer than score.
            const auto cat = catalogue.constFind(event.evID);
            // With 8 per heat and n1 at 10 the flag is set, as one heat cannot fill the scoring
            // places. NpG 0 counts as 100 and so sets it only for n1 above 100. Events that go
            // straight to a final are left out.
            if (event.TF == kTrackKind && cat != catalogue.constEnd()) {
                const QString rounds = cat->rounds.trimmed();
                const int perHeat = cat->NpG < 1 ? kRoundsDefaultHeatSize : cat->NpG;
                if (rounds != QStringLiteral("决赛") && rounds != QLatin1String("-1") && perHeat < input.rule.n1)
                    m_finalOptionsMatter = true;
            }
        }
        ++counter;
    }
    // Without the state of the rounds no edit could be checked, so a failure here empties the rows
    // as well.
    if (!readRoundStates())
        return fail();
    return true;
}

bool RoundsGrid::anyCancelled() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const RoundsRow &r) { return r.cancelled; });
}

// Keeps each row's cells as one text in column order, blanks for zeros: 4 heats, 1 by place and 4
// by performance begin "4|1|4|". The code is kept beside the key because two combined events of a
// group may share a sub-event, and with it the key.
void RoundsGrid::takeSnapshot()
{
    m_snapshot.clear();
    for (const RoundsRow &row : m_rows) {
        QStringList texts;
        for (int col = ColFirstHeats; col <= ColFinalScoring; ++col)
            texts << row.cellText(col);
        m_snapshot << RoundRowSnapshot{row.key(), row.code, texts.join(QLatin1Char('|'))};
    }
}

// Reads the picture of the meet's rounds that the edit checks rely on: the list of rounds, those
// with finished heats and those with results. Each part is replaced only once its own query has
// succeeded. Refilling the list invalidates the pointers roundsFrom() gave out.
bool RoundsGrid::readRoundStates()
{
    // The last column sorts rounds into three kinds: 3 for combined totals, 1 where the last two
    // digits of eventID are below 50, 2 for the rest. Event 1103 gives 1, event 1160 gives 2.
    auto rs = m_da.OpenRs(QStringLiteral(
        "SELECT gID, eventID, roundID, IFNULL(isFZ, ''), IFNULL(gN, 0), IFNULL(roundName, ''), IFNULL(gcID, 0),"
        " IFNULL(timeID, 0), IFNULL(bsTime, ''),"
        " CASE WHEN roundID = 9 THEN 3 WHEN eventID % 100 < 50 THEN 1 ELSE 2 END AS ecID"
        " FROM tb_ER ORDER BY gID, eventID, roundID"));
    if (!rs) {
        m_error = m_da.lastError();
        return false;
    }
    m_roundList.clear();
    for (; !rs->Eof(); rs->MoveNext())
        m_roundList << ListedRound{rs->value(0).toInt(), rs->value(1).toInt(), rs->value(2).toInt(), rs->text(3),
                                   rs->value(4).toInt(), rs->text(5),          rs->value(6).toInt(), rs->value(7).toInt(),
                                   rs->text(8),          rs->value(9).toInt()};
    // Heats whose results are finished, and rounds with a result or a status in a row: an
    // all-zero result is none.
    const auto readKeys = [this](const QString &sql, const SqlBinds &binds, QSet<qint64> &keys) {
        auto keysRs = m_da.OpenRs(sql, {}, {}, binds);
        if (!keysRs)
            return false;
        keys.clear();
        for (; !keysRs->Eof(); keysRs->MoveNext())
            keys.insert(roundKeyOf(keysRs->value(0).toInt(), keysRs->value(1).toInt(), keysRs->value(2).toInt()));
        return true;
    };
    // "0.00" has no digit from 1 to 9 and does not count, "10.85" does; a remark that is not blank
    // is enough without any result. removeFirstRound() repeats both conditions in its own query,
    // so they have to change together.
    if (!readKeys(QStringLiteral("SELECT DISTINCT gID, eventID, roundID FROM tb_SG WHERE state = :state"),
                  {{QStringLiteral("state"), kFinishedState}}, m_finishedRounds)
        || !readKeys(QStringLiteral("SELECT DISTINCT gID, eventID, roundID FROM tb_Result"
                                    " WHERE IFNULL(result, '') GLOB '*[1-9]*' OR TRIM(IFNULL(remark, '')) <> ''"),
                     {}, m_roundsWithResults)) {
        m_error = m_da.lastError();
        return false;
    }
    return true;
}

// ---- editing ----------------------------------------------------------------------------

bool RoundsGrid::editable(int rowIndex, int col) const
{
    if (rowIndex < 0 || rowIndex >= rowCount() || !isSchemeColumn(col))
        return false;
    const RoundsRow &row = m_rows[rowIndex];
    // An event without entries has nothing to divide into heats, so its whole row is closed.
    if (row.entries == 0)
        return false;
    switch (row.kind) {
    case RoundsRowKind::Combined: return col == ColFinalScoring;
    case RoundsRowKind::SubEvent: return col == ColFirstHeats;
    case RoundsRowKind::Event: break;
    }
    const int level = levelOfColumn(col);
    const bool heatsCell = fieldOfColumn(col) == FieldHeats;
    if (row.field) {
        // A field event has a qualification and a final, nothing between.
        if (col == ColFirstHeats || col == ColFinalHeats)
            return true;
        // The qualifier and scoring cells open once their level has heats. The same rule holds for
        // track events below.
        return (level == FirstRound || level == FinalRound) && row.heats(level) > 0;
    }
    // The second round and semi-final build on a first round, so their heats stay closed until it
    // has some; the first round and the final can be typed at any time.
    if (heatsCell)
        return level == FirstRound || level == FinalRound || row.heats(FirstRound) > 0;
    return row.heats(level) > 0;
}

QString RoundsGrid::levelHeader(int level)
{
    static const QString headers[RoundLevelCount] = {QStringLiteral("预(及格)"), QStringLiteral("次赛"),
                                                     QStringLiteral("复赛"), QStringLiteral("决赛")};
    // An index outside the levels takes the nearest header instead of reading past the array.
    return headers[std::clamp(level, 0, RoundLevelCount - 1)];
}

QString RoundsGrid::levelName(int roundID, bool track, bool fieldFirstPreliminary)
{
    // Halving turns a roundID into its level: 4 is the semi-final. The clamp sends larger numbers
    // to the final, as 9 / 2 is 4, one past the last level. fieldFirstPreliminary changes the name
    // only for a field event's first round.
    switch (std::clamp(roundID / 2, 0, RoundLevelCount - 1)) {
    case FirstRound: return track || fieldFirstPreliminary ? QStringLiteral("预赛") : QStringLiteral("及格赛");
    case SecondRound: return QStringLiteral("次赛");
    case SemiFinal: return QStringLiteral("复赛");
    default: return QStringLiteral("决赛");
    }
}

// Looks for a scheme that does not hold together when the operator leaves a row, and returns the
// first problem with the column to go back to. It changes nothing, and rows of combined events and
// their sub-events pass unchecked.
std::optional<RowWarning> RoundsGrid::leaveRow(int rowIndex, bool firstByPlaceShown) const
{
    if (rowIndex < 0 || rowIndex >= rowCount() || m_rows[rowIndex].kind != RoundsRowKind::Event)
        return std::nullopt;
    const RoundsRow &row = m_rows[rowIndex];
    // The final is left out of this loop: it has scoring places, and nobody qualifies from it.
    for (int level = FirstRound; level <= SemiFinal; ++level) {
        if (row.heats(level) > 0 && row.cell(roundsColumn(level, FieldByPlace)) == 0
            && row.cell(roundsColumn(level, FieldByPerformance)) == 0) {
            // With the first round's by-place column hidden, the cursor has to go to the
            // by-performance cell instead.
            const bool byPlaceShown = level != FirstRound || firstByPlaceShown;
            return RowWarning{QStringLiteral("设置了项目的") + levelHeader(level)
                                  + QStringLiteral("，但是没设置该赛次的录取方式！") + MsgBr2 + QStringLiteral("请重新设置！"),
                              roundsColumn(level, byPlaceShown ? FieldByPlace : FieldByPerformance)};
        }
    }
    // The last level that has heats. Empty levels are skipped, so heats of 6, 0, 3 and 4 compare 3
    // with 6, which passes, then 4 with 3, which warns at the final.
    int before = -1;
    for (int level = FirstRound; level < RoundLevelCount; ++level) {
        if (row.heats(level) <= 0)
            continue;
        if (before >= 0 && row.heats(level) > row.heats(before))
            return RowWarning{levelHeader(level) + QStringLiteral(" 的小组数大于 ") + levelHeader(before)
                                  + QStringLiteral(" 的小组！") + MsgBr2 + QStringLiteral("这种情况一般是不允许的；请修改小组数！"),
                              roundsColumn(level, FieldHeats)};
        before = level;
    }
    return std::nullopt;
}

// Tells the operator why a cell does not open: a beep where the row has no use for the column, or
// a box that names the missing number and the column to type it in. A default verdict raises
// nothing.
EnterVerdict RoundsGrid::enterKey(int rowIndex, int col) const
{
    if (rowIndex < 0 || rowIndex >= rowCount() || !isSchemeColumn(col))
        return {};
    const RoundsRow &row = m_rows[rowIndex];
    if (row.kind == RoundsRowKind::Combined)
        return col == ColFinalScoring ? EnterVerdict{} : EnterVerdict{EnterVerdict::Kind::Beep, {}, -1};
    if (row.kind == RoundsRowKind::SubEvent)
        return col == ColFirstHeats ? EnterVerdict{} : EnterVerdict{EnterVerdict::Kind::Beep, {}, -1};
    const int level = levelOfColumn(col);
    if (row.field && level != FirstRound && level != FinalRound)
        return {};
    const EnterVerdict firstRoundFirst{EnterVerdict::Kind::Box, QStringLiteral("请先设置 预赛 的小组数！"), ColFirstHeats};
    const bool middle = level == SecondRound || level == SemiFinal;
    if (fieldOfColumn(col) == FieldHeats)
        return middle && row.heats(FirstRound) == 0 ? firstRoundFirst : EnterVerdict{};
    if (row.heats(level) > 0)
        return {};
    // Asked before the level's own heats: without a first round that cell is closed too, and
    // pointing there would lead nowhere.
    if (middle && row.heats(FirstRound) == 0)
        return firstRoundFirst;
    return {EnterVerdict::Kind::Box, QStringLiteral("请先录入该赛次的小组数！"), roundsColumn(level, FieldHeats)};
}

// The event's stored rounds from roundID on, with or without that round itself. The upper limit
// keeps out combined totals and sub-event rounds. The pointers lead into m_roundList and hold
// until readRoundStates() runs again.
QList<const ListedRound *> RoundsGrid::roundsFrom(const RoundsRow &row, int roundID, bool including) const
{
    QList<const ListedRound *> rounds;
    for (const ListedRound &r : m_roundList)
        if (r.gID == row.gID && r.eventID == row.eventID && r.roundID <= kFinalRoundID
            && (including ? r.roundID >= roundID : r.roundID > roundID))
            rounds << &r;
    return rounds;
}

bool RoundsGrid::roundFinished(int gID, int eventID, int roundID) const
{
    return m_finishedRounds.contains(roundKeyOf(gID, eventID, roundID));
}

bool RoundsGrid::finished(const ListedRound &round) const
{
    return roundFinished(round.gID, round.eventID, round.roundID);
}

// Asked apart from finished(), since results or a remark can be there before any heat of the round
// is marked finished.
bool RoundsGrid::holdsResults(const ListedRound &round) const
{
    return m_roundsWithResults.contains(roundKeyOf(round.gID, round.eventID, round.roundID));
}

// Decides whether a typed number may go into a cell, and changes nothing itself. The strictest
// answer comes first: finished rounds refuse, results refuse where heats would be redone, a
// grouping asks the operator, and the rest passes. The accepted value is applied by afterEdit(), a
// first round's removal by removeFirstRound().
EditVerdict RoundsGrid::checkEdit(int rowIndex, int col, int value, bool fieldFirstPreliminary) const
{
    if (rowIndex < 0 || rowIndex >= rowCount() || !isSchemeColumn(col))
        return {};
    const RoundsRow &row = m_rows[rowIndex];
    // Compares the value as setCell() would store it, so 0 or -1 typed into an empty cell is no
    // change and raises no question.
    if (std::max(value, 0) == row.cell(col))
        return {};

    if (row.kind != RoundsRowKind::Event) {
        // A combined event's rounds are its sub-events' rounds (roundID above 9); a sub-event
        // row stands for its own round only.
        bool anyFinished = false, anyGrouped = false, anyResults = false;
        for (const ListedRound &r : m_roundList) {
            if (r.gID != row.gID || r.eventID != row.eventID || r.roundID <= kCombinedTotalRoundID)
                continue;
            if (row.kind == RoundsRowKind::SubEvent && r.roundID != row.code)
                continue;
            anyFinished = anyFinished || finished(r);
            anyGrouped = anyGrouped || r.isFZ == QLatin1String("Y");
            anyResults = anyResults || holdsResults(r);
        }
        if (anyFinished)
            return roundsRefusal(QStringLiteral("已有小组录入完成绩！") + MsgBr2 + QStringLiteral("不能修改小组数！"));
        // A sub-event round's heats are its start list: one with results is not grouped again.
        if (anyResults && row.kind == RoundsRowKind::SubEvent)
            return roundsRefusal(row.eventText + QStringLiteral(" 已有成绩！") + MsgBr2 + QStringLiteral("不能修改小组数！"));
        if (anyGrouped)
            return roundsQuestion(QStringLiteral("已完成分组编排！若修改小组数，分组信息将丢失。") + MsgBr2
                                  + QStringLiteral("确定要修改小组数吗？"));
        return {};
    }

    const bool track = !row.field;
    const int level = levelOfColumn(col);
    const int levelRoundID = 2 * level;
    const QString name = levelName(levelRoundID, track, fieldFirstPreliminary);
    const bool heatsCell = fieldOfColumn(col) == FieldHeats;

    // Only a first round with no middle round behind it can turn into the final. If the second
    // round or semi-final has heats, the edit goes on to the general checks below.
    if (col == ColFirstHeats && value <= 0 && row.heats(SecondRound) == 0 && row.heats(SemiFinal) == 0) {
        // Removing the first round makes it the final and deletes the final's round with
        // its heats and start list: never a final that holds results.
        const qint64 finalKey = roundKeyOf(row.gID, row.eventID, kFinalRoundID);
        if (m_finishedRounds.contains(finalKey) || m_roundsWithResults.contains(finalKey))
            return roundsRefusal(levelName(kFinalRoundID, track, fieldFirstPreliminary)
                                 + QStringLiteral(" 已有小组录入完成绩！") + MsgBr2 + QStringLiteral("不能修改 ") + name
                                 + QStringLiteral(" 的小组数！"));
        // The first round would become the final: a round with results never turns into another.
        const qint64 firstKey = roundKeyOf(row.gID, row.eventID, 0);
        if (m_finishedRounds.contains(firstKey) || m_roundsWithResults.contains(firstKey))
            return roundsRefusal(firstRoundKeptText(row, name, levelName(kFinalRoundID, track, fieldFirstPreliminary)));
        // A verdict kind of its own, because a yes has to lead to removeFirstRound() and not just
        // to an emptied cell.
        return {EditVerdict::Kind::RemoveFirstRound,
                QStringLiteral("确定要取消：") + row.group + row.sex + row.eventText + QStringLiteral(" 之 ") + name
                    + QStringLiteral(" 吗？"),
                QStringLiteral("取消 ") + name + QStringLiteral("？"), MsgYesNo | MsgQuestion};
    }

    // New heats touch the round itself and those after it; new qualifier numbers touch only those
    // after. For the second round, a heats edit takes in roundIDs 2, 4 and 6, a by-place edit 4
    // and 6.
    const QList<const ListedRound *> affected = roundsFrom(row, levelRoundID, heatsCell);
    QStringList finishedNames, resultNames, groupedNames;
    for (const ListedRound *r : affected) {
        // A finished round is not also named among those with results, but its grouping is noted
        // either way.
        if (finished(*r))
            finishedNames << levelName(r->roundID, track, fieldFirstPreliminary);
        else if (holdsResults(*r))
            resultNames << levelName(r->roundID, track, fieldFirstPreliminary);
        if (r->isFZ == QLatin1String("Y"))
            groupedNames << r->roundName;
    }
    // Finished heats further on rule out both kinds of edit: their start lists came from the
    // numbers about to change.
    if (!finishedNames.isEmpty())
        return roundsRefusal(joinedOnce(finishedNames) + QStringLiteral(" 已有小组录入完成绩！") + MsgBr2
                             + QStringLiteral("不能修改 ") + name
                             + (heatsCell ? QStringLiteral(" 的小组数！") : QStringLiteral(" 的录取方法！")));
    // A heat count changed here regroups, merges, renames or deletes these rounds at closing:
    // a round with results is left as it is.
    if (heatsCell && !resultNames.isEmpty())
        return roundsRefusal(joinedOnce(resultNames) + QStringLiteral(" 已有成绩！") + MsgBr2 + QStringLiteral("不能修改 ")
                             + name + QStringLiteral(" 的小组数！"));
    if (!groupedNames.isEmpty()) {
        const QString names = groupedNames.join(QStringLiteral("、"));
        // The two questions announce different losses: new heats discard the grouping of the
        // rounds named, while new qualifier numbers call for admitting from this round again.
        if (heatsCell)
            return roundsQuestion(names + QStringLiteral(" 已完成分组编排！") + MsgBr2 + QStringLiteral("若修改 ") + name
                                  + QStringLiteral(" 的小组数，") + names + QStringLiteral(" 的分组信息将丢失！") + MsgBr2
                                  + QStringLiteral("确定要修改 ") + name + QStringLiteral(" 的小组数吗？"));
        return roundsQuestion(names + QStringLiteral(" 已完成分组编排！") + MsgBr2 + QStringLiteral("若修改 ") + name
                              + QStringLiteral(" 的录取参数，将必须对 ") + name + QStringLiteral(" 重新录取分组！") + MsgBr2
                              + QStringLiteral("确定要修改 ") + name + QStringLiteral(" 的录取参赛吗？"));
    }
    return {};
}

// Puts an accepted value into the row. It does not repeat the checks, so checkEdit() has to come
// first.
AfterEditEffect RoundsGrid::afterEdit(int rowIndex, int col, int value)
{
    AfterEditEffect effect;
    if (rowIndex < 0 || rowIndex >= rowCount() || !isSchemeColumn(col))
        return effect;
    RoundsRow &row = m_rows[rowIndex];
    row.setCell(col, value);
    if (row.kind != RoundsRowKind::Event || fieldOfColumn(col) != FieldHeats || row.cell(col) > 0)
        return effect;
    const int level = levelOfColumn(col);
    // Qualifiers mean nothing without heats, and editable() closes these cells once the heats are
    // gone, so the operator could no longer clear them.
    row.setCell(roundsColumn(level, FieldByPlace), 0);
    row.setCell(roundsColumn(level, FieldByPerformance), 0);
    if (col == ColFirstHeats)
        effect.jumpCol = ColFinalHeats;
    return effect;
}

// ---- removing a first round ---------------------------------------------------------------

FirstRoundRemoval RoundsGrid::removeFirstRound(int rowIndex, bool fieldFirstPreliminary)
{
    // Checks the meet again, deletes the final, renumbers the first round as the final and closes
    // the gap the old final leaves in the programme. The row is changed only after the batch has
    // been finished, so the earlier exits leave both row and cells as they were.
    FirstRoundRemoval out;
    if (rowIndex < 0 || rowIndex >= rowCount() || m_rows[rowIndex].kind != RoundsRowKind::Event)
        return out;
    RoundsRow &row = m_rows[rowIndex];
    const bool track = !row.field;
    const QString name = levelName(0, track, fieldFirstPreliminary);
    // Fills the message and hands back the result with removed as it stands, so the exits before
    // the batch is finished report that nothing was removed.
    const auto failed = [&](const QString &what) {
        out.message = msgLines({QStringLiteral("取消 ") + name + QStringLiteral(" 未能完成！"), what});
        out.title = QStringLiteral("错误");
        out.style = MsgCritical;
        return out;
    };
    const SqlBinds event{{QStringLiteral("g"), row.gID}, {QStringLiteral("e"), row.eventID}};

    // Read again from the meet rather than trusted from the filling: the final that goes must
    // hold nothing finished.
    const auto busyIn = [&](int roundID) {
        // Adds finished heats to rows with a result or remark; any sum above 0 means the round may
        // not be touched.
        return queryNumber(
            m_da, QStringLiteral("SELECT (SELECT COUNT(*) FROM tb_SG WHERE gID = :g AND eventID = :e AND roundID = :r"
                                 " AND state = 'CJ') + (SELECT COUNT(*) FROM tb_Result WHERE gID = :g AND eventID = :e"
                                 " AND roundID = :r AND (IFNULL(result, '') GLOB '*[1-9]*' OR TRIM(IFNULL(remark, '')) <> ''))"),
            {{QStringLiteral("g"), row.gID}, {QStringLiteral("e"), row.eventID}, {QStringLiteral("r"), roundID}});
    };
    const auto finalBusy = busyIn(kFinalRoundID);
    // A failed first query skips the second, so an empty firstBusy stands for either failure and
    // lastError() still belongs to the one that failed. It also means both values are there once
    // this test is passed.
    const auto firstBusy = finalBusy ? busyIn(0) : std::nullopt;
    if (!firstBusy)
        return failed(m_da.lastError().text());
    if (*finalBusy > 0 || *firstBusy > 0) {
        out.message = *finalBusy > 0 ? levelName(kFinalRoundID, track, fieldFirstPreliminary) + QStringLiteral(" 已有小组录入完成绩！")
                                           + MsgBr2 + QStringLiteral("不能修改 ") + name + QStringLiteral(" 的小组数！")
                                     : firstRoundKeptText(row, name, levelName(kFinalRoundID, track, fieldFirstPreliminary));
        out.title = MsgTitleNote;
        out.style = MsgInformation;
        return out;
    }

    auto rs = m_da.OpenRs(QStringLiteral("SELECT roundID, IFNULL(gcID, 0), IFNULL(timeID, 0), IFNULL(bsTime, '')"
                                         " FROM tb_ER WHERE gID = :g AND eventID = :e AND roundID IN (0, 6)"),
                          {}, {}, event);
    if (!rs)
        return failed(m_da.lastError().text());
    // The final's unit, place and start are noted now because its row is deleted before the
    // programme is closed up.
    bool hasFirst = false, hasFinal = false;
    int finalUnit = 0, finalPlace = 0;
    QString finalStart;
    for (; !rs->Eof(); rs->MoveNext()) {
        if (rs->value(0).toInt() == 0) {
            hasFirst = true;
        } else {
            hasFinal = true;
            finalUnit = rs->value(1).toInt();
            finalPlace = rs->value(2).toInt();
            finalStart = rs->text(3);
        }
    }
    rs.reset();
    // A first round typed in the window only is not in the meet: nothing to change there.
    if (!hasFirst) {
        // removed is set but finalTookHeats is not, which tells the caller that the meet stayed as
        // it was; the row's cells are not touched here.
        out.removed = true;
        return out;
    }

    SqlBatch batch(m_da);
    // The final has to go first: the next statement gives the first round the same group, event
    // and roundID 6.
    if (hasFinal)
        m_da.ExecSql(QStringLiteral("DELETE FROM tb_ER WHERE gID = :g AND eventID = :e AND roundID = 6"), {}, {}, event);
    // The round's heats, start list and leg orders follow its key.
    m_da.ExecSql(QStringLiteral("UPDATE tb_ER SET roundID = 6, roundName = :name WHERE gID = :g AND eventID = :e"
                                " AND roundID = 0"),
                 {}, {},
                 {{QStringLiteral("g"), row.gID}, {QStringLiteral("e"), row.eventID}, {QStringLiteral("name"), QStringLiteral("决赛")}});

    // The renamed round keeps its own unit and place, so the free slot is the deleted final's. A
    // final without a unit leaves no gap to close.
    if (hasFinal && finalUnit >= 1 && m_da.RunSqlNu == 0) {
        // The rounds of the same kind after the final in its unit move up one place; track
        // rounds also start earlier by the time the final took, up to the round after it.
        const int kind = row.eventID % 100 < 50 ? 1 : 2;
        // Ordered by place, so the first row is the round straight after the final, from which the
        // gap is measured. The LEFT JOINs keep rounds whose group or catalogue row is missing;
        // they have to move up as well.
        auto later = m_da.OpenRs(
            QStringLiteral("SELECT R.gID, R.eventID, R.roundID, IFNULL(R.timeID, 0), IFNULL(R.bsTime, ''),"
                           " IFNULL(G.gName, ''), IFNULL(V.sex, ''), IFNULL(V.event, ''), IFNULL(R.roundName, '')"
                           " FROM ((tb_ER AS R LEFT JOIN tb_Group AS G ON G.gID = R.gID)"
                           " LEFT JOIN tb_JBevent AS J ON J.eventID = R.eventID) LEFT JOIN tb_evID AS V ON V.evID = J.evID"
                           " WHERE R.gcID = :unit AND R.roundID <> 9 AND R.timeID > :place"
                           " AND (CASE WHEN R.eventID % 100 < 50 THEN 1 ELSE 2 END) = :kind"
                           " ORDER BY R.timeID, R.gID, R.eventID, R.roundID"),
            {}, {},
            {{QStringLiteral("unit"), finalUnit}, {QStringLiteral("place"), finalPlace}, {QStringLiteral("kind"), kind}});
        if (!later) {
            batch.rollback();
            return failed(m_da.lastError().text());
        }
        struct Moved {
            QVariant gID, eventID, roundID;
            int timeID;
            QString bsTime;
            QString caption;
        };
        // Collected in full before the updates, which change the very places the query selects and
        // sorts by.
        QList<Moved> moved;
        for (; !later->Eof(); later->MoveNext())
            moved << Moved{later->value(0), later->value(1), later->value(2), later->value(3).toInt(), later->text(4),
                           later->text(5) + QLatin1Char(' ') + later->text(6) + later->text(7) + QLatin1Char(' ')
                               + later->text(8)};
        later.reset();
        // The minutes from the final's start to the next round's: 10:00 and 10:15 give 15, and the
        // later rounds then start 15 minutes earlier. It stays empty for kind 2 or when either
        // time cannot be read; then only the places move.
        std::optional<int> gap;
        if (kind == 1 && !moved.isEmpty()) {
            const auto from = clockMinutes(finalStart), to = clockMinutes(moved.first().bsTime);
            if (from && to)
                gap = *to - *from;
        }
        for (Moved &m : moved) {
            // A round without a readable start keeps its text and just moves up a place.
            if (gap && !m.bsTime.trimmed().isEmpty() && clockMinutes(m.bsTime)) {
                const std::optional<QString> start = movedClock(m.bsTime, -*gap);
                // One start pushed out of the day undoes the whole removal, the deleted final
                // included, since a half-shifted programme would be worse than none.
                if (!start) {
                    batch.rollback();
                    out.message = m.caption.trimmed() + QStringLiteral(" 的比赛时间调整后将超出当天（00:00～23:59）！") + MsgBr2
                                  + QStringLiteral("不能取消 ") + name + QStringLiteral("。");
                    out.title = MsgTitleNote;
                    out.style = MsgInformation;
                    return out;
                }
                m.bsTime = *start;
            }
            // Going up in order, each round takes the place just left: after a final at 3, places
            // 4 and 5 become 3 and 4.
            m_da.ExecSql(QStringLiteral("UPDATE tb_ER SET timeID = :place, bsTime = :start"
                                        " WHERE gID = :g AND eventID = :e AND roundID = :r"),
                         {}, {},
                         {{QStringLiteral("place"), m.timeID - 1},
                          {QStringLiteral("start"), m.bsTime},
                          {QStringLiteral("g"), m.gID},
                          {QStringLiteral("e"), m.eventID},
                          {QStringLiteral("r"), m.roundID}});
        }
    }
    // The statements above are not checked one by one; a failure among them shows here, before the
    // row is touched.
    if (!batch.finish())
        return failed(batch.error().text());

    // The count is taken from the row, so this method has to run before afterEdit() empties the
    // first round's cell.
    const int firstHeats = row.heats(FirstRound);
    row.setCell(ColFinalHeats, firstHeats);
    out.removed = true;
    out.finalTookHeats = true;
    if (!readRoundStates()) {
        // The meet changed as asked; only the checks' picture of it is stale.
        out.message = msgLines({QStringLiteral("赛次读取失败！"), m_error.text()});
        out.title = QStringLiteral("错误");
        out.style = MsgCritical;
    }
    return out;
}
