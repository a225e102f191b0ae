// The windows of the books (the order book and its editors, the statistics and the results
// book, cards and certificates), registered with the program's window registry at start. Each
// window's factory reads the open meet from the context when the menu opens it.
//
// The books sit above setup, entries, scheduling and results and use them directly. The windows
// of those subsystems that reach into the books (result entry's documents, the heat window's
// record sheets) do it through the hooks of their own contexts, which the shell binds to the
// books' functions (src/app/ui/bookshooks.h).
#pragma once
#include "setup/ui/setupwindows.h"

#include <QDateTime>
#include <functional>

class DataAccess;
class DocBridge;

// What the books' windows are built with: the setup windows' context (the program, its window
// services, the main window's pictures and idle close), a bridge and a clock.
struct BooksWindowContext : SetupWindowContext {
    // The document bridge that readies targets and runs the converter; null: the program's own.
    DocBridge *bridge = nullptr;
    // The clock (today's unit, dates printed on documents); empty: the system's.
    std::function<QDateTime()> now;

    QDateTime currentTime() const;
    // The open meet's data access; null when no meet is open.
    DataAccess *meetData() const;
};

void registerBooksWindows(WorkWindows &windows, const BooksWindowContext &context);
