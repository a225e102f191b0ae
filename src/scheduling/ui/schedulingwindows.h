// The windows of the main menu's scheduling work (rounds, heats, timetable, qualifying marks
// and so on), registered with the program's window registry at start. Each window's factory
// reads the open meet from the context when the menu opens it.
#pragma once
#include <QString>
#include <functional>

class DocBridge;
class QDialog;
class QWidget;
class RegroupFirstRounds;
struct AppContext;
class WindowServices;
class WorkWindows;

// What the scheduling windows are built with; services may be null (then a window skips the
// help and video buttons' set-up). Windows of other subsystems that a scheduling window opens
// come in here as hooks, empty until their subsystem fills them; a window hides the button of
// an empty hook.
struct SchedulingWindowContext {
    AppContext *ctx = nullptr;
    WindowServices *services = nullptr;
    // The entrant list of one event (frmEventSign), shown modally over parent with the caption
    // given, as the rounds window's "查看项目报名表" opens it.
    std::function<void(QWidget *parent, const QString &caption, int gID, int eventID)> showEventSign;
    // The same list of the athletes entered in both of two events of a group, as the clash
    // statistics' "查看兼项运动员" opens it.
    std::function<void(QWidget *parent, const QString &caption, int gID, int eventID, int eventID1)> showClashSign;
    // The team-event entry window (frmSignProWebTxmBM), built but not shown: the rounds window
    // places it beside itself and shows it modally; the entries it takes are in tb_Sign after.
    std::function<QDialog *(QWidget *parent)> makeTeamEventEntries;
    // Groups first rounds again after the rounds window changed grouped heat counts; null: they
    // stay ungrouped for the grouping window (RegroupFirstRoundsLater).
    RegroupFirstRounds *regroup = nullptr;
    // The document bridge of the exports; null: the program's own.
    DocBridge *bridge = nullptr;
};

void registerSchedulingWindows(WorkWindows &windows, const SchedulingWindowContext &context);
