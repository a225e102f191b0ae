// The results workbook on the small result-entry meet, converted and read back: the fourteen
// columns of a plain meet and the order of the places, the optional columns with their data (a
// day with winds of a heat and of a long jump's attempt, bibs, identity and student numbers, a
// coach, a sub-event round and a combined total), a relay team's runners sharing its points, a
// read that fails; and result entry's Excel picture bound by the shell, offscreen.
#include "books/resultworkbook.h"

#include "app/ui/bookshooks.h"
#include "books/ui/bookswindows.h"
#include "core/appcontext.h"
#include "platform/ui/combopro.h"
#include "results/resultdocs.h"
#include "results/ui/frmcjlr.h"
#include "results/ui/resultswindows.h"
#include "scheduling/ui/schedulingwindows.h"
#include "support/msgboxhook.h"
#include "bookexportmeettest.h"
#include "sheetreadback.h"

#include <QDir>
#include <QToolButton>
#include <memory>

namespace {

class ResultWorkbookTest : public BookExportMeetTest {
protected:
    void SetUp() override
    {
        BookExportMeetTest::SetUp();
        // The 100 m heats ranked: 百米2 fastest overall, both heat winners through by place.
        meet.exec({QStringLiteral("UPDATE tb_Result SET result = '11.50', pos = 1, mpos = 2, isQq = 'Q' WHERE athID = 101"),
                   QStringLiteral("UPDATE tb_Result SET result = '11.80', pos = 2, mpos = 4, isQq = '' WHERE athID = 102"),
                   QStringLiteral("UPDATE tb_Result SET result = '11.20', pos = 1, mpos = 1, isQq = 'Q' WHERE athID = 103"),
                   QStringLiteral("UPDATE tb_Result SET result = '11.60', pos = 2, mpos = 3, isQq = 'q' WHERE athID = 104"),
                   // A name that looks like a number, a unit whose name holds quotes.
                   QStringLiteral("UPDATE tb_Ath SET name = '2024' WHERE athID = 102"),
                   QStringLiteral("UPDATE tb_Team SET tName = 'O''Neil \"二中\"' WHERE tID = 1002")});
    }

    // The workbook written into the export folder, read back.
    ExcelSheet exported(const ResultXlsxSelection &selection, const QString &title)
    {
        const QString target = ctx.OutPath + QStringLiteral("/成绩信息.XLSX");
        QString error;
        EXPECT_TRUE(ExportResultXlsx(converter->bridge, ctx, meet.da(), target, title, selection, &error)) << error.toStdString();
        EXPECT_EQ(converter->opened, QStringList{target});
        converter->opened.clear();
        return sheetOfMarkup(target);
    }
};

const qint64 kHeats = ResultEntryMeet::gerID(ResultEntryMeet::e100, 0);

TEST_F(ResultWorkbookTest, APlainMeetGivesFourteenColumnsInOrderOfPlace)
{
    const ExcelSheet all = exported(ResultXlsxSelection::ofRound(kHeats, 0), QStringLiteral("甲组 男子 100米 预赛 综合"));
    EXPECT_EQ(all.text(1, 1), QStringLiteral("甲组 男子 100米 预赛 综合"));
    EXPECT_EQ(sheetRowTexts(all, 2),
              QStringList({"组别", "性别", "项目", "赛次", "小组", "道次", "姓名", "单位", "成绩", "名次", "得分", "等级", "纪录", "备注"}));
    // By overall place; a heat winner through by place shows the place of its heat.
    EXPECT_EQ(sheetRowLines(all, 3), textLines({"甲组|男子|100米|预赛|2|1|百米2|一中|11.20|1||||",
                                          "甲组|男子|100米|预赛|1|1|百米0|一中|11.50|1||||",
                                          "甲组|男子|100米|预赛|2|2|百米3|O'Neil \"二中\"|11.60|3||||",
                                          "甲组|男子|100米|预赛|1|2|2024|O'Neil \"二中\"|11.80|4||||"}));
    // "d" columns hold numbers, "s" columns text, also a name of digits.
    EXPECT_EQ(all.cell(3, 5).kind, ExcelCellKind::Number);
    EXPECT_EQ(all.cell(3, 10).kind, ExcelCellKind::Number);
    EXPECT_EQ(all.cell(6, 7).kind, ExcelCellKind::Text);
    EXPECT_EQ(all.cell(6, 9).kind, ExcelCellKind::Text);

    // One heat of several ("… 2组"): by the places of the heat.
    const ExcelSheet heat = exported(ResultXlsxSelection::ofRound(kHeats, 2), QStringLiteral("甲组 男子 100米 预赛 2组"));
    EXPECT_EQ(sheetColumnTexts(heat, 7, 3), QStringList({"百米2", "百米3"}));
    EXPECT_EQ(sheetColumnTexts(heat, 10, 3), QStringList({"1", "2"}));
}

TEST_F(ResultWorkbookTest, TheOptionalColumnsComeWithTheirData)
{
    ctx.BibClothDigits = 4;
    meet.exec({QStringLiteral("UPDATE tb_SG SET WH = '+1.2' WHERE eventID = 1101 AND roundID = 0 AND sgID = 1"),
               QStringLiteral("UPDATE tb_Ath SET s = '110101200801011234', aNo = 'G2024001', ATeacher = '李教练' WHERE athID = 103"),
               // The long jump: the wind of the attempt that gave the result; a wind of one
               // character says nothing.
               QStringLiteral("UPDATE tb_Result SET result = '6.52', mpos = 1, Aff = '6.10^6.52^X$+0.8^+1.9^-0.2' WHERE athID = 105"),
               QStringLiteral("UPDATE tb_Result SET result = '6.30', mpos = 2, Aff = '6.30^X^6.00$0^+0.3^+1.0' WHERE athID = 106"),
               QStringLiteral("UPDATE tb_Result SET result = '11.90', mpos = 1, point = 850 WHERE athID = 108 AND roundID = 11"),
               QStringLiteral("UPDATE tb_Result SET result = '12.10', mpos = 2, point = 800 WHERE athID = 109 AND roundID = 11")});
    ResultEntryMeet::result(meet, ResultEntryMeet::hept, 9, 1, 1, 108, QStringLiteral("1650"));
    meet.exec({QStringLiteral("UPDATE tb_Result SET mpos = 1, score = 9 WHERE roundID = 9"),
               QStringLiteral("UPDATE tb_ER SET gcID = 1 WHERE roundID = 9"),
               // The afternoon's final is not of the day asked for.
               QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID, result, mpos)"
                              " VALUES (1, 1101, 6, 1, 4, 103, '11.10', 1)")});

    const ExcelSheet day = exported(ResultXlsxSelection::ofUnits({1}), QStringLiteral("5月1日  成绩信息"));
    EXPECT_EQ(sheetRowTexts(day, 2), QStringList({"组别", "性别", "项目", "赛次", "小组", "道次", "号码", "姓名", "单位", "成绩", "风速",
                                                  "名次", "得分", "等级", "纪录", "备注", "记分", "身份证", "学籍号", "指导教师"}));
    // The morning's rounds in order: the heats, the long jump, then the heptathlon's 100 m
    // under its sub-event name before the combined total ("综合", without heat and lane).
    const QString two = QStringLiteral("O'Neil \"二中\"");
    EXPECT_EQ(sheetRowLines(day, 3),
              textLines({"甲组|男子|100米|预赛|2|1|0103|百米2|一中|11.20||1||||||110101200801011234|G2024001|李教练",
                     "甲组|男子|100米|预赛|1|1|0101|百米0|一中|11.50|+1.2|1||||||||",
                     "甲组|男子|100米|预赛|2|2|0104|百米3|" + two + "|11.60||3||||||||",
                     "甲组|男子|100米|预赛|1|2|0102|2024|" + two + "|11.80|+1.2|4||||||||",
                     "甲组|男子|跳远|决赛|1|1|0105|跳远0|一中|6.52|+1.9|1||||||||",
                     "甲组|男子|跳远|决赛|1|2|0106|跳远1|" + two + "|6.30||2||||||||",
                     "甲组|男子|跳远|决赛|1|3|0107|跳远2|一中|||||||||||",
                     "甲组|男子|七项全能_100米|1/7|1|1|0108|全能0|一中|11.90||1|||||850|||",
                     "甲组|男子|七项全能_100米|1/7|1|2|0109|全能1|一中|12.10||2|||||800|||",
                     "甲组|男子|七项全能|综合|||0108|全能0|一中|1650||1|9|||||||"}));
}

TEST_F(ResultWorkbookTest, ARelayTeamOfFourGivesFourRowsAtAQuarterOfThePoints)
{
    meet.addCatalogueEvent(121, QStringLiteral("男子"), QStringLiteral("4×100米"));
    meet.addGroupEvent(1, 1121);
    meet.addRound(1, 1121, 6, 1, 2, QStringLiteral("Y"));
    meet.addHeat(1, 1121, 6, 1);
    meet.addAthlete(110, 1001, QStringLiteral("接力甲"));
    meet.addAthlete(111, 1001, QStringLiteral("接力乙"));
    meet.addAthlete(-1, 1001, QStringLiteral(""));
    meet.addAthlete(-2, 1002, QStringLiteral(""));
    meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID = 121"),
               QStringLiteral("UPDATE tb_ER SET roundName = '决赛' WHERE eventID = 1121"),
               QStringLiteral("UPDATE tb_Ath SET eTeam = 'A' WHERE athID IN (-1, -2)")});
    ResultEntryMeet::result(meet, 1121, 6, 1, 3, -1, QStringLiteral("45.10"));
    ResultEntryMeet::result(meet, 1121, 6, 1, 4, -2, QStringLiteral("46.20"));
    meet.exec({QStringLiteral("UPDATE tb_Result SET mpos = 1, score = 7, remark = '交接犯规已复核' WHERE athID = -1"),
               QStringLiteral("UPDATE tb_Result SET mpos = 2, score = 5 WHERE athID = -2"),
               QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID) VALUES"
                              " (1, 1121, 6, 1001, 111, 4, -1), (1, 1121, 6, 1001, 101, 1, -1),"
                              " (1, 1121, 6, 1001, 103, 2, -1), (1, 1121, 6, 1001, 110, 3, -1)")});

    const ExcelSheet relay = exported(ResultXlsxSelection::ofRound(ResultEntryMeet::gerID(1121, 6), 0),
                                      QStringLiteral("甲组 男子 4×100米 决赛 综合"));
    // The runners in leg order, each with a quarter of the team's points and its letter; a
    // team without runners stays one row named by its letter.
    EXPECT_EQ(sheetColumnTexts(relay, 7, 3), QStringList({"百米0", "百米2", "接力甲", "接力乙", "A"}));
    EXPECT_EQ(sheetColumnTexts(relay, 11, 3), QStringList({"1.75", "1.75", "1.75", "1.75", "5"}));
    EXPECT_DOUBLE_EQ(relay.cell(3, 11).number, 1.75);
    EXPECT_EQ(sheetColumnTexts(relay, 14, 3),
              QStringList({"A 交接犯规已复核", "A 交接犯规已复核", "A 交接犯规已复核", "A 交接犯规已复核", ""}));
    EXPECT_EQ(sheetColumnTexts(relay, 8, 3).join(QLatin1Char('|')),
              QStringLiteral("一中|一中|一中|一中|O'Neil \"二中\""));
}

TEST_F(ResultWorkbookTest, AMeetThatCannotBeReadWritesNothingAndSaysWhy)
{
    meet.exec({QStringLiteral("DROP TABLE tb_BC")});
    const QString target = ctx.OutPath + QStringLiteral("/成绩信息.XLSX");
    QString error;
    EXPECT_FALSE(ExportResultXlsx(converter->bridge, ctx, meet.da(), target, QString(), ResultXlsxSelection::ofUnits({}), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("tb_BC"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(QDir(ctx.CachePath).isEmpty()) << "no markup is left behind";
}

TEST(ResultWorkbookTitle, AHeatTitleOrdersByHeatPlace)
{
    for (const auto &[title, byHeat] : {std::pair{"甲组 男子 100米 预赛 2组", true}, std::pair{"甲组 男子 100米 预赛 12组", true},
                                        std::pair{"甲组 男子 100米 预赛 综合", false}, std::pair{"5月1日  成绩信息", false},
                                        std::pair{"甲组 男子 100米 分组", false}, std::pair{"", false}})
        EXPECT_EQ(titleOrdersByHeatPlace(QString::fromUtf8(title)), byHeat) << title;
}

// Result entry's Excel picture as the shell binds it: the heat shown, or the whole round on the
// all-heats view, into the export folder.
TEST_F(ResultWorkbookTest, ResultEntrysExcelPictureExportsTheHeatOrTheRoundShown)
{
    ResultsWindowContext results;
    results.ctx = &ctx;
    results.now = [] { return QDateTime::fromString(QStringLiteral("2026-05-01T10:00:00"), Qt::ISODate); };
    results.meetData = &meet.da();
    BooksWindowContext books;
    books.ctx = &ctx;
    books.bridge = &converter->bridge;
    SchedulingWindowContext scheduling;
    bindBooksHooks(books, scheduling, results);
    // Those the heats' ranking marks through (two a heat: all four) are in the final: result
    // entry has no hand-over to ask for before its documents go out.
    int lane = 0;
    for (const qint64 athID : {101, 102, 103, 104})
        ResultEntryMeet::result(meet, ResultEntryMeet::e100, 6, 1, ++lane, athID);
    ASSERT_TRUE(results.exportResultXlsx);

    MsgBoxHook boxes;
    frmCJLR w(ctx, meet.da(), results);
    w.show();
    ASSERT_FALSE(w.imgExcel()->isHidden());
    const auto choose = [](ComboPro *list, const QString &text) {
        for (int i = 0; i < list->ListCount(); ++i)
            if (list->List(i).simplified().endsWith(text)) {
                list->setListIndex(i);
                return true;
            }
        return false;
    };
    ASSERT_TRUE(choose(w.cpXM(), QStringLiteral("100米 预赛")));
    const auto exportShown = [&](const QString &heat) {
        EXPECT_TRUE(choose(w.cpXZ(), heat));
        w.imgExcel()->click();
        EXPECT_EQ(converter->opened.size(), 1);
        const QString target = converter->opened.value(0);
        converter->opened.clear();
        EXPECT_EQ(QFileInfo(target).path(), ctx.OutPath);
        EXPECT_TRUE(target.endsWith(heat + QStringLiteral(".XLSX"))) << target.toStdString();
        return sheetOfMarkup(target);
    };
    EXPECT_EQ(sheetColumnTexts(exportShown(QStringLiteral("2组")), 7, 3), QStringList({"百米2", "百米3"}));
    EXPECT_EQ(sheetColumnTexts(exportShown(QStringLiteral("综合")), 7, 3), QStringList({"百米2", "百米0", "百米3", "2024"}));
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).prompt.toStdString();
    EXPECT_TRUE(w.isEnabled());
}

} // namespace
