/*
 * Builds the About window and keeps the idle minutes in step between the spin box, its label, the
 * running program and the settings. The constructor loads the stored value while m_loading is set,
 * so that showing it does not save it again; later changes go through udMChange. The three buttons
 * leave through handOver, whose flag tells closeEvent not to bring back the main window.
 */
#include "app/ui/frmabout.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "app/exitflow.h"
#include "app/schedulelock.h"
#include "platform/ui/formui.h"
#include "core/msgbox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

// An empty hook hides the button explicitly, and Qt keeps such a child hidden when its window is
// shown.
QPushButton *hookButton(const QString &caption, const std::function<void()> &hook, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    // A window that is not part of the program yet has no button.
    button->setVisible(static_cast<bool>(hook));
    return button;
}

} // namespace

frmAbout::frmAbout(const AppContext &ctx, DataAccess &da, ScheduleLock *lock, AboutHooks hooks,
                   WindowServices *services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_da(da), m_lock(lock), m_hooks(std::move(hooks)), m_services(services)
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__关于"));

    for (QLabel *&label : m_lbMS) {
        // Each text is one line; the window takes the width of the longest.
        label = new QLabel(this);
    }
    m_lbMS[0]->setText(QStringLiteral("版本：") + QStringLiteral("(") + ctx.SoftVer + QStringLiteral(")"));
    m_lbMS[5]->setText(QStringLiteral("分钟无操作，软件自动关闭"));
    m_lbMS[7]->setText(QStringLiteral("提供企业微信在线、电话技术支持，确保您顺利完成编排、竞赛信息处理！"));
    m_lbMS[7]->setStyleSheet(QStringLiteral("color: red"));
    m_lbMS[8]->setText(QStringLiteral("自动生成的《秩序册》包括除封面以外的所用内容，可以直接打印、印刷！"));

    m_udM = new QSpinBox(this);
    m_udM->setRange(MinPCStopMin, MaxPCStopMin);
    // A value is taken once typed in full (Enter or leaving the box), never digit by digit:
    // "31" on its way would store 3.
    m_udM->setKeyboardTracking(false);
    m_lbM = new QLabel(this);
    m_lbM->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));

    m_cmdLv = hookButton(QStringLiteral("软件、文件 更新"), m_hooks.openUpdater, this);
    m_cmdXlsCreat = hookButton(QStringLiteral("导出Excel报名表"), m_hooks.openBlankEntryForm, this);
    m_cmdXlsLoad = hookButton(QStringLiteral("导入Excel报名表"), m_hooks.openEntryFormImport, this);

    auto *minutes = new QHBoxLayout;
    minutes->addWidget(m_udM);
    minutes->addWidget(m_lbM);
    minutes->addWidget(m_lbMS[5]);
    minutes->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdLv);
    buttons->addWidget(m_cmdXlsCreat);
    buttons->addWidget(m_cmdXlsLoad);
    auto *grid = new QGridLayout(this);
    int row = 0;
    // Labels 0, 4, 7, 8 and 6 take rows 0 to 4 in that order, then the minutes row 5 and the
    // buttons row 6. Label 5 already stands in the minutes line; 1 to 3 get no place in the layout
    // and are hidden.
    for (int i : {0, 4, 7, 8, 6})
        grid->addWidget(m_lbMS[i], row++, 0);
    grid->addLayout(minutes, row++, 0);
    grid->addLayout(buttons, row++, 0);
    for (int i : {1, 2, 3})
        m_lbMS[i]->hide();

    connect(m_udM, &QSpinBox::valueChanged, this, &frmAbout::udMChange);
    connect(m_cmdLv, &QPushButton::clicked, this, [this] { handOver(m_hooks.openUpdater); });
    connect(m_cmdXlsCreat, &QPushButton::clicked, this, [this] { handOver(m_hooks.openBlankEntryForm); });
    connect(m_cmdXlsLoad, &QPushButton::clicked, this, [this] {
        // The import rewrites the entries: the schedule lock keeps it closed.
        if (m_lock && !m_lock->checkOpenWindow(QStringLiteral("frmSignProExcelLoad")))
            return;
        handOver(m_hooks.openEntryFormImport);
    });

    if (m_services)
        m_services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    const int stored = idleMinutesSetting(m_da);
    // The box holds the number within its range: with 3 to 30, a stored 45 shows as 30. The label
    // is filled here and not left to the signal, because setRange has already moved the box to the
    // minimum, so a stored 3 changes nothing and emits nothing.
    m_udM->setValue(stored);
    m_lbM->setText(QString::number(m_udM->value()));
    m_loading = false;
    fixWindowSize(this);
}

frmAbout::~frmAbout() = default;

void frmAbout::udMChange(int minutes)
{
    m_lbM->setText(QString::number(minutes));
    if (m_loading)
        return;
    // The running program gets the new minutes before they are saved, so a failed save brings a
    // message but does not take them back.
    if (m_hooks.setIdleMinutes)
        m_hooks.setIdleMinutes(minutes);
    if (!storeIdleMinutes(m_da, minutes))
        MsgBoxEx(msgLines({QStringLiteral("自动关闭的分钟数未能保存！"), m_da.lastError().text()}), MsgCritical,
                 QStringLiteral("提示"));
}

void frmAbout::handOver(const std::function<void()> &open)
{
    // Must be set before close(), which runs closeEvent before it returns. The hook is called only
    // after that, so the next window opens once this one has closed.
    m_handover = true;
    close();
    if (open)
        open();
}

void frmAbout::closeEvent(QCloseEvent *event)
{
    if (m_services)
        m_services->CloseHelpViews();
    if (!m_handover && m_hooks.showMainWindow)
        m_hooks.showMainWindow();
    event->accept();
}
