// Before the record sheets of a new round: the print flags (exporting twice leaves them only on
// the round's heats), the target's safe name and the caption rule.
#include "scheduling/recordsheets.h"

#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordSheets, ExportingTwiceLeavesPrintFlagsOnlyOnTheRoundsHeats)
{
    FixtureMeet meet;
    ASSERT_TRUE(meet.isOpen());
    meet.addGroup(1, QStringLiteral("甲组"));
    const int e100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
    meet.addGroupEvent(1, e100);
    meet.addRound(1, e100, 0, 1);
    meet.addRound(1, e100, 6, 2);
    for (const int h : {1, 2, 100})
        meet.addHeat(1, e100, 6, h);
    meet.addHeat(1, e100, 0, 1);
    // Every flag starts at 7, a value absent from the expected text, so a heat left untouched
    // would show up.
    meet.exec({QStringLiteral("UPDATE tb_SG SET PS = 7")});
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(markRecordSheetHeats(meet.da(), RoundKey{1, e100, 6}));
        // The inner select sets the row order, so all flags compare as one string. Heats 1 and 2
        // of round 6 carry 1 and 2, while heat 100 of that round and heat 1 of round 0 are reset
        // to 0.
        EXPECT_EQ(meet.value(QStringLiteral("SELECT group_concat(roundID || '/' || sgID || '=' || PS, ' ') FROM"
                                            " (SELECT * FROM tb_SG ORDER BY roundID, sgID)")).toString(),
                  QStringLiteral("0/1=0 6/1=1 6/2=2 6/100=0"));
    }
}

TEST(RecordSheets, TheTargetStaysInTheExportFolder)
{
    EXPECT_EQ(recordSheetTarget(QStringLiteral("/m/导出的文件"), QStringLiteral("男子100米决赛")),
              QStringLiteral("/m/导出的文件/记录表  男子100米决赛.DOCX"));
    const QString odd = recordSheetTarget(QStringLiteral("/m/导出的文件"), QStringLiteral("../../x/y"));
    EXPECT_TRUE(odd.startsWith(QStringLiteral("/m/导出的文件/记录表  ")));
    // The folder and the fixed start of the file name fill indexes 0 to 13. The leading ".." of
    // the input would stand at 14 and 15, so 16 is where its first slash would be.
    EXPECT_FALSE(odd.mid(16).contains(QLatin1Char('/'))) << odd.toStdString();
}

TEST(RecordSheets, OnlyAtTheLastStepOrWhenGrouped)
{
    // An empty text means the export may go ahead.
    EXPECT_TRUE(recordSheetRefusal(QStringLiteral("完成")).isEmpty());
    EXPECT_TRUE(recordSheetRefusal(QStringLiteral("重新分组")).isEmpty());
    EXPECT_EQ(recordSheetRefusal(QStringLiteral("下一步")), QStringLiteral("请看到右下角“完成”按钮时，\n\n再导出Word格式成绩记录表！"));
}

} // namespace
