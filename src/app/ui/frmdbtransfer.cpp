/*
 * Offers two ways on from a fresh start: copy meet data from an older installation, or go straight
 * to the login. Both ways finish in closeEvent, which calls endProgram or showLogin from the hooks
 * depending on m_ending. The migration runs inside the button's click handler: a scan yields one
 * string, migrationFolders turns it into a folder list, and Migration copies from those folders.
 * Events are processed meanwhile, so the window's enabled state doubles as the mark that work is
 * under way.
 */
#include "app/ui/frmdbtransfer.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "meetdb/migration.h"
#include "platform/ui/ctlscanfile.h"
#include "platform/ui/formui.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The click handler swaps the word "搜索" in this text for "迁移" to get the copying status, so
// "正搜索本机上的…" becomes "正迁移本机上的…". A reworded text must keep that word, or the status will not
// change.
const QString TransferSearchText = QStringLiteral("正搜索本机上的运动会数据、秩序册、成绩册、会员帐号等文件，请稍候...");

} // namespace

frmDBTransfer::frmDBTransfer(AppContext &ctx, MigrationHooks hooks, WindowServices *services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_hooks(std::move(hooks))
{
    setWindowTitle(QStringLiteral("往届运动会数据、会员帐号 自动迁移 新版本软件下"));

    cmdDBTranfer = new QPushButton(QStringLiteral("自动迁移"), this);
    cmdExit = new QPushButton(QStringLiteral("退出"), this);
    // Reads m_hooks and not the parameter, which has already been moved from in the initializer
    // list.
    scan = new ctlScanFile(m_hooks.roots, this);
    scan->setVisible(false);
    scan->setMinimumHeight(12);
    lb0 = new QLabel(TransferSearchText, this);
    lb0->setStyleSheet(QStringLiteral("color: blue"));
    lb0->setVisible(false);
    // The status line and the search bar appear later in room the fixed window already has.
    for (QWidget *later : {static_cast<QWidget *>(lb0), static_cast<QWidget *>(scan)}) {
        QSizePolicy policy = later->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        later->setSizePolicy(policy);
    }

    const auto line = [this](const QString &text, const QString &style = QString()) {
        auto *label = new QLabel(text, this);
        if (!style.isEmpty())
            label->setStyleSheet(style);
        return label;
    };
    auto *first = new QVBoxLayout;
    first->addWidget(line(QStringLiteral("1、若您以前使用过“澄川田径运动会管理系统”"), QStringLiteral("font-weight: bold")));
    first->addWidget(line(QStringLiteral("请点击下面的“自动迁移”按钮，将往届运动会的数据、会员帐号迁移到新软件下")));
    auto *migrateRow = new QHBoxLayout;
    migrateRow->addStretch();
    migrateRow->addWidget(cmdDBTranfer);
    migrateRow->addStretch();
    first->addLayout(migrateRow);

    auto *secondText = new QVBoxLayout;
    secondText->addWidget(line(QStringLiteral("2、若您以前从未使用过“澄川田径运动会管理系统”，或本机上已无老版本软件，或不需要迁移："),
                               QStringLiteral("font-weight: bold")));
    secondText->addWidget(line(QStringLiteral("请点击右边的“退出”按钮，将直接进入软件，")));
    secondText->addWidget(line(QStringLiteral("选择一个类似的示例运动会，进入软件后，再其基础上修改准备新的运动会")));
    auto *second = new QHBoxLayout;
    second->addLayout(secondText, 1);
    // The text beside it tells the user to click the button on the right, so the two must keep
    // this order in the row.
    second->addWidget(cmdExit, 0, Qt::AlignVCenter);

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(first);
    outer->addSpacing(12);
    outer->addLayout(second);
    outer->addWidget(lb0);
    outer->addWidget(scan);

    connect(cmdDBTranfer, &QPushButton::clicked, this, [this] { cmdDBTranfer_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });

    if (services)
        services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    fixWindowSize(this);
    centreOnOwner(this);
}

void frmDBTransfer::cmdExit_Click()
{
    close();
}

void frmDBTransfer::cmdDBTranfer_Click()
{
    // Blocks a second click and tells closeEvent to refuse closing. It must come before the scan
    // and the copy, because the pump set below lets user events in while this function is still on
    // the stack.
    setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    lb0->setText(TransferSearchText);
    lb0->setVisible(true);
    scan->setVisible(true);
    // An empty folder list from this result skips the migration; the steps after it run either
    // way.
    const QString found = scan->ScanFileInPath(migrationScanMask(m_hooks.programFileName));
    scan->setVisible(false);
    const QStringList folders = migrationFolders(found);
    if (!folders.isEmpty()) {
        lb0->setText(QString(TransferSearchText).replace(QStringLiteral("搜索"), QStringLiteral("迁移")));
        Migration migration(m_ctx.AppPath, m_ctx.MasterDbFile);
        migration.setPump([] { QCoreApplication::processEvents(); });
        const MigrationResult result = migration.run(folders);
        for (const QString &skipped : result.skipped)
            qWarning("migration: %s is no meet database of this program, not taken", qPrintable(skipped));
        for (const QString &failed : result.failed)
            qWarning("migration: %s could not be copied", qPrintable(failed));
    }
    lb0->setVisible(false);
    QGuiApplication::restoreOverrideCursor();
    // Must come before close() below, since closeEvent ignores a close while the window is
    // disabled.
    setEnabled(true);
    MsgBoxEx(QStringLiteral("往届运动会数据、会员帐号 自动迁移 成功！") + MsgBr2 + QStringLiteral("软件将自动退出，请重新打开软件。"),
             MsgInformation, MsgTitleNote);
    // close() calls closeEvent before it returns, so the flag has to be set first; otherwise the
    // login would open.
    m_ending = true;
    close();
}

// Shared by the exit button, the title bar and the end of a migration. With m_ending set,
// showLogin is not called even if endProgram is empty, because the else belongs to the outer test.
void frmDBTransfer::closeEvent(QCloseEvent *event)
{
    if (!isEnabled()) {
        // The search and the copies run below this event; they finish first.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    if (m_ending) {
        if (m_hooks.endProgram)
            m_hooks.endProgram();
    } else if (m_hooks.showLogin) {
        m_hooks.showLogin();
    }
}
