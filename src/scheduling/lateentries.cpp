/*
 * Puts a late entrant into a heat and position of a round, lets him replace someone there, takes
 * him out again, and moves a relay team to another letter. The limit checks come in pairs: a count
 * function reads the numbers, and a text function without database access turns them into the
 * question to ask. The changes themselves do not look at those limits, so asking comes first.
 * Placing, withdrawing and deleting pass their refusals, then a TypedGuard that is told which rows
 * are reached, then run one batch. Results come back as nullopt or false with the text in *error.
 */
#include "scheduling/lateentries.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "entries/entrystore.h"
#include "meetdb/meetchecks.h"
#include "meetdb/typedguard.h"
#include "scheduling/roundentries.h"

namespace {

const QString kLateNotCounted = QStringLiteral("（不含可兼报项目）");
const QString kLateNoTests = QStringLiteral("（不含测验）");
const QString kLateGoOn = QStringLiteral("是否强制继续操作？");

// The reason is taken from the last error of da, so this is called straight after the failed read,
// before another statement is run.
QString lateReadFailure(const QString &what, DataAccess &da)
{
    return what + QStringLiteral("：") + da.lastError().text();
}

// Anything other than 男 counts as women, an empty text included; the callers then take the women's
// limit or the women's digit of the event id.
bool lateIsMen(const QString &sex) { return sex == QStringLiteral("男"); }

// One limit reached by a count: the part of the members' message.
QString lateMemberPart(const QString &group, int limit, int count, const QString &what)
{
    return QStringLiteral("规定：") + group + QStringLiteral(" 限报 ") + QString::number(limit) + QStringLiteral(" 名") + what
           + QStringLiteral("\r\n      ") + group + QStringLiteral(" 已报 ") + QString::number(count) + QStringLiteral(" 名")
           + what;
}

// Binds the round's own event id, which is the key of tb_Result and tb_ER. Statements on tb_Sign
// and tb_Event need entryEventID() instead and build their binds themselves.
SqlBinds lateRoundBinds(const RoundKey &round)
{
    return {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}, {QStringLiteral("r"), round.roundID}};
}

// Whoever ran in a later round of the event went on from this one: he leaves this round only
// once he has left those, or the later round would hold a qualifier this round never had and
// this round could never be finished. True when the step may go on; otherwise the refusal was
// shown (*error empty), or the meet could not be read (*error).
bool mayLeaveRound(DataAccess &da, const RoundKey &round, qint64 athID, const QString &what, QString *error)
{
    // With no athlete there is nothing to look up, and a sub-event round is let through without
    // asking for later rounds.
    if (athID == 0 || round.isSubEventRound())
        return true;
    const std::optional<QStringList> later = laterRoundsRun(da, round, {athID}, error);
    if (!later)
        return false;
    if (later->isEmpty())
        return true;
    MsgBoxEx(msgLines({what + QStringLiteral("不能进行：该运动员（队）已参加以下已比赛的赛次，是由本赛次录取进入的："),
                       later->join(QStringLiteral("\r\n")),
                       QStringLiteral("如须取消，请先在这些赛次中取消其参赛，再取消本赛次的参赛。")}),
             MsgInformation, MsgTitleNote);
    return false;
}

} // namespace

// Gives the question to put before one more event is entered, or nullopt when there is nothing to
// ask. The general limit comes first and hides the combined-event rule: with limit 3, an athlete
// with 3 entries is asked about that limit only, while with 2 entries the combined-event rule is
// still tried. A limit of 0 means none.
std::optional<QString> athleteEventLimitQuestion(bool outsideLimits, int limit, int combinedExtra,
                                                 const AthleteEventCounts &counts, int roundID)
{
    if (outsideLimits || counts.entries == 0)
        return std::nullopt;
    if (limit > 0 && counts.entries >= limit)
        return QStringLiteral("规定：运动员最多报 ") + QString::number(limit) + QStringLiteral(" 个项目") + kLateNotCounted + MsgBr2
               + QStringLiteral("该运动员已报 ") + QString::number(counts.entries) + QStringLiteral(" 个项目") + kLateNotCounted
               + MsgBr2 + kLateGoOn;
    // The entries include the combined events, so the difference is the number of ordinary ones.
    const int ordinary = counts.entries - counts.combined;
    // Above round id 9 the new entry is a combined event, so the ordinary entries stay as they are
    // and must exceed the allowance. Below 9 it is one more ordinary entry, so reaching the
    // allowance is enough. With combinedExtra 1 and one ordinary entry held, the first case is
    // silent (1 > 1 fails), while the second asks (1 >= 1) if a combined event is held. Round id 9
    // never asks here.
    const bool applies = roundID > 9 ? ordinary > 0 && ordinary > combinedExtra
                                     : roundID < 9 && counts.combined > 0 && ordinary >= combinedExtra;
    if (!applies)
        return std::nullopt;
    QString text = QStringLiteral("规定：参加全能时，")
                   + (combinedExtra == 0 ? QStringLiteral("不能兼报其它项目")
                                         : QStringLiteral("最多可报 ") + QString::number(combinedExtra) + QStringLiteral(" 个非全能项目"))
                   + kLateNotCounted + MsgBr2;
    if (counts.combined > 0)
        text += QStringLiteral("运动员已报：全能项目") + kLateNotCounted + MsgBr2;
    if (ordinary > 0)
        text += QStringLiteral("运动员已报：") + QString::number(ordinary) + QStringLiteral(" 个非全能项目") + kLateNotCounted + MsgBr2;
    return text + MsgBr2 + kLateGoOn;
}

// Returns one text for each limit already reached, so an empty list means that nothing needs
// asking. A limit counts as reached when the count equals it, since the new entry would be one
// more: limit 8 with 8 entered gives a part, with 7 it does not. With no entries at all, no
// positive limit can be reached.
QStringList eventTeamLimitParts(const PanelEventLimits &limits, const QString &roundSex, const QString &candidateSex,
                                int groupLimit, const EventTeamCounts &counts)
{
    QStringList parts;
    if (counts.all == 0)
        return parts;
    // Any sex text other than 男 or 女 makes the round a mixed one. Only then do the separate limits
    // for men and women apply, and they may add a second part beside the total.
    const bool mixed = roundSex != QStringLiteral("男") && roundSex != QStringLiteral("女");
    // Limits set for the event itself replace the group's limit altogether: once one of them is
    // set, groupLimit is not looked at, even when none of them is reached.
    if (limits.any()) {
        if (limits.total > 0 && counts.all >= limits.total)
            parts << QStringLiteral("规定：该项目限报 ") + QString::number(limits.total) + QStringLiteral(" 名运动员") + kLateNoTests
                         + QStringLiteral("\r\n该项目已报 ") + QString::number(counts.all) + QStringLiteral(" 名运动员") + kLateNoTests;
        const int ofSex = lateIsMen(candidateSex) ? limits.men : limits.women;
        if (mixed && ofSex > 0 && counts.ofSex >= ofSex)
            parts << QStringLiteral("规定：该项目限报 ") + QString::number(ofSex) + QStringLiteral(" 名 ") + candidateSex
                         + QStringLiteral(" 运动员") + kLateNoTests + QStringLiteral("\r\n该项目已报 ") + QString::number(counts.ofSex)
                         + QStringLiteral(" 名 ") + candidateSex + QStringLiteral(" 运动员") + kLateNoTests;
    } else if (!mixed && groupLimit > 0 && counts.all >= groupLimit) {
        parts << QStringLiteral("规定：该项目限报 ") + QString::number(groupLimit) + QStringLiteral(" 名  运动员") + kLateNoTests
                     + QStringLiteral("\r\n该项目已报 ") + QString::number(counts.all) + QStringLiteral(" 名 ") + roundSex
                     + QStringLiteral(" 运动员") + kLateNoTests;
    }
    return parts;
}

// Checks the members of a team against the limits for both sexes together and for the one sex.
// When the row belongs to a sub-group, up to four parts can result, otherwise up to two. With LRS
// 10 and a men's limit of 6, a unit of 10 members whose row has 4 men yields only the part for
// both sexes.
QStringList teamMemberLimitParts(const PanelGroup &rowGroup, const PanelGroup &roundGroup, const QString &sex,
                                 const MemberCounts &counts)
{
    QStringList parts;
    // The leading blank belongs to the text, because it is set directly behind 名 in both lines of
    // the message.
    const QString ofSex = QStringLiteral(" ") + sex + QStringLiteral(" 队员");
    const QString both = QStringLiteral("男女队员");
    const auto check = [&](const QString &group, int limit, int count, const QString &what) {
        if (limit > 0 && count >= limit)
            parts << lateMemberPart(group, limit, count, what);
    };
    // LRS0 is the limit for men and LRS1 the one for women, while LRS covers both together.
    const auto sexLimit = [&](const PanelGroup &g) { return lateIsMen(sex) ? g.LRS0 : g.LRS1; };
    if (rowGroup.gID != roundGroup.gID) {
        // The sub-group's own limits on its row, then the main group's.
        check(rowGroup.gName, rowGroup.LRS, counts.ofRow, both);
        check(rowGroup.gName, sexLimit(rowGroup), counts.ofRowSex, ofSex);
        check(roundGroup.gName, roundGroup.LRS, counts.ofUnit, both);
        check(roundGroup.gName, sexLimit(roundGroup), counts.ofRowSex, ofSex);
    } else {
        check(rowGroup.gName, roundGroup.LRS, counts.ofUnit, both);
        check(rowGroup.gName, sexLimit(roundGroup), counts.ofRowSex, ofSex);
    }
    return parts;
}

// Expects at least one part. An empty list would still give a question, but one with no rule in
// it, so the caller tests the list first.
QString eventTeamLimitQuestion(const QStringList &parts) { return parts.join(MsgBr2) + MsgBr2 + kLateGoOn; }

QString teamMemberLimitQuestion(const QStringList &parts, const QString &prompt)
{
    return parts.join(MsgBr2) + MsgBr2 + QStringLiteral("注：以上数字均不包括测验队员！") + QStringLiteral("\r\n\r\n\r\n") + prompt;
}

// Counts the entries that use up the athlete's allowance; events with a non-zero re are left out.
// The LEFT JOIN keeps an entry whose event code has no row in tb_evID: it counts as an entry, but
// not as a combined one. The round's own event is compared through entryEventID(), because the
// entry for a sub-event round stands under its combined event.
std::optional<AthleteEventCounts> countAthleteEvents(DataAccess &da, qint64 athID, const RoundKey &round, QString *error)
{
    // His entry in the round's own event is no entry he adds: it is not counted again.
    auto rs = da.OpenRs(QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN X.TF = '全能' THEN 1 ELSE 0 END)"
                                       " FROM (tb_Sign AS S INNER JOIN tb_Event AS E ON S.gID = E.gID AND S.eventID = E.eventID)"
                                       " LEFT JOIN tb_evID AS X ON X.evID = S.eventID % 1000"
                                       " WHERE S.athID = :a AND E.re = 0 AND NOT (S.gID = :g AND S.eventID = :e)"),
                        {}, {}, {{QStringLiteral("a"), athID}, {QStringLiteral("g"), round.gID}, {QStringLiteral("e"), entryEventID(round)}});
    // A COUNT without grouping gives one row even when nothing matches, so an end of data here is
    // treated as a failed read, not as zero entries.
    if (!rs || rs->Eof()) {
        failWith(error, lateReadFailure(QStringLiteral("读取报项"), da));
        return std::nullopt;
    }
    // SUM over no rows is NULL, which toInt() turns into 0, so an athlete without entries gets 0
    // and 0.
    return AthleteEventCounts{rs->value(0).toInt(), rs->value(1).toInt()};
}

// Counts who is already entered in the event from the unit that the filter describes, in total and
// of the candidate's sex. Names ending in ◆ are test athletes and do not count, nor do ids that
// are not above 0. The two inserted conditions travel as one text joined by '|', in the same order
// as their names sex|filter.
std::optional<EventTeamCounts> countUnitEntries(DataAccess &da, const EntryPanelSetup &panel, const QString &unitFilter,
                                                qint64 candidate, const QString &candidateSex, QString *error)
{
    // The filter and the sex condition are the panel's own, built from numbers and fixed words.
    // The candidate's own entry in the event is no entry he adds: it is not counted again.
    auto rs = da.OpenRs(QStringLiteral("SELECT A.sex FROM tb_Sign AS S INNER JOIN tb_Ath AS A ON S.athID = A.athID"
                                       " WHERE S.gID = :g AND S.eventID = :e AND A.athID > 0 AND A.name NOT LIKE '%◆'"
                                       " AND A.athID <> :c AND <sex> AND <filter>"),
                        QStringLiteral("sex|filter"), panel.sexCondition + QLatin1Char('|') + unitFilter,
                        {{QStringLiteral("g"), panel.round.gID},
                         {QStringLiteral("e"), entryEventID(panel.round)},
                         {QStringLiteral("c"), candidate}});
    if (!rs) {
        failWith(error, lateReadFailure(QStringLiteral("读取报名人数"), da));
        return std::nullopt;
    }
    EventTeamCounts counts;
    for (; !rs->Eof(); rs->MoveNext()) {
        ++counts.all;
        if (rs->text(0) == candidateSex)
            ++counts.ofSex;
    }
    return counts;
}

// One read gives three nested counts: the whole unit over all groups of the family, the members of
// the row tID, and those of the row with the given sex. So ofUnit >= ofRow >= ofRowSex holds. The
// filter takes the last three digits of tID as the unit's number: 2005 and 3005 both give 5 and
// are counted together in ofUnit, but only the exact tID counts for ofRow.
std::optional<MemberCounts> countMembers(DataAccess &da, const EntryPanelSetup &panel, int tID, const QString &sex,
                                         QString *error)
{
    QList<int> family;
    for (const PanelGroup &g : panel.family)
        family << g.gID;
    auto rs = da.OpenRs(QStringLiteral("SELECT A.tID, A.sex FROM tb_Ath AS A WHERE A.athID > 0 AND A.name NOT LIKE '%◆'"
                                       " AND <filter>"),
                        QStringLiteral("filter"), panelTeamFilter(family, tID % 1000));
    if (!rs) {
        failWith(error, lateReadFailure(QStringLiteral("读取队员人数"), da));
        return std::nullopt;
    }
    MemberCounts counts;
    for (; !rs->Eof(); rs->MoveNext()) {
        ++counts.ofUnit;
        if (rs->value(0).toInt() != tID)
            continue;
        ++counts.ofRow;
        if (rs->text(1) == sex)
            ++counts.ofRowSex;
    }
    return counts;
}

// Returns the id that now holds the place, which for a relay team may be a placeholder found or
// created here. On nullopt *error may be empty, when mayLeaveRound() has already shown its
// refusal. The placeholder list is not extended here, so the caller learns of a new placeholder
// only from the returned id and the moved counter.
std::optional<qint64> placeLateEntry(DataAccess &da, const LateEntry &entry, const QList<PlaceholderAthlete> &placeholders,
                                     qint64 &nextTmpAthID, QString *error, const StandingsChanger &keeper)
{
    const RoundKey &round = entry.round;
    // A combined event's total round stands under the combined event itself: not placed here.
    if (round.roundID == 9) {
        failWith(error, QStringLiteral("全能总分赛次不能在此安排或替换参赛！"));
        return std::nullopt;
    }
    if (entry.heat < 1 || entry.position < 1) {
        failWith(error, QStringLiteral("请先在分组表中选择小组及道次！"));
        return std::nullopt;
    }
    // The batch works on local copies of the candidate and the counter. The caller's counter is
    // set only after the batch has succeeded, so a failed one uses up no temporary id.
    qint64 candidate = entry.candidate;
    qint64 nextTmp = nextTmpAthID;
    const SqlBinds roundBinds = lateRoundBinds(round);
    // Someone already in the round cannot take a second place in it.
    if (candidate != 0) {
        const std::optional<qint64> there = queryNumber(da,
                                                        QStringLiteral("SELECT COUNT(*) FROM tb_Result WHERE gID = :g"
                                                                       " AND eventID = :e AND roundID = :r AND athID = :a"),
                                                        {{QStringLiteral("g"), round.gID},
                                                         {QStringLiteral("e"), round.eventID},
                                                         {QStringLiteral("r"), round.roundID},
                                                         {QStringLiteral("a"), candidate}});
        if (!there) {
            failWith(error, lateEntryFailureText(da.lastError().text()));
            return std::nullopt;
        }
        if (*there > 0) {
            failWith(error, QStringLiteral("该运动员(队)已在本赛次中，不能再安排或替换参赛！"));
            return std::nullopt;
        }
    }
    if (entry.replaced != 0 && !mayLeaveRound(da, round, entry.replaced, QStringLiteral("替换参赛"), error))
        return std::nullopt;
    // A finished heat gains the candidate; the entrant replaced takes what he typed with him.
    TypedReach reach;
    // The reach has to be complete before the guard is built from it, and goesAhead() has to agree
    // before anything is written.
    reach.joins(round, entry.heat);
    if (entry.replaced != 0)
        reach.row(round, entry.replaced);
    TypedStep step{entry.replaced != 0 ? QStringLiteral("替换参赛") : QStringLiteral("安排参赛")};
    step.changeStandings = keeper;
    TypedGuard guard(da, reach, step);
    if (!guard.goesAhead(error))
        return std::nullopt;
    // Settled before the batch, which chooses by it between handing over the result row as it is
    // and starting a new one.
    const bool replacedTyped = !guard.touch().rows.isEmpty();
    // Entries and csRS are kept under signEvent, start-list rows and athN under the round's own
    // event id. For a sub-event round the two ids differ, so they must not be exchanged in the
    // statements below.
    const int signEvent = entryEventID(round);
    // A sub-event round counts as a first round here, so that a newcomer placed in it also gets
    // his entry in the combined event.
    const bool firstRound = round.isSubEventRound() || IsFirstRound(da, round.gID, round.eventID, round.roundID);
    QString failed;
    const bool ok = guard.runBatch(
        [&] {
            // A relay team without an athlete id is represented by a placeholder row in tb_Ath
            // with an empty name. The first one of this team and letter is used again; only when
            // there is none is a new one inserted, with the counter going down: at -5 the team
            // gets -5 and the next one would get -6.
            if (entry.teamEvent && candidate == 0) {
                for (const PlaceholderAthlete &p : placeholders)
                    if (p.tID == entry.tID && p.eTeam == entry.letter && candidate == 0)
                        candidate = p.athID;
                if (candidate == 0) {
                    candidate = nextTmp--;
                    da.ExecSql(QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (:a, :t, '', :s, :l)"), {}, {},
                               {{QStringLiteral("a"), candidate},
                                {QStringLiteral("t"), entry.tID},
                                {QStringLiteral("s"), entry.sex},
                                {QStringLiteral("l"), entry.letter}});
                }
            }
            const SqlBinds sign{{QStringLiteral("a"), candidate},
                                {QStringLiteral("g"), round.gID},
                                {QStringLiteral("e"), signEvent},
                                {QStringLiteral("l"), entry.teamEvent ? entry.letter : QString()}};
            if (entry.replaced == 0) {
                const std::optional<qint64> signed_ =
                    queryNumber(da, QStringLiteral("SELECT COUNT(*) FROM tb_Sign WHERE athID = :a AND gID = :g AND eventID = :e"),
                                {{QStringLiteral("a"), candidate}, {QStringLiteral("g"), round.gID}, {QStringLiteral("e"), signEvent}});
                if (!signed_)
                    return false;
                // csRS rises only together with a new entry row, so someone already entered is not
                // counted twice. In a later round a newcomer gets a start-list row but no entry,
                // and csRS stays. COALESCE is needed because NULL + 1 would remain NULL.
                if (*signed_ == 0 && firstRound) {
                    da.ExecSql(QStringLiteral("UPDATE tb_Event SET csRS = COALESCE(csRS, 0) + 1 WHERE gID = :g AND eventID = :e"), {},
                               {}, {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), signEvent}});
                    da.ExecSql(QStringLiteral("INSERT INTO tb_Sign (athID, gID, eventID, eTeam) VALUES (:a, :g, :e, :l)"), {}, {}, sign);
                }
                da.ExecSql(QStringLiteral("INSERT INTO tb_Result (athID, gID, eventID, roundID, sgID, LO)"
                                          " VALUES (:a, :g, :e, :r, :h, :p)"),
                           {}, {},
                           {{QStringLiteral("a"), candidate},
                            {QStringLiteral("g"), round.gID},
                            {QStringLiteral("e"), round.eventID},
                            {QStringLiteral("r"), round.roundID},
                            {QStringLiteral("h"), entry.heat},
                            {QStringLiteral("p"), entry.position}});
                // The number is counted afresh instead of raised by one, so this has to follow the
                // insert in order to include the newcomer.
                da.ExecSql(QStringLiteral("UPDATE tb_ER SET athN = (SELECT COUNT(*) FROM tb_Result AS R WHERE R.gID = :g"
                                          " AND R.eventID = :e AND R.roundID = :r) WHERE gID = :g AND eventID = :e AND roundID = :r"),
                           {}, {}, roundBinds);
                return true;
            }
            // In place of the entrant: the entry and the start-list row change hands. An
            // entry the candidate already holds stays; the entrant's own then goes.
            const std::optional<qint64> held =
                queryNumber(da, QStringLiteral("SELECT COUNT(*) FROM tb_Sign WHERE athID = :a AND gID = :g AND eventID = :e"),
                            {{QStringLiteral("a"), candidate}, {QStringLiteral("g"), round.gID}, {QStringLiteral("e"), signEvent}});
            if (!held)
                return false;
            const SqlBinds swap{{QStringLiteral("n"), candidate},
                                {QStringLiteral("o"), entry.replaced},
                                {QStringLiteral("g"), round.gID},
                                {QStringLiteral("e"), signEvent}};
            // When the entry changes hands, the number of entries stays the same and csRS needs no
            // change. When both held one, two entries become one: 12 turns into 11.
            if (*held == 0)
                da.ExecSql(QStringLiteral("UPDATE tb_Sign SET athID = :n WHERE athID = :o AND gID = :g AND eventID = :e"), {}, {}, swap);
            else {
                // Two entries would otherwise stand for one place: the entrant's goes, and so
                // does its count in the first round.
                da.ExecSql(QStringLiteral("DELETE FROM tb_Sign WHERE athID = :o AND gID = :g AND eventID = :e"), {}, {},
                           {{QStringLiteral("o"), entry.replaced}, {QStringLiteral("g"), round.gID}, {QStringLiteral("e"), signEvent}});
                // The row count belongs to the DELETE just above, so no statement may come between
                // them. An entrant who had no entry removes nothing, and csRS must then stay.
                if (firstRound && da.lastRowsAffected() > 0)
                    da.ExecSql(QStringLiteral("UPDATE tb_Event SET csRS = csRS - 1 WHERE gID = :g AND eventID = :e"), {}, {},
                               {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), signEvent}});
            }
            const SqlBinds rows{{QStringLiteral("n"), candidate},
                                {QStringLiteral("o"), entry.replaced},
                                {QStringLiteral("g"), round.gID},
                                {QStringLiteral("e"), round.eventID},
                                {QStringLiteral("r"), round.roundID}};
            // Without typed results only the athlete id changes; heat and position stay in the
            // row. One goes and one comes, so athN is not touched on either path of a replacement.
            if (!replacedTyped) {
                da.ExecSql(QStringLiteral("UPDATE tb_Result SET athID = :n WHERE athID = :o AND gID = :g AND eventID = :e AND roundID = :r"),
                           {}, {}, rows);
                return true;
            }
            // What the entrant typed goes with him: the candidate starts from a row of his own
            // in the same heat and place.
            da.ExecSql(QStringLiteral("INSERT INTO tb_Result (athID, gID, eventID, roundID, sgID, LO) SELECT :n, gID, eventID, roundID, sgID, LO"
                                      " FROM tb_Result WHERE athID = :o AND gID = :g AND eventID = :e AND roundID = :r"),
                       {}, {}, rows);
            da.ExecSql(QStringLiteral("DELETE FROM tb_Result WHERE athID = :o AND gID = :g AND eventID = :e AND roundID = :r"), {}, {},
                       {{QStringLiteral("o"), entry.replaced},
                        {QStringLiteral("g"), round.gID},
                        {QStringLiteral("e"), round.eventID},
                        {QStringLiteral("r"), round.roundID}});
            return true;
        },
        &failed);
    if (!ok) {
        failWith(error, lateEntryFailureText(failed));
        return std::nullopt;
    }
    nextTmpAthID = nextTmp;
    return candidate;
}

// The candidate must be in the round, as the counts are lowered by one without looking. Leaving a
// first round, or a sub-event round, also ends the entry in the event; leaving a later round
// removes only that round's row and keeps the entry.
bool withdrawLateEntry(DataAccess &da, const RoundKey &round, qint64 candidate, const QString &candidateSex, QString *error,
                       const StandingsChanger &keeper)
{
    if (!mayLeaveRound(da, round, candidate, QStringLiteral("取消参赛"), error))
        return false;
    const int signEvent = entryEventID(round);
    // A sub-event round's withdrawal takes the athlete out of every sub-event round of his
    // combined event (the rounds of the group numbered as this one), and out of its total,
    // which would otherwise keep his sum of the points that went.
    TypedReach reach;
    if (round.isSubEventRound())
        reach.rows({.gID = round.gID, .roundID = round.roundID, .athID = candidate}).row(RoundKey{round.gID, signEvent, 9}, candidate);
    else
        reach.row(round, candidate);
    TypedStep step{QStringLiteral("取消参赛")};
    step.changeStandings = keeper;
    TypedGuard guard(da, reach, step);
    if (!guard.goesAhead(error))
        return false;
    // Sub-event rounds are excluded here, unlike in placeLateEntry(), because their branch below
    // removes the entry without asking for this flag.
    const bool firstRound = !round.isSubEventRound() && IsFirstRound(da, round.gID, round.eventID, round.roundID);
    QString failed;
    const SqlBinds sign{{QStringLiteral("a"), candidate}, {QStringLiteral("g"), round.gID}, {QStringLiteral("e"), signEvent}};
    const bool ok = guard.runBatch(
        [&] {
            if (!round.isSubEventRound()) {
                if (firstRound) {
                    da.ExecSql(QStringLiteral("UPDATE tb_Event SET csRS = csRS - 1 WHERE gID = :g AND eventID = :e"), {}, {},
                               {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), signEvent}});
                    da.ExecSql(QStringLiteral("DELETE FROM tb_Sign WHERE athID = :a AND gID = :g AND eventID = :e"), {}, {}, sign);
                }
                da.ExecSql(QStringLiteral("UPDATE tb_ER SET athN = athN - 1 WHERE gID = :g AND eventID = :e AND roundID = :r"), {},
                           {}, lateRoundBinds(round));
                da.ExecSql(QStringLiteral("DELETE FROM tb_Result WHERE athID = :a AND gID = :g AND eventID = :e AND roundID = :r"),
                           {}, {},
                           {{QStringLiteral("a"), candidate},
                            {QStringLiteral("g"), round.gID},
                            {QStringLiteral("e"), round.eventID},
                            {QStringLiteral("r"), round.roundID}});
                return true;
            }
            // Every sub-event round of the combined event for the athlete's sex: the round id
            // is the combined event's, the second digit of the event id the sex's.
            const QString digit = lateIsMen(candidateSex) ? QStringLiteral("1") : QStringLiteral("2");
            da.ExecSql(QStringLiteral("UPDATE tb_Event SET csRS = csRS - 1 WHERE gID = :g AND eventID = :e"), {}, {},
                       {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), signEvent}});
            da.ExecSql(QStringLiteral("UPDATE tb_ER SET athN = athN - 1 WHERE gID = :g AND roundID = :r"
                                      " AND substr(CAST(eventID AS TEXT), 2, 1) = :d"),
                       {}, {},
                       {{QStringLiteral("g"), round.gID}, {QStringLiteral("r"), round.roundID}, {QStringLiteral("d"), digit}});
            da.ExecSql(QStringLiteral("DELETE FROM tb_Sign WHERE athID = :a AND gID = :g AND eventID = :e"), {}, {}, sign);
            // The sub-event rounds share the round id but have different event ids, so the round
            // id alone selects them. Round id 9 is not tied to one combined event in this way, so
            // the total is also matched by the event id.
            da.ExecSql(QStringLiteral("DELETE FROM tb_Result WHERE athID = :a AND gID = :g AND (roundID = :r OR (roundID = 9"
                                      " AND eventID = :e))"),
                       {}, {},
                       {{QStringLiteral("a"), candidate}, {QStringLiteral("g"), round.gID}, {QStringLiteral("r"), round.roundID},
                        {QStringLiteral("e"), signEvent}});
            return true;
        },
        &failed);
    if (!ok)
        return failWith(error, lateEntryFailureText(failed));
    return true;
}

QString lateEntryFailureText(const QString &error)
{
    QString text = QStringLiteral("操作不成功！");
    if (!error.isEmpty())
        text += MsgBr2 + QStringLiteral("Err.Description：") + error;
    return text;
}

// Two outcomes give nullopt, and *refusal tells them apart: it is empty when nothing was typed and
// filled when the text is no usable number. Ordinary and full-width blanks are dropped first, so
// "0 12" gives 12.
std::optional<qint64> panelNumberFromText(const QString &typed, bool bibNumbers, QString *refusal)
{
    QString digits = typed;
    digits.remove(QLatin1Char(' ')).remove(QChar(0x3000));
    if (refusal)
        refusal->clear();
    if (digits.isEmpty())
        return std::nullopt;
    // A pasted text may hold anything: only a whole number is taken, and 0 or a number past the
    // bib cloth's six digits would give an athlete no number to wear.
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    // toLongLong() also accepts a sign, so "+12" would pass without this check. A number too long
    // for 64 bits is already caught by ok.
    const bool digitsOnly = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const qint64 highest = bibNumbers ? 999999 : 2147483647;
    if (!ok || !digitsOnly || number < 1 || number > highest) {
        failWith(refusal, QStringLiteral("号码必须是 1 至 ") + QString::number(highest) + QStringLiteral(" 之间的整数！"));
        return std::nullopt;
    }
    return number;
}

// Pads but never cuts: 57 with 4 digits becomes 0057, while 12345 with 4 stays 12345. A negative
// width is treated as 0, meaning no padding.
QString panelNumberText(qint64 number, int bibClothDigits)
{
    return QString::number(number).rightJustified(std::max(bibClothDigits, 0), QLatin1Char('0'));
}

// Brings a typed name into its stored form. Blanks go first, so a name already spread or marked
// comes out unchanged when it is entered again. The mark must be the last character, because the
// counts above recognise test athletes by a name ending in ◆. If both flags are set, only ◆ is
// added.
QString panelNameFromText(const QString &typed, bool test, bool special)
{
    QString name = typed;
    name.remove(QLatin1Char(' ')).remove(QChar(0x3000));
    name = CleanText(name, QString(), true, 1);
    if (name.isEmpty())
        return name;
    if (test) {
        if (!name.endsWith(QStringLiteral("◆")))
            name += QStringLiteral("◆");
    } else if (special && !name.endsWith(QStringLiteral("★")))
        name += QStringLiteral("★");
    // The length is taken after the mark was added: 甲乙 is spread to 甲  乙, while 甲乙◆ has three
    // characters and stays closed up.
    if (name.size() == 2)
        name = name.at(0) + QStringLiteral("  ") + name.at(1);
    return name;
}

std::optional<bool> athleteIdInUse(DataAccess &da, qint64 athID, QString *error)
{
    const std::optional<qint64> n =
        queryNumber(da, QStringLiteral("SELECT COUNT(*) FROM tb_Ath WHERE athID = :a"), {{QStringLiteral("a"), athID}});
    if (!n) {
        failWith(error, lateReadFailure(QStringLiteral("读取运动员"), da));
        return std::nullopt;
    }
    return *n > 0;
}

// failWith() gives false, so the || returns true on success and otherwise passes on the store's
// error text. Whether the id is taken is not asked here; athleteIdInUse() answers that.
bool addPanelAthlete(DataAccess &da, qint64 athID, int tID, const QString &name, const QString &sex, QString *error)
{
    EntryStore store(da);
    return store.createAthlete(athID, tID, name, sex) || failWith(error, store.error());
}

bool renamePanelAthlete(DataAccess &da, qint64 athID, const QString &name, QString *error)
{
    EntryStore store(da);
    return store.storeField(athID, AthleteField::Name, name) || failWith(error, store.error());
}

// Reads how many of the athlete's results lie in heats with state CJ, and how many entries he has.
// The inner join drops entries whose event code is not in tb_evID, unlike the count in
// countAthleteEvents().
std::optional<AthleteDeleteCounts> countAthleteForDelete(DataAccess &da, qint64 athID, QString *error)
{
    const SqlBinds a{{QStringLiteral("a"), athID}};
    const std::optional<qint64> finished =
        queryNumber(da,
                    QStringLiteral("SELECT COUNT(*) FROM tb_Result AS R INNER JOIN tb_SG AS G ON R.gID = G.gID"
                                   " AND R.eventID = G.eventID AND R.roundID = G.roundID AND R.sgID = G.sgID"
                                   " WHERE R.athID = :a AND G.state = 'CJ'"),
                    a);
    // The second query runs only if the first succeeded, so the last error is still that of the
    // read that failed. It also means that a value in entries guarantees one in finished.
    const std::optional<qint64> entries =
        finished ? queryNumber(da,
                               QStringLiteral("SELECT COUNT(*) FROM tb_Sign AS S INNER JOIN tb_evID AS X ON X.evID = S.eventID % 1000"
                                              " WHERE S.athID = :a"),
                               a)
                 : std::nullopt;
    if (!entries) {
        failWith(error, lateReadFailure(QStringLiteral("读取运动员的报项"), da));
        return std::nullopt;
    }
    return AthleteDeleteCounts{int(*finished), int(*entries)};
}

QString athleteFinishedRefusal(int finished)
{
    return athleteFinishedText(finished);
}

QString athleteDeleteQuestion(int entries)
{
    return QStringLiteral("该运动员已报名参赛 ") + QString::number(entries) + QStringLiteral(" 个项目") + MsgBr2
           + QStringLiteral("是否确实需要删除该运动员？") + MsgBr2 + QStringLiteral("删除操作是不可逆的，请谨慎选择！");
}

bool deletePanelAthlete(DataAccess &da, qint64 athID, QString *error)
{
    const std::optional<AthleteDeleteCounts> counts = countAthleteForDelete(da, athID, error);
    if (!counts)
        return false;
    // An athlete without entries is passed on with an empty question. Otherwise the third button,
    // Cancel, is the default, so pressing Enter does not delete.
    TypedGuard guard = athleteDeleteGuard(da, athID, QStringLiteral("删除队员"),
                                          counts->entries > 0 ? athleteDeleteQuestion(counts->entries) : QString(),
                                          MsgYesNoCancel | MsgQuestion | MsgDefaultButton3);
    if (!guard.goesAhead(error))
        return false;
    // The entry form's delete, counts and all: both leave the counts as a fresh count gives them.
    EntryStore store(da);
    QString failed;
    const bool ok = guard.runBatch([&] { return store.deleteAthlete(athID); }, &failed);
    // The store's own text is preferred where there is one; the batch's text covers failures the
    // store did not report.
    return ok || failWith(error, lateEntryFailureText(store.error().isEmpty() ? failed : store.error()));
}

// Changes a team's letter by handing its rows in this event to the placeholder that carries the
// new letter. The holder's own row in tb_Ath keeps its letter, so other events in which it stands
// are not affected. Returns the id that now represents the team.
std::optional<qint64> moveRelayToLetter(DataAccess &da, const RelayMarkChange &change, QList<PlaceholderAthlete> &placeholders,
                                        qint64 &nextTmpAthID, QString *error)
{
    // A holder that already carries the new letter is returned at once, with nothing written.
    for (const PlaceholderAthlete &p : std::as_const(placeholders))
        if (p.athID == change.holder && change.holder != 0 && p.eTeam == change.newLetter)
            return change.holder;
    // Team, sex and letter must all match, and the first match is taken. If there is none, a new
    // id comes from the counter, again through a local copy that reaches the caller only on
    // success.
    qint64 target = 0;
    for (const PlaceholderAthlete &p : std::as_const(placeholders))
        if (target == 0 && p.tID == change.tID && p.sex == change.sex && p.eTeam == change.newLetter)
            target = p.athID;
    qint64 nextTmp = nextTmpAthID;
    const bool create = target == 0;
    if (create)
        target = nextTmp--;
    const RoundKey &round = change.round;
    QSqlError failed;
    const bool ok = runAsOneBatch(
        da,
        [&] {
            if (create)
                da.ExecSql(QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (:a, :t, '', :s, :l)"), {}, {},
                           {{QStringLiteral("a"), target},
                            {QStringLiteral("t"), change.tID},
                            {QStringLiteral("s"), change.sex},
                            {QStringLiteral("l"), change.newLetter}});
            else
                da.ExecSql(QStringLiteral("UPDATE tb_Ath SET eTeam = :l WHERE athID = :a"), {}, {},
                           {{QStringLiteral("a"), target}, {QStringLiteral("l"), change.newLetter}});
            // Without a holder no rows have to move: the placeholder for the letter is made ready
            // and its id returned.
            if (change.holder == 0)
                return true;
            // The team is one team in every round of the event: its entry goes with its letter,
            // and so do its rows of every round (start lists, results, the qualifiers handed on)
            // and the leg orders naming it, so that no round keeps the team under the old letter.
            // Other teams' rows stay.
            da.ExecSql(QStringLiteral("UPDATE tb_Sign SET athID = :n, eTeam = :l WHERE athID = :o AND gID = :g AND eventID = :e"), {},
                       {},
                       {{QStringLiteral("n"), target},
                        {QStringLiteral("l"), change.newLetter},
                        {QStringLiteral("o"), change.holder},
                        {QStringLiteral("g"), round.gID},
                        {QStringLiteral("e"), entryEventID(round)}});
            const SqlBinds moved{{QStringLiteral("g"), round.gID},
                                 {QStringLiteral("e"), round.eventID},
                                 {QStringLiteral("n"), target},
                                 {QStringLiteral("o"), change.holder}};
            da.ExecSql(QStringLiteral("UPDATE tb_Result SET athID = :n WHERE athID = :o AND gID = :g AND eventID = :e"), {}, {}, moved);
            da.ExecSql(QStringLiteral("UPDATE tb_BC SET TathID = :n WHERE TathID = :o AND gID = :g AND eventID = :e"), {}, {}, moved);
            return true;
        },
        &failed);
    if (!ok) {
        failWith(error, lateEntryFailureText(failed.text()));
        return std::nullopt;
    }
    // The list in memory follows only after the batch has succeeded, so that it does not show a
    // placeholder or letter the database does not have.
    if (create)
        placeholders << PlaceholderAthlete{target, change.tID, change.sex, QString(), change.newLetter};
    else
        for (PlaceholderAthlete &p : placeholders)
            if (p.athID == target)
                p.eTeam = change.newLetter;
    nextTmpAthID = nextTmp;
    return target;
}
