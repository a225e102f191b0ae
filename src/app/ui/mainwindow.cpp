/*
 * Shows the main menu as pictures whose sub-menus open under the pointer, with the schedule lock,
 * the clock and the sound switch around them. The constructor builds the controls; Form_Load must
 * follow to read the settings, fill the picture store and start the timers, and ShowMainForm sees
 * to that order. Pointer moves travel from PictureButton signals to cmdImgMouseMove, ImgSMouseMove
 * and imgMouseMove, while clicks leave as buttonChosen or menuItemChosen. These handlers share
 * m_curButton and m_curItem, where -1 means none, and closeSubMenu brings both back to that state.
 */
#include "app/ui/mainwindow.h"
#include "online/zevxmlhttp.h"

#include "core/dataaccess.h"
#include "platform/ui/formui.h"
#include "core/msgbox.h"

#include <QLabel>
#include <QCloseEvent>
#include <QDir>
#include <QFontMetrics>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

const QString PicturesFolder = QStringLiteral(":/mainwin");
const QString LockTip = QStringLiteral("双击锁定前期编排");
const QString UnlockTip = QStringLiteral("双击取消前期编排锁定");

// A name missing from the resources gives a null picture, which PictureButton simply does not
// draw.
QPixmap ownPicture(const QString &name)
{
    return QPixmap(PicturesFolder + QLatin1Char('/') + name);
}

// Expects a geometry that is already scaled; the parent owns the label.
QLabel *makeLabel(QWidget *parent, const QRect &geometry, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace

// ---------------------------------------------------------------------------------------------

PictureButton::PictureButton(QWidget *parent) : QAbstractButton(parent)
{
    // Without tracking, Qt reports moves only while a mouse button is held, and nothing would
    // react to hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void PictureButton::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void PictureButton::paintEvent(QPaintEvent *)
{
    // A button without a picture draws nothing but still gets the mouse; the sub-menu items rely
    // on this until they are highlighted.
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(rect(), m_picture);
}

void PictureButton::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMoved();
    QAbstractButton::mouseMoveEvent(event);
    // The move is this picture's: the window behind it must not take it for the background.
    event->accept();
}

void PictureButton::enterEvent(QEnterEvent *event)
{
    // Entering counts as a move, so the hover reaction does not wait for the first move inside the
    // picture.
    emit mouseMoved();
    QAbstractButton::enterEvent(event);
}

void PictureButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit doubleClicked();
    // Qt's default handling treats the second press like any other, so a double click also gives a
    // second clicked signal.
    QAbstractButton::mouseDoubleClickEvent(event);
}

// ---------------------------------------------------------------------------------------------

void PictureStore::load(const QString &folder, const QString &suffix)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    for (const QFileInfo &file : files) {
        if (file.suffix().compare(suffix, Qt::CaseInsensitive) != 0)
            continue;
        // The file name alone decides the cell; a name that gives none is passed over.
        const std::optional<StoreCell> cell = pictureStoreCell(file.fileName());
        if (!cell)
            continue;
        const QPixmap picture(file.filePath());
        // An unreadable file leaves the cell as it was, so a picture loaded earlier survives.
        if (!picture.isNull())
            setPicture(cell->row, cell->column, picture);
    }
}

// Outside the store the answer is a null picture, the same as for an empty cell, so callers have
// one case to test.
QPixmap PictureStore::picture(int row, int column) const
{
    if (row < 0 || row >= PictureStoreRows || column < 0 || column >= PictureStoreColumns)
        return QPixmap();
    return m_cells[row][column];
}

void PictureStore::setPicture(int row, int column, const QPixmap &picture)
{
    if (row >= 0 && row < PictureStoreRows && column >= 0 && column < PictureStoreColumns)
        m_cells[row][column] = picture;
}

// ---------------------------------------------------------------------------------------------

frmMain::frmMain(AppContext &ctx, DataAccess &da, MainWindowServices services, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_da(da), m_services(std::move(services))
{
    setWindowTitle(m_ctx.SoftTitle);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The design size times the DPI scale; the window cannot be resized, so the positions computed
    // once in buildControls stay right.
    setFixedSize(scaled(QRect(QPoint(0, 0), mainWindowSize())).size());
    setMouseTracking(true);
    m_background = ownPicture(QStringLiteral("bk.svg"));
    buildControls();

    // The clock shows minutes only, so a tick every 5 seconds keeps it at most about that much
    // behind.
    TM.setInterval(5000);
    tmPCStop.setInterval(60000);
    tmoBook.setInterval(1000);
    tmLoad.setInterval(500);
    tmLoad.setSingleShot(true);
    connect(&TM, &QTimer::timeout, this, &frmMain::tickClock);
    connect(&tmPCStop, &QTimer::timeout, this, &frmMain::idleCheckDue);
    // Runs once, half a second after a successful load; the test of Http keeps a later load from
    // making a second client.
    connect(&tmLoad, &QTimer::timeout, this, [this] {
        if (m_services.createHttpClient && !Http)
            Http = m_services.createHttpClient(this);
    });
}

frmMain::~frmMain() = default;

// Each coordinate is rounded by itself: at a scale of 1.25 the point (354, 241) gives 442.5 and
// 301.25, hence (443, 301).
QPoint frmMain::scaled(const QPoint &p) const
{
    return QPoint(qRound(p.x() * m_ctx.DpiScale), qRound(p.y() * m_ctx.DpiScale));
}

QRect frmMain::scaled(const QRect &r) const
{
    return QRect(scaled(r.topLeft()), QSize(qRound(r.width() * m_ctx.DpiScale), qRound(r.height() * m_ctx.DpiScale)));
}

// The hook can replace the clock, for the load as well as for the displayed time.
QDateTime frmMain::now() const
{
    return m_services.now ? m_services.now() : QDateTime::currentDateTime();
}

// Positions are design units passed through scaled(). The order of creation matters, because Qt
// puts later children above earlier ones: the items lie over their panel and the unlock picture
// over the red marker.
void frmMain::buildControls()
{
    m_lbGameName = makeLabel(this, scaled(QRect(16, 6, 731, 150)));
    QFont nameFont;
    nameFont.setFamilies({QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC")});
    nameFont.setPointSizeF(38.25);
    nameFont.setBold(true);
    m_lbGameName->setFont(nameFont);
    m_lbGameName->setAlignment(Qt::AlignCenter);
    m_lbGameName->setWordWrap(true);
    m_lbGameName->setStyleSheet(QStringLiteral("color: #12355b;"));

    m_imgV = new PictureButton(this);
    m_imgV->setGeometry(scaled(QRect(354, 241, 48, 48)));
    m_imgV->setPicture(ownPicture(QStringLiteral("video.svg")));

    m_lbQYkf = makeLabel(this, scaled(QRect(328, 295, 110, 16)), QStringLiteral("扫码联系微信客服"));
    m_lbQYkf->hide();
    m_imgQYkf = makeLabel(this, scaled(QRect(331, 312, 99, 99)));
    m_imgQYkf->setScaledContents(true);
    m_imgQYkf->hide();

    for (const MenuButtonDef &def : mainMenuButtons()) {
        auto *b = new PictureButton(this);
        b->setGeometry(scaled(def.geometry));
        // The normal picture is kept so that closeSubMenu can put it back after the hover picture.
        m_buttonPictures[def.index] = ownPicture(QStringLiteral("btn%1.svg").arg(def.index));
        b->setPicture(m_buttonPictures[def.index]);
        b->setAccessibleName(def.caption);
        m_tags[def.index] = def.tag;
        m_cmdImg[def.index] = b;
        const int index = def.index;
        connect(b, &PictureButton::mouseMoved, this, [this, index] { cmdImgMouseMove(index); });
        // A click counts only on a button without a sub-menu; the others open theirs by hovering.
        connect(b, &QAbstractButton::clicked, this, [this, index] {
            if (isDirectButton(index))
                emit buttonChosen(index);
        });
    }

    m_img = new PictureButton(this);
    m_img->hide();
    connect(m_img, &PictureButton::mouseMoved, this, &frmMain::imgMouseMove);
    // Items are numbered from 1 and stored from 0, so item k lies in m_imgS[k - 1].
    for (int k = 1; k <= MaxMenuItems; ++k) {
        auto *item = new PictureButton(this);
        item->hide();
        m_imgS[k - 1] = item;
        connect(item, &PictureButton::mouseMoved, this, [this, k] { ImgSMouseMove(k); });
        connect(item, &QAbstractButton::clicked, this, [this, k] {
            // The item's code depends on the button whose sub-menu is open, so a click with none
            // open is dropped.
            if (m_curButton >= 0 && !isDirectButton(m_curButton))
                emit menuItemChosen(menuCode(m_curButton, k));
        });
    }

    // The schedule lock: the marker over the left column and the image that locks.
    m_sp = new QWidget(this);
    m_sp->setAutoFillBackground(true);
    QPalette red = m_sp->palette();
    // An alpha of 70 out of 255 lets the covered buttons show through.
    red.setColor(QPalette::Window, QColor(220, 38, 38, 70));
    m_sp->setPalette(red);
    m_sp->hide();
    m_imgUnLock = new PictureButton(this);
    m_imgUnLock->setPicture(ownPicture(QStringLiteral("unlock.svg")));
    m_imgUnLock->hide();
    connect(m_imgUnLock, &PictureButton::mouseMoved, this, [this] { m_lbTip->setText(UnlockTip); });
    m_imgLock = new PictureButton(this);
    m_imgLock->setGeometry(scaled(QRect(1, 410, 22, 26)));
    m_imgLock->setPicture(ownPicture(QStringLiteral("lock.svg")));
    connect(m_imgLock, &PictureButton::mouseMoved, this, [this] { m_lbTip->setText(LockTip); });

    m_lbTip = makeLabel(this, scaled(QRect(31, 419, 570, 18)), defaultMenuTip());
    m_lbTip->setStyleSheet(QStringLiteral("color: #1b3a5c;"));
    m_lbDate = makeLabel(this, scaled(QRect(647, 419, 70, 18)));
    m_lbTime = makeLabel(this, scaled(QRect(719, 419, 40, 18)));

    const char *soundPictures[] = {"sound_off.svg", "sound_on.svg"};
    const QString soundTips[] = {QStringLiteral("打开声音"), QStringLiteral("关闭声音")};
    // Both pictures share one place and showSoundSwitch shows one of them. Index 0 stands for
    // sound off and 1 for sound on, while each tip names what a click will do.
    for (int i = 0; i < 2; ++i) {
        auto *s = new PictureButton(this);
        s->setGeometry(scaled(QRect(611, 416, 20, 20)));
        s->setPicture(ownPicture(QString::fromLatin1(soundPictures[i])));
        s->setToolTip(soundTips[i]);
        s->hide();
        m_imgSound[i] = s;
        connect(s, &QAbstractButton::clicked, this, [this, i] { imgSoundClick(i); });
    }
}

// Returns false when the load reports an error. The window is usable for display by then, with
// clock and pictures, but the lock state is not applied and the online client is not made.
bool frmMain::Form_Load()
{
    // Set before anything can fail, so that ShowMainForm does not load a second time after an
    // error.
    m_loaded = true;
    setWindowTitle(m_ctx.SoftTitle + QStringLiteral("（") + m_ctx.SoftVer + QStringLiteral("）"));
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    if (m_services.windowServices)
        m_services.windowServices->InitFormUI(this, QStringLiteral("002 主界面"), QString(), m_imgV, nullptr, true);

    MainWindowLoad load(m_ctx, m_da);
    const MainLoadOutcome out = load.run(now(), m_services.checkGameBegun);
    PCStopMin = out.PCStopMin;
    m_soundOn = out.SoundOn;

    const QString qr = m_ctx.AppPath + QStringLiteral("/DAT/QY02.DAT");
    if (QFileInfo(qr).isFile()) {
        const QPixmap picture(qr);
        m_imgQYkf->setPixmap(picture);
        // A file that is no readable picture leaves both the code and its caption hidden.
        m_imgQYkf->setVisible(!picture.isNull());
        m_lbQYkf->setVisible(!picture.isNull());
    }
    showSoundSwitch();
    showGameName();
    if (m_services.openSubEventNames)
        m_services.openSubEventNames(true);

    // Called once by hand, or date and time would stay blank for the first 5 seconds.
    tickClock();
    TM.start();
    tmPCStop.start();
    // The built-in pictures go in first; a readable file from the DAT folder then replaces the one
    // in the same cell.
    m_picFlx.load(PicturesFolder, QStringLiteral("svg"));
    m_picFlx.load(m_ctx.AppPath + QStringLiteral("/DAT"), QStringLiteral("dat"));

    // At a scale of 1 the area starts at (1, 189) and is 177 wide and 208 high. Marker and unlock
    // picture both get it, so the whole area reacts as the unlock picture.
    const QRect lockArea(m_imgLock->x(), qRound(189 * m_ctx.DpiScale), qRound(177 * m_ctx.DpiScale),
                         qRound(208 * m_ctx.DpiScale));
    m_imgUnLock->setGeometry(lockArea);
    m_sp->setGeometry(lockArea);
    m_curButton = -1;
    m_curItem = -1;

    // Failed writes are only reported and the load goes on; an error in the next test ends it.
    if (!out.writeFailures.isEmpty())
        MsgBoxEx(out.writeFailures.join(QLatin1Char('\n')), MsgCritical, QStringLiteral("FrmMain_Load"));
    if (!out.error.isEmpty()) {
        MsgBoxEx(out.error, MsgCritical, QStringLiteral("FrmMain_Load"));
        return false;
    }
    if (out.scheduleLocked)
        LockSQBP();
    else
        showUnlocked();
    m_tags[9] = aboutButtonTip();
    tmLoad.start();
    return true;
}

// Runs at each activation of the window: the work window is forgotten, and the name is shown anew
// because it may have changed meanwhile.
void frmMain::Activate()
{
    m_workForm = nullptr;
    showGameName();
}

void frmMain::showGameName()
{
    // A long name gets a smaller type so that it stays on one line; the longest ones wrap.
    QFont font = m_lbGameName->font();
    // Starts from the full size each time, so a shorter name grows back. Steps of 2 lead from
    // 38.25 down to 20.25, which is still above 20, so the smallest size reached is 18.25.
    qreal size = 38.25;
    font.setPointSizeF(size);
    while (size > 20 && QFontMetrics(font).horizontalAdvance(m_ctx.CurGameName) > m_lbGameName->width()) {
        size -= 2;
        font.setPointSizeF(size);
    }
    m_lbGameName->setFont(font);
    m_lbGameName->setText(m_ctx.CurGameName);
}

bool frmMain::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        Activate();
    return QWidget::event(event);
}

void frmMain::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched over the whole window; without one a plain light colour fills it.
    if (!m_background.isNull())
        p.drawPixmap(rect(), m_background);
    else
        p.fillRect(rect(), QColor(0xee, 0xf6, 0xfd));
}

void frmMain::mouseMoveEvent(QMouseEvent *event)
{
    // The background (and what lies on it without a handler of its own) closes the sub-menu.
    closeSubMenu();
    QWidget::mouseMoveEvent(event);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // The handler may refuse by returning false, and the window stays open; with no handler it
    // closes at once.
    if (m_exitHandler && !m_exitHandler()) {
        event->ignore();
        return;
    }
    event->accept();
}

void frmMain::LockSQBP()
{
    m_imgLock->hide();
    m_imgUnLock->show();
    m_sp->show();
    // The marker is raised first and the unlock picture after it; the other way round the marker
    // would take the mouse from the picture.
    m_sp->raise();
    m_imgUnLock->raise();
    m_ctx.SchedLocked = true;
}

// Like LockSQBP it changes only the controls and the flag in the context; nothing is written to
// the database here.
void frmMain::showUnlocked()
{
    m_imgUnLock->hide();
    m_sp->hide();
    m_imgLock->show();
    m_ctx.SchedLocked = false;
}

void frmMain::playMenuSound(const QString &name)
{
    // An empty file name means that there is nothing to play, and so does a missing hook.
    const QString file = menuSoundFile(m_ctx, m_soundOn, name);
    if (!file.isEmpty() && m_services.playSound)
        m_services.playSound(file);
}

void frmMain::hideForWorkWindow(QWidget *workWindow)
{
    m_workForm = workWindow;
    hide();
}

void frmMain::showAgain()
{
    show();
    raise();
    activateWindow();
    // Called directly as well, because a window system may decline activateWindow and then no
    // activation event comes.
    Activate();
}

void frmMain::tickClock()
{
    const QDateTime at = now();
    m_lbTime->setText(at.toString(QStringLiteral("HH:mm")));
    m_lbDate->setText(at.toString(QStringLiteral("yy-MM-dd")));
}

// Opens what belongs to the button under the pointer. While the marker is shown, buttons for the
// work before the meet are ignored; isHidden asks for the marker's own state, so the test also
// holds while the main window itself is not visible.
void frmMain::cmdImgMouseMove(int button)
{
    // The lock closes the work before the meet.
    if (!m_sp->isHidden() && isPreMeetButton(button))
        return;
    // A direct button keeps its own tip while the pointer moves on it, since the next test returns
    // before the tip would be set again.
    if (!isDirectButton(m_curButton))
        m_lbTip->setText(defaultMenuTip());
    if (button == m_curButton)
        return;
    // Has to run before m_curButton changes, because it restores the picture of the button being
    // left.
    closeSubMenu();
    playMenuSound(FilmSound);
    m_curButton = button;
    const QPixmap hover = m_picFlx.picture(hoverPictureRow(button), 0);
    if (!hover.isNull())
        m_cmdImg[button]->setPicture(hover);
    // For a direct button the tag is the tip itself; for the others it describes the sub-menu and
    // must be parsed.
    if (isDirectButton(button)) {
        m_lbTip->setText(m_tags[button]);
        return;
    }
    // With a tag that cannot be parsed the button stays current and highlighted, only without a
    // panel.
    const std::optional<SubMenuLayout> layout = parseMenuTag(m_tags[button]);
    if (!layout)
        return;
    const QPixmap panel = m_picFlx.picture(button, 1);
    m_img->setGeometry(QRect(menuPanelPos(layout->panel, m_ctx.DpiScale),
                             QSize(qRound(panel.width() * m_ctx.DpiScale), qRound(panel.height() * m_ctx.DpiScale))));
    m_img->setPicture(panel);
    m_img->show();
    m_img->raise();
    // Goes through all the item controls, not just those in use, so that a short menu hides what
    // it does not need.
    for (int k = 1; k <= MaxMenuItems; ++k) {
        PictureButton *item = ImgS(k);
        if (k > layout->items.size()) {
            item->hide();
            continue;
        }
        const MenuItemSpot &spot = layout->items.at(k - 1);
        item->setGeometry(menuItemRect(spot.pos, k, m_ctx.DpiScale));
        m_itemTips[k - 1] = spot.tip;
        item->setPicture(QPixmap());
        item->show();
        item->raise();
    }
}

void frmMain::ImgSMouseMove(int item)
{
    // Further moves on the same item end here, so the sound plays once per item entered.
    if (item == m_curItem || m_curButton < 0)
        return;
    // Items lie apart, so the panel between them normally clears the last one; clear it here too.
    if (m_curItem > 0)
        ImgS(m_curItem)->setPicture(QPixmap());
    m_curItem = item;
    playMenuSound(Film2Sound);
    // Column 1 of the button's row holds the panel, so the highlights follow from column 2: item 1
    // takes column 2, item 2 column 3.
    ImgS(item)->setPicture(m_picFlx.picture(m_curButton, item + 1));
    m_lbTip->setText(m_itemTips[item - 1]);
}

// Back on the panel between the items only the highlight goes; the sub-menu stays open and the
// last tip stays readable.
void frmMain::imgMouseMove()
{
    if (m_curItem > 0)
        ImgS(m_curItem)->setPicture(QPixmap());
    m_curItem = -1;
}

void frmMain::closeSubMenu()
{
    m_lbTip->setText(defaultMenuTip());
    // Background moves come here constantly, mostly with nothing open; the return also keeps -1
    // from being used as an index below.
    if (m_curButton < 0)
        return;
    m_cmdImg[m_curButton]->setPicture(m_buttonPictures[m_curButton]);
    m_img->hide();
    for (PictureButton *item : m_imgS) {
        item->setPicture(QPixmap());
        item->hide();
    }
    m_curButton = -1;
    m_curItem = -1;
}

void frmMain::showSoundSwitch()
{
    m_imgSound[0]->setVisible(!m_soundOn);
    m_imgSound[1]->setVisible(m_soundOn);
}

void frmMain::imgSoundClick(int index)
{
    m_imgSound[index]->hide();
    // Clicking the "on" picture, index 1, turns the sound off; clicking index 0 turns it on.
    m_soundOn = index != 1;
    showSoundSwitch();
    // If the setting cannot be written, a box says so, but the new state holds while the window
    // lives.
    if (!MainWindowLoad(m_ctx, m_da).writeSound(m_soundOn))
        MsgBoxEx(m_da.lastError().text(), MsgCritical, QStringLiteral("imgSound"));
}

// Without a main window it reports and leaves splash and caller open. Otherwise the splash goes
// first, the load runs before the window appears, and the caller closes last, when the main window
// is already shown to take its place.
void ShowMainForm(frmMain *main, QWidget *splash, QWidget *caller)
{
    if (!main) {
        MsgBoxEx(QStringLiteral("主界面无法打开！"), MsgCritical, QStringLiteral("ZEVBeginErr"));
        return;
    }
    if (splash)
        splash->close();
    // A load that ended early has shown its box; the window shows all the same.
    if (!main->isLoaded())
        main->Form_Load();
    main->show();
    if (caller)
        caller->close();
}
