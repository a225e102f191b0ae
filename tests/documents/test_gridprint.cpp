/*
 * Lays grids and start lists out into a VsPrint and reads the result from the operations recorded
 * on each page of its PrintDoc, so no painter or printer is involved. A layout test fills a
 * GridModel or a list of entries, calls the layout function, looks operations up by their exact
 * text and compares rectangles, alignment and page settings, with lengths in twips. The two span
 * functions are tried on plain string rows, apart from any layout. Where a test lays out twice
 * into one VsPrint, the second document replaces the first.
 */
#include "documents/gridprint.h"
#include "documents/vsprint.h"
#include "platform/gridmodel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The whole text must match, so a search for 运动员1 does not find 运动员10. The pointers lead into the
// document's own lists and hold only until it is laid out again.
QList<const PrintOp *> textOps(const PrintDoc &doc, int page, const QString &text)
{
    QList<const PrintOp *> out;
    for (const PrintOp &op : doc.pages().at(page).ops)
        if (op.kind == PrintOp::Text && op.text == text)
            out.append(&op);
    return out;
}

// Takes the first match in recorded order and gives null when the page lacks the text, so a caller
// that dereferences the result at once relies on the text being there.
const PrintOp *textOp(const PrintDoc &doc, int page, const QString &text)
{
    const auto ops = textOps(doc, page, text);
    return ops.isEmpty() ? nullptr : ops.first();
}

// A merged cell records its text once, however many grid cells it covers, which is how the tests
// below tell merged cells from separate ones.
int countText(const PrintDoc &doc, const QString &text)
{
    int n = 0;
    for (int p = 0; p < doc.pages().size(); ++p)
        n += int(textOps(doc, p, text).size());
    return n;
}

const PrintHeading kHeading{QStringLiteral("第八届中学生田径运动会"), QStringLiteral("田径运动会管理系统")};

// A results grid: two fixed rows ("成绩" over three columns; "姓名" and "备注" in both rows),
// body rows with a team column that repeats.
void fillResultsGrid(GridModel &g, int bodyRows)
{
    g.setCols(5);
    g.setFixedRows(2);
    g.setFixedCols(0);
    // The row count includes the fixed rows: 100 athletes make a grid of 102 rows, and body row r
    // sits at grid row 2 + r.
    g.setRows(2 + bodyRows);
    const QStringList top = {QStringLiteral("姓名"), QStringLiteral("成绩"), QStringLiteral("成绩"), QStringLiteral("成绩"),
                             QStringLiteral("备注")};
    const QStringList second = {QStringLiteral("姓名"), QStringLiteral("预赛"), QStringLiteral("复赛"), QStringLiteral("决赛"),
                                QStringLiteral("备注")};
    for (int c = 0; c < 5; ++c) {
        g.setText(0, c, top.at(c));
        g.setText(1, c, second.at(c));
        // Five columns of 1600 make a table 8000 twips wide, the figure behind the side margin
        // expected in the three-page test.
        g.setColWidth(c, 1600);
    }
    for (int r = 0; r < bodyRows; ++r) {
        g.setText(2 + r, 0, QStringLiteral("运动员%1").arg(r + 1));
        // Pads to two digits: r = 7 gives 12.07 and r = 42 gives 12.42.
        g.setText(2 + r, 1, QStringLiteral("12.%1").arg(r % 100, 2, 10, QLatin1Char('0')));
    }
}

} // namespace

TEST(GridPrint, HeaderSpansMergeDownColumnsThenAlongRows)
{
    // A span reads row, column, row count, column count, so {0, 1, 1, 3} starts at row 0, column 1
    // and covers one row by three columns. A cell that merges with nothing gets no span, which is
    // why 预赛 does not appear in the first list.
    struct Case {
        QList<QStringList> rows;
        QList<PrintCellSpan> spans;
    } cases[] = {
        // "成绩" over three columns; "姓名" and "备注" over both rows.
        {{{"姓名", "成绩", "成绩", "成绩", "备注"}, {"姓名", "预赛", "复赛", "决赛", "备注"}},
         {{0, 0, 2, 1}, {0, 1, 1, 3}, {0, 4, 2, 1}}},
        // Two neighbours of different heights stay apart: "A" over two rows beside a single "A".
        {{{"A", "A"}, {"A", "B"}}, {{0, 0, 2, 1}}},
        // Both rows equal over two columns: one block of 2 × 2.
        {{{"X", "X"}, {"X", "X"}}, {{0, 0, 2, 2}}},
        // One header row merges along the row only.
        {{{"单位", "单位", "总分"}}, {{0, 0, 1, 2}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(headerCellSpans(c.rows), c.spans) << qPrintable(c.rows.first().join(","));
}

TEST(GridPrint, BodySpansMergeOnlyUnderEqualLeftColumns)
{
    // Rows count from 0 at the first row passed in. In the last case 男 stands in all three rows,
    // yet its span is {0, 1, 2, 1}: two rows, because 一中 gives way to 二中 at row 2.
    struct Case {
        QList<QStringList> rows;
        QList<PrintCellSpan> spans;
    } cases[] = {
        // The same team with different names: column 1 merges, column 2 does not.
        {{{"一中", "张三"}, {"一中", "李四"}}, {{0, 0, 2, 1}}},
        // The same name under different teams does not merge.
        {{{"一中", "张三"}, {"二中", "张三"}}, {}},
        // Equal over both columns: both merge; the run ends where the left column changes.
        {{{"一中", "男"}, {"一中", "男"}, {"二中", "男"}}, {{0, 0, 2, 1}, {0, 1, 2, 1}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(restrictedCellSpans(c.rows), c.spans) << qPrintable(c.rows.first().join(","));
}

TEST(GridPrint, ThreePageGridRepeatsItsMergedHeaderAndPrintsTheTitleOnce)
{
    GridModel grid;
    fillResultsGrid(grid, 100);
    VsPrint preview;
    layoutC1FlexGrid(preview, grid, kHeading, QStringLiteral("PrintResultTable"), QStringLiteral("总分统计表"),
                     QStringLiteral("初中男子组总分统计表"), QStringLiteral("A4"), 15, QStringLiteral("注：按总分排序"));
    const PrintDoc &vp = preview.vp;
    ASSERT_EQ(vp.pages().size(), 3);
    EXPECT_EQ(vp.PaperSize(), PaperA4);
    EXPECT_EQ(vp.Orientation(), OrientPortrait);
    // The margin argument 15 is turned into twips by the factor 66.7, which makes 1000.5.
    EXPECT_NEAR(vp.MarginTop, 15 * 66.7, 0.01);
    // The side margin centres the table: A4 upright is about 11906 twips wide, so 8000 of table
    // leaves about 1953 on each side.
    EXPECT_NEAR(vp.MarginLeft, (vp.PageWidth() - 8000) / 2, 0.01);
    EXPECT_EQ(preview.sColsWidth, QStringLiteral("1600|1600|1600|1600|1600"));
    EXPECT_EQ(vp.Tag, QStringLiteral("PrintResultTable")); // MeetDb.Tag, copied after the body
    EXPECT_EQ(vp.Zoom, 100);

    EXPECT_EQ(countText(vp, QStringLiteral("初中男子组总分统计表")), 1);
    EXPECT_TRUE(textOp(vp, 0, QStringLiteral("初中男子组总分统计表")));
    EXPECT_TRUE(textOp(vp, 0, QStringLiteral("注：按总分排序")));
    EXPECT_EQ(countText(vp, QStringLiteral("注：按总分排序")), 1);
    for (int p = 0; p < 3; ++p) {
        // One merged cell per page for each repeated header text.
        for (const QString text : {QStringLiteral("成绩"), QStringLiteral("姓名"), QStringLiteral("预赛"), QStringLiteral("备注")})
            EXPECT_EQ(textOps(vp, p, text).size(), 1) << p << qPrintable(text);
        const PrintOp *score = textOp(vp, p, QStringLiteral("成绩"));
        // A text rectangle is 60 twips narrower than its cell, so 4800 leaves 4740.
        EXPECT_NEAR(score->rect.width(), 3 * 1600 - 60, 0.01); // spans three columns
        const PrintOp *name = textOp(vp, p, QStringLiteral("姓名"));
        const PrintOp *heat = textOp(vp, p, QStringLiteral("预赛"));
        // Centred over two header rows, 姓名 must fall between the text of the first row and that of
        // the second.
        EXPECT_GT(name->rect.top(), score->rect.top());  // centred over both rows
        EXPECT_LT(name->rect.top(), heat->rect.top());
        // The header stands above the body rows of its page.
        for (const PrintOp &op : vp.pages().at(p).ops)
            if (op.kind == PrintOp::Text && op.text.startsWith(QStringLiteral("运动员")))
                EXPECT_GT(op.rect.top(), heat->rect.bottom());
        EXPECT_TRUE(textOp(vp, p, QStringLiteral("— %1 —").arg(p + 1)));
        EXPECT_TRUE(textOp(vp, p, kHeading.meetName));
    }
    // Exactly one copy of each athlete across the three pages means that no row is lost or
    // repeated at a page break.
    for (int r = 1; r <= 100; ++r)
        EXPECT_EQ(countText(vp, QStringLiteral("运动员%1").arg(r)), 1);
}

TEST(GridPrint, WideGridTurnsToLandscapeAndNarrowColumnsPrintZeroWide)
{
    GridModel grid;
    grid.setCols(8);
    grid.setFixedRows(1);
    grid.setRows(4);
    for (int c = 0; c < 8; ++c) {
        grid.setColWidth(c, 1800);
        grid.setText(0, c, QStringLiteral("列%1").arg(c));
        for (int r = 1; r < 4; ++r)
            grid.setText(r, c, QStringLiteral("格%1%2").arg(r).arg(c));
    }
    // A column drops out in two ways here: column 2 is hidden and column 5 is only 40 twips wide.
    // Both keep their place in sColsWidth as 0, so the columns after them keep their index.
    grid.setColHidden(2, true);
    grid.setColWidth(5, 40);
    grid.setRowHidden(2, true);

    VsPrint preview;
    // 6 × 1800 = 10800: 553 twips on each side in portrait, which is enough.
    layoutC1FlexGrid(preview, grid, kHeading, {}, QStringLiteral("项目"), {}, QStringLiteral("A4"), 15, {});
    EXPECT_EQ(preview.sColsWidth, QStringLiteral("1800|1800|0|1800|1800|0|1800|1800"));
    EXPECT_EQ(preview.vp.Orientation(), OrientPortrait);
    EXPECT_EQ(countText(preview.vp, QStringLiteral("列2")), 0);
    EXPECT_EQ(countText(preview.vp, QStringLiteral("格15")), 0);
    EXPECT_EQ(countText(preview.vp, QStringLiteral("格20")), 0); // the hidden row is a 3-twip line
    // Rows 1 and 3 lie one full row of 360 plus the 3-twip line of hidden row 2 apart, 363 in all.
    const double row1 = textOp(preview.vp, 0, QStringLiteral("格10"))->rect.top();
    const double row3 = textOp(preview.vp, 0, QStringLiteral("格30"))->rect.top();
    EXPECT_NEAR(row3 - row1, 360 + 3, 0.01);

    grid.setColWidth(0, 2000); // 11000: 453 twips a side in portrait
    // Uses the same preview again, so paper, orientation and margins must all be set afresh and
    // not carried over from the upright A4 layout.
    layoutC1FlexGrid(preview, grid, kHeading, {}, QStringLiteral("项目"), {}, QStringLiteral("B5"), 15, {});
    EXPECT_EQ(preview.vp.PaperSize(), PaperB5);
    EXPECT_EQ(preview.vp.Orientation(), OrientLandscape);
    EXPECT_NEAR(preview.vp.MarginLeft, (preview.vp.PageWidth() - 11000) / 2, 0.01);
    EXPECT_DOUBLE_EQ(preview.vp.MarginRight, preview.vp.MarginLeft);
}

TEST(GridPrint, BodyMergesAndAlignmentsFollowTheGrid)
{
    GridModel grid;
    grid.setCols(4);
    grid.setFixedRows(1);
    grid.setRows(4);
    const QStringList rows[] = {{"一中", "张三", "12.1", "甲"}, {"一中", "李四", "12.2", "乙"}, {"二中", "张三", "12.3", "丙"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            grid.setText(r + 1, c, rows[r].at(c));
    // One alignment per column, each differing in the horizontal or vertical part, so that every
    // result below can be traced to its own column.
    grid.setColAlignment(0, GridAlign::LeftTop);
    grid.setColAlignment(1, GridAlign::LeftCenter);
    grid.setColAlignment(2, GridAlign::RightCenter);
    grid.setColAlignment(3, GridAlign::General);
    VsPrint preview;
    layoutC1FlexGrid(preview, grid, kHeading, {}, QStringLiteral("名单"), {}, QStringLiteral("A4 纸"), 10, {});
    const PrintDoc &vp = preview.vp;
    EXPECT_EQ(countText(vp, QStringLiteral("一中")), 1);
    // 张三 stands in the first and third body rows with 李四 between them, under different teams, so
    // both copies are printed.
    EXPECT_EQ(countText(vp, QStringLiteral("张三")), 2);
    const PrintOp *team = textOp(vp, 0, QStringLiteral("一中"));
    const PrintOp *name = textOp(vp, 0, QStringLiteral("张三"));
    const PrintOp *result = textOp(vp, 0, QStringLiteral("12.1"));
    const PrintOp *mark = textOp(vp, 0, QStringLiteral("甲"));
    // Vertical centring shows in the rectangle and not in align: the LeftTop and LeftCenter
    // columns both record AlignLeftTop, and the centred text is moved down instead.
    EXPECT_EQ(team->align, AlignLeftTop);
    EXPECT_LT(team->rect.top(), name->rect.top()); // left-top stays at the top of its two rows
    EXPECT_EQ(name->align, AlignLeftTop);          // left, centred in the row
    EXPECT_EQ(result->align, AlignRightTop);
    // A General column prints its body text centred across the cell.
    EXPECT_EQ(mark->align, AlignCenterTop);
    EXPECT_DOUBLE_EQ(name->rect.top(), mark->rect.top());
}

// Check boxes print as the grid shows them: a tick where set, nothing where clear, each in its
// own column and row.
TEST(GridPrint, CheckedBoxesPrintATickInTheirCell)
{
    GridModel grid;
    grid.setCols(3);
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    grid.setRows(4);
    for (int c = 0; c < 3; ++c)
        grid.setColWidth(c, 1500);
    grid.setText(0, 0, QStringLiteral("项目"));
    grid.setText(0, 1, QStringLiteral("男"));
    grid.setText(0, 2, QStringLiteral("团体"));
    const QStringList names = {QStringLiteral("100米"), QStringLiteral("跳远"), QStringLiteral("4×100米")};
    for (int r = 1; r <= 3; ++r)
        grid.setText(r, 0, names.at(r - 1));
    grid.setCheck(1, 1, GridCheck::Checked);
    grid.setCheck(2, 1, GridCheck::Unchecked);
    grid.setCheck(3, 1, GridCheck::Checked);
    grid.setCheck(3, 2, GridCheck::Checked);
    // Text and tick share this cell. It is recorded as "√ 4", so the exact search for "√" below
    // finds three ticks although four boxes are set.
    grid.setText(2, 2, QStringLiteral("4"));
    grid.setCheck(2, 2, GridCheck::Checked);
    VsPrint preview;
    layoutC1FlexGrid(preview, grid, kHeading, {}, QStringLiteral("项目"), {}, QStringLiteral("A4"), 15, {});
    const PrintDoc &vp = preview.vp;
    const double left = vp.MarginLeft;
    // Divides the distance of the text's centre from the table's left edge by the column width: a
    // centre 2250 twips in gives 1.5, cut to column 1. The centre is used because it lies well
    // inside the cell.
    auto columnOf = [left](const PrintOp *op) { return int((op->rect.center().x() - left) / 1500); };
    auto rowTop = [&vp](const QString &name) { return textOp(vp, 0, name)->rect.top(); };
    const QList<const PrintOp *> ticks = textOps(vp, 0, QStringLiteral("√"));
    ASSERT_EQ(ticks.size(), 3);
    EXPECT_EQ(columnOf(ticks[0]), 1);
    EXPECT_DOUBLE_EQ(ticks[0]->rect.top(), rowTop(QStringLiteral("100米")));
    QList<int> columnsOfRelay;
    // Tops can be compared exactly because texts in the same row, placed the same way, get the
    // same top.
    for (const PrintOp *tick : ticks)
        if (tick->rect.top() == rowTop(QStringLiteral("4×100米")))
            columnsOfRelay.append(columnOf(tick));
    EXPECT_EQ(columnsOfRelay, (QList<int>{1, 2}));
    // A ticked cell with a text keeps it after the tick.
    ASSERT_TRUE(textOp(vp, 0, QStringLiteral("√ 4")));
    EXPECT_EQ(columnOf(textOp(vp, 0, QStringLiteral("√ 4"))), 2);
}

TEST(GridPrint, GridWithoutFixedRowsOrBodyRows)
{
    GridModel grid;
    grid.setCols(2);
    grid.setFixedRows(0);
    grid.setRows(2);
    grid.setText(0, 0, QStringLiteral("甲"));
    grid.setText(1, 0, QStringLiteral("乙"));
    VsPrint preview;
    layoutC1FlexGrid(preview, grid, kHeading, {}, QStringLiteral("无表头"), {}, QStringLiteral("A4"), 15, {});
    ASSERT_EQ(preview.vp.pages().size(), 1);
    const PrintOp *title = textOp(preview.vp, 0, QStringLiteral("无表头"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->align, AlignCenterTop);
    // No header table: the first body row follows the title directly.
    const double first = textOp(preview.vp, 0, QStringLiteral("甲"))->rect.top();
    EXPECT_GT(first, title->rect.bottom());
    // Less than one row of 360 twips below the title leaves no room for an empty header row in
    // between.
    EXPECT_LT(first, title->rect.bottom() + 360);

    grid.setFixedRows(2); // every row fixed: the header and an empty body
    layoutC1FlexGrid(preview, grid, kHeading, {}, QStringLiteral("无表身"), {}, QStringLiteral("A4"), 15, {});
    ASSERT_EQ(preview.vp.pages().size(), 1);
    EXPECT_TRUE(textOp(preview.vp, 0, QStringLiteral("甲")));
    EXPECT_TRUE(textOp(preview.vp, 0, QStringLiteral("乙")));
}

TEST(GridPrint, StartListOfThreeHeats)
{
    QList<NextRoundEntry> entries;
    // Heats 1 to 3 with lanes 3 to 5 make nine entries. Heat 1, lane 3 becomes number 103 and
    // 选手13, so a name alone tells heat and lane.
    for (int heat = 1; heat <= 3; ++heat)
        for (int lane = 3; lane <= 5; ++lane)
            entries.append({heat, QString::number(lane), QStringLiteral("%1%2").arg(heat).arg(lane, 2, 10, QLatin1Char('0')),
                            QStringLiteral("选手%1%2").arg(heat).arg(lane), QStringLiteral("一|中"), QStringLiteral("12.34")});
    VsPrint preview;
    layoutNextRoundList(preview, kHeading, QStringLiteral("初中组 男 100米 决赛"), entries,
                        nextRoundTimeText({}, {}), QStringLiteral("B5"), 800.6);
    const PrintDoc &vp = preview.vp;
    ASSERT_EQ(vp.pages().size(), 1);
    EXPECT_EQ(vp.PaperSize(), PaperB5);
    // The fraction of the margin is cut off: 800.6 becomes 800, where rounding would give 801.
    EXPECT_DOUBLE_EQ(vp.MarginTop, 800);
    // The columns of the start list add up to 8900 twips, centred on the page like a grid.
    EXPECT_NEAR(vp.MarginLeft, (vp.PageWidth() - 8900) / 2, 0.01);
    EXPECT_EQ(vp.DocName, QStringLiteral("参赛名单"));
    EXPECT_TRUE(textOp(vp, 0, QStringLiteral("比赛时间：未安排")));
    EXPECT_TRUE(textOp(vp, 0, QStringLiteral("后继赛次参赛名单")));
    EXPECT_TRUE(textOp(vp, 0, QStringLiteral("Page 1")));
    EXPECT_EQ(countText(vp, QStringLiteral("一|中")), 9); // a "|" in a team stays in its cell

    // Row tops: header row ends where heat 1 starts; 200 twips between heats.
    const double headerBottom = vp.MarginTop + 450 + 400;
    // ASSERT_TRUE cannot stand in a lambda that returns a value, so a missing text is reported by
    // EXPECT_TRUE and 0.0 stands in for its top.
    auto rowTop = [&](const QString &text) {
        const PrintOp *op = textOp(vp, 0, text);
        EXPECT_TRUE(op) << qPrintable(text);
        return op ? op->rect.top() : 0.0;
    };
    const double lane3 = rowTop(QStringLiteral("选手13"));
    // The heat's label shares the row of its first lane and is not repeated for the others.
    EXPECT_NEAR(rowTop(QStringLiteral("1组")), lane3, 0.01);
    EXPECT_GT(lane3, headerBottom);
    EXPECT_LT(lane3, headerBottom + 350);
    EXPECT_NEAR(rowTop(QStringLiteral("选手14")) - lane3, 350, 0.01);
    // From the last lane of one heat to the first of the next is one row of 350 plus the gap of
    // 200, so 550 twips.
    EXPECT_NEAR(rowTop(QStringLiteral("2组")) - rowTop(QStringLiteral("选手15")), 350 + 200, 0.01);
    EXPECT_NEAR(rowTop(QStringLiteral("3组")) - rowTop(QStringLiteral("选手25")), 350 + 200, 0.01);
    EXPECT_EQ(countText(vp, QStringLiteral("2组")), 1);

    // Rules: three over each of the six header cells, one over the time row; two page rules.
    int rules = 0, pageRules = 0;
    // The pen width separates the two kinds: 30 is a rule of the table, other widths belong to the
    // page. The table's total is 3 × 6 + 1 = 19.
    for (const PrintOp &op : vp.pages().at(0).ops)
        if (op.kind == PrintOp::Line)
            (op.penWidth == 30 ? rules : pageRules) += 1;
    EXPECT_EQ(rules, 19);
    EXPECT_EQ(pageRules, 2);
}

TEST(GridPrint, EmptyStartListAndItsTexts)
{
    VsPrint preview;
    // Without entries the time line and the column headings are still printed.
    layoutNextRoundList(preview, kHeading, QStringLiteral("初中组 女 跳远 决赛"), {},
                        nextRoundTimeText(QStringLiteral("第1单元 上午"), QStringLiteral("09:30")), QStringLiteral("A4"), 1000);
    EXPECT_EQ(preview.vp.PaperSize(), PaperA4);
    EXPECT_TRUE(textOp(preview.vp, 0, QStringLiteral("比赛时间：第1单元 上午  09:30")));
    EXPECT_TRUE(textOp(preview.vp, 0, QStringLiteral("录取成绩")));

    // ↑ separates the entries and | the fields, in the order heat, lane, number, name, team,
    // result. The second entry ends in |, so its result is present but empty, and the two spaces
    // inside 张  三 are kept.
    const QList<NextRoundEntry> parsed = parseNextRoundList(QStringLiteral("1|3|0103|张  三|一中|12.30↑2|4|0204|李四|二中|"));
    ASSERT_EQ(parsed.size(), 2);
    EXPECT_EQ(parsed.at(0).heat, 1);
    EXPECT_EQ(parsed.at(0).name, QStringLiteral("张  三"));
    EXPECT_EQ(parsed.at(1).team, QStringLiteral("二中"));
    EXPECT_EQ(parsed.at(1).result, QString());
    EXPECT_TRUE(parseNextRoundList({}).isEmpty());
}
