// The officials, ceremonies and daily chapters: small meets under tests/books/cases/<case>/
// (input.sql) written as the order book writes them, one chapter after the other, against a
// kept copy (expected.xml); what a failing read leaves; data that looks like markup; and the
// sample meet's chapters opened by an office program.
#include "books/workerchapters.h"

#include "core/dataaccess.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "meetdb/connection.h"
#include "support/fixturemeet.h"
#include "support/officepdf.h"
#include "bookcases.h"
#include "docxnames.h"
#include "chapterfailure.h"
#include "samplebook.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

namespace {

// The three chapters in the order the order book lists them.
bool writeWorkerChapters(MarkupWriter &out, DataAccess &da, QString *error)
{
    return WriteWorkerChapter(out, da, QStringLiteral("A4"), error) && WriteCeremonyChapter(out, da, QStringLiteral("A4"), error)
           && WriteDailyChapter(out, da, QStringLiteral("A4"), error);
}

// A meet with the classes and the levels every meet has (level 0 is a newly typed official's).
class WorkerChaptersTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.exec({QStringLiteral("INSERT INTO tb_class (cID, cName) VALUES (0, '组委会'), (1, '工作机构'), (2, '仲裁及评委'), (3, '裁判名单')"),
                   QStringLiteral("INSERT INTO tb_JL (jlID, jlname, sign) VALUES (0, '', ''), (1, '国际级', '★'), (2, '国家级', '▲'),"
                                  " (3, '一级', '')"),
                   QStringLiteral("INSERT INTO tb_wr (ID, NameDate) VALUES (0, '开幕式'), (1, '闭幕式'), (2, '作息时间表')")});
    }
    // The chapters in a document of their own; the markup, or "" when a writer failed.
    QString chapters(QString *error = nullptr)
    {
        QFile file(meet.folder() + QStringLiteral("/chapters.xml"));
        MarkupWriter out(file);
        out.beginDocument({});
        QString why;
        const bool ok = writeWorkerChapters(out, meet.da(), &why);
        if (error)
            *error = why;
        const QString text = ok ? out.text() : QString();
        out.discard();
        return text;
    }

    FixtureMeet meet;
};

class WorkerChapterCaseTest : public WorkerChaptersTest, public testing::WithParamInterface<QString> {};

TEST_P(WorkerChapterCaseTest, TheChaptersMatchTheKeptCopy)
{
    meet.execScript(bookCaseFile(GetParam(), QStringLiteral("input.sql")));
    QString error;
    const QString text = chapters(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(text.toStdString(), bookCaseFile(GetParam(), QStringLiteral("expected.xml")).toStdString());
}

// officials: the 10-byte rule (names of 2, 3 and 5 characters, a woman's and a level's marks),
//   a long name with one cell left, six names giving a second row, a department printed once
//   over two posts, a unit ending in "：" standing alone, a person whose level is gone;
// judges: each post a heading over its names, without the section title;
// ceremonies: lines with and without a time, a line with neither left out, numbered in order;
// days: two meet days whose dates span their lines, a day without lines, the daily timetable;
// timetable: the timetable alone, without the activities' table.
INSTANTIATE_TEST_SUITE_P(Cases, WorkerChapterCaseTest,
                         testing::Values(QStringLiteral("officials"), QStringLiteral("judges"), QStringLiteral("ceremonies"),
                                         QStringLiteral("days"), QStringLiteral("timetable")));

TEST_F(WorkerChaptersTest, NothingTypedWritesNothing)
{
    // A job without persons, and lines with neither time nor content.
    meet.exec({QStringLiteral("INSERT INTO tb_job (cID, R, dep, job) VALUES (3, 1, '', '总裁判长')"),
               QStringLiteral("INSERT INTO tb_wrd (ID, p, sTime, sDet, sPot) VALUES (0, 1, '', '', ''), (2, 1, '', '', '食堂')")});
    QString error;
    EXPECT_EQ(chapters(&error).toStdString(), "<?xml version='1.0' encoding='GB18030' ?><r>\r\n");
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

// A table that cannot be read ends the writer with why, before it wrote anything.
TEST(WorkerChapters, AFailedReadWritesNothingAndSaysWhy)
{
    const struct {
        const char *drop;
        std::function<bool(MarkupWriter &, DataAccess &, const QString &, QString *)> writer;
    } cases[] = {
        {"tb_JL", WriteWorkerChapter},
        {"tb_wrd", WriteCeremonyChapter},
        {"tb_wrd", WriteDailyChapter},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.drop);
        FixtureMeet broken;
        expectFailedReadWritesNothing(broken, QString::fromLatin1(c.drop), c.writer);
    }
}

// The paragraphs of a Word document's body, each its text.
QStringList documentParagraphs(const QByteArray &documentXml)
{
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(documentXml, true));
    QStringList out;
    const QDomNodeList paragraphs = doc.elementsByTagNameNS(DocxNs::W, QStringLiteral("p"));
    for (int i = 0; i < paragraphs.size(); ++i)
        out << paragraphs.at(i).toElement().text();
    return out;
}

// Texts typed by the operators stay data: what XML and the markup's cells would read as marks
// reaches the document as typed.
TEST_F(WorkerChaptersTest, TypedTextsReachTheDocumentAsTyped)
{
    meet.exec({QStringLiteral("INSERT INTO tb_job (cID, R, dep, job) VALUES (3, 1, '', '<裁判&''长>'), (2, 1, '', '<仲裁&''委>')"),
               QStringLiteral("INSERT INTO tb_per (cID, R, P, name, jlID) VALUES (3, 1, 1, 'A|B$C', 1), (2, 1, 1, '@王五', 0)"),
               QStringLiteral("INSERT INTO tb_wr (ID, NameDate) VALUES (3, '#5月1日')"),
               QStringLiteral("INSERT INTO tb_wrd (ID, p, sTime, sDet, sPot) VALUES (2, 1, '#8:00', '/$早餐$/', '食堂''一'''),"
                              " (3, 1, '@9:00', '报到|', '大厅/')")});
    const QString markup = meet.folder() + QStringLiteral("/typed.xml");
    QFile file(markup);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    MarkupWriter out(file);
    out.beginDocument({{QStringLiteral("v"), QStringLiteral("秩序册")}});
    QString error;
    ASSERT_TRUE(writeWorkerChapters(out, meet.da(), &error)) << error.toStdString();
    ASSERT_TRUE(out.finish(&error)) << error.toStdString();

    const OfficeOpened document = convertedByConverter(markup);
    ASSERT_TRUE(document.reason.isEmpty()) << document.reason.toStdString();
    const QStringList paragraphs = documentParagraphs(document.documentXml);
    // The characters of XML as typed; the marks of the cells in their full-width forms, so that
    // none splits a cell, merges one or sets bold.
    for (const QString &typed : {QStringLiteral("<裁判&'长>:"), QStringLiteral("<仲裁&'委>"), QStringLiteral("食堂'一'"),
                                 QStringLiteral("A｜B＄C★"), QStringLiteral("＠王五"), QStringLiteral("＃5月1日"), QStringLiteral("＠9:00"),
                                 QStringLiteral("报到｜"), QStringLiteral("大厅／"), QStringLiteral("＃8:00"), QStringLiteral("／＄早餐＄／")})
        EXPECT_TRUE(paragraphs.contains(typed)) << typed.toStdString() << " is not a paragraph of\n"
                                                << paragraphs.join(QLatin1Char('\n')).toStdString();
}

// The cells of each row of the tables of a Word document: the texts, "^" before a cell that
// starts a vertical merge, "@" for one that continues it.
QList<QStringList> documentTableRows(const QByteArray &documentXml)
{
    return documentTableCells(documentXml, verticalMergeMark);
}

// The sample meet's officials, ceremonies and days, as a book of three chapters, opened by an
// office program: the ceremonies numbered, each day's date one cell over its lines.
TEST(SampleMeetWorkerChapters, AnOfficeProgramOpensTheThreeChapters)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString markup = writeSampleBook(dir, QStringLiteral("books-sample-meet"), writeWorkerChapters);
    ASSERT_FALSE(markup.isEmpty());

    const OfficeOpened book = openedByOffice(markup);
    ASSERT_TRUE(book.reason.isEmpty()) << book.reason.toStdString();
    const QList<QStringList> rows = documentTableRows(book.documentXml);
    QStringList firstCells;
    for (const QStringList &row : rows)
        firstCells << row.value(0);
    // The opening ceremony's six lines and the closing one's three, each numbered from 1, before
    // the activities.
    const QString ceremonies = firstCells.join(QLatin1Char(' '));
    EXPECT_TRUE(ceremonies.contains(QStringLiteral("1. 2. 3. 4. 5. 6. 1. 2. 3. 日期"))) << ceremonies.toStdString();
    // The three days that have activities, each date one cell over its two lines.
    const qsizetype head = firstCells.indexOf(QStringLiteral("日期"));
    ASSERT_GE(head, 0);
    EXPECT_EQ(firstCells.mid(head + 1, 6),
              (QStringList{QStringLiteral("^10月15日"), QStringLiteral("@"), QStringLiteral("^10月16日"), QStringLiteral("@"),
                           QStringLiteral("^10月17日"), QStringLiteral("@")}));
    EXPECT_EQ(rows.value(head + 2), (QStringList{QStringLiteral("@"), QStringLiteral("15:00"), QStringLiteral("领队、教练员联席会"),
                                                 QStringLiteral("行政楼会议室")}));
    if (!book.officeInstalled)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the pages are not counted";
    // The contents, then each class of officials, the ceremonies and the days on a page of
    // their own.
    EXPECT_EQ(book.pages, 7);
}

} // namespace
