// The options window of the PE-test grouping frmFZ_TK ("体考、测试 特殊分组设置"), shown
// modally by the heat window's "体考分组" before the parts of the test events are grouped: the
// candidates in random order, and the last two heats sharing the rest evenly. The boxes come
// from the settings row FZ/TK (made "0|1" when missing) and go back to it however the window
// closes; "确定" also hands them to the heat window (confirmed()).
#pragma once
#include "scheduling/petestgrouping.h"

#include <QDialog>

class DataAccess;
class QCheckBox;
class QPushButton;
class WindowServices;

class frmFZ_TK : public QDialog {
    Q_OBJECT
public:
    frmFZ_TK(DataAccess &da, WindowServices *services = nullptr, QWidget *parent = nullptr);
    ~frmFZ_TK() override;

    QCheckBox *chkAthRnd() const { return m_chkAthRnd; }
    QCheckBox *chkGRP() const { return m_chkGRP; }
    QPushButton *cmdDBD() const { return m_cmdDBD; }
    // The boxes as they stand.
    TestGroupingOptions options() const;
    // "确定" closed the window.
    bool confirmed() const { return m_confirmed; }

    // Every way of closing ends here: the boxes are stored.
    void done(int result) override;

private:
    DataAccess &m_da;
    WindowServices *m_services;
    bool m_confirmed = false;
    bool m_stored = false;
    QCheckBox *m_chkAthRnd = nullptr;
    QCheckBox *m_chkGRP = nullptr;
    QPushButton *m_cmdDBD = nullptr;
};
