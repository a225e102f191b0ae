// The basic-data upload window frmApp_DB ("基础数据上传"), opened from the special-functions
// window: one button runs the whole upload (BasicUpload), the check box keeps the heat states
// already published, the bar shows how far it got. On opening it makes sure the publishing
// folder holds the guide, fetching it once.
#pragma once
#include "services/basicupload.h"
#include "services/ui/serviceswindows.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class DataAccess;
class ProgramDocBridge;
class QCheckBox;
class QEventLoop;
class QLabel;
class QProgressBar;
class QPushButton;
class ZEVxmlHttp;
struct AppContext;

class frmApp_DB : public QWidget {
    Q_OBJECT
public:
    frmApp_DB(AppContext &ctx, DataAccess &da, const ServicesWindowContext &context, QWidget *parent = nullptr);
    ~frmApp_DB() override;

    QCheckBox *chkSG() const { return m_chkSG; }
    QPushButton *cmdAppDBUp() const { return m_cmdAppDBUp; }
    QProgressBar *PB() const { return m_PB; }
    QLabel *lbPB() const { return m_lbPB; }
    QLabel *lbGameName() const { return m_lbGameName; }
    ZEVxmlHttp *http() const { return m_http; }

    // The pause before a retry; empty: the window waits that long while other work goes on.
    // Tests shorten it.
    std::function<bool(int ms)> retryPause;

    // "基础数据上传".
    BasicUpload::Outcome cmdAppDBUp_Click();
    // Fetches the guide when the publishing folder lacks it (the window does it once it shows).
    void fetchGuide();

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setControlsEnabled(bool on);
    void showProgress(int value, const QString &caption);
    bool pauseForRetry(int ms);
    DocBridge &bridge();

    AppContext &m_ctx;
    DataAccess &m_da;
    ServicesWindowContext m_context;
    QPointer<ZEVxmlHttp> m_http;
    std::unique_ptr<ProgramDocBridge> m_ownBridge;
    QLabel *m_lbGameName = nullptr;
    QLabel *m_lbInfo = nullptr;
    QCheckBox *m_chkSG = nullptr;
    QPushButton *m_cmdAppDBUp = nullptr;
    QProgressBar *m_PB = nullptr;
    QLabel *m_lbPB = nullptr;
    QEventLoop *m_pause = nullptr;
    bool m_uploading = false;
    bool m_closing = false;
    bool m_guideAsked = false;
};
