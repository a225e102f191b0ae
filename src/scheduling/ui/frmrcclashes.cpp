// The timetable window's entry clashes: the search (clashes.h) after every change of the units,
// and the level icons in the start cells with the partner list as the cell's data.
#include "scheduling/ui/frmrc.h"

#include "core/msgbox.h"
#include "platform/ui/gridview.h"

#include <QApplication>
#include <QPainter>

QPixmap rcClashIcon(int level)
{
    // Level 0 is the most severe: red, then orange, yellow and blue.
    static const QColor colours[4] = {QColor(220, 30, 30), QColor(240, 140, 20), QColor(230, 200, 20), QColor(60, 120, 220)};
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colours[std::clamp(level, 0, 3)]);
    p.drawEllipse(QRectF(1, 1, 10, 10));
    return pm;
}

void frmRC::findClashesNow()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const std::optional<QList<ClashEntry>> found = searchClashes(m_da, m_clashThresholds, &error);
    QApplication::restoreOverrideCursor();
    m_clashes = found.value_or(QList<ClashEntry>());
    const bool wasBusy = m_busy;
    m_busy = true;
    for (int n = 0; n < m_fgA.size(); ++n) {
        GridModel &g = m_fgA[n]->model();
        const int gcID = m_schedule.grid(n).gcID;
        for (int r = g.fixedRows(); r < g.rows(); ++r) {
            g.setPicture(r, RcStart, QPixmap());
            g.setCellData(r, RcStart, QVariant());
            const qint64 key = g.rowData(r).toLongLong();
            for (ClashEntry &e : m_clashes)
                if (e.gcID == gcID && e.gerID == key) {
                    g.setPicture(r, RcStart, rcClashIcon(e.level));
                    g.setPictureAlignment(r, RcStart, GridAlign::LeftCenter);
                    g.setCellData(r, RcStart, e.partners);
                    e.grid = n;
                    e.row = r;
                }
        }
    }
    m_busy = wasBusy;
    if (!found)
        MsgBoxEx(msgLines({QStringLiteral("兼项检查未能完成！"), error}), MsgCritical, QStringLiteral("错误"));
}
