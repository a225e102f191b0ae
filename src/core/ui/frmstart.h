// The question asked when a meet whose first day lies more than 30 days back is entered:
// keep working on that meet ("查询竞赛信息") or prepare a new meet from it ("新建  运动会").
// Neither answer is preset; closing the window with its close box keeps the last one clicked.
#pragma once
#include <QDialog>
#include <QString>
#include <array>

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
