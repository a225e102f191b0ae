/*
 * Wheel turns of the captured window are caught by an event filter, sent out as WheelScroll and
 * consumed. sethWndCapture must name the window before EnableWheel, which otherwise does nothing.
 */
#include "platform/ui/mwheel.h"
#include "platform/twips.h"
#include <QWheelEvent>

MWheel::MWheel(QWidget *parent) : QWidget(parent)
{
    setFixedSize(twipsToPixels(130), twipsToPixels(270));
    hide();
}

MWheel::~MWheel() { DisableWheel(); }

void MWheel::EnableWheel()
{
    if (!m_capture)
        return;
    m_hooked = true;
    // No second filter goes in while the hooked window lives; switching windows takes DisableWheel
    // first.
    if (m_hookedWindow)
        return;
    m_hookedWindow = m_capture;
    m_hookedWindow->installEventFilter(this);
}

void MWheel::DisableWheel()
{
    if (!m_capture || !m_hooked)
        return;
    if (m_hookedWindow)
        m_hookedWindow->removeEventFilter(this);
    m_hookedWindow = nullptr;
    m_hooked = false;
}

bool MWheel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_hookedWindow || event->type() != QEvent::Wheel)
        return QWidget::eventFilter(watched, event);
    // The turn is reported and goes no further.
    const auto *wheel = static_cast<QWheelEvent *>(event);
    int shift = 0;
    int zDelta = wheel->angleDelta().y();
    float x = 0;
    float y = float(wheel->globalPosition().y());
    // Receivers get pointers to these locals, valid just until emit returns, so they need a direct
    // connection.
    emit WheelScroll(&shift, &zDelta, &x, &y);
    return true;
}
