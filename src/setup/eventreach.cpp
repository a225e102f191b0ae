/*
 * Declares to a TypedReach the start-list rows that an edit of an event touches, and builds the
 * step that refuses such an edit. An event's own rounds and the sub-event rounds of a combined
 * event are declared separately, so a caller needing both makes both calls.
 */
#include "setup/eventreach.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"

namespace {

// The numbers below which a round is the event's own, and the older sub-event round.
constexpr int kOwnRoundsBelow = 10;
constexpr int kOlderSubEventRound = 8;

} // namespace

void reachOwnRounds(TypedReach &reach, int eventID, std::optional<int> gID)
{
    for (int roundID = 0; roundID < kOwnRoundsBelow; ++roundID)
        reach.rows({.gID = gID, .eventID = eventID, .roundID = roundID});
}

bool reachSubEventRounds(DataAccess &da, TypedReach &reach, int combinedEvID, std::optional<int> gID, QString *error)
{
    const std::optional<QStringList> subEvents = queryTexts(
        da, QStringLiteral("SELECT subevID FROM tb_comsubevent WHERE evID = :ev ORDER BY pos, subevID"),
        {{QStringLiteral("ev"), combinedEvID}});
    if (!subEvents)
        return failWith(error, QStringLiteral("无法读取全能项目的子项：") + da.lastError().text());
    for (const QString &subevID : *subEvents) {
        const int eventID = 1000 + subevID.toInt();
        // Combined evID 411 with sub-event 105 gives eventID 1105 and roundID 11. Combined numbers
        // start at 10, so this round stays clear of the sub-event's own rounds.
        reach.rows({.gID = gID, .eventID = eventID, .roundID = combinedEvID % 100});
        reach.rows({.gID = gID, .eventID = eventID, .roundID = kOlderSubEventRound});
    }
    return true;
}

TypedStep eventRefusedStep(const QString &caption, const QString &verb)
{
    TypedStep step;
    step.what = verb + QStringLiteral("项目【") + caption + QStringLiteral("】");
    step.rule = TypedRule::Refuse;
    // Both texts are captured by value, because the step outlives this call's arguments.
    step.refusal = [caption, verb](const TypedTouch &) {
        return QStringLiteral("项目：") + caption + QStringLiteral(" 已有成绩录入，不能") + verb + QStringLiteral("该项目！") + MsgBr2
               + QStringLiteral("以下成绩已录入：");
    };
    return step;
}
