// A small meet for the team list: the main group 甲组 (1) with its sub-groups 甲组A (2) and
// 甲组B (3), holding the units 一  中 … 四  中 (numbers 1 to 4) in all three groups, and the
// main group 乙组 (4) with 五  中 and 六  中. Every unit of 甲组 has one athlete in 甲组A
// (athID 20 + number) and 二  中 one more in 甲组B (athID 32); each athlete has an entry.
#pragma once
#include "core/appcontext.h"
#include "entries/teamlist.h"
#include "support/fixturemeet.h"

#include <QStringList>

struct TeamMeet {
    FixtureMeet meet;
    AppContext ctx;
    TeamList list{meet.da(), ctx};
    int event = 0;

    static const QStringList &unitNames()
    {
        static const QStringList names{QStringLiteral("一  中"), QStringLiteral("二  中"), QStringLiteral("三  中"),
                                       QStringLiteral("四  中")};
        return names;
    }

    TeamMeet()
    {
        ctx.NextTmpAthID = -7;
        meet.addGroup(0, QStringLiteral("分组"), 0);
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("甲组B"), 1);
        meet.addGroup(4, QStringLiteral("乙组"));
        for (int g = 1; g <= 3; ++g)
            for (int n = 1; n <= 4; ++n)
                meet.addTeam(g, n, unitNames()[n - 1]);
        meet.addTeam(4, 1, QStringLiteral("五  中"), QStringLiteral("第五中学"));
        meet.addTeam(4, 2, QStringLiteral("六  中"));
        event = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addGroupEvent(2, event);
        meet.addGroupEvent(3, event);
        for (int n = 1; n <= 4; ++n) {
            meet.addAthlete(20 + n, 2000 + n, QStringLiteral("队员%1").arg(n));
            meet.addEntry(20 + n, 2, event);
        }
        meet.addAthlete(32, 3002, QStringLiteral("乙队员"));
        meet.addEntry(32, 3, event);
    }

    // Per unit of 甲组's family: "number|name|groups", in number order.
    QStringList family()
    {
        return meet.rows(QStringLiteral("SELECT tID % 1000 AS n, tName, group_concat(gID, ',') FROM"
                                        " (SELECT * FROM tb_Team WHERE gID IN (1, 2, 3) ORDER BY gID)"
                                        " GROUP BY n, tName ORDER BY n, tName"));
    }
    // Every athlete with the unit it belongs to: "athID|tID|unit name".
    QStringList athletes()
    {
        return meet.rows(QStringLiteral("SELECT A.athID, A.tID, T.tName FROM tb_Ath A"
                                        " LEFT JOIN tb_Team T ON T.tID = A.tID ORDER BY A.athID"));
    }
    bool load(int G = 1) { return list.load(G); }
};
