/*
 * Stretches a window to the usable screen height and keeps it from hanging off the bottom when it
 * grows later. standScreenTall settles the layout, fixes the width, then sets height and position.
 * The event filter it installs last watches the later resizes.
 */
#include "books/ui/screentall.h"

#include "platform/twips.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace {

constexpr double kScreenTallTopShare = 0.9;
// What the title bar and the frame take beyond the window's own height.
constexpr int kScreenTallFrame = 40;

QRect screenTallWorkArea(const QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Moves its window back to the top of the screen when a resize makes it nearly as tall.
class ScreenTallKeeper : public QObject {
public:
    // The window is also the parent, so the keeper is deleted with it.
    explicit ScreenTallKeeper(QWidget *window) : QObject(window), m_window(window) { window->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Resize && m_window->isVisible()) {
            const QRect work = screenTallWorkArea(m_window);
            // On a work area 1000 high a frame of 901 moves up and one of 900 stays.
            if (m_window->frameGeometry().height() > work.height() * kScreenTallTopShare && m_window->y() != work.top())
                m_window->move(m_window->x(), work.top());
        }
        return false;
    }

private:
    QWidget *m_window;
};

} // namespace

void standScreenTall(QWidget *window, int leastTwips)
{
    // Brings the layout up to date, so that the size hints read below are current.
    if (window->layout())
        window->layout()->activate();
    window->setFixedWidth(window->sizeHint().width());
    window->setMinimumHeight(std::max(window->minimumSizeHint().height(), twipsToPixels(leastTwips)));
    const QRect work = screenTallWorkArea(window);
    // A work area 1040 high gives a height of 1000, unless the minimum is greater.
    window->resize(window->width(), std::max(window->minimumHeight(), work.height() - kScreenTallFrame));
    window->move(work.left() + (work.width() - window->width()) / 2, work.top());
    keepAtTopWhenTall(window);
}

void keepAtTopWhenTall(QWidget *window)
{
    new ScreenTallKeeper(window);
}
