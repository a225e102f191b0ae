// The leg-order window opened through the menu: right-button drags between the two lists, the
// entered-only option, the buttons' refusals and the clean-up when it closes.
#include "services/ui/frmbc.h"

#include "core/msgbox.h"
#include "fakes/fakeclients.h"
#include "fakes/fakeservice.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "relaymeet.h"
#include "signupmeet.h"
#include "support/msgboxhook.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// A right-button drag from a row of one grid to a point of another (or the same) grid.
void rightDrag(GridView *from, int row, GridView *to, const QPoint &at)
{
    QTest::mousePress(from->viewport(), Qt::RightButton, {}, from->cellRect(row, 1).center());
    const QPoint global = to->viewport()->mapToGlobal(at);
    QMouseEvent move(QEvent::MouseMove, from->viewport()->mapFromGlobal(global), global, Qt::NoButton, Qt::RightButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(from->viewport(), &move);
    QMouseEvent up(QEvent::MouseButtonRelease, from->viewport()->mapFromGlobal(global), global, Qt::RightButton,
                   Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(from->viewport(), &up);
}

// The row data of the shown data rows.
QList<qint64> shownIds(GridView *grid)
{
    QList<qint64> ids;
    for (int r = 1; r < grid->model().rows(); ++r)
        if (!grid->model().rowHidden(r))
            ids << grid->model().rowData(r).toLongLong();
    return ids;
}

QStringList legRows(FixtureMeet &meet)
{
    return meet.rows(QStringLiteral("SELECT TathID, athID, bc FROM tb_BC ORDER BY TathID DESC, bc"));
}

class FrmBCTest : public testing::Test {
protected:
    void SetUp() override { fillRelayMeet(meet); }

    // Opens the window of menu 51 and runs check on it, shown at 1000×640.
    void withWindow(const std::function<void(frmBC *)> &check)
    {
        openThroughRegistry(meet, 51, {}, [&](QWidget *opened) {
            auto *w = qobject_cast<frmBC *>(opened);
            ASSERT_NE(w, nullptr);
            w->resize(1000, 640);
            w->show();
            QCoreApplication::processEvents();
            check(w);
        });
    }

    FixtureMeet meet;
    MsgBoxHook boxes;
};

TEST_F(FrmBCTest, RightButtonDragsAddMoveAndRemoveRunners)
{
    withWindow([&](frmBC *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("澄川田径运动会管理系统__接力棒次申请"));
        EXPECT_FALSE(w->lbMS()->isVisible());
        EXPECT_EQ(w->fgBCW()->model().colWidth(1), 0) << "no bib numbers in this meet";
        EXPECT_EQ(shownIds(w->fgBCW()), (QList<qint64>{11, 12, 13, 14, 15, 21}));
        EXPECT_EQ(w->txtRpT()->text(), QStringLiteral("4"));
        EXPECT_EQ(w->lbA()->text(), QStringLiteral("2个队未完成"));

        // Into the empty legs, then 12 above it (upper half of row 1).
        rightDrag(w->fgBCW(), 1, w->fgBCA(), QPoint(20, w->fgBCA()->viewport()->height() - 5));
        const QRect first = w->fgBCA()->cellRect(1, 1);
        rightDrag(w->fgBCW(), 2, w->fgBCA(), QPoint(first.center().x(), first.top() + 2));
        EXPECT_EQ(legRows(meet), (QStringList{"-1|12|1", "-1|11|2"}));
        EXPECT_EQ(shownIds(w->fgBCA()), (QList<qint64>{12, 11}));
        EXPECT_EQ(shownIds(w->fgBCW()), (QList<qint64>{13, 14, 15, 21}));
        EXPECT_EQ(w->fgBCA()->model().text(2, 0), QStringLiteral("2"));
        EXPECT_EQ(w->cpT()->List(0).left(1), QString(LegOrder::Partial));

        // Leg 2 to the top, then leg 1 back to the athletes.
        const QRect top = w->fgBCA()->cellRect(1, 1);
        rightDrag(w->fgBCA(), 2, w->fgBCA(), QPoint(top.center().x(), top.top() + 2));
        EXPECT_EQ(legRows(meet), (QStringList{"-1|11|1", "-1|12|2"}));
        rightDrag(w->fgBCA(), 1, w->fgBCW(), QPoint(20, 20));
        EXPECT_EQ(legRows(meet), QStringList{QStringLiteral("-1|12|1")});
        EXPECT_EQ(shownIds(w->fgBCW()), (QList<qint64>{11, 13, 14, 15, 21}));
        EXPECT_FALSE(w->lbJT()->isVisible());
        w->close();
    });
}

TEST_F(FrmBCTest, TheEnteredOnlyOptionAndTheButtonsRefusals)
{
    withWindow([&](frmBC *w) {
        w->optA(1)->setChecked(true);
        EXPECT_EQ(shownIds(w->fgBCW()), (QList<qint64>{11, 12, 13, 14}));
        // Five shown with "全部" would overfill a team of four.
        w->optA(0)->setChecked(true);
        w->cmdLRAll()->click();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("请点击“只列出报名运动员”后，再试试。")));
        w->optA(1)->setChecked(true);
        w->cmdLRAll()->click();
        EXPECT_EQ(legRows(meet), (QStringList{"-1|11|1", "-1|12|2", "-1|13|3", "-1|14|4"}));
        EXPECT_EQ(w->cpT()->List(0).left(1), QString(LegOrder::Complete));
        EXPECT_EQ(w->lbA()->text(), QStringLiteral("1个队未完成"));
        w->optA(0)->setChecked(true);
        w->fgBCW()->select(5, 0);
        w->cmdLR()->click();
        EXPECT_TRUE(boxes.anyContains(QStringLiteral("已经有 4 名运动员，不能再添加运动员")));
        // ↑ on leg 2, then "<<".
        w->fgBCA()->select(2, 0);
        w->cmdUpDown(0)->click();
        EXPECT_EQ(legRows(meet), (QStringList{"-1|12|1", "-1|11|2", "-1|13|3", "-1|14|4"}));
        EXPECT_FALSE(w->cmdUpDown(0)->isEnabled()) << "the first leg";
        w->cmdRLAll()->click();
        EXPECT_TRUE(legRows(meet).isEmpty());
        EXPECT_EQ(w->cpT()->List(0).left(1), QString(LegOrder::None));

        // 二中 has no entry of its own: its athlete entered in the sub-group's relay is listed.
        w->optA(1)->setChecked(true);
        w->cpT()->setListIndex(1);
        w->cpT_Change();
        EXPECT_EQ(shownIds(w->fgBCW()), QList<qint64>{31});
        w->close();
    });
}

TEST_F(FrmBCTest, ClosingKeepsASubGroupRunnerAndDropsOneMovedToAnotherTeam)
{
    withWindow([&](frmBC *w) {
        for (int row : {6, 1}) {   // 21 of the sub-group, then 11
            w->fgBCW()->select(row, 0);
            w->cmdLR()->click();
        }
        meet.execScript(QStringLiteral("UPDATE tb_Ath SET tID = 1002 WHERE athID = 11;"));
        w->close();
        EXPECT_EQ(legRows(meet), QStringList{QStringLiteral("-1|21|1")});
    });
}

TEST_F(FrmBCTest, AMeetWithoutRelayRoundsSaysSo)
{
    meet.execScript(QStringLiteral("DELETE FROM tb_Result;\nDELETE FROM tb_ER;"));
    withWindow([&](frmBC *w) {
        EXPECT_TRUE(w->lbMS()->isVisible());
        EXPECT_FALSE(w->fgBCW()->isVisible());
        EXPECT_FALSE(w->cmdLR()->isVisible());
        w->close();
    });
}

// The row of an athlete in the athletes' list.
int athleteRow(GridView *grid, qint64 id)
{
    for (int r = 1; r < grid->model().rows(); ++r)
        if (grid->model().rowData(r).toLongLong() == id)
            return r;
    return -1;
}

// "<-" on one of two legs of one runner (an older meet's) takes that leg alone; a runner the meet
// already holds on a leg is not added again, dragged or by "->", and the lists show the meet.
TEST_F(FrmBCTest, OneLegGoesAloneAndARunnerIsNeverAddedTwice)
{
    meet.execScript(QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID) VALUES"
                                   " (1, 1131, 6, 1001, 11, 1, -1), (1, 1131, 6, 1001, 11, 2, -1), (1, 1131, 6, 1001, 12, 3, -1);"));
    withWindow([&](frmBC *w) {
        EXPECT_EQ(shownIds(w->fgBCA()), (QList<qint64>{11, 11, 12}));
        w->fgBCA()->select(2, 1);
        w->cmdRL()->click();
        EXPECT_EQ(legRows(meet), (QStringList{"-1|11|1", "-1|12|2"}));
        EXPECT_EQ(shownIds(w->fgBCA()), (QList<qint64>{11, 12}));
        EXPECT_FALSE(shownIds(w->fgBCW()).contains(11)) << "11 still runs leg 1";

        // Legs the meet took behind the lists' back.
        meet.execScript(QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID) VALUES"
                                       " (1, 1131, 6, 1001, 13, 3, -1);"));
        rightDrag(w->fgBCW(), athleteRow(w->fgBCW(), 13), w->fgBCA(), QPoint(20, w->fgBCA()->viewport()->height() - 5));
        EXPECT_EQ(legRows(meet), (QStringList{"-1|11|1", "-1|12|2", "-1|13|3"}));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("该运动员已在本队的棒次表中，一名运动员只能跑一棒！"));
        EXPECT_EQ(shownIds(w->fgBCA()), (QList<qint64>{11, 12, 13})) << "the lists show the meet again";

        meet.execScript(QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID) VALUES"
                                       " (1, 1131, 6, 1001, 14, 4, -1);"));
        w->fgBCW()->select(athleteRow(w->fgBCW(), 14), 1);
        w->cmdLR()->click();
        EXPECT_EQ(meet.rows(QStringLiteral("SELECT COUNT(*) FROM tb_BC WHERE athID = 14")), QStringList{QStringLiteral("1")});
        EXPECT_EQ(boxes.shown().size(), 2);
        w->close();
    });
}

// The window on the fake service's relay site, the final open for filling in until its deadline.
class FrmBCDownloadTest : public FrmBCTest {
protected:
    void SetUp() override
    {
        FrmBCTest::SetUp();
        ASSERT_TRUE(fake.listening());
        context.ctx = &ctx;
        context.createHttpClient = fakeServiceClients(fake, ctx);
        meet.execScript(QStringLiteral("UPDATE tb_ER SET bcTimes = '2026-01-01 18:00';"));
    }

    FakeService fake;
    AppContext ctx;
    ServicesWindowContext context;
};

// Downloading against the fake service: the legs a team filled in reach the meet and the lists.
TEST_F(FrmBCDownloadTest, DownloadedLegsReplaceTheRunnerAndFailedLinesAreListed)
{
    meet.execScript(QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID) VALUES (1, 1131, 6, 1001, 11, 1, -1);"));
    fake.script(QStringLiteral("bc/bc_Auth.asp"),
                QList<FakeService::Reply>{fakeAnswer(QStringLiteral("4<br>1113106↓-1↑1↑12↑1001↑2026-01-01 10:00:00↓"
                                                                    "-1↑2↑abc↑1001↓-2↑1↑11↑1002↓")),
                                          fakeAnswer(QStringLiteral("4<br>")), fakeAnswer(QStringLiteral("9<br>x"))});
    frmBC w(ctx, meet.da(), context);
    EXPECT_TRUE(w.imgDownBC()->isVisibleTo(&w));
    EXPECT_EQ(w.lbbcTimes()->text(), QStringLiteral("云端填报截止时间\n2026-01-01 18:00"));

    w.imgDownBC()->click();
    const QList<FakeService::Request> sent = fake.log(QStringLiteral("bc/bc_Auth.asp"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].code, 4);
    EXPECT_EQ(postedText(sent[0]), QStringLiteral("1113106↓2008-08-08 00:00:00"));
    EXPECT_EQ(legRows(meet), QStringList{QStringLiteral("-1|12|1")});
    EXPECT_EQ(shownIds(w.fgBCA()), QList<qint64>{12}) << "the round was loaded again";
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("已成功导入 1 个队新填写的棒次表！\r\n\r\n以下导入不成功：\r\n\r\n"
                                                      "单位  运动员\r\n一中  abc\r\n二中  甲"));

    // Nothing new; then a reply of another code writes nothing and shows no success.
    w.imgDownBC()->click();
    EXPECT_EQ(postedText(fake.log(QStringLiteral("bc/bc_Auth.asp")).value(1)), QStringLiteral("1113106↓2026-01-01 10:00:00"));
    EXPECT_EQ(boxes.shown().value(1).prompt, QStringLiteral("云端无新填写的棒次表！"));
    const int before = int(boxes.shown().size());
    w.imgDownBC()->click();
    EXPECT_FALSE(boxes.shown().size() > before && boxes.shown().last().prompt.startsWith(QStringLiteral("已成功导入")));
    EXPECT_EQ(legRows(meet), QStringList{QStringLiteral("-1|12|1")});
}

// A download that leaves legs 2 and 3 out (its runner named for both) shows its runners at legs 1
// and 4 with the legs between empty; an empty leg is filled where it stands and holds nobody to
// take back; an answer that cannot be read says so and changes nothing.
TEST_F(FrmBCDownloadTest, DownloadedLegsStandAtTheirLegsWithTheLegsBetweenEmpty)
{
    fake.script(QStringLiteral("bc/bc_Auth.asp"),
                QList<FakeService::Reply>{fakeAnswer(QStringLiteral("4<br>1113106↓-1↑1↑13↑1001↑2026-01-01 10:00:00↓-1↑2↑12↑1001↓"
                                                                    "-1↑3↑12↑1001↓-1↑4↑14↑1001↑2026-01-01 10:00:00↓")),
                                          fakeAnswer(QStringLiteral("4<br><html>502 Bad Gateway</html>"))});
    frmBC w(ctx, meet.da(), context);
    w.imgDownBC()->click();
    EXPECT_EQ(legRows(meet), (QStringList{"-1|13|1", "-1|14|4"}));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("已成功导入 1 个队新填写的棒次表！\r\n\r\n以下导入不成功：\r\n\r\n"
                                                      "单位  运动员\r\n一中  乙（与第3棒重复）\r\n一中  乙（与第2棒重复）"));
    const GridModel &legs = w.fgBCA()->model();
    const auto shownLegs = [&legs] {
        QStringList rows;
        for (int r = 1; r < legs.rows(); ++r)
            rows << legs.text(r, 0) + QLatin1Char('|') + legs.text(r, 3);
        return rows;
    };
    EXPECT_EQ(shownLegs(), (QStringList{"1|丙", "2|", "3|", "4|丁"}));
    EXPECT_EQ(shownIds(w.fgBCA()), (QList<qint64>{13, 0, 0, 14}));

    // "<-" and a drag back on an empty leg take nobody.
    w.fgBCA()->select(2, 1);
    w.cmdRL()->click();
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("请先在右表中选运动员！"));
    rightDrag(w.fgBCA(), 3, w.fgBCW(), QPoint(20, 20));
    EXPECT_EQ(legRows(meet), (QStringList{"-1|13|1", "-1|14|4"}));

    // "->" on the empty leg 3 puts the athlete there; leg 4 stays.
    w.fgBCA()->select(3, 1);
    w.fgBCW()->select(athleteRow(w.fgBCW(), 11), 1);
    w.cmdLR()->click();
    EXPECT_EQ(legRows(meet), (QStringList{"-1|13|1", "-1|11|3", "-1|14|4"}));
    EXPECT_EQ(shownLegs(), (QStringList{"1|丙", "2|", "3|甲", "4|丁"}));
    EXPECT_EQ(w.fgBCA()->row(), 3);

    const int before = int(boxes.shown().size());
    w.imgDownBC()->click();
    ASSERT_EQ(boxes.shown().size(), before + 1);
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("云端的回复无法读取，不是棒次表！\r\n\r\n未导入任何棒次。"));
    EXPECT_EQ(legRows(meet), (QStringList{"-1|13|1", "-1|11|3", "-1|14|4"}));
}

} // namespace
