#include "services/cloudresultspoll.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "meetdb/rules/roundkey.h"
#include "online/zevxmlhttp.h"
#include "results/resultentrylink.h"
#include "results/roundstandings.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace {

const QString kCloudResultsScript = QStringLiteral("s/bpDnResult.asp");
const QString kCloudResultsEnd = QStringLiteral("END");
const QString kCloudResultsSound = QStringLiteral("/DAT/Sound/info.wav");
// The widths of the columns the rows go into; a longer text is refused as the meet's own
// database would refuse it.
constexpr int kCloudResultWidth = 12;
constexpr int kCloudRemarkWidth = 50;
constexpr int kCloudHeadShown = 60;

// A whole number within [low, high], written with digits only (a sign allowed); nothing else.
bool cloudWholeNumber(const QString &text, int low, int high, int *value)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok || number < low || number > high)
        return false;
    *value = number;
    return true;
}

// An empty field is written as an empty text, never as Null.
QString cloudText(const QString &field)
{
    return field.isNull() ? QString(QLatin1String("")) : field;
}

CloudResultHeat parseCloudHeat(const QString &section)
{
    CloudResultHeat heat;
    QStringList rows = section.split(QStringLiteral("↓"));
    rows.removeLast();   // the text after the last "↓" does not count
    heat.head = rows.isEmpty() ? section.left(kCloudHeadShown) : rows.first().left(kCloudHeadShown);
    if (rows.isEmpty()) {
        heat.problem = QStringLiteral("没有组次信息");
        return heat;
    }
    const QStringList first = rows.first().split(QStringLiteral("↑"));
    if (first.size() < 5 || !cloudWholeNumber(first[0], 0, 32767, &heat.gID)
        || !cloudWholeNumber(first[1], 0, 32767, &heat.eventID) || !cloudWholeNumber(first[2], 0, 99, &heat.roundID)
        || !cloudWholeNumber(first[3], 0, 32767, &heat.sgID)) {
        heat.problem = QStringLiteral("组次信息不正确");
        return heat;
    }
    heat.wind = cloudText(first[4]);
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList fields = rows[i].split(QStringLiteral("↑"));
        CloudResultRow row;
        const QString place = fields.value(1).trimmed();
        if (fields.size() < 5 || !cloudWholeNumber(fields[0], -32768, 32767, &row.LO)
            || (!place.isEmpty() && !cloudWholeNumber(place, 0, 99999, &row.place))) {
            heat.problem = QStringLiteral("第%1行的道次或名次不是整数").arg(i);
            return heat;
        }
        row.result = cloudText(fields[2]);
        row.remark = cloudText(fields[3]);
        row.Aff = cloudText(fields.mid(4).join(QStringLiteral("↑")));
        if (row.result.size() > kCloudResultWidth || row.remark.size() > kCloudRemarkWidth) {
            heat.problem = QStringLiteral("第%1行的成绩或备注过长").arg(i);
            return heat;
        }
        heat.rows.append(row);
    }
    return heat;
}

QString cloudHeatName(const CloudResultHeat &heat)
{
    return QStringLiteral("【") + heat.head + QStringLiteral("】");
}

// A heat as the operator knows it: group, event and round, and the heat's number; the bare
// numbers when the meet has no such round.
QString cloudHeatTitle(DataAccess &da, const CloudResultHeat &heat)
{
    return roundCaption(da, RoundKey{heat.gID, heat.eventID, heat.roundID}) + QStringLiteral(" 第%1组").arg(heat.sgID);
}

// One result that found no place: its heat, lane or order, and what the referee entered.
QString cloudUnplacedLine(const QString &heat, const CloudResultRow &row)
{
    QString line = heat + QStringLiteral(" 第%1道（序）：成绩 %2").arg(row.LO).arg(row.result.isEmpty() ? QStringLiteral("（空）") : row.result);
    if (row.place > 0)
        line += QStringLiteral("，名次 %1").arg(row.place);
    if (!row.remark.isEmpty())
        line += QStringLiteral("，备注 ") + row.remark;
    return line;
}

} // namespace

qint64 CloudResultHeat::gerID() const
{
    return RoundKey{gID, eventID, roundID}.gerID();
}

CloudResultsReply parseCloudResults(const QString &text)
{
    CloudResultsReply reply;
    const QStringList sections = text.split(QStringLiteral("→"));
    reply.sections = int(sections.size());
    reply.marker = sections.first();
    reply.ended = sections.last() == kCloudResultsEnd;
    for (qsizetype i = 1; i + 1 < sections.size(); ++i)
        reply.heats.append(parseCloudHeat(sections[i]));
    return reply;
}

QString cloudResultsErrorText(const QStringList &problems)
{
    return QStringLiteral("下载云端成绩信息错误！\r\n\r\n错误：") + problems.join(QStringLiteral("\r\n"));
}

QString cloudResultsUnplacedText(const QStringList &unplaced)
{
    return QStringLiteral("以下云端成绩在本机找不到对应的组次或道次，未能写入，请核对后在成绩录入中补录：\r\n\r\n")
         + unplaced.join(QStringLiteral("\r\n"));
}

CloudResultsPoll::CloudResultsPoll(AppContext &ctx, DataAccess &da, ZEVxmlHttp &http, QTimer &tmDnResult,
                                   ResultEntryLinks *links, CloudResultsPollHooks hooks, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_da(da), m_http(http), m_tmDnResult(tmDnResult), m_links(links),
      m_hooks(std::move(hooks))
{
    m_tmDnResult.setInterval(PollIntervalMs);
    connect(&m_tmDnResult, &QTimer::timeout, this, &CloudResultsPoll::poll);
}

void CloudResultsPoll::start()
{
    poll();
}

void CloudResultsPoll::setOnLine(bool on)
{
    m_onLine = on;
    emit OnLineChanged(on);
    // Result entry's indicator only while it is loaded (its link exists only then).
    if (m_links && m_links->current())
        m_links->current()->setServerOnLine(on);
}

void CloudResultsPoll::poll()
{
    if (m_polling)
        return;
    m_polling = true;
    m_tmDnResult.stop();
    const QPointer<CloudResultsPoll> alive(this);
    const int code = m_lastResultMark.isEmpty() ? 1 : 2;
    const HttpOutcome outcome = m_http.Auth(kCloudResultsScript, code, m_lastResultMark, nullptr, nullptr, true,
                                            RequestTimeoutMs);
    // Released: the host is closing and takes the poll with it.
    if (!alive || outcome.kind == HttpOutcome::Released)
        return;

    QStringList problems;
    if (outcome.kind == HttpOutcome::End) {
        setOnLine(true);
        const CloudResultsReply reply = parseCloudResults(outcome.msg);
        if (outcome.code == 1 && reply.ended && !reply.heats.isEmpty()) {
            ResultEntryLink *entry = m_links ? m_links->current() : nullptr;
            if (entry)
                entry->setWindowEnabled(false);
            m_refresh = false;
            m_lastResultMark = reply.marker;
            m_unplaced.clear();
            m_finished.clear();
            problems = importHeats(reply.heats);
            if (m_hooks.PlaySound) {
                const QString sound = m_ctx.AppPath + kCloudResultsSound;
                if (QFileInfo(sound).isFile())
                    m_hooks.PlaySound(sound);
            }
            if (m_refresh) {
                if (m_hooks.pause) {
                    m_hooks.pause(ReloadDelayMs);
                } else {
                    QEventLoop wait;
                    QTimer::singleShot(ReloadDelayMs, &wait, &QEventLoop::quit);
                    wait.exec();
                }
                if (!alive)
                    return;
                // Reloaded only when result entry still shows that heat under "未编".
                if (m_links)
                    m_links->delivered(m_refreshGerID, m_refreshSgID);
            }
            // The link may have gone while the messages ran; enable the one there is.
            if (m_links && m_links->current())
                m_links->current()->setWindowEnabled(true);
        } else if (outcome.code == 2 && reply.ended) {
            m_lastResultMark.clear();   // the service starts the chain again
        } else if (outcome.code != 1 && outcome.code != 2) {
            m_refresh = false;
            m_lastResultMark.clear();
        }
    } else if (outcome.kind == HttpOutcome::Err || outcome.kind == HttpOutcome::NotSent) {
        // Refused, unanswered or never sent: the service was not reached.
        setOnLine(false);
    }
    // A 500 answer raises nothing for this script: the indicators stay as they were.
    const QStringList unplaced = std::exchange(m_unplaced, {});
    const QStringList finished = std::exchange(m_finished, {});
    QStringList notes;
    if (!unplaced.isEmpty())
        notes << cloudResultsUnplacedText(unplaced);
    if (!finished.isEmpty())
        notes << cloudResultsFinishedText(finished);
    if (!problems.isEmpty())
        MsgBoxEx(msgLines(QStringList{cloudResultsErrorText(problems)} + notes), MsgCritical, QStringLiteral("错误"));
    else if (!notes.isEmpty())
        MsgBoxEx(msgLines(notes), MsgExclamation, MsgTitleNote);
    // The box let other work run: the host may have gone with the poll.
    if (!alive)
        return;
    m_polling = false;
    m_tmDnResult.start();
}

CloudHeatImport importCloudHeat(DataAccess &da, const CloudResultHeat &heat)
{
    CloudHeatImport out;
    const QString where = QStringLiteral(" WHERE gID = :g AND eventID = :e AND roundID = :r AND sgID = :s");
    const QVariantMap keys{{QStringLiteral("g"), heat.gID},
                           {QStringLiteral("e"), heat.eventID},
                           {QStringLiteral("r"), heat.roundID},
                           {QStringLiteral("s"), heat.sgID}};
    // A heat the operator finished (or whose round's overall view is finished) takes nothing
    // from the service: what the referee entered is named for the operator instead. A round
    // whose results stand at heat 100 is reviewed there alone (the terminals' whole-round
    // results mark its other heats finished).
    const std::optional<qint64> finished = queryNumber(
        da, QStringLiteral("SELECT COUNT(*) FROM tb_SG WHERE gID = :g AND eventID = :e AND roundID = :r AND state = 'CJ'"
                           " AND (sgID = 100 OR (sgID = :s AND NOT EXISTS (SELECT 1 FROM tb_Result WHERE gID = :g"
                           " AND eventID = :e AND roundID = :r AND sgID = 100)))"),
        SqlBinds(keys));
    if (!finished) {
        out.error = da.lastError().text();
        return out;
    }
    if (*finished > 0) {
        const QString name = cloudHeatTitle(da, heat);
        for (const CloudResultRow &row : heat.rows)
            out.finished << cloudUnplacedLine(name, row);
        return out;
    }
    SqlBatch batch(da);
    QList<const CloudResultRow *> unplaced;
    for (const CloudResultRow &row : heat.rows) {
        QVariantMap binds = keys;
        binds.insert(QStringLiteral("lo"), row.LO);
        binds.insert(QStringLiteral("result"), row.result);
        binds.insert(QStringLiteral("remark"), row.remark);
        binds.insert(QStringLiteral("aff"), row.Aff);
        // A row without a place keeps the places it has.
        QString set = QStringLiteral("UPDATE tb_Result SET result = :result, remark = :remark, Aff = :aff");
        if (row.place > 0) {
            set += QStringLiteral(", pos = :p, mpos = :p");
            binds.insert(QStringLiteral("p"), row.place);
        }
        // A row whose LO names no athlete of the heat (or of a heat the meet has not) has
        // nowhere to go: the operator is told of it, as the service sends it only once.
        if (da.ExecSql(set + where + QStringLiteral(" AND LO = :lo"), {}, {}, SqlBinds(binds)) && da.lastRowsAffected() == 0)
            unplaced << &row;
    }
    // The heat goes to review only when one of its rows was written.
    const bool written = unplaced.size() < heat.rows.size();
    if (written) {
        QVariantMap stateBinds = keys;
        stateBinds.insert(QStringLiteral("wind"), heat.wind);
        // A vertical jump's WH is its height plan, which its attempts are marked against: the
        // service's wind field never takes its place.
        da.ExecSql(QStringLiteral("UPDATE tb_SG SET state = 'BJ', WH = CASE WHEN EXISTS (SELECT 1 FROM tb_JBevent AS J"
                                  " INNER JOIN tb_evID AS V ON V.evID = J.evID WHERE J.eventID = :e AND V.event LIKE '%跳高%')"
                                  " THEN WH ELSE :wind END")
                       + where,
                   {}, {}, SqlBinds(stateBinds));
    }
    if (!batch.finish()) {
        out.error = batch.error().text();
        return out;
    }
    if (!unplaced.isEmpty()) {
        const QString name = cloudHeatTitle(da, heat);
        for (const CloudResultRow *row : unplaced)
            out.unplaced << cloudUnplacedLine(name, *row);
    }
    out.written = written;
    return out;
}

QString cloudResultsFinishedText(const QStringList &finished)
{
    return QStringLiteral("以下云端成绩所在的小组已完成，未写入；如须修改，请在成绩录入的【已完成】中核对修改：\r\n\r\n")
         + finished.join(QStringLiteral("\r\n"));
}

QStringList CloudResultsPoll::importHeats(const QList<CloudResultHeat> &heats)
{
    QStringList problems;
    for (const CloudResultHeat &heat : heats) {
        if (!heat.problem.isEmpty()) {
            problems << cloudHeatName(heat) + heat.problem;
            continue;
        }
        const CloudHeatImport done = importCloudHeat(m_da, heat);
        if (!done.error.isEmpty()) {
            problems << cloudHeatName(heat) + done.error;
            continue;
        }
        m_unplaced << done.unplaced;
        m_finished << done.finished;
        if (!done.written)
            continue;
        ResultEntryLink *entry = m_links ? m_links->current() : nullptr;
        if (entry && deliveryShownBy(*entry, heat.gerID(), heat.sgID)) {
            m_refresh = true;
            m_refreshGerID = heat.gerID();
            m_refreshSgID = heat.sgID;
        }
    }
    return problems;
}
