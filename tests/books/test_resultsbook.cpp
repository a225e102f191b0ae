// The results book: its chapters in list order, each statistics table by group with the leading
// cells of the printed book merged, the award chapters, the announcements of chosen days, the
// converted document an office program lays out, and a book that stops halfway leaving nothing.
#include "books/resultsbook.h"

#include "books/statsengine.h"
#include "core/codepage.h"
#include "documents/markupwriter.h"
#include "setup/subevents.h"
#include "support/copyingconverter.h"
#include "support/msgboxhook.h"
#include "support/officepdf.h"
#include "support/pdftext.h"
#include "samplebook.h"
#include "statsmeet.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The results book's meet: 甲组 (1) with its sub-group 甲组A (2), and 乙组 (3); the combined
// group 联队 of 东城 (甲组) and 南城 (乙组).
//   甲组: 东城 (a man first, a woman first; its 甲组A row a man first), 西城 (a man second and a
//   base score of 2). 乙组: 南城 with thirteen men placed 1 … 13, each with points.
// The men's 100 m of 甲组 runs in the first day's unit, its women's 100 m on the second day;
// both heats are finished. 东城 of 甲组 has the sportsmanship award.
void resultsBookMeet(StatsMeet &m)
{
    m.group(1, QStringLiteral("甲组"));
    m.group(2, QStringLiteral("甲组A"), 1);
    m.group(3, QStringLiteral("乙组"));
    const int men100 = m.event(101, QStringLiteral("男子"), QStringLiteral("100米"));
    const int women100 = m.event(201, QStringLiteral("女子"), QStringLiteral("100米"));
    m.holds(1, men100);
    m.holds(1, women100);
    m.holds(2, men100);
    m.holds(3, men100);
    const int east = m.team(1, 1, QStringLiteral("东城"));
    const int west = m.team(1, 2, QStringLiteral("西城"));
    const int eastA = m.team(2, 1, QStringLiteral("东城"));
    const int south = m.team(3, 1, QStringLiteral("南城"));
    m.base(west, 2);
    m.athlete(101, east, QStringLiteral("男"));
    m.athlete(102, west, QStringLiteral("男"));
    m.athlete(103, east, QStringLiteral("女"));
    m.athlete(201, eastA, QStringLiteral("男"));
    m.result(1, men100, 101, 9, 1);
    m.result(1, men100, 102, 7, 2);
    m.result(1, women100, 103, 9, 1);
    m.result(2, men100, 201, 9, 1);
    for (int place = 1; place <= 13; ++place) {
        m.athlete(300 + place, south, QStringLiteral("男"));
        m.result(3, men100, 300 + place, 14 - place, place);
    }
    m.combinedGroup(1, QStringLiteral("联队"));
    m.combinedTeam(1, 1, QStringLiteral("东南联队"), {east, south});
    m.meet.exec({QStringLiteral("UPDATE tb_Team SET sel = 1 WHERE tID = %1").arg(east),
                 QStringLiteral("DELETE FROM tb_GC"),
                 QStringLiteral("INSERT INTO tb_GC (gcID, GameCell, gday, gCell, rQ) VALUES"
                                " (1, '5月1日星期五上午', '2026-05-01', '上午', '5月1日'),"
                                " (2, '5月2日星期六上午', '2026-05-02', '上午', '5月2日')"),
                 QStringLiteral("UPDATE tb_ER SET gcID = 1, roundName = '决赛', CJ = 8 WHERE gID = 1 AND eventID = %1").arg(men100),
                 QStringLiteral("UPDATE tb_ER SET gcID = 2, roundName = '决赛', CJ = 8 WHERE gID = 1 AND eventID = %1").arg(women100),
                 QStringLiteral("UPDATE tb_Result SET result = '12.5' || (athID % 10)")});
    m.meet.addHeat(1, men100, 1, 1);
    m.meet.addHeat(1, women100, 1, 1);
    m.meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ'")});
}

// A meet whose event placings are wider than a page of their texts at the body's size: 初中男子组,
// its 100 m placed 1 … 8 by 外国语学校, 第一中学, 第二中学, 第三中学, 实验中学, 育才中学, 第一中学
// again and 城南中学, so that 第一中学 has two points (7 and 2) in one event.
void crowdedPlacingsMeet(StatsMeet &m)
{
    m.group(1, QStringLiteral("初中男子组"));
    const int run = m.event(101, QStringLiteral("男子"), QStringLiteral("100米"));
    m.holds(1, run);
    const QStringList schools{QStringLiteral("外国语学校"), QStringLiteral("第一中学"), QStringLiteral("第二中学"),
                              QStringLiteral("第三中学"), QStringLiteral("实验中学"), QStringLiteral("育才中学"),
                              QStringLiteral("城南中学")};
    QList<int> teams;
    for (int n = 0; n < schools.size(); ++n)
        teams << m.team(1, n + 1, schools.at(n));
    const QList<int> placed{0, 1, 2, 3, 4, 5, 1, 6};
    const QList<double> points{9, 7, 6, 5, 4, 3, 2, 1};
    for (int place = 1; place <= 8; ++place) {
        m.athlete(100 + place, teams.at(placed.at(place - 1)), QStringLiteral("男"));
        m.result(1, run, 100 + place, points.at(place - 1), place);
    }
    m.meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '决赛'"), QStringLiteral("UPDATE tb_Result SET result = '12.0' || (athID % 10)")});
}

// The chapter list of a new meet (every chapter ticked unless said), and a row of an ID the
// book does not know.
void resultsBookChapters(FixtureMeet &meet, bool ticked = true)
{
    const QStringList names{QStringLiteral("体育道德风尚奖"), QStringLiteral("团体总分统计表"), QStringLiteral("男女总分统计表"),
                            QStringLiteral("团体奖牌统计表"), QStringLiteral("男女奖牌统计表"), QStringLiteral("破纪录统计表"),
                            QStringLiteral("达等级统计表"), QStringLiteral("项目名次统计表"), QStringLiteral("优秀教练员")};
    meet.exec({QStringLiteral("DELETE FROM tb_book WHERE bID = 2")});
    for (int i = 0; i < names.size(); ++i)
        meet.exec({QStringLiteral("INSERT INTO tb_book (bID, ID, chName, chSel, chP) VALUES (2, %1, '%2', %3, %1)")
                       .arg(i + 1)
                       .arg(names.at(i))
                       .arg(ticked ? 1 : 0)});
    meet.exec({QStringLiteral("INSERT INTO tb_book (bID, ID, chName, chSel, chP) VALUES (2, 12, '旧的章节', 1, 4)")});
}

class ResultsBookTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m.meet.isOpen());
        resultsBookMeet(m);
        resultsBookChapters(m.meet);
        ASSERT_TRUE(m.run());
        ctx.setAppPath(m.meet.folder() + QStringLiteral("/app"));
        ctx.CachePath = ctx.AppPath + QStringLiteral("/cache/");
        ASSERT_TRUE(QDir().mkpath(ctx.CachePath));
        ctx.CurGameName = QStringLiteral("某某区中学生田径运动会");
        ASSERT_TRUE(OpenSubEventNames(&m.meet.da(), true));
    }
    void TearDown() override { OpenSubEventNames(nullptr, false); }

    // The book's markup, written whole; "" after a failure of the test.
    QString markup(const QString &paper = QStringLiteral("A4"), const BookAnnouncements &announcements = {},
                   const ResultsBookProgress &progress = {})
    {
        QFile file(m.meet.folder() + QStringLiteral("/book.xml"));
        MarkupWriter out(file);
        QString error;
        const bool written = WriteResultsBookMarkup(out, ctx, m.engine, paper, announcements, progress, &error);
        EXPECT_TRUE(written) << error.toStdString();
        const QString text = out.text();
        out.discard();
        return written ? text : QString();
    }
    // The titles of the markup's chapters in order.
    static QStringList chapters(const QString &markup)
    {
        static const QRegularExpression chapter(QStringLiteral("^<t v='([^']*)'>"), QRegularExpression::MultilineOption);
        QStringList out;
        for (auto i = chapter.globalMatch(markup); i.hasNext();)
            out << i.next().captured(1);
        return out;
    }
    // The rows of the chapter's table below its heading row as written; none when the book has
    // no such chapter.
    static QStringList chapterRows(const QString &markup, const QString &title)
    {
        const qsizetype at = markup.indexOf(QStringLiteral("<t v='") + title + QStringLiteral("'>"));
        if (at < 0)
            return {};
        const QString text = markup.mid(at, markup.indexOf(QStringLiteral("</t>"), at) - at);
        static const QRegularExpression row(QStringLiteral("^<L(?![^>]*Head='y')[^>]*>(.*)</L>\\r?$"), QRegularExpression::MultilineOption);
        QStringList out;
        for (auto i = row.globalMatch(text); i.hasNext();)
            out << i.next().captured(1);
        return out;
    }

    StatsMeet m;
    AppContext ctx;
};

// The statistics chapters in list order, each table by group: the groups, then the combined
// group; a sex's table only where that sex scored; the placings of the main groups only, at most
// twelve places; no chapter for the empty records and grades tables, for the coaches when none
// was chosen, or for the row of an ID the book does not know.
TEST_F(ResultsBookTest, EveryTickedChapterInListOrderEachTableByGroup)
{
    const QString book = markup();
    const QStringList groups{QStringLiteral("甲组"), QStringLiteral("甲组A"), QStringLiteral("乙组"), QStringLiteral("联队")};
    QStringList expected{QStringLiteral("体育道德风尚奖")};
    for (const QString &g : groups)
        expected << g + QStringLiteral("团体总分统计表");
    const QStringList bySex{QStringLiteral("甲组男子"), QStringLiteral("甲组女子"), QStringLiteral("甲组A男子"), QStringLiteral("乙组男子"),
                            QStringLiteral("联队男子"), QStringLiteral("联队女子")};
    for (const QString &g : bySex)
        expected << g + QStringLiteral("总分统计表");
    for (const QString &g : groups)
        expected << g + QStringLiteral("团体奖牌统计表");
    for (const QString &g : bySex)
        expected << g + QStringLiteral("奖牌统计表");
    expected << QStringLiteral("甲组项目名次统计表") << QStringLiteral("乙组项目名次统计表");
    EXPECT_EQ(chapters(book), expected);

    // The main group's totals: each team's rows by sex and by sub-group under its place, name,
    // total and base score.
    EXPECT_EQ(chapterRows(book, QStringLiteral("甲组团体总分统计表")),
              (QStringList{QStringLiteral("@/$1$/|@/$东城$/|@/$27$/|@/$ $/|男|9|9"), QStringLiteral("@|@|@|@|甲组A 男|9|9"),
                           QStringLiteral("@|@|@|@|女|9|9"), QStringLiteral("@/$2$/|@/$西城$/|@/$9$/|@/$2$/|男|7|7")}));
    const QString placings = book.mid(book.indexOf(QStringLiteral("<t v='乙组项目名次统计表'>")));
    EXPECT_TRUE(placings.contains(QStringLiteral("|第12名</L>"))) << placings.left(300).toStdString();
    EXPECT_EQ(chapterRows(book, QStringLiteral("乙组项目名次统计表")).value(0).count(QLatin1Char('|')), 13);
}

// The leading cells that merge over a team's rows in the book: place, name and total (and the
// base score where the table has it) in the totals, the place alone in a combined group's
// totals, the event alone in the placings; the medal tables as filled.
TEST_F(ResultsBookTest, TheLeadingCellsMergeAsTheBookMergesThem)
{
    const QString book = markup();
    struct Case {
        const char *title;
        QStringList rows;
    };
    const QList<Case> cases{
        {"甲组A团体总分统计表", {QStringLiteral("@/$1$/|@/$东城$/|@/$9$/|男|9|9")}},
        {"联队团体总分统计表", {QStringLiteral("@/$1$/|东南联队|118")}},
        {"甲组男子总分统计表", {QStringLiteral("@/$1$/|@/$东城$/|@/$18$/||9|9"), QStringLiteral("@|@|@|甲组A|9|9"),
                                QStringLiteral("@/$2$/|@/$西城$/|@/$7$/||7|7")}},
        {"甲组A男子总分统计表", {QStringLiteral("@/$1$/|@/$东城$/|@/$9$/|9")}},
        {"甲组项目名次统计表", {QStringLiteral("@/$100米$/|男|12.51$选手101$东城|12.52$选手102$西城"),
                                QStringLiteral("@|女|12.53$选手103$东城|"), QStringLiteral("@|甲组A$男|12.51$选手201$东城|")}},
        {"甲组团体奖牌统计表", {QStringLiteral("@/$1$/|@/$东城$/|3||3"), QStringLiteral("@/$2$/|@/$西城$/||1|1")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(chapterRows(book, QString::fromUtf8(c.title)), c.rows);
    }
}

// The book's share before each chapter, the chapter's share after each group (four groups in
// the list), the records' and grades' chapters done at once, and the end.
TEST_F(ResultsBookTest, TheProgressOfTheBookAndOfEachChapter)
{
    QList<std::pair<int, int>> told;
    markup(QStringLiteral("A4"), {}, [&](int book, int chapter) { told.append({book, chapter}); });
    // Ten rows ticked: the fair-play chapter, then the team totals (second of ten).
    ASSERT_GE(told.size(), 6);
    EXPECT_EQ(told.mid(0, 6), (QList<std::pair<int, int>>{{0, 0}, {10, 0}, {10, 25}, {10, 50}, {10, 75}, {10, 100}}));
    EXPECT_TRUE(told.contains(std::pair{60, 100})) << "the records' chapter";
    EXPECT_EQ(told.last(), (std::pair{100, 100}));
}

// With announcements asked for, the book ends with those of the chosen days' finished heats,
// of every day for an empty list; a list with nothing ticked gives them alone.
TEST_F(ResultsBookTest, TheAnnouncementsOfTheChosenDaysCloseTheBook)
{
    const auto announcements = [](const QString &book) {
        const qsizetype at = book.indexOf(QStringLiteral("<t v='成绩公告'>"));
        return at < 0 ? QString() : book.mid(at);
    };
    EXPECT_TRUE(announcements(markup()).isEmpty());
    const QString firstDay = announcements(markup(QStringLiteral("A4"), BookAnnouncements{true, {1}}));
    EXPECT_TRUE(firstDay.contains(QStringLiteral("选手101"))) << firstDay.toStdString();
    EXPECT_FALSE(firstDay.contains(QStringLiteral("选手103")));
    const QString everyDay = announcements(markup(QStringLiteral("A4"), BookAnnouncements{true, {}}));
    EXPECT_TRUE(everyDay.contains(QStringLiteral("选手101")) && everyDay.contains(QStringLiteral("选手103"))) << everyDay.toStdString();

    m.meet.exec({QStringLiteral("UPDATE tb_book SET chSel = 0")});
    EXPECT_EQ(chapters(markup(QStringLiteral("B5"), BookAnnouncements{true, {2}})), QStringList{QStringLiteral("成绩公告")});
}

// A book that cannot be written whole: one box says so and why, neither the markup nor a
// document is left, the converter never runs, and the build says it failed.
TEST_F(ResultsBookTest, AFailureLeavesNoMarkupNoDocumentAndSaysWhy)
{
    struct Case {
        const char *what;
        QString gone;    // a table taken away while the book is written
        bool pass = true; // the statistics pass has run
        QString reason;
    };
    const QList<Case> cases{
        {"a statistics table's read", QStringLiteral("tb_evID"), true, QStringLiteral("tb_evID")},
        {"the coaches' read, last chapter", QStringLiteral("tb_ExCoach"), true, QStringLiteral("tb_ExCoach")},
        {"the announcements' read", QStringLiteral("tb_SG"), true, QStringLiteral("tb_SG")},
        {"no statistics pass", QString(), false, QStringLiteral("统计数据尚未生成")},
    };
    CopyingBridge converter(ctx, m.meet.folder() + QStringLiteral("/conv.sh"));
    const QString target = resultsBookTarget(ctx);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MsgBoxHook boxes;
        if (!c.gone.isEmpty())
            m.meet.exec({QStringLiteral("ALTER TABLE %1 RENAME TO gone").arg(c.gone)});
        StatsEngine unrun(m.meet.da());
        QString error;
        EXPECT_FALSE(InfoCreatBook(ctx, converter.bridge, c.pass ? m.engine : unrun, QStringLiteral("A4"), target,
                                   BookAnnouncements{true, {}}, {}, &error));
        if (!c.gone.isEmpty())
            m.meet.exec({QStringLiteral("ALTER TABLE gone RENAME TO %1").arg(c.gone)});
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_EQ(QDir(ctx.CachePath).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_TRUE(converter.opened.isEmpty());
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().first().style, MsgCritical);
        EXPECT_EQ(boxes.shown().first().title, QStringLiteral("错误"));
        EXPECT_TRUE(boxes.shown().first().prompt.startsWith(QStringLiteral("生成“成绩册”碰到未知错误！\r\n\r\n请再重新生成试试。")));
        EXPECT_TRUE(boxes.shown().first().prompt.contains(c.reason));
    }

    // Whole again, the same call makes the book and opens it.
    MsgBoxHook boxes;
    ASSERT_TRUE(InfoCreatBook(ctx, converter.bridge, m.engine, QStringLiteral("A4"), target, BookAnnouncements{true, {}}));
    EXPECT_EQ(target, ctx.AppPath + QStringLiteral("/成绩册/某某区中学生田径运动会-成绩册.DOCX"));
    EXPECT_EQ(converter.opened, QStringList{target});
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// The book as an office program opens it: a heading per chapter under the contents field, the
// team's leading cells merged down its rows, the first day's announcements with their titles
// "名次" and "道序" each on one line; on A4 and on B5 the contents and one page a chapter. A meet
// of crowded placings (crowdedPlacingsMeet) on both papers too: every unit of four characters on
// one line of its place's column, and a unit's two points in one event side by side.
TEST_F(ResultsBookTest, AnOfficeProgramOpensTheConvertedBookOnA4AndB5)
{
    MsgBoxHook boxes;
    m.meet.exec({QStringLiteral("INSERT INTO tb_ExCoach (tID, Coach, Pos) VALUES (1001, '张教练', 0)"),
                 QStringLiteral("UPDATE tb_book SET chSel = 0 WHERE ID IN (4, 5)")});
    CopyingBridge converter(ctx, m.meet.folder() + QStringLiteral("/conv.sh"));
    QStringList documents;
    QList<QByteArray> xml;
    for (const QString paper : {QStringLiteral("A4"), QStringLiteral("B5")}) {
        const QString target = m.meet.folder() + QStringLiteral("/book-%1.xml").arg(paper);
        ASSERT_TRUE(InfoCreatBook(ctx, converter.bridge, m.engine, paper, target, BookAnnouncements{true, {1}}));
        const QString docx = m.meet.folder() + QStringLiteral("/book-%1.docx").arg(paper);
        const OfficeOpened opened = convertIntoDocx(target, docx, QString());
        ASSERT_TRUE(opened.reason.isEmpty()) << opened.reason.toStdString();
        documents << docx;
        xml << opened.documentXml;
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
    for (const QByteArray &document : xml) {
        EXPECT_EQ(headingTexts(document).join(QLatin1Char('/')),
                  QStringLiteral("体育道德风尚奖/甲组团体总分统计表/甲组A团体总分统计表/乙组团体总分统计表/联队团体总分统计表/"
                                 "甲组男子总分统计表/甲组女子总分统计表/甲组A男子总分统计表/乙组男子总分统计表/联队男子总分统计表/"
                                 "联队女子总分统计表/甲组项目名次统计表/乙组项目名次统计表/优秀教练员/成绩公告"));
        EXPECT_TRUE(document.contains(" PAGEREF _MeetChapter0001 ")) << "no contents with page numbers";
        EXPECT_TRUE(document.contains(QStringLiteral("张教练").toUtf8()));
        // The first day's men's 100 m is announced after its placings; the second day's women's
        // 100 m only stands in the placings.
        EXPECT_EQ(document.count(QStringLiteral("选手101").toUtf8()), 2);
        EXPECT_EQ(document.count(QStringLiteral("选手103").toUtf8()), 1);
        // 东城's place, name, total and base score stand merged over its three rows.
        const QList<QStringList> rows = documentTableCells(document, verticalMergeMark);
        const auto east = std::find_if(rows.cbegin(), rows.cend(), [](const QStringList &row) {
            return row.value(1) == QStringLiteral("^东城") && row.value(4) == QStringLiteral("男");
        });
        ASSERT_NE(east, rows.cend());
        EXPECT_EQ(east->mid(0, 4), (QStringList{QStringLiteral("^1"), QStringLiteral("^东城"), QStringLiteral("^27"), QStringLiteral("^")}));
        ASSERT_LT(std::next(east, 2) - rows.cbegin(), rows.size());
        EXPECT_EQ(std::next(east, 1)->mid(0, 5), (QStringList{QStringLiteral("@"), QStringLiteral("@"), QStringLiteral("@"),
                                                               QStringLiteral("@"), QStringLiteral("甲组A 男")}));
        EXPECT_EQ(std::next(east, 2)->value(4), QStringLiteral("女"));
        // Every table stays within the margins: the twelve places of 乙组's placings are wider
        // than a page's text and would be cut off at both sides.
        static const QRegularExpression pageRe(QStringLiteral("<w:pgSz w:w=\"(\\d+)\"[^>]*/><w:pgMar [^>]*w:left=\"(\\d+)\" w:right=\"(\\d+)\""));
        const QRegularExpressionMatch pg = pageRe.match(QString::fromUtf8(document));
        ASSERT_TRUE(pg.hasMatch());
        const int room = pg.captured(1).toInt() - pg.captured(2).toInt() - pg.captured(3).toInt();
        static const QRegularExpression tableWidth(QStringLiteral("<w:tblW w:w=\"(\\d+)\""));
        for (auto i = tableWidth.globalMatch(QString::fromUtf8(document)); i.hasNext();)
            EXPECT_LE(i.next().captured(1).toInt(), room);
    }
    EXPECT_TRUE(xml.at(0).contains("<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"));
    EXPECT_TRUE(xml.at(1).contains("<w:pgSz w:w=\"10318\" w:h=\"14570\"/>"));

    // The crowded placings and their unit's totals, as books of their own.
    StatsMeet crowded;
    crowdedPlacingsMeet(crowded);
    resultsBookChapters(crowded.meet, false);
    crowded.meet.exec({QStringLiteral("UPDATE tb_book SET chSel = 1 WHERE bID = 2 AND ID IN (2, 8)")});
    ASSERT_TRUE(crowded.run());
    for (const QString paper : {QStringLiteral("A4"), QStringLiteral("B5")}) {
        const QString target = crowded.meet.folder() + QStringLiteral("/crowded-%1.xml").arg(paper);
        ASSERT_TRUE(InfoCreatBook(ctx, converter.bridge, crowded.engine, paper, target, {}));
        const QString docx = crowded.meet.folder() + QStringLiteral("/crowded-%1.docx").arg(paper);
        const OfficeOpened opened = convertIntoDocx(target, docx, QString());
        ASSERT_TRUE(opened.reason.isEmpty()) << opened.reason.toStdString();
        documents << docx;
    }

    const QString soffice = officeProgram();
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the pages are not counted";
    QList<QByteArray> pdfs;
    EXPECT_EQ(officePdfPages(soffice, documents, &pdfs), (QList<int>{16, 16, 3, 3}));
    ASSERT_EQ(pdfs.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(documents.at(i).toStdString());
        QString error;
        const QList<PdfPageText> pages = pdfPageTexts(pdfs.at(i), &error);
        ASSERT_FALSE(pages.isEmpty()) << error.toStdString();
        const auto pageOf = [&](const QString &heading) -> const PdfPageText * {
            for (const PdfPageText &page : pages)
                if (page.lines().contains(heading))
                    return &page;
            return nullptr;
        };
        if (i < 2) {
            const PdfPageText *announcements = pageOf(QStringLiteral("成绩公告"));
            ASSERT_NE(announcements, nullptr);
            for (const QString &title : {QStringLiteral("名次"), QStringLiteral("道序")})
                EXPECT_TRUE(announcements->hasLineHolding(title)) << title.toStdString() << ": "
                                                                 << announcements->lines().join(QLatin1Char('\n')).toStdString();
            // The two side by side at the head of the table's title row ("名次" also stands in
            // the admission's sentence).
            const QStringList lines = announcements->lines();
            EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) { return line.startsWith(QStringLiteral("名次道序")); }))
                << lines.join(QLatin1Char('\n')).toStdString();
            continue;
        }
        const PdfPageText *placings = pageOf(QStringLiteral("初中男子组项目名次统计表"));
        ASSERT_NE(placings, nullptr);
        for (const QString &school : {QStringLiteral("第一中学"), QStringLiteral("第二中学"), QStringLiteral("第三中学"),
                                      QStringLiteral("实验中学"), QStringLiteral("育才中学"), QStringLiteral("城南中学")})
            EXPECT_TRUE(placings->hasLineHolding(school)) << school.toStdString() << ": "
                                                          << placings->lines().join(QLatin1Char('\n')).toStdString();
        // No unit's last character on a line of its own.
        EXPECT_FALSE(placings->runs.contains(QStringLiteral("学"))) << placings->runs.join(QLatin1Char('|')).toStdString();
        const PdfPageText *totals = pageOf(QStringLiteral("初中男子组团体总分统计表"));
        ASSERT_NE(totals, nullptr);
        EXPECT_TRUE(totals->hasLineHolding(QStringLiteral("7 2"))) << totals->lines().join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
