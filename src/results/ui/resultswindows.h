// The windows of the main menu's result work (result entry and what it opens), registered with
// the program's window registry at start. Each window's factory reads the open meet from the
// context when the menu opens it.
#pragma once
#include "results/sheetchooser.h"
#include "scheduling/ui/schedulingwindows.h"

#include <QDateTime>
#include <QPointer>
#include <functional>

struct AppContext;
class DataAccess;
class DocBridge;
class ResultEntryHandle;
class ResultEntryLinks;
class WindowServices;
class WorkWindows;
class frmCJLR;
class QWidget;
class ZEVxmlHttp;
struct ResultXlsxJob;

// What result entry hands the team-totals publishing window (frmZFUp) when it opens it: the
// opener (the window calls its ZFUpClosed when it closes), the main group, and its check box
// chkRsyn (tag "CJLR") ticked as the opener's zfRsyn.
struct TeamTotalsPageRequest {
    frmCJLR *frmPar = nullptr;
    int GgID = 0;   // 0: no main group was found
    bool chkRsyn = false;
    QString chkRsynTag = QStringLiteral("CJLR");
};

// What the result windows are built with; services may be null (then a window skips the help
// and video buttons' set-up). Windows of later subsystems that result entry opens come in as
// hooks, empty until their subsystem fills them; a window hides (or disables) the control of
// an empty hook.
struct ResultsWindowContext {
    AppContext *ctx = nullptr;
    WindowServices *services = nullptr;
    // The clock (the default unit is today's morning or afternoon); empty: the system's.
    std::function<QDateTime()> now;
    // The holder of the link the LAN data server and the cloud polling use, and the handle the
    // heat window uses; both owned by the shell, either may be null.
    ResultEntryLinks *links = nullptr;
    ResultEntryHandle *handle = nullptr;
    // The registry, for the heat window of in-meet changes (registerResultsWindows sets it).
    const WorkWindows *windows = nullptr;

    // The LAN data server window: shown from the indicator; whether it is on line while it runs.
    std::function<void(frmCJLR &window)> showDataServer;
    std::function<bool()> dataServerOnLine;
    // ---- Result entry's documents (frmcjlr_print.cpp): the Excel export of the heat's results
    // (imgExcel, hidden while empty; true when the workbook was written). The announcements
    // print through printResultTable below.
    std::function<bool(QWidget *parent, const ResultXlsxJob &job)> exportResultXlsx;
    // The certificate designer, opened with the tag "frmCJLR" after result entry hid itself; it
    // shows the window again when it closes and sets its DipSJ/DipCh.
    std::function<void(frmCJLR &window)> certificateDesigner;
    // The team-totals publishing window (frmZFUp, cmdZFUp), for a meet with a web code: built
    // for the request, not shown yet; result entry places and shows it.
    std::function<QWidget *(const TeamTotalsPageRequest &request)> teamTotalsPage;

    // ---- Publishing results online and the height plans' cloud item: the HTTP client of a
    // window (tests point it at a fake service; empty: the program's own), and the team-total
    // page of a group's main group (UpZFHtml: the publishing time, "" on failure; the group's
    // name comes back). Until both team-total hooks are filled, results go out without totals.
    std::function<ZEVxmlHttp *(QObject *owner)> createHttpClient;
    std::function<QString(int gID, QString *groupName)> UpZFHtml;
    // ---- The sheets chooser (frmSQTSZR) and the documents it and result entry make.
    // The writers of the documents subsystem, each over the heats marked in tb_SG.PS; a window
    // hides the button of an empty one.
    std::function<void(QWidget *parent, const RecordSheetsJob &job)> makeRecordSheets;
    std::function<void(QWidget *parent, const TimingCardsJob &job)> makeTimingCards;
    std::function<void(QWidget *parent, const ResultTableJob &job)> printResultTable;
    // The document bridge that readies targets; null: the program's own.
    DocBridge *bridge = nullptr;
    // The meet the chooser's factory opens on; null: the session's (tests give their own).
    DataAccess *meetData = nullptr;
};

// The loaded result entry window as the heat window sees it: the shell gives it to the
// scheduling windows (SchedulingWindowContext::resultEntry); it forwards to the window while
// one is loaded and does nothing otherwise.
class ResultEntryHandle : public ResultEntrySide {
public:
    frmCJLR *window() const;
    void attach(frmCJLR *window);
    void detach(frmCJLR *window);

    QString cpTF() const override;
    bool hasHeatsListed() const override;
    void showAgain() override;
    void cpXZ_Change() override;
    void cpXM_Change() override;

private:
    // The window, and a guard that clears when it is deleted.
    frmCJLR *m_raw = nullptr;
    QPointer<QObject> m_guard;
};

void registerResultsWindows(WorkWindows &windows, const ResultsWindowContext &context);

// Result entry's keeping of the standings (results/roundstandings.h) on the meet open at the
// time of the change, for the windows below result entry that change points or marks (the
// setup and scheduling contexts' changeStandings).
StandingsChanger standingsChanger(AppContext &ctx);
