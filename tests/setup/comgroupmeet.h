// The small meet the combined-team tests work on, and builders of statistics groups and
// combined teams that go around the code under test.
#pragma once
#include "support/fixturemeet.h"

#include <QStringList>

// Units: 一中 and 二中 in the main group 甲组 (tIDs 1001, 1002), 一中 again in its sub-group
// 甲组A (2001), and 三中 in the main group 乙组 (3001).
inline void addComGroupUnits(FixtureMeet &meet)
{
    meet.addGroup(1, "甲组");
    meet.addGroup(2, "甲组A", 1);
    meet.addGroup(3, "乙组");
    meet.addTeam(1, 1, "一中");
    meet.addTeam(1, 2, "二中");
    meet.addTeam(2, 1, "一中");
    meet.addTeam(3, 1, "三中");
}

inline void addComTeam(FixtureMeet &meet, int cgID, int ctID, const QString &name)
{
    meet.exec({QStringLiteral("INSERT INTO tb_ComGTeam (cgID, ctID, ctName) VALUES (%1, %2, '%3')")
                   .arg(cgID).arg(ctID).arg(name)});
}

// A statistics group with combined teams numbered 1..n.
inline void addComGroup(FixtureMeet &meet, int cgID, const QString &name, const QStringList &teamNames = {})
{
    meet.exec({QStringLiteral("INSERT INTO tb_ComGroup (cgID, cgName) VALUES (%1, '%2')").arg(cgID).arg(name)});
    for (int i = 0; i < teamNames.size(); ++i)
        addComTeam(meet, cgID, i + 1, teamNames[i]);
}
