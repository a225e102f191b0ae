// Takes over the mouse-wheel turns of one window and reports them as WheelScroll, so the
// window can use the wheel for its own purpose (the timetable moves its splitter bar).
// The control itself is invisible.
#pragma once
#include <QPointer>
#include <QWidget>

class MWheel : public QWidget {
    Q_OBJECT
public:
    explicit MWheel(QWidget *parent = nullptr);
    ~MWheel() override;

    QWidget *hWndCapture() const { return m_capture; }
    void sethWndCapture(QWidget *window) { m_capture = window; }
    // Starts taking the window's wheel turns (once, however often it is called).
    void EnableWheel();
    void DisableWheel();
    bool hooked() const { return m_hooked; }

signals:
    // zDelta: +120 per notch away from the user, -120 towards; y: the pointer's screen
    // position; shift and x are always 0.
    void WheelScroll(int *shift, int *zDelta, float *x, float *y);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_capture;
    QPointer<QWidget> m_hookedWindow;
    bool m_hooked = false;
};
