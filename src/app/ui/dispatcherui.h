// The menu dispatcher on the screen: the main window's choices go to MenuDispatcher, and this
// glue does what it asks of the windows. While an item is dispatched the main window is
// disabled with the hourglass; a chosen work window is built from the registry, shown
// modeless and deleted when it closes; the main window hides while it is open and shows
// again when it closes. It holds the one open work window (WorkForm), which the exit
// sequence closes.
#pragma once
#include "app/dispatcher.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

// What the glue needs of the main window; MainWindowAdapter below fits the main window.
class MainWindowPort {
public:
    virtual ~MainWindowPort() = default;
    virtual QWidget *mainWidget() = 0;
    // The sound switch.
    virtual bool soundOn() const = 0;
    // A work window opened: the main window remembers it and hides.
    virtual void hideForWorkWindow(QWidget *workWindow) = 0;
    // The work window closed: the main window shows again.
    virtual void showAgain() = 0;
};

// The port on a main window class with SoundOn(), hideForWorkWindow(QWidget *) and
// showAgain() (frmMain): MainWindowAdapter<frmMain> port(mainWindow);
template <class Main>
class MainWindowAdapter : public MainWindowPort {
public:
    explicit MainWindowAdapter(Main &main) : m_main(main) {}
    QWidget *mainWidget() override { return &m_main; }
    bool soundOn() const override { return m_main.SoundOn(); }
    void hideForWorkWindow(QWidget *workWindow) override { m_main.hideForWorkWindow(workWindow); }
    void showAgain() override { m_main.showAgain(); }

private:
    Main &m_main;
};

class DispatcherUi : public QObject, public DispatchHost {
    Q_OBJECT
public:
    DispatcherUi(MainWindowPort &main, const AppContext &context, const WorkWindows &windows,
                 PlaySound playSound, std::function<DataAccess *()> meet,
                 std::function<QDateTime()> now, QObject *parent = nullptr);
    ~DispatcherUi() override;

    MenuDispatcher &dispatcher() { return m_dispatcher; }
    // The open work window (WorkForm); nullptr when none is open.
    QWidget *workForm() const { return m_workForm; }
    // Closes the open work window (the exit sequence); false when it refused to close.
    bool closeWorkForm();

    // DispatchHost
    bool soundOn() const override;
    void setBusy(bool busy) override;
    bool openWindow(const WindowRequest &request) override;
    void runAction(const QString &action) override;

public slots:
    // A sub-menu item was chosen (connect the main window's menuItemChosen(int) here).
    void menuItemChosen(int code);
    // A picture button without sub-menu was clicked (7, 9, 10).
    void buttonChosen(int button);

signals:
    // The work window closed and the main window is shown again.
    void workFormClosed();

private:
    void watch(QWidget *window);
    void workFormGone();

    MainWindowPort &m_main;
    const WorkWindows &m_windows;
    MenuDispatcher m_dispatcher;
    QPointer<QWidget> m_workForm;
    QString m_workFormName;
    bool m_busy = false;
};
