// Certificate designs in tb_Award: what the designer stores and reads back, the renumbering of
// the rows, a save that cannot be half done, and the certificate markup every writer emits.
#include "documents/awarddesign.h"
#include "core/fileutil.h"
#include "documents/markupwriter.h"
#include "support/fixturemeet.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class AwardDesignTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(meet.isOpen()); }

    // Each row comes back as its columns joined by bars. val holds bars too, so in
    // "0|Paper0|A4|1|297|210" only the first two pieces are the id and the name.
    QStringList stored() { return meet.rows(QStringLiteral("SELECT awID, Name, val FROM tb_Award ORDER BY awID")); }
    QStringList storedTexts(const QString &name)
    {
        return meet.rows(QStringLiteral("SELECT val FROM tb_Award WHERE Name = '%1' ORDER BY awID").arg(name));
    }
    // The starting designs of a new meet, with an id gap, and the places to print at 6.
    void seedStartingDesigns()
    {
        // The ids 2, 3, 6 and 7 are free. The doubled backslashes put the four characters \r\n as
        // plain letters into the last row, not a line break, because SQLite does not interpret
        // backslashes in a string.
        meet.exec({QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (-1, 'McSJCh', '6|0|1'),"
                                  " (0, 'Paper1', '32K|1|184|130'),"
                                  " (1, 'lb1', '435|2040|3105|420|[单位]：|黑体|21|1|0|0|0'),"
                                  " (4, 'Paper0', '32K|1|184|130'),"
                                  " (5, 'lb0', '435|2040|3105|420|[姓名]同学：|黑体|21|1|0|0|0'),"
                                  " (8, 'lb0', '435|4380|9570|645|第[名次]名\\r\\n|隶书|32.25|1|0|255|2')")});
    }

    FixtureMeet meet;
};

AwardText text(double left, double top, double width, double height, const QString &words)
{
    AwardText t;
    t.setGeometry(left, top, width, height);
    t.setText(words);
    return t;
}

TEST_F(AwardDesignTest, ALandscapeDesignKeepsItsLargerWidthAndEveryTextPropertyOnReload)
{
    AwardDesign design;
    design.paperName = QStringLiteral("A4");
    design.landscape = true;
    // The sides are given as they lie on the landscape sheet, so the width is the larger one. The
    // row keeps this order (1|297|210), and a load that turned the sides because of the landscape
    // flag would give 210 by 297.
    design.widthMm = 297;
    design.heightMm = 210;
    AwardText title = text(435, 765, 9555.5, 1125, QStringLiteral("奖  状"));
    title.setFontName(QStringLiteral("隶书"));
    title.setFontSize(32.25);
    title.setBold(true);
    title.setItalic(true);
    title.setColour(255);
    title.setAlignment(AwardText::AlignCentre);
    design.items << title << text(2250, 5745, 7740, 285, QStringLiteral("[运动会名]\r\n组委会"));
    QString error;
    ASSERT_TRUE(SaveAwardDesign(meet.da(), AwardKind::Individual, design, true, false, &error)) << error.toStdString();
    // Options, paper and texts run on from -1, with the texts in the order of design.items.
    // Nothing here sets the places; 8 is what the save stores for them, and the arguments true and
    // false follow as 1 and 0. The real line break in the second text is stored unchanged.
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("-1|McSJCh|8|1|0"), QStringLiteral("0|Paper0|A4|1|297|210"),
                                     QStringLiteral("1|lb0|435|765|9555.5|1125|奖  状|隶书|32.25|1|1|255|2"),
                                     QStringLiteral("2|lb0|2250|5745|7740|285|[运动会名]\r\n组委会|宋体|28|0|0|0|0")}));

    const std::optional<AwardDesignSet> loaded = LoadAwardDesigns(meet.da(), &error);
    ASSERT_TRUE(loaded) << error.toStdString();
    EXPECT_TRUE(loaded->options.handTime);
    EXPECT_FALSE(loaded->options.chineseUnits);
    EXPECT_EQ(loaded->options.places, 8);
    const AwardDesign back = loaded->kinds.value(AwardKind::Individual);
    EXPECT_TRUE(back.paperStored);
    EXPECT_EQ(back.paperName, QStringLiteral("A4"));
    EXPECT_TRUE(back.landscape);
    EXPECT_EQ(back.widthMm, 297) << "the landscape width is not swapped again";
    EXPECT_EQ(back.heightMm, 210);
    ASSERT_EQ(back.items.size(), 2);
    const AwardText &t = back.items.at(0);
    EXPECT_EQ(t.width(), 9555.5);
    EXPECT_EQ(t.fontName(), QStringLiteral("隶书"));
    EXPECT_EQ(t.fontSize(), 32.25);
    EXPECT_TRUE(t.bold() && t.italic());
    EXPECT_EQ(t.colour(), 255u);
    EXPECT_EQ(t.alignment(), AwardText::AlignCentre);
    EXPECT_EQ(back.items.at(1).text(), QStringLiteral("[运动会名]\r\n组委会"));
    EXPECT_FALSE(loaded->kinds.value(AwardKind::Team).paperStored) << "the team has no design yet";

    // Saved again as it was read: the same rows.
    const QString byId = QStringLiteral("SELECT Name, val FROM tb_Award ORDER BY awID");
    // The query orders by awID but leaves it out of the result, so the save may hand out other ids
    // as long as names, values and their order stay the same.
    const QStringList before = meet.rows(byId);
    ASSERT_TRUE(SaveAwardDesign(meet.da(), AwardKind::Individual, back, true, false, &error)) << error.toStdString();
    EXPECT_EQ(meet.rows(byId), before);
}

TEST_F(AwardDesignTest, TheTeamBorrowingTheIndividualDesignStoresItAsTheTeamsAtTheNextSave)
{
    seedStartingDesigns();
    QString error;
    const std::optional<AwardDesignSet> loaded = LoadAwardDesigns(meet.da(), &error);
    ASSERT_TRUE(loaded) << error.toStdString();
    EXPECT_EQ(loaded->options.places, 6);
    EXPECT_TRUE(loaded->options.chineseUnits);
    const QStringList individual = storedTexts(QStringLiteral("lb0"));

    // The designer shows the individual paper and texts for the team and saves them.
    ASSERT_TRUE(SaveAwardDesign(meet.da(), AwardKind::Team, loaded->kinds.value(AwardKind::Individual), false, false, &error))
        << error.toStdString();
    // The kind passed to the save decides the row names, not the kind the design was read from:
    // Team writes Paper1 and lb1. The seeded lb1 row with [单位] must be gone, since the lists are
    // compared whole.
    EXPECT_EQ(storedTexts(QStringLiteral("lb1")), individual);
    EXPECT_EQ(storedTexts(QStringLiteral("lb0")), individual) << "the individual design stays as it was";
    // The seeded row was 6|0|1. The two false arguments replace the flags, and the 6, which the
    // call does not pass, is taken over from the old row.
    EXPECT_EQ(storedTexts(QStringLiteral("McSJCh")), QStringList{QStringLiteral("6|0|0")}) << "the places are kept";
    const std::optional<AwardDesign> team = readAwardDesign(meet.da(), true, &error);
    ASSERT_TRUE(team) << error.toStdString();
    EXPECT_EQ(team->items, loaded->kinds.value(AwardKind::Individual).items);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Award"), QStringLiteral("Name = 'Paper1'")), 1);

    // Certificate printing keeps its places in the same row.
    ASSERT_TRUE(WriteAwardPlaces(meet.da(), 3, &error)) << error.toStdString();
    EXPECT_EQ(storedTexts(QStringLiteral("McSJCh")), QStringList{QStringLiteral("3|0|0")}) << "the formats are kept";
}

TEST_F(AwardDesignTest, RowBreakersAreCleanedAndATextTooLongForTheRowIsRefusedWithNothingChanged)
{
    seedStartingDesigns();
    AwardDesign design;
    design.paperName = QStringLiteral("自定|义");
    design.widthMm = 182;
    design.heightMm = 257;
    // A bar separates the fields of a row, so one left in the text would push the font and the
    // later fields one place along. The bar and the tab are dropped, while the real line break and
    // the typed characters \r\n after it are kept.
    AwardText bars = text(0, 0, 100, 100, QStringLiteral("第|[名次]\t名\r\n\\r\\n"));
    bars.setFontName(QStringLiteral("宋|体"));
    design.items << bars;
    QString error;
    ASSERT_TRUE(SaveAwardDesign(meet.da(), AwardKind::Proof, design, false, false, &error)) << error.toStdString();
    EXPECT_EQ(storedTexts(QStringLiteral("Paper2")), QStringList{QStringLiteral("自定义|0|182|257")});
    EXPECT_EQ(storedTexts(QStringLiteral("lb2")), QStringList{QStringLiteral("0|0|100|100|第[名次]名\r\n\\r\\n|宋体|28|0|0|0|0")})
        << "the row splits into its eleven fields again; line breaks and backslashes stay";

    // A short row reads the missing fields as starting values and is stored whole.
    const AwardText shortRow = AwardText::fromRow(QStringLiteral("100|200|300|400|短"));
    EXPECT_EQ(shortRow.fontName(), QStringLiteral("宋体"));
    EXPECT_EQ(shortRow.fontSize(), 28);
    EXPECT_EQ(shortRow.alignment(), AwardText::AlignLeft);
    // 255 characters with its other fields is the most a row holds.
    const QString settings = QStringLiteral("|宋体|28|0|0|0|0");
    const QString prefix = QStringLiteral("0|0|100|100|");
    // The prefix has 12 characters and the settings have 14, so 255 - 12 - 14 = 229 characters of
    // text fill the row exactly. Both must match what the row writes for this text, or the length
    // is off.
    AwardText fits = text(0, 0, 100, 100, QString(255 - prefix.size() - settings.size(), QChar(u'字')));
    design.items = {shortRow, fits};
    ASSERT_TRUE(SaveAwardDesign(meet.da(), AwardKind::Proof, design, false, false, &error)) << error.toStdString();
    EXPECT_EQ(storedTexts(QStringLiteral("lb2")).value(0), QStringLiteral("100|200|300|400|短|宋体|28|0|0|0|0"));
    EXPECT_EQ(storedTexts(QStringLiteral("lb2")).value(1).size(), 255);

    const QStringList before = stored();
    // One character more makes the row 256 long. The width and both options are changed along with
    // it, so that a save which wrote the paper or the options before checking the texts would
    // differ from the rows in before.
    fits.setText(fits.text() + QStringLiteral("多"));
    design.items = {shortRow, fits};
    design.widthMm = 100;
    EXPECT_FALSE(SaveAwardDesign(meet.da(), AwardKind::Proof, design, true, true, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("第2个文字“字字字字字字字字字字…”太长"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("255"))) << error.toStdString();
    EXPECT_EQ(stored(), before) << "neither the paper, the options nor the texts changed";
}

TEST_F(AwardDesignTest, IdsRunOnWithoutGapsFromTheLowestAndNewRowsGoAbove)
{
    struct Case {
        QList<int> ids;
        QList<int> renumbered;
    };
    // The -1 row keeps its id and the run starts at the lowest id above it: {-1, 4} stays as it
    // is, while {-1, 0, 2, 5} becomes -1, 0, 1, 2. Without a -1 row the lowest id is the start, so
    // {3, 7, 9} becomes 3, 4, 5.
    for (const Case &c : {Case{{3, 7, 9}, {3, 4, 5}}, Case{{-1, 0, 2, 5}, {-1, 0, 1, 2}}, Case{{1, 2, 3}, {1, 2, 3}},
                          Case{{-1, 4}, {-1, 4}}}) {
        meet.exec({QStringLiteral("DELETE FROM tb_Award")});
        QStringList expected;
        for (int i = 0; i < c.ids.size(); ++i) {
            meet.exec({QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (%1, 'lb0', 'row%2')").arg(c.ids.at(i)).arg(i)});
            expected << QStringLiteral("%1|lb0|row%2").arg(c.renumbered.at(i)).arg(i);
        }
        QString error;
        ASSERT_TRUE(RenumberAwardRows(meet.da(), &error)) << error.toStdString();
        EXPECT_EQ(stored(), expected) << c.ids.size();
    }
    // The next new row takes the id above the highest.
    meet.exec({QStringLiteral("DELETE FROM tb_Award"),
               QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (3, 'Paper0', 'A4|0|210|297'), (7, 'lb0', 'a'), (9, 'lb1', 'b')")});
    QString error;
    ASSERT_TRUE(LoadAwardDesigns(meet.da(), &error)) << error.toStdString();
    // The ids 3, 7, 9 have become 3, 4, 5 by the time the stamp is stored, so its row gets 6 and
    // not 10. The time comes from a function passed in, which keeps the expected text fixed.
    ASSERT_TRUE(WriteAwardDate(meet.da(), [] { return QDateTime(QDate(2024, 5, 18), QTime(16, 30, 5)); }, &error));
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("3|Paper0|A4|0|210|297"), QStringLiteral("4|lb0|a"), QStringLiteral("5|lb1|b"),
                                     QStringLiteral("6|AwardDate|2024-05-18 16:30:05")}));
    // Stamped again, the row is changed, not added; the reminder reads it as a recent design.
    ASSERT_TRUE(WriteAwardDate(meet.da(), [] { return QDateTime(QDate(2024, 6, 1), QTime(8, 0)); }, &error));
    EXPECT_EQ(storedTexts(QStringLiteral("AwardDate")), QStringList{QStringLiteral("2024-06-01 08:00:00")});
    EXPECT_FALSE(CheckAwardDesign(meet.db(), QDate(2024, 6, 10)));
}

TEST_F(AwardDesignTest, ASaveThatFailsHalfwayLeavesTheOldDesignWhole)
{
    seedStartingDesigns();
    // The trigger lets the paper and the first text through and aborts at the second text, so the
    // save fails when it may have changed rows already. Equal rows afterwards mean that everything
    // was taken back, including the options, which true, true would have changed from 6|0|1.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_award BEFORE INSERT ON tb_Award WHEN NEW.val LIKE '%故障%'"
                              " BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    const QStringList before = stored();
    AwardDesign design;
    design.paperName = QStringLiteral("A5");
    design.widthMm = 148;
    design.heightMm = 210;
    design.items << text(0, 0, 100, 100, QStringLiteral("新文字")) << text(0, 0, 100, 100, QStringLiteral("故障"));
    QString error;
    EXPECT_FALSE(SaveAwardDesign(meet.da(), AwardKind::Individual, design, true, true, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("refused"))) << error.toStdString();
    EXPECT_EQ(stored(), before);
}

TEST(AwardMarkup, EveryTextIsAPositionedItemInCentimetresWithItsFontAndColour)
{
    AwardDesign design;
    design.widthMm = 184;
    design.heightMm = 130;
    // Rows count in units of about 567 to the centimetre: 567 gives 1.00, 1134.5 gives 2.00 and
    // 5669.29 gives 10.00. The paper is in millimetres, so 184 by 130 becomes 18.4,13. The colour
    // has red in its low byte, so 255 comes out as FF0000.
    design.items << AwardText::fromRow(QStringLiteral("567|1134.5|5669.29|850.39|[姓名]\r\n同学|宋体|21|0|0|0|0"))
                 << AwardText::fromRow(QStringLiteral("0|283.46|2835|567|第[名次]名 $[成绩]|黑体|32.25|1|0|255|2"));
    QFile none;
    MarkupWriter out(none);
    // One map of values makes one certificate, here two. A line break in the words becomes $ in
    // the markup, and a $ already in the design's text stays one. A $ that comes in with a value
    // is written as the full-width ＄, so that $12.5 does not pass for a line break.
    WriteAwardMarkup(out, design,
                     {{{QStringLiteral("[姓名]"), QStringLiteral("张三")}, {QStringLiteral("[名次]"), QStringLiteral("一")},
                       {QStringLiteral("[成绩]"), QStringLiteral("$12.5")}},
                      {}});
    EXPECT_EQ(out.text(), QStringLiteral("<?xml version='1.0' encoding='GB18030' ?><r v='奖证' pT='18.4,13' pM='1,1,1,1,1,1'>\r\n"
                                         "<a>\r\n"
                                         "<p pa='1.00,2.00,10.00,1.50,=,宋体,21,0,0,000000,0' v='张三$同学'/>\r\n"
                                         "<p pa='0.00,0.50,5.00,1.00,=,黑体,32.25,1,0,FF0000,2' v='第一名 $＄12.5'/>\r\n"
                                         "</a>\r\n"
                                         "<a>\r\n"
                                         "<p pa='1.00,2.00,10.00,1.50,=,宋体,21,0,0,000000,0' v='[姓名]$同学'/>\r\n"
                                         "<p pa='0.00,0.50,5.00,1.00,=,黑体,32.25,1,0,FF0000,2' v='第[名次]名 $[成绩]'/>\r\n"
                                         "</a>\r\n"))
        << "the second certificate has no values: its placeholders stay";
    EXPECT_EQ(placeNumeral(QStringLiteral("16")), QStringLiteral("16"));
    EXPECT_EQ(placeNumeral(QStringLiteral("16"), 16), QStringLiteral("十六"));
}

TEST(AwardMarkup, NextPlaceholderWalksTheBracketsOfAText)
{
    struct Case {
        QString text;
        int start;
        QString found;
        int after;
    };
    for (const Case &c : {Case{QStringLiteral("[姓名]同学[单位]"), 0, QStringLiteral("[姓名]"), 1},
                          Case{QStringLiteral("[姓名]同学[单位]"), 1, QStringLiteral("[单位]"), 7},
                          Case{QStringLiteral("[姓名]同学[单位]"), 7, QString(), 7},
                          Case{QStringLiteral("第[名次"), 0, QString(), 0},
                          Case{QStringLiteral("无字段"), 0, QString(), 0},
                          Case{QStringLiteral("a[[b]"), 0, QStringLiteral("[[b]"), 2}}) {
        // NextPlaceholder moves the start it is given, so it gets a copy. On a find, start lands
        // just behind the opening bracket: the one at 6 gives 7. With no closed bracket ahead the
        // result is empty and start stays, so a loop over a text has to end on the empty result.
        int start = c.start;
        EXPECT_EQ(NextPlaceholder(start, c.text), c.found) << c.text.toStdString() << " " << c.start;
        EXPECT_EQ(start, c.after) << c.text.toStdString() << " " << c.start;
    }
    EXPECT_EQ(awardPlaceholders().size(), 17);
    EXPECT_EQ(awardPlaceholders().first(), QStringLiteral("[姓名]"));
    EXPECT_EQ(awardPlaceholders().last(), QStringLiteral("[指导教师]"));
}

} // namespace
