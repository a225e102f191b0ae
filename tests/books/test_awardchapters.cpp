// The results book's award chapters: small meets under tests/books/cases/awards-*/ (input.sql)
// written as the book writes them, the sportsmanship chapter and then the coaches' chapter,
// against a kept copy (expected.xml); what a failing read leaves; and both chapters through
// the converter and an office program on A4 and on B5.
#include "books/awardchapters.h"

#include "core/dataaccess.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "support/fixturemeet.h"
#include "support/officepdf.h"
#include "support/sourcetree.h"
#include "docxbuilder.h"
#include "docxnames.h"
#include "chapterfailure.h"
#include "samplebook.h"

#include <QDomDocument>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QString readAwardCaseFile(const QString &caseName, const QString &file)
{
    QFile f(sourceTreePath(QStringLiteral("tests/books/cases/%1/%2").arg(caseName, file)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    return QString::fromUtf8(f.readAll());
}

// Both chapters in the order the results book lists them by default.
bool writeAwardChapters(MarkupWriter &out, DataAccess &da, const QString &paper, QString *error)
{
    return WriteFairPlayChapter(out, da, paper, error) && WriteCoachChapter(out, da, paper, error);
}

// The chapters in a document of their own; the markup, or "" when a writer failed.
QString awardMarkup(FixtureMeet &meet, QString *error)
{
    QFile file(meet.folder() + QStringLiteral("/awards.xml"));
    MarkupWriter out(file);
    out.beginDocument({});
    const QString text = writeAwardChapters(out, meet.da(), QStringLiteral("A4"), error) ? out.text() : QString();
    out.discard();
    return text;
}

class AwardChapterCaseTest : public testing::TestWithParam<QString> {
protected:
    FixtureMeet meet;
};

TEST_P(AwardChapterCaseTest, TheChaptersMatchTheKeptCopy)
{
    ASSERT_TRUE(meet.isOpen());
    meet.execScript(readAwardCaseFile(GetParam(), QStringLiteral("input.sql")));
    QString error;
    const QString text = awardMarkup(meet, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(text.toStdString(), readAwardCaseFile(GetParam(), QStringLiteral("expected.xml")).toStdString());
}

// awards-none: nothing awarded gives the sportsmanship chapter's two sub-headings alone, and
//   no coach chosen gives no coaches' chapter;
// awards-lists: units six to a row per group (a sub-group's too), a long name shrunk; eleven
//   athletes of one unit on three rows after its bold name and two empty bold cells;
// awards-coaches: coaches by their place in the list, six of one unit on two rows.
INSTANTIATE_TEST_SUITE_P(Cases, AwardChapterCaseTest,
                         testing::Values(QStringLiteral("awards-none"), QStringLiteral("awards-lists"),
                                         QStringLiteral("awards-coaches")),
                         [](const testing::TestParamInfo<QString> &info) { return QString(info.param).remove(QLatin1Char('-')).toStdString(); });

// A table that cannot be read ends the writer with why, before it wrote anything.
TEST(AwardChapters, AFailedReadWritesNothingAndSaysWhy)
{
    const struct {
        const char *drop;
        ChapterWriter writer;
    } cases[] = {
        {"tb_Ath", WriteFairPlayChapter},
        {"tb_ExCoach", WriteCoachChapter},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.drop);
        FixtureMeet broken;
        broken.exec({QStringLiteral("INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '甲组', 1, 1)"),
                     QStringLiteral("INSERT INTO tb_Team (tID, gID, tName, sel) VALUES (1001, 1, '一中', 1)")});
        expectFailedReadWritesNothing(broken, QString::fromLatin1(c.drop), c.writer);
    }
}

// The widths of the columns of each table of a Word document, in twips.
QList<QList<int>> awardTableGrids(const QByteArray &documentXml)
{
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(documentXml, true));
    QList<QList<int>> grids;
    const QDomNodeList tables = doc.elementsByTagNameNS(DocxNs::W, QStringLiteral("tblGrid"));
    for (int t = 0; t < tables.size(); ++t) {
        QList<int> widths;
        const QDomNodeList cols = tables.at(t).toElement().elementsByTagNameNS(DocxNs::W, QStringLiteral("gridCol"));
        for (int c = 0; c < cols.size(); ++c)
            widths << cols.at(c).toElement().attributeNS(DocxNs::W, QStringLiteral("w")).toInt();
        grids << widths;
    }
    return grids;
}

// Both chapters of a meet with awards and coaches as a results book on the given paper.
class AwardChaptersDocumentTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.execScript(readAwardCaseFile(QStringLiteral("awards-lists"), QStringLiteral("input.sql")));
        meet.exec({QStringLiteral("INSERT INTO tb_ExCoach (tID, Coach, Pos) VALUES (1001, '张三', 0), (1001, '李四', 1), (2001, '王五', 0)")});
    }
    QString book(const QString &paper)
    {
        const QString path = meet.folder() + QStringLiteral("/book-%1.xml").arg(paper);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        MarkupWriter out(file);
        out.beginDocument(MarkupAttrs{{QStringLiteral("v"), QStringLiteral("成绩册")}, {QStringLiteral("content"), QStringLiteral("1")}}
                              .append(PaperAttr(paper, QStringLiteral("某某区中学生田径运动会"))));
        QString error;
        EXPECT_TRUE(writeAwardChapters(out, meet.da(), paper, &error)) << error.toStdString();
        EXPECT_TRUE(out.finish(&error)) << error.toStdString();
        return path;
    }

    FixtureMeet meet;
};

// Every table of both chapters has six columns of the paper's width, and each unit's name
// before its athletes and coaches is set in bold; an office program lays the book out on the
// contents page and one page for each chapter.
TEST_F(AwardChaptersDocumentTest, BothChaptersOpenInAnOfficeProgramWithTheColumnsOfThePaper)
{
    const OfficeOpened b5 = convertedByConverter(book(QStringLiteral("B5")));
    ASSERT_TRUE(b5.reason.isEmpty()) << b5.reason.toStdString();
    const OfficeOpened a4 = openedByOffice(book(QStringLiteral("A4")));
    ASSERT_TRUE(a4.reason.isEmpty()) << a4.reason.toStdString();
    for (const auto &[document, cm] : {std::pair{&a4, 2.75}, std::pair{&b5, 2.48}}) {
        SCOPED_TRACE(cm);
        // Units of three groups, athletes of two groups, coaches of two groups.
        EXPECT_EQ(awardTableGrids(document->documentXml), QList<QList<int>>(7, QList<int>(6, cmToTwips(cm))));
    }

    const QList<QStringList> rows = documentTableCells(a4.documentXml, [](const QDomElement &tc) {
        return tc.elementsByTagNameNS(DocxNs::W, QStringLiteral("b")).isEmpty() ? QString() : QStringLiteral("*");
    });
    QStringList firstCells;
    for (const QStringList &row : rows)
        firstCells << row.value(0);
    // The units' tables, then the athletes' (one unit on three rows, one on one), then the
    // coaches' (one unit of each group); a row that goes on leaves the unit's cell empty.
    EXPECT_EQ(firstCells, (QStringList{QStringLiteral("一中"), QStringLiteral("八中"), QStringLiteral("一中"),
                                       QStringLiteral("某某区第一中学附属"), QStringLiteral("*一中："), QString(), QString(),
                                       QStringLiteral("*一中："), QStringLiteral("*一中："), QStringLiteral("*一中：")}));
    EXPECT_EQ(rows.value(6), (QStringList{QString(), QStringLiteral("甲四"), QString(), QString(), QString(), QString()}));
    EXPECT_EQ(rows.value(8), (QStringList{QStringLiteral("*一中："), QStringLiteral("张三"), QStringLiteral("李四"), QString(),
                                          QString(), QString()}));
    if (!a4.officeInstalled)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the pages are not counted";
    EXPECT_EQ(a4.pages, 3);
}

} // namespace
