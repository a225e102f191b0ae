// A small meet in progress, for the steps that must not lose what the operators typed: the
// group 初中男子组 (a family of its own) with the units 一  中, 二  中 and 三  中, four
// athletes each (athIDs 11-14, 21-24, 31-34, their bibs), and
//   100米 预赛, three heats finished (and the round's all-heats view), results and places typed
//         (heat 2's lane 3 a DNS); its 决赛 not grouped yet;
//   200米 预赛, one heat not finished, two results typed (14: 26.00, 24: 25.40), two not yet;
//   400米 预赛, grouped, nothing typed;
//   跳远 预赛, entered, not grouped.
// Every athlete is entered in the events he stands in; the counts (csRS, athN) agree. Below it
// the group 初中女子组 (gID 2), with no unit and no event yet.
// The timetable: three days from 2027-05-01 (units 1-6); unit 1 (the first morning) runs the
// 100米 heats at 08:30 and the 400米 heats at 08:45 (15 minutes: three heats of five), with the
// 跳远 at 09:00 in its field grid; the 200米 heats stand in unit 3 (the second morning) at 08:30,
// the 100米 决赛 in unit 6 (the last afternoon) at 15:00.
//
// addCombined() adds the combined event 五项全能 (evID 412) with the sub-events 100米 and 跳远,
// held by 初中男子组: its 100 m sub-event round (roundID 12) one open heat with two results
// typed (12: 12.80, 22: 13.30) and one not yet (31).
#pragma once
#include "meetdb/rules/roundkey.h"
#include "support/fixturemeet.h"

#include <QDate>
#include <QStringList>

struct RunningMeet {
    FixtureMeet meet;
    int e100 = 0, e200 = 0, e400 = 0, eLong = 0, eCombined = 0;
    int unit1 = 0, unit2 = 0, unit3 = 0;
    const QDate firstDay{2027, 5, 1};

    RunningMeet();

    RoundKey heats100() const { return {1, e100, 0}; }
    RoundKey final100() const { return {1, e100, 6}; }
    RoundKey heats200() const { return {1, e200, 0}; }
    RoundKey heats400() const { return {1, e400, 0}; }
    RoundKey longJump() const { return {1, eLong, 0}; }
    RoundKey combined100() const { return {1, e100, 12}; }

    void addCombined();

    // Every row of every table, sorted: equal before and after means the meet file is unchanged.
    QStringList dump();
    // The rows holding a result or a remark: "athID|gID|eventID|roundID|sgID|LO|result|remark".
    QStringList typedRows();
    // The heats standing finished: "gID|eventID|roundID|sgID".
    QStringList finishedHeats();
    // The rows of a round: "sgID|LO|athID|result|remark|pos", and its heats: "sgID|state|WH".
    QStringList roundRows(const RoundKey &round);
};
