// The window frmSignProWeb (menu code 22, "创建网络报名系统"): the teams of the main groups
// (fgU) with their passwords, the sign-up deadline and its change on the service, the password
// mode, the sign-up options (SignupOptionsPane), and the three steps: creating the site
// (SignupCreation in services/signupcreation.h), the password documents and the blank Word
// entry forms. Its settings are stored when it closes.
#pragma once
#include "services/signupforms.h"
#include "services/ui/serviceswindows.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class DataAccess;
class DateField;
class DocBridge;
class GridView;
class ProgramDocBridge;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class SignupOptionsPane;
class ZEVxmlHttp;
struct AppContext;

class frmSignProWeb : public QWidget {
    Q_OBJECT
public:
    // fgU's columns; 用户名, gID, tID and WebSign are kept out of sight.
    enum TeamColumn { ColGroup, ColTeam, ColUser, ColPassword, ColGID, ColTID, ColWebSign, TeamColumns };
    // OptPWD's items.
    enum { OptUniform = 0, OptRandom = 1 };

    frmSignProWeb(AppContext &ctx, DataAccess &da, const ServicesWindowContext &context, QWidget *parent = nullptr);
    ~frmSignProWeb() override;

    // Reads the teams of the main groups into fgU.
    void LoadTeam();
    // "创建网络报名".
    void cmdCreate_Click();
    // "修改报名截止日期": the picker's date sent to the service.
    void cmdModifySeDate_Click();
    // "重置密码" (a double click, or Space on the button): new passwords, asked first.
    void cmdPWS_DblClick();
    // "生成密码表" and "空白报名表(草稿)".
    void cmdWordPWDs_Click();
    void cmdOutWordTable_Click();

    // The busy state: the status text unless "-", the controls off, the hourglass.
    void SetBusy(const QString &text);
    void EndBusy();
    bool busy() const { return m_busy; }

    GridView *fgU() const { return m_fgU; }
    const QList<SignTeamRow> &teams() const { return m_teams; }
    DateField *DateBM() const { return m_DateBM; }
    QPushButton *cmdModifySeDate() const { return m_cmdModifySeDate; }
    QGroupBox *fraPWD() const { return m_fraPWD; }
    QRadioButton *OptPWD(int item) const { return item == OptUniform ? m_optUniform : m_optRandom; }
    QPushButton *cmdPWS() const { return m_cmdPWS; }
    QPushButton *cmdCreate() const { return m_cmdCreate; }
    QCheckBox *chkEWM() const { return m_chkEWM; }
    QPushButton *cmdWordPWDs() const { return m_cmdWordPWDs; }
    QPushButton *cmdOutWordTable() const { return m_cmdOutWordTable; }
    QLabel *lbS() const { return m_lbS; }
    SignupOptionsPane *pane() const { return m_pane; }
    // The window's client (null once the window closed).
    ZEVxmlHttp *http() const { return m_http; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    QWidget *buildPasswordFrame();
    QLayout *buildSteps();
    void layOut();
    void load();
    void passwordModeChanged();
    // The options as the window shows them, the password mode included.
    SignupOptions shownOptions() const;
    void schoolMeetChanged(bool schoolMeet);
    DocBridge &bridge();

    AppContext &m_ctx;
    DataAccess &m_da;
    ServicesWindowContext m_context;
    QPointer<ZEVxmlHttp> m_http;
    std::unique_ptr<ProgramDocBridge> m_ownBridge;
    QList<SignTeamRow> m_teams;
    bool m_busy = false;

    QWidget *m_frame = nullptr;   // every control but the status, off while busy
    GridView *m_fgU = nullptr;
    QLabel *m_lbDate = nullptr;
    DateField *m_DateBM = nullptr;
    QPushButton *m_cmdModifySeDate = nullptr;
    QGroupBox *m_fraPWD = nullptr;
    QRadioButton *m_optUniform = nullptr;
    QRadioButton *m_optRandom = nullptr;
    QPushButton *m_cmdPWS = nullptr;
    SignupOptionsPane *m_pane = nullptr;
    QPushButton *m_cmdCreate = nullptr;
    QCheckBox *m_chkEWM = nullptr;
    QPushButton *m_cmdWordPWDs = nullptr;
    QPushButton *m_cmdOutWordTable = nullptr;
    QLabel *m_lbS = nullptr;
    QToolButton *m_imgV = nullptr;
};

// The factory of the window registry: nullptr without an open meet.
QWidget *newFrmSignProWeb(const ServicesWindowContext &context);
