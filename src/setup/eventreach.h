// What an edit of the groups' events reaches of the start lists, declared for the typed-rows
// guard (meetdb/typedguard.h) before the edit writes. An event's own rounds are numbered below
// 10 (heats to the final, an older meet's sub-event round 8, a combined event's total 9); a
// combined event's sub-event rounds stand on each sub-event's own eventID with the combined
// event's number as their roundID, so the event's key alone does not find them.
#pragma once
#include "meetdb/typedguard.h"

#include <optional>

class DataAccess;

// The event's own rounds (roundID below 10), in group gID or, without one, in every group.
void reachOwnRounds(TypedReach &reach, int eventID, std::optional<int> gID = std::nullopt);
// The sub-event rounds of the combined catalogue event combinedEvID, and the older form's
// round 8 of each of its sub-events, in group gID or in every group; false (and why) when its
// sub-events cannot be read.
bool reachSubEventRounds(DataAccess &da, TypedReach &reach, int combinedEvID, std::optional<int> gID, QString *error);

// An edit of an event that is refused while the event has run (TypedRule::Refuse): its words,
// and the refusal's first line "项目：<caption> 已有成绩录入，不能<verb>该项目！" before the rows.
TypedStep eventRefusedStep(const QString &caption, const QString &verb);
