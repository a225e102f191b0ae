/*
 * Checks the sign of compareVersions for pairs of dotted version texts; the size of the result is
 * left open.
 */
#include "core/versions.h"

#include <gtest/gtest.h>

TEST(CompareVersions, ComparesPartByPartAsNumbers)
{
    struct Case {
        const char *a, *b;
        int sign;
    };
    // A part left out counts as 0: "2025.3" equals "2025.3.0".
    for (const Case &c : {Case{"9.9.9", "10.0.0", -1}, Case{"2025.3.25", "2025.10.1", -1}, Case{"2025.3.25", "2025.3.25", 0},
                          Case{"2025.3", "2025.3.0", 0}, Case{"2025.4", "2025.3.99", 1}, Case{"", "0.0.1", -1},
                          Case{"3.x.1", "3.0.2", -1}})
        EXPECT_EQ((compareVersions(c.a, c.b) > 0) - (compareVersions(c.a, c.b) < 0), c.sign) << c.a << " vs " << c.b;
}
