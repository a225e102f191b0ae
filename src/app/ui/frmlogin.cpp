/*
 * Lets the user pick a meet and one of its data times, enter account details and go on into the
 * program. MeetChoice supplies the lists and prepares the chosen data, while the LoginHooks open
 * whatever comes next, so this window mostly joins the two. Form_Load creates the online client
 * and fills the lists; choosing a meet refills the times, and cmdEnter_Click prepares the choice
 * before calling enterMeet. The account boxes are mirrored into the AppContext on each change.
 * Closing the window ends the program unless m_entering says that a meet is being entered.
 */
#include "app/ui/frmlogin.h"

#include "core/appcontext.h"
#include "platform/ui/formui.h"
#include "core/msgbox.h"
#include "meetdb/ui/frmwx.h"
#include "online/zevxmlhttp.h"
#include "platform/settingsstore.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

namespace {

// Takes left, top, width and height, not two corners. Each value is converted on its own, so
// rounding may shift neighbouring edges slightly.
QRect twipsRect(int left, int top, int width, int height)
{
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

QLabel *labelAt(QWidget *parent, const QString &text, int left, int top)
{
    auto *label = new QLabel(text, parent);
    label->move(twipsToPixels(left), twipsToPixels(top));
    label->adjustSize();
    return label;
}

// The picture of the WeChat binding: a green speech bubble pair with its caption.
QPixmap weChatPicture(const QSize &size)
{
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1a, 0xad, 0x19));
    p.drawRoundedRect(picture.rect().adjusted(1, 1, -1, -1), 6, 6);
    p.setBrush(Qt::white);
    // Positions scale with the height. With h = 40 the first bubble starts at x 8, y 8.8 and is 20
    // by 16.8; the second starts at x 20, y 15.2 and is 16.8 by 14.4, overlapping the first. The
    // caption's area begins at x 34 and takes the remaining width.
    const int h = size.height();
    p.drawEllipse(QRectF(8, h * 0.22, h * 0.5, h * 0.42));
    p.drawEllipse(QRectF(8 + h * 0.3, h * 0.38, h * 0.42, h * 0.36));
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(int(h * 0.85), 0, size.width() - int(h * 0.85), h), Qt::AlignCenter, QStringLiteral("微信绑定"));
    return picture;
}

} // namespace

frmLogin::frmLogin(AppContext &ctx, SettingsStore &settings, MeetChoice::GameNameReader readGameName,
                   LoginHooks hooks, WindowServices *services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      m_ctx(ctx), m_settings(settings), m_hooks(std::move(hooks)), m_services(services),
      m_choice(ctx, std::move(readGameName))
{
    // The controls are built once, here; the loading is a separate step because Reload repeats it
    // on the same controls.
    buildControls();
    loadOrEnd();
}

// Form_Load fails when the meets cannot be listed. There is then nothing to choose from, so the
// reason is shown and the program ended.
void frmLogin::loadOrEnd()
{
    QString why;
    if (!Form_Load(&why)) {
        MsgBoxEx(msgLines({QStringLiteral("软件启动错误！"), QStringLiteral("请确认当前用户可以读写软件文件夹！"),
                           QStringLiteral("或者重启电脑再运行软件试试！"), QStringLiteral("ErrInfo：") + why}),
                 MsgInformation, QStringLiteral("提示"));
        endProgram();
    }
}

// Loads again without losing what the user typed, since Form_Load overwrites both boxes with the
// stored account. The old client is deleted first: as a child of this window it would otherwise
// live on, still connected, beside the new one. Putting the texts back also updates the context
// through textChanged.
void frmLogin::Reload()
{
    const QString user = txtUser->text();
    const QString password = txtPwd->text();
    delete Http;
    Http = nullptr;
    loadOrEnd();
    txtUser->setText(user);
    txtPwd->setText(password);
}

bool frmLogin::BackUpCurDB(QString *error, QString *archive, QString *nextStep)
{
    return m_choice.BackUpCurDB(error, archive, nextStep);
}

bool frmLogin::mayBecomeMaster(const QString &dbFile, QString *refusal, QString *nextStep) const
{
    return m_choice.mayBecomeMaster(dbFile, QString(), refusal, nullptr, nextStep);
}

frmLogin::~frmLogin()
{
    // A request still waiting ends silently with its client.
    delete Http;
    Http = nullptr;
    // The override cursor belongs to the whole application, so a wait cursor left set would
    // outlive this window.
    setBusyCursor(false);
}

void frmLogin::buildControls()
{
    setWindowTitle(QStringLiteral("澄川田径运动会管理系统—认证、运动会选择"));
    QFont font(QStringList{QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(10.5);
    setFont(font);

    Frame = new QFrame(this);
    Frame->setFrameShape(QFrame::NoFrame);

    lbl[5] = labelAt(Frame, QStringLiteral("运动会选择："), 210, 405);
    cpG = new ComboPro(Frame);
    cpG->setGeometry(twipsRect(1380, 345, 7620, 375));
    cpG->setVisibleItems(12);
    lbl[0] = labelAt(Frame, QStringLiteral("运动会数据时间选择："), 195, 960);
    cpT = new ComboPro(Frame);
    cpT->setGeometry(twipsRect(2265, 900, 6720, 375));
    cpT->setVisibleItems(12);
    PB = new QProgressBar(Frame);
    // Lies exactly over the list of data times, so progress appears in its place without moving
    // other controls.
    PB->setGeometry(cpT->geometry());
    PB->setVisible(false);

    frU = new QGroupBox(QStringLiteral("会员认证"), Frame);
    frU->setGeometry(twipsRect(195, 1530, 9435, 1680));
    lbl[1] = labelAt(frU, QStringLiteral("会员帐号:"), 195, 480);
    txtUser = new QLineEdit(frU);
    txtUser->setGeometry(twipsRect(1095, 443, 1800, 375));
    lbl[2] = labelAt(frU, QStringLiteral("登录密码:"), 3300, 480);
    txtPwd = new QLineEdit(frU);
    txtPwd->setGeometry(twipsRect(4200, 443, 1800, 375));
    txtPwd->setEchoMode(QLineEdit::Password);
    // Masked with "*", whatever the style's own mask character.
    txtPwd->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    chkPwdVis = new QCheckBox(QStringLiteral("显示密码"), frU);
    chkPwdVis->move(twipsToPixels(6225), twipsToPixels(470));
    lbS = new QLabel(frU);
    lbS->setGeometry(twipsRect(135, 1140, 9165, 375));
    lbS->setStyleSheet(QStringLiteral("color: red;"));

    imgWxBinding = new QToolButton(Frame);
    imgWxBinding->setGeometry(twipsRect(195, 3292, 1425, 630));
    imgWxBinding->setAutoRaise(true);
    imgWxBinding->setIcon(QIcon(weChatPicture(imgWxBinding->size())));
    imgWxBinding->setIconSize(imgWxBinding->size());
    imgWxBinding->setToolTip(QStringLiteral("绑定主、副微信，解除副微信绑定"));
    cmdEnter = new QPushButton(QStringLiteral("进入系统"), Frame);
    cmdEnter->setGeometry(twipsRect(5110, 3292, 1875, 630));
    QFont bold = font;
    bold.setBold(true);
    cmdEnter->setFont(bold);
    cmdSoftMove = new QPushButton(QStringLiteral("文件同步"), Frame);
    cmdSoftMove->setGeometry(twipsRect(7755, 3292, 1875, 630));
    cmdSoftMove->setToolTip(QStringLiteral("【软件、数据】 在 硬盘 和 U盘 间同步"));
    imgV = new QToolButton(Frame);
    imgV->setGeometry(twipsRect(9255, 330, 375, 375));
    imgV->setCursor(Qt::PointingHandCursor);
    imgV->setVisible(false);

    connect(cpG, &ComboPro::Change, this, &frmLogin::cpG_Change);
    connect(cmdEnter, &QPushButton::clicked, this, &frmLogin::cmdEnter_Click);
    connect(chkPwdVis, &QCheckBox::clicked, this, &frmLogin::chkPwdVis_Click);
    connect(cmdSoftMove, &QPushButton::clicked, this, &frmLogin::cmdSoftMove_Click);
    connect(imgWxBinding, &QToolButton::clicked, this, &frmLogin::imgWxBinding_Click);
    // Both boxes lead to the same slot, which copies user and password together, so the context
    // follows the typing without a separate confirm step.
    connect(txtUser, &QLineEdit::textChanged, this, &frmLogin::takeAccount);
    connect(txtPwd, &QLineEdit::textChanged, this, &frmLogin::takeAccount);
}

// Runs at construction and again from Reload, so it must cope with controls that already hold
// values. It returns false only when listMeets fails, with the reason in error; by then the
// client, the account and the window size are already set up. Troubles with the master are
// reported but do not stop the loading.
bool frmLogin::Form_Load(QString *error)
{
    Http = m_hooks.createHttpClient ? m_hooks.createHttpClient(this) : new ZEVxmlHttp(m_ctx, this);
    connect(Http, &ZEVxmlHttp::AuthEnd, this, &frmLogin::AuthEnd);
    connect(Http, &ZEVxmlHttp::AuthErr, this, &frmLogin::AuthErr);
    if (m_services)
        m_services->InitFormUI(this, QStringLiteral("软件登录"), QString(), imgV, nullptr);
    const InitialAccount account = initialAccount(m_settings);
    txtUser->setText(account.user);
    txtPwd->setText(account.password);
    lbS->setText(initialAccountHint(account));
    // Needed besides the textChanged connections: setText with an unchanged text sends no signal,
    // for example an empty account in the still empty boxes, and the context would not be written.
    takeAccount();

    // The account frame sits below the lists; the window ends 600 twips below the buttons,
    // counted with the caption and borders that the old window height held.
    const int width = twipsToPixels(195 + 9435 + 195);
    // QRect::bottom() is top + height - 1, hence the + 1. The buttons end at 3292 + 630 = 3922
    // twips, and 600 - 450 leaves 150 below them, about 4072 in all before rounding.
    const int height = cmdEnter->geometry().bottom() + 1 + twipsToPixels(600 - 450);
    Frame->setGeometry(0, 0, width, height);
    setFixedSize(width, height);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    cmdEnter->setEnabled(true);

    cpG->Clear();
    if (!m_choice.listMeets(&m_meets, error))
        return false;
    // A master that was damaged is kept beside itself, and one that could not be read stays:
    // either way the user learns which file it is and where it is now.
    if (const MeetFileTrouble trouble = m_choice.masterTrouble(); trouble.kind != MeetFileTrouble::None)
        MsgBoxEx(meetFileTroubleText(trouble), MsgCritical, QStringLiteral("提示"));
    // A master that is another meet's, or holds a name no meet may have, was filed apart.
    if (const QString note = m_choice.masterNote(); !note.isEmpty())
        MsgBoxEx(msgLines({note, QStringLiteral("请在下面的列表中选择要进入的运动会。")}), MsgInformation, QStringLiteral("提示"));
    for (const MeetItem &meet : m_meets) {
        cpG->AddItem(meet.name);
        // The data goes to the entry just added, which is the last: after the third AddItem that
        // is index 2. chosenMeet later reads name and data back from the same index.
        cpG->setItemData(cpG->ListCount() - 1, meet.itemData);
    }
    cpG->setListIndex(0);
    // Called directly so that the time list and the button's caption match the first meet, whether
    // or not setting the index raised Change.
    cpG_Change();
    return true;
}

void frmLogin::takeAccount()
{
    m_ctx.OnlineUser = txtUser->text();
    m_ctx.OnlinePwd = txtPwd->text();
}

MeetItem frmLogin::chosenMeet() const
{
    const int index = cpG->ListIndex();
    // No selection is treated like the online entry, so callers always get a usable item and the
    // enter button then offers the download.
    if (index < 0)
        return {QString(), MeetOnline};
    return {cpG->List(index), cpG->ItemData(index)};
}

// Switches the window between two uses. The online entry has no data times, so their list and
// label are hidden and the button becomes a download button. A local meet gets its times read
// afresh, with the first one selected; the list stays hidden while it is refilled.
void frmLogin::cpG_Change()
{
    const MeetItem meet = chosenMeet();
    if (meet.itemData == MeetOnline) {
        lbl[0]->setVisible(false);
        cpT->setVisible(false);
        cmdEnter->setText(QStringLiteral("下载网络数据"));
        return;
    }
    lbl[0]->setVisible(true);
    cmdEnter->setText(QStringLiteral("进入系统"));
    cpT->Clear();
    cpT->setVisible(false);
    const DataTimes times = m_choice.dataTimes(meet);
    for (const DataTimeItem &time : times.items) {
        cpT->AddItem(time.text);
        cpT->setItemData(cpT->ListCount() - 1, time.itemData);
    }
    if (cpT->ListCount() > 0)
        cpT->setListIndex(0);
    // A session that did not end: only the master as it left it may be entered.
    cpG->setEnabled(!times.locked);
    cpT->setEnabled(!times.locked);
    cmdSoftMove->setEnabled(!times.locked);
    cpT->setVisible(true);
}

void frmLogin::cmdEnter_Click()
{
    const MeetItem meet = chosenMeet();
    if (meet.itemData == MeetOnline) {
        if (m_hooks.cloudRestore)
            m_hooks.cloudRestore(this);
        else
            notPluggedIn(QStringLiteral("下载网络数据"));
        return;
    }
    // Reached when the meet has no data times or none is selected; an item built from index -1
    // would mean nothing to prepareDataTime.
    const int index = cpT->ListIndex();
    if (index < 0) {
        MsgBoxEx(QStringLiteral("请选择运动会数据时间！"), MsgInformation, QStringLiteral("提示"));
        return;
    }
    if (!m_hooks.enterMeet) {
        notPluggedIn(QStringLiteral("进入系统"));
        return;
    }
    const DataTimeItem time{cpT->List(index), cpT->ItemData(index)};
    // Set before the preparation and the hook, so that a close caused by entering the meet does
    // not end the program in closeEvent. The failure branch takes it back, as the user then
    // remains at the login.
    m_entering = true;
    QString why;
    QString next;
    ChosenMeet entered;
    if (!m_choice.prepareDataTime(meet, time, &why, &entered, &next)) {
        // Nothing was replaced: the user stays here and may choose again.
        m_entering = false;
        // The wording depends on the chosen time: the current data could not be entered, or an
        // older state could not be restored. A next step given by prepareDataTime is preferred
        // over the general advice.
        const QString what = time.itemData == DataTimeCurrent ? QStringLiteral("不能进入该运动会，当前数据未改变！")
                                                              : QStringLiteral("不能恢复所选的历史数据，当前数据未改变！");
        if (next.isEmpty())
            next = QStringLiteral("请选择其他运动会或数据时间。");
        MsgBoxEx(msgLines({what, why + QStringLiteral("。"), next}), MsgCritical, QStringLiteral("提示"));
        // The master was replaced while the list was shown: the list shows what is there now.
        if (m_choice.masterReplaced())
            Reload();
        return;
    }
    setBusyCursor(true);
    // Taken from what prepareDataTime filled in, not from the list entry, and set before the hook
    // so that the windows it opens can read it.
    m_ctx.CurGameName = entered.name;
    m_hooks.enterMeet(this, entered);
    // Touches this object after the hook has returned, so enterMeet may close the window but must
    // not delete it on the spot; deleteLater would do.
    setBusyCursor(false);
}

void frmLogin::chkPwdVis_Click()
{
    txtPwd->setEchoMode(chkPwdVis->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void frmLogin::cmdSoftMove_Click()
{
    if (!m_hooks.softSync) {
        notPluggedIn(QStringLiteral("文件同步"));
        return;
    }
    // Hiding sends no close event, so closeEvent does not end the program here. The window is not
    // shown again in this function, unlike after the WeChat binding.
    hide();
    m_hooks.softSync(this);
}

void frmLogin::imgWxBinding_Click()
{
    if (!m_hooks.weChatBinding) {
        notPluggedIn(QStringLiteral("微信绑定"));
        return;
    }
    hide();
    m_hooks.weChatBinding(this);
    // Runs as soon as the hook returns, so the hook has to block until the binding is finished, as
    // a modal exec() does.
    show();
}

void frmLogin::AuthEnd(int code, const QString &text)
{
    // Other codes pass without a message.
    if (code == 6)
        MsgBoxEx(text, MsgInformation, QStringLiteral("提示"));
}

// Unlocks the window first, so that the user can try again. Each call counts, even code 0, which
// shows nothing; when the count reaches 3 the program ends without a further message. Reload does
// not reset the count.
void frmLogin::AuthErr(int code, const QString &text)
{
    LoginIdle();
    if (++m_authErrors >= 3) {
        endProgram();
        return;
    }
    if (code == 0)
        return;
    MsgBoxEx(text, MsgCritical, QStringLiteral("提示"));
    lbS->setText(text);
}

// Follows the pattern of AuthErr with a count of its own, so failed downloads and failed logins do
// not add up. The call that brings the count to 3 ends the program before its message is shown.
void frmLogin::DownFileErr(const QString &dFname)
{
    LoginIdle();
    if (++m_downErrors >= 3) {
        endProgram();
        return;
    }
    MsgBoxEx(QStringLiteral("下载文件：") + MsgBr2 + dFname, MsgCritical, QStringLiteral("错误"));
    lbS->clear();
}

void frmLogin::LoginIdle()
{
    PB->setVisible(false);
    Frame->setEnabled(true);
    setBusyCursor(false);
}

// Counterpart of LoginIdle, which must follow to make the window usable again. The caption "-"
// blocks the input without showing the progress bar; another caption becomes the bar's text. The
// bar's place is taken from cpT on each call.
void frmLogin::LoginBusy(const QString &caption)
{
    if (caption != QStringLiteral("-")) {
        PB->setGeometry(cpT->geometry());
        PB->setFormat(caption);
        PB->setValue(0);
        PB->setVisible(true);
    }
    Frame->setEnabled(false);
    setBusyCursor(true);
}

// m_entering separates a user who gives up, which ends the program, from a login closed because a
// meet is opening.
void frmLogin::closeEvent(QCloseEvent *event)
{
    if (m_services)
        m_services->CloseHelpViews();
    QWidget::closeEvent(event);
    if (!m_entering)
        endProgram();
}

// Qt keeps override cursors on a stack, so each set needs exactly one restore. The flag ensures
// this: two calls with true push one cursor, and a call with false when none is set does nothing,
// so LoginIdle and the destructor may call it freely.
void frmLogin::setBusyCursor(bool busy)
{
    if (busy == m_busyCursor)
        return;
    m_busyCursor = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void frmLogin::endProgram()
{
    if (m_hooks.endProgram)
        m_hooks.endProgram();
}

// Stands in for a hook that was left empty, so the button answers the user and no empty
// std::function is called.
void frmLogin::notPluggedIn(const QString &what)
{
    MsgBoxEx(QStringLiteral("“") + what + QStringLiteral("”功能在本版本中尚未提供。"), MsgInformation,
             QStringLiteral("提示"));
}

void showWeChatBinding(AppContext &ctx, frmLogin *login, const WebPageFactory &pages, WindowServices *services)
{
    WxCaller caller;
    caller.window = login;
    // The callback holds a QPointer, which turns null when the login window is destroyed, so a
    // late call does nothing. Http is looked up at call time and not captured, because Reload
    // replaces the client. The 6 passed here is also the code for which AuthEnd shows its text.
    caller.unbindSecondary = [login = QPointer<frmLogin>(login)] {
        // The outcome arrives as the client's events in the login window.
        if (login && login->Http)
            login->Http->Auth(QStringLiteral("s/User_Auth.asp"), 6);
    };
    frmWX window(ctx, 1, std::move(caller), pages, services, login);
    centreOnOwner(&window, login);
    // Blocks until the binding window is closed, which is why the window can live on the stack.
    window.exec();
}
