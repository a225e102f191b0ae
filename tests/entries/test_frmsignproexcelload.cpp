// The returned workbooks' window: the folder made when missing, the list with its counts and
// selection, the import button's boxes, and the team-entry counter stored when it closes.
#include "core/appcontext.h"
#include "entries/signbooks.h"
#include "entries/signgridsource.h"
#include "entries/signworkbook.h"
#include "entries/ui/frmsignproexcelload.h"
#include "platform/ui/gridview.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/signbookfill.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Prepares one group with two units, a single event and a relay, but leaves opening to the tests,
// since the window lists the workbooks it finds in the folder when it opens.
class FrmSignProExcelLoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        meet.addGroup(1, QStringLiteral("高一组"));
        const int m100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        const int relay = meet.addCatalogueEvent(111, QStringLiteral("男子"), QStringLiteral("4×100米"));
        // Marks the relay as an event for several persons, so that a workbook entering it yields a
        // team entry besides the athlete.
        meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID = 111")});
        meet.addGroupEvent(1, m100);
        meet.addGroupEvent(1, relay);
        meet.addTeam(1, 1, QStringLiteral("一  班"));
        meet.addTeam(1, 2, QStringLiteral("二  班"));
        ctx = app.context();
        // Team entries take negative ids counting down from here. The value is set before the
        // window opens, and being unusual it shows up clearly in the stored rows.
        ctx.NextTmpAthID = -5;
    }
    QString folder() const { return signBookFolder(app.path()); }
    // Writes a returned workbook with one athlete and a relay entry for the given unit, which need
    // not exist in the meet. A failed ASSERT leaves only this helper, not the calling test.
    void writeBook(const QString &unit, bool twins = false)
    {
        ASSERT_TRUE(QDir().mkpath(folder()));
        const auto source = readSignGridSource(meet.da(), 1);
        ASSERT_TRUE(source.has_value());
        SignBookFill fill = signBookFillOfOne(unit, QStringLiteral("男"), QStringLiteral("张三"), QStringLiteral("100米"));
        // Repeats the same athlete on the next row, which makes the workbook one that the import
        // refuses.
        if (twins)
            fill.athletes[QStringLiteral("男")].append(fill.athletes[QStringLiteral("男")].first());
        fill.teamEvents.insert(QStringLiteral("男"), {QStringLiteral("4×100米")});
        ASSERT_TRUE(writeFilledSignBook(folder() + QStringLiteral("/高一组_") + unit + QStringLiteral("_报名表.xlsx"),
                                        layoutSignBook(*source, {}), fill));
    }
    // On a second call the new window is built before the assignment destroys the old one, so both
    // exist for a moment.
    void open() { window = std::make_unique<frmSignProExcelLoad>(ctx, meet.da(), EntriesWindowContext{&ctx, nullptr, {}, nullptr}); }
    // Gives each row below the heading as file|state|选|note, with 选 present only when the row is
    // checked.
    QStringList shownRows() const
    {
        QStringList rows;
        const GridModel &g = window->vsFlx()->model();
        for (int r = 1; r < g.rows(); ++r)
            rows.append(g.text(r, frmSignProExcelLoad::ColFile) + QLatin1Char('|') + g.text(r, frmSignProExcelLoad::ColState) + QLatin1Char('|')
                        + (g.check(r, frmSignProExcelLoad::ColSelect) == GridCheck::Checked ? QStringLiteral("选") : QString())
                        + QLatin1Char('|') + g.text(r, frmSignProExcelLoad::ColNote));
        return rows;
    }

    FixtureMeet meet;
    TempAppFolder app;
    AppContext ctx;
    MsgBoxHook boxes;
    // Declared last so that it goes first, before the objects it was opened on.
    std::unique_ptr<frmSignProExcelLoad> window;
};

TEST_F(FrmSignProExcelLoadTest, OpeningMakesTheFolderAndListsTheNewWorkbooks)
{
    open();
    // Nothing has made the folder up to this point, so it comes from opening the window.
    EXPECT_TRUE(QFileInfo(folder()).isDir());
    EXPECT_EQ(window->lb(1)->text(), QDir::toNativeSeparators(folder()));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("【Excel报名表】下载、导入"));
    EXPECT_TRUE(window->optVis(SignBookFilter::NotImported)->isChecked());
    EXPECT_EQ(window->optVis(SignBookFilter::All)->text(), QStringLiteral("全部(0)"));

    writeBook(QStringLiteral("一  班"));
    // The meet has no 五  班. Its workbook is listed and counted as not imported, but comes
    // unselected with a note saying why.
    writeBook(QStringLiteral("五  班"));
    open();
    QStringList rows = shownRows(); // newest first: both are as new
    rows.sort();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("高一组_一  班_报名表.xlsx||选|新表"),
                                 QStringLiteral("高一组_五  班_报名表.xlsx|||无此单位")}));
    EXPECT_EQ(window->optVis(SignBookFilter::NotImported)->text(), QStringLiteral("未导入(2)"));
    // The window itself is never shown here, so isVisible would be false for any child. isHidden
    // tells whether the bar was hidden on its own account.
    EXPECT_TRUE(window->PB()->isHidden());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmSignProExcelLoadTest, SelectionButtonsAndEnterActOnTheShownRows)
{
    writeBook(QStringLiteral("一  班"));
    open();
    ASSERT_EQ(shownRows(), QStringList{QStringLiteral("高一组_一  班_报名表.xlsx||选|新表")});
    // In this window the button clears the selection; it does not close anything.
    window->cmdCancel()->click();
    EXPECT_EQ(shownRows(), QStringList{QStringLiteral("高一组_一  班_报名表.xlsx|||新表")});
    // Pressed with nothing selected, this button selects the row.
    window->cmdNoSelect()->click();
    EXPECT_EQ(shownRows(), QStringList{QStringLiteral("高一组_一  班_报名表.xlsx||选|新表")});
    window->vsFlx()->setFocus();
    window->vsFlx()->select(1, frmSignProExcelLoad::ColFile);
    // Return flips the selection of the current row, so the row has to be made current first.
    QTest::keyClick(window->vsFlx(), Qt::Key_Return);
    EXPECT_EQ(shownRows(), QStringList{QStringLiteral("高一组_一  班_报名表.xlsx|||新表")});
    window->cmdSelectAll()->click();
    EXPECT_EQ(shownRows(), QStringList{QStringLiteral("高一组_一  班_报名表.xlsx||选|新表")});
    // One click in the selection column, as on a check box.
    window->show();
    const QPoint box = window->vsFlx()->cellRect(1, frmSignProExcelLoad::ColSelect).center();
    // A grid receives its mouse events through the viewport, so the click is sent there, at the
    // middle of the cell.
    QTest::mouseClick(window->vsFlx()->viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(shownRows(), QStringList{QStringLiteral("高一组_一  班_报名表.xlsx|||新表")});
    QTest::mouseClick(window->vsFlx()->viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(shownRows(), QStringList{QStringLiteral("高一组_一  班_报名表.xlsx||选|新表")});
}

// When every chosen file is refused, the closing box does not speak of an import done, and
// the list says why in the file's note.
TEST_F(FrmSignProExcelLoadTest, ARunThatImportsNothingSaysSo)
{
    writeBook(QStringLiteral("一  班"), true);
    open();
    window->cmdLoad()->click();
    // The first box gives the reason for the one file, the second closes the run.
    ASSERT_EQ(boxes.shown().size(), 2);
    // The athlete stands on row 7 and the copy on row 8. The name was filled in as 张三 and is
    // reported padded to 张  三.
    EXPECT_TRUE(boxes.shown().at(0).prompt.contains(QStringLiteral("第 8 行、C 列（姓名）：与第 7 行同名（张  三）！")));
    EXPECT_EQ(boxes.shown().at(1).prompt, QStringLiteral("选择的报名表均未能导入！\r\n\r\n未能导入的原因见列表的“备注”栏（选“无效”或“全部”）。"));
    // A refused file has to be looked for under this filter, where it carries × and the reason.
    window->optVis(SignBookFilter::Invalid)->click();
    ASSERT_EQ(shownRows().size(), 1);
    EXPECT_TRUE(shownRows().first().startsWith(QStringLiteral("高一组_一  班_报名表.xlsx|×||坏表：第 8 行、C 列（姓名）：与第 7 行同名")));
    // The workbook is refused as a whole: the first of the twins is not stored either.
    EXPECT_EQ(meet.count(QStringLiteral("tb_Ath")), 0);
}

TEST_F(FrmSignProExcelLoadTest, NothingSelectedIsSaidAndTheSelectedWorkbooksAreImported)
{
    writeBook(QStringLiteral("一  班"));
    open();
    window->cmdCancel()->click();
    window->cmdLoad()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("未选择报名表！"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Ath")), 0);

    boxes.clear();
    window->cmdSelectAll()->click();
    window->cmdLoad()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("选择的报名表导入完毕！"));
    // The relay team is stored as a nameless entry under -5, the next id set in SetUp, and sorts
    // before the athlete, who gets 1000000.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, name FROM tb_Ath ORDER BY athID")),
              (QStringList{QStringLiteral("-5|"), QStringLiteral("1000000|张  三")}));
    // Imported: no longer among the rows not imported.
    EXPECT_TRUE(shownRows().isEmpty());
    EXPECT_EQ(window->optVis(SignBookFilter::Imported)->text(), QStringLiteral("已导入(1)"));
    EXPECT_TRUE(window->PB()->isHidden());
    // The window and its progress bar are back at rest once the import returns.
    EXPECT_TRUE(window->isEnabled());
    window->optVis(SignBookFilter::Imported)->click();
    EXPECT_EQ(shownRows(), QStringList{QStringLiteral("高一组_一  班_报名表.xlsx|√||")});

    // Closing stores the next team-entry id.
    window->close();
    // The one team entry used -5, so the counter stands at -6, kept in a single row.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'TMaID' AND Name = 'TMaID'")),
              QStringList{QStringLiteral("-6")});
}

} // namespace
