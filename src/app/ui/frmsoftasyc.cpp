/*
 * Brings the program folder and a folder on the other kind of drive into step, and decides what
 * follows when the window closes. A pick in cmdD_Click sets m_target and enables the start button;
 * cmdAsyc_Click then packs folders, drives and callbacks into a job that RunDriveSync works off in
 * one blocking call. The job's pump lets window events in between, so closeEvent can run in the
 * middle of a copy. The disabled Frame is the sign of a running copy, m_stopCopy carries the wish
 * to stop it, and qdType chooses between the login window and the end of the program.
 */
#include "app/ui/frmsoftasyc.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "documents/docbridge.h"
#include "meetdb/meetdb.h"
#include "platform/drives.h"
#include "platform/ui/filepickers.h"
#include "platform/ui/formui.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

frmSoftAsyc::frmSoftAsyc(AppContext &ctx, const QString &type, SoftSyncHooks hooks, WindowServices *services,
                         QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      qdType(type), m_ctx(ctx), m_hooks(std::move(hooks))
{
    setWindowTitle(QStringLiteral("同步 软件及运动会数据"));
    // The slash is added only where it is missing: "/opt/meet" becomes "/opt/meet/", while
    // "/opt/meet/" stays as it is.
    m_programFolder = ctx.AppPath.endsWith(QLatin1Char('/')) ? ctx.AppPath : ctx.AppPath + QLatin1Char('/');

    Frame = new QFrame(this);
    lbl[0] = new QLabel(Frame);
    lbl[1] = new QLabel(Frame);
    lbS = new QLabel(Frame);
    lbD = new QLabel(Frame);
    lbD->setStyleSheet(QStringLiteral("color: blue"));
    lbT = new QLabel(Frame);
    lbT->setStyleSheet(QStringLiteral("font-weight: bold"));
    cmdD = new QPushButton(QStringLiteral("选择..."), Frame);
    cmdAsyc = new QPushButton(QStringLiteral("开始同步"), Frame);
    // Starting has to wait until cmdD_Click has found a target.
    cmdAsyc->setEnabled(false);
    cmdRunOnU = new QPushButton(QStringLiteral("直接在U盘上运行"), Frame);
    // Running straight from the removable drive is offered only to a window opened with "Move".
    cmdRunOnU->setVisible(qdType == QStringLiteral("Move"));
    picPB = new QProgressBar(Frame);
    picPB->setTextVisible(false);
    picPB->setVisible(false);
    // The bar appears in room the fixed window already has.
    QSizePolicy barPolicy = picPB->sizePolicy();
    barPolicy.setRetainSizeWhenHidden(true);
    picPB->setSizePolicy(barPolicy);

    auto *grid = new QGridLayout;
    grid->addWidget(lbl[0], 0, 0);
    grid->addWidget(lbS, 0, 1, 1, 2);
    grid->addWidget(lbl[1], 1, 0);
    grid->addWidget(lbD, 1, 1);
    grid->addWidget(cmdD, 1, 2);
    grid->setColumnStretch(1, 1);

    auto *advice = new QVBoxLayout;
    advice->addWidget(lbT);
    const QStringList helpLines = {
        QStringLiteral("1、软件及运动会数据可以同时保存在硬盘和移动盘（U盘）上，互为备份；"),
        QStringLiteral("2、在硬盘上运行软件，退出时建议同步到移动盘备份；"),
        QStringLiteral("3、在移动盘上运行软件速度慢、数据不安全，建议先同步到硬盘再运行软件。"),
    };
    for (const QString &line : helpLines)
        advice->addWidget(new QLabel(line, Frame));
    auto *red = new QLabel(QStringLiteral("同步：仅是 新时间文件 替换 旧时间文件"), Frame);
    red->setStyleSheet(QStringLiteral("color: red"));
    advice->addWidget(red);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdRunOnU);
    buttons->addStretch();
    buttons->addWidget(cmdAsyc);

    auto *frameLayout = new QVBoxLayout(Frame);
    frameLayout->addLayout(grid);
    frameLayout->addLayout(advice);
    frameLayout->addWidget(picPB);
    frameLayout->addLayout(buttons);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(Frame);

    const SyncWindowTexts texts = syncWindowTexts(ctx.OnFixedDrive, qdType);
    lbl[0]->setText(texts.lbl0);
    lbl[1]->setText(texts.lbl1);
    lbS->setText(m_programFolder);
    lbD->setText(texts.lbDPrompt);
    lbT->setText(texts.lbT);
    cmdD->setToolTip(texts.cmdDTip);

    connect(cmdD, &QPushButton::clicked, this, [this] { cmdD_Click(); });
    connect(cmdAsyc, &QPushButton::clicked, this, [this] { cmdAsyc_Click(); });
    connect(cmdRunOnU, &QPushButton::clicked, this, [this] { cmdRunOnU_Click(); });

    if (services)
        services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    // Comes after the texts are set, since they decide how much room the window needs.
    fixWindowSize(this);
    centreOnOwner(this);
}

// The drives are asked for anew at each pick and at each start, not kept, because one may be
// plugged in or pulled out while the window is open.
DriveLayout frmSoftAsyc::drives() const
{
    if (m_hooks.drives)
        return m_hooks.drives();
    const Drives machine;
    return DriveLayout{machine.ListUsbDrives(), machine.localRoots()};
}

// Works on the path alone and never opens the file. The running program itself counts wherever it
// lies; the converter and the libraries count only directly in the program folder or beside the
// running program. With the program in /opt/meet, /opt/meet/libx.so.6 is an own file and
// /opt/meet/sub/libx.so.6 is not.
bool frmSoftAsyc::isOwnFile(const QString &path) const
{
    const QFileInfo file(path);
    const QString absolute = file.absoluteFilePath();
    if (!m_hooks.runningProgram.isEmpty() && absolute == QFileInfo(m_hooks.runningProgram).absoluteFilePath())
        return true;
    const QString folder = QDir::cleanPath(file.absolutePath());
    // cleanPath drops the closing slash that m_programFolder carries; without that the comparison
    // with the file's folder would never match.
    const QString programDir = QDir::cleanPath(m_programFolder);
    const QString runningDir =
        m_hooks.runningProgram.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(m_hooks.runningProgram).absolutePath());
    if (folder != programDir && folder != runningDir)
        return false;
    const QString name = file.fileName();
    // The last test catches libraries with a version after the suffix, such as libx.so.6, which do
    // not end in ".so".
    return name == ConverterFileName || name.endsWith(QStringLiteral(".so")) || name.contains(QStringLiteral(".so."));
}

void frmSoftAsyc::cmdD_Click()
{
    // The picker's title names the opposite side: a program on a fixed disk asks for the removable
    // drive, and the other way round.
    const auto pick = m_hooks.pickFolder ? m_hooks.pickFolder : [this] {
        return PickFolder(QStringLiteral("选择 ") + syncLocationName(!m_ctx.OnFixedDrive), this);
    };
    const QString chosen = chooseSyncTarget(m_programFolder, m_ctx.SoftTitle, m_ctx.OnFixedDrive, drives(), pick);
    // No target also drops the one picked earlier, so that the start button can never run against
    // a folder the window no longer shows.
    if (chosen.isEmpty()) {
        m_target.clear();
        lbD->setText(syncNoTargetText(m_ctx.OnFixedDrive));
        cmdAsyc->setEnabled(false);
        return;
    }
    m_target = chosen;
    lbD->setText(chosen);
    // A long folder path widens the window rather than being cut.
    fixWindowSize(this);
    cmdAsyc->setEnabled(true);
}

void frmSoftAsyc::cmdAsyc_Click()
{
    if (m_target.isEmpty())
        return;
    // Whole files move only while no meet is open: an open meet's master is about to be rewritten.
    if (m_hooks.meetOpen ? m_hooks.meetOpen() : (m_ctx.TheMeetDb && m_ctx.TheMeetDb->isOpen())) {
        MsgBoxEx(QStringLiteral("运动会正在使用中，请退出运动会后再同步！"), MsgInformation, MsgTitleNote);
        return;
    }
    if (m_hooks.closeOffice)
        m_hooks.closeOffice();
    picPB->setValue(0);
    picPB->setVisible(true);
    // Must come before the copy starts: it keeps the buttons from starting a second run while the
    // pump handles events, and closeEvent reads it as "copy running".
    Frame->setEnabled(false);

    DriveSyncJob job;
    job.programFolder = m_programFolder;
    job.target = m_target;
    job.drives = drives();
    job.now = QDateTime::currentDateTime();
    job.ownFile = [this](const QString &path) { return isOwnFile(path); };
    // The count arrives with each report, so the range is set together with the value.
    job.progress = [this](int index, int count) {
        picPB->setRange(0, count);
        picPB->setValue(index);
    };
    // Without this the bar would not repaint and the close box would stay dead until the last
    // file.
    job.pump = [] { QCoreApplication::processEvents(); };
    // Cleared before each run, or a stop asked for during an earlier one would end this one too.
    m_stopCopy = false;
    job.stop = [this] { return m_stopCopy; };
    const DriveSyncResult result = RunDriveSync(job);
    if (!result.links.isEmpty()) {
        // Refused before anything was touched (the box named the links): the operator may
        // remove them and start again.
        picPB->setVisible(false);
        Frame->setEnabled(true);
        return;
    }
    // These troubles go to the log only; the run still ends with its normal report.
    for (const QString &trouble : result.trouble)
        qWarning("synchronisation: %s was not put in order", qPrintable(trouble));
    if (m_stopCopy) {
        // What was copied so far stays; the window closes as it was asked to.
        Frame->setEnabled(true);
        close();
        return;
    }

    const SyncReport report = syncReport(m_ctx.OnFixedDrive, qdType, result.refused);
    if (!report.askToRun)
        MsgBoxEx(report.text, MsgInformation, MsgTitleNote);
    else if (MsgBoxEx(report.text, MsgYesNo | MsgQuestion, MsgTitleNote) == MsgYes)
        runProgramOnDisk();
    // Enabled before close(), because closeEvent would otherwise take the copy as still running,
    // ask about it and keep the window open.
    Frame->setEnabled(true);
    close();
}

void frmSoftAsyc::runProgramOnDisk()
{
    QString folder = m_target;
    // The hooks get the folder without its closing slash, "/data/meet/" as "/data/meet"; a lone
    // "/" is left alone.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (m_hooks.openFolder && !m_hooks.openFolder(folder))
        qWarning("could not open %s", qPrintable(folder));
    // Only the very program that runs now is started there: a file that merely carries its name
    // on the disk may be anything.
    const QString program = m_target + QFileInfo(m_hooks.runningProgram).fileName();
    // The file name was joined straight to m_target, which therefore has to end in a slash. With
    // no running program known the joined path would be the bare folder, so that case is ruled out
    // before the bytes are compared.
    if (m_hooks.runningProgram.isEmpty() || !sameFileBytes(program, m_hooks.runningProgram)) {
        MsgBoxEx(QStringLiteral("硬盘上的软件与正在运行的软件不同，未自动运行，请在硬盘上相应文件夹下运行软件。"),
                 MsgInformation, MsgTitleNote);
        return;
    }
    if (m_hooks.startProgram && !m_hooks.startProgram(program, folder))
        MsgBoxEx(QStringLiteral("不能运行硬盘上的软件：") + program, MsgInformation, MsgTitleNote);
}

// Asks the same question twice under different titles; anything but OK in either box leaves the
// window open and unchanged.
void frmSoftAsyc::cmdRunOnU_Click()
{
    const QString prompt = QStringLiteral("U盘运行速度慢，且运动会数据不安全可靠") + MsgBr2
                           + QStringLiteral("建议：同步到硬盘后再运行软件") + MsgBr2
                           + QStringLiteral("确定：软件直接在U盘上运行吗？");
    if (MsgBoxEx(prompt, MsgOkCancel | MsgQuestion, MsgTitleNote) != MsgOK)
        return;
    if (MsgBoxEx(prompt, MsgOkCancel | MsgQuestion, QStringLiteral("再次确认")) != MsgOK)
        return;
    // Has to be set before close(): closeEvent then goes on to the login window instead of ending
    // the program.
    qdType = QStringLiteral("Login");
    close();
}

void frmSoftAsyc::closeEvent(QCloseEvent *event)
{
    // The question appears only while the frame is disabled, with No as the default button, so a
    // stray Enter lets the copy go on.
    if (!Frame->isEnabled()
        && MsgBoxEx(QStringLiteral("系统正在同步软件、数据文件！") + MsgBr2 + QStringLiteral("是否强行退出？"),
                    MsgYesNo | MsgQuestion | MsgDefaultButton2, MsgTitleNote)
               != MsgYes) {
        event->ignore();
        return;
    }
    // Reached with a disabled frame only after a Yes. The event is still refused, because the
    // window must outlive the copy that uses it.
    if (!Frame->isEnabled()) {
        // The copy is still on the stack below this event: it stops at its next file and then
        // closes the window itself.
        m_stopCopy = true;
        event->ignore();
        return;
    }
    Frame->setEnabled(true);
    QCoreApplication::processEvents();
    event->accept();
    QWidget::closeEvent(event);
    // Read only now, since cmdRunOnU_Click may have changed it. Every type but "Login" ends the
    // program, and an empty hook means that nothing follows.
    if (qdType == QStringLiteral("Login")) {
        if (m_hooks.showLogin)
            m_hooks.showLogin();
    } else if (m_hooks.endProgram) {
        m_hooks.endProgram();
    }
}
