/*
 * Downloads the entry tables of the marked grid rows one by one, imports each into the meet and
 * shows the outcome in its row. DownSignTables() collects and confirms the rows and calls
 * attempt() for each; attempt() picks the addresses, has the fetcher load them and passes the
 * bytes to import(). The current key, the last reason and the seconds used are members shared by
 * these steps, so one run at a time is allowed. The object may be unloaded or destroyed during a
 * fetch or a wait, so a shared alive flag is tested before members are used again.
 */
#include "services/signtabledownload.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "entries/signbookimport.h"
#include "meetdb/meetchecks.h"
#include "services/signupmanage.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

namespace {

// The seconds an attempt (or one of its fallbacks) may take.
constexpr int kSignTableMinute = 60;
// The wait of one attempt of a download, as long as the minute allows.
constexpr int kSignTableAttemptMs = 300000;

QString signTableGroup(const QString &key)
{
    // The group is the part before the first ＿; a key without that sign is taken whole.
    return key.section(QStringLiteral("＿"), 0, 0);
}

// The most teams the end box names one by one, and the most characters of one reason.
constexpr int kSignTableRefusalsShown = 30;
constexpr int kSignTableReasonChars = 200;

// A row's reason as the grid and the box show it: one line, of a readable length.
QString signTableReason(const QString &reason)
{
    // An attempt that ended without a recorded reason still gets a text, so a failed row is never
    // left unexplained.
    QString line = reason.isEmpty() ? QStringLiteral("一分钟内未能下载导入报名表") : reason;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.size() > kSignTableReasonChars ? line.left(kSignTableReasonChars) + QStringLiteral("……") : line;
}

// The box's list of the teams whose tables were not imported, one per line.
QString signTableRefusals(const QStringList &refused)
{
    QString text = QStringLiteral("以下 %1 个单位的报名表未导入（队伍未作改动）：").arg(refused.size());
    for (qsizetype i = 0; i < refused.size() && i < kSignTableRefusalsShown; ++i)
        text += QStringLiteral("\r\n") + refused[i];
    // With 32 refused teams the box names 30 and this line speaks of the remaining 2.
    if (refused.size() > kSignTableRefusalsShown)
        text += QStringLiteral("\r\n……其余 %1 个单位见表中“导入错误”的提示").arg(refused.size() - kSignTableRefusalsShown);
    return text;
}

} // namespace

// ---- Fetching through the client ------------------------------------------------------------

SignTableHttpFetcher::SignTableHttpFetcher(ZEVxmlHttp *http, QString tempFolder)
    : m_http(http), m_tempFolder(std::move(tempFolder))
{
}

SignTableFetch SignTableHttpFetcher::fetch(const QString &url, const DownloadBounds &bounds)
{
    SignTableFetch result;
    // Without a client the result is Released, which attempt() takes as the end of the run, not as
    // one failed table.
    if (!m_http) {
        result.kind = SignTableFetch::Released;
        return result;
    }
    if (!QDir().mkpath(m_tempFolder)) {
        result.why = QStringLiteral("临时文件夹不能创建：") + m_tempFolder;
        return result;
    }
    // A name of our own: the service's text never becomes a path.
    const QString local = m_tempFolder + QStringLiteral("/SignTable_")
                        + QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".xml");
    // A total of 60000 ms shortens the wait to that; a total of 0 or less sets no limit of its own
    // and leaves the full 300000 ms.
    const int wait = bounds.totalMs > 0 ? std::min(kSignTableAttemptMs, bounds.totalMs) : kSignTableAttemptMs;
    const HttpOutcome outcome = m_http->DownFile(url, local, wait, bounds);
    if (outcome.kind == HttpOutcome::Released) {
        result.kind = SignTableFetch::Released;
        return result;
    }
    QFile file(local);
    if (outcome.kind == HttpOutcome::End && file.open(QIODevice::ReadOnly)) {
        // The size is tested before reading, so a table over the limit is not loaded into memory.
        // A limit of 0 or less lets every size through.
        if (file.size() <= bounds.maxBytes || bounds.maxBytes <= 0) {
            result.bytes = file.readAll();
            result.kind = SignTableFetch::Got;
        } else {
            result.why = QStringLiteral("报名表超过 %1 字节").arg(bounds.maxBytes);
        }
        // Closed before the removal below, because some systems refuse to delete an open file.
        file.close();
    } else if (outcome.code == 404) {
        result.kind = SignTableFetch::NotFound;
    } else {
        result.why = outcome.msg.isEmpty() ? QStringLiteral("报名表下载不成功") : outcome.msg;
    }
    // Runs for failed downloads too, which may have left part of a file behind. A file that cannot
    // be removed is logged and does not change the result.
    if (QFileInfo::exists(local) && !QFile::remove(local))
        qWarning("could not remove the downloaded table %s", qPrintable(local));
    return result;
}

// ---- The run --------------------------------------------------------------------------------

SignTableDownload::SignTableDownload(DataAccess &da, AppContext &ctx, SignTableGrid &grid, SignTableFetcher &fetcher,
                                     const SignXmlCaps &caps, QObject *parent)
    : QObject(parent), m_da(da), m_ctx(ctx), m_grid(grid), m_fetcher(fetcher), m_caps(caps),
      m_alive(std::make_shared<bool>(true))
{
    m_tmSec.setInterval(m_secondMs);
    connect(&m_tmSec, &QTimer::timeout, this, [this] {
        // Counts ticks, not real seconds; the sixtieth ends the wait of waitOutMinute() if one is
        // running.
        ++m_WaitSeconds;
        if (m_wait && m_WaitSeconds >= kSignTableMinute)
            m_wait->quit();
    });
}

SignTableDownload::~SignTableDownload()
{
    *m_alive = false;
    // The wait loop lives on the stack of waitOutMinute(), which must still return after this
    // object is gone. It holds its own copy of the flag, reads false there and leaves the members
    // alone.
    if (m_wait)
        m_wait->quit();
}

void SignTableDownload::setSecondMs(int ms)
{
    // At least 1 ms, since a QTimer of 0 fires on every pass of the event loop. The count of sixty
    // stays: with 10 ms a waited minute lasts about 0.6 seconds.
    m_secondMs = std::max(1, ms);
    m_tmSec.setInterval(m_secondMs);
}

QString SignTableDownload::tableUrl(const QString &webCode, const QString &fileKey)
{
    // Both parts are percent-encoded, so a sign in a key cannot change the path: "A/B" is sent as
    // "A%2FB".
    return QStringLiteral("s/bmFiles/") + QString::fromLatin1(QUrl::toPercentEncoding(webCode)) + QStringLiteral("/Tables/")
         + QString::fromLatin1(QUrl::toPercentEncoding(fileKey)) + QStringLiteral(".xml");
}

QString SignTableDownload::scriptUrl(qint64 serviceId)
{
    return QStringLiteral("s/LoadXml.asp?tID=") + QString::number(serviceId);
}

void SignTableDownload::Unload()
{
    // Set before the loop is told to quit, so waitOutMinute() finds it and returns false. A fetch
    // under way is not cut short here; attempt() sees the flag when the fetch returns.
    m_Unloading = true;
    m_tmSec.stop();
    if (m_wait)
        m_wait->quit();
}

void SignTableDownload::restartMinute()
{
    m_WaitSeconds = 0;
    // start() on a running QTimer begins its interval anew, so the first second of the new minute
    // is a full one.
    m_tmSec.start();
}

// After 45 counted seconds 15000 ms remain. The lower bound of one second also keeps the total
// from reaching 0, which the fetcher would take as no limit.
DownloadBounds SignTableDownload::minuteBounds() const
{
    // The fetch keeps the minute in real time, whatever the length of tmSec's tick.
    return DownloadBounds{m_caps.fileBytes, std::max(1, kSignTableMinute - m_WaitSeconds) * 1000};
}

// Needs m_tmSec running, as restartMinute() leaves it; otherwise nothing but Unload() or the
// destructor would end the loop. True means that the run may go on.
bool SignTableDownload::waitOutMinute()
{
    const std::shared_ptr<bool> alive = m_alive;
    if (m_WaitSeconds < kSignTableMinute && !m_Unloading) {
        QEventLoop loop;
        // Points to a local loop, so it must go back to null before this function returns; it is
        // left alone only when the object itself is gone.
        m_wait = &loop;
        loop.exec();
        if (!*alive)
            return false;
        m_wait = nullptr;
    }
    return !m_Unloading;
}

std::optional<int> SignTableDownload::import(int row, const SignTableRow &values, const QByteArray &bytes)
{
    // What does not read as an entry table takes the copy; the import reads it again itself.
    if (!readSignXml(bytes, m_caps, &m_reason))
        return std::nullopt;
    const SignXmlRow xmlRow{values.key, values.fullName, values.tableTime};
    // No transaction is open here: the table is a batch of its own, and its missing-group box
    // holds no lock.
    const SignXmlOutcome outcome = LoadSignXml(m_da, m_ctx, bytes, xmlRow, m_caps, &m_run, m_changeStandings);
    // The grid hears of an import only when the table was really taken. Every other state still
    // goes back to attempt() as final, so a table that can be read but is refused does not cause
    // another download.
    if (outcome.state == SignXmlImported)
        m_grid.tableImported(row, outcome.gID, xmlRow.team());
    m_reason = outcome.reason;
    return outcome.state;
}

// Expects m_TableKey to hold the row's file key. A missing table leads once to the service's
// script, and a failed or unreadable one leads once to the table address again, so there are at
// most three fetches. nullopt means the run must end; a value is the row's outcome.
std::optional<int> SignTableDownload::attempt(int row, const SignTableRow &values)
{
    const std::shared_ptr<bool> alive = m_alive;
    bool scriptTried = false;
    bool copyTried = false;
    QString url = tableUrl(m_ctx.GameCode, m_TableKey);
    m_reason.clear();
    restartMinute();
    for (;;) {
        const SignTableFetch fetched = m_fetcher.fetch(url, minuteBounds());
        // The alive flag has to be tested first: m_Unloading is a member and may no longer exist.
        if (!*alive || m_Unloading || fetched.kind == SignTableFetch::Released)
            return std::nullopt;
        m_DownloadPending = false;
        if (fetched.kind == SignTableFetch::NotFound) {
            m_reason = QStringLiteral("报名网站上没有该单位的报名表");
            // With no service number there is no script to ask, so the row waits out the rest of
            // its minute and then counts as not fetched.
            if (values.serviceId <= 0) {
                if (!waitOutMinute())
                    return std::nullopt;
                return SignTableNotFetched;
            }
            if (scriptTried)
                return SignTableNotFetched;
            scriptTried = true;
            // From here on the row's own key replaces the file key, so a later copy is looked for
            // under that name.
            m_TableKey = values.key;
            url = scriptUrl(values.serviceId);
            restartMinute();
            continue;
        }
        if (fetched.kind == SignTableFetch::Got) {
            if (const auto state = import(row, values, fetched.bytes))
                return state;
        } else {
            m_reason = QStringLiteral("报名表未能下载：") + fetched.why;
        }
        if (copyTried)
            return SignTableNotFetched;
        copyTried = true;
        // Built from m_TableKey as it is now: the file key at first, the row's key once the script
        // was tried.
        url = tableUrl(m_ctx.GameCode, m_TableKey);
        restartMinute();
        m_DownloadPending = true;
    }
}

void SignTableDownload::DownSignTables()
{
    // The event loops of a run let the user start it again; a second call is dropped.
    if (m_running)
        return;
    const std::shared_ptr<bool> alive = m_alive;
    QList<int> marked;
    QStringList groups;
    // The marked rows are fixed before the run starts, so marks changed while it is going do not
    // alter it. Row 0 is not looked at.
    for (int r = 1; r < m_grid.tableRows(); ++r) {
        const SignTableRow values = m_grid.tableRow(r);
        if (!values.marked)
            continue;
        marked.append(r);
        groups.append(signTableGroup(values.key));
    }
    if (marked.isEmpty() || !ConfirmRegroup(m_da, SignBookImport::groupList(groups))) {
        if (!m_Unloading)
            m_grid.setTablesWorking(false);
        return;
    }
    m_running = true;
    // What every team would lose is read once for the run (the meet may have changed since the last).
    m_run.losses = SignBookLossesPass();
    m_grid.setTablesWorking(true);
    const int total = int(marked.size());
    QStringList refused;
    int failuresInRow = 0;
    int successes = 0;
    bool stopped = false;
    for (const int r : marked) {
        // Read again for each row, because the grid may have changed while earlier tables were
        // loading. A row hidden by now is skipped but still counts in total.
        const SignTableRow values = m_grid.tableRow(r);
        if (values.hidden)
            continue;
        m_grid.showTableRow(r);
        // Holds the row's number while the import runs; the outcome replaces it below.
        m_ImportState = r;
        m_grid.setTableState(r, SignState::Importing);
        m_grid.setTableReason(r, QString());
        m_TableKey = values.fileKey;
        const std::optional<int> state = attempt(r, values);
        if (!*alive)
            return;
        // No box and no change to the grid here: the run was broken off because the client or the
        // window is going away.
        if (!state || m_Unloading) {
            m_running = false;
            return;
        }
        m_tmSec.stop();
        m_DownloadPending = false;
        m_ImportState = *state;
        if (m_ImportState == SignXmlImported) {
            failuresInRow = 0;
            ++successes;
            m_grid.setTableState(r, SignState::JustImported);
        } else if (m_ImportState == SignXmlDeclined) {
            // The operator kept the team's results: no failure of the download, and the table
            // stays new for the next time.
            m_grid.setTableState(r, SignState::NewTable);
            m_grid.setTableReason(r, m_reason);
            refused << values.key + QStringLiteral("：") + m_reason;
        } else {
            ++failuresInRow;
            m_grid.setTableState(r, SignState::ImportFailed);
            const QString reason = signTableReason(m_reason);
            m_grid.setTableReason(r, reason);
            refused << values.key + QStringLiteral("：") + reason;
        }
        // Counts imported tables, not rows handled: 3 of 8 show as 38, and a failure does not move
        // it.
        m_grid.setTableProgress(qRound(100.0 * successes / total));
        m_grid.CountStates();
        // Asks at 3, 6, 9 failures in a row. The first test is needed because 0 also divides by 3
        // and would bring the question after a success.
        if (failuresInRow > 1 && failuresInRow % 3 == 0) {
            m_grid.setTablesHourglass(false);
            const int answer = MsgBoxEx(QStringLiteral("连续 ") + QString::number(failuresInRow)
                                            + QStringLiteral(" 个报名表下载导入不成功！") + MsgBr2
                                            + QStringLiteral("是否继续下载导入报名表？"),
                                        MsgYesNo | MsgQuestion | MsgDefaultButton2, MsgTitleNote);
            // The box runs an event loop too, so the object may be gone or unloading once it is
            // answered.
            if (!*alive)
                return;
            if (m_Unloading) {
                m_running = false;
                return;
            }
            if (answer != MsgYes) {
                m_ImportState = SignTableNotFetched;
                stopped = true;
                break;
            }
            m_grid.setTablesHourglass(true);
        }
    }
    // A run that reached the last row refreshes the grid and reports, with the refused teams if
    // there are any. A stopped run has at least three of them, so its list is never empty.
    if (!stopped) {
        m_grid.RefreshRN();
        m_grid.setTableProgress(-1);
        if (refused.isEmpty())
            MsgBoxEx(QStringLiteral("导入完毕！"), MsgInformation, MsgTitleNote);
        else
            MsgBoxEx(QStringLiteral("导入完毕！") + MsgBr2 + signTableRefusals(refused), MsgExclamation, MsgTitleNote);
    } else {
        // Stopped by the operator: the teams refused so far still say why.
        MsgBoxEx(signTableRefusals(refused), MsgExclamation, MsgTitleNote);
    }
    // The closing box may also outlast the object. Only after this test may m_running be cleared,
    // which lets the next run start.
    if (!*alive)
        return;
    m_running = false;
    if (!m_Unloading)
        m_grid.setTablesWorking(false);
}
