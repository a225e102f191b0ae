/*
 * Shows an updater's progress and turns the window's events into calls on it. The constructor
 * fills the hooks for visibility, showing and closing and hands them to the Updater; from then on
 * progressChanged leads to showProgress(), which copies the bar and the caption. In the other
 * direction closeEvent() asks the updater whether the window may close, and eventFilter() passes
 * on presses on the bar.
 */
#include "services/ui/frmlv.h"

#include "core/appcontext.h"
#include "platform/ui/formui.h"
#include "services/ui/serviceswindows.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QVBoxLayout>

frmLV::frmLV(UpdaterOptions options, UpdaterHooks hooks, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    const QString title = options.ctx ? options.ctx->SoftTitle : QStringLiteral("澄川田径运动会管理系统");
    setWindowTitle(title + QStringLiteral("__升级更新"));
    // These three replace whatever the caller put there, and must be set before std::move hands
    // the hooks to the Updater.
    hooks.windowVisible = [this] { return isVisible(); };
    hooks.showWindow = [this] {
        show();
        raise();
        activateWindow();
    };
    hooks.closeWindow = [this] { close(); };
    m_updater = new Updater(std::move(options), std::move(hooks), this);

    m_caption = new QLabel(this);
    m_caption->setAlignment(Qt::AlignCenter);
    m_pb = new QProgressBar(this);
    m_pb->setRange(0, 100);
    m_pb->setFormat(QStringLiteral("%p%"));
    m_pb->setMinimumWidth(420);
    // QProgressBar has no click signal, so eventFilter() catches its mouse presses.
    m_pb->installEventFilter(this);
    m_note = new QLabel(QStringLiteral("若不能正常升级更新，请联系技术支持协助解决"), this);
    m_note->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addWidget(m_pb);
    layout->addWidget(m_note);
    connect(m_updater, &Updater::progressChanged, this, &frmLV::showProgress);
    // Fills bar and caption once at the start; both widgets must exist by now, as the slot writes
    // to them.
    showProgress();
    fixWindowSize(this);
    centreOnOwner(this);
}

frmLV::~frmLV() = default;

void frmLV::showProgress()
{
    m_pb->setValue(m_updater->bar());
    m_caption->setText(m_updater->caption());
}

void frmLV::closeEvent(QCloseEvent *event)
{
    if (!m_updater->unload()) {
        // A check or its downloads go on: the window only hides.
        event->ignore();
        hide();
        return;
    }
    event->accept();
}

bool frmLV::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pb && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        m_updater->supportClick(mouse->modifiers() & Qt::ControlModifier, mouse->button() == Qt::RightButton);
    }
    return QWidget::eventFilter(watched, event);
}

frmLV *newFrmLV(const ServicesWindowContext &context, const QString &programFileName, UpdaterHooks hooks)
{
    UpdaterOptions options;
    options.ctx = context.ctx;
    options.settings = context.settings;
    options.programFileName = programFileName;
    // The context is captured by copy, so a client can still be made after the caller's reference
    // is gone.
    options.createClient = [context](QObject *owner) { return makeServicesHttpClient(context, owner); };
    auto *window = new frmLV(std::move(options), std::move(hooks));
    if (context.services)
        context.services->InitFormUI(window, QString(), QString(), nullptr, nullptr);
    return window;
}
