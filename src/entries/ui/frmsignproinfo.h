// The sign-up notice dialog frmSignProInfo ("报名须知"), shown modally before the blank Excel
// entry workbooks are made (ExcelBooks) and before the online sign-up is created (WebSign).
// The operator edits the lines and confirms them; the lines are stored (SignNotice logic in
// entries/signnotice.h) and handed back to the caller, or the operator abandons and the caller
// stops.
#pragma once
#include "entries/signnotice.h"

#include <QDialog>
#include <optional>

class DataAccess;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class WindowServices;

class frmSignProInfo : public QDialog {
    Q_OBJECT
public:
    frmSignProInfo(DataAccess &da, SignNoticeMode mode, const QString &softTitle, WindowServices *services = nullptr,
                   QWidget *parent = nullptr);
    ~frmSignProInfo() override;

    // NoticeResult: the mode while the dialog is open or confirmed, 0 when abandoned.
    int NoticeResult() const { return m_noticeResult; }
    // NoticeText: the confirmed lines joined by "\r\n".
    QString NoticeText() const { return m_noticeText; }

    QPlainTextEdit *txtSignInfo() const { return m_txtSignInfo; }
    QLabel *lbNote() const { return m_lbNote; }
    QPushButton *cmdSub() const { return m_cmdSub; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }

    // Shows the dialog modally; the confirmed NoticeText, nullopt when the operator abandoned.
    static std::optional<QString> ask(DataAccess &da, SignNoticeMode mode, const QString &softTitle,
                                      WindowServices *services, QWidget *parent);

public slots:
    // 取消, Escape and the close button: an unconfirmed dialog asks first.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cmdSubClick();
    // The unload of an unconfirmed dialog: asks whether to stop; true when it may close.
    bool confirmAbandon();

    DataAccess &m_da;
    SignNoticeMode m_mode;
    WindowServices *m_services;
    int m_noticeResult = 0;
    QString m_noticeText;
    bool m_confirmed = false;
    bool m_abandoned = false;
    QPlainTextEdit *m_txtSignInfo = nullptr;
    QLabel *m_lbNote = nullptr;
    QPushButton *m_cmdSub = nullptr;
    QPushButton *m_cmdCancel = nullptr;
};
