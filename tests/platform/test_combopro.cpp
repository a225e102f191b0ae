#include "platform/ui/combopro.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// A shown list of three items with counters of its signals.
class ComboProTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char *t : {"a", "b", "c"})
            cp.AddItem(QString::fromLatin1(t));
        for (int i = 0; i < 3; ++i) {
            cp.setItemData(i, 10 + i);
            cp.setItemSt(i, QStringLiteral("xyz").mid(i, 1));
        }
        cp.show();
        QObject::connect(&cp, &ComboPro::Change, [this] { changes.append(cp.ListIndex()); });
        QObject::connect(&cp, &ComboPro::Keydown, [this](int *code) {
            keys.append(*code);
            if (swallowSideKeys)
                *code = 0;
        });
    }

    // A choice with the mouse: the list opens and the item is clicked.
    void clickItem(int index)
    {
        cp.ComboDropDown(true);
        QAbstractItemView *view = cp.Combo()->view();
        const QRect r = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }

    ComboPro cp;
    QList<int> changes;
    QList<int> keys;
    bool swallowSideKeys = false;
};

} // namespace

TEST_F(ComboProTest, SameMouseChoiceTwiceReportsOnceUnlessAutoEndEdit)
{
    clickItem(1);
    clickItem(1);
    EXPECT_EQ(changes, QList<int>{1});
    cp.setAutoEndEdit(true);
    clickItem(1);
    EXPECT_EQ(changes, (QList<int>{1, 1}));
}

TEST_F(ComboProTest, ClearForgetsTheReportedChoice)
{
    cp.setListIndex(0);
    cp.Clear();
    cp.AddItem("new");
    EXPECT_EQ(cp.ItemSt(0), "");
    cp.setListIndex(0);
    EXPECT_EQ(changes, (QList<int>{0, 0}));
}

TEST_F(ComboProTest, ChoiceFromCodeReportsOnlyANewIndex)
{
    cp.setListIndex(2);
    cp.setListIndex(2);
    EXPECT_EQ(changes, QList<int>{2});
    cp.setText("A"); // no item has this text in this case
    cp.setText("zz");
    EXPECT_EQ(cp.ListIndex(), 2);
    EXPECT_EQ(changes, QList<int>{2});
    cp.setText("a");
    EXPECT_EQ(changes, (QList<int>{2, 0}));
    EXPECT_EQ(cp.Text(), "a");
}

TEST_F(ComboProTest, ArrowsInTheOpenListSettleOnEnterOnly)
{
    cp.setListIndex(0);
    changes.clear();
    cp.ComboDropDown(true);
    ASSERT_TRUE(cp.listOpen());
    QAbstractItemView *view = cp.Combo()->view();
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_TRUE(changes.isEmpty());
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(changes, QList<int>{2});
    EXPECT_FALSE(cp.listOpen());
}

TEST_F(ComboProTest, ArrowsOnTheClosedListGoToTheWindow)
{
    cp.setListIndex(1);
    QTest::keyClick(cp.Combo(), Qt::Key_Down);
    QTest::keyClick(cp.Combo(), Qt::Key_Up);
    EXPECT_EQ(keys, (QList<int>{40, 38}));
    EXPECT_EQ(cp.ListIndex(), 1);
    EXPECT_EQ(changes, QList<int>{1});

    swallowSideKeys = true;
    QTest::keyClick(cp.Combo(), Qt::Key_Right);
    EXPECT_EQ(keys.last(), 39);
    EXPECT_EQ(cp.ListIndex(), 1);
}

TEST_F(ComboProTest, SpaceOpensAndClosingFromCodeSettles)
{
    QTest::keyClick(cp.Combo(), Qt::Key_Space);
    EXPECT_TRUE(cp.listOpen());
    cp.Combo()->setCurrentIndex(2);
    cp.ComboDropDown(false);
    EXPECT_FALSE(cp.listOpen());
    EXPECT_EQ(changes, QList<int>{2});
}

TEST_F(ComboProTest, RemoveItemShiftsItemTexts)
{
    cp.RemoveItem(1);
    ASSERT_EQ(cp.ListCount(), 2);
    EXPECT_EQ(cp.List(1), "c");
    EXPECT_EQ(cp.ItemSt(1), "z");
    EXPECT_EQ(cp.ItemData(1), 12);
    cp.RemoveItem(5); // ignored
    EXPECT_EQ(cp.ListCount(), 2);

    // An item put at a position the list refuses is appended.
    cp.AddItem("d", 9);
    EXPECT_EQ(cp.List(2), "d");
    cp.AddItem("first", 0);
    EXPECT_EQ(cp.ItemSt(1), "x");
}

// A long list opens with the rows asked for and a scroll bar, in every style: some styles open
// a list as a menu of all its rows.
TEST(ComboProList, OpensWithTheVisibleRowsAskedFor)
{
    ComboPro cp;
    cp.setVisibleItems(12);
    cp.Clear();
    for (int i = 0; i < 32; ++i)
        cp.AddItem(QStringLiteral("2025-03-%1").arg(i + 1));
    cp.show();
    cp.ComboDropDown(true);
    QAbstractItemView *view = cp.Combo()->view();
    ASSERT_TRUE(view->isVisible());
    const int row = view->sizeHintForRow(0);
    EXPECT_LE(view->height(), 13 * row);
    EXPECT_GE(view->height(), 11 * row);
    cp.ComboDropDown(false);
}

TEST(ComboProLifetime, ControlDestroyedWithItsListOpen)
{
    // The list closes its popup while it is destroyed, after the control it reports to;
    // the sanitizer build sees a call into the half-destroyed control here.
    auto *cp = new ComboPro;
    cp->AddItem(QStringLiteral("a"));
    cp->show();
    cp->ComboDropDown(true);
    ASSERT_TRUE(cp->listOpen());
    delete cp;
}
