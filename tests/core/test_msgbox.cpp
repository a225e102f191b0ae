#include "core/msgbox.h"
#include "platform/ui/msgboxdialog.h"
#include "support/modalpoll.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Opens the real box, lets `act` press a button or close it, and returns the answer.
int runBox(long style, const std::function<void(MsgBoxDialog *)> &act, const QString &prompt = QStringLiteral("提示文字"))
{
    installMsgBoxDialog();
    whenModalShown(act);
    const int answer = MsgBoxEx(prompt, style, QStringLiteral("提示"));
    setMsgBoxPresenter(nullptr);
    return answer;
}

void closeBox(MsgBoxDialog *box) { box->close(); }

} // namespace

TEST(MsgBox, StyleFields)
{
    struct Case { long style; int buttons, icon, def; } cases[] = {
        {0, 0, 0, 0}, {-5, 0, 0, 0}, {16, 0, 1, 0}, {36, 4, 2, 0}, {36 + 256, 4, 2, 1},
        {3 + 512, 3, 0, 2}, {768 + 4, 4, 0, 0}, {64 + 4096, 0, 4, 0},
    };
    for (const auto &c : cases) {
        const MsgBoxFields f = msgBoxFields(c.style);
        EXPECT_EQ(f.buttons, c.buttons) << c.style;
        EXPECT_EQ(f.icon, c.icon) << c.style;
        EXPECT_EQ(f.defaultButton, c.def) << c.style;
    }
}

TEST(MsgBox, ClosedWithoutButtonGivesDefault)
{
    struct Case { long style; int answer; } cases[] = {
        {0, MsgOK}, {16, MsgOK}, {36, MsgYes}, {36 + 256, MsgNo}, {3 + 512, MsgCancel},
        {2 + 256, MsgRetry}, {1 + 256, MsgCancel}, {5, MsgRetry}, {6, 0}, {15, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(runBox(c.style, closeBox), c.answer) << c.style;
}

TEST(MsgBox, ButtonsGiveTheirCodes)
{
    // Yes/No/Cancel: every button in turn.
    for (int i = 0; i < 3; ++i) {
        const int expected[3] = {MsgYes, MsgNo, MsgCancel};
        EXPECT_EQ(runBox(3, [i](MsgBoxDialog *box) { QTest::mouseClick(box->button(i), Qt::LeftButton); }), expected[i]);
    }
    // Abort/Retry/Ignore shows all three; OK shows only the middle one.
    runBox(2, [](MsgBoxDialog *box) {
        EXPECT_EQ(box->button(0)->text(), QStringLiteral("中止"));
        EXPECT_EQ(box->button(2)->text(), QStringLiteral("忽略"));
        box->close();
    });
    runBox(0, [](MsgBoxDialog *box) {
        EXPECT_TRUE(box->button(0)->isHidden());
        EXPECT_FALSE(box->button(1)->isHidden());
        EXPECT_TRUE(box->button(2)->isHidden());
        EXPECT_EQ(box->button(1)->text(), QStringLiteral("确定"));
        EXPECT_EQ(box->DefButton(), 1);
        box->close();
    });
    // Enter presses the default button.
    EXPECT_EQ(runBox(4 + 256, [](MsgBoxDialog *box) { QTest::keyClick(box->button(2), Qt::Key_Return); }), MsgNo);
}

TEST(MsgBox, IconAndWidth)
{
    runBox(16, [](MsgBoxDialog *box) {
        EXPECT_FALSE(box->picture()->pixmap().isNull());
        EXPECT_EQ(box->width(), 410);   // 6150 twips for a short message
        box->close();
    });
    runBox(0, [](MsgBoxDialog *box) {
        EXPECT_TRUE(box->picture()->pixmap().isNull());
        box->close();
    });
    int buttonX = 0;
    runBox(0, [&](MsgBoxDialog *box) {
        EXPECT_GT(box->width(), 410);   // a long line widens the box
        buttonX = box->button(1)->x();
        box->close();
    }, QString(120, QChar(0x4E2D)));
    EXPECT_EQ(buttonX, 214);            // the buttons keep their places
}

TEST(MsgBox, WithoutPresenterTheDefaultAnswers)
{
    setMsgBoxPresenter(nullptr);
    EXPECT_EQ(MsgBoxEx(QStringLiteral("x"), 36 + 256, QString()), MsgNo);
}

// A name typed or read from a file may carry a mark that turns the direction of text: in a box
// it is written out by its code and turns nothing, in the prompt and in the title alike.
TEST(MsgBox, NoControlInAMessageTurnsOrHidesItsText)
{
    QString shownPrompt, shownTitle;
    const MsgBoxPresenter previous = setMsgBoxPresenter([&](const QString &prompt, long, const QString &title) {
        shownPrompt = prompt;
        shownTitle = title;
        return MsgOK;
    });
    const struct {
        char16_t control;
        const char *code;
    } cases[] = {{0x202E, "U+202E"}, {0x202D, "U+202D"}, {0x2067, "U+2067"}, {0x200F, "U+200F"},
                 {0x061C, "U+061C"}, {0x0001, "U+0001"}, {0x009B, "U+009B"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const QString typed = QStringLiteral("运动会") + QChar(c.control) + QStringLiteral("名");
        MsgBoxEx(QStringLiteral("不能改名为“") + typed + QStringLiteral("”！\r\n\r\n其他设置仍在窗口中。"), MsgInformation, typed);
        const QString written = QStringLiteral("运动会〈") + QLatin1String(c.code) + QStringLiteral("〉名");
        EXPECT_EQ(shownPrompt, QStringLiteral("不能改名为“") + written + QStringLiteral("”！\r\n\r\n其他设置仍在窗口中。"));
        EXPECT_EQ(shownTitle, written);
    }
    setMsgBoxPresenter(previous);
}

// A question naming many rows, or a line longer than the screen is wide, stays whole on the
// screen: its lines broken at the screen's width, its frame within the usable screen, every
// line of the text shown above the buttons (scrolled, where there are more than the screen is
// high).
TEST(MsgBox, ALongQuestionStaysWholeOnTheScreen)
{
    const QString longLine = QString(300, QChar(0x4E2D));
    QStringList rows;
    for (int i = 0; i < 15; ++i)
        rows << QStringLiteral("初中男子组 男子100米 预赛 第%1组 %2道 某某某（第一实验中学） 12.34").arg(i + 1).arg(i % 8 + 1);
    const struct {
        const char *name;
        QString prompt;
    } cases[] = {{"one long line", longLine},
                 {"fifteen rows and a long line", rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") + longLine},
                 {"more rows than the screen is high", QStringList(rows + rows + rows + rows + rows).join(QStringLiteral("\r\n"))
                                                           + QStringLiteral("\r\n\r\n") + longLine}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        runBox(MsgYesNo | MsgExclamation | MsgDefaultButton2, [](MsgBoxDialog *box) {
            QApplication::processEvents();
            const QRect area = box->screen()->availableGeometry();
            EXPECT_TRUE(area.contains(box->frameGeometry()));
            const QLabel *text = box->messageLabel();
            const QWidget *place = box->textArea();
            EXPECT_LE(place->geometry().right(), box->width());
            EXPECT_LE(text->width(), place->width());
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "every broken line shown";
            EXPECT_LE(place->geometry().bottom(), box->button(0)->mapTo(box, QPoint(0, 0)).y());
            box->close();
        }, c.prompt);
    }
}
