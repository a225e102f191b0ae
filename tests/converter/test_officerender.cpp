// An office program really opens what the converter writes: LibreOffice, run headless with a
// profile of its own in a temporary folder, turns a sample book into a PDF with the expected
// number of pages. Skipped where LibreOffice is not installed.
#include "support/officepdf.h"
#include "support/sourcetree.h"
#include "convertertest.h"
#include "stocktemplates.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"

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

TEST_F(ConverterTest, AnOfficeProgramOpensTheSampleBook)
{
    if (officeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    writeSampleBook(path(QStringLiteral("book.xml")));
    const OfficeOpened book = openedByOffice(path(QStringLiteral("book.xml")), templatePath());
    ASSERT_TRUE(book.reason.isEmpty()) << book.reason.toStdString();
    // Contents, the first chapter, the second over two pages, the third.
    EXPECT_EQ(book.pages, 5);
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
