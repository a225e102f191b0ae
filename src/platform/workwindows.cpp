/*
 * Maps menu codes and picture buttons to names, and names to registered factories or routines.
 * menuTarget turns a code into a WindowRequest, which create passes to the window's factory; run
 * takes an action's name instead. The fixed menu table and the registry meet in menuItemAvailable,
 * so a listed code stays unavailable until its name has been registered.
 */
#include "platform/workwindows.h"

#include <utility>

namespace {

struct MenuItem {
    int code;
    // Points at the Win constant, which lives as long as the program, so the table holds no copy
    // of the name.
    const QString *window;
    const char *value = nullptr;   // the one value set before it opens, if any
    QVariant setting;
};

// Menu code to the window it opens once every check passed, in menu order.
const QList<MenuItem> &menuItems()
{
    // One window can serve several codes: 41, 42 and 43 open frmWorkRest with ID 0, 1 and 2.
    // menuCodes returns the codes in this order, so the order of the lines matters.
    static const QList<MenuItem> items = {
        {1, &Win::frmJBevent},
        {2, &Win::frmJLSZ},
        {11, &Win::frmGCSZ},
        {12, &Win::frmZBSZ},
        {13, &Win::frmXMXZ},
        {14, &Win::MakeRulesDoc},
        {21, &Win::frmTeam},
        {22, &Win::frmSignProWeb},
        {23, &Win::frmSignProWebGL},
        {31, &Win::frmHM},
        {32, &Win::frmSC},
        {33, &Win::frmJXTJ},
        {34, &Win::frmRC},
        {35, &Win::frmFZ, "FZMode", QStringLiteral("")},
        {36, &Win::frmAthCardOld},
        {41, &Win::frmWorkRest, "ID", 0},
        {42, &Win::frmWorkRest, "ID", 1},
        {43, &Win::frmWorkRest, "ID", 2},
        {44, &Win::frmWorker},
        {45, &Win::frmoBook},
        {51, &Win::frmBC},
        {52, &Win::frmSQTSZR, "SheetMode", 0},
        {53, &Win::frmSQTSZR, "SheetMode", 3},
        {54, &Win::frmHJ},
        {55, &Win::frmQu},
        {61, &Win::frmFZ, "FZMode", QStringLiteral("")},
        {62, &Win::frmCJLR},
        {63, &Win::frmInfo, "InfoForBook", false},
        {81, &Win::frmJCF},
        {82, &Win::frmFSJ},
        {83, &Win::frmBook},
        {84, &Win::frmFinish, "FinishMode", QStringLiteral("Finish")},
    };
    return items;
}

} // namespace

void WorkWindows::registerWindow(const QString &name, WindowFactory factory)
{
    m_windows.insert(name, std::move(factory));
}

void WorkWindows::registerAction(const QString &name, MenuAction action)
{
    m_actions.insert(name, std::move(action));
}

QWidget *WorkWindows::create(const WindowRequest &request) const
{
    const auto it = m_windows.constFind(request.window);
    // Calling an empty std::function would throw, so one registered that way gives nullptr, like
    // an unknown name.
    return it == m_windows.constEnd() || !*it ? nullptr : (*it)(request);
}

bool WorkWindows::run(const QString &action) const
{
    const auto it = m_actions.constFind(action);
    if (it == m_actions.constEnd() || !*it)
        return false;
    (*it)();
    return true;
}

QList<int> WorkWindows::menuCodes()
{
    QList<int> codes;
    for (const MenuItem &item : menuItems())
        codes << item.code;
    return codes;
}

WindowRequest WorkWindows::menuTarget(int code)
{
    for (const MenuItem &item : menuItems()) {
        if (item.code != code)
            continue;
        // Code 53 gives frmSQTSZR with SheetMode 3; code 11 sets no value and leaves the map
        // empty.
        WindowRequest request{*item.window, {}};
        if (item.value)
            request.values.insert(QString::fromLatin1(item.value), item.setting);
        return request;
    }
    return {};
}

QString WorkWindows::buttonTarget(int button)
{
    switch (button) {
    case 7:
        return Win::frmAward;
    case 9:
        return Win::frmAbout;
    case 10:
        return Win::frmSpeFun;
    default:
        return {};
    }
}

bool WorkWindows::menuItemAvailable(int code) const
{
    const QString target = menuTarget(code).window;
    // has looks among the actions too, which code 14 needs: MakeRulesDoc opens no window.
    return !target.isEmpty() && has(target);
}

bool WorkWindows::buttonAvailable(int button) const
{
    const QString target = buttonTarget(button);
    return !target.isEmpty() && hasWindow(target);
}
