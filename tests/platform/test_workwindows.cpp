/*
 * Checks how menu codes and button numbers lead to windows, and how registration makes them
 * usable. The static lookups turn a code into a window name with its values and need no
 * registration. A WorkWindows object then holds factories for windows and callbacks for actions,
 * and availability follows from whether the target's name has been registered.
 */
#include "platform/workwindows.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(WorkWindows, EverySubMenuItemHasItsWindowAndItsValues)
{
    // The items of the eight sub-menus, in menu order.
    EXPECT_EQ(WorkWindows::menuCodes(), (QList<int>{1, 2, 11, 12, 13, 14, 21, 22, 23, 31, 32, 33, 34, 35, 36, 41, 42, 43,
                                                    44, 45, 51, 52, 53, 54, 55, 61, 62, 63, 81, 82, 83, 84}));
    struct Case {
        int code;
        QString window;
        QVariantMap values;
    };
    // Codes 35 and 61 share one target, while 41 to 43 open the same window with different IDs.
    // FZMode is present but empty, which is not the same map as one without it. Codes without an
    // item, such as 15 between the first and second groups, give an empty window name.
    const Case cases[] = {
        {35, Win::frmFZ, {{QStringLiteral("FZMode"), QStringLiteral("")}}},
        {61, Win::frmFZ, {{QStringLiteral("FZMode"), QStringLiteral("")}}},
        {41, Win::frmWorkRest, {{QStringLiteral("ID"), 0}}},
        {42, Win::frmWorkRest, {{QStringLiteral("ID"), 1}}},
        {43, Win::frmWorkRest, {{QStringLiteral("ID"), 2}}},
        {52, Win::frmSQTSZR, {{QStringLiteral("SheetMode"), 0}}},
        {53, Win::frmSQTSZR, {{QStringLiteral("SheetMode"), 3}}},
        {63, Win::frmInfo, {{QStringLiteral("InfoForBook"), false}}},
        {84, Win::frmFinish, {{QStringLiteral("FinishMode"), QStringLiteral("Finish")}}},
        {14, Win::MakeRulesDoc, {}},
        {62, Win::frmCJLR, {}},
        {0, QString(), {}},
        {15, QString(), {}},
        {99, QString(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(WorkWindows::menuTarget(c.code), (WindowRequest{c.window, c.values}));
    }
    EXPECT_EQ(WorkWindows::buttonTarget(7), Win::frmAward);
    EXPECT_EQ(WorkWindows::buttonTarget(9), Win::frmAbout);
    EXPECT_EQ(WorkWindows::buttonTarget(10), Win::frmSpeFun);
    EXPECT_TRUE(WorkWindows::buttonTarget(3).isEmpty());
}

TEST(WorkWindows, AnItemIsAvailableOnlyOnceItsWindowIsRegistered)
{
    WorkWindows windows;
    EXPECT_FALSE(windows.menuItemAvailable(62));
    EXPECT_FALSE(windows.menuItemAvailable(14));
    EXPECT_FALSE(windows.buttonAvailable(9));
    EXPECT_EQ(windows.create({Win::frmCJLR, {}}), nullptr);
    EXPECT_FALSE(windows.run(Win::MakeRulesDoc));

    WindowRequest seen;
    // The factory keeps the request it receives, so the test can see that the values arrive and
    // not just the name.
    windows.registerWindow(Win::frmFZ, [&seen](const WindowRequest &request) {
        seen = request;
        return new QWidget;
    });
    int ran = 0;
    windows.registerAction(Win::MakeRulesDoc, [&ran] { ++ran; });
    windows.registerWindow(Win::frmAbout, [](const WindowRequest &) { return new QWidget; });

    // One registration serves both 35 and 61, because availability goes by the target window and
    // not by the code.
    EXPECT_TRUE(windows.menuItemAvailable(35));
    EXPECT_TRUE(windows.menuItemAvailable(61));
    EXPECT_TRUE(windows.menuItemAvailable(14));
    EXPECT_FALSE(windows.menuItemAvailable(62));
    EXPECT_FALSE(windows.menuItemAvailable(99));
    EXPECT_TRUE(windows.buttonAvailable(9));
    EXPECT_FALSE(windows.buttonAvailable(7));
    // An action is no window, and a window no action.
    EXPECT_EQ(windows.create({Win::MakeRulesDoc, {}}), nullptr);
    EXPECT_FALSE(windows.run(Win::frmFZ));

    const WindowRequest request = WorkWindows::menuTarget(35);
    // The factory gives the widget no parent, so the caller has to own it.
    std::unique_ptr<QWidget> built(windows.create(request));
    EXPECT_NE(built, nullptr);
    EXPECT_EQ(seen, request);
    EXPECT_TRUE(windows.run(Win::MakeRulesDoc));
    // Exactly one run: neither registering the action, asking for availability nor the refused
    // create may call it.
    EXPECT_EQ(ran, 1);
}

} // namespace
