/*
 * Describes, as data for undoChange, what the upgrade steps from 90901 to 180901 and step 20210201
 * did to the schema. Each function fills a fresh LayoutChange, and olderLayoutChanges puts them in
 * order. Nothing here touches a database.
 */
#include "support/olderlayout2009.h"

namespace {

// The empty default type is for added columns; entries in oldTypes and droppedColumns must name
// one, because it gets parsed.
OldLayoutColumn layoutColumn2009(const char *table, const char *column, const char *jetType = "")
{
    return {QString::fromLatin1(table), QString::fromLatin1(column), QString::fromLatin1(jetType)};
}

} // namespace

LayoutChange bookPages090901LayoutChange()
{
    LayoutChange c;
    c.stamp = 90901;
    c.droppedColumns = {layoutColumn2009("tb_book", "chPN", "SMALLINT"),
                        layoutColumn2009("tb_book", "chFPN", "SMALLINT")};
    return c;
}

LayoutChange combinedEvents100423LayoutChange()
{
    LayoutChange c;
    c.stamp = 100423;
    // Undone together, DfXs leaves tb_comsubevent and returns to tb_Ath as FLOAT.
    c.addedColumns = {layoutColumn2009("tb_comsubevent", "ERname"), layoutColumn2009("tb_comsubevent", "DfXs")};
    c.droppedColumns = {layoutColumn2009("tb_Ath", "DfXs", "FLOAT")};
    return c;
}

LayoutChange identity101018LayoutChange()
{
    LayoutChange c;
    c.stamp = 101018;
    c.addedColumns = {layoutColumn2009("tb_Ath", "s"), layoutColumn2009("tb_Ath", "pt"),
                      layoutColumn2009("tb_Ath", "p"), layoutColumn2009("tb_Sign", "SR"),
                      layoutColumn2009("tb_Team", "WebSign")};
    return c;
}

LayoutChange grades140228LayoutChange()
{
    LayoutChange c;
    c.stamp = 140228;
    // Works with remarks20210201LayoutChange on the same column: going back, the width falls from
    // 30 to 18 there and to 10 here.
    c.oldTypes = {layoutColumn2009("tb_evID", "remark", "TEXT(10)")};
    return c;
}

LayoutChange results180901LayoutChange()
{
    LayoutChange c;
    c.stamp = 180901;
    c.addedColumns = {layoutColumn2009("tb_BC", "TathID"), layoutColumn2009("tb_Result", "DJsc"),
                      layoutColumn2009("tb_Result", "JLsc")};
    // The empty default means these columns had none before the step.
    for (const char *column : {"pos", "mpos", "score", "point"})
        c.oldDefaults << OldLayoutDefault{QStringLiteral("tb_Result"), QString::fromLatin1(column), {}};
    return c;
}

LayoutChange remarks20210201LayoutChange()
{
    // The catalogue remarks were 18 wide from 2014 until this step made them 30.
    LayoutChange c;
    c.stamp = 20210201;
    c.oldTypes = {layoutColumn2009("tb_evID", "remark", "TEXT(18)")};
    return c;
}
