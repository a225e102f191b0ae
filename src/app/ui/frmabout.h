// The About window frmAbout: the program's version, the idle minutes after which the program
// closes itself (udM, 3 to 30, kept in the settings row PCStop/Min), and the ways to the
// updater and to the Excel entry-form windows. The windows it leads to are hooks; a button
// whose window is not there stays hidden. When it closes without handing over to another
// window, it shows the main window again.
#pragma once
#include <QWidget>
#include <functional>

class DataAccess;
class QLabel;
class QPushButton;
class QSpinBox;
class ScheduleLock;
class WindowServices;
struct AppContext;

struct AboutHooks {
    std::function<void(int minutes)> setIdleMinutes; // frmMain.PCStopMin
    std::function<void()> openUpdater;               // the updater window's check of the program files
    std::function<void()> openBlankEntryForm;        // frmSignProExcel
    std::function<void()> openEntryFormImport;       // frmSignProExcelLoad
    std::function<void()> showMainWindow;
};

class frmAbout : public QWidget {
    Q_OBJECT
public:
    // lock: the schedule lock, which closes the entry-form import while it is on (nullptr: no lock).
    frmAbout(const AppContext &ctx, DataAccess &da, ScheduleLock *lock, AboutHooks hooks,
             WindowServices *services = nullptr, QWidget *parent = nullptr);
    ~frmAbout() override;

    QSpinBox *udM() const { return m_udM; }
    QLabel *lbM() const { return m_lbM; }
    QLabel *lbMS(int index) const { return m_lbMS[index]; }
    QPushButton *cmdLv() const { return m_cmdLv; }
    QPushButton *cmdXlsCreat() const { return m_cmdXlsCreat; }
    QPushButton *cmdXlsLoad() const { return m_cmdXlsLoad; }
    // Another window was opened from here and shows the main window in its turn.
    bool Handover() const { return m_handover; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void udMChange(int minutes);
    void handOver(const std::function<void()> &open);

    DataAccess &m_da;
    ScheduleLock *m_lock;
    AboutHooks m_hooks;
    WindowServices *m_services;
    bool m_handover = false;
    bool m_loading = true;
    QSpinBox *m_udM = nullptr;
    QLabel *m_lbM = nullptr;
    QLabel *m_lbMS[9] = {};
    QPushButton *m_cmdLv = nullptr;
    QPushButton *m_cmdXlsCreat = nullptr;
    QPushButton *m_cmdXlsLoad = nullptr;
};
