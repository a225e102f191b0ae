/*
 * Edits the first BmLimit::SwitchCount switches of the meet's BmLimit row through one check box
 * each. The constructor reads the row and sets the boxes; ticking a box changes nothing in the
 * meet until cmdSubClick reads the row afresh, lays the boxes over it and writes it back. A
 * successful write closes the dialog as accepted; a failed one leaves it open.
 */
#include "entries/ui/frmsigncol.h"

#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "meetdb/bmlimit.h"
#include "platform/ui/formui.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The dialog's design size (twips); it grows to hold its texts.
constexpr int kSignColWidth = 3600;
constexpr int kSignColHeight = 3300;

} // namespace

frmSignCol::frmSignCol(DataAccess &da, WindowServices *services, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      m_da(da), m_services(services)
{
    setWindowTitle(QStringLiteral("报名表可选项设置"));
    setModal(true);

    // A caption's position is the switch index that isOn reads and setOn stores, so moving a
    // caption alone would label the wrong switch. m_chkBL has five elements, which SwitchCount
    // must not exceed.
    const QString captions[BmLimit::SwitchCount] = {
        QStringLiteral("可填写出生年月"), QStringLiteral("可填写注册号/学号"), QStringLiteral("可报测验运动员"),
        QStringLiteral("可报特长运动员"), QStringLiteral("可填队员备注信息"),
    };
    auto *boxes = new QVBoxLayout;
    boxes->setSpacing(10);
    const BmLimit limit = BmLimit::read(m_da);
    for (int i = 0; i < BmLimit::SwitchCount; ++i) {
        m_chkBL[i] = new QCheckBox(captions[i], this);
        m_chkBL[i]->setChecked(limit.isOn(i));
        boxes->addWidget(m_chkBL[i]);
    }

    m_cmdSub = new QPushButton(QStringLiteral("确定"), this);
    m_cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    m_cmdSub->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdSub);
    buttons->addWidget(m_cmdCancel);
    buttons->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 20, 30, 16);
    layout->addLayout(boxes);
    layout->addSpacing(16);
    layout->addLayout(buttons);

    connect(m_cmdSub, &QPushButton::clicked, this, &frmSignCol::cmdSubClick);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    if (m_services)
        m_services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    fixWindowSize(this, kSignColWidth, kSignColHeight);
    centreOnOwner(this);
}

// Runs however the dialog was ended, so help views are closed after confirming as well as after
// cancelling.
frmSignCol::~frmSignCol()
{
    if (m_services)
        m_services->CloseHelpViews();
}

void frmSignCol::cmdSubClick()
{
    // Read again: the fields from 5 on belong to other windows and stay as they are now.
    BmLimit limit = BmLimit::read(m_da);
    for (int i = 0; i < BmLimit::SwitchCount; ++i)
        limit.setOn(i, m_chkBL[i]->isChecked());
    // On failure the dialog stays open with its ticks unchanged, so the user can try again or
    // cancel.
    if (!BmLimit::write(m_da, limit)) {
        MsgBoxEx(msgLines({QStringLiteral("报名表可选项未能保存！"), m_da.lastError().text()}), MsgCritical,
                 QStringLiteral("错误"));
        return;
    }
    accept();
}
