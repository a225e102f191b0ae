/*
 * Carries no-show athletes from result entry to the dialog and the ticked rounds back, as text cut
 * by three arrow characters, and marks those rounds in the database. noShowsText and parseNoShows
 * serve the way out, noShowMarksText and parseNoShowReply the way back, with noShowPairs as their
 * common splitter. readNoShowRounds supplies the rows the dialog lists and places them before or
 * after the athlete's own round. markNoShows then takes the parsed marks and lets changeStandings
 * run the updates along with the new ranking. The remaining functions supply the dialog's wording.
 */
#include "results/noshows.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "meetdb/typedguard.h"
#include "results/resulttext.h"
#include "results/roundstandings.h"
#include "scheduling/roundentries.h"
#include "setup/subevents.h"

#include <QDate>
#include <QStringList>

namespace {

// One set of separators serves both directions. Each is a single QChar, which noShowPairs relies
// on when it steps over the field separator with at + 1.
const QString kNoShowField = QStringLiteral("↑");
const QString kNoShowRecord = QStringLiteral("↓");
const QString kNoShowSection = QStringLiteral("→");

// The entries of a text: "a↑b" pairs ended by "↓"; the text after the last "↓" too.
QList<QPair<QString, QString>> noShowPairs(const QString &text)
{
    QList<QPair<QString, QString>> pairs;
    for (const QString &entry : text.split(kNoShowRecord, Qt::SkipEmptyParts)) {
        const qsizetype at = entry.indexOf(kNoShowField);
        // An entry is cut at its first "↑"; without one the whole entry becomes the first half and
        // the second stays empty. "12↑Li↓13" gives ("12", "Li") and ("13", "").
        pairs.append(at < 0 ? qMakePair(entry, QString()) : qMakePair(entry.left(at), entry.mid(at + 1)));
    }
    return pairs;
}

// Blanks around the number are tolerated, but an empty or partly numeric text gives nullopt, so
// that it is not mistaken for athlete 0.
std::optional<qint64> noShowNumber(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// "5-12 09:30": the unit's day without leading zeros, and the round's start.
QString noShowWhen(const QString &gday, const QString &bsTime)
{
    // Only the first ten characters are read, so "2024-05-12 00:00:00" works like the bare date. A
    // missing or unreadable day leaves the start time alone, and the outer trim removes the blank
    // between them.
    const QDate day = QDate::fromString(gday.left(10), QStringLiteral("yyyy-MM-dd"));
    const QString date = day.isValid() ? QStringLiteral("%1-%2").arg(day.month()).arg(day.day()) : QString();
    return (date + QLatin1Char(' ') + bsTime.trimmed()).trimmed();
}

} // namespace

bool barsNoShows(double deduct, const RoundSettings &round)
{
    // Comparing a double for equality is sound here, since -1 is represented exactly; -1.5 or -2
    // remain deductions and do not bar anyone.
    return deduct == kDeductBarsNoShows && !round.mltperson;
}

QString noShowsText(const QList<NoShow> &noShows)
{
    QString text;
    for (const NoShow &n : noShows) {
        QString name = n.name;
        // Without this a name such as "A↓B" would end its entry early and leave "B" as an entry of
        // its own.
        for (const QString &sep : {kNoShowField, kNoShowRecord, kNoShowSection})
            name.remove(sep);
        text += QString::number(n.athID) + kNoShowField + name + kNoShowRecord;
    }
    return text;
}

QList<NoShow> parseNoShows(const QString &text)
{
    QList<NoShow> noShows;
    // An entry without a name is kept with an empty one; only the id has to be a number.
    for (const auto &[id, name] : noShowPairs(text))
        if (const std::optional<qint64> athID = noShowNumber(id))
            noShows.append(NoShow{*athID, name});
    return noShows;
}

QString noShowMarksText(const QList<NoShowMark> &marks)
{
    // The leading "→" is written even for no marks, because it alone tells a confirmed answer with
    // nothing ticked from no decision at all.
    QString text = kNoShowSection;
    for (const NoShowMark &m : marks)
        text += QString::number(m.athID) + kNoShowField + QString::number(m.gerID) + kNoShowRecord;
    return text;
}

NoShowReply parseNoShowReply(const QString &DNC_Ret)
{
    NoShowReply reply;
    // The text that went to the dialog has no leading "→", so if it comes back unchanged it counts
    // as undecided and the caller stops.
    if (!DNC_Ret.startsWith(kNoShowSection))
        return reply;
    reply.decided = true;
    for (const auto &[id, round] : noShowPairs(DNC_Ret.mid(kNoShowSection.size()))) {
        const std::optional<qint64> athID = noShowNumber(id);
        const std::optional<qint64> gerID = noShowNumber(round);
        // A pair needs both numbers; a damaged one is dropped while the reply still counts as
        // decided.
        if (athID && gerID)
            reply.marks.append(NoShowMark{*athID, *gerID});
    }
    return reply;
}

QString NoShowRound::heats() const
{
    return QStringLiteral("%1/%2").arg(sgID).arg(gN);
}

bool NoShowRound::hasResult() const
{
    // One digit from 1 to 9 is enough: "10.52" counts, while "0.00", an empty text and a bare
    // "DNS" do not.
    for (const QChar c : result)
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            return true;
    return false;
}

std::optional<QList<NoShowRound>> readNoShowRounds(DataAccess &da, const QList<NoShow> &noShows, qint64 ownGerID,
                                                   QString *error)
{
    // Left joins: a row whose round or unit is missing is still listed (without its time).
    const QString sql = QStringLiteral(
        "SELECT R.gID, R.eventID, R.roundID, R.sgID, R.result, R.remark, E.gN, E.roundName, E.bsTime, C.gday,"
        " G.gName, X.sex, X.event"
        " FROM tb_Result AS R"
        " LEFT JOIN tb_ER AS E ON E.gID = R.gID AND E.eventID = R.eventID AND E.roundID = R.roundID"
        " LEFT JOIN tb_GC AS C ON C.gcID = E.gcID"
        " LEFT JOIN tb_Group AS G ON G.gID = R.gID"
        " LEFT JOIN vw_XM AS X ON X.gID = R.gID AND X.eventID = R.eventID"
        " WHERE R.athID = :ath"
        " ORDER BY E.gcID, E.bsTime, R.gID, R.eventID, R.roundID");
    QList<NoShowRound> rows;
    for (const NoShow &n : noShows) {
        auto rs = da.OpenRs(sql, {}, {}, SqlBinds{{QStringLiteral("ath"), n.athID}});
        if (!rs) {
            failWith(error, QStringLiteral("读取无故弃权运动员的赛次失败：") + da.lastError().text());
            return std::nullopt;
        }
        // Remembers where this athlete's rows begin in the common list, so that marking the
        // earlier rounds below cannot reach into the previous athlete's rows.
        const qsizetype first = rows.size();
        qsizetype own = -1;
        for (; !rs->Eof(); rs->MoveNext()) {
            NoShowRound row;
            row.athID = n.athID;
            row.name = n.name;
            const RoundKey key{rs->value(QStringLiteral("gID")).toInt(), rs->value(QStringLiteral("eventID")).toInt(),
                               rs->value(QStringLiteral("roundID")).toInt()};
            row.gerID = key.gerID();
            row.when = noShowWhen(rs->text(QStringLiteral("gday")), rs->text(QStringLiteral("bsTime")));
            // A sub-event round goes by its sub-event's name, as the round lists show it.
            QString event = key.isSubEventRound() ? SubEventName(key.eventID, key.roundID) : QString();
            if (event.isEmpty())
                event = rs->text(QStringLiteral("event"));
            row.event = rs->text(QStringLiteral("gName")) + rs->text(QStringLiteral("sex")).left(1) + QLatin1Char(' ')
                        + event;
            row.roundName = rs->text(QStringLiteral("roundName"));
            row.sgID = rs->value(QStringLiteral("sgID")).toInt();
            row.gN = rs->value(QStringLiteral("gN")).toInt();
            row.result = rs->text(QStringLiteral("result"));
            row.remark = rs->text(QStringLiteral("remark"));
            // Only the first row of the own round is taken. The index is the list's size before
            // the append, which is where this row will stand.
            if (own < 0 && row.gerID == ownGerID) {
                own = rows.size();
                row.place = NoShowRoundPlace::Own;
            }
            rows.append(row);
        }
        // The query's order decides what is earlier: with first at 3 and own at 5, rows 3 and 4
        // become Earlier. If the own round was not found, own stays -1, the loop does not run and
        // the rows keep their default, Later.
        for (qsizetype i = first; i < own; ++i)
            rows[i].place = NoShowRoundPlace::Earlier;
    }
    return rows;
}

QString noShowNoteText()
{
    return QStringLiteral("有【无故弃权】运动员，请处理！") + MsgBr2 + QStringLiteral("规定：【无故弃权】者不允许参加后继赛次");
}

QString noShowTickQuestion(bool hasResult, bool earlier)
{
    // Both warnings can apply to one row; they come before the question in this fixed order.
    QString text;
    if (hasResult)
        text += QStringLiteral("该项次有比赛成绩！") + MsgBr2;
    if (earlier)
        text += QStringLiteral("该项次可能是当前项目前比赛的！") + MsgBr2;
    return text + QStringLiteral("是否要把它设置为【无故弃权】(DNC)?");
}

QString noShowConfirmText(int ticked)
{
    // Confirming with nothing ticked is a valid decision, so it gets its own question instead of a
    // count of zero.
    if (ticked == 0)
        return QStringLiteral("无项次设置为【无故弃权】(DNC)，请确认！");
    return QStringLiteral("有 %1 项次的设置为【无故弃权】(DNC)").arg(ticked) + MsgBr2
           + QStringLiteral("这些项次的备注将标记为：DNC") + MsgBr2 + QStringLiteral("请确认！");
}

QString noShowCloseQuestion()
{
    return QStringLiteral("确定暂时不处理？") + MsgBr2 + QStringLiteral("暂不处理，将不能继续后续操作。");
}

QString noShowStopText(const QString &action)
{
    return QStringLiteral("【") + action + QStringLiteral("】不能继续！");
}

// The place code is worked out per row in the statement: with the header's base of 800000, heat 2
// and lane 5 give 802005 in pos, mpos and pp. The qualification isQq is kept only if the next
// round below 7 has already run; otherwise it is cleared with the result.
bool markNoShows(DataAccess &da, const QList<NoShowMark> &marks, qint64 ownGerID, QString *error)
{
    // As a "DNC" chosen in result entry: the result and all that came with it go, and the places
    // take the no-show code of the row's own heat and lane. A mark stays once the next round has
    // run: who went on is who ran there.
    const QString sql = QStringLiteral(
        "UPDATE tb_Result SET remark = 'DNC', result = '', isDJ = '', isJL = '', score = 0, point = 0,"
        " isQq = CASE WHEN EXISTS (SELECT 1 FROM tb_ER AS N WHERE N.gID = tb_Result.gID AND N.eventID = tb_Result.eventID"
        " AND N.roundID = (SELECT MIN(M.roundID) FROM tb_ER AS M WHERE M.gID = tb_Result.gID AND M.eventID = tb_Result.eventID"
        " AND M.roundID > tb_Result.roundID AND M.roundID < 7) AND ")
        + roundHasRunCondition(QStringLiteral("N"))
        + QStringLiteral(") THEN isQq ELSE '' END,"
                         " pos = :base + sgID * 1000 + LO, mpos = :base + sgID * 1000 + LO, pp = :base + sgID * 1000 + LO"
                         " WHERE athID = :ath AND gID = :g AND eventID = :e AND roundID = :r");
    // The rounds marked are ranked again without him (asked when a finished one changes), a
    // sub-event's combined total after it.
    StandingsChange change;
    change.kind = StandingsChange::Kind::Ranking;
    change.action = QStringLiteral("标记无故弃权（DNC）");
    for (const NoShowMark &m : marks) {
        const RoundKey key = RoundKey::fromGerID(m.gerID);
        // Several athletes may be marked in one round, which still needs ranking only once. The
        // own round is left out here and again in the update loop; the two tests must agree, or
        // rows would change without their round being ranked again.
        if (m.gerID != ownGerID && !change.rounds.contains(key))
            change.rounds << key;
    }
    // Loops over a copy because the body appends to change.rounds, which could invalidate the
    // iterators of a loop over the list itself. Two sub-event rounds of one event share a single
    // combined total, round 9, so it is added once and after them.
    for (const RoundKey &key : QList<RoundKey>(change.rounds))
        if (key.isSubEventRound() && !change.rounds.contains(RoundKey{key.gID, entryEventID(key), 9}))
            change.rounds << RoundKey{key.gID, entryEventID(key), 9};
    // The captures are references to locals and parameters, which holds because changeStandings is
    // called below while they are still alive.
    change.change = [&](bool, QString *why) {
        for (const NoShowMark &m : marks) {
            if (m.gerID == ownGerID)
                continue;
            const RoundKey key = RoundKey::fromGerID(m.gerID);
            // A failed update ends the change at once and passes the database's error on, so that
            // changeStandings learns of the failure.
            if (!da.ExecSql(sql, {}, {},
                            SqlBinds{{QStringLiteral("base"), int(StatusDNC)}, {QStringLiteral("ath"), m.athID},
                                     {QStringLiteral("g"), key.gID}, {QStringLiteral("e"), key.eventID},
                                     {QStringLiteral("r"), key.roundID}}))
                return failWith(why, da.lastError().text());
        }
        return true;
    };
    QString why;
    switch (changeStandings(da, change, &why)) {
    case StandingsChangeOutcome::Done: return true;
    // The empty error tells the caller that the operator said no; a real failure carries the
    // prefixed text below.
    case StandingsChangeOutcome::Declined: return failWith(error, QString());
    case StandingsChangeOutcome::Failed: break;
    }
    return failWith(error, QStringLiteral("标记无故弃权失败：") + why);
}
