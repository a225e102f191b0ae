/*
 * Sends synthetic wheel events to a spin box and checks both what MWheel reports and what still
 * reaches the box. The fixture collects the reported z values in deltas, while the spin box value
 * shows whether an event got through. The window has to be set before EnableWheel, or nothing is
 * hooked.
 */
#include "platform/ui/mwheel.h"

#include <QApplication>
#include <QSpinBox>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Turns the wheel over the widget by the given angle (120 = one notch away from the user).
void turn(QWidget *w, int angle)
{
    const QPointF local(5, 7);
    QWheelEvent e(local, w->mapToGlobal(local), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

class MWheelTest : public testing::Test {
protected:
    void SetUp() override
    {
        window.setRange(0, 100);
        window.setValue(50);
        window.show();
        QObject::connect(&wheel, &MWheel::WheelScroll, [this](int *shift, int *z, float *x, float *) {
            deltas.append(*z);
            EXPECT_EQ(*shift, 0);
            EXPECT_EQ(*x, 0.0f);
        });
    }

    QSpinBox window; // a widget that would use the wheel itself
    MWheel wheel;
    QList<int> deltas;
};

} // namespace

TEST_F(MWheelTest, ReportsTurnsAndKeepsThemFromTheWindow)
{
    wheel.sethWndCapture(&window);
    wheel.EnableWheel();
    turn(&window, -120);
    turn(&window, 240);
    EXPECT_EQ(deltas, (QList<int>{-120, 240}));
    EXPECT_EQ(window.value(), 50);

    wheel.DisableWheel();
    turn(&window, 120);
    EXPECT_EQ(deltas.size(), 2);
    // This turn does move the spin box, which shows that the unchanged 50 above came from the hook
    // and not from a box that ignores the wheel.
    EXPECT_NE(window.value(), 50);
}

TEST_F(MWheelTest, EnablingTwiceHooksOnceAndNoWindowDoesNothing)
{
    wheel.EnableWheel();
    EXPECT_FALSE(wheel.hooked());
    turn(&window, 120);
    EXPECT_TRUE(deltas.isEmpty());

    wheel.sethWndCapture(&window);
    wheel.EnableWheel();
    wheel.EnableWheel();
    turn(&window, 120);
    EXPECT_EQ(deltas, QList<int>{120});
    // At 15 twips a pixel, 130 / 15 = 8.67 rounds to 9 and 270 / 15 = 18.
    EXPECT_EQ(wheel.size(), QSize(9, 18)); // 130 x 270 twips
}
