/*
 * Asks whether to keep an old meet or prepare a new one, and gives the entry into a meet its
 * windows, pointer and session. frmStart stores an answer at each click on a visible choice, and
 * ask() returns the stored one however the window was closed. MeetEntryWindows passes its calls on
 * to the shared session in AppContext or to hooks, and openSession has to succeed before meetData
 * is used. It also counts the normal pointers it lays over the caller's hourglass, so that each
 * one is taken back.
 */
#include "app/ui/frmstart.h"

#include "core/appcontext.h"
#include "meetdb/meetdb.h"
#include "platform/ui/formui.h"
#include "core/msgbox.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>

// The answer starts as "Old", so closing the window without a click never leads to a new meet.
frmStart::frmStart(WindowServices *services, QWidget *parent) : QDialog(parent), m_newOrOld(OldMeetAnswer)
{
    setWindowTitle(QStringLiteral("选择"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont base;
    base.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC")});
    setFont(base);
    QFont big = base;
    big.setPointSizeF(14.25);
    big.setBold(true);

    const QString captions[] = {QStringLiteral("查询竞赛信息"), QStringLiteral("新建  运动会"), QStringLiteral("-")};
    for (int i = 0; i < 3; ++i) {
        auto *o = new QRadioButton(captions[i], this);
        o->setFont(big);
        o->setGeometry(60, 28 + i * 50, 240, 32);
        m_opt[i] = o;
        // Listens to clicked, which setChecked does not emit, so selecting the hidden choice below
        // does not count as an answer.
        connect(o, &QRadioButton::clicked, this, [this, i] { optClick(i); });
    }
    m_opt[1]->setStyleSheet(QStringLiteral("color: red;"));
    // The hidden choice is the one selected at first, so that neither visible answer is preset.
    m_opt[2]->hide();
    m_opt[2]->setChecked(true);

    m_cmdSub = new QPushButton(QStringLiteral("确定"), this);
    m_cmdSub->setFont(big);
    m_cmdSub->setGeometry(113, 134, 120, 40);
    connect(m_cmdSub, &QPushButton::clicked, this, &frmStart::cmdSubClick);

    if (services)
        services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    fixWindowSize(this, 5190, 3105);
    centreOnOwner(this, parent);
}

void frmStart::optClick(int index)
{
    m_newOrOld = index == 1 ? NewMeetAnswer : OldMeetAnswer;
}

void frmStart::cmdSubClick()
{
    // The hidden choice still being checked means that neither visible one was clicked.
    if (m_opt[2]->isChecked()) {
        MsgBoxEx(QStringLiteral("请选择：查询、或借用新建！"), MsgInformation, QStringLiteral("提示"));
        return;
    }
    accept();
}

QString frmStart::ask(WindowServices *services, QWidget *parent)
{
    frmStart window(services, parent);
    // Closed with its close box the window keeps the last answer clicked, so its result is not asked.
    window.exec();
    QApplication::processEvents();
    return window.NewOrOld();
}

// ---------------------------------------------------------------------------------------------

MeetEntryWindows::MeetEntryWindows(AppContext &ctx, QWidget *loginWindow, WindowServices *services, Hooks hooks)
    : m_ctx(ctx), m_login(loginWindow), m_services(services), m_hooks(std::move(hooks))
{
}

// Qt stacks override pointers, so those not yet taken back are removed here; otherwise the arrow
// would outlive this object.
MeetEntryWindows::~MeetEntryWindows()
{
    while (m_normalPointers > 0)
        setBusy(true);
}

// False means that the meet cannot be entered: either there is no session object, or the session
// has asked for the program to end.
bool MeetEntryWindows::openSession()
{
    if (!m_ctx.TheMeetDb) {
        MsgBoxEx(QStringLiteral("发生未知错误！"), MsgCritical, QStringLiteral("ZEVBeginErr"));
        return false;
    }
    m_ctx.TheMeetDb->ABC(QString());
    return !m_ctx.TheMeetDb->endProgramRequested();
}

// Dereferences the session without a test; openSession has checked that it exists.
DataAccess &MeetEntryWindows::meetData()
{
    return m_ctx.TheMeetDb->data();
}

SchemaUpgradeResult MeetEntryWindows::upgradeSchema(DataAccess &da)
{
    return upgradeMeetSchema(da, m_ctx);
}

QString MeetEntryWindows::askNewOrOld()
{
    return frmStart::ask(m_services, m_login);
}

void MeetEntryWindows::prepareNewMeet()
{
    if (!m_hooks.prepareNewMeet) {
        MsgBoxEx(QStringLiteral("“新建运动会”功能在本版本中尚未提供。"), MsgInformation, QStringLiteral("提示"));
        return;
    }
    if (m_login)
        m_login->hide();
    m_hooks.prepareNewMeet();
    // Tested again because the window may have been destroyed while the hook ran; the QPointer is
    // then null.
    if (m_login)
        m_login->show();
}

void MeetEntryWindows::showMainForm()
{
    if (m_hooks.showMainForm)
        m_hooks.showMainForm();
    else
        MsgBoxEx(QStringLiteral("主界面无法打开！"), MsgCritical, QStringLiteral("ZEVBeginErr"));
}

void MeetEntryWindows::setBusy(bool busy)
{
    // The login window keeps the hourglass while it enters; a question in between gets the
    // normal pointer and then gives the hourglass back.
    if (!busy) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        ++m_normalPointers;
    } else if (m_normalPointers > 0) {
        // Only pointers set here are removed. After two calls with false, two with true bring the
        // hourglass back, and a third does nothing instead of taking the caller's own.
        QApplication::restoreOverrideCursor();
        --m_normalPointers;
    }
}

void MeetEntryWindows::hideLoginWindow()
{
    if (m_login)
        m_login->hide();
}

void MeetEntryWindows::endProgram()
{
    if (m_hooks.endProgram)
        m_hooks.endProgram();
}
