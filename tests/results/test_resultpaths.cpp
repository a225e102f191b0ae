// Every way result entry ranks a round stores the same places, marks and points: results typed
// and ranked with the button, results the terminals delivered checked from the review list
// ("未编"), a round shown as "综合" in the unfinished list with its results in, and a finished
// round ranked again; each then finished. Checked in tb_Result, on the small result-entry meet.
#include "results/resultentry.h"

#include "setup/subevents.h"
#include "support/msgboxhook.h"
#include "openheat.h"
#include "resultentrymeet.h"

#include <gtest/gtest.h>

namespace {

constexpr int kPathsE100 = ResultEntryMeet::e100;
constexpr int kPathsJump = ResultEntryMeet::jump;

enum class ResultPath { Typed, Terminals, AllHeatsUnfinished, RankedAgain };

// How the results reached the meet before the round is opened: typed in result entry, written
// by the terminals (heats awaiting review), typed heat by heat earlier (the heats' own places
// stored), or finished long ago with its places, marks and points lost since.
struct Delivered {
    ListFilter filter;
    QString state;
};
Delivered deliveredBy(ResultPath path)
{
    switch (path) {
    case ResultPath::Typed:
    case ResultPath::AllHeatsUnfinished: return {ListFilter::Unfinished, QString()};
    case ResultPath::Terminals: return {ListFilter::Delivered, QStringLiteral("BJ")};
    case ResultPath::RankedAgain: return {ListFilter::Finished, QStringLiteral("CJ")};
    }
    return {};
}

std::string pathName(const testing::TestParamInfo<ResultPath> &info)
{
    switch (info.param) {
    case ResultPath::Typed: return "Typed";
    case ResultPath::Terminals: return "Terminals";
    case ResultPath::AllHeatsUnfinished: return "AllHeatsUnfinished";
    case ResultPath::RankedAgain: return "RankedAgain";
    }
    return "";
}

class ResultPathTest : public testing::TestWithParam<ResultPath> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        ResultEntryMeet::build(meet);
        OpenSubEventNames(&meet.da(), true);
        ASSERT_TRUE(entry.loadSettings());
    }
    void TearDown() override { OpenSubEventNames(nullptr, false); }

    struct Mark {
        qint64 athID;
        int sgID;
        int LO;
        QString result;
        int heatPlace;
    };
    // The results stored as the path delivers them; a typed path stores nothing yet.
    void deliver(int eventID, int roundID, const QList<Mark> &marks, const QList<int> &heats)
    {
        const ResultPath path = GetParam();
        const Delivered d = deliveredBy(path);
        for (const int h : heats)
            ResultEntryMeet::setState(meet, eventID, roundID, h, d.state);
        for (const Mark &m : marks) {
            meet.exec({QStringLiteral("DELETE FROM tb_Result WHERE eventID = %1 AND roundID = %2 AND athID = %3")
                           .arg(eventID).arg(roundID).arg(m.athID)});
            ResultEntryMeet::result(meet, eventID, roundID, m.sgID, m.LO, m.athID,
                                    path == ResultPath::Typed ? QString() : m.result);
            if (path == ResultPath::Typed)
                continue;
            // Heat places as the heats' own ranking (or the terminals) left them; a round
            // finished long ago has lost its overall places, points and (below the final) marks.
            const bool lost = path == ResultPath::RankedAgain;
            meet.exec({QStringLiteral("UPDATE tb_Result SET pos = %1, mpos = %2, pp = %2, isQq = '%3', score = %4"
                                      " WHERE eventID = %5 AND roundID = %6 AND athID = %7")
                           .arg(m.heatPlace).arg(lost ? 0 : m.heatPlace)
                           .arg(lost && roundID < 6 ? QStringLiteral("Q") : QString())
                           .arg(lost ? 3 : 0).arg(eventID).arg(roundID).arg(m.athID)});
        }
    }
    // Opens the view and ranks it the path's way, then finishes it.
    void rankAndFinish(int gcID, RoundKind kind, qint64 gerID, int sgID, const QList<Mark> &marks)
    {
        const ResultPath path = GetParam();
        openHeat(entry, gcID, kind, gerID, sgID, deliveredBy(path).filter);
        if (HasFatalFailure())
            return;
        if (path == ResultPath::Typed) {
            for (const Mark &m : marks) {
                const ResultEntry::EditOutcome out = entry.editResult(m.athID, m.result);
                ASSERT_TRUE(out.ok) << out.error.toStdString();
            }
        }
        if (path == ResultPath::Typed || path == ResultPath::RankedAgain) {
            const ResultEntry::EditOutcome out = entry.rank();
            ASSERT_TRUE(out.ok) << out.error.toStdString();
        }
        const ResultEntry::FinishOutcome finished = entry.finishHeat({});
        ASSERT_EQ(finished.kind, ResultEntry::FinishOutcome::Kind::Finished)
            << finished.error.toStdString() << boxes.shown().value(0).prompt.toStdString();
    }
    // athID|pos|mpos|isQq|score of the round, by athlete.
    QStringList stored(int eventID, int roundID)
    {
        return meet.rows(QStringLiteral("SELECT athID, pos, mpos, IFNULL(isQq, ''), score FROM tb_Result"
                                        " WHERE eventID = %1 AND roundID = %2 ORDER BY athID")
                             .arg(eventID).arg(roundID));
    }

    FixtureMeet meet;
    MsgBoxHook boxes;
    ResultEntry entry{meet.da(), meet.folder()};
};

TEST_P(ResultPathTest, TheHeatsOfARoundAdmitAndScoreTheSameWhicheverWayTheyWereRanked)
{
    // The 100 m heats: the winner of each heat and the best other time go on (gN 3 × MC 1 +
    // CJ 1); the final scores eight places, so the heats score the four places beyond those.
    meet.exec({QStringLiteral("UPDATE tb_ER SET MC = 1, CJ = 1 WHERE eventID = 1101 AND roundID = 0")});
    for (qint64 id = 111; id <= 114; ++id)
        meet.addAthlete(id, meet.value(QStringLiteral("SELECT tID FROM tb_Ath WHERE athID = 101")).toInt(),
                        QStringLiteral("百米%1").arg(id));
    const QList<Mark> marks{
        {101, 1, 1, QStringLiteral("10.10"), 1}, {102, 1, 2, QStringLiteral("10.40"), 2},
        {111, 1, 3, QStringLiteral("10.60"), 3}, {112, 1, 4, QStringLiteral("10.80"), 4},
        {103, 2, 1, QStringLiteral("10.20"), 1}, {104, 2, 2, QStringLiteral("10.30"), 2},
        {113, 2, 3, QStringLiteral("10.50"), 3}, {114, 2, 4, QStringLiteral("10.70"), 4},
    };
    deliver(kPathsE100, 0, marks, {1, 2, 100});
    // The final was grouped from the four admitted, as finishing asks.
    for (const qint64 id : {101, 102, 103, 104})
        ResultEntryMeet::result(meet, kPathsE100, 6, 1, int(id % 10), id);

    rankAndFinish(1, RoundKind::Track, ResultEntryMeet::gerID(kPathsE100, 0), HeatView::AllHeats, marks);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(stored(kPathsE100, 0),
              (QStringList{QStringLiteral("101|1|1|Q|0"), QStringLiteral("102|2|4|q|0"), QStringLiteral("103|1|2|Q|0"),
                           QStringLiteral("104|2|3|q|0"), QStringLiteral("111|3|6||3"), QStringLiteral("112|4|8||1"),
                           QStringLiteral("113|3|5||4"), QStringLiteral("114|4|7||2")}));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT state FROM tb_SG WHERE eventID = 1101 AND roundID = 0 AND sgID = 100")).toString(),
              QStringLiteral("CJ"));
}

// A final of one heat has no overall view of its own ("综合"): three paths.
class FinalPathTest : public ResultPathTest {};

TEST_P(FinalPathTest, AFinalScoresTheSameWhicheverWayItWasRanked)
{
    const QList<Mark> marks{{105, 1, 1, QStringLiteral("07.30"), 3},
                            {106, 1, 2, QStringLiteral("07.50"), 1},
                            {107, 1, 3, QStringLiteral("07.40"), 2}};
    deliver(kPathsJump, 6, marks, {1});
    rankAndFinish(1, RoundKind::Field, ResultEntryMeet::gerID(kPathsJump, 6), 1, marks);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(stored(kPathsJump, 6),
              (QStringList{QStringLiteral("105|3|3||6"), QStringLiteral("106|1|1||9"), QStringLiteral("107|2|2||7")}));
}

INSTANTIATE_TEST_SUITE_P(Paths, ResultPathTest,
                         testing::Values(ResultPath::Typed, ResultPath::Terminals, ResultPath::AllHeatsUnfinished,
                                         ResultPath::RankedAgain),
                         pathName);
INSTANTIATE_TEST_SUITE_P(Paths, FinalPathTest,
                         testing::Values(ResultPath::Typed, ResultPath::Terminals, ResultPath::RankedAgain), pathName);

} // namespace
