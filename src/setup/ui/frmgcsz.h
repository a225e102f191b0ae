// The regulations window frmGCSZ: the meet's name, venue, competition days and entry
// deadline (which it can also send to the online sign-up), which kinds of athlete may be
// entered, how special-recruit athletes score, the deduction for a no-show and the default
// admission rule. Everything is held in the controls and saved when the window closes; the
// reading, checking and saving live in Regulations. It also carries the new-meet reset.
#pragma once
#include "meetdb/standingschange.h"
#include "online/zevxmlhttp.h"
#include "setup/regulations.h"

#include <QPointer>
#include <QWidget>

class DataAccess;
class QCheckBox;
class DateField;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class RulePointsPane;
class UpDownArrows;
class WindowServices;
struct AppContext;

class frmGCSZ : public QWidget {
    Q_OBJECT
public:
    // http: how the deadline request reaches the service (tests send it to loopback).
    frmGCSZ(AppContext &ctx, DataAccess &da, WindowServices *services = nullptr, HttpClientSettings http = {},
            QWidget *parent = nullptr);
    ~frmGCSZ() override;

    // The controls' values as they would be saved.
    RegulationSettings settings() const;
    // The window's unload: checks, saves (a new name takes the meet's archive folder along)
    // and makes the stored name the meet's name (CurGameName), then recomputes whether the
    // meet has begun. False keeps the window open with nothing changed (the reason was shown).
    bool unloadChecked();
    // Result entry's keeping of the standings: points pushed to every group score the rounds
    // they change again, asking first for finished ones; unset: the points alone.
    void setStandingsChanger(StandingsChanger changer) { m_changeStandings = std::move(changer); }

    // The buttons' clicks.
    void modifyDeadline();
    void deleteAll();

    QLineEdit *txtGameName() const { return m_txtGameName; }
    QLineEdit *txtDD() const { return m_txtDD; }
    DateField *dateS() const { return m_dateS; }
    DateField *dateE() const { return m_dateE; }
    DateField *DateBM() const { return m_DateBM; }
    QPushButton *cmdModifySeDate() const { return m_cmdModifySeDate; }
    QPushButton *cmdDelAll() const { return m_cmdDelAll; }
    QCheckBox *chkBL(int index) const { return m_chkBL[index]; }
    QRadioButton *optTZ(int index) const { return m_optTZ[index]; }
    QCheckBox *chkTZJP() const { return m_chkTZJP; }
    QLabel *lbNTC() const { return m_lbNTC; }
    UpDownArrows *udTZ() const { return m_udTZ; }
    QCheckBox *chkAG() const { return m_chkAG; }
    RulePointsPane *scoringPane() const { return m_scoring; }
    // lbN(4): the deduction; the rule's numbers are the pane's lbN(1, 2, 3, 5).
    QLabel *lbN4() const { return m_lbDeduct; }
    UpDownArrows *UpDown2() const { return m_UpDown2; }
    QCheckBox *chkDNC() const { return m_chkDNC; }
    // The client of the last deadline request (null before the first one).
    ZEVxmlHttp *http() const { return m_http; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    void layOut();
    void fill(const RegulationSettings &s);
    void startChanged();
    void endChanged();
    void enableSpecialOptions();
    void setDeduction(int value);
    void setSpecialPlace(int value);
    void endHourglass();

    AppContext &m_ctx;
    DataAccess &m_da;
    WindowServices *m_services;
    HttpClientSettings m_httpSettings;
    Regulations m_regulations;
    StandingsChanger m_changeStandings;
    int m_length = 2;
    bool m_settingDates = false;
    bool m_ruleUnreadable = false;
    bool m_hourglass = false;
    QPointer<ZEVxmlHttp> m_http;

    QLineEdit *m_txtGameName = nullptr;
    QLineEdit *m_txtDD = nullptr;
    DateField *m_dateS = nullptr;
    DateField *m_dateE = nullptr;
    DateField *m_DateBM = nullptr;
    QPushButton *m_cmdModifySeDate = nullptr;
    QPushButton *m_cmdDelAll = nullptr;
    QCheckBox *m_chkBL[2] = {};
    QRadioButton *m_optTZ[2] = {};
    QCheckBox *m_chkTZJP = nullptr;
    QLabel *m_lbNTC = nullptr;
    UpDownArrows *m_udTZ = nullptr;
    QCheckBox *m_chkAG = nullptr;
    RulePointsPane *m_scoring = nullptr;
    QLabel *m_lbDeduct = nullptr;
    UpDownArrows *m_UpDown2 = nullptr;
    QCheckBox *m_chkDNC = nullptr;
};
