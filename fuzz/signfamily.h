// The family the entry imports' targets plan against: 甲组 with its sub-group 甲组A, a few
// events of both sexes, team events among them (one of two teams a unit), and limits on team
// sizes, quotas and events per athlete.
#pragma once
#include "entries/signbookimport.h"

inline SignBookFamily fuzzSignFamily()
{
    SignBookFamily family;
    family.gID = 1;
    family.groupName = QStringLiteral("甲组");
    GroupLimitRecord main{QStringLiteral("甲组"), 1, 3, 2, 2, 3, 1, 2, 5, 1};
    GroupLimitRecord sub{QStringLiteral("甲组A"), 2, 2, 1, 1, 0, 0, 0, 0, 0};
    family.source.limits = FamilyLimits::of(1, QStringLiteral("甲组"), {main, sub});
    family.source.groups = {{1, 1, QStringLiteral("甲组")}, {2, 1, QStringLiteral("甲组A")}};
    const auto event = [](int gID, const char *sex, const char *name, bool team, int eventID, const char *eaLRS, bool outside) {
        SignGridEvent e;
        e.gID = gID;
        e.gName = gID == 1 ? QStringLiteral("甲组") : QStringLiteral("甲组A");
        e.sex = QString::fromUtf8(sex);
        e.event = QString::fromUtf8(name);
        e.team = team;
        e.evID = eventID - 1000;
        e.eventID = eventID;
        e.eaLRS = QString::fromUtf8(eaLRS);
        e.outsideLimit = outside;
        return e;
    };
    family.source.events = {event(1, "男子", "100米", false, 1101, "", false),
                            event(1, "女子", "100米", false, 1201, "1", false),
                            event(1, "男子", "十项全能", false, 1141, "", false),
                            event(1, "男子", "4×100米", true, 1111, "2-4", false),
                            event(1, "混合", "4×400米", true, 1311, "", false),
                            event(2, "男子", "跳远", false, 1151, "1,1", true),
                            event(2, "男子", "100米", false, 1101, "", false)};
    family.blocks = signGridBlocks(family.source);
    family.testEntrantsAllowed = true;
    return family;
}
