// The records chapter on a small meet: the markup against a kept copy, and what it leaves out.
#include "documents/recordchapter.h"
#include "documents/markupwriter.h"
#include "support/fixturemeet.h"
#include "support/sourcetree.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks the markup that WriteRecordChapter produces for a meet built from scratch in each test.
// SetUp stores the events and the record kinds, a test adds its rows with record(), and chapter()
// then reads them back through the same data access, so rows must be inserted before it is called.
class RecordChapterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        ASSERT_TRUE(dir.isValid());
        meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addCatalogueEvent(201, QStringLiteral("女子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        meet.addCatalogueEvent(301, QStringLiteral("混合"), QStringLiteral("4×100米接力"));
        // The third name holds angle brackets, so the exact comparison below also covers how
        // markup characters in a name are written.
        meet.exec({QStringLiteral("UPDATE tb_evID SET remark = '室外' WHERE evID = 101"),
                   QStringLiteral("INSERT INTO tb_record (reID, agID, name, code) VALUES (1, 1, '县纪录', 'XJ'),"
                                  " (2, 1, '空纪录', 'KJ'), (3, 1, '市纪录<A>', 'SJ')")});
    }
    void record(int reID, int evID, const QString &result, const QString &holder, const QString &remark = QString())
    {
        // The texts go between SQL quotes unescaped, so an apostrophe in one would end the literal
        // early. An omitted remark is stored as an empty string, not NULL.
        meet.exec({QStringLiteral("INSERT INTO tb_recordlist (reID, evID, result, athletic, datetime, spot, cougam, remark)"
                                  " VALUES (%1, %2, '%3', '%4', '19年05月', '县一中', '第十届运动会', '%5')")
                       .arg(reID).arg(evID).arg(result, holder, remark)});
    }
    // The chapter alone, written into a document of its own; false when the writer failed.
    bool chapter(const QString &paper, QString &text)
    {
        QFile file(dir.filePath(QStringLiteral("chapter.xml")));
        MarkupWriter out(file);
        out.beginDocument({});
        QString error;
        const bool ok = WriteRecordChapter(out, meet.da(), paper, &error);
        // Taken before the discard and also after a failure, so a test can look at what was
        // written up to then.
        text = out.text();
        out.discard();
        return ok;
    }

    FixtureMeet meet;
    QTemporaryDir dir;
};

TEST_F(RecordChapterTest, TheChapterMatchesTheKeptCopy)
{
    // The remark contains "|", which the markup also uses between values, as in the cw list below.
    record(1, 101, QStringLiteral("11.20"), QStringLiteral("王  五"), QStringLiteral("电计时|风速+1.2"));
    record(1, 201, QStringLiteral("06.50"), QStringLiteral("李四"));
    record(1, 301, QStringLiteral("48.00"), QStringLiteral("一中队"));
    record(2, 101, QStringLiteral("00.00"), QStringLiteral("无"));   // nothing typed: no record
    record(3, 201, QStringLiteral("07.10"), QStringLiteral("赵六"));
    QString text;
    ASSERT_TRUE(chapter(QStringLiteral("A4"), text));
    QFile expected(sourceTreePath(QStringLiteral("tests/documents/cases/recordchapter/expected.xml")));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << expected.fileName().toStdString();
    EXPECT_EQ(text.toStdString(), QString::fromUtf8(expected.readAll()).toStdString());

    // B5's narrower columns: the meet's name and the date take what the result and the place
    // can spare.
    ASSERT_TRUE(chapter(QStringLiteral("B5"), text));
    // The six widths add up to 14.9, so widening one column means narrowing another to keep the
    // total.
    EXPECT_TRUE(text.contains(QStringLiteral("<cw>3.5|1.8|1.8|2.8|2.3|2.7</cw>"))) << text.toStdString();
}

TEST_F(RecordChapterTest, NothingToListWritesNothingAndAFailureSaysWhy)
{
    // An empty result counts as no record, just like the 00.00 of the other test.
    record(2, 101, QString(), QStringLiteral("无"));
    QString text;
    ASSERT_TRUE(chapter(QStringLiteral("A4"), text));
    EXPECT_FALSE(text.contains(QStringLiteral("<t")));

    meet.exec({QStringLiteral("DROP TABLE tb_recordlist")});
    // The writer is called directly here because chapter() keeps the error text to itself.
    QFile file(dir.filePath(QStringLiteral("failed.xml")));
    MarkupWriter out(file);
    QString error;
    EXPECT_FALSE(WriteRecordChapter(out, meet.da(), QStringLiteral("A4"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("tb_recordlist"))) << error.toStdString();
    out.discard();
}

} // namespace
