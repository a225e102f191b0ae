// The record sheets and timing cards as the shell binds them (bindBooksHooks), offscreen on the
// small result-entry meet with a converter that copies the markup: the heat window's Word
// picture and its closing before the sheets of a round in the same unit went out, the sheets
// chooser's two buttons and result entry's following-round buttons, each writing the heats it
// marks or names.
#include "app/ui/bookshooks.h"
#include "books/ui/bookswindows.h"
#include "core/codepage.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "results/ui/frmcjlr.h"
#include "results/ui/frmsqtszr.h"
#include "results/ui/resultswindows.h"
#include "scheduling/ui/frmfz.h"
#include "scheduling/ui/schedulingwindows.h"
#include "support/msgboxhook.h"
#include "bookexportmeettest.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class SheetHooksTest : public BookExportMeetTest {
protected:
    void SetUp() override
    {
        BookExportMeetTest::SetUp();
        ctx.BibClothDigits = 3;
        ctx.AthNoDigits = 3;
        results.ctx = &ctx;
        results.now = [] { return QDateTime::fromString(QStringLiteral("2026-05-01T10:00:00"), Qt::ISODate); };
        results.meetData = &meet.da();
        results.bridge = &converter->bridge;
        scheduling.ctx = &ctx;
        scheduling.bridge = &converter->bridge;
        BooksWindowContext books;
        books.ctx = &ctx;
        books.bridge = &converter->bridge;
        bindBooksHooks(books, scheduling, results);
    }

    // The markup of the one document the last click produced, and where it went.
    QString produced(const QString &expectedTarget)
    {
        EXPECT_EQ(converter->opened, QStringList{expectedTarget});
        const QString target = converter->opened.value(0);
        converter->opened.clear();
        QFile f(target);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << target.toStdString();
        return fromCp936(f.readAll());
    }

    // The heat window on the 100 m final for the four fastest of the heats, at the wizard's
    // last step.
    std::unique_ptr<frmFZ> heatWindowAtItsLastStep()
    {
        HeatWindowHandOver h;
        h.FZMode = QString::number(ResultEntryMeet::gerID(ResultEntryMeet::e100, 0));
        h.NextRoundTF = QStringLiteral("径赛");
        h.NextRoundAths = QStringLiteral("101|百米0|一中↑102|百米1|二中↑103|百米2|一中↑104|百米3|二中");
        auto w = std::make_unique<frmFZ>(ctx, meet.da(), scheduling, h);
        w->tmLoad()->stop();
        w->resize(1400, 900);
        w->show();
        for (int i = 0; i < 3; ++i)
            w->cmdFZ()->click();
        EXPECT_EQ(w->cmdFZ()->text(), QStringLiteral("完成"));
        return w;
    }

    SchedulingWindowContext scheduling;
    ResultsWindowContext results;
    MsgBoxHook boxes;
};

TEST_F(SheetHooksTest, TheHeatWindowWritesTheFollowingRoundsSheets)
{
    auto w = heatWindowAtItsLastStep();
    ASSERT_TRUE(w->imgWord()->isVisible());
    w->imgWord()->click();
    const QString sheets = produced(ctx.OutPath + QStringLiteral("/记录表  ") + w->lbl0()->text().trimmed() + QStringLiteral(".DOCX"));
    EXPECT_TRUE(sheets.contains(QStringLiteral("甲组 男子 100米 决赛|5月1日 15:00"))) << sheets.toStdString();
    for (const char *name : {"百米0", "百米1", "百米2", "百米3"})
        EXPECT_TRUE(sheets.contains(QString::fromUtf8(name))) << name;
    EXPECT_EQ(sheets.count(QStringLiteral("<g>")), w->UpDownN()->value()) << "the final's one heat, as many copies as asked";
    EXPECT_EQ(w->UpDownN()->value(), 2);
    EXPECT_TRUE(w->fraPrint()->property("exported").toBool());
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(w->close()) << "the sheets went out: nothing keeps the window";
}

TEST_F(SheetHooksTest, ClosingBeforeTheSheetsOfARoundInTheSameUnitWentOutWritesThemAndStays)
{
    // The final in the morning, the unit of its heats: its judges need the sheets now.
    meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = 1 WHERE eventID = 1101 AND roundID = 6")});
    auto w = heatWindowAtItsLastStep();
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().at(0).prompt.startsWith(QStringLiteral("【")));
    EXPECT_TRUE(boxes.shown().at(0).prompt.contains(QStringLiteral("】本竞赛单元即将进行\r\n\r\n其成绩记录表，还未导出打印")))
        << boxes.shown().at(0).prompt.toStdString();
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("提示"));
    EXPECT_TRUE(produced(converter->opened.value(0)).contains(QStringLiteral("100米 决赛")));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = 1101 AND roundID = 6")), 4) << "saved";
    // Now they are out: the window closes.
    EXPECT_TRUE(w->close());
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(converter->opened.isEmpty());
}

TEST_F(SheetHooksTest, TheChoosersButtonsWriteTheTickedHeats)
{
    const auto tickHeats = [](frmSQTSZR &w, std::initializer_list<int> rows) {
        for (const int row : rows)
            w.fgER()->startEdit(row, frmSQTSZR::ColCheck);
    };
    {
        frmSQTSZR w(ctx, meet.da(), results, SheetMode::RecordSheets);
        w.show();
        ASSERT_TRUE(w.cmdWordTable()->isVisible());
        tickHeats(w, {1, 2});
        w.cmdWordTable()->click();
        const QString sheets = produced(ctx.OutPath + QStringLiteral("/记录表  5月1日星期五上午-径赛.DOCX"));
        EXPECT_EQ(sheets.count(QStringLiteral("<g>")), 2);
        EXPECT_TRUE(sheets.contains(QStringLiteral("1. 甲组 男子 100米 预赛 1/3组|5月1日 09:00")));
        EXPECT_TRUE(sheets.contains(QStringLiteral("<L rh='0.75'>2|二中|104|百米3</L>"))) << sheets.toStdString();
        EXPECT_TRUE(sheets.contains(QStringLiteral("<p v='----------------------------------------------------' s='wtCutLine'/>")));
    }
    {
        frmSQTSZR w(ctx, meet.da(), results, SheetMode::TimingCards);
        w.show();
        ASSERT_TRUE(w.cmdJSCard()->isVisible());
        tickHeats(w, {2, 4});
        w.cmdJSCard()->click();
        const QString cards = produced(ctx.OutPath + QStringLiteral("/计时卡  5月1日星期五上午.DOCX"));
        // Heat 2's two athletes and the heptathlon's two, padded to a page of four.
        EXPECT_EQ(cards.count(QStringLiteral("<a ")), 4);
        EXPECT_TRUE(cards.contains(QStringLiteral("<a ge='甲组 男子 七项全能_100米 ' time='5-1 10:00' t='号码/单位/姓名' n='全能0' d='一中' h='108' l='1'/>")))
            << cards.toStdString();
        EXPECT_TRUE(cards.contains(QStringLiteral("n='百米2'")));
        EXPECT_FALSE(cards.contains(QStringLiteral("n='百米0'")));
    }
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).prompt.toStdString();
}

TEST_F(SheetHooksTest, ResultEntryWritesTheFollowingRoundsSheetsAndCards)
{
    for (const qint64 athID : {101, 103})
        ResultEntryMeet::result(meet, ResultEntryMeet::e100, 6, 1, athID == 101 ? 4 : 5, athID);
    frmCJLR w(ctx, meet.da(), results);
    // The ranking result entry asks for before its documents is its own affair.
    w.documentGuard = [](bool) { return true; };
    w.show();
    for (int i = 0; i < w.cpXM()->ListCount(); ++i)
        if (w.cpXM()->List(i).simplified().endsWith(QStringLiteral("100米 预赛")))
            w.cpXM()->setListIndex(i);
    for (int i = 0; i < w.cpXZ()->ListCount(); ++i)
        if (w.cpXZ()->List(i) == QStringLiteral("综合"))
            w.cpXZ()->setListIndex(i);
    ASSERT_TRUE(w.cmdHJTable()->isVisible());
    w.cmdHJTable()->click();
    const QString sheets = produced(ctx.OutPath + QStringLiteral("/记录表  1.甲组 男子 100米 决赛.DOCX"));
    EXPECT_EQ(sheets.count(QStringLiteral("<g>")), 2) << "the final's one heat in the two copies the heat window keeps";
    EXPECT_TRUE(sheets.contains(QStringLiteral("<L rh='0.75'>4|一中|101|百米0</L>"))) << sheets.toStdString();
    EXPECT_TRUE(sheets.contains(QStringLiteral("<L rh='0.75'>5|一中|103|百米2</L>")));

    ASSERT_TRUE(w.cmdJSCard()->isVisible());
    w.cmdJSCard()->click();
    const QString cards = produced(ctx.OutPath + QStringLiteral("/计时卡  甲组 男子 100米 决赛.DOCX"));
    EXPECT_EQ(cards.count(QStringLiteral("n='百米")), 2);
    EXPECT_EQ(cards.count(QStringLiteral("<a ")), 10) << "ten a page, the style result entry keeps by default";
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).prompt.toStdString();
}

} // namespace
