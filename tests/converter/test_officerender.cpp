// An office program really opens what the converter writes: LibreOffice, run headless with a
// profile of its own in a temporary folder, turns a sample book into a PDF with the expected
// number of pages. Skipped where LibreOffice is not installed.
#include "support/officepdf.h"
#include "support/sourcetree.h"
#include "convertertest.h"
#include "stocktemplates.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "entries/signworkbook.h"
#include "platform/gridmodel.h"
#include "results/declare.h"
#include "support/fixturemeet.h"
#include "support/pdftext.h"
#include "results/declarecase.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

namespace {

// A book of a contents page and three chapters; the second chapter has a page break inside.
void writeSampleBook(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    MarkupWriter w(file);
    w.beginDocument(MarkupAttrs{{QStringLiteral("v"), QStringLiteral("秩序册")}, {QStringLiteral("content"), QStringLiteral("1")}}
                        .append(PaperAttr(QStringLiteral("B5"), QStringLiteral("第十届市中学生田径运动会"))));
    const QStringList chapters = {QStringLiteral("竞赛日程"), QStringLiteral("分组名单"), QStringLiteral("纪录表")};
    for (const QString &title : chapters) {
        w.beginChapter(title);
        w.paragraph(MarkText().bold(QStringLiteral("第一单元：")).text(QStringLiteral("5月1日上午")), QStringLiteral("RCunit"));
        w.begin(QStringLiteral("tt"), {{QStringLiteral("br"), QStringLiteral("0")}});
        w.columnWidths({1.2, 3, 3, 2});
        w.alignments(QStringLiteral("^|-|-|+"));
        w.row({QStringLiteral("序"), QStringLiteral("姓名"), QStringLiteral("单位"), QStringLiteral("成绩")},
              {{QStringLiteral("Head"), QStringLiteral("y")}, {QStringLiteral("LH"), QStringLiteral(".8")}});
        for (int i = 1; i <= 8; ++i)
            w.row({QString::number(i), QStringLiteral("O'Neil <%1> & 张|三").arg(i), FitTextWidth(QStringLiteral("第一中学田径队代表队"), 10),
                   QStringLiteral("12.%1").arg(i)});
        w.end();
        if (title == QStringLiteral("分组名单")) {
            w.empty(QStringLiteral("NP"));
            w.paragraph(QStringLiteral("第二页"));
        }
        w.end();
    }
    ASSERT_TRUE(w.finish());
}

} // namespace

// The contents lists each chapter with the page its title stands on, after a dotted leader: the
// office program finds the pages itself.
TEST_F(ConverterTest, AnOfficeProgramOpensTheSampleBook)
{
    if (officeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    writeSampleBook(path(QStringLiteral("book.xml")));
    ASSERT_EQ(runDocConverter({path(QStringLiteral("book.xml")), templatePath(), path(QStringLiteral("book.docx.DAT"))}, &reason), 0)
        << reason.toStdString();
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("book.docx.DAT")), path(QStringLiteral("book.docx"))));
    // Contents, the first chapter, the second over two pages, the third.
    const QList<PdfPageText> pages = officePageTexts(path(QStringLiteral("book.docx")), 5);
    ASSERT_EQ(pages.size(), 5);
    const QStringList contents = pages[0].lines();
    const struct {
        const char *title;
        int page;
    } entries[] = {{"竞赛日程", 2}, {"分组名单", 3}, {"纪录表", 5}};
    for (const auto &e : entries) {
        const QString title = QString::fromUtf8(e.title);
        const QRegularExpression entry(QLatin1Char('^') + title + QStringLiteral("\\.{3,}%1$").arg(e.page));
        EXPECT_EQ(contents.filter(entry).size(), 1) << e.title << ": " << contents.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(pages[e.page - 1].lines().value(1), title) << "the chapter's heading under the page header";
    }
}

TEST_F(ConverterTest, AnOfficeProgramOpensEveryTemplateAndConvertedCards)
{
    const QString soffice = officeProgram();
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QList<std::pair<StockTemplate, ZipParts>> stock;
    QString error;
    ASSERT_TRUE(stockTemplates(sourceTreePath(QStringLiteral("tools/masterdb/data")), &stock, &error)) << error.toStdString();
    // Each under a plain name of its own with the extension an office program knows.
    QStringList docs;
    QList<int> expected;
    QString timingTemplate;
    for (qsizetype i = 0; i < stock.size(); ++i) {
        const QString file = path(QStringLiteral("t%1.docx").arg(i));
        ASSERT_TRUE(stock[i].second.write(file, &error)) << error.toStdString();
        docs.append(file);
        expected.append(stock[i].first.pages);
        if (stock[i].first.path == QStringLiteral("DAT/J003.DAT"))
            timingTemplate = file;
    }
    // Thirteen hand-timing cards of style 3 (four a page), and two award certificates.
    QString records;
    for (int i = 1; i <= 13; ++i)
        records += QStringLiteral("<a ge='男子 100米 预赛 1/2组' time='5-1 9:00' t='单位/姓名' n='选手%1' d='一中' h='' l='%1'/>").arg(i);
    ASSERT_EQ(convert(QStringLiteral("<r v='手计时卡'>") + records + QStringLiteral("</r>"), QStringLiteral("cards.docx.DAT"), timingTemplate), 0)
        << reason.toStdString();
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("cards.docx.DAT")), path(QStringLiteral("cards.docx"))));
    docs.append(path(QStringLiteral("cards.docx")));
    expected.append(4);
    ASSERT_EQ(convert(QStringLiteral("<r v='奖证' pT='29.7,21' pM='1,1,1,1,1,1'>"
                                     "<a><p pa='3.00,4.50,20.00,2.00,=,黑体,36,1,0,C00000,2' v='奖  状'/></a>"
                                     "<a><p pa='3.00,4.50,20.00,2.00,=,黑体,36,1,0,C00000,2' v='奖  状'/>"
                                     "<p pa='20.00,17.00,6.00,1.50,=,宋体,14,0,0,000000,1' v='2026年5月1日'/></a></r>"),
                      QStringLiteral("awards.docx.DAT")),
              0)
        << reason.toStdString();
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("awards.docx.DAT")), path(QStringLiteral("awards.docx"))));
    docs.append(path(QStringLiteral("awards.docx")));
    expected.append(2);

    const QList<int> pages = officePdfPages(soffice, docs);
    for (qsizetype i = 0; i < docs.size(); ++i)
        EXPECT_EQ(pages.value(i), expected[i]) << (i < stock.size() ? stock[i].first.path.toStdString() : docs[i].toStdString());
}

// The entries' and rounds' documents as an office program prints them: the blank workbook one
// page wide, an announcement's table on one page with its title, its standard and its six-digit
// bib whole, every announcement layout's headings, dates and names whole on A4 and B5 (also
// with a meet's six-digit bibs and long names), and the rounds table's rows as tall as their
// texts.
TEST_F(ConverterTest, AnOfficeProgramPrintsTheFormsAnnouncementAndRoundsTableWhole)
{
    const QString soffice = officeProgram();
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    FixtureMeet meet;
    meet.addGroup(1, QStringLiteral("甲组"));
    for (int i = 1; i <= 24; ++i)
        meet.addGroupEvent(1, meet.addCatalogueEvent(100 + i, QStringLiteral("男子"), QStringLiteral("项目%1").arg(i)));
    meet.exec({QStringLiteral("UPDATE tb_Group SET LRS0 = 4")});
    meet.addTeam(1, 1, QStringLiteral("一中"));
    SignBookCommon common;
    common.meetName = QStringLiteral("春季运动会");
    common.deadline = QDate(2026, 3, 8);
    common.notice = {QStringLiteral("须知一")};
    common.sheetKey = QStringLiteral("key");
    QString error;
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("app"))));
    const auto folder = CreateBlankSignBooks(meet.da(), path(QStringLiteral("app")), common, &error);
    ASSERT_TRUE(folder.has_value()) << error.toStdString();
    const QString book = path(QStringLiteral("form.xlsx"));
    ASSERT_TRUE(QFile::copy(*folder + QStringLiteral("/甲组报名表.xlsx"), book));

    // One heat of a first round with its admission standard and wind.
    const int e100 = meet.addCatalogueEvent(151, QStringLiteral("男子"), QStringLiteral("100米"));
    meet.addGroupEvent(1, e100);
    meet.addRound(1, e100, 0, 1, 0, QStringLiteral("Y"));
    meet.addHeat(1, e100, 0, 1);
    meet.addAthlete(101, 1001, QStringLiteral("张三"));
    meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '预赛', MC = 3, CJ = 2 WHERE eventID = %1").arg(e100),
               QStringLiteral("UPDATE tb_SG SET WH = '+1.2'"),
               QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos, mpos, pp, isQq)"
                              " VALUES (1, %1, 0, 101, 1, 4, '11.20', 1, 1, 1, 'Q')").arg(e100)});
    QFile declare(path(QStringLiteral("declare.xml")));
    ASSERT_TRUE(declare.open(QIODevice::WriteOnly));
    {
        MarkupWriter out(declare);
        out.beginDocument(MarkupAttrs{{QStringLiteral("v"), QStringLiteral("成绩册")}}.append(
            PaperAttr(QStringLiteral("A4"), QStringLiteral("春季运动会"))));
        out.beginChapter(QStringLiteral("成绩公告"));
        ASSERT_TRUE(WriteDeclare(out, meet.da(), QStringLiteral("%1|1").arg(1000000 + e100 * 100), QList<int>(), QStringLiteral("A4"), 6,
                                 &error))
            << error.toStdString();
        out.end();
        ASSERT_TRUE(out.finish(&error)) << error.toStdString();
    }
    ASSERT_EQ(runDocConverter({declare.fileName(), templatePath(), path(QStringLiteral("declare.docx.DAT"))}, &reason), 0)
        << reason.toStdString();
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("declare.docx.DAT")), path(QStringLiteral("declare.docx"))));

    // The rounds table as the rounds window hands its grid over: a group name wider than its
    // column, headers of two lines in narrow columns.
    GridModel grid;
    grid.setCols(4);
    grid.setRows(2);
    grid.setFixedRows(1);
    grid.setFixedCols(1);
    const QStringList header = {QStringLiteral("组别"), QStringLiteral("项目"), QStringLiteral("预\r\n组数"), QStringLiteral("预录\r\n名次")};
    const int widths[] = {600, 1500, 400, 400};
    for (int c = 0; c < 4; ++c) {
        grid.setText(0, c, header[c]);
        grid.setColWidth(c, widths[c]);
    }
    const QStringList row = {QStringLiteral("初中男子组"), QStringLiteral("100米"), QStringLiteral("3"), QStringLiteral("2")};
    for (int c = 0; c < 4; ++c)
        grid.setText(1, c, row[c]);
    QFile rounds(path(QStringLiteral("rounds.xml")));
    ASSERT_TRUE(rounds.open(QIODevice::WriteOnly));
    {
        MarkupWriter out(rounds);
        out.beginDocument(MarkupAttrs{{QStringLiteral("v"), QStringLiteral("成绩册")}, {QStringLiteral("content"), QStringLiteral("0")}}.append(
            PaperAttr(QStringLiteral("A4"), QStringLiteral("春季运动会"))));
        GridToTable(QStringLiteral("赛次设置表"), grid, out, 0, false);
        ASSERT_TRUE(out.finish(&error)) << error.toStdString();
    }
    ASSERT_EQ(runDocConverter({rounds.fileName(), templatePath(), path(QStringLiteral("rounds.docx.DAT"))}, &reason), 0)
        << reason.toStdString();
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("rounds.docx.DAT")), path(QStringLiteral("rounds.docx"))));

    // The announcements of every layout on both papers: a track final, a long jump's six
    // attempts and its qualification's three, a high jump's heights, a heptathlon's sub-event
    // and total; the title row's day with its year and its half-day.
    const QStringList layouts{QStringLiteral("legend"), QStringLiteral("long-jump-final"), QStringLiteral("b5-rounds"),
                              QStringLiteral("high-jump-nine"), QStringLiteral("heptathlon")};
    // Each case on each paper, changed as its meet says, converted into a document of its own
    // (name-paper plus the suffix).
    const auto convertCases = [&](const QString &suffix, const std::function<void(FixtureMeet &, DeclareCaseInput &)> &change,
                                  QStringList &docs) {
        for (const QString &layout : layouts)
            for (const QString paper : {QStringLiteral("A4"), QStringLiteral("B5")}) {
                FixtureMeet caseMeet;
                DeclareCaseInput input = declareLoadCase(caseMeet, layout);
                input.paper = paper;
                change(caseMeet, input);
                const QString name = QStringLiteral("%1-%2%3").arg(layout, paper, suffix);
                const QString markup = path(name + QStringLiteral(".xml"));
                QString text;
                ASSERT_TRUE(writeDeclareDocument(caseMeet, input, markup, text, &error)) << error.toStdString();
                const QString docx = path(name + QStringLiteral(".docx"));
                ASSERT_EQ(runDocConverter({markup, templatePath(), docx + QStringLiteral(".DAT")}, &reason), 0) << reason.toStdString();
                ASSERT_TRUE(QFile::rename(docx + QStringLiteral(".DAT"), docx));
                docs << docx;
            }
    };
    QStringList announcements;
    convertCases(QString(), [](FixtureMeet &caseMeet, DeclareCaseInput &) {
        // The day as a meet's competition units write it, with its year.
        caseMeet.exec({QStringLiteral("UPDATE tb_GC SET rQ = '2026年5月16日' || gCell")});
    }, announcements);
    ASSERT_FALSE(HasFatalFailure());
    // The same heats as a meet in progress prints them: six-digit bibs, names of three
    // characters, units of four and five, a heat of three in a group and event of long names, a
    // venue, a triple jump's marks and a remark.
    QStringList longTexts;
    convertCases(QStringLiteral("-long"), [](FixtureMeet &caseMeet, DeclareCaseInput &input) {
        input.bibDigits = 6;
        caseMeet.exec({QStringLiteral("UPDATE tb_GC SET rQ = '2026年5月14日' || gCell"),
                       QStringLiteral("UPDATE tb_Group SET gName = '高中男子组'"),
                       QStringLiteral("UPDATE tb_sys SET vval = '区体育中心' WHERE Type = '地点'"),
                       QStringLiteral("UPDATE tb_ER SET gN = 3, roundName = '预赛' WHERE roundID < 9"),
                       QStringLiteral("UPDATE tb_Ath SET name = '莫锦程' WHERE athID IN (101, 201)"),
                       QStringLiteral("UPDATE tb_Ath SET name = '欧阳明' WHERE athID IN (102, 202)"),
                       QStringLiteral("UPDATE tb_Team SET tName = '外国语学校' WHERE tID = 1001"),
                       QStringLiteral("UPDATE tb_Team SET tName = '实验中学' WHERE tID = 1002"),
                       QStringLiteral("UPDATE tb_evID SET event = '三级跳远' WHERE evID = 154"),
                       QStringLiteral("UPDATE tb_Result SET Aff = replace(replace(Aff, '6.', '13.'), '7.', '14.'),"
                                      " result = replace(replace(result, '6.', '13.'), '7.', '14.') WHERE eventID = 1154"),
                       QStringLiteral("UPDATE tb_Result SET remark = '腿伤退出' WHERE athID = 103 AND remark = ''")});
    }, longTexts);
    ASSERT_FALSE(HasFatalFailure());

    QList<QByteArray> pdfs;
    const QList<int> pages = officePdfPages(
        soffice, QStringList{book, path(QStringLiteral("declare.docx")), path(QStringLiteral("rounds.docx"))} + announcements + longTexts,
        &pdfs);
    ASSERT_EQ(pdfs.size(), 3 + announcements.size() + longTexts.size());
    // The title row's date with its half-day, venue and heat whole (the event's name and round
    // wrap between words where the row has no room), and the names of three characters with
    // their heading.
    for (qsizetype i = 0; i < longTexts.size(); ++i) {
        SCOPED_TRACE(longTexts[i].toStdString());
        QStringList lines;
        for (const PdfPageText &page : pdfPageTexts(pdfs[3 + announcements.size() + i]))
            lines += page.lines();
        static const QRegularExpression day(QStringLiteral("2026年5月14日[上下]午$"));
        EXPECT_FALSE(lines.filter(day).isEmpty()) << "the day and its half on one line:\n" << lines.join(QLatin1Char('\n')).toStdString();
        static const QHash<QString, QStringList> events{
            {QStringLiteral("legend"), {QStringLiteral("200米"), QStringLiteral("1/3组")}},
            {QStringLiteral("long-jump-final"), {QStringLiteral("三级跳远"), QStringLiteral("1/3组")}},
            {QStringLiteral("b5-rounds"), {QStringLiteral("三级跳远"), QStringLiteral("1/3组")}},
            {QStringLiteral("high-jump-nine"), {QStringLiteral("跳高"), QStringLiteral("1/3组")}},
            {QStringLiteral("heptathlon"), {QStringLiteral("七项全能")}},
        };
        const QStringList whole = QStringList{QStringLiteral("区体育中心"), QStringLiteral("高中男子组"), QStringLiteral("莫锦程"),
                                              QStringLiteral("欧阳明"), QStringLiteral("姓  名"), QStringLiteral("单  位")}
                                  + events.value(layouts[i / 2]);
        for (const QString &text : whole)
            EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return line.contains(text); }))
                << text.toStdString() << " on one line:\n" << lines.join(QLatin1Char('\n')).toStdString();
    }
    // Each header row on one line of the page: "名次", the order's title ("道序", "序号") and
    // every other title whole, in their order.
    const QHash<QString, QList<std::pair<QString, QString>>> headers{
        {QStringLiteral("legend"), {{QStringLiteral("名次道序号码"), QStringLiteral("成绩得分备注")}}},
        {QStringLiteral("long-jump-final"), {{QStringLiteral("名次序号号码"), QStringLiteral("四五六成绩得分备注")}}},
        {QStringLiteral("b5-rounds"), {{QStringLiteral("名次序号号码"), QStringLiteral("一二三成绩录取备注")}}},
        {QStringLiteral("high-jump-nine"), {{QStringLiteral("名次序号号码"), QStringLiteral("成绩得分备注")}}},
        {QStringLiteral("heptathlon"),
         {{QStringLiteral("名次道序号码"), QStringLiteral("成绩备注")}, {QStringLiteral("名次号码"), QStringLiteral("成绩得分备注")}}},
    };
    // Texts that stand whole in their cells: a combined event's results and event names under
    // its many columns, the legend's codes in their shared row.
    const QHash<QString, QStringList> whole{
        {QStringLiteral("legend"), {QStringLiteral("J1：达一级"), QStringLiteral("XJ：破县纪录"), QStringLiteral("DQ：犯规")}},
        {QStringLiteral("heptathlon"),
         {QStringLiteral("2:15.30"), QStringLiteral("2:20.10"), QStringLiteral("5248.5"), QStringLiteral("800米"), QStringLiteral("200米")}},
    };
    for (qsizetype i = 0; i < announcements.size(); ++i) {
        SCOPED_TRACE(announcements[i].toStdString());
        const QList<PdfPageText> shown = pdfPageTexts(pdfs[3 + i]);
        ASSERT_FALSE(shown.isEmpty());
        QStringList lines;
        for (const PdfPageText &page : shown)
            lines += page.lines();
        static const QRegularExpression day(QStringLiteral("2026年5月16日[上下]午$"));
        EXPECT_FALSE(lines.filter(day).isEmpty()) << "the day and its half on one line:\n" << lines.join(QLatin1Char('\n')).toStdString();
        for (const auto &[start, end] : headers.value(layouts[i / 2]))
            EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(),
                                    [&](const QString &line) { return line.startsWith(start) && line.endsWith(end); }))
                << start.toStdString() << "…" << end.toStdString() << ":\n" << lines.join(QLatin1Char('\n')).toStdString();
        for (const QString &text : whole.value(layouts[i / 2]))
            EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return line.contains(text); }))
                << text.toStdString() << " on one line:\n" << lines.join(QLatin1Char('\n')).toStdString();
    }
    // The instructions, then the form on one page, its 24 event columns and the remark there.
    EXPECT_EQ(pages.value(0), 2);
    const QList<PdfPageText> form = pdfPageTexts(pdfs[0]);
    ASSERT_EQ(form.size(), 2);
    EXPECT_TRUE(form[1].joined().contains(QStringLiteral("项目24"))) << form[1].runs.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(form[1].joined().contains(QStringLiteral("备注")));

    // The announcement: one page, its title on a line of its own, its standard whole, the bib of
    // the meet's six digits on one line.
    EXPECT_EQ(pages.value(1), 1);
    const QList<PdfPageText> announcement = pdfPageTexts(pdfs[1]);
    ASSERT_EQ(announcement.size(), 1);
    EXPECT_TRUE(announcement[0].hasRunStartingWith(QStringLiteral("000101"))) << announcement[0].runs.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(announcement[0].hasRunStartingWith(QStringLiteral("甲组 男子"))) << announcement[0].runs.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(announcement[0].joined().contains(QStringLiteral("录取标准：每小组按名次录取前3名(Q)")))
        << announcement[0].runs.join(QLatin1Char('|')).toStdString();

    // The rounds table: every line of the headers and of the group's name drawn.
    EXPECT_EQ(pages.value(2), 1);
    const QList<PdfPageText> table = pdfPageTexts(pdfs[2]);
    ASSERT_EQ(table.size(), 1);
    const QString drawn = QString(table[0].joined()).remove(QLatin1Char(' '));
    for (const QString &text : {QStringLiteral("预组数"), QStringLiteral("预录名次"), QStringLiteral("初中男子组")})
        EXPECT_TRUE(drawn.contains(text)) << text.toStdString() << ": " << table[0].runs.join(QLatin1Char('|')).toStdString();
}

// The office program lays the documents out in the tests' own fonts, whatever else the machine
// holds: every family the templates name has its face there, and where one has not, the test
// says which package to install instead of counting pages that are off by one.
TEST(OfficeFonts, EveryFamilyTheDocumentsNameHasItsFaceAndAMissingOneNamesItsPackage)
{
    const QString problem = officeFontsProblem();
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();

    // The families the templates name are all known to the tests' font set.
    QString error;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString defaultTemplate = dir.filePath(QStringLiteral("J000.DAT"));
    ASSERT_TRUE(writeDefaultTemplate(defaultTemplate, &error)) << error.toStdString();
    const std::optional<ZipParts> defaultParts = ZipParts::read(defaultTemplate, &error);
    ASSERT_TRUE(defaultParts) << error.toStdString();
    QList<std::pair<StockTemplate, ZipParts>> stock;
    ASSERT_TRUE(stockTemplates(sourceTreePath(QStringLiteral("tools/masterdb/data")), &stock, &error)) << error.toStdString();
    stock.append({StockTemplate{QStringLiteral("DAT/J000.DAT")}, *defaultParts});
    QStringList known;
    for (const OfficeFontFamily &f : officeFontFamilies())
        known << f.family;
    static const QRegularExpression fonts(QStringLiteral("<w:rFonts\\b[^>]*>"));
    static const QRegularExpression named(QStringLiteral("w:(?:ascii|hAnsi|eastAsia|cs)=\"([^\"]+)\""));
    QStringList seen;
    for (const auto &[info, parts] : stock)
        for (const auto &[name, data] : parts.parts())
            if (name.endsWith(QStringLiteral(".xml")))
                for (const QRegularExpressionMatch &element : fonts.globalMatch(QString::fromUtf8(data)))
                    for (const QRegularExpressionMatch &m : named.globalMatch(element.captured()))
                        if (!seen.contains(m.captured(1))) {
                            seen << m.captured(1);
                            EXPECT_TRUE(known.contains(m.captured(1))) << info.path.toStdString() << " " << name.toStdString()
                                                                      << " names the font " << m.captured(1).toStdString();
                        }
    EXPECT_TRUE(seen.contains(QStringLiteral("Times New Roman")) && seen.contains(QStringLiteral("宋体")))
        << seen.join(QLatin1Char(' ')).toStdString();

    // Without the Latin faces Times New Roman would fall to another face: the package is named.
    QList<OfficeFontPackage> packages = officeFontPackages();
    QList<OfficeFontPackage> noLatin = packages;
    noLatin.removeIf([](const OfficeFontPackage &p) { return p.package == QStringLiteral("fonts-liberation2"); });
    const QString withoutLatin = officeFontsProblem(noLatin);
    EXPECT_TRUE(withoutLatin.contains(QStringLiteral("\"Times New Roman\"")) && withoutLatin.contains(QStringLiteral("fonts-liberation2")))
        << withoutLatin.toStdString();
    // A file of a package that is not there names its package.
    packages[1].files << QStringLiteral("/usr/share/fonts/opentype/noto/NoSuchCJK-Regular.ttc");
    EXPECT_TRUE(officeFontsProblem(packages).contains(QStringLiteral("install the package fonts-noto-cjk")));
}
