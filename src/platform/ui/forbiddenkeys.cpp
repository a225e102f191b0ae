/*
 * Swallows key presses whose text holds a printable character that FilterKey maps to 0.
 */
#include "platform/ui/forbiddenkeys.h"

#include "core/texthelpers.h"

#include <QKeyEvent>

bool ForbiddenKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        // Backspace, Enter and other control characters are not printable, so they pass.
        for (const QChar c : typed)
            if (c.isPrint() && FilterKey(c.unicode()) == 0)
                return true;
    }
    return QObject::eventFilter(watched, event);
}
