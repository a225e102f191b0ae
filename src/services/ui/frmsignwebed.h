// The dialog frmSignWebed of the sign-up creation: the teams the sign-up site already knows
// (registered, entered or changed there), each with a 保留 box; the kept ones are written into
// the meet as the creation goes on. Its result tells the creation to go on (Accepted: the
// caller reloads its team list) or to stop (Rejected). The records and the keep rule live in
// services/registeredteams.h.
#pragma once
#include "services/registeredteams.h"

#include <QDate>
#include <QDialog>

class DataAccess;
class GridView;
class QButtonGroup;
class QLabel;
class QPushButton;

class frmSignWebed : public QDialog {
    Q_OBJECT
public:
    enum Column {
        ColKey, ColPassword, ColFullName, ColRegistered, ColEntered, ColKeep, ColContact, ColPhone, ColQQ, ColInfo, ColumnCount
    };
    // OptSel's items.
    enum { OptKeepAll = 0, OptKeepNone = 1 };

    // sSigned: the service's answer of teams it knows ("<group>↑<team>↑<info>↓…"); today
    // decides which of them look like teams of an earlier meet.
    frmSignWebed(DataAccess &da, const QString &sSigned, const QDate &today, QWidget *parent = nullptr);
    ~frmSignWebed() override;

    GridView *fgT() const { return m_fgT; }
    QButtonGroup *OptSel() const { return m_optSel; }
    QPushButton *cmdSub() const { return m_cmdSub; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }
    QLabel *note() const { return m_note; }
    const QList<RegisteredTeam> &teams() const { return m_teams; }

    // True once the operator chose to go on with the creation.
    bool continueCreation() const { return result() == Accepted; }

    // The first activation: the box about the teams dropped for their age, once.
    void Form_Activate();
    void OptSel_Click(int item);
    // 确定: the ticked teams written into the meet, and the creation goes on.
    void cmdSub_Click();
    // 取消: asks, and stops the creation.
    void cmdCancel_Click();

protected:
    // The close box (and Escape) ask whether the creation goes on.
    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    void fillGrid(const QDate &today);
    void keepTicked();

    DataAccess &m_da;
    QList<RegisteredTeam> m_teams;
    int m_tooOld = 0;         // rows dropped for their age, until the box has told
    bool m_activated = false;
    bool m_decided = false;   // 确定 or 取消 decided; closing asks nothing more
    GridView *m_fgT = nullptr;
    QButtonGroup *m_optSel = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_cmdSub = nullptr;
    QPushButton *m_cmdCancel = nullptr;
};
