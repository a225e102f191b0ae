// A result announcement written from a meet and converted: texts typed with the characters
// the markup and XML give meaning to come out of the document as typed, each in its own cell.
#include "convertertest.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "results/declare.h"
#include "support/fixturemeet.h"
#include "support/sourcetree.h"

#include <QDir>

// Carries results announcements from markup to Word tables and reads the tables back from the
// produced document. The first test builds a small meet, has WriteDeclare write its announcement
// through a MarkupWriter and runs the converter over the finished file; the second needs no meet
// and feeds the converter markup kept with the results tests. Both write to out.docx.DAT, so
// document() has to be examined before the next conversion replaces it.
TEST_F(ConverterTest, AnAnnouncementKeepsTypedMarkCharactersInTheirCells)
{
    FixtureMeet meet;
    ASSERT_TRUE(meet.isOpen());
    meet.addGroup(1, QStringLiteral("甲组"));
    // The SQL further down names the event by the literal 1101, not through e, so changing the
    // numbers here means checking those statements too.
    const int e = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
    meet.addGroupEvent(1, e);
    meet.addRound(1, e, 6, 1, 0, QStringLiteral("Y"));
    meet.addHeat(1, e, 6, 1);
    const int t = meet.addTeam(1, 1, QStringLiteral("一中&二中"));
    meet.addAthlete(101, t, QStringLiteral("A|B<C>&D"));
    meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '决赛' WHERE eventID = 1101"),
               QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos, mpos, pp, score,"
                              " remark) VALUES (1, 1101, 6, 101, 1, 4, '11.20', 1, 1, 1, 9, '起跑$犯规<1>')")});

    QFile file(path(QStringLiteral("declare.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    MarkupWriter out(file);
    out.beginDocument(MarkupAttrs{{QStringLiteral("v"), QStringLiteral("成绩册")}}.append(
        PaperAttr(QStringLiteral("A4"), QStringLiteral("运动会"))));
    out.beginChapter(QStringLiteral("成绩公告"));
    QString error;
    ASSERT_TRUE(WriteDeclare(out, meet.da(), QStringLiteral("1110106|1"), QList<int>(), QStringLiteral("A4"), 3, &error))
        << error.toStdString();
    out.end();
    ASSERT_TRUE(out.finish(&error)) << error.toStdString();
    // The converter gets the markup by file name, so finish() must have succeeded before this
    // call.
    ASSERT_EQ(runDocConverter({file.fileName(), templatePath(), path(QStringLiteral("out.docx.DAT"))}, &reason), 0)
        << reason.toStdString();

    const QList<QDomElement> tables = wordElements(document(), QStringLiteral("tbl"));
    ASSERT_EQ(tables.size(), 1);
    const QList<QDomElement> rows = wordElements(tables[0], QStringLiteral("tr"));
    ASSERT_EQ(rows.size(), 3); // title, header, the athlete
    QStringList cells;
    // The whole row is compared as one list: if the bar typed in the name still parted cells,
    // there would be nine texts instead of eight.
    for (const QDomElement &tc : wordElements(rows[2], QStringLiteral("tc")))
        cells << wordText(tc);
    // "|" and "$" are shown in their full-width forms, the XML characters as they are.
    EXPECT_EQ(cells, (QStringList{QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("101"), QStringLiteral("A｜B<C>&D"),
                                  QStringLiteral("一中&二中"), QStringLiteral("11.20"), QStringLiteral("9"),
                                  QStringLiteral("起跑＄犯规<1>")}));
}

// Every kept announcement of the results' golden cases converts, one table per block.
TEST_F(ConverterTest, TheKeptAnnouncementsConvert)
{
    const QDir cases(sourceTreePath(QStringLiteral("tests/results/cases")));
    const QStringList names = cases.entryList({QStringLiteral("declare-*")}, QDir::Dirs);
    // Without this check an empty listing would let the loop pass with nothing converted.
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString text = readTestFile(cases.filePath(name + QStringLiteral("/expected.xml")));
        QFile markup(path(name + QStringLiteral(".xml")));
        ASSERT_TRUE(markup.open(QIODevice::WriteOnly));
        const QByteArray bytes = toGb18030(text);
        ASSERT_EQ(markup.write(bytes), bytes.size());
        // Closing flushes what QFile still buffers before the converter reads the file by name.
        markup.close();
        ASSERT_EQ(runDocConverter({markup.fileName(), templatePath(), path(QStringLiteral("out.docx.DAT"))}, &reason), 0)
            << reason.toStdString();
        // The count matches the bare opening tag literally, so a block tag carrying attributes
        // would not be counted.
        EXPECT_EQ(wordElements(document(), QStringLiteral("tbl")).size(), text.count(QStringLiteral("<g>")));
    }
}
