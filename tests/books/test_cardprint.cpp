// Athlete cards on the print preview: how many cards go on how many pages (with and without
// filling the last page, the page limit, a card larger than the page), the placeholders of the
// design cards, where one card's parts are drawn, a long text shrunk; the athletes of a range
// as the meet gives them (sub-groups, one team, names and event lists stored back, bibs); two
// pages as a PDF file; and the session's printout shown on the preview.
#include "books/cardprint.h"

#include "books/carddesign.h"
#include "mastercard.h"
#include "core/appcontext.h"
#include "documents/vsprint.h"
#include "meetdb/meetdb.h"
#include "platform/printrender.h"
#include "platform/settingsstore.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/officepdf.h"
#include "support/tempappfolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kCardA4 = 9;
constexpr double kCardMargin = 100; // 10 mm

QList<CardAthlete> cardPeople(int count)
{
    QList<CardAthlete> out;
    for (int i = 1; i <= count; ++i) {
        CardAthlete a;
        a.aID = 100 + i;
        a.name = QStringLiteral("选手%1").arg(i);
        a.sex = QStringLiteral("男");
        a.bib = QString::number(100 + i);
        a.gName = QStringLiteral("甲组");
        a.tName = QStringLiteral("一中");
        a.events = QStringLiteral("100米");
        out.append(a);
    }
    return out;
}

// The design most cases print: the built-in one on a card of 95 × 66 mm (A4 with 10 mm margins
// holds 4 rows of 2) with one fixed label.
CardDesign cardPrintDesign()
{
    CardDesign d;
    d.cardHeightMm = 66;
    d.labels.append({1500, 200, QStringLiteral("运动员证"), {QStringLiteral("黑体"), 20, true, false, Qt::red}});
    return d;
}

void layOut(VsPrint &preview, const CardDesign &d, const QList<CardAthlete> &people, bool wholePage, int maxPage = 1000)
{
    layoutCards(preview, d, people, QString(), QString(), kCardA4, 0, kCardMargin, kCardMargin, kCardMargin, kCardMargin,
                210, 297, maxPage, wholePage);
}

QList<PrintOp> textOps(const PrintPage &page)
{
    QList<PrintOp> out;
    for (const PrintOp &op : page.ops)
        if (op.kind == PrintOp::Text)
            out.append(op);
    return out;
}

int textCount(const PrintPage &page, const QString &text)
{
    int n = 0;
    for (const PrintOp &op : textOps(page))
        n += op.text == text ? 1 : 0;
    return n;
}

int textsStartingWith(const PrintPage &page, const QString &start)
{
    int n = 0;
    for (const PrintOp &op : textOps(page))
        n += op.text.startsWith(start) ? 1 : 0;
    return n;
}

bool near(double a, double b)
{
    return std::abs(a - b) < 0.01;
}

// Outlines of whole cards on a page.
int cardsOn(const PrintPage &page, const CardDesign &d)
{
    int n = 0;
    for (const PrintOp &op : page.ops)
        n += op.kind == PrintOp::Rect && near(op.rect.width(), d.cardWidthTwips()) && near(op.rect.height(), d.cardHeightTwips());
    return n;
}

TEST(CardLayout, PagesOfCardsFilledAndNot)
{
    struct Case {
        const char *what;
        int athletes;
        bool wholePage;
        int maxPage;
        int cardWidthMm;
        int pages;
        int cardsOnLast;
        int namedOnLast;
        int placeholdersOnLast; // "<姓名>" printed unchanged
    };
    const Case cases[] = {
        {"9, filled", 9, true, 1000, 95, 2, 8, 1, 0},
        {"9, not filled", 9, false, 1000, 95, 2, 1, 1, 0},
        {"8, filled", 8, true, 1000, 95, 1, 8, 8, 0},
        {"8, not filled", 8, false, 1000, 95, 1, 8, 8, 0},
        {"none: one page of design cards", 0, false, 1000, 95, 1, 8, 0, 8},
        {"none, filled: the placeholders print nothing", 0, true, 1000, 95, 1, 8, 0, 0},
        {"20 on at most 2 pages", 20, false, 2, 95, 2, 8, 8, 0},
        {"a card larger than the page", 3, false, 1000, 220, 3, 1, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CardDesign d = cardPrintDesign();
        d.cardWidthMm = c.cardWidthMm;
        if (c.cardWidthMm > 200)
            d.cardHeightMm = 300;
        VsPrint preview;
        layOut(preview, d, cardPeople(c.athletes), c.wholePage, c.maxPage);
        const QList<PrintPage> &pages = preview.vp.pages();
        ASSERT_EQ(pages.size(), c.pages);
        for (int p = 0; p + 1 < pages.size(); ++p)
            EXPECT_EQ(cardsOn(pages[p], d), c.cardWidthMm > 200 ? 1 : 8) << "page " << p + 1 << " is full";
        EXPECT_EQ(cardsOn(pages.last(), d), c.cardsOnLast);
        EXPECT_EQ(textsStartingWith(pages.last(), QStringLiteral("选手")), c.namedOnLast);
        EXPECT_EQ(textCount(pages.last(), CardNameOnly), c.placeholdersOnLast);
        EXPECT_EQ(textCount(pages.last(), QStringLiteral("运动员证")), c.cardsOnLast) << "a fixed label is on every card";
    }
}

TEST(CardLayout, TheDesignCardsShowEveryPlaceholder)
{
    CardDesign d = cardPrintDesign();
    d.rows[0].value.text = CardNameWithSex;
    d.labels.append({200, 3300, QStringLiteral("<单位>"), {}});
    d.labels.append({200, 3500, QStringLiteral("<姓名>(<性别>)"), {}});
    VsPrint preview;
    layOut(preview, d, {}, false);
    ASSERT_EQ(preview.vp.pages().size(), 1);
    const PrintPage &page = preview.vp.pages()[0];
    for (const QString &text : {CardNameWithSex, QStringLiteral("<号码>"), QStringLiteral("<组别>"), QStringLiteral("<单位>"),
                                QStringLiteral("<项目>"), QStringLiteral("姓 名:"), QStringLiteral("照片")})
        EXPECT_GE(textCount(page, text), 8) << text.toStdString();
    EXPECT_EQ(textCount(page, QStringLiteral("<性别>")), 0) << "the sex goes with the name";

    // Filled from an athlete: in a label only a single placeholder is a field.
    CardAthlete a = cardPeople(1).first();
    a.sex = QStringLiteral("女");
    EXPECT_EQ(cardFilledText(CardNameWithSex, &a, false, true), QStringLiteral("选手1(女)"));
    EXPECT_EQ(cardFilledText(CardNameWithSex, &a, false, false), CardNameWithSex);
    EXPECT_EQ(cardFilledText(QStringLiteral("<单位>"), &a, false, false), QStringLiteral("一中"));
    EXPECT_EQ(cardFilledText(QStringLiteral("<学校>"), &a, false, true), QStringLiteral("<学校>"));
    EXPECT_EQ(cardFilledText(QStringLiteral("单位：<单位>"), &a, false, true), QStringLiteral("单位：<单位>"));
}

// Where the parts of one card go: the outline at the card's corner, labels at their place, the
// shown rows one under the other (a hidden row takes no room), texts centred in their cells, the
// photo column over the rows, the frame 30 twips outside the cells, and the photo box dotted.
TEST(CardLayout, ThePartsOfOneCardStandWhereTheDesignPutsThem)
{
    CardDesign d = cardPrintDesign();
    d.hideGroup = true;
    VsPrint preview;
    layOut(preview, d, cardPeople(1), false);
    PrintDoc &vp = preview.vp;
    ASSERT_EQ(vp.pages().size(), 1);
    const QList<PrintOp> ops = vp.pages()[0].ops;
    const double x = 1440.0 / 25.4 * 10; // 10 mm
    const double y = x;
    auto rectAt = [&](const QRectF &want, PrintPenStyle style = PrintPenStyle::Solid) {
        for (const PrintOp &op : ops)
            if (op.kind == PrintOp::Rect && op.penStyle == style && near(op.rect.left(), want.left())
                && near(op.rect.top(), want.top()) && near(op.rect.width(), want.width()) && near(op.rect.height(), want.height()))
                return true;
        return false;
    };
    auto textOp = [&](const QString &text) {
        for (const PrintOp &op : ops)
            if (op.kind == PrintOp::Text && op.text == text)
                return op;
        ADD_FAILURE() << "no text " << text.toStdString();
        return PrintOp();
    };
    EXPECT_TRUE(rectAt(QRectF(x, y, d.cardWidthTwips(), d.cardHeightTwips())));
    const PrintOp label = textOp(QStringLiteral("运动员证"));
    EXPECT_TRUE(near(label.rect.left(), x + 1500) && near(label.rect.top(), y + 200));
    EXPECT_EQ(label.fontName, QStringLiteral("黑体"));
    EXPECT_EQ(label.fontSize, 20);
    EXPECT_TRUE(label.bold);
    EXPECT_EQ(label.color, QColor(Qt::red));

    const double left = x + d.tableLeft;
    const double top = y + d.tableTop;
    // Rows: name, sex, number, (group hidden), team, events.
    const double teamTop = top + 3 * 450;
    EXPECT_TRUE(rectAt(QRectF(left, teamTop, 855, 450)));
    EXPECT_TRUE(rectAt(QRectF(left + 855, teamTop, 1905, 450)));
    vp.FontName = QStringLiteral("宋体");
    vp.FontSize = 12;
    vp.FontBold = vp.FontItalic = false;
    const PrintOp team = textOp(QStringLiteral("一中"));
    EXPECT_TRUE(near(team.rect.left(), left + 855 + (1905 - vp.TextWidth(QStringLiteral("一中"))) / 2));
    EXPECT_TRUE(near(team.rect.top(), teamTop + (450 - vp.TextHeight(QStringLiteral("赛"))) / 2));
    EXPECT_TRUE(rectAt(QRectF(left + 855 + 1905, top, 1785, 5 * 450))) << "the photo column spans the shown rows";
    EXPECT_TRUE(rectAt(QRectF(left - 30, top - 30, 855 + 1905 + 1785 + 60, 5 * 450 + 60)));
    EXPECT_EQ(textCount(vp.pages()[0], QStringLiteral("组 别:")), 0);

    // The photo in a box of its own: the table's frame closes after the value column.
    d.photoOption = CardPhotoBox;
    layOut(preview, d, cardPeople(1), false);
    const QList<PrintOp> boxOps = vp.pages()[0].ops;
    EXPECT_TRUE(std::any_of(boxOps.begin(), boxOps.end(), [&](const PrintOp &op) {
        return op.kind == PrintOp::Rect && op.penStyle == PrintPenStyle::Dot && near(op.rect.left(), x + d.photoBox.left)
               && near(op.rect.top(), y + d.photoBox.top) && near(op.rect.width(), d.photoBox.width);
    }));
    EXPECT_TRUE(std::any_of(boxOps.begin(), boxOps.end(), [&](const PrintOp &op) {
        return op.kind == PrintOp::Rect && near(op.rect.width(), 855 + 1905 + 60) && near(op.rect.left(), left - 30);
    }));
}

TEST(CardLayout, ALongTextIsShrunkInItsCellAlone)
{
    QList<CardAthlete> people = cardPeople(1);
    people[0].tName = QStringLiteral("某某市第一高级中学代表队");
    people[0].events = QString(60, QChar(u'跑')); // too long even at the smallest size
    const CardDesign d = cardPrintDesign();
    VsPrint preview;
    layOut(preview, d, people, false);
    double teamSize = 0, eventsSize = 0, nameSize = 0;
    double teamWidth = 0;
    for (const PrintOp &op : textOps(preview.vp.pages()[0])) {
        if (op.text == people[0].tName) {
            teamSize = op.fontSize;
            teamWidth = op.rect.width();
        }
        if (op.text == people[0].events)
            eventsSize = op.fontSize;
        if (op.text == people[0].name)
            nameSize = op.fontSize;
    }
    EXPECT_LT(teamSize, 12);
    EXPECT_GE(teamSize, 5);
    EXPECT_EQ(std::fmod(teamSize * 2, 1.0), 0) << "shrunk in half points";
    EXPECT_LE(teamWidth, 1905);
    EXPECT_EQ(eventsSize, 5) << "shrinking stops at 5 pt";
    EXPECT_EQ(nameSize, 12);
    EXPECT_EQ(d.rows[4].value.font.size, 12) << "the design keeps its size";
}

// The card the master ships, printed with the sample meet's name: the meet's name on every card,
// one text on one line inside its card, no sample school's title, and "运动员证" clear of the
// photo's frame and of the table; a name too long for the card is set smaller on its card.
TEST(CardLayout, TheShippedCardNamesTheMeetAndKeepsItsTextsClearOfThePhoto)
{
    FixtureMeet meet;
    ASSERT_TRUE(meet.isOpen());
    addMasterCardRows(meet);
    CardDesign d;
    QString error;
    ASSERT_TRUE(loadCardDesign(meet.da(), d, &error)) << error.toStdString();
    const QString name = QStringLiteral("某某区中学生田径运动会（示例）");
    const double margin = 1440.0 / 25.4 * 10;
    for (const QString &meetName : {name, name + name}) {
        SCOPED_TRACE(meetName.toStdString());
        VsPrint preview;
        layoutCards(preview, d, cardPeople(2), QString(), QString(), kCardA4, 0, 100, 100, 100, 100, 210, 297, 1, true, meetName);
        ASSERT_EQ(preview.vp.pages().size(), 1);
        const PrintPage &page = preview.vp.pages()[0];
        EXPECT_EQ(textCount(page, meetName), 8) << "every card of the full page";
        EXPECT_EQ(textCount(page, QStringLiteral("运动员证")), 8);
        EXPECT_EQ(textsStartingWith(page, QStringLiteral("×××")), 0);
        // The first card's texts.
        const QRectF card(margin, margin, d.cardWidthTwips(), d.cardHeightTwips());
        const QRectF photo = QRectF(d.photoBox.left, d.photoBox.top, d.photoBox.width, d.photoBox.height).translated(card.topLeft());
        const QRectF table = QRectF(d.tableLeft - 30, d.tableTop - 30, 1, 1).translated(card.topLeft());
        int seen = 0;
        for (const PrintOp &op : textOps(page)) {
            if (!card.contains(op.rect.topLeft()))
                continue;
            seen += op.text == meetName || op.text == QStringLiteral("运动员证") ? 1 : 0;
            if (op.text == meetName) {
                EXPECT_LE(op.rect.right(), card.right()) << "the name stays on its card";
                EXPECT_EQ(op.fontSize < 14.25, meetName != name) << op.fontSize;
            }
            if (op.text == QStringLiteral("运动员证")) {
                EXPECT_FALSE(op.rect.intersects(photo)) << "the title runs into the photo's frame";
                EXPECT_LT(op.rect.bottom(), table.top()) << "the title runs into the table";
            }
        }
        EXPECT_EQ(seen, 2) << "the first card's name and title";
    }
}

TEST(CardLayout, TwoPagesComeOutAsAPdfFile)
{
    VsPrint preview;
    layOut(preview, cardPrintDesign(), cardPeople(9), false);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cards.pdf"));
    QString error;
    ASSERT_TRUE(printDocToPdf(preview.vp, pdf, &error)) << error.toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdfPageCount(file.readAll()), 2);
}

// ---- The athletes of a range ----

class CardAthletesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        ctx.BibClothDigits = 4;
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("乙组"));
        meet.addTeam(1, 1, QStringLiteral("一中"));
        meet.addTeam(1, 2, QStringLiteral("x' OR 'a'='a"));
        meet.addTeam(2, 1, QStringLiteral("一中"));
        meet.addTeam(3, 1, QStringLiteral("三中"));
        run = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
        jump = meet.addCatalogueEvent(301, QStringLiteral("男子"), QStringLiteral("跳远"));
        relay = meet.addCatalogueEvent(150, QStringLiteral("男子"), QStringLiteral("4×100米A"));
        meet.addAthlete(1234567, 1001, QStringLiteral("甲\t一"));
        meet.addAthlete(12, 2001, QStringLiteral("乙一"));
        meet.addAthlete(30, 1001, QStringLiteral("丙一"));
        meet.addAthlete(31, 1002, QStringLiteral("丁一"));
        meet.addAthlete(40, 3001, QStringLiteral("戊一"));
        meet.addAthlete(41, 1001, QString()); // no name: no card
        meet.addAthlete(-5, 1001, QString());  // a team's entry
        meet.addEntry(1234567, 1, jump);
        meet.addEntry(1234567, 1, run);
        meet.addEntry(1234567, 1, relay);
        meet.addEntry(12, 2, run);
        meet.addEntry(-5, 1, relay);
        meet.exec({QStringLiteral("UPDATE tb_Ath SET events = '旧的' WHERE athID IN (30, -5)")});
        ctx.AthEventsBuilt = true;
    }
    QStringList cards(const QString &gName, const QString &tName)
    {
        QString error;
        const std::optional<QList<CardAthlete>> people = cardAthletes(meet.da(), ctx, gName, tName, &error);
        EXPECT_TRUE(people) << error.toStdString();
        QStringList out;
        for (const CardAthlete &a : people.value_or(QList<CardAthlete>()))
            out << QStringList{a.bib, a.name, a.gName, a.tName, a.events}.join(QLatin1Char('/'));
        return out;
    }

    FixtureMeet meet;
    AppContext ctx;
    int run = 0, jump = 0, relay = 0;
};

TEST_F(CardAthletesTest, AMainGroupWithItsSubGroupsByTeamThenId)
{
    EXPECT_EQ(cards(QStringLiteral("1"), QString()),
              (QStringList{"0030/丙一/甲组/一中/", "4567/甲一/甲组/一中/100米、4×100米A、跳远", "0031/丁一/甲组/x' OR 'a'='a/",
                           "0012/乙一/甲组A/一中/100米"}));
    // The names lose their tabs and the lists are stored, the team's entry keeps its own.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, IFNULL(name, ''), events FROM tb_Ath WHERE athID IN (1234567, 30, -5) ORDER BY athID")),
              (QStringList{"-5||旧的", "30|丙一|", "1234567|甲一|100米、4×100米A、跳远"}));
    EXPECT_FALSE(ctx.AthEventsBuilt) << "the rosters build their own form of the lists again";
}

TEST_F(CardAthletesTest, OneTeamByItsNameOrNobody)
{
    // Nobody: the name of no team of the group, a sub-group, no group at all. Nothing is changed.
    EXPECT_TRUE(cards(QStringLiteral("1"), QStringLiteral("三中")).isEmpty());
    EXPECT_TRUE(cards(QStringLiteral("2"), QString()).isEmpty());
    EXPECT_TRUE(cards(QStringLiteral("-1"), QString()).isEmpty());
    EXPECT_TRUE(ctx.AthEventsBuilt);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT events FROM tb_Ath WHERE athID = 30")).toString(), QStringLiteral("旧的"));

    EXPECT_EQ(cards(QStringLiteral("1"), QStringLiteral("一中")),
              (QStringList{"0030/丙一/甲组/一中/", "4567/甲一/甲组/一中/100米、4×100米A、跳远", "0012/乙一/甲组A/一中/100米"}));
    // A name that reads like a condition is only a name.
    EXPECT_EQ(cards(QString(), QStringLiteral("x' OR 'a'='a")), QStringList{"0031/丁一/甲组/x' OR 'a'='a/"});
    EXPECT_EQ(cards(QString(), QString()).size(), 5);
}

TEST_F(CardAthletesTest, AFailedReadSaysWhy)
{
    meet.exec({QStringLiteral("DROP TABLE tb_Sign")});
    QString error;
    EXPECT_FALSE(cardAthletes(meet.da(), ctx, QStringLiteral("1"), QString(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(meet.value(QStringLiteral("SELECT name FROM tb_Ath WHERE athID = 1234567")).toString(), QStringLiteral("甲\t一"));
}

TEST(CardBibText, TheIdCutToTheBibDigits)
{
    EXPECT_EQ(cardBibText(1234567, 4), QStringLiteral("4567"));
    EXPECT_EQ(cardBibText(12, 4), QStringLiteral("0012"));
    EXPECT_EQ(cardBibText(12, 3), QStringLiteral("012"));
    EXPECT_EQ(cardBibText(12, 0), QString());
}

// The session's printout: the range read from the meet, laid out and shown on the preview.
TEST_F(CardAthletesTest, TheSessionsCardsAreShownOnThePreview)
{
    TempAppFolder app;
    AppContext context = app.context();
    context.BibClothDigits = 4;
    SettingsStore settings(app.file(QStringLiteral("settings.ini")));
    MeetDb db(context, settings, context);
    db.data().setDatabase(meet.db());
    db.Tag = QStringLiteral("运动员证");
    int shown = 0;
    const PrintPreviewPresenter before = setPrintPreviewPresenter([&](VsPrint &) { ++shown; });
    CardDesign d = cardPrintDesign();
    PrintCard(db, context, d, QStringLiteral("1"), QStringLiteral("一中"), kCardA4, 1, 100, 100, 100, 100, 210, 297, 1000, true);
    setPrintPreviewPresenter(before);
    EXPECT_EQ(shown, 1);
    const PrintDoc &vp = printPreview().vp;
    EXPECT_EQ(vp.Tag, QStringLiteral("运动员证"));
    EXPECT_EQ(vp.Orientation(), int(OrientLandscape));
    ASSERT_EQ(vp.pages().size(), 1);
    EXPECT_EQ(cardsOn(vp.pages()[0], d), 4) << "two rows of two on A4 turned, filled";
    EXPECT_EQ(textCount(vp.pages()[0], QStringLiteral("甲一")), 1);
    EXPECT_EQ(textCount(vp.pages()[0], QStringLiteral("4567")), 1);
}

} // namespace
