// The legs of a relay team as its stored rows put them: each runner at the leg stored, the legs
// between empty, and a row that has no leg of its own after the last.
#include "scheduling/relaylegs.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <utility>

namespace {

// "11 - - 14": the runners by leg, "-" for an empty leg.
QString relayLegsText(const QList<RelayLeg> &legs)
{
    QStringList text;
    for (const RelayLeg &leg : legs)
        text << (leg.empty() ? QStringLiteral("-") : QString::number(leg.athID));
    return text.join(QLatin1Char(' '));
}

TEST(RelayLegs, EachRunnerStandsAtItsLegAndTheLegsBetweenAreEmpty)
{
    const struct {
        const char *name;
        QList<std::pair<int, qint64>> stored; // leg, runner, in the order read
        const char *legs;
    } cases[] = {
        {"in order", {{1, 11}, {2, 12}, {3, 13}, {4, 14}}, "11 12 13 14"},
        {"legs 2 and 3 given to nobody", {{1, 11}, {4, 14}}, "11 - - 14"},
        {"leg 3 alone", {{3, 13}}, "- - 13"},
        {"read in another order", {{4, 14}, {1, 11}}, "11 - - 14"},
        {"a leg stored twice: the second after the last", {{1, 11}, {1, 12}, {2, 13}}, "11 13 12"},
        {"no leg: after the last", {{0, 10}, {2, 12}, {-1, 17}, {RelayLegMost + 1, 19}}, "- 12 10 17 19"},
        {"nothing", {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<StoredRelayLeg> stored;
        qint64 row = 0;
        for (const auto &[bc, athID] : c.stored)
            stored << StoredRelayLeg{bc, RelayLeg{++row, athID, {}, {}, {}}};
        EXPECT_EQ(relayLegsText(placeRelayLegs(stored)), QString::fromUtf8(c.legs));
    }
    // The highest leg kept is a leg.
    const QList<RelayLeg> last = placeRelayLegs({StoredRelayLeg{RelayLegMost, RelayLeg{1, 18, {}, {}, {}}}});
    ASSERT_EQ(last.size(), RelayLegMost);
    EXPECT_EQ(last.last().athID, 18);
}

} // namespace
