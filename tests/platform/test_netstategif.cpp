/*
 * Drives a NetStateGIF through its on-line and off-line states and reads the frame number after
 * each step. Calling tick directly keeps the checks free of real timer waits.
 */
#include "platform/ui/netstategif.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

TEST(NetStateGIF, AnimatesThroughTheRunningFramesWhileOnLine)
{
    NetStateGIF gif;
    ASSERT_EQ(gif.frameCount(), 5);
    EXPECT_EQ(gif.frame(), 1);
    gif.Enabled = true;
    gif.setOnLine(true);
    EXPECT_TRUE(gif.timerActive());
    QList<int> frames{gif.frame()};
    for (int i = 0; i < 5; ++i) {
        gif.tick();
        frames.append(gif.frame());
    }
    // Going on line selects frame 2 and the first tick keeps it; 3 and 4 follow, then the count
    // wraps to 1, because 0 is the off-line frame.
    EXPECT_EQ(frames, (QList<int>{2, 2, 3, 4, 1, 2}));

    gif.setOnLine(false);
    EXPECT_EQ(gif.frame(), 0);
    EXPECT_FALSE(gif.timerActive());
    gif.tick(); // off line nothing moves
    EXPECT_EQ(gif.frame(), 0);
}

TEST(NetStateGIF, HoldsFrameOneWhenNotAnimated)
{
    NetStateGIF gif;
    gif.setOnLine(true);
    gif.tick();
    gif.tick();
    EXPECT_EQ(gif.frame(), 1);
}

TEST(NetStateGIF, StaysSquareAndCountsFramesOfItsStrip)
{
    NetStateGIF gif;
    gif.show();
    gif.resize(30, 40);
    EXPECT_EQ(gif.size(), QSize(40, 40));
    QPixmap strip(300, 100); // three frames
    strip.fill(Qt::red);
    gif.setStrip(strip);
    // A frame is as wide as the strip is high: 300 / 100 = 3.
    EXPECT_EQ(gif.frameCount(), 3);

    int clicks = 0;
    QObject::connect(&gif, &NetStateGIF::Click, [&] { ++clicks; });
    QTest::mouseClick(&gif, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}
