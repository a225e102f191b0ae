/*
 * Builds a small two-group meet in a fixture database and plays a competition day through
 * ResultEntry, the program's own entry logic, leaving heats finished, ranked, half typed and sent
 * back. build() fills the tables first and then runs the day, since the day's steps only work on
 * rounds and start lists already stored. The day's steps go through open(), which finds the right
 * list for a heat, chooses its round and loads it. unfinishable() then tries to finish the views
 * still open, inside a batch that is rolled back, and remembers in m_finishable a digest of the
 * event families that passed, so unchanged ones are skipped next time.
 */
#include "walkmeet.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "results/advancement.h"
#include "results/roundstandings.h"
#include "results/resultentry.h"
#include "scheduling/groupingstore.h"
#include "scheduling/heatgrid.h"
#include "scheduling/seeding.h"
#include "setup/subevents.h"

#include <QCryptographicHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// The day's typing: a result for each athlete, in heat order.
using WalkTyping = QList<std::pair<qint64, QString>>;

// Types into the heat the entry has loaded, so open() must come first. It stops at the first
// refused or cancelled edit; results typed before that one stay.
bool walkTyped(ResultEntry &entry, const WalkTyping &results, QString *error)
{
    for (const auto &[athID, result] : results) {
        const ResultEntry::EditOutcome out = entry.editResult(athID, result);
        if (!out.ok || out.cancelled)
            return failWith(error, QStringLiteral("typing %1 for %2: %3").arg(result).arg(athID).arg(out.error));
    }
    return true;
}

// Ranks whatever round and heat the entry has loaded. A cancelled ranking counts as a failure,
// because the steps after it rely on fresh places and marks.
bool walkRanked(ResultEntry &entry, QString *error)
{
    const ResultEntry::EditOutcome out = entry.rank();
    return (out.ok && !out.cancelled) || failWith(error, QStringLiteral("ranking: ") + out.error);
}

// Finishes the loaded heat. For a qualifying round the next round has to be drawn before this,
// which is why runDay() calls walkDrawn() ahead of it there.
bool walkFinished(ResultEntry &entry, QString *error)
{
    const ResultEntry::FinishOutcome done = entry.finishHeat({});
    return done.ok() || failWith(error, QStringLiteral("finishing: ") + done.error);
}

// The round shown hands its qualifiers over and its next round is drawn from them, as the heat
// window's wizard saves it.
bool walkDrawn(DataAccess &da, ResultEntry &entry, const RoundKey &next, QString *error)
{
    // The hand-over is taken from the round the entry has loaded, so that round must be ranked and
    // still open in the entry when this runs.
    const std::optional<HandOver> handOver = entry.handOver();
    if (!handOver)
        return failWith(error, QStringLiteral("no hand-over"));
    HeatGrid grid;
    // One heat is asked for: the finals of this meet are all stored with a single heat, so the
    // qualifiers are seeded into that one.
    int heats = 1;
    if (!SnakeSeedHeats(grid, parseNextRoundAths(handOver->NextRoundAths), heats, QStringLiteral("决赛"), 0))
        return failWith(error, QStringLiteral("seeding"));
    GroupingSaveOptions options;
    options.nextRound = true;
    // FZMode carries the whole round key as a number in text; only its roundID part is wanted
    // here, since group and event are those of the next round.
    options.previousRoundID = RoundKey::fromGerID(handOver->FZMode.toLongLong()).roundID;
    options.teamHandOver = handOver->NextRoundTeam;
    // The lambda holds da by reference, which is sound because options dies with this function
    // while da belongs to the caller.
    options.keeper = [&da](const StandingsChange &change, QString *why) { return changeStandings(da, change, why); };
    return SaveGrouping(da, next, grid, options, error);
}

} // namespace

WalkMeet::WalkMeet(bool byTables) : m_byTables(byTables)
{
    // Sub-event names are looked up through this meet's data access from here on, so it has to be
    // in place before any round is captioned or listed.
    OpenSubEventNames(&meet.da(), true);
}

WalkMeet::~WalkMeet()
{
    // A destructor's body runs before the members are destroyed, so the name lookup lets go of the
    // data access while it still exists.
    OpenSubEventNames(nullptr, false);
}

// The steps short-circuit: the day is not run on tables that failed to build. A meet that did not
// open returns false with error left as it was.
bool WalkMeet::build(QString *error)
{
    return meet.isOpen() && buildTables(error) && runDay(error);
}

// The order follows the references: groups and teams, then catalogue events, group events, rounds
// with their heats, and last athletes with their start rows. The counts at the end are taken from
// the finished rows.
bool WalkMeet::buildTables(QString *error)
{
    FixtureMeet &m = meet;
    QString failed;
    // A statement with bound values; the first failure is kept.
    const auto run = [&](const QString &sql, const QVariantList &binds) {
        // A statement that fails to prepare is neither bound nor executed. The exec stands before
        // the isEmpty() test, so later statements still run after a failure; only the first
        // failure's text is kept, as the later ones are often its consequences.
        QSqlQuery q(m.db());
        bool ok = q.prepare(sql);
        for (int i = 0; ok && i < binds.size(); ++i)
            q.bindValue(i, binds[i]);
        if ((!ok || !q.exec()) && failed.isEmpty())
            failed = sql + QStringLiteral(": ") + q.lastError().text();
    };
    m.addGroup(Men, QStringLiteral("甲组"));
    m.addGroup(Women, QStringLiteral("乙组"));
    // The old sessions and the two kinds of setting are deleted before the new ones go in, so no
    // second row competes with them. Sessions 1 (morning) and 2 (afternoon) are the gcID values
    // the round table below refers to.
    m.exec({QStringLiteral("UPDATE tb_Group SET FDC = '8、1、3、9', pScore = '9、7、6、5、4、3、2、1'"),
            QStringLiteral("DELETE FROM tb_GC"),
            QStringLiteral("INSERT INTO tb_GC (gcID, GameCell, gday, gCell, rQ) VALUES"
                           " (1, '5月1日星期五上午', '2026-05-01', '上午', ''), (2, '5月1日星期五下午', '2026-05-01', '下午', '')"),
            QStringLiteral("DELETE FROM tb_sys WHERE Type IN ('QNF', '号码')"),
            QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('QNF', 'QNF', '2,0'), ('号码', '1|0|0', '')")});
    // The order in these lists decides who belongs to which team, because athletes() deals
    // athletes out by position in them.
    const QList<int> men{m.addTeam(Men, 1, QStringLiteral("一中")), m.addTeam(Men, 2, QStringLiteral("二中")),
                         m.addTeam(Men, 3, QStringLiteral("三中"))};
    const QList<int> women{m.addTeam(Women, 1, QStringLiteral("一中")), m.addTeam(Women, 2, QStringLiteral("二中"))};

    // Events inside a combined event have catalogue numbers of their own: 101 and 105 are both the
    // men's 100米, but 105 exists only as part of 413. That keeps their rounds and results apart
    // from the open event.
    m.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
    m.addCatalogueEvent(103, QStringLiteral("男子"), QStringLiteral("400米"));
    m.addCatalogueEvent(115, QStringLiteral("男子"), QStringLiteral("4×100米"));
    m.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
    m.addCatalogueEvent(153, QStringLiteral("男子"), QStringLiteral("跳高"), QStringLiteral("田赛"));
    m.addCatalogueEvent(413, QStringLiteral("男子"), QStringLiteral("四项全能"), QStringLiteral("全能"));
    m.addCatalogueEvent(105, QStringLiteral("男子"), QStringLiteral("100米"));
    m.addCatalogueEvent(156, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
    m.addCatalogueEvent(201, QStringLiteral("女子"), QStringLiteral("100米"));
    m.addCatalogueEvent(260, QStringLiteral("女子"), QStringLiteral("铅球"), QStringLiteral("田赛"));
    m.addCatalogueEvent(513, QStringLiteral("女子"), QStringLiteral("四项全能"), QStringLiteral("全能"));
    m.addCatalogueEvent(205, QStringLiteral("女子"), QStringLiteral("100米"));
    m.addCatalogueEvent(262, QStringLiteral("女子"), QStringLiteral("铅球"), QStringLiteral("田赛"));
    m.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1, RpT = 4 WHERE evID = 115"),
            QStringLiteral("UPDATE tb_evID SET NpG = 8 WHERE evID IN (105, 156, 205, 262)")});
    // The combined events' sub-events, each with a custom table of its own (the points reached by
    // a result's digits), fine enough that the day's results score apart and the men's totals
    // hold no tie.
    m.addSubEvent(413, 105, 1);
    // The last argument is the position in the combined event. It becomes the "1" or "2" of the
    // round name set below, which must agree with the names "1/2" and "2/2" in the round table.
    m.addSubEvent(413, 156, 2);
    m.addSubEvent(513, 205, 1);
    m.addSubEvent(513, 262, 2);
    // The '/2' is fixed, so it holds only while a combined event has two sub-events. With a result
    // worth the row it reaches, the men total 501: 850 + 850 = 1700, 503: 750 + 900 = 1650, 502:
    // 800 + 750 = 1550, 504: 700 + 720 = 1420, 505: 600 + 800 = 1400. The 720 matters: at 700,
    // athlete 504 would tie with 505.
    m.exec({QStringLiteral("UPDATE tb_comsubevent SET DfXs = 1, zdBZ = 1, roundname = pos || '/2', ERname ="
                           " (SELECT X.event FROM tb_evID AS X WHERE X.evID = tb_comsubevent.evID) || '_'"
                           " || (SELECT X.event FROM tb_evID AS X WHERE X.evID = tb_comsubevent.subevID)"),
            QStringLiteral("INSERT INTO tb_comCF (evID, sCJ, lCJ, cDF) VALUES"
                           " (105, '10.80', 1080, 900), (105, '11.00', 1100, 850), (105, '11.10', 1110, 800),"
                           " (105, '11.20', 1120, 750), (105, '11.30', 1130, 700), (105, '12.00', 1200, 600),"
                           " (156, '07.00', 700, 900), (156, '06.90', 690, 850), (156, '06.80', 680, 800),"
                           " (156, '06.70', 670, 750), (156, '06.60', 660, 720), (156, '06.00', 600, 600),"
                           " (205, '12.50', 1250, 900), (205, '13.00', 1300, 800), (205, '13.50', 1350, 700),"
                           " (205, '14.00', 1400, 600), (205, '15.00', 1500, 500),"
                           " (262, '14.00', 1400, 900), (262, '12.00', 1200, 800), (262, '10.00', 1000, 700),"
                           " (262, '08.00', 800, 600), (262, '06.00', 600, 500)")});
    // Scored by the tables: each sub-event names its own event's table.
    if (m_byTables)
        m.exec({QStringLiteral("UPDATE tb_comsubevent SET SSevID = subevID"),
                QStringLiteral("UPDATE tb_sys SET vval = '0,0' WHERE Type = 'QNF'")});

    for (const int e : {M100, M400, MRelay, MLong, MHigh, MCombined})
        m.addGroupEvent(Men, e);
    for (const int e : {MSub100, MSubLong})
        m.addGroupEvent(Men, e, false);
    for (const int e : {W100, WShot, WCombined})
        m.addGroupEvent(Women, e);
    for (const int e : {WSub100, WSubShot})
        m.addGroupEvent(Women, e, false);
    // The day's jumps fall on both sides of this value and exactly on it: 201 jumps 07.10, 204
    // jumps 07.00 and 202 jumps 06.90.
    m.exec({QStringLiteral("UPDATE tb_Event SET RQ = '07.00' WHERE eventID = %1").arg(MLong)});

    // The rounds: gN, unit, name, MC, CJ, timeID, start.
    struct RoundRow {
        // The rows below are initialised by position, so a field added or moved here must be added
        // or moved in every row.
        int gID, eventID, roundID, gN, gcID;
        const char *name;
        int MC, CJ, timeID;
        const char *start;
    };
    // Round 0 is a qualifying round, 6 a final, 9 a combined total and SubRound a sub-event. The
    // totals have gcID 0 because they belong to no session; openIn() therefore takes their unit
    // from a constant and not from this column.
    const RoundRow rounds[] = {
        {Men, M100, 0, 2, 1, "预赛", 1, 2, 1, "09:00"},   {Men, M100, 6, 1, 2, "决赛", 0, 8, 1, "15:00"},
        {Men, M400, 0, 1, 1, "预赛", 2, 1, 2, "09:30"},   {Men, M400, 6, 1, 2, "决赛", 0, 8, 2, "15:30"},
        {Men, MLong, 0, 1, 1, "预赛", 0, 4, 3, "09:00"},  {Men, MLong, 6, 1, 2, "决赛", 0, 4, 3, "15:00"},
        {Men, MHigh, 6, 1, 1, "决赛", 0, 8, 4, "10:00"},  {Men, MRelay, 6, 1, 2, "决赛", 0, 8, 4, "16:00"},
        {Men, MCombined, 9, 1, 0, "9", 0, 4, 0, ""},      {Men, MSub100, SubRound, 1, 1, "1/2", 0, 0, 5, "10:30"},
        {Men, MSubLong, SubRound, 1, 1, "2/2", 0, 0, 6, "11:00"},
        {Women, W100, 6, 1, 1, "决赛", 0, 8, 7, "11:30"}, {Women, WShot, 6, 1, 1, "决赛", 0, 8, 8, "09:00"},
        {Women, WCombined, 9, 1, 0, "9", 0, 2, 0, ""},    {Women, WSub100, SubRound, 1, 1, "1/2", 0, 0, 9, "10:00"},
        {Women, WSubShot, SubRound, 1, 2, "2/2", 0, 0, 5, "14:00"},
    };
    for (const RoundRow &r : rounds) {
        // The round has to exist before the UPDATE, which finds it by group, event and round and
        // fills in what addRound() does not take.
        m.addRound(r.gID, r.eventID, r.roundID, r.gN, r.gcID, QStringLiteral("Y"));
        run(QStringLiteral("UPDATE tb_ER SET roundName = ?, MC = ?, CJ = ?, timeID = ?, bsTime = ?"
                             " WHERE gID = ? AND eventID = ? AND roundID = ?"),
              {QString::fromUtf8(r.name), r.MC, r.CJ, r.timeID, QString::fromUtf8(r.start), r.gID, r.eventID, r.roundID});
        // Heats count from 1. A round with several heats also gets heat 100, the round as a whole:
        // the men's 100 m qualifying round ends up with 1, 2 and 100, a final with 1 alone.
        for (int h = 1; h <= r.gN; ++h)
            m.addHeat(r.gID, r.eventID, r.roundID, h);
        if (r.gN > 1)
            m.addHeat(r.gID, r.eventID, r.roundID, 100);
    }
    // Finals drawn from their qualifying rounds get their rows then; the others have them now.
    const auto row = [&run](int gID, int eventID, int roundID, int sgID, int LO, qint64 athID) {
        // An unranked row starts with a large number built from heat and lane: heat 2, lane 3
        // gives 402003. The numbers are distinct within a round and run in heat and lane order as
        // long as a lane number stays below 1000.
        run(QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID, result, pos, mpos, pp)"
                             " VALUES (?, ?, ?, ?, ?, ?, '', ?, ?, ?)"),
              {gID, eventID, roundID, sgID, LO, athID, 400000 + sgID * 1000 + LO, 400000 + sgID * 1000 + LO,
               400000 + sgID * 1000 + LO});
    };
    // Athletes get consecutive numbers and are dealt to the teams in turn: with three teams, 101,
    // 102 and 103 go to the first, second and third, and 104 to the first again. At most eight fit
    // in one call, since letters holds eight characters.
    const auto athletes = [&](qint64 first, int count, const QList<int> &teams, const QString &stem, const QString &sex,
                              int gID, int eventID) {
        const QString letters = QStringLiteral("甲乙丙丁戊己庚辛");
        for (int i = 0; i < count; ++i) {
            m.addAthlete(first + i, teams[i % teams.size()], stem + letters.at(i), sex);
            m.addEntry(first + i, gID, eventID);
        }
    };
    // A start list of athletes first … first + count - 1, perHeat a heat, in lane order.
    const auto startList = [&](int gID, int eventID, int roundID, qint64 first, int count, int perHeat) {
        // Integer division gives the heat and the remainder the lane. With four a heat, athlete
        // 105 has i = 4, so 4 / 4 + 1 = heat 2 and 4 % 4 + 1 = lane 1. The heats reached this way
        // must exist in the round table.
        for (int i = 0; i < count; ++i)
            row(gID, eventID, roundID, i / perHeat + 1, i % perHeat + 1, first + i);
    };
    const QString man = QStringLiteral("男"), woman = QStringLiteral("女");
    athletes(101, 8, men, QStringLiteral("百米"), man, Men, M100);
    startList(Men, M100, 0, 101, 8, 4);
    athletes(301, 6, men, QStringLiteral("四百"), man, Men, M400);
    startList(Men, M400, 0, 301, 6, 6);
    athletes(201, 6, men, QStringLiteral("跳远"), man, Men, MLong);
    startList(Men, MLong, 0, 201, 6, 6);
    athletes(401, 4, men, QStringLiteral("跳高"), man, Men, MHigh);
    startList(Men, MHigh, 6, 401, 4, 4);
    // The relay teams: each unit's placeholder athlete, team letter A.
    for (int i = 0; i < 3; ++i) {
        // The ids run -1, -2, -3, clear of the athletes' positive numbers. The team letter must be
        // the same here and in the entry below.
        run(QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (?, ?, '', ?, 'A')"),
              {qint64(-1 - i), men[i], man});
        run(QStringLiteral("INSERT INTO tb_Sign (athID, gID, eventID, eTeam) VALUES (?, ?, ?, 'A')"),
              {qint64(-1 - i), Men, MRelay});
        row(Men, MRelay, 6, 1, i + 3, -1 - i);
    }
    m.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('TMaID', 'TMaID', '-4')")});
    // The combined athletes are entered for the combined event only; their start rows lie in the
    // sub-event rounds and, further down, in the total.
    athletes(501, 5, men, QStringLiteral("全能"), man, Men, MCombined);
    startList(Men, MSub100, SubRound, 501, 5, 5);
    startList(Men, MSubLong, SubRound, 501, 5, 5);
    athletes(601, 5, women, QStringLiteral("女百"), woman, Women, W100);
    startList(Women, W100, 6, 601, 5, 5);
    athletes(701, 4, women, QStringLiteral("铅球"), woman, Women, WShot);
    startList(Women, WShot, 6, 701, 4, 4);
    athletes(801, 4, women, QStringLiteral("女全"), woman, Women, WCombined);
    startList(Women, WSub100, SubRound, 801, 4, 4);
    startList(Women, WSubShot, SubRound, 801, 4, 4);
    // The totals hold their athletes as the grouping of the sub-events gave them.
    startList(Men, MCombined, 9, 501, 5, 5);
    startList(Women, WCombined, 9, 801, 4, 4);
    // Both counts are read from the entries and start rows, so this has to come after the last of
    // them. A final not drawn yet counts 0 athletes here.
    m.exec({QStringLiteral("UPDATE tb_Event SET csRS = (SELECT COUNT(*) FROM tb_Sign AS S WHERE S.gID = tb_Event.gID"
                           " AND S.eventID = tb_Event.eventID)"),
            QStringLiteral("UPDATE tb_ER SET athN = (SELECT COUNT(*) FROM tb_Result AS R WHERE R.gID = tb_ER.gID"
                           " AND R.eventID = tb_ER.eventID AND R.roundID = tb_ER.roundID)")});
    // Covers the statements sent through run; the fixture's own exec and add calls do not report
    // into failed.
    return failed.isEmpty() || failWith(error, failed);
}

// Plays the day in order with one entry object, each step acting on the heat opened last. The
// chains of || are the timetable: the first step that fails ends the day, with its message in
// error. Moving a step changes what the later ones find, as finals exist only once they are drawn.
bool WalkMeet::runDay(QString *error)
{
    ResultEntry entry(da(), meet.folder());
    if (!entry.loadSettings(error))
        return false;
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    // The four typed in the 100 m final must be the four drawn into it: the heat winners 101
    // (10.50) and 105 (10.60), then the next two by time, 106 (10.70) and 102 (10.80). Changing a
    // heat result can mean changing that list too.
    const RoundKey m100{Men, M100, 0}, m100Final{Men, M100, 6}, m400{Men, M400, 0}, m400Final{Men, M400, 6};
    // The 100 m: both heats, the round as a whole (ranked as it opens) and its final.
    if (!open(entry, m100, 1, error)
        || !walkTyped(entry, {{101, s("10.50")}, {102, s("10.80")}, {103, s("11.00")}, {104, s("11.40")}}, error)
        || !walkFinished(entry, error) || !open(entry, m100, 2, error)
        || !walkTyped(entry, {{105, s("10.60")}, {106, s("10.70")}, {107, s("11.20")}, {108, s("11.30")}}, error)
        || !walkFinished(entry, error) || !open(entry, m100, 100, error) || !walkDrawn(da(), entry, m100Final, error)
        || !walkFinished(entry, error) || !open(entry, m100Final, 1, error)
        || !walkTyped(entry, {{101, s("10.40")}, {105, s("10.55")}, {106, s("10.65")}, {102, s("10.75")}}, error)
        || !walkRanked(entry, error) || !walkFinished(entry, error))
        return false;
    // The 400 m: the heat, the final drawn, two results typed in it.
    if (!open(entry, m400, 1, error)
        || !walkTyped(entry,
                      {{301, s("50.10")}, {302, s("50.50")}, {303, s("51.00")}, {304, s("52.00")}, {305, s("53.00")},
                       {306, s("53.50")}},
                      error)
        || !walkRanked(entry, error) || !walkDrawn(da(), entry, m400Final, error) || !walkFinished(entry, error)
        || !open(entry, m400Final, 1, error) || !walkTyped(entry, {{301, s("49.80")}, {303, s("50.40")}}, error))
        return false;
    // The long jump's qualifying round, ranked and open.
    if (!open(entry, {Men, MLong, 0}, 1, error)
        || !walkTyped(entry,
                      {{201, s("07.10")}, {202, s("06.90")}, {203, s("06.80")}, {204, s("07.00")}, {205, s("06.50")},
                       {206, s("06.20")}},
                      error)
        || !walkRanked(entry, error))
        return false;
    // The high jump as the terminals deliver it, finished from the review list.
    meet.exec({s("UPDATE tb_SG SET WH = '1.50|1.55|1.60', state = 'BJ' WHERE eventID = 1153"),
               s("UPDATE tb_Result SET result = '01.60', Aff = '3$O^O^XO' WHERE athID = 401"),
               s("UPDATE tb_Result SET result = '01.55', Aff = '3$O^XO^XXX' WHERE athID = 402"),
               s("UPDATE tb_Result SET result = '01.55', Aff = '3$XO^XXO^XXX' WHERE athID = 403"),
               s("UPDATE tb_Result SET result = '01.50', Aff = '3$O^XXX' WHERE athID = 404")});
    // The results and the state 'BJ' were written straight to the tables, so open() finds this
    // heat in the delivered list. Athletes 402 and 403 both cleared 01.55, so height alone does
    // not separate them.
    if (!open(entry, {Men, MHigh, 6}, 1, error) || !walkFinished(entry, error))
        return false;
    // The relay.
    if (!open(entry, {Men, MRelay, 6}, 1, error)
        || !walkTyped(entry, {{-1, s("42.10")}, {-2, s("41.80")}, {-3, s("42.50")}}, error) || !walkRanked(entry, error)
        || !walkFinished(entry, error))
        return false;
    // The men's 四项全能: its sub-events, then its total, ranked as it opens.
    if (!open(entry, {Men, MSub100, SubRound}, 1, error)
        || !walkTyped(entry,
                      {{501, s("11.00")}, {502, s("11.10")}, {503, s("11.20")}, {504, s("11.30")}, {505, s("11.40")}},
                      error)
        || !walkRanked(entry, error) || !walkFinished(entry, error) || !open(entry, {Men, MSubLong, SubRound}, 1, error)
        || !walkTyped(entry,
                      {{503, s("07.00")}, {501, s("06.90")}, {505, s("06.80")}, {502, s("06.70")}, {504, s("06.60")}},
                      error)
        || !walkRanked(entry, error) || !walkFinished(entry, error) || !open(entry, {Men, MCombined, 9}, 1, error)
        || !walkRanked(entry, error) || !walkFinished(entry, error))
        return false;
    // The women: the 100 m ranked and open, the shot put finished and sent back, the combined
    // event half run.
    if (!open(entry, {Women, W100, 6}, 1, error)
        || !walkTyped(entry, {{601, s("12.50")}, {602, s("12.80")}, {603, s("13.10")}, {604, s("12.90")}, {605, s("13.40")}},
                      error)
        || !walkRanked(entry, error) || !open(entry, {Women, WShot, 6}, 1, error)
        || !walkTyped(entry, {{701, s("12.10")}, {702, s("11.40")}, {703, s("10.90")}, {704, s("11.80")}}, error)
        || !walkRanked(entry, error) || !walkFinished(entry, error) || !openIn(entry, {Women, WShot, 6}, 1, ListFilter::Finished, error)
        || !entry.backToUnfinished(error))
        return false;
    // The combined event stops midway: 804 has no shot put result, the shot is neither ranked nor
    // finished, and the total is not opened. By the tables 801 (800 + 600) and 802 (700 + 700)
    // stand level at 1400, which the men's totals avoid.
    if (!open(entry, {Women, WSub100, SubRound}, 1, error)
        || !walkTyped(entry, {{801, s("12.90")}, {802, s("13.20")}, {803, s("13.60")}, {804, s("14.10")}}, error)
        || !walkRanked(entry, error) || !walkFinished(entry, error) || !open(entry, {Women, WSubShot, SubRound}, 1, error)
        || !walkTyped(entry, {{801, s("09.50")}, {802, s("11.20")}, {803, s("10.40")}}, error))
        return false;
    return true;
}

// 'CJ' means finished, and a null or empty state unfinished. Any other text, such as the 'BJ' set
// for the high jump, counts as delivered.
ListFilter WalkMeet::listOf(const RoundKey &round, int sgID)
{
    const QString state = meet.value(QStringLiteral("SELECT IFNULL(state, '') FROM tb_SG WHERE gID = %1 AND eventID = %2"
                                                    " AND roundID = %3 AND sgID = %4")
                                         .arg(round.gID).arg(round.eventID).arg(round.roundID).arg(sgID))
                              .toString();
    return state == QLatin1String("CJ") ? ListFilter::Finished : state.isEmpty() ? ListFilter::Unfinished : ListFilter::Delivered;
}

// The state is read afresh at each call, so a heat finished or sent back since it was last opened
// is looked for in the list it is in now.
bool WalkMeet::open(ResultEntry &entry, const RoundKey &round, int sgID, QString *error)
{
    return openIn(entry, round, sgID, listOf(round, sgID), error);
}

bool WalkMeet::openIn(ResultEntry &entry, const RoundKey &round, int sgID, ListFilter filter, QString *error)
{
    const RoundKind kind = roundKindOf(round.eventID);
    // A total's stored gcID is 0, which names no session, so the fixed unit for combined events is
    // used in its place.
    const int gcID = kind == RoundKind::Combined
                         ? CombinedUnitID
                         : meet.value(QStringLiteral("SELECT gcID FROM tb_ER WHERE gID = %1 AND eventID = %2 AND roundID = %3")
                                          .arg(round.gID).arg(round.eventID).arg(round.roundID))
                               .toInt();
    // Filter, unit and kind decide what listRounds() returns, so all three are set before it is
    // called, just as an operator would choose them in the window.
    entry.setFilter(filter);
    entry.chooseUnit(UnitItem{QString(), gcID});
    entry.chooseKind(kind);
    const std::optional<QList<RoundListItem>> items = entry.listRounds(error);
    if (!items)
        return false;
    // The round is chosen through its list entry, not directly by key. A round the program fails
    // to list is thus caught as an error, even when its rows are in the tables.
    for (const RoundListItem &i : *items) {
        if (i.gerID != round.gerID())
            continue;
        if (!entry.chooseRound(i, error))
            return false;
        // Loads the heat of the round just chosen; sgID 100 loads the round as a whole.
        const HeatLoad load = entry.loadHeat(sgID);
        if (!load.ok)
            return failWith(error, QStringLiteral("loading: ") + load.error);
        // The window ranks a combined total outside the finished list as it shows it.
        if (load.layout.rankNow) {
            const ResultEntry::EditOutcome ranked = entry.rank();
            if (!ranked.ok)
                return failWith(error, QStringLiteral("ranking: ") + ranked.error);
        }
        return true;
    }
    // Reached when the list was read but did not hold the round, usually because its state and the
    // filter disagree.
    return failWith(error, QStringLiteral("%1 is not in the %2 list").arg(round.gerID()).arg(listFilterCaption(filter)));
}

// Gives one line for each view that cannot be finished, and an empty list when all can. The views
// share one trial, so a total is tried with its sub-events already finished. A view that fails
// does not stop the ones after it.
QStringList WalkMeet::unfinishable()
{
    QStringList out;
    QStringList said;
    // Message boxes are answered here without an operator and their texts collected. The lambda
    // refers to the local said, so the former presenter must be back in place before this function
    // returns; an early return added below would have to see to that.
    MsgBoxPresenter previous = setMsgBoxPresenter([&said](const QString &prompt, long style, const QString &title) {
        said << prompt;
        // The low three bits of the style hold the button set; the mask drops the icon and other
        // flags above them.
        const long buttons = style & 7;
        // Yes/No questions get Yes, so that finishing goes on, except the one titled 并列提示 (ties),
        // which gets No. Every other box gets OK.
        const int answer = buttons == MsgYesNo || buttons == MsgYesNoCancel
                               ? (title == QStringLiteral("并列提示") ? MsgNo : MsgYes)
                               : (buttons == MsgOkCancel ? MsgOK : MsgOK);
        setMsgResult(answer);
        return answer;
    });
    // Sub-events before their totals, each event's rounds in order, heats before the whole round.
    QList<std::pair<RoundKey, int>> views;
    // The list is read in full before the trial, which changes the very states it selects by.
    // "S.roundID = 9" sorts as 0 or 1 and so puts totals last within a group, and heat 100 sorts
    // after the real heats by its number. Heats without start rows, such as a final not drawn, are
    // left out.
    for (const QString &row : meet.rows(QStringLiteral(
             "SELECT S.gID, S.eventID, S.roundID, S.sgID FROM tb_SG AS S WHERE IFNULL(S.state, '') <> 'CJ'"
             " AND EXISTS (SELECT 1 FROM tb_Result AS R WHERE R.gID = S.gID AND R.eventID = S.eventID AND R.roundID = S.roundID"
             " AND (S.sgID = 100 OR R.sgID = S.sgID))"
             " ORDER BY S.gID, S.roundID = 9, S.eventID, S.roundID, S.sgID"))) {
        const QStringList f = row.split(QLatin1Char('|'));
        views.append({RoundKey{f[0].toInt(), f[1].toInt(), f[2].toInt()}, f[3].toInt()});
    }
    // Taken before the trial touches anything, so the digests describe the stored meet, which is
    // also what remains after the rollback.
    const QHash<QString, QByteArray> digests = familyDigests();
    QSet<QString> failed;
    SqlBatch trial(da(), SqlBatch::OwnFailure{});
    for (const auto &[round, sgID] : views) {
        const QString family = familyOf(round);
        // A family whose rows and rules are as they were when it last passed is not tried again.
        // The test for an empty digest is needed because two missing entries would also compare
        // equal and wrongly skip the family.
        if (m_finishable.value(family) == digests.value(family) && !digests.value(family).isEmpty())
            continue;
        // A next round drawn again earlier in this trial may have fewer heats now.
        const QString where = QStringLiteral("gID = %1 AND eventID = %2 AND roundID = %3").arg(round.gID).arg(round.eventID).arg(round.roundID);
        // Heat 100 only makes sense while the round has more than one heat; a single heat needs at
        // least one start row. A view that no longer exists is passed over without a line.
        if (meet.value(sgID == 100 ? QStringLiteral("SELECT COUNT(*) FROM tb_ER WHERE %1 AND gN > 1").arg(where)
                                   : QStringLiteral("SELECT COUNT(*) FROM tb_Result WHERE %1 AND sgID = %2").arg(where).arg(sgID))
                .toInt() == 0)
            continue;
        const QString view = roundCaption(da(), round) + (sgID == 100 ? QStringLiteral(" 综合") : QStringLiteral(" 第%1组").arg(sgID));
        // Cleared for each view, so a failure line quotes only the messages that view raised.
        said.clear();
        QString error;
        // NeedsDraw means that the next round has just been drawn and the same view must be tried
        // again; it is not a failure in itself.
        enum class Try { Finished, NeedsDraw, Failed };
        // Opened in its list, ranked, finished.
        const auto attempt = [&](std::optional<RoundKey> *next) {
            // Each attempt starts with a new entry and reads the settings and rows again, so it
            // sees the draw made by the attempt before and carries over nothing else.
            ResultEntry entry(da(), meet.folder());
            if (!entry.loadSettings(&error) || !open(entry, round, sgID, &error))
                return Try::Failed;
            // A view without a sheet or without rows has nothing to rank and goes straight to
            // finishing.
            if (entry.sheet() && !entry.sheet()->rows().isEmpty()) {
                const ResultEntry::EditOutcome ranked = entry.rank();
                if (!ranked.ok) {
                    error = ranked.error;
                    return Try::Failed;
                }
            }
            // Marks where the messages of finishHeat() begin. The request to draw the next round
            // counts only if finishing raised it, not opening or ranking.
            const int before = int(said.size());
            const ResultEntry::FinishOutcome done = entry.finishHeat({});
            if (done.ok())
                return Try::Finished;
            error = done.error;
            // Only a refusal that asks for the next round, from a round that has one, can be cured
            // by a draw. Any other refusal is final for this view.
            if (!said.mid(before).contains(NeedGroupedNote) || !entry.layout().nextRound)
                return Try::Failed;
            // The next round drawn from the marks, as the heat window's wizard saves it.
            const std::optional<HandOver> handOver = entry.handOver();
            if (!handOver) {
                // Nobody the round could admit (every athlete left a test entrant or without a
                // result): no next round to draw, as the rules have it.
                bool admissible = false;
                // One ordinary entrant is enough to make the missing hand-over a failure. With
                // none, the view counts as finishable although finishHeat() refused it.
                for (const HeatRow &r : entry.sheet()->rows())
                    admissible = admissible || r.rowClass == ClassOrdinary;
                return admissible ? Try::Failed : Try::Finished;
            }
            const QList<Qualifier> qualifiers = parseNextRoundAths(handOver->NextRoundAths);
            QList<qint64> ids;
            for (const Qualifier &q : qualifiers)
                ids << q.athID;
            *next = entry.layout().nextRound;
            // There are three ways on: no value means the check itself failed and error says why,
            // a refusal text means the redraw is not allowed, and otherwise held goes into the
            // save that follows. The ids are those of the new qualifiers, to be compared with the
            // round as it stands.
            const std::optional<NextRoundRedraw> redraw = checkNextRoundRedraw(da(), **next, roundCaption(da(), **next), ids, &error);
            if (!redraw)
                return Try::Failed;
            if (!redraw->refusal.isEmpty()) {
                // The refusal is no message box, so it is added to said by hand to appear in the
                // failure line.
                said << redraw->refusal;
                return Try::Failed;
            }
            HeatGrid grid;
            int heats = 1;
            NextRoundSave save;
            // The save has to be started with what the check found before save() is called on it.
            save.start(redraw->held);
            GroupingSaveOptions options;
            options.nextRound = true;
            options.teamHandOver = handOver->NextRoundTeam;
            options.previousRoundID = round.roundID;
            options.keeper = [this](const StandingsChange &change, QString *why) { return changeStandings(da(), change, why); };
            if (!SnakeSeedHeats(grid, qualifiers, heats, QStringLiteral("决赛"), 0) || !save.save(da(), **next, grid, options, &error))
                return Try::Failed;
            // The draw alone finishes nothing: the view still has to be opened, ranked and
            // finished against the new next round.
            return Try::NeedsDraw;
        };
        // A draw that takes the last typed row out of the next round makes it a round that has
        // not run: the marks follow the ranking again, and the operator draws once more.
        std::optional<RoundKey> next;
        Try outcome = attempt(&next);
        // Up to three more attempts follow the first, four in all. A view still asking for a draw
        // after that is reported as one that cannot be finished, so the loop always ends.
        for (int draws = 1; outcome == Try::NeedsDraw && draws <= 3; ++draws)
            outcome = attempt(&next);
        const bool done = outcome == Try::Finished;
        if (!done) {
            failed.insert(family);
            // The cut to 600 characters applies to the joined messages only; the view's caption
            // and the error text stay whole.
            out << view + QStringLiteral(" 不能完成：") + (error.isEmpty() ? QString() : error + QStringLiteral(" / "))
                       + said.join(QStringLiteral(" / ")).left(600);
        }
    }
    // Undoes all the finishing and drawing of the trial. Without it the audit would alter the very
    // meet it examines.
    trial.rollback();
    // One failed view keeps its whole family out, so the family is tried again next time. Families
    // skipped above are stored again with the same digest.
    for (auto it = digests.cbegin(); it != digests.cend(); ++it)
        if (!failed.contains(it.key()))
            m_finishable.insert(it.key(), it.value());
    setMsgBoxPresenter(std::move(previous));
    return out;
}

// Names the set of rounds whose finishing can affect one another: an event's qualifying round and
// final, or a combined event's sub-events and total. For a total numbered ...413, 413 % 100 = 13,
// the same 13 its sub-event rounds carry, so both give "C13". The group number in front keeps 413
// and 513 apart.
QString WalkMeet::familyOf(const RoundKey &round) const
{
    // A sub-event round's roundID is its combined event's number, a total's eventID ends in it.
    if (round.roundID >= 9)
        return QStringLiteral("%1|C%2").arg(round.gID).arg(round.roundID == 9 ? round.eventID % 100 : round.roundID);
    return QStringLiteral("%1|%2").arg(round.gID).arg(round.eventID);
}

// One digest for each family over the rules and the rows that finishing reads. A column that
// finishing comes to depend on must be added to these texts, or a change in it would go unnoticed
// and the family be skipped. If the query for the rounds fails the result is empty, so nothing is
// skipped and nothing remembered.
QHash<QString, QByteArray> WalkMeet::familyDigests()
{
    QHash<QString, QByteArray> out;
    QSqlQuery q(meet.db());
    q.setForwardOnly(true);
    // The rules every family's finishing reads, in one text.
    QByteArray rules;
    // In SQL, joining text to NULL gives NULL, and group_concat leaves NULLs out. Without IFNULL a
    // row with one empty column would vanish from the text, and changes in its other columns with
    // it.
    if (q.exec(QStringLiteral(
            "SELECT (SELECT group_concat(Type || Name || IFNULL(vval, ''), '|') FROM tb_sys)"
            " || (SELECT group_concat(gID || IFNULL(FDC, '') || IFNULL(pScore, ''), '|') FROM tb_Group)"
            " || (SELECT group_concat(gID || eventID || IFNULL(jfBS, '') || IFNULL(epScore, '') || IFNULL(RQ, ''), '|') FROM tb_Event)"
            " || (SELECT group_concat(gID || eventID || roundID || IFNULL(gN, '') || IFNULL(MC, '') || IFNULL(CJ, ''), '|') FROM tb_ER)"
            " || (SELECT group_concat(evID || subevID || IFNULL(DfXs, '') || IFNULL(zdBZ, '') || IFNULL(SSevID, ''), '|') FROM tb_comsubevent)"
            " || (SELECT group_concat(evID || IFNULL(lCJ, '') || IFNULL(cDF, ''), '|') FROM tb_comCF)"
            " || (SELECT group_concat(evID || IFNULL(bm, '') || IFNULL(RF, ''), '|') FROM tb_evID)"))
        && q.next())
        rules = q.value(0).toString().toUtf8();
    // Each round's rows and heats, in one text a round.
    if (!q.exec(QStringLiteral(
            "SELECT E.gID, E.eventID, E.roundID,"
            " (SELECT group_concat(R.athID || ',' || IFNULL(R.sgID, '') || ',' || IFNULL(R.LO, '') || ',' || IFNULL(R.result, '')"
            " || ',' || IFNULL(R.remark, '') || ',' || IFNULL(R.pos, '') || ',' || IFNULL(R.mpos, '') || ',' || IFNULL(R.pp, '')"
            " || ',' || IFNULL(R.isQq, '') || ',' || IFNULL(R.score, '') || ',' || IFNULL(R.point, '') || ',' || IFNULL(R.isJL, '')"
            " || ',' || IFNULL(R.Aff, '') || ',' || IFNULL(A.name, '') || IFNULL(A.eTeam, ''), ';')"
            " FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID"
            " WHERE R.gID = E.gID AND R.eventID = E.eventID AND R.roundID = E.roundID),"
            " (SELECT group_concat(S.sgID || ',' || IFNULL(S.state, '') || ',' || IFNULL(S.WH, ''), ';') FROM tb_SG AS S"
            " WHERE S.gID = E.gID AND S.eventID = E.eventID AND S.roundID = E.roundID)"
            " FROM tb_ER AS E ORDER BY E.gID, E.eventID, E.roundID")))
        return out;
    QHash<QString, QByteArray> texts;
    while (q.next()) {
        const QString family = familyOf(RoundKey{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
        // The rounds of a family are strung together in the query's order, each as
        // roundID:rows/heats#. The separators keep a value that moves from one part to the next
        // from giving the same text.
        texts[family] += q.value(2).toString().toUtf8() + ':' + q.value(3).toString().toUtf8() + '/' + q.value(4).toString().toUtf8() + '#';
    }
    // The rules stand in front of every family's text, so changing one setting or scoring table
    // renews all digests and has every family tried again. The hash only serves to detect change.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        out.insert(it.key(), QCryptographicHash::hash(rules + it.value(), QCryptographicHash::Md5));
    return out;
}
