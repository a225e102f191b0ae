/*
 * Shows a modal dialog with one editable text, loaded from the database for the given mode and
 * stored back when confirmed. ask() runs the whole exchange: it builds the dialog, waits, and
 * turns the outcome into the stored text or nullopt. There are two ways out. cmdSubClick cleans,
 * checks and stores the text before it closes the dialog, while reject() closes only when
 * confirmAbandon agrees. The flags m_confirmed and m_abandoned record which way was taken, so the
 * question is not put again once it is settled.
 */
#include "entries/ui/frmsignproinfo.h"

#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "platform/twips.h"
#include "platform/ui/forbiddenkeys.h"
#include "platform/ui/formui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmSignProInfo::frmSignProInfo(DataAccess &da, SignNoticeMode mode, const QString &softTitle, WindowServices *services,
                               QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_da(da), m_mode(mode), m_services(services), m_noticeResult(int(mode))
{
    setModal(true);
    setWindowTitle(softTitle + QStringLiteral("__报名须知（") + signNoticeModeName(mode) + QStringLiteral("）"));

    m_txtSignInfo = new QPlainTextEdit(this);
    m_txtSignInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_txtSignInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtSignInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtSignInfo->setTabChangesFocus(true);
    m_txtSignInfo->setMinimumSize(twipsToPixels(9600), twipsToPixels(3600));
    // Qt asks the filter installed last first, so this dialog's eventFilter sees an event before
    // the ForbiddenKeyFilter does.
    m_txtSignInfo->installEventFilter(new ForbiddenKeyFilter(m_txtSignInfo));
    m_txtSignInfo->installEventFilter(this);

    // The note on one line, as written; the dialog is as wide as it needs.
    m_lbNote = new QLabel(QStringLiteral("注意：1、请务必认真填写报名须知，可最大限度的减轻报名组织工作；       "
                                         "2、每条（即每行）报名须知最多100个字符（或汉字）。"),
                          this);
    m_lbNote->setStyleSheet(QStringLiteral("color: red"));
    m_lbNote->setWordWrap(false);

    m_cmdSub = new QPushButton(QStringLiteral("确定"), this);
    m_cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    for (QPushButton *b : {m_cmdSub, m_cmdCancel}) {
        b->setMinimumSize(twipsToPixels(1200), twipsToPixels(400));
        b->setAutoDefault(false);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdSub);
    buttons->addSpacing(twipsToPixels(600));
    buttons->addWidget(m_cmdCancel);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_txtSignInfo, 1);
    layout->addWidget(m_lbNote);
    layout->addLayout(buttons);

    connect(m_cmdSub, &QPushButton::clicked, this, &frmSignProInfo::cmdSubClick);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmSignProInfo::reject);

    if (m_services)
        m_services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    QString error;
    const auto stored = loadSignNotice(m_da, m_mode, &error);
    // A failed read is reported but does not stop the dialog; it opens with an empty box.
    if (!stored)
        MsgBoxEx(msgLines({QStringLiteral("报名须知不能读取！"), error}), MsgCritical, MsgTitleNote);
    m_txtSignInfo->setPlainText(stored.value_or(QString()));
    fixWindowSize(this);
    centreOnOwner(this, nullptr);
}

frmSignProInfo::~frmSignProInfo() = default;

std::optional<QString> frmSignProInfo::ask(DataAccess &da, SignNoticeMode mode, const QString &softTitle,
                                           WindowServices *services, QWidget *parent)
{
    frmSignProInfo dialog(da, mode, softTitle, services, parent);
    dialog.exec();
    // The result starts as the mode and becomes 0 only in confirmAbandon, so 0 stands for an
    // abandoned dialog.
    if (dialog.NoticeResult() == 0)
        return std::nullopt;
    return dialog.NoticeText();
}

bool frmSignProInfo::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the box cleans its text: forbidden characters and tabs go, line breaks stay.
    if (watched == m_txtSignInfo && event->type() == QEvent::FocusOut) {
        const QString text = m_txtSignInfo->toPlainText();
        const QString clean = CleanText(text, QString(), false, 1);
        // Written back only when cleaning changed something, because setPlainText also resets the
        // cursor and the undo history.
        if (clean != text)
            m_txtSignInfo->setPlainText(clean);
    }
    return QDialog::eventFilter(watched, event);
}

void frmSignProInfo::cmdSubClick()
{
    // The text is cleaned again here and does not rely on a focus change having done it. The count
    // of long lines and the stored text both use this cleaned copy.
    const QString text = CleanText(m_txtSignInfo->toPlainText(), QString(), false, 1);
    const int tooLong = countLongNoticeLines(text);
    if (tooLong > 0) {
        MsgBoxEx(QStringLiteral("报名须知中，有 %1 行超过100个字符（或者汉字）！\r\n\r\n请修改报名须知。").arg(tooLong),
                 MsgInformation, MsgTitleNote);
        return;
    }
    QString error;
    const auto stored = storeSignNotice(m_da, m_mode, text, &error);
    if (!stored) {
        MsgBoxEx(msgLines({QStringLiteral("报名须知未能保存！"), error}), MsgCritical, MsgTitleNote);
        // After a failed check or a failed store the dialog stays open with the typed text, so the
        // operator can correct it or try again.
        return;
    }
    // NoticeText returns what storeSignNotice handed back, not the contents of the box.
    m_noticeText = *stored;
    m_confirmed = true;
    accept();
}

bool frmSignProInfo::confirmAbandon()
{
    if (m_confirmed || m_abandoned)
        return true;
    if (MsgBoxEx(QStringLiteral("是否终止创建【") + signNoticeModeName(m_mode) + QStringLiteral("】？"),
                 MsgYesNo | MsgQuestion, MsgTitleNote)
        != MsgYes)
        return false;
    // Both values are set before the dialog closes: the flag prevents a second question, the 0
    // tells ask() to return nullopt.
    m_abandoned = true;
    m_noticeResult = 0;
    return true;
}

void frmSignProInfo::reject()
{
    // Leaving out the base call on a "no" is what keeps the dialog open.
    if (confirmAbandon())
        QDialog::reject();
}
