// The WeChat binding window: the choice of main or secondary WeChat, the service's page with
// its QR code, and the official account's QR code once bound. It also asks the service to
// unbind the secondary WeChat, through the client of the window that opened it.
#pragma once
#include "meetdb/wxbinding.h"
#include "platform/ui/webpage.h"

#include <QDialog>
#include <QPointer>
#include <functional>

struct AppContext;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class WindowServices;

// The window that opened the binding (the login window) and what it lends it.
struct WxCaller {
    QPointer<QWidget> window;
    // Sends the unbinding of the secondary WeChat through the caller's client; the reply
    // arrives in the caller.
    std::function<void()> unbindSecondary;
};

class frmWX : public QDialog {
    Q_OBJECT
public:
    // wxOp 1: the binding choice. services: the common window set-up; may be null.
    frmWX(AppContext &ctx, int wxOp, WxCaller caller, const WebPageFactory &pageFactory,
          WindowServices *services = nullptr, QWidget *parent = nullptr);
    ~frmWX() override;

    // Controls, named as the window's design names them.
    QGroupBox *frBinding;
    QRadioButton *optBinding[2] = {};
    QPushButton *cmdBinding;
    QPushButton *cmdfWxCancel;
    QLabel *lbfWX[11] = {};
    QGroupBox *frWX;
    QWidget *frWxIn;
    WebPage *WB;
    QLabel *lbWait;
    QLabel *lbWX[4] = {};
    QLabel *lbWxRefresh;
    QGroupBox *frGZH;
    QLabel *imgWX;
    QPushButton *cmdOK;

    int WxOp() const { return m_wxOp; }
    // The window that opened this one; none once it unloaded.
    const WxCaller &caller() const { return m_caller; }

    // Handlers of the window's controls and of its page; the controls call them, tests too.
    void cmdBinding_Click();
    void cmdfWxCancel_Click();
    void lbWxRefresh_Click();
    void cmdOK_Click();
    void WB_TitleChange(const QString &title);

protected:
    // The unload: the caller is forgotten.
    void done(int result) override;

private:
    void buildControls(const WebPageFactory &pageFactory);
    void Form_Load();
    void bodyRead(const QString &title, const std::optional<QString> &body);
    void openPage(const QString &address);
    void setWaiting(bool waiting);

    AppContext &m_ctx;
    int m_wxOp;
    WxCaller m_caller;
    WindowServices *m_services;
    WxTitleLogic m_titles;
    QString m_lastAddress;
    bool m_unloaded = false;
};
