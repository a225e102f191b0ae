// Fetching the new entry tables of the online sign-up one at a time and importing each
// (DownSignTables): the team list merge marks the rows whose table on the site is newer than
// the one imported, and this run fetches each marked row's table, hands it to LoadSignXml and
// leaves a state word on the row.
//
// One attempt is a chain, each link at most once per table:
//  - the table file "s/bmFiles/<web code>/Tables/<file key>.xml";
//  - not there (404): the service script "s/LoadXml.asp?tID=<id>" for a team the service knows
//    (id above 0); without an id the attempt waits out its minute, as the site may still be
//    writing the table;
//  - any other failure, or a table that does not read as one: a second download of the table
//    file (the copy), read again.
// A link of the chain has the rest of the attempt's minute (each fallback starts the minute
// again); the minute bounds the fetch, the import runs to its end and the row shows its outcome.
//
// A row whose table was not imported shows why with its state word, and the run ends with one
// box that names every such team and why.
//
// Every fetch goes through a SignTableFetcher; the window's is SignTableHttpFetcher, which
// downloads into a file of its own making in the Temp folder (never one named after the
// service's text) and removes it once read. Each table is written as its own batch with no
// transaction left open while a fetch or a box waits, so that a table that fails leaves its
// team as it was and the teams imported before it stand.
#pragma once
#include "online/zevxmlhttp.h"
#include "services/signxmlimport.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

class DataAccess;
class QEventLoop;
struct AppContext;

// A team row of the management window's grid as the run reads it.
struct SignTableRow {
    QString key;          // column 0: group, "＿", team
    QString fileKey;      // column 5's cell data: the table's name on the site (group "_" team)
    qint64 serviceId = 0; // column 2's cell data: the team's id on the service
    QString tableTime;    // column 3
    QString fullName;     // column 7
    bool marked = false;  // column 4 holds "-1"
    bool hidden = false;  // hidden by the state filter
};

// What the run needs of the window that shows the rows.
class SignTableGrid {
public:
    virtual ~SignTableGrid() = default;
    // Rows 1 to tableRows() - 1 are teams (row 0 holds the titles).
    virtual int tableRows() const = 0;
    virtual SignTableRow tableRow(int row) const = 0;
    // Makes the row current, scrolled to be the fourth visible one.
    virtual void showTableRow(int row) = 0;
    // The row's state word, in the colour the grid gives it.
    virtual void setTableState(int row, const QString &state) = 0;
    // Why the row's table was not imported, shown with its state ("" when it was).
    virtual void setTableReason(int row, const QString &reason) = 0;
    // The row's table was imported into the group gID for the team.
    virtual void tableImported(int row, int gID, const QString &team) = 0;
    // The progress bar at percent; below 0 hidden.
    virtual void setTableProgress(int percent) = 0;
    virtual void CountStates() = 0;
    virtual void RefreshRN() = 0;
    // On: the working frame off and the hourglass. Off: the frame on, the normal pointer, the
    // progress bar hidden and the first row current.
    virtual void setTablesWorking(bool working) = 0;
    // The pointer alone (normal while the run asks a question).
    virtual void setTablesHourglass(bool on) = 0;
};

// One fetch of a table.
struct SignTableFetch {
    enum Kind {
        Got,      // bytes holds the file
        NotFound, // the site answered that it has no such file (HTTP 404)
        Failed,   // anything else: why says what
        Released, // the window closed meanwhile
    };
    Kind kind = Failed;
    QByteArray bytes;
    QString why;
};

class SignTableFetcher {
public:
    virtual ~SignTableFetcher() = default;
    // url: host word and path as ServiceAddress takes it ("s/bmFiles/…").
    virtual SignTableFetch fetch(const QString &url, const DownloadBounds &bounds) = 0;
};

// Fetches through a client (the window's): a DownFile into a generated file in tempFolder,
// read and removed. A client that is gone counts as the window closing.
class SignTableHttpFetcher : public SignTableFetcher {
public:
    SignTableHttpFetcher(ZEVxmlHttp *http, QString tempFolder);
    SignTableFetch fetch(const QString &url, const DownloadBounds &bounds) override;

private:
    QPointer<ZEVxmlHttp> m_http;
    QString m_tempFolder;
};

// ImportState once an attempt ended (besides SignXmlImported, SignXmlGroupMissing and
// SignXmlFailed of the import): not fetched within its minute, or not at all.
inline constexpr int SignTableNotFetched = -1;

class SignTableDownload : public QObject {
    Q_OBJECT
public:
    SignTableDownload(DataAccess &da, AppContext &ctx, SignTableGrid &grid, SignTableFetcher &fetcher,
                      const SignXmlCaps &caps, QObject *parent = nullptr);
    ~SignTableDownload() override;

    // The length of one of tmSec's seconds in milliseconds (1000; tests shorten it to have a
    // row wait out its minute at once). A fetch keeps its real minute.
    void setSecondMs(int ms);
    // The standings keeper that ranks afresh the heats a team's table sends back.
    void setStandingsChanger(StandingsChanger keeper) { m_changeStandings = std::move(keeper); }

    // Fetches and imports every marked row that is shown, in grid order (see above). Nothing
    // happens without marked rows or when ConfirmRegroup is answered No.
    void DownSignTables();
    // The window closes: a wait ends at once, and the run touches nothing more.
    void Unload();

    bool running() const { return m_running; }
    int ImportState() const { return m_ImportState; }
    const QString &TableKey() const { return m_TableKey; }
    bool DownloadPending() const { return m_DownloadPending; }
    int WaitSeconds() const { return m_WaitSeconds; }
    bool Unloading() const { return m_Unloading; }
    const QTimer &tmSec() const { return m_tmSec; }

    // The table file of a key on the site of a web code; the key is percent-encoded.
    static QString tableUrl(const QString &webCode, const QString &fileKey);
    // The service script that hands out the table of a team id.
    static QString scriptUrl(qint64 serviceId);

private:
    // One row's attempt: its ImportState at the end, or nullopt when the window closed. A
    // failed attempt leaves why in m_reason.
    std::optional<int> attempt(int row, const SignTableRow &values);
    // Imports a fetched table; nullopt (and the copy is due) when it does not read as a table.
    std::optional<int> import(int row, const SignTableRow &values, const QByteArray &bytes);
    // Starts the minute again (a new attempt or fallback).
    void restartMinute();
    // Waits while the minute runs; false when the window closed meanwhile.
    bool waitOutMinute();
    DownloadBounds minuteBounds() const;

    DataAccess &m_da;
    AppContext &m_ctx;
    SignTableGrid &m_grid;
    SignTableFetcher &m_fetcher;
    SignXmlCaps m_caps;
    StandingsChanger m_changeStandings;
    SignXmlRun m_run;
    int m_secondMs = 1000;
    std::shared_ptr<bool> m_alive;
    QEventLoop *m_wait = nullptr;

    int m_ImportState = 0;
    QString m_reason;
    QString m_TableKey;
    bool m_DownloadPending = false;
    int m_WaitSeconds = 0;
    QTimer m_tmSec;
    bool m_Unloading = false;
    bool m_running = false;
};
