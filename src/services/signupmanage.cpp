/*
 * Reads the main groups' teams and athlete counts from the meet, merges the service's own team
 * list into the grid's rows, and sends team changes to the sign-up script. The local key, group
 * and team joined by one mark, ties these together: the reader builds it, the merge matches on it
 * with blanks removed, and the requests turn it into the service's form. Times go through one
 * parser and one short format, so a shown time can be read back and compared. Every request ends
 * in one shared handler, which decides success and keeps the service's two state members. Database
 * functions return an empty optional or false on failure and fill the error text if asked.
 */
#include "services/signupmanage.h"

#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "core/preparedrows.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "entries/entrystore.h"
#include "meetdb/bmlimit.h"
#include "meetdb/teamfamily.h"
#include "services/signupcreation.h"
#include "setup/regulations.h"

#include <QRegularExpression>
#include <QSqlError>

namespace {

// This full-width character joins group and team in every grid key. The reader and the merge both
// build keys with it and signTeamRequestKey replaces it, so all three depend on the same value.
// The site's file name uses an ASCII "_" instead.
const QString kSignKeyMark = QStringLiteral("＿");
const QString kSignShortTime = QStringLiteral("yy-MM-dd hh:mm:ss");

// Removes the ASCII space and the ideographic space U+3000, nothing else; a tab stays. Both sides
// of a key comparison must pass through here, or "甲 组＿一中" and "甲组＿一中" would count as two teams.
QString withoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x3000));
    return text;
}

QString signShortTime(const QDateTime &t)
{
    return t.toString(kSignShortTime);
}

} // namespace

// ---- The team list ------------------------------------------------------------------------

std::optional<QList<SignManageTeam>> readSignManageTeams(DataAccess &da, QString *error)
{
    QSqlError failure;
    // The columns are taken by position below, so the SELECT list and the r.at() indexes must
    // change together. Since gID equals GgID in these rows, the GgID kept with a team also finds
    // its tb_Team row again in storeSignTeamPassword.
    const auto rows = queryRows(da,
                                QStringLiteral("SELECT G.gName, T.tName, G.GgID, T.sPassword, T.oPassword, T.tAName, T.ostMD5, T.tID "
                                               "FROM tb_Group G INNER JOIN tb_Team T ON G.gID = T.gID "
                                               "WHERE G.gID = G.GgID ORDER BY T.tID"),
                                {}, &failure);
    if (!rows) {
        if (error)
            *error = failure.text().trimmed();
        return std::nullopt;
    }
    QList<SignManageTeam> teams;
    for (const QVariantList &r : *rows)
        teams.append({r.at(0).toString() + kSignKeyMark + r.at(1).toString(), r.at(1).toString(), r.at(2).toInt(),
                      r.at(3).toString(), r.at(4).toString(), r.at(5).toString(), r.at(6).toString(), r.at(7).toLongLong()});
    return teams;
}

QString signCountsKey(int GgID, const QString &tName)
{
    return QString::number(GgID) + QLatin1Char('|') + tName;
}

std::optional<QHash<QString, QString>> readSignAthleteCounts(DataAccess &da, QString *error)
{
    QSqlError failure;
    // Every group of a family together; the team-entry athletes (negative ids) are no athletes.
    const auto rows = queryRows(da,
                                QStringLiteral("SELECT G.GgID, T.tName, substr(A.sex, 1, 1), COUNT(A.athID) "
                                               "FROM tb_Group G INNER JOIN tb_Team T ON G.gID = T.gID "
                                               "INNER JOIN tb_Ath A ON T.tID = A.tID WHERE A.athID > 0 "
                                               "GROUP BY G.GgID, T.tName, substr(A.sex, 1, 1) ORDER BY G.GgID, T.tName, 3 DESC"),
                                {}, &failure);
    if (!rows) {
        if (error)
            *error = failure.text().trimmed();
        return std::nullopt;
    }
    QHash<QString, QString> counts;
    for (const QVariantList &r : *rows) {
        // The first row of a team creates an empty text here and its later rows append to it. Rows
        // (男, 12) and (女, 10) give "男12名、女10名"; men come first because the query sorts the sex
        // descending and 男 (U+7537) is above 女 (U+5973). A team without athletes gets no entry at
        // all.
        QString &text = counts[signCountsKey(r.at(0).toInt(), r.at(1).toString())];
        if (!text.isEmpty())
            text += QStringLiteral("、");
        text += r.at(2).toString() + r.at(3).toString() + QStringLiteral("名");
    }
    return counts;
}

std::optional<QDateTime> signTimeOf(const QString &text)
{
    const QString t = text.trimmed();
    // The two-digit year is handled before the other formats, with the century put in front:
    // "24-05-06 08:09:10" is read as 2024-05-06 08:09:10. The pattern is anchored at both ends, so
    // a four-digit year does not match it.
    static const QRegularExpression shortTime(QStringLiteral("^\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    if (shortTime.match(t).hasMatch()) {
        const QDateTime parsed = QDateTime::fromString(QStringLiteral("20") + t, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (parsed.isValid())
            return parsed;
        // Text of the short shape but with an impossible date, such as month 13, ends here without
        // trying the longer formats.
        return std::nullopt;
    }
    // The first format that fits the whole text wins. Empty text fits none and gives nullopt,
    // which callers treat as "no time".
    for (const char *format : {"yyyy-MM-dd hh:mm:ss", "yyyy-M-d h:m:s", "yyyy/M/d h:m:s", "yyyy-MM-dd hh:mm", "yyyy-M-d h:m"}) {
        const QDateTime parsed = QDateTime::fromString(t, QString::fromLatin1(format));
        if (parsed.isValid())
            return parsed;
    }
    return std::nullopt;
}

// The time is tried first, and only then the first three letters, in either case: "xls123" becomes
// "XLS 报名表". Unknown markers and empty text come back unchanged.
QString signMarkerText(const QString &ostMD5)
{
    if (const auto t = signTimeOf(ostMD5))
        return signShortTime(*t);
    const QString head = ostMD5.left(3).toUpper();
    if (head == QStringLiteral("XLS") || head == QStringLiteral("OST"))
        return head + QStringLiteral(" 报名表");
    return ostMD5;
}

// Exactly one counter grows per call, because unknown words land in others. That keeps all() equal
// to the number of rows added.
void SignStateCounts::add(const QString &state)
{
    if (state.isEmpty())
        ++none;
    else if (state == SignState::Imported)
        ++imported;
    else if (state == SignState::JustImported)
        ++justImported;
    else if (state == SignState::ImportFailed)
        ++failed;
    else
        ++others;
}

QStringList signStateCaptions(const SignStateCounts &counts)
{
    // The number follows the word in brackets, as in "未导入(3)". Rows counted as others have no
    // caption of their own, so the last four numbers can add up to less than the first.
    const auto caption = [](const char *word, int n) { return QString::fromUtf8(word) + QStringLiteral("(%1)").arg(n); };
    return {caption("全部", counts.all()), caption("未导入", counts.none), caption("已导入", counts.imported),
            caption("刚导入", counts.justImported), caption("无效", counts.failed)};
}

bool signRowShown(SignStateFilter filter, const QString &tableTime, const QString &state)
{
    switch (filter) {
    case SignStateFilter::All:
        return true;
    case SignStateFilter::NoTable:
        return tableTime.isEmpty();
    case SignStateFilter::Imported:
        return state == SignState::Imported;
    case SignStateFilter::JustImported:
        return state == SignState::JustImported;
    case SignStateFilter::Failed:
        return state == SignState::ImportFailed;
    }
    return true;
}

// ---- The service's team list ----------------------------------------------------------------

QString SignMergeResult::message() const
{
    QString text;
    if (!sectioned)
        text = QStringLiteral("服务器返回的参赛队信息不完整，未作任何更新！");
    else if (marked == 0)
        text = QStringLiteral("无新提交的报名表！");
    else
        text = QStringLiteral("网上有 %1 个新报名表！").arg(marked) + MsgBr2 + QStringLiteral("马上下载导入这些报名表");
    // This is added to whichever text was chosen above, so skipped records are told even when no
    // new table was found. A reply without sections never gets here with a count, since the merge
    // returns before reading records.
    if (shortRecords > 0)
        text += MsgBr2 + QStringLiteral("另有 %1 条参赛队信息不完整，已跳过。").arg(shortRecords);
    return text;
}

SignMergeResult MergeWebTeams(const QString &reply, const QList<SignGridRow> &rows)
{
    SignMergeResult result;
    const QStringList sections = reply.split(QStringLiteral("→"));
    // Without "→" the split gives a single section, also for an empty reply. The result then keeps
    // sectioned false and carries no changes.
    if (sections.size() < 2)
        return result;
    result.sectioned = true;
    // An unreadable deadline leaves the optional empty and does not stop the merge.
    if (const auto deadline = dateFromText(sections.at(1).trimmed()))
        result.deadline = deadline->date();

    // The merge works on a copy, so the caller's rows stay untouched until it applies the changes.
    // Indexes of existing rows stay valid because new rows go only to the end.
    QList<SignGridRow> now = rows;
    QHash<QString, int> byKey;
    for (int i = 0; i < now.size(); ++i)
        byKey.insert(withoutBlanks(now.at(i).key), i);
    QList<int> changed;

    QStringList records = sections.at(0).split(QStringLiteral("↓"));
    // "a↓b↓" splits into a, b and an empty piece, and that last piece is dropped. An empty section
    // also splits into one piece, so there is always something to remove and no record remains.
    records.removeLast();   // what follows the last record's end
    // A team the list names twice is one team: its latest record counts, in the place of its
    // first. The latest is the one with the latest table time, a record without one the oldest;
    // of records alike, the later in the list.
    QList<QStringList> teams;
    QHash<QString, int> teamAt;
    for (const QString &record : std::as_const(records)) {
        const QStringList f = record.split(QStringLiteral("↑"));
        // The fields used are 0 group, 1 team, 2 password, 3 table time, 4 registration time, 5 a
        // state digit, 6 and 7 contact, 8 full name and 9 the service's id. Index 9 is the highest
        // read below, hence ten as the minimum.
        if (f.size() < 10) {
            ++result.shortRecords;
            continue;
        }
        const QString team = withoutBlanks(f.at(0) + kSignKeyMark + f.at(1));
        const auto seen = teamAt.constFind(team);
        if (seen == teamAt.cend()) {
            teamAt.insert(team, int(teams.size()));
            teams.append(f);
            continue;
        }
        const auto time = signTimeOf(f.at(3));
        const auto kept = signTimeOf(teams.at(*seen).at(3));
        // Given times 10:00, none and 10:00 for one team, the second record is passed over and the
        // third replaces the first. The whole record is replaced, so password and contact come
        // from the same record as the time.
        if (!kept || (time && *time >= *kept))
            teams[*seen] = f;
    }
    for (const QStringList &f : std::as_const(teams)) {
        const QString key = f.at(0) + kSignKeyMark + f.at(1);
        int at = byKey.value(withoutBlanks(key), -1);
        if (at < 0) {
            // Reached only for a team the grid does not hold; a test team already listed is
            // updated like any other.
            if (key.endsWith(kSignKeyMark + TestTeamName))
                continue;
            SignGridRow added;
            added.key = key;
            added.keyData = f.at(1);
            at = int(now.size());
            now.append(added);
            byKey.insert(withoutBlanks(key), at);
        }
        // Taken after the append above, which may move the list's storage. Nothing may be appended
        // to now while this reference is in use.
        SignGridRow &row = now[at];
        row.password = f.at(2);
        QStringList contact;
        for (const int i : {6, 7})
            if (!f.at(i).isEmpty())
                contact.append(f.at(i));
        row.contact = contact.join(QStringLiteral("\r\n"));
        row.fullName = f.at(8);
        // The leading 0 makes an empty field read as 0, while "12" becomes "012", still 12 in base
        // 10. Text that is no number also gives 0.
        row.teamId = (QStringLiteral("0") + f.at(9).trimmed()).toLongLong();
        if (!changed.contains(at))
            changed.append(at);

        const auto tableTime = signTimeOf(f.at(3));
        if (!tableTime) {
            // A self-registered team shows its registration time in the table time column and is
            // not marked for download. With any other digit the row keeps its time, mark and
            // state; only password, contact, full name and id were refreshed.
            if (f.at(5).trimmed() == QStringLiteral("2")) {
                const auto registered = signTimeOf(f.at(4));
                row.tableTime = registered ? signShortTime(*registered) : QString();
                row.mark = QStringLiteral("0");
                row.state = SignState::SelfRegistered;
            }
            continue;
        }
        const auto registered = signTimeOf(f.at(4));
        // A table time in the same second as the registration is not taken as a table: 10:00:00
        // against 10:00:00 changes nothing, 10:00:01 goes on. Without a readable registration time
        // the table time is accepted.
        if (!registered || std::abs(registered->secsTo(*tableTime)) >= 1) {
            const auto shown = signTimeOf(row.tableTime);
            // The comparison must come before tableTime is overwritten below, or no table would
            // ever be newer. It is strict, so merging the same reply again sets no new mark. An
            // older time from the service still replaces the shown one, but without marking the
            // row.
            if (!shown || *tableTime > *shown) {
                row.mark = QStringLiteral("-1");
                row.state = SignState::NewTable;
            }
            row.tableTime = signShortTime(*tableTime);
        }
        row.fileKey = f.at(0) + QLatin1Char('_') + f.at(1);
    }
    // The count the box tells is the rows the download will take.
    for (const int at : std::as_const(changed)) {
        // The final state of each row is copied once all records are merged. A "-1" left by an
        // earlier merge counts too, if this reply names the team; marked rows it does not name are
        // not counted.
        result.changes.append({at, now.at(at)});
        result.marked += now.at(at).mark == QStringLiteral("-1");
    }
    return result;
}

// ---- Team passwords -------------------------------------------------------------------------

PwsCheck CheckPws(const QString &password)
{
    // The limit of 127 is needed because isLetterOrNumber also accepts Chinese characters and
    // full-width digits. Characters are judged before length: "ab-1" is BadCharacter, "abc12" and
    // an empty password are TooShort.
    for (const QChar c : password)
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return PwsCheck::BadCharacter;
    return password.size() < 6 ? PwsCheck::TooShort : PwsCheck::Ok;
}

QString pwsCheckText(PwsCheck check)
{
    switch (check) {
    case PwsCheck::BadCharacter:
        return QStringLiteral("密码只能是字母、数字组成") + MsgBr2 + QStringLiteral("请去掉其它字符！");
    case PwsCheck::TooShort:
        return QStringLiteral("密码不能少于6个字符！");
    case PwsCheck::Ok:
        break;
    }
    return QString();
}

QString cleanedPassword(const QString &typed)
{
    return CleanText(withoutBlanks(typed), QString(), true, 1);
}

QString signTeamRequestKey(const QString &key)
{
    // "甲 组＿一中" becomes "甲组↑一中". Every mark is replaced, including one inside a name.
    return withoutBlanks(key).replace(kSignKeyMark, QStringLiteral("↑"));
}

bool storeSignTeamPassword(DataAccess &da, int GgID, const QString &tName, const QString &password, QString *error)
{
    if (da.RunSql(QStringLiteral("UPDATE tb_Team SET sPassword = :p WHERE gID = :g AND tName = :t"), {}, {},
                  {{QStringLiteral("p"), password}, {QStringLiteral("g"), GgID}, {QStringLiteral("t"), tName}}))
        return true;
    if (error)
        *error = da.lastError().text().trimmed();
    return false;
}

bool storeSignManageClose(DataAccess &da, qint64 nextTmpAthID, const QDateTime &now, QString *error)
{
    EntryStore store(da);
    // The id is stored first, and if that fails the closing time is not written. If the second
    // write fails, nothing here takes the first one back.
    if (!store.storeNextTmpAthID(nextTmpAthID)) {
        if (error)
            *error = store.error();
        return false;
    }
    if (storeSignUpImportTime(da, now))
        return true;
    if (error)
        *error = da.lastError().text().trimmed();
    return false;
}

// ---- The requests -------------------------------------------------------------------------

QString signAuthErrorText(int code, const QString &text)
{
    // The empty text for 84 is what keeps handled from showing a box, so deleteTeam can treat that
    // code as an answer.
    switch (code) {
    case 0:
        return QStringLiteral("可能因电脑不能上网，无法获取网报信息");
    case 83:
        return QStringLiteral("未创建过网络报名系统");
    case 84:
        return QString();
    default:
        return QStringLiteral("Msg：") + MsgBr2 + text;
    }
}

bool SignupTeamService::handled(const HttpOutcome &outcome, int code, const QString &step, bool tellFailure,
                                bool *released)
{
    // Set for every outcome, so a caller given false or nullopt can tell a released client from a
    // failure. On release nothing else is touched: no member changes and no box appears.
    if (released)
        *released = outcome.kind == HttpOutcome::Released;
    switch (outcome.kind) {
    case HttpOutcome::Released:
        return false;
    case HttpOutcome::End:
        if (outcome.code != code) {
            // The local answer of a missing account, or another script's code: not this request's.
            if (tellFailure)
                reportSignUpRequestFailure(outcome, code, QStringLiteral("A"));
            return false;
        }
        m_webSign = true;
        m_lastReplyCode = code;
        return true;
    case HttpOutcome::Err: {
        // Only 0 and 83 take back m_webSign; other errors leave it as the last answer set it. Code
        // 84 is recorded as -4 in the reply code, and a failure of any other kind keeps the
        // earlier one.
        if (outcome.code == 0 || outcome.code == 83)
            m_webSign = false;
        if (outcome.code == 84)
            m_lastReplyCode = -4;
        const QString text = signAuthErrorText(outcome.code, outcome.msg);
        if (!text.isEmpty())
            MsgBoxEx(text, MsgCritical, QStringLiteral("错误"));
        return false;
    }
    case HttpOutcome::NotSent:
        ShowNetError(step, outcome.code, outcome.msg, QStringLiteral("AClient"));
        return false;
    case HttpOutcome::ServerError:
        return false;   // the client showed the service's text
    }
    return false;
}

std::optional<QString> SignupTeamService::requestTeamList(const QDate &deadline, bool *released)
{
    // Midnight three calendar months earlier. A day the target month lacks becomes its last day:
    // 31 May 2024 gives 29 February 2024.
    const QString since = FormatDateStr(QDateTime(deadline.addMonths(-3), QTime(0, 0)), true, QStringLiteral("-"), true);
    const HttpOutcome outcome = m_http.Auth(SignUpAuthScript, SignTeamListCode, since, nullptr, nullptr, false, 30000);
    if (!handled(outcome, SignTeamListCode, QStringLiteral("获取网报信息"), true, released))
        return std::nullopt;
    return outcome.msg;
}

std::optional<QString> SignupTeamService::changeDeadline(const QDate &deadline, bool *released)
{
    const EntryDeadlineReply reply = sendEntryDeadline(m_http, deadline);
    if (!handled(reply.outcome, EntryDeadlineCode, QStringLiteral("修改报名截止日期"), true, released))
        return std::nullopt;
    return reply.text;
}

bool SignupTeamService::changePassword(const QString &key, const QString &password, bool *released)
{
    const HttpOutcome outcome = m_http.Auth(SignUpAuthScript, SignTeamPasswordCode,
                                            signTeamRequestKey(key) + QStringLiteral("↑") + password, nullptr, nullptr,
                                            false, 30000);
    return handled(outcome, SignTeamPasswordCode, QStringLiteral("修改密码"), false, released);
}

bool SignupTeamService::addTeam(const QString &group, const QString &team, const QString &password, bool *released)
{
    // The names go out as given, with no blanks removed, unlike the keys of the password and
    // delete requests.
    const QString body = group + QStringLiteral("↑") + team + QStringLiteral("↑") + password;
    const HttpOutcome outcome = m_http.Auth(SignUpAuthScript, SignTeamAddCode, body, nullptr, nullptr, false, 30000);
    return handled(outcome, SignTeamAddCode, QStringLiteral("新增单位"), false, released);
}

std::optional<int> SignupTeamService::deleteTeam(const QString &key, bool *released)
{
    const HttpOutcome outcome =
        m_http.Auth(SignUpAuthScript, SignTeamDeleteCode, signTeamRequestKey(key), nullptr, nullptr, false, 30000);
    if (handled(outcome, SignTeamDeleteCode, QStringLiteral("删除单位"), false, released))
        return SignTeamDeleteCode;
    // The service never held the team: deleting it here is all that is left to do.
    if (outcome.kind == HttpOutcome::Err && outcome.code == 84)
        return -SignTeamDeleteCode;
    return std::nullopt;
}
