/*
 * Asks one question in a modal window and hands back one of two fixed answers. Clicks on the radio
 * buttons go through optClick into m_newOrOld, the OK button closes the window once a visible
 * choice is selected, and ask() reads the member after exec() returns. The member starts as
 * OldMeetAnswer, so closing the window without a click gives that.
 */
#include "core/ui/frmstart.h"

#include "core/entermeet.h"
#include "core/ui/formui.h"
#include "platform/msgbox.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>

frmStart::frmStart(WindowServices *services, QWidget *parent) : QDialog(parent), m_newOrOld(OldMeetAnswer)
{
    setWindowTitle(QStringLiteral("选择"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(5190 / 15, 3105 / 15);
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
        // clicked comes from the user and not from setChecked, so selecting the hidden button
        // below leaves the answer alone.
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
}

void frmStart::optClick(int index)
{
    m_newOrOld = index == 1 ? NewMeetAnswer : OldMeetAnswer;
}

void frmStart::cmdSubClick()
{
    // The three buttons share a parent and exclude one another, so the hidden one stays checked
    // until a visible one is clicked; until then the window stays open.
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
    QCoreApplication::processEvents();
    return window.NewOrOld();
}
