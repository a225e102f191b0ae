/*
 * Exports the timetable to Word when the button is clicked. The click runs exportTimetable, which
 * blocks the window, gets a document bridge (the one passed in, or an own one created once and
 * then kept) and reports a failure that came with a text.
 */
#include "scheduling/ui/timetabledocbutton.h"

#include "core/msgbox.h"
#include "documents/schedulechapter.h"
#include "documents/ui/bridgeui.h"
#include "scheduling/timetabledoc.h"

#include <QGuiApplication>

TimetableDocButton::TimetableDocButton(QWidget *window, AppContext &ctx, DataAccess &da, DocBridge *bridge, QWidget *parent)
    : QToolButton(parent), m_window(window), m_ctx(ctx), m_da(da), m_bridge(bridge)
{
    setText(QStringLiteral("Word"));
    setToolTip(QStringLiteral("导出 Word格式的 日程表"));
    connect(this, &QToolButton::clicked, this, &TimetableDocButton::exportTimetable);
}

// Defined here, where ProgramDocBridge is a complete type, as the unique_ptr member needs for
// deleting it.
TimetableDocButton::~TimetableDocButton() = default;

DocBridge &TimetableDocButton::bridge()
{
    if (m_bridge)
        return *m_bridge;
    if (!m_ownBridge)
        m_ownBridge = std::make_unique<ProgramDocBridge>(m_ctx);
    return m_ownBridge->bridge();
}

void TimetableDocButton::exportTimetable()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_window->setEnabled(false);
    QString error;
    // The order book switches the sub-group start times on; the timetable prints them as well.
    const bool done = ExportTimetableDoc(m_ctx, bridge(), m_da, SubGroupTimesLine(m_da), &error);
    // Window and cursor are restored before the box below, which waits for the user.
    m_window->setEnabled(true);
    QGuiApplication::restoreOverrideCursor();
    if (!done && !error.isEmpty())
        MsgBoxEx(msgLines({QStringLiteral("日程表导出失败！"), error}), MsgCritical, QStringLiteral("错误"));
}
