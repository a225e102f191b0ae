// An office program really opens what the converter writes: LibreOffice, run headless with a
// profile of its own in a temporary folder, turns a sample book into a PDF with the expected
// number of pages. Skipped where LibreOffice is not installed.
#include "convertertest.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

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

int pdfPageCount(const QByteArray &pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    return int(QString::fromLatin1(pdf).count(page));
}

} // namespace

TEST_F(ConverterTest, AnOfficeProgramOpensTheSampleBook)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    writeSampleBook(path(QStringLiteral("book.xml")));
    ASSERT_EQ(runDocConverter({path(QStringLiteral("book.xml")), templatePath(), path(QStringLiteral("book.docx.DAT"))}, &reason), 0)
        << reason.toStdString();
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("book.docx.DAT")), path(QStringLiteral("book.docx"))));

    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    QProcess office;
    office.setProcessChannelMode(QProcess::MergedChannels);
    office.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                           QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                           QStringLiteral("pdf"), QStringLiteral("--outdir"), dir.path(), path(QStringLiteral("book.docx"))});
    ASSERT_TRUE(office.waitForFinished(110000)) << "LibreOffice did not finish";
    QFile pdf(path(QStringLiteral("book.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << office.readAll().toStdString();
    // Contents, the first chapter, the second over two pages, the third.
    EXPECT_EQ(pdfPageCount(pdf.readAll()), 5);
}
