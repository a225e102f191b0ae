// The heat list workbook on the small result-entry meet, converted and read back: every
// scheduled round's heats with the running number of the track heats (a field heat between
// them neither takes nor uses one), bibs, names without blanks, a field sub-event's text and
// the unit's day; one round alone; and the order-book window's button with a meet without
// heats and with a target another program holds.
#include "books/heatworkbook.h"

#include "core/appcontext.h"
#include "support/msgboxhook.h"
#include "bookexportmeettest.h"
#include "sheetreadback.h"

#include <QDir>
#include <QFile>
#include <memory>

namespace {

class HeatWorkbookTest : public BookExportMeetTest {
protected:
    void SetUp() override
    {
        BookExportMeetTest::SetUp();
        ctx.BibClothDigits = 4;
        // The heptathlon's high jump, its fourth of seven events, in the afternoon.
        meet.addCatalogueEvent(156, QStringLiteral("男子"), QStringLiteral("跳高"), QStringLiteral("田赛"));
        meet.addSubEvent(411, 156, 4);
        meet.addGroupEvent(1, 1156);
        meet.addRound(1, 1156, 11, 1, 2, QStringLiteral("Y"));
        meet.addHeat(1, 1156, 11, 1);
        ResultEntryMeet::result(meet, 1156, 11, 1, 1, 108);
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '4/7', timeID = 1 WHERE eventID = 1156"),
                   QStringLiteral("UPDATE tb_GC SET GameCell = '5月1日（星期五）上午' WHERE gcID = 1"),
                   QStringLiteral("UPDATE tb_GC SET GameCell = '5月1日（星期五）下午' WHERE gcID = 2"),
                   QStringLiteral("UPDATE tb_Ath SET name = '王  五' WHERE athID = 103")});
    }
};

TEST_F(HeatWorkbookTest, EveryScheduledHeatWithTheRunningNumberOfTheTrackHeats)
{
    const QString target = heatXlsxTarget(ctx);
    EXPECT_EQ(target, meet.folder() + QStringLiteral("/导出的文件/分组表.XLSX"));
    QString error;
    ASSERT_EQ(ExportHeatXlsx(converter->bridge, ctx, meet.da(), target, 0, QStringLiteral("分组表"), &error), HeatXlsxResult::Written)
        << error.toStdString();
    EXPECT_EQ(converter->opened, QStringList{target});
    const ExcelSheet sheet = sheetOfMarkup(target);
    EXPECT_EQ(sheet.text(1, 1), QStringLiteral("分组表"));
    // By unit and position in it; the long jump shares the heats' position in the morning and
    // follows them; a heat without anybody (the third) and the final without start lists
    // give no row.
    EXPECT_EQ(sheetRowLines(sheet, 2),
              textLines({"田径|场地|组别|性别|编号|姓名|单位|项目|赛次|场次|分组|道序|备注|流水号",
                           "径赛||甲组|男子|0101|百米0|一中|100米|预赛|1|1|1|5月1日（上午）|1",
                           "径赛||甲组|男子|0102|百米1|二中|100米|预赛|1|1|2|5月1日（上午）|1",
                           "径赛||甲组|男子|0103|王五|一中|100米|预赛|1|2|1|5月1日（上午）|2",
                           "径赛||甲组|男子|0104|百米3|二中|100米|预赛|1|2|2|5月1日（上午）|2",
                           "田赛||甲组|男子|0105|跳远0|一中|跳远|决赛|1|1|1|5月1日（上午）|",
                           "田赛||甲组|男子|0106|跳远1|二中|跳远|决赛|1|1|2|5月1日（上午）|",
                           "田赛||甲组|男子|0107|跳远2|一中|跳远|决赛|1|1|3|5月1日（上午）|",
                           "径赛||甲组|男子|0108|全能0|一中|100米|1/7|1|1|1|5月1日（上午）|3",
                           "径赛||甲组|男子|0109|全能1|一中|100米|1/7|1|1|2|5月1日（上午）|3",
                           "田赛||甲组|男子|0108|全能0|一中|七项全能之四跳高|七项全能之四跳高|2|1|1|5月1日（下午）|"}));
    for (const int column : {10, 11, 12, 14})
        EXPECT_EQ(sheet.cell(3, column).kind, ExcelCellKind::Number) << column;
}

TEST_F(HeatWorkbookTest, OneRoundHasNoRunningNumber)
{
    ctx.BibClothDigits = 0;
    const QString target = ctx.OutPath + QStringLiteral("/跳远.XLSX");
    ASSERT_EQ(ExportHeatXlsx(converter->bridge, ctx, meet.da(), target, ResultEntryMeet::gerID(ResultEntryMeet::jump, 6), QString()),
              HeatXlsxResult::Written);
    EXPECT_EQ(sheetRowLines(sheetOfMarkup(target), 1),
              textLines({"田径|场地|组别|性别|姓名|单位|项目|赛次|场次|分组|道序|备注",
                           "田赛||甲组|男子|跳远0|一中|跳远|决赛|1|1|1|5月1日（上午）",
                           "田赛||甲组|男子|跳远1|二中|跳远|决赛|1|1|2|5月1日（上午）",
                           "田赛||甲组|男子|跳远2|一中|跳远|决赛|1|1|3|5月1日（上午）"}));
}

TEST_F(HeatWorkbookTest, TheOrderBooksButton)
{
    MsgBoxHook boxes;
    const QString target = heatXlsxTarget(ctx);
    // Heats without anybody: no file, and the operator is told.
    meet.exec({QStringLiteral("DELETE FROM tb_Result")});
    EXPECT_EQ(ExportHeatXlsx(converter->bridge, ctx, meet.da(), target, 0, QString()), HeatXlsxResult::NoHeats);
    EXPECT_FALSE(OutExcelFZ(ctx, converter->bridge, meet.da()));
    EXPECT_FALSE(QFileInfo::exists(target));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).style, MsgInformation);
    EXPECT_TRUE(converter->opened.isEmpty());

    // A list open in an office program is left alone.
    ResultEntryMeet::result(meet, ResultEntryMeet::e100, 0, 1, 1, 101);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    QFile lock(ctx.OutPath + QStringLiteral("/.~lock.分组表.XLSX#"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    EXPECT_FALSE(OutExcelFZ(ctx, converter->bridge, meet.da()));
    EXPECT_EQ(converter->messages.shown, QStringList{QStringLiteral("9002") + target});
    EXPECT_TRUE(converter->opened.isEmpty());

    // Closed, it is replaced.
    lock.remove();
    EXPECT_TRUE(OutExcelFZ(ctx, converter->bridge, meet.da()));
    EXPECT_EQ(converter->opened, QStringList{target});
    EXPECT_EQ(sheetOfMarkup(target).rowCount(), 3);
}

// The statements read what they are given: a failed read writes nothing and says why.
TEST_F(HeatWorkbookTest, AMeetThatCannotBeReadWritesNothing)
{
    MsgBoxHook boxes;
    meet.exec({QStringLiteral("DROP TABLE tb_SG")});
    QString error;
    EXPECT_EQ(ExportHeatXlsx(converter->bridge, ctx, meet.da(), heatXlsxTarget(ctx), 0, QString(), &error), HeatXlsxResult::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("tb_SG"))) << error.toStdString();
    EXPECT_FALSE(OutExcelFZ(ctx, converter->bridge, meet.da()));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).style, MsgCritical);
    EXPECT_TRUE(QDir(ctx.CachePath).isEmpty());
}

} // namespace
