// The small operations the upgrade steps are made of, on a meet of the current layout.
#include "meetdb/upgradeops.h"
#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

struct KeyShiftCase {
    const char *name;
    QList<int> events;   // catalogue events before the shift
    int lo, hi, by;
    bool moved;          // every event of the range took its new number
    QStringList after;   // "evID|event" of every event, in id order
};

// Keys closer together than the shift: whichever end starts, one update meets a key of the range
// that has not moved yet unless the shift starts from the side it moves towards.
const KeyShiftCase kKeyShiftCases[] = {
    {"up, close keys", {101, 122, 126}, 120, 149, 4, true, {"101|101", "126|122", "130|126"}},
    {"down, close keys", {101, 122, 126}, 120, 149, -4, true, {"101|101", "118|122", "122|126"}},
    {"up, three in a row", {117, 118, 119}, 117, 119, 1, true, {"118|117", "119|118", "120|119"}},
    {"down, three in a row", {117, 118, 119}, 117, 119, -1, true, {"116|117", "117|118", "118|119"}},
    {"nothing in the range", {101}, 120, 149, 4, true, {"101|101"}},
    // A key outside the range holds the new number of 122: 122 stays, the shift says so.
    {"new number taken outside the range", {122, 126}, 120, 125, 4, false, {"122|122", "126|126"}},
};

} // namespace

class KeyShiftTest : public testing::TestWithParam<KeyShiftCase> {};

TEST_P(KeyShiftTest, EveryKeyOfTheRangeMovesAndTheRowsReferringFollow)
{
    const KeyShiftCase &c = GetParam();
    FixtureMeet meet;
    ASSERT_TRUE(meet.isOpen());
    for (int evID : c.events)
        meet.addCatalogueEvent(evID, QStringLiteral("男子"), QString::number(evID));
    UpgradeContext ctx{meet.da(), meet.db()};

    EXPECT_EQ(stepShiftKeys(ctx, QStringLiteral("tb_evID"), QStringLiteral("evID"), c.lo, c.hi, c.by), c.moved);

    EXPECT_EQ(meet.rows(QStringLiteral("SELECT evID, event FROM tb_evID ORDER BY evID")), c.after);
    // The catalogue-group rows follow their event by relation.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT J.evID, E.event FROM tb_JBevent J INNER JOIN tb_evID E"
                                       " ON E.evID = J.evID ORDER BY J.evID")),
              c.after);
    EXPECT_EQ(meet.da().RunSqlNu, c.moved ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Shifts, KeyShiftTest, testing::ValuesIn(kKeyShiftCases),
                         [](const testing::TestParamInfo<KeyShiftCase> &info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QLatin1Char(','), QString()).replace(QLatin1Char(' '), QLatin1Char('_'));
                             return name.toStdString();
                         });
