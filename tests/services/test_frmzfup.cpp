// The team-totals publishing window: the main groups it lists and chooses, "发布" blinking while
// the page goes out and the box it ends with, and the setting that publishes totals with results.
#include "services/ui/frmzfup.h"

#include "platform/ui/combopro.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class FrmZFUpTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The third argument puts group 2 under group 1, so the window must leave it out of its
        // list. Only group 1 gets a publishing time, and the stored setting starts as '1'.
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("乙组"));
        meet.exec({QStringLiteral("UPDATE tb_Group SET ZFUpTime = '05-01 09:00' WHERE gID = 1"),
                   QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('ZFUp', 'Rsyn', '1')")});
    }
    FixtureMeet meet;
    MsgBoxHook boxes;
};

TEST_F(FrmZFUpTest, PublishesTheChosenGroupBlinkingAndTellsHowItWent)
{
    TeamTotalsPageRequest request;
    request.GgID = 3;
    QList<int> asked;
    bool blinked = false;
    QString answer = QStringLiteral("05-12 14:30");
    // The callback needs the window, but is built before the window exists. It captures this
    // pointer by reference, and the pointer is set right after construction, so the callback must
    // not run before that.
    frmZFUp *window = nullptr;
    frmZFUp w(meet.da(), request, [&](int gID, QString *name) {
        asked << gID;
        // The button turned white and its timer runs while the page goes out.
        blinked = window->Uploading && window->tmUp()->isActive()
                  && window->cmdZFUp()->property("BackColor").value<QColor>() == QColor(Qt::white);
        *name = gID == 3 ? QStringLiteral("乙组") : QStringLiteral("甲组");
        // A returned time means success and an empty text failure. On success the time is also
        // stored in the meet, where the window finds it for its list.
        if (!answer.isEmpty())
            meet.exec({QStringLiteral("UPDATE tb_Group SET ZFUpTime = '%1' WHERE gID = %2").arg(answer).arg(gID)});
        return answer;
    });
    window = &w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("总分发布&设置"));
    // Group 1 is row 0 and group 3 is row 1, so the requested GgID 3 gives ListIndex 1.
    ASSERT_EQ(w.cpG()->ListCount(), 2) << "main groups only";
    EXPECT_EQ(w.cpG()->List(0), QStringLiteral("甲组        05-01 09:00 更新"));
    EXPECT_EQ(w.cpG()->ListIndex(), 1) << "the requested group is chosen";

    // The click returns only after the callback has run and the box has been recorded, so the
    // results can be checked at once.
    QTest::mouseClick(w.cmdZFUp(), Qt::LeftButton);
    EXPECT_EQ(asked, QList<int>{3});
    EXPECT_TRUE(blinked);
    EXPECT_FALSE(w.Uploading);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().prompt, QStringLiteral("乙组团体总分表 发布成功！"));
    EXPECT_EQ(w.cpG()->List(1), QStringLiteral("乙组        05-12 14:30 更新")) << "the list shows the new time";
    // The timer is still running after the upload. Its next tick, called by hand here to avoid
    // waiting, finds Uploading false, stops the timer and restores the button's colour.
    w.tmUp_Timer();
    EXPECT_FALSE(w.tmUp()->isActive());
    EXPECT_EQ(w.cmdZFUp()->property("BackColor").value<QColor>(), QColor(0xFF, 0xC0, 0xC0));

    // Another group, and a failure.
    w.cpG()->setListIndex(0);
    // Choosing a row changes GgID, which decides what the next click publishes.
    EXPECT_EQ(w.GgID, 1);
    // The callback holds answer by reference, so clearing it makes the same callback report a
    // failure and skip the update.
    answer.clear();
    boxes.clear();
    QTest::mouseClick(w.cmdZFUp(), Qt::LeftButton);
    EXPECT_EQ(asked, (QList<int>{3, 1}));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().prompt, QStringLiteral("甲组团体总分表 发布失败！\r\n\r\n若电脑网络正常，建议过会儿再试试..."));
    EXPECT_EQ(boxes.shown().first().style, MsgCritical);
}

TEST_F(FrmZFUpTest, TheSettingIsWrittenAtOnceAndTheFirstGroupChosenWithoutOne)
{
    // GgID is left unset, so the window falls back to the first row.
    TeamTotalsPageRequest request;
    request.chkRsyn = true;
    frmZFUp w(meet.da(), request, [](int, QString *) { return QString(); });
    EXPECT_EQ(w.cpG()->ListIndex(), 0);
    EXPECT_EQ(w.GgID, 1);
    EXPECT_TRUE(w.chkRsyn()->isChecked());
    // Each click is followed by a query on the meet itself, which shows that the value is stored
    // without any saving step: '0' after the first, '1' again after the second.
    w.chkRsyn()->click();
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'ZFUp' AND Name = 'Rsyn'")).toString(),
              QStringLiteral("0"));
    w.chkRsyn()->click();
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'ZFUp' AND Name = 'Rsyn'")).toString(),
              QStringLiteral("1"));
}

} // namespace
