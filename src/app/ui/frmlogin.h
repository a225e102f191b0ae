// The login window: the choice of a meet and of its data time (the lists come from
// MeetChoice), the member account that every online request sends (OnlineUser, OnlinePwd),
// and the doors to the download of a meet backed up online, the WeChat binding and the
// synchronisation with a removable drive. Closing it without entering a meet ends the program.
//
// Entering the meet and the windows of those doors belong to other parts of the program and
// come in through LoginHooks; a door whose window is not plugged in says so in a box.
#pragma once
#include "meetdb/loginlogic.h"
#include "platform/ui/webpage.h"

#include <QWidget>
#include <functional>

struct AppContext;
class ComboPro;
class QAbstractButton;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class SettingsStore;
class WindowServices;
class ZEVxmlHttp;
class frmLogin;

struct LoginHooks {
    // Enters the chosen meet once its data is in place, under the name the login checked;
    // showing the main window closes the login window.
    std::function<void(frmLogin *login, const ChosenMeet &meet)> enterMeet;
    // Starts the download of a meet backed up online.
    std::function<void(frmLogin *login)> cloudRestore;
    // The WeChat binding window, modal.
    std::function<void(frmLogin *login)> weChatBinding;
    // The synchronisation window in its "Login" mode, not modal.
    std::function<void(frmLogin *login)> softSync;
    // Ends the program at once.
    std::function<void()> endProgram;
    // Makes the window's client of the online services; empty: the program's own.
    std::function<ZEVxmlHttp *(QObject *owner)> createHttpClient;
};

class frmLogin : public QWidget {
    Q_OBJECT
public:
    // services: the common window set-up (help video); may be null.
    frmLogin(AppContext &ctx, SettingsStore &settings, MeetChoice::GameNameReader readGameName,
             LoginHooks hooks, WindowServices *services = nullptr, QWidget *parent = nullptr);
    ~frmLogin() override;

    // Controls, named as the window's design names them.
    QFrame *Frame;
    QLabel *lbl[6] = {};
    ComboPro *cpG;
    ComboPro *cpT;
    QProgressBar *PB;
    QGroupBox *frU;
    QLineEdit *txtUser;
    QLineEdit *txtPwd;
    QCheckBox *chkPwdVis;
    QLabel *lbS;
    QToolButton *imgWxBinding;
    QPushButton *cmdEnter;
    QPushButton *cmdSoftMove;
    QToolButton *imgV;
    // The window's client of the online services (the WeChat window uses it too): made when the
    // window loads, released when it unloads.
    ZEVxmlHttp *Http = nullptr;

    // Whether the user entered a meet (the window then closes without ending the program).
    bool entering() const { return m_entering; }
    // The meet chosen in cpG.
    MeetItem chosenMeet() const;

    // Handlers of the window's controls; the controls call them, tests too.
    void cpG_Change();
    void cmdEnter_Click();
    void chkPwdVis_Click();
    void cmdSoftMove_Click();
    void imgWxBinding_Click();

    // Replies of the window's HTTP client: AuthEnd code 6 is the reply to an unbinding;
    // AuthErr is a failed request (the third ends the program).
    void AuthEnd(int code, const QString &text);
    void AuthErr(int code, const QString &text);
    // A download that failed (the third ends the program).
    void DownFileErr(const QString &dFname);
    // The busy state of a long operation: the caption on the progress bar ("-": none), the
    // controls disabled, the busy pointer.
    void LoginBusy(const QString &caption);
    // Back from the busy state: the progress bar hidden, the controls enabled, the normal pointer.
    void LoginIdle();
    int authErrors() const { return m_authErrors; }
    int downloadErrors() const { return m_downErrors; }

    // Archives the master of the listed current meet before something replaces it; *archive
    // names the archive that holds it.
    bool BackUpCurDB(QString *error, QString *archive, QString *nextStep = nullptr);
    // Whether the meet of a downloaded database may take the master's place (its name is one a
    // meet may have, its archive folder no other meet's and no link); else *refusal says why.
    bool mayBecomeMaster(const QString &dbFile, QString *refusal, QString *nextStep = nullptr) const;
    // Loads the window again (a new client, the meets listed anew), keeping the typed account.
    void Reload();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    bool Form_Load(QString *error);
    void loadOrEnd();
    void takeAccount();
    void setBusyCursor(bool busy);
    void endProgram();
    void notPluggedIn(const QString &what);

    AppContext &m_ctx;
    SettingsStore &m_settings;
    LoginHooks m_hooks;
    WindowServices *m_services;
    MeetChoice m_choice;
    QList<MeetItem> m_meets;
    bool m_entering = false;
    bool m_busyCursor = false;
    int m_authErrors = 0;
    int m_downErrors = 0;
};

// The WeChat binding window of the login window, modal: it binds through the page the factory
// makes and unbinds through the login window's client, whose window shows the reply.
void showWeChatBinding(AppContext &ctx, frmLogin *login, const WebPageFactory &pages, WindowServices *services);
