/*
 * Moves relay data between the meet's tables and the text exchanged with the service. The two
 * readers fill lists from the database, and the announcement body and the password cards are built
 * from these lists. Request bodies join the fields of a record with ↑, and a reply is split on the
 * same sign and checked before an UPDATE stores anything of it in tb_ER or tb_Team. Nothing is
 * remembered between calls, so the caller hands in the round or team it sent together with the
 * reply.
 */
#include "services/relaysite.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/recordset.h"
#include "documents/markupwriter.h"
#include "meetdb/archives.h"
#include "meetdb/teamfamily.h"
#include "services/legorder.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

// Used for the uniform page as well as for filling up the last page, so it has to agree with the
// number of places on a page of the card template.
constexpr int kRelayCardsPerPage = 6;

// The UPDATE statements compare :key with gID * 1000000 + eventID * 100 + roundID, so gerID() must
// have that form: group 3, event 12, round 1 is 3001201. The map is taken by value, so adding the
// key leaves the caller's map alone.
SqlBinds relaySiteKeyBinds(const RoundKey &round, QVariantMap more = {})
{
    more.insert(QStringLiteral("key"), round.gerID());
    return SqlBinds(more);
}

// Takes one to ten plain digits after trimming; a sign, an inner blank or an empty field gives
// nullopt. The limit of ten keeps the value at or below 9999999999, which qint64 holds, so the
// conversion cannot overflow.
std::optional<qint64> relaySiteNumber(const QString &field)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    if (!digits.match(field.trimmed()).hasMatch())
        return std::nullopt;
    return field.trimmed().toLongLong();
}

// Tries the formats in turn and gives an invalid QDateTime when none fits, which covers an empty
// text. The last format admits months, days and hours without a leading zero, such as 2031-5-3
// 9:05.
QDateTime storedRelayDeadline(const QString &stored)
{
    const QString text = stored.trimmed();
    for (const QString &format : {QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                  QStringLiteral("yyyy-M-d H:mm")}) {
        const QDateTime when = QDateTime::fromString(text, format);
        if (when.isValid())
            return when;
    }
    return {};
}

// Why an answer was not stored: what it was meant to set and, for an answer that cannot be
// read, the answer itself on one line of a readable length.
std::nullopt_t relayReplyRefused(QString *why, const QString &what, const QString &reply)
{
    if (why) {
        QString shown = reply.trimmed();
        shown.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (shown.size() > 60)
            shown = shown.left(60) + QStringLiteral("……");
        *why = QStringLiteral("云端的回复无法读取，") + what + QStringLiteral("未设置！\r\n\r\n云端回复：") + shown;
    }
    return std::nullopt;
}

// Takes its text from da.lastError(), so it must be called directly after the failed statement,
// before da runs another one.
std::nullopt_t relayStoreFailed(QString *why, const QString &what, DataAccess &da)
{
    if (why)
        *why = what + QStringLiteral("未能保存！\r\n\r\n") + da.lastError().text();
    return std::nullopt;
}

} // namespace

QDateTime RelaySiteRound::startTime() const
{
    // An hour of one or two digits is read, 9:05 as well as 14:30. A text with seconds does not
    // fit the format and counts as no time.
    const QTime time = QTime::fromString(start.trimmed(), QStringLiteral("H:mm"));
    return QDateTime(day, time.isValid() ? time : QTime(0, 0));
}

QString RelaySiteRound::shownDeadline() const
{
    // The announcement uses the same parser, so a deadline shows as blank here exactly when it is
    // announced as NULL.
    const QDateTime when = storedRelayDeadline(deadline);
    return when.isValid() ? when.toString(QStringLiteral("MM-dd HH:mm")) : QString();
}

QList<RelaySiteRound> readRelaySiteRounds(DataAccess &da)
{
    QList<RelaySiteRound> rounds;
    for (const RelayRound &relay : readRelayRounds(da)) {
        RelaySiteRound round;
        round.key = relay.key;
        round.day = relay.day;
        round.unit = relay.day.toString(QStringLiteral("MM-dd ")) + relay.unit;
        // The width is counted in code page 936 bytes, where a Chinese character takes two: a
        // group of four such characters has 8 bytes and gets 4 blanks. A group of 12 bytes or more
        // is not cut.
        const int bytes = cp936Length(relay.group);
        round.event = (bytes >= 12 ? relay.group : relay.group + QString(12 - bytes, QLatin1Char(' '))) + relay.sex
                      + QLatin1Char(' ') + relay.event + QLatin1Char(' ') + relay.roundName;
        round.start = relay.bsTime;
        // Kept as stored, even when it is no date; each user parses it and decides what to do with
        // unreadable text.
        round.deadline = relay.bcTimes;
        rounds << round;
    }
    return rounds;
}

QList<RelaySiteTeam> readRelaySiteTeams(DataAccess &da)
{
    QList<RelaySiteTeam> teams;
    // The sign-up's test unit runs no relay: it has no password here and no card.
    auto rs = da.OpenRs(QStringLiteral("SELECT T.tID, G.gName, T.tName, IFNULL(T.bcPWS, '') FROM tb_Group AS G"
                                       " INNER JOIN tb_Team AS T ON G.gID = T.gID WHERE G.gID = G.GgID AND IFNULL(T.tName, '') <> :test"
                                       " ORDER BY G.gID, T.tID"),
                        {}, {}, {{QStringLiteral("test"), TestTeamName}});
    // A null recordset ends the loop at once, so a caller cannot tell a failed query from a meet
    // without teams by the list alone.
    for (; rs && !rs->Eof(); rs->MoveNext())
        teams << RelaySiteTeam{rs->value(0).toInt(), rs->text(1), rs->text(2), rs->text(3)};
    return teams;
}

QString relayAnnounceBody(const QList<RelaySiteRound> &rounds)
{
    // Two rounds, the second without a readable deadline, give 3001201↑'2031-05-03
    // 18:00'↓3001301↑NULL. Unlike the service's answer, the text has no ↓ after its last record.
    QStringList parts;
    for (const RelaySiteRound &round : rounds) {
        const QDateTime when = storedRelayDeadline(round.deadline);
        parts << QString::number(round.key.gerID()) + QStringLiteral("↑")
                     + (when.isValid() ? QLatin1Char('\'') + when.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QLatin1Char('\'')
                                       : QStringLiteral("NULL"));
    }
    return parts.join(QStringLiteral("↓"));
}

QList<RelaySiteTeam> parseRelayPasswords(const QString &reply)
{
    QList<RelaySiteTeam> teams;
    QStringList lines = reply.split(QStringLiteral("↓"));
    // The piece after the last ↓ is either empty or a record that was cut off: of "7↑123456↓8↑12"
    // only team 7 remains. split() gives at least one piece even for an empty reply, so there is
    // always one to remove.
    lines.removeLast();
    for (const QString &line : lines) {
        const QStringList f = line.split(QStringLiteral("↑"));
        // value() gives an empty string for a field that is not there, so a short line fails the
        // checks below instead of reading past the end of the list.
        const auto tID = relaySiteNumber(f.value(0));
        const QString password = f.value(1).trimmed();
        // Ten digits may pass a team number's range: cut to one, it would name another team.
        if (f.size() >= 2 && tID && *tID <= std::numeric_limits<int>::max() && usableRelayPassword(password))
            teams << RelaySiteTeam{int(*tID), {}, {}, password};
    }
    return teams;
}

std::optional<QList<RelaySiteTeam>> storeRelayPasswords(DataAccess &da, const QList<RelaySiteTeam> &shown,
                                                         const QList<RelaySiteTeam> &answered)
{
    // Answers for teams outside the shown list are ignored. The comparison is with the passwords
    // in that list, not with the table, so the list should be as fresh as the meet.
    QList<RelaySiteTeam> changed;
    SqlBatch batch(da);
    for (const RelaySiteTeam &answer : answered) {
        for (const RelaySiteTeam &team : shown) {
            if (team.tID != answer.tID || team.password == answer.password)
                continue;
            da.ExecSql(QStringLiteral("UPDATE tb_Team SET bcPWS = :p WHERE tID = :t"), {}, {},
                       {{QStringLiteral("p"), answer.password}, {QStringLiteral("t"), answer.tID}});
            changed << RelaySiteTeam{team.tID, team.group, team.team, answer.password};
        }
    }
    // The single statements are not checked above; finish() decides for all of them, and the
    // changed teams are given out only when it succeeds.
    if (!batch.finish())
        return std::nullopt;
    return changed;
}

QString relayDeadlineBody(const RoundKey &round, const QDateTime &deadline)
{
    // An invalid deadline would format to nothing and leave a bare pair of quotes, so the caller
    // must pass a valid one.
    return QString::number(round.gerID()) + QStringLiteral("↑'") + deadline.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
           + QLatin1Char('\'');
}

std::optional<QString> storeRelayDeadlineReply(DataAccess &da, const RoundKey &round, const QString &reply, QString *why)
{
    const QString what = QStringLiteral("棒次填报截止时间");
    const int cut = reply.indexOf(QStringLiteral("↑"));
    // An unreadable number is nullopt, which never equals the key, so one comparison refuses both
    // a garbled key and an answer for another round.
    if (cut < 0 || relaySiteNumber(reply.left(cut)) != round.gerID())
        return relayReplyRefused(why, what, reply);
    const std::optional<QString> value = relayDeadlineReplyValue(reply.mid(cut + 1).trimmed());
    if (!value)
        return relayReplyRefused(why, what, reply);
    if (!da.ExecSql(QStringLiteral("UPDATE tb_ER SET bcTimes = :v WHERE gID * 1000000 + eventID * 100 + roundID = :key"), {}, {},
                    relaySiteKeyBinds(round, {{QStringLiteral("v"), *value}})))
        return relayStoreFailed(why, what, da);
    // An empty text is a success here, standing for NULL; callers must test the optional, not the
    // text.
    return value;
}

bool clearRelayDeadline(DataAccess &da, const RoundKey &round)
{
    // An empty text is no date, so the next announcement sends NULL for this round.
    return da.ExecSql(QStringLiteral("UPDATE tb_ER SET bcTimes = '' WHERE gID * 1000000 + eventID * 100 + roundID = :key"), {}, {},
                      relaySiteKeyBinds(round));
}

QString relayPasswordText(const QString &typed)
{
    // Cutting comes first, then blanks and underscores become zeros, then zeros fill the end: "12
    // 4" turns into "1204" and then "120400".
    QString text = typed.left(6);
    text.replace(QLatin1Char(' '), QLatin1Char('0'));
    text.replace(QLatin1Char('_'), QLatin1Char('0'));
    return text.leftJustified(6, QLatin1Char('0'));
}

QString relayPasswordBody(int tID, const QString &password)
{
    return QString::number(tID) + QStringLiteral("↑") + password;
}

std::optional<QString> storeRelayPasswordReply(DataAccess &da, int tID, const QString &reply, QString *why)
{
    const QString what = QStringLiteral("密码");
    const QStringList f = reply.split(QStringLiteral("↑"));
    const QString password = f.value(1).trimmed();
    // Exactly two fields are accepted, so a further ↑ refuses the whole answer.
    if (f.size() != 2 || relaySiteNumber(f.at(0)) != tID || !usableRelayPassword(password))
        return relayReplyRefused(why, what, reply);
    if (!da.ExecSql(QStringLiteral("UPDATE tb_Team SET bcPWS = :p WHERE tID = :t"), {}, {},
                    {{QStringLiteral("p"), password}, {QStringLiteral("t"), tID}}))
        return relayStoreFailed(why, what, da);
    return password;
}

QList<RelayPasswordCard> relayPasswordCards(const QList<RelaySiteTeam> &teams, bool allTeams, int firstNumber,
                                            const QString &initialPassword)
{
    QList<RelayPasswordCard> cards;
    const bool allInitial = std::all_of(teams.begin(), teams.end(),
                                        [&](const RelaySiteTeam &t) { return t.password == initialPassword; });
    // The uniform page is for all teams together; a single team on the initial password still gets
    // a card with its name. all_of is true for an empty list, so all teams of a meet without any
    // also give this page.
    if (allTeams && allInitial) {
        for (int i = 0; i < kRelayCardsPerPage; ++i)
            cards << RelayPasswordCard{{}, {}, initialPassword, {}, true};
        return cards;
    }
    int number = firstNumber;
    for (const RelaySiteTeam &team : teams)
        cards << RelayPasswordCard{team.group, team.team, team.password, QString::number(number++),
                                   team.password == initialPassword};
    // Eight teams get four empty cards to make twelve. An empty list is already a multiple of six
    // and stays empty.
    while (cards.size() % kRelayCardsPerPage != 0)
        cards << RelayPasswordCard{};
    return cards;
}

QString relaySiteAddress(const AppContext &ctx)
{
    return ServiceAddress(ctx, QStringLiteral("bc/") + ctx.GameCode);
}

void writeRelayPasswordCards(MarkupWriter &out, const QString &meetName, const QString &address,
                             const QList<RelayPasswordCard> &cards)
{
    out.beginDocument({{QStringLiteral("v"), QStringLiteral("参赛卡")}, {QStringLiteral("tb"), QStringLiteral("1")}});
    out.empty(QStringLiteral("t"), {{QStringLiteral("gn"), QString()}, {QStringLiteral("dt"), QString()}});
    for (const RelayPasswordCard &card : cards) {
        // An empty password marks a filler card, which gets no password label. The meet's name and
        // the address are written on it all the same.
        const bool empty = card.password.isEmpty();
        out.begin(QStringLiteral("a"), {{QStringLiteral("x"), meetName + QStringLiteral(" 棒次填报")},
                                        {QStringLiteral("n"), address},
                                        {QStringLiteral("g"), card.group},
                                        {QStringLiteral("t"), card.team},
                                        {QStringLiteral("s"), card.password},
                                        {QStringLiteral("h"), empty ? QString()
                                                                    : (card.initial ? QStringLiteral("初始") : QString())
                                                                          + QStringLiteral("密码：")},
                                        {QStringLiteral("i"), card.number}});
        out.element(QStringLiteral("p"),
                    {{QStringLiteral("pw"), QStringLiteral("2.5")}, {QStringLiteral("ph"), QStringLiteral("2.5")}, {QStringLiteral("u"), address}},
                    QString());
        out.end();
    }
}

QString relayPasswordTarget(const AppContext &ctx, const QString &name)
{
    return ctx.OutPath + QLatin1Char('/') + captionFileName(QStringLiteral("密码表(棒次填写)-"), name, QStringLiteral(".DOCX"));
}
