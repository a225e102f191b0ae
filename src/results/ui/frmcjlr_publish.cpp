// Result entry's publishing of results online ("成绩 微信发布"): 发布 sends the heat shown (or
// all heats) to the meet's web service through the window's own HTTP client, optionally with
// the team totals of its main group, and optionally finishes the heat once the service has
// accepted it; "总分 微信发布" opens the team-totals publishing window. The request's texts live
// in results/publishing.h.
#include "results/ui/frmcjlr.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "online/zevxmlhttp.h"
#include "platform/ui/gridview.h"
#include "results/publishing.h"
#include "results/resultentry.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kRsUpBlinkMs = 150;
// The publishing buttons' own colour, light red (&H00C0C0FF), and the blink's white.
const QColor kRsUpLightRed(0xFF, 0xC0, 0xC0);
const QColor kRsUpWhite(Qt::white);

} // namespace

QFrame *frmCJLR::buildPublishing(QWidget *parent)
{
    m_fraRsUp = new QFrame(parent);
    m_fraRsUp->setFrameShape(QFrame::StyledPanel);
    m_fraRsUp->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *layout = new QVBoxLayout(m_fraRsUp);
    layout->addWidget(new QLabel(QStringLiteral("成绩 微信发布"), m_fraRsUp));
    m_cmdRsUp = new QPushButton(QStringLiteral("发布"), m_fraRsUp);
    m_cmdRsUp->setAutoDefault(false);
    layout->addWidget(m_cmdRsUp);
    // chkAutoSub comes below the button (setUpFinishing).
    m_fraRsUp->hide();
    paintUpButton(m_cmdRsUp, false);
    paintUpButton(m_cmdZFUp, false);

    m_tmUp = new QTimer(this);
    m_tmUp->setInterval(kRsUpBlinkMs);
    connect(m_tmUp, &QTimer::timeout, this, &frmCJLR::tmUp_Timer);
    connect(m_cmdRsUp, &QPushButton::clicked, this, &frmCJLR::cmdRsUp_Click);

    // The window's own client, made as it loads and released as it unloads.
    m_http = m_context.createHttpClient ? m_context.createHttpClient(this) : new ZEVxmlHttp(m_ctx, this);
    connect(m_http, &ZEVxmlHttp::UpFileEnd, this, &frmCJLR::UpFileEnd);
    connect(m_http, &ZEVxmlHttp::UpFileErr, this, &frmCJLR::UpFileErr);
    return m_fraRsUp;
}

void frmCJLR::closePublishing()
{
    m_tmUp->stop();
    // An upload still waiting ends at once (its call returns and touches nothing more).
    delete m_http;
    m_http = nullptr;
    if (m_frmZFUp)
        m_frmZFUp->close();
}

void frmCJLR::paintUpButton(QPushButton *button, bool white)
{
    const QColor colour = white ? kRsUpWhite : kRsUpLightRed;
    button->setProperty("BackColor", colour);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid #A0A0A0;"
                                         " padding: 4px 10px; }")
                              .arg(colour.name()));
}

int frmCJLR::effectiveZfRsyn() const
{
    return m_context.teamTotalsPage && m_context.UpZFHtml ? zfRsyn : 0;
}

void frmCJLR::cmdRsUp_Click()
{
    if (!m_entry.round() || !m_entry.sheet() || !m_http)
        return;
    const RoundSettings round = *m_entry.round();
    const int sgID = m_entry.sgID();
    // 1. Barred no-shows are marked in their later rounds first, and go with the results.
    DNC_Ret.clear();
    if (m_entry.settings.deduct == -1 && !round.mltperson && HandleDNC(QStringLiteral("微信上传")) == -1)
        return;
    // 2.
    if (round.isCombinedTotal()) {
        QString error;
        const std::optional<int> open = readUnfinishedSubEvents(m_da, round.round, &error);
        if (!open) {
            reportError(error);
            return;
        }
        if (*open > 0) {
            MsgBoxEx(subEventProgressText(*open), MsgInformation, MsgTitleNote);
            return;
        }
    }
    // 3.
    if (!publishGuardsPass())
        return;
    // 4.
    PublishView view;
    view.round = round.round;
    view.sgID = sgID;
    view.gN = round.gN;
    view.pointsShown = !m_fgCJ->model().colHidden(ColScore);
    QString error;
    const std::optional<QList<PublishRow>> rows = readPublishRows(m_da, round.round, sgID, &error);
    if (!rows) {
        reportError(error);
        return;
    }
    const QString body = publishBody(*rows, publishExtraFields(view), DNC_Ret);
    const QString upa = publishUpa(view, publishSex(m_entry.roundText(), round.round.eventID));
    // 5.
    m_upResults = true;
    paintUpButton(m_cmdRsUp, true);
    QCoreApplication::processEvents();
    m_tmUp->start();
    m_rsUpTag = QStringLiteral("1");
    m_publishedGerID = round.round.gerID();
    m_publishedSgID = sgID;
    m_entry.publishing().sent(round.round, sgID);
    const QPointer<frmCJLR> alive(this);
    const HttpOutcome outcome = m_http->UpFile(resultsUploadScript(), kResultsUploadCode, upa, QString(), body,
                                               kResultsUploadTimeoutMs);
    if (!alive || outcome.kind == HttpOutcome::Released)
        return;
    m_upResults = false;
    // 6.
    if (m_rsUpTag != QLatin1String("2") || effectiveZfRsyn() != 1)
        return;
    // 7.
    m_upTotals = true;
    paintUpButton(m_cmdZFUp, true);
    m_tmUp->start();
    QCoreApplication::processEvents();
    QString groupName;
    const QString published = m_context.UpZFHtml(round.round.gID, &groupName);
    if (!alive)
        return;
    m_upTotals = false;
    // 8, 9.
    const QString hint = publishHint(m_entry.filter() == ListFilter::Finished, AutoSub, m_cmdSub->text());
    const bool totals = !published.isEmpty();
    MsgBoxEx(publishTotalsText(totals, groupName, hint), totals ? MsgInformation : MsgCritical, MsgTitleNote);
    // 10.
    if (AutoSub)
        finishPublishedHeat();
}

void frmCJLR::UpFileEnd(int Code, const QString &Msg)
{
    if (Code != kResultsUploadCode)
        return;
    m_upResults = false;
    m_rsUpTag = QStringLiteral("2");
    const RoundKey heat = RoundKey::fromGerID(m_publishedGerID);
    m_entry.publishing().accepted(heat, m_publishedSgID);
    // The team totals follow in the click itself.
    if (effectiveZfRsyn() == 1)
        return;
    const QString hint = publishHint(m_entry.filter() == ListFilter::Finished, AutoSub, m_cmdSub->text());
    MsgBoxEx(Msg + hint, MsgInformation, MsgTitleNote);
    if (AutoSub)
        finishPublishedHeat();
}

void frmCJLR::UpFileErr(int Code, const QString &Msg)
{
    m_upResults = false;
    if (Code != 0)
        MsgBoxEx(publishFailureText(Msg), MsgCritical, QStringLiteral("错误"));
}

void frmCJLR::tmUp_Timer()
{
    // Each button running its upload blinks between its light red and white.
    const QList<QPair<QPushButton *, bool>> buttons{{m_cmdRsUp, m_upResults}, {m_cmdZFUp, m_upTotals}};
    for (const auto &[button, running] : buttons) {
        const bool lightRed = button->property("BackColor").value<QColor>() == kRsUpLightRed;
        paintUpButton(button, lightRed && running);
    }
    if (!m_upResults && !m_upTotals)
        m_tmUp->stop();
}

void frmCJLR::cmdZFUp_Click()
{
    if (!m_context.teamTotalsPage)
        return;
    const int gID = m_entry.round() ? m_entry.round()->round.gID : 0;
    const int GgID = gID > 0 ? readMainGroup(m_da, gID) : 0;
    setEnabled(false);
    if (!m_frmZFUp) {
        TeamTotalsPageRequest request;
        request.frmPar = this;
        request.GgID = GgID;
        request.chkRsyn = zfRsyn == 1;
        m_frmZFUp = m_context.teamTotalsPage(request);
    }
    if (!m_frmZFUp) {
        setEnabled(true);
        return;
    }
    // Its right edge on this window's right edge, its top just below the button.
    QWidget *w = m_frmZFUp;
    w->adjustSize();
    const QPoint below = m_cmdZFUp->mapToGlobal(QPoint(0, m_cmdZFUp->height()));
    const int right = frameGeometry().right();
    w->move(right - w->frameGeometry().width() + 1, below.y() + (frameGeometry().height() - height()) / 2);
    w->show();
    w->setEnabled(true);
    bfrmZFUp = true;
}

void frmCJLR::ZFUpClosed(bool rsyn)
{
    bfrmZFUp = false;
    zfRsyn = rsyn ? 1 : 0;
    setEnabled(true);
}

// ---- Hooks the finishing work fills ----------------------------------------------------------

bool frmCJLR::publishGuardsPass()
{
    // Ranked, no open tie in the places that matter, the qualifiers grouped.
    return leavingChecksPass(false);
}

void frmCJLR::finishPublishedHeat()
{
    // Only the heat that was published, should the operator have moved on meanwhile.
    if (m_entry.round() && m_entry.round()->round.gerID() == m_publishedGerID && m_entry.sgID() == m_publishedSgID)
        cmdSub_Click();
}
