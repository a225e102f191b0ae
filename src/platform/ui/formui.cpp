#include "platform/ui/formui.h"
#include "core/msgbox.h"
#include "platform/twips.h"
#include "platform/ui/gridview.h"
#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QUrl>

namespace {

// The video and help buttons' own pictures: a play triangle and a question mark.
QIcon buttonPicture(bool video)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(video ? QColor(200, 60, 40) : QColor(40, 110, 200));
    p.drawEllipse(1, 1, 22, 22);
    p.setBrush(Qt::white);
    p.setPen(Qt::white);
    if (video) {
        const QPointF play[] = {{9, 6}, {18, 12}, {9, 18}};
        p.drawPolygon(play, 3);
    } else {
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(16);
        p.setFont(f);
        p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("?"));
    }
    return QIcon(pm);
}

void useHandCursor(QWidget *w)
{
    if (w)
        w->setCursor(Qt::PointingHandCursor);
}

} // namespace

FileOpener desktopFileOpener()
{
    return [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

WindowServices::WindowServices(const AppContext &ctx, FileOpener opener) : m_ctx(ctx), m_opener(std::move(opener)) {}

void WindowServices::InitFormUI(QWidget *window, const QString &videoName, const QString &helpName, QAbstractButton *imgV,
                                QAbstractButton *imgH, bool keepPictures)
{
    m_curForm = window;
    if (window) {
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            useHandCursor(b);
        for (QLabel *l : window->findChildren<QLabel *>())
            if (!l->toolTip().isEmpty())
                useHandCursor(l);
    }
    m_files = findHelpFiles(m_ctx, videoName, helpName);
    // A window whose caption names an edition keeps its own picture.
    const bool ownPicture = keepPictures || (window && window->windowTitle().contains(QStringLiteral("版")));
    if (imgV) {
        useHandCursor(imgV);
        QObject::disconnect(m_links.take(imgV));
        imgV->setVisible(!m_files.video.isEmpty());
        if (!m_files.video.isEmpty()) {
            if (!ownPicture)
                imgV->setIcon(buttonPicture(true));
            imgV->setToolTip(QStringLiteral("观看视频讲解"));
            m_links[imgV] = QObject::connect(imgV, &QAbstractButton::clicked, imgV, [this, path = m_files.video] { PlayVideo(path); });
        }
    }
    if (imgH) {
        useHandCursor(imgH);
        QObject::disconnect(m_links.take(imgH));
        imgH->setVisible(!m_files.page.isEmpty());
        if (!m_files.page.isEmpty()) {
            imgH->setIcon(buttonPicture(false));
            m_links[imgH] = QObject::connect(imgH, &QAbstractButton::clicked, imgH, [this, page = m_files.page] {
                if (!m_opener(page))
                    MsgBoxEx(QStringLiteral("无法打开帮助文件：") + page, 64, QStringLiteral("提示"));
            });
        }
    }
}

void WindowServices::CloseHelpViews()
{
    // Videos and help pages run in their own programs; nothing of them stays with the window.
    m_curForm = nullptr;
}

bool WindowServices::PlayVideo(const QString &videoPath)
{
    const QString file = videoPath + QStringLiteral(".mp4");
    if (m_opener(file))
        return true;
    MsgBoxEx(msgLines({QStringLiteral("无法播放视频文件：") + file}), 0, QStringLiteral("提示"));
    return false;
}

void GridKeepRow(GridView &grid, int oldTopRow)
{
    const int top = grid.topRow();
    if (top == oldTopRow || grid.rowIsVisible(grid.row()) || grid.row() < grid.model().fixedRows())
        return;
    grid.setRedraw(false);
    int row = grid.row();
    if (row < top) {
        row = top;
        while (row < grid.model().rows() - 1 && grid.model().rowHidden(row))
            ++row;
    } else {
        // Up one row at a time until the row ends inside the grid.
        while (row > top && (grid.model().rowHidden(row) || grid.rowTop(row) + grid.rowHeightPx(row) >= grid.clientHeight()))
            --row;
    }
    grid.select(row, grid.col());
    grid.setRedraw(true);
}

frmABC::frmABC(std::function<QString(int)> messageTable, std::function<void()> cleanUp, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_messageTable(std::move(messageTable)), m_cleanUp(std::move(cleanUp))
{
    setEnabled(false);
    tmSec.setInterval(1000);
    tm1Sec.setInterval(1000);
    connect(&tmSec, &QTimer::timeout, this, &frmABC::tmSecTick);
    connect(&tm1Sec, &QTimer::timeout, this, &frmABC::tm1SecTick);
    measure();
}

void frmABC::measure(const QWidget *shownWindow)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        m_metrics.WorkW = pixelsToTwips(work.width());
        m_metrics.WorkH = pixelsToTwips(work.height()) - 120;
    }
    if (shownWindow && shownWindow->isVisible()) {
        const QRect outer = shownWindow->frameGeometry(), inner = shownWindow->geometry();
        if (outer.width() > inner.width() || outer.height() > inner.height()) {
            m_metrics.BorderW = pixelsToTwips(outer.width() - inner.width());
            m_metrics.BorderH = pixelsToTwips(outer.height() - inner.height());
        }
    }
}

void frmABC::startDeferredMessage(int entry, const QString &params)
{
    m_msgEntry = entry;
    m_msgParams = params;
    tmSec.start();
}

void frmABC::tmSecTick()
{
    tmSec.stop();
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    const QString text = fillDeferredMessage(m_messageTable ? m_messageTable(m_msgEntry) : QString(), m_msgParams);
    if (!text.isEmpty())
        MsgBoxEx(text, 64, QStringLiteral("提示"));
    m_msgParams.clear();
    m_msgEntry = 0;
}

void frmABC::startCleanUp(const QString &tag)
{
    m_cleanUpTag = tag;
    tm1Sec.start();
}

void frmABC::tm1SecTick()
{
    tm1Sec.stop();
    if (m_cleanUpTag == QStringLiteral("A(1)") && m_cleanUp)
        m_cleanUp();
}

void fixWindowSize(QWidget *window, int designWidthTwips, int designHeightTwips)
{
    window->ensurePolished();
    if (window->layout())
        window->layout()->activate();
    QSize size = window->sizeHint().expandedTo(window->minimumSizeHint());
    size = size.expandedTo(QSize(twipsToPixels(designWidthTwips), twipsToPixels(designHeightTwips)));
    // The caption is drawn by the window manager in its own font, beside the icon and the
    // buttons; the title font is near the application's, and 160 pixels hold the rest.
    const QFontMetrics caption(QApplication::font("QMdiSubWindowTitleBar"));
    size.setWidth(qMax(size.width(), caption.horizontalAdvance(window->windowTitle()) + 160));
    window->setFixedSize(size);
}

DisabledWhileBusy::DisabledWhileBusy(QWidget *window)
    : m_window(window), m_focus(window ? window->focusWidget() : nullptr), m_wasEnabled(window && window->isEnabled())
{
    if (m_window)
        m_window->setEnabled(false);
}

DisabledWhileBusy::~DisabledWhileBusy()
{
    if (!m_window)
        return;
    m_window->setEnabled(m_wasEnabled);
    if (m_wasEnabled && m_focus && m_focus->isVisible() && m_focus->isEnabled())
        m_focus->setFocus(Qt::OtherFocusReason);
}

namespace {

QRect usableArea(const QWidget *window, const QWidget *anchor = nullptr)
{
    QScreen *screen = anchor ? anchor->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The frame the window manager drew around a window: what lies between its frame and its
// client area; nothing while it has none.
QMargins drawnFrame(const QWidget *window)
{
    const QRect outer = window->frameGeometry(), inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The frame a window has or will get: its own once it is framed, else that of another framed
// window of the program (the window manager frames them alike), else a caption a little taller
// than a line of the title font with thin borders.
QMargins expectedFrame(const QWidget *window)
{
    if (window->testAttribute(Qt::WA_WState_Created)) {
        const QMargins own = drawnFrame(window);
        if (!own.isNull())
            return own;
    }
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = other->windowType();
        if (other == window || !other->isVisible() || (type != Qt::Window && type != Qt::Dialog)
            || other->windowFlags().testFlag(Qt::FramelessWindowHint))
            continue;
        const QMargins drawn = drawnFrame(other);
        if (!drawn.isNull())
            return drawn;
    }
    const int caption = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).height() + 12;
    return {4, caption, 4, 4};
}

// Makes a window no larger than the usable screen holds with its frame (never below its minimum
// size), and moves its frame inside the screen. A top-level window's position is its frame's.
void fitFrame(QWidget *window)
{
    const QRect area = usableArea(window);
    if (!area.isValid())
        return;
    const QMargins frame = expectedFrame(window);
    const QSize room = area.size().shrunkBy(frame);
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    QRect target(window->pos(), size.grownBy(frame));
    target.moveRight(qMin(target.right(), area.right()));
    target.moveBottom(qMin(target.bottom(), area.bottom()));
    target.moveLeft(qMax(target.left(), area.left()));
    target.moveTop(qMax(target.top(), area.top()));
    if (target.topLeft() != window->pos())
        window->move(target.topLeft());
}

// Fits its window's frame into the screen when the window is first shown, once the window
// manager framed it (or framed it anew), whenever the program makes it larger than the screen,
// and whenever its caption went above the screen's top, where no one can reach it.
class FrameKeeper : public QObject {
public:
    explicit FrameKeeper(QWidget *window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("FrameKeeper"));
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // A window shown again stands where the user left it.
            if (!m_shown) {
                m_shown = true;
                fitFrame(m_window);
                m_shownAt = m_window->pos();
                fitLater(true);
            }
            m_frame = drawnFrame(m_window);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (m_window->isVisible()) {
                const QMargins drawn = drawnFrame(m_window);
                const QRect area = usableArea(m_window), frame = m_window->frameGeometry();
                // Framed where it was shown: a window moved since then stays where it was put.
                const bool framedAnew = drawn != m_frame && m_window->pos() == m_shownAt;
                const bool tooLarge = frame.width() > area.width() || frame.height() > area.height();
                m_frame = drawn;
                if (framedAnew || tooLarge || frame.top() < area.top())
                    fitLater(!tooLarge && frame.top() >= area.top());
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Fits the frame once the events in hand are through; whereShown: only if the window still
    // stands where it was first shown (the user may have moved it meanwhile).
    void fitLater(bool whereShown = false)
    {
        m_whereShown = (m_pending ? m_whereShown : true) && whereShown;
        if (m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_pending = false;
                if (m_window->isVisible() && (!m_whereShown || m_window->pos() == m_shownAt))
                    fitFrame(m_window);
            },
            Qt::QueuedConnection);
    }

    QWidget *m_window;
    QMargins m_frame;
    QPoint m_shownAt;
    bool m_shown = false;
    bool m_pending = false;
    bool m_whereShown = false;
};

} // namespace

void keepFrameOnScreen(QWidget *window)
{
    if (!window->findChild<FrameKeeper *>(QStringLiteral("FrameKeeper"), Qt::FindDirectChildrenOnly))
        new FrameKeeper(window);
    fitFrame(window);
}

void standTallOnScreen(QWidget *window, int leastHeight)
{
    const QRect area = usableArea(window);
    const QMargins frame = expectedFrame(window);
    const int height = std::max({window->minimumHeight(), leastHeight, area.height() - frame.top() - frame.bottom()});
    window->resize(window->width(), height);
    const int frameWidth = window->width() + frame.left() + frame.right();
    window->move(area.left() + std::max(0, (area.width() - frameWidth) / 2), area.top());
    keepFrameOnScreen(window);
}

void centreOnOwner(QWidget *window, const QWidget *owner)
{
    const QWidget *anchor = owner ? owner->window() : nullptr;
    const QRect area = usableArea(window, anchor);
    // An owner hidden for the time of a work window keeps its place on the screen.
    const bool placed = anchor && (anchor->isVisible() || anchor->testAttribute(Qt::WA_WState_ExplicitShowHide));
    const QPoint centre = placed ? anchor->frameGeometry().center() : area.center();
    QRect target(QPoint(0, 0), window->size().grownBy(expectedFrame(window)));
    target.moveCenter(centre);
    window->move(target.topLeft());
    keepFrameOnScreen(window);
}
