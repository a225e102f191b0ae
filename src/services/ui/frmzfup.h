// The team-totals publishing window frmZFUp ("总分发布&设置"), opened by result entry's
// "总分 微信发布": the main groups with their last publication, "发布" to publish the chosen
// one, and the setting that publishes a group's totals with every heat's results. A window of
// its own (no parent), since result entry stays disabled while it is shown; closing it or
// "确定" hands the setting back to result entry and enables it. The page and its upload live
// in services/teamtotalspage.h.
#pragma once
#include "results/ui/resultswindows.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class ComboPro;
class DataAccess;
class QCheckBox;
class QPushButton;
class QTimer;

class frmZFUp : public QWidget {
    Q_OBJECT
public:
    // The publication of a group's main group: the time ("" on failure), its name back.
    using Publisher = std::function<QString(int gID, QString *groupName)>;

    frmZFUp(DataAccess &da, const TeamTotalsPageRequest &request, Publisher UpZFHtml);
    ~frmZFUp() override;

    ComboPro *cpG() const { return m_cpG; }
    QPushButton *cmdZFUp() const { return m_cmdZFUp; }
    QPushButton *cmdZFOk() const { return m_cmdZFOk; }
    QCheckBox *chkRsyn() const { return m_chkRsyn; }
    QTimer *tmUp() const { return m_tmUp; }

    int GgID = 0;
    bool Uploading = false;
    QString ZFGroupName;

    // Refills the list and chooses GgID's item (else the first).
    void Form_Activate();
    void cpG_Change();
    void cmdZFUp_Click();
    void cmdZFOk_Click();
    void chkRsyn_Click();
    void tmUp_Timer();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void paintZFUp(bool white);
    void handBack();

    DataAccess &m_da;
    QPointer<frmCJLR> m_frmPar;
    QString m_chkRsynTag;
    Publisher m_upZFHtml;
    ComboPro *m_cpG = nullptr;
    QPushButton *m_cmdZFUp = nullptr;
    QPushButton *m_cmdZFOk = nullptr;
    QCheckBox *m_chkRsyn = nullptr;
    QTimer *m_tmUp = nullptr;
};

// The window for result entry's request, publishing through UpZFHtml; not shown yet.
QWidget *newFrmZFUp(DataAccess &da, const TeamTotalsPageRequest &request, frmZFUp::Publisher UpZFHtml);
