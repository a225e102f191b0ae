// The special-functions window frmSpeFun (button 10 of the main window): what the publishing
// and cloud-referee services do, the basic-data upload (frmApp_DB, this window hidden while it
// is open) and the cloud referees' account cards.
#pragma once
#include "services/cloudrefereecards.h"
#include "services/ui/frmappdb.h"
#include "services/ui/serviceswindows.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class DataAccess;
class ProgramDocBridge;
class QLabel;
class QPushButton;
struct AppContext;

// The window on the open meet, for the button; nullptr while no meet is open.
QWidget *newFrmSpeFun(const ServicesWindowContext &context);

class frmSpeFun : public QWidget {
    Q_OBJECT
public:
    frmSpeFun(AppContext &ctx, DataAccess &da, const ServicesWindowContext &context, QWidget *parent = nullptr);
    ~frmSpeFun() override;

    QPushButton *cmdAppDBUp() const { return m_cmdAppDBUp; }
    QPushButton *cmdCloudTable() const { return m_cmdCloudTable; }
    ZEVxmlHttp *http() const { return m_http; }
    // The upload window while it is open.
    frmApp_DB *appDB() const { return m_appDB; }

    // Opens the upload window; this one hides until it closes.
    frmApp_DB *cmdAppDBUp_Click();
    // "云裁判帐号密码表 导出".
    CloudCardsOutcome cmdCloudTable_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    DocBridge &bridge();

    AppContext &m_ctx;
    DataAccess &m_da;
    ServicesWindowContext m_context;
    QPointer<ZEVxmlHttp> m_http;
    QPointer<frmApp_DB> m_appDB;
    std::unique_ptr<ProgramDocBridge> m_ownBridge;
    QPushButton *m_cmdAppDBUp = nullptr;
    QPushButton *m_cmdCloudTable = nullptr;
};
