/*
 * Checks when an idle program may close itself and what an exit leaves behind. The idle cases call
 * the tick by hand and feed it an input stamp, a top-level answer and a limit in minutes, so none
 * waits for real time. The close-out cases run the exit flow on a fixture database with a session
 * that merely counts its ending, while the later ones open a real session on a master file and
 * look at the disk afterwards. The windows around the flow are hooks that bump counters; a hook
 * left empty stands for a window the program does not have. Message boxes are caught by
 * MsgBoxHook, which also supplies the answer where a case sets one.
 */
#include "app/exitflow.h"

#include "core/appcontext.h"
#include "core/fileutil.h"
#include "meetdb/meetdb.h"
#include "core/sealed.h"
#include "support/fixturemeet.h"
#include "meetdb/archives.h"
#include "support/meetdbtestfiles.h"
#include "platform/settingsstore.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTimerEvent>
#include <gtest/gtest.h>

namespace {

// ---- Idle count ----------------------------------------------------------------------------

// One minute of the idle tick: whether input came during it, whether the program is at its
// top level when the tick comes, and what the tick must answer.
struct Minute {
    // Becomes a stamp raised by one just before the tick; the check sees a changed stamp, not an
    // event.
    bool input;
    bool topLevel;
    IdleCheck::Tick expected;
};
using T = IdleCheck::Tick;
constexpr Minute idle{false, true, T::Counting};
constexpr Minute typed{true, true, T::Active};
constexpr Minute closes{false, true, T::Close};

// One limit and the run of ticks it is tested with; the last tick of each run here is the one that
// closes.
struct IdleCase {
    const char *name;
    int minutes;
    QList<Minute> ticks;
};

// With a limit of 3, "input restarts the count" goes 1, 2, then back to 0 on the typed minute,
// then 1, 2, and closes on 3. A tick that finds the limit reached below the top level answers
// Waiting and keeps the count, so the close needs no further idle minutes once the box is gone.
TEST(IdleCheck, CountsWholeIdleMinutesAndClosesOnlyAtTheTopLevel)
{
    const IdleCase cases[] = {
        {"nine idle minutes close", 9, {idle, idle, idle, idle, idle, idle, idle, idle, closes}},
        {"input restarts the count", 3, {idle, idle, typed, idle, idle, closes}},
        {"limit reached under a modal box waits for it",
         3, {idle, idle, {false, false, T::Waiting}, {false, false, T::Waiting}, closes}},
        {"input inside the modal box restarts the count",
         3, {idle, idle, {false, false, T::Waiting}, {true, false, T::Active}, idle, idle, closes}},
        {"a busy minute before the limit still counts", 3, {{false, false, T::Counting}, idle, closes}},
    };
    for (const IdleCase &c : cases) {
        SCOPED_TRACE(c.name);
        qint64 stamp = 100;
        bool topLevel = true;
        // Both lambdas read the locals by reference, so the loop steers the check by assigning to
        // them. The stamp at construction is the baseline: the first tick finds it still 100 and
        // already counts as an idle minute, which is why a limit of 9 closes on the ninth tick.
        IdleCheck check([&] { return stamp; }, [&] { return topLevel; });
        check.PCStopMin = c.minutes;
        for (int i = 0; i < c.ticks.size(); ++i) {
            const Minute &m = c.ticks[i];
            stamp += m.input ? 1 : 0;
            topLevel = m.topLevel;
            EXPECT_EQ(check.tick(), m.expected) << "minute " << i + 1;
            // The flag goes up with the closing tick alone. During Waiting it must stay down, as
            // the program is not closing yet.
            EXPECT_EQ(check.PCStop, m.expected == T::Close);
        }
    }
}

// Changing the limit neither clears the count nor closes anything by itself; the next tick
// compares. Two minutes are already counted when the limit drops to 3, so the third tick closes.
TEST(IdleCheck, NewMinutesCountFromTheNextTick)
{
    qint64 stamp = 0;
    IdleCheck check([&] { return stamp; }, [] { return true; });
    EXPECT_EQ(check.tick(), T::Counting);
    EXPECT_EQ(check.tick(), T::Counting);
    check.PCStopMin = 3;   // the About window's spinner
    EXPECT_EQ(check.tick(), T::Close);

    // Clears the flag set by the close along with the count, so the check can be used again.
    check.restart();
    EXPECT_FALSE(check.PCStop);
    EXPECT_EQ(check.PCStopmCount, 0);
    // Passing through 30 on the way back to 3 leaves no trace: the count is 0, the next tick makes
    // it 1, and 1 is below 3.
    check.PCStopMin = 30;
    check.PCStopMin = 3;
    EXPECT_EQ(check.tick(), T::Counting);
}

TEST(IdleCheck, TopLevelMeansNoModalWindowAndNoBusyOperation)
{
    BusyFlag busy;
    EXPECT_TRUE(programAtTopLevel(&busy));
    {
        // The scope marks the flag busy for as long as it lives; the closing brace below ends the
        // operation.
        BusyFlag::Scope copying(busy);
        EXPECT_FALSE(programAtTopLevel(&busy));
    }
    QDialog box;
    // The modality has to be set before show(), since Qt does not apply a change to a window that
    // is already visible. show() is used instead of exec() so that the test keeps control while
    // the box is up.
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    EXPECT_FALSE(programAtTopLevel(&busy));
    box.hide();
    EXPECT_TRUE(programAtTopLevel(&busy));
}

// The idle time runs out while a modal box is up: the box stays, nothing closes, and the close
// comes at the first tick after the box is gone.
TEST(IdleCloser, IdleTimeEndingInsideAModalBoxLeavesItOpen)
{
    // No key or mouse event is sent in this test, so the stamp stands still and each tick is an
    // idle minute.
    AppInputClock input;
    BusyFlag busy;
    IdleCheck check(input.clock(), [&] { return programAtTopLevel(&busy); });
    int closed = 0;
    IdleCloser closer(check, [&] { ++closed; });
    check.PCStopMin = 2;
    // The timer is really started, but its first timeout lies a minute away. The ticks below are
    // called directly, and isActive() tells whether the closer would go on.
    closer.start();
    EXPECT_EQ(closer.timer().interval(), 60000);

    EXPECT_EQ(closer.onTick(), T::Counting);
    QDialog box;
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    // This second idle minute reaches the limit of 2 and would close, were the box not up. The
    // timer has to keep running through Waiting, or no later tick could notice that the box is
    // gone.
    EXPECT_EQ(closer.onTick(), T::Waiting);
    EXPECT_EQ(closer.onTick(), T::Waiting);
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(closer.isActive());
    EXPECT_FALSE(check.PCStop);

    box.hide();
    // The count was kept while waiting, so one tick is enough.
    EXPECT_EQ(closer.onTick(), T::Close);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(closer.isActive()) << "the tick that closes leaves the timer off";
}

// With the display server's idle time, input in another program keeps the meet open; where the
// server tells nothing, the program's own input counts as before.
TEST(SessionInputClock, InputElsewhereKeepsTheMeetOpenAndOwnInputIsTheFallback)
{
    // Times are in milliseconds. The three lambdas stand for the display server's idle time, the
    // program's own input stamp and the clock, and are read anew at each tick.
    qint64 now = 1'000'000;
    std::optional<qint64> systemIdle = 0;
    qint64 ownStamp = 0;
    IdleCheck check(sessionInputClock([&] { return systemIdle; }, [&] { return ownStamp; }, [&] { return now; }),
                    [] { return true; });
    check.PCStopMin = 3;
    check.restart();

    // The user types in another program between the ticks: this program sees nothing.
    for (int minute = 0; minute < 5; ++minute) {
        now += 60'000;
        // The last input lies at now minus 20,000, so it moves on by 60,000 with each minute:
        // 1,040,000, then 1,100,000 and so on. That alone makes the tick Active, although ownStamp
        // never changes in this loop.
        systemIdle = 20'000;
        EXPECT_EQ(check.tick(), IdleCheck::Tick::Active) << "minute " << minute;
    }
    // Nobody touches the machine: the server's count grows with the clock (a little jitter).
    const qint64 lastInput = now - 20'000;
    const IdleCheck::Tick quiet[] = {IdleCheck::Tick::Counting, IdleCheck::Tick::Counting, IdleCheck::Tick::Close};
    for (IdleCheck::Tick expected : quiet) {
        now += 60'000;
        // The loop above ended at 1,300,000 with the last input at 1,280,000. One minute later the
        // idle time is 80,300, which puts the last input at 1,279,700. This shift of 300 must not
        // pass for new input, or the jitter would restart the count and the meet would never
        // close.
        systemIdle = now - lastInput + 300;
        EXPECT_EQ(check.tick(), expected);
    }

    // No idle time from the server (Wayland, offscreen): the program's own input decides.
    IdleCheck fallback(sessionInputClock([] { return std::optional<qint64>(); }, [&] { return ownStamp; }, [&] { return now; }),
                       [] { return true; });
    fallback.PCStopMin = 2;
    fallback.restart();
    // The one input after restart() makes the first tick Active; the two quiet ones after it fill
    // the limit of 2.
    ++ownStamp;
    EXPECT_EQ(fallback.tick(), IdleCheck::Tick::Active);
    EXPECT_EQ(fallback.tick(), IdleCheck::Tick::Counting);
    EXPECT_EQ(fallback.tick(), IdleCheck::Tick::Close);
}

// Timer events keep coming with nobody at the machine; if they raised the stamp, the idle count
// would restart again and again. The events go to a plain QObject, so the clock has to watch the
// whole application and not one window.
TEST(AppInputClock, CountsKeyboardAndMouseInputOnly)
{
    AppInputClock input;
    QObject target;
    const qint64 before = input.stamp();
    QTimerEvent timer(1);
    QCoreApplication::sendEvent(&target, &timer);
    EXPECT_EQ(input.stamp(), before);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&target, &key);
    EXPECT_EQ(input.stamp(), before + 1);
    // The function handed to an IdleCheck reads the same count as stamp().
    EXPECT_EQ(input.clock()(), before + 1);
}

// ---- Close-out offer ---------------------------------------------------------------------

// A meet with one group and 100 m: heats of round 0 and a final whose heat states the cases set.
class CloseOutTest : public testing::Test {
public:
    // Leaves the final's heat without results, so the meet starts unfinished; a case that needs a
    // finished one calls finishFinals().
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        e100 = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addGroupEvent(1, e100);
        meet.addRound(1, e100, 0, 1, 1);
        meet.addHeat(1, e100, 0, 1);
        meet.addRound(1, e100, 6, 1, 2);
        meet.addHeat(1, e100, 6, 1);
        ctx.OnlineUser = QStringLiteral("member");
        hooks.openCloseOut = [this] { ++closeOuts; };
        hooks.openSync = [this] { ++syncs; };
        hooks.endProgram = [this] { ++ends; };
    }
    // Marks the heats of rounds 6 and 9 that exist at the time of the call. A heat added later is
    // unfinished again until the next call.
    void finishFinals() { meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE roundID IN (6, 9)")}); }
    // Lends the fixture's database and counts the ending without closing anything, so a test can
    // still query the meet after run(). The lambdas point into the fixture, so a flow built on
    // them must not outlive it.
    ExitSession fakeSession()
    {
        return {[this] { return &meet.da(); }, [this] { ++sessionsEnded; return false; }};
    }

    // These members are public because the setup lambdas of OfferCase reach them through a
    // CloseOutTest reference, which a derived test class may not do with protected ones.
    FixtureMeet meet;
    AppContext ctx;
    ExitHooks hooks;
    MsgBoxHook boxes;
    int e100 = 0;
    int closeOuts = 0, syncs = 0, ends = 0, sessionsEnded = 0;
};

// Each step adds one thing that makes the meet unfinished again and then settles just that, so a
// wrong answer points to a single condition.
TEST_F(CloseOutTest, MeetIsFinishedWhenEveryFinalHasResultsAndEveryRoundIsScheduled)
{
    EXPECT_FALSE(meetFinished(meet.da())) << "final without results";
    finishFinals();
    EXPECT_TRUE(meetFinished(meet.da()));

    const int e200 = meet.addCatalogueEvent(103, QStringLiteral("男子"), QStringLiteral("200米"));
    meet.addGroupEvent(1, e200);
    meet.addRound(1, e200, 0, 1, 0);   // an ordinary round without a unit
    EXPECT_FALSE(meetFinished(meet.da()));
    // Gives the new round a unit. It has no heats at all, so the unit is what decides here.
    meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = 3 WHERE eventID = %1").arg(e200)});
    EXPECT_TRUE(meetFinished(meet.da()));

    const int c410 = meet.addCatalogueEvent(410, QStringLiteral("男子"), QStringLiteral("五项全能"), QStringLiteral("全能"));
    meet.addGroupEvent(1, c410);
    meet.addRound(1, c410, 9, 1, 0);   // a combined total needs no unit, but its heat needs results
    meet.addHeat(1, c410, 9, 1);
    EXPECT_FALSE(meetFinished(meet.da()));
    finishFinals();
    EXPECT_TRUE(meetFinished(meet.da()));

    // With no finals left, "every final has results" would hold for an empty set; the answer must
    // still be no.
    meet.exec({QStringLiteral("DELETE FROM tb_SG WHERE roundID IN (6, 9)")});
    EXPECT_FALSE(meetFinished(meet.da())) << "a meet without finals is not over";
}

struct OfferCase {
    const char *name;
    std::function<void(CloseOutTest &)> setup;
    ExitFlow::Reason reason;
    bool offered;
};

// The first case is the one where the offer is due. The others change one condition of it each,
// which shows that every one of them alone is enough to hold the offer back.
TEST_F(CloseOutTest, OfferOnlyOnAUserExitOfAFinishedMeetNeverBackedUp)
{
    const OfferCase cases[] = {
        {"finished meet", [](CloseOutTest &) {}, ExitFlow::Reason::User, true},
        {"idle close", [](CloseOutTest &) {}, ExitFlow::Reason::Idle, false},
        {"offered before in this run", [](CloseOutTest &t) { t.ctx.FinishOffered = true; }, ExitFlow::Reason::User, false},
        {"settings backed up",
         [](CloseOutTest &t) { t.meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('Finish', 'BackUp', '1')")}); },
         ExitFlow::Reason::User, false},
        {"no member account", [](CloseOutTest &t) { t.ctx.OnlineUser.clear(); }, ExitFlow::Reason::User, false},
        {"update downloading", [](CloseOutTest &t) { t.hooks.updateRunning = [] { return true; }; }, ExitFlow::Reason::User, false},
        {"close-out window not there", [](CloseOutTest &t) { t.hooks.openCloseOut = nullptr; }, ExitFlow::Reason::User, false},
        {"final unfinished", [](CloseOutTest &t) { t.meet.exec({QStringLiteral("UPDATE tb_SG SET state = '' ")}); },
         ExitFlow::Reason::User, false},
    };
    for (const OfferCase &c : cases) {
        SCOPED_TRACE(c.name);
        CloseOutTest &t = *this;
        // All cases share one fixture, so the state is put back before each. Without this the
        // 'Finish' row of one case, or the cleared account of another, would suppress the offer in
        // those that follow.
        meet.exec({QStringLiteral("DELETE FROM tb_sys WHERE Type = 'Finish'")});
        finishFinals();
        ctx.FinishOffered = false;
        ctx.OnlineUser = QStringLiteral("member");
        hooks.updateRunning = nullptr;
        hooks.openCloseOut = [this] { ++closeOuts; };
        // Runs last, as the reset above would undo its change.
        c.setup(t);
        // Asks for the decision alone; run() would show the box and end the session.
        EXPECT_EQ(ExitFlow(ctx, fakeSession(), hooks).closeOutDue(meet.da(), c.reason), c.offered);
    }
}

// The close-out window works on the meet that is still open, so on Yes the flow must neither end
// the session nor open the synchronisation nor end the program.
TEST_F(CloseOutTest, YesHandsTheOpenSessionToTheCloseOutWindow)
{
    finishFinals();
    boxes.answer(MsgYes);
    ctx.NextTmpAthID = -12;
    ExitFlow flow(ctx, fakeSession(), hooks);
    EXPECT_EQ(flow.run(ExitFlow::Reason::User), ExitFlow::Outcome::CloseOut);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, closeOutOfferText());
    EXPECT_EQ(boxes.shown()[0].style, 36);
    EXPECT_EQ(closeOuts, 1);
    EXPECT_EQ(sessionsEnded, 0);
    EXPECT_EQ(syncs + ends, 0);
    // The value of NextTmpAthID is already in the database on this path too, although the session
    // goes on.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'TMaID' AND Name = 'TMaID'")).toString(),
              QStringLiteral("-12"));

    // The close-out window closed and set the flag: the next exit goes straight on.
    ctx.FinishOffered = true;
    boxes.clear();
    // The same flow object runs a second time, so the first run must have released its guard, or
    // this would answer AlreadyRunning.
    EXPECT_EQ(flow.run(ExitFlow::Reason::User), ExitFlow::Outcome::Synchronise);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(sessionsEnded, 1);
}

TEST_F(CloseOutTest, NoGoesOnToSaveAndAnIdleCloseNeverAsks)
{
    finishFinals();
    boxes.answer(MsgNo);
    EXPECT_EQ(ExitFlow(ctx, fakeSession(), hooks).run(ExitFlow::Reason::User), ExitFlow::Outcome::Synchronise);
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(closeOuts, 0);
    EXPECT_EQ(sessionsEnded, 1);

    boxes.clear();
    EXPECT_EQ(ExitFlow(ctx, fakeSession(), hooks).run(ExitFlow::Reason::Idle), ExitFlow::Outcome::Ended);
    EXPECT_TRUE(boxes.shown().isEmpty());
    // The one synchronisation comes from the User exit above, as the counters run on over both
    // exits.
    EXPECT_EQ(syncs, 1) << "an idle close opens no synchronisation window";
    EXPECT_EQ(ends, 1);
}

// The hook runs in the middle of the outer exit and calls run() on the same flow, as an idle tick
// could while a window is being unloaded. The finals are left without results, so no offer gets in
// between.
TEST_F(CloseOutTest, SecondExitDuringTheFirstIsRefused)
{
    // The hook captures this pointer by reference and is set before the flow exists; the address
    // is filled in before run() first uses it.
    ExitFlow *flow = nullptr;
    // Starts with a value other than the expected one, so a hook that is never called fails the
    // test.
    ExitFlow::Outcome inner = ExitFlow::Outcome::Ended;
    hooks.unloadWorkWindow = [&] { inner = flow->run(ExitFlow::Reason::Idle); };
    ExitFlow outer(ctx, fakeSession(), hooks);
    flow = &outer;
    EXPECT_EQ(outer.run(ExitFlow::Reason::User), ExitFlow::Outcome::Synchronise);
    EXPECT_EQ(inner, ExitFlow::Outcome::AlreadyRunning);
    EXPECT_EQ(sessionsEnded, 1);
}

// ---- Exit paths on a real session ----------------------------------------------------------

const QString MeetName = QStringLiteral("第六届区中学生田径运动会");

// What the exit finds, followed by the outcome and how often each hook has to be called.
struct PathCase {
    const char *name;
    ExitFlow::Reason reason;
    bool softUpdated;
    bool syncWindow;   // the synchronisation window is part of the program
    ExitFlow::Outcome outcome;
    int syncs, updaters, ends;
};

// A meet session open on a master in a temporary program folder, as the exit finds it.
class ExitSessionTest : public testing::Test {
protected:
    // The settings entry with the sealed path and the master file itself are in place before ABC
    // opens the meet.
    void SetUp() override
    {
        ctx = app.context();
        settings = std::make_unique<SettingsStore>(settingsDir.filePath(QStringLiteral("settings.ini")));
        ASSERT_TRUE(settings->SaveAppSetting(QStringLiteral("RegConn"), SealStr(QStringLiteral("<zevinfo>") + ctx.MasterDbFile)));
        meetdbtest::makeMaster(ctx.MasterDbFile, QStringLiteral("Pass§0001"), QStringLiteral("older"), MeetName,
                               QStringLiteral("QXYD"));
        ASSERT_TRUE(SetFileDate(ctx.MasterDbFile, clock.addSecs(-3600)));
        auto db = std::make_shared<MeetDb>(ctx, *settings, values);
        // Each reading moves the clock on by a minute, so times taken one after another differ
        // however fast the test runs. The clock and the seeded generator are set before ABC, so
        // the opening already uses them.
        db->setClock([this] { return clock = clock.addSecs(60); });
        db->setRandom(&random);
        ASSERT_TRUE(db->ABC(QString()));
        // ctx keeps the session alive after SetUp returns; the exit is expected to reset this
        // pointer.
        ctx.TheMeetDb = db;
        ctx.CurGameName = values.CurGameName;
    }

    QStringList archives() const { return listArchives(gameArchiveFolder(ctx.AppPath, MeetName)); }
    // The trailing star and the Hidden filter also catch files whose names go on after .swf and
    // hidden ones, so no leftover beside a work copy is overlooked.
    QStringList workCopies() const { return QDir(ctx.TempPath).entryList({QStringLiteral("*.swf*")}, QDir::Files | QDir::Hidden); }

    TempAppFolder app;
    QTemporaryDir settingsDir;
    AppContext ctx;
    std::unique_ptr<SettingsStore> settings;
    MeetValues values;
    QDateTime clock = QDateTime::currentDateTime().addDays(1);
    QRandomGenerator random{31};
    MsgBoxHook boxes;
};

// Adds the parameter to the shared fixture; ExitSessionTest itself stays free of it for the plain
// test further down.
class ExitPathTest : public ExitSessionTest, public testing::WithParamInterface<PathCase> {};

TEST_P(ExitPathTest, LeavesASavedMasterAndOneNewArchiveAndNoSession)
{
    const PathCase &c = GetParam();
    // A change made in the open session. It is looked for in the master afterwards, which proves
    // that the exit saved the work and did not just close.
    ASSERT_TRUE(ctx.TheMeetDb->RunSql(QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('test', 'change', 'A')")));
    ASSERT_TRUE(QFileInfo::exists(ctx.OpenFlagFile));
    ASSERT_TRUE(archives().isEmpty());
    ctx.NextTmpAthID = -7;
    ctx.SoftUpdated = c.softUpdated;

    int syncs = 0, updaters = 0, ends = 0, workWindows = 0;
    ExitHooks hooks;
    hooks.unloadWorkWindow = [&] { ++workWindows; };
    // Left empty otherwise, which the flow takes as a program without that window: a User exit
    // then ends the program.
    if (c.syncWindow)
        hooks.openSync = [&] { ++syncs; };
    hooks.startUpdater = [&] { ++updaters; };
    hooks.endProgram = [&] { ++ends; };
    IdleCheck check([] { return 0; }, [] { return true; });
    // Its close function is empty because it is never to be called; the test watches whether the
    // flow stops the timer, so that no idle close can start during the exit.
    IdleCloser idle(check, {});
    idle.start();
    ExitFlow flow(ctx, theMeetSession(ctx, values), hooks);
    flow.setIdleCloser(&idle);

    EXPECT_EQ(flow.run(c.reason), c.outcome);
    EXPECT_FALSE(idle.isActive());
    EXPECT_EQ(workWindows, 1);
    EXPECT_EQ(syncs, c.syncs);
    EXPECT_EQ(updaters, c.updaters);
    EXPECT_EQ(ends, c.ends);

    EXPECT_EQ(ctx.TheMeetDb, nullptr);
    EXPECT_TRUE(ctx.DbSaved);
    EXPECT_TRUE(boxes.shown().isEmpty());
    const QString master = ctx.MasterDbFile;
    // Read from the master file after the session is gone, not through the database that made the
    // change.
    EXPECT_EQ(meetdbtest::masterRows(master, QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'test'")),
              QStringList{QStringLiteral("A")});
    EXPECT_EQ(meetdbtest::masterRows(master, QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'TMaID'")),
              QStringList{QStringLiteral("-7")});
    ASSERT_EQ(archives().size(), 1);
    EXPECT_EQ(flow.lastArchive(), gameArchiveFolder(ctx.AppPath, MeetName) + QLatin1Char('/') + archives()[0]);
    // The archive has to be a byte-for-byte copy of the master as saved, including the two rows
    // checked above.
    EXPECT_EQ(meetdbtest::readAll(flow.lastArchive()), meetdbtest::readAll(master));
    // The open flag, the work copies and the side file with "1" after the master's name must all
    // be gone.
    EXPECT_FALSE(QFileInfo::exists(ctx.OpenFlagFile));
    EXPECT_TRUE(workCopies().isEmpty()) << workCopies().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(master + QLatin1Char('1')));
}

// A waiting update comes before the synchronisation: with softUpdated set, even a User exit starts
// the updater and ends. The program is not ended when the synchronisation opens, hence 1, 0, 0 in
// the first row. The names become parts of test names, so they may hold only letters and digits.
const PathCase kPaths[] = {
    {"UserExitOpensTheSynchronisation", ExitFlow::Reason::User, false, true, ExitFlow::Outcome::Synchronise, 1, 0, 0},
    {"UserExitWithoutSynchronisationWindowEnds", ExitFlow::Reason::User, false, false, ExitFlow::Outcome::Ended, 0, 0, 1},
    {"IdleCloseEnds", ExitFlow::Reason::Idle, false, true, ExitFlow::Outcome::Ended, 0, 0, 1},
    {"ExitAfterUpdateStartsTheUpdater", ExitFlow::Reason::User, true, true, ExitFlow::Outcome::Ended, 0, 1, 1},
    {"IdleCloseAfterUpdateStartsTheUpdater", ExitFlow::Reason::Idle, true, true, ExitFlow::Outcome::Ended, 0, 1, 1},
};
INSTANTIATE_TEST_SUITE_P(Paths, ExitPathTest, testing::ValuesIn(kPaths),
                         [](const testing::TestParamInfo<PathCase> &info) { return std::string(info.param.name); });

// An exit whose archive cannot be written still saves the master, and the user at the screen is
// told that this time no archive was made, and why; nothing is written outside the program
// folder. An idle close has no one to tell: it ends without a box.
TEST_F(ExitSessionTest, AnArchiveThatCannotBeWrittenIsTold)
{
    // Lies beside the program folder. The linked cases point the archive folder here, so an exit
    // that followed the link would leave a file in it.
    const QString outside = app.path() + QStringLiteral("/../outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    const struct {
        const char *label;
        bool linked;      // else a file stands where the folder should be
        ExitFlow::Reason reason;
        QString told;     // "" for no box
    } cases[] = {
        {"LinkedFolder", true, ExitFlow::Reason::User,
         QStringLiteral("运动会数据已保存，但本次退出未能存档！\r\n\r\n原因：运动会“第六届区中学生田径运动会”的存档文件夹是符号链接。")},
        {"FileInTheFoldersPlace", false, ExitFlow::Reason::User,
         QStringLiteral("运动会数据已保存，但本次退出未能存档！\r\n\r\n原因：运动会“第六届区中学生田径运动会”的存档文件夹被同名的文件占用。")},
        {"IdleClose", true, ExitFlow::Reason::Idle, QString()},
    };
    const QString folder = gameArchiveFolder(ctx.AppPath, MeetName);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The first pass uses the session from SetUp. Each exit drops it, so later passes open the
        // saved master again.
        if (!ctx.TheMeetDb) {
            auto db = std::make_shared<MeetDb>(ctx, *settings, values);
            ASSERT_TRUE(db->ABC(QString()));
            ctx.TheMeetDb = db;
        }
        boxes.clear();
        // Removes the link or file of the pass before, not what a link points to. On the first
        // pass there is nothing to remove and remove() fails, which the second half of the
        // condition allows.
        ASSERT_TRUE(QFile::remove(folder) || !QFileInfo::exists(folder));
        if (c.linked) {
            ASSERT_TRUE(QFile::link(outside, folder));
        } else {
            QFile file(folder);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
        }
        ASSERT_TRUE(ctx.TheMeetDb->RunSql(QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('test', 'change', 'A')")));
        ExitHooks hooks;
        // openSync stays empty, so the User exits end the program too and all three cases share
        // one outcome.
        hooks.endProgram = [] {};
        ExitFlow flow(ctx, theMeetSession(ctx, values), hooks);
        EXPECT_EQ(flow.run(c.reason), ExitFlow::Outcome::Ended);
        EXPECT_TRUE(ctx.DbSaved);
        EXPECT_EQ(flow.lastArchive(), QString());
        if (c.told.isEmpty()) {
            EXPECT_TRUE(boxes.shown().isEmpty());
        } else {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown()[0].prompt, c.told);
            EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("提示"));
        }
        // Hidden files are listed as well, so a temporary file left behind the link would also
        // show.
        EXPECT_TRUE(QDir(outside).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
    // One row for each of the three passes: every exit saved its change although the archive
    // failed, and each later session was opened on the master saved before it.
    EXPECT_EQ(meetdbtest::masterRows(ctx.MasterDbFile, QStringLiteral("SELECT COUNT(*) FROM tb_sys WHERE Type = 'test'")),
              QStringList{QStringLiteral("3")});
}

} // namespace
