/*
 * Builds the grid of team events by reading events, existing entries and teams in separate queries
 * and joining them in memory, and changes single rows of that grid in the database. The reader
 * gathers events by main group, then repeats each family's list for each of its teams, and finds
 * the ticks through a set of text keys. Entering and withdrawing leave the athlete and entry rows
 * to EntryStore and wrap its work, with the reset of the event's count, in one SqlBatch. A row
 * carries the identifiers those calls need, so it can be handed back as it was read.
 */
#include "services/teamevententries.h"

#include "core/dataaccess.h"
#include "entries/entrystore.h"
#include "services/signupmanage.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>

namespace {

// Letters are counted up from 'A', so 26 ends at Z; a higher limit would run into characters that
// are no letters.
constexpr int kTeamEventMostLetters = 26;

// An event as it is offered to each team of its family. Its text and letters are worked out once
// here and then copied into the teams' rows.
struct TeamEventOfFamily {
    int gID = 0;
    int eventID = 0;
    QString text;
    QString sex;
    QStringList letters;
};

// Returns false so that a bool caller can return the call itself. With an empty why the text comes
// from the connection's last error, so call it before running another statement.
bool teamEventFailed(DataAccess &da, QString *error, const QString &why = QString())
{
    if (error)
        *error = why.isEmpty() ? da.lastError().text().trimmed() : why;
    return false;
}

// The event's stored entry count, cleared so that its rounds are planned afresh.
void teamEventClearCount(DataAccess &da, const TeamEventRow &row)
{
    // Both callers run this between the entry change and finish(), so the reset belongs to the
    // same batch. It concerns the whole event, not just the row's team.
    da.ExecSql(QStringLiteral("UPDATE tb_Event SET csRS = 0 WHERE gID = :g AND eventID = :e"), {}, {},
               {{QStringLiteral("g"), row.gID}, {QStringLiteral("e"), row.eventID}});
}

} // namespace

QStringList teamEventLetters(const QString &eaLRS)
{
    static const QRegularExpression kLeading(QStringLiteral("^[0-9]+"));
    const QRegularExpressionMatch m = kLeading.match(eaLRS);
    // Only the first three digits are converted, which keeps toInt from overflowing on a long run
    // of digits. "2/8" gives 2 and so A队 and B队, "100" is held to 26, and a text that does not
    // start with a digit gives 0, hence one row with an empty letter.
    const int count = m.hasMatch() ? std::min(m.captured(0).left(3).toInt(), kTeamEventMostLetters) : 0;
    // An empty letter, not a missing one: the team athlete's and the entry's eTeam are "".
    if (count < 2)
        return {QStringLiteral("")};
    QStringList letters;
    for (int i = 0; i < count; ++i)
        letters << QString(QChar(u'A' + i)) + QStringLiteral("队");
    return letters;
}

std::optional<QList<TeamEventRow>> readTeamEventRows(DataAccess &da, QString *error)
{
    QString why;
    const auto counts = readSignAthleteCounts(da, &why);
    if (!counts) {
        teamEventFailed(da, error, why);
        return std::nullopt;
    }
    auto events = da.OpenRs(QStringLiteral(
        "SELECT V.sex, V.event, E.eaLRS, E.gID, E.eventID, G.GgID, G.gName FROM tb_evID V"
        " INNER JOIN tb_JBevent J ON V.evID = J.evID INNER JOIN tb_Event E ON J.eventID = E.eventID"
        " INNER JOIN tb_Group G ON G.gID = E.gID"
        " WHERE E.sel = 1 AND V.mltperson = 1 ORDER BY E.gID, E.eventID, G.GgID"));
    if (!events) {
        teamEventFailed(da, error);
        return std::nullopt;
    }
    QHash<int, QList<TeamEventOfFamily>> byFamily;
    for (; !events->Eof(); events->MoveNext()) {
        const QString sexWord = events->text(0);
        const int gID = events->value(3).toInt();
        const int GgID = events->value(5).toInt();
        // Only an event of a sub-group gets the group's name in front; in the main group the text
        // starts with the sex word.
        const QString sub = gID != GgID ? events->text(6) + QLatin1Char(' ') : QString();
        byFamily[GgID].append({gID, events->value(4).toInt(), sub + sexWord + QLatin1Char(' ') + events->text(1),
                               sexWord.left(1), teamEventLetters(events->text(2))});
    }
    events.reset();

    // Entered: a team-entry athlete's entry of the event's group, by team row and letter.
    QSet<QString> entered;
    // A negative athID with an empty name marks a team-entry athlete. The bars keep neighbouring
    // numbers apart (1|23 against 12|3), and the lookup further down must build its key in exactly
    // this form.
    auto signs = da.OpenRs(QStringLiteral("SELECT A.tID, S.gID, S.eventID, S.eTeam FROM tb_Ath A"
                                          " INNER JOIN tb_Sign S ON A.athID = S.athID WHERE A.athID < 0 AND A.name = ''"));
    if (!signs) {
        teamEventFailed(da, error);
        return std::nullopt;
    }
    for (; !signs->Eof(); signs->MoveNext())
        entered.insert(QStringLiteral("%1|%2|%3|").arg(signs->value(0).toLongLong()).arg(signs->value(1).toInt())
                                                 .arg(signs->value(2).toInt())
                       + signs->text(3));
    signs.reset();

    auto teams = da.OpenRs(QStringLiteral("SELECT G.gName || '＿' || T.tName, T.tName, G.GgID, T.tID FROM tb_Group G"
                                          " INNER JOIN tb_Team T ON G.gID = T.gID WHERE G.gID = G.GgID ORDER BY T.tID"));
    if (!teams) {
        teamEventFailed(da, error);
        return std::nullopt;
    }
    QList<TeamEventRow> rows;
    for (; !teams->Eof(); teams->MoveNext()) {
        const int GgID = teams->value(2).toInt();
        // A team's row in another group of the family has the same last three digits of tID, with
        // that group's gID in front: team 3007 of main group 3 is looked for as 5007 for an event
        // of group 5.
        const int number = int(teams->value(3).toLongLong() % 1000);
        const QString countsText = counts->value(signCountsKey(GgID, teams->text(1)));
        // A main group without team events yields an empty list here, so its teams get no rows.
        for (const TeamEventOfFamily &event : byFamily.value(GgID))
            for (const QString &letter : event.letters) {
                TeamEventRow row{teams->text(0), event.gID, countsText, event.gID * 1000 + number, event.text,
                                 event.eventID, letter, event.sex, false};
                row.entered = entered.contains(QStringLiteral("%1|%2|%3|").arg(row.tID).arg(row.gID).arg(row.eventID) + letter);
                rows.append(row);
            }
    }
    return rows;
}

bool enterTeamEvent(DataAccess &da, const TeamEventRow &row, qint64 &nextTmpAthID, QString *error)
{
    EntryStore store(da);
    // The store counts down on a copy. The caller's counter is changed only after the batch has
    // finished, so a failed entry leaves it as it was.
    qint64 next = nextTmpAthID;
    SqlBatch batch(da);
    if (!store.addTeamEntry(row.tID, row.sex, row.letter, row.gID, row.eventID, next)) {
        batch.rollback();
        return teamEventFailed(da, error, store.error());
    }
    teamEventClearCount(da, row);
    if (!store.storeNextTmpAthID(next)) {
        batch.rollback();
        return teamEventFailed(da, error, store.error());
    }
    if (!batch.finish())
        return teamEventFailed(da, error, batch.error().text().trimmed());
    nextTmpAthID = next;
    return true;
}

std::optional<bool> teamEventEntered(DataAccess &da, const TeamEventRow &row, QString *error)
{
    EntryStore store(da);
    qint64 athID = 0;
    if (!store.findTeamEntryAthlete(row.tID, row.sex, row.letter, &athID)) {
        teamEventFailed(da, error, store.error());
        return std::nullopt;
    }
    // Without a team-entry athlete for this team, sex and letter there can be no entry, so the
    // answer is a plain false. The empty optional is kept for reads that failed.
    if (athID == 0)
        return false;
    // IFNULL makes an entry stored without a letter match a row whose letter is empty.
    const auto held = queryNumber(da,
                                  QStringLiteral("SELECT count(*) FROM tb_Sign WHERE athID = :a AND gID = :g"
                                                 " AND eventID = :e AND IFNULL(eTeam, '') = :l"),
                                  {{QStringLiteral("a"), athID},
                                   {QStringLiteral("g"), row.gID},
                                   {QStringLiteral("e"), row.eventID},
                                   {QStringLiteral("l"), row.letter}});
    if (!held) {
        teamEventFailed(da, error);
        return std::nullopt;
    }
    return *held > 0;
}

bool withdrawTeamEvent(DataAccess &da, const TeamEventRow &row, QString *error)
{
    EntryStore store(da);
    SqlBatch batch(da);
    // The same five values that entered the team select the entry to remove. No temporary id is
    // used up, so unlike entering there is no counter to store.
    if (!store.withdrawTeamEntry(row.tID, row.sex, row.letter, row.gID, row.eventID)) {
        batch.rollback();
        return teamEventFailed(da, error, store.error());
    }
    teamEventClearCount(da, row);
    if (!batch.finish())
        return teamEventFailed(da, error, batch.error().text().trimmed());
    return true;
}
