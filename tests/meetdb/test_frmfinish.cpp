// The close-out window on the close-out meet: what each mode shows, the dates it offers and how
// they follow each other, the new-meet preparation from its button with the program's session
// around it, and what closing it changes.
#include "meetdb/ui/frmfinish.h"

#include "closeoutmaster.h"
#include "platform/ui/datefield.h"
#include "support/msgboxhook.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class FinishWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ctx.OnlineUser = QStringLiteral("member");
        ctx.TheMeetDb = master.session(ctx);
        ASSERT_TRUE(ctx.TheMeetDb->ABC(QString()));
    }
    void TearDown() override
    {
        if (ctx.TheMeetDb)
            ctx.TheMeetDb->ClassTerminate();
    }
    std::unique_ptr<frmFinish> window(const QString &mode)
    {
        ctx.FinishMode = mode;
        FinishWindowHooks hooks;
        hooks.makeSession = makeSession ? makeSession : master.factory();
        hooks.openSubEventNames = [this](bool open) { subEventNames << open; };
        hooks.today = [] { return QDate(2025, 11, 20); };
        auto w = std::make_unique<frmFinish>(ctx, hooks);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }
    QStringList dates(const frmFinish &w) const
    {
        return {w.dateS()->date().toString(Qt::ISODate), w.dateE()->date().toString(Qt::ISODate)};
    }
    // The master as the program's session last saved it, read through a session of its own.
    QStringList masterRows(const QString &sql)
    {
        return master.masterRows(sql);
    }

    CloseOutMaster master;
    AppContext &ctx = master.ctx;
    MeetSessionFactory makeSession;
    QList<bool> subEventNames;
    MsgBoxHook boxes;
};

} // namespace

TEST_F(FinishWindowTest, CloseOutModeDescribesTheNextMeetAYearOnAndAsksForTheShortName)
{
    // The records come from the results' marks, whatever the last rebuild left.
    ASSERT_TRUE(ctx.TheMeetDb->RunSql(QStringLiteral("DELETE FROM tb_recordTJ")));
    auto w = window(FinishModeCloseOut);
    EXPECT_EQ(shown(w->windowTitle()), shown(QStringLiteral("澄川田径运动会管理系统__赛后处理（网络备份基本设置，以备下届使用）")));
    EXPECT_EQ(shown(w->frOld()->title()), shown(QStringLiteral("本届运动会")));
    EXPECT_EQ(shown(w->frNew()->title()), shown(QStringLiteral("下届运动会")));
    EXPECT_TRUE(w->cmdNewGame()->isHidden());
    EXPECT_FALSE(w->cmdUp()->isHidden());
    EXPECT_FALSE(w->lbl(6)->isHidden());
    EXPECT_EQ(shown(w->txtOGameName()->text()), shown(CloseOutMaster::MeetName));
    EXPECT_TRUE(w->txtOGameName()->isReadOnly());
    EXPECT_EQ(shown(dates(*w)), shown(QStringList({"2026-05-12", "2026-05-14"})));
    EXPECT_EQ(shown(w->venue()), shown(QStringLiteral("体育场")));
    EXPECT_TRUE(w->recordsExist());
    EXPECT_EQ(w->vsFlx().rows(), 8);
    EXPECT_FALSE(w->txtGameNameJC()->isHidden());
    EXPECT_FALSE(w->lblJCNote()->isHidden());

    w->close();
    EXPECT_TRUE(ctx.FinishOffered);
    EXPECT_EQ(ctx.FinishMode, FinishModeCloseOut);
}

TEST_F(FinishWindowTest, NewMeetModeOffersAMonthAheadAndHidesTheShortNameWithoutRecords)
{
    ASSERT_TRUE(ctx.TheMeetDb->RunSql(QStringLiteral("UPDATE tb_Result SET isJL = NULL")));
    auto w = window(FinishModeNewMeet);
    EXPECT_EQ(shown(w->windowTitle()), shown(QStringLiteral("澄川田径运动会管理系统__提取上届基本设置为本届用")));
    EXPECT_EQ(shown(w->frOld()->title()), shown(QStringLiteral("上届运动会")));
    EXPECT_EQ(shown(w->frNew()->title()), shown(QStringLiteral("本届运动会")));
    EXPECT_FALSE(w->cmdNewGame()->isHidden());
    EXPECT_TRUE(w->cmdUp()->isHidden());
    EXPECT_TRUE(w->lbl(7)->isHidden());
    EXPECT_EQ(shown(dates(*w)), shown(QStringList({"2025-12-20", "2025-12-22"})));
    EXPECT_FALSE(w->recordsExist());
    EXPECT_TRUE(w->txtGameNameJC()->isHidden());
    EXPECT_TRUE(w->lblGameNameJC()->isHidden());
}

TEST_F(FinishWindowTest, TheEndFollowsTheStartAndAnEndTooFarIsPulledBack)
{
    auto w = window(FinishModeNewMeet);
    w->dateS()->setDate(QDate(2026, 3, 1));
    EXPECT_EQ(shown(dates(*w)), shown(QStringList({"2026-03-01", "2026-03-03"})));
    EXPECT_EQ(w->dateE()->leastDate(), QDate(2026, 3, 1));
    EXPECT_TRUE(boxes.shown().isEmpty());

    w->dateE()->setDate(QDate(2026, 3, 12));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(shown(boxes.shown().at(0).prompt), shown(QStringLiteral("可能无效的比赛时间！")));
    EXPECT_EQ(boxes.shown().at(0).style, MsgOkOnly);
    EXPECT_EQ(shown(dates(*w)), shown(QStringList({"2026-03-01", "2026-03-02"})));
}

TEST_F(FinishWindowTest, ThePreparedMasterIsTheMeetTheProgramGoesOnWith)
{
    auto w = window(FinishModeNewMeet);
    w->txtGameNameJC()->setText(QStringLiteral("五届区运会"));
    w->txtGameName()->setText(QStringLiteral("第六届区中小学生田径运动会"));
    w->show();
    w->cmdNewGame()->click();

    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).prompt.toStdString();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(shown(ctx.FinishMode), shown(QString()));
    ASSERT_TRUE(ctx.TheMeetDb);
    EXPECT_TRUE(ctx.TheMeetDb->isOpen());
    EXPECT_EQ(shown(ctx.CurGameName), shown(QStringLiteral("第六届区中小学生田径运动会")));
    EXPECT_EQ(ctx.NextTmpAthID, -1);
    EXPECT_EQ(subEventNames, QList<bool>{true});
    DataAccess &da = ctx.TheMeetDb->data();
    EXPECT_EQ(queryNumber(da, QStringLiteral("SELECT COUNT(*) FROM tb_Ath")), 0);
    EXPECT_EQ(shown(queryTexts(da, QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'BackUp'")).value_or(QStringList())), shown(QStringList{"0"}));
    EXPECT_EQ(shown(queryTexts(da, QStringLiteral("SELECT cougam FROM tb_recordlist WHERE reID = 1 AND evID = 102")).value_or(QStringList())), shown(QStringList{QStringLiteral("五届区运会")}));
}

TEST_F(FinishWindowTest, RefusedChecksLeaveTheSessionAndTheMasterAlone)
{
    auto w = window(FinishModeNewMeet);
    w->txtGameName()->setText(QStringLiteral("第六届区中小学生田径运动会"));
    MeetDb *before = ctx.TheMeetDb.get();
    w->cmdNewGame()->click();   // the short name is missing
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(shown(boxes.shown().at(0).prompt), shown(QStringLiteral("请输入 上届运动会 的简称！")));
    EXPECT_EQ(ctx.TheMeetDb.get(), before);

    w->txtGameNameJC()->setText(QStringLiteral("区运会"));
    w->txtGameName()->setText(CloseOutMaster::MeetName);
    w->cmdNewGame()->click();
    EXPECT_TRUE(boxes.shown().last().prompt.startsWith(QStringLiteral("两届运动会名，不能相同！")));
    EXPECT_EQ(ctx.TheMeetDb.get(), before);
}

TEST_F(FinishWindowTest, AFailedPreparationReopensTheSessionOnTheUntouchedMeet)
{
    ASSERT_TRUE(ctx.TheMeetDb->RunSql("CREATE TRIGGER refuse_heats BEFORE UPDATE ON tb_SG "
                                      "BEGIN SELECT RAISE(ABORT, 'heats are kept'); END"));
    auto w = window(FinishModeNewMeet);
    w->txtGameNameJC()->setText(QStringLiteral("区运会"));
    w->txtGameName()->setText(QStringLiteral("第六届区中小学生田径运动会"));
    w->show();
    w->cmdNewGame()->click();

    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().at(0).prompt.contains(QStringLiteral("heats are kept")));
    EXPECT_TRUE(w->isVisible());
    ASSERT_TRUE(ctx.TheMeetDb);
    EXPECT_TRUE(ctx.TheMeetDb->isOpen());
    EXPECT_FALSE(ctx.TheMeetDb->resumedWorkCopy());
    EXPECT_EQ(shown(ctx.CurGameName), shown(CloseOutMaster::MeetName));
    EXPECT_EQ(queryNumber(ctx.TheMeetDb->data(), QStringLiteral("SELECT COUNT(*) FROM tb_Ath")), 5);
    EXPECT_EQ(shown(masterRows("SELECT vval FROM tb_sys WHERE Name = 'GameName'")), shown(QStringList{CloseOutMaster::MeetName}));
    EXPECT_TRUE(subEventNames.isEmpty());
}

TEST_F(FinishWindowTest, ClosingTheNewMeetModeWithoutTheButtonChangesNothing)
{
    const QByteArray before = master.masterBytes();
    MeetDb *session = ctx.TheMeetDb.get();
    auto w = window(FinishModeNewMeet);
    w->txtGameName()->setText(QStringLiteral("第六届区中小学生田径运动会"));
    w->show();
    w->close();
    EXPECT_EQ(shown(ctx.FinishMode), shown(QString()));
    EXPECT_FALSE(ctx.FinishOffered);
    EXPECT_EQ(ctx.TheMeetDb.get(), session);
    EXPECT_EQ(master.masterBytes(), before);
    EXPECT_EQ(queryNumber(ctx.TheMeetDb->data(), QStringLiteral("SELECT COUNT(*) FROM tb_Ath")), 5);
}
