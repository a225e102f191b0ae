#include "services/ui/frmzfup.h"

#include "core/msgbox.h"
#include "platform/ui/combopro.h"
#include "results/ui/frmcjlr.h"
#include "services/teamtotalspage.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kZFUpBlinkMs = 150;
// The publishing button's own colour, light red (&H00C0C0FF), and the blink's white.
const QColor kZFUpLightRed(0xFF, 0xC0, 0xC0);
const QColor kZFUpWhite(Qt::white);

} // namespace

frmZFUp::frmZFUp(DataAccess &da, const TeamTotalsPageRequest &request, Publisher UpZFHtml)
    : QWidget(nullptr, Qt::Window), m_da(da), m_frmPar(request.frmPar), m_chkRsynTag(request.chkRsynTag),
      m_upZFHtml(std::move(UpZFHtml))
{
    setWindowTitle(QStringLiteral("总分发布&设置"));
    GgID = request.GgID;

    m_cpG = new ComboPro(this);
    // The names are padded by bytes, so the list reads in columns only in a fixed-pitch font.
    // A Chinese character is as wide as two blanks in it, as it is two bytes.
    QFont listFont(QStringLiteral("Noto Sans Mono CJK SC"));
    listFont.setStyleHint(QFont::Monospace);
    listFont.setPointSize(11);
    m_cpG->Combo()->setFont(listFont);
    m_cpG->setMinimumWidth(QFontMetrics(listFont).horizontalAdvance(QStringLiteral("x").repeated(32)) + 40);
    m_cmdZFUp = new QPushButton(QStringLiteral("发布"), this);
    m_cmdZFUp->setCursor(Qt::PointingHandCursor);
    m_cmdZFUp->setAutoDefault(false);
    m_chkRsyn = new QCheckBox(QStringLiteral("成绩发布时，自动发布相关组别团体总分\r\n\r\n电脑性能好、且网络速度快时，建议勾选"),
                              this);
    m_chkRsyn->setChecked(request.chkRsyn);
    m_cmdZFOk = new QPushButton(QStringLiteral("确定"), this);
    m_cmdZFOk->setCursor(Qt::PointingHandCursor);
    m_cmdZFOk->setAutoDefault(false);
    paintZFUp(false);

    auto *top = new QHBoxLayout;
    top->addWidget(m_cpG, 1);
    top->addWidget(m_cmdZFUp);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_chkRsyn, 1);
    bottom->addWidget(m_cmdZFOk, 0, Qt::AlignBottom);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_tmUp = new QTimer(this);
    m_tmUp->setInterval(kZFUpBlinkMs);
    connect(m_tmUp, &QTimer::timeout, this, &frmZFUp::tmUp_Timer);
    connect(m_cpG, &ComboPro::Change, this, &frmZFUp::cpG_Change);
    connect(m_cmdZFUp, &QPushButton::clicked, this, &frmZFUp::cmdZFUp_Click);
    connect(m_cmdZFOk, &QPushButton::clicked, this, &frmZFUp::cmdZFOk_Click);
    connect(m_chkRsyn, &QCheckBox::clicked, this, &frmZFUp::chkRsyn_Click);
    setTabOrder(m_cpG, m_cmdZFUp);
    setTabOrder(m_cmdZFUp, m_chkRsyn);
    setTabOrder(m_chkRsyn, m_cmdZFOk);
    Form_Activate();
}

frmZFUp::~frmZFUp() = default;

void frmZFUp::paintZFUp(bool white)
{
    const QColor colour = white ? kZFUpWhite : kZFUpLightRed;
    m_cmdZFUp->setProperty("BackColor", colour);
    m_cmdZFUp->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid #A0A0A0;"
                                            " padding: 4px 14px; }")
                                 .arg(colour.name()));
}

void frmZFUp::Form_Activate()
{
    QList<TeamTotalsGroup> groups;
    QString error;
    if (!readTeamTotalsGroups(m_da, &groups, &error)) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return;
    }
    const int wanted = GgID;
    const QSignalBlocker quiet(m_cpG);
    m_cpG->Clear();
    int chosen = groups.isEmpty() ? -1 : 0;
    for (int i = 0; i < groups.size(); ++i) {
        m_cpG->AddItem(teamTotalsGroupItem(groups[i]));
        m_cpG->setItemData(i, groups[i].gID);
        if (groups[i].gID == wanted)
            chosen = i;
    }
    if (chosen >= 0) {
        m_cpG->setListIndex(chosen);
        GgID = groups[chosen].gID;
    }
}

void frmZFUp::cpG_Change()
{
    if (m_cpG->ListIndex() >= 0)
        GgID = m_cpG->ItemData(m_cpG->ListIndex());
}

void frmZFUp::cmdZFUp_Click()
{
    if (Uploading || !m_upZFHtml)
        return;
    Uploading = true;
    paintZFUp(true);
    m_tmUp->start();
    QCoreApplication::processEvents();
    const QPointer<frmZFUp> alive(this);
    QString groupName;
    const QString published = m_upZFHtml(GgID, &groupName);
    if (!alive)
        return;
    Uploading = false;
    ZFGroupName = groupName;
    if (!published.isEmpty()) {
        Form_Activate();
        MsgBoxEx(ZFGroupName + QStringLiteral("团体总分表 发布成功！"), MsgInformation, MsgTitleNote);
    } else {
        MsgBoxEx(ZFGroupName + QStringLiteral("团体总分表 发布失败！\r\n\r\n若电脑网络正常，建议过会儿再试试..."), MsgCritical,
                 QStringLiteral("错误"));
    }
}

void frmZFUp::tmUp_Timer()
{
    if (!Uploading) {
        paintZFUp(false);
        m_tmUp->stop();
        return;
    }
    paintZFUp(m_cmdZFUp->property("BackColor").value<QColor>() == kZFUpLightRed);
}

void frmZFUp::chkRsyn_Click()
{
    const bool ticked = m_chkRsyn->isChecked();
    if (m_chkRsynTag == QLatin1String("CJLR") && m_frmPar)
        m_frmPar->zfRsyn = ticked ? 1 : 0;
    if (!writeTeamTotalsWithResults(m_da, ticked))
        MsgBoxEx(QStringLiteral("保存设置失败！"), MsgCritical, QStringLiteral("错误"));
}

void frmZFUp::handBack()
{
    // Result entry learns the setting and is enabled again; it forgets the window once.
    if (m_frmPar)
        m_frmPar->ZFUpClosed(m_chkRsyn->isChecked());
}

void frmZFUp::cmdZFOk_Click()
{
    hide();
    handBack();
}

void frmZFUp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Form_Activate();
}

void frmZFUp::closeEvent(QCloseEvent *event)
{
    // An upload under way ends with the window: its call returns and touches nothing more.
    handBack();
    m_frmPar = nullptr;
    QWidget::closeEvent(event);
}

QWidget *newFrmZFUp(DataAccess &da, const TeamTotalsPageRequest &request, frmZFUp::Publisher UpZFHtml)
{
    auto *window = new frmZFUp(da, request, std::move(UpZFHtml));
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}
