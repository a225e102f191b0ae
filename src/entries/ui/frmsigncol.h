// The dialog frmSignCol ("报名表可选项设置") of the entry form's button "设计": five switches of
// the meet's BmLimit row — which athlete details the entry form asks for and whether test
// entrants and special-recruit athletes may be entered. "确定" stores them, keeping every other
// field of the row; "取消" leaves the row as it was. The entry form applies the columns again
// afterwards (ApplySignColumns).
#pragma once
#include <QDialog>

class DataAccess;
class QCheckBox;
class QPushButton;
class WindowServices;

class frmSignCol : public QDialog {
    Q_OBJECT
public:
    // services: the common window set-up (nullptr: none).
    frmSignCol(DataAccess &da, WindowServices *services = nullptr, QWidget *parent = nullptr);
    ~frmSignCol() override;

    // chkBL(0..4): birth date, registration/student number, test entrants, special-recruit
    // athletes, remark.
    QCheckBox *chkBL(int index) const { return m_chkBL[index]; }
    QPushButton *cmdSub() const { return m_cmdSub; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }

private:
    void cmdSubClick();

    DataAccess &m_da;
    WindowServices *m_services;
    QCheckBox *m_chkBL[5] = {};
    QPushButton *m_cmdSub = nullptr;
    QPushButton *m_cmdCancel = nullptr;
};
