/*
 * Creates the meet's online sign-up site on the service and keeps the settings that go with it.
 * SignupCreation::run passes a series of local checks, then sends one create request whose body
 * and reply are texts cut up by arrows. From the reply, answered stores the web code and lets the
 * window deal with teams already registered, and upload sends the team list and the form files one
 * by one. The state they share is m_ctx.GameCode, normalised before the request and replaced by
 * the service's code after it. The window takes part through optional hooks; once setBusy has run,
 * each way out calls endBusy, except when the client was released.
 */
#include "services/signupcreation.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "core/preparedrows.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "entries/signworkbook.h"
#include "meetdb/bmlimit.h"
#include "meetdb/rules/entrylimit.h"
#include "meetdb/teamfamily.h"
#include "services/teampasswords.h"
#include "setup/regulations.h"

#include <QRegularExpression>
#include <QSqlError>

namespace {

// The arrows are the format of the create call. The request's fields are joined with the first;
// the reply is cut into sections by the second, and its registered teams into records by the
// third. A reply "AB12→x↓y↓→Meet" thus holds the code AB12, two records and a meet name.
const QString kCreateField = QStringLiteral("↑");
const QString kCreateSection = QStringLiteral("→");
const QString kCreateRecord = QStringLiteral("↓");
const QString kCreateBusyText = QStringLiteral("正创建【网络报名系统】，请稍候....");
const QString kTestTeamFullName = QStringLiteral("仅管理员用于测试网络报名系统");
// Milliseconds: the create request gets 30 seconds, and each single upload gets three minutes of
// its own rather than a share of one total.
constexpr int kCreateTimeoutMs = 30000;
constexpr int kUploadTimeoutMs = 180000;
// The last number of days before the deadline at which the operator is still asked; from three
// days on the creation proceeds without a question.
constexpr int kDeadlineAskDays = 2;

// The code row is written together with the options as soon as the service has accepted the
// creation. The time row follows only after the last upload, so a chain that broke off leaves the
// former time in place.
const SysRowKey kWebCodeRow = SysRowKey::of(QStringLiteral("WebBM"), QStringLiteral("gCode"));
const SysRowKey kCreatedRow = SysRowKey::of(QStringLiteral("WebBM"), QStringLiteral("cTime"));

// Callers that ran queryRows pass the failure it filled in, and that text wins. Without one the
// connection's last error is used, so call this before another statement runs on da.
QString createError(DataAccess &da, const QSqlError &failure = {})
{
    return (failure.isValid() ? failure : da.lastError()).text().trimmed();
}

} // namespace

// ---- The rules ------------------------------------------------------------------------------

QString normalisedGameCode(const QString &code)
{
    // An empty code stays empty instead of becoming "ZZZZ". Otherwise the result has four
    // characters: "AB" becomes "ABZZ" and "ABCDE" becomes "ABCD".
    if (code.isEmpty() || code.size() == 4)
        return code;
    return code.size() > 4 ? code.left(4) : code.leftJustified(4, QLatin1Char('Z'));
}

// Exactly four ASCII letters or digits, in either case: "aB12" passes, while "AB1" or an empty
// reply does not. The check in answered stands before the code replaces GameCode and is stored.
bool usableWebCode(const QString &code)
{
    static const QRegularExpression fourLettersOrDigits(QStringLiteral("^[A-Za-z0-9]{4}$"));
    return fourLettersOrDigits.match(code).hasMatch();
}

int preEntryRequirement(const QString &value)
{
    // indexOf finds an empty string at position 0, which would read as the first character's
    // number, so an empty value is caught here.
    if (value.isEmpty())
        return -1;
    // The position is the number the service gets: 不 gives 0, 可 gives 1, 必 gives 2, and a text not
    // found there gives -1.
    return int(QStringLiteral("不可必").indexOf(value));
}

// The service gets ten fields by position, so the empty and "0" entries must stay to keep the
// later ones in place. The deadline fills the third, seventh and eighth.
QString signUpCreateBody(const SignUpCreateFields &fields, const SignupOptions &options)
{
    const QString deadline = fields.deadline.toString(QStringLiteral("yyyy-MM-dd"));
    // A school meet never offers self-registration, whatever the option says. everyGroupHasTeams
    // applies the same condition, and the two must agree, or a site without self-registration
    // could pass with groups that have no teams.
    const bool selfRegistration = options.selfRegistration && !options.schoolMeet;
    // Four numbers in the order name, phone, a fixed 0, full name. With 必, 可 and 不 chosen for the
    // three options the text is "2,1,0,0".
    const QString requirements = QStringList{QString::number(preEntryRequirement(options.preEntry[PreEntryName])),
                                             QString::number(preEntryRequirement(options.preEntry[PreEntryPhone])),
                                             QStringLiteral("0"),
                                             QString::number(preEntryRequirement(options.preEntry[PreEntryFullName]))}
                                     .join(QLatin1Char(','));
    return QStringList{fields.meetName,
                       QString(),
                       deadline,
                       selfRegistration ? QStringLiteral("1") : QStringLiteral("0"),
                       QStringLiteral("0"),
                       QString(),
                       deadline,
                       deadline,
                       QString(fields.notice).replace(QStringLiteral("\r\n"), QStringLiteral("<br/>")),
                       requirements}
        .join(kCreateField);
}

SignUpCreateReply parseSignUpCreateReply(const QString &text)
{
    // Splitting an empty text still gives one empty section, and value() gives an empty string for
    // a section that is not there. A short reply therefore parses without an error, and the count
    // tells a missing meet name from an empty one.
    const QStringList sections = text.split(kCreateSection);
    SignUpCreateReply reply;
    reply.sections = int(sections.size());
    reply.webCode = sections.value(0).trimmed();
    reply.registered = sections.value(1);
    reply.meetName = sections.value(2);
    return reply;
}

int registeredRecordCount(const QString &registered)
{
    if (registered.isEmpty())
        return 0;
    QStringList records = registered.split(kCreateRecord);
    // A separator after the last record leaves an empty piece at the end, which is not a team:
    // "a↓b↓" and "a↓b" both count 2.
    if (records.last().isEmpty())
        records.removeLast();
    return int(records.size());
}

bool replacesAnotherMeet(const SignUpCreateReply &reply, const QString &gameCode, const QString &meetName)
{
    // The question is due only when the service answers with the code this meet already uses but
    // knows it under another name. Fewer than three sections means that no name came, and the
    // empty meetName must not be taken for a different meet.
    return reply.sections >= 3 && reply.webCode == gameCode && reply.meetName != meetName;
}

QString badTeamLimitsText(const QStringList &lines)
{
    QString text = QStringLiteral("以下团体项目：\r\n\r\n");
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text + QStringLiteral("\r\n设置了限报队员数，但是设置不符合规范\r\n\r\n请到 规程设置 -> 项目设置 窗口修改");
}

QString deadlinePassedText()
{
    return msgLines({QStringLiteral("报名截至日期已过！各参赛队不能进行网络报名。"),
                     QStringLiteral("请设置好报名截至日期，再创建网络报名系统。")});
}

QString deadlineSoonText(int days)
{
    return msgLines({QStringLiteral("网络报名只剩 %1 天就结束。").arg(days), QStringLiteral("是否继续创建网络报名系统？")});
}

QString teamlessGroupsText(const QStringList &groups)
{
    return msgLines({QStringLiteral("组别：") + groups.join(QStringLiteral("、")) + QStringLiteral(" 未设置参赛单位，且又不允许自行注册！"),
                     QStringLiteral("不能创建网络报名系统！")});
}

QString anotherMeetText(const QString &otherMeet)
{
    return msgLines({QStringLiteral("一个软件会员账号，"),
                     QStringLiteral("      只能同时存在一届运动会的网络报名系统。"),
                     QStringLiteral("您之前创建过 【") + otherMeet + QStringLiteral("】 的网络报名系统。"),
                     QStringLiteral("   务必等这一届运动会报名截止并下载导入完所有报名表后，"),
                     QStringLiteral("       才能开始创建新一届运动会的网络报名系统！"),
                     QStringLiteral("       否则将可能丢失运动会的所有报名信息！"),
                     QStringLiteral("若确实是同一届运动会，或确实是新创建一届运动会网络报名系统，"),
                     QStringLiteral("      才可以继续创建网络报名系统。"),
                     QStringLiteral("是否继续创建网络报名系统？")});
}

QString registeredTeamsText(int count)
{
    return msgLines({QStringLiteral("您以前创建的网络网上报名系统，已有 %1 个单位报名、或修改信息、或注册！").arg(count),
                     QStringLiteral("选择是否保留这些单位的信息！")});
}

QString unusableWebCodeText(const QString &code)
{
    return msgLines({QStringLiteral("服务器返回的网络报名代码不可用：") + code,
                     QStringLiteral("网络报名代码应为4个字母或数字。"),
                     QStringLiteral("网络报名系统未创建，请稍后再试，或联系软件企业微信客服。")});
}

// The text carries no success headline because upload shows it twice: first with the headline put
// before it, then alone as a reminder.
QString signUpCreatedText()
{
    return msgLines({QStringLiteral("请亲自进行【网络报名系统】测试，以检查组别、限报参数、项目等设置是否正确，"),
                     QStringLiteral("    若发现有不妥之处，请修改后，重新创建【网络报名系统】。"),
                     QStringLiteral("注意：报名截止日期前，"),
                     QStringLiteral("      不要修改项目定义、组别设置、项目选择、各参赛单位名等设置！"),
                     QStringLiteral("否则将可能影响参赛单位网络报名信息的正确导入！\r\n"),
                     QStringLiteral("点击“报名管理”可以完成："),
                     QStringLiteral("    1、对网络报名系统进行报名截止日期延期；"),
                     QStringLiteral("    2、了解参赛单位报名情况；"),
                     QStringLiteral("    3、查阅参赛单位报名密码等。")});
}

// ---- What it reads --------------------------------------------------------------------------

std::optional<QStringList> malformedTeamLimits(DataAccess &da, QString *error)
{
    // An empty list means that every team event's limit is well formed; nullopt means that the
    // limits could not be read, with the reason in error.
    QSqlError failure;
    const auto rows = queryRows(da,
                                QStringLiteral("SELECT G.gName, V.sex, V.event, E.eaLRS FROM tb_Group G "
                                               "INNER JOIN ((tb_evID V INNER JOIN tb_JBevent J ON V.evID = J.evID) "
                                               "INNER JOIN tb_Event E ON J.eventID = E.eventID) ON G.gID = E.gID "
                                               "WHERE V.MltPerson = 1 ORDER BY E.gID, E.eventID"),
                                {}, &failure);
    if (!rows) {
        if (error)
            *error = createError(da, failure);
        return std::nullopt;
    }
    QStringList bad;
    for (const QVariantList &r : *rows) {
        const QString sex = r.at(1).toString();
        // Whether the event is mixed is passed along because the limit's form is judged with it. A
        // bad event becomes one line of group, sex and event parted by tabs, which
        // badTeamLimitsText lists as it is.
        if (!EntryLimit::teamLimitWellFormed(r.at(3).toString(), sex == QStringLiteral("混合")))
            bad << QStringList{r.at(0).toString(), sex, r.at(2).toString()}.join(QLatin1Char('\t'));
    }
    return bad;
}

// A main group is one whose gID equals its GgID. The order by gID is also the order of the names
// in the team list and of the form files.
std::optional<QList<SignUpMainGroup>> readSignUpMainGroups(DataAccess &da, QString *error)
{
    QSqlError failure;
    const auto rows = queryRows(da, QStringLiteral("SELECT gID, gName, Athinfo FROM tb_Group WHERE gID > 0 AND gID = GgID ORDER BY gID"),
                                {}, &failure);
    if (!rows) {
        if (error)
            *error = createError(da, failure);
        return std::nullopt;
    }
    QList<SignUpMainGroup> groups;
    for (const QVariantList &r : *rows)
        groups.append({r.at(0).toInt(), r.at(1).toString(), r.at(2).toString()});
    return groups;
}

// Builds every upload before anything is sent, so one group that cannot be read gives nullopt and
// the service receives nothing. The team list comes first, then two files for each main group: a
// meet with two groups gives five uploads.
std::optional<QList<SignUpUpload>> signUpUploads(DataAccess &da, const SignupOptions &options,
                                                 const QString &initialPassword, QString *error)
{
    const auto groups = readSignUpMainGroups(da, error);
    if (!groups)
        return std::nullopt;
    const auto teams = readSignTeams(da, error);
    if (!teams)
        return std::nullopt;
    QStringList names;
    for (const SignUpMainGroup &group : *groups)
        names << group.gName;
    // A site that asks no full names is sent none (the test teams' notes apart); the meet keeps
    // the ones typed here.
    QList<SignTeamRow> listed = *teams;
    // Only the copy in listed is changed, so the full names in the database are untouched.
    if (options.preEntry[PreEntryFullName] == PreEntryNo)
        for (SignTeamRow &t : listed)
            if (t.tName != TestTeamName)
                t.tAName.clear();
    QList<SignUpUpload> uploads;
    uploads.append({SignUpTeamListCode, QString(),
                    GetTeamPwsList(names, listed, !options.randomPasswords, options.schoolMeet, initialPassword)});
    for (const SignUpMainGroup &group : *groups) {
        const auto family = readSignFormFamily(da, group.gID, error);
        if (!family)
            return std::nullopt;
        // Each group's own Athinfo decides which athlete details its form asks for, while the
        // options are the same for all groups. Both files come from this one call and so describe
        // the same family of groups.
        const SignFormFiles files = MakeSignXml(*family, AthleteRequirements::fromAthinfo(group.Athinfo), options);
        uploads.append({SignUpFormFileCode, group.gName + QStringLiteral("~Info.xml"), files.info});
        uploads.append({SignUpFormFileCode, group.gName + QStringLiteral("~Table.xml"), files.table});
    }
    return uploads;
}

// ---- The creation ---------------------------------------------------------------------------

SignupCreation::SignupCreation(AppContext &ctx, DataAccess &da, ZEVxmlHttp &http, SignupCreationHooks hooks)
    : m_ctx(ctx), m_da(da), m_http(http), m_hooks(std::move(hooks))
{
}

// The order matters: test teams are added before passwords are looked at, so that they are covered
// too, and heat states are cleared only after the last question. Refused stands for a check or an
// answer that stopped the run, Failed mostly for something that could not be read, saved or sent.
// An unset hook does not stop the run.
SignupCreationOutcome SignupCreation::run(const SignupCreationInput &input)
{
    // The checks, each stopping with its box; the requirements, test teams and passwords they
    // leave behind are what the operator would have set anyway.
    if (!teamLimitsWellFormed() || !deadlineAccepted(input))
        return SignupCreationOutcome::Refused;
    if (m_hooks.storeRequirements && !m_hooks.storeRequirements())
        return SignupCreationOutcome::Failed;
    addTestTeams();
    if (!everyGroupHasTeams(input.options))
        return SignupCreationOutcome::Refused;
    if (!passwordsGiven(input.options))
        return SignupCreationOutcome::Failed;
    // An empty notice is a valid answer and the run goes on; only nullopt, the operator backing
    // out, ends it. Without the hook the notice is empty.
    const std::optional<QString> notice = m_hooks.askNotice ? m_hooks.askNotice() : std::optional<QString>(QString());
    if (!notice)
        return SignupCreationOutcome::Refused;

    // Must come before the request, since answered compares the service's code with this value to
    // recognise another meet's site.
    m_ctx.GameCode = normalisedGameCode(m_ctx.GameCode);
    // Only now, with every check passed, does the meet change beyond the sign-up's own rows.
    if (!clearHeatStates())
        return SignupCreationOutcome::Failed;

    // From here on an early return must go through stopBusy or requestFailed, or the window would
    // stay busy.
    if (m_hooks.setBusy)
        m_hooks.setBusy(kCreateBusyText);
    const QString body = signUpCreateBody({m_ctx.CurGameName, input.deadline, *notice}, input.options);
    const HttpOutcome outcome = m_http.Auth(SignUpAuthScript, SignUpCreateCode, body, nullptr, nullptr, true, kCreateTimeoutMs);
    return answered(input, outcome);
}

bool SignupCreation::teamLimitsWellFormed()
{
    QString error;
    const std::optional<QStringList> bad = malformedTeamLimits(m_da, &error);
    // Unreadable limits stop the run just as malformed ones do, but with the database's error in
    // the box.
    if (!bad)
        return reportFailure(QStringLiteral("团体项目的限报人数不能读取！"), error);
    if (bad->isEmpty())
        return true;
    MsgBoxEx(badTeamLimitsText(*bad), MsgInformation, MsgTitleNote);
    return false;
}

bool SignupCreation::deadlineAccepted(const SignupCreationInput &input)
{
    // Whole calendar days, the time of day ignored. With today the 10th, a deadline on the 13th
    // gives 3 and passes, the 10th to the 12th give 0 to 2 and ask, and the 9th gives -1 and is
    // refused.
    const qint64 days = input.now.date().daysTo(input.deadline);
    if (days > kDeadlineAskDays)
        return true;
    if (days < 0)
        MsgBoxEx(deadlinePassedText(), MsgInformation, MsgTitleNote);
    else if (MsgBoxEx(deadlineSoonText(int(days)), MsgYesNo | MsgQuestion, MsgTitleNote) == MsgYes)
        return true;
    // Reached both when the deadline has passed and when the question was not answered with Yes;
    // the operator is taken to the field to change.
    if (m_hooks.focusDeadline)
        m_hooks.focusDeadline();
    return false;
}

// Gives each main group the team named TestTeamName. This step cannot stop the run: if the groups
// cannot be read the list counts as empty and nothing is added.
void SignupCreation::addTestTeams()
{
    const auto groups = readSignUpMainGroups(m_da);
    bool added = false;
    for (const SignUpMainGroup &group : groups.value_or(QList<SignUpMainGroup>())) {
        TeamChange change;
        // By its id: a group's name could be another group's id.
        change.group = QString::number(group.gID);
        change.tName = TestTeamName;
        change.newTAName = kTestTeamFullName;
        // The call stands left of the || so that it runs for each group; the other way round, the
        // first success would skip the groups after it.
        added = AddModfiyTeam(m_da, change) || added;
    }
    if (added && m_hooks.LoadTeam)
        m_hooks.LoadTeam();
}

bool SignupCreation::everyGroupHasTeams(const SignupOptions &options)
{
    // Where units may register themselves, a group without teams is no obstacle, as its teams can
    // still come in through the site.
    if (options.selfRegistration && !options.schoolMeet)
        return true;
    const auto teamless = queryTexts(m_da, QStringLiteral("SELECT gName FROM tb_Group G WHERE gID > 0 AND gID = GgID AND NOT EXISTS "
                                                          "(SELECT 1 FROM tb_Team T WHERE T.gID = G.gID) ORDER BY gID"));
    if (!teamless)
        return reportFailure(QStringLiteral("参赛单位不能读取！"), createError(m_da));
    if (teamless->isEmpty())
        return true;
    MsgBoxEx(teamlessGroupsText(*teamless), MsgCritical, MsgTitleNote);
    return false;
}

bool SignupCreation::passwordsGiven(const SignupOptions &options)
{
    // Without random passwords nothing is checked or stored here; signUpUploads hands the initial
    // password to the team list instead.
    if (!options.randomPasswords)
        return true;
    QString error;
    std::optional<QList<SignTeamRow>> teams = readSignTeams(m_da, &error);
    if (!teams)
        return reportFailure(QStringLiteral("参赛单位不能读取！"), error);
    // One team without a password is enough to go on to ResetPws, which receives the whole list;
    // when each team has one, the passwords stay as they are.
    if (std::none_of(teams->cbegin(), teams->cend(), [](const SignTeamRow &t) { return t.sPassword.isEmpty(); }))
        return true;
    // The new passwords and the mode they belong to are kept together or not at all.
    if (!ResetPws(m_da, *teams, false, &error, [this, &options] { storeSignUpCodeAndOptions(m_da, m_ctx, options); }))
        return reportFailure(QStringLiteral("参赛单位的密码未能保存！"), error);
    if (m_hooks.LoadTeam)
        m_hooks.LoadTeam();
    return true;
}

// Each heat loses its isCJ mark and cTime, but state is emptied only where neither the state
// itself nor a result speaks for keeping it. A row with sgID 100 looks at the results of its whole
// round. If only heat 3 has results, rows 3 and 100 of that round keep their state, while row 4 is
// emptied unless it is at CJ, BJ or BP.
bool SignupCreation::clearHeatStates()
{
    // The site may be made again for day two's relays: a heat that holds results (finished,
    // delivered by a terminal, or with marks typed) keeps its state; only the service's state of
    // every heat belongs to the site being replaced.
    if (m_da.RunSql(QStringLiteral(
            "UPDATE tb_SG SET isCJ = 0, cTime = '', state = CASE WHEN IFNULL(state, '') IN ('CJ', 'BJ', 'BP')"
            " OR EXISTS (SELECT 1 FROM tb_Result AS R WHERE R.gID = tb_SG.gID AND R.eventID = tb_SG.eventID"
            " AND R.roundID = tb_SG.roundID AND (tb_SG.sgID = 100 OR R.sgID = tb_SG.sgID)"
            " AND (IFNULL(R.result, '') <> '' OR IFNULL(R.remark, '') <> '')) THEN state ELSE '' END")))
        return true;
    return reportFailure(QStringLiteral("各组次的状态未能清除！"), createError(m_da));
}

SignupCreationOutcome SignupCreation::answered(const SignupCreationInput &input, const HttpOutcome &outcome)
{
    // A call that ended but carries another code than the create request's is treated as a failure
    // too, so the message is parsed only when it is the expected reply.
    if (outcome.kind != HttpOutcome::End || outcome.code != SignUpCreateCode)
        return requestFailed(outcome, SignUpCreateCode, QStringLiteral("A"));
    const SignUpCreateReply reply = parseSignUpCreateReply(outcome.msg);
    if (!usableWebCode(reply.webCode)) {
        stopBusy(SignupCreationOutcome::Failed);
        MsgBoxEx(unusableWebCodeText(reply.webCode), MsgCritical, MsgTitleNote);
        return SignupCreationOutcome::Failed;
    }
    if (replacesAnotherMeet(reply, m_ctx.GameCode, m_ctx.CurGameName)) {
        const QString question = anotherMeetText(reply.meetName);
        // The same question up to three times under rising titles, with the second button as the
        // default. The first answer other than Yes ends the creation, before the options are
        // stored or a file is sent.
        for (const char *title : {"提示", "再次提示", "第三次提示"})
            if (MsgBoxEx(question, MsgYesNo | MsgQuestion | MsgDefaultButton2, QString::fromUtf8(title)) != MsgYes)
                return stopBusy(SignupCreationOutcome::Refused);
    }
    m_ctx.GameCode = reply.webCode;
    // The site now exists under this code: the meet keeps it, with the options it was made with,
    // before anything more is asked or sent.
    {
        // The braces end the batch before the registered teams' box and the hook below, which can
        // wait for the operator.
        SqlBatch batch(m_da);
        storeSignUpCodeAndOptions(m_da, m_ctx, input.options);
        if (!batch.finish()) {
            stopBusy(SignupCreationOutcome::Failed);
            reportFailure(QStringLiteral("网络报名的设置未能保存！"), batch.error().text().trimmed());
            return SignupCreationOutcome::Failed;
        }
    }
    if (!reply.registered.isEmpty()) {
        MsgBoxEx(registeredTeamsText(registeredRecordCount(reply.registered)), MsgInformation, MsgTitleNote);
        // A refusal here comes after the code and options were stored, and these stay; only the
        // uploads and the creation time are left out. Without the hook the run continues as if it
        // had agreed.
        if (m_hooks.keepRegisteredTeams && !m_hooks.keepRegisteredTeams(reply.registered))
            return stopBusy(SignupCreationOutcome::Refused);
        if (m_hooks.LoadTeam)
            m_hooks.LoadTeam();
    }
    return upload(input);
}

SignupCreationOutcome SignupCreation::upload(const SignupCreationInput &input)
{
    QString error;
    // A failure here is one of reading the meet, so it is reported with the database's error and
    // not as a network error.
    const auto uploads = signUpUploads(m_da, input.options, input.initialPassword, &error);
    if (!uploads) {
        stopBusy(SignupCreationOutcome::Failed);
        reportFailure(QStringLiteral("网络报名的文件不能生成！"), error);
        return SignupCreationOutcome::Failed;
    }
    // Each upload goes once the one before it was taken; the first that fails ends the chain
    // (what went before stays on the service, and the creation time stays as it was).
    for (const SignUpUpload &step : *uploads) {
        const HttpOutcome outcome = m_http.UpFile(SignUpFileScript, step.code, step.upa, QString(), step.text, kUploadTimeoutMs);
        if (outcome.kind != HttpOutcome::End)
            return requestFailed(outcome, step.code, QStringLiteral("U"));
    }

    // The batch lives to the end of the method because its error is read again after the boxes.
    // The time stored is input.now, the moment given to run, not the moment the last upload ended.
    SqlBatch batch(m_da);
    SettingsRows(m_da).write(kCreatedRow, input.now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // Every team's web record belongs to the site just replaced. Its import mark stays: the
    // tables and workbooks imported before are the meet's entries, and a table is new again
    // only when it is newer than the one imported (made again mid-meet, the site would
    // otherwise offer every unit's workbook as new, and each import takes the unit's results).
    m_da.RunSql(QStringLiteral("UPDATE tb_Team SET WebSign = ''"));
    // Finished before the hooks and boxes, so that no transaction waits on the operator. A failed
    // save does not change the outcome: the site exists, so the result is still Created and the
    // failure is shown last.
    const bool saved = batch.finish();
    if (m_hooks.endBusy)
        m_hooks.endBusy();
    if (m_hooks.created)
        m_hooks.created();
    const QString text = signUpCreatedText();
    MsgBoxEx(QStringLiteral("【网络报名系统】创建成功！\r\n\r\n") + text, MsgInformation, QStringLiteral("提示 （请务必认真阅读下面提示信息）"));
    MsgBoxEx(text, MsgInformation, QStringLiteral("再次提醒 （请务必认真阅读下面提示信息）"));
    if (!saved)
        reportFailure(QStringLiteral("网络报名系统已创建，但创建时间未能保存！"), batch.error().text().trimmed());
    return SignupCreationOutcome::Created;
}

// Shared by the create call and the uploads; code and kind say which request it was when the
// failure itself does not. The busy state ends before the box opens. A released client returns
// without calling a hook, as these belong to the window.
SignupCreationOutcome SignupCreation::requestFailed(const HttpOutcome &outcome, int code, const QString &kind)
{
    // The window is gone: its client was let go during the wait.
    if (outcome.kind == HttpOutcome::Released)
        return SignupCreationOutcome::Released;
    stopBusy(SignupCreationOutcome::Failed);
    reportSignUpRequestFailure(outcome, code, kind);
    return SignupCreationOutcome::Failed;
}

// Hands the outcome back unchanged, so that a caller can end the busy state and return in one
// statement.
SignupCreationOutcome SignupCreation::stopBusy(SignupCreationOutcome outcome)
{
    if (m_hooks.endBusy)
        m_hooks.endBusy();
    return outcome;
}

// The result is false in every case, which lets a check show its box and fail with a single
// return.
bool SignupCreation::reportFailure(const QString &what, const QString &error)
{
    MsgBoxEx(msgLines({what, error}), MsgCritical, MsgTitleNote);
    return false;
}

void reportSignUpRequestFailure(const HttpOutcome &outcome, int requestCode, const QString &kind)
{
    // Released and ServerError show no box here. A request that was not sent is reported under its
    // own kind "AClient" instead of the caller's.
    switch (outcome.kind) {
    case HttpOutcome::Released:
    case HttpOutcome::ServerError:
        break;
    case HttpOutcome::NotSent:
        ShowNetError(SignUpCreateStep, outcome.code, outcome.msg, QStringLiteral("AClient"));
        break;
    default:
        // A failed call carries the reply's code, or none when no reply came.
        ShowNetError(SignUpCreateStep, outcome.code ? outcome.code : requestCode, outcome.msg, kind);
        break;
    }
}

QString storedWebCode(DataAccess &da)
{
    return SettingsRows(da).read(kWebCodeRow);
}

// ---- The window's settings --------------------------------------------------------------------

bool storeSignUpCodeAndOptions(DataAccess &da, AppContext &ctx, const SignupOptions &options)
{
    // Opens no batch of its own, because callers here run it inside one: answered,
    // storeSignUpWindowSettings and the step that passwordsGiven hands to ResetPws.
    const bool code = SettingsRows(da).write(kWebCodeRow, ctx.GameCode);
    // The write stands left of the && so that the options are written even when the code row
    // failed; the result is true only when both succeeded.
    return SignupOptionsStore(da, ctx).write(options) && code;
}

// Code, options, limits and deadline are saved as one batch, so the single check of finish() at
// the end covers all of them. The error text is set only on failure, and only if the caller passed
// a place for it.
bool storeSignUpWindowSettings(DataAccess &da, AppContext &ctx, const SignupOptions &options, const QDate &deadline,
                               QString *error)
{
    SqlBatch batch(da);
    storeSignUpCodeAndOptions(da, ctx, options);
    BmLimit limit = BmLimit::read(da);
    limit.setField(BmLimit::SignUpCreated, QStringLiteral("1"));
    // Fields count from 0, so a count equal to the index means that the field is not there yet.
    // Only then is the default put in; a value already stored is kept.
    if (limit.fieldCount() <= BmLimit::SpecialPlace)
        limit.setField(BmLimit::SpecialPlace, QStringLiteral("8"));
    BmLimit::write(da, limit);
    storeSignBookDeadline(da, deadline);
    if (batch.finish())
        return true;
    if (error)
        *error = batch.error().text().trimmed();
    return false;
}
