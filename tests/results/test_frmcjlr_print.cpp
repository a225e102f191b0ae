// Result entry's announcement documents offscreen on the small result-entry meet: the single
// print marks only the heat shown, the combined print hands the shown heats to the sheets
// chooser without writing a state (also when the chooser fails) and keeps the chooser loaded,
// and the Word announcement is written through the converter into the export folder.
#include "results/ui/frmcjlr.h"

#include "core/appcontext.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "results/resultentry.h"
#include "results/ui/frmsqtszr.h"
#include "support/copyingconverter.h"
#include "support/msgboxhook.h"
#include "resultentrymeettest.h"

#include <QDir>
#include <QPushButton>
#include <QToolButton>
#include <memory>
#include <stdexcept>

namespace {

class FrmCjlrPrintTest : public ResultEntryMeetTest {
protected:
    void SetUp() override
    {
        ResultEntryMeetTest::SetUp();
        ctx.setAppPath(meet.folder());
        ctx.CachePath = meet.folder() + QStringLiteral("/cache/");
        QDir().mkpath(ctx.CachePath);
        QDir().mkpath(ctx.OutPath);
        converter = std::make_unique<CopyingBridge>(ctx, meet.folder() + QStringLiteral("/conv.sh"));
        context.ctx = &ctx;
        context.now = [] { return QDateTime::fromString(QStringLiteral("2026-05-01T10:00:00"), Qt::ISODate); };
        context.bridge = &converter->bridge;
        context.printResultTable = [this](QWidget *, const ResultTableJob &job) {
            jobs << job;
            printed << meet.rows(QStringLiteral("SELECT eventID, roundID, sgID, PS FROM tb_SG WHERE PS <> 0 ORDER BY PS"));
        };
    }
    std::unique_ptr<frmCJLR> openOnHeat(const QString &heat)
    {
        auto w = std::make_unique<frmCJLR>(ctx, meet.da(), context);
        w->show();
        for (int i = 0; i < w->cpXM()->ListCount(); ++i)
            if (w->cpXM()->List(i).endsWith(QStringLiteral("预赛")))
                w->cpXM()->setListIndex(i);
        for (int i = 0; i < w->cpXZ()->ListCount(); ++i)
            if (w->cpXZ()->List(i) == heat)
                w->cpXZ()->setListIndex(i);
        return w;
    }
    QStringList states()
    {
        return meet.rows(QStringLiteral("SELECT eventID, roundID, sgID, IFNULL(state, '') FROM tb_SG ORDER BY 1, 2, 3"));
    }

    AppContext ctx;
    MsgBoxHook boxes;
    std::unique_ptr<CopyingBridge> converter;
    ResultsWindowContext context;
    QList<ResultTableJob> jobs;
    QList<QStringList> printed;
};

TEST_F(FrmCjlrPrintTest, ASinglePrintMarksOnlyTheShownHeat)
{
    meet.exec({QStringLiteral("UPDATE tb_SG SET PS = 4")});
    auto w = openOnHeat(QStringLiteral("2组"));
    w->entry().settings.print = AnnouncementPrint::fromText(QStringLiteral("1,6,2,1"));
    ASSERT_TRUE(w->cmdPrint()->isVisible());
    int asked = 0;
    w->documentGuard = [&asked](bool nextRoundOnly) {
        EXPECT_FALSE(nextRoundOnly);
        return ++asked > 1;
    };
    w->cmdPrint()->click();
    EXPECT_TRUE(jobs.isEmpty()) << "the checks refused";
    w->cmdPrint()->click();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(printed.at(0), QStringList{QStringLiteral("1101|0|2|1")});
    EXPECT_EQ(jobs.at(0), (ResultTableJob{1, QStringLiteral("B5"), 6 * 66.7, 1, 2}));
}

TEST_F(FrmCjlrPrintTest, TheCombinedPrintWritesNoStateAndKeepsTheChooserLoaded)
{
    ResultEntryMeet::setState(meet, 1101, 0, 1, QStringLiteral("CJ"));
    auto w = openOnHeat(QStringLiteral("2组"));
    const QStringList before = states();
    QString seenFrom;
    w->runChooser = [&](frmSQTSZR &chooser) {
        seenFrom = chooser.FromCJLR;
        EXPECT_EQ(states(), before) << "nothing is written around the chooser";
        // The finished heat 1 and the shown heat 2 may be ticked; heat 3 not.
        ASSERT_GE(chooser.rows().size(), 3);
        EXPECT_TRUE(chooser.rows().at(0).choosable());
        EXPECT_TRUE(chooser.rows().at(1).choosable());
        EXPECT_FALSE(chooser.rows().at(2).choosable());
        chooser.show();
        chooser.selection_Click(frmSQTSZR::SelAll);
        chooser.cmdResult()->click();
        chooser.close();
    };
    w->cmdPrintR()->click();
    EXPECT_EQ(seenFrom, QStringLiteral("In"));
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed.at(0), (QStringList{QStringLiteral("1101|0|1|1"), QStringLiteral("1101|0|2|2")}));
    EXPECT_EQ(states(), before);
    ASSERT_NE(w->sheetChooser(), nullptr) << "left loaded";
    EXPECT_FALSE(w->sheetChooser()->isVisible());
    EXPECT_EQ(w->sheetChooser()->FromCJLR, QStringLiteral("Out"));

    // A chooser that fails leaves every state as it was and says so.
    w->runChooser = [](frmSQTSZR &) { throw std::runtime_error("boom"); };
    w->cmdPrintR()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("操作不成功\r\n\r\nErr.Number：0\r\n\r\nErr.Description：boom"));
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("PrintResult"));
    EXPECT_EQ(states(), before);
}

TEST_F(FrmCjlrPrintTest, TheWordAnnouncementIsConvertedIntoTheExportFolderAndOpened)
{
    auto w = openOnHeat(QStringLiteral("1组"));
    EXPECT_FALSE(w->imgWord()->isHidden());
    w->imgWord_Click();
    const QString target = ctx.OutPath + QStringLiteral("/成绩公告 甲组 男子 100米 预赛 1组.DOCX");
    EXPECT_EQ(converter->opened, QStringList{target});
    QFile produced(target);
    ASSERT_TRUE(produced.open(QIODevice::ReadOnly));
    const QByteArray bytes = produced.readAll();
    EXPECT_TRUE(bytes.contains("<g")) << "the heat's block";
    EXPECT_TRUE(bytes.contains("pT='A4'"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(w->isEnabled());
}

} // namespace
