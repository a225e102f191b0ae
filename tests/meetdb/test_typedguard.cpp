// The guard of typed rows on a meet in progress: what a reach touches (a table of reaches), the
// boxes naming the rows one a line, a result typed after the question stopping the step, and
// the rounds no regrouping may redraw.
#include "meetdb/typedguard.h"

#include "core/dataaccess.h"
#include "support/msgboxhook.h"
#include "support/runningmeet.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

struct ReachCase {
    const char *name;
    std::function<TypedReach(const RunningMeet &)> reach;
    QList<qint64> rows;  // the athletes of the typed rows touched, in heat and lane order
    QStringList heats;   // "<sgID>:<finished>" of the heats touched
    int joined = 0;      // finished heats gaining a row
};

const ReachCase kReachCases[] = {
    {"AnAthleteTouchesHisTypedRowsOnly", [](const RunningMeet &) { return TypedReach().athlete(11); }, {11}, {"1:1"}},
    {"AFinishedHeatTouchesEveryRowEvenWithoutAResult",
     [](const RunningMeet &m) { return TypedReach().heat(m.heats100(), 2); }, {32, 12, 22}, {"2:1"}},
    {"ARoundNotRunTouchesNothing", [](const RunningMeet &m) { return TypedReach().round(m.heats400()); }, {}, {}},
    {"ARowWithoutAResultInAnOpenHeatTouchesNothing", [](const RunningMeet &m) { return TypedReach().row(m.heats200(), 11); }, {}, {}},
    {"ARowTypedInAnOpenHeat", [](const RunningMeet &m) { return TypedReach().row(m.heats200(), 24); }, {24}, {"1:0"}},
    {"AFinishedHeatGainingARow", [](const RunningMeet &m) { return TypedReach().joins(m.heats100(), 3); }, {}, {"3:1"}, 1},
    {"AnOpenHeatGainingARowTouchesNothing", [](const RunningMeet &m) { return TypedReach().joins(m.heats200(), 1); }, {}, {}},
    {"SeveralPartsTogether",
     [](const RunningMeet &m) { return TypedReach().row(m.heats100(), 13).row(m.heats200(), 14).joins(m.heats100(), 1); },
     {13, 14}, {"3:1", "1:0", "1:1"}, 1},
};

class TypedReachTest : public testing::TestWithParam<ReachCase> {};

TEST_P(TypedReachTest, TouchesTheTypedRowsAndTheFinishedHeats)
{
    const ReachCase &c = GetParam();
    RunningMeet m;
    QString error;
    const std::optional<TypedTouch> touch = readTypedTouch(m.meet.da(), c.reach(m), &error);
    ASSERT_TRUE(touch) << error.toStdString();
    QList<qint64> rows;
    for (const TypedRow &r : touch->rows)
        rows << r.athID;
    EXPECT_EQ(rows, c.rows);
    QStringList heats;
    for (const TypedHeat &h : touch->heats)
        heats << QStringLiteral("%1:%2").arg(h.sgID).arg(h.finished ? 1 : 0);
    EXPECT_EQ(heats, c.heats);
    EXPECT_EQ(touch->joined.size(), c.joined);
    EXPECT_EQ(touch->none(), c.rows.isEmpty() && c.joined == 0);
}

INSTANTIATE_TEST_SUITE_P(Reaches, TypedReachTest, testing::ValuesIn(kReachCases),
                         [](const testing::TestParamInfo<ReachCase> &info) { return std::string(info.param.name); });

TEST(TypedGuard, TheQuestionNamesEachRowOnALineAndTheHeatsThatGoBack)
{
    RunningMeet m;
    const auto touch = readTypedTouch(m.meet.da(), TypedReach().row(m.heats100(), 11).row(m.heats100(), 32).joins(m.heats100(), 3));
    ASSERT_TRUE(touch);
    EXPECT_EQ(typedTouchQuestion(*touch, TypedStep{QStringLiteral("取消参赛")}),
              QStringLiteral("取消参赛，将删除或改动以下 2 项已录入的成绩：\r\n"
                             "李明亮（11） 初中男子组 男子100米 预赛 第1组第4道 12.20 第1名 （已完成）\r\n"
                             "郑文凯（32） 初中男子组 男子100米 预赛 第2组第3道 DNS （已完成）\r\n\r\n"
                             "以下已完成的组将增加运动员：\r\n初中男子组 男子100米 预赛 第3组（已完成）\r\n\r\n"
                             "涉及的 3 个已完成的组将退回【未完成】，需重新录入名次。\r\n\r\n"
                             "是否继续？\r\n（选“否”：不作任何改动）"));
    TypedStep refused{QStringLiteral("删除队员"), TypedRule::Refuse};
    EXPECT_EQ(typedTouchRefusal(*touch, refused).section(QStringLiteral("\r\n"), 0, 0), QStringLiteral("删除队员不能进行，以下成绩已录入："));
    refused.refusal = [](const TypedTouch &t) { return athleteFinishedText(int(t.rows.size())); };
    EXPECT_TRUE(typedTouchRefusal(*touch, refused).startsWith(QStringLiteral("该运动员有 2 个项目/赛次完成比赛\r\n\r\n不能删除该运动员了！\r\n\r\n李明亮（11）")));
}

TEST(TypedGuard, ALongListShowsFifteenLinesAndCountsTheRest)
{
    QStringList lines;
    for (int i = 1; i <= 17; ++i)
        lines << QString::number(i);
    const QStringList shown = typedBoxLines(lines).split(QStringLiteral("\r\n"));
    EXPECT_EQ(shown.size(), 16);
    EXPECT_EQ(shown.at(14), QStringLiteral("15"));
    EXPECT_EQ(shown.last(), QStringLiteral("……其余 2 项"));
    EXPECT_EQ(typedBoxLines(lines.mid(0, 15)).split(QStringLiteral("\r\n")).size(), 15);
}

// The question comes before the step writes: a result typed meanwhile (a terminal's, say) is not
// taken on that word. The step stops, and nothing of it stays.
TEST(TypedGuard, AResultTypedAfterTheQuestionStopsTheStep)
{
    RunningMeet m;
    MsgBoxHook boxes;
    TypedGuard guard(m.meet.da(), TypedReach().row(m.heats200(), 11), TypedStep{QStringLiteral("取消参赛")});
    ASSERT_EQ(guard.decide(), TypedVerdict::Go);
    EXPECT_TRUE(boxes.shown().isEmpty()) << "nothing typed: nothing to ask";
    m.meet.exec({QStringLiteral("UPDATE tb_Result SET result = '27.10' WHERE athID = 11 AND eventID = %1").arg(m.e200)});
    const QStringList before = m.dump();
    QString error;
    EXPECT_FALSE(guard.runBatch(
        [&] { return m.meet.da().ExecSql(QStringLiteral("DELETE FROM tb_Result WHERE athID = 11 AND eventID = %1").arg(m.e200)); }, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("请重新操作"))) << error.toStdString();
    EXPECT_EQ(m.dump(), before);
}

TEST(TypedGuard, YesReopensTheFinishedHeatsWithTheirRoundsViewAndLeavesTheOthers)
{
    RunningMeet m;
    MsgBoxHook boxes;
    boxes.answer(MsgYes);
    TypedGuard guard(m.meet.da(), TypedReach().row(m.heats100(), 22), TypedStep{QStringLiteral("取消参赛")});
    ASSERT_TRUE(guard.goesAhead());
    ASSERT_TRUE(guard.runBatch([] { return true; }));
    EXPECT_EQ(m.finishedHeats(), (QStringList{QStringLiteral("1|%1|0|1").arg(m.e100), QStringLiteral("1|%1|0|3").arg(m.e100)}));
    EXPECT_EQ(m.meet.value(QStringLiteral("SELECT WH FROM tb_SG WHERE eventID = %1 AND sgID = 2").arg(m.e100)).toString(),
              QStringLiteral("+1.2"))
        << "the heat keeps its wind";
}

// The round's all-heats view waits for every heat: delivered for review, it goes back with a heat
// that reopens, as it does finished.
TEST(TypedGuard, ADeliveredAllHeatsViewGoesBackWithTheHeat)
{
    RunningMeet m;
    MsgBoxHook boxes;
    boxes.answer(MsgYes);
    m.meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'BJ' WHERE eventID = %1 AND sgID = 100").arg(m.e100)});
    TypedGuard guard(m.meet.da(), TypedReach().row(m.heats100(), 22), TypedStep{QStringLiteral("取消参赛")});
    ASSERT_TRUE(guard.goesAhead());
    ASSERT_TRUE(guard.runBatch([] { return true; }));
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT sgID, IFNULL(state, '') FROM tb_SG WHERE eventID = %1 AND roundID = 0 ORDER BY sgID")
                              .arg(m.e100)),
              (QStringList{QStringLiteral("1|CJ"), QStringLiteral("2|"), QStringLiteral("3|CJ"), QStringLiteral("100|")}));
}

TEST(TypedGuard, TheRoundsThatHaveRunAreThoseWithATypedRowOrAHeatState)
{
    RunningMeet m;
    const auto run = roundsThatHaveRun(m.meet.da());
    ASSERT_TRUE(run);
    EXPECT_EQ(*run, (QSet<qint64>{m.heats100().gerID(), m.heats200().gerID()}));
    // A heat delivered for review has run too; the condition for statements agrees.
    m.meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'BJ' WHERE eventID = %1").arg(m.e400)});
    EXPECT_EQ(roundsThatHaveRun(m.meet.da())->size(), 3);
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT eventID FROM tb_ER AS X WHERE ") + roundHasRunCondition(QStringLiteral("X"))
                          + QStringLiteral(" ORDER BY eventID")),
              (QStringList{QString::number(m.e100), QString::number(m.e200), QString::number(m.e400)}));
    const auto names = roundNames(m.meet.da(), {m.heats100().gerID(), m.longJump().gerID()});
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (QStringList{QStringLiteral("初中男子组 男子100米 预赛"), QStringLiteral("初中男子组 男子跳远 预赛")}));
}

// The boxes name an athlete by the bib he wears, as the start lists and the order book print it:
// at the meet's bib-cloth digits, the plain number where the meet prints none (or says nothing).
struct BibBoxCase {
    const char *name;
    const char *clothDigits; // the "uHMWS" row's Name; nullptr: the meet has no such row
    const char *bib11, *bib100;
};

const BibBoxCase kBibBoxCases[] = {
    {"NoSettingRow", nullptr, "11", "100"},
    {"NoBibsPrinted", "0", "11", "100"},
    {"ThreeDigits", "3", "011", "100"},
    {"SixDigits", "6", "000011", "000100"},
};

class TypedBibBoxes : public testing::TestWithParam<BibBoxCase> {};

TEST_P(TypedBibBoxes, EveryBoxNamesTheBibAsTheMeetPrintsIt)
{
    const BibBoxCase &c = GetParam();
    RunningMeet m;
    if (c.clothDigits)
        m.meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('uHMWS', '%1', '')").arg(QString::fromUtf8(c.clothDigits))});
    // 赵一鸣, entered again since the numbering, wears no bib yet.
    m.meet.exec({QStringLiteral("UPDATE tb_Ath SET athID = 1000001 WHERE athID = 14")});
    const auto touch = readTypedTouch(m.meet.da(), TypedReach().row(m.heats100(), 11).row(m.heats200(), 1000001));
    ASSERT_TRUE(touch);
    ASSERT_EQ(touch->rows.size(), 2);
    EXPECT_TRUE(touch->rows.at(0).line.startsWith(QStringLiteral("李明亮（%1） 初中男子组").arg(QString::fromUtf8(c.bib11))))
        << touch->rows.at(0).line.toStdString();
    EXPECT_TRUE(touch->rows.at(1).line.startsWith(QStringLiteral("赵一鸣 初中男子组"))) << touch->rows.at(1).line.toStdString();

    MsgBoxHook boxes;
    boxes.answer(MsgNo);
    EXPECT_EQ(decideBibChanges(m.meet.da(), {{11, 100}, {1000001, 101}}, QStringLiteral("本次编号")), TypedVerdict::Declined);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().at(0).prompt.startsWith(QStringLiteral("本次编号将改变 1 名运动员已有的号码：\r\n李明亮（一  中） %1 → %2\r\n\r\n")
                                                          .arg(QString::fromUtf8(c.bib11), QString::fromUtf8(c.bib100))))
        << boxes.shown().at(0).prompt.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Digits, TypedBibBoxes, testing::ValuesIn(kBibBoxCases),
                         [](const testing::TestParamInfo<BibBoxCase> &info) { return std::string(info.param.name); });

} // namespace
