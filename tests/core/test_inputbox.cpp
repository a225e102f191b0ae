// The input box: what a whole-number question takes, asking again for anything else, cancel,
// and the window that shows it (its 确定 only for a number in range, 取消 and Escape).
#include "core/inputbox.h"
#include "platform/ui/inputboxdialog.h"
#include "support/inputboxhook.h"
#include "support/modalpoll.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Opens the real box for a number question, lets `act` work it, and returns the answer.
std::optional<int> runNumberBox(const std::function<void(InputBoxDialog *)> &act)
{
    installInputBoxDialog();
    // Set up before the question, because InputNumberEx does not return until the box has closed.
    // `act` therefore has to close the box itself.
    whenModalShown(act);
    const std::optional<int> answer =
        InputNumberEx(QStringLiteral("初中组男子100米预赛 参赛人(队)数为：4 ！\r\n\r\n请输入“初中组男子100米预赛”的小组数："),
                      QStringLiteral("提示"), 1, 1, 4);
    // Takes the presenter out again, so a question asked after this test does not open the real
    // window.
    setInputBoxPresenter(nullptr);
    return answer;
}

void typeInto(QLineEdit *field, const QString &text)
{
    // Selecting first makes the keys replace the text: typing 0 over the proposed 1 gives 0, not
    // 10.
    field->selectAll();
    QTest::keyClicks(field, text);
}

} // namespace

TEST(InputBox, NumberQuestionTakesOnlyItsRange)
{
    const InputBoxQuestion q{QString(), QString(), QStringLiteral("1"), true, 1, 4};
    for (const char *typed : {"1", "4", " 3 "})
        EXPECT_TRUE(q.accepts(QString::fromUtf8(typed))) << typed;
    // The whole text must be a whole number. 2.0 is refused although its value is 2, and 3a is not
    // read as 3; only blanks around the number are forgiven.
    for (const char *typed : {"0", "5", "100", "-1", "", "2.0", "二", "3a"})
        EXPECT_FALSE(q.accepts(QString::fromUtf8(typed))) << typed;
    EXPECT_EQ(q.rangeHint(), QStringLiteral("请输入 1～4 的整数"));
    EXPECT_TRUE((InputBoxQuestion{}).accepts(QStringLiteral("任何文字")));
}

TEST(InputBox, AsksAgainUntilANumberInRangeOrCancel)
{
    InputBoxHook hook;
    // The scripted answers are used up in order. 0 and 100 lie outside 1 to 9, so the same call
    // asks three times before 2 ends it.
    hook.answer(QStringLiteral("0"));
    hook.answer(QStringLiteral("100"));
    hook.answer(QStringLiteral("2"));
    EXPECT_EQ(InputNumberEx(QStringLiteral("小组数："), QStringLiteral("提示"), 1, 1, 9), 2);
    ASSERT_EQ(hook.asked().size(), 3);
    EXPECT_EQ(hook.asked().at(0).prompt, QStringLiteral("小组数："));
    EXPECT_EQ(hook.asked().at(0).proposed, QStringLiteral("1"));

    hook.answer(QStringLiteral("10"));
    hook.cancel();
    EXPECT_EQ(InputNumberEx(QStringLiteral("小组数："), QStringLiteral("提示"), 1, 1, 9), std::nullopt);
    // The hook keeps counting across calls: three questions before, then 10 refused and one
    // cancelled, makes five.
    EXPECT_EQ(hook.asked().size(), 5);

    hook.answer(QStringLiteral("一中"));
    EXPECT_EQ(InputBoxEx(QStringLiteral("单位："), QStringLiteral("提示"), QStringLiteral("二中")), QStringLiteral("一中"));
    EXPECT_EQ(hook.asked().last().proposed, QStringLiteral("二中"));
}

TEST(InputBox, WithoutAScreenTheQuestionIsCancelled)
{
    // The setter hands back the presenter it replaces, which is restored at the end. With none
    // set, the number question must give up at once, since asking again could never bring an
    // answer.
    const InputBoxPresenter previous = setInputBoxPresenter(nullptr);
    EXPECT_EQ(InputNumberEx(QStringLiteral("?"), QString(), 1, 1, 3), std::nullopt);
    EXPECT_EQ(InputBoxEx(QStringLiteral("?")), std::nullopt);
    setInputBoxPresenter(previous);
}

TEST(InputBoxDialog, OkOnlyForANumberInRange)
{
    const std::optional<int> answer = runNumberBox([](InputBoxDialog *box) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("提示"));
        EXPECT_EQ(box->field()->text(), QStringLiteral("1"));
        EXPECT_TRUE(box->promptLabel()->text().contains(QStringLiteral("请输入“初中组男子100米预赛”的小组数：")));
        EXPECT_TRUE(box->hintLabel()->isVisible());
        for (const char *refused : {"0", "100", "5", ""}) {
            typeInto(box->field(), QString::fromUtf8(refused));
            EXPECT_FALSE(box->okButton()->isEnabled()) << refused;
            // Return has to respect the disabled button as well; otherwise a refused number could
            // still leave the box as an answer.
            QTest::keyClick(box->field(), Qt::Key_Return);
            EXPECT_TRUE(box->isVisible()) << refused << ": Enter does not close the box";
        }
        typeInto(box->field(), QStringLiteral("3"));
        EXPECT_TRUE(box->okButton()->isEnabled());
        QTest::keyClick(box->field(), Qt::Key_Return);
    });
    EXPECT_EQ(answer, 3);
}

TEST(InputBoxDialog, CancelAndEscapeGiveNoAnswer)
{
    EXPECT_EQ(runNumberBox([](InputBoxDialog *box) { box->cancelButton()->click(); }), std::nullopt);
    EXPECT_EQ(runNumberBox([](InputBoxDialog *box) { QTest::keyClick(box->field(), Qt::Key_Escape); }), std::nullopt);
    EXPECT_EQ(runNumberBox([](InputBoxDialog *box) { box->close(); }), std::nullopt);
}

TEST(InputBoxDialog, ATextBoxTakesAnyText)
{
    InputBoxDialog box(InputBoxQuestion{QStringLiteral("单位："), QString(), QString()});
    EXPECT_TRUE(box.okButton()->isEnabled());
    // The box is never shown here, so isVisible would be false for any label; isHidden tells
    // whether the hint itself was switched off.
    EXPECT_TRUE(box.hintLabel()->isHidden());
    EXPECT_EQ(box.answer(), std::nullopt) << "not yet closed with 确定";
}
