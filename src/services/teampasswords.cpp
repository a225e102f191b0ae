/*
 * Gives the listed teams their sign-up passwords and stores them. ResetPws decides which teams are
 * renewed, asking the operator if need be, and passes the result to SaveTeamPws, which can also be
 * called directly with a finished list.
 */
#include "services/teampasswords.h"

#include "core/dataaccess.h"
#include "core/msgbox.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <algorithm>

namespace {

// A password of blanks alone counts as none and is replaced even when existing ones are kept.
bool teamHasPassword(const SignTeamRow &team)
{
    return !team.sPassword.trimmed().isEmpty();
}

} // namespace

QString RandomPws()
{
    // The system generator: a team's password must not be guessable from its neighbours'.
    QRandomGenerator *random = QRandomGenerator::system();
    // Built as text, digit by digit, so that a leading 0 stays: 0 followed by 4, 0, 7, 1, 9 is
    // "040719".
    QString password = QString::number(random->bounded(3));
    for (int i = 1; i < 6; ++i)
        password += QString::number(random->bounded(10));
    return password;
}

QString resetPwsQuestion(bool everyTeamHasOne)
{
    return (everyTeamHasOne ? QStringLiteral("所有单位均已设置好密码！重新设置密码吗？")
                            : QStringLiteral("有部分单位已设置好密码！重新设置这些单位的密码吗？"))
           + MsgBr2 + QStringLiteral("若本届运动会已创建过网上报名系统，建议不要重新设置密码！");
}

bool ResetPws(DataAccess &da, QList<SignTeamRow> &teams, bool ask, QString *error, const std::function<void()> &alongside)
{
    const qsizetype withPassword = std::count_if(teams.cbegin(), teams.cend(), teamHasPassword);
    // When ask is set but no team has a password, the question is skipped; renewAll then makes no
    // difference, as each team needs one anyway.
    bool renewAll = ask;
    if (ask && withPassword > 0)
        renewAll = MsgBoxEx(resetPwsQuestion(withPassword == teams.size()), MsgYesNo | MsgQuestion | MsgDefaultButton2,
                            MsgTitleNote)
                   != MsgNo;
    // The new passwords go into a copy, which replaces the caller's list only after the save
    // succeeded.
    QList<SignTeamRow> renewed = teams;
    for (SignTeamRow &team : renewed)
        if (renewAll || !teamHasPassword(team))
            team.sPassword = RandomPws();
    if (!SaveTeamPws(da, renewed, error, alongside))
        return false;
    teams = renewed;
    return true;
}

bool SaveTeamPws(DataAccess &da, const QList<SignTeamRow> &teams, QString *error, const std::function<void()> &alongside)
{
    SqlBatch batch(da);
    // Called once the batch is open, so that what it writes is kept or dropped together with the
    // passwords.
    if (alongside)
        alongside();
    for (const SignTeamRow &team : teams)
        da.ExecSql(QStringLiteral("UPDATE tb_Team SET sUser = :user, sPassword = :password WHERE gID = :g AND tID = :t"), {}, {},
                   {{QStringLiteral("user"), team.sUser},
                    {QStringLiteral("password"), team.sPassword},
                    {QStringLiteral("g"), team.gID},
                    {QStringLiteral("t"), team.tID}});
    if (batch.finish())
        return true;
    if (error)
        *error = batch.error().text().trimmed();
    return false;
}
