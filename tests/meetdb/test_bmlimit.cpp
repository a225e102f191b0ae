// The settings row BmLimit: fields read with the first five defaulted, each writer changing
// only its own fields, and the row read and written in the meet.
#include "meetdb/bmlimit.h"

#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

// Covers the value object on its own, without a meet: first how a stored string is read, then how
// writers change a string that is too short.
TEST(BmLimitValue, ShortValuesTakeTheDefaultsOfTheFirstFiveFields)
{
    // Each case gives the stored text, the text value() returns and the five switches. "1,0" has
    // two fields, so the third to fifth come from "1,1,1,0,0" and it reads as "1,0,1,0,0". A value
    // with more than five fields comes back whole. In the last case the spaces stay in the text,
    // so " 1" is not "1" and Birth is off.
    const struct {
        const char *stored;
        const char *read;
        bool birth, regNo, test, special, remark;
    } cases[] = {
        {"1,1,1,0,0", "1,1,1,0,0", true, true, true, false, false},
        {"1,0", "1,0,1,0,0", true, false, true, false, false},
        {"", "1,1,1,0,0", true, true, true, false, false},
        {"0,0,0,1,1,1,8", "0,0,0,1,1,1,8", false, false, false, true, true},
        {" 1,1,2,1 ,1", " 1,1,2,1 ,1", false, true, false, false, true}, // only "1" switches on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        const BmLimit limit{QString::fromUtf8(c.stored)};
        EXPECT_EQ(limit.value(), QString::fromUtf8(c.read));
        EXPECT_EQ(limit.isOn(BmLimit::Birth), c.birth);
        EXPECT_EQ(limit.isOn(BmLimit::RegNo), c.regNo);
        EXPECT_EQ(limit.isOn(BmLimit::TestEntrants), c.test);
        EXPECT_EQ(limit.isOn(BmLimit::SpecialRecruits), c.special);
        EXPECT_EQ(limit.isOn(BmLimit::Remark), c.remark);
    }
    // A writer of a later field pads the fields before it and keeps the others.
    BmLimit limit(QStringLiteral("1,0"));
    // SignUpCreated is the sixth field.
    limit.setOn(BmLimit::SignUpCreated, true);
    EXPECT_EQ(limit.value(), QStringLiteral("1,0,1,0,0,1"));
    limit.setField(BmLimit::SpecialPlace, QStringLiteral("8"));
    // Switching off writes "0" in place, so the later fields keep their positions.
    limit.setOn(BmLimit::Birth, false);
    EXPECT_EQ(limit.value(), QStringLiteral("0,0,1,0,0,1,8"));
}

TEST(BmLimitRow, AMissingRowReadsAsTheDefaultAndIsCreatedWhenWritten)
{
    FixtureMeet meet;
    // Without the row, the first write below has to insert it.
    meet.exec({QStringLiteral("DELETE FROM tb_sys WHERE Name = 'BmLimit'")});
    EXPECT_EQ(BmLimit::read(meet.da()).value(), BmLimit::Default);
    EXPECT_EQ(meet.count(QStringLiteral("tb_sys"), QStringLiteral("Name = 'BmLimit'")), 0) << "reading writes nothing";
    // The sixth field is empty here and has to survive as ",,", or the 9 would move into its
    // place.
    ASSERT_TRUE(BmLimit::write(meet.da(), BmLimit(QStringLiteral("0,1,1,0,0,,9"))));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT Type, Name, vval FROM tb_sys WHERE Name = 'BmLimit'")),
              QStringList{QStringLiteral("BmLimit|BmLimit|0,1,1,0,0,,9")});
    // The row exists now, so this write has to change it; a second insert would make the count 2.
    ASSERT_TRUE(BmLimit::write(meet.da(), BmLimit(QStringLiteral("1,1,1,0,0,,9"))));
    EXPECT_EQ(meet.count(QStringLiteral("tb_sys"), QStringLiteral("Name = 'BmLimit'")), 1);
    EXPECT_EQ(BmLimit::read(meet.da()).value(), QStringLiteral("1,1,1,0,0,,9"));
}

} // namespace
