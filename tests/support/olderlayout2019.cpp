// The schema changes of the steps from 190102 to 20250219, as the older-layout builder takes them
// back. Old widths and types that no document gives are those of the columns as they were
// before the step widened or retyped them, as near as the steps tell.
#include "support/olderlayout.h"

LayoutChange layoutChange20250219()
{
    LayoutChange c;
    c.stamp = 20250219;
    c.addedTables = {"tb_TeamLD"};
    c.addedColumns = {{"tb_Ath", "ATeacher", {}}, {"tb_ER", "bcTimes", {}}, {"tb_Team", "bcPWS", {}},
                      {"tb_Result", "bcTime", {}}};
    c.droppedColumns = {{"tb_BC", "bd", "TEXT(10)"}};
    c.oldTypes = {{"tb_recordTJ", "reID", "INTEGER"}};
    c.addedRelations = {"FKrecordTJ_reID"};
    return c;
}

LayoutChange layoutChange20230910()
{
    LayoutChange c;
    c.stamp = 20230910;
    c.oldTypes = {{"tb_Ath", "name", "TEXT(20)"}, {"tb_Ath", "Remark", "TEXT(10)"}, {"tb_Award", "val", "MEMO"},
                  {"tb_Team", "tName", "TEXT(12)"}};
    c.oldDefaults = {{"tb_Award", "val", {}}};
    return c;
}

LayoutChange layoutChange20220109()
{
    LayoutChange c;
    c.stamp = 20220109;
    c.addedColumns = {{"tb_SG", "isCJ", {}},       {"tb_SG", "cTime", {}},   {"tb_SG", "JZ", {}},
                      {"tb_SG", "XG", {}},         {"tb_Result", "rState", {}}, {"tb_GC", "gcTimeF", {}},
                      {"tb_Team", "oPassword", {}}, {"tb_Group", "Athinfo", {}}};
    c.droppedColumns = {{"tb_Result", "fpos", "INTEGER"}, {"tb_Result", "tResult", "TEXT(12)"}};
    c.oldTypes = {{"tb_Team", "tName", "TEXT(10)"}, {"tb_Team", "tAName", "TEXT(18)"}, {"tb_ER", "HJF", "TEXT(255)"}};
    c.oldDefaults = {{"tb_Team", "deScore", {}}, {"tb_Team", "mdeScore", {}}, {"tb_Team", "wdeScore", {}},
                     {"tb_Team", "tName", {}},   {"tb_ER", "HJF", {}}};
    return c;
}

LayoutChange layoutChange20210302()
{
    LayoutChange c;
    c.stamp = 20210302;
    c.addedColumns = {{"tb_Event", "re", {}}, {"tb_Sign", "eTeam", {}}, {"tb_Ath", "eTeam", {}},
                      {"tb_evID", "RpT", {}}, {"tb_evID", "Lines", {}}};
    // The lane-order switch of group events was a number before it became a text.
    c.oldTypes = {{"tb_Event", "eaLRS", "TINYINT"}};
    c.oldDefaults = {{"tb_Event", "eaLRS", {}}};
    return c;
}

LayoutChange layoutChange20201016()
{
    LayoutChange c;
    c.stamp = 20201016;
    c.addedColumns = {{"tb_ER", "sgbTimes", {}}, {"tb_SG", "bTime", {}}};
    c.oldTypes = {{"tb_Result", "LO", "BYTE"}, {"tb_Ath", "events", "TEXT(60)"}};
    return c;
}

LayoutChange layoutChange190102()
{
    LayoutChange c;
    c.stamp = 190102;
    c.addedTables = {"tb_Award"};
    c.addedColumns = {{"tb_Team", "tAName", {}}, {"tb_book", "fName", {}}};
    return c;
}
