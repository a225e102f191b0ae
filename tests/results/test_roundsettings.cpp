// A round's settings as the round list carries them, the kinds of events, the ranking
// direction, and what the heat shown decides about overall places and typed places.
#include "results/heatsheet.h"
#include "results/roundsettings.h"

#include <gtest/gtest.h>

namespace {

TEST(RoundSettings, TheTwelveValuesOfTheSettingsText)
{
    // The values are positional. The eighth, 3, is the number of heats and the ninth, 0, sets the
    // ranking direction, which better() reports. The marker before the mask is not part of RF.
    const QString text = QStringLiteral("2|@##.##|2|3|1|4|7|3|0|9、7、6、5|2|14:30");
    const std::optional<RoundSettings> s =
        RoundSettings::fromSettingsText(text, RoundKey::fromGerID(1110100), QStringLiteral("4×100米 预赛"));
    ASSERT_TRUE(s);
    // The ID packs the key in decimal: 1 × 1000000 + 1101 × 100 + 0 = 1110100, which leaves two
    // digits for the round. The 4 read into gcID from the text does not change the key's leading
    // 1.
    EXPECT_EQ(s->round, (RoundKey{1, 1101, 0}));
    EXPECT_EQ(s->round.gerID(), 1110100);
    EXPECT_EQ(s->jfBS, 2);
    EXPECT_EQ(s->RF, QStringLiteral("##.##"));
    EXPECT_EQ(s->allZero(), QStringLiteral("00.00"));
    EXPECT_EQ(s->allNine(), QStringLiteral("99.99"));
    EXPECT_EQ(s->MC, 2);
    EXPECT_TRUE(s->RQ.isEmpty());
    EXPECT_EQ(s->CJ, 3);
    EXPECT_TRUE(s->mltperson);
    EXPECT_EQ(s->gcID, 4);
    EXPECT_EQ(s->timeID, 7);
    EXPECT_EQ(s->gN, 3);
    EXPECT_EQ(s->points, QStringLiteral("9、7、6、5"));
    EXPECT_EQ(s->eaLRS, 2);
    EXPECT_TRUE(s->severalEntriesPerTeam());
    EXPECT_EQ(s->bsTime, QStringLiteral("14:30"));
    // Three heats with two places each, plus three more from the rest of the field, make 9.
    EXPECT_EQ(s->placesThatMatter(), 3 * 2 + 3);
    // Writing the settings back must give the very text that was read, so a value dropped or
    // reordered while reading shows up here.
    EXPECT_EQ(s->settingsText(), text);

    // A field round carries its standard where a track round has its places per heat.
    const std::optional<RoundSettings> field = RoundSettings::fromSettingsText(
        QStringLiteral("1|＠#.##|7.60|12|0|4|2|2|0|9、7|0|09:00"), RoundKey{2, 2152, 0}, QStringLiteral("跳远 及格赛"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->MC, 0);
    // The third value is shared: here it fills RQ and leaves MC at 0, so the two heats add nothing
    // and only the 12 of CJ count. Writing back has to pick the right one of the two, and keep the
    // full-width "＠" as it came.
    EXPECT_EQ(field->RQ, QStringLiteral("7.60"));
    EXPECT_EQ(field->placesThatMatter(), 12);
    EXPECT_EQ(field->settingsText(), QStringLiteral("1|＠#.##|7.60|12|0|4|2|2|0|9、7|0|09:00"));

    // A combined total has one heat whatever the text says.
    const std::optional<RoundSettings> total = RoundSettings::fromSettingsText(
        QStringLiteral("1|＠####||8|0|99|0|3|0|9、7|0|"), RoundKey{1, 1401, 9}, QStringLiteral("十项全能"));
    ASSERT_TRUE(total);
    // The eighth value says 3 and is overridden. The text also ends in "|", so its empty twelfth
    // value has to survive the split for the count to be right.
    EXPECT_EQ(total->gN, 1);

    // Three values instead of twelve give no settings at all, not a round filled up with defaults.
    EXPECT_FALSE(RoundSettings::fromSettingsText(QStringLiteral("1|@##.##|2"), RoundKey{1, 1101, 0}, QString()));
}

TEST(RoundSettings, KindsAndDirections)
{
    // The neighbours 2149 and 1150 pin the border between track and field numbers, and the leading
    // digit makes no difference to the kind. BM "1" reverses the usual direction of track and
    // field rounds, an empty BM acts like "0", and combined events rank the larger total first
    // whatever BM says.
    const struct {
        int eventID;
        const char *roundText;
        const char *BM;
        RoundKind kind;
        FieldKind fieldKind;
        ResultMask::Better better;
    } cases[] = {
        {1101, "男子 100米 决赛", "0", RoundKind::Track, FieldKind::None, ResultMask::Better::Smaller},
        {1101, "男子 100米 决赛", "1", RoundKind::Track, FieldKind::None, ResultMask::Better::Larger},
        {1101, "男子 100米 决赛", "", RoundKind::Track, FieldKind::None, ResultMask::Better::Smaller},
        {2149, "女子 竞走 决赛", "0", RoundKind::Track, FieldKind::None, ResultMask::Better::Smaller},
        {1150, "男子 跳远 决赛", "0", RoundKind::Field, FieldKind::HorizontalJump, ResultMask::Better::Larger},
        {1151, "男子 三级跳远 决赛", "0", RoundKind::Field, FieldKind::HorizontalJump, ResultMask::Better::Larger},
        {1152, "男子 跳高 决赛", "0", RoundKind::Field, FieldKind::VerticalJump, ResultMask::Better::Larger},
        {1153, "男子 撑竿跳高 决赛", "0", RoundKind::Field, FieldKind::VerticalJump, ResultMask::Better::Larger},
        {1160, "男子 铅球 决赛", "0", RoundKind::Field, FieldKind::Throw, ResultMask::Better::Larger},
        {1160, "男子 铅球 决赛", "1", RoundKind::Field, FieldKind::Throw, ResultMask::Better::Smaller},
        {1401, "男子 十项全能", "1", RoundKind::Combined, FieldKind::None, ResultMask::Better::Larger},
        {3650, "混合 七项全能", "0", RoundKind::Combined, FieldKind::None, ResultMask::Better::Larger},
    };
    for (const auto &c : cases) {
        // BM goes in as the ninth value. The text ends in "|" so that the empty start time still
        // counts as the twelfth.
        const QString text = QStringLiteral("1|@##.##|0|8|0|1|1|1|%1|9|0|").arg(QString::fromUtf8(c.BM));
        const std::optional<RoundSettings> s =
            RoundSettings::fromSettingsText(text, RoundKey{1, c.eventID, 6}, QString::fromUtf8(c.roundText));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->kind, c.kind) << c.roundText;
        EXPECT_EQ(s->fieldKind, c.fieldKind) << c.roundText;
        EXPECT_EQ(s->better(), c.better) << c.roundText << " BM " << c.BM;
    }
    EXPECT_EQ(roundKindWord(roundKindOf(1160)), QStringLiteral("田赛"));
}

TEST(HeatView, OverallPlacesAndTheColumnForTypedPlaces)
{
    RoundSettings threeHeats;
    threeHeats.gN = 3;
    RoundSettings oneHeat;
    oneHeat.gN = 1;
    RoundSettings total;
    total.kind = RoundKind::Combined;

    // The two place answers are separate decisions: a delivered heat of three has overall places,
    // yet a place typed there goes to the heat column. Typed places are overall ones only in the
    // view of all heats and in a combined total. The load order depends on the filter alone, which
    // is why loadOrder takes no round.
    const struct {
        HeatView view;
        const RoundSettings *round;
        bool overall;
        PlaceColumn typed;
        SortOrder order;
    } cases[] = {
        {{2, ListFilter::Unfinished}, &threeHeats, false, PlaceColumn::Heat, SortOrder::HeatAndLane},
        {{HeatView::AllHeats, ListFilter::Unfinished}, &threeHeats, true, PlaceColumn::Overall, SortOrder::HeatAndLane},
        {{2, ListFilter::Delivered}, &threeHeats, true, PlaceColumn::Heat, SortOrder::HeatPlace},
        {{1, ListFilter::Finished}, &oneHeat, true, PlaceColumn::Heat, SortOrder::Overall},
        {{1, ListFilter::Unfinished}, &total, true, PlaceColumn::Overall, SortOrder::HeatAndLane},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.view.overallPlaces(*c.round), c.overall) << c.view.sgID;
        EXPECT_EQ(c.view.handPlaceColumn(*c.round), c.typed) << c.view.sgID;
        EXPECT_EQ(c.view.loadOrder(), c.order) << c.view.sgID;
    }
    EXPECT_EQ(listFilterWord(ListFilter::Delivered), QStringLiteral("未编"));
}

TEST(HeatSheet, RowClassesFollowTheMarksAndTheSpecialRecruitMode)
{
    // Only the third value matters in these texts: 2 switches the handling off, and a text without
    // a third value leaves it on.
    EXPECT_TRUE(specialRecruitHandlingOn(QStringLiteral("1|0|1")));
    EXPECT_TRUE(specialRecruitHandlingOn(QStringLiteral("1|0")));
    EXPECT_FALSE(specialRecruitHandlingOn(QStringLiteral("1|0|2")));

    // A row without a result gets its class plus NoResultAddend; for an ordinary row the addend
    // stands alone, so ClassOrdinary has to be 0. Switching the handling off affects ★ only, while
    // ◆ keeps its class. The team letter is looked at when the name is empty.
    const struct {
        const char *name;
        const char *eTeam;
        bool handling;
        bool hasResult;
        int rowClass;
    } cases[] = {
        {"张  三", "", true, true, ClassOrdinary},
        {"李四★", "", true, true, ClassSpecialRecruit},
        {"李四★", "", false, true, ClassOrdinary},       // 号码 k = 2: ranked like the others
        {"王五◆", "", true, true, ClassTestEntrant},
        {"王五◆", "", false, false, ClassTestEntrant + NoResultAddend},
        {"", "A队★", true, true, ClassSpecialRecruit},  // a team entry: its team letter
        {"", "B队", true, false, NoResultAddend},
        {"★李四", "", true, true, ClassOrdinary},        // the mark ends the name
    };
    for (const auto &c : cases)
        EXPECT_EQ(rowClassOf(QString::fromUtf8(c.name), QString::fromUtf8(c.eTeam), c.handling, c.hasResult),
                  c.rowClass)
            << c.name << c.eTeam;
}

} // namespace
