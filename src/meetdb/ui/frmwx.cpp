/*
 * Leads the user through binding an account in three frames of one size: choosing main or
 * secondary, scanning the code on an embedded web page, and following the official account. Moving
 * on means hiding one frame and showing another. The page reports its progress through its title:
 * a title of interest starts a read of the page body, and title and body together select the next
 * action. Pages are loaded through openPage(), which keeps the address for the refresh link. Once
 * done() has run, late title changes and body replies are dropped.
 */
#include "meetdb/ui/frmwx.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "platform/qrimage.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Sizes in twips: the window's width is held, every frame has the same size, and the page is
// larger than the inner frame that shows its middle.
constexpr int kWxWindowWidth = 5370;
// The inner frame is centred across the outer one: 180 + 4590 + 180 = 4950. The window width
// leaves 180 on the left and 240 on the right of a frame: 180 + 4950 + 240 = 5370.
constexpr int kWxFrameLeft = 180;
constexpr int kWxFrameTop = 180;
constexpr int kWxFrameWidth = 4950;
constexpr int kWxFrameHeight = 5985;
constexpr int kWxInnerLeft = 180;
constexpr int kWxInnerTop = 360;
constexpr int kWxInnerWidth = 4590;
constexpr int kWxInnerHeight = 4500;
constexpr int kWxPageSide = 6000;

QGroupBox *wxFrame(const QString &caption, QWidget *parent)
{
    auto *frame = new QGroupBox(caption, parent);
    frame->setGeometry(twipsToPixels(kWxFrameLeft), twipsToPixels(kWxFrameTop), twipsToPixels(kWxFrameWidth),
                       twipsToPixels(kWxFrameHeight));
    // A child that is not hidden explicitly would appear together with the dialog, and the frames
    // would lie on top of each other.
    frame->setVisible(false);
    return frame;
}

QLabel *wxCentredLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

frmWX::frmWX(AppContext &ctx, int wxOp, WxCaller caller, const WebPageFactory &pageFactory,
             WindowServices *services, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_wxOp(wxOp), m_caller(std::move(caller)), m_services(services)
{
    setWindowTitle(QStringLiteral("微信登录"));
    // The page factory is used during this call and not stored. The controls must exist before
    // Form_Load() fills them.
    buildControls(pageFactory);
    Form_Load();
}

frmWX::~frmWX() = default;

void frmWX::buildControls(const WebPageFactory &pageFactory)
{
    // The binding choice and what a binding allows.
    frBinding = wxFrame(QStringLiteral("绑定微信 主/副 选择："), this);
    auto *choice = new QVBoxLayout(frBinding);
    choice->setContentsMargins(twipsToPixels(300), twipsToPixels(300), twipsToPixels(300), twipsToPixels(300));
    auto *options = new QHBoxLayout;
    // Radio buttons with the same parent exclude each other. Neither starts checked, which is why
    // cmdBinding_Click() has to test for no choice.
    optBinding[0] = new QRadioButton(QStringLiteral("主微信"), frBinding);
    optBinding[1] = new QRadioButton(QStringLiteral("副微信"), frBinding);
    options->addStretch();
    options->addWidget(optBinding[0]);
    options->addSpacing(twipsToPixels(600));
    options->addWidget(optBinding[1]);
    options->addStretch();
    choice->addLayout(options);
    choice->addSpacing(twipsToPixels(300));
    // Eleven labels are made, but five are laid out, in the reading order 8, 7, 0, 5, 6.
    // Form_Load() sets their texts by the same indexes, so the two lists must match.
    for (int i = 0; i < 11; ++i) {
        lbfWX[i] = new QLabel(frBinding);
        lbfWX[i]->setWordWrap(true);
        lbfWX[i]->setVisible(false);
    }
    for (int i : {8, 7, 0, 5, 6})
        choice->addWidget(lbfWX[i]);
    choice->addStretch();
    cmdBinding = new QPushButton(QStringLiteral("确定"), frBinding);
    cmdfWxCancel = new QPushButton(QStringLiteral("解除副微信绑定"), frBinding);
    choice->addWidget(cmdBinding);
    choice->addSpacing(twipsToPixels(120));
    choice->addWidget(cmdfWxCancel);

    // The service's page, of which the inner frame shows the middle.
    frWX = wxFrame(QStringLiteral("微信扫一扫"), this);
    lbWait = wxCentredLabel(QStringLiteral("请稍候..."), frWX);
    lbWait->setGeometry(twipsToPixels(kWxInnerLeft), twipsToPixels(kWxInnerTop), twipsToPixels(kWxInnerWidth),
                        twipsToPixels(kWxInnerHeight));
    frWxIn = new QWidget(frWX);
    // The inner frame covers the waiting text exactly and, being created later, lies above it.
    // Showing or hiding this frame therefore switches between page and waiting text.
    frWxIn->setGeometry(lbWait->geometry());
    frWxIn->setVisible(false);
    WB = pageFactory(frWxIn);
    QWidget *view = WB->view();
    view->resize(twipsToPixels(kWxPageSide), twipsToPixels(kWxPageSide));
    // The page is larger than its frame, so its position is negative: (4590 + 360 - 6000) / 2 =
    // -525 across and (4500 - 6000) / 2 + 100 = -650 down. The frame clips the rest, leaving 525
    // to 5115 across and 650 to 5150 down in view.
    view->move(twipsToPixels((kWxInnerWidth + 360 - kWxPageSide) / 2.0),
               twipsToPixels((kWxInnerHeight - kWxPageSide) / 2.0 + 100));
    connect(WB, &WebPage::titleChanged, this, &frmWX::WB_TitleChange);
    const int textTop = kWxInnerTop + kWxInnerHeight + 120;
    lbWX[0] = wxCentredLabel(QStringLiteral("微信 扫一扫 后，请3秒内 同意 ！"), frWX);
    lbWX[0]->setGeometry(0, twipsToPixels(textTop), twipsToPixels(kWxFrameWidth), twipsToPixels(330));
    lbWX[1] = new QLabel(QStringLiteral("否则点击      后，再重新扫码 确认"), frWX);
    // The label has to take its final size first, because the centring below uses its width.
    lbWX[1]->adjustSize();
    lbWX[1]->move((twipsToPixels(kWxFrameWidth) - lbWX[1]->width()) / 2, twipsToPixels(textTop + 400));
    // The refresh link sits in the gap the spaces leave.
    lbWxRefresh = new QLabel(QStringLiteral("<a href=\"#\">刷新</a>"), frWX);
    lbWxRefresh->setCursor(Qt::PointingHandCursor);
    lbWxRefresh->adjustSize();
    const QFontMetrics metrics(lbWX[1]->font());
    // The position is measured in the label's own font, and both strings must match its text, six
    // spaces included. A gap of 24 pixels and a link 20 wide put the link 2 pixels into the gap.
    const int gapLeft = metrics.horizontalAdvance(QStringLiteral("否则点击"));
    const int gapWidth = metrics.horizontalAdvance(QStringLiteral("      "));
    lbWxRefresh->move(lbWX[1]->x() + gapLeft + (gapWidth - lbWxRefresh->width()) / 2, lbWX[1]->y());
    // QLabel does not open links by itself unless told to, so the click arrives here as a signal
    // and the href is a mere placeholder.
    connect(lbWxRefresh, &QLabel::linkActivated, this, [this] { lbWxRefresh_Click(); });

    // The official account, once bound.
    frGZH = wxFrame(QStringLiteral("关注软件公众号"), this);
    auto *account = new QVBoxLayout(frGZH);
    account->setContentsMargins(twipsToPixels(240), twipsToPixels(240), twipsToPixels(240), twipsToPixels(300));
    imgWX = wxCentredLabel(QString(), frGZH);
    imgWX->setFixedHeight(twipsToPixels(3600));
    lbWX[2] = wxCentredLabel(QStringLiteral("扫码关注 澄川田径运动会管理系统 公众号"), frGZH);
    lbWX[3] = wxCentredLabel(QStringLiteral("公众号里面，可直接网络报名管理"), frGZH);
    cmdOK = new QPushButton(QStringLiteral("确定"), frGZH);
    account->addWidget(imgWX);
    account->addWidget(lbWX[2]);
    account->addWidget(lbWX[3]);
    account->addStretch();
    account->addWidget(cmdOK, 0, Qt::AlignHCenter);

    connect(cmdBinding, &QPushButton::clicked, this, &frmWX::cmdBinding_Click);
    connect(cmdfWxCancel, &QPushButton::clicked, this, &frmWX::cmdfWxCancel_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmWX::cmdOK_Click);
}

void frmWX::Form_Load()
{
    if (m_services)
        m_services->InitFormUI(this, QStringLiteral("微信绑定"), QString(), nullptr, nullptr);
    // The height is the frame's top and height plus a lower margin: 180 + 5985 + 240 = 6405 twips.
    setFixedSize(twipsToPixels(kWxWindowWidth), twipsToPixels(kWxFrameTop + kWxFrameHeight + 240));

    // The official account's own picture is the service's; until it is known the code leads
    // to the program's web site.
    const QString site = ServiceAddress(m_ctx, QStringLiteral("www"));
    // A null image covers both a missing address and a code that could not be made; either way the
    // text is shown in its place.
    const QImage code = site.isEmpty() ? QImage() : qrCodeImage(site, 4);
    if (code.isNull())
        imgWX->setText(ServiceNotConfiguredText);
    else
        imgWX->setPixmap(QPixmap::fromImage(code));

    // All frames start hidden, so the choice is brought up here when the window was opened with
    // operation 1.
    if (m_wxOp == 1) {
        setWindowTitle(QStringLiteral("绑定微信"));
        frBinding->move(twipsToPixels(180), twipsToPixels(180));
        frBinding->setVisible(true);
        lbfWX[8]->setText(QStringLiteral("主副微信绑定后，都可进行："));
        lbfWX[7]->setText(QStringLiteral("1、网络报名管理；"));
        lbfWX[0]->setText(QStringLiteral("2、网络报名测试。"));
        lbfWX[5]->setText(QStringLiteral("另，副微信也可拥有网络报名期间的报名管理"));
        lbfWX[6]->setText(QStringLiteral("建议：比赛结束后，及时解除副微信绑定"));
        for (int i : {8, 7, 0, 5, 6})
            lbfWX[i]->setVisible(true);
        for (int i : {1, 2, 3, 4, 9, 10})
            lbfWX[i]->setVisible(false);
    }
}

void frmWX::cmdBinding_Click()
{
    if (!optBinding[0]->isChecked() && !optBinding[1]->isChecked()) {
        MsgBoxEx(QStringLiteral("请选择绑定主微信，还是绑定副微信！"), MsgInformation, MsgTitleNote);
        return;
    }
    // From here on the value stands for the chosen binding, 1 for main and 2 for secondary. It
    // goes into the page address and later selects the success message.
    m_wxOp = optBinding[0]->isChecked() ? 1 : 2;
    const QString address = wxPageAddress(m_ctx, m_wxOp, QDateTime::currentDateTime());
    // The choice stays on screen when there is no address, as the frames are switched further
    // down.
    if (address.isEmpty()) {
        MsgBoxEx(ServiceNotConfiguredText, MsgInformation, MsgTitleNote);
        return;
    }
    frBinding->setVisible(false);
    frWX->setVisible(true);
    openPage(address);
}

void frmWX::cmdfWxCancel_Click()
{
    // The caller may have supplied no function, and the window stays open after the call.
    if (m_caller.unbindSecondary)
        m_caller.unbindSecondary();
}

void frmWX::lbWxRefresh_Click()
{
    // The address is the one built when the binding was chosen, with the time of that click.
    openPage(m_lastAddress);
}

void frmWX::cmdOK_Click()
{
    accept();
}

void frmWX::openPage(const QString &address)
{
    // On a refresh the argument refers to this same member; assigning a QString to itself leaves
    // it unchanged.
    m_lastAddress = address;
    // Hiding the old page uncovers the waiting text until bodyRead() shows the page again.
    frWxIn->setVisible(false);
    WB->open(address);
    setWaiting(true);
}

void frmWX::setWaiting(bool waiting)
{
    // This sets the window's own cursor rather than a stacked override, so repeated calls need no
    // matching count and done() can reset it at any time.
    if (waiting)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void frmWX::WB_TitleChange(const QString &title)
{
    if (m_unloaded || !WxTitleLogic::wantsBody(title))
        return;
    // The body may arrive after the dialog is deleted. The guarded pointer then reads as null, and
    // the flag covers a dialog that has ended but still exists. The title is captured by value, so
    // the body is judged with the title that asked for it.
    QPointer<frmWX> self(this);
    WB->readBody([self, title](std::optional<QString> body) {
        if (self && !self->m_unloaded)
            self->bodyRead(title, body);
    });
}

void frmWX::bodyRead(const QString &title, const std::optional<QString> &body)
{
    switch (m_titles.titleChanged(title, body)) {
    case WxTitleLogic::Action::Nothing:
        return;
    case WxTitleLogic::Action::ShowQr:
        frBinding->setVisible(false);
        // The page now covers the waiting text, and the user can scan.
        frWxIn->setVisible(true);
        frWX->setVisible(true);
        setWaiting(false);
        return;
    case WxTitleLogic::Action::NoUser:
        frWX->setVisible(false);
        // The wait cursor is cleared before the message box, which blocks until it is answered.
        setWaiting(false);
        MsgBoxEx(msgLines({QStringLiteral("无效帐号，或密码错误！"), QStringLiteral("请重新输入正确帐号、密码，再绑定。")}),
                 MsgCritical, QStringLiteral("错误"));
        reject();
        return;
    case WxTitleLogic::Action::Bound:
        frWX->setVisible(false);
        setWaiting(false);
        frGZH->move(twipsToPixels(150), frGZH->y());
        // The account frame is already up behind the message, and the window stays open until its
        // button is pressed.
        frGZH->setVisible(true);
        MsgBoxEx(msgLines({m_wxOp == 2 ? QStringLiteral("副微信绑定成功！") : QStringLiteral("主微信绑定成功！"),
                           QStringLiteral("建议：马上关注公众号。")}),
                 MsgInformation, MsgTitleNote);
        return;
    case WxTitleLogic::Action::Close:
        frWX->setVisible(false);
        // The cursor needs no reset here, since reject() ends in done(), which does it.
        reject();
        return;
    case WxTitleLogic::Action::Reload: {
        QPointer<frmWX> self(this);
        // Handling pending events can close or even delete this window, so the pointer is tested
        // before the flag is read and the page reloaded.
        QCoreApplication::processEvents();
        if (self && !m_unloaded)
            lbWxRefresh_Click();
        return;
    }
    }
}

void frmWX::done(int result)
{
    // Both accept() and reject() end here. The flag is set first so that nothing the page still
    // reports is acted on during the clean-up.
    m_unloaded = true;
    setWaiting(false);
    // Dropping the caller's functions releases whatever they captured and keeps them from being
    // called after the window has ended.
    m_caller = {};
    if (m_services)
        m_services->CloseHelpViews();
    // The base call hides the dialog and emits its finished signal, so it comes last, when the
    // clean-up is complete.
    QDialog::done(result);
}
