// Results that referees enter on the online service reach the meet: every 9 seconds the host
// window (the data service window) asks the service for what was entered since its last
// request, writes each heat's rows into tb_Result and tb_SG, plays the arrival sound and has
// result entry reload the heat it shows under "未编".
//
// The service's reply is outside input: "marker→heat→…→END", a heat being its first row
// "gID↑eventID↑roundID↑sgID↑wind↓" and then one "LO↑place↑result↑remark↑Aff↓" per athlete.
// parseCloudResults checks it (ids, LO and places must be whole numbers, the texts must fit
// their columns); every value is bound, each heat is written in one batch, and a heat that
// cannot be written stays as it was and is named in the one error box at the end. A result for
// a lane or order (or a heat) the meet does not have is named with its heat, lane and result in
// a box at the end, since the service never sends it again; a heat is marked for review only
// when one of its rows was written.
#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

struct AppContext;
class DataAccess;
class QTimer;
class ResultEntryLinks;
class ZEVxmlHttp;

// One athlete's row of a heat: LO, place (0 = none given), result, remark, Aff.
struct CloudResultRow {
    int LO = 0;
    int place = 0;
    QString result;
    QString remark;
    QString Aff;
};

// One heat of the reply. When problem is not empty the heat is refused as a whole.
struct CloudResultHeat {
    int gID = 0;
    int eventID = 0;
    int roundID = 0;
    int sgID = 0;
    QString wind;
    QList<CloudResultRow> rows;
    QString problem;
    QString head;   // the first row as received, to name a refused heat
    // The round key as result entry shows it: gID, eventID and the two-digit roundID in a row.
    qint64 gerID() const;
};

// What writing one heat of a reply came to.
struct CloudHeatImport {
    bool written = false;       // a row was written and the heat marked for review
    QString error;              // the heat's batch did not stand: nothing of it was written
    // Results that were not written, as the boxes name them (heat, lane or order, result):
    // those with no row to go into, and those of a heat the operator has finished ("已完成";
    // it, or its round's overall view, is 'CJ'), which only result entry changes now.
    QStringList unplaced;
    QStringList finished;
};
// Writes the heat's rows into tb_Result and marks the heat for review, in one batch; a
// finished heat takes nothing.
CloudHeatImport importCloudHeat(DataAccess &da, const CloudResultHeat &heat);

// The reply's sections: the marker, the heats between, and whether the last one is "END".
struct CloudResultsReply {
    QString marker;
    QList<CloudResultHeat> heats;
    int sections = 0;
    bool ended = false;
};
CloudResultsReply parseCloudResults(const QString &text);

// The program's world as the poll needs it; tests give their own.
struct CloudResultsPollHooks {
    // Lets window messages run for ms before the heat shown is reloaded; empty: a local event
    // loop of that length.
    std::function<void(int ms)> pause;
    // Plays a sound file (a full path); empty: no sound.
    std::function<void(const QString &file)> PlaySound;
};

class CloudResultsPoll : public QObject {
    Q_OBJECT
public:
    static constexpr int PollIntervalMs = 9000;
    static constexpr int RequestTimeoutMs = 30000;
    static constexpr int ReloadDelayMs = 1500;

    // http and tmDnResult are the host window's; links may be null (no result entry to tell).
    // The timer gets its interval here and runs poll() on each tick.
    CloudResultsPoll(AppContext &ctx, DataAccess &da, ZEVxmlHttp &http, QTimer &tmDnResult,
                     ResultEntryLinks *links, CloudResultsPollHooks hooks = {}, QObject *parent = nullptr);

    // Polls once now (the host's load); from then on the timer polls 9 s after each request.
    void start();
    // One request and what its answer brings. The timer is off meanwhile and on again after,
    // whatever came back; a call made while one is under way does nothing.
    void poll();

    QString LastResultMark() const { return m_lastResultMark; }
    // Whether the last request reached the service (the host's NetStateGIF).
    bool OnLine() const { return m_onLine; }

signals:
    void OnLineChanged(bool on);

private:
    void setOnLine(bool on);
    // Writes the heats; the descriptions of the heats that could not be written.
    QStringList importHeats(const QList<CloudResultHeat> &heats);

    AppContext &m_ctx;
    DataAccess &m_da;
    ZEVxmlHttp &m_http;
    QTimer &m_tmDnResult;
    ResultEntryLinks *m_links;
    CloudResultsPollHooks m_hooks;
    QString m_lastResultMark;
    bool m_onLine = false;
    bool m_polling = false;
    // The results of this import that found no row to go into, and those refused for a
    // finished heat, as the boxes list them.
    QStringList m_unplaced;
    QStringList m_finished;
    // The heat result entry shows under "未编", when the import wrote it.
    bool m_refresh = false;
    qint64 m_refreshGerID = 0;
    int m_refreshSgID = 0;
};

// The error box's text for the heats that could not be written.
QString cloudResultsErrorText(const QStringList &problems);
// The box's text for the results that found no heat or no lane or order to go into.
QString cloudResultsUnplacedText(const QStringList &unplaced);
// The box's text for the results refused because their heat is finished.
QString cloudResultsFinishedText(const QStringList &finished);
