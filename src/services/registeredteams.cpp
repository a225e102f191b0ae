/*
 * Reads the sign-up site's answer about teams it already knows and decides which of them start out
 * kept. parseRegisteredTeams splits the answer into teams, initialKeep proposes a choice from the
 * times and contact items of each record, and keepRegisteredTeam writes a chosen team into the
 * meet. Items are looked up by position in the record each time; nothing is cached.
 */
#include "services/registeredteams.h"

#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "meetdb/teamfamily.h"

namespace {

constexpr int kRegisteredKeepDays = 180;
// Item numbers of the site's record.
constexpr int kItemSelfRegistered = 2;
constexpr int kItemRegisteredAt = 7;
constexpr int kItemEnteredAt = 10;

// True when a time of the record lies more than 180 days before today; a text that is no
// date says nothing about age.
bool registeredTimeTooOld(const QString &text, const QDate &today)
{
    const std::optional<QDateTime> when = dateFromText(text);
    return when && when->date().daysTo(today) > kRegisteredKeepDays;
}

} // namespace

QString RegisteredTeam::item(int index) const
{
    // Works on a copy, so info keeps its quotes for keepRegisteredTeam. Positions count from 0.
    return QString(info).remove(QLatin1Char('\'')).split(QLatin1Char(',')).value(index);
}

QString RegisteredTeam::key() const
{
    return group + QChar(0xFF3F) + team;
}

QString RegisteredTeam::registeredAt() const
{
    return item(kItemSelfRegistered) == QLatin1String("1") ? item(kItemRegisteredAt) : QString();
}

QString RegisteredTeam::enteredAt() const
{
    const QString entered = item(kItemEnteredAt);
    return entered == item(kItemRegisteredAt) ? QString() : entered;
}

QList<RegisteredTeam> parseRegisteredTeams(const QString &sSigned)
{
    // Splitting an empty answer still gives one empty piece, so last() is valid and the result is
    // an empty list.
    QStringList records = sSigned.split(QStringLiteral("↓"));
    // The list ends with "↓": the empty piece after it is no record.
    if (records.last().isEmpty())
        records.removeLast();
    QList<RegisteredTeam> teams;
    for (const QString &record : records) {
        const QStringList fields = record.split(QStringLiteral("↑"));
        if (fields.size() < 3)
            continue;
        teams.append({fields.at(0), fields.at(1), fields.at(2)});
    }
    return teams;
}

RegisteredTeamKeep initialKeep(const RegisteredTeam &team, const QDate &today)
{
    // Reads the item directly because enteredAt() returns "" when both times are equal, which
    // would hide an existing entry time.
    const QString entered = team.item(kItemEnteredAt).trimmed();
    if (!entered.isEmpty()) {
        const bool old = registeredTimeTooOld(entered, today);
        // Exactly 180 days is still kept, 181 is dropped. Contact data plays no part once an entry
        // time exists.
        return {!old, old};
    }
    if (registeredTimeTooOld(team.item(kItemRegisteredAt).trimmed(), today))
        return {false, true};
    const bool contact = !team.contact().trimmed().isEmpty() || !team.phone().trimmed().isEmpty() || !team.qq().trimmed().isEmpty();
    return {contact, false};
}

QString oldRegisteredTeamsText(int count)
{
    return QStringLiteral("有 %1  个参赛单位的报名时间已超过180天").arg(count) + MsgBr2
           + QStringLiteral("软件自动识别为上届运动会的报名表，故设置为不保留") + MsgBr2
           + QStringLiteral("若需保留，请在其“保留”列作上勾！");
}

bool keepRegisteredTeam(DataAccess &da, const RegisteredTeam &team)
{
    TeamChange change;
    change.group = team.group;
    change.tName = team.team;
    // The password goes in without quotes, the record exactly as received.
    change.fields = teamFieldText({QStringLiteral("sPassword"), QStringLiteral("WebSign")}, {team.password(), team.info});
    return AddModfiyTeam(da, change);
}
