/*
 * Draws one square of a horizontal strip, chosen by m_frame and scaled to the widget. setOnLine
 * starts or stops the timer and sets the first frame; tick then picks the following ones through
 * showFrame, which requests the repaint. With Enabled false the ticks hold frame 1.
 */
#include "platform/ui/netstategif.h"
#include "platform/twips.h"
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

// The program's own frames: a grey dot off line, then a green dot with a turning arc.
QPixmap defaultStrip()
{
    constexpr int side = 30;
    QPixmap strip(side * 5, side);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 5; ++i) {
        const QRectF cell(i * side + 4, 4, side - 8, side - 8);
        p.setPen(Qt::NoPen);
        p.setBrush(i == 0 ? QColor(150, 150, 150) : QColor(40, 170, 60));
        p.drawEllipse(cell);
        // Qt counts arc angles in sixteenths of a degree, so 90 * 16 is a quarter circle. Frame 1
        // starts at three o'clock, frame 2 a quarter turn counter-clockwise from it.
        if (i > 0) {
            p.setPen(QPen(Qt::white, 3));
            p.drawArc(cell.adjusted(4, 4, -4, -4), (i - 1) * 90 * 16, 90 * 16);
        }
    }
    return strip;
}

} // namespace

NetStateGIF::NetStateGIF(QWidget *parent) : QWidget(parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &NetStateGIF::tick);
    setStrip(defaultStrip());
    const int side = twipsToPixels(450);
    resize(side, side);
}

void NetStateGIF::setStrip(const QPixmap &strip)
{
    m_strip = strip;
    // A 150 by 30 strip gives 5 frames. A null pixmap has height 0 and counts as one frame, which
    // avoids the division.
    m_frames = strip.height() > 0 ? std::max(1, int(std::lround(double(strip.width()) / strip.height()))) : 1;
    update();
}

void NetStateGIF::showFrame(int frame)
{
    m_frame = frame;
    update();
}

void NetStateGIF::setOnLine(bool on)
{
    m_onLine = on;
    if (on)
        m_timer.start();
    else
        m_timer.stop();
    showFrame(on ? 2 : 0);
}

void NetStateGIF::tick()
{
    if (!Enabled) {
        showFrame(1);
        return;
    }
    // With one frame the modulus below would be 0. With five, m_counter runs from 0 to 3 and the
    // frame shown from 1 to 4.
    if (!m_onLine || m_frames < 2)
        return;
    // Frames 1..n-1 in turn, never the off-line frame.
    m_counter = (m_counter + 1) % (m_frames - 1);
    showFrame(m_counter + 1);
}

void NetStateGIF::resizeEvent(QResizeEvent *)
{
    // Always square: the width follows the height.
    if (width() != height())
        resize(height(), height());
}

void NetStateGIF::paintEvent(QPaintEvent *)
{
    if (m_strip.isNull())
        return;
    QPainter p(this);
    const int frameSide = m_strip.height();
    p.drawPixmap(rect(), m_strip, QRect(m_frame * frameSide, 0, frameSide, frameSide));
}

void NetStateGIF::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
}
