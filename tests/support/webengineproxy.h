// The desktop's web engine in a test: every host it asks for reached through a local proxy (a
// fake service on loopback), and its sandbox off when the tests run as root, where it cannot
// run. The engine reads these switches once, when it starts: call before the first page.
#pragma once
#include <QByteArray>
#include <QtGlobal>
#include <unistd.h>

inline void routeWebEngineThrough(quint16 proxyPort)
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArrayLiteral("--proxy-server=http://127.0.0.1:") + QByteArray::number(proxyPort));
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
