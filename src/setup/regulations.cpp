/*
 * Reads the meet's regulations from the settings rows into one value, checks it and writes it back
 * with all that hangs on it: the scoring rule of the groups, the competition units, the schedule
 * days and the archive folder named after the meet. load() also keeps the stored entry-limit and
 * 号码 rows, from which save() and standingsChanges() build the new ones, so it has to run first.
 * save() does its database work in one batch. Further functions send the entry deadline to the
 * sign-up server and empty the tables for a new meet.
 */
#include "setup/regulations.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/jetfunctions.h"
#include "core/msgbox.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "meetdb/archives.h"
#include "meetdb/bmlimit.h"
#include "meetdb/meetchecks.h"
#include "meetdb/meetkey.h"
#include "meetdb/rules/namemarks.h"

#include <QStringList>
#include <functional>

namespace {

const QString kRegulationsDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kRegulationsNewMeetName = QStringLiteral("新建运动会");
// toRow() pads to this length so that the special place, the seventh field, exists before it is
// set.
constexpr int kRegulationsBmLimitFields = 7;

QDate regulationsDateOf(const QString &text, const QDate &fallback)
{
    // Text that gives no valid date yields the fallback, so the caller gets a usable date as long
    // as the fallback is one.
    const std::optional<QDateTime> value = dateFromText(text);
    return value && value->date().isValid() ? value->date() : fallback;
}

// Runs work in one batch: false, with the reason and nothing changed, when any of it failed.
bool runRegulationsBatch(DataAccess &da, const std::function<bool()> &work, QSqlError *error)
{
    SqlBatch batch(da);
    if (!work()) {
        // Read before the rollback, so that the error is that of the step that failed. Callers may
        // pass null when they do not want the reason.
        if (error)
            *error = da.lastError();
        batch.rollback();
        return false;
    }
    if (!batch.finish()) {
        if (error)
            *error = batch.error();
        return false;
    }
    return true;
}

bool runRegulationsStatements(DataAccess &da, const QStringList &statements)
{
    // Stops at the first failure, which leaves lastError() describing that statement for
    // runRegulationsBatch().
    for (const QString &sql : statements)
        if (!da.RunSql(sql))
            return false;
    return true;
}

} // namespace

int meetLengthOfUnits(int unitCount)
{
    // Integer division: 8 units give 3, 7 give 2 and 4 give 1. With 3 units or fewer the result
    // would be 0 or less, and 2 is used instead.
    const int length = unitCount / 2 - 1;
    return length > 0 ? length : 2;
}

bool meetEndTooFar(const QDate &start, const QDate &end)
{
    // An end exactly MeetMaxExtraDays after the start is still accepted.
    return end > start.addDays(MeetMaxExtraDays);
}

EntryLimitFlags EntryLimitFlags::fromRow(const QString &bmLimit)
{
    const BmLimit row(bmLimit);
    EntryLimitFlags flags;
    flags.testAthletes = row.isOn(BmLimit::TestEntrants);
    flags.specialRecruits = row.isOn(BmLimit::SpecialRecruits);
    // A shorter row has no special place, and the default of the flags stays. A number outside 1
    // to 99 becomes 1, so both 0 and 150 load as 1.
    if (row.fieldCount() > BmLimit::SpecialPlace) {
        const int n = jetVal(row.field(BmLimit::SpecialPlace)).toInt();
        flags.specialPlace = n >= 1 && n <= 99 ? n : 1;
    }
    return flags;
}

QString EntryLimitFlags::toRow(const QString &stored) const
{
    // Starting from the stored row keeps the fields that these flags do not cover.
    BmLimit row(stored);
    row.padTo(kRegulationsBmLimitFields);
    row.setOn(BmLimit::TestEntrants, testAthletes);
    row.setOn(BmLimit::SpecialRecruits, specialRecruits);
    row.setField(BmLimit::SpecialPlace, QString::number(specialPlace));
    return row.value();
}

QString entryDeadlineReplyText(qint64 minutes)
{
    // Zero or less means the deadline has passed, so the reply speaks of entry being closed and
    // names no remaining time.
    if (minutes <= 0)
        return QStringLiteral("关闭报名系统 成功！");
    QString left;
    // 3000 minutes give 2 days, then 120 left over give 2 hours, and no minutes remain: "2天2小时".
    // Parts that are 0 are left out, and as the total is above 0 at least one part is there.
    const qint64 days = minutes / 1440;
    const qint64 hours = (minutes % 1440) / 60;
    const qint64 rest = minutes % 60;
    if (days)
        left += QString::number(days) + QStringLiteral("天");
    if (hours)
        left += QString::number(hours) + QStringLiteral("小时");
    if (rest)
        left += QString::number(rest) + QStringLiteral("分钟");
    return msgLines({QStringLiteral("修改报名截止日期 成功！"), QStringLiteral("离报名截止还有：") + left});
}

EntryDeadlineReply sendEntryDeadline(ZEVxmlHttp &http, const QDate &deadline)
{
    EntryDeadlineReply reply;
    reply.outcome = http.Auth(SignUpAuthScript, EntryDeadlineCode, deadline.toString(QStringLiteral("yyyy-MM-dd")), nullptr,
                              nullptr, true, 30000);
    // The message is read as remaining minutes only when the exchange ended normally and the
    // server answered with the code that was sent. In other cases the caller has to go by the
    // outcome.
    if (reply.outcome.kind == HttpOutcome::End && reply.outcome.code == EntryDeadlineCode)
        reply.text = entryDeadlineReplyText(reply.outcome.msg.trimmed().toLongLong());
    return reply;
}

// ---- Reading and saving --------------------------------------------------------------------

RegulationSettings Regulations::load(const QDate &today)
{
    SettingsRows rows(m_da);
    const auto byName = [&rows](const char *name, const QString &def = QString()) {
        return rows.read(SysRowKey::byNameOnly(QString::fromUtf8(name)), def);
    };
    RegulationSettings s;
    s.gameName = byName("GameName");
    s.place = byName("Place");
    s.dateS = regulationsDateOf(byName("dateS"), today);
    // The end falls back to the start just read, so a meet without a stored end lasts one day. The
    // start therefore has to be read first.
    s.dateE = regulationsDateOf(byName("dateE"), s.dateS);
    s.dateBM = regulationsDateOf(byName("DateBM"), today);

    // Kept as stored, because writeSpecialRows() puts the new flags into this text and
    // standingsChanges() compares against it.
    m_storedBmLimit = BmLimit::read(m_da).value();
    s.entry = EntryLimitFlags::fromRow(m_storedBmLimit);

    const SysRow bib = rows.find(SysRowKey::byTypeOnly(QStringLiteral("号码"))).row;
    // The whole 号码 row is kept, since saving replaces only its mode and must hand back the rest.
    m_bibName = BibRowName::parse(bib.Name);
    m_bibValue = bib.vval;
    s.specialMode = m_bibName.mode();

    // One number carries two settings: -1 bars those who do not show up, a positive number is the
    // deduction, and 0 or any other negative number means neither. writeRows() packs them the same
    // way.
    const int deduct = jetVal(byName("Deduct", QStringLiteral("0"))).toInt();
    s.barNoShow = deduct == -1;
    s.deduction = deduct > 0 ? deduct : 0;

    // A missing row takes the usual rule; one that is there but cannot be read is no reason
    // to put the usual rule over it.
    const SettingsRows::Lookup rule = rows.find(SysRowKey::byTypeOnly(QStringLiteral("名次记分")));
    const std::optional<MeetRule> stored = rule.ok() ? MeetRule::fromRow(rule.row.Name, rule.row.vval) : std::nullopt;
    if (stored) {
        s.rule = *stored;
    } else if (rule.outcome == SettingsRows::Outcome::Found) {
        s.ruleUnreadable = true;
        s.unreadableRule = rule.row.Name + QStringLiteral(" / ") + rule.row.vval;
        s.rule = MeetRule{false, AdmissionRule{}};
    } else {
        s.rule = MeetRule{false, AdmissionRule{8, 1, 3, 9, AdmissionRule::defaultPoints(8)}};
    }
    return s;
}

int Regulations::unitCount() const
{
    // A count that cannot be read is taken as 0, for which meetLengthOfUnits() gives 2.
    return int(queryNumber(m_da, QStringLiteral("SELECT COUNT(*) FROM tb_GC WHERE gcID > 0")).value_or(0));
}

bool Regulations::hasAthletes() const
{
    return queryNumber(m_da, QStringLiteral("SELECT COUNT(*) FROM tb_Ath WHERE athID > 0")).value_or(0) > 0;
}

// The checks run in a fixed order and the first that fails decides the result. The name in
// settings is replaced by its stored form even when it is then refused.
RegulationRefusal Regulations::check(RegulationSettings &settings)
{
    const MeetName name = storedMeetName(settings.gameName);
    settings.gameName = name.name;
    if (!CheckGameName(name.name))
        return RegulationRefusal::GameName;
    if (name.name == kRegulationsNewMeetName) {
        MsgBoxEx(QStringLiteral("运动会名称不能为“新建运动会”，请务必修改！"), MsgInformation, MsgTitleNote);
        return RegulationRefusal::NewMeetName;
    }
    if (settings.dateE < settings.dateS) {
        MsgBoxEx(msgLines({QStringLiteral("运动会比赛日期设置错误！"), QStringLiteral("开始日期 不能 大于 结束日期")}),
                 MsgCritical, QStringLiteral("比赛日期错误"));
        return RegulationRefusal::DateOrder;
    }
    // Points are required only when the rule goes to all groups, because only then would an empty
    // list overwrite theirs.
    if (settings.rule.allGroups && settings.rule.rule.points.isEmpty()) {
        MsgBoxEx(QStringLiteral("请重新设置录取记分名次！"), MsgInformation, MsgTitleNote);
        return RegulationRefusal::NoPoints;
    }
    return RegulationRefusal::None;
}

bool Regulations::save(const RegulationSettings &settings, const std::optional<Archives> &archives)
{
    // Results of an earlier attempt are cleared, so what is read after this call belongs to it
    // alone.
    m_error = QSqlError();
    m_refused = false;
    m_renameError.clear();
    m_folderBackError.clear();
    const QString newName = storedMeetName(settings.gameName).name;
    // The old name is compared with the stored form of the new one, so a difference that cleaning
    // removes does not count as renaming.
    const bool renaming = archives && !archives->gameName.isEmpty() && archives->gameName != newName;
    // The sample's key is every copy's: the meet leaving it draws one of its own, which no
    // folder holds yet.
    const bool ownKey = renaming && keyOffTheSample(archives->gameName, newName);
    // A name whose archive folder is another meet's or a link is refused before anything is
    // written; the move itself comes last in the batch, so that only a commit can still fail
    // after it.
    const QString meetKey = renaming && !ownKey ? readMeetKey(m_da) : QString();
    if (renaming) {
        m_renameError = archiveFolderRenameRefusal(archives->appPath, archives->gameName, newName, meetKey);
        if (!m_renameError.isEmpty())
            return false;
    }
    // A round that has run never loses its unit with its day: refused, named, before anything
    // is written.
    TypedRoundsGuard days = meetDaysGuard(m_da, settings.dateS, settings.dateE);
    if (!daysGoAhead(days))
        return false;
    QString changed;
    bool moved = false;
    QList<JoinedArchive> joined;
    const bool saved = runRegulationsBatch(
        m_da,
        [&] {
            // The guard's round changes come before the settings rows, and its own message, when
            // it gives one, later replaces the database error.
            if (!days.applyIn(&changed) || !writeRows(settings))
                return false;
            if (!pushRuleToGroups(settings))
                return false;
            // The units come first and the schedule days after them, both for the new dates,
            // inside the same batch as the dates themselves.
            if (!rebuildUnits(settings.dateS, settings.dateE) || !rebuildScheduleDayRows(m_da, settings.dateS, settings.dateE))
                return false;
            if (!renaming)
                return true;
            // Written in the batch, so a save that fails takes the new key back together with the
            // new name.
            if (ownKey && !writeNewMeetKey(m_da))
                return false;
            const ArchiveFolderMove move =
                moveGameArchiveFolder(archives->appPath, archives->gameName, newName, &m_renameError, meetKey, &joined);
            moved = move == ArchiveFolderMove::Moved;
            return move != ArchiveFolderMove::Refused;
        },
        &m_error);
    if (!saved && !changed.isEmpty())
        m_error = QSqlError(QString(), changed, QSqlError::UnknownError);
    // Reached when the folder had moved but the commit then failed. A rollback undoes only the
    // database, so the folder has to be moved back by hand, using the joined list filled by the
    // first move.
    if (!saved && moved) {
        // The meet keeps its old name, so its archives go back to the old name's folder.
        QString back;
        if (!moveGameArchiveFolderBack(archives->appPath, archives->gameName, newName, joined, &back))
            m_folderBackError = back;
    }
    return saved;
}

bool Regulations::pushesNewPoints(const RegulationSettings &settings) const
{
    // The same condition as in pushRuleToGroups(), so no change is announced that would then not
    // be made.
    if (!settings.rule.allGroups || settings.ruleUnreadable)
        return false;
    // The admission rule too: the places of the combined totals follow it.
    const std::optional<qint64> others =
        queryNumber(m_da, QStringLiteral("SELECT COUNT(*) FROM tb_Group WHERE gID > 0 AND (IFNULL(pScore, '') <> :points"
                                         " OR IFNULL(FDC, '') <> :fdc)"),
                    {{QStringLiteral("points"), settings.rule.rule.pointsText()}, {QStringLiteral("fdc"), settings.rule.rule.fdcText()}});
    // A count that cannot be read counts as a change: the rounds are then looked at.
    return others.value_or(1) > 0;
}

// Having nothing to push counts as success, so save() can call this without asking first. The
// error is kept here because the change built in standingsChanges() runs outside save() and
// reports it.
bool Regulations::pushRuleToGroups(const RegulationSettings &settings)
{
    if (!settings.rule.allGroups || settings.ruleUnreadable)
        return true;
    if (m_da.RunSql(QStringLiteral("UPDATE tb_Group SET FDC = :fdc, pScore = :points"), {}, {},
                    {{QStringLiteral("fdc"), settings.rule.rule.fdcText()},
                     {QStringLiteral("points"), settings.rule.rule.pointsText()}}))
        return true;
    m_error = m_da.lastError();
    return false;
}

// Asks the same question as save() does before writing, and itself applies nothing.
bool Regulations::keepsRoundsThatHaveRun(const RegulationSettings &settings)
{
    TypedRoundsGuard days = meetDaysGuard(m_da, settings.dateS, settings.dateE);
    return daysGoAhead(days);
}

bool Regulations::daysGoAhead(TypedRoundsGuard &days)
{
    QString why;
    m_refused = false;
    m_error = QSqlError();
    if (days.goesAhead(&why))
        return true;
    // A guard that says no without a reason is a refusal; one that gives a text is an error, whose
    // text goes into m_error.
    m_refused = why.isEmpty();
    m_error = QSqlError(QString(), why, QSqlError::UnknownError);
    return false;
}

bool Regulations::writeRows(const RegulationSettings &s)
{
    SettingsRows rows(m_da);
    // Rows are looked up by name alone, and the type is written along with the value.
    const auto put = [&rows](const char *type, const char *name, const QString &value) {
        const QString n = QString::fromUtf8(name);
        return rows.writeRow(SysRowKey::byNameOnly(n), {QString::fromUtf8(type), n, value});
    };
    const QString deduct = s.barNoShow ? QStringLiteral("-1") : QString::number(s.deduction);
    // The chain stops at the first write that fails, and the batch in save() then undoes the
    // earlier ones. The name is cleaned again because the settings need not have passed through
    // check().
    return put("规程", "GameName", storedMeetName(s.gameName).name) && put("地点", "Place", s.place)
           && put("扣分", "Deduct", deduct) && put("日期", "dateS", s.dateS.toString(kRegulationsDateFormat))
           && put("日期", "dateE", s.dateE.toString(kRegulationsDateFormat))
           && put("", "DateBM", s.dateBM.toString(kRegulationsDateFormat))
           && writeSpecialRows(s)
           && (s.ruleUnreadable
               || rows.writeRow(SysRowKey::byTypeOnly(QStringLiteral("名次记分")),
                                {QStringLiteral("名次记分"), s.rule.rowName(), s.rule.rowValue()}));
}

// Both rows are rebuilt from the copies load() kept, with only the edited fields replaced. save()
// uses this through writeRows(), and the special recruits' change uses it alone.
bool Regulations::writeSpecialRows(const RegulationSettings &s)
{
    return BmLimit::write(m_da, BmLimit(s.entry.toRow(m_storedBmLimit)))
           && SettingsRows(m_da).writeRow(SysRowKey::byTypeOnly(QStringLiteral("号码")),
                                          {QStringLiteral("号码"), m_bibName.withMode(s.specialMode).name(), m_bibValue});
}

// The changes hold references to this object and to settings, so both must outlive the returned
// list. Building the list writes nothing; each change writes only its own part when it is run.
QList<StandingsChange> Regulations::standingsChanges(const RegulationSettings &settings)
{
    QList<StandingsChange> changes;
    // The error kept by a method of this class comes first; the connection's last one serves when
    // none was set.
    const auto failed = [this](QString *error) {
        return failWith(error, m_error.isValid() ? m_error.text() : m_da.lastError().text());
    };
    if (pushesNewPoints(settings)) {
        StandingsChange points;
        points.action = QStringLiteral("所有组别按新的名次记分");
        points.kind = StandingsChange::Kind::Rule;
        points.change = [this, &settings, failed](bool, QString *error) { return pushRuleToGroups(settings) || failed(error); };
        changes << points;
    }
    // Special recruits are placed apart unless the mode treats them as ordinary athletes
    // (result entry reads the 号码 row's third field), and score only from the place of the
    // BmLimit row's seventh field.
    const BibRowName after = m_bibName.withMode(settings.specialMode);
    // Only mode "2" treats them as ordinary athletes, so a switch between two other modes changes
    // no ranking.
    const bool apartBefore = m_bibName.k.trimmed() != QLatin1String("2");
    const bool apartAfter = after.k.trimmed() != QLatin1String("2");
    const BmLimit limitBefore(m_storedBmLimit);
    const BmLimit limitAfter(settings.entry.toRow(m_storedBmLimit));
    // Compares the stored text with the text that would be written. A stored 150 was loaded as 1
    // and so counts as changed.
    const bool placeChanged = limitBefore.field(BmLimit::SpecialPlace).trimmed() != limitAfter.field(BmLimit::SpecialPlace).trimmed();
    // Special recruits who ran (a start-list row): only their rounds can change. A list that
    // cannot be read counts as one that holds them: the rounds are then looked at.
    const std::optional<QStringList> ids =
        queryTexts(m_da, QStringLiteral("SELECT A.athID FROM tb_Ath AS A WHERE SUBSTR(CASE WHEN IFNULL(A.name, '') = ''"
                                        " THEN IFNULL(A.eTeam, '') ELSE A.name END, -1) = :mark"
                                        " AND EXISTS (SELECT 1 FROM tb_Result AS R WHERE R.athID = A.athID)"),
                   {{QStringLiteral("mark"), SpecialRecruitMark}});
    QList<qint64> specialRecruits;
    for (const QString &id : ids.value_or(QStringList()))
        specialRecruits << id.toLongLong();
    const bool specialsRan = !ids || !specialRecruits.isEmpty();
    if (specialsRan && (apartBefore != apartAfter || placeChanged)) {
        StandingsChange special;
        special.change = [this, &settings, failed](bool, QString *error) { return writeSpecialRows(settings) || failed(error); };
        // One change is enough when both settings differ, since writeSpecialRows() writes both
        // rows. The ranking kind wins then, and the place alone affects only points.
        if (apartBefore != apartAfter) {
            special.action = apartAfter ? QStringLiteral("特招运动员改为单独排名") : QStringLiteral("特招运动员改为与普通运动员同等对待");
            special.kind = StandingsChange::Kind::Ranking;
            special.athletes = [specialRecruits] { return specialRecruits; };
        } else {
            special.action = QStringLiteral("修改特招运动员的记分名次");
            special.kind = StandingsChange::Kind::Points;
        }
        changes << special;
    }
    return changes;
}

bool Regulations::rebuildUnits(const QDate &start, const QDate &end)
{
    const QList<CompetitionUnit> units = competitionUnitsOf(start, end);
    // Rounds of the units that no longer exist lose their unit; the others keep their number
    // and so move with it to its new day.
    return writeCompetitionUnits(m_da, units) && dropUnitsBeyond(m_da, units);
}

// ---- The new-meet reset --------------------------------------------------------------------

bool clearEntriesForNewMeet(DataAccess &da, QSqlError *error)
{
    // Team rows stay and only lose their staff and related fields; clearTeamsForNewMeet() removes
    // the rows themselves. The TMaID row is reset only after every statement succeeded, and any
    // failure restores all of it.
    return runRegulationsBatch(
        da,
        [&da] {
            // The athletes' entries and results go with them through their relations.
            return runRegulationsStatements(
                       da, {QStringLiteral("DELETE FROM tb_BC"), QStringLiteral("DELETE FROM tb_TeamLD"),
                            QStringLiteral("DELETE FROM tb_Ath"), QStringLiteral("UPDATE tb_SG SET state = ''"),
                            QStringLiteral("UPDATE tb_ER SET isFZ = 'N'"),
                            QStringLiteral("UPDATE tb_Team SET TZ = '', Leader = '', coacher = '', ostMD5 = ''")})
                   && SettingsRows(da).write(SysRowKey::of(QStringLiteral("TMaID"), QStringLiteral("TMaID")),
                                             QStringLiteral("-1"));
        },
        error);
}

bool clearTeamsForNewMeet(DataAccess &da, QSqlError *error)
{
    // A batch of its own, so a failure here does not bring back entries already cleared.
    return runRegulationsBatch(
        da, [&da] { return runRegulationsStatements(da, {QStringLiteral("DELETE FROM tb_Team")}); }, error);
}
