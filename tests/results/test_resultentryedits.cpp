// What the operator does in result entry's grid, on a small meet: results typed under the mask,
// status words in the remark, places and points typed by hand, the marks chosen, the wind of a
// heat, the ranking button and its questions, ties, the hand-over to the next round's grouping
// and its guard, records offered, the combined scoring options, and a write that fails.
#include "results/resultentry.h"

#include "results/resulttext.h"
#include "setup/subevents.h"
#include "support/msgboxhook.h"
#include "openheat.h"
#include "resultentrymeet.h"

#include <gtest/gtest.h>

namespace {

using Col = ResultEntry::EntryColumn;

// The tests work the way the operator does: entry takes the edits, boxes hold the answers to
// questions, and meet reads the database back. Answers are used up in the order given, so one has
// to be queued before the call that asks.
class ResultEditTest : public TypingMeetTest {
protected:
    static constexpr int e200 = ResultEntryMeet::e200;

    // Dereferences without a check, so a list must be open and must contain the athlete.
    const HeatRow &row(qint64 athID) { return *entry.sheet()->row(athID); }
    // Reads the database and not the sheet, so a match proves that the edit was written. The
    // columns go into the statement as SQL text, which lets a caller pass expressions such as
    // IFNULL(isQq, ''). Several columns come back joined by bars, as in "07.10|腿伤".
    QString stored(qint64 athID, const QString &columns, int eventID, int roundID)
    {
        const QStringList r = meet.rows(QStringLiteral("SELECT %1 FROM tb_Result WHERE athID = %2 AND eventID = %3 AND roundID = %4")
                                            .arg(columns).arg(athID).arg(eventID).arg(roundID));
        // value(0) on an empty list yields an empty string, so a row that does not exist reads the
        // same as one whose column is empty.
        return r.value(0);
    }
    // A cancelled edit fails here as well: besides a No to a question, typing the value already
    // stored counts as cancelled. EXPECT lets the test run on after a failure, and the error text
    // goes into the report.
    void expectOk(const ResultEntry::EditOutcome &out)
    {
        EXPECT_TRUE(out.ok) << out.error.toStdString();
        EXPECT_FALSE(out.cancelled);
    }
    // The meet record of the 100 m, 10.60 (GR).
    void addMeetRecord()
    {
        // The three rows belong together through reID 1: the kind of record, its mark, and its
        // link to gID 1. The mark is filed under evID 101, while the results of the same event
        // carry eventID 1101. The tests insert these before open().
        meet.exec({QStringLiteral("INSERT INTO tb_record (reID, agID, name, code, jsRef) VALUES (1, 1, '运动会纪录', 'GR', 1)"),
                   QStringLiteral("INSERT INTO tb_recordlist (reID, evID, result) VALUES (1, 101, '10.60')"),
                   QStringLiteral("INSERT INTO tb_GR (gID, reID) VALUES (1, 1)")});
    }
    // The 100 m final typed: 201..207 in 10.10 … 10.16, 208 and 209 level in 10.20.
    void typeFinal()
    {
        // athID order is also the order of the times, so 201 to 207 take places 1 to 7 and the
        // level pair shares 8. Ranking is left to the caller.
        for (int i = 0; i < 7; ++i)
            expectOk(entry.editResult(201 + i, QStringLiteral("10.1%1").arg(i)));
        expectOk(entry.editResult(208, QStringLiteral("10.20")));
        expectOk(entry.editResult(209, QStringLiteral("10.20")));
    }
};

// A typed result and a status word exclude each other, so the word goes, while the rest of the
// remark is kept and trimmed: "DNS 腿伤 " becomes "腿伤".
TEST_F(ResultEditTest, ATypedResultIsStoredUnderTheMaskAndTakesTheStatusWordsOut)
{
    const int e = ResultEntryMeet::jump;
    meet.exec({QStringLiteral("UPDATE tb_Result SET remark = 'DNS 腿伤 ' WHERE athID = 106")});
    open(1, RoundKind::Field, ResultEntryMeet::gerID(e, 6));
    // The leading zero belongs to the mask and is stored with the result, so the comparison below
    // is with "07.10" and not "7.10".
    expectOk(entry.editResult(106, QStringLiteral("07.10")));
    EXPECT_EQ(stored(106, QStringLiteral("result, remark"), e, 6), QStringLiteral("07.10|腿伤"));
    // Every digit left blank: the all-zero result, which is no result.
    expectOk(entry.editResult(105, QStringLiteral("  .  ")));
    EXPECT_EQ(stored(105, QStringLiteral("result"), e, 6), QString());
    EXPECT_FALSE(row(105).hasResult());
    EXPECT_EQ(row(105).rowClass, ClassOrdinary + NoResultAddend);
    // The final is shown in heat and lane order in the unfinished list: Enter goes on to a row
    // without result only.
    EXPECT_EQ(entry.rowAfterEnter(105), 0) << "106 has a result";
    expectOk(entry.editResult(105, QStringLiteral("07.30")));
    // The Enter expectations depend on which row follows which, so the order is checked before
    // they are read.
    ASSERT_EQ(entry.sheet()->order(), SortOrder::HeatAndLane);
    EXPECT_EQ(entry.rowAfterEnter(105), 0) << "106 has a result";
    // 107 follows 106 and still has no result, so the cursor may go on; 0 means that it stays
    // where it is.
    EXPECT_EQ(entry.rowAfterEnter(106), 107);
    EXPECT_EQ(entry.rowAfterEnter(107), 0) << "the last row";
    // Heat places follow every result.
    EXPECT_EQ(row(105).heatPlace(), 1);
    EXPECT_EQ(row(106).heatPlace(), 2);
}

// Aff holds the finer time behind the result, here 10.497 behind 10.50. Typing 10.60 would leave
// the two contradicting each other, so the edit asks before it drops Aff.
TEST_F(ResultEditTest, AResultThatDiffersFromTheTerminalsDetailIsAskedFirst)
{
    const int e = ResultEntryMeet::e100;
    meet.exec({QStringLiteral("UPDATE tb_Result SET result = '10.50', Aff = '10.497' WHERE athID = 101")});
    open(1, RoundKind::Track, ResultEntryMeet::gerID(e, 0));
    boxes.answer(MsgNo);
    EXPECT_TRUE(entry.editResult(101, QStringLiteral("10.60")).cancelled);
    // ASSERT and not EXPECT, because the next line reads at(0) and needs an entry there.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("该队员有比赛的【精确成绩】\r\n\r\n若修改【确定成绩】，将自动清除【精确成绩】"
                                                         "\r\n\r\n是否修改【确定成绩】？"));
    // After No both columns are as they were; the edit is dropped whole, not just the clearing of
    // Aff.
    EXPECT_EQ(stored(101, QStringLiteral("result, Aff"), e, 0), QStringLiteral("10.50|10.497"));
    boxes.answer(MsgYes);
    expectOk(entry.editResult(101, QStringLiteral("10.60")));
    // Yes writes the new result and empties Aff in the same step, hence the bar with nothing after
    // it.
    EXPECT_EQ(stored(101, QStringLiteral("result, Aff"), e, 0), QStringLiteral("10.60|"));
    EXPECT_TRUE(row(101).hints.isEmpty());
}

// DQ and DNF void a performance and CL does not, so the two kinds of word treat the same row
// differently.
TEST_F(ResultEditTest, AStatusWordTakesResultMarksAndPointsWhileCLOnlyStays)
{
    const int e = ResultEntryMeet::e100;
    open(2, RoundKind::Track, ResultEntryMeet::gerID(e, 6));
    typeFinal();
    expectOk(entry.rank());
    EXPECT_EQ(stored(201, QStringLiteral("mpos, score"), e, 6), QStringLiteral("1|9"));
    // A grade and a record are set by hand first, so that the status word below has something to
    // take away.
    expectOk(entry.chooseMark(201, Col::Grade, QStringLiteral("J1")));
    expectOk(entry.chooseMark(201, Col::Record, QStringLiteral("GR")));
    expectOk(entry.editRemark(202, QStringLiteral("CL")));
    // CL leaves 202 its time and the 7 points of second place.
    EXPECT_EQ(stored(202, QStringLiteral("result, remark, score"), e, 6), QStringLiteral("10.11|CL|7"));
    expectOk(entry.editRemark(201, QStringLiteral(" DQ ")));
    // The blanks around the word are cut off. Result and marks are emptied, the score drops to 0,
    // and the three place columns take the code of the word instead of a place. isQq may be NULL,
    // which IFNULL turns into an empty string.
    EXPECT_EQ(stored(201, QStringLiteral("result, IFNULL(isQq, ''), isDJ, isJL, score, remark, pos, mpos, pp"), e, 6),
              QStringLiteral("||||0|DQ|501001|501001|501001"));
    // The others move up.
    EXPECT_EQ(stored(202, QStringLiteral("mpos, score"), e, 6), QStringLiteral("1|9"));
    // A row without result takes the code of its word; a word in lower case is none.
    expectOk(entry.editRemark(201, QStringLiteral("DNF")));
    EXPECT_EQ(stored(201, QStringLiteral("pp"), e, 6), QStringLiteral("601001"));
    // Status words are matched by case, so "dnf" is stored as an ordinary remark.
    expectOk(entry.editRemark(201, QStringLiteral("dnf")));
    EXPECT_EQ(stored(201, QStringLiteral("remark"), e, 6), QStringLiteral("dnf"));
}

TEST_F(ResultEditTest, PlacesTypedByHandAreAskedOutsideTheRowsAndRankingAsksTwiceBeforeUndoingThem)
{
    const int e = ResultEntryMeet::e100;
    open(2, RoundKind::Track, ResultEntryMeet::gerID(e, 6));
    typeFinal();
    // Places can be typed once the list has been ranked. Before that the cell is locked and a hint
    // gives the reason, while the points cell of a row with a result is open already.
    EXPECT_FALSE(entry.mayEdit(201, Col::HeatPlace)) << "not ranked yet";
    EXPECT_FALSE(entry.lockedCellHint(201, Col::HeatPlace).isEmpty());
    EXPECT_TRUE(entry.lockedCellHint(201, Col::Points).isEmpty()) << "points of a row with a result may be typed";
    expectOk(entry.rank());
    ASSERT_TRUE(entry.mayEdit(201, Col::HeatPlace));
    // Place 0: asked, No keeps the place, Yes forces it.
    boxes.answer(MsgNo);
    EXPECT_TRUE(entry.editPlace(209, Col::HeatPlace, QStringLiteral("0")).cancelled);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("无效名次"));
    EXPECT_EQ(stored(209, QStringLiteral("pos"), e, 6), QStringLiteral("8"));
    boxes.answer(MsgYes);
    expectOk(entry.editPlace(209, Col::HeatPlace, QStringLiteral("0")));
    // A forced place goes into pos, mpos and pp alike.
    EXPECT_EQ(stored(209, QStringLiteral("pos, mpos, pp"), e, 6), QStringLiteral("0|0|0"));
    // A place in range: stored without asking, points follow it.
    boxes.clear();
    // There are nine rows, so 9 is in range, and the blanks around it are ignored. Ninth lies
    // beyond the last scoring place, which is why the score falls to 0.
    expectOk(entry.editPlace(208, Col::HeatPlace, QStringLiteral(" 9 ")));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(stored(208, QStringLiteral("pos, mpos, pp, score"), e, 6), QStringLiteral("9|9|9|0"));
    // This flag is what makes the ranking button ask, as a new ranking overwrites typed places.
    EXPECT_TRUE(entry.placesEditedByHand());
    // The ranking button now asks twice; No at the second question keeps the places.
    boxes.answer(MsgYes);
    boxes.answer(MsgNo);
    EXPECT_TRUE(entry.rank().cancelled);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("提示"));
    EXPECT_EQ(boxes.shown().at(1).title, QStringLiteral("再次提示"));
    EXPECT_EQ(stored(208, QStringLiteral("pos"), e, 6), QStringLiteral("9"));
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    // After both confirmations the place is worked out from the results again: 208 returns from 9
    // to the shared 8, and the flag is reset, so the next ranking has nothing to ask about.
    expectOk(entry.rank());
    EXPECT_EQ(stored(208, QStringLiteral("pos"), e, 6), QStringLiteral("8"));
    EXPECT_FALSE(entry.placesEditedByHand());
}

// With no result in the list there is nothing to rank by, so the places themselves are the input
// and the points are derived from them.
TEST_F(ResultEditTest, AnEventWithoutResultsIsRankedFromTypedPlacesAndScoresThem)
{
    const int e = ResultEntryMeet::jump;
    open(1, RoundKind::Field, ResultEntryMeet::gerID(e, 6));
    EXPECT_TRUE(entry.lockedCellHint(106, Col::Points).endsWith(QStringLiteral("再手动修改名次得分")));
    boxes.answer(MsgNo);
    EXPECT_TRUE(entry.rank().cancelled);
    EXPECT_TRUE(boxes.shown().at(0).prompt.startsWith(QStringLiteral("无成绩项目(比如：拔河等)")));
    // style is a set of bits, so the flag is masked out before the comparison. With the second
    // button as default, a plain Enter does not pick the first one.
    EXPECT_EQ(boxes.shown().at(0).style & MsgDefaultButton2, MsgDefaultButton2);
    boxes.answer(MsgYes);
    expectOk(entry.rank());
    // Confirming puts the list in overall order, and this also unlocks the place cells checked
    // next.
    EXPECT_EQ(entry.sheet()->order(), SortOrder::Overall);
    ASSERT_TRUE(entry.mayEdit(106, Col::HeatPlace)) << "no row has a result";
    expectOk(entry.editPlace(106, Col::HeatPlace, QStringLiteral("1")));
    expectOk(entry.editPlace(107, Col::HeatPlace, QStringLiteral("2")));
    // Points follow from the place typed: 1 gives 9 and 2 gives 7.
    EXPECT_EQ(stored(106, QStringLiteral("pos, pp, score"), e, 6), QStringLiteral("1|1|9"));
    EXPECT_EQ(stored(107, QStringLiteral("pos, pp, score"), e, 6), QStringLiteral("2|2|7"));
    // The rows are sorted again after the edits, so the athlete given place 1 now leads the list.
    EXPECT_EQ(entry.sheet()->rows().first().athID, 106);
    // Points typed by hand.
    expectOk(entry.editPoints(107, QStringLiteral("6.50")));
    // Points are stored as a number without trailing zeros. Typing "6.5" afterwards is therefore
    // no change and comes back as cancelled.
    EXPECT_EQ(stored(107, QStringLiteral("score"), e, 6), QStringLiteral("6.5"));
    EXPECT_TRUE(entry.editPoints(107, QStringLiteral("6.5")).cancelled);
}

// 208 and 209 share place 8, the last that scores, so the operator must decide on the tie.
// Acknowledged ties are remembered in the sheet until rank() is called again.
TEST_F(ResultEditTest, ATieAtTheLastScoringPlaceIsAskedOnceUntilTheNextRanking)
{
    open(2, RoundKind::Track, ResultEntryMeet::gerID(ResultEntryMeet::e100, 6));
    typeFinal();
    expectOk(entry.rank());
    boxes.clear();
    boxes.answer(MsgNo);
    // The window is told the ties before the question, to show them.
    qint64 toldFirst = 0;
    // -1 cannot be a box count, so a callback that is not called shows up in the comparison below.
    qsizetype boxesWhenTold = -1;
    QSet<qint64> reportedWhenTold;
    // The lambda holds references to locals of this test, so it must not be called after the test
    // body has ended.
    entry.beforeTieQuestion = [&](qint64 first) {
        boxesWhenTold = boxes.shown().size();
        toldFirst = first;
        reportedWhenTold = entry.sheet()->reportedTies();
    };
    // No gives false, meaning that the caller need not stop at the tie.
    EXPECT_FALSE(entry.CheckTies());
    EXPECT_EQ(toldFirst, 208);
    EXPECT_EQ(reportedWhenTold, (QSet<qint64>{208, 209}));
    // One box was shown in all, so the count at the moment of the callback has to be 0.
    EXPECT_EQ(boxesWhenTold, boxes.shown().size() - 1) << "told before the question";
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("并列提示"));
    EXPECT_TRUE(boxes.shown().at(0).prompt.startsWith(QStringLiteral("有 2 名运动员名次并列第 8 名")));
    // The pair has been reported already, so the second call returns without a box and needs no
    // queued answer.
    EXPECT_FALSE(entry.CheckTies()) << "acknowledged";
    EXPECT_EQ(boxes.shown().size(), 1);
    expectOk(entry.rank());
    EXPECT_TRUE(entry.sheet()->reportedTies().isEmpty()) << "a ranking starts the colours afresh";
    boxes.answer(MsgYes);
    qint64 select = 0;
    // Yes gives true and fills in the row to go to, the first of the tied athletes.
    EXPECT_TRUE(entry.CheckTies(&select)) << "a new ranking asks again";
    EXPECT_EQ(select, 208);
}

// Covers both ends of the step to the next round: handOver() builds the list of qualifiers, and
// NeedGrouped() holds the operator back until the next round agrees with it.
TEST_F(ResultEditTest, TheHandOverNamesTheQualifiersInPlaceOrderAndTheGuardWantsTheirGrouping)
{
    open(1, RoundKind::Track, ResultEntryMeet::gerID(e200, 0));
    ASSERT_TRUE(entry.layout().qualifierShown);
    // Items are parted by bars, and within an item a tab parts the stored value from the text
    // shown. The first item has an empty value, which takes the mark away.
    EXPECT_EQ(entry.qualifierDropDown(), QStringLiteral("\t 不录取|Q\t 各小组前3名"));
    // The results are typed slowest first, so the order of the hand-over cannot come from the
    // order of typing.
    expectOk(entry.editResult(40, QStringLiteral("10.90")));
    expectOk(entry.editResult(31, QStringLiteral("10.30")));
    expectOk(entry.editResult(7, QStringLiteral("10.20")));
    expectOk(entry.editResult(12, QStringLiteral("10.10")));
    // Not ranked in overall order yet.
    EXPECT_FALSE(entry.handOver().has_value());
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("请先点击 【排名】 按钮")));
    expectOk(entry.rank());
    // Ranking marks the first three of the heat. 40 with 10.90 is fourth and gets no mark.
    EXPECT_EQ(stored(12, QStringLiteral("isQq"), e200, 0), QStringLiteral("Q"));
    EXPECT_EQ(stored(40, QStringLiteral("IFNULL(isQq, '')"), e200, 0), QString());
    const std::optional<HandOver> h = entry.handOver();
    ASSERT_TRUE(h);
    // Place order decides: 12 with 10.10, 7 with 10.20, 31 with 10.30. Athletes are parted by ↑
    // and their fields by bars; 40 is left out.
    EXPECT_EQ(h->NextRoundAths, QStringLiteral("12|甲|一队↑7|乙|二队↑31|丙|三队"));
    EXPECT_EQ(h->FZMode, QString::number(ResultEntryMeet::gerID(e200, 0)));
    EXPECT_EQ(h->NextRoundTF, QStringLiteral("径赛"));
    // A fourth mark by hand: asked, No stops.
    expectOk(entry.chooseMark(40, Col::Qualifier, QStringLiteral("q")));
    boxes.clear();
    boxes.answer(MsgNo);
    EXPECT_FALSE(entry.handOver().has_value());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().at(0).prompt.startsWith(QStringLiteral("有 4 人作了录取标志(Q/q)，而要求录取 3 人")));
    // The mark is taken back so that three qualifiers remain for the guard below.
    expectOk(entry.chooseMark(40, Col::Qualifier, QString()));

    // The next round holds one athlete too many: refused.
    for (const qint64 id : {12, 7, 31, 40})
        ResultEntryMeet::result(meet, e200, 6, 1, int(id % 10) + 1, id);
    boxes.clear();
    // Four athletes are in the next round and three have qualified, so true means that grouping is
    // still needed.
    EXPECT_TRUE(entry.NeedGrouped());
    EXPECT_TRUE(boxes.anyContains(NeedGroupedNote));
    meet.exec({QStringLiteral("DELETE FROM tb_Result WHERE eventID = 1103 AND roundID = 6 AND athID = 40")});
    boxes.clear();
    // With 40 deleted, the next round holds the three qualifiers and the guard lets the operator
    // pass without a message.
    EXPECT_FALSE(entry.NeedGrouped());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(ResultEditTest, TheHandOverOfAllHeatsNeverOpensAnEmptyNextRound)
{
    const int e = ResultEntryMeet::e100;
    const qint64 heats = ResultEntryMeet::gerID(e, 0);
    const QString rows = QStringLiteral("SELECT athID, IFNULL(isQq, '') FROM tb_Result WHERE eventID = 1101 AND roundID = 0"
                                        " ORDER BY athID");
    // One result of four: "综合" is shown unranked, and the hand-over asks for the ranking.
    meet.exec({QStringLiteral("UPDATE tb_Result SET result = '10.50' WHERE eventID = 1101 AND athID = 101")});
    // open() does not rank while results are missing: three of the four athletes have none yet.
    open(1, RoundKind::Track, heats, HeatView::AllHeats);
    EXPECT_FALSE(entry.handOver().has_value());
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("请先点击 【排名】 按钮")));
    // Every result in, typed heat by heat: ranked as it is shown, its qualifiers marked.
    meet.exec({QStringLiteral("UPDATE tb_Result SET result = '10.' || (athID - 40), pos = 1 + (athID + 1) % 2"
                              " WHERE eventID = 1101 AND roundID = 0")});
    // The update gives 101 to 104 the times 10.61 to 10.64 and the heat places 1, 2, 1, 2. With
    // the results complete, open() itself ranks the combined list and stores the qualifier marks,
    // so rank() is not called here.
    open(1, RoundKind::Track, heats, HeatView::AllHeats);
    EXPECT_EQ(entry.sheet()->order(), SortOrder::Overall);
    EXPECT_EQ(meet.rows(rows), (QStringList{QStringLiteral("101|Q"), QStringLiteral("102|Q"), QStringLiteral("103|Q"),
                                            QStringLiteral("104|Q")}));
    const std::optional<HandOver> h = entry.handOver();
    ASSERT_TRUE(h);
    // Four entries make three separators, so splitting at ↑ counts the athletes.
    EXPECT_EQ(h->NextRoundAths.split(QStringLiteral("↑")).size(), 4);
    // The marks taken away by hand: nobody to hand over, and nothing opens.
    for (const qint64 id : {101, 102, 103, 104})
        expectOk(entry.chooseMark(id, Col::Qualifier, QString()));
    boxes.clear();
    // The list is still ranked, so this refusal comes from the lack of marks and has its own
    // message.
    EXPECT_FALSE(entry.handOver().has_value());
    EXPECT_TRUE(boxes.anyContains(NoQualifiersNote));
}

TEST_F(ResultEditTest, ARoundBelowTheFinalWithoutALaterRoundCannotLeaveAsGrouped)
{
    // The final is removed before open(), because the layout derives its next round when the list
    // is opened.
    meet.exec({QStringLiteral("DELETE FROM tb_ER WHERE eventID = 1103 AND roundID = 6")});
    open(1, RoundKind::Track, ResultEntryMeet::gerID(e200, 0));
    ASSERT_TRUE(entry.layout().qualifierShown);
    // The two ASSERTs fix the case meant here: the list still shows qualifiers, yet has no round
    // to send them to. The guard must not take a missing round for a finished grouping.
    ASSERT_FALSE(entry.layout().nextRound.has_value());
    EXPECT_TRUE(entry.NeedGrouped());
    EXPECT_TRUE(boxes.anyContains(NeedGroupedNote));
}

TEST_F(ResultEditTest, AMarkWithTooMuchWindIsOfferedNoRecord)
{
    const int e = ResultEntryMeet::e100;
    addMeetRecord();
    open(2, RoundKind::Track, ResultEntryMeet::gerID(e, 6));
    // The wind first: the record is not asked about, the note says why.
    expectOk(entry.editWind(1, QStringLiteral("2.1")));
    ResultEntry::EditOutcome out = entry.editResult(201, QStringLiteral("10.50"));
    expectOk(out);
    EXPECT_FALSE(boxes.anyContains(QStringLiteral("确定破该纪录吗")));
    // The reason comes back in the outcome's notes and not as a box, which is why boxes holds no
    // question about the record.
    ASSERT_EQ(out.notes.size(), 1);
    EXPECT_EQ(out.notes.at(0).prompt, QStringLiteral("风速超过 +2.0米/秒，成绩不能破纪录\r\n\r\n第1组风速 +2.1：决赛0"));
    EXPECT_EQ(stored(201, QStringLiteral("IFNULL(isJL, '')"), e, 6), QString());
    // Within the limit the record is offered; a wind typed over it afterwards takes it back.
    expectOk(entry.editWind(1, QStringLiteral("2.0")));
    boxes.answer(MsgYes);
    expectOk(entry.editResult(202, QStringLiteral("10.40")));
    EXPECT_EQ(stored(202, QStringLiteral("isJL"), e, 6), QStringLiteral("GR"));
    // Changing the wind judges the heat again. The agreed record is withdrawn without a question,
    // and a note reports it.
    out = entry.editWind(1, QStringLiteral("2.4"));
    expectOk(out);
    ASSERT_EQ(out.notes.size(), 1);
    EXPECT_TRUE(out.notes.at(0).prompt.endsWith(QStringLiteral("第1组风速 +2.4：决赛1")));
    EXPECT_EQ(stored(202, QStringLiteral("IFNULL(isJL, '')"), e, 6), QString());
}

TEST_F(ResultEditTest, ARecordBeatenIsOfferedAndTakenOnlyWhenConfirmed)
{
    const int e = ResultEntryMeet::e100;
    addMeetRecord();
    open(2, RoundKind::Track, ResultEntryMeet::gerID(e, 6));
    // 10.50 beats the 10.60 on record, so the edit will ask, and its answer must be waiting.
    boxes.answer(MsgYes);
    expectOk(entry.editResult(201, QStringLiteral("10.50")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("该运动员成绩破【运动会纪录(GR)】\r\n\r\n确定破该纪录吗？"));
    EXPECT_EQ(stored(201, QStringLiteral("isJL"), e, 6), QStringLiteral("GR"));
    boxes.answer(MsgNo);
    expectOk(entry.editResult(202, QStringLiteral("10.40")));
    EXPECT_EQ(boxes.shown().size(), 2);
    // No refuses the record and not the result: expectOk above shows that the edit itself went
    // through.
    EXPECT_EQ(stored(202, QStringLiteral("IFNULL(isJL, '')"), e, 6), QString());
    // Equal to the record is no record.
    boxes.clear();
    expectOk(entry.editResult(203, QStringLiteral("10.60")));
    // The comparison is strict, so 10.60 against 10.60 raises no question.
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// The question belongs to entering a result: a round whose heats are finished and whose
// all-heats view is delivered for review, shown again (the list switched to it), asks nothing of
// the rows whose record was agreed to as they were entered, and keeps their marks. A row with no
// record stored is asked about, once, with its row made current first; typing a result again asks
// again.
TEST_F(ResultEditTest, ShowingAListAgainAsksOnlyAboutARecordNotAgreedYet)
{
    const int e = ResultEntryMeet::e100;
    addMeetRecord();
    // Gives 101 to 104 the times 10.51 to 10.54, all better than 10.60. 101 to 103 already carry
    // GR and 104 has an empty isJL, which makes 104 the one open case.
    meet.exec({QStringLiteral("UPDATE tb_Result SET result = '10.5' || (athID % 10), pos = 1 + (athID + 1) % 2, mpos = athID - 100,"
                              " pp = 1 + (athID + 1) % 2, isJL = CASE WHEN athID < 104 THEN 'GR' ELSE '' END"
                              " WHERE eventID = 1101 AND roundID = 0")});
    for (const int h : {1, 2})
        ResultEntryMeet::setState(meet, e, 0, h, QStringLiteral("CJ"));
    ResultEntryMeet::setState(meet, e, 0, 100, QStringLiteral("BJ"));
    QList<qint64> current;
    entry.beforeRecordQuestion = [&current](qint64 athID) { current << athID; };
    // Queued before open(), since showing the list is what asks here.
    boxes.answer(MsgYes);
    open(1, RoundKind::Track, ResultEntryMeet::gerID(e, 0), HeatView::AllHeats, ListFilter::Delivered);
    ASSERT_NE(entry.sheet(), nullptr);
    ASSERT_EQ(entry.sheet()->rows().size(), 4);
    ASSERT_EQ(boxes.shown().size(), 1) << "104 alone beats the record with none agreed to";
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("该运动员成绩破【运动会纪录(GR)】\r\n\r\n确定破该纪录吗？"));
    // Collecting the athletes from the callback shows who was asked about, and that nobody was
    // told twice.
    EXPECT_EQ(current, QList<qint64>{104});
    EXPECT_EQ(entry.sheet()->row(104)->isJL, QStringLiteral("GR"));
    for (const qint64 id : {101, 102, 103})
        EXPECT_EQ(entry.sheet()->row(id)->isJL, QStringLiteral("GR")) << id;
    // A finished heat keeps what it was finished with until the operator's own step writes it.
    const QStringList stored{QStringLiteral("101|GR"), QStringLiteral("102|GR"), QStringLiteral("103|GR"), QStringLiteral("104|")};
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, isJL FROM tb_Result WHERE eventID = 1101 AND roundID = 0 ORDER BY athID")), stored);

    // Shown once more, only the record not stored yet is asked about; a result typed again is
    // asked about again.
    boxes.clear();
    current.clear();
    boxes.answer(MsgNo);
    open(1, RoundKind::Track, ResultEntryMeet::gerID(e, 0), HeatView::AllHeats, ListFilter::Delivered);
    // The earlier Yes was not written, so opening the list reads 104 without a record and asks
    // again.
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(current, QList<qint64>{104});
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, isJL FROM tb_Result WHERE eventID = 1101 AND roundID = 0 ORDER BY athID")), stored);
    boxes.clear();
    current.clear();
    boxes.answer(MsgYes);
    // 101 has GR stored, yet a new time is a new performance and needs its own confirmation.
    expectOk(entry.editResult(101, QStringLiteral("10.49")));
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(current, QList<qint64>{101});
}

// The stored text of a wind has a sign and one decimal, and changing it decides again which grades
// of the heat count.
TEST_F(ResultEditTest, AWindIsStoredWithItsSignAndDecidesTheHeatsGrades)
{
    const int e = ResultEntryMeet::e100;
    // The grade needs both rows: J1 is set up as a grade, and 10.60 is the mark required for it
    // under evID 101. The 10.50 typed below meets it.
    meet.exec({QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, djRemark, DJadds, sel) VALUES (1, 3, 'J1', '一级', 6, 1)"),
               QStringLiteral("INSERT INTO tb_evDJ (evID, Mode, WJ, DJ, J1, J2, J3, SJ) VALUES (101, '电计', '', '', '10.60', '', '', '')")});
    open(1, RoundKind::Track, ResultEntryMeet::gerID(e, 0));
    ASSERT_TRUE(entry.windGridShown());
    expectOk(entry.editResult(101, QStringLiteral("10.50")));
    EXPECT_EQ(stored(101, QStringLiteral("isDJ"), e, 0), QStringLiteral("J1"));
    const auto wh = [&](int sgID) {
        return meet.value(QStringLiteral("SELECT WH FROM tb_SG WHERE eventID = 1101 AND roundID = 0 AND sgID = %1").arg(sgID)).toString();
    };
    // An unsigned wind is taken as positive and stored as "+2.1", which is over the limit and
    // costs 101 the grade.
    expectOk(entry.editWind(1, QStringLiteral("2.1")));
    EXPECT_EQ(wh(1), QStringLiteral("+2.1"));
    EXPECT_EQ(stored(101, QStringLiteral("isDJ"), e, 0), QString()) << "too much wind";
    // "2" is filled up to "+2.0". The grade comes back from the result already stored; nothing has
    // to be typed again.
    expectOk(entry.editWind(1, QStringLiteral("2")));
    EXPECT_EQ(wh(1), QStringLiteral("+2.0"));
    EXPECT_EQ(stored(101, QStringLiteral("isDJ"), e, 0), QStringLiteral("J1"));
    expectOk(entry.editWind(2, QStringLiteral("-0.4")));
    EXPECT_EQ(wh(2), QStringLiteral("-0.4"));
    expectOk(entry.editWind(2, QStringLiteral("1.2")));
    EXPECT_EQ(wh(2), QStringLiteral("+1.2"));
    // The text equals what is stored, so there is nothing to write and the edit counts as
    // cancelled.
    EXPECT_TRUE(entry.editWind(2, QStringLiteral("+1.2")).cancelled);
}

TEST_F(ResultEditTest, SavingTheCombinedOptionsRescoresASubEventRoundOnlyWhenItsModeChanged)
{
    const int e = ResultEntryMeet::heptSprint;
    // The first number of the setting is the scoring mode, 2 for place count, and the second is
    // df. Settings are read by loadSettings(), so it has to run after this update.
    meet.exec({QStringLiteral("UPDATE tb_sys SET vval = '2,0' WHERE Type = 'QNF'")});
    ASSERT_TRUE(entry.loadSettings());
    ASSERT_EQ(entry.settings.qnf.mode, SubEventMode::PlaceCount);
    open(1, RoundKind::Track, ResultEntryMeet::gerID(e, 11));
    ASSERT_TRUE(entry.layout().pointsShown);
    expectOk(entry.editResult(108, QStringLiteral("11.00")));
    expectOk(entry.editResult(109, QStringLiteral("11.50")));
    expectOk(entry.rank());
    // Place count with two athletes: the first gets 2 and the second 1. A sub-event round keeps
    // these in point, while the finals above use score.
    EXPECT_EQ(stored(108, QStringLiteral("point"), e, 11), QStringLiteral("2"));
    EXPECT_EQ(stored(109, QStringLiteral("point"), e, 11), QStringLiteral("1"));
    // Place points ("9、7、…") instead of place count.
    expectOk(entry.saveQnf(QnfOptions{SubEventMode::PlacePoints, 0}));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'QNF'")).toString(), QStringLiteral("1,0"));
    EXPECT_EQ(stored(108, QStringLiteral("point"), e, 11), QStringLiteral("9"));
    EXPECT_EQ(stored(109, QStringLiteral("point"), e, 11), QStringLiteral("7"));
    // Only df changed: nothing is scored again.
    expectOk(entry.editPoints(109, QStringLiteral("5")));
    expectOk(entry.saveQnf(QnfOptions{SubEventMode::PlacePoints, 1}));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'QNF'")).toString(), QStringLiteral("1,1"));
    EXPECT_EQ(stored(109, QStringLiteral("point"), e, 11), QStringLiteral("5"));
}

TEST_F(ResultEditTest, AFailedWriteLeavesTheRowsAsStoredAndSaysWhy)
{
    const int e = ResultEntryMeet::e100;
    open(2, RoundKind::Track, ResultEntryMeet::gerID(e, 6));
    // Written before the triggers exist, so that there is a good state for the failed edits to
    // return to.
    expectOk(entry.editResult(201, QStringLiteral("10.50")));
    // SQLite aborts updates of both tables from here on. The word "refused" is the text that must
    // reach the operator in the error.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_results BEFORE UPDATE ON tb_Result BEGIN SELECT RAISE(ABORT, 'refused'); END"),
               QStringLiteral("CREATE TRIGGER refuse_winds BEFORE UPDATE ON tb_SG BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    const ResultEntry::EditOutcome out = entry.editResult(202, QStringLiteral("10.40"));
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.error.contains(QStringLiteral("refused"))) << out.error.toStdString();
    EXPECT_EQ(row(202).result, QString());
    // With 10.40 accepted, 202 would have taken the lead, so place 1 for 201 shows that the new
    // places were rolled back too.
    EXPECT_EQ(row(201).heatPlace(), 1) << "201 keeps its place";
    // No row may stay marked as changed, or the sheet would differ from what is stored.
    for (const HeatRow &r : entry.sheet()->rows())
        EXPECT_FALSE(r.changed()) << r.athID;
    EXPECT_EQ(stored(202, QStringLiteral("result"), e, 6), QString());
    // DQ would empty the result, so 10.50 still standing on the next line shows that a refused
    // remark is undone in the sheet as well.
    EXPECT_FALSE(entry.editRemark(201, QStringLiteral("DQ")).ok);
    EXPECT_EQ(row(201).result, QStringLiteral("10.50"));
}

// The heats start without winds, so after the refused write winds() must still give an empty text
// for each heat.
TEST_F(ResultEditTest, AFailedWindWriteKeepsTheOldWind)
{
    open(1, RoundKind::Track, ResultEntryMeet::gerID(ResultEntryMeet::e100, 0));
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_winds BEFORE UPDATE ON tb_SG BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    const ResultEntry::EditOutcome out = entry.editWind(1, QStringLiteral("1.5"));
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.error.contains(QStringLiteral("refused"))) << out.error.toStdString();
    for (const auto &w : entry.winds())
        EXPECT_TRUE(w.second.isEmpty()) << w.first;
}

TEST(ResultEntryDropDown, ItemsKeepTheirValuesAndTextsWhateverTheLeadingBar)
{
    using Items = QList<QPair<QString, QString>>;
    // The part before the tab is the value and may be empty; the text after it loses its leading
    // blank.
    EXPECT_EQ(ResultEntry::dropDownItems(QStringLiteral("\t 不录取|Q\t 各小组前2名|q\t 按成绩递补2名")),
              (Items{{QString(), QStringLiteral("不录取")}, {QStringLiteral("Q"), QStringLiteral("各小组前2名")},
                     {QStringLiteral("q"), QStringLiteral("按成绩递补2名")}}));
    // The caller's own item is passed with a bar in front. That bar must not produce an empty
    // first item, and the given item comes before the fixed status words.
    const Items remark = ResultEntry::dropDownItems(remarkList(QStringLiteral("|10.105\t千分之一秒成绩")));
    // Checked with ASSERT because first(), at(1) and last() below need a filled list.
    ASSERT_EQ(remark.size(), 8);
    EXPECT_EQ(remark.first(), qMakePair(QStringLiteral("10.105"), QStringLiteral("千分之一秒成绩")));
    EXPECT_EQ(remark.at(1), qMakePair(QStringLiteral("DQ"), QStringLiteral("犯规")));
    // The closing item has an empty value, so choosing it clears the remark.
    EXPECT_EQ(remark.last(), qMakePair(QString(), QStringLiteral("清除")));
}

} // namespace
