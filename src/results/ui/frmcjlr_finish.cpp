// Result entry's "编排 完成": the heat shown is finished (results/resultentryfinish.cpp does the
// work) and the window moves on to the next heat or round; the auto-finish box of the
// publishing frame; the checks that publishing and the documents make before a heat leaves.
#include "results/ui/frmcjlr.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "platform/ui/combopro.h"
#include "platform/gridmodel.h"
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
    // No edit is committed here: the callers' own steps (the no-show dialog) may have moved
    // the cursor on purpose.
    qint64 select = 0;
    QString error;
    const bool stopped = m_entry.stopsBeforeLeaving(nextRoundOnly, &select, &error);
    reshowAfterChecks(select);
    reportError(error);
    return !stopped;
}

void frmCJLR::reshowAfterChecks(qint64 select)
{
    // The rows as the checks left them (ties let stand, marks written); the cursor stays where
    // it was, or goes to the tied place the operator chose to correct.
    const GridModel &m = m_fgCJ->model();
    const int row = m_fgCJ->row();
    const qint64 current = row >= 1 && row < m.rows() ? m.rowData(row).toLongLong() : 0;
    const int col = m_fgCJ->col() >= 0 ? m_fgCJ->col() : int(ColResult);
    refreshAfterRanking();
    const int r = m.findRowByData(select ? select : current, 1);
    if (r <= 0)
        return;
    const bool was = m_loading;
    m_loading = true;
    m_fgCJ->select(r, select ? m_handPlaceCol : col);
    m_loading = was;
    rowChanged(-1, r);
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
        reshowAfterChecks(out.select);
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
