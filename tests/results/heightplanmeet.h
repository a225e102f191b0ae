// A small meet of vertical jumps: the women's high jump (a final, its plan "1.50|1.55|1.60"),
// the men's pole vault (qualification in two heats with "综合", and a final), the long jump
// (not a vertical jump) and the high jump of the decathlon (a sub-event round).
#pragma once
#include "support/fixturemeet.h"

#include <QString>

struct HeightPlanMeet {
    static constexpr int highJump = 1251;
    static constexpr int vault = 1155;
    static constexpr int longJump = 1152;
    static constexpr int decathlon = 1412;
    static constexpr int decaHigh = 1154;   // the decathlon's high jump, round 12

    static void build(FixtureMeet &meet)
    {
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addCatalogueEvent(251, QStringLiteral("女子"), QStringLiteral("跳高"), QStringLiteral("田赛"));
        meet.addCatalogueEvent(155, QStringLiteral("男子"), QStringLiteral("撑竿跳高"), QStringLiteral("田赛"));
        meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        meet.addCatalogueEvent(412, QStringLiteral("男子"), QStringLiteral("十项全能"), QStringLiteral("全能"));
        meet.addCatalogueEvent(154, QStringLiteral("男子"), QStringLiteral("跳高"), QStringLiteral("田赛"));
        meet.addSubEvent(412, 154, 1);
        meet.exec({QStringLiteral("UPDATE tb_comsubevent SET ERname = '十项全能_跳高' WHERE evID = 412")});
        for (const int e : {highJump, vault, longJump, decathlon, decaHigh})
            meet.addGroupEvent(1, e);
        meet.addRound(1, highJump, 6, 1, 0, QStringLiteral("Y"));
        meet.addRound(1, vault, 0, 2, 0, QStringLiteral("Y"));
        meet.addRound(1, vault, 6, 1, 0, QStringLiteral("Y"));
        meet.addRound(1, longJump, 6, 1, 0, QStringLiteral("Y"));
        meet.addRound(1, decathlon, 9, 1, 0, QStringLiteral("Y"));
        meet.addRound(1, decaHigh, 12, 1, 0, QStringLiteral("Y"));
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '决赛' WHERE roundID IN (6, 9)"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '及格赛' WHERE roundID = 0")});
        meet.addHeat(1, highJump, 6, 1);
        for (const int h : {1, 2, 100})
            meet.addHeat(1, vault, 0, h);
        meet.addHeat(1, vault, 6, 1);
        meet.addHeat(1, longJump, 6, 1);
        meet.addHeat(1, decathlon, 9, 1);
        meet.addHeat(1, decaHigh, 12, 1);
        meet.exec({QStringLiteral("UPDATE tb_SG SET WH = '1.50|1.55|1.60' WHERE eventID = %1").arg(highJump),
                   QStringLiteral("UPDATE tb_SG SET WH = '3.6|3.80' WHERE eventID = %1 AND sgID = 100").arg(vault),
                   QStringLiteral("UPDATE tb_SG SET WH = '+1.2' WHERE eventID = %1").arg(longJump)});
    }
    // The plans as stored, "eventID|roundID|sgID|WH" by key.
    static QStringList plans(FixtureMeet &meet)
    {
        return meet.rows(QStringLiteral("SELECT eventID, roundID, sgID, WH FROM tb_SG ORDER BY eventID, roundID, sgID"));
    }
};
