#include "services/ui/frmspefun.h"

#include "core/appcontext.h"
#include "documents/ui/bridgeui.h"
#include "meetdb/meetdb.h"
#include "online/zevxmlhttp.h"
#include "services/ui/frmappdb.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget *newFrmSpeFun(const ServicesWindowContext &context)
{
    if (!context.ctx || !context.ctx->TheMeetDb)
        return nullptr;
    return new frmSpeFun(*context.ctx, context.ctx->TheMeetDb->data(), context);
}

frmSpeFun::frmSpeFun(AppContext &ctx, DataAccess &da, const ServicesWindowContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_da(da), m_context(context)
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__特殊功能"));
    // A service: what it does, and its button on the right.
    const auto section = [this](const QString &title, const QString &words, const QString &caption) {
        auto *box = new QGroupBox(title, this);
        auto *grid = new QGridLayout(box);
        auto *label = new QLabel(words, box);
        label->setWordWrap(true);
        grid->addWidget(label, 0, 0);
        auto *button = new QPushButton(caption, box);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumSize(button->sizeHint().width() + 24, button->sizeHint().height() * 3 / 2);
        grid->addWidget(button, 0, 1, Qt::AlignVCenter);
        grid->setColumnStretch(0, 1);
        return std::make_pair(box, button);
    };
    const auto [publish, upload] = section(QStringLiteral("微信发布、云服务"),
                                           QStringLiteral("成绩录入后即时发布到微信：观众、运动员和教练员扫描二维码，就能在手机上查看"
                                                          "竞赛日程、分组、成绩和团体总分。\r\n使用前先上传本运动会的基础数据；"
                                                          "编排有变动后请再上传一次。"),
                                           QStringLiteral("基础数据 上传"));
    m_cmdAppDBUp = upload;
    m_cmdAppDBUp->setToolTip(QStringLiteral("微信发布、或云服务 基础数据上传"));
    const auto [cloud, cards] = section(QStringLiteral("云裁判"),
                                        QStringLiteral("各裁判组用手机或平板登录云裁判网站，在场地上直接录入成绩，"
                                                       "成绩即时回传到本软件。\r\n导出的帐号密码表每个裁判组一张卡片，"
                                                       "卡片上有登录网址的二维码。"),
                                        QStringLiteral("云裁判帐号密码表 导出"));
    m_cmdCloudTable = cards;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(14);
    layout->addWidget(publish);
    layout->addWidget(cloud);
    setTabOrder(m_cmdAppDBUp, m_cmdCloudTable);
    connect(m_cmdAppDBUp, &QPushButton::clicked, this, [this] { cmdAppDBUp_Click(); });
    connect(m_cmdCloudTable, &QPushButton::clicked, this, [this] { cmdCloudTable_Click(); });

    m_http = makeServicesHttpClient(context, this);
    const QRect room = servicesScreenRoom(this);
    // A fixed window as tall as its wrapped texts need at its width.
    const int width = std::min(room.width() - 40, std::max(minimumSizeHint().width(), 720));
    setFixedSize(width, std::max(minimumSizeHint().height(), layout->totalHeightForWidth(width)));
    move(room.center() - rect().center());
}

frmSpeFun::~frmSpeFun() = default;

DocBridge &frmSpeFun::bridge()
{
    if (m_context.bridge)
        return *m_context.bridge;
    if (!m_ownBridge)
        m_ownBridge = std::make_unique<ProgramDocBridge>(m_ctx);
    return m_ownBridge->bridge();
}

frmApp_DB *frmSpeFun::cmdAppDBUp_Click()
{
    if (m_appDB)
        return m_appDB;
    auto *upload = new frmApp_DB(m_ctx, m_da, m_context);
    upload->setAttribute(Qt::WA_DeleteOnClose);
    m_appDB = upload;
    connect(upload, &frmApp_DB::closed, this, [this] { show(); });
    hide();
    upload->show();
    return upload;
}

CloudCardsOutcome frmSpeFun::cmdCloudTable_Click()
{
    if (!m_http)
        return CloudCardsOutcome::Failed;
    setEnabled(false);
    const CloudCardsOutcome outcome = MakeCloudRefereeCards(m_ctx, bridge(), *m_http);
    if (outcome != CloudCardsOutcome::Released)
        setEnabled(true);
    return outcome;
}

void frmSpeFun::closeEvent(QCloseEvent *event)
{
    if (m_appDB) {
        disconnect(m_appDB, nullptr, this, nullptr);
        m_appDB->close();
    }
    // A request still waiting ends at once and does nothing more.
    delete m_http;
    event->accept();
}
