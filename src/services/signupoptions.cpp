/*
 * Turns the sign-up settings between stored text and structs, applies the operator's edits to them
 * and loads and saves them. SignupOptionsStore reads the options row, lets fromOpt parse it and
 * takes the school-meet switch from TeamList; saving runs toOpt and the switch through separate
 * calls. Athlete requirements go the same way between a comma text per group and
 * AthleteRequirements, with repairedAthinfo bringing short texts to full length first. The edit
 * functions change only the struct they are given, so nothing is kept until a store write follows.
 * The store holds references, so its DataAccess and AppContext must outlive it.
 */
#include "services/signupoptions.h"

#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "core/preparedrows.h"
#include "core/settingsrows.h"
#include "core/versions.h"
#include "entries/teamlist.h"
#include "platform/settingsstore.h"

#include <QRegularExpression>

namespace {

const SysRowKey kSignupOptionsRow = SysRowKey::of(QStringLiteral("WebBM"), QStringLiteral("Opt"));
// Checked by the assertion in toOpt. fromOpt addresses the fields by literal index, so a new field
// means changing both functions as well as this number.
constexpr int kSignupOptFields = 8;
// The first uniform password of every team, until the machine's setting says otherwise.
const QString kFirstSignInitPwd = QStringLiteral("804179");

// Rows of fields 6 and 7: CR LF, or a lone CR or LF, between them.
QStringList signupOptLines(const QString &field)
{
    // CR LF stands first so that it matches as one break. With the lone CR tried first, "a\r\nb"
    // would split into three rows, an empty one in the middle, and the later rows would shift.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return field.split(breaks);
}

QString signupFlag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// A flag field: its number, not 0.
bool signupFlagOf(const QString &field)
{
    // Any number but 0 switches the flag on, so "-1" and "2" count like "1"; a text without a
    // number is off.
    return leadingNumber(field.trimmed()).value_or(0) != 0;
}

// The text of the connection's last error, so it is fetched straight after the call that failed,
// before another statement runs on da.
QString signupStoreError(DataAccess &da)
{
    return da.lastError().text().trimmed();
}

} // namespace

// ---- Staff ----------------------------------------------------------------------------------

QString StaffLimits::title(int row)
{
    static const QString titles[] = {QString(),          QStringLiteral("团长"),     QStringLiteral("领队"),
                                     QStringLiteral("教练"), QStringLiteral("队医"),     QStringLiteral("工作人员"),
                                     QStringLiteral("总人数")};
    // The bound includes StaffRowCount because the table has an empty entry for the header row 0.
    // Any row outside 0 to 6 gives an empty title.
    return row >= 0 && row <= StaffRowCount ? titles[row] : QString();
}

bool StaffLimits::shown(int row, bool schoolMeet)
{
    return !(schoolMeet && (row == StaffHead || row == StaffDoctor || row == StaffWorker));
}

int StaffLimits::shownSum(bool schoolMeet) const
{
    int sum = 0;
    // Stops at 教练 because 队医 and 工作人员 are already counted among the coaches; adding them would
    // count them twice. With 团长 1, 领队 1, 教练 3 and 队医 1 the sum is 5, and 4 in a school meet, where
    // 团长 is left out.
    for (int row = StaffHead; row <= StaffCoach; ++row)
        if (shown(row, schoolMeet))
            sum += count[row];
    return sum;
}

int staffCountOf(const QString &typed)
{
    const qint64 value = leadingNumber(typed.trimmed()).value_or(0);
    // Capped at 99 while still 64 bits wide, so a huge number cannot overflow the int: "120" gives
    // 99, "-3" and an empty cell give 0.
    return value > 0 ? int(qMin<qint64>(value, 99)) : 0;
}

QString staffRemarkOf(const QString &typed)
{
    QString remark = typed;
    // Half-width and full-width brackets both go, wherever they stand, since ShowStaffSum adds its
    // own pair around the remark.
    for (const QChar bracket : {u'(', u')', u'（', u'）'})
        remark.remove(bracket);
    return remark;
}

void editStaffCount(StaffLimits &staff, bool schoolMeet, int row, const QString &typed)
{
    if (row < StaffHead || row > StaffTotal)
        return;
    const int typedCount = staffCountOf(typed);
    staff.count[row] = typedCount;
    // 队医 and 工作人员 are a part of 教练, so they cannot remain once no coach is left.
    if (row == StaffCoach && typedCount == 0) {
        staff.count[StaffDoctor] = 0;
        staff.count[StaffWorker] = 0;
    }
    // Doctors and other staff count among the coaches. Without any of them nothing is raised:
    // a 0 typed for a doctor does not conjure up a coach.
    if (row == StaffDoctor || row == StaffWorker) {
        // The sum + 1 leaves at least one real coach beside them. With 教练 2 and 队医 1, typing 1 for
        // 工作人员 makes under 2, which is not below 2, so 教练 becomes 3.
        const int under = staff.count[StaffDoctor] + staff.count[StaffWorker];
        if (under > 0 && under >= staff.count[StaffCoach])
            staff.count[StaffCoach] = under + 1;
    }
    // Taken after the coaches may have been raised, so that the total includes the raise. With a
    // sum of 5, a typed total of 4 stays and 7 becomes 5; an edit of another row sets 5 even where
    // 4 had been typed before.
    const int sum = staff.shownSum(schoolMeet);
    if (row != StaffTotal || staff.count[StaffTotal] > sum)
        staff.count[StaffTotal] = sum;
}

void recomputeStaffTotal(StaffLimits &staff, bool schoolMeet)
{
    staff.count[StaffTotal] = staff.shownSum(schoolMeet);
}

// Builds two parts: 团长 and 领队 with their remarks, then the coaches with those counted among them.
// The total shown is the stored one, so a lower typed total appears as typed beside the larger
// single counts. 队医 and 工作人员 appear only inside the coaches' part.
QString ShowStaffSum(const StaffLimits &staff, bool schoolMeet)
{
    QStringList partA;
    for (const int row : {int(StaffHead), int(StaffLeader)}) {
        if (!StaffLimits::shown(row, schoolMeet) || staff.count[row] == 0)
            continue;
        const QString remark = staff.remark[row];
        partA << StaffLimits::title(row) + (remark.isEmpty() ? QString() : QStringLiteral("(") + remark + QStringLiteral(")"))
                     + QString::number(staff.count[row]) + QStringLiteral("人");
    }
    QString partB;
    if (staff.count[StaffCoach] > 0) {
        partB = QStringLiteral("\r\n教练") + QString::number(staff.count[StaffCoach]) + QStringLiteral("人");
        QStringList among;
        for (const int row : {int(StaffDoctor), int(StaffWorker)})
            if (StaffLimits::shown(row, schoolMeet) && staff.count[row] > 0)
                among << StaffLimits::title(row) + QString::number(staff.count[row]) + QStringLiteral("人");
        if (!among.isEmpty())
            partB += QStringLiteral("（其中含：") + among.join(QStringLiteral("、")) + QStringLiteral("）");
    }
    if (partA.isEmpty() && partB.isEmpty())
        return QStringLiteral("不报随队人员！");
    QString text;
    if (!partA.isEmpty())
        text = QStringLiteral("共") + QString::number(staff.count[StaffTotal]) + QStringLiteral("人：")
             + partA.join(QStringLiteral("，"));
    text += partB;
    // The line breaks are replaced in the finished text, so the parts above are built alike for
    // both kinds of meet.
    if (schoolMeet)
        text.replace(QStringLiteral("\r\n"), QStringLiteral("，"));
    return text;
}

// ---- Opt ------------------------------------------------------------------------------------

SignupOptions SignupOptions::fromOpt(const QString &opt)
{
    SignupOptions o;
    const QStringList f = opt.split(QLatin1Char('|'));
    // The flags are not read alike: fields 0 and 1 must be exactly "1" after trimming, fields 3
    // and 4 take any number but 0, and field 5 only the number 1. A stored "-1" is therefore on in
    // field 3 but off in fields 0 and 5. value() gives an empty string past the end, so a short
    // text reads as off.
    o.randomPasswords = f.value(0).trimmed() == QLatin1String("1");
    o.selfRegistration = f.value(1).trimmed() == QLatin1String("1");
    o.staffPhoto = signupFlagOf(f.value(3));
    o.staffPhone = signupFlagOf(f.value(4));
    o.staffIdCard = leadingNumber(f.value(5).trimmed()).value_or(0) == 1;
    if (f.size() > 6) {
        const QStringList lines = signupOptLines(f.at(6));
        for (int i = 0; i < PreEntryRowCount; ++i)
            o.preEntry[i] = lines.value(i).trimmed();
    }
    if (f.size() > 7) {
        const QStringList lines = signupOptLines(f.at(7));
        for (int row = StaffHead; row <= StaffTotal; ++row) {
            const QStringList cells = lines.value(row - 1).split(QLatin1Char('\t'));
            o.staff.count[row] = staffCountOf(cells.value(0));
            if (row == StaffHead || row == StaffLeader)
                o.staff.remark[row] = staffRemarkOf(cells.value(1));
        }
    }
    return o;
}

QString SignupOptions::toOpt() const
{
    QStringList staffLines;
    // A 0 is written as an empty cell, but the tab and the line stay, so that later rows keep
    // their position: 团长 without a count or remark is a lone tab, and 领队 is still the second line.
    for (int row = StaffHead; row <= StaffTotal; ++row)
        staffLines << (staff.count[row] > 0 ? QString::number(staff.count[row]) : QString()) + QLatin1Char('\t')
                          + staff.remark[row];
    const QStringList fields = {signupFlag(randomPasswords),
                                signupFlag(selfRegistration),
                                QStringLiteral("0"),
                                signupFlag(staffPhoto),
                                signupFlag(staffPhone),
                                signupFlag(staffIdCard),
                                QStringList(preEntry.begin(), preEntry.end()).join(QStringLiteral("\r\n")),
                                staffLines.join(QStringLiteral("\r\n"))};
    Q_ASSERT(fields.size() == kSignupOptFields);
    return fields.join(QLatin1Char('|'));
}

void applySchoolMeet(SignupOptions &options, bool schoolMeet)
{
    options.schoolMeet = schoolMeet;
    // Switching the school meet on overwrites these values, and switching it off does not bring
    // them back. A caller that wants them again must keep its own copy.
    if (schoolMeet) {
        options.selfRegistration = false;
        options.preEntry.fill(PreEntryNo);
        for (const int row : {int(StaffHead), int(StaffDoctor), int(StaffWorker)})
            options.staff.count[row] = 0;
    }
    // Needed in both directions because the switch changes which rows count. A total typed lower
    // than the sum is lost here.
    recomputeStaffTotal(options.staff, schoolMeet);
}

QString unitWord(bool schoolMeet)
{
    return schoolMeet ? QStringLiteral("班级") : QStringLiteral("参赛单位");
}

bool confirmSelfRegistration()
{
    const QString prompt = QStringLiteral(
        "一般不允许参赛单位自行注册报名！\r\n\r\n自行注册：可能导致注册参赛队名不规范\r\n\r\n"
        "           也可能出现乱注册的情况\r\n\r\n若参赛单位不确定，报名期间：\r\n\r\n"
        "     软件里面，报名->报名管理 窗口可随时新增参赛单位\r\n\r\n确定【允许参赛单位自行注册报名】吗？");
    // The second button, No, is the default, so pressing Enter at once does not allow
    // self-registration.
    return MsgBoxEx(prompt, MsgYesNo | MsgDefaultButton2, MsgTitleNote) == MsgYes;
}

// ---- Athlete requirements -------------------------------------------------------------------

QString AthleteRequirements::title(int item)
{
    // Index 0 is the title of the group column. Items 1 and 3 share a title, as do 2 and 4, so a
    // title alone does not identify an item.
    static const QString titles[] = {QStringLiteral("组别"),   QStringLiteral("允许报"), QStringLiteral("占名额"),
                                     QStringLiteral("允许报"), QStringLiteral("占名额"), QStringLiteral("照片"),
                                     QStringLiteral("身份证"), QStringLiteral("学籍号"), QStringLiteral("生日"),
                                     QStringLiteral("指导教师")};
    return item >= 0 && item <= ItemCount ? titles[item] : QString();
}

AthleteRequirements AthleteRequirements::fromAthinfo(const QString &athinfo)
{
    AthleteRequirements r;
    // The text starts with a comma, so piece 0 is empty and piece n belongs to item n. In
    // ",-1,0,0,0,-1,0,0,0,0" pieces 1 and 5 tick TestAllowed and Photo. Pieces past the ninth are
    // ignored.
    const QStringList values = repairedAthinfo(athinfo).split(QLatin1Char(','));
    for (int item = 1; item <= ItemCount; ++item)
        r.ticked[item] = leadingNumber(values.value(item).trimmed()).value_or(0) != 0;
    return r;
}

QString AthleteRequirements::toAthinfo() const
{
    QString text;
    for (int item = 1; item <= ItemCount; ++item)
        text += ticked[item] ? QStringLiteral(",-1") : QStringLiteral(",0");
    return text;
}

QString AthleteRequirements::repairedAthinfo(const QString &stored)
{
    // With the leading comma there is one comma per number. Eight commas get ",0" for Teacher,
    // seven or fewer lose what they held and become nine zeros. A repaired text has nine commas
    // and comes back unchanged, so repairing twice does no harm.
    const qsizetype numbers = stored.count(QLatin1Char(','));
    if (numbers < ItemCount - 1)
        return AthleteRequirements().toAthinfo();
    if (numbers == ItemCount - 1)
        return stored + QStringLiteral(",0");
    return stored;
}

bool editRequirement(AthleteRequirements &requirements, int item, bool tick)
{
    using R = AthleteRequirements;
    if (item < 1 || item > R::ItemCount)
        return false;
    // The edit works on a copy, written back only at the end, so a No to a later question leaves
    // the caller's requirements untouched.
    AthleteRequirements r = requirements;
    if (!tick) {
        r.ticked[item] = false;
        if (item == R::TestAllowed)
            r.ticked[R::TestCounts] = false;
        if (item == R::SpecialAllowed)
            r.ticked[R::SpecialCounts] = false;
        requirements = r;
        return true;
    }
    // 占名额 has no meaning without its 允许报, so it is refused without a question.
    if ((item == R::TestCounts && !r[R::TestAllowed]) || (item == R::SpecialCounts && !r[R::SpecialAllowed]))
        return false;
    const long style = MsgYesNo | MsgInformation;
    if (item == R::IdCard || item == R::StudentNo) {
        const int other = item == R::IdCard ? R::StudentNo : R::IdCard;
        if (r[other]
            && MsgBoxEx(QStringLiteral("已选：") + R::title(other) + QStringLiteral("\r\n\r\n建议：身份证号、学籍号 二选一\r\n\r\n确实需要 ")
                            + R::title(item) + QStringLiteral(" 吗？"),
                        style, MsgTitleNote)
                   != MsgYes)
            return false;
        // Unlike the other questions, a No here does not refuse the edit: 生日 simply stays ticked
        // beside the new item.
        if (r[R::Birthday]
            && MsgBoxEx(QStringLiteral("已选：身份证、或学籍号\r\n\r\n建议：去掉 生日 。\r\n\r\n是否去掉 生日 ？"), style, MsgTitleNote)
                   == MsgYes)
            r.ticked[R::Birthday] = false;
    }
    if (item == R::Birthday && (r[R::IdCard] || r[R::StudentNo])
        && MsgBoxEx(QStringLiteral("已选：身份证、或学籍号\r\n\r\n建议：不选 生日\r\n\r\n确实需要 生日 吗？"), style, MsgTitleNote)
               != MsgYes)
        return false;
    r.ticked[item] = true;
    requirements = r;
    return true;
}

// ---- Store ----------------------------------------------------------------------------------

SignupOptionsStore::SignupOptionsStore(DataAccess &da, AppContext &ctx) : m_da(da), m_ctx(ctx) {}

std::optional<SignupOptions> SignupOptionsStore::read(QString *error)
{
    const SettingsRows::Lookup opt = SettingsRows(m_da).find(kSignupOptionsRow);
    // Only Failed ends the read. After any other outcome the row's text is parsed, and an empty
    // one gives the default options.
    if (opt.outcome == SettingsRows::Outcome::Failed) {
        if (error)
            *error = signupStoreError(m_da);
        return std::nullopt;
    }
    SignupOptions options = SignupOptions::fromOpt(opt.row.vval);
    // Set after parsing because fromOpt leaves the switch at false; the options row does not hold
    // it.
    options.schoolMeet = TeamList(m_da, m_ctx).schoolMode();
    return options;
}

bool SignupOptionsStore::write(const SignupOptions &options, QString *error)
{
    if (SettingsRows(m_da).write(kSignupOptionsRow, options.toOpt()))
        return true;
    if (error)
        *error = signupStoreError(m_da);
    return false;
}

// Saves the switch alone. What applySchoolMeet changed in the options still needs write, and the
// groups need clearRequirements. The error comes from the TeamList, which made the write.
bool SignupOptionsStore::writeSchoolMeet(bool schoolMeet, QString *error)
{
    TeamList teams(m_da, m_ctx);
    if (teams.setSchoolMode(schoolMeet))
        return true;
    if (error)
        *error = teams.lastError().text().trimmed();
    return false;
}

std::optional<QList<GroupRequirements>> SignupOptionsStore::readRequirements(QString *error)
{
    QSqlError failure;
    // Main groups are those whose gID equals their GgID.
    const auto rows = queryRows(m_da, QStringLiteral("SELECT gID, gName, Athinfo FROM tb_Group WHERE gID > 0 AND gID = GgID ORDER BY gID"),
                                {}, &failure);
    if (!rows) {
        if (error)
            *error = failure.text().trimmed();
        return std::nullopt;
    }
    QList<GroupRequirements> groups;
    for (const QVariantList &row : *rows) {
        const int gID = row.at(0).toInt();
        const QString stored = row.at(2).toString();
        const QString repaired = AthleteRequirements::repairedAthinfo(stored);
        // Only texts the repair changed are written, and only to the main group's own row. A
        // failure ends the read, while the repairs of earlier groups have already been run; a new
        // read passes over those that were kept.
        if (repaired != stored
            && !m_da.RunSql(QStringLiteral("UPDATE tb_Group SET Athinfo = :a WHERE gID = :g"), {}, {},
                            SqlBinds{{QStringLiteral("a"), repaired}, {QStringLiteral("g"), gID}})) {
            if (error)
                *error = signupStoreError(m_da);
            return std::nullopt;
        }
        groups.append({gID, row.at(1).toString(), AthleteRequirements::fromAthinfo(repaired)});
    }
    return groups;
}

bool SignupOptionsStore::writeRequirements(int gID, const AthleteRequirements &requirements, QString *error)
{
    // Selects by GgID, not gID, so the main group and its member groups receive the same text.
    if (m_da.RunSql(QStringLiteral("UPDATE tb_Group SET Athinfo = :a WHERE GgID = :g"), {}, {},
                    SqlBinds{{QStringLiteral("a"), requirements.toAthinfo()}, {QStringLiteral("g"), gID}}))
        return true;
    if (error)
        *error = signupStoreError(m_da);
    return false;
}

bool SignupOptionsStore::clearRequirements(QString *error)
{
    if (m_da.RunSql(QStringLiteral("UPDATE tb_Group SET Athinfo = :a"), {}, {},
                    SqlBinds{{QStringLiteral("a"), AthleteRequirements().toAthinfo()}}))
        return true;
    if (error)
        *error = signupStoreError(m_da);
    return false;
}

// ---- Initial password -----------------------------------------------------------------------

QString signUpInitialPassword(SettingsStore *settings)
{
    if (!settings)
        return kFirstSignInitPwd;
    const QString stored = settings->appSetting(SignInitPwdSetting);
    // An empty setting counts as missing, so the password cannot be set to empty this way.
    if (!stored.isEmpty())
        return stored;
    // A failed save is only logged: the caller still gets the first value, and the next call tries
    // to save it again.
    if (!settings->SaveAppSetting(SignInitPwdSetting, kFirstSignInitPwd))
        qWarning("could not store the teams' initial password in %s", qPrintable(settings->path()));
    return kFirstSignInitPwd;
}
