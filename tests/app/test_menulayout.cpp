/*
 * Checks the layout rules of the main menu: how a button's tag is parsed into a panel point and
 * items, where panels and items land in the window at a given scale, and which picture file
 * belongs to which store cell. The tests with made-up tags fix the grammar. The test over the real
 * button table then parses each button's tag with the same parser and feeds the points into the
 * rectangle calculation, so a wrong tag in the table shows up there.
 */
#include "app/menulayout.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(MenuLayout, ReadsTheTagOfASubMenu)
{
    // ASCII semicolons separate the panel point from the items, and ASCII commas split an item
    // into x, y and tip. The full-width "，" and "、" are part of the tip.
    const auto layout = parseMenuTag(QStringLiteral("177,238;187,243,第一项、说明;188,278,第二项，说明"));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->panel, QPoint(177, 238));
    ASSERT_EQ(layout->items.size(), 2);
    EXPECT_EQ(layout->items[0].pos, QPoint(187, 243));
    EXPECT_EQ(layout->items[0].tip, QStringLiteral("第一项、说明"));
    EXPECT_EQ(layout->items[1].pos, QPoint(188, 278));
    EXPECT_EQ(layout->items[1].tip, QStringLiteral("第二项，说明"));
}

TEST(MenuLayout, TagsThatAreNoLayoutOrBreakTheGrammar)
{
    // One bad number rejects the whole tag, as "18x" does, while a missing tip is accepted as
    // empty. The last case has seven items, of which "g" is dropped.
    struct Case {
        const char *tag;
        int items;        // -1: not a layout
        const char *firstTip;
    } cases[] = {
        {"奖状设计、生成、打印", -1, ""},                       // a direct button's tip
        {"特殊功能：1、微信发布；2、云服务", -1, ""},            // full-width semicolons are text
        {"177,238", -1, ""},                                   // a panel without items
        {"177,238;18x,243,项", -1, ""},
        {"177;187,243,项", -1, ""},
        {"177,238;187,243,一项,带逗号", 1, "一项"},            // an ASCII comma cuts the tip
        {"177,238;187,243", 1, ""},
        {"1,1;1,2,a;1,3,b;1,4,c;1,5,d;1,6,e;1,7,f;1,8,g", 6, "a"}, // at most six items
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        const auto layout = parseMenuTag(QString::fromUtf8(c.tag));
        if (c.items < 0) {
            EXPECT_FALSE(layout);
            continue;
        }
        ASSERT_TRUE(layout);
        ASSERT_EQ(layout->items.size(), c.items);
        EXPECT_EQ(layout->items[0].tip, QString::fromUtf8(c.firstTip));
    }
}

TEST(MenuLayout, EveryButtonTagFitsItsButtonAndTheWindow)
{
    const QList<MenuButtonDef> &buttons = mainMenuButtons();
    ASSERT_EQ(buttons.size(), 11);
    const QRect window(QPoint(0, 0), mainWindowSize());
    QSet<int> codes;
    for (const MenuButtonDef &b : buttons) {
        SCOPED_TRACE(b.index);
        EXPECT_FALSE(b.caption.isEmpty());
        EXPECT_TRUE(window.contains(b.geometry));
        const auto layout = parseMenuTag(b.tag);
        // A tag that does not parse is taken as a direct button's tip, so a typing error in a
        // sub-menu's tag fails here.
        EXPECT_EQ(!layout, isDirectButton(b.index));
        if (!layout) {
            EXPECT_FALSE(b.tag.isEmpty());
            continue;
        }
        // The panel opens beside its own column and never over a button.
        ASSERT_EQ(layout->items.size(), b.itemCaptions.size());
        // Items are numbered from 1 in the rectangle and code functions, but stored from 0.
        for (qsizetype k = 0; k < layout->items.size(); ++k) {
            const int item = int(k) + 1;
            const QRect spot = menuItemRect(layout->items[k].pos, item, 1.0);
            EXPECT_TRUE(window.contains(spot)) << item;
            for (const MenuButtonDef &other : buttons)
                EXPECT_FALSE(spot.intersects(other.geometry)) << item << " over button " << other.index;
            EXPECT_FALSE(layout->items[k].tip.isEmpty());
            // Looked up before the insert, so that two items sharing a code are caught.
            EXPECT_FALSE(codes.contains(menuCode(b.index, item)));
            codes.insert(menuCode(b.index, item));
        }
    }
    // The dispatcher's codes: two, four, three, six, five, five, three and four items.
    EXPECT_EQ(codes.size(), 32);
    EXPECT_TRUE(codes.contains(36) && codes.contains(45) && codes.contains(84) && codes.contains(63));
    EXPECT_FALSE(codes.contains(37) || codes.contains(64) || codes.contains(71));
}

TEST(MenuLayout, PanelsAndItemsSitAboveTheirLayoutPointAndScale)
{
    EXPECT_EQ(menuPanelPos(QPoint(177, 238), 1.0), QPoint(177, 181));
    // The point is raised by 57 and then scaled, with halves rounded up: 177 * 1.5 = 265.5 gives
    // 266, and (238 - 57) * 1.5 = 271.5 gives 272.
    EXPECT_EQ(menuPanelPos(QPoint(177, 238), 1.5), QPoint(266, 272));
    EXPECT_EQ(menuItemRect(QPoint(187, 243), 1, 1.0), QRect(186, 185, 144, 24));
    // The item number affects the size: item 2 is one pixel narrower and lower than items 1 and 6,
    // though its offset from the layout point is the same (-1, -58).
    EXPECT_EQ(menuItemRect(QPoint(187, 284), 2, 1.0), QRect(186, 226, 143, 23));
    EXPECT_EQ(menuItemRect(QPoint(187, 436), 6, 1.0).size(), QSize(144, 24));
    EXPECT_EQ(menuItemRect(QPoint(187, 243), 1, 2.0), QRect(372, 370, 288, 48));
}

TEST(MenuLayout, PictureFilesFillTheirStoreCells)
{
    // After "A" come the row and the column, so A31 is row 3, column 1. Letter case, folder and
    // extension do not matter in the accepted names. A08 fails on its column, A1 and A123 on their
    // length.
    struct Case {
        const char *file;
        int row;   // -1: not a store picture
        int column;
    } cases[] = {
        {"A00.dat", 0, 0}, {"A31.dat", 3, 1}, {"A97.DAT", 9, 7}, {"a52.dat", 5, 2},
        {"AA0.dat", 11, 0},                      // button 10's hover picture
        {"B1.dat", 10, 1}, {"B3.svg", 10, 3},     // the grid markers of other windows
        {"/x/DAT/A47.dat", 4, 7},
        {"A08.dat", -1, 0}, {"A1.dat", -1, 0}, {"A123.dat", -1, 0}, {"AB1.dat", -1, 0},
        {"B12.dat", -1, 0}, {"C00.dat", -1, 0}, {"QY02.DAT", -1, 0}, {"F14.DAT", -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const auto cell = pictureStoreCell(QString::fromUtf8(c.file));
        if (c.row < 0) {
            EXPECT_FALSE(cell);
            continue;
        }
        ASSERT_TRUE(cell);
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        EXPECT_EQ(*cell, (StoreCell{c.row, c.column}));
    }
    // Row 10 holds the "B" pictures, so button 10's hover picture moves to row 11.
    EXPECT_EQ(hoverPictureRow(10), 11);
    EXPECT_EQ(hoverPictureRow(3), 3);
}
