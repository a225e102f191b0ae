// The question asked when a meet whose first day lies more than 30 days back is entered:
// keep working on that meet ("查询竞赛信息") or prepare a new meet from it ("新建  运动会").
// Neither answer is preset; closing the window with its close box keeps the last one clicked.
//
// MeetEntryWindows is how the login window enters a meet: the program's session and schema
// upgrade, this question, and the windows of others through hooks.
#pragma once
#include "app/entermeet.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>

struct AppContext;
class QPushButton;
class QRadioButton;
class WindowServices;

class frmStart : public QDialog {
    Q_OBJECT
public:
    explicit frmStart(WindowServices *services = nullptr, QWidget *parent = nullptr);

    // "Old" or "New" (NewOrOld).
    QString NewOrOld() const { return m_newOrOld; }

    QRadioButton *opt(int index) const { return m_opt.at(index); }
    QPushButton *cmdSub() const { return m_cmdSub; }

    // Shows the question modally, lets pending window work run and gives the answer.
    static QString ask(WindowServices *services, QWidget *parent = nullptr);

private:
    void optClick(int index);
    void cmdSubClick();

    std::array<QRadioButton *, 3> m_opt{};
    QPushButton *m_cmdSub = nullptr;
    QString m_newOrOld;
};

class MeetEntryWindows : public MeetEntryHost {
public:
    struct Hooks {
        // The close-out window in its new-meet mode, shown modally.
        std::function<void()> prepareNewMeet;
        // Builds the main window and shows it in place of the splash and login windows
        // (ShowMainForm).
        std::function<void()> showMainForm;
        // Ends the program at once.
        std::function<void()> endProgram;
    };

    MeetEntryWindows(AppContext &ctx, QWidget *loginWindow, WindowServices *services, Hooks hooks);
    ~MeetEntryWindows() override;

    bool openSession() override;
    DataAccess &meetData() override;
    SchemaUpgradeResult upgradeSchema(DataAccess &da) override;
    QString askNewOrOld() override;
    void prepareNewMeet() override;
    void showMainForm() override;
    void setBusy(bool busy) override;
    void hideLoginWindow() override;
    void endProgram() override;

private:
    AppContext &m_ctx;
    QPointer<QWidget> m_login;
    WindowServices *m_services;
    Hooks m_hooks;
    int m_normalPointers = 0;   // normal pointers set over the caller's hourglass and not yet taken back
};
