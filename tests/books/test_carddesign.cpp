// The athlete card's stored design: the master meet's rows read back as stored and written back
// unchanged, the built-in design without rows, fields that cannot be applied, a "|" typed into a
// text, the save's clamps and its one batch, and the cards a page holds.
#include "books/carddesign.h"

#include "mastercard.h"
#include "support/fixturemeet.h"
#include "support/sourcetree.h"

#include <gtest/gtest.h>

namespace {

class CardDesignTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(meet.isOpen()); }

    // The "Card" rows the master meet database starts with (its data files).
    void addMasterRows() { addMasterCardRows(meet); }
    void addRow(const QString &name, const QString &vval)
    {
        QString sql = QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('Card', '%1', '%2')").arg(name, vval);
        meet.exec({sql});
    }
    QStringList cardRows() { return meet.rows(QStringLiteral("SELECT Name, vval FROM tb_sys WHERE Type = 'Card' ORDER BY rowid")); }
    CardDesign loaded()
    {
        CardDesign d;
        QString error;
        EXPECT_TRUE(loadCardDesign(meet.da(), d, &error)) << error.toStdString();
        return d;
    }
    void save(const CardDesign &d)
    {
        QString error;
        EXPECT_TRUE(saveCardDesign(meet.da(), d, &error)) << error.toStdString();
    }

    FixtureMeet meet;
};

TEST_F(CardDesignTest, TheMastersRowsReadBackAsStoredAndAreWrittenBackUnchanged)
{
    addMasterRows();
    const QStringList stored = cardRows();
    ASSERT_EQ(stored.size(), 11);
    const CardDesign d = loaded();

    EXPECT_EQ(d.cardWidthMm, 95);
    EXPECT_EQ(d.cardHeightMm, 66);
    EXPECT_FALSE(d.hideSex);
    EXPECT_FALSE(d.hideNumber);
    EXPECT_TRUE(d.hideGroup);
    EXPECT_TRUE(d.equalRowHeights);
    EXPECT_EQ(d.photoOption, CardPhotoBox);
    EXPECT_EQ(d.paper().name, QStringLiteral("A4"));
    EXPECT_FALSE(d.landscape);
    EXPECT_EQ((std::array<int, 4>{d.marginTop, d.marginBottom, d.marginLeft, d.marginRight}), (std::array<int, 4>{124, 124, 99, 99}));
    EXPECT_TRUE(d.fillLastPage);
    EXPECT_TRUE(d.symmetricMargins);
    EXPECT_EQ(d.tableLeft, 330);
    EXPECT_EQ(d.tableTop, 1635);
    EXPECT_EQ(d.colWidths, (std::array<double, 3>{855, 1905, 1785}));
    for (const CardTableRow &row : d.rows) {
        SCOPED_TRACE(row.key.toStdString());
        EXPECT_EQ(row.caption.font, CardFont());
        EXPECT_EQ(row.value.font, CardFont());
        EXPECT_EQ(row.height, 450);
    }
    EXPECT_EQ(d.rows[0].caption.text, QStringLiteral("姓 名:"));
    EXPECT_EQ(d.rows[0].value.text, CardNameWithSex);
    EXPECT_EQ(d.rows[5].value.text, QStringLiteral("<项目>"));
    // The sex goes with the name, so its row stays hidden although its option is off.
    EXPECT_TRUE(d.nameWithSex());
    EXPECT_EQ((std::array<bool, 6>{d.rowShown(0), d.rowShown(1), d.rowShown(2), d.rowShown(3), d.rowShown(4), d.rowShown(5)}),
              (std::array<bool, 6>{true, false, true, false, true, true}));
    EXPECT_EQ(d.photoBox, (CardBox{3510, 1245, 1635, 2340}));
    ASSERT_EQ(d.labels.size(), 2);
    // The title over the table, clear of the photo; the meet's own name above it.
    EXPECT_EQ(d.labels[0], (CardLabel{600, 630, QStringLiteral("运动员证"), {QStringLiteral("隶书"), 27.75, true, false, Qt::red}}));
    EXPECT_EQ(d.labels[1], (CardLabel{330, 225, CardMeetName, {QStringLiteral("宋体"), 14.25, true, true, Qt::blue}}));
    EXPECT_EQ(d.cardsPerPage(), (CardsPerPage{4, 2}));

    // Saved as it was read, every row comes back as the master holds it (the labels after the rest).
    save(d);
    EXPECT_EQ(cardRows(), stored);
    EXPECT_EQ(loaded(), d);
}

TEST_F(CardDesignTest, WithoutRowsTheBuiltInDesignWhichTheSaveStores)
{
    const CardDesign d = loaded();
    EXPECT_EQ(d, CardDesign());
    EXPECT_EQ(d.cardWidthMm, 95);
    EXPECT_EQ(d.cardHeightMm, 68);
    EXPECT_FALSE(d.nameWithSex());
    for (int r = 0; r < CardDesign::TableRows; ++r)
        EXPECT_TRUE(d.rowShown(r)) << r;
    EXPECT_TRUE(d.labels.isEmpty());

    save(d);
    EXPECT_EQ(meet.count(QStringLiteral("tb_sys"), QStringLiteral("Type = 'Card'")), 9);
    EXPECT_EQ(loaded(), d);
}

// Each stored field stands alone: one that does not read leaves the value before it, a short row
// sets what it has, and rows the table does not have are passed over.
TEST_F(CardDesignTest, AFieldThatCannotBeAppliedKeepsTheValueBeforeIt)
{
    addRow(QStringLiteral("C-T-P"), QStringLiteral("abc|70|1|x|0|0|7|9|100|-5|88"));
    addRow(QStringLiteral("tLTcW"), QStringLiteral("200||600|7.5"));
    addRow(QStringLiteral("tR2"), QStringLiteral("编 号:||-3|1|0|999999999|<号码>|黑体|10.5|0|1|65280"));
    addRow(QStringLiteral("tR6"), QStringLiteral("多余|宋体|12|0|0|0|多余|宋体|12|0|0|0|450"));
    addRow(QStringLiteral("tRx"), QStringLiteral("错|宋体|12|0|0|0|错|宋体|12|0|0|0|450"));
    addRow(QStringLiteral("pTable"), QStringLiteral("1|2"));
    addRow(QStringLiteral("lb"), QStringLiteral("10|20|的|宋体|12|0|0|0"));
    addRow(QStringLiteral("lb"), QStringLiteral("30|abc|编号"));

    const CardDesign d = loaded();
    const CardDesign built;
    EXPECT_EQ(d.cardWidthMm, built.cardWidthMm);
    EXPECT_EQ(d.cardHeightMm, 70);
    EXPECT_TRUE(d.hideSex);
    EXPECT_EQ(d.hideNumber, built.hideNumber);
    EXPECT_EQ(d.photoOption, built.photoOption) << "there is no option 7";
    EXPECT_EQ(d.paperIndex, built.paperIndex) << "there is no paper 9";
    EXPECT_EQ(d.marginTop, 100);
    EXPECT_EQ(d.marginBottom, built.marginBottom);
    EXPECT_EQ(d.marginLeft, 88);
    EXPECT_EQ(d.marginRight, built.marginRight);
    EXPECT_EQ(d.landscape, built.landscape);
    EXPECT_EQ(d.tableLeft, 200);
    EXPECT_EQ(d.tableTop, built.tableTop);
    EXPECT_EQ(d.colWidths, (std::array<double, 3>{600, 7.5, built.colWidths[2]}));

    const CardTableRow &row = d.rows[2];
    EXPECT_EQ(row.caption.text, QStringLiteral("编 号:"));
    EXPECT_EQ(row.caption.font.name, QStringLiteral("宋体"));
    EXPECT_EQ(row.caption.font.size, 12);
    EXPECT_TRUE(row.caption.font.bold);
    EXPECT_EQ(row.caption.font.color, QColor(Qt::black));
    EXPECT_EQ(row.value.font, (CardFont{QStringLiteral("黑体"), 10.5, false, true, QColor(Qt::green)}));
    EXPECT_EQ(row.height, 450);
    for (const CardTableRow &other : d.rows)
        EXPECT_NE(other.caption.text, QStringLiteral("多余"));

    EXPECT_EQ(d.photoBox, (CardBox{1, 2, built.photoBox.width, built.photoBox.height}));
    ASSERT_EQ(d.labels.size(), 1) << "the label \"的\" is not restored";
    EXPECT_EQ(d.labels[0].left, 30);
    EXPECT_EQ(d.labels[0].top, 0);
    EXPECT_EQ(d.labels[0].text, QStringLiteral("编号"));
    EXPECT_EQ(d.labels[0].font, CardFont());

    // And what was dropped is gone from the next save.
    save(d);
    EXPECT_EQ(meet.count(QStringLiteral("tb_sys"), QStringLiteral("Type = 'Card' AND Name = 'lb'")), 1);
}

// "|" separates the fields of a row: typed into a text it would shift every field after it on the
// next load. The save leaves it out and keeps the rest of the row in place.
TEST_F(CardDesignTest, APipeTypedIntoATextIsLeftOutOfTheStoredRow)
{
    CardDesign d;
    d.rows[4].caption.text = QStringLiteral("单|位:");
    d.rows[4].caption.font.size = 9;
    d.labels.append({100, 200, QStringLiteral("一|二||三"), {QStringLiteral("黑体"), 16, true, false, Qt::red}});
    save(d);

    const CardDesign back = loaded();
    EXPECT_EQ(back.rows[4].caption.text, QStringLiteral("单位:"));
    EXPECT_EQ(back.rows[4].caption.font.size, 9);
    ASSERT_EQ(back.labels.size(), 1);
    EXPECT_EQ(back.labels[0], (CardLabel{100, 200, QStringLiteral("一二三"), {QStringLiteral("黑体"), 16, true, false, Qt::red}}));
}

TEST_F(CardDesignTest, TheSaveKeepsTheTableOnTheCardAndItsCellsUsable)
{
    addMasterRows();
    CardDesign d = loaded();
    d.tableLeft = -240;
    d.tableTop = 149.5;
    d.colWidths = {499, 500, 0};
    d.rows[0].height = 49;
    d.rows[1].height = 50;
    d.labels.removeLast();
    save(d);

    const CardDesign back = loaded();
    EXPECT_EQ(back.tableLeft, 150);
    EXPECT_EQ(back.tableTop, 150);
    EXPECT_EQ(back.colWidths, (std::array<double, 3>{500, 500, 500}));
    EXPECT_EQ(back.rows[0].height, 200);
    EXPECT_EQ(back.rows[1].height, 50);
    EXPECT_EQ(back.labels, d.labels) << "the label rows are replaced, not added to";
    EXPECT_EQ(back, d.clampedForSave());
}

TEST_F(CardDesignTest, ASaveThatFailsChangesNothing)
{
    addMasterRows();
    const QStringList stored = cardRows();
    meet.exec({QStringLiteral("CREATE TRIGGER no_labels BEFORE INSERT ON tb_sys WHEN NEW.Name = 'lb' "
                              "BEGIN SELECT RAISE(ABORT, 'no labels'); END")});
    CardDesign d = loaded();
    d.cardWidthMm = 80;
    d.rows[3].caption.text = QStringLiteral("年 级:");
    QString error;
    EXPECT_FALSE(saveCardDesign(meet.da(), d, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no labels"))) << error.toStdString();
    EXPECT_EQ(cardRows(), stored);
}

TEST(CardsPerPage, RowsAndColumnsOfThePaperLessItsMargins)
{
    struct Case {
        int paper, width, height, top, bottom, left, right;
        bool landscape;
        CardsPerPage expected;
    };
    const Case cases[] = {
        {1, 95, 66, 100, 100, 100, 100, false, {4, 2}},   // A4 with 10 mm margins
        {1, 95, 66, 100, 100, 100, 100, true, {2, 2}},    // turned: 277 × 190 mm of room
        {1, 95, 66, 124, 124, 99, 99, false, {4, 2}},
        {1, 95, 69, 100, 100, 100, 100, false, {4, 2}},   // 4 × 69 = 276 of 277
        {1, 95, 70, 100, 100, 100, 100, false, {3, 2}},
        {0, 95, 66, 0, 0, 0, 0, false, {6, 3}},           // A3
        {4, 95, 66, 100, 100, 100, 100, false, {3, 1}},   // B5
        {1, 220, 66, 100, 100, 100, 100, false, {4, 0}},  // wider than the paper
        {1, 95, 66, 1500, 1500, 100, 100, false, {0, 2}}, // margins over the whole page
    };
    for (const Case &c : cases) {
        CardDesign d;
        d.paperIndex = c.paper;
        d.cardWidthMm = c.width;
        d.cardHeightMm = c.height;
        d.marginTop = c.top;
        d.marginBottom = c.bottom;
        d.marginLeft = c.left;
        d.marginRight = c.right;
        d.landscape = c.landscape;
        EXPECT_EQ(d.cardsPerPage(), c.expected) << c.paper << ' ' << c.width << 'x' << c.height << ' ' << c.landscape;
    }
}

} // namespace
