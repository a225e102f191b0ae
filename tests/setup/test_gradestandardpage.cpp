// The grade-standards page on a small meet: the list with its extra custom rows, the refusals
// before a custom threshold is typed, the thresholds, names and codes it writes, and the filter
// with the print title it gives.
#include "setup/ui/gradestandardpage.h"

#include "core/appcontext.h"
#include "platform/settingsstore.h"
#include "documents/vsprint.h"
#include "meetdb/meetdb.h"
#include "platform/ui/gridview.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using Page = GradeStandardPage;

// Fixture for the grade-standards page. The small meet has one event with reference standards, one
// without and one team event, so the list can be checked row by row. Tests type into two grids,
// the list itself and the header with the names and codes of the custom grades, and compare cells,
// tables and message boxes.
class GradeStandardPageTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        // Group 0 holds the meet's own settings.
        meet.addGroup(0, QStringLiteral("全部"));
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("乙组"));
        meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addCatalogueEvent(201, QStringLiteral("女子"), QStringLiteral("100米"));
        meet.addCatalogueEvent(124, QStringLiteral("男子"), QStringLiteral("4×100米"));
        // The flag mltperson makes 124 a team event, which the list leaves out, and the remark
        // becomes part of the event name shown for 201. Only 102 gets reference rows, so 201 shows
        // an event that has nothing but its custom row.
        meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID = 124"),
                   QStringLiteral("UPDATE tb_evID SET remark = '少年' WHERE evID = 201"),
                   QStringLiteral("INSERT INTO tb_evDJ (evID, Mode, WJ, DJ, J1, J2, J3, SJ) VALUES"
                                  " (102, '电计', '10.25', '10.50', '10.88', '11.54', '12.55', ''),"
                                  " (102, '手计', '', '10.30', '10.70', '11.40', '12.40', '')")});
        // The meet's custom grades and every group's copy of them.
        for (int gID = 0; gID <= 2; ++gID)
            for (int djID = 11; djID <= 16; ++djID)
                meet.exec({QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, djRemark, DJadds, sel)"
                                          " VALUES (%1, %2, ' ', '', 0, 0)")
                               .arg(gID)
                               .arg(djID)});
    }
    void nameGrade(int djID, const QString &name, const QString &code)
    {
        // Without a condition on gID the change reaches the meet's definition and all copies. The
        // texts go into the SQL unescaped, so a name with a quote has to be typed through the page
        // instead.
        meet.exec({QStringLiteral("UPDATE tb_DJscore SET djRemark = '%1', DJcode = '%2' WHERE djID = %3").arg(name, code).arg(djID)});
    }
    std::unique_ptr<Page> page()
    {
        auto p = std::make_unique<Page>(meet.da(), ctx);
        // This call fills the grid and may be repeated, which the filter test uses to imitate a
        // return to the tab.
        p->LoadGradeStandards();
        return p;
    }
    // Types text into a cell of a grid and finishes the edit; false when no editor opened.
    static bool type(GridView *grid, int row, int col, const QString &text)
    {
        // The result tells only whether an editor opened. A text that is refused afterwards still
        // gives true and has to be recognised from the cell or the message.
        if (!grid->startEdit(row, col))
            return false;
        grid->setEditText(text);
        grid->finishEdit(true);
        return true;
    }
    static QStringList visibleModes(Page &p)
    {
        QStringList modes;
        const GridModel &g = p.fgDJ()->model();
        // Row 0 is the heading. Rows that the filter hides stay in the model, so they are skipped
        // here; the others read like 102电计, event id and mode.
        for (int r = 1; r < g.rows(); ++r)
            if (!g.rowHidden(r))
                modes << QString::number(g.rowData(r).toInt()) + g.text(r, Page::ColMode);
        return modes;
    }

    FixtureMeet meet;
    AppContext ctx;
    MsgBoxHook boxes;
};

TEST_F(GradeStandardPageTest, ListsEveryIndividualEventWithReadOnlyReferenceRowsAndACustomRow)
{
    // Read before the page is built, so the comparison at the end covers building and loading as
    // well.
    const qint64 before = meet.value(QStringLiteral("SELECT total_changes()")).toLongLong();
    auto p = page();
    const GridModel &g = p->fgDJ()->model();
    EXPECT_EQ(visibleModes(*p), (QStringList{QStringLiteral("102电计"), QStringLiteral("102手计"), QStringLiteral("102自定"),
                                            QStringLiteral("201自定")}))
        << "modes in order, one extra custom row per event, no team event";
    EXPECT_EQ(g.text(4, Page::ColEvent), QStringLiteral("100米（少年）"));
    EXPECT_EQ(g.text(1, Page::ColFirstThreshold), QStringLiteral("10.25"));
    // Reference rows are shaded and locked; custom thresholds carry the event's mask.
    EXPECT_TRUE(g.backColor(1, Page::ColMode).has_value());
    // Rows 1 and 2 are the reference rows of event 102, and row 3 is its custom row, where the
    // thresholds are open but the mode is not.
    EXPECT_FALSE(p->fgDJ()->isCellEditable(2, Page::ColFirstThreshold + 2));
    EXPECT_FALSE(g.backColor(3, Page::ColMode).has_value());
    EXPECT_TRUE(p->fgDJ()->isCellEditable(3, Page::ColFirstThreshold));
    EXPECT_FALSE(p->fgDJ()->isCellEditable(3, Page::ColMode));
    EXPECT_EQ(g.editMask(3, Page::ColLastThreshold), QStringLiteral("##.##"));
    // The hidden column keeps the event's mask as text, the same one the threshold cells use.
    EXPECT_EQ(g.text(3, Page::ColRF), QStringLiteral("##.##"));
    EXPECT_TRUE(g.colHidden(Page::ColRF));
    // Equal texts of one event merge.
    EXPECT_EQ(g.mergedRange(1, Page::ColEvent).height(), 3);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT total_changes()")).toLongLong(), before) << "listing stores nothing";
}

TEST_F(GradeStandardPageTest, ACustomThresholdNeedsItsGradesNameAndCodeFirst)
{
    // Grade 12 now has a name but no code, while grade 11 has neither. The two refusals can thus
    // be told apart by column.
    nameGrade(12, QStringLiteral("校级"), QStringLiteral(" "));
    auto p = page();
    struct Case {
        int col;
        QString message;
        int headerRow;
    };
    for (const Case &c : {Case{Page::ColFirstThreshold, QStringLiteral("请先输入对应自定义等级的名称！"), 0},
                          Case{Page::ColFirstThreshold + 1, QStringLiteral("请先输入对应自定义等级的代码！"), 1}}) {
        boxes.clear();
        // The refusal comes before an editor opens, so no typed text can be lost.
        EXPECT_FALSE(p->fgDJ()->startEdit(3, c.col));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].prompt, c.message);
        EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("提示"));
        EXPECT_EQ(p->fgDJh()->row(), c.headerRow);
        // Column 0 of the header holds no grade, so the first threshold belongs to header column 1
        // and the second to column 2. The cursor is placed on the very cell that must be filled
        // in, row 0 for the name or row 1 for the code.
        EXPECT_EQ(p->fgDJh()->col(), c.col - Page::ColFirstThreshold + 1);
    }
    EXPECT_EQ(meet.count(QStringLiteral("tb_evDJ"), QStringLiteral("Mode = '自定'")), 0);
}

TEST_F(GradeStandardPageTest, ThresholdsAreStoredUnderTheEventsMask)
{
    // Grades 11 to 13 get both name and code, which opens the first three threshold columns.
    for (int djID = 11; djID <= 13; ++djID)
        nameGrade(djID, QStringLiteral("自%1").arg(djID), QStringLiteral("Z%1").arg(djID));
    auto p = page();
    const int row = 4; // 201's custom row, not stored yet
    struct Case {
        int col;
        QString typed;
        QString stored;
    };
    // The mask ##.## has two digits on each side, so 9.5 is padded to 09.50. The third column is
    // filled and then emptied with the bare mask, so that clearing acts on a stored value.
    const Case cases[] = {
        {Page::ColFirstThreshold, QStringLiteral(" 9.5 "), QStringLiteral("09.50")},
        {Page::ColFirstThreshold + 1, QStringLiteral("11.20"), QStringLiteral("11.20")},
        {Page::ColFirstThreshold + 2, QStringLiteral("12.00"), QStringLiteral("12.00")},
        {Page::ColFirstThreshold + 2, QStringLiteral("  .  "), QString()}, // the bare mask clears it
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(type(p->fgDJ(), row, c.col, c.typed)) << c.typed.toStdString();
        EXPECT_EQ(p->fgDJ()->model().text(row, c.col), c.stored);
        // COALESCE makes a NULL column read like an empty text, so a cleared threshold passes in
        // either form.
        EXPECT_EQ(meet.value(QStringLiteral("SELECT COALESCE(%1, '') FROM tb_evDJ WHERE evID = 201 AND Mode = '自定'")
                                 .arg(thresholdColumn(c.col - Page::ColFirstThreshold)))
                      .toString(),
                  c.stored);
        EXPECT_EQ(p->fgDJh()->col(), c.col - Page::ColFirstThreshold + 1) << "the header follows the column";
    }
    // The first threshold creates the row for event 201 and the later ones update it, so there is
    // exactly one.
    EXPECT_EQ(meet.count(QStringLiteral("tb_evDJ"), QStringLiteral("evID = 201")), 1);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(GradeStandardPageTest, NamesAndCodesAreCheckedAndReachEveryGroup)
{
    nameGrade(12, QStringLiteral("校级"), QStringLiteral("X1"));
    auto p = page();
    GridView *h = p->fgDJh();
    struct Case {
        int row;
        QString typed;
        QString shown;   // what the cell shows afterwards
        QString message; // "" when it is stored
    };
    // The order matters, because each refused text must leave what an earlier case stored: 区一级
    // survives two refusals until A'B replaces it. A Chinese character counts as two, so the five
    // of 五个汉字级 make 10 and exceed the limit of 8.
    const Case cases[] = {
        {0, QStringLiteral("区 一 级"), QStringLiteral("区一级"), QString()},
        {0, QStringLiteral("五个汉字级"), QStringLiteral("区一级"), QStringLiteral("自定义等级名称不能超过8个字符（4个汉字）！")},
        {0, QStringLiteral("校级"), QStringLiteral("区一级"), QStringLiteral("自定义等级名称：校级 已存在，请重新输入！")},
        {0, QStringLiteral("A'B"), QStringLiteral("A'B"), QString()},
        {1, QStringLiteral("J1"), QString(), QStringLiteral("等级代码：J1 已被标准等级：一级 所使用！")},
        // Result marks compare without letter case: a code in another case would clear those marks.
        {1, QStringLiteral("j1"), QString(), QStringLiteral("等级代码：j1 已被标准等级：一级 所使用！")},
        {1, QStringLiteral("x1"), QString(), QStringLiteral("自定义等级代码：x1 已存在，请重新输入！")},
        {1, QStringLiteral("ABCD"), QString(), QStringLiteral("自定义等级代码不能超过3个字符！")},
        {1, QStringLiteral("Q'"), QStringLiteral("Q'"), QString()},
    };
    for (const Case &c : cases) {
        boxes.clear();
        // The text always goes to column 1, the grade with djID 11. Grade 12 only supplies the
        // name and code that must not be used twice.
        ASSERT_TRUE(type(h, c.row, 1, c.typed));
        EXPECT_EQ(h->model().text(c.row, 1), c.shown) << c.typed.toStdString();
        EXPECT_EQ(boxes.shown().isEmpty() ? QString() : boxes.shown()[0].prompt, c.message) << c.typed.toStdString();
    }
    // The meet's definition and both groups' copies alike.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gID, djRemark, DJcode FROM tb_DJscore WHERE djID = 11 ORDER BY gID")),
              (QStringList{QStringLiteral("0|A'B|Q'"), QStringLiteral("1|A'B|Q'"), QStringLiteral("2|A'B|Q'")}));

    // A cleared code is stored as one blank.
    ASSERT_TRUE(type(h, 1, 1, QStringLiteral(" ")));
    // The brackets make the single blank visible, and DISTINCT giving one row shows that all three
    // copies agree.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT DISTINCT '[' || DJcode || ']' FROM tb_DJscore WHERE djID = 11")),
              QStringList{QStringLiteral("[ ]")});
}

TEST_F(GradeStandardPageTest, TheFilterSurvivesReloadingAndNamesThePrintout)
{
    auto p = page();
    EXPECT_EQ(p->printTitle(), QStringLiteral("运动员等级标准(全部)"));
    // Button 1 keeps the reference rows and hides the custom ones, so event 201 disappears
    // altogether.
    p->optDJ(1)->click();
    // Leaving the tab and coming back fills the grid again.
    p->LoadGradeStandards();
    EXPECT_EQ(visibleModes(*p), (QStringList{QStringLiteral("102电计"), QStringLiteral("102手计")}));
    EXPECT_EQ(p->filterTag(), QStringLiteral("标准"));
    p->optDJ(2)->click();
    EXPECT_EQ(visibleModes(*p), (QStringList{QStringLiteral("102自定"), QStringLiteral("201自定")}));

    TempAppFolder app;
    AppContext context = app.context();
    SettingsStore settings(app.file(QStringLiteral("settings.ini")));
    MeetDb db(context, settings, context);
    // The MeetDb lives on the stack, so the shared pointer gets a deleter that does nothing;
    // otherwise it would be destroyed twice.
    ctx.TheMeetDb = std::shared_ptr<MeetDb>(&db, [](MeetDb *) {});
    // The presenter is shared beyond this test. The call hands back the previous one, which is
    // restored right after printing.
    const PrintPreviewPresenter before = setPrintPreviewPresenter({});
    p->PrintGrades();
    setPrintPreviewPresenter(before);
    // The context belongs to the fixture and outlives db, so the pointer is cleared before db goes
    // out of scope.
    ctx.TheMeetDb.reset();
    EXPECT_EQ(printPreview().pdNameA, QStringLiteral("运动员等级标准(自定义)"));
    // The preview refers to the page's own grid model and not to a copy, so the page has to exist
    // as long as the preview uses it.
    EXPECT_EQ(printPreview().C1Flex.data(), &p->fgDJ()->model());
    EXPECT_EQ(db.C1Flex, nullptr) << "the session keeps no grid after printing";
}

} // namespace
