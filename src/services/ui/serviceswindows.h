// The windows of the online and network services (the sign-up site, entry files, relay orders,
// cloud uploads, the LAN data server, the updater), registered with the program's window
// registry at start. Each window's factory reads the open meet from the context when the menu
// opens it. The shell also fills the hooks of lower subsystems (result entry's, the rounds
// window's, the start's) from here.
#pragma once
#include "meetdb/standingschange.h"

#include <QDateTime>
#include <QPixmap>
#include <QString>
#include <functional>

struct AppContext;
class DocBridge;
class QObject;
class QRect;
class QWidget;
class ResultEntryLinks;
class SettingsStore;
class WindowServices;
class WorkWindows;
class ZEVxmlHttp;
struct ResultsWindowContext;

// What the services windows are built with; services may be null (then a window skips the
// help and video buttons' set-up).
struct ServicesWindowContext {
    AppContext *ctx = nullptr;
    WindowServices *services = nullptr;
    // The main window's picture store (PicFlx): row 10 holds the grids' markers, column 1 the
    // current row's and column 3 the add line's. Empty: no markers.
    std::function<QPixmap(int row, int column)> PicFlx;
    // The shell's player of a sound file (a full path); empty: no sound. playServicesSound plays
    // the program folder's files through it.
    std::function<void(const QString &file)> PlaySound;
    // The clock (deadlines, the keep rule of registered teams, the heat units); empty: the
    // system's.
    std::function<QDateTime()> now;
    // The HTTP client of a window (tests point it at a fake service); empty: the program's own.
    std::function<ZEVxmlHttp *(QObject *owner)> createHttpClient;
    // The machine's settings (the teams' initial password); null: the first values.
    SettingsStore *settings = nullptr;
    // The document converter's bridge (tests copy instead of converting); null: the program's own.
    DocBridge *bridge = nullptr;
    // The program's one holder of result entry's link (the data service tells result entry of
    // delivered heats and of the server's state through it); null: result entry is not told.
    ResultEntryLinks *links = nullptr;
    // Result entry's keeping of the standings (the entry form's test and special-recruit
    // marks); empty: a mark alone.
    StandingsChanger changeStandings;
};

// The sound the services play when something arrived.
inline const QString ServicesInfoSound = QStringLiteral("DAT/Sound/info.wav");

// The context's time now.
QDateTime servicesNow(const ServicesWindowContext &context);
// A client for a window of the services, owned by owner.
ZEVxmlHttp *makeServicesHttpClient(const ServicesWindowContext &context, QObject *owner);
// Plays a sound file of the program folder (relative, "DAT/Sound/info.wav") when it is there.
void playServicesSound(const ServicesWindowContext &context, const QString &relativePath);

// The usable area of the screen a window is on (the primary one before it is shown).
QRect servicesScreenRoom(const QWidget *window);

void registerServicesWindows(WorkWindows &windows, const ServicesWindowContext &context);

// Fills result entry's team-total hooks: the page of a group's main group published through
// the main window's client (mainClient; none yet: nothing is published and the time is ""),
// and the publishing window frmZFUp publishing the same way.
void bindTeamTotalsHooks(ResultsWindowContext &results, const ServicesWindowContext &context,
                         std::function<ZEVxmlHttp *()> mainClient);
