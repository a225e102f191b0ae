// The sub-events of a combined event and the shared routines on them, on a small fixture meet:
// men's 七项全能 (410) with seven sub-events, held by group 2.
#include "setup/subevents.h"

#include "core/msgbox.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <gtest/gtest.h>

namespace {

// The key names the combined event in a group: the first digit of the event stays, the second goes
// up by three, and the round number supplies the last two. So 1205 in round 15 gives 1515, and
// 1105 in round 12 gives 1412. An event number without the leading group digit, such as 105, gives
// an empty key.
TEST(SubEventKeyTest, TheCombinedEventOfASubEventRound)
{
    const struct {
        const char *eventID;
        const char *roundID;
        const char *key;
    } cases[] = {
        {"1205", "15", "1515"}, // women's sub-event, combined number 15
        {"1105", "12", "1412"},
        {"1151", "48", "1448"},
        {"105", "12", ""},      // not a group-event key
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.eventID);
        EXPECT_EQ(SubEventKey(QString::fromLatin1(c.eventID), QString::fromLatin1(c.roundID)), QString::fromLatin1(c.key));
    }
}

// Works on the shared routines directly, without a window. SetUp builds one combined event with
// seven sub-events and gives it to group 2; the tests change single rows with SQL, call a routine,
// and compare the stored rows and the messages caught by boxes. Two numberings run through all of
// them: a group's event is 1000 plus the catalogue number, and a sub-event's round carries the
// last two digits of the combined event, so 410 has the group event 1410 and the round 10.
class SubEventsTest : public ::testing::Test {
protected:
    static constexpr int kHepta = 410;
    // Sub-events in their order: three track, four field events.
    const QList<int> subEvents = {101, 102, 103, 151, 152, 153, 154};

    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(2, QStringLiteral("甲组"));
        meet.addCatalogueEvent(kHepta, QStringLiteral("男"), QStringLiteral("七项全能"), QStringLiteral("全能"));
        const QStringList names = {"100米", "200米", "110米栏", "跳高", "跳远", "铅球", "标枪"};
        for (int i = 0; i < subEvents.size(); ++i) {
            // Numbers above 150 are the field events here, which splits the list into three track
            // and four field events.
            const bool field = subEvents[i] > 150;
            meet.addCatalogueEvent(subEvents[i], QStringLiteral("男"), names[i],
                                   field ? QStringLiteral("田赛") : QStringLiteral("径赛"));
            meet.addSubEvent(kHepta, subEvents[i], i + 1);
        }
        // The order matters: the first statement sets bm to 0 everywhere, and only then do the
        // track events get 1. With CSE = 1 and mltperson = 0 every event is an individual one with
        // a standard table, which the tests take away where they need to.
        meet.exec({"UPDATE tb_evID SET CSE = 1, bm = 0, mltperson = 0, remark = ''",
                   "UPDATE tb_evID SET bm = 1 WHERE TF = '径赛'",
                   "UPDATE tb_evID SET RF = '#.##' WHERE TF = '田赛'"});
        meet.addGroupEvent(2, 1000 + kHepta);
    }
    // The list of names is shared beyond this fixture, so it is emptied after each test; otherwise
    // names read from one meet would still answer in the next.
    void TearDown() override { OpenSubEventNames(nullptr, false); }

    QStringList order() { return meet.rows(QStringLiteral("SELECT subevID, pos FROM tb_comsubevent ORDER BY pos")); }
    // A sub-event round of group 2 with one result.
    void addRoundWithResult(int subevID)
    {
        // The group event is added unselected: the group takes part in it through the combined
        // event, not as an event of its own.
        meet.addGroupEvent(2, 1000 + subevID, false);
        meet.addRound(2, 1000 + subevID, kHepta % 100);
        meet.addAthlete(7, meet.addTeam(2, 1, QStringLiteral("一中")), QStringLiteral("张三"));
        // The round number 10 is written out in the statement and must equal kHepta % 100, the
        // round added above, or the result would belong to no round.
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, result) VALUES (2, %1, 10, 7, '11.20')")
                       .arg(1000 + subevID)});
    }

    FixtureMeet meet;
    MsgBoxHook boxes;
};

TEST_F(SubEventsTest, RenumberingDropsSubEventsWithoutAStandardAndNamesTheRounds)
{
    // Positions with gaps, and the fourth without a standard.
    meet.exec({"UPDATE tb_comsubevent SET pos = pos * 3", "UPDATE tb_comsubevent SET SSevID = 0 WHERE subevID = 151"});
    // The list is opened before the renumbering, so the checks on SubEventName() below show that
    // renumbering reads it again by itself.
    ASSERT_TRUE(OpenSubEventNames(&meet.da(), true));
    ASSERT_TRUE(RenumberSubEvents(meet.da()));
    // The positions were 3, 6, 9 and so on up to 21. With 151 dropped six are left, numbered 1 to
    // 6 without a gap, and the round name gives the place and the total, as in "4/6" for 152.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT subevID, pos, roundname FROM tb_comsubevent ORDER BY pos")),
              (QStringList{"101|1|1/6", "102|2|2/6", "103|3|3/6", "152|4|4/6", "153|5|5/6", "154|6|6/6"}));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT ERname FROM tb_comsubevent WHERE subevID = 103")).toString(),
              QStringLiteral("七项全能_110米栏"));

    // The shared list was read again: the round of 110米栏 (eventID 1103, round 10) has its name.
    EXPECT_EQ(SubEventName(1103, 10), QStringLiteral("七项全能_110米栏"));
    EXPECT_EQ(SubEventName(1151, 10), QString());  // removed
    EXPECT_EQ(SubEventName(1103, 11), QString());  // another combined event
    // A null database empties the list, after which a name that was just found comes back empty.
    OpenSubEventNames(nullptr, false);
    EXPECT_EQ(SubEventName(1103, 10), QString());
}

TEST_F(SubEventsTest, MovingSwapsTwoPositionsWithoutEverSharingOne)
{
    // Any write that would give two sub-events one position fails.
    meet.exec({"CREATE TRIGGER one_pos BEFORE UPDATE OF pos ON tb_comsubevent WHEN EXISTS (SELECT 1 FROM tb_comsubevent"
               " WHERE evID = NEW.evID AND pos = NEW.pos AND subevID <> NEW.subevID)"
               " BEGIN SELECT RAISE(ABORT, 'shared pos'); END"});
    // The third argument is a position, not an event number, and true moves up. A plain swap would
    // write 2 on 103 while 102 still holds 2, which the trigger rejects, so one of the two has to
    // be moved out of the way first.
    ASSERT_TRUE(SubEvents::moveSubEvent(meet.da(), kHepta, 3, true));
    EXPECT_EQ(order(), (QStringList{"101|1", "103|2", "102|3", "151|4", "152|5", "153|6", "154|7"}));
    ASSERT_TRUE(SubEvents::moveSubEvent(meet.da(), kHepta, 6, false));
    EXPECT_EQ(order().mid(5), (QStringList{"154|6", "153|7"}));
    // Nothing above the first or below the last.
    EXPECT_FALSE(SubEvents::moveSubEvent(meet.da(), kHepta, 1, true));
    EXPECT_FALSE(SubEvents::moveSubEvent(meet.da(), kHepta, 7, false));
    // Moving past either end is refused quietly: false is returned, but no message appears.
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(SubEventsTest, AMoveThatFailsHalfwayLeavesTheOrder)
{
    const QStringList before = order();
    // Fails just the write that puts 103 on its new position. Whatever the move had written before
    // that must be undone as well, or the order would be left with a sub-event out of place.
    meet.exec({"CREATE TRIGGER fail_move BEFORE UPDATE OF pos ON tb_comsubevent WHEN NEW.pos = 2 AND NEW.subevID = 103"
               " BEGIN SELECT RAISE(ABORT, 'injected'); END"});
    EXPECT_FALSE(SubEvents::moveSubEvent(meet.da(), kHepta, 3, true));
    EXPECT_EQ(order(), before);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].style, MsgCritical);
}

TEST_F(SubEventsTest, RemovingAsksThenRenumbersTheRest)
{
    // Answering no leaves all seven rows, and the question has been asked exactly once.
    boxes.answer(MsgNo);
    EXPECT_FALSE(SubEvents::removeSubEvent(meet.da(), kHepta, 1));
    EXPECT_EQ(order().size(), 7);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].style, 292);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("确定要删除该子项目吗？"));

    boxes.answer(MsgYes);
    ASSERT_TRUE(SubEvents::removeSubEvent(meet.da(), kHepta, 1));
    // Every sub-event behind the removed one moves up by one: 102 goes from 2 to 1, and 154 from 7
    // to 6.
    EXPECT_EQ(order(), (QStringList{"102|1", "103|2", "151|3", "152|4", "153|5", "154|6"}));
    const QList<SubEventRow> shown = SubEvents::LoadSubEvents(meet.da(), kHepta);
    ASSERT_EQ(shown.size(), 6);
    EXPECT_EQ(shown.first().pos, 1);
    EXPECT_EQ(shown.first().name, QStringLiteral("200米"));
}

// Its rounds go with a sub-event: while one holds a result the removal is refused, naming it,
// before anything is asked; a round grouped and not run goes with it.
TEST_F(SubEventsTest, RemovingASubEventWhoseRoundHasRunIsRefusedNamingTheResults)
{
    addRoundWithResult(101);
    // Yes is ready as the answer, so the refusal cannot come from a declined question: the single
    // message shown is information, not the question.
    boxes.answer(MsgYes);
    EXPECT_FALSE(SubEvents::removeSubEvent(meet.da(), kHepta, 1));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].style, MsgInformation);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("该子项目的比赛已有成绩录入，不能删除该子项目！")));
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("张三（7）"))) << boxes.shown()[0].prompt.toStdString();
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("11.20")));
    EXPECT_EQ(order().size(), 7);
    // The purge keeps the round and its result, because the refused removal left the sub-event in
    // place.
    ASSERT_TRUE(PurgeSubEventRounds(meet.da()));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result")), 1);

    // An empty result counts as not run. The same removal now asks its question and goes through,
    // and after the purge no round of the sub-event is left.
    meet.exec({QStringLiteral("UPDATE tb_Result SET result = ''")});
    boxes.clear();
    boxes.answer(MsgYes);
    ASSERT_TRUE(SubEvents::removeSubEvent(meet.da(), kHepta, 1));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("确定要删除该子项目吗？"));
    ASSERT_TRUE(PurgeSubEventRounds(meet.da()));
    EXPECT_EQ(meet.count(QStringLiteral("tb_ER")), 0);
}

TEST_F(SubEventsTest, PurgeKeepsARoundOnlyWhileItsSubEventAndItsCombinedEventStand)
{
    // Round (gID 2, eventID 1105, roundID 12): sub-event 105 of 412, group 2 holding 1412.
    const struct {
        // The cases take away one support at a time: the sub-event row, the selection of the
        // combined event in the group, or the combined event itself. Losing any one of them is
        // enough for the round to go.
        const char *what;
        bool subEventRow;
        bool combinedHeld;
        bool combinedSelected;
        bool survives;
    } cases[] = {
        {"both stand", true, true, true, true},
        {"sub-event row gone", false, true, true, false},
        {"combined event deselected in the group", true, true, false, false},
        {"combined event not in the group", true, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh meet for each case, so that nothing purged or added in one affects the next.
        FixtureMeet m;
        m.addGroup(2, QStringLiteral("甲组"));
        m.addCatalogueEvent(412, QStringLiteral("男"), QStringLiteral("十项全能"), QStringLiteral("全能"));
        m.addCatalogueEvent(105, QStringLiteral("男"), QStringLiteral("400米"));
        if (c.subEventRow)
            m.addSubEvent(412, 105);
        if (c.combinedHeld)
            m.addGroupEvent(2, 1412, c.combinedSelected);
        // Event 1105 is unselected in every case, including the one whose round survives: the
        // purge goes by the combined event's selection, not by the sub-event's own.
        m.addGroupEvent(2, 1105, false);
        m.addRound(2, 1105, 12);
        // It has to survive every case: the purge may take only rounds that belong to a combined
        // event, even when both kinds hang on the same group event.
        m.addRound(2, 1105, 1);  // an ordinary round of the event itself
        ASSERT_TRUE(PurgeSubEventRounds(m.da()));
        EXPECT_EQ(m.rows(QStringLiteral("SELECT roundID FROM tb_ER ORDER BY roundID")),
                  (c.survives ? QStringList{"1", "12"} : QStringList{"1"}));
    }
}

// A standard of another kind, mask or direction is refused; so is any other standard once the
// sub-event has a result, whose points were looked up in the table as it stood.
TEST_F(SubEventsTest, ChangingTheStandardOfASubEventThatHasRunIsRefusedNamingTheResults)
{
    meet.addCatalogueEvent(104, QStringLiteral("男"), QStringLiteral("400米"));
    meet.addCatalogueEvent(105, QStringLiteral("男"), QStringLiteral("800米"));
    // Each added event differs from 100米 in one respect: 105 has another mask, 104 another
    // direction. The bm = 0 for 104 must come after the statement that sets it to 1 for both.
    meet.exec({"UPDATE tb_evID SET CSE = 1, bm = 1, mltperson = 0 WHERE evID IN (104, 105)",
               "UPDATE tb_evID SET RF = '#:##.##' WHERE evID = 105", "UPDATE tb_evID SET bm = 0 WHERE evID = 104"});
    // Makes 200米 agree with 100米 in mask and direction, so that it is the one standard that may be
    // chosen.
    meet.exec({"UPDATE tb_evID SET bm = 1, RF = '##.##' WHERE evID = 102"});
    // The rows build on each other and must stay in this order. The fourth stores 102; the fifth
    // then tries to go back to 101, which would fit by kind, mask and direction, so only the
    // result can be the reason for its refusal. A null title means that the choice is accepted.
    const struct {
        const char *what;
        bool run; // the sub-event has a result from here on
        int standard;
        int stored;
        const char *title;
        long style;
    } cases[] = {
        {"a field table for a track sub-event", false, 151, 101, "查分标准 选择错误！", 16},
        {"another mask", false, 105, 101, "查分标准 选择错误！", 16},
        {"another direction", false, 104, 101, "查分标准 选择错误！", 16},
        {"same kind, mask and direction", false, 102, 102, nullptr, 0},
        {"the sub-event has run", true, 101, 102, "提示", MsgInformation},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Added only for the last row, because from then on any other standard is refused and the
        // earlier reasons could no longer be told apart.
        if (c.run)
            addRoundWithResult(101);
        boxes.clear();
        // Only the event and the custom flag are filled in; the texts stay empty, so the match is
        // decided without them.
        const ScoreStandard standard{c.standard, true, QString(), QString()};
        EXPECT_EQ(SubEvents::chooseStandard(meet.da(), kHepta, 1, standard), !c.title);
        EXPECT_EQ(meet.value(QStringLiteral("SELECT SSevID FROM tb_comsubevent WHERE subevID = 101")).toInt(), c.stored);
        if (c.title) {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown()[0].title, QString::fromUtf8(c.title));
            EXPECT_EQ(boxes.shown()[0].style, c.style);
        }
        if (c.run) {
            // Reading the first message is in order here: the row that has run also has a title,
            // so the count was asserted just above.
            EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("该子项目的比赛已有成绩录入，不能更改查分标准！")));
            EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("11.20"))) << boxes.shown()[0].prompt.toStdString();
        }
    }
    // The flag comes from the accepted fourth row, whose standard was passed as a custom one; the
    // refused choice after it left the flag alone.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT zdBZ FROM tb_comsubevent WHERE subevID = 101")).toInt(), 1);
}

TEST_F(SubEventsTest, AddingRefusesDuplicatesAndEventsWithoutAStandard)
{
    meet.addCatalogueEvent(104, QStringLiteral("男"), QStringLiteral("400米"));
    meet.addCatalogueEvent(105, QStringLiteral("男"), QStringLiteral("1500米"));
    // Event 105 is left with no table at all, while 104 gets both a custom and a standard one,
    // which sets up the choice between them at the end.
    meet.exec({"UPDATE tb_evID SET mltperson = 0, CSE = 0, remark = '' WHERE evID IN (104, 105)",
               "UPDATE tb_evID SET zdCS = 1, CSE = 1 WHERE evID = 104"});
    const QList<ScoreStandard> standards = SubEvents::ListScoreStandards(meet.da(), 0);
    const QList<SubEventCandidate> candidates = SubEvents::ListCandidates(meet.da(), 0, standards);
    // Looks a candidate up by number. The hand-made one at the end stands in for 105, which is not
    // in the list, so that addSubEvent() can be tested on an event the picker would never pass to
    // it.
    const auto candidate = [&](int evID) {
        for (const SubEventCandidate &c : candidates)
            if (c.evID == evID)
                return c;
        return SubEventCandidate{evID, QStringLiteral("1500米"), QStringLiteral("1500米"), QString()};
    };
    // 1500米 has no standard, so it is not offered; forced in, it is refused.
    EXPECT_FALSE(std::any_of(candidates.cbegin(), candidates.cend(), [](const SubEventCandidate &c) { return c.evID == 105; }));
    EXPECT_FALSE(SubEvents::addSubEvent(meet.da(), kHepta, candidate(105), standards));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("项目：1500米 没有查分标准")));

    boxes.clear();
    // 101 is still offered although it is in use, so the check for duplicates lies in
    // addSubEvent() and not in the list.
    EXPECT_FALSE(SubEvents::addSubEvent(meet.da(), kHepta, candidate(101), standards));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("项目：100米 已使用！"));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("请重新设置"));
    EXPECT_EQ(order().size(), 7);

    // The custom table comes before the standard one of the same event.
    boxes.clear();
    ASSERT_TRUE(SubEvents::addSubEvent(meet.da(), kHepta, candidate(104), standards));
    EXPECT_TRUE(boxes.shown().isEmpty());
    // The new row goes to position 8, behind the seven present, takes its own event as standard
    // with the custom flag 1, and starts with the coefficient 1.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT pos, SSevID, zdBZ, DfXs FROM tb_comsubevent WHERE subevID = 104")),
              QStringList{"8|104|1|1"});
}

TEST_F(SubEventsTest, WithoutAnyStandardEveryIndividualEventIsOfferedButNoneCanBeAdded)
{
    meet.exec({"UPDATE tb_evID SET CSE = 0, zdCS = 0", "DELETE FROM tb_comsubevent"});
    const QList<ScoreStandard> standards = SubEvents::ListScoreStandards(meet.da(), 0);
    EXPECT_TRUE(standards.isEmpty());
    const QList<SubEventCandidate> candidates = SubEvents::ListCandidates(meet.da(), 0, standards);
    // With an empty list of standards the candidates are not filtered by it, so all seven
    // individual events appear. Once some standard exists, an event without one is left out. The
    // refusal therefore has to come from addSubEvent().
    EXPECT_EQ(candidates.size(), 7);  // the combined event itself is no candidate
    EXPECT_FALSE(SubEvents::addSubEvent(meet.da(), kHepta, candidates.first(), standards));
    EXPECT_EQ(meet.count(QStringLiteral("tb_comsubevent")), 0);
}

TEST_F(SubEventsTest, CoefficientsMustBeAboveZero)
{
    // Covers empty, blank, zero, negative and non-numeric text. Each is refused with one message,
    // and the stored coefficient is still 1 after all five.
    for (const char *typed : {"", " ", "0", "-1", "abc"}) {
        SCOPED_TRACE(typed);
        boxes.clear();
        EXPECT_FALSE(SubEvents::setCoefficient(meet.da(), kHepta, 2, QString::fromLatin1(typed)));
        EXPECT_EQ(boxes.shown().size(), 1);
    }
    EXPECT_EQ(meet.value(QStringLiteral("SELECT DfXs FROM tb_comsubevent WHERE subevID = 102")).toDouble(), 1.0);
    EXPECT_TRUE(SubEvents::setCoefficient(meet.da(), kHepta, 2, QStringLiteral("1.25")));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT DfXs FROM tb_comsubevent WHERE subevID = 102")).toDouble(), 1.25);
}

TEST_F(SubEventsTest, ASubEventWhoseStandardBecameATeamEventKeepsItsRoundsAndResults)
{
    addRoundWithResult(103);
    // The standard number 103 stays in the row and only stops being usable. That differs from an
    // SSevID of 0, for which renumbering drops the sub-event.
    meet.exec({"UPDATE tb_evID SET mltperson = 1 WHERE evID = 103"});
    const QList<SubEventRow> shown = SubEvents::LoadSubEvents(meet.da(), kHepta);
    ASSERT_EQ(shown.size(), 7);
    // Index 2 is position 3, the sub-event 103. A missing standard is reported by the flag
    // together with an empty text, and its neighbour is not affected.
    EXPECT_TRUE(shown[2].standardMissing);
    EXPECT_TRUE(shown[2].standardText.isEmpty());
    EXPECT_FALSE(shown[1].standardMissing);
    EXPECT_EQ(shown[1].standardText, QStringLiteral("200米_标准"));

    // Both routines that delete are run in turn: the row survives the renumbering, and because it
    // stands, the purge leaves its round and result.
    ASSERT_TRUE(RenumberSubEvents(meet.da()));
    ASSERT_TRUE(PurgeSubEventRounds(meet.da()));
    EXPECT_EQ(meet.count(QStringLiteral("tb_comsubevent")), 7);
    EXPECT_EQ(meet.count(QStringLiteral("tb_ER")), 1);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result")), 1);
}

TEST_F(SubEventsTest, TheStandardOfTheOtherSexIsNamedSo)
{
    meet.addCatalogueEvent(203, QStringLiteral("女"), QStringLiteral("100米栏"));
    // Gives the men's hurdles a women's table. The text must then name the sex, since the
    // sub-event itself belongs to the men; here zdBZ = 2 also reads as a custom table.
    meet.exec({"UPDATE tb_evID SET mltperson = 0, remark = '跨栏' WHERE evID = 203",
               "UPDATE tb_comsubevent SET SSevID = 203, zdBZ = 2 WHERE subevID = 103"});
    EXPECT_EQ(SubEvents::LoadSubEvents(meet.da(), kHepta)[2].standardText, QStringLiteral("100米栏（跨栏）(女子)_自定义"));
    // The sex comes from the event number: the routine gets only 410 and the name, and the
    // catalogue row here says 男, not 男子.
    EXPECT_EQ(SubEvents::titleText(kHepta, QStringLiteral("七项全能")), QStringLiteral("男子 七项全能 子项目"));
}

} // namespace

// An older meet ran the hurdles of a combined event on each group's own 110米栏; the upgrade
// links the sub-event to the event the group holds and its rounds follow, the standard stays.
class SubEventUpgradeTest : public ::testing::Test {
protected:
    // Leaves the meet as it is before the upgrade: the sub-event is linked to 104, and group 2 has
    // its round 10 and a result on 1104. Events 104, 110 and 111 share one name, so a group's own
    // hurdles can be matched to the sub-event. The group does not hold 1110 yet; each test adds it
    // in the form it needs.
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(2, QStringLiteral("甲组"));
        meet.addGroup(3, QStringLiteral("乙组"));
        meet.addCatalogueEvent(410, QStringLiteral("男子"), QStringLiteral("七项全能"), QStringLiteral("全能"));
        meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addCatalogueEvent(104, QStringLiteral("男子"), QStringLiteral("110米栏"));
        meet.addCatalogueEvent(110, QStringLiteral("男子"), QStringLiteral("110米栏"));   // 甲组's own height
        meet.addCatalogueEvent(111, QStringLiteral("男子"), QStringLiteral("110米栏"));
        meet.addSubEvent(410, 101, 1);
        meet.addSubEvent(410, 104, 2);
        meet.addGroupEvent(2, 1410);
        meet.addGroupEvent(2, 1104, false);
        meet.addRound(2, 1104, 10);
        meet.addAthlete(7, meet.addTeam(2, 1, QStringLiteral("一中")), QStringLiteral("张三"));
        meet.exec({"INSERT INTO tb_Result (gID, eventID, roundID, athID, result) VALUES (2, 1104, 10, 7, '15.20')"});
    }
    // Lists the standard beside the sub-event, so a test can see that the link moved while the
    // table stayed.
    QStringList subEvents() { return meet.rows(QStringLiteral("SELECT pos, subevID, SSevID FROM tb_comsubevent ORDER BY pos")); }

    FixtureMeet meet;
};

TEST_F(SubEventUpgradeTest, AHurdlesSubEventFollowsTheGroupsOwnEventWithItsRounds)
{
    // One selected event of the same name in the group makes the match unique, which the upgrade
    // needs before it moves anything.
    meet.addGroupEvent(2, 1110);
    UpgradeSubEvents(meet.da());
    // The sub-event becomes 110 while the standard remains 104, so points are still looked up in
    // the same table.
    EXPECT_EQ(subEvents(), (QStringList{"1|101|101", "2|110|104"}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gID, eventID, roundID FROM tb_ER")), QStringList{"2|1110|10"});
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eventID, result FROM tb_Result")), QStringList{"1110|15.20"});
    // The purge is the real proof: had the link moved without the round, or the round without the
    // link, the two would no longer belong together and the result would be deleted.
    ASSERT_TRUE(PurgeSubEventRounds(meet.da()));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result")), 1);
}

TEST_F(SubEventUpgradeTest, NothingMovesWhenTheGroupsEventIsAmbiguousOrAnotherGroupWouldLoseItsRounds)
{
    // In the first case both 1110 and 1111 fit, so there is no single target. In the second the
    // only match is not selected. In the third group 3 has rounds on 1104 under the same combined
    // event; a sub-event row serves all groups, so linking it to 110 for group 2 would cut off the
    // rounds of group 3.
    const struct {
        const char *what;
        QStringList setup;
    } cases[] = {
        {"two events of the name in the group",
         {"INSERT INTO tb_Event (gID, eventID, sel, jfBS) VALUES (2, 1110, 1, 1), (2, 1111, 1, 1)"}},
        {"the group's own event not selected", {"INSERT INTO tb_Event (gID, eventID, sel, jfBS) VALUES (2, 1110, 0, 1)"}},
        {"another group's rounds on the old event",
         {"INSERT INTO tb_Event (gID, eventID, sel, jfBS) VALUES (2, 1110, 1, 1), (3, 1410, 1, 1), (3, 1104, 0, 1)",
          "INSERT INTO tb_ER (gID, eventID, roundID) VALUES (3, 1104, 10)"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Takes back what the previous case inserted, so that each case starts from the state
        // SetUp left.
        meet.exec({"DELETE FROM tb_ER WHERE gID = 3", "DELETE FROM tb_Event WHERE eventID IN (1110, 1111)",
                   "DELETE FROM tb_Event WHERE gID = 3"});
        meet.exec(c.setup);
        UpgradeSubEvents(meet.da());
        EXPECT_EQ(subEvents(), (QStringList{"1|101|101", "2|104|104"}));
        EXPECT_EQ(meet.value(QStringLiteral("SELECT eventID FROM tb_ER WHERE gID = 2")).toInt(), 1104);
    }
}

// The catalogue's opening upgrades an older sub-event table and renumbers the sub-events, each
// as one write: a failure injected between the statements leaves every row as it was.
TEST_F(SubEventUpgradeTest, TheOpeningsWritesStandWholeOrNotAtAll)
{
    meet.addGroupEvent(2, 1110);
    // An older layout: no SSevID yet, and sub-event positions with a gap.
    meet.exec({"ALTER TABLE tb_comsubevent DROP COLUMN SSevID", "UPDATE tb_comsubevent SET pos = 3 WHERE subevID = 104"});
    ASSERT_FALSE(subEventTableComplete(meet.da()));
    // Selecting every column makes a leftover SSevID show up as an extra value in the rows, so the
    // comparison covers the table's layout as well as its contents. The rounds are added because
    // the upgrade moves them too.
    const auto snapshot = [this] {
        return meet.rows(QStringLiteral("SELECT * FROM tb_comsubevent ORDER BY evID, subevID"))
               + meet.rows(QStringLiteral("SELECT gID, eventID, roundID FROM tb_ER ORDER BY gID, eventID"));
    };

    // The rounds cannot follow the linked sub-event: the link, the column and its values go too.
    meet.exec({"CREATE TRIGGER fail_rounds BEFORE UPDATE ON tb_ER BEGIN SELECT RAISE(ABORT, 'injected'); END"});
    QStringList before = snapshot();
    QSqlError error;
    // The failure comes at the last stage, when the rounds are to follow, so everything the
    // upgrade did to the sub-event table before it has to be undone. The database's own message
    // reaches the caller through the error argument.
    EXPECT_FALSE(openCatalogueSubEvents(meet.da(), &error));
    EXPECT_TRUE(error.text().contains(QStringLiteral("injected"))) << error.text().toStdString();
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(subEventTableComplete(meet.da()));
    EXPECT_EQ(meet.da().RunSqlNu, 0);

    // The upgrade stands; the renumbering fails at its second row and undoes its first.
    meet.exec({"DROP TRIGGER fail_rounds",
               "CREATE TRIGGER fail_renumber BEFORE UPDATE OF pos ON tb_comsubevent WHEN NEW.pos = 2"
               " BEGIN SELECT RAISE(ABORT, 'injected'); END"});
    // The upgrade and the renumbering are two separate writes: the call as a whole reports
    // failure, yet the finished upgrade is kept and only the renumbering is undone.
    EXPECT_FALSE(openCatalogueSubEvents(meet.da(), &error));
    EXPECT_TRUE(subEventTableComplete(meet.da()));
    // SSevID is back and filled with the old sub-event numbers, 101 and 104, while the second row
    // is now linked to 110. Its position is still 3, because the write of 2 was the one that
    // failed.
    EXPECT_EQ(subEvents(), (QStringList{"1|101|101", "3|110|104"}));
    // The first row did not trip the trigger, so an empty round name there shows that its write
    // was undone too.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT roundname FROM tb_comsubevent ORDER BY pos")), (QStringList{"<null>", "<null>"}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gID, eventID, roundID FROM tb_ER")), QStringList{"2|1110|10"});

    meet.exec({"DROP TRIGGER fail_renumber"});
    // Opening again picks up where the last one stopped: the table is already complete, so what
    // remains is to close the gap from 3 to 2 and to name the rounds.
    EXPECT_TRUE(openCatalogueSubEvents(meet.da(), &error));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT pos, subevID, roundname FROM tb_comsubevent ORDER BY pos")),
              (QStringList{"1|101|1/2", "2|110|2/2"}));
}
