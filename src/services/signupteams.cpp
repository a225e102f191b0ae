/*
 * Adds and deletes teams on the sign-up service and in the local meet, and lists the group
 * families a team can be added to. Both actions first run the checks that need no service, then
 * send the request if a service is given and in contact, and change the meet last through
 * TeamList. A refusal by the service thus leaves the meet as it was. The busy callback is called
 * only around a request, so it must be callable whenever the service is in contact.
 */
#include "services/signupteams.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "entries/signgrid.h"
#include "entries/teamlist.h"
#include "meetdb/teamfamily.h"
#include "services/signupcreation.h"
#include "services/signupmanage.h"

#include <QSqlError>

namespace {

QString signTeamBare(QString name)
{
    name.remove(QLatin1Char(' '));
    name.remove(QChar(0x3000));
    return name;
}

void signTeamBox(const QString &text)
{
    MsgBoxEx(text, MsgCritical, MsgTitleNote);
}

bool signTeamAsk(const QString &prompt)
{
    // No is the default button, so pressing Enter by habit does not confirm.
    return MsgBoxEx(prompt, MsgYesNo | MsgQuestion | MsgDefaultButton2, MsgTitleNote) == MsgYes;
}

} // namespace

std::optional<QList<SignTeamFamily>> readSignTeamFamilies(DataAccess &da, QString *error)
{
    auto rs = da.OpenRs(QStringLiteral("SELECT gID, gName, GgID FROM tb_Group WHERE gID > 0 ORDER BY gID"));
    if (!rs) {
        if (error)
            *error = da.lastError().text().trimmed();
        return std::nullopt;
    }
    QList<SignTeamFamily> families;
    QList<std::pair<int, int>> members; // gID, GgID
    for (; !rs->Eof(); rs->MoveNext()) {
        const int gID = rs->value(0).toInt();
        const int GgID = rs->value(2).toInt();
        if (gID == GgID)
            families.append({gID, rs->text(1), {}});
        members.append({gID, GgID});
    }
    // Members are matched after the whole table is read, because a member may have a lower gID
    // than its main group. A group whose GgID names no main group ends up in no family.
    for (SignTeamFamily &family : families)
        for (const auto &[gID, GgID] : members)
            if (GgID == family.GgID)
                family.gIDs.append(gID);
    return families;
}

// Each number has its bar in front, so gIDs 3 and 5 give "|3|5" and an empty family gives an empty
// text.
QString signFamilyText(const SignTeamFamily &family)
{
    QString text;
    for (const int gID : family.gIDs)
        text += QLatin1Char('|') + QString::number(gID);
    return text;
}

SignTeamAddResult addSignTeam(DataAccess &da, AppContext &ctx, SignupTeamService *service,
                              const SignTeamAddRequest &request, const std::function<void(bool)> &busy)
{
    // The outcome starts as NameRefused, so the name checks below return without setting it.
    SignTeamAddResult result;
    result.name = TeamList::cleanName(signTeamBare(request.typedName));
    result.password = cleanedPassword(request.typedPassword);

    if (result.name.isEmpty()) {
        // Nothing would tell such a team from the next one: refused before it reaches the service.
        signTeamBox(QStringLiteral("单位名称不能为空！"));
        return result;
    }
    // Measured before a two-character name is padded, so the added space does not count towards
    // the limit.
    if (cp936Length(result.name) > SignTeamNameBytes) {
        signTeamBox(QStringLiteral("单位名称太长！") + MsgBr2 + QStringLiteral("单位名最多8个汉字(16个字符)。"));
        return result;
    }
    TeamList list(da, ctx);
    // A load that returns false is fatal only when it left no rows; with rows present the checks
    // go on. NotWritten is returned here before the service is asked, so that outcome alone does
    // not show that the service has the team.
    if (!list.load(request.GgID) && list.rows().isEmpty()) {
        MsgBoxEx(TeamList::errorText(list.lastError()), MsgCritical, QStringLiteral("添加单位错误"));
        result.outcome = SignTeamAddOutcome::NotWritten;
        return result;
    }
    for (const TeamListRow &row : list.rows())
        if (signTeamBare(row.tName) == result.name) {
            signTeamBox(QStringLiteral("单位：【") + request.groupName + QStringLiteral("_") + row.tName + QStringLiteral("】已存在"));
            return result;
        }
    if (!list.canAdd()) {
        TeamList::tellFull();
        return result;
    }
    // Two characters are stored and sent spaced, as the team windows write them.
    if (result.name.size() == 2)
        result.name = padTwoCharacterName(result.name);

    // Checked before the request, so a refused password leaves both the service and the meet
    // unchanged.
    if (const PwsCheck check = CheckPws(result.password); check != PwsCheck::Ok) {
        MsgBoxEx(pwsCheckText(check), MsgInformation, MsgTitleNote);
        result.outcome = SignTeamAddOutcome::PasswordRefused;
        return result;
    }

    if (service && service->bWebSign()) {
        busy(true);
        bool released = false;
        const bool added = service->addTeam(request.groupName, result.name, result.password, &released);
        // The window is gone by now, so this path leaves at once: no busy(false), no box and no
        // further use of the service.
        if (released) {
            result.outcome = SignTeamAddOutcome::Released;
            return result;
        }
        busy(false);
        if (!added) {
            signTeamBox(QStringLiteral("服务器上新增单位不成功"));
            result.outcome = SignTeamAddOutcome::ServiceRefused;
            return result;
        }
    }

    TeamFamilyFailure failure;
    const QString passwords =
        teamFieldText({QStringLiteral("sPassword"), QStringLiteral("oPassword")}, {result.password, result.password});
    // Last step, after the service has taken the team. A failure here does not withdraw it from
    // the service, so the two can differ until someone corrects it.
    if (!list.addUnit(result.name, passwords, &failure)) {
        MsgBoxEx(QStringLiteral("Number：") + failure.number + QStringLiteral("\r\n") + QStringLiteral("Description：")
                     + failure.description,
                 MsgCritical, QStringLiteral("添加单位错误"));
        result.outcome = SignTeamAddOutcome::NotWritten;
        return result;
    }
    result.outcome = SignTeamAddOutcome::Added;
    return result;
}

SignTeamDeleteOutcome deleteSignTeam(DataAccess &da, AppContext &ctx, SignupTeamService *service,
                                     const SignTeamDeleteRequest &request, const std::function<void(bool)> &busy)
{
    QString prompt = QStringLiteral("确定删除单位：【") + request.key + QStringLiteral("】吗？");
    if (!request.counts.isEmpty())
        prompt += MsgBr2 + QStringLiteral("该单位已报：") + request.counts;
    if (!signTeamAsk(prompt))
        return SignTeamDeleteOutcome::Cancelled;
    const bool testTeam = request.key.endsWith(QStringLiteral("＿") + TestTeamName);
    // The same question is put a second time when the team has athletes. The test team, known by
    // the end of its key, is spared this.
    if (!request.counts.isEmpty() && !testTeam && !signTeamAsk(prompt))
        return SignTeamDeleteOutcome::Cancelled;

    // The team in the meet, checked before the service is asked, so that a team the meet
    // refuses to let go (its heats are grouped) stays on the service as well.
    TeamList list(da, ctx);
    // Stays -1 when GgID is 0 or the name is not found in the meet. Then only the service is asked
    // and nothing is removed locally. Names are compared exactly here, spaces included.
    int index = -1;
    if (request.GgID > 0) {
        if (!list.load(request.GgID) && list.rows().isEmpty()) {
            MsgBoxEx(TeamList::errorText(list.lastError()), MsgCritical, QStringLiteral("删除单位错误"));
            return SignTeamDeleteOutcome::NotWritten;
        }
        for (int i = 0; i < list.count() && index < 0; ++i)
            if (list.rows().at(i).tName == request.tName)
                index = i;
        if (index >= 0 && !list.mayDeleteUnit(index))
            return SignTeamDeleteOutcome::Cancelled;
    }

    // Starts as the plain code, so that without contact neither success box appears.
    int reply = SignTeamDeleteCode;
    if (service && service->bWebSign()) {
        busy(true);
        bool released = false;
        const std::optional<int> answered = service->deleteTeam(request.key, &released);
        // As when adding, nothing of the window may be used after a release. The meet is left
        // unchanged, even though the request had already been sent.
        if (released)
            return SignTeamDeleteOutcome::Released;
        busy(false);
        if (!answered) {
            signTeamBox(QStringLiteral("报名服务器上删除单位不成功"));
            return SignTeamDeleteOutcome::ServiceRefused;
        }
        reply = *answered;
        if (reply == SignTeamDeleteCode)
            MsgBoxEx(QStringLiteral("删除单位成功！"), MsgInformation, MsgTitleNote);
    }

    // The index belongs to the rows loaded before the request; loading the list again in between
    // could make it point to another team.
    if (index >= 0 && !list.removeUnit(index)) {
        QString text = TeamList::errorText(list.lastError());
        // The contact is tested again because reply also holds this code when no service was
        // asked, and the text must not claim a deletion there.
        if (reply == SignTeamDeleteCode && service && service->bWebSign())
            text += MsgBr2 + QStringLiteral("报名服务器上已删除该单位，但本机未能删除，请重试或在网页报名管理中核对。");
        MsgBoxEx(text, MsgCritical, QStringLiteral("删除单位错误"));
        return SignTeamDeleteOutcome::NotWritten;
    }
    // The negative code also counts as deleted, but is reported only after the local removal,
    // while the plain code was reported before it.
    if (reply == -SignTeamDeleteCode)
        MsgBoxEx(QStringLiteral("删除【") + request.key + QStringLiteral("】成功！"), MsgInformation, MsgTitleNote);
    return SignTeamDeleteOutcome::Deleted;
}
