// The windows of the main menu's scheduling work (rounds, heats, timetable, qualifying marks
// and so on), registered with the program's window registry at start. Each window's factory
// reads the open meet from the context when the menu opens it.
#pragma once
#include "meetdb/standingschange.h"

#include <QObject>
#include <QString>
#include <functional>

class DocBridge;
class QDialog;
class QWidget;
class RegroupFirstRounds;
struct AppContext;
class WindowServices;
class WorkWindows;
class ZEVxmlHttp;

// What the heat window needs of result entry (frmCJLR), which opens it for one round or for the
// round after the one it ranked, and which it shows again when it closes.
class ResultEntrySide {
public:
    virtual ~ResultEntrySide() = default;
    // The text of its track-or-field list ("径赛", "田赛").
    virtual QString cpTF() const = 0;
    // Whether its heat list holds heats (its grid fgCJ has rows).
    virtual bool hasHeatsListed() const = 0;
    // Shows it again and reloads its heat (cpXZ_Change) or, without heats, its round (cpXM_Change).
    virtual void showAgain() = 0;
    virtual void cpXZ_Change() = 0;
    virtual void cpXM_Change() = 0;
    // Makes current the row of its grid fgCJ whose row data is the athlete (the heat window's
    // selection after a next-round grouping); nothing where no row has it.
    virtual void followAthlete(qint64 athID) { Q_UNUSED(athID); }
};

// The upload of a round's heats to the meet's web service (the record sheets' upload button does
// it). start() begins it; it ends in exactly one of its two signals, possibly before start()
// returns.
class HeatUpload : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(qint64 gerID) = 0;
signals:
    void succeeded();
    void failed();
};

// What the scheduling windows are built with; services may be null (then a window skips the
// help and video buttons' set-up). Windows of other subsystems that a scheduling window opens
// come in here as hooks, empty until their subsystem fills them; a window hides the button of
// an empty hook.
struct SchedulingWindowContext {
    AppContext *ctx = nullptr;
    WindowServices *services = nullptr;
    // The entrant list of one event (frmEventSign), shown modally over parent with the caption
    // given, as the rounds window's "查看项目报名表" opens it.
    std::function<void(QWidget *parent, const QString &caption, int gID, int eventID)> showEventSign;
    // The same list of the athletes entered in both of two events of a group, as the clash
    // statistics' "查看兼项运动员" opens it.
    std::function<void(QWidget *parent, const QString &caption, int gID, int eventID, int eventID1)> showClashSign;
    // The team-event entry window (frmSignProWebTxmBM), built but not shown: the rounds window
    // places it beside itself and shows it modally; the entries it takes are in tb_Sign after.
    std::function<QDialog *(QWidget *parent)> makeTeamEventEntries;
    // Groups first rounds again after the rounds window changed grouped heat counts; null: the
    // automatic grouping (GroupingService).
    RegroupFirstRounds *regroup = nullptr;
    // The document bridge of the exports; null: the program's own.
    DocBridge *bridge = nullptr;
    // Result entry, for the heat window's hand-overs; null until result entry is built.
    ResultEntrySide *resultEntry = nullptr;
    // The heat upload the next-round wizard starts when it saves; null: the window's own ("上传").
    HeatUpload *heatUpload = nullptr;
    // Result entry's keeping of the standings: a test or special-recruit mark set in the heat
    // window ranks again the rounds the athlete took part in, asking first for finished ones;
    // empty: the mark alone.
    StandingsChanger changeStandings;
    // The HTTP client of the heat window's own upload ("上传"); empty: the program's own.
    std::function<ZEVxmlHttp *(QObject *owner)> createHttpClient;
    // The record sheets of the heats flagged for print (tb_SG.PS) written to target, on paper
    // "A4", "B5" or "K6"; empty until the documents give them, and the heat window then hides
    // its "导出Word成绩记录表".
    std::function<void(QWidget *parent, const QString &paper, const QString &target, int copies, bool longJumpWind,
                       bool carry)>
        makeRecordSheets;
};

void registerSchedulingWindows(WorkWindows &windows, const SchedulingWindowContext &context);
