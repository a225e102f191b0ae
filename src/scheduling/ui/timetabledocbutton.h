// The timetable window's picture button imgWordRC ("导出 Word格式的 日程表"): a click writes the
// timetable as a Word document (timetabledoc.h) with the window disabled meanwhile.
#pragma once
#include <QToolButton>
#include <memory>

class DataAccess;
class DocBridge;
class ProgramDocBridge;
struct AppContext;

class TimetableDocButton : public QToolButton {
public:
    // window: disabled while the document is written; bridge: the document bridge (nullptr: the
    // program's own, made on the first click).
    TimetableDocButton(QWidget *window, AppContext &ctx, DataAccess &da, DocBridge *bridge, QWidget *parent);
    ~TimetableDocButton() override;

    // What a click does: the document written, a failure the bridge did not word shown in a box.
    void exportTimetable();

private:
    DocBridge &bridge();

    QWidget *m_window;
    AppContext &m_ctx;
    DataAccess &m_da;
    DocBridge *m_bridge;
    std::unique_ptr<ProgramDocBridge> m_ownBridge;
};
