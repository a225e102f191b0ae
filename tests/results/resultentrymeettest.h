// A test on the small result-entry meet (resultentrymeet.h), with the sub-event names open.
#pragma once
#include "setup/subevents.h"
#include "resultentrymeet.h"

#include <gtest/gtest.h>

class ResultEntryMeetTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        ResultEntryMeet::build(meet);
        OpenSubEventNames(&meet.da(), true);
    }
    void TearDown() override { OpenSubEventNames(nullptr, false); }

    FixtureMeet meet;
};
