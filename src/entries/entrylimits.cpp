/*
 * Decides whether a unit may take one more athlete and whether an athlete may enter an event, by
 * comparing counts over rows held in memory with the limits of the regulations. LimitsInForce is
 * filled in two steps whose order matters: LoadGroupLimits sets the block's figures, then
 * ParseEventLimits may replace the event-sex limit with the event's own. readUnitLimitRows takes a
 * snapshot of athletes and entries, and the counts see only that snapshot. teamSizeExcess and
 * entryRefusal work out a verdict without showing anything, while CheckTeamSize and
 * CheckEntryRules turn it into a message box. RecheckAthleteLimits runs both checks for an athlete
 * who stops being a test entrant.
 */
#include "entries/entrylimits.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "meetdb/rules/entrylimit.h"

#include <QStringList>
#include <algorithm>

namespace {

const QString kLimitMen = QStringLiteral("男");
const QString kLimitWomen = QStringLiteral("女");
const QString kLimitBothSexes = QStringLiteral("男女");
const QString kLimitCombinedHead = QStringLiteral("规程规定：若报“全能/项群/专项”，");

// False for "混" and for an empty sex, which is how teamSizeExcess passes over mixed blocks.
bool limitIsPersonSex(const QString &sex)
{
    return sex == kLimitMen || sex == kLimitWomen;
}

// The result is false in every case, so a caller can show the box and hand back the refusal in one
// expression.
bool limitRefuse(const QString &message)
{
    MsgBoxEx(message, MsgInformation, MsgTitleNote);
    return false;
}

// "?, ?, …" for the unit's rows, and their values.
QString limitPlaceholders(const QList<int> &tIDs, QVariantList *values)
{
    QStringList marks;
    // Marks and values grow in the same loop, so their number and order agree, as positional
    // binding needs.
    for (const int tID : tIDs) {
        marks << QStringLiteral("?");
        values->append(tID);
    }
    return marks.join(QStringLiteral(", "));
}

} // namespace

// ---- Limits in force ---------------------------------------------------------------------

void LoadGroupLimits(LimitsInForce &limits, const FamilyLimits &family, const QString &groupName, const QString &sex)
{
    const GroupLimitRecord *record = family.record(groupName);
    if (!record)
        return;
    limits.groupName = groupName;
    limits.sex = sex;
    limits.teamTotal = record->LRS;
    limits.combinedExtra = record->qndxN;
    if (sex == kLimitMen) {
        limits.teamSexLimit = record->LRS0;
        limits.eventSexLimit = record->eLRS0;
        limits.athleteEventLimit = record->aLES0;
    } else if (sex == kLimitWomen) {
        limits.teamSexLimit = record->LRS1;
        limits.eventSexLimit = record->eLRS1;
        limits.athleteEventLimit = record->aLES1;
    } else {
        limits.athleteEventLimit = MixedBlockEventLimit;
    }
}

// limits.sex picks the event's own part, so LoadGroupLimits has to run first. A part of 0 leaves
// eventSexLimit as it was, which makes the group's figure the fallback. Reusing one struct for a
// second event could therefore carry the first event's part over, so start each event from a copy
// of the block's limits.
void ParseEventLimits(LimitsInForce &limits, const SignCellEvent &event)
{
    limits.teamEvent = event.team;
    limits.gID = event.gID;
    limits.eventID = event.eventID;
    const EntryLimits parsed = EntryLimit::read(event.eaLRS);
    // A missing or negative total becomes 0, which the checks read as no limit.
    limits.eventTotal = std::max(0, parsed.total.value_or(0));
    const int part = parsed.sexPart(limits.sex);
    if (part > 0)
        limits.eventSexLimit = part;
}

void ParseEventLimits(LimitsInForce &limits, const QString &cellData)
{
    // When parsing fails, the event set by an earlier call stays in force.
    if (const auto event = SignCellEvent::parse(cellData))
        ParseEventLimits(limits, *event);
}

// ---- The unit's rows ---------------------------------------------------------------------

std::optional<UnitLimitRows> readUnitLimitRows(DataAccess &da, const QList<int> &tIDs, QString *error)
{
    UnitLimitRows rows;
    // An empty list is a success with no rows, not a failure, and no query with an empty IN list
    // is sent.
    if (tIDs.isEmpty())
        return rows;
    QVariantList values;
    const QString inUnit = limitPlaceholders(tIDs, &values);
    // athID > 0 leaves out the negative ids under which EntryStore keeps teams, so a team is not
    // counted as a member. The column order must match the fields of UnitAthlete, which are filled
    // by position.
    const auto athletes = da.OpenRs(QStringLiteral("SELECT athID, tID, IFNULL(sex, ''), IFNULL(name, '') FROM tb_Ath "
                                                   "WHERE athID > 0 AND tID IN (%1) ORDER BY tID, sex, athID")
                                        .arg(inUnit),
                                    {}, {}, SqlBinds::positional(values));
    if (!athletes) {
        failWith(error, da.lastError().text());
        return std::nullopt;
    }
    for (; !athletes->Eof(); athletes->MoveNext())
        rows.athletes.append({athletes->value(0).toLongLong(), athletes->value(1).toInt(), athletes->text(2), athletes->text(3)});
    // Sex, unit row and name come from the athlete's row through the join, so an entry without a
    // matching athlete does not appear.
    const auto entries = da.OpenRs(QStringLiteral("SELECT S.athID, S.gID, S.eventID, IFNULL(S.eTeam, ''), IFNULL(A.sex, ''), "
                                                  "A.tID, IFNULL(A.name, '') FROM tb_Sign AS S INNER JOIN tb_Ath AS A "
                                                  "ON A.athID = S.athID WHERE S.athID > 0 AND A.tID IN (%1) "
                                                  "ORDER BY S.athID, S.gID, S.eventID")
                                       .arg(inUnit),
                                   {}, {}, SqlBinds::positional(values));
    if (!entries) {
        failWith(error, da.lastError().text());
        return std::nullopt;
    }
    // The test mark is settled here once, whereas UnitAthlete looks at its name on each call.
    // Changing a name in rows.athletes alone does not change how that athlete's entries are
    // counted.
    for (; !entries->Eof(); entries->MoveNext())
        rows.entries.append({entries->value(0).toLongLong(), entries->value(1).toInt(), entries->value(2).toInt(),
                             entries->text(3), entries->text(4), entries->value(5).toInt(),
                             entries->text(6).endsWith(TestEntrantMark)});
    return rows;
}

int countMembers(const UnitLimitRows &rows, const QString &sex, int tID)
{
    return int(std::count_if(rows.athletes.cbegin(), rows.athletes.cend(), [&](const UnitAthlete &a) {
        return !a.testEntrant() && (sex.isEmpty() || a.sex == sex) && (tID == 0 || a.tID == tID);
    }));
}

// Only sex has a wildcard. An empty eTeam matches just the entries stored without a letter, not
// those of every team.
int countEventEntries(const UnitLimitRows &rows, int gID, int eventID, const QString &eTeam, const QString &sex)
{
    return int(std::count_if(rows.entries.cbegin(), rows.entries.cend(), [&](const UnitEntry &e) {
        return !e.testEntrant && e.gID == gID && e.eventID == eventID && e.eTeam == eTeam && (sex.isEmpty() || e.sex == sex);
    }));
}

// ---- The size of a unit's team ---------------------------------------------------------

std::optional<TeamSizeExcess> teamSizeExcess(const UnitLimits &unit, const LimitsInForce &limits, int tID)
{
    const FamilyLimits &family = unit.family;
    const QString &sex = limits.sex;
    if (!limitIsPersonSex(sex))
        return std::nullopt;
    const QString sexPrefix = QLatin1Char(' ') + sex + QLatin1Char(' ');
    const QString bothPrefix = QLatin1Char(' ') + kLimitBothSexes + QLatin1Char(' ');

    // The unit's row in the block's group.
    if (limits.teamSexLimit > 0 || limits.teamTotal > 0) {
        const int same = countMembers(unit.rows, sex, tID);
        const int all = countMembers(unit.rows, QString(), tID);
        // The question is whether one more fits, so reaching the limit is already too many: with a
        // limit of 8, 7 athletes pass and 8 do not. The sex limit is tested before the total and
        // names the subject when both are full.
        if (limits.teamSexLimit > 0 && same >= limits.teamSexLimit)
            return TeamSizeExcess{limits.groupName + sexPrefix, limits.teamSexLimit, same};
        // The total counts both sexes, so a men's block can be full because of the women: with a
        // total of 20, 5 men and 15 women leave no room.
        if (limits.teamTotal > 0 && all >= limits.teamTotal)
            return TeamSizeExcess{limits.groupName + bothPrefix, limits.teamTotal, all};
    }
    // The unit over every group of a family with sub-groups.
    const int unitSexLimit = sex == kLimitMen ? family.unitLRS0 : family.unitLRS1;
    // Reached only when the group itself has room. A family limit of 10 men is met by 6 in one
    // group and 4 in another, though neither group is full.
    if (unitSexLimit > 0 || family.unitLRS > 0) {
        // Without a tID the count runs over all of the unit's rows in the family.
        const int same = countMembers(unit.rows, sex);
        const int all = countMembers(unit.rows, QString());
        if (unitSexLimit > 0 && same >= unitSexLimit)
            return TeamSizeExcess{family.mainGroupName + sexPrefix, unitSexLimit, same};
        if (family.unitLRS > 0 && all >= family.unitLRS)
            return TeamSizeExcess{family.mainGroupName + bothPrefix, family.unitLRS, all};
    }
    return std::nullopt;
}

// A full team ends in one of two ways. It is refused outright when the meet takes no test entrants
// or when an existing athlete is being changed; otherwise the operator is asked, and Yes gives
// AsTestEntrant. The caller must tell that apart from Passed, since the athlete still has to be
// marked.
TeamSizeVerdict CheckTeamSize(const UnitLimits &unit, const LimitsInForce &limits, int tID, TeamSizeMode mode,
                              const QString &kind)
{
    const auto excess = teamSizeExcess(unit, limits, tID);
    if (!excess)
        return TeamSizeVerdict::Passed;
    const QString notTest = QStringLiteral("（不含测验队员）");
    QString message = QStringLiteral("规程规定：") + excess->subject + QStringLiteral("队员最多可报 ")
                      + QString::number(excess->limit) + QStringLiteral(" 名");
    if (unit.testEntrantsAllowed)
        message += notTest;
    message += MsgBr2 + excess->subject + QStringLiteral("队员已共报 ") + QString::number(excess->count) + QStringLiteral(" 名");
    if (!unit.testEntrantsAllowed) {
        limitRefuse(message + MsgBr2 + QStringLiteral("故不能再增报 %1 队员！").arg(limits.sex));
        return TeamSizeVerdict::Refused;
    }
    // The athlete is a test entrant already, so offering that status, as the question below does,
    // would lead nowhere.
    if (mode == TeamSizeMode::Changing) {
        limitRefuse(message + notTest + MsgBr2 + QStringLiteral("故：该队员不可改为 ") + kind + QStringLiteral(" 队员！"));
        return TeamSizeVerdict::Refused;
    }
    message += notTest + MsgBr2 + QStringLiteral("故：不能再增报非测验 %1 队员！").arg(limits.sex) + MsgBr2
               + QStringLiteral("是否需要增报测验队员吗？");
    if (MsgBoxEx(message, MsgYesNo + MsgQuestion + MsgDefaultButton2, MsgTitleNote) == MsgYes)
        return TeamSizeVerdict::AsTestEntrant;
    return TeamSizeVerdict::Refused;
}

// ---- Entering an event -------------------------------------------------------------------

bool isCombinedKind(const QString &eventName)
{
    // Trimming keeps a trailing blank in the header from hiding the ending. "十项全能" matches; a name
    // with the word only in the middle does not.
    const QString name = eventName.trimmed();
    return name.endsWith(QStringLiteral("全能")) || name.endsWith(QStringLiteral("项群")) || name.endsWith(QStringLiteral("专项"));
}

// The rules run in a fixed order and the first one broken supplies the message. Quotas and events
// per athlete are compared with >=, so the entry being tested must not yet count in unit.rows or
// stand in athlete.ticked, or it would take up a place against itself.
std::optional<QString> entryRefusal(const UnitLimits &unit, const LimitsInForce &limits, const EntryAthlete &athlete,
                                    const EntryColumn &column, bool current, const QString &ending)
{
    // 1. Test entrants run in no team.
    if (athlete.testEntrant && limits.teamEvent)
        return QStringLiteral("测验队员不能报团体项目！");

    // 2. One team of an event per athlete.
    if (current && !column.teamLetter.isEmpty()) {
        // An entry under the same letter passes here; only a different one, including an empty
        // letter, is refused.
        for (const UnitEntry &e : unit.rows.entries) {
            if (e.athID == athlete.athID && e.gID == limits.gID && e.eventID == limits.eventID && e.eTeam != column.teamLetter)
                return QStringLiteral("规定：运动员不能同时报同一团体项目的2个队。") + MsgBr2 + QStringLiteral("该队员已报同一项目的 ")
                       + e.eTeam + QStringLiteral(" ，不能再报 ") + column.teamLetter + QStringLiteral(" ！");
        }
    }

    // 3. The event's quotas (per team letter), which test entrants never reach. A limit of 0
    // is no limit, also where an event's own part for a sex is 0.
    if (!athlete.testEntrant && (limits.eventTotal > 0 || limits.eventSexLimit > 0)) {
        // Each team letter has the full quota: with a limit of 3 and three men under "A队", a
        // fourth is refused there but not by this rule under "B队".
        const int sameSex = countEventEntries(unit.rows, limits.gID, limits.eventID, column.teamLetter, athlete.sex);
        if (limits.eventSexLimit > 0 && sameSex >= limits.eventSexLimit)
            return QStringLiteral("规程规定：") + column.caption + QStringLiteral(" 限报 ") + athlete.sex + QStringLiteral(" 队员 ")
                   + QString::number(limits.eventSexLimit) + QStringLiteral(" 名！") + MsgBr2 + QStringLiteral("该项已报 ")
                   + QString::number(limits.eventSexLimit) + QStringLiteral(" 名 ") + athlete.sex + QStringLiteral(" 队员") + ending;
        // The empty sex counts men and women together, so an event can be full by its total while
        // the athlete's own sex still has room.
        if (limits.eventTotal > 0
            && countEventEntries(unit.rows, limits.gID, limits.eventID, column.teamLetter, QString()) >= limits.eventTotal)
            return QStringLiteral("规程规定：") + column.caption + QStringLiteral(" 限报 男女 队员共 ")
                   + QString::number(limits.eventTotal) + QStringLiteral(" 名！") + MsgBr2
                   + QStringLiteral("该项已共报 %1 名队员").arg(limits.eventTotal) + ending;
    }

    // 4. A recheck of a ticked column checks no more.
    if (!current)
        return std::nullopt;

    // 5. Events per athlete, not counting those outside the limit.
    int all = 0;
    int combined = 0;
    // A column outside the limit leaves both counters at 0, so it passes steps 5 and 6 whatever
    // the athlete is ticked in. Otherwise four ticked columns, one outside the limit and one
    // "十项全能", give all 3, combined 1 and others 2.
    if (!column.outsideLimit) {
        for (const EntryColumn &t : athlete.ticked) {
            if (t.outsideLimit)
                continue;
            ++all;
            if (isCombinedKind(t.eventName))
                ++combined;
        }
    }
    const int others = all - combined;
    // With a limit of 2, an athlete with two counted events is refused the third. A combined event
    // counts as one event here.
    if (limits.athleteEventLimit > 0 && all >= limits.athleteEventLimit)
        return QStringLiteral("规程规定：每名队员除可兼项项目外，最多报 %1 个项目！").arg(limits.athleteEventLimit) + MsgBr2
               + QStringLiteral("该队员已报 %1 项（不含可兼项），不能再增报该项！").arg(all);

    // 6. Combined events, event groups and specialties allow qndxN other events.
    const int extra = std::max(0, limits.combinedExtra);
    const QString allowed = QStringLiteral("最多可兼报 %1 个项目(不包括可兼项)").arg(extra);
    if (isCombinedKind(column.eventName)) {
        // Equality is allowed here but not below. A combined event does not add to others, while
        // an ordinary one does. With extra 1, an athlete with one other event may still take
        // "十项全能", but one with "十项全能" and one other event may not take a second.
        if (others <= extra)
            return std::nullopt;
        return kLimitCombinedHead + (extra == 0 ? QStringLiteral("不能兼报单项。") : allowed) + MsgBr2
               + QStringLiteral("该队员已报 %1 个项目(不包括可兼项)，故不能再兼报全能项目！").arg(others);
    }
    // Without a combined event among the ticked ones, qndxN does not restrict ordinary events.
    if (combined == 0 || others < extra)
        return std::nullopt;
    return kLimitCombinedHead + (extra == 0 ? QStringLiteral("不能兼报其它项目(不包括可兼项)。") : allowed) + MsgBr2
           + QStringLiteral("该队员已报“全能/项群/专项”")
           + (others == 0 ? QString() : QStringLiteral("，且已兼报 %1 个项目(不包括可兼项)").arg(others))
           + QStringLiteral("，故不能再兼该项！");
}

bool CheckEntryRules(const UnitLimits &unit, const LimitsInForce &limits, const EntryAthlete &athlete,
                     const EntryColumn &column, bool current, const QString &ending)
{
    const auto refusal = entryRefusal(unit, limits, athlete, column, current, ending);
    return !refusal || limitRefuse(*refusal);
}

bool RecheckAthleteLimits(const UnitLimits &unit, const LimitsInForce &blockLimits, int tID, const EntryAthlete &athlete,
                          const QString &kind)
{
    // In Changing mode the verdict is either Passed or Refused, so AsTestEntrant needs no
    // handling.
    if (CheckTeamSize(unit, blockLimits, tID, TeamSizeMode::Changing, kind) == TeamSizeVerdict::Refused)
        return false;
    const QString ending = MsgBr2 + QStringLiteral("故不能把该队员改为【") + kind + QStringLiteral("】队员！");
    // Meanwhile the athlete stands as what it is to become.
    EntryAthlete changed = athlete;
    // With the flag left set, entryRefusal would skip the quotas. unit.rows must still hold the
    // athlete as a test entrant, so that its own entries are not counted: with a limit of 3, two
    // normal entrants leave room for it and three do not.
    changed.testEntrant = false;
    for (const EntryColumn &column : athlete.ticked) {
        // A fresh copy for each column keeps one event's own sex limit from reaching the next.
        LimitsInForce limits = blockLimits;
        ParseEventLimits(limits, column.event);
        // The first refusal ends the loop, so the operator sees one box even if several events are
        // full.
        if (!CheckEntryRules(unit, limits, changed, column, false, ending))
            return false;
    }
    return true;
}
