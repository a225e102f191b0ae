#include "core/codepage.h"
#include "documents/markuproutines.h"
#include "platform/gridmodel.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(MarkupRoutines, PaperAttributes)
{
    struct Case {
        QString code, attrs;
    } cases[] = {
        {QStringLiteral("A4"), QStringLiteral(" pT='A4' pM='2,2,2.5,2,1.2,1.2' pH='市运会'")},
        {QStringLiteral("B5"), QStringLiteral(" pT='B5' pM='2,2,1.9,1.4,1.2,1.2' pH='市运会'")},
        {QStringLiteral("16K"), QStringLiteral(" pT='16K' pM='2,2,2,1.5,1.2,1.2' pH='市运会'")},
        {QStringLiteral("K6"), QStringLiteral(" pH='市运会'")},
        {QString(), QStringLiteral(" pH='市运会'")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PaperAttr(c.code, QStringLiteral("市运会")).markup(), c.attrs) << c.code.toStdString();
    // A meet name with an apostrophe stays inside its attribute.
    EXPECT_EQ(PaperAttr(QStringLiteral("K6"), QStringLiteral("O'Brien杯")).markup(), QStringLiteral(" pH='O&apos;Brien杯'"));
}

TEST(MarkupRoutines, FitTextWidth)
{
    struct Case {
        QString text;
        int width, extra;
        double display;
        QString marked;
    } cases[] = {
        // Ten Chinese characters in 16 units: 80 %.
        {QStringLiteral("一二三四五六七八九十"), 16, 0, 20, QStringLiteral("/@80一二三四五六七八九十")},
        // Exactly the width stays unmarked.
        {QStringLiteral("一二三四五六七八"), 16, 0, 16, QStringLiteral("一二三四五六七八")},
        // Digits and Chinese: half a unit at each change of kind.
        {QStringLiteral("100米"), 5, 0, 5.5, QStringLiteral("/@90100米")},
        {QStringLiteral("4×100米"), 20, 0, 9.5, QStringLiteral("4×100米")},
        // A character beyond the basic plane (two UTF-16 units) is one wide character.
        {QStringLiteral("𠮷a"), 10, 0, 3.5, QStringLiteral("𠮷a")},
        // Extra units count as part of the text.
        {QStringLiteral("张三"), 5, 2, 6, QStringLiteral("/@83张三")},
        // A very long text gets a two-digit mark.
        {QString(30, QChar(0x4E00)), 5, 0, 60, QStringLiteral("/@08") + QString(30, QChar(0x4E00))},
        {QString(), 0, 0, 0, QString()},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(markupTextWidth(c.text) + c.extra, c.display) << c.text.toStdString();
        EXPECT_EQ(FitTextWidth(c.text, c.width, c.extra).marked(), c.marked) << c.text.toStdString();
    }
}

// A column too narrow for its texts takes what the others have beyond their own needs, the
// roomiest first, and the line keeps its width; what nobody can spare stays short.
TEST(MarkupRoutines, FitWidthsToNeeds)
{
    struct Case {
        const char *label;
        QList<double> widths, needs, fitted;
    } cases[] = {
        {"a date's column from the place's room", {3.8, 2.1, 1.8, 3.2, 2, 3.7}, {3.15, 1.75, 1.75, 2.8, 2.3, 2.4},
         {3.8, 2.1, 1.8, 3.2, 2.3, 3.4}},
        {"two donors, the roomier first", {1, 1, 1}, {1.5, 0.8, 0.7}, {1.5, 0.8, 0.7}},
        {"only what can be spared", {1, 1}, {1.5, 0.8}, {1.2, 0.8}},
        {"nobody has room", {1, 1}, {1.5, 1.2}, {1, 1}},
        {"every column fits already", {2, 3}, {1, 1}, {2, 3}},
    };
    for (Case &c : cases) {
        fitWidthsToNeeds(c.widths, c.needs);
        EXPECT_EQ(c.widths, c.fitted) << c.label;
    }
}

namespace {

// A grid of 1 fixed row and 1 fixed column: group, name, team, a hidden and a narrow column,
// and an empty column.
class GridToTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        grid.setCols(6);
        grid.setRows(5);
        grid.setFixedRows(1);
        grid.setFixedCols(1);
        const QStringList head = {QStringLiteral("组别"), QStringLiteral("姓名\r\n(全名)"), QStringLiteral("单位"),
                                  QStringLiteral("隐藏"), QStringLiteral("窄"), QStringLiteral("空列")};
        for (int c = 0; c < 6; ++c) {
            grid.setText(0, c, head[c]);
            grid.setColWidth(c, 1000);
        }
        grid.setColHidden(3, true);
        grid.setColWidth(4, 99);
        grid.setColAlignment(1, GridAlign::LeftCenter);
        grid.setColAlignment(2, GridAlign::RightBottom);
        grid.setColAlignment(5, GridAlign::General);
        const QStringList rows[] = {{QStringLiteral("男子甲组"), QStringLiteral("张三"), QStringLiteral("一中")},
                                    {QStringLiteral("男子甲组"), QStringLiteral("李四"), QStringLiteral("二中")},
                                    {QStringLiteral("男子甲组"), QStringLiteral("@王五|"), QStringLiteral("三中")},
                                    {QStringLiteral("女子组"), QStringLiteral("赵六"), QStringLiteral("四中")}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                grid.setText(r + 1, c, rows[r][c]);
        for (int r = 1; r < 5; ++r) {
            grid.setText(r, 3, QStringLiteral("h"));
            grid.setText(r, 4, QStringLiteral("n"));
            grid.setRowHeight(r, 300);
        }
    }

    QString chapter(bool skipEmpty)
    {
        QFile file(dir.filePath(QStringLiteral("g.xml")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        MarkupWriter w(file);
        w.beginDocument({{QStringLiteral("v"), QStringLiteral("成绩册")}});
        GridToTable(QStringLiteral("兼项统计表"), grid, w, 0, skipEmpty);
        QString text = w.text();
        text.remove(0, text.indexOf(QStringLiteral("\r\n")) + 2);
        return text;
    }

    QTemporaryDir dir;
    GridModel grid;
};

} // namespace

TEST_F(GridToTableTest, VisibleColumnsAndRepeatedGroupsBecomeMergedCells)
{
    EXPECT_EQ(chapter(false), QStringLiteral("<t v='兼项统计表'>\r\n"
                                             "<L Head='y' Hmerge='y' LH='.8'>组别|姓名$(全名)|单位|空列</L>\r\n"
                                             "<cw>1.6|1.6|1.6|1.6</cw>\r\n"
                                             "<ca>^|-|+|^</ca>\r\n"
                                             "<L LH='.7'>@/$男子甲组$/|张三|一中|</L>\r\n"
                                             "<L LH='.7'>@|李四|二中|</L>\r\n"
                                             "<L LH='.7'>@|＠王五｜|三中|</L>\r\n"
                                             "<L LH='.7'>@/$女子组$/|赵六|四中|</L>\r\n"
                                             "</t>\r\n"));
}

TEST_F(GridToTableTest, SkipEmptyLeavesOutColumnsWithoutDataAndHiddenRows)
{
    grid.setRowHidden(2, true);
    grid.setRowHeight(4, 100);
    const QString text = chapter(true);
    EXPECT_FALSE(text.contains(QStringLiteral("空列")));
    EXPECT_TRUE(text.contains(QStringLiteral("<cw>1.6|1.6|1.6</cw>")));
    EXPECT_FALSE(text.contains(QStringLiteral("李四")));
    EXPECT_FALSE(text.contains(QStringLiteral("女子组")));
    // The group after a hidden row still joins the one written before it.
    EXPECT_TRUE(text.contains(QStringLiteral("<L LH='.7'>@|＠王五｜|三中</L>")));
}
