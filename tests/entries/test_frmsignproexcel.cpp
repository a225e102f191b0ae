// The blank workbooks' window: its list of units, and the button that asks for the notice and
// writes the workbooks, with the boxes it shows on the way.
#include "core/appcontext.h"
#include "entries/ui/frmsignproexcel.h"
#include "entries/ui/frmsignproinfo.h"
#include "platform/ui/gridview.h"
#include "support/fixturemeet.h"
#include "support/modalpoll.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Sets up two main groups with three units in all and opens the window on them. Nothing is written
// to the folder beforehand, so a test can tell whether the button made it.
class FrmSignProExcelTest : public testing::Test {
protected:
    void SetUp() override
    {
        meet.addGroup(1, QStringLiteral("高一组"));
        meet.addGroup(2, QStringLiteral("高二组"));
        const int e = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addGroupEvent(1, e);
        meet.addGroupEvent(2, e);
        meet.addTeam(1, 1, QStringLiteral("一  班"));
        meet.addTeam(1, 2, QStringLiteral("二  班"));
        meet.addTeam(2, 1, QStringLiteral("三  班"));
        // This assignment replaces the whole context, so the meet's name is set after it, and the
        // window is built last, when both the data and the context are complete.
        ctx = app.context();
        ctx.CurGameName = QStringLiteral("运动会");
        window = std::make_unique<frmSignProExcel>(ctx, meet.da(), EntriesWindowContext{&ctx, nullptr, {}, nullptr});
    }
    QString folder() const { return app.file(QStringLiteral("Excel空白报名表")); }
    QStringList titles() const
    {
        QStringList out;
        for (const ShownBox &b : boxes.shown())
            out.append(b.title);
        return out;
    }

    FixtureMeet meet;
    TempAppFolder app;
    AppContext ctx;
    MsgBoxHook boxes;
    // Declared last and so destroyed first, while the meet, the context and the box hook it works
    // with still exist.
    std::unique_ptr<frmSignProExcel> window;
};

TEST_F(FrmSignProExcelTest, ListsTheUnitsOfEachMainGroup)
{
    const GridModel &g = window->fgU()->model();
    // Three units and the heading row.
    ASSERT_EQ(g.rows(), 4);
    QStringList rows;
    for (int r = 1; r < g.rows(); ++r)
        rows.append(g.text(r, 0) + QLatin1Char('|') + g.text(r, 1));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("高一组|一  班"), QStringLiteral("高一组|二  班"), QStringLiteral("高二组|三  班")}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("创建【Excel空白报名表】"));
}

TEST_F(FrmSignProExcelTest, ConfirmedNoticeWritesTheWorkbooksAndRemindsTwice)
{
    // The handler is registered before the click, because the click does not return until the
    // modal notice has been dealt with.
    whenModalShown<frmSignProInfo>([](frmSignProInfo *notice) {
        notice->txtSignInfo()->setPlainText(QStringLiteral("须知"));
        notice->cmdSub()->click();
    });
    window->cmdXLS()->click();
    // One workbook is written for a main group, not for a unit: the three units give two files.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("高一组报名表.xlsx"), QStringLiteral("高二组报名表.xlsx")}));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("提示 （请务必认真阅读下面提示信息）"),
                                     QStringLiteral("再次提醒 （请务必认真阅读下面提示信息）")}));
    EXPECT_TRUE(boxes.shown().at(0).prompt.contains(QDir::toNativeSeparators(folder())));
    // By the time the click returns the window is idle again, with its button enabled and its
    // status text cleared.
    EXPECT_FALSE(window->busy());
    EXPECT_TRUE(window->cmdXLS()->isEnabled());
    EXPECT_TRUE(window->lbS()->text().isEmpty());
}

TEST_F(FrmSignProExcelTest, AbandonedNoticeWritesNothing)
{
    // Cancelling the notice raises a question; the Yes queued here confirms giving up, and not
    // even the folder is made.
    boxes.answer(MsgYes);
    whenModalShown<frmSignProInfo>([](frmSignProInfo *notice) { notice->cmdCancel()->click(); });
    window->cmdXLS()->click();
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("提示")}); // the question only
}

TEST_F(FrmSignProExcelTest, AFolderThatCannotBeMadeShowsTheErrorAndLeavesNoFile)
{
    {
        // A plain file under the folder's name makes creating the directory fail. The inner block
        // closes it again before the click.
        QFile blocker(folder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    whenModalShown<frmSignProInfo>([](frmSignProInfo *notice) { notice->cmdSub()->click(); });
    window->cmdXLS()->click();
    // The error is the only box: neither of the two reminders follows a failed run.
    ASSERT_EQ(titles(), QStringList{QStringLiteral("创建Excel空白报名表错误")});
    EXPECT_TRUE(boxes.shown().at(0).prompt.contains(QStringLiteral("Excel空白报名表")));
    EXPECT_TRUE(QFileInfo(folder()).isFile());
    EXPECT_TRUE(window->cmdXLS()->isEnabled());
}

} // namespace
