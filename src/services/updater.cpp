/*
 * Runs an update as a chain of steps moved on by two single-shot timers. A start sets the kind of
 * check and the first timer; the check asks the service, and a list in the reply is held against
 * the local file times and the signed manifest before anything is queued. Each queue step
 * downloads one file to the staging folder, installs or refuses it and sets the second timer for
 * the next. m_lvCode holds the kind of check in its size; its sign turns negative when the queue
 * is finished or nothing was needed, and that lets unload store the time mark and report.
 */
#include "services/updater.h"

#include "core/appcontext.h"
#include "core/fileutil.h"
#include "core/msgbox.h"
#include "core/sealed.h"
#include "core/texthelpers.h"
#include "online/zevxmlhttp.h"
#include "platform/settingsstore.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString programCategories = QStringLiteral("'0','14'");
const QString fileCategories = QStringLiteral("'0','14','34','wx'");
// Where downloads wait for their checks, under the program folder.
const QString kUpdateStagingFolder = QStringLiteral("Temp/LvStage");

// Lines of the service's notice, "|" between them.
QString noticeLines(const QString &notice)
{
    QString text = notice;
    return text.replace(QLatin1Char('|'), QStringLiteral("\r\n"));
}

} // namespace

Updater::Updater(UpdaterOptions options, UpdaterHooks hooks, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_hooks(std::move(hooks))
{
    // An empty key in the options means the built-in one; the manifest is verified with whichever
    // stands here.
    if (m_options.publicKey.isEmpty())
        m_options.publicKey = builtInUpdateKey();
    m_tmLV.setSingleShot(true);
    m_tmLV.setInterval(1000);
    m_tmLvDF.setSingleShot(true);
    connect(&m_tmLV, &QTimer::timeout, this, &Updater::sendCheck);
    connect(&m_tmLvDF, &QTimer::timeout, this, &Updater::DownNextFile);
    // Starting value, in force until a list names a cap of its own.
    if (m_options.ctx)
        m_options.ctx->DownSpeedCap = 128;
}

Updater::~Updater() = default;

// Speeds and pauses come from differences of this value, so the clock must not change while a
// queue runs.
qint64 Updater::tick() const
{
    return m_options.tickMs ? m_options.tickMs() : TickMs();
}

// Without the hook the window counts as hidden, which silences the progress and the boxes that
// depend on it.
bool Updater::visible() const
{
    return m_hooks.windowVisible && m_hooks.windowVisible();
}

QString Updater::appPath() const
{
    return m_options.ctx ? m_options.ctx->AppPath : QString();
}

QString Updater::stagingFolder() const
{
    // Inside the program folder, so that an installing rename stays on one filesystem.
    return appPath() + QLatin1Char('/') + kUpdateStagingFolder;
}

// Both values are set before the signal, so a receiver that reads them gets the new ones.
void Updater::setProgress(int bar, const QString &caption)
{
    m_bar = bar;
    m_caption = caption;
    emit progressChanged();
}

// Only schedules the check. Another call within the second restarts the timer and replaces the
// code, so the last call wins.
void Updater::SoftLv(int code)
{
    m_lvCode = code;
    setProgress(0, (code == 1 ? QStringLiteral("升级") : QStringLiteral("文件")) + QStringLiteral("更新..."));
    m_tmLV.start(1000);
}

void Updater::sendCheck()
{
    m_tmLV.stop();
    // Drops the minus sign left by a finished run, so the same kind can run again.
    m_lvCode = std::abs(m_lvCode);
    if (m_lvCode == 0 || !m_options.ctx)
        return;
    QString body;
    if (m_lvCode == 1) {
        // A program check carries no file mark over from an earlier run.
        m_fileTimeMark = UpdateFirstTime;
        // A forced check sends a fixed time in place of the program file's own date.
        const QString programTime =
            m_forceSoft ? UpdateForcedProgramTime
                        : updateTimeText(GetFileDate(appPath() + QLatin1Char('/') + m_options.programFileName));
        body = programCategories + QStringLiteral("↓") + m_options.ctx->SoftVer + QStringLiteral("↓") + programTime;
    } else {
        QString base = UpdateFirstTime;
        // Kind 2 asks from the stored mark on; kind 3 keeps the first time as its base and so
        // ignores what earlier runs stored. A mark that is empty or cannot be decoded also leaves
        // the first time.
        if (m_lvCode == 2 && m_options.settings) {
            const std::optional<QString> stored =
                HexX80DecodeA(m_options.settings->altSetting(UpdateTimeSetting));
            if (stored && !stored->isEmpty())
                base = *stored;
        }
        m_fileTimeMark = base;
        body = fileCategories + QStringLiteral("↓") + base;
    }
    // Made on the first check and used again by later ones; the manifest and the files are fetched
    // through it too.
    if (!m_client)
        m_client = m_options.createClient ? m_options.createClient(this) : new ZEVxmlHttp(*m_options.ctx, this);
    if (!m_client)
        return;
    QString user;
    QString password;
    const HttpOutcome outcome =
        m_client->Auth(UpdateCheckUrl, m_lvCode == 1 ? 1 : 2, body, &user, &password, true, 30000);
    switch (outcome.kind) {
    case HttpOutcome::End:
        // Codes 1 and 2 mean a list only when text comes with them; afterReply handles the rest.
        if ((outcome.code == 1 || outcome.code == 2) && !outcome.msg.isEmpty())
            listReply(outcome.code, outcome.msg);
        else
            afterReply(outcome.code, outcome.msg);
        return;
    case HttpOutcome::Err:
        ShowLvErr(outcome.msg, QStringLiteral("A:") + QString::number(outcome.code));
        return;
    case HttpOutcome::NotSent:
        ShowLvErr(outcome.msg, QStringLiteral("A:") + QString::number(outcome.code));
        return;
    case HttpOutcome::ServerError:
    // These two outcomes end the check without a message.
    case HttpOutcome::Released:
        return;
    }
}

// Works in two passes: the first drops files that are refused or already current, the second keeps
// only those the manifest confirms. The queue is filled after both, so one bad entry is left out
// without stopping the others.
void Updater::listReply(int code, const QString &text)
{
    AppContext &ctx = *m_options.ctx;
    // Tells unload that there is an outcome to report; the paths that download nothing take it
    // back.
    m_lvRunning = true;
    const UpdateList list = parseUpdateList(text);
    m_lvFolders = list.folders;
    if (list.speedCapGiven)
        ctx.DownSpeedCap = list.speedCap;
    // Only a list of five fields brings a notice. It is shown before the manifest is fetched.
    if (list.fieldCount == 5) {
        m_lvNotice = list.notice;
        MsgBoxEx(noticeLines(m_lvNotice), MsgInformation, QStringLiteral("发现新版软件，软件将自动升级！"));
        if (m_hooks.showWindow)
            m_hooks.showWindow();
    }

    // The signed manifest alone says where a file goes: the list's own folders field is not
    // signed. Without a manifest that verifies nothing is compared, skipped or downloaded.
    UpdateManifest manifest;
    if (!list.entries.isEmpty() && !loadManifest(&manifest)) {
        // The forced download counts for one list, so it is cleared on this way out too.
        m_forceSoft = false;
        m_queue.clear();
        m_lvRunning = false;
        afterReply(code, text);
        return;
    }
    QList<QueueEntry> wanted;
    for (const UpdateListEntry &entry : list.entries) {
        const UpdateTarget target = LvLocalPath(entry.folder, entry.name, manifest.folders, m_options.programFileName);
        if (!target.error.isEmpty()) {
            refuse(entry.name, target.error);
            continue;
        }
        // A missing file is compared with an invalid time, without asking for its date.
        const QDateTime local = QFileInfo::exists(appPath() + QLatin1Char('/') + target.compared)
                                  ? GetFileDate(appPath() + QLatin1Char('/') + target.compared)
                                  : QDateTime();
        // On a forced check the program file counts as outdated whatever its date.
        const bool current =
            updateFileCurrent(local, entry.serverTime) && !(m_forceSoft && target.program);
        if (current) {
            // Keeps the newest time among the skipped files: after one of 10:00, one of 09:00
            // leaves the mark at 10:00. unload weighs it against the mark of the installed files.
            if (m_skipTimeMark.isEmpty() || updateTime(m_skipTimeMark) < entry.serverTime)
                m_skipTimeMark = entry.serverTimeText;
            continue;
        }
        wanted.append(QueueEntry{entry, target, {}});
    }
    m_forceSoft = false;

    // Nothing is downloaded before the signed manifest names it.
    m_queue.clear();
    for (QueueEntry &entry : wanted) {
        const UpdateManifestFile *expected = manifest.find(entry.listed.folder, entry.listed.name);
        if (!expected) {
            refuse(entry.listed.name, QStringLiteral("不在更新清单中"));
            continue;
        }
        // The listed time later becomes the stored mark, so it must equal the signed one.
        if (expected->time != entry.listed.serverTime) {
            refuse(entry.listed.name, QStringLiteral("文件时间与更新清单不符"));
            continue;
        }
        // The signed entry travels with the file: its size bounds the download, and the install
        // gets it for its checks.
        entry.expected = *expected;
        if (entry.target.program)
            ctx.SoftUpdated = true;
        m_queue.append(entry);
    }
    if (!m_queue.isEmpty()) {
        setProgress(m_bar, QStringLiteral("正升级更新..."));
        m_queueStartTick = tick();
        m_bytesDone = 0;
        // DownNextFile raises the position before it uses it, so 0 makes the first file number 1.
        m_queuePos = 0;
        DownNextFile();
        return;
    }
    m_lvRunning = false;
    afterReply(code, text);
}

// Takes the replies that start no download. Code 1 leads to a file check, so one start can run
// both kinds in turn.
void Updater::afterReply(int code, const QString &text)
{
    // A program check with nothing to download goes on with the files.
    if (code == 1) {
        SoftLv(2);
        return;
    }
    // What the client reports for the update script's HTTP 500 as well.
    if (code == 2 && text.isEmpty()) {
        if (m_hooks.showLoginIfCurrent)
            m_hooks.showLoginIfCurrent();
        return;
    }
    setProgress(100, QStringLiteral("无需升级更新！"));
    if (visible())
        MsgBoxEx(QStringLiteral("无需升级更新！"), MsgInformation, QStringLiteral("提示"));
    m_lvRunning = false;
    // The minus sign marks the run as ended; with a positive code and a client, unload would
    // refuse to close.
    m_lvCode = -std::abs(m_lvCode);
}

// Fills manifest only when it returns true. A failure is shown and noted in m_refused, except for
// a released request, which returns quietly.
bool Updater::loadManifest(UpdateManifest *manifest)
{
    QString why;
    const QString staging = stagingFolder();
    // Made level by level, so that a link in the program folder is neither followed nor used.
    if (!makeFolderWithin(appPath(), kUpdateStagingFolder)) {
        why = QStringLiteral("不能建立暂存文件夹");
    } else {
        const QString file = staging + QStringLiteral("/Lv_Manifest.txt");
        const HttpOutcome outcome =
            m_client->DownFile(UpdateManifestUrl, file, 30000, DownloadBounds{UpdateManifestMaxBytes, 60000});
        if (outcome.kind == HttpOutcome::Released)
            return false;
        QFile in(file);
        if (outcome.kind != HttpOutcome::End || outcome.bytes <= 0 || !in.open(QIODevice::ReadOnly)) {
            why = QStringLiteral("未能下载更新清单");
        } else {
            // One byte more than allowed is read, so a file that is too large arrives as 1048577
            // bytes and fails the reader's size check instead of being cut to a fitting length.
            const QByteArray text = in.read(UpdateManifestMaxBytes + 1);
            in.close();
            QFile::remove(file);
            const std::optional<UpdateManifest> read = readSignedManifest(text, m_options.publicKey, &why);
            if (read) {
                const QString last = m_options.settings ? m_options.settings->altSetting(UpdateManifestSetting) : QString();
                const QDateTime lastTaken = updateTime(last);
                // A validly signed but older list is refused, so a past state cannot be served
                // again. The same issue time passes, which lets one manifest serve repeated
                // checks; with no stored time there is nothing to compare.
                if (lastTaken.isValid() && read->issued < lastTaken) {
                    why = QStringLiteral("更新清单早于上次采用的清单");
                } else {
                    // A failed save is only logged, and the manifest is still used.
                    if (m_options.settings
                        && !m_options.settings->SaveAltSetting(UpdateManifestSetting, updateTimeText(read->issued)))
                        qWarning("the time of the update manifest was not stored");
                    *manifest = *read;
                    return true;
                }
            }
        }
    }
    MsgBoxEx(msgLines({QStringLiteral("更新清单未通过校验，没有安装任何文件："), why}), MsgCritical,
             QStringLiteral("升级更新"));
    m_refused << QStringLiteral("更新清单：") + why;
    return false;
}

// Notes and shows one refused file, even with the window hidden. It does not stop the run; the
// caller decides how to go on.
void Updater::refuse(const QString &name, const QString &why)
{
    m_refused << name + QStringLiteral("：") + why;
    MsgBoxEx(msgLines({QStringLiteral("下列文件未通过校验，没有安装（原文件保留）："), name, why}), MsgExclamation,
             QStringLiteral("升级更新"));
}

void Updater::ShowLvErr(const QString &text, const QString &kind)
{
    // A box and the offer to retry need a visible window and a run that has not ended; otherwise
    // the error goes into the caption.
    if (m_lvCode > 0 && visible()) {
        MsgBoxEx(text, MsgCritical, QStringLiteral("错误") + kind);
        if (MsgBoxEx(QStringLiteral("是否重新升级更新？"), MsgYesNo | MsgQuestion, QStringLiteral("提示")) == MsgYes) {
            setProgress(0, QStringLiteral("升级更新..."));
            // The retry goes through the timer with the same code, so it begins with a new check
            // and a new list.
            SoftLv(m_lvCode);
        }
        return;
    }
    // The caption is one line, so line breaks are taken out.
    QString line = text;
    line.replace(QStringLiteral("\r"), QString()).replace(QStringLiteral("\n"), QString());
    setProgress(m_bar, line + QLatin1Char(' ') + kind);
}

void Updater::onDownFileing(qint64 received, qint64 total)
{
    // A total of 0 or less means the size is unknown, and dividing by it would give no usable
    // share.
    if (!visible() || m_queue.isEmpty() || total <= 0)
        return;
    const double size = double(m_queue.size());
    // m_queuePos already counts the running file, hence the minus one. Half of the third of four
    // files gives 2/4 + 1/4 * 0.5 = 0.625, shown as 63.
    const double fraction = (m_queuePos - 1) / size + (1.0 / size) * double(received) / double(total);
    // The average since the queue began, not the speed of this file alone.
    const double speed = updateSpeed(m_bytesDone + received, tick() - m_queueStartTick);
    setProgress(int(std::lround(fraction * 100)), updateProgressCaption(m_options.ctx->SoftUpdated, fraction, speed));
}

// Handles one file per call: download, install or refusal, progress, then the timer for the next.
// The first call comes from listReply, later ones from m_tmLvDF.
void Updater::DownNextFile()
{
    m_tmLvDF.stop();
    if (m_queuePos >= m_queue.size() || !m_client)
        return;
    ++m_queuePos;
    // A copy, so it stays valid even if the queue changes during the download.
    const QueueEntry entry = m_queue[m_queuePos - 1];
    const QString staged = stagingFolder() + QStringLiteral("/") + QString::number(m_queuePos) + QStringLiteral(".lv");
    // Names repeat from run to run (1.lv, 2.lv), so a leftover of an earlier run goes first.
    QFile::remove(staged);
    QString url = entry.listed.name;
    // A listed "sub|name" becomes "sub/name" in the address.
    url.replace(QLatin1Char('|'), QLatin1Char('/')).replace(QLatin1Char('\\'), QLatin1Char('/'));
    url = UpdateFilesUrl + entry.listed.folder + QLatin1Char('/') + url;
    // Connected for this download alone, so fetching the manifest never moves the bar.
    const QMetaObject::Connection progress = connect(m_client, &ZEVxmlHttp::DownFileing, this, &Updater::onDownFileing);
    // The signed size is the limit, so a longer answer is not stored in full.
    const HttpOutcome outcome = m_client->DownFile(url, staged, 300000, DownloadBounds{entry.expected.downloadBytes, 0});
    disconnect(progress);
    if (outcome.kind == HttpOutcome::Released)
        return;
    // A failed transfer ends the whole queue, while a file refused after its download lets the
    // next one follow.
    if (outcome.kind != HttpOutcome::End) {
        QFile::remove(staged);
        refuse(entry.listed.name, QStringLiteral("下载失败或大于更新清单所列"));
        // The queue stops here: nothing is downloading any more.
        m_lvRunning = false;
        ShowLvErr(entry.listed.name, QStringLiteral("D"));
        return;
    }
    if (outcome.speed.isEmpty() && outcome.bytes == 0) {
        refuse(entry.listed.name, QStringLiteral("下载不完整"));
    } else {
        const bool zip = entry.listed.name.endsWith(QStringLiteral(".ZIP"));
        // An empty text means installed; any other is the reason for the refusal.
        const QString why = installStagedUpdate(appPath(), staged, zip, entry.target.relative, entry.expected,
                                                entry.target.program);
        if (why.isEmpty())
            fileDone(entry, outcome.bytes);
        else
            refuse(entry.listed.name, why);
    }
    QFile::remove(staged);

    // Refused files count as well, since their bytes used the line and must enter the speed and
    // the pause.
    m_bytesDone += outcome.bytes;
    const double size = double(m_queue.size());
    const double speed = updateSpeed(m_bytesDone, tick() - m_queueStartTick);
    const bool program = m_options.ctx->SoftUpdated;
    setProgress(int(std::lround(m_queuePos / size * 100)), updateProgressCaption(program, m_queuePos / size, speed));
    if (m_queuePos < m_queue.size()) {
        // The pause follows from the bytes so far, the cap and the time elapsed, so it holds the
        // average of the whole queue down. Going through the timer also lets this call return
        // first.
        m_tmLvDF.start(updatePauseMs(m_bytesDone, m_options.ctx->DownSpeedCap, tick() - m_queueStartTick));
        return;
    }
    setProgress(100, (program ? QStringLiteral("升级软件") : QStringLiteral("更新文件")) + QStringLiteral("完成（")
                         + QLocale::c().toString(speed, 'f', 2) + QStringLiteral("KB/S）"));
    // Must come before the window closes or unload runs, as unload turns back on a positive code.
    m_lvCode = -std::abs(m_lvCode);
    if (m_hooks.closeWindow)
        m_hooks.closeWindow();
    else
        unload();
}

// For the program file only the request for the later swap is kept, with the signed size and
// digest; other files raise the time mark.
void Updater::fileDone(const QueueEntry &entry, qint64)
{
    if (entry.target.program) {
        UpdateSwapRequest request;
        request.appPath = appPath();
        request.programName = m_options.programFileName;
        request.size = entry.expected.installedBytes;
        request.sha256 = entry.expected.sha256;
        m_stagedProgram = request;
        return;
    }
    const QDateTime mark = updateTime(m_fileTimeMark);
    // The mark only rises, so the order of the files in the list does not matter.
    if (!mark.isValid() || mark < entry.listed.serverTime)
        m_fileTimeMark = updateTimeText(entry.listed.serverTime);
}

// False means that a run is still under way and the window should stay; true means it may go.
bool Updater::unload()
{
    if (m_lvCode > 0 && m_client) {
        if (m_hooks.mainLoaded && m_hooks.mainLoaded() && m_hooks.showMainWindow)
            m_hooks.showMainWindow();
        return false;
    }
    // Only the file checks, 2 and 3, store a mark; a program check leaves the stored one as it is.
    if ((m_lvCode == -2 || m_lvCode == -3) && m_options.settings) {
        if (m_fileTimeMark.isEmpty()) {
            const std::optional<QString> stored = HexX80DecodeA(m_options.settings->altSetting(UpdateTimeSetting));
            m_fileTimeMark = stored && !stored->isEmpty() ? *stored : UpdateFirstTime;
        }
        if (!m_skipTimeMark.isEmpty() || !m_fileTimeMark.isEmpty()) {
            // Skipped files count too: with skipped 10:00 and installed 09:00 the later, 10:00, is
            // stored.
            const QString later = laterTimeMark(m_skipTimeMark, m_fileTimeMark);
            if (!m_options.settings->SaveAltSetting(UpdateTimeSetting, HexX80Encode(later)))
                qWarning("the time of the newest update was not stored");
        }
    }
    AppContext *ctx = m_options.ctx;
    if (ctx && m_lvRunning) {
        if (ctx->SoftUpdated) {
            setProgress(m_bar, QStringLiteral("软件更新成功"));
            MsgBoxEx(noticeLines(m_lvNotice) + QStringLiteral("\r\n\r\n软件将关闭，再自动重新打开\r\n\r\n暂不动鼠标键盘，请稍候……"),
                     MsgInformation, m_caption);
            // Cleared before the hook, so a second unload from inside it does not report again.
            // This way returns without showing the main window.
            m_lvRunning = false;
            if (m_hooks.programStaged)
                m_hooks.programStaged();
            return true;
        }
        setProgress(m_bar, QStringLiteral("软件文件更新完成"));
        if (visible())
            MsgBoxEx(m_caption, MsgInformation, QStringLiteral("提示"));
    }
    if (visible() && m_hooks.mainLoaded && m_hooks.mainLoaded() && m_hooks.showMainWindow)
        m_hooks.showMainWindow();
    if (ctx)
        m_lvRunning = false;
    return true;
}

// Does nothing without Ctrl. With it, the right button forces the program download, and any other
// starts the file check that ignores the stored mark.
void Updater::supportClick(bool ctrl, bool rightButton)
{
    if (!ctrl)
        return;
    if (rightButton) {
        m_forceSoft = true;
        SoftLv(1);
    } else {
        SoftLv(3);
    }
}
