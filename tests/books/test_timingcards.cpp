// The hand-timing cards: the cards of a round and of the marked heats as the meet gives them
// (labels, bibs, relay teams, sub-events, the shortened texts of ten cards a page), the empty
// cards that fill a page for each style, the file each goes to with its template, and thirteen
// cards laid out by an office program on the template of four a page.
#include "books/timingcards.h"

#include "books/orderbookoptions.h"
#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/texthelpers.h"
#include "documents/docbridge.h"
#include "documents/markupwriter.h"
#include "support/copyingconverter.h"
#include "support/fixturemeet.h"
#include "support/officepdf.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Groups 甲组 and "a/b" with their units, the 100 m (two heats in the morning, heat 1 of three,
// heat 2 of two), the 4×100 m final (two teams, afternoon), the long jump (field: never on a
// card) and the heptathlon's 100 m (its first sub-event).
class TimingCardsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("a/b"));
        meet.addTeam(1, 1, QStringLiteral("一中"));
        meet.addTeam(1, 2, QStringLiteral("二中"));
        meet.addTeam(2, 1, QStringLiteral("一中"));
        for (const int e : {meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米")),
                            meet.addCatalogueEvent(121, QStringLiteral("男子"), QStringLiteral("4×100米")),
                            meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛")),
                            meet.addCatalogueEvent(411, QStringLiteral("男子"), QStringLiteral("七项全能"), QStringLiteral("全能")),
                            meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"))}) {
            meet.addGroupEvent(1, e);
            meet.addGroupEvent(2, e);
        }
        meet.addSubEvent(411, 102, 1);
        meet.execScript(QStringLiteral(
            "UPDATE tb_evID SET mltperson = 1 WHERE evID = 121;\n"
            "UPDATE tb_comsubevent SET ERname = '七项全能_100米';\n"
            "INSERT INTO tb_GC (gcID, GameCell, gday) VALUES (1, '5月1日星期五上午', '2026-05-01'), (2, '5月1日星期五下午', '2026-05-01');\n"
            "INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, gcID, timeID, bsTime) VALUES\n"
            "    (1, 1101, 0, '预赛', 2, 1, 2, '09:00'), (1, 1121, 6, '决赛', 1, 2, 1, '16:00'), (1, 1152, 0, '预赛', 1, 1, 1, '09:00'),\n"
            "    (1, 1102, 11, '1/7', 1, 1, 1, '08:30'), (2, 1101, 0, '预赛', 1, 1, 3, '09:30');\n"
            "INSERT INTO tb_SG (gID, eventID, roundID, sgID) VALUES (1, 1101, 0, 1), (1, 1101, 0, 2), (1, 1101, 0, 100),\n"
            "    (1, 1121, 6, 1), (1, 1152, 0, 1), (1, 1102, 11, 1), (2, 1101, 0, 1);\n"
            "INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES\n"
            "    (12, 1001, '李  四', '男', ''), (305, 1002, '王五', '男', ''), (7, 1001, '赵六', '男', ''),\n"
            "    (8, 1002, '钱七', '男', ''), (9, 1001, '孙八', '男', ''), (-1, 1001, '', '男', 'A'), (-2, 1002, '', '男', ''),\n"
            "    (21, 1001, '跳一', '男', ''), (31, 1002, '全能甲', '男', ''), (41, 2001, '乙一', '男', '');\n"
            "INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES\n"
            "    (1, 1101, 0, 1, 5, 12), (1, 1101, 0, 1, 3, 305), (1, 1101, 0, 1, 4, 7), (1, 1101, 0, 2, 2, 8), (1, 1101, 0, 2, 6, 9),\n"
            "    (1, 1121, 6, 1, 4, -1), (1, 1121, 6, 1, 5, -2), (1, 1152, 0, 1, 1, 21), (1, 1102, 11, 1, 2, 31), (2, 1101, 0, 1, 1, 41);\n"));
        ctx.setAppPath(meet.folder());
        ctx.CachePath = meet.folder() + QStringLiteral("/cache/");
        QDir().mkpath(ctx.CachePath);
        QDir().mkpath(ctx.OutPath);
        ctx.AthNoDigits = 4;
        ctx.BibClothDigits = 4;
        converter = std::make_unique<CopyingBridge>(ctx, meet.folder() + QStringLiteral("/conv.sh"));
        // The copying converter, also noting the template it was given.
        QFile script(meet.folder() + QStringLiteral("/conv.sh"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\ncp \"$1\" \"$3\"\necho \"$2\" > \"%1/template.txt\"\n").arg(meet.folder()).toUtf8());
    }

    QList<TimingCard> cards(const QString &style, qint64 roundKey, int digits = 4)
    {
        const std::optional<TimingCardsRead> read = readTimingCards(meet.da(), style, roundKey, digits);
        EXPECT_TRUE(read) << meet.da().lastError().text().toStdString();
        return read ? read->cards : QList<TimingCard>();
    }
    static qint64 gerID(int gID, int eventID, int roundID) { return qint64(gID) * 1000000 + eventID * 100 + roundID; }

    // The markup a conversion left in target, and the template it was given.
    QString produced(const QString &target)
    {
        QFile f(target);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << target.toStdString();
        return fromCp936(f.readAll());
    }
    QString templateGiven()
    {
        QFile f(meet.folder() + QStringLiteral("/template.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    AppContext ctx;
    FixtureMeet meet;
    std::unique_ptr<CopyingBridge> converter;
};

TEST_F(TimingCardsTest, ARoundsCardsHoldEventHeatStartLaneAndAthlete)
{
    const QList<TimingCard> heats = cards(QStringLiteral("3"), gerID(1, 1101, 0));
    ASSERT_EQ(heats.size(), 5);
    EXPECT_EQ(heats.at(0), (TimingCard{QStringLiteral("甲组 男子 100米 预赛 1/2组"), QStringLiteral("5-1 09:00"),
                                       QStringLiteral("号码/单位/姓名"), QStringLiteral("王五"), QStringLiteral("二中"),
                                       QStringLiteral("0305"), QStringLiteral("3")}));
    QStringList order;
    for (const TimingCard &c : heats)
        order << c.ge.right(4) + QLatin1Char(':') + c.l + QLatin1Char(':') + c.h;
    EXPECT_EQ(order, (QStringList{QStringLiteral("1/2组:3:0305"), QStringLiteral("1/2组:4:0007"), QStringLiteral("1/2组:5:0012"),
                                  QStringLiteral("2/2组:2:0008"), QStringLiteral("2/2组:6:0009")}));

    // A relay: the unit as the label, no bib, the team's letter (or nothing) as the name.
    const QList<TimingCard> relay = cards(QStringLiteral("3"), gerID(1, 1121, 6));
    ASSERT_EQ(relay.size(), 2);
    EXPECT_EQ(relay.at(0), (TimingCard{QStringLiteral("甲组 男子 4×100米 决赛 "), QStringLiteral("5-1 16:00"), QStringLiteral("单位"),
                                       QStringLiteral("A"), QStringLiteral("一中"), QString(), QStringLiteral("4")}));
    EXPECT_EQ(relay.at(1).n, QString());

    // Athlete numbers of one digit: no bib, and the label says so.
    for (const TimingCard &c : cards(QStringLiteral("3"), gerID(1, 1101, 0), 1)) {
        EXPECT_EQ(c.h, QString());
        EXPECT_EQ(c.t, QStringLiteral("单位/姓名"));
    }
    // A sub-event round: the sub-event's name in place of event and round.
    EXPECT_EQ(cards(QStringLiteral("3"), gerID(1, 1102, 11)).value(0).ge, QStringLiteral("甲组 男子 七项全能_100米 "));
    // A field round has no cards.
    EXPECT_TRUE(cards(QStringLiteral("3"), gerID(1, 1152, 0)).isEmpty());
}

TEST_F(TimingCardsTest, TheMarkedHeatsInTheirUnitsOrderAndTenAPageShortenLongTexts)
{
    meet.exec({QStringLiteral("UPDATE tb_SG SET PS = 1 WHERE sgID = 1"),
               QStringLiteral("UPDATE tb_Group SET gName = '高级中学组（含职业高中）' WHERE gID = 1")});
    QStringList marked;
    for (const TimingCard &c : cards(QStringLiteral("3"), 0))
        marked << c.ge;
    // The sub-event at 8:30, the heats at positions 2 and 3 of the morning, the relay in the
    // afternoon; not heat 2 of the 100 m, not the long jump.
    EXPECT_EQ(marked, (QStringList{QStringLiteral("高级中学组（含职业高中） 男子 七项全能_100米 "),
                                   QStringLiteral("高级中学组（含职业高中） 男子 100米 预赛 1/2组"),
                                   QStringLiteral("高级中学组（含职业高中） 男子 100米 预赛 1/2组"),
                                   QStringLiteral("高级中学组（含职业高中） 男子 100米 预赛 1/2组"), QStringLiteral("a/b 男子 100米 预赛 "),
                                   QStringLiteral("高级中学组（含职业高中） 男子 4×100米 决赛 "), QStringLiteral("高级中学组（含职业高中） 男子 4×100米 决赛 ")}));
    // Ten a page: texts over 37 bytes lose the sex word's blanks and second character.
    EXPECT_EQ(cards(QStringLiteral("1"), 0).value(1).ge, QStringLiteral("高级中学组（含职业高中）男100米 预赛 1/2组"));
    EXPECT_EQ(cards(QStringLiteral("1"), 0).value(4).ge, QStringLiteral("a/b 男子 100米 预赛 ")) << "short enough";
}

TEST_F(TimingCardsTest, EachStyleFillsItsLastPageWithEmptyCards)
{
    struct StyleCase {
        const char *style;
        int cards;
        int records;
        const char *templ;
    };
    const StyleCase cases[] = {{"3", 13, 16, "J003"}, {"1", 20, 20, "J001"}, {"2", 7, 12, "J002"},
                               {"4", 6, 6, "J004"},   {"9", 3, 10, "J001"},  {"1", 0, 0, "J001"}};
    for (const StyleCase &c : cases) {
        const QString style = QString::fromLatin1(c.style);
        QFile file(meet.folder() + QStringLiteral("/cards.xml"));
        MarkupWriter out(file);
        writeTimingCards(out, QList<TimingCard>(c.cards, TimingCard{QStringLiteral("男子 100米"), {}, {}, {}, {}, {}, {}}), style);
        const QString text = out.text();
        out.discard();
        EXPECT_EQ(text.count(QStringLiteral("<a ")), c.records) << c.style << " " << c.cards;
        EXPECT_EQ(text.count(QStringLiteral("<a ge='' time='' t='' n='' d='' h='' l=''/>")), c.records - c.cards) << c.style;
        EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version='1.0' encoding='GB18030' ?><r v='手计时卡'>")));
        EXPECT_EQ(timingCardsTemplate(ctx, style), ctx.AppPath + QStringLiteral("/DAT/%1.DAT").arg(QString::fromLatin1(c.templ)));
    }
}

TEST_F(TimingCardsTest, TheCardsGoIntoTheExportFolderUnderTheRoundsOrTheGivenName)
{
    // One round: named by its event text, here of a group whose name holds a "/".
    ASSERT_EQ(MakeTimingCards(converter->bridge, ctx, meet.da(), QStringLiteral("3"), QStringLiteral("2110100"),
                              QStringLiteral("2110100")),
              TimingCardsResult::Written);
    const QString round = ctx.OutPath + QStringLiteral("/计时卡  a_b 男子 100米 预赛.DOCX");
    ASSERT_EQ(converter->opened, QStringList{round});
    EXPECT_EQ(QDir(ctx.OutPath).entryList(QDir::Files), QStringList{QFileInfo(round).fileName()}) << "nothing beside it";
    const QString markup = produced(round);
    EXPECT_TRUE(markup.contains(QStringLiteral("<a ge='a/b 男子 100米 预赛 ' time='5-1 09:30' t='号码/单位/姓名' n='乙一' d='一中' h='0041' l='1'/>")))
        << markup.toStdString();
    EXPECT_EQ(markup.count(QStringLiteral("<a ")), 4);
    EXPECT_EQ(templateGiven(), ctx.AppPath + QStringLiteral("/DAT/J003.DAT"));

    // The marked heats: named by the title, on the style's template.
    meet.exec({QStringLiteral("UPDATE tb_SG SET PS = 1 WHERE eventID = 1121")});
    ASSERT_EQ(MakeTimingCards(converter->bridge, ctx, meet.da(), QStringLiteral("1"), QStringLiteral("5月1日星期五下午"), QString()),
              TimingCardsResult::Written);
    EXPECT_EQ(converter->opened.value(1), ctx.OutPath + QStringLiteral("/计时卡  5月1日星期五下午.DOCX"));
    EXPECT_EQ(produced(converter->opened.value(1)).count(QStringLiteral("<a ")), 10);
    EXPECT_EQ(templateGiven(), ctx.AppPath + QStringLiteral("/DAT/J001.DAT"));

    // Nothing to time (a field round, nothing marked): no file.
    meet.exec({QStringLiteral("UPDATE tb_SG SET PS = 0")});
    EXPECT_EQ(MakeTimingCards(converter->bridge, ctx, meet.da(), QStringLiteral("1"), QStringLiteral("x"), QString()),
              TimingCardsResult::NoCards);
    EXPECT_EQ(MakeTimingCards(converter->bridge, ctx, meet.da(), QStringLiteral("1"), QString(), QStringLiteral("1115200")),
              TimingCardsResult::NoCards);
    EXPECT_EQ(converter->opened.size(), 2);

    // A meet that cannot be read says why and writes nothing.
    meet.exec({QStringLiteral("DROP TABLE tb_comsubevent")});
    QString error;
    EXPECT_EQ(MakeTimingCards(converter->bridge, ctx, meet.da(), QStringLiteral("1"), QString(), QStringLiteral("1110100"), &error),
              TimingCardsResult::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("计时卡"))) << error.toStdString();
    EXPECT_EQ(converter->opened.size(), 2);
}

// The numbering window sets six-digit bibs on athlete numbers of four digits: the cards made
// then print the six digits the bib cloths, the roster and the announcements print.
TEST_F(TimingCardsTest, TheCardsPrintTheBibDigitsTheMeetHoldsWhenTheyAreMade)
{
    const auto bibs = [&] {
        QStringList out;
        EXPECT_EQ(MakeTimingCards(converter->bridge, ctx, meet.da(), QStringLiteral("3"), QStringLiteral("2110100"),
                                  QStringLiteral("2110100")),
                  TimingCardsResult::Written);
        static const QRegularExpression bib(QStringLiteral(" h='([^']*)'"));
        for (const QRegularExpressionMatch &m : bib.globalMatch(produced(converter->opened.value(converter->opened.size() - 1))))
            out << m.captured(1);
        return out;
    };
    EXPECT_EQ(bibs(), (QStringList{QStringLiteral("0041"), QString(), QString(), QString()}));
    QString error;
    ASSERT_TRUE(storeBookBibDigits(ctx, meet.da(), 6, &error)) << error.toStdString();
    EXPECT_EQ(ctx.AthNoDigits, 4) << "the athletes' numbers keep their four digits";
    EXPECT_EQ(bibs(), (QStringList{QStringLiteral("000041"), QString(), QString(), QString()}));
    EXPECT_EQ(FormatAthNo(41, ctx.BibClothDigits), QStringLiteral("000041")) << "as the roster prints it";
    // A meet without bib numbers prints none, and the label says so.
    ASSERT_TRUE(storeBookBibDigits(ctx, meet.da(), 0, &error)) << error.toStdString();
    EXPECT_EQ(bibs(), (QStringList{QString(), QString(), QString(), QString()}));
    EXPECT_TRUE(produced(converter->opened.last()).contains(QStringLiteral(" t='单位/姓名' n='乙一'")));
}

TEST(TimingCardsOffice, ThirteenCardsOfFourAPageTakeFourPages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString templ = writeStockTemplate(dir, QStringLiteral("DAT/J003.DAT"));
    ASSERT_FALSE(templ.isEmpty());
    QString error;
    const QString markup = dir.filePath(QStringLiteral("cards.xml"));
    {
        QFile file(markup);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        MarkupWriter out(file);
        QList<TimingCard> cards;
        for (int i = 1; i <= 13; ++i)
            cards << TimingCard{QStringLiteral("甲组 男子 100米 预赛 1/2组"), QStringLiteral("5-1 09:00"), QStringLiteral("号码/单位/姓名"),
                                QStringLiteral("选手%1").arg(i), QStringLiteral("一中"), QStringLiteral("%1").arg(100 + i, 4, 10, QLatin1Char('0')),
                                QString::number(i)};
        writeTimingCards(out, cards, QStringLiteral("3"));
        ASSERT_TRUE(out.finish(&error)) << error.toStdString();
    }
    const OfficeOpened doc = openedByOffice(markup, templ);
    ASSERT_TRUE(doc.reason.isEmpty()) << doc.reason.toStdString();
    const QString xml = QString::fromUtf8(doc.documentXml);
    EXPECT_TRUE(xml.contains(QStringLiteral("选手13")));
    EXPECT_TRUE(xml.contains(QStringLiteral("0113")));
    if (!doc.officeInstalled)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the pages are not counted";
    EXPECT_EQ(doc.pages, 4);
}

} // namespace
