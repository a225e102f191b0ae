// Finishing the heat shown in result entry ("编排 完成"): the checks first, then every statement
// of the finish in one batch, so that a failure leaves the heat as it was.
#include "results/resultentry.h"

#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "results/heatstore.h"
#include "results/noshows.h"
#include "results/roundstandings.h"
#include "scheduling/roundentries.h"

#include <QHash>
#include <QStringList>

namespace {

const QStringList kFinishDefaultFields{QStringLiteral("result"), QStringLiteral("pos"),   QStringLiteral("mpos"),
                                       QStringLiteral("isQq"),   QStringLiteral("point"), QStringLiteral("score"),
                                       QStringLiteral("isDJ"),   QStringLiteral("isJL"),  QStringLiteral("pp"),
                                       QStringLiteral("Remark")};

// Whether two rows differ in the field named (an unknown name compares nothing).
bool finishFieldDiffers(const ResultColumns &a, const ResultColumns &b, const QString &field)
{
    const QString f = field.trimmed().toLower();
    if (f == QLatin1String("result"))
        return a.result != b.result;
    if (f == QLatin1String("pos"))
        return a.pos != b.pos;
    if (f == QLatin1String("mpos"))
        return a.mpos != b.mpos;
    if (f == QLatin1String("isqq"))
        return a.isQq != b.isQq;
    if (f == QLatin1String("point"))
        return a.point != b.point;
    if (f == QLatin1String("score"))
        return a.score != b.score;
    if (f == QLatin1String("isdj"))
        return a.isDJ != b.isDJ;
    if (f == QLatin1String("isjl"))
        return a.isJL != b.isJL;
    if (f == QLatin1String("pp"))
        return a.pp != b.pp;
    if (f == QLatin1String("remark"))
        return a.remark != b.remark;
    return false;
}

using FinishOutcome = ResultEntry::FinishOutcome;

FinishOutcome finishRefused(qint64 select = 0)
{
    FinishOutcome out;
    out.select = select;
    return out;
}

FinishOutcome finishFailed(const QString &error)
{
    FinishOutcome out;
    out.kind = FinishOutcome::Kind::Failed;
    out.error = QStringLiteral("【编排 完成】未能完成，本组成绩仍为未完成：") + error;
    return out;
}

const QString kFinishRoundTail = QStringLiteral(" WHERE gID = :g AND eventID = :e AND roundID = :r");

} // namespace

bool ResultEntry::ResultsChanged(const QStringList &fields) const
{
    const QStringList &names = fields.isEmpty() ? kFinishDefaultFields : fields;
    const QList<HeatRow> current = m_sheet ? m_sheet->rows() : QList<HeatRow>();
    if (current.size() != m_snapshot.size())
        return true;
    QHash<qint64, const HeatRow *> before;
    for (const HeatRow &r : m_snapshot)
        before.insert(r.athID, &r);
    for (const HeatRow &r : current) {
        const HeatRow *old = before.value(r.athID, nullptr);
        // An athlete who was not in the heat when it was loaded (replaced meanwhile).
        if (!old)
            return true;
        for (const QString &f : names)
            if (finishFieldDiffers(r, *old, f))
                return true;
    }
    return false;
}

bool ResultEntry::stopsBeforeLeaving(bool nextRoundOnly, qint64 *select, QString *error)
{
    if (NeedRanked())
        return true;
    if (!nextRoundOnly && CheckTies(select))
        return true;
    return NeedGrouped(error);
}

ResultEntry::FinishOutcome ResultEntry::finishHeat(const FinishRequest &request)
{
    if (!m_round || !m_sheet)
        return finishRefused();
    const RoundSettings &round = *m_round;
    const RoundKey key = round.round;
    const int sgID = m_sgID;
    const bool allHeats = sgID == HeatView::AllHeats;
    const bool finishedList = m_filter == ListFilter::Finished;
    const SqlBinds roundBinds{{QStringLiteral("g"), key.gID}, {QStringLiteral("e"), key.eventID},
                              {QStringLiteral("r"), key.roundID}};
    const SqlBinds heatBinds{{QStringLiteral("g"), key.gID}, {QStringLiteral("e"), key.eventID},
                             {QStringLiteral("r"), key.roundID}, {QStringLiteral("s"), sgID}};
    const QString heatTail = kFinishRoundTail + QStringLiteral(" AND sgID = :s");
    // Rounds that give place points (up to the final, or a combined total) with the points shown.
    const bool scoringRound = (key.roundID <= 6 || round.isCombinedTotal()) && m_layout.pointsShown;

    // 1.
    const bool changed = ResultsChanged();
    // 2. A finished heat again: the certificate terminal may print its certificates again.
    bool printAgain = false;
    if (finishedList && scoringRound) {
        const std::optional<qint64> jz = queryNumber(
            m_da, QStringLiteral("SELECT IFNULL(JZ, 0) FROM tb_SG") + kFinishRoundTail + QStringLiteral(" ORDER BY sgID LIMIT 1"),
            roundBinds);
        if (jz.value_or(0) != 1)
            printAgain = MsgBoxEx(QStringLiteral("是否需要奖状打印终端重新打印奖状？"), MsgYesNo | MsgDefaultButton2,
                                  MsgTitleNote) == MsgYes;
    }
    const QString printSql = QStringLiteral("UPDATE tb_SG SET JZ = 1") + kFinishRoundTail;
    if (finishedList && !changed) {
        FinishOutcome out;
        out.kind = FinishOutcome::Kind::Unchanged;
        out.stays = true;
        if (printAgain && !m_da.ExecSql(printSql, {}, {}, roundBinds))
            return finishFailed(m_da.lastError().text());
        return out;
    }
    // 3.
    if (round.isCombinedTotal()) {
        QString error;
        const std::optional<int> open = readUnfinishedSubEvents(m_da, key, &error);
        if (!open)
            return finishFailed(error);
        if (*open > 0) {
            MsgBoxEx(subEventProgressText(*open), MsgInformation, MsgTitleNote);
            return finishRefused();
        }
    }
    // 4.
    {
        qint64 select = 0;
        QString error;
        if (stopsBeforeLeaving(false, &select, &error)) {
            if (!error.isEmpty())
                return finishFailed(error);
            return finishRefused(select);
        }
    }
    // 5. Results published online must have reached the service first (per heat: an upload
    // accepted for another heat says nothing of this one). Without online publishing, barred
    // no-shows are marked in their later rounds here.
    if (request.webCode) {
        switch (m_publishing.state(key, sgID)) {
        case PublishState::NotSent:
            MsgBoxEx(QStringLiteral("请先完成【微信上传】"), MsgInformation, MsgTitleNote);
            return finishRefused();
        case PublishState::Sent:
            // Yes waits (or uploads again): finishing ends; No finishes without the answer.
            if (MsgBoxEx(QStringLiteral("已点击过【微信上传】，可能未成功\r\n\r\n是否继续等待或重新【微信上传】？"),
                         MsgYesNo | MsgDefaultButton2, MsgTitleNote) == MsgYes)
                return finishRefused();
            break;
        case PublishState::Accepted:
            break;
        }
    } else if (barsNoShows(settings.deduct, round) && request.handleNoShows
               && request.handleNoShows(QStringLiteral("完成")) != 0) {
        return finishRefused();
    }

    // 6. to 10., one batch.
    bool allHeatsReopened = false;
    std::optional<RoundKey> totalReopened;
    SqlBatch batch(m_da);
    // The heat is finished with what it shows: figures worked out when a finished heat was
    // loaded are written only now.
    QHash<qint64, ResultColumns> storedBefore;
    for (const HeatRow &r : m_sheet->rows())
        storedBefore.insert(r.athID, r.stored);
    const auto rowsBack = [&] {
        for (HeatRow &r : m_sheet->rows())
            r.stored = storedBefore.value(r.athID, r.stored);
    };
    {
        QString error;
        if (!HeatStore(m_da).write(*m_sheet, &error)) {
            batch.rollback();
            return finishFailed(error);
        }
    }
    m_da.ExecSql(QStringLiteral("UPDATE tb_SG SET state = 'CJ'") + (allHeats ? kFinishRoundTail : heatTail), {}, {},
                 allHeats ? roundBinds : heatBinds);
    // 7. One heat of several changed: the round's overall view no longer stands as finished,
    // or, once no heat awaits review, it goes to review itself.
    if (changed && !allHeats && round.gN > 1) {
        if (finishedList) {
            m_da.ExecSql(QStringLiteral("UPDATE tb_SG SET state = '', JZ = 0, XG = 0") + kFinishRoundTail
                             + QStringLiteral(" AND sgID = 100"),
                         {}, {}, roundBinds);
            allHeatsReopened = true;
            // Its places across the heats are worked out again with this heat's results, so
            // that nothing of the view stands from before.
            QString error;
            if (!restandRounds(m_da, {key}, StandingsChange::Kind::Reopened, true, &error, {{key, HeatView::AllHeats}})) {
                batch.rollback();
                rowsBack();
                return finishFailed(error);
            }
        } else if (m_filter == ListFilter::Delivered) {
            const std::optional<QStringList> waiting =
                queryTexts(m_da, QStringLiteral("SELECT sgID FROM tb_SG") + kFinishRoundTail + QStringLiteral(" AND sgID < 100 AND ")
                                     + listFilterCondition(ListFilter::Unfinished),
                           roundBinds);
            if (!waiting) {
                const QString error = m_da.lastError().text();
                batch.rollback();
                rowsBack();
                return finishFailed(error);
            }
            if (waiting->isEmpty())
                m_da.ExecSql(QStringLiteral("UPDATE tb_SG SET state = 'BJ'") + kFinishRoundTail + QStringLiteral(" AND sgID = 100"),
                             {}, {}, roundBinds);
        }
    }
    // 8. A sub-event's points changed: its combined total is to be finished again.
    if (key.isSubEventRound() && m_layout.pointsShown && ResultsChanged({QStringLiteral("point")})) {
        const RoundKey total{key.gID, entryEventID(key), 9};
        m_da.ExecSql(QStringLiteral("UPDATE tb_SG SET state = '', JZ = 0, XG = 0") + kFinishRoundTail, {}, {},
                     SqlBinds{{QStringLiteral("g"), total.gID}, {QStringLiteral("e"), total.eventID},
                              {QStringLiteral("r"), total.roundID}});
        totalReopened = total;
    }
    // 9.
    if (printAgain || (scoringRound && (!finishedList || ResultsChanged({QStringLiteral("score")}))))
        m_da.ExecSql(printSql, {}, {}, roundBinds);
    // 10.
    if (changed)
        m_da.ExecSql(QStringLiteral("UPDATE tb_SG SET XG = 1") + heatTail, {}, {}, heatBinds);
    if (!batch.finish()) {
        rowsBack();
        return finishFailed(batch.error().text());
    }

    // Heats back to unfinished must be published again before they are finished again.
    if (allHeatsReopened)
        m_publishing.clear(key, HeatView::AllHeats);
    if (totalReopened) {
        m_publishing.clear(*totalReopened, 1);
        m_publishing.clear(*totalReopened, HeatView::AllHeats);
    }
    // 11.
    FinishOutcome out;
    out.kind = FinishOutcome::Kind::Finished;
    out.allHeatsReopened = allHeatsReopened;
    out.stays = finishedList;
    for (int i = int(m_heats.size()) - 1; i >= 0; --i) {
        const int id = m_heats.at(i).sgID;
        const bool leaves = finishedList ? (allHeatsReopened && id == HeatView::AllHeats) : (allHeats || id == sgID);
        if (leaves)
            m_heats.removeAt(i);
    }
    if (finishedList)
        SnapResults();
    return out;
}
