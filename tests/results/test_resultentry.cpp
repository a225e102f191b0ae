// Result entry's logic on a small meet: the list filters (a heat without state counts as
// unfinished), the units and the default by the clock, the event-round lists of each unit
// choice, the heat items, what a loaded heat shows, going back to unfinished, the settings rows
// and the link of the officials' terminals.
#include "results/resultentry.h"

#include "results/resultentrylink.h"
#include "setup/subevents.h"
#include "support/countingentrylink.h"
#include "support/msgboxhook.h"
#include "resultentrymeet.h"

#include <gtest/gtest.h>

namespace {

class ResultEntryTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        ResultEntryMeet::build(meet);
        // The sub-event names are opened for the whole process and read from this test's database,
        // so this must follow build(), which fills it.
        OpenSubEventNames(&meet.da(), true);
    }
    // TearDown runs before the fixture's members are destroyed, so the names let go of the
    // database while it still exists. Otherwise the next test could meet a pointer to a closed
    // meet.
    void TearDown() override { OpenSubEventNames(nullptr, false); }

    QStringList texts(const QList<RoundListItem> &items)
    {
        QStringList t;
        for (const RoundListItem &i : items)
            t << i.text;
        return t;
    }
    QStringList heatTexts(int eventID, int roundID, ListFilter filter)
    {
        const auto items = readHeatItems(meet.da(), RoundKey{1, eventID, roundID}, filter);
        // This check does not stop the helper, which returns a value and so cannot use ASSERT. The
        // value_or below therefore has to cope with a failed reading and gives an empty list.
        EXPECT_TRUE(items.has_value());
        QStringList t;
        for (const HeatItem &i : items.value_or(QList<HeatItem>()))
            t << i.text;
        return t;
    }
    RoundListItem itemOf(const QList<RoundListItem> &items, qint64 gerID)
    {
        for (const RoundListItem &i : items)
            if (i.gerID == gerID)
                return i;
        // A missing item marks the test as failed but does not stop it here. The caller gets an
        // empty item and goes on with that.
        ADD_FAILURE() << "no item " << gerID;
        return {};
    }

    FixtureMeet meet;
    MsgBoxHook boxes;
};

struct FilterCase {
    // A missing state and an empty one are different in the database but must be listed alike, so
    // the table has a row for both.
    const char *state;   // nullptr: no state written (Null)
    bool unfinished;
    bool delivered;
    bool finished;
};
// Each state passes exactly one of the three filters, so a heat is found in one list at a time. BP
// and BJ both belong to the delivered one.
const FilterCase kFilterCases[] = {
    {nullptr, true, false, false}, {"", true, false, false}, {"BP", false, true, false},
    {"BJ", false, true, false},    {"CJ", false, false, true},
};

TEST_F(ResultEntryTest, EachFilterListsTheHeatsOfItsStatesAndANullStateIsUnfinished)
{
    for (const FilterCase &c : kFilterCases) {
        // NULL needs a statement of its own, since the quoted placeholder could only write an
        // empty text or a word. The same heat is changed in each pass, so no state is left over
        // from the pass before.
        meet.exec({c.state ? QStringLiteral("UPDATE tb_SG SET state = '%1' WHERE eventID = 1101 AND roundID = 0 AND sgID = 1")
                                 .arg(QString::fromUtf8(c.state))
                           : QStringLiteral("UPDATE tb_SG SET state = NULL WHERE eventID = 1101 AND roundID = 0 AND sgID = 1")});
        const QString label = QString::fromUtf8(c.state ? c.state : "Null");
        EXPECT_EQ(heatTexts(1101, 0, ListFilter::Unfinished).contains(QStringLiteral("1组")), c.unfinished) << label.toStdString();
        EXPECT_EQ(heatTexts(1101, 0, ListFilter::Delivered).contains(QStringLiteral("1组")), c.delivered) << label.toStdString();
        EXPECT_EQ(heatTexts(1101, 0, ListFilter::Finished).contains(QStringLiteral("1组")), c.finished) << label.toStdString();
    }
}

TEST_F(ResultEntryTest, HeatItemsNeedStartListRowsAndATotalAlwaysOffersItsFirstHeat)
{
    // Heat 3 has no start-list row; "综合" needs none.
    EXPECT_EQ(heatTexts(1101, 0, ListFilter::Unfinished),
              (QStringList{QStringLiteral("1组"), QStringLiteral("2组"), QStringLiteral("综合")}));
    EXPECT_EQ(heatTexts(1411, 9, ListFilter::Unfinished), QStringList{QStringLiteral("1组")});
    // Even with its heat row gone, the total must still offer "1组", and it does so under the
    // Finished filter although no state says that it is finished.
    meet.exec({QStringLiteral("DELETE FROM tb_SG WHERE eventID = 1411")});
    EXPECT_EQ(heatTexts(1411, 9, ListFilter::Finished), QStringList{QStringLiteral("1组")}) << "a total without heat row";
    EXPECT_TRUE(heatTexts(1101, 6, ListFilter::Unfinished).isEmpty()) << "a final without start list";

    // Heat 1 and the row of all heats are finished, so the list holds "1组" and "综合" in this order.
    // The finished filter opens on index 1, while the unfinished filter opens the same list on its
    // first item.
    ResultEntryMeet::setState(meet, 1101, 0, 100, QStringLiteral("CJ"));
    ResultEntryMeet::setState(meet, 1101, 0, 1, QStringLiteral("CJ"));
    const auto finished = readHeatItems(meet.da(), RoundKey{1, 1101, 0}, ListFilter::Finished);
    ASSERT_TRUE(finished);
    EXPECT_EQ(openingHeatIndex(*finished, ListFilter::Finished), 1) << "the finished list opens on 综合";
    EXPECT_EQ(openingHeatIndex(*finished, ListFilter::Unfinished), 0);
}

struct UnitCase {
    const char *now;
    int defaultIndex;
};
// The first two moments lie one second apart on either side of 13:00, so the limit itself belongs
// to the afternoon. On the third day the meet has no unit, and the time of day then does not
// matter.
const UnitCase kUnitCases[] = {
    {"2026-05-01T12:59:59", 0},
    {"2026-05-01T13:00:00", 1},
    {"2026-05-02T09:00:00", 0},   // no unit today: the first
};

TEST_F(ResultEntryTest, TodaysMorningUnitBefore1300AndItsAfternoonFrom1300)
{
    for (const UnitCase &c : kUnitCases) {
        const auto units = readUnitList(meet.da(), QDateTime::fromString(QString::fromUtf8(c.now), Qt::ISODate));
        ASSERT_TRUE(units);
        EXPECT_EQ(units->defaultIndex, c.defaultIndex) << c.now;
        // The two units of the meet come first, then the entry for all units, then the one for
        // combined events. The last one depends on a selected combined event, as the end of the
        // test shows.
        ASSERT_EQ(units->items.size(), 4);
        EXPECT_EQ(units->items.at(0).text, QStringLiteral("5月1日五上午")) << "星期 is left out";
        EXPECT_EQ(units->items.at(2).text, QStringLiteral("全部竞赛单元"));
        EXPECT_EQ(units->items.at(2).scope(), UnitScope::All);
        EXPECT_EQ(units->items.at(3).text, QStringLiteral("全能项目"));
        EXPECT_EQ(units->items.at(3).scope(), UnitScope::Combined);
    }
    meet.exec({QStringLiteral("UPDATE tb_Event SET sel = 0 WHERE eventID = 1411")});
    // The real clock can be used here because only the items are checked. The default index, which
    // does depend on the day, is not looked at.
    const auto units = readUnitList(meet.da(), QDateTime::currentDateTime());
    ASSERT_TRUE(units);
    EXPECT_EQ(units->items.last().text, QStringLiteral("全部竞赛单元")) << "no selected combined event";
}

TEST_F(ResultEntryTest, TheFourListsTakeTheirRoundsAndOnlyThoseWithAHeatPassingTheFilter)
{
    const auto morningTrack = readRoundList(meet.da(), ListFilter::Unfinished, UnitScope::One, 1, RoundKind::Track);
    ASSERT_TRUE(morningTrack);
    // The heats of the 100 m and the heptathlon's 100 m (its sub-event's name), numbered; the final
    // is in the afternoon.
    ASSERT_EQ(morningTrack->size(), 2);
    EXPECT_EQ(morningTrack->at(0).text, QStringLiteral(" 1. 甲组        男子 100米               预赛"));
    EXPECT_EQ(morningTrack->at(0).gerID, ResultEntryMeet::gerID(1101, 0));
    // The list item carries the round's settings as one text with the fields separated by "|". A
    // track mask follows a plain @ and a field mask a full-width ＠, so the two must not be mixed
    // up.
    EXPECT_EQ(morningTrack->at(0).settings, QStringLiteral("1|@##.##|2|2|0|1|1|3|0|9、7、6、5、4、3、2、1|0|09:00"));
    // A sub-event of a combined event shows no round name after its own name, so the text ends
    // there and without padding.
    EXPECT_EQ(morningTrack->at(1).text, QStringLiteral(" 2. 甲组        男子 七项全能_100米"));

    const auto field = readRoundList(meet.da(), ListFilter::Unfinished, UnitScope::One, 1, RoundKind::Field);
    ASSERT_TRUE(field);
    ASSERT_EQ(field->size(), 1);
    EXPECT_TRUE(field->at(0).settings.startsWith(QStringLiteral("1|＠##.##|7.00|8|"))) << field->at(0).settings.toStdString();

    // Every unit: no number before the text; the final has a heat row but no state: listed.
    const auto all = readRoundList(meet.da(), ListFilter::Unfinished, UnitScope::All, AllUnitsID, RoundKind::Track);
    ASSERT_TRUE(all);
    EXPECT_EQ(texts(*all), (QStringList{QStringLiteral("甲组        男子 100米               预赛"),
                                        QStringLiteral("甲组        男子 100米               决赛"),
                                        QStringLiteral("甲组        男子 七项全能_100米")}));

    const auto combined = readRoundList(meet.da(), ListFilter::Unfinished, UnitScope::Combined, CombinedUnitID,
                                        RoundKind::Combined);
    ASSERT_TRUE(combined);
    ASSERT_EQ(combined->size(), 1);
    EXPECT_EQ(combined->at(0).gerID, ResultEntryMeet::gerID(1411, 9));
    // Only fields 4 to 6 of the settings are compared, counted from 0, as these are the ones of
    // interest for a total.
    EXPECT_EQ(combined->at(0).settings.section(QLatin1Char('|'), 4, 6), QStringLiteral("0|99|0"));

    // The review list: every round with a delivered heat, whatever the unit and kind.
    EXPECT_TRUE(readRoundList(meet.da(), ListFilter::Delivered, UnitScope::One, 1, RoundKind::Track)->isEmpty());
    // The long jump is a field event, yet the request below names unit 2 and the track kind. It
    // must still be listed, because the review list ignores both.
    ResultEntryMeet::setState(meet, 1152, 6, 1, QStringLiteral("BJ"));
    const auto review = readRoundList(meet.da(), ListFilter::Delivered, UnitScope::One, 2, RoundKind::Track);
    ASSERT_TRUE(review);
    EXPECT_EQ(texts(*review), QStringList{QStringLiteral("甲组        男子 跳远                决赛")});
    // Delivery has taken the long jump's heat out of the unfinished state. It was the only field
    // round of unit 1, so that list is now empty.
    EXPECT_TRUE(readRoundList(meet.da(), ListFilter::Unfinished, UnitScope::One, 1, RoundKind::Field)->isEmpty());
}

TEST_F(ResultEntryTest, ItemTextsArePaddedInCodePageBytesAndKeepLongNamesWhole)
{
    // Widths are counted in bytes of the Chinese code page, where a Chinese character takes two.
    // "甲组" is 4 bytes and gets 8 spaces to reach 12, which keeps the columns aligned.
    EXPECT_EQ(roundItemText(QStringLiteral("甲组"), QStringLiteral("男子"), QStringLiteral("100米"), QStringLiteral("决赛"),
                            RoundKey{1, 1101, 6}, 12, true),
              QStringLiteral("12. 甲组        男子 100米               决赛"));
    // The group name has 8 characters, so 16 bytes, and is already wider than its column of 12. It
    // is neither cut nor padded, and the next text follows at once. With the last argument false
    // no number is put in front.
    EXPECT_EQ(roundItemText(QStringLiteral("初中一年级男子组"), QStringLiteral("男子"), QStringLiteral("4×100米接力跑比赛项目"),
                            QStringLiteral("决赛"), RoundKey{1, 1101, 6}, 0, false),
              QStringLiteral("初中一年级男子组男子 4×100米接力跑比赛项目决赛"));
}

// A round of the fixture as its list shows it.
class ResultEntryLoad : public ResultEntryTest {
protected:
    // The order matters: filter, unit and kind together decide what listRounds returns, and the
    // round is then picked from that list. ASSERT only leaves this helper, not the test that
    // called it, so a failure here is followed by the remaining lines of the test.
    void choose(UnitScope scope, int gcID, RoundKind kind, ListFilter filter, qint64 gerID)
    {
        entry.setFilter(filter);
        // For the scope of all units the passed gcID is replaced by AllUnitsID, so a caller can
        // hand in any number, such as 0.
        entry.chooseUnit(UnitItem{QString(), scope == UnitScope::All ? AllUnitsID : gcID});
        entry.chooseKind(kind);
        const auto items = entry.listRounds();
        ASSERT_TRUE(items);
        QString error;
        ASSERT_TRUE(entry.chooseRound(itemOf(*items, gerID), &error)) << error.toStdString();
    }
    // Built together with the fixture, so before SetUp has filled the meet. Nothing of the rounds
    // is loaded until a test calls choose or loadSettings.
    ResultEntry entry{meet.da(), meet.folder()};
};

TEST_F(ResultEntryLoad, AFinalShowsItsScoringPlacesAndPoints)
{
    ASSERT_TRUE(entry.loadSettings());
    choose(UnitScope::One, 1, RoundKind::Field, ListFilter::Unfinished, ResultEntryMeet::gerID(1152, 6));
    const HeatLoad load = entry.loadHeat(1);
    ASSERT_TRUE(load.ok) << load.error.toStdString();
    EXPECT_EQ(entry.gerID(), QString::number(ResultEntryMeet::gerID(1152, 6)));
    EXPECT_EQ(entry.sgID(), 1);
    EXPECT_EQ(entry.optCJt(), QStringLiteral("未完"));
    EXPECT_EQ(entry.sheet()->rows().size(), 3);
    // With a single heat the places are typed in the heat column. The overall column would only
    // repeat them and stays hidden, as does the mark for qualifiers, since no round follows a
    // final.
    EXPECT_EQ(load.layout.handPlace, PlaceColumn::Heat);
    EXPECT_TRUE(load.layout.heatPlaceShown);
    EXPECT_FALSE(load.layout.overallPlaceShown);
    EXPECT_FALSE(load.layout.qualifierShown);
    EXPECT_TRUE(load.layout.pointsShown);
    EXPECT_FALSE(load.layout.reBackShown);
    EXPECT_EQ(load.layout.lbQN, QStringLiteral("录取8名计分"));
    EXPECT_EQ(entry.snapshot().size(), 3) << "the snapshot is taken";
}

TEST_F(ResultEntryLoad, OneHeatOfThreeHidesMarksAndPointsAndLeavesTheRoundsPoints)
{
    // Points are stored although this round shows none. The four result rows of 5 points make the
    // sum of 20 that must still be there after the heat was loaded.
    meet.exec({QStringLiteral("UPDATE tb_Result SET score = 5 WHERE eventID = 1101")});
    choose(UnitScope::One, 1, RoundKind::Track, ListFilter::Unfinished, ResultEntryMeet::gerID(1101, 0));
    ASSERT_EQ(entry.heatItems().size(), 3);
    const HeatLoad load = entry.loadHeat(2);
    ASSERT_TRUE(load.ok) << load.error.toStdString();
    EXPECT_FALSE(load.layout.qualifierShown);
    EXPECT_FALSE(load.layout.overallPlaceShown);
    EXPECT_FALSE(load.layout.pointsShown);
    EXPECT_TRUE(load.layout.lbQN.isEmpty()) << "no admission line for one heat of several";
    EXPECT_EQ(meet.value(QStringLiteral("SELECT Sum(score) FROM tb_Result WHERE eventID = 1101")).toInt(), 20)
        << "a look at one heat clears nothing";
}

TEST_F(ResultEntryLoad, LookingAtOneHeatOfAFinishedFinalKeepsEveryPointOfTheRound)
{
    // The 100 m final run in two heats, finished: its overall places and points stored.
    meet.exec({QStringLiteral("UPDATE tb_ER SET gN = 2 WHERE eventID = 1101 AND roundID = 6"),
               QStringLiteral("INSERT INTO tb_SG (gID, eventID, roundID, sgID, state) VALUES (1, 1101, 6, 2, 'CJ'), (1, 1101, 6, 100, 'CJ')"),
               QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE eventID = 1101 AND roundID = 6")});
    const QList<std::pair<qint64, int>> finalists{{101, 1}, {102, 1}, {103, 2}, {104, 2}};
    int place = 0;
    for (const auto &[id, heat] : finalists) {
        ++place;
        ResultEntryMeet::result(meet, 1101, 6, heat, int(id % 10), id, QStringLiteral("10.%1").arg(50 + place));
        // The four rows have places 1 to 4 overall. The place in the heat comes from (place + 1) %
        // 2 + 1, which gives 1, 2, 1, 2, so both heats have a first and a second.
        meet.exec({QStringLiteral("UPDATE tb_Result SET pos = %1, mpos = %2, pp = %2, score = %3 WHERE athID = %4"
                                  " AND eventID = 1101 AND roundID = 6")
                       .arg((place + 1) % 2 + 1).arg(place).arg(QList<int>{9, 7, 6, 5}.at(place - 1)).arg(id)});
    }
    const QString pointsSql = QStringLiteral("SELECT athID, score FROM tb_Result WHERE eventID = 1101 AND roundID = 6 ORDER BY athID");
    const QStringList points = meet.rows(pointsSql);
    // Confirms the stored points before any heat is loaded, so a difference found in the loop must
    // come from loading and not from the preparation.
    ASSERT_EQ(points, (QStringList{QStringLiteral("101|9"), QStringLiteral("102|7"), QStringLiteral("103|6"), QStringLiteral("104|5")}));
    // Heat 1 looked at in the finished list, back in the unfinished one, and delivered again
    // by the terminals (ranked on load).
    for (const auto &[filter, state] : QList<std::pair<ListFilter, QString>>{
             {ListFilter::Finished, QStringLiteral("CJ")}, {ListFilter::Unfinished, QString()}, {ListFilter::Delivered, QStringLiteral("BJ")}}) {
        ResultEntryMeet::setState(meet, 1101, 6, 1, state);
        choose(UnitScope::All, 0, RoundKind::Track, filter, ResultEntryMeet::gerID(1101, 6));
        const HeatLoad load = entry.loadHeat(1);
        ASSERT_TRUE(load.ok) << load.error.toStdString();
        EXPECT_FALSE(load.layout.pointsShown);
        EXPECT_EQ(meet.rows(pointsSql), points) << listFilterCaption(filter).toStdString();
    }
}

TEST_F(ResultEntryLoad, AllHeatsTogetherTypePlacesInTheOverallColumnAndAdmit)
{
    choose(UnitScope::One, 1, RoundKind::Track, ListFilter::Unfinished, ResultEntryMeet::gerID(1101, 0));
    // In this view the ranking goes across the heats, so places are typed in the overall column
    // and the qualifiers for the next round can be named.
    const HeatLoad load = entry.loadHeat(HeatView::AllHeats);
    ASSERT_TRUE(load.ok) << load.error.toStdString();
    EXPECT_EQ(load.layout.handPlace, PlaceColumn::Overall);
    EXPECT_TRUE(load.layout.overallPlaceShown);
    EXPECT_TRUE(load.layout.qualifierShown);
    EXPECT_TRUE(load.layout.timingCards);
    ASSERT_TRUE(load.layout.nextRound.has_value());
    EXPECT_EQ(load.layout.nextRound->roundID, 6);
    // The final scores 8 places, the heats admit 3 × 2 + 2: no extra places, no points.
    EXPECT_EQ(load.layout.extraScoringPlaces, 0);
    EXPECT_FALSE(load.layout.pointsShown);
    // Two from each of the three heats and two more by result, which is where the 8 in the
    // calculation above comes from.
    EXPECT_EQ(load.layout.lbQN, QStringLiteral("每组取前2名＋按成绩递补2名"));
    EXPECT_EQ(entry.sheet()->rows().size(), 4);
}

TEST_F(ResultEntryLoad, ACombinedTotalIsRebuiltShowsItsSubEventsAndRanksAtOnce)
{
    choose(UnitScope::Combined, CombinedUnitID, RoundKind::Combined, ListFilter::Unfinished,
           ResultEntryMeet::gerID(1411, 9));
    ASSERT_EQ(entry.heatItems().size(), 1);
    EXPECT_EQ(entry.heatItems().at(0).text, QStringLiteral("1组"));
    const HeatLoad load = entry.loadHeat(1);
    ASSERT_TRUE(load.ok) << load.error.toStdString();
    EXPECT_EQ(entry.sheet()->rows().size(), 2) << "one row per sub-event entrant";
    // Loading writes the rows of the total itself: one for each entrant of the sub-events, so the
    // sheet and the table both hold two.
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = 1411 AND roundID = 9")), 2);
    EXPECT_FALSE(load.layout.heatPlaceShown);
    EXPECT_TRUE(load.layout.overallPlaceShown);
    EXPECT_EQ(load.layout.handPlace, PlaceColumn::Overall);
    EXPECT_TRUE(load.layout.pointsShown);
    EXPECT_TRUE(load.layout.rankNow);
    // The line first names the sub-events still open and then the scoring places. Once the heat
    // below is finished, the count of open ones drops to 0.
    EXPECT_EQ(load.layout.lbQN, QStringLiteral("剩 1 个子项目没完成    录取8名计分"));

    ResultEntryMeet::setState(meet, 1102, 11, 1, QStringLiteral("CJ"));
    EXPECT_EQ(readUnfinishedSubEvents(meet.da(), RoundKey{1, 1411, 9}), 0);
    entry.setFilter(ListFilter::Finished);
    // The same heat is loaded again under the other filter, without choosing the round anew. Only
    // the filter makes the difference for rankNow.
    EXPECT_FALSE(entry.loadHeat(1).layout.rankNow) << "the finished list does not rank";
}

TEST_F(ResultEntryLoad, ASubEventRoundWithoutItsTableSaysSoWhenChosen)
{
    // The program folder holds no standard table of the heptathlon's 100 m.
    ASSERT_TRUE(entry.loadSettings());
    // The settings ask for the table, so the note and the other mode below come from the missing
    // file and not from a choice of the user.
    ASSERT_EQ(entry.settings.qnf.mode, SubEventMode::Table);
    choose(UnitScope::One, 1, RoundKind::Track, ListFilter::Unfinished, ResultEntryMeet::gerID(ResultEntryMeet::heptSprint, 11));
    ASSERT_TRUE(entry.tableNote().has_value());
    EXPECT_EQ(entry.tableNote()->prompt, QStringLiteral("全能查分文件丢失\r\n\r\n需手动查分并输入【记分】"));
    // Without the table, scoring falls back to PlaceCount. The note tells the user to look the
    // points up and type them.
    EXPECT_EQ(entry.subEventScoring()->mode(), SubEventMode::PlaceCount);
    // Another round says nothing.
    choose(UnitScope::One, 1, RoundKind::Track, ListFilter::Unfinished, ResultEntryMeet::gerID(ResultEntryMeet::e100, 0));
    // The note belongs to the round last chosen, so choosing one that needs no table has to clear
    // it.
    EXPECT_FALSE(entry.tableNote().has_value());
}

TEST_F(ResultEntryLoad, GoingBackResetsTheHeatAndItsAllHeatsRowInOneStep)
{
    for (const int h : {1, 2, 100})
        ResultEntryMeet::setState(meet, 1101, 0, h, QStringLiteral("CJ"));
    // Both marks are set on every row, heat 3 and the row 100 included, so the test can tell the
    // rows that are reset from those left alone.
    meet.exec({QStringLiteral("UPDATE tb_SG SET JZ = 1, XG = 1 WHERE eventID = 1101")});
    choose(UnitScope::One, 1, RoundKind::Track, ListFilter::Finished, ResultEntryMeet::gerID(1101, 0));
    ASSERT_EQ(entry.heatItems().size(), 3);
    ASSERT_TRUE(entry.loadHeat(1).ok);
    QString error;
    ASSERT_TRUE(entry.backToUnfinished(&error)) << error.toStdString();
    // Heat 1 and the row 100 lose state and marks together, since the view of all heats cannot
    // stay finished while one of them is open. Heat 2 remains finished, and heat 3 keeps its
    // missing state and its marks.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID, state, JZ, XG FROM tb_SG WHERE eventID = 1101 AND roundID = 0 ORDER BY sgID")),
              (QStringList{QStringLiteral("1||0|0"), QStringLiteral("2|CJ|1|1"), QStringLiteral("3|<null>|1|1"),
                           QStringLiteral("100||0|0")}));
    // The heat list is read again as part of going back. Under the finished filter only heat 2 is
    // left of the three items.
    ASSERT_EQ(entry.heatItems().size(), 1);
    EXPECT_EQ(entry.heatItems().at(0).text, QStringLiteral("2组"));
}

TEST_F(ResultEntryTest, SettingsRowsTakeTheirDefaultsAndThePrintRowIsWrittenBack)
{
    // With the rows gone, reading has to supply the defaults. The print row and the QNF row are
    // created with them on the way, while RCard is used with its default and not stored.
    meet.exec({QStringLiteral("DELETE FROM tb_sys WHERE Type IN ('Print', 'QNF', 'RCard', 'ZFUp', '号码', '扣分')")});
    const auto s = readResultEntrySettings(meet.da());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->print.text(), QStringLiteral("0,8,3,0"));
    EXPECT_EQ(s->RCardPar, QStringLiteral("1"));
    EXPECT_EQ(s->zfRsyn, 1);
    EXPECT_TRUE(s->specialHandling);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'Print' AND Name = 'Result'")).toString(),
              QStringLiteral("0,8,3,0"));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'QNF'")).toString(), QStringLiteral("0,0"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_sys"), QStringLiteral("Type = 'RCard'")), 0) << "RCard is not created";

    // These two rows replace defaults: reading them turns doubleForRecords on, specialHandling off
    // and zfRsyn to 0. The flags of the 号码 row are in its Name field, while its vval is empty.
    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('号码', '0|0|2', ''), ('ZFUp', 'Rsyn', '0')")});
    AnnouncementPrint p = AnnouncementPrint::fromText(QStringLiteral("1,10,2,2"));
    ASSERT_TRUE(writeAnnouncementPrint(meet.da(), p));
    const auto again = readResultEntrySettings(meet.da());
    ASSERT_TRUE(again);
    // The text passes through fromText, the database and text() and must come back the same, with
    // all four fields in their order.
    EXPECT_EQ(again->print.text(), QStringLiteral("1,10,2,2"));
    EXPECT_TRUE(again->doubleForRecords);
    EXPECT_FALSE(again->specialHandling);
    EXPECT_EQ(again->zfRsyn, 0);
}

TEST(ResultEntryLinkTest, ADeliveryReloadsOnlyTheHeatShownInTheReviewList)
{
    ResultEntryLinks links;
    // With no window attached there is nothing to reload, and a delivery must be answered with
    // false instead of failing.
    EXPECT_FALSE(links.delivered(1110100, 2)) << "nothing is loaded";
    CountingEntryLink link;
    links.attach(&link);
    // The same round but another heat. The next line has the right heat in another round, so both
    // parts have to match before a reload happens.
    EXPECT_FALSE(links.delivered(1110100, 1));
    EXPECT_FALSE(links.delivered(1110106, 2));
    EXPECT_TRUE(links.delivered(1110100, 2));
    // Round and heat still match, but the window now shows the unfinished list, where a delivery
    // must not replace what is being typed.
    link.list = QStringLiteral("未完");
    EXPECT_FALSE(links.delivered(1110100, 2));
    // Of the deliveries sent to the attached link, only the single matching one may have caused a
    // reload.
    EXPECT_EQ(link.reloads, 1);
    // Detaching must clear the stored pointer, because the link does not belong to the registry
    // and may be destroyed afterwards.
    links.detach(&link);
    EXPECT_EQ(links.current(), nullptr);
}

} // namespace
