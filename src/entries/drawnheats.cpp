/*
 * Keeps two in-memory sets of the events whose heats are already grouped, asks the operator twice
 * before an entry in such an event changes, and clears the isFZ marks in tb_ER when the change
 * goes ahead. load fills both sets and applies answers from them alone, so a mark changed in the
 * database is not noticed until load runs again. confirmChange goes from applies to the two
 * questions and then to reset, which writes the marks and ends with load. Combined events take a
 * path of their own: their marks sit on sub-event rounds, found by sex digit and round.
 */
#include "entries/drawnheats.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"

namespace {

// The first round of an event: its smallest roundID up to the final (6), of the tb_ER row in
// the statement named E.
const QString kDrawnFirstRound = QStringLiteral(
    "(SELECT MIN(X.roundID) FROM tb_ER AS X WHERE X.gID = E.gID AND X.eventID = E.eventID AND X.roundID <= 6)");

// The last three digits decide: 1502 leaves 502 and is combined, 1205 leaves 205 and is not.
bool drawnIsCombined(int eventID)
{
    return eventID % 1000 >= 400;
}

// The sex digit of a combined event's sub-events: its own sex digit (4, 5, 6) less 3.
int drawnSubEventSex(int eventID)
{
    // For 1502 the hundreds digit is 5, which gives 2. Meaningful only once drawnIsCombined holds:
    // 1205 would give -1.
    return (eventID / 100) % 10 - 3;
}

// Group 3, sex digit 2 and round 12 pack into (30 + 2) * 1000 + 12 = 32012. Keys stay distinct
// while the digit is below 10 and the round below 1000.
qint64 drawnSubEventKey(int gID, int sexDigit, int roundID)
{
    return (qint64(gID) * 10 + sexDigit) * 1000 + roundID;
}

} // namespace

bool DrawnHeats::resetUndrawnFirstRounds(QString *error)
{
    // The alias must stay E, because kDrawnFirstRound refers to the outer row by that name. Only
    // the database changes here; the two sets keep their content until load.
    const QString sql = QStringLiteral("UPDATE tb_ER AS E SET isFZ = 'N' WHERE isFZ = 'Y' AND roundID = %1 AND NOT EXISTS "
                                       "(SELECT 1 FROM tb_Result AS R WHERE R.gID = E.gID AND R.eventID = E.eventID "
                                       "AND R.roundID = E.roundID)")
                            .arg(kDrawnFirstRound);
    return m_da.RunSql(sql) || failWith(error, m_da.lastError().text());
}

bool DrawnHeats::load(QString *error)
{
    m_firstRounds.clear();
    m_subEventRounds.clear();
    const auto first = m_da.OpenRs(QStringLiteral("SELECT E.gID, E.eventID FROM tb_ER AS E WHERE E.isFZ = 'Y' AND E.roundID = %1")
                                       .arg(kDrawnFirstRound));
    if (!first)
        return failWith(error, m_da.lastError().text());
    for (; !first->Eof(); first->MoveNext())
        m_firstRounds.insert(first->value(0).toLongLong() * 10000 + first->value(1).toInt());
    const auto sub = m_da.OpenRs(QStringLiteral("SELECT gID, (eventID / 100) % 10, roundID FROM tb_ER "
                                                "WHERE roundID >= 10 AND isFZ = 'Y'"));
    if (!sub) {
        // The first set is already filled by now, so it is emptied again rather than leaving half
        // of the drawn events known.
        m_firstRounds.clear();
        return failWith(error, m_da.lastError().text());
    }
    for (; !sub->Eof(); sub->MoveNext())
        m_subEventRounds.insert(drawnSubEventKey(sub->value(0).toInt(), sub->value(1).toInt(), sub->value(2).toInt()));
    return true;
}

bool DrawnHeats::applies(int gID, int eventID) const
{
    // Event 1512 looks up sex digit 2 and round 12. The keys here must be built exactly as load
    // builds them.
    if (drawnIsCombined(eventID))
        return m_subEventRounds.contains(drawnSubEventKey(gID, drawnSubEventSex(eventID), eventID % 100));
    return m_firstRounds.contains(qint64(gID) * 10000 + eventID);
}

QString DrawnHeats::warningText(const QString &mainGroup, const QString &blockLabel, const QString &caption)
{
    return QStringLiteral("【") + mainGroup + QLatin1Char(' ') + blockLabel + QLatin1Char(' ') + caption
           + QStringLiteral("】已经完成赛前分组分道！\r\n\r\n\r\n"
                            "若《秩序册》已定稿印刷，请进入【赛前分组、赛中修改】完成增、删、换项操作\r\n\r\n\r\n"
                            "若要继续，将自动取消该项的赛前分组分道，以后须对该项重新分组分道！\r\n\r\n"
                            "这样会导致该项的分组分道与《秩序册》上的不一致！\r\n\r\n\r\n是否继续？");
}

bool DrawnHeats::confirmChange(const QString &mainGroup, const QString &blockLabel, const QString &caption, int gID,
                               int eventID)
{
    if (!applies(gID, eventID))
        return true;
    const QString question = warningText(mainGroup, blockLabel, caption);
    const long style = MsgYesNo + MsgQuestion + MsgDefaultButton2;
    // A No to the first box skips the second, and No is the default button in both.
    if (MsgBoxEx(question, style, MsgTitleNote) != MsgYes || MsgBoxEx(question, style, QStringLiteral("再次提示")) != MsgYes)
        return false;
    QString error;
    if (reset(gID, eventID, &error))
        return true;
    // The entry would change under a draw still marked: the order book and the heats would
    // part without anyone knowing.
    MsgBoxEx(msgLines({QStringLiteral("未能取消该项的赛前分组分道，报名未改变！"), error}), MsgCritical, QStringLiteral("错误"));
    return false;
}

bool DrawnHeats::reset(int gID, int eventID, QString *error)
{
    bool ok = false;
    if (drawnIsCombined(eventID)) {
        // A combined event's draw is spread over its sub-events, so one statement clears them all:
        // for 1512, each event of the group with sex digit 2 in round 12.
        ok = m_da.RunSql(QStringLiteral("UPDATE tb_ER SET isFZ = 'N' WHERE gID = :gID AND roundID = :roundID "
                                        "AND (eventID / 100) % 10 = :sex"),
                         {}, {},
                         {{QStringLiteral("gID"), gID},
                          {QStringLiteral("roundID"), eventID % 100},
                          {QStringLiteral("sex"), drawnSubEventSex(eventID)}});
    } else {
        ok = m_da.RunSql(QStringLiteral("UPDATE tb_ER AS E SET isFZ = 'N' WHERE E.gID = :gID AND E.eventID = :eventID "
                                        "AND E.roundID = %1")
                             .arg(kDrawnFirstRound),
                         {}, {}, {{QStringLiteral("gID"), gID}, {QStringLiteral("eventID"), eventID}});
    }
    if (!ok)
        return failWith(error, m_da.lastError().text());
    return load(error);
}
