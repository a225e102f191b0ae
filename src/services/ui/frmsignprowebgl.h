// The window frmSignProWebGL (menu code 23, "网络报名管理、导入网络报名表、查看修改报名表"):
// every team of the main groups with its password, contact, entry-table time and state on the
// sign-up site and its athlete counts (fgT); the service's team list fetched half a second after
// it opens and merged in (signupmanage.h), which marks the new tables; the sign-up deadline and
// team passwords changed on the service; a team's entry form opened from its row.
//
// Teams are added from the panel fraNT ("新增单位") and deleted from the menu ("删除单位")
// on the service and in the meet together (signupteams.h); "团体项目报名" opens the team-event
// entries (frmSignProWebTxmBM) with this window hidden meanwhile.
//
// The menu "导出" (also the grid's pop-up) hands the entries out (signupexports.h): the entry
// confirmation forms of all teams or of the current one, the current team's password card, and
// the spreadsheets of all entry information, the accompanying staff and the teams as listed.
//
// The new tables the merge marks are fetched and imported one at a time by DownSignTables
// (signtabledownload.h), with the busy state (fraT) and the progress bar dPB.
#pragma once
#include "entries/ui/frmsignup.h"
#include "services/signupmanage.h"
#include "services/ui/serviceswindows.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class DataAccess;
class DateField;
class DocBridge;
class ProgramDocBridge;
class SignTableDownload;
class SignTableFetcher;
class SignTableGrid;
class GridView;
class ComboPro;
class QAction;
class QGroupBox;
class QLineEdit;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
struct AppContext;

class frmSignProWebGL : public QWidget, public SignUpCaller {
    Q_OBJECT
public:
    enum Column { ColKey, ColPassword, ColContact, ColTime, ColMark, ColState, ColCounts, ColFullName, Columns };

    frmSignProWebGL(AppContext &ctx, DataAccess &da, const ServicesWindowContext &context, QWidget *parent = nullptr);
    ~frmSignProWebGL() override;

    // Whether the window loaded its teams (else the box "frmSignTableLoad_LoadErr" said why).
    bool loaded() const { return m_loaded; }

    // The grid from the meet: teams, markers, counts; then the widths, the states, row 1.
    bool fgTLoad();
    // The athlete counts of every team the meet knows, again.
    void RefreshRN();
    // The filter's captions from the rows' states.
    void CountStates();
    // The state filter (-1: the option chosen), then NextVisibleRow.
    void optVis_Click(int index = -1);
    // A hidden current row gives way to the next visible one below, else above; then the
    // current team's menu entries follow the row.
    void NextVisibleRow();
    // Column widths, hidden empty columns and the window's width from them.
    void SizeCols();
    // Fetches and imports the tables marked for download, one at a time (SignTableDownload).
    void DownSignTables();

    // The service's team list merged into the grid (tmLoad's work).
    void requestTeamList();
    void MergeWebTeams(const QString &reply);
    // "修改报名截止日期".
    void cmdModifySeDate_Click();
    // "修改密码": the current row's password cell opens for editing.
    void startPasswordEdit();
    // "查看/修改报名表" or a double click: the current row's entry form.
    void openSignUp();
    // "网页报名管理": the site's management page.
    void cmdWebAdmin_Click();
    // "新增单位" shows the add panel fraNT (fraT off meanwhile); "取消" hides it.
    void showAddPanel();
    void hideAddPanel();
    // "新增": the panel's team added on the service and in the meet, its row placed.
    void cmdAdd_Click();
    // "删除单位": the current row's team deleted on the service and in the meet.
    void deleteCurrentTeam();
    // "团体项目报名": the team-event entries, this window hidden meanwhile.
    void cmdTeamEvents_Click();

    // The exports of the menu "导出". The current team's need a visible data row.
    void exportWordTable(bool currentTeam);
    void exportPwsTable();
    void exportTeamList();
    void exportTeamStaff();
    void exportEntryInfo();

    // The busy state: fraT off, the hourglass (the progress bar shows the caption when given).
    void SetBusy(const QString &caption = QString());
    void EndBusy();
    bool busy() const { return m_busy; }
    bool bWebSign() const { return m_service && m_service->bWebSign(); }
    int LastReplyCode() const { return m_service ? m_service->LastReplyCode() : 0; }

    GridView *fgT() const { return m_fgT; }
    QWidget *fraT() const { return m_fraT; }
    QProgressBar *dPB() const { return m_dPB; }
    QRadioButton *optVis(int index) const { return m_optVis.value(index); }
    DateField *DateBM() const { return m_DateBM; }
    QPushButton *cmdModifySeDate() const { return m_cmdModifySeDate; }
    QPushButton *cmdSign() const { return m_cmdSign; }
    QPushButton *cmdPassword() const { return m_cmdPassword; }
    QPushButton *cmdWebAdmin() const { return m_cmdWebAdmin; }
    QPushButton *cmdTeamEvents() const { return m_cmdTeamEvents; }
    QPushButton *cmdExport() const { return m_cmdExport; }
    QMenu *mnuExport() const { return m_mnuExport; }
    // The export menu's entries for the current team (enabled with a visible data row).
    QAction *actPwsTable() const { return m_actPwsTable; }
    QAction *actWordTable() const { return m_actWordTable; }
    QAction *actWordAll() const { return m_actWordAll; }
    QAction *actEntryInfo() const { return m_actEntryInfo; }
    QAction *actTeamStaff() const { return m_actTeamStaff; }
    QAction *actPassword() const { return m_actPassword; }
    QAction *actSign() const { return m_actSign; }
    QAction *actDelete() const { return m_actDelete; }
    QAction *actTeamList() const { return m_actTeamList; }
    QAction *actAddTeam() const { return m_actAddTeam; }
    QGroupBox *fraNT() const { return m_fraNT; }
    ComboPro *cpG() const { return m_cpG; }
    QLineEdit *txtTName() const { return m_txtTName; }
    QLineEdit *txtPWS() const { return m_txtPWS; }
    QPushButton *cmdAdd() const { return m_cmdAdd; }
    QPushButton *cmdCancelAdd() const { return m_cmdCancelAdd; }
    // The team-event window while it is open.
    QDialog *teamEvents() const { return m_teamEvents; }
    QTimer &tmLoad() { return m_tmLoad; }
    frmSignUp *signUp() const { return m_signUp; }
    int FormWidth() const { return m_formWidth; }
    ZEVxmlHttp *http() const { return m_http; }
    // The table download while one runs (or ran).
    SignTableDownload *tableDownload() const { return m_tables.get(); }
    // Colours a row's state cell as its word says; the reason of a failed import, its cell's
    // tip, stays with that word only.
    void paintState(int row);
    // Where a web address goes (tests keep it); empty: the desktop's browser.
    void setAddressOpener(std::function<void(const QString &)> open) { m_openAddress = std::move(open); }

    // SignUpCaller
    QWidget *signUpCallerWindow() override { return this; }
    void signUpUnitsChanged() override;
    void signUpClosed() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    void layOut();
    QList<SignGridRow> gridRows() const;
    void applyRow(int row, const SignGridRow &values);
    void enableCurrentTeam();
    void passwordEdited(int row);
    void showPopup(int row, int col);
    void selectKey(const QString &key);
    void buildAddPanel();
    void placeAddPanel();
    void placeNewRow(int GgID, const QString &groupName, const QString &name, const QString &password);
    DocBridge &bridge();
    // The hourglass and the controls off while an export writes.
    std::function<void(bool)> exportBusy();
    // The current row when it is a visible data row, else 0.
    int currentTeamRow() const;

    AppContext &m_ctx;
    DataAccess &m_da;
    ServicesWindowContext m_context;
    QPointer<ZEVxmlHttp> m_http;
    std::unique_ptr<SignupTeamService> m_service;
    std::unique_ptr<SignTableGrid> m_tableGrid;
    std::unique_ptr<SignTableFetcher> m_tableFetcher;
    std::unique_ptr<SignTableDownload> m_tables;
    std::function<void(const QString &)> m_openAddress;
    QPointer<frmSignUp> m_signUp;
    QPointer<QDialog> m_teamEvents;
    QTimer m_tmLoad;
    bool m_loaded = false;
    bool m_busy = false;
    bool m_Unloading = false;
    bool m_passwordEditing = false;
    QString m_passwordBefore;
    int m_formWidth = 6225;
    int MeLeft = 0;
    int MeTop = 0;

    QWidget *m_fraT = nullptr;
    QList<QRadioButton *> m_optVis;
    GridView *m_fgT = nullptr;
    DateField *m_DateBM = nullptr;
    QLabel *m_lbDate = nullptr;
    QPushButton *m_cmdModifySeDate = nullptr;
    QPushButton *m_cmdSign = nullptr;
    QPushButton *m_cmdPassword = nullptr;
    QPushButton *m_cmdWebAdmin = nullptr;
    QPushButton *m_cmdTeamEvents = nullptr;
    QPushButton *m_cmdExport = nullptr;
    QMenu *m_mnuExport = nullptr;
    QMenu *m_mnuPopup = nullptr;
    QAction *m_actPwsTable = nullptr;
    QAction *m_actWordTable = nullptr;
    QAction *m_actWordAll = nullptr;
    QAction *m_actEntryInfo = nullptr;
    QAction *m_actTeamStaff = nullptr;
    QAction *m_actPassword = nullptr;
    QAction *m_actSign = nullptr;
    QAction *m_actDelete = nullptr;
    QAction *m_actTeamList = nullptr;
    QAction *m_actTeamListSeparator = nullptr;
    QAction *m_actAddTeam = nullptr;
    QGroupBox *m_fraNT = nullptr;
    ComboPro *m_cpG = nullptr;
    QLineEdit *m_txtTName = nullptr;
    QLineEdit *m_txtPWS = nullptr;
    QPushButton *m_cmdAdd = nullptr;
    QPushButton *m_cmdCancelAdd = nullptr;
    QProgressBar *m_dPB = nullptr;
    QToolButton *m_imgV = nullptr;
    std::unique_ptr<ProgramDocBridge> m_ownBridge;
};

// The factory of the window registry: nullptr without an open meet, or when the teams could
// not be read (the box said why).
QWidget *newFrmSignProWebGL(const ServicesWindowContext &context);
