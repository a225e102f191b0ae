// Indicator of the local-network data service: a strip of square frames shown one at a
// time, frame 0 off line and frames 1 to 4 running, animated once a second while on line.
#pragma once
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class NetStateGIF : public QWidget {
    Q_OBJECT
public:
    explicit NetStateGIF(QWidget *parent = nullptr);

    bool OnLine() const { return m_onLine; }
    // Switches the timer with the value and shows frame 2 (on line) or frame 0.
    void setOnLine(bool on);
    int Interval() const { return m_timer.interval(); }
    void setInterval(int ms) { m_timer.setInterval(ms); }
    // Another strip of frames (its width a whole number of its height).
    void setStrip(const QPixmap &strip);

    // Animate (true) or hold frame 1 (false) while on line.
    bool Enabled = false;

    int frameCount() const { return m_frames; }
    int frame() const { return m_frame; }
    bool timerActive() const { return m_timer.isActive(); }
    // One tick of the timer; the timer calls it, tests too.
    void tick();

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showFrame(int frame);

    QPixmap m_strip;
    QTimer m_timer;
    int m_frames = 5;
    int m_frame = 1;
    int m_counter = 0;
    bool m_onLine = false;
};
