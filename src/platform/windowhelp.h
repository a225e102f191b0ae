// What the common window set-up needs to know without a window: where a window's
// instruction video and help page are, the screen measures the hidden utility window takes,
// and the text of a deferred message.
#pragma once
#include "core/appcontext.h"
#include <QString>

// Full paths of a window's help files; empty where the file is missing.
struct HelpFiles {
    QString video; // the video without its ".mp4" ending
    QString page;  // the help page, ending in ".htm"
    QString videoFile() const { return video.isEmpty() ? QString() : video + QStringLiteral(".mp4"); }
};
// Looks for AppPath/Help/<video>.mp4 and AppPath/Help/<help>.htm; an empty name has no file.
HelpFiles findHelpFiles(const AppContext &ctx, const QString &videoName, const QString &helpName);

// Screen measures in twips: the size a window's border and caption add to its inner area,
// and the usable screen (its height less 120). The message box and window layouts read them.
struct ScreenMetrics {
    int BorderW = 240;
    int BorderH = 585;
    int WorkW = 19200;
    int WorkH = 10680;
};

// The text of a deferred message: every "|" of the entry's text becomes a line break and
// every "$i$" the i-th of the "|"-separated parameters. A missing entry shows the parameters
// one per line, so that nothing the caller wanted to say is lost.
QString fillDeferredMessage(const QString &entryText, const QString &params);
