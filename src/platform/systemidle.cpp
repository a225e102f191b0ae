/*
 * Asks the X11 screen-saver extension for the idle time, afresh on each call of the returned
 * function.
 */
#include "platform/systemidle.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

SystemIdleSource x11IdleSource()
{
    return []() -> std::optional<qint64> {
        // Looked up at call time, so the source may be made before the application object exists.
        auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        Display *display = x11 ? x11->display() : nullptr;
        if (!display)
            return std::nullopt;
        int eventBase = 0;
        int errorBase = 0;
        if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase))
            return std::nullopt;
        XScreenSaverInfo *info = XScreenSaverAllocInfo();
        if (!info)
            return std::nullopt;
        std::optional<qint64> idle;
        // A failed query leaves idle empty, and info is still freed below.
        if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
            idle = static_cast<qint64>(info->idle);
        XFree(info);
        return idle;
    };
}
