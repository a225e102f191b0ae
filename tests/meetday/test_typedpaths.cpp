// Every step that deletes or rewrites what the operators typed, run on a meet in progress through
// the logic its window calls: answered No (or refused) the meet file is unchanged; answered Yes
// exactly the rows the box named go, no heat that lost, changed or gained a row stands finished
// with its old places, and no heat holds a result typed in another heat. A step that moves rounds
// (the timetable, the meet's days) deletes no row: its box names the rounds that have run, and
// Yes keeps every row and heat state. A step joins the table with its row (docs/typedrows.md
// names each path's case).
#include "core/appcontext.h"
#include "entries/bibnumbers.h"
#include "entries/bibranges.h"
#include "entries/classteams.h"
#include "entries/signsheet.h"
#include "entries/teamlist.h"
#include "meetdb/lifecycle.h"
#include "meetdb/meetchecks.h"
#include "meetdb/typedguard.h"
#include "scheduling/groupingservice.h"
#include "scheduling/heatedits.h"
#include "scheduling/heatwindow.h"
#include "scheduling/lateentries.h"
#include "scheduling/petestgrouping.h"
#include "scheduling/timetable.h"
#include "scheduling/unitschedule.h"
#include "setup/catalogueedits.h"
#include "setup/groupevents.h"
#include "setup/groupstore.h"
#include "setup/regulations.h"
#include "setup/subevents.h"
#include "support/msgboxhook.h"
#include "support/qstringprinter.h"
#include "support/runningmeet.h"

#include <QSet>
#include <gtest/gtest.h>
#include <functional>

namespace {

// How a step answers for what it would touch.
enum class PathAnswer {
    Asked,   // the guard's question naming the rows, No the default
    Refused, // the guard's refusal naming the rows
    Plain,   // nothing typed in reach: the step's own question
    Silent,  // nothing typed in reach and no question: it goes ahead
};

// Runs the step through its window's logic; ready() is called once the step's window stands as
// the user sees it, right before the step. True when the step went ahead.
using PathRun = std::function<bool(RunningMeet &m, const std::function<void()> &ready)>;

struct TypedPathCase {
    const char *name;
    PathRun run;
    PathAnswer answer;
    // The typed rows the box names and Yes deletes, as RunningMeet::typedRows writes them.
    QStringList named;
    // Heats that gain a row ("gID|eventID|roundID|sgID"); the heats of the named rows count too.
    QStringList gaining;
    // What the path needs of the meet beyond RunningMeet's first half, added before anything
    // is compared.
    void (*prepare)(RunningMeet &) = nullptr;
    // Rounds that have run the box names, for a step that moves rounds and keeps every row
    // ("初中男子组 男子100米 预赛").
    QStringList rounds;
    // The boxes a Yes answers: a step that asks again after the guard (取消分组) has two.
    int questions = 1;
};

// The heat window's verbs.
PathRun withdraw(qint64 athID, RoundKey (RunningMeet::*round)() const)
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        ready();
        QString error;
        const bool ok = withdrawLateEntry(m.meet.da(), (m.*round)(), athID, QStringLiteral("男"), &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return ok;
    };
}

PathRun place(qint64 candidate, int heat, int lane, qint64 replaced)
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        ready();
        LateEntry entry;
        entry.round = m.heats100();
        entry.candidate = candidate;
        entry.tID = m.unit1;
        entry.sex = QStringLiteral("男");
        entry.heat = heat;
        entry.position = lane;
        entry.replaced = replaced;
        qint64 nextTmp = -1;
        QString error;
        const std::optional<qint64> placed = placeLateEntry(m.meet.da(), entry, {}, nextTmp, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return placed.has_value();
    };
}

PathRun heatWindowDelete(qint64 athID)
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        ready();
        QString error;
        const bool ok = deletePanelAthlete(m.meet.da(), athID, QStringLiteral("男"), &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return ok;
    };
}

// The heat window's hand edits: a swap of two cells, a heat moved, a round grouped anew.
PathRun swap(RoundKey (RunningMeet::*round)() const, qint64 ath1, HeatPlace place1, qint64 ath2, HeatPlace place2)
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        ready();
        QString error;
        const bool ok = storeHeatSwap(m.meet.da(), (m.*round)(), ath1, place1, ath2, place2, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return ok;
    };
}

PathRun moveHeat(int from, int to)
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        ready();
        QString error;
        const bool ok = moveRoundHeat(m.meet.da(), m.heats100(), from, to, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return ok;
    };
}

PathRun regroup(RoundKey (RunningMeet::*round)() const)
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        ready();
        QString error;
        const bool ok = mayRedrawRound(m.meet.da(), (m.*round)(), &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return ok;
    };
}

// The entry form of the meet's group, showing a unit (none: only laid out).
struct EntryFormOf {
    AppContext ctx = [] {
        AppContext c;
        c.NextTmpAthID = -1;
        return c;
    }();
    SignSheet sheet;

    EntryFormOf(RunningMeet &m, const QString &unit) : sheet(m.meet.da(), ctx)
    {
        QString error;
        EXPECT_TRUE(sheet.chooseGroup(1, SignGridMode::Entry, &error)) << error.toStdString();
        if (!unit.isEmpty())
            EXPECT_TRUE(sheet.LoadTeamEntries(unit, &error)) << error.toStdString();
    }
    int rowOf(const QString &name)
    {
        const int row = sheet.grid().findRow(name, SignCol::Name);
        EXPECT_GT(row, 0) << name.toStdString();
        return row;
    }
};

// The entry form: the unit shown, its athlete's row deleted.
PathRun entryFormDelete(const QString &unit, const QString &name)
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        EntryFormOf form(m, unit);
        const int row = form.rowOf(name);
        ready();
        return row > 0 && form.sheet.deleteAthleteAt(row);
    };
}

// The entry form: the unit shown, an entry cell of an athlete unticked (the double click).
PathRun entryFormWithdraw(const QString &unit, const QString &name, const QString &event)
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        EntryFormOf form(m, unit);
        GridModel &grid = form.sheet.grid();
        const int row = form.rowOf(name);
        int col = -1;
        for (int c = SignCol::FirstEvent; c < grid.cols() && col < 0; ++c)
            if (QString(grid.text(0, c)).replace(QStringLiteral("\r\n"), QStringLiteral("/")) == event)
                col = c;
        EXPECT_GT(col, 0) << event.toStdString();
        EXPECT_EQ(grid.text(row, col), SignText::Tick);
        ready();
        return row > 0 && col > 0 && form.sheet.toggleEntry(row, col);
    };
}

// The entry form showing a unit whose athlete has no event of his sex left in the group (his
// sex changed here to one the group holds no event for): he cannot be shown and would go.
PathRun entryFormShowUnit(const QString &unit, qint64 homeless)
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        m.meet.exec({QStringLiteral("UPDATE tb_Ath SET sex = '女' WHERE athID = %1").arg(homeless)});
        EntryFormOf form(m, QString());
        ready();
        QString error;
        EXPECT_TRUE(form.sheet.LoadTeamEntries(unit, &error)) << error.toStdString();
        return m.meet.count(QStringLiteral("tb_Ath"), QStringLiteral("athID = %1").arg(homeless)) == 0;
    };
}

// A fourth unit 四  中 with 钱进 (41), entered in the long jump and, where placed, standing in
// the 400 m start list (lane 7), nothing typed.
void addFourthUnit(RunningMeet &m, bool placed)
{
    const int unit = m.meet.addTeam(1, 4, QStringLiteral("四  中"));
    m.meet.addAthlete(41, unit, QStringLiteral("钱进"));
    m.meet.addEntry(41, 1, m.eLong);
    if (placed)
        m.meet.exec({QStringLiteral("INSERT INTO tb_Result (athID, gID, eventID, roundID, sgID, LO) VALUES (41, 1, %1, 0, 1, 7)").arg(m.e400)});
}

// The unit list: a unit deleted (index in the list), the family's units replaced by a copy.
PathRun deleteUnit(int index, int fourth = -1)
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        if (fourth >= 0)
            addFourthUnit(m, fourth > 0);
        AppContext ctx;
        TeamList list(m.meet.da(), ctx);
        EXPECT_TRUE(list.load(1));
        ready();
        return list.deleteUnit(index);
    };
}

PathRun copyUnits()
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        m.meet.addGroup(3, QStringLiteral("高中男子组"));
        m.meet.addTeam(3, 1, QStringLiteral("实验中学"));
        AppContext ctx;
        TeamList list(m.meet.da(), ctx);
        EXPECT_TRUE(list.load(1));
        ready();
        return list.copyFrom({3, QStringLiteral("高中男子组")});
    };
}

// Quick class creation with fewer classes in the grade (the meet's group).
PathRun lowerClasses(int count)
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        ClassTeams classes(m.meet.da());
        EXPECT_TRUE(classes.load());
        classes.setCount(0, count);
        ready();
        return classes.create();
    };
}

// The timetable window: the schedule as the window opens it, a change made in it as the drops
// and editors make it, then what the window writes (grids and rounds taken out).
using PlacingChange = std::function<bool(UnitSchedule &s, QList<int> &grids, QList<qint64> &removed)>;

PathRun placing(const PlacingChange &change)
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        const std::optional<QList<TimetableUnit>> units = readTimetableUnits(m.meet.da());
        const std::optional<TimetableRows> rows = loadTimetableRows(m.meet.da(), true);
        EXPECT_TRUE(units && rows);
        UnitSchedule s;
        s.load(units.value_or(QList<TimetableUnit>{}), rows.value_or(TimetableRows{}));
        const UnitSchedule before = s;
        QList<int> grids;
        QList<qint64> removed;
        EXPECT_TRUE(change(s, grids, removed));
        ready();
        QString error;
        const bool ok = s.storePlacing(m.meet.da(), before, grids, &error, removed);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return ok;
    };
}

// Setup: unticking an event of the group (then the purge the heat window's opening runs),
// the groups window's delete and move, the catalogue's edits and the sub-event grid.
PathRun untick(int RunningMeet::*event, bool team = false)
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        ready();
        GroupEvents events(m.meet.da());
        const bool ok = events.unselect(1, m.*event, team);
        EXPECT_FALSE(events.lastError().isValid()) << events.lastError().text().toStdString();
        return ok && PurgeUnselectedRounds(m.meet.da());
    };
}

PathRun groups(const std::function<bool(GroupStore &)> &step)
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        GroupStore store(m.meet.da());
        EXPECT_TRUE(store.load());
        ready();
        const bool ok = step(store);
        EXPECT_FALSE(store.lastError().isValid()) << store.lastError().text().toStdString();
        return ok;
    };
}

// Grid n is unit n / 2 + 1 in order (the units are 1-6), even track, odd field; rows from 1.
PathRun backToList(int grid, int row)
{
    return placing([=](UnitSchedule &s, QList<int> &grids, QList<qint64> &removed) {
        s.grid(grid).marks[row - 1] = true;
        const std::optional<QList<qint64>> out = s.removeMarked(grid, nullptr);
        grids = {grid};
        removed = out.value_or(QList<qint64>{});
        return out.has_value();
    });
}

PathRun toUnit(int source, int row, int target, int after)
{
    return placing([=](UnitSchedule &s, QList<int> &grids, QList<qint64> &) {
        s.grid(source).marks[row - 1] = true;
        grids = {source, target};
        return s.moveMarkedToUnit(source, target, after, nullptr);
    });
}

PathRun withinUnit(int grid, int row, int after)
{
    return placing([=](UnitSchedule &s, QList<int> &grids, QList<qint64> &) {
        grids = {grid};
        return s.moveBlock(grid, row, row, after, nullptr);
    });
}

PathRun roundStart(int grid, int row, const char *start)
{
    return placing([=](UnitSchedule &s, QList<int> &grids, QList<qint64> &) {
        grids = {grid};
        return s.setRoundStart(grid, row, QString::fromUtf8(start), nullptr);
    });
}

PathRun unitStart(int grid, int minutes)
{
    return placing([=](UnitSchedule &s, QList<int> &grids, QList<qint64> &) {
        grids = {grid};
        return s.shiftGrid(grid, minutes, nullptr);
    });
}

// The meet's days: the timetable window's date panel, and the regulations as they close.
PathRun timetableDays(int days)
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        ready();
        QString error;
        const bool ok = rebuildTimetableUnits(m.meet.da(), m.firstDay, m.firstDay.addDays(days - 1), &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return ok;
    };
}

PathRun regulationDays(int days)
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        Regulations regulations(m.meet.da());
        RegulationSettings settings = regulations.load(m.firstDay);
        EXPECT_EQ(settings.dateS, m.firstDay);
        settings.gameName = QStringLiteral("中学生运动会");
        settings.dateE = m.firstDay.addDays(days - 1);
        ready();
        if (!regulations.keepsRoundsThatHaveRun(settings)) {
            EXPECT_TRUE(regulations.refused()) << regulations.error().text().toStdString();
            return false;
        }
        return regulations.save(settings);
    };
}

// The heat window's 体考分组 in team order, and its 取消分组.
PathRun teamOrder(RoundKey (RunningMeet::*round)() const)
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        ready();
        const PeGroupingOutcome out = GroupInTeamOrder(m.meet.da(), {TeamOrderRound{(m.*round)(), false, QStringLiteral("赛次")}});
        EXPECT_TRUE(out.failed.isEmpty() && out.refused.isEmpty()) << out.boxText().toStdString();
        return !out.grouped.isEmpty();
    };
}

PathRun cancel(RoundKey (RunningMeet::*round)() const)
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        ready();
        QString error;
        const bool ok = cancelGrouping(m.meet.da(), (m.*round)(), &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return ok;
    };
}

const QString kHeats100 = QStringLiteral("初中男子组 男子100米 预赛");
const QString kHeats200 = QStringLiteral("初中男子组 男子200米 预赛");


PathRun catalogue(const std::function<bool(DataAccess &)> &step)
{
    return [=](RunningMeet &m, const std::function<void()> &ready) {
        ready();
        return step(m.meet.da());
    };
}

void withCombined(RunningMeet &m)
{
    m.addCombined();
}

// The combined event with its long jump finished (12: 06.10, 22: 05.90) and its total finished.
void withCombinedJumpFinished(RunningMeet &m)
{
    m.addCombined();
    m.meet.addRound(1, m.eLong, 12, 1, 0, QStringLiteral("Y"));
    m.meet.addHeat(1, m.eLong, 12, 1);
    m.meet.addRound(1, m.eCombined, 9, 1, 0, QStringLiteral("Y"));
    m.meet.addHeat(1, m.eCombined, 9, 1);
    m.meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '2/2' WHERE eventID = %1 AND roundID = 12").arg(m.eLong),
                 QStringLiteral("INSERT INTO tb_Result (athID, gID, eventID, roundID, sgID, LO, result, pos) VALUES"
                                " (12, 1, %1, 12, 1, 1, '06.10', 1), (22, 1, %1, 12, 1, 2, '05.90', 2)")
                     .arg(m.eLong),
                 QStringLiteral("INSERT INTO tb_Result (athID, gID, eventID, roundID, sgID, LO, result, pos) VALUES"
                                " (12, 1, %1, 9, 1, 1, '1800.00', 1), (22, 1, %1, 9, 1, 2, '1500.00', 2)")
                     .arg(m.eCombined),
                 QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE (eventID = %1 AND roundID = 12) OR (eventID = %2 AND roundID = 9)")
                     .arg(m.eLong)
                     .arg(m.eCombined)});
}

// The 100 m heats' third heat back in the open list while the round's all-heats view stands
// finished.
void heat3OpenUnderFinishedRound(RunningMeet &m)
{
    m.meet.exec({QStringLiteral("UPDATE tb_SG SET state = '' WHERE eventID = %1 AND roundID = 0 AND sgID = 3").arg(m.e100)});
}

// The typed rows of 初中男子组 (group 1): the 100 m heats', then the 200 m's.
const QStringList kTyped100{QStringLiteral("31|1|1101|0|1|3|13.40|"), QStringLiteral("11|1|1101|0|1|4|12.20|"),
                            QStringLiteral("21|1|1101|0|1|5|12.90|"), QStringLiteral("32|1|1101|0|2|3||DNS"),
                            QStringLiteral("12|1|1101|0|2|4|13.00|"), QStringLiteral("22|1|1101|0|2|5|13.10|"),
                            QStringLiteral("33|1|1101|0|3|3|13.90|"), QStringLiteral("13|1|1101|0|3|4|12.50|"),
                            QStringLiteral("23|1|1101|0|3|5|15.20|")};
const QStringList kTyped200{QStringLiteral("14|1|1102|0|1|3|26.00|"), QStringLiteral("24|1|1102|0|1|4|25.40|")};
const QStringList kTypedSubEvent{QStringLiteral("12|1|1101|12|1|3|12.80|"), QStringLiteral("22|1|1101|12|1|4|13.30|")};

// e100 1101, e200 1102, e400 1103, the combined event 1412 (RunningMeet).
const TypedPathCase kTypedPathCases[] = {
    {"WithdrawingTheWinnerOfAFinishedHeat", withdraw(11, &RunningMeet::heats100), PathAnswer::Asked,
     {QStringLiteral("11|1|1101|0|1|4|12.20|")}, {}},
    {"WithdrawingANoShowOfAFinishedHeat", withdraw(32, &RunningMeet::heats100), PathAnswer::Asked,
     {QStringLiteral("32|1|1101|0|2|3||DNS")}, {}},
    {"WithdrawingAResultOfAnOpenHeat", withdraw(14, &RunningMeet::heats200), PathAnswer::Asked,
     {QStringLiteral("14|1|1102|0|1|3|26.00|")}, {}},
    {"WithdrawingFromARoundNotRun", withdraw(13, &RunningMeet::heats400), PathAnswer::Silent, {}, {}},
    // A sub-event round's withdrawal takes his rows of every sub-event round of the combined
    // event and of its total: each named, and their finished heats sent back.
    {.name = "WithdrawingFromOneSubEventRoundNamesHisOtherSubEventRoundsAndTotal",
     .run = withdraw(12, &RunningMeet::combined100),
     .answer = PathAnswer::Asked,
     .named = {QStringLiteral("12|1|1101|12|1|3|12.80|"), QStringLiteral("12|1|1151|12|1|1|06.10|"),
               QStringLiteral("12|1|1412|9|1|1|1800.00|")},
     .prepare = withCombinedJumpFinished},
    {"ReplacingASecondPlaceOfAFinishedHeat", place(14, 1, 5, 21), PathAnswer::Asked, {QStringLiteral("21|1|1101|0|1|5|12.90|")}, {}},
    {"PlacingInAFreeLaneOfAFinishedHeat", place(24, 2, 6, 0), PathAnswer::Asked, {}, {QStringLiteral("1|1101|0|2")}},
    {"TheHeatWindowDeletingAnAthleteOfAFinishedHeat", heatWindowDelete(23), PathAnswer::Refused,
     {QStringLiteral("23|1|1101|0|3|5|15.20|")}, {}},
    {"TheHeatWindowDeletingAnAthleteWithAResultOfAnOpenHeat", heatWindowDelete(24), PathAnswer::Asked,
     {QStringLiteral("24|1|1102|0|1|4|25.40|")}, {}},
    {"TheHeatWindowDeletingAnAthleteWithoutResults", heatWindowDelete(34), PathAnswer::Plain, {}, {}},
    // His heat open again, its round's all-heats view still finished: his row stands finished.
    {.name = "TheHeatWindowDeletingAnAthleteWhoseRoundStandsFinishedAsAWhole",
     .run = heatWindowDelete(23),
     .answer = PathAnswer::Refused,
     .named = {QStringLiteral("23|1|1101|0|3|5|15.20|")},
     .prepare = heat3OpenUnderFinishedRound},
    {"TheEntryFormDeletingAnAthleteOfAFinishedHeat", entryFormDelete(QStringLiteral("二  中"), QStringLiteral("孙志强")),
     PathAnswer::Refused, {QStringLiteral("23|1|1101|0|3|5|15.20|")}, {}},
    {"TheEntryFormDeletingAnAthleteWithAResultOfAnOpenHeat", entryFormDelete(QStringLiteral("一  中"), QStringLiteral("赵一鸣")),
     PathAnswer::Asked, {QStringLiteral("14|1|1102|0|1|3|26.00|")}, {}},
    {"TheEntryFormDeletingAnAthleteWithoutResults", entryFormDelete(QStringLiteral("三  中"), QStringLiteral("何建平")),
     PathAnswer::Plain, {}, {}},
    {"SwappingTwoResultsBetweenHeats", swap(&RunningMeet::heats100, 11, {1, 4}, 12, {2, 4}), PathAnswer::Refused,
     {QStringLiteral("11|1|1101|0|1|4|12.20|"), QStringLiteral("12|1|1101|0|2|4|13.00|")}, {}},
    {"SwappingAResultIntoAFreeLaneOfAnOpenHeat", swap(&RunningMeet::heats200, 14, {1, 3}, 0, {1, 8}), PathAnswer::Refused,
     {QStringLiteral("14|1|1102|0|1|3|26.00|")}, {}},
    {"SwappingInARoundNotRun", swap(&RunningMeet::heats400, 13, {1, 3}, 21, {1, 4}), PathAnswer::Silent, {}, {}},
    {"MovingAFinishedHeat", moveHeat(2, 1), PathAnswer::Refused,
     {QStringLiteral("31|1|1101|0|1|3|13.40|"), QStringLiteral("11|1|1101|0|1|4|12.20|"), QStringLiteral("21|1|1101|0|1|5|12.90|"),
      QStringLiteral("32|1|1101|0|2|3||DNS"), QStringLiteral("12|1|1101|0|2|4|13.00|"), QStringLiteral("22|1|1101|0|2|5|13.10|")},
     {}},
    {"RegroupingARoundWithResultsOfAnOpenHeat", regroup(&RunningMeet::heats200), PathAnswer::Refused,
     {QStringLiteral("14|1|1102|0|1|3|26.00|"), QStringLiteral("24|1|1102|0|1|4|25.40|")}, {}},
    {"GroupingInTeamOrderARoundWithResultsOfAnOpenHeat", teamOrder(&RunningMeet::heats200), PathAnswer::Refused,
     {QStringLiteral("14|1|1102|0|1|3|26.00|"), QStringLiteral("24|1|1102|0|1|4|25.40|")}, {}},
    {"GroupingInTeamOrderARoundNotRun", teamOrder(&RunningMeet::heats400), PathAnswer::Silent, {}, {}},
    {.name = "CancellingTheGroupingOfAnEventThatHasRun",
     .run = cancel(&RunningMeet::heats100),
     .answer = PathAnswer::Asked,
     .named = {QStringLiteral("31|1|1101|0|1|3|13.40|"), QStringLiteral("11|1|1101|0|1|4|12.20|"), QStringLiteral("21|1|1101|0|1|5|12.90|"),
               QStringLiteral("32|1|1101|0|2|3||DNS"), QStringLiteral("12|1|1101|0|2|4|13.00|"), QStringLiteral("22|1|1101|0|2|5|13.10|"),
               QStringLiteral("33|1|1101|0|3|3|13.90|"), QStringLiteral("13|1|1101|0|3|4|12.50|"), QStringLiteral("23|1|1101|0|3|5|15.20|")},
     .questions = 2},
    {"CancellingTheGroupingOfAnEventNotRun", cancel(&RunningMeet::heats400), PathAnswer::Silent, {}, {}},
    // The timetable: unit 1's track grid is grid 0 (100米 预赛 has run, then 400米 预赛), unit 3's
    // grid 4 (200米 预赛 has run), unit 6's grid 10 (100米 决赛).
    {.name = "TakingARoundThatHasRunBackToTheUnscheduledList", .run = backToList(0, 1), .answer = PathAnswer::Refused,
     .rounds = {kHeats100}},
    {"TakingARoundNotRunBackToTheUnscheduledList", backToList(0, 2), PathAnswer::Silent, {}, {}},
    {.name = "MovingARoundThatHasRunToAnotherUnit", .run = toUnit(4, 1, 0, 2), .answer = PathAnswer::Asked, .rounds = {kHeats200}},
    {.name = "PlacingARoundAboveARoundThatHasRun", .run = toUnit(10, 1, 0, 0), .answer = PathAnswer::Asked, .rounds = {kHeats100}},
    {"PlacingARoundBelowTheRoundsThatHaveRun", toUnit(10, 1, 0, 2), PathAnswer::Silent, {}, {}},
    {.name = "ReorderingAUnitAboveARoundThatHasRun", .run = withinUnit(0, 2, 0), .answer = PathAnswer::Asked, .rounds = {kHeats100}},
    {.name = "ChangingTheStartOfARoundThatHasRun", .run = roundStart(0, 1, "09:00"), .answer = PathAnswer::Asked, .rounds = {kHeats100}},
    {"ChangingTheStartOfARoundNotRunBelowOneThatHas", roundStart(0, 2, "09:30"), PathAnswer::Silent, {}, {}},
    {.name = "MovingTheStartOfAUnitWithARoundThatHasRun", .run = unitStart(0, 30), .answer = PathAnswer::Asked, .rounds = {kHeats100}},
    {.name = "ShorteningTheMeetPastADayWithARoundThatHasRun", .run = timetableDays(1), .answer = PathAnswer::Refused,
     .rounds = {kHeats200}},
    {"ShorteningTheMeetPastDaysOfRoundsNotRun", timetableDays(2), PathAnswer::Silent, {}, {}},
    {.name = "TheRegulationsShorteningTheMeetPastADayWithARoundThatHasRun", .run = regulationDays(1), .answer = PathAnswer::Refused,
     .rounds = {kHeats200}},
    {"TheRegulationsShorteningTheMeetPastDaysOfRoundsNotRun", regulationDays(2), PathAnswer::Silent, {}, {}},
    {"UntickingAnEventOfFinishedHeats", untick(&RunningMeet::e100), PathAnswer::Refused, kTyped100, {}},
    {"UntickingAnEventWithResultsOfAnOpenHeat", untick(&RunningMeet::e200), PathAnswer::Refused, kTyped200, {}},
    {"UntickingAnEventNotRun", untick(&RunningMeet::e400), PathAnswer::Plain, {}, {}},
    {"UntickingACombinedEventWhoseSubEventHasRun", untick(&RunningMeet::eCombined), PathAnswer::Refused, kTypedSubEvent, {},
     withCombined},
    {"DeletingAGroupWithResults", groups([](GroupStore &s) { return s.deleteGroup(1); }), PathAnswer::Refused,
     kTyped100 + kTyped200, {}},
    {"DeletingAGroupNotRun", groups([](GroupStore &s) { return s.deleteGroup(2); }), PathAnswer::Plain, {}, {}},
    {"MovingAGroupWithResults", groups([](GroupStore &s) { return s.SwapGroupIDs(1, 2); }), PathAnswer::Refused,
     kTyped100 + kTyped200, {}},
    {"UntickingAVariantWithResultsMeetWide",
     catalogue([](DataAccess &da) { return EventCatalogue::withdrawVariant(da, EventKind::track(), 2, 0, QStringLiteral("200米")); }),
     PathAnswer::Refused, kTyped200, {}},
    {"UntickingACombinedVariantWhoseSubEventHasRunMeetWide",
     catalogue([](DataAccess &da) {
         return EventCatalogue::withdrawVariant(da, EventKind::combined(), 12, 0, QStringLiteral("五项全能"));
     }),
     PathAnswer::Refused, kTypedSubEvent, {}, withCombined},
    {"DeletingACatalogueEventThatRenumbersEventsWithResults",
     catalogue([](DataAccess &da) { return EventCatalogue::deleteEvent(da, EventKind::track(), 1); }), PathAnswer::Refused,
     kTyped100 + kTyped200, {}},
    {"DeletingACatalogueEventNotRun",
     catalogue([](DataAccess &da) { return EventCatalogue::deleteEvent(da, EventKind::track(), 3); }), PathAnswer::Plain, {}, {}},
    {"DeletingACombinedEventWhoseSubEventHasRun",
     catalogue([](DataAccess &da) { return EventCatalogue::deleteEvent(da, EventKind::combined(), 12); }), PathAnswer::Refused,
     kTypedSubEvent, {}, withCombined},
    {"MakingAnEventWithResultsATeamEvent",
     catalogue([](DataAccess &da) { return EventCatalogue::setTeamEvent(da, EventKind::track(), 1, true); }),
     PathAnswer::Refused, kTyped100, {}},
    {"RemovingASubEventThatHasRun", catalogue([](DataAccess &da) { return SubEvents::removeSubEvent(da, 412, 1); }),
     PathAnswer::Refused, kTypedSubEvent, {}, withCombined},
    {"TheEntryFormUntickingTheWinnerOfAFinishedHeat", entryFormWithdraw(QStringLiteral("一  中"), QStringLiteral("李明亮"), QStringLiteral("100米")),
     PathAnswer::Asked, {QStringLiteral("11|1|1101|0|1|4|12.20|")}, {}},
    {"TheEntryFormUntickingAResultOfAnOpenHeat", entryFormWithdraw(QStringLiteral("一  中"), QStringLiteral("赵一鸣"), QStringLiteral("200米")),
     PathAnswer::Asked, {QStringLiteral("14|1|1102|0|1|3|26.00|")}, {}},
    {"TheEntryFormUntickingAnEventNotGrouped", entryFormWithdraw(QStringLiteral("一  中"), QStringLiteral("李明亮"), QStringLiteral("跳远")),
     PathAnswer::Silent, {}, {}},
    {"ShowingAUnitWhoseHomelessAthleteStandsInAFinishedHeat", entryFormShowUnit(QStringLiteral("一  中"), 11), PathAnswer::Refused,
     {QStringLiteral("11|1|1101|0|1|4|12.20|")}, {}},
    {"ShowingAUnitWhoseHomelessAthleteHasAResultOfAnOpenHeat", entryFormShowUnit(QStringLiteral("一  中"), 14), PathAnswer::Asked,
     {QStringLiteral("14|1|1102|0|1|3|26.00|")}, {}},
    {"DeletingAUnitWithResults", deleteUnit(1), PathAnswer::Refused,
     {QStringLiteral("21|1|1101|0|1|5|12.90|"), QStringLiteral("22|1|1101|0|2|5|13.10|"), QStringLiteral("23|1|1101|0|3|5|15.20|"),
      QStringLiteral("24|1|1102|0|1|4|25.40|")},
     {}},
    {"DeletingAUnitWhoseAthleteStandsInADrawnHeat", deleteUnit(3, 1), PathAnswer::Refused, {}, {}},
    {"DeletingAUnitOutOfTheHeats", deleteUnit(3, 0), PathAnswer::Plain, {}, {}},
    {"CopyingUnitsOverAGroupInTheHeats", copyUnits(), PathAnswer::Refused,
     {QStringLiteral("11|1|1101|0|1|4|12.20|"), QStringLiteral("32|1|1101|0|2|3||DNS"), QStringLiteral("23|1|1101|0|3|5|15.20|"),
      QStringLiteral("14|1|1102|0|1|3|26.00|")},
     {}},
    {"LoweringTheClassCountBelowAUnitInTheHeats", lowerClasses(2), PathAnswer::Refused,
     {QStringLiteral("31|1|1101|0|1|3|13.40|"), QStringLiteral("32|1|1101|0|2|3||DNS"), QStringLiteral("33|1|1101|0|3|3|13.90|")}, {}},
};

// The cases a test takes: those that ask or refuse for No, those that may go ahead for Yes.
std::vector<TypedPathCase> typedPathsWhere(bool (*take)(PathAnswer))
{
    std::vector<TypedPathCase> out;
    for (const TypedPathCase &c : kTypedPathCases)
        if (take(c.answer))
            out.push_back(c);
    return out;
}

std::string typedPathName(const testing::TestParamInfo<TypedPathCase> &info)
{
    return info.param.name;
}

class TypedPathTest : public testing::TestWithParam<TypedPathCase> {
protected:
    // The heats that lose, change or gain a row, each with its round's all-heats view.
    static QSet<QString> touchedHeats(const TypedPathCase &c)
    {
        QSet<QString> heats;
        for (const QString &row : c.named) {
            const QStringList f = row.split(QLatin1Char('|'));
            heats << QStringList{f[1], f[2], f[3], f[4]}.join(QLatin1Char('|')) << QStringList{f[1], f[2], f[3], "100"}.join(QLatin1Char('|'));
        }
        for (const QString &heat : c.gaining)
            heats << heat << heat.section(QLatin1Char('|'), 0, 2) + QStringLiteral("|100");
        return heats;
    }
    // The names and marks a box must show for the named rows.
    static void expectNamed(RunningMeet &m, const QString &prompt, const QStringList &named)
    {
        for (const QString &row : named) {
            const QStringList f = row.split(QLatin1Char('|'));
            const QString name = m.meet.value(QStringLiteral("SELECT name FROM tb_Ath WHERE athID = %1").arg(f[0])).toString();
            const QString line = name + QStringLiteral("（%1）").arg(f[0]);
            EXPECT_TRUE(prompt.contains(line)) << line.toStdString() << " in " << prompt.toStdString();
            // A lane in a race, an order of trial in a field event.
            EXPECT_TRUE(prompt.contains(QStringLiteral("第%1组第%2%3").arg(f[4], f[5], f[2].toInt() % 100 < 50 ? QStringLiteral("道") : QStringLiteral("位"))))
                << row.toStdString();
            EXPECT_TRUE(prompt.contains(f[6] + f[7])) << row.toStdString();
        }
    }
};

class TypedPathAnswerNo : public TypedPathTest {};

TEST_P(TypedPathAnswerNo, NoOrARefusalLeavesTheMeetFileAsItWas)
{
    const TypedPathCase &c = GetParam();
    RunningMeet m;
    if (c.prepare)
        c.prepare(m);
    MsgBoxHook boxes;
    QStringList before;
    if (c.answer != PathAnswer::Refused)
        boxes.answer(MsgNo);
    EXPECT_FALSE(c.run(m, [&] { before = m.dump(); }));
    EXPECT_EQ(m.dump(), before);
    ASSERT_EQ(boxes.shown().size(), 1);
    const ShownBox &box = boxes.shown().first();
    switch (c.answer) {
    case PathAnswer::Asked:
        EXPECT_EQ(box.title, TypedQuestionTitle);
        EXPECT_EQ(box.style, MsgYesNo | MsgExclamation | MsgDefaultButton2) << "否 the default";
        break;
    case PathAnswer::Refused:
        EXPECT_EQ(box.title, TypedRefusalTitle);
        EXPECT_EQ(box.style, MsgInformation);
        break;
    case PathAnswer::Plain:
        EXPECT_NE(box.style & (MsgDefaultButton2 | MsgDefaultButton3), 0) << "the first button, 是, is not the default";
        break;
    case PathAnswer::Silent: break;
    }
    expectNamed(m, box.prompt, c.named);
    for (const QString &round : c.rounds)
        EXPECT_TRUE(box.prompt.contains(QStringLiteral("\r\n") + round + QStringLiteral("\r\n")))
            << round.toStdString() << " one a line in " << box.prompt.toStdString();
    for (const QString &heat : c.gaining)
        EXPECT_TRUE(box.prompt.contains(QStringLiteral("第%1组（已完成）").arg(heat.section(QLatin1Char('|'), 3, 3))));
}

class TypedPathAnswerYes : public TypedPathTest {};

TEST_P(TypedPathAnswerYes, YesTakesExactlyTheNamedRowsAndReopensTheirHeats)
{
    const TypedPathCase &c = GetParam();
    RunningMeet m;
    if (c.prepare)
        c.prepare(m);
    MsgBoxHook boxes;
    const QStringList typedBefore = m.typedRows();
    const QStringList finishedBefore = m.finishedHeats();
    if (c.answer != PathAnswer::Silent)
        for (int i = 0; i < c.questions; ++i)
            boxes.answer(MsgYes);
    ASSERT_TRUE(c.run(m, [] {}));
    EXPECT_EQ(boxes.shown().size(), c.answer == PathAnswer::Silent ? 0 : c.questions);

    const QStringList typedAfter = m.typedRows();
    QStringList gone = typedBefore;
    for (const QString &row : typedAfter) {
        // A row kept is kept whole: in its heat and lane, with what was typed for it.
        EXPECT_TRUE(typedBefore.contains(row)) << "moved or changed: " << row.toStdString();
        gone.removeAll(row);
    }
    EXPECT_EQ(gone, c.named);

    const QSet<QString> touched = touchedHeats(c);
    QStringList finishedExpected;
    for (const QString &heat : finishedBefore)
        if (!touched.contains(heat))
            finishedExpected << heat;
    EXPECT_EQ(m.finishedHeats(), finishedExpected) << "exactly the heats that lost, changed or gained a row are reopened";
}

// A meet whose events an older program let go with their results: the purges that run as the
// heat window, the rounds window and the catalogue open or close take only the rounds that have
// not run. An event that has run keeps all its rounds (its final not yet grouped too), so that
// ticked again it is whole.
TEST(TypedPathPurges, RoundsThatHaveRunStayWhenTheirEventWasLetGoBefore)
{
    RunningMeet m;
    m.addCombined();
    const QStringList typed = m.typedRows();
    m.meet.exec({QStringLiteral("UPDATE tb_Event SET sel = 0"), QStringLiteral("UPDATE tb_evID SET sel = 0"),
                 QStringLiteral("DELETE FROM tb_comsubevent")});
    ASSERT_TRUE(PurgeUnselectedRounds(m.meet.da()));
    ASSERT_TRUE(PurgeSubEventRounds(m.meet.da()));
    ASSERT_TRUE(PurgeJBevent(m.meet.da()));
    EXPECT_EQ(m.typedRows(), typed);
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT gID, eventID, roundID FROM tb_ER ORDER BY gID, eventID, roundID")),
              (QStringList{QStringLiteral("1|1101|0"), QStringLiteral("1|1101|6"), QStringLiteral("1|1101|12"),
                           QStringLiteral("1|1102|0")}));
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT evID FROM tb_JBevent ORDER BY evID")),
              (QStringList{QStringLiteral("101"), QStringLiteral("102")}));
}

INSTANTIATE_TEST_SUITE_P(Paths, TypedPathAnswerNo,
                         testing::ValuesIn(typedPathsWhere([](PathAnswer a) { return a != PathAnswer::Silent; })), typedPathName);
INSTANTIATE_TEST_SUITE_P(Paths, TypedPathAnswerYes,
                         testing::ValuesIn(typedPathsWhere([](PathAnswer a) { return a != PathAnswer::Refused; })), typedPathName);

// A result typed after a step was asked about (or found nothing to ask) and before its batch
// stops the step: each guard reads in the batch what it decided on, and nothing of the step is
// written. The 400 m heats have not run when asked; then 李明亮 (13) is given a result there.
struct BetweenCase {
    const char *name;
    // Decides on the 400 m heats, lets typed() run, then runs the step's batch: true when it stood.
    bool (*step)(RunningMeet &m, const std::function<void()> &typed, QString *error);
};

bool rowsGuardBetween(RunningMeet &m, const std::function<void()> &typed, QString *error)
{
    TypedGuard guard(m.meet.da(), TypedReach().round(m.heats400()), TypedStep{QStringLiteral("重新分组")});
    EXPECT_EQ(guard.decide(), TypedVerdict::Go);
    typed();
    return guard.runBatch([&] { return m.meet.da().ExecSql(QStringLiteral("DELETE FROM tb_Result WHERE roundID = 0 AND eventID = %1").arg(m.e400)); },
                          error);
}

bool roundsGuardBetween(RunningMeet &m, const std::function<void()> &typed, QString *error)
{
    TypedRoundsGuard guard(m.meet.da(), {m.heats400().gerID()}, TypedRoundsStep{QStringLiteral("调整日程安排"), false, QString()});
    EXPECT_EQ(guard.decide(), TypedVerdict::Go);
    typed();
    QString why;
    QSqlError failed;
    const bool stood = runAsOneBatch(
        m.meet.da(),
        [&] {
            return guard.applyIn(&why)
                   && m.meet.da().ExecSql(QStringLiteral("UPDATE tb_ER SET gcID = 0 WHERE eventID = %1").arg(m.e400));
        },
        &failed);
    if (error)
        *error = why.isEmpty() ? failed.text() : why;
    return stood;
}

class TypedGuardBetween : public testing::TestWithParam<BetweenCase> {};

TEST_P(TypedGuardBetween, AResultTypedSinceTheDecisionStopsTheBatch)
{
    RunningMeet m;
    QStringList afterTyping;
    QString error;
    EXPECT_FALSE(GetParam().step(
        m,
        [&] {
            m.meet.exec({QStringLiteral("UPDATE tb_Result SET result = '55.00' WHERE athID = 13 AND eventID = %1").arg(m.e400)});
            afterTyping = m.dump();
        },
        &error));
    EXPECT_TRUE(error.contains(QStringLiteral("确认之后，涉及的成绩又有改动"))) << error.toStdString();
    EXPECT_EQ(m.dump(), afterTyping) << "nothing of the step was written";
}

INSTANTIATE_TEST_SUITE_P(Guards, TypedGuardBetween,
                         testing::Values(BetweenCase{"Rows", rowsGuardBetween}, BetweenCase{"Rounds", roundsGuardBetween}),
                         [](const testing::TestParamInfo<BetweenCase> &info) { return std::string(info.param.name); });

// Choosing a first round in the heat window drops the heat rows beyond its grid: only those that
// hold no start-list row, so that a heat the grid could not show keeps its rows and its state.
TEST(TypedPathHeatRows, TheHeatWindowDropsOnlyTheEmptyHeatRowsBeyondItsGrid)
{
    RunningMeet m;
    // Heat 4, left finished and empty by an earlier grouping; a grid that showed two heats.
    m.meet.addHeat(1, m.e100, 0, 4);
    m.meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE eventID = %1 AND sgID = 4").arg(m.e100)});
    const QStringList typed = m.typedRows();
    const std::optional<QList<bool>> finished = finishedHeats(m.meet.da(), m.heats100(), 2);
    ASSERT_TRUE(finished);
    EXPECT_EQ(*finished, (QList<bool>{true, true}));
    EXPECT_EQ(m.typedRows(), typed);
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT sgID || state FROM tb_SG WHERE eventID = %1 AND roundID = 0 ORDER BY sgID").arg(m.e100)),
              (QStringList{QStringLiteral("1CJ"), QStringLiteral("2CJ"), QStringLiteral("3CJ"), QStringLiteral("100CJ")}));
}

// ---- Bibs: once heats are drawn a renumbering asks, and results stay with their athletes -----

// Every typed and start-list row, entry and leg order by the athlete's name: equal before and
// after a renumbering when everything followed its athlete.
QStringList rowsByName(RunningMeet &m)
{
    return m.meet.rows(QStringLiteral("SELECT A.name, R.gID, R.eventID, R.roundID, R.sgID, R.LO, IFNULL(R.result, ''),"
                                      " IFNULL(R.remark, ''), R.pos FROM tb_Result R JOIN tb_Ath A ON A.athID = R.athID"
                                      " UNION ALL SELECT A.name, S.gID, S.eventID, 'entry', '', '', '', '', '' FROM tb_Sign S"
                                      " JOIN tb_Ath A ON A.athID = S.athID ORDER BY 1, 2, 3, 4"));
}

QStringList bibsOf(RunningMeet &m)
{
    return m.meet.rows(QStringLiteral("SELECT name, athID FROM tb_Ath ORDER BY name"));
}

struct BibPathCase {
    const char *name;
    PathRun run; // true when the numbers were given
    int changed; // bibs the question names
};

// Simple numbering from 101 through the logic frmHM calls.
bool numberFrom101(RunningMeet &m, const std::function<void()> &ready)
{
    ready();
    BibNumbering numbering(m.meet.da());
    const auto rows = numbering.loadList();
    EXPECT_TRUE(rows);
    const auto numbers = MakeSimpleNumbers(*rows, 101, 0, 0, 3);
    EXPECT_TRUE(numbers);
    QList<std::pair<qint64, qint64>> idToNumber;
    for (int i = 0; i < rows->size(); ++i)
        idToNumber.append({rows->at(i).athID, numbers->at(i).toLongLong()});
    return numbering.ApplyNewNumbers(idToNumber);
}

// A block of ten numbers per unit from 101 (frmHMFW).
bool numberByRanges(RunningMeet &m, const std::function<void()> &ready)
{
    // The window counts the units' athletes as it opens.
    BibRanges ranges(m.meet.da());
    EXPECT_TRUE(ranges.CountTeamSexes());
    ready();
    auto units = ranges.LoadTeamRanges(1);
    EXPECT_TRUE(units);
    for (int i = 0; i < units->size(); ++i) {
        (*units)[i].sHM = QString::number(101 + 10 * i);
        (*units)[i].eHM = QString::number(110 + 10 * i);
    }
    return ranges.NumberByRanges(*units);
}

// 李明亮's bib typed by hand in the list.
bool numberByHand(RunningMeet &m, const std::function<void()> &ready)
{
    ready();
    return BibNumbering(m.meet.da()).changeNumber(11, 99) == BibChange::Changed;
}

const BibPathCase kBibPathCases[] = {
    {"SimpleNumbering", numberFrom101, 12},
    {"NumberRanges", numberByRanges, 12},
    {"ANumberTypedByHand", numberByHand, 1},
};

class TypedBibPaths : public testing::TestWithParam<BibPathCase> {};

TEST_P(TypedBibPaths, AskFirstNamingTheBibsThatChangeAndKeepEveryRowWithItsAthlete)
{
    const BibPathCase &c = GetParam();
    {
        RunningMeet m;
        MsgBoxHook boxes;
        boxes.answer(MsgNo);
        QStringList before;
        EXPECT_FALSE(c.run(m, [&] { before = m.dump(); }));
        EXPECT_EQ(m.dump(), before);
        ASSERT_EQ(boxes.shown().size(), 1);
        const ShownBox &box = boxes.shown().first();
        EXPECT_EQ(box.title, TypedQuestionTitle);
        EXPECT_EQ(box.style, MsgYesNo | MsgExclamation | MsgDefaultButton2) << "否 the default";
        EXPECT_TRUE(box.prompt.contains(QStringLiteral("将改变 %1 名运动员已有的号码：").arg(c.changed))) << box.prompt.toStdString();
        EXPECT_TRUE(box.prompt.contains(QStringLiteral("\r\n李明亮（一  中） 11 → "))) << box.prompt.toStdString();
    }
    RunningMeet m;
    MsgBoxHook boxes;
    boxes.answer(MsgYes);
    const QStringList rows = rowsByName(m);
    const QStringList finished = m.finishedHeats();
    const QStringList bibs = bibsOf(m);
    ASSERT_TRUE(c.run(m, [] {}));
    EXPECT_EQ(boxes.shown().size(), 1);
    QStringList changed = bibsOf(m);
    for (const QString &bib : bibs)
        changed.removeAll(bib);
    EXPECT_EQ(changed.size(), c.changed);
    // Every result, remark, place, lane and entry stays with its athlete; no heat reopens.
    EXPECT_EQ(rowsByName(m), rows);
    EXPECT_EQ(m.finishedHeats(), finished);
}

INSTANTIATE_TEST_SUITE_P(Bibs, TypedBibPaths, testing::ValuesIn(kBibPathCases),
                         [](const testing::TestParamInfo<BibPathCase> &info) { return std::string(info.param.name); });

// Athletes entered after the heats were drawn get numbers after the highest bib worn, with no
// question; no bib worn changes, and neither does an athlete's number typed by hand while he
// has none yet.
TEST(TypedBibs, TheAthletesWithoutABibAreNumberedAloneAndNothingIsAsked)
{
    RunningMeet m;
    MsgBoxHook boxes;
    m.meet.addAthlete(1000000, m.unit3, QStringLiteral("孔新来"));
    m.meet.addAthlete(1000001, m.unit1, QStringLiteral("马后到"));
    m.meet.addEntry(1000000, 1, m.eLong);
    const QStringList rows = rowsByName(m);
    BibNumbering numbering(m.meet.da());
    const auto list = numbering.loadList();
    ASSERT_TRUE(list);
    EXPECT_EQ(bibNewcomers(*list), 2);
    const auto numbers = MakeNewcomerNumbers(*list, 1, 3);
    ASSERT_TRUE(numbers);
    QList<std::pair<qint64, qint64>> idToNumber;
    for (int i = 0; i < list->size(); ++i)
        idToNumber.append({list->at(i).athID, numbers->at(i).toLongLong()});
    ASSERT_TRUE(numbering.ApplyNewNumbers(idToNumber)) << numbering.lastError().text().toStdString();
    EXPECT_TRUE(boxes.shown().isEmpty());
    // In list order (unit by unit), after 34.
    EXPECT_EQ(m.meet.value(QStringLiteral("SELECT athID FROM tb_Ath WHERE name = '马后到'")).toInt(), 35);
    EXPECT_EQ(m.meet.value(QStringLiteral("SELECT athID FROM tb_Ath WHERE name = '孔新来'")).toInt(), 36);
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Ath"), QStringLiteral("athID BETWEEN 11 AND 34")), 12);
    EXPECT_EQ(rowsByName(m), rows);
}

// Clearing every entry of a meet in progress says how many results and finished heats go.
TEST(TypedClears, ClearingEveryEntryNamesTheResultsAndFinishedHeatsThatGo)
{
    RunningMeet m;
    MsgBoxHook boxes;
    AppContext ctx;
    TeamList list(m.meet.da(), ctx);
    ASSERT_TRUE(list.load(1));
    const QStringList before = m.dump();
    boxes.answer(MsgYes);
    boxes.answer(MsgNo);
    EXPECT_FALSE(list.clearAllEntries().entriesCleared);
    EXPECT_EQ(m.dump(), before);
    ASSERT_EQ(boxes.shown().size(), 2);
    for (const ShownBox &box : boxes.shown()) {
        EXPECT_TRUE(box.prompt.contains(QStringLiteral("本届运动会已录入的 11 项成绩（3 个已完成的组）将一并删除，不能恢复！")))
            << box.prompt.toStdString();
        EXPECT_NE(box.style & MsgDefaultButton2, 0) << "否 the default";
    }
    boxes.clear();
    for (const int a : {MsgYes, MsgYes, MsgNo})
        boxes.answer(a);
    EXPECT_TRUE(list.clearAllEntries().entriesCleared);
    EXPECT_TRUE(m.typedRows().isEmpty());
    EXPECT_TRUE(m.finishedHeats().isEmpty());
}

} // namespace
