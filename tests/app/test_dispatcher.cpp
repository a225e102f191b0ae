/*
 * Feeds menu codes and button numbers to the dispatcher and checks which window or action results,
 * which boxes appear on the way and in what order the main window is called. The table test gives
 * each row a fresh meet in one state, queues the box answers, dispatches once and compares the
 * outcome with SpyHost's log. The guard tests start from a ready meet and change its version,
 * lock, sound or registered windows. The last tests run DispatcherUi on real widgets, where a
 * closed work window goes only once its deferred deletion is delivered. The clock is the fixed
 * kNow, so deadlines don't depend on the day of the run.
 */
#include "app/dispatcher.h"
#include "core/appcontext.h"
#include "app/ui/dispatcherui.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"
#include "setup/ui/frmjbevent.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Records what the dispatcher asks of the main window and its windows.
class SpyHost : public DispatchHost {
public:
    bool sound = false;
    // Last value given to setBusy. openWindow and runAction read it to mark their entries, so the
    // log shows whether a call fell between busy and idle.
    bool busy = false;
    bool canOpen = true;
    // Log of the calls in the order they arrive. Tests compare the whole list, so an extra or
    // misplaced call fails as surely as a missing one. soundOn leaves no entry.
    QStringList events;

    bool soundOn() const override { return sound; }
    void setBusy(bool b) override
    {
        busy = b;
        events << (b ? QStringLiteral("busy") : QStringLiteral("idle"));
    }
    bool openWindow(const WindowRequest &request) override
    {
        // A request for frmHM is logged as "open frmHM (busy)" while the window is disabled and as
        // "open frmHM" otherwise. The request's values are not logged; the table test checks them
        // through the outcome instead.
        events << QStringLiteral("open ") + request.window + (busy ? QStringLiteral(" (busy)") : QString());
        return canOpen;
    }
    void runAction(const QString &action) override
    {
        events << QStringLiteral("action ") + action + (busy ? QStringLiteral(" (busy)") : QString());
    }
};

// Every window and action the menu can reach, registered.
WorkWindows allWindows()
{
    WorkWindows windows;
    // The factories may return null because SpyHost builds nothing when asked to open a window.
    // What matters here is that the name is registered, since the dispatcher refuses an item whose
    // window is not.
    for (const int code : WorkWindows::menuCodes())
        windows.registerWindow(WorkWindows::menuTarget(code).window, [](const WindowRequest &) { return nullptr; });
    // These buttons have targets of their own, looked up with buttonTarget, so the loop over the
    // menu codes does not speak for them.
    for (const int button : {7, 9, 10})
        windows.registerWindow(WorkWindows::buttonTarget(button), [](const WindowRequest &) { return nullptr; });
    // Item 14 runs this as an action; the log then holds "action MakeRulesDoc" where other items
    // leave an "open" entry.
    windows.registerAction(Win::MakeRulesDoc, [] {});
    return windows;
}

// The date must fit the states below: a deadline of 2024-06-01 falls on this very day and has not
// passed yet, and the competition day of the ready meet, 2024-06-02, is still to come.
const QDateTime kNow = QDateTime(QDate(2024, 6, 1), QTime(10, 0));

// ---- Meet states ---------------------------------------------------------------------------

// Nothing set up.
void emptyMeet(FixtureMeet &) {}

void ageGroups(FixtureMeet &m)
{
    m.exec({QStringLiteral("INSERT INTO tb_AgeG (agID, agName) VALUES (1, '成年')")});
}

void groupWithoutEvents(FixtureMeet &m)
{
    // Each set-up state adds to the one before, so a row can stop at exactly one missing step:
    // emptyMeet lacks the age group, ageGroups lacks the group, and this one has a group and a
    // unit but no event.
    ageGroups(m);
    m.addGroup(1, QStringLiteral("甲组"));
    m.addTeam(1, 1, QStringLiteral("一中"));
}

// Everything in place: one event with heats and a final, scheduled and grouped, its entry
// counted, the athlete numbered, the sign-up over (no deadline), no test unit.
void ready(FixtureMeet &m)
{
    ageGroups(m);
    m.addGroup(1, QStringLiteral("甲组"));
    // The id returned here is the group event's, not the catalogue number 102 passed in. The SQL
    // statements further down write it out as 1102, so changing the catalogue number means
    // changing them too.
    const int e = m.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
    m.addGroupEvent(1, e);
    // Team 1 of group 1 gets the id 1001, the group times 1000 plus the team's number. The SQL
    // statements below rely on that scheme when they insert team 1002 or an athlete of team 1001.
    m.addAthlete(8, m.addTeam(1, 1, QStringLiteral("一中")), QStringLiteral("张三"));
    m.addEntry(8, 1, e);
    // csRS has to equal the number of entries, here one, or the check for changed entries would
    // send many items to the rounds window before the check a row is about.
    m.exec({QStringLiteral("UPDATE tb_Event SET csRS = 1"),
            QStringLiteral("INSERT INTO tb_GC (gcID, gday) VALUES (1, '2024-06-02')")});
    // Round 0 is the first round and round 6 the final. The variants below spoil one property at a
    // time: gcID = 0 takes the final off the schedule, isFZ = 'N' marks the first round as not
    // grouped, and deleting round 6 leaves the event without a final.
    m.addRound(1, e, 0, 2, 1, QStringLiteral("Y"));
    m.addRound(1, e, 6, 1, 1, QStringLiteral("Y"));
}

// The ready meet changed by statements.
std::function<void(FixtureMeet &)> readyWith(QStringList statements)
{
    // The list is captured by value because the returned function runs long after the parameter is
    // gone, when the table test reaches its row.
    return [statements](FixtureMeet &m) {
        ready(m);
        m.exec(statements);
    };
}

// The deadline is the day of kNow itself, the last day on which the sign-up still counts as
// running. The table copies this function object and the ones below during static initialisation,
// which follows the order of definition, so they have to stay above kCases.
const auto deadlineToday = readyWith({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('网络报名', 'DateBM', '2024-06-01')")});
// The unit is recognised as a test unit by its name, and its presence makes the pre-meet items ask
// whether to remove it.
const auto withTestUnit = readyWith({QStringLiteral("INSERT INTO tb_Team (tID, gID, tName) VALUES (1002, 1, '测试专用')")});
// One entry exists but the stored count says 0, which the checks report as a changed number of
// entries.
const auto signChanged = readyWith({QStringLiteral("UPDATE tb_Event SET csRS = 0")});
const auto noGameDate = readyWith({QStringLiteral("DELETE FROM tb_GC")});
const auto finalUnscheduled = readyWith({QStringLiteral("UPDATE tb_ER SET gcID = 0 WHERE roundID = 6")});
const auto noFinal = readyWith({QStringLiteral("DELETE FROM tb_ER WHERE roundID = 6")});
const auto firstRoundUngrouped = readyWith({QStringLiteral("UPDATE tb_ER SET isFZ = 'N' WHERE roundID = 0")});
const auto longGroupName = readyWith({QStringLiteral("UPDATE tb_Group SET gName = '甲组小学男子'")});
// The second athlete also enters event 1102, so csRS goes up to 2 to match. Without that update
// the rows would stop at the changed entry count and never reach the check for missing numbers.
const auto athleteWithoutBib = readyWith({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name) VALUES (1000001, 1001, '李四')"),
                                          QStringLiteral("INSERT INTO tb_Sign (athID, gID, eventID) VALUES (1000001, 1, 1102)"),
                                          QStringLiteral("UPDATE tb_Event SET csRS = 2")});

void testUnitWithoutEvents(FixtureMeet &m)
{
    // With the test unit kept, the dispatcher goes on as item 21, the units. That item has its own
    // check for events, and sel = 0 leaves none chosen, so the row ends at frmXMXZ instead of
    // frmTeam.
    withTestUnit(m);
    m.exec({QStringLiteral("UPDATE tb_Event SET sel = 0")});
}

// The ready meet with eight more events whose rounds were built for ten athletes and that
// have no entry yet: the sign-up looks unfinished.
void signUpLooksOpen(FixtureMeet &m)
{
    ready(m);
    for (int i = 1; i <= 8; ++i) {
        // Gives catalogue numbers 111 to 118, clear of the 102 used by the ready meet. Each event
        // gets a grouped final, so that neither a missing final nor a missing grouping interferes.
        const int e = m.addCatalogueEvent(110 + i, QStringLiteral("男子"), QStringLiteral("项目%1").arg(i));
        m.addGroupEvent(1, e);
        m.addRound(1, e, 6, 1, 1, QStringLiteral("Y"));
    }
    // All rounds claim ten athletes, while eight of the nine events have no entry and the ninth
    // has one. csRS is set to 0 for the empty events, so their counts agree and only the estimate
    // of an open sign-up is triggered.
    m.exec({QStringLiteral("UPDATE tb_ER SET athN = 10"), QStringLiteral("UPDATE tb_Event SET csRS = 0 WHERE eventID <> 1102")});
}

void signUpLooksOpenAndCountChanged(FixtureMeet &m)
{
    signUpLooksOpen(m);
    // The stored count 3 against one real entry adds the changed-count message. Items that check
    // the counts are thereby led to the rounds window, where the question about the sign-up waits.
    m.exec({QStringLiteral("UPDATE tb_Event SET csRS = 3 WHERE eventID = 1102")});
}

// ---- The table -----------------------------------------------------------------------------

struct DispatchCase {
    const char *name;
    int code;
    // Puts the row's fresh meet into its state; it runs before the dispatcher is created.
    std::function<void(FixtureMeet &)> state;
    const char *window;          // the window opened (or action run); "" for none
    // Compared as a whole map with the request's values, so a row that leaves it empty also
    // demands that the request carries none.
    QVariantMap values = {};
    const char *message = nullptr; // part of a box shown on the way; nullptr: no box at all
    // Given to the boxes in the order they are shown. A box that only informs uses up an answer
    // too: the row "Yes, No" starts with MsgOK for the message about changed entries, and only
    // then come the two replies to the sign-up questions.
    QList<int> answers = {};
    // With 0 the meet works without athlete numbers, and the checks for unnumbered athletes let
    // the item through. The same state with 3 digits leads to frmHM.
    int BibClothDigits = 3;
};

QVariantMap value(const char *name, const QVariant &v)
{
    return {{QString::fromLatin1(name), v}};
}

// Items 35 and 61 pass this entry when they open frmFZ themselves. When the order book leads to
// the same window because a first round is not grouped, the request carries no values, so that row
// expects an empty map.
const QVariantMap kFZ = value("FZMode", QStringLiteral(""));

// A row names the window that finally opens, not the one the item asks for. Item 51 normally opens
// frmBC, but after noGameDate has emptied tb_GC the expected window is frmGCSZ, together with the
// message about the competition days. Rows without a message also assert that no box appeared at
// all, so a new check that shows a box in the ready meet fails many rows at once.
const DispatchCase kCases[] = {
    // Every item of a ready meet opens its own window, silently.
    {"event catalogue", 1, ready, "frmJBevent"},
    {"records", 2, ready, "frmJLSZ"},
    {"regulations", 11, ready, "frmGCSZ"},
    {"groups", 12, ready, "frmZBSZ"},
    {"events of the groups", 13, ready, "frmXMXZ"},
    {"regulations document", 14, ready, "MakeRulesDoc"},
    {"participating units", 21, ready, "frmTeam"},
    {"create the online sign-up", 22, ready, "frmSignProWeb"},
    {"manage the online sign-up", 23, ready, "frmSignProWebGL"},
    {"bib numbers", 31, ready, "frmHM"},
    {"rounds", 32, ready, "frmSC"},
    {"athletes in several events", 33, ready, "frmJXTJ"},
    {"timetable", 34, ready, "frmRC"},
    {"pre-meet heats", 35, ready, "frmFZ", kFZ},
    {"athlete cards", 36, ready, "frmAthCardOld"},
    {"ceremonies", 41, ready, "frmWorkRest", value("ID", 0)},
    {"activities", 42, ready, "frmWorkRest", value("ID", 1)},
    {"daily schedule", 43, ready, "frmWorkRest", value("ID", 2)},
    {"officials", 44, ready, "frmWorker"},
    {"order book", 45, ready, "frmoBook"},
    {"relay leg orders", 51, ready, "frmBC"},
    {"record sheets", 52, ready, "frmSQTSZR", value("SheetMode", 0)},
    {"timing cards", 53, ready, "frmSQTSZR", value("SheetMode", 3)},
    {"height progressions", 54, ready, "frmHJ"},
    {"qualifying standards", 55, ready, "frmQu"},
    {"changes during the meet", 61, ready, "frmFZ", kFZ},
    {"result entry", 62, ready, "frmCJLR"},
    {"statistics", 63, ready, "frmInfo", value("InfoForBook", false)},
    {"base scores", 81, ready, "frmJCF"},
    {"sportsmanship", 82, ready, "frmFSJ"},
    {"results book", 83, ready, "frmBook"},
    {"close-out", 84, ready, "frmFinish", value("FinishMode", QStringLiteral("Finish"))},
    {"a code no item has", 99, ready, ""},

    // Set-up order.
    {"records before any age group", 2, emptyMeet, "frmJBevent", {}, "请先设置基本项目！"},
    {"groups before any age group", 12, emptyMeet, "frmJBevent", {}, "请先设置基本项目！"},
    {"events before any age group", 13, emptyMeet, "frmJBevent", {}, "请先设置基本项目！"},
    {"events before any group", 13, ageGroups, "frmZBSZ", {}, "请先进行组别设置！"},
    {"units before any group", 21, emptyMeet, "frmZBSZ", {}, "请先进行组别设置！"},
    {"units before any event", 21, groupWithoutEvents, "frmXMXZ", {}, "未设置比赛项目！请先设置比赛项目。"},
    {"sign-up before any event", 22, groupWithoutEvents, "frmXMXZ", {}, "未设置比赛项目"},
    {"sign-up management before any event", 23, groupWithoutEvents, "frmXMXZ", {}, "未设置比赛项目"},
    {"sign-up with a group name too long", 22, longGroupName, "", {}, "不能创建报名系统，原因如下："},
    {"statistics without groups", 63, emptyMeet, "", {}, "无信息可查询！"},

    // The pre-meet gate.
    {"bib numbers before the deadline passed", 31, deadlineToday, "frmSignProWebGL", {}, "不能进入【赛前编排】"},
    {"rounds before the deadline passed", 32, deadlineToday, "frmSignProWebGL", {}, "不能进入【赛前编排】"},
    {"several events before the deadline passed", 33, deadlineToday, "frmSignProWebGL", {}, "不能进入【赛前编排】"},
    {"timetable before the deadline passed", 34, deadlineToday, "frmSignProWebGL", {}, "不能进入【赛前编排】"},
    {"heats before the deadline passed", 35, deadlineToday, "frmSignProWebGL", {}, "不能进入【赛前编排】"},
    {"order book before the deadline passed", 45, deadlineToday, "frmSignProWebGL", {}, "不能进入【秩序册】"},
    {"test unit kept", 31, withTestUnit, "frmTeam", {}, "以下组别内有【测试专用单】位：", {MsgNo}},
    {"test unit kept goes on as the units item", 33, testUnitWithoutEvents, "frmXMXZ", {}, "未设置比赛项目", {MsgNo}},
    {"test unit removed", 34, withTestUnit, "frmRC", {}, "以下组别内有【测试专用单】位：", {MsgYes}},

    // Entry counts, days, schedule, finals, numbers, grouping.
    {"several events after entries changed", 33, signChanged, "frmSC", {}, "某些项目报名人数发生变化"},
    {"timetable after entries changed", 34, signChanged, "frmSC", {}, "某些项目报名人数发生变化"},
    {"heats after entries changed", 35, signChanged, "frmSC", {}, "某些项目报名人数发生变化"},
    {"in-meet changes after entries changed", 61, signChanged, "frmSC", {}, "某些项目报名人数发生变化"},
    {"order book after entries changed", 45, signChanged, "frmSC", {}, "某些项目报名人数发生变化"},
    {"result entry does not look at entry counts", 62, signChanged, "frmCJLR"},
    {"timetable without competition days", 34, noGameDate, "frmGCSZ", {}, "可能：比赛日期设置不妥当！"},
    {"relay legs without competition days", 51, noGameDate, "frmGCSZ", {}, "可能：比赛日期设置不妥当！"},
    {"record sheets without competition days", 52, noGameDate, "frmGCSZ", {}, "可能：比赛日期设置不妥当！"},
    {"timing cards without competition days", 53, noGameDate, "frmGCSZ", {}, "可能：比赛日期设置不妥当！"},
    {"result entry with a round unscheduled", 62, finalUnscheduled, "frmRC", {}, "本届运动会还有 1 个项目赛次未做日程安排！"},
    {"order book with a round unscheduled", 45, finalUnscheduled, "frmRC", {}, "还有 1 个项目未安排日程"},
    {"result entry without a final", 62, noFinal, "frmSC", {}, "以下项目无决赛："},
    {"heats with an athlete unnumbered", 35, athleteWithoutBib, "frmHM", {}, "还有 1 名运动员未编排号码，不能进行【赛前分组】！"},
    {"in-meet changes with an athlete unnumbered", 61, athleteWithoutBib, "frmHM", {}, "请先编排运动员的号码再进行【赛中修改】；"},
    {"order book with an athlete unnumbered", 45, athleteWithoutBib, "frmHM", {}, "不能生成秩序册！"},
    {"heats in a meet without numbers", 35, athleteWithoutBib, "frmFZ", kFZ, nullptr, {}, 0},
    {"in-meet changes in a meet without numbers", 61, athleteWithoutBib, "frmFZ", kFZ, nullptr, {}, 0},
    {"order book with a first round ungrouped", 45, firstRoundUngrouped, "frmFZ", {}, "还有 1 个项目的第一赛次没分组"},

    // The rounds window opens only once the sign-up is agreed to be over.
    {"rounds while the sign-up looks open: No", 32, signUpLooksOpen, "", {}, "软件系统估计本届运动会报名未结束。", {MsgNo}},
    {"rounds while the sign-up looks open: Yes, No", 33, signUpLooksOpenAndCountChanged, "", {}, "再次确认",
     {MsgOK, MsgYes, MsgNo}},
    {"rounds while the sign-up looks open: Yes twice", 32, signUpLooksOpen, "frmSC", {}, "软件系统估计本届运动会报名未结束。",
     {MsgYes, MsgYes}},
};

// Meet, box hook, folder and host are created anew inside the loop, so no row sees what another
// one changed or left unanswered. The checks are EXPECTs, which lets the remaining rows run after
// a failure.
TEST(Dispatcher, EveryMenuCodeInEveryMeetStateChoosesItsWindowAndMessage)
{
    for (const DispatchCase &c : kCases) {
        // All rows fail at the same source lines; the trace adds the row's name and code to the
        // report.
        SCOPED_TRACE(std::string(c.name) + " (code " + std::to_string(c.code) + ")");
        FixtureMeet meet;
        MsgBoxHook boxes;
        c.state(meet);
        // The answers must be queued beforehand because the boxes come up inside dispatch, which
        // returns only after they are answered.
        for (const int a : c.answers)
            boxes.answer(a);
        TempAppFolder folder;
        AppContext ctx = folder.context();
        ctx.BibClothDigits = c.BibClothDigits;
        const WorkWindows windows = allWindows();
        SpyHost host;
        // The play callback can stay empty because host.sound is false here, so no tick is due.
        // The meet and the time come through callbacks, which is how a test supplies its own.
        MenuDispatcher dispatcher(ctx, windows, host, {}, [&meet] { return &meet.da(); }, [] { return kNow; });

        const DispatchOutcome outcome = dispatcher.dispatch(c.code);
        EXPECT_EQ(outcome.request.window, QString::fromLatin1(c.window));
        EXPECT_EQ(outcome.request.values, c.values);
        // Item 14 is the one row that ends in an action, and this only selects the prefix of the
        // expected log entry.
        const bool action = c.code == 14;
        // For item 31 in the ready meet this gives "open frmHM (busy)". It stays empty when the
        // row expects no window, which selects the shorter log below.
        const QString opened = QString::fromLatin1(c.window).isEmpty()
                                   ? QString()
                                   : (action ? QStringLiteral("action ") : QStringLiteral("open ")) + QString::fromLatin1(c.window)
                                         + QStringLiteral(" (busy)");
        // A code no item has leaves the main window alone.
        const QStringList expected = WorkWindows::menuTarget(c.code).window.isEmpty() ? QStringList()
                                     : opened.isEmpty() ? QStringList{"busy", "idle"}
                                                        : QStringList{"busy", opened, "idle"};
        EXPECT_EQ(host.events, expected);
        if (c.message) {
            // Only part of the prompt is compared, and in any of the boxes shown, since some rows
            // pass several boxes and some prompts go on with details.
            EXPECT_TRUE(boxes.anyContains(QString::fromUtf8(c.message)));
        } else {
            EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).prompt.toStdString();
        }
    }
}

// Items 45 and 34 both end up at the rounds window when the entry counts have changed. The order
// book opens it directly after one message, whereas the timetable first puts the sign-up question,
// and a No there leaves no window.
TEST(Dispatcher, TheOrderBookOpensTheRoundsWindowWithoutAskingAboutTheSignUp)
{
    FixtureMeet meet;
    MsgBoxHook boxes;
    signUpLooksOpenAndCountChanged(meet);
    TempAppFolder folder;
    AppContext ctx = folder.context();
    const WorkWindows windows = allWindows();
    SpyHost host;
    MenuDispatcher dispatcher(ctx, windows, host, {}, [&meet] { return &meet.da(); }, [] { return kNow; });
    EXPECT_EQ(dispatcher.dispatch(45).request.window, Win::frmSC);
    // Stops the test unless exactly one box was shown, which also protects the index access that
    // follows.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("某些项目报名人数发生变化")));
    // Through the timetable item the same meet asks first.
    boxes.answer(MsgNo);
    EXPECT_EQ(dispatcher.dispatch(34).request.window, QString());
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("软件系统估计本届运动会报名未结束。")));
}

// The test unit has number 2 in both groups. Agreeing to its removal must delete it in both, close
// the gap in the numbering, keep each remaining unit under the same number in every group, and
// then still open the item that was asked for.
TEST(Dispatcher, RemovingTestUnitsKeepsEveryFamilyAndGoesOnToTheItem)
{
    FixtureMeet meet;
    MsgBoxHook boxes;
    ready(meet);
    meet.addGroup(2, QStringLiteral("甲组A"), 1);
    meet.addTeam(1, 2, QStringLiteral("测试专用"));
    meet.addTeam(1, 3, QStringLiteral("二中"));
    meet.addTeam(2, 2, QStringLiteral("测试专用"));
    meet.addTeam(2, 3, QStringLiteral("二中"));
    meet.addTeam(2, 4, QStringLiteral("三中"));
    meet.exec({QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel) VALUES (2, 1102, 1)")});
    // The units behind the test unit, whose ids will change, each get an athlete: 10030, 20030 and
    // 20040. The renumbering therefore works on units that are in use.
    for (const int t : {1003, 2003, 2004})
        meet.addAthlete(t * 10, t, QStringLiteral("队员"));
    boxes.answer(MsgYes);
    TempAppFolder folder;
    AppContext ctx = folder.context();
    const WorkWindows windows = allWindows();
    SpyHost host;
    MenuDispatcher dispatcher(ctx, windows, host, {}, [&meet] { return &meet.da(); }, [] { return kNow; });
    EXPECT_EQ(dispatcher.dispatch(31).request.window, Win::frmHM);
    // tID % 1000 strips the group, leaving the unit's number. Units 1003 and 2003 must both become
    // number 2, giving one value for that name; had only one group been renumbered, DISTINCT would
    // list two. Unit 2004 becomes number 3 in the same way.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT T.tName, group_concat(DISTINCT T.tID % 1000) FROM tb_Team T"
                                       " GROUP BY T.tName ORDER BY min(T.tID)")),
              (QStringList{QStringLiteral("一中|1"), QStringLiteral("二中|2"), QStringLiteral("三中|3")}));
}

// ---- Guards --------------------------------------------------------------------------------

class DispatcherGuards : public testing::Test {
protected:
    void SetUp() override
    {
        ready(meet);
        ctx = folder.context();
        // The version guard compares this with the version stored in the meet, so storeVersion
        // with 10.0.1 makes the meet newer than the program.
        ctx.SoftVer = QStringLiteral("10.0.0");
        windows = allWindows();
    }

    // Builds a dispatcher on the fixture's members as they stand, so tests set ctx and windows
    // before calling it. Files to be played are only noted in played, and no sound is made.
    MenuDispatcher dispatcher()
    {
        return MenuDispatcher(ctx, windows, host, [this](const QString &file) { played << file; },
                              [this] { return &meet.da(); }, [] { return kNow; });
    }

    // Deletes the old row first, so repeated calls in one test leave a single stored version.
    void storeVersion(const QString &version)
    {
        meet.exec({QStringLiteral("DELETE FROM tb_sys WHERE Type = 'zevVer'"),
                   QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('zevVer', '', '%1')").arg(version)});
    }

    FixtureMeet meet;
    MsgBoxHook boxes;
    TempAppFolder folder;
    AppContext ctx;
    WorkWindows windows;
    SpyHost host;
    QStringList played;
};

// Comparing as text would get several of these cases wrong: "9.9.9" sorts after "10.0.0", and
// "2025.3.25" after "2025.10.1". The program is refused only when the stored version is the higher
// one; an equal version or a missing row lets it in.
TEST_F(DispatcherGuards, VersionsCompareAsNumbers)
{
    struct Case {
        const char *stored;   // nullptr: no row
        const char *running;
        bool refused;
    };
    const Case cases[] = {
        {"9.9.9", "10.0.0", false},
        {"10.0.0", "9.9.9", true},
        {"10.0.0", "10.0.0", false},
        {"2025.10.1", "2025.3.25", true},
        {"2025.3.25", "2025.10.1", false},
        {nullptr, "1.0.0", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "no row") + " against " + c.running);
        if (c.stored)
            storeVersion(QString::fromLatin1(c.stored));
        else
            meet.exec({QStringLiteral("DELETE FROM tb_sys WHERE Type = 'zevVer'")});
        ctx.SoftVer = QString::fromLatin1(c.running);
        // The fixture is shared by all cases of the loop, so boxes and log are emptied before each
        // dispatch. Otherwise the single box expected of a refusal would be counted together with
        // earlier ones.
        boxes.clear();
        host.events.clear();
        const DispatchOutcome outcome = dispatcher().dispatch(62);
        EXPECT_EQ(outcome.kind == DispatchOutcome::Kind::Refused, c.refused);
        if (c.refused) {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("您使用的软件版本较低！\r\n\r\n请务必升级软件！"));
            EXPECT_EQ(boxes.shown()[0].style, 64);
            // An empty log shows that the refusal comes before the main window is set busy.
            EXPECT_TRUE(host.events.isEmpty());
        } else {
            EXPECT_EQ(outcome.request.window, Win::frmCJLR);
        }
    }
}

// Sound is switched on and the tick file exists, so the empty played list proves that a refused
// item returns before the tick, not merely that there was nothing to play.
TEST_F(DispatcherGuards, ANewerMeetRefusesEveryItemButNotTheDirectButtons)
{
    storeVersion(QStringLiteral("10.0.1"));
    host.sound = true;
    QFile tick(folder.file(QStringLiteral("DAT/Sound/tick.wav")));
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("DAT/Sound"))));
    ASSERT_TRUE(tick.open(QIODevice::WriteOnly));
    tick.close();
    MenuDispatcher d = dispatcher();
    for (const int code : WorkWindows::menuCodes())
        EXPECT_EQ(d.dispatch(code).kind, DispatchOutcome::Kind::Refused) << code;
    EXPECT_TRUE(host.events.isEmpty());
    EXPECT_TRUE(played.isEmpty());
    for (const int button : {7, 9, 10})
        EXPECT_EQ(d.dispatchButton(button).request.window, WorkWindows::buttonTarget(button));
    // The buttons skip the version check and open without the busy state, which is why these
    // entries lack the "(busy)" mark.
    EXPECT_EQ(host.events, (QStringList{"open frmAward", "open frmAbout", "open frmSpeFun"}));
}

// Plays need both the switch and the file. The first dispatch has the switch without the file, the
// second has both, the third has the file with the switch off, so only the second adds to played.
TEST_F(DispatcherGuards, TheTickPlaysWhenSwitchedOnAndPresent)
{
    const QString tick = folder.file(QStringLiteral("DAT/Sound/tick.wav"));
    MenuDispatcher d = dispatcher();
    host.sound = true;
    d.dispatch(1);
    EXPECT_TRUE(played.isEmpty());   // no file yet
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("DAT/Sound"))));
    // An empty file is enough, since the callback only records the path and never reads it.
    QFile file(tick);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    d.dispatch(1);
    EXPECT_EQ(played, QStringList{tick});
    host.sound = false;
    d.dispatch(1);
    EXPECT_EQ(played.size(), 1);
}

TEST_F(DispatcherGuards, ChecksRunAndBoxesShowWhileTheMainWindowIsDisabled)
{
    meet.exec({QStringLiteral("DELETE FROM tb_GC")});
    QList<bool> busyAtBox;
    // Takes the hook's place for one dispatch in order to read host.busy at the moment a box is
    // shown, which cannot be seen afterwards. The lambda refers to locals of this test, so the
    // previous presenter is put back before they go out of scope.
    const MsgBoxPresenter previous = setMsgBoxPresenter([&](const QString &, long, const QString &) {
        busyAtBox << host.busy;
        return MsgOK;
    });
    dispatcher().dispatch(34);
    setMsgBoxPresenter(previous);
    EXPECT_EQ(busyAtBox, QList<bool>{true});
    EXPECT_EQ(host.events, (QStringList{"busy", "open frmGCSZ (busy)", "idle"}));
}

// The locked items are refused silently, with neither a box nor a busy state, unlike the refusals
// for a newer meet or a missing window. Items 51, 61, 62 and 84 still get their windows under the
// same lock.
TEST_F(DispatcherGuards, TheScheduleLockClosesThePreMeetItemsOnly)
{
    ctx.SchedLocked = true;
    MenuDispatcher d = dispatcher();
    for (const int code : {1, 14, 21, 31, 35, 45})
        EXPECT_EQ(d.dispatch(code).kind, DispatchOutcome::Kind::Refused) << code;
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(host.events.isEmpty());
    for (const int code : {51, 61, 62, 84})
        EXPECT_EQ(d.dispatch(code).kind, DispatchOutcome::Kind::Window) << code;
}

TEST_F(DispatcherGuards, AnItemWhoseWindowIsMissingIsRefusedBeforeAnyCheck)
{
    // Leaves only the window of item 62 registered. It is done before the dispatcher is created,
    // and every other item now counts as unavailable.
    windows = WorkWindows();
    windows.registerWindow(Win::frmCJLR, [](const WindowRequest &) { return nullptr; });
    MenuDispatcher d = dispatcher();
    // The test unit's question would come first, were the item available.
    meet.addTeam(1, 2, QStringLiteral("测试专用"));
    EXPECT_EQ(d.dispatch(31).kind, DispatchOutcome::Kind::Refused);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, unavailableItemText());
    EXPECT_TRUE(host.events.isEmpty());
    EXPECT_EQ(d.dispatchButton(9).kind, DispatchOutcome::Kind::Refused);

    // Available item, missing window to be completed first: its message, then the refusal.
    boxes.clear();
    // Without a final, item 62 is led to frmSC, which is not registered. The checks have already
    // run by then, so the result is NoWindow with a busy and idle pair, whereas item 31 above was
    // Refused before the host was touched.
    meet.exec({QStringLiteral("DELETE FROM tb_ER WHERE roundID = 6")});
    EXPECT_EQ(d.dispatch(62).kind, DispatchOutcome::Kind::NoWindow);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("以下项目无决赛：")));
    EXPECT_EQ(boxes.shown()[1].prompt, unavailableItemText());
    EXPECT_EQ(host.events, (QStringList{"busy", "idle"}));
}

TEST_F(DispatcherGuards, NoMeetNoDispatch)
{
    // The meet callback yields null, as when no meet is open. The dispatcher must return before it
    // runs any check or sets the window busy.
    MenuDispatcher d(ctx, windows, host, {}, [] { return nullptr; }, [] { return kNow; });
    EXPECT_EQ(d.dispatch(1).kind, DispatchOutcome::Kind::Refused);
    EXPECT_TRUE(host.events.isEmpty());
}

// ---- On the screen -------------------------------------------------------------------------

class FakeMain : public MainWindowPort {
public:
    QWidget window;
    // The work window named in the latest hide request, which lets a test confirm that the main
    // window made way for the right one.
    QWidget *hiddenFor = nullptr;
    int shownAgain = 0;

    QWidget *mainWidget() override { return &window; }
    bool soundOn() const override { return false; }
    // Hides a real widget rather than just noting the call, so the tests can ask the main window
    // itself whether it is visible.
    void hideForWorkWindow(QWidget *work) override
    {
        hiddenFor = work;
        window.hide();
    }
    void showAgain() override
    {
        ++shownAgain;
        window.show();
    }
};

TEST(DispatcherUi, AWorkWindowHidesTheMainWindowUntilItCloses)
{
    FixtureMeet meet;
    MsgBoxHook boxes;
    ready(meet);
    TempAppFolder folder;
    const AppContext ctx = folder.context();
    WorkWindows windows;
    WindowRequest built;
    int builds = 0;
    // Keeps the request and counts the calls, so the test can tell a second build from the reuse
    // of an open window. The counters are captured by reference and have to outlive the registry's
    // use of this factory.
    windows.registerWindow(Win::frmWorkRest, [&](const WindowRequest &request) {
        built = request;
        ++builds;
        return new QWidget;
    });
    FakeMain main;
    main.window.show();
    DispatcherUi ui(main, ctx, windows, {}, [&meet] { return &meet.da(); }, [] { return kNow; });
    QSignalSpy closed(&ui, &DispatcherUi::workFormClosed);

    ui.menuItemChosen(42);
    QWidget *work = ui.workForm();
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(built, (WindowRequest{Win::frmWorkRest, {{QStringLiteral("ID"), 1}}}));
    EXPECT_TRUE(work->isVisible());
    EXPECT_EQ(main.hiddenFor, work);
    EXPECT_FALSE(main.window.isVisible());
    // Dispatching disables the main window for a while; it has to be enabled again even though it
    // is now hidden, or it would come back unusable.
    EXPECT_TRUE(main.window.isEnabled());

    // The same window again is the one already open.
    ui.menuItemChosen(42);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(ui.workForm(), work);

    work->close();
    // No event loop runs in the test, so the deletion that closing the window has scheduled must
    // be delivered by hand. After that workForm returns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ui.workForm(), nullptr);
    EXPECT_EQ(main.shownAgain, 1);
    EXPECT_TRUE(main.window.isVisible());
    EXPECT_EQ(closed.count(), 1);

    // An item without a window leaves the main window shown and enabled.
    ui.menuItemChosen(62);
    EXPECT_TRUE(main.window.isVisible());
    EXPECT_TRUE(main.window.isEnabled());
    EXPECT_EQ(boxes.shown().value(0).prompt, unavailableItemText());
}

// closeWorkForm differs from the user closing the window: the work window goes, but the main
// window is not brought back, since the program is ending.
TEST(DispatcherUi, TheExitClosesTheWorkWindowWithoutShowingTheMainWindow)
{
    FixtureMeet meet;
    ready(meet);
    TempAppFolder folder;
    const AppContext ctx = folder.context();
    WorkWindows windows;
    windows.registerWindow(Win::frmAbout, [](const WindowRequest &) { return new QWidget; });
    FakeMain main;
    DispatcherUi ui(main, ctx, windows, {}, [&meet] { return &meet.da(); }, [] { return kNow; });
    ui.buttonChosen(9);
    ASSERT_NE(ui.workForm(), nullptr);
    EXPECT_TRUE(ui.closeWorkForm());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ui.workForm(), nullptr);
    EXPECT_EQ(main.shownAgain, 0);
}

TEST(DispatcherUi, TheEventCatalogueOpensForItsItemAndBeforeAnyAgeGroup)
{
    struct Case {
        int code;
        const char *message; // nullptr: no box
    };
    const Case cases[] = {{1, nullptr}, {2, "请先设置基本项目！"}, {12, "请先设置基本项目！"}, {13, "请先设置基本项目！"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        FixtureMeet meet;
        MsgBoxHook boxes;
        TempAppFolder folder;
        const AppContext ctx = folder.context();
        WorkWindows windows = allWindows();
        // Replaces the null factory that allWindows registered for the catalogue with the real
        // one, so the order of these two calls matters. The other windows stay registered without
        // a real factory.
        registerEventCatalogueWindow(windows, [&meet] { return &meet.da(); }, {}, nullptr);
        FakeMain main;
        main.window.show();
        DispatcherUi ui(main, ctx, windows, {}, [&meet] { return &meet.da(); }, [] { return kNow; });

        ui.menuItemChosen(c.code);
        // The cast gives null both when no window opened and when it is of another class, so the
        // assertion covers both before the pointer is used.
        auto *catalogue = qobject_cast<frmJBevent *>(ui.workForm());
        ASSERT_NE(catalogue, nullptr);
        EXPECT_TRUE(catalogue->isVisible());
        EXPECT_FALSE(main.window.isVisible());
        if (c.message) {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown()[0].prompt, QString::fromUtf8(c.message));
        } else {
            EXPECT_TRUE(boxes.shown().isEmpty());
        }

        catalogue->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ui.workForm(), nullptr);
        EXPECT_TRUE(main.window.isVisible());
    }
}

} // namespace
