// The work windows that the main menu opens, reached through one registry: from a menu code
// or picture button to the window it opens when its checks pass, and from a window name to
// the factory that builds the window. Each subsystem registers its windows in a function of
// its own (registerSetupWindows(WorkWindows &) and so on) that the program calls at start;
// a static library would drop objects that register themselves, so nothing does.
//
// An item whose window is not registered yet is unavailable: the main window shows it so,
// and the dispatcher refuses it.
#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <functional>

class QWidget;

// Names of the windows and actions the menu reaches.
namespace Win {
inline const QString frmJBevent = QStringLiteral("frmJBevent");       // event catalogue
inline const QString frmJLSZ = QStringLiteral("frmJLSZ");             // records
inline const QString frmGCSZ = QStringLiteral("frmGCSZ");             // regulations
inline const QString frmZBSZ = QStringLiteral("frmZBSZ");             // groups
inline const QString frmXMXZ = QStringLiteral("frmXMXZ");             // events of the groups
inline const QString MakeRulesDoc = QStringLiteral("MakeRulesDoc");   // regulations document (an action)
inline const QString frmTeam = QStringLiteral("frmTeam");             // participating units
inline const QString frmSignProWeb = QStringLiteral("frmSignProWeb"); // create the online sign-up
inline const QString frmSignProWebGL = QStringLiteral("frmSignProWebGL"); // manage the online sign-up
inline const QString frmHM = QStringLiteral("frmHM");                 // bib numbers
inline const QString frmSC = QStringLiteral("frmSC");                 // rounds
inline const QString frmJXTJ = QStringLiteral("frmJXTJ");             // athletes in several events
inline const QString frmRC = QStringLiteral("frmRC");                 // timetable
inline const QString frmFZ = QStringLiteral("frmFZ");                 // heats
inline const QString frmAthCardOld = QStringLiteral("frmAthCardOld"); // athlete cards
inline const QString frmWorkRest = QStringLiteral("frmWorkRest");     // ceremonies and schedules
inline const QString frmWorker = QStringLiteral("frmWorker");         // officials
inline const QString frmoBook = QStringLiteral("frmoBook");           // order book
inline const QString frmBC = QStringLiteral("frmBC");                 // relay leg orders
inline const QString frmSQTSZR = QStringLiteral("frmSQTSZR");         // record sheets, timing cards
inline const QString frmHJ = QStringLiteral("frmHJ");                 // height progressions
inline const QString frmQu = QStringLiteral("frmQu");                 // qualifying standards
inline const QString frmCJLR = QStringLiteral("frmCJLR");             // result entry
inline const QString frmInfo = QStringLiteral("frmInfo");             // statistics and queries
inline const QString frmJCF = QStringLiteral("frmJCF");               // team base scores
inline const QString frmFSJ = QStringLiteral("frmFSJ");               // sportsmanship awards
inline const QString frmBook = QStringLiteral("frmBook");             // results book
inline const QString frmFinish = QStringLiteral("frmFinish");         // close-out
inline const QString frmAward = QStringLiteral("frmAward");           // certificates (button 7)
inline const QString frmAbout = QStringLiteral("frmAbout");           // About (button 9)
inline const QString frmSpeFun = QStringLiteral("frmSpeFun");         // special functions (button 10)
inline const QString frmSignProExcel = QStringLiteral("frmSignProExcel"); // blank Excel entry workbooks (from About)
inline const QString frmSignProExcelLoad = QStringLiteral("frmSignProExcelLoad"); // returned workbooks' import (from About)
} // namespace Win

// A window to open and the values set on it before it shows (frmWorkRest "ID", frmSQTSZR
// "SheetMode", frmFZ "FZMode", frmInfo "InfoForBook", frmFinish "FinishMode").
struct WindowRequest {
    QString window;
    QVariantMap values;

    bool operator==(const WindowRequest &other) const = default;
};

// Builds a window for a request; the window reads the request's values. It is shown modeless
// and deleted when it closes. nullptr when it cannot be built.
using WindowFactory = std::function<QWidget *(const WindowRequest &request)>;
// Runs a menu item that opens no window (the regulations document).
using MenuAction = std::function<void()>;

class WorkWindows {
public:
    // Registers (or replaces) the factory of a window, or the routine of an action.
    void registerWindow(const QString &name, WindowFactory factory);
    void registerAction(const QString &name, MenuAction action);

    bool hasWindow(const QString &name) const { return m_windows.contains(name); }
    bool hasAction(const QString &name) const { return m_actions.contains(name); }
    bool has(const QString &name) const { return hasWindow(name) || hasAction(name); }
    // nullptr / empty when not registered.
    QWidget *create(const WindowRequest &request) const;
    bool run(const QString &action) const;

    // The codes of the sub-menu items, in menu order.
    static QList<int> menuCodes();
    // The window (or action) a menu code opens when its checks pass, with the values set on
    // it; an empty window for a code no item has.
    static WindowRequest menuTarget(int code);
    // The window of a picture button without sub-menu (7, 9, 10); empty for the others.
    static QString buttonTarget(int button);

    // Whether a menu item (or direct button) can be used: its window is registered.
    bool menuItemAvailable(int code) const;
    bool buttonAvailable(int button) const;

private:
    QMap<QString, WindowFactory> m_windows;
    QMap<QString, MenuAction> m_actions;
};
