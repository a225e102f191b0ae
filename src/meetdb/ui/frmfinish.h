// The close-out window frmFinish, in two modes (AppContext::FinishMode):
//  - close-out ("Finish"): the open meet is over; the window describes the next meet, whose
//    basic settings the online backup carries (cmdUp);
//  - new meet (any other mode): entering a meet long past; the window describes this meet and
//    prepares the master from the previous one in place (cmdNewGame).
// Both list the records broken at the open meet (a list no one sees; the best mark of each
// record and event is carried over) and then ask for the open meet's short name. The checks and
// the preparation live in meetdb/newmeet.h, the records in meetdb/meetrecords.h.
#pragma once
#include "meetdb/newmeet.h"
#include "platform/gridmodel.h"

#include <QDate>
#include <QDialog>
#include <functional>

class DateField;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class WindowServices;
class frmFinish;

struct FinishWindowHooks {
    // The meet session objects the window ends and opens around the preparation.
    MeetSessionFactory makeSession;
    // Opens (true) the shared sub-event names on the program's session, or closes them.
    std::function<void(bool open)> openSubEventNames;
    // The online backup of the settings (close-out mode), once the dates and names passed their
    // checks; empty while the program has none.
    std::function<void(frmFinish *window)> onlineBackup;
    // Today's date (tests fix it).
    std::function<QDate()> today;
};

class frmFinish : public QDialog {
    Q_OBJECT
public:
    frmFinish(AppContext &ctx, FinishWindowHooks hooks, WindowServices *services = nullptr, QWidget *parent = nullptr);
    ~frmFinish() override;

    bool closeOutMode() const { return m_closeOut; }
    bool recordsExist() const { return m_recordsExist; }
    const GridModel &vsFlx() const { return m_vsFlx; }
    GridModel &vsFlx() { return m_vsFlx; }
    QString venue() const { return m_venue; }

    // The checks that come before any preparation: dates, then names (focus to the box at fault).
    bool checkBeforePreparation();
    // What a preparation writes, from the boxes as they stand.
    NewMeetPlan plan() const;

    // Prepares the master for the new meet and reopens the program's session on it; the window
    // closes when it worked.
    void cmdNewGameClick();

    QLineEdit *txtOGameName() const { return m_txtOGameName; }
    QLineEdit *txtGameNameJC() const { return m_txtGameNameJC; }
    QLabel *lblGameNameJC() const { return m_lblGameNameJC; }
    QLabel *lblJCNote() const { return m_lblJCNote; }
    QLineEdit *txtGameName() const { return m_txtGameName; }
    DateField *dateS() const { return m_dateS; }
    DateField *dateE() const { return m_dateE; }
    QGroupBox *frOld() const { return m_frOld; }
    QGroupBox *frNew() const { return m_frNew; }
    QPushButton *cmdNewGame() const { return m_cmdNewGame; }
    QPushButton *cmdUp() const { return m_cmdUp; }
    QLabel *lbl(int index) const { return index == 6 ? m_lbl6 : m_lbl7; }
    QProgressBar *PB() const { return m_PB; }
    QWidget *frame() const { return m_frame; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void buildControls();
    void layOut();
    void load();
    void setDates(const QDate &start, const QDate &end);
    void startChanged();
    void endChanged();
    void cmdUpClick();
    bool reopenSession();

    AppContext &m_ctx;
    FinishWindowHooks m_hooks;
    WindowServices *m_services;
    const bool m_closeOut;

    GridModel m_vsFlx;
    QString m_venue;
    int m_span = 7;
    bool m_recordsExist = false;
    bool m_settingDates = false;

    QWidget *m_frame = nullptr;
    QGroupBox *m_frOld = nullptr;
    QGroupBox *m_frNew = nullptr;
    QLineEdit *m_txtOGameName = nullptr;
    QLabel *m_lblGameNameJC = nullptr;
    QLineEdit *m_txtGameNameJC = nullptr;
    QLabel *m_lblJCNote = nullptr;
    QLineEdit *m_txtGameName = nullptr;
    DateField *m_dateS = nullptr;
    DateField *m_dateE = nullptr;
    QPushButton *m_cmdNewGame = nullptr;
    QPushButton *m_cmdUp = nullptr;
    QLabel *m_lbl6 = nullptr;
    QLabel *m_lbl7 = nullptr;
    QProgressBar *m_PB = nullptr;
};
