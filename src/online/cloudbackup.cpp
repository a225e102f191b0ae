/*
 * Runs a backup as one chain of calls: cmdUp asks the service for leave, PrepareBackupParts turns
 * the closed meet into part files, and sendParts uploads them in order and then has the meet
 * marked. The requests wait in nested event loops, so the window can destroy this object in the
 * middle; after a request the code therefore looks at the outcome and at a local copy of m_alive
 * before it touches a member.
 */
#include "online/cloudbackup.h"

#include "core/appcontext.h"
#include "core/fileutil.h"
#include "core/msgbox.h"
#include "meetdb/backupparts.h"
#include "online/zevxmlhttp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace {

const QString kBackupStartScript = QStringLiteral("s/User_Auth.asp");
const QString kBackupPartScript = QStringLiteral("s/DB_UpFile.asp");
constexpr int kBackupStartCode = 2;
constexpr int kBackupPartCode = 1;
constexpr int kBackupStartMs = 30000;
constexpr int kBackupPartMs = 180000;

void callIf(const std::function<void(bool)> &fn, bool value)
{
    if (fn)
        fn(value);
}

} // namespace

CloudBackup::CloudBackup(AppContext &ctx, CloudBackupSteps steps, CloudBackupView view)
    : m_ctx(ctx), m_steps(std::move(steps)), m_view(std::move(view)), m_alive(std::make_shared<bool>(true))
{
}

CloudBackup::~CloudBackup()
{
    *m_alive = false;
}

// Ends the sending state and gives the window back before a box opens. The code is appended to
// title, so "错误U:" with code 35 reads "错误U:35".
void CloudBackup::failed(int code, const QString &msg, const QString &title)
{
    m_sending = false;
    if (m_view.hideProgress)
        m_view.hideProgress();
    callIf(m_view.enableFrame, true);
    callIf(m_view.busyPointer, false);
    // Code 0: the client gave up after its attempts, and there is nothing to tell.
    if (code != 0)
        MsgBoxEx(msg, MsgCritical, title + QString::number(code));
}

void CloudBackup::cmdUp(ZEVxmlHttp &http)
{
    // Own copy of the flag: when the request returns, this object may be gone and m_alive with it,
    // while the copy still reads false.
    const std::shared_ptr<bool> alive = m_alive;
    if (m_view.showProgress)
        m_view.showProgress(0, QStringLiteral("准备备份数据..."));
    const HttpOutcome leave = http.Auth(kBackupStartScript, kBackupStartCode, {}, nullptr, nullptr, true, kBackupStartMs);
    if (leave.kind == HttpOutcome::Released || !*alive)
        return;
    switch (leave.kind) {
    case HttpOutcome::Err:
        failed(leave.code, leave.msg, QStringLiteral("错误A:"));
        return;
    case HttpOutcome::NotSent:
        // The request never left: say so, rather than leave the panel waiting.
        failed(0, QString(), QString());
        MsgBoxEx(msgLines({QStringLiteral("无法连接服务器，运动会数据没有备份。"), leave.msg}), MsgCritical,
                 QStringLiteral("提示"));
        return;
    case HttpOutcome::ServerError:
        // The client showed the service's text; the window waits for another click.
        callIf(m_view.enableFrame, true);
        return;
    default:
        break;
    }
    callIf(m_view.enableFrame, true);
    // Only the service's leave goes on; 101 (no member account) and other answers end quietly.
    if (leave.code != kBackupStartCode)
        return;
    // Stopped needs nothing more here, as stopProgram has already shown its message and asked for
    // the end. On Refused the session is open again and just the panel is left to hide.
    const Prepared prepared = PrepareBackupParts();
    if (prepared == Prepared::Refused && m_view.hideProgress)
        m_view.hideProgress();
    if (prepared != Prepared::Ready)
        return;
    sendParts(http);
}

void CloudBackup::sendParts(ZEVxmlHttp &http)
{
    const std::shared_ptr<bool> alive = m_alive;
    const int count = int(m_parts.size());
    if (m_view.showProgress)
        m_view.showProgress(0, QStringLiteral("正备份数据..."));
    // Locked for the length of the upload; failed and the successful end both unlock it.
    callIf(m_view.enableFrame, false);
    callIf(m_view.busyPointer, true);
    m_sending = true;
    for (int index = 0; index < count; ++index) {
        const HttpOutcome sent = http.UpFile(kBackupPartScript, kBackupPartCode, backupPartNumber(index, count),
                                             m_parts[index], {}, kBackupPartMs);
        if (sent.kind == HttpOutcome::Released || !*alive)
            return;
        if (sent.kind != HttpOutcome::End) {
            // The parts not sent stay in Temp; the next backup writes them anew.
            failed(sent.code, sent.msg, QStringLiteral("错误U:"));
            return;
        }
        // A part is removed as soon as it was accepted; one that cannot be removed is logged and
        // does not stop the upload.
        if (!KillFile(m_parts[index]))
            qWarning("could not remove the part sent, %s", qPrintable(m_parts[index]));
        if (index + 1 < count) {
            // Shown between parts, not after the last: with 3 parts the first gives 33 and
            // "33.33%", the second 67 and "66.67%".
            const double share = double(index + 1) / count;
            if (m_view.showProgress)
                m_view.showProgress(int(std::lround(share * 100)), QString::number(share * 100, 'f', 2) + QLatin1Char('%'));
        }
    }
    m_sending = false;
    if (m_view.hideProgress)
        m_view.hideProgress();
    MsgBoxEx(QStringLiteral("您已成功在澄川服务器上备份运动会数据库成功！") + MsgBr2
                 + QStringLiteral("下一届运动会下载运动会数据库，即可开始使用。"),
             MsgInformation, QStringLiteral("提示"));
    callIf(m_view.enableFrame, true);
    // Writes into the meet, so it relies on the session that PrepareBackupParts opened again. A
    // missing callback counts as a failed mark; the parts are already up by then.
    if (!m_steps.markBackedUp || !m_steps.markBackedUp())
        MsgBoxEx(QStringLiteral("运动会数据库已备份，但“已备份”标记未能写入运动会数据，退出时仍会提示备份。"),
                 MsgExclamation, QStringLiteral("提示"));
    callIf(m_view.busyPointer, false);
}

// When endProgram returns, so does this, which is why the callers return Stopped right after it.
void CloudBackup::stopProgram(const QString &why)
{
    // Whatever was open is saved back first; then the program ends, saying why.
    if (m_steps.endSession && !m_steps.endSession())
        qWarning("the meet session could not be saved back before the program ends");
    MsgBoxEx(msgLines({QStringLiteral("准备备份数据时出错，软件将退出。"), QStringLiteral("ErrInfo：") + why}), MsgCritical,
             QStringLiteral("错误"));
    if (m_steps.endProgram)
        m_steps.endProgram();
}

// The order matters: the session is saved back and closed before the master is archived and
// copied, and it is open again before Ready or Refused is returned. A missing endSession counts as
// nothing to save, whereas a missing archiveMaster, prepareNewMeet or reopenSession counts as a
// failure and stops the program.
CloudBackup::Prepared CloudBackup::PrepareBackupParts()
{
    m_parts.clear();
    // A master the session could not write back would send an old meet; the working copy it
    // keeps is taken up again by the next start.
    if (m_steps.endSession && !m_steps.endSession()) {
        stopProgram(QStringLiteral("the meet could not be saved back over the master"));
        return Prepared::Stopped;
    }
    QCoreApplication::processEvents();

    if (!m_steps.archiveMaster || m_steps.archiveMaster().isEmpty()) {
        stopProgram(QStringLiteral("the master could not be archived"));
        return Prepared::Stopped;
    }
    QString why;
    if (!QDir().mkpath(m_ctx.TempPath)) {
        stopProgram(QStringLiteral("cannot create %1").arg(m_ctx.TempPath));
        return Prepared::Stopped;
    }
    const QString copy = backupCopyPath(m_ctx.TempPath);
    if (!m_steps.prepareNewMeet || !m_steps.prepareNewMeet(copy, &why)) {
        if (!KillFile(copy))
            qWarning("could not remove %s", qPrintable(copy));
        stopProgram(why.isEmpty() ? QStringLiteral("the meet could not be prepared") : why);
        return Prepared::Stopped;
    }
    // Measured before the split, so a copy over the limit is never cut: tooLarge skips
    // SplitBackupParts and m_parts stays empty.
    const qint64 bytes = QFileInfo(copy).size();
    const bool tooLarge = backupPartCount(bytes) > BackupPartLimit;
    if (tooLarge || !SplitBackupParts(copy, m_ctx.TempPath, &m_parts, &why)) {
        if (!KillFile(copy))
            qWarning("could not remove %s", qPrintable(copy));
        if (!tooLarge) {
            stopProgram(why);
            return Prepared::Stopped;
        }
        // The numbering ends at 99: a larger copy cannot be sent, and nothing is.
        if (!m_steps.reopenSession || !m_steps.reopenSession(&why)) {
            stopProgram(why);
            return Prepared::Stopped;
        }
        MsgBoxEx(msgLines({QStringLiteral("运动会数据库太大（%1 字节），超过网络备份的上限 %2 字节，不能备份！")
                               .arg(bytes)
                               .arg(BackupPartBytes * BackupPartLimit),
                           QStringLiteral("没有发送任何数据。")}),
                 MsgExclamation, QStringLiteral("提示"));
        return Prepared::Refused;
    }
    // The parts now hold the data, so the whole copy is removed before the session opens again.
    if (!KillFile(copy))
        qWarning("could not remove %s", qPrintable(copy));
    if (!m_steps.reopenSession || !m_steps.reopenSession(&why)) {
        stopProgram(why);
        return Prepared::Stopped;
    }
    return Prepared::Ready;
}
