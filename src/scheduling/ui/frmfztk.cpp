/*
 * Fills two check boxes from the stored grouping options, shows them in a modal dialog and writes
 * them back when it closes. The constructor builds the controls, reads the options and only then
 * fixes the window's size, so the size is taken from finished contents. Both accept() and reject()
 * lead to done(), where the boxes are saved once before the dialog ends.
 */
#include "scheduling/ui/frmfztk.h"

#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "platform/ui/formui.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The window's design size (twips); it grows to hold its texts.
constexpr int kTkWidth = 3900;
constexpr int kTkHeight = 2200;

} // namespace

frmFZ_TK::frmFZ_TK(DataAccess &da, WindowServices *services, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      m_da(da), m_services(services)
{
    setWindowTitle(QStringLiteral("体考、测试 特殊分组设置"));
    setModal(true);
    m_chkAthRnd = new QCheckBox(QStringLiteral("运动员顺序随机"), this);
    m_chkGRP = new QCheckBox(QStringLiteral("最后2小组人数平均"), this);
    m_chkGRP->setChecked(true);
    m_cmdDBD = new QPushButton(QStringLiteral("确定"), this);
    m_cmdDBD->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdDBD);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 20, 30, 16);
    layout->setSpacing(10);
    layout->addWidget(m_chkAthRnd);
    layout->addWidget(m_chkGRP);
    layout->addSpacing(10);
    layout->addLayout(buttons);
    connect(m_cmdDBD, &QPushButton::clicked, this, [this] {
        // Set before accept(), because accept() runs done() and ends the modal loop; a caller
        // reading confirmed() afterwards must find it true.
        m_confirmed = true;
        accept();
    });

    if (m_services)
        m_services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    QString error;
    const std::optional<TestGroupingOptions> stored = readTestGroupingOptions(m_da, &error);
    if (!stored)
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
    // A failed read falls back to default options, so the window still opens. These values replace
    // the check given to m_chkGRP above.
    const TestGroupingOptions o = stored.value_or(TestGroupingOptions{});
    m_chkAthRnd->setChecked(o.athRnd);
    m_chkGRP->setChecked(o.grp);
    fixWindowSize(this, kTkWidth, kTkHeight);
    centreOnOwner(this, parent);
}

frmFZ_TK::~frmFZ_TK()
{
    if (m_services)
        m_services->CloseHelpViews();
}

TestGroupingOptions frmFZ_TK::options() const
{
    TestGroupingOptions o;
    o.athRnd = m_chkAthRnd->isChecked();
    o.grp = m_chkGRP->isChecked();
    return o;
}

void frmFZ_TK::done(int result)
{
    // The flag goes up before the write, so done() writes at most once even if it is entered
    // again. A failed write is reported and the dialog still closes.
    if (!m_stored) {
        m_stored = true;
        if (!writeTestGroupingOptions(m_da, options()))
            MsgBoxEx(msgLines({QStringLiteral("体考分组设置未能保存！"), m_da.lastError().text()}), MsgCritical,
                     QStringLiteral("错误"));
    }
    QDialog::done(result);
}
