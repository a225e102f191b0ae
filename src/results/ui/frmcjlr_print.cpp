// The result entry window's announcement documents: the single print of the heat shown, the
// combined print of several finished heats through the sheets chooser, and the Word
// announcement. What they work out lives in resultdocs.h; the printing and the converter come
// through the results window context.
#include "results/ui/frmcjlr.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "documents/docbridge.h"
#include "documents/markuproutines.h"
#include "documents/ui/bridgeui.h"
#include "meetdb/meetdb.h"
#include "platform/ui/combopro.h"
#include "results/resultdocs.h"
#include "results/resultentry.h"
#include "results/ui/frmsqtszr.h"

#include <QApplication>
#include <QFrame>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <exception>

void frmCJLR::buildPrintControls()
{
    m_imgWord = new QToolButton(m_fPrintR);
    m_imgWord->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    m_imgWord->setToolTip(QStringLiteral("导出Word个数成绩公告"));
    m_imgWord->setAutoRaise(true);
    m_imgWord->setCursor(Qt::PointingHandCursor);
    m_fPrintR->layout()->addWidget(m_imgWord);
    // The printed announcements need their writer; the Word one the converter only.
    m_cmdPrint->setVisible(bool(m_context.printResultTable));
    m_cmdPrintR->setVisible(bool(m_context.printResultTable));
    m_fPrintR->setProperty("hooked", true);
    connect(m_cmdPrint, &QPushButton::clicked, this, &frmCJLR::cmdPrint_Click);
    connect(m_cmdPrintR, &QPushButton::clicked, this, &frmCJLR::cmdPrintR_Click);
    connect(m_imgWord, &QToolButton::clicked, this, &frmCJLR::imgWord_Click);
}

frmSQTSZR *frmCJLR::sheetChooser() const
{
    return m_sqtszr;
}

void frmCJLR::cmdPrint_Click()
{
    const std::optional<RoundSettings> &round = m_entry.round();
    if (!m_context.printResultTable || !round || (documentGuard && !documentGuard(false)))
        return;
    QString error;
    if (!markShownHeatForPrint(m_da, round->round, m_entry.sgID(), &error)) {
        reportError(error);
        return;
    }
    const AnnouncementPrint &print = m_entry.settings.print;
    const ResultTableJob job{print.rows, print.paper == 0 ? QStringLiteral("A4") : QStringLiteral("B5"),
                             announcementMarginTwips(print.margin), round->gcID, print.copies};
    QString ownTag;
    QString &tag = m_ctx.TheMeetDb ? m_ctx.TheMeetDb->Tag : ownTag;
    printResultTableTagged(tag, [this, &job] { m_context.printResultTable(this, job); });
}

void frmCJLR::cmdPrintR_Click()
{
    const std::optional<RoundSettings> &round = m_entry.round();
    if (!m_context.printResultTable || !round || (documentGuard && !documentGuard(false)))
        return;
    // The heats shown go to the chooser as finished ones in memory: no heat state is written
    // around it, so nothing is left finished when it fails.
    QList<int> heats;
    for (const HeatItem &item : m_entry.heatItems())
        heats << item.sgID;
    const QList<SheetHeat> shown = shownHeatsForChooser(round->round, m_entry.sgID(), heats);
    try {
        if (!m_sqtszr)
            m_sqtszr = new frmSQTSZR(m_ctx, m_da, m_context, SheetMode::Announcements, this);
        m_sqtszr->FromCJLR = QStringLiteral("In");
        m_sqtszr->chooseForResultEntry(m_entry.gcID(), m_cpTF->Text(), shown);
        if (runChooser)
            runChooser(*m_sqtszr);
        else
            m_sqtszr->showModally();
        if (m_sqtszr)
            m_sqtszr->FromCJLR = QStringLiteral("Out");
    } catch (const std::exception &e) {
        MsgBoxEx(QStringLiteral("操作不成功\r\n\r\nErr.Number：0\r\n\r\nErr.Description：") + QString::fromLocal8Bit(e.what()),
                 MsgCritical, QStringLiteral("PrintResult"));
    }
}

void frmCJLR::imgWord_Click()
{
    const std::optional<RoundSettings> &round = m_entry.round();
    if (!round || (documentGuard && !documentGuard(false)))
        return;
    const QString target = announcementDocTarget(m_ctx.OutPath, eventRoundText(m_cpXM->Text()), m_cpXZ->Text());
    if (!m_context.bridge && !m_printBridge)
        m_printBridge = std::make_shared<ProgramDocBridge>(m_ctx);
    DocBridge &bridge = m_context.bridge ? *m_context.bridge : m_printBridge->bridge();
    const QString paper = m_entry.settings.print.paper == 0 ? QStringLiteral("A4") : QStringLiteral("B5");
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    MakeMarkupDocument(m_ctx, bridge, QStringLiteral("项目之成绩公告"), target, 1,
                       [&](MarkupWriter &out, QString *why) {
                           return writeAnnouncementDoc(out, m_da, round->round.gerID(), m_entry.sgID(), paper,
                                                       m_ctx.CurGameName, m_ctx.BibClothDigits, why);
                       },
                       &error);
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    reportError(error);
}
