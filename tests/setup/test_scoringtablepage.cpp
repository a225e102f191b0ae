// The scoring-table page offscreen: the options follow the chosen event and its files, the
// standard table shows its limits in the event's mask, and the custom table is typed, pasted
// and put into use through the grid and the buttons.
#include "setup/ui/scoringtablepage.h"
#include "platform/ui/gridview.h"
#include "scoreevents.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture with a small meet of two events, a temporary folder holding one standard table file for
// each, and the page shown on top of them. A test picks an event with choose(), acts on the grid
// and the buttons, and compares what the grid shows (tableRows()) with what the database holds
// (stored()). The two can differ: pasted rows reach the grid before the database.
class ScoringTablePageTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        addScoreEvents(meet, {{102, "男子", "100米", "径赛", "##.##", 1}, {168, "男子", "标枪", "田赛", "##.##", 1, "800克"}});
        // Event 102 starts with two custom rows, so in the custom view they fill grid rows 1 and 2
        // and the add line is row 3.
        meet.exec({
            "INSERT INTO tb_comCF (evID, sCJ, lCJ, cDF) VALUES (102, '10.00', 1000, 900)",
            "INSERT INTO tb_comCF (evID, sCJ, lCJ, cDF) VALUES (102, '10.10', 1010, 890)",
        });
        QString error;
        // The file name is the event id followed by the option number, and results are whole
        // hundredths: 1055 is 10.55. Only option 0 gets a file, so the second option of event 102
        // stays disabled.
        ASSERT_TRUE(ScoringTableFile::write(app.file(QStringLiteral("DAT/1020.Dat")), {{1055, 963}, {1056, 962}}, &error));
        ASSERT_TRUE(ScoringTableFile::write(app.file(QStringLiteral("DAT/1680.Dat")), {{10006, 1356}, {9999, 1355}}, &error));
        ctx = app.context();
        page = std::make_unique<ScoringTablePage>(meet.da(), ctx);
        page->resize(900, 600);
        // A Qt child widget reports isVisible() only once its parents are shown, so the visibility
        // checks depend on this call.
        page->show();
        page->ListScoreEvents();
    }

    int listRow(int evID) { return page->fgCFe()->model().findRowByData(evID, 1); }
    // A failed assertion here leaves only choose(), not the test that called it.
    void choose(int evID) { ASSERT_TRUE(page->fgCFe()->select(listRow(evID), 2)); }
    QStringList tableRows()
    {
        // Row 0 is the header and is skipped. The custom table's blank add line comes out as "|".
        QStringList rows;
        const GridModel &m = page->fgCFt()->model();
        for (int r = 1; r < m.rows(); ++r)
            rows.append(m.text(r, 0) + QLatin1Char('|') + m.text(r, 1));
        return rows;
    }
    QStringList stored()
    {
        // Results sort as text, which matches their numeric order because they are padded to the
        // mask: "09.87" comes before "10.00". %g prints 900.0 as 900.
        return meet.rows(QStringLiteral("SELECT sCJ, printf('%g', cDF) FROM tb_comCF WHERE evID = 102 ORDER BY sCJ"));
    }

    FixtureMeet meet;
    TempAppFolder app;
    AppContext ctx;
    MsgBoxHook boxes;
    // Declared last, so it is destroyed first, while the meet, the folder and the context it was
    // built from still exist.
    std::unique_ptr<ScoringTablePage> page;
};

TEST_F(ScoringTablePageTest, OptionsAndStandardTablesFollowTheChosenEvent)
{
    const GridModel &list = page->fgCFe()->model();
    ASSERT_EQ(list.rows(), 3);
    EXPECT_EQ(list.text(2, 2), QStringLiteral("标枪(800克)"));

    choose(102);
    EXPECT_EQ(page->lbCS()->text(), QStringLiteral("男子  100米"));
    EXPECT_EQ(page->optMd(0)->text(), QStringLiteral("电计时(标准)"));
    EXPECT_TRUE(page->optMd(0)->isEnabled());
    EXPECT_TRUE(page->optMd(1)->isVisible());
    EXPECT_FALSE(page->optMd(1)->isEnabled()); // no hand-timing file
    EXPECT_EQ(tableRows(), (QStringList{"10.55|963", "10.56|962"}));
    EXPECT_FALSE(page->fgCFt()->editable());
    EXPECT_FALSE(page->cmdUseCS()->isVisible());

    // A javelin limit past the mask keeps its leading digit.
    choose(168);
    EXPECT_EQ(page->optMd(0)->text(), QStringLiteral("标准"));
    EXPECT_FALSE(page->optMd(1)->isVisible());
    EXPECT_EQ(tableRows(), (QStringList{"100.06|1356", "99.99|1355"}));
}

TEST_F(ScoringTablePageTest, CustomRowsAreTypedPastedAndPutIntoUse)
{
    choose(102);
    page->optMd(2)->setChecked(true);
    EXPECT_TRUE(page->fgCFt()->editable());
    EXPECT_TRUE(page->cmdUseCS()->isVisible());
    EXPECT_EQ(tableRows(), (QStringList{"10.00|900", "10.10|890", "|"}));
    EXPECT_FALSE(page->cmdStopCS()->isEnabled());

    // Typed on the add line: stored at once, 889 points, the cursor on the new add line.
    GridView *grid = page->fgCFt();
    ASSERT_TRUE(grid->startEdit(3, 0));
    grid->setEditText(QStringLiteral("10.20"));
    ASSERT_TRUE(grid->finishEdit(true));
    EXPECT_EQ(tableRows(), (QStringList{"10.00|900", "10.10|890", "10.20|889", "|"}));
    EXPECT_EQ(grid->row(), 4);
    EXPECT_EQ(stored().size(), 3);

    // Ctrl+V in the result column adds the lines with their points; 启用 stores them.
    QGuiApplication::clipboard()->setText(QStringLiteral("9.87\t950\nabc 5"));
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    // Three stored rows and one pasted row make four: "abc 5" has no readable result and is
    // dropped, and the add line is not counted.
    EXPECT_EQ(page->customTable()->count(), 4);
    EXPECT_EQ(stored().size(), 3);
    QTest::mouseClick(page->cmdUseCS(), Qt::LeftButton);
    EXPECT_EQ(stored(), (QStringList{"09.87|950", "10.00|900", "10.10|890", "10.20|889"}));
    EXPECT_EQ(tableRows(), (QStringList{"09.87|950", "10.00|900", "10.10|890", "10.20|889", "|"}));
    EXPECT_EQ(page->fgCFe()->model().text(listRow(102), 3), QStringLiteral("1"));
    EXPECT_TRUE(page->cmdStopCS()->isEnabled());
    EXPECT_TRUE(boxes.shown().isEmpty());

    QTest::mouseClick(page->cmdStopCS(), Qt::LeftButton);
    EXPECT_EQ(page->fgCFe()->model().text(listRow(102), 3), QStringLiteral("0"));
    EXPECT_FALSE(page->cmdStopCS()->isEnabled());
    EXPECT_EQ(meet.value("SELECT zdCS FROM tb_evID WHERE evID = 102").toInt(), 0);
}

TEST_F(ScoringTablePageTest, ARepeatedPastedResultIsRefusedAtUseAndTheStoredTableStays)
{
    choose(102);
    page->optMd(2)->setChecked(true);
    const QStringList before = stored();
    // The points 800, 790 and 780 differ and fall, so the repeated 11.00 is the one thing wrong
    // with this paste.
    QGuiApplication::clipboard()->setText(QStringLiteral("11.00 800\n11.10 790\n11.00 780"));
    page->fgCFt()->select(1, 0);
    QTest::keyClick(page->fgCFt(), Qt::Key_V, Qt::ControlModifier);
    QTest::mouseClick(page->cmdUseCS(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("成绩查分表中，成绩：11.00 多次出现！"));
    EXPECT_EQ(stored(), before);
    // The grid shows the rows sorted by points, the cursor on the repeat.
    EXPECT_EQ(page->fgCFt()->row(), 5);
    EXPECT_EQ(page->fgCFt()->model().text(5, 0), QStringLiteral("11.00"));
}

} // namespace
