// Works a modal box in a test: polls every millisecond until a visible modal widget of the
// type is up and then hands it to `act` once, from inside the box's own event loop. Polling
// rather than a zero timer, as the program's boxes let pending events run before they open.
#pragma once
#include <QApplication>
#include <QTimer>
#include <functional>

template <typename Box>
void whenModalShown(const std::function<void(Box *)> &act)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto *box = qobject_cast<Box *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(box);
    });
    poll->start(1);
}
