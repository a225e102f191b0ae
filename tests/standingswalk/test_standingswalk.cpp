// The generated walk of late changes (walk.h) on a small meet in progress: a fixed set of seeds
// in every test run, and a long walk on demand (scripts/standings-walk).
#include "walk.h"
#include "walkmeet.h"

#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

// Step kinds whose rules are still to come, switched off for the test set (none now).
const QSet<QString> kWalkStepsAwaited;

WalkOptions walkOptions(int steps)
{
    WalkOptions options;
    options.steps = steps;
    if (qEnvironmentVariableIntValue("STANDINGS_WALK_ALL") == 0)
        options.off = kWalkStepsAwaited;
    return options;
}

TEST(StandingsWalk, EverySeedKeepsEveryViewRankedAsItsRowsGive)
{
    const WalkOptions options = walkOptions(40);
    QSet<QString> effective;
    // The even seeds walk the meet scored by its custom tables; 10 and 18 edit a table row that
    // scores a sub-event that has run.
    for (const quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 10u, 18u}) {
        const WalkOutcome outcome = runWalk(seed, options);
        EXPECT_TRUE(outcome.ok) << outcome.report().toStdString();
        effective.unite(outcome.effective);
        if (qEnvironmentVariableIsSet("STANDINGS_WALK_PRINT"))
            for (const WalkStep &s : outcome.steps)
                printf("%u: %s\n", seed, qPrintable(s.text()));
    }
    // Every kind of step changed the meet somewhere (or was refused as it should be): none of them
    // walks past what it names.
    for (const QString &kind : walkStepKinds())
        EXPECT_TRUE(effective.contains(kind) || options.off.contains(kind)) << kind.toStdString() << " changed nothing";
}

// A late entry placed in a finished sub-event sends it back, and its total waits for it with no
// points, whether the sub-event scores by places (the newcomer moves them) or by its table (the
// newcomer has no result and the others keep their points).
TEST(StandingsWalk, LateEntryInAFinishedSubEventLeavesItsTotalWaiting)
{
    for (const bool byTables : {false, true}) {
        WalkOptions options;
        options.byTables = byTables;
        WalkStep placed;
        placed.kind = QStringLiteral("安排参赛");
        placed.round = {WalkMeet::Men, WalkMeet::MSubLong, WalkMeet::SubRound};
        placed.sgID = 1;
        placed.athID = 206; // a long jumper, not in the combined event
        const QString failure = replayWalk({placed}, options);
        EXPECT_TRUE(failure.isEmpty()) << (byTables ? "by tables: " : "by places: ") << failure.toStdString();
    }
}

// STANDINGS_WALK_STEPS steps in walks of STANDINGS_WALK_LENGTH (60) steps each, seeds from
// STANDINGS_WALK_SEED (1) on; skipped unless asked for.
TEST(StandingsWalk, LongWalk)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const int total = env.value(QStringLiteral("STANDINGS_WALK_STEPS")).toInt();
    if (total <= 0)
        GTEST_SKIP() << "STANDINGS_WALK_STEPS not set";
    const WalkOptions options = walkOptions(std::max(1, env.value(QStringLiteral("STANDINGS_WALK_LENGTH"), QStringLiteral("60")).toInt()));
    quint32 seed = env.value(QStringLiteral("STANDINGS_WALK_SEED"), QStringLiteral("1")).toUInt();
    int done = 0;
    int failures = 0;
    for (; done < total; ++seed) {
        const WalkOutcome outcome = runWalk(seed, options);
        done += std::max(1, outcome.stepsRun);
        if (!outcome.ok) {
            ++failures;
            ADD_FAILURE() << outcome.report().toStdString();
        }
        printf("seed %u: %d steps%s (%d in all)\n", seed, outcome.stepsRun, outcome.ok ? "" : " FAILED", done);
        fflush(stdout);
    }
    EXPECT_EQ(failures, 0);
}

} // namespace
