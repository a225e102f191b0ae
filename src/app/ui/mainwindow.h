// The main window frmMain: the hub shown once a meet is entered. Eleven picture buttons
// (cmdImg 0..10); resting the mouse on eight of them opens a sub-menu panel (img) whose items
// (ImgS 1..6) light up under the mouse and, when clicked, hand their menu code to the
// dispatcher through menuItemChosen. The window also shows the meet name, a tip line, the
// clock, the sound switch, the schedule-lock marker and the help-video button, and it keeps
// the idle timer running while it is hidden behind a work window.
//
// What the load does to the meet lives in MainWindowLoad; the buttons, items, places and tips
// in menulayout.h. The dispatcher, the idle close and the exit are connected from outside.
#pragma once
#include "core/appcontext.h"
#include "app/mainwindowload.h"
#include "app/menulayout.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;

class DataAccess;
class WindowServices;
class ZEVxmlHttp;

// A picture that acts as a button: draws its picture over its whole area (nothing when it has
// none) and reports every mouse move over it, besides clicks and double-clicks.
class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PictureButton(QWidget *parent = nullptr);
    void setPicture(const QPixmap &picture);
    const QPixmap &picture() const { return m_picture; }

signals:
    void mouseMoved();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QPixmap m_picture;
};

// The picture store PicFlx: the menu's hover, panel and highlight pictures, and the markers
// that grids of other windows put in their fixed cells (row 10). Cells are filled from the
// program's own pictures and then from picture files of the same names in the program
// folder's DAT folder ("A31.dat"), which take precedence.
class PictureStore {
public:
    // Fills the cells from every file of folder with the ending suffix whose name has a cell.
    void load(const QString &folder, const QString &suffix);
    QPixmap picture(int row, int column) const;
    void setPicture(int row, int column, const QPixmap &picture);

private:
    std::array<std::array<QPixmap, PictureStoreColumns>, PictureStoreRows> m_cells;
};

// What the main window works with besides the context and the meet.
struct MainWindowServices {
    std::function<QDateTime()> now;                    // the clock; empty: the system's
    std::function<void(const QString &file)> playSound; // plays a sound file without waiting; empty: silent
    WindowServices *windowServices = nullptr;          // the common window set-up
    MainWindowLoad::GameBegunCheck checkGameBegun;     // whether the meet has begun
    std::function<void(bool open)> openSubEventNames;  // the shared list of sub-event names
    // Makes the window's client of the online services, owned by owner; empty: the window has none.
    std::function<ZEVxmlHttp *(QObject *owner)> createHttpClient;
};

class frmMain : public QWidget {
    Q_OBJECT
public:
    frmMain(AppContext &ctx, DataAccess &da, MainWindowServices services, QWidget *parent = nullptr);
    ~frmMain() override;

    // Form_Load: the steps of the load on the open meet and the window's own set-up. False
    // when an error ended the load early (a box has shown it).
    bool Form_Load();
    bool isLoaded() const { return m_loaded; }

    // The open sub-menu: its button (-1 none) and its highlighted item (-1 none).
    int CurButton() const { return m_curButton; }
    int CurItem() const { return m_curItem; }
    bool SoundOn() const { return m_soundOn; }
    int AthNoDigits() const { return m_ctx.AthNoDigits; }

    // Idle minutes allowed (the About window changes it) and whether the window is closing
    // itself because the program was idle.
    int PCStopMin = DefaultIdleMinutes;
    bool PCStop = false;

    // Shows the locked state of the schedule: the unlock marker over the left column.
    void LockSQBP();
    // Shows the unlocked state.
    void showUnlocked();

    // Plays a menu sound (tick.wav, film.wav, film2.wav) when the switch is on and the file exists.
    void playMenuSound(const QString &name);

    // The work window that is open, nullptr when none.
    QWidget *WorkForm() const { return m_workForm; }
    void setWorkForm(QWidget *window) { m_workForm = window; }

    // What decides whether the window may close (the exit sequence); empty: it closes.
    void setExitHandler(std::function<bool()> handler) { m_exitHandler = std::move(handler); }

    // Controls that other windows and the tests reach.
    PictureButton *cmdImg(int index) const { return m_cmdImg.at(index); }
    PictureButton *ImgS(int item) const { return m_imgS.at(item - 1); }
    PictureButton *img() const { return m_img; }
    PictureButton *imgSound(int index) const { return m_imgSound.at(index); }
    PictureButton *imgLock() const { return m_imgLock; }
    PictureButton *imgUnLock() const { return m_imgUnLock; }
    PictureButton *imgV() const { return m_imgV; }
    QWidget *SP() const { return m_sp; }
    QLabel *lbGameName() const { return m_lbGameName; }
    QLabel *lbTip() const { return m_lbTip; }
    QLabel *lbDate() const { return m_lbDate; }
    QLabel *lbTime() const { return m_lbTime; }
    QLabel *imgQYkf() const { return m_imgQYkf; }
    QLabel *lbQYkf() const { return m_lbQYkf; }
    const PictureStore &PicFlx() const { return m_picFlx; }

    // Timers: the clock, the idle check (whose tick the exit handles) and the lock offer
    // after the order book (off).
    QTimer TM;
    QTimer tmPCStop;
    QTimer tmoBook;
    QTimer tmLoad;

    // The window's client of the online services, made by tmLoad's tick. Its AuthErr and Err800
    // are of no interest here and stay unconnected.
    QPointer<ZEVxmlHttp> Http;

public slots:
    // A work window opens: the window remembers it and hides.
    void hideForWorkWindow(QWidget *workWindow);
    // The work window closed: the window shows again, forgets it and shows the meet name,
    // which the work window may have changed.
    void showAgain();
    // The clock's tick.
    void tickClock();
    // The mouse over a button, an item, the panel, the background.
    void cmdImgMouseMove(int button);
    void ImgSMouseMove(int item);
    void imgMouseMove();
    void closeSubMenu();
    // The sound switch image i was clicked.
    void imgSoundClick(int index);

signals:
    // An item of a sub-menu was chosen: button × 10 + item.
    void menuItemChosen(int code);
    // A picture button without sub-menu (7, 9, 10) was clicked.
    void buttonChosen(int button);
    // The idle timer ticked (every minute, also while the window is hidden).
    void idleCheckDue();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void Activate();
    void showGameName();
    QPoint scaled(const QPoint &p) const;
    QRect scaled(const QRect &r) const;
    QDateTime now() const;
    void showSoundSwitch();

    AppContext &m_ctx;
    DataAccess &m_da;
    MainWindowServices m_services;
    PictureStore m_picFlx;
    QPixmap m_background;
    std::array<PictureButton *, 11> m_cmdImg{};
    std::array<QPixmap, 11> m_buttonPictures;
    std::array<QString, 11> m_tags;
    std::array<PictureButton *, MaxMenuItems> m_imgS{};
    std::array<QString, MaxMenuItems> m_itemTips;
    std::array<PictureButton *, 2> m_imgSound{};
    PictureButton *m_img = nullptr;
    PictureButton *m_imgLock = nullptr;
    PictureButton *m_imgUnLock = nullptr;
    PictureButton *m_imgV = nullptr;
    QWidget *m_sp = nullptr;
    QLabel *m_lbGameName = nullptr;
    QLabel *m_lbTip = nullptr;
    QLabel *m_lbDate = nullptr;
    QLabel *m_lbTime = nullptr;
    QLabel *m_imgQYkf = nullptr;
    QLabel *m_lbQYkf = nullptr;
    QPointer<QWidget> m_workForm;
    std::function<bool()> m_exitHandler;
    int m_curButton = -1;
    int m_curItem = -1;
    bool m_soundOn = true;
    bool m_loaded = false;
};

// Shows the main window in place of the splash window and the window that entered the meet
// (both closed). Without a main window it says so (title "ZEVBeginErr").
void ShowMainForm(frmMain *main, QWidget *splash, QWidget *caller);
