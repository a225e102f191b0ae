// A text box that never takes the characters forbidden in user texts: installed as an event
// filter on the box, it swallows such a key as it is typed (FilterKey).
#pragma once
#include <QObject>

class ForbiddenKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
