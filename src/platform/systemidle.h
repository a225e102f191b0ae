// How long the user's whole session has had no keyboard or mouse input, as the display server
// counts it: typing in another program is input too. Not every display server tells it.
#pragma once
#include <QtGlobal>
#include <functional>
#include <optional>

// Milliseconds since the last input anywhere in the session; no value where the display server
// does not tell it.
using SystemIdleSource = std::function<std::optional<qint64>()>;

// The X11 screen-saver extension's idle time of the display the program runs on. Gives no value
// under Wayland, on the offscreen platform, or when the server lacks the extension.
SystemIdleSource x11IdleSource();
