// Result entry's "编排 完成": the heat shown is finished (results/resultentryfinish.cpp does the
// work) and the window moves on to the next heat or round; the auto-finish box of the
// publishing frame; the checks that publishing and the documents make before a heat leaves.
#include "results/ui/frmcjlr.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "results/resultentry.h"

#include <QCheckBox>
#include <QFrame>
#include <QLayout>
#include <QPushButton>

void frmCJLR::setUpFinishing()
{
    m_chkAutoSub = new QCheckBox(QStringLiteral("发布成功后\n自动编排完成"), m_fraRsUp);
    m_fraRsUp->layout()->addWidget(m_chkAutoSub);
    m_chkAutoSub->setChecked(AutoSub);
    connect(m_chkAutoSub, &QCheckBox::clicked, this, &frmCJLR::chkAutoSub_Click);
    // Documents need the heat ranked, its ties looked at and its qualifiers grouped first.
    documentGuard = [this](bool nextRoundOnly) { return leavingChecksPass(nextRoundOnly); };
}

void frmCJLR::chkAutoSub_Click()
{
    AutoSub = m_chkAutoSub->isChecked();
    const QString button = QStringLiteral("【") + m_cmdSub->text() + QStringLiteral("】");
    MsgBoxEx(AutoSub ? QStringLiteral("成绩 微信发布 成功后\r\n\r\n自动完成") + button
                           + QStringLiteral("操作\r\n\r\n〖未完成〗自动转换到〖已完成〗\r\n\r\n自动开始下一个项目或小组")
                     : QStringLiteral("成绩 微信发布 成功后\r\n\r\n需要手动") + button + QStringLiteral("操作"),
             MsgInformation, MsgTitleNote);
}

bool frmCJLR::leavingChecksPass(bool nextRoundOnly)
{
    m_fgCJ->finishEdit(true);
    qint64 select = 0;
    QString error;
    const bool stopped = m_entry.stopsBeforeLeaving(nextRoundOnly, &select, &error);
    // The rows as the checks left them (ties let stand, marks written).
    refreshAfterRanking();
    if (select) {
        const int r = m_fgCJ->model().findRowByData(select, 1);
        if (r > 0)
            m_fgCJ->select(r, m_handPlaceCol);
    }
    reportError(error);
    return !stopped;
}

void frmCJLR::cmdSub_Click()
{
    if (!m_entry.round() || !m_entry.sheet())
        return;
    m_fgCJ->finishEdit(true);
    ResultEntry::FinishRequest request;
    request.webCode = !m_ctx.GameCode.isEmpty();
    request.handleNoShows = [this](const QString &action) { return HandleDNC(action); };
    const int heatIndex = m_cpXZ->ListIndex();
    const ResultEntry::FinishOutcome out = m_entry.finishHeat(request);
    if (out.kind == ResultEntry::FinishOutcome::Kind::Failed) {
        reportError(out.error);
        return;
    }
    if (out.kind == ResultEntry::FinishOutcome::Kind::Refused) {
        refreshAfterRanking();
        if (out.select) {
            const int r = m_fgCJ->model().findRowByData(out.select, 1);
            if (r > 0)
                m_fgCJ->select(r, m_handPlaceCol);
        }
        return;
    }
    if (out.stays) {
        // The finished list keeps the heat shown; a reopened "综合" leaves the heat list.
        if (out.allHeatsReopened)
            for (int h = m_cpXZ->ListCount() - 1; h >= 0; --h)
                if (m_cpXZ->ItemData(h) == HeatView::AllHeats)
                    m_cpXZ->RemoveItem(h);
        return;
    }
    showNextAfterLeaving(heatIndex);
}
