/*
 * Normalises typed entry limits, judges them, and reads the stored text back as numbers. Cell
 * texts are reduced to their leading whole numbers, so trailing words do no harm. For a team cell,
 * judgeTeam builds on teamText and returns the text, the verdict and the box wording together,
 * leaving the display to the caller. For a mixed event, mixedText joins the three cells into the
 * form that read() later takes apart.
 */
#include "meetdb/rules/entrylimit.h"

#include "core/msgbox.h"

#include <QStringList>

namespace {

// The leading whole number of a cell's text; nullopt when it starts with none.
std::optional<int> entryLimitNumber(const QString &text)
{
    // Reading stops after nine digits, so the number fits an int; "12名" gives 12 and a text
    // without a leading digit gives nullopt.
    const QString trimmed = text.trimmed();
    qsizetype digits = 0;
    while (digits < trimmed.size() && digits < 9 && trimmed.at(digits).isDigit())
        ++digits;
    if (digits == 0)
        return std::nullopt;
    return trimmed.left(digits).toInt();
}

int entryLimitNumberOrZero(const QString &text)
{
    // Use this only where "nothing typed" and 0 mean the same; read() and sameAsGroupLimit need
    // the difference.
    return entryLimitNumber(text).value_or(0);
}

QString entryLimitTeamHead(const QString &caption)
{
    return QStringLiteral("团体项目：") + caption;
}

QString entryLimitTeamsLine(int teams)
{
    return QStringLiteral("每个报名单位，最多报 %1 个参赛队（比如1队、2队...）").arg(teams);
}

QString entryLimitMembersLine(int members)
{
    return QStringLiteral("且每个参赛队（1队/2队...）限报 %1 名队员参加该项").arg(members);
}

QString entryLimitPartText(const QString &part)
{
    return part.isEmpty() ? QStringLiteral("不限报") : QStringLiteral("限报 %1名").arg(part);
}

} // namespace

QString EntryLimit::individualText(const QString &typed)
{
    const int value = entryLimitNumberOrZero(typed);
    return value == 0 ? QString() : QString::number(value);
}

QString EntryLimit::teamText(const QString &typed)
{
    // "2" becomes "2-0" and "-4" becomes "0-4", which judgeTeam then refuses; parts after a second
    // "-" are ignored. Splitting gives at least one part, so at(0) is valid even for an empty
    // text.
    const QStringList parts = typed.split(QLatin1Char('-'));
    const int teams = entryLimitNumberOrZero(parts.at(0));
    const int members = parts.size() > 1 ? entryLimitNumberOrZero(parts.at(1)) : 0;
    if (teams == 0 && members == 0)
        return {};
    return QStringLiteral("%1-%2").arg(teams).arg(members);
}

TeamLimitVerdict EntryLimit::judgeTeam(const QString &typed, const QString &old, const QString &caption)
{
    TeamLimitVerdict verdict;
    verdict.text = teamText(typed);
    const QString head = entryLimitTeamHead(caption);
    if (verdict.text.isEmpty()) {
        verdict.kind = TeamLimitVerdict::OneTeam;
        verdict.message = msgLines({head, QStringLiteral("每个参赛单位限报1个队参赛，且按参赛单位报名，不报具体运动员。")});
        verdict.style = MsgInformation;
        verdict.title = QStringLiteral("提示");
        return verdict;
    }
    // A text that is not empty comes from teamText as "T-M", so the dash is there to be found.
    const qsizetype dash = verdict.text.indexOf(QLatin1Char('-'));
    verdict.teams = verdict.text.left(dash).toInt();
    verdict.members = verdict.text.mid(dash + 1).toInt();
    // Compared before the zero checks: a cell that already held "2-0" keeps it without a box when
    // the same limit is typed again.
    if (verdict.text == old) {
        verdict.kind = TeamLimitVerdict::Unchanged;
    } else if (verdict.teams == 0) {
        verdict.kind = TeamLimitVerdict::NoTeams;
        verdict.message = msgLines({head, QStringLiteral("每个参赛单位限报队数不能为0！")});
        verdict.style = MsgCritical;
        verdict.title = QStringLiteral("限报队数不对！");
    } else if (verdict.members == 0) {
        verdict.kind = TeamLimitVerdict::NoMembers;
        verdict.message = msgLines({head, QStringLiteral("每个参赛队限报队员数不能为0！"),
                                    QStringLiteral("设置限报队数，必须报运动员！"),
                                    QStringLiteral("若只报1队参赛，且不报运动员，请设置为空白。")});
        verdict.style = MsgCritical;
        verdict.title = QStringLiteral("限报队员数不对！");
    } else {
        verdict.kind = TeamLimitVerdict::Confirm;
        verdict.message = msgLines({head, entryLimitTeamsLine(verdict.teams), entryLimitMembersLine(verdict.members)});
        verdict.style = MsgOkCancel | MsgInformation;
        verdict.title = QStringLiteral("提示");
    }
    return verdict;
}

QString EntryLimit::mixedTeamPartsMessage(const QString &total, const QString &men, const QString &women,
                                          const QString &caption)
{
    // Only the total cell is passed in, so "2-4" gives 2 teams of 4 members; the members line is
    // left out when that number is missing or 0.
    const EntryLimits limits = read(total);
    QStringList lines = {entryLimitTeamHead(caption), entryLimitTeamsLine(limits.teams.value_or(0))};
    if (limits.total.value_or(0) > 0)
        lines << entryLimitMembersLine(*limits.total);
    lines << QStringLiteral("其中，男运动员：") + entryLimitPartText(individualText(men)) + QStringLiteral("；  女运动员：")
            + entryLimitPartText(individualText(women));
    return msgLines(lines);
}

bool EntryLimit::sameAsGroupLimit(const QString &text, const QString &groupLimit)
{
    const std::optional<int> own = entryLimitNumber(text);
    // The test that own has a value matters: two texts without a number would otherwise compare
    // equal as nullopt. Numbers are compared, so "04" equals "4".
    return own && own == entryLimitNumber(groupLimit);
}

QString EntryLimit::sameAsGroupMessage()
{
    return msgLines({QStringLiteral("限报人数和“组别设置”窗口设置的一样！"), QStringLiteral("和“组别设置”窗口不一样时才需设置"),
                     QStringLiteral("特殊限报人数、或混合项目才需设置")});
}

QString EntryLimit::mixedText(const QString &total, const QString &men, const QString &women)
{
    // The "-" keeps the first part from being empty: a men's limit of 3 alone is stored as "-,3,".
    // With all three cells empty the result is "-,,", which stands for no limit and is stored as
    // "".
    const QString text = (total.trimmed().isEmpty() ? QStringLiteral("-") : total) + QLatin1Char(',') + men
        + QLatin1Char(',') + women;
    return text == QStringLiteral("-,,") ? QString() : text;
}

QString EntryLimit::mixedTotalAfterPart(const QString &total, const QString &men, const QString &women)
{
    // A total already typed is kept, even if it differs from the sum of the parts. Otherwise 2 men
    // and 3 women give "1-5".
    if (!total.trimmed().isEmpty())
        return total;
    // "1-0" would allow nobody at all: a total is made only when the parts allow someone.
    const int sum = entryLimitNumberOrZero(men) + entryLimitNumberOrZero(women);
    return sum > 0 ? QStringLiteral("1-%1").arg(sum) : total;
}

bool EntryLimit::teamLimitWellFormed(const QString &eaLRS, bool mixed)
{
    if (eaLRS.isEmpty())
        return true;
    const QStringList parts = eaLRS.split(QLatin1Char('-'));
    if (parts.size() != 2)
        return false;
    // For "2-4,2,2" the part after the dash is "4,2,2", which has the three pieces wanted; "-,2,2"
    // passes too, with an empty total. Only the structure is checked, not whether the pieces are
    // numbers.
    return !mixed || parts.at(1).split(QLatin1Char(',')).size() == 3;
}

EntryLimits EntryLimit::read(const QString &eaLRS)
{
    EntryLimits limits;
    if (eaLRS.trimmed().isEmpty())
        return limits;
    const QStringList parts = eaLRS.split(QLatin1Char(','));
    QString total = parts.at(0);
    const qsizetype dash = total.indexOf(QLatin1Char('-'));
    // The dash is looked for in the total part alone. "2-4,1,3" gives 2 teams, total 4, men 1 and
    // women 3; "-,3," gives men 3 and nothing else.
    if (dash >= 0) {
        limits.teams = entryLimitNumber(total.left(dash));
        total = total.mid(dash + 1);
    }
    limits.total = entryLimitNumber(total);
    // Reads limits.total through the reference, so it may run only after the total is set. A
    // missing or blank part takes the total ("5" gives 5 for both sexes), while a part with text
    // but no leading number sets no limit.
    const auto part = [&](int index) {
        return index < parts.size() && !parts.at(index).trimmed().isEmpty() ? entryLimitNumber(parts.at(index))
                                                                             : limits.total;
    };
    limits.men = part(1);
    limits.women = part(2);
    return limits;
}
