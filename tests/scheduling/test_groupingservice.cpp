// Automatic grouping without a window on a small meet: rounds grouped one batch each, a failed
// round left as it was and named, the progress reported, the rounds window's regrouping, and
// the scope of cancelling a grouping with its questions.
#include "scheduling/groupingservice.h"

#include "core/jetfunctions.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Group 甲组 with one unit; three events, each with an ungrouped first round of one heat and
// four entrants; the 100 m also has a final.
class GroupingServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        const int team = meet.addTeam(1, 1, QStringLiteral("一中"));
        qint64 id = 101;
        int evID = 101;
        for (const QString &name : {QStringLiteral("100米"), QStringLiteral("200米"), QStringLiteral("400米")}) {
            const int e = meet.addCatalogueEvent(evID++, QStringLiteral("男子"), name);
            meet.addGroupEvent(1, e);
            meet.addRound(1, e, 0, 1);
            events << e;
            for (int i = 0; i < 4; ++i, ++id) {
                meet.addAthlete(id, team, QStringLiteral("选手%1").arg(id));
                meet.addEntry(id, 1, e);
            }
        }
        meet.addRound(1, events[0], 6, 1);
        meet.exec({QStringLiteral("UPDATE tb_evID SET NpG = 8"), QStringLiteral("UPDATE tb_ER SET roundName = '预赛' WHERE roundID = 0")});
    }
    QList<HeatListItem> ungrouped()
    {
        QList<HeatListItem> items;
        for (const HeatListItem &item : readHeatList(meet.da(), QString()).value_or(HeatList{}).items)
            if (!item.grouped)
                items << item;
        return items;
    }
    qint64 gerID(int eventID, int roundID) const { return 1000000 + eventID * 100 + roundID; }

    FixtureMeet meet;
    QList<int> events;
};

TEST_F(GroupingServiceTest, EveryRoundIsGroupedAndTheProgressRisesToTheEnd)
{
    GroupingService service(3);
    QList<int> percents;
    service.setProgress([&](int percent, const HeatListItem &) { percents << percent; });
    QList<HeatListItem> items = ungrouped();
    ASSERT_EQ(items.size(), 3);
    const AutoGroupOutcome out = service.groupRounds(meet.da(), items, true);
    EXPECT_TRUE(out.failed.isEmpty());
    EXPECT_EQ(out.grouped.size(), 3);
    EXPECT_EQ(percents, (QList<int>{17, 33, 50, 67, 83, 100}));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("roundID = 0")), 12);
    EXPECT_EQ(meet.count(QStringLiteral("tb_ER"), QStringLiteral("roundID = 0 AND isFZ = 'Y'")), 3);
    for (const HeatListItem &item : items)
        EXPECT_TRUE(item.grouped);
}

// A round with a finished heat is only marked grouped, inside the run's one transaction (a
// commit of its own per round cost a large meet thousands of disk flushes before the progress
// moved), and the progress counts it like the others from the first round on.
TEST_F(GroupingServiceTest, ARoundWithAFinishedHeatIsMarkedInTheRunAndCountedFromTheFirstRound)
{
    meet.addHeat(1, events[0], 0, 1);
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ'")});
    int commits = 0;
    sqlite3_commit_hook(sqliteHandleOf(meet.db()), [](void *n) { return ++*static_cast<int *>(n), 0; }, &commits);
    GroupingService service(3);
    QList<QPair<int, qint64>> progress;
    service.setProgress([&](int percent, const HeatListItem &item) { progress.append({percent, item.gerID}); });
    QList<HeatListItem> items = ungrouped();
    ASSERT_EQ(items.size(), 3);
    ASSERT_EQ(items.first().gerID, gerID(events[0], 0));
    const AutoGroupOutcome out = service.groupRounds(meet.da(), items, true);
    sqlite3_commit_hook(sqliteHandleOf(meet.db()), nullptr, nullptr);

    EXPECT_TRUE(out.failed.isEmpty());
    EXPECT_EQ(out.kept, QList<qint64>{gerID(events[0], 0)});
    EXPECT_EQ(out.grouped.size(), 2);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(progress.value(0), qMakePair(17, gerID(events[0], 0)));
    EXPECT_EQ(progress.size(), 6);
    EXPECT_EQ(progress.last().first, 100);
    EXPECT_EQ(meet.count(QStringLiteral("tb_ER"), QStringLiteral("roundID = 0 AND isFZ = 'Y'")), 3);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(events[0])), 0)
        << "the finished round keeps its start list as it was";
    for (const HeatListItem &item : items)
        EXPECT_TRUE(item.grouped);
}

// The rounds only marked are marked together; a mark refused leaves its round unmarked and named,
// and every other round is saved as before.
TEST_F(GroupingServiceTest, ARefusedMarkNamesItsRoundAndTheOthersAreSaved)
{
    meet.addHeat(1, events[0], 0, 1);
    meet.addHeat(1, events[1], 0, 1);
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ'"),
               QStringLiteral("CREATE TRIGGER gs_mark BEFORE UPDATE OF isFZ ON tb_ER WHEN NEW.eventID = %1"
                              " BEGIN SELECT RAISE(ABORT, 'injected'); END").arg(events[1])});
    GroupingService service(3);
    QList<HeatListItem> items = ungrouped();
    ASSERT_EQ(items.size(), 3);
    const AutoGroupOutcome out = service.groupRounds(meet.da(), items, true);

    ASSERT_EQ(out.failed.size(), 1);
    EXPECT_TRUE(out.failed.first().contains(QStringLiteral("200米"))) << out.failed.first().toStdString();
    EXPECT_EQ(out.kept, QList<qint64>{gerID(events[0], 0)});
    EXPECT_EQ(out.grouped, QList<qint64>{gerID(events[2], 0)});
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eventID, isFZ FROM tb_ER WHERE roundID = 0 ORDER BY eventID")),
              (QStringList{QStringLiteral("%1|Y").arg(events[0]), QStringLiteral("%1|N").arg(events[1]),
                           QStringLiteral("%1|Y").arg(events[2])}));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(events[2])), 4);
}

TEST_F(GroupingServiceTest, TheRoundsWindowsRegroupingNamesTheRoundThatFailed)
{
    meet.exec({QStringLiteral("CREATE TRIGGER gs_fail BEFORE INSERT ON tb_Result WHEN NEW.eventID = %1"
                              " BEGIN SELECT RAISE(ABORT, 'injected'); END").arg(events[1])});
    GroupingService service(3);
    QString error;
    EXPECT_FALSE(service.regroup(meet.da(), {}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("200米"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("400米")));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(events[1])), 0);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT isFZ FROM tb_ER WHERE eventID = %1").arg(events[1])).toString(), QStringLiteral("N"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(events[2])), 4);
}

TEST_F(GroupingServiceTest, TheCancelScopeIsTheEventsOrdinaryRoundsAndSeesEveryKindOfResult)
{
    GroupingService service(3);
    QList<HeatListItem> items = ungrouped();
    service.groupRounds(meet.da(), items, true);
    const RoundKey first{1, events[0], 0};
    MsgBoxHook boxes;
    // A result typed into the final counts, though no heat is finished: named, and No keeps it.
    meet.addHeat(1, events[0], 6, 1);
    meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID, result) VALUES (1, %1, 6, 1, 1, 101, '11.20')")
                   .arg(events[0])});
    const int rows = meet.count(QStringLiteral("tb_Result"));
    QString error;
    boxes.answer(MsgNo);
    EXPECT_FALSE(cancelGrouping(meet.da(), first, &error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().at(0).prompt.contains(QStringLiteral("选手101（101） 甲组 男子100米")))
        << boxes.shown().at(0).prompt.toStdString();
    EXPECT_TRUE(boxes.shown().at(0).prompt.contains(QStringLiteral("第1组第1道 11.20")));
    EXPECT_EQ(boxes.shown().at(0).style, MsgYesNo | MsgExclamation | MsgDefaultButton2);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result")), rows);

    boxes.clear();
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    ASSERT_TRUE(cancelGrouping(meet.da(), first, &error)) << error.toStdString();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown().at(1).title, QStringLiteral("再次确认"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(events[0])), 0);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID <> %1").arg(events[0])), 8) << "other events keep theirs";
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("eventID = %1 AND roundID = 0").arg(events[0])), 1) << "the heats stay";

    // A heat delivered for review with no typed row asks in the window's words, twice.
    boxes.clear();
    const RoundKey second{1, events[1], 0};
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'BJ' WHERE eventID = %1").arg(events[1])});
    boxes.answer(MsgYes);
    boxes.answer(MsgNo);
    EXPECT_FALSE(cancelGrouping(meet.da(), second, &error));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown().at(0).prompt, cancelGroupingQuestion());
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("特别提示"));
    EXPECT_NE(boxes.shown().at(0).style & MsgDefaultButton2, 0);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(events[1])), 4);
    // Start lists alone: nothing asked.
    boxes.clear();
    ASSERT_TRUE(cancelGrouping(meet.da(), RoundKey{1, events[2], 0}, &error));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(events[2])), 0);
}

} // namespace
