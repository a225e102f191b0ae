// The date field: digits typed into the part under the cursor, the date counted when the field
// is left, and the least date held then.
#include "platform/ui/datefield.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class DateFieldTest : public testing::Test {
protected:
    void SetUp() override
    {
        field.setDate(QDate(2026, 12, 16));
        field.show();
        field.setFocus();
    }
    // A click on the middle of a part of "yyyy-MM-dd" (chars 0-3, 5-6, 8-9).
    void clickAt(int firstChar, int chars)
    {
        QLineEdit *line = field.findChild<QLineEdit *>();
        const QFontMetrics fm(line->font());
        const QString text = line->text();
        const int x = fm.horizontalAdvance(text.left(firstChar)) + fm.horizontalAdvance(text.mid(firstChar, chars)) / 2;
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->contentsMargins().left() + 2 + x, line->height() / 2));
    }

    DateField field;
};

} // namespace

TEST_F(DateFieldTest, DigitsGoIntoThePartUnderTheCursor)
{
    struct Case {
        int firstChar, chars;  // the part clicked
        const char *typed;
        QDate date;            // once the field is left
    } cases[] = {
        {8, 2, "18", QDate(2026, 12, 18)},
        {8, 2, "5", QDate(2026, 12, 5)},
        {5, 2, "03", QDate(2026, 3, 16)},
        {5, 2, "0520", QDate(2026, 5, 20)},  // the month, then on into the day
        {0, 4, "2027", QDate(2027, 12, 16)},
    };
    for (const Case &c : cases) {
        field.setDate(QDate(2026, 12, 16));
        clickAt(c.firstChar, c.chars);
        QTest::keyClicks(&field, c.typed);
        QTest::keyClick(&field, Qt::Key_Return);
        EXPECT_EQ(field.date(), c.date) << c.typed;
    }

    // The cursor put inside the whole day by the arrow keys: the digits replace it too.
    field.setDate(QDate(2026, 12, 16));
    field.findChild<QLineEdit *>()->setCursorPosition(9);
    QTest::keyClicks(&field, "21");
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(field.date(), QDate(2026, 12, 21));
}

TEST_F(DateFieldTest, ATypedDateCountsOnceWhenTheFieldIsLeft)
{
    QSignalSpy changes(&field, &QDateEdit::dateChanged);
    clickAt(8, 2);
    QTest::keyClicks(&field, "28");
    EXPECT_EQ(changes.count(), 0);
    QTest::keyClick(&field, Qt::Key_Return);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toDate(), QDate(2026, 12, 28));
}

TEST_F(DateFieldTest, TheLeastDateHoldsWhenTheFieldIsLeftNotWhileTyping)
{
    field.setLeastDate(QDate(2026, 12, 14));
    // Below it on the way: the day typed first, then the month after it.
    clickAt(8, 2);
    QTest::keyClicks(&field, "05");
    clickAt(5, 2);
    QTest::keyClicks(&field, "01");
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(field.date(), QDate(2026, 12, 14)) << "a year typed nowhere leaves 2026-01-05, below the least";

    clickAt(0, 4);
    QTest::keyClicks(&field, "2027");
    clickAt(5, 2);
    QTest::keyClicks(&field, "01");
    clickAt(8, 2);
    QTest::keyClicks(&field, "05");
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(field.date(), QDate(2027, 1, 5));

    // The arrows stop at it; a least date above the date raises the date.
    field.setDate(QDate(2026, 12, 14));
    field.stepBy(-1);
    EXPECT_EQ(field.date(), QDate(2026, 12, 14));
    field.setLeastDate(QDate(2026, 12, 20));
    EXPECT_EQ(field.date(), QDate(2026, 12, 20));
}
