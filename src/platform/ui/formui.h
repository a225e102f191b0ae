// Services every window uses: the common set-up at load (InitFormUI: hand cursor on the
// clickable controls, help and video buttons shown only when their files exist), the common
// tear-down (CloseHelpViews), the scroll routine of the grids (GridKeepRow), and the hidden
// utility window frmABC with the screen measures and the two timers of the document bridge.
//
// Instruction videos and help pages open with their associated programs through the opener
// given to WindowServices (tests pass one that only records the path).
#pragma once
#include "core/appcontext.h"
#include "platform/windowhelp.h"
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class QAbstractButton;
class GridView;

// Opens a file with its associated program; false when it could not.
using FileOpener = std::function<bool(const QString &path)>;
// The opener of the desktop.
FileOpener desktopFileOpener();

class WindowServices {
public:
    WindowServices(const AppContext &ctx, FileOpener opener);

    // Sets up a window: the hand cursor on its buttons and on its labels that carry a tool
    // tip; the video button imgV shown when AppPath/Help/<videoName>.mp4 exists (with its own
    // picture unless keepPictures, the tip "观看视频讲解", and a click that plays it); the help
    // button imgH shown when AppPath/Help/<helpName>.htm exists (a click opens the page).
    void InitFormUI(QWidget *window, const QString &videoName, const QString &helpName, QAbstractButton *imgV,
                    QAbstractButton *imgH, bool keepPictures = false);
    // The window's unload: forgets the window last set up.
    void CloseHelpViews();
    // Plays a video file (its path without ".mp4"); shows the failure as the box of an error.
    bool PlayVideo(const QString &videoPath);

    QWidget *CurForm() const { return m_curForm; }
    void setCurForm(QWidget *window) { m_curForm = window; }
    // The help files found for the window last set up.
    const HelpFiles &currentFiles() const { return m_files; }

private:
    const AppContext &m_ctx;
    FileOpener m_opener;
    QPointer<QWidget> m_curForm;
    HelpFiles m_files;
    // The click links InitFormUI made, replaced when a button is set up again.
    QHash<QAbstractButton *, QMetaObject::Connection> m_links;
};

// Fixes the size of a window whose border the user cannot drag: the design size (in twips; 0
// for none) grown to hold the window's contents and its whole caption at the screen's scale.
void fixWindowSize(QWidget *window, int designWidthTwips = 0, int designHeightTwips = 0);
// Places a window over the middle of its owner; without a shown owner, over the middle of the
// screen. The window's frame stays inside the screen's usable area (keepFrameOnScreen).
void centreOnOwner(QWidget *window, const QWidget *owner = nullptr);
// Stands a window as tall as the usable screen holds it with the window manager's caption and
// borders (never lower than its minimum height or leastHeight pixels), its width kept, the
// caption at the screen's top and the frame centred across; its frame then stays on the screen.
void standTallOnScreen(QWidget *window, int leastHeight = 0);
// Keeps a window's whole frame, caption and borders with it, inside the usable screen: now, by
// the frame it is expected to get, and again once the window manager framed it, when it is first
// shown, whenever the program makes it larger than the screen (it is made smaller, never below
// its minimum size) and whenever its caption went above the screen's top.
void keepFrameOnScreen(QWidget *window);

// A window disabled while it works, so that the user's input waits, and enabled again when
// this goes. Disabling a window takes the focus from its controls; the control that had it
// gets it back (while it is still shown and enabled), so that a keyboard user goes on where
// they were.
class DisabledWhileBusy {
public:
    explicit DisabledWhileBusy(QWidget *window);
    ~DisabledWhileBusy();
    DisabledWhileBusy(const DisabledWhileBusy &) = delete;
    DisabledWhileBusy &operator=(const DisabledWhileBusy &) = delete;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
    bool m_wasEnabled = true;
};

// Keeps the current row in view after the user scrolled: from the grid's after-scroll
// handler, with the top row before the scroll.
void GridKeepRow(GridView &grid, int oldTopRow);

// The hidden utility window: measures the screen and runs the deferred message (tmSec) and
// the converter clean-up (tm1Sec), both 1000 ms and off until the document bridge starts them.
class frmABC : public QWidget {
    Q_OBJECT
public:
    // messageTable gives the text of a string-table entry (a * 100 + b), empty when missing;
    // cleanUp is the meet session's clean-up after a document conversion.
    frmABC(std::function<QString(int entry)> messageTable, std::function<void()> cleanUp, QWidget *parent = nullptr);

    const ScreenMetrics &metrics() const { return m_metrics; }
    // Measures the usable screen, and the border and caption from a window that is shown.
    void measure(const QWidget *shownWindow = nullptr);

    // Deferred message: the bridge stores the entry and its "|"-separated parameters, starts
    // tmSec and may wait until the parameter text is empty again.
    void startDeferredMessage(int entry, const QString &params);
    int msgEntry() const { return m_msgEntry; }
    const QString &msgParams() const { return m_msgParams; }
    // Converter clean-up: the bridge sets the tag "A(1)", starts tm1Sec and waits until it stops.
    void startCleanUp(const QString &tag);

    QTimer tmSec;
    QTimer tm1Sec;

    // The timers' ticks; the timers call them, tests too.
    void tmSecTick();
    void tm1SecTick();

private:
    std::function<QString(int)> m_messageTable;
    std::function<void()> m_cleanUp;
    ScreenMetrics m_metrics;
    int m_msgEntry = 0;
    QString m_msgParams;
    QString m_cleanUpTag;
};
