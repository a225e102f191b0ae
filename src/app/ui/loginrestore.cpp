#include "app/ui/loginrestore.h"

#include "app/ui/frmlogin.h"
#include "core/appcontext.h"
#include "core/fileutil.h"
#include "core/msgbox.h"
#include "meetdb/backupparts.h"
#include "online/zevxmlhttp.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <cmath>

namespace {

const QString kRestoreListScript = QStringLiteral("s/User_Auth.asp");
constexpr int kRestoreListCode = 7;
constexpr int kRestoreListMs = 30000;
constexpr int kRestorePartMs = 300000;

// Ends a restore that was refused: the files it brought removed, the window idle, the reason shown.
void refuseRestore(frmLogin *login, const QStringList &files, const QString &why)
{
    for (const QString &file : files)
        if (!KillFile(file))
            qWarning("could not remove %s", qPrintable(file));
    login->LoginIdle();
    MsgBoxEx(why, MsgCritical, QStringLiteral("提示"));
}

// What the check found is the log's; the user learns what the file is not.
QString restoreRefusalText(RestoredDbCheck check, const QString &why)
{
    qWarning("the downloaded database is refused: %s", qPrintable(why));
    const QString what = check == RestoredDbCheck::OldEngine
                           ? QStringLiteral("下载的是旧版软件的运动会数据库，本软件不能打开！")
                           : QStringLiteral("下载的文件不是完整的运动会数据库！");
    return msgLines({what, QStringLiteral("当前运动会数据库未改变。")});
}

} // namespace

void RestoreFromCloud(frmLogin *login, AppContext &ctx)
{
    if (ctx.OnlineUser.isEmpty() || ctx.OnlinePwd.isEmpty()) {
        MsgBoxEx(QStringLiteral("请输入以前备份运动会基本设置时，登录软件的会员帐号和密码！"), MsgInformation,
                 QStringLiteral("提示"));
        login->txtUser->setFocus();
        return;
    }
    // Each wait lets the window go on; closing it releases its client, and then nothing of it
    // may be touched any more.
    const QPointer<frmLogin> window(login);
    ZEVxmlHttp *http = login->Http;
    login->LoginBusy(QStringLiteral("准备下载数据库，请稍候..."));
    const HttpOutcome list = http->Auth(kRestoreListScript, kRestoreListCode, {}, nullptr, nullptr, true, kRestoreListMs);
    if (list.kind == HttpOutcome::Released || !window)
        return;
    if (list.kind == HttpOutcome::Err)
        return;   // the window's AuthErr has shown it
    if (list.kind != HttpOutcome::End || list.code != kRestoreListCode) {
        // No list came (nothing sent, a service error the client showed, another answer): the
        // window must not stay busy for ever.
        login->LoginIdle();
        if (list.kind == HttpOutcome::NotSent)
            MsgBoxEx(msgLines({QStringLiteral("无法连接服务器，未下载任何文件。"), list.msg}), MsgCritical,
                     QStringLiteral("提示"));
        return;
    }

    login->LoginBusy(QStringLiteral("下载备份的数据..."));
    QString refusal;
    const QStringList names = backupPartNames(list.msg, &refusal);
    if (names.isEmpty()) {
        refuseRestore(login, {}, refusal);
        return;
    }
    if (!QDir().mkpath(ctx.TempPath)) {
        qWarning("cannot create %s", qPrintable(ctx.TempPath));
        refuseRestore(login, {}, QStringLiteral("不能创建软件文件夹中的临时文件夹，未下载任何文件。"));
        return;
    }
    // The share counts the empty item after the last part, so the bar never shows 100 % before
    // the parts are joined.
    const int items = int(names.size()) + 1;
    QStringList files;
    for (const QString &name : names) {
        // Under the prefix of downloads, so that the start-up tidy takes away what a program
        // ended in the middle of a restore left.
        const QString local = ctx.TempPath + QLatin1Char('/') + DownloadPrefix + name;
        const HttpOutcome part = http->DownFile(QStringLiteral("s/uFiles/") + ctx.OnlineUser + QStringLiteral("/DBFiles/") + name,
                                                local, kRestorePartMs, {BackupPartDownloadMax, kRestorePartMs});
        if (part.kind == HttpOutcome::Released || !window)
            return;
        if (part.kind != HttpOutcome::End) {
            login->DownFileErr(local);
            return;
        }
        files << local;
        if (part.bytes <= 0) {
            refuseRestore(login, files, msgLines({QStringLiteral("下载的备份文件是空的：") + name,
                                                  QStringLiteral("当前运动会数据库未改变。")}));
            return;
        }
        const double share = double(files.size()) / items;
        login->PB->setFormat(QString::number(share * 100, 'f', 2) + QLatin1Char('%') + part.speed);
        login->PB->setValue(int(std::lround(share * 100)));
        login->PB->repaint();
    }

    login->PB->setVisible(false);
    login->PB->setFormat(QString());
    const QString joined = ctx.TempPath + QLatin1Char('/') + JoinedBackupName;
    QString why;
    if (!JoinDBParts(files, joined, &why)) {
        qWarning("the downloaded parts were not joined: %s", qPrintable(why));
        refuseRestore(login, files, QStringLiteral("不能合并下载的备份文件，当前运动会数据库未改变。"));
        return;
    }
    const RestoredDbCheck check = checkRestoredDatabase(joined, &why);
    if (check != RestoredDbCheck::MeetDatabase) {
        refuseRestore(login, {joined}, restoreRefusalText(check, why));
        return;
    }
    // A meet's name owns its archive folder: a download never takes another meet's archives.
    QString next;
    if (!login->mayBecomeMaster(joined, &why, &next)) {
        QStringList lines{QStringLiteral("不能使用下载的运动会数据库：") + why + QStringLiteral("。"),
                          QStringLiteral("当前运动会数据库未改变。")};
        if (!next.isEmpty())
            lines << next;
        refuseRestore(login, {joined}, msgLines(lines));
        return;
    }
    const auto archiveMaster = [login, &next](QString *archive, QString *error) { return login->BackUpCurDB(error, archive, &next); };
    if (!installRestoredMaster(joined, ctx.MasterDbFile, archiveMaster, &why)) {
        QStringList lines{QStringLiteral("不能用下载的数据库替换当前运动会数据库！"), why + QStringLiteral("。")};
        if (!next.isEmpty())
            lines << next;
        refuseRestore(login, {joined}, msgLines(lines));
        return;
    }
    MsgBoxEx(QStringLiteral("数据库文件下载完毕！"), MsgInformation, QStringLiteral("提示"));
    login->Reload();
    login->LoginIdle();
}
