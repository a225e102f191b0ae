// The entrant list window frmEventSign: the entrants of one event of a group, or the athletes
// entered in both of two events (the athletes behind an entry clash), with "导出报名表" across
// the top that writes the list to an Excel workbook named after the caption. The caller sets
// the caption, fills the list (LoadEventSign) and shows it modally; ShowEventSign does all of
// it. Reading and the export live in eventsign.h.
#pragma once
#include <QDialog>
#include <functional>
#include <memory>

class DataAccess;
class DocBridge;
class GridView;
class ProgramDocBridge;
class QPushButton;
class WindowServices;
struct AppContext;

class frmEventSign : public QDialog {
    Q_OBJECT
public:
    // services: the common window set-up (nullptr: none); bridge: the document bridge of the
    // export (nullptr: the program's own, made on the first export).
    frmEventSign(AppContext &ctx, DataAccess &da, WindowServices *services = nullptr, DocBridge *bridge = nullptr,
                 QWidget *parent = nullptr);
    ~frmEventSign() override;

    // Fills the list with the entrants of eventID of the group gID, or with eventID1 (not 0)
    // those entered in both events, and fits the window to it. MeLeftTop "left↑top" (twips)
    // places the window there; otherwise it stands in the middle of the screen. False (after
    // a box with the reason) when the entrants cannot be read.
    bool LoadEventSign(int gID, int eventID, int eventID1 = 0, const QString &MeLeftTop = QString());

    QPushButton *lbOutXlsxES() const { return m_lbOutXlsxES; }
    GridView *fgES() const { return m_fgES; }

private:
    void exportList();
    DocBridge &bridge();

    AppContext &m_ctx;
    DataAccess &m_da;
    WindowServices *m_services;
    DocBridge *m_bridge;
    std::unique_ptr<ProgramDocBridge> m_ownBridge;
    QPushButton *m_lbOutXlsxES = nullptr;
    GridView *m_fgES = nullptr;
};

// How a modal window is shown: exec() in the program; tests look at it without a nested loop.
using EventSignRunner = std::function<void(frmEventSign &)>;
EventSignRunner execEventSignRunner();

// Opens the entrant list of the meet da over parent, as the rounds window (one event) and the
// clash statistics (eventID1: the second event) do: caption set, list filled, shown modally.
void ShowEventSign(QWidget *parent, AppContext &ctx, DataAccess &da, const QString &caption, int gID, int eventID,
                   int eventID1 = 0, WindowServices *services = nullptr, const EventSignRunner &run = execEventSignRunner());
