// The team rosters: small meets under tests/books/cases/roster-<case>/ (input.sql) written in the
// layouts, papers and bib widths each case names, against a kept copy (expected.xml); the
// layouts' columns; the photo setting; what a failing read leaves; names that look like markup
// and photos through the converter; and the sample meet's rosters opened by an office program.
#include "books/rosterchapter.h"

#include "books/teamcounts.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/texthelpers.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "meetdb/connection.h"
#include "support/fixturemeet.h"
#include "support/officepdf.h"
#include "support/pdftext.h"
#include "support/samplemeetdb.h"
#include "support/sourcetree.h"
#include "docxnames.h"

#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const MarkupAttrs kRosterTableOpen{{QStringLiteral("br"), QStringLiteral("0")}};

// One chapter of a case: the layout code, the paper and the meet's bib digits.
struct RosterRun {
    int code;
    const char *paper;
    int bibDigits;
};

struct RosterCase {
    const char *name;
    QList<RosterRun> runs;
};

void PrintTo(const RosterCase &c, std::ostream *os)
{
    *os << c.name;
}

QString rosterCaseFile(const QString &caseName, const QString &file)
{
    QFile f(sourceTreePath(QStringLiteral("tests/books/cases/roster-%1/%2").arg(caseName, file)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    return QString::fromUtf8(f.readAll());
}

class RosterChapterCaseTest : public testing::TestWithParam<RosterCase> {
protected:
    FixtureMeet meet;
    AppContext ctx;
};

TEST_P(RosterChapterCaseTest, TheChapterMatchesTheKeptCopy)
{
    const RosterCase &c = GetParam();
    meet.execScript(rosterCaseFile(QString::fromUtf8(c.name), QStringLiteral("input.sql")));
    // The cases keep their event lists as typed.
    ctx.AthEventsBuilt = true;
    QFile file(meet.folder() + QStringLiteral("/roster.xml"));
    MarkupWriter out(file);
    out.beginDocument({});
    for (const RosterRun &run : c.runs) {
        ctx.BibClothDigits = run.bibDigits;
        QString error;
        ASSERT_TRUE(WriteRosterChapter(out, meet.da(), ctx, QString::fromLatin1(run.paper), run.code, kRosterTableOpen, &error))
            << error.toStdString();
    }
    EXPECT_EQ(out.text().toStdString(), rosterCaseFile(QString::fromUtf8(c.name), QStringLiteral("expected.xml")).toStdString());
    out.discard();
}

// nobibs: layouts 0 and 2 in a meet without bib numbers;
// subgroup: a school whose athletes are all in the sub-groups, team events without a table;
// names: 7 and 9 names in layout 3, a full name equal to the short name and none, layout 2 on B5;
// staff: the staff texts that split and those that stay on one paragraph, on A4 and B5;
// photos: layout 4 with five photos to a line.
INSTANTIATE_TEST_SUITE_P(Cases, RosterChapterCaseTest,
                         testing::Values(RosterCase{"nobibs", {{32, "A4", 0}, {52, "A4", 0}}},
                                         RosterCase{"subgroup", {{32, "A4", 3}}},
                                         RosterCase{"names", {{62, "B5", 3}, {52, "B5", 4}}},
                                         RosterCase{"staff", {{43, "A4", 3}, {43, "B5", 3}}},
                                         RosterCase{"photos", {{72, "A4", 4}}}),
                         [](const testing::TestParamInfo<RosterCase> &info) { return std::string(info.param.name); });

// The layouts' columns and limits on both papers, by bib digits, with the conversions: layouts 0
// and 2 without bibs, a bare layout number of an older meet, digits beyond 3..6, a wrong count
// of photos. A bib column narrower than its digits need at the rows' size (12 points, 10.5 in
// small type) takes the room from the events or name column beside it, whose limit shrinks by
// what it gave; two digits stand in the 3-digit widths as they are.
TEST(RosterStyle, ColumnsAndLimitsOfTheLayouts)
{
    struct Case {
        int code;
        const char *paper;
        int digits, photos;
        int layout;
        bool small;
        const char *widths;
        int nameLimit, secondLimit;
    };
    const Case cases[] = {
        {32, "A4", 3, 6, 0, false, "0.9|1.75|5.3|0.6|0.9|1.75|5.3", 8, 26},
        {33, "B5", 4, 6, 0, true, "1|1.75|4.6|0.2|1|1.75|4.6", 8, 22},
        {32, "A4", 6, 6, 0, false, "1.55|1.75|4.85|0.2|1.55|1.75|4.85", 8, 23},
        {32, "16K", 6, 6, 0, false, "1.55|1.75|4.05|0.2|1.55|1.75|4.05", 8, 18},
        {32, "A4", 0, 6, 1, false, "1.85|6.3|0.2|1.85|6.3", 8, 30},
        {43, "B5", 5, 6, 1, true, "1.85|5.4|0.2|1.85|5.4", 8, 27},
        {52, "A4", 3, 6, 2, false, "0.9|1.85|0.9|1.85|0.9|1.85|0.9|1.85|0.9|1.85|0.9|1.85", 8, 0},
        {52, "A4", 4, 6, 2, false, "1.1|1.65|1.1|1.65|1.1|1.65|1.1|1.65|1.1|1.65|1.1|1.65", 7, 0},
        {52, "B5", 5, 6, 2, false, "1.35|1.63|1.35|1.63|1.35|1.63|1.35|1.63|1.35|1.63", 8, 0},
        {52, "A4", 6, 6, 2, false, "1.55|1.75|1.55|1.75|1.55|1.75|1.55|1.75|1.55|1.75", 7, 0},
        {52, "A4", 0, 6, 3, false, "2.06|2.06|2.06|2.06|2.06|2.06|2.06|2.06", 10, 0},
        {63, "B5", 3, 6, 3, true, "1.84|1.84|1.84|1.84|1.84|1.84|1.84|1.84", 8, 0},
        {72, "B5", 0, 6, 4, false, "2.8|2.8|2.8|2.8|2.8|2.8", 12, 14},
        {72, "A4", 4, 5, 4, false, "3.35|3.35|3.35|3.35|3.35", 15, 17},
        {73, "A4", 4, 4, 4, true, "4.2|4.2|4.2|4.2", 19, 22},
        {72, "A4", 4, 7, 4, false, "2.8|2.8|2.8|2.8|2.8|2.8", 12, 14},
        {2, "A4", 3, 6, 2, false, "0.9|1.85|0.9|1.85|0.9|1.85|0.9|1.85|0.9|1.85|0.9|1.85", 8, 0},
        {32, "A4", 8, 6, 0, false, "1.95|1.75|4.45|0.2|1.95|1.75|4.45", 8, 21},
        {32, "A4", 2, 6, 0, false, "0.7|1.75|5.5|0.6|0.7|1.75|5.5", 8, 27},
        {132, "A4", 3, 6, 0, false, "0.9|1.75|5.3|0.6|0.9|1.75|5.3", 8, 26},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << ' ' << c.paper << ' ' << c.digits << ' ' << c.photos);
        const RosterStyle style = rosterStyle(c.code, QString::fromLatin1(c.paper), c.digits, c.photos);
        EXPECT_EQ(style.layout, c.layout);
        EXPECT_EQ(style.smallType, c.small);
        QStringList widths;
        for (const double w : style.widths)
            widths << markupNumber(w);
        EXPECT_EQ(widths.join(QLatin1Char('|')).toStdString(), c.widths);
        EXPECT_EQ(style.alignments.count(QLatin1Char('|')) + 1, style.columns());
        EXPECT_EQ(style.nameLimit, c.nameLimit);
        EXPECT_EQ(style.secondLimit, c.secondLimit);
    }
}

TEST(RosterPhotosPerLine, SixUnlessSetToFiveOrFour)
{
    FixtureMeet meet;
    EXPECT_EQ(RosterPhotosPerLine(meet.da()), 6);
    EXPECT_TRUE(setRosterPhotosPerLine(meet.da(), 4));
    EXPECT_EQ(RosterPhotosPerLine(meet.da()), 4);
    EXPECT_FALSE(setRosterPhotosPerLine(meet.da(), 3));
    EXPECT_EQ(RosterPhotosPerLine(meet.da()), 4);
    meet.exec({QStringLiteral("UPDATE tb_sys SET vval = '9' WHERE Type = 'oBook' AND Name = 'RosterPhotosPerLine'")});
    EXPECT_EQ(RosterPhotosPerLine(meet.da()), 6);
}

// A meet that cannot be read, or whose event lists cannot be built, leaves the document as it was
// and says why; a meet without athletes writes nothing.
TEST(RosterChapter, AFailedReadWritesNothingAndSaysWhy)
{
    const struct {
        const char *breaking;
        const char *why;
    } cases[] = {
        {"ALTER TABLE tb_Team RENAME COLUMN Doctor TO Doc", "Doctor"},
        {"ALTER TABLE tb_Ath RENAME COLUMN s TO idNo", "s"},
        {"ALTER TABLE tb_Sign RENAME COLUMN eTeam TO letter", "eTeam"},
        {"DELETE FROM tb_Ath", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.breaking);
        FixtureMeet meet;
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addAthlete(101, meet.addTeam(1, 1, QStringLiteral("一中")), QStringLiteral("张三"));
        meet.exec({QString::fromLatin1(c.breaking)});
        AppContext ctx;
        QFile file(meet.folder() + QStringLiteral("/broken.xml"));
        MarkupWriter out(file);
        out.beginDocument({});
        const QString before = out.text();
        QString error;
        EXPECT_EQ(WriteRosterChapter(out, meet.da(), ctx, QStringLiteral("A4"), 32, kRosterTableOpen, &error), *c.why == 0);
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.why))) << error.toStdString();
        EXPECT_EQ(out.text(), before);
        EXPECT_EQ(out.depth(), 1);
        out.discard();
    }
}

// A small picture as the sign-up site stores photos: base64 of its bytes.
QString rosterPhotoText()
{
    QImage image(30, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

int rosterElementCount(const QByteArray &documentXml, const QString &name)
{
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(documentXml, true));
    return doc.elementsByTagNameNS(DocxNs::W, name).size();
}

// Names typed with characters of XML and of the markup reach the document as typed (the marks in
// their full-width forms, so that none splits the heading); in the photo layout each photo
// stands in its own cell and a photo that cannot be read is left out of the document alone.
TEST(RosterChapter, NamesAndPhotosReachTheDocument)
{
    FixtureMeet meet;
    meet.addGroup(1, QStringLiteral("甲组"));
    const int team = meet.addTeam(1, 1, QStringLiteral("<一&中'|"), QStringLiteral("某某区<第一&中学'|"));
    meet.exec({QStringLiteral("UPDATE tb_Team SET Leader = '李<四>&''|', coacher = '王五'")});
    const QString photo = rosterPhotoText();
    for (int i = 1; i <= 4; ++i)
        meet.addAthlete(100 + i, team, QStringLiteral("队员%1").arg(i));
    meet.exec({QStringLiteral("UPDATE tb_Ath SET p = :photo WHERE athID IN (101, 103)").replace(QStringLiteral(":photo"), QLatin1Char('\'') + photo + QLatin1Char('\'')),
               QStringLiteral("UPDATE tb_Ath SET p = 'aGVsbG8gd29ybGQ=' WHERE athID = 102")});
    AppContext ctx;
    ctx.BibClothDigits = 3;
    ASSERT_TRUE(setRosterPhotosPerLine(meet.da(), 4));
    const QString markup = meet.folder() + QStringLiteral("/rosters.xml");
    QFile file(markup);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    MarkupWriter out(file);
    out.beginDocument({{QStringLiteral("v"), QStringLiteral("秩序册")}});
    QString error;
    ASSERT_TRUE(WriteRosterChapter(out, meet.da(), ctx, QStringLiteral("A4"), 72, kRosterTableOpen, &error)) << error.toStdString();
    ASSERT_TRUE(out.finish(&error)) << error.toStdString();

    const OfficeOpened document = convertedByConverter(markup);
    ASSERT_TRUE(document.reason.isEmpty()) << document.reason.toStdString();
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(document.documentXml, true));
    QStringList paragraphs;
    const QDomNodeList ps = doc.elementsByTagNameNS(DocxNs::W, QStringLiteral("p"));
    for (int i = 0; i < ps.size(); ++i)
        paragraphs << ps.at(i).toElement().text();
    EXPECT_TRUE(paragraphs.contains(QStringLiteral("甲组·某某区<第一&中学'｜（<一&中'｜）"))) << paragraphs.join(QLatin1Char('\n')).toStdString();
    // Leaders and coaches on one line, the tab between them the only one of the document.
    EXPECT_TRUE(paragraphs.contains(QStringLiteral("领  队：李<四>&'｜教  练：王五"))) << paragraphs.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rosterElementCount(document.documentXml, QStringLiteral("tab")), 1);
    // Two photos read, the third left out; one row of four picture cells.
    EXPECT_EQ(rosterElementCount(document.documentXml, QStringLiteral("drawing")), 2);
    EXPECT_EQ(rosterElementCount(document.documentXml, QStringLiteral("tc")), 4 * 4);
}

// Each bib of the rosters stands whole on one line of its cell when an office program lays the
// book out: the meet's bib digits 3 to 6, in the layouts with a bib column, in the usual and the
// small type, on A4 and on the narrower papers. A bib that wraps is drawn in two pieces.
TEST(RosterChapter, AnOfficeProgramSetsEveryBibOnOneLine)
{
    FixtureMeet meet;
    meet.addGroup(1, QStringLiteral("甲组"));
    const int team = meet.addTeam(1, 1, QStringLiteral("一中"));
    const QList<qint64> athletes{123037, 987654, 205001};
    for (const qint64 athID : athletes)
        meet.addAthlete(athID, team, QStringLiteral("欧阳子轩"));
    meet.exec({QStringLiteral("UPDATE tb_Ath SET events = '100米、200米、跳远'")});
    const struct {
        int code; // layout 0 or 2, small type or not
        const char *paper;
        int digits;
    } runs[] = {
        {32, "A4", 3}, {33, "B5", 4}, {32, "16K", 5}, {32, "A4", 6}, {32, "B5", 6},
        {52, "A4", 3}, {52, "B5", 4}, {53, "A4", 5}, {52, "A4", 6}, {52, "16K", 6},
    };
    AppContext ctx;
    ctx.AthEventsBuilt = true;
    QStringList docs;
    QList<QStringList> bibs;
    for (const auto &run : runs) {
        const QString markup = meet.folder() + QStringLiteral("/rosters-%1.xml").arg(docs.size());
        QFile file(markup);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        MarkupWriter out(file);
        out.beginDocument(MarkupAttrs{{QStringLiteral("v"), QStringLiteral("秩序册")}}.append(
            PaperAttr(QString::fromLatin1(run.paper), QStringLiteral("某某区中学生田径运动会"))));
        ctx.BibClothDigits = run.digits;
        QString error;
        ASSERT_TRUE(WriteRosterChapter(out, meet.da(), ctx, QString::fromLatin1(run.paper), run.code, kRosterTableOpen, &error))
            << error.toStdString();
        ASSERT_TRUE(out.finish(&error)) << error.toStdString();
        docs << meet.folder() + QStringLiteral("/rosters-%1.docx").arg(docs.size());
        const OfficeOpened converted = convertIntoDocx(markup, docs.last(), QString());
        ASSERT_TRUE(converted.reason.isEmpty()) << converted.reason.toStdString();
        QStringList expected;
        for (const qint64 athID : athletes)
            expected << FormatAthNo(athID, run.digits);
        bibs << expected;
    }
    if (officeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the pages are not looked at";
    QList<QByteArray> pdfs;
    officePdfPages(officeProgram(), docs, &pdfs);
    ASSERT_EQ(pdfs.size(), docs.size());
    for (qsizetype i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE(testing::Message() << runs[i].code << ' ' << runs[i].paper << ' ' << runs[i].digits << " digits");
        QString error;
        const QList<PdfPageText> pages = pdfPageTexts(pdfs.at(i), &error);
        ASSERT_EQ(pages.size(), 1) << error.toStdString();
        for (const QString &bib : bibs.at(i))
            EXPECT_TRUE(pages.first().hasRunStartingWith(bib)) << bib.toStdString() << " is not on one line: "
                                                               << pages.first().runs.join(QLatin1Char('|')).toStdString();
    }
}

// The sample meet's rosters (bibs, names and events; and photos) and counts, each a book of its
// own, opened by an office program. The sample meet has no photos: its photo rows stay empty.
TEST(SampleMeetRosters, AnOfficeProgramOpensTheRostersAndTheCounts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sample.db"));
    QString error;
    ASSERT_TRUE(buildSampleMeetDatabase(path, &error)) << error.toStdString();
    AppContext ctx;
    ctx.BibClothDigits = 4;
    ctx.AthNoDigits = 4;
    const struct {
        const char *name;
        std::function<bool(MarkupWriter &, DataAccess &)> write;
    } books[] = {
        {"rosters", [&](MarkupWriter &out, DataAccess &da) { return WriteRosterChapter(out, da, ctx, QStringLiteral("A4"), 32, kRosterTableOpen, &error); }},
        {"photos", [&](MarkupWriter &out, DataAccess &da) { return WriteRosterChapter(out, da, ctx, QStringLiteral("A4"), 72, kRosterTableOpen, &error); }},
        {"counts", [&](MarkupWriter &out, DataAccess &da) { return WriteCountChapter(out, da, ctx, QStringLiteral("A4"), &error); }},
    };
    QStringList docs;
    QList<QByteArray> documentXml;
    {
        const QString connection = QStringLiteral("books-sample-rosters");
        QSqlDatabase db = openMeetConnection(path, connection, &error);
        ASSERT_TRUE(db.isOpen()) << error.toStdString();
        {
            DataAccess da(db);
            for (const auto &book : books) {
                SCOPED_TRACE(book.name);
                const QString markup = dir.filePath(QString::fromLatin1(book.name) + QStringLiteral(".xml"));
                QFile file(markup);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                MarkupWriter out(file);
                out.beginDocument(MarkupAttrs{{QStringLiteral("v"), QStringLiteral("秩序册")}, {QStringLiteral("content"), QStringLiteral("1")}}
                                      .append(PaperAttr(QStringLiteral("A4"), QStringLiteral("某某区中学生田径运动会"))));
                ASSERT_TRUE(book.write(out, da)) << error.toStdString();
                ASSERT_TRUE(out.finish(&error)) << error.toStdString();
                docs << dir.filePath(QString::fromLatin1(book.name) + QStringLiteral(".docx"));
                const OfficeOpened converted = convertIntoDocx(markup, docs.last(), QString());
                ASSERT_TRUE(converted.reason.isEmpty()) << converted.reason.toStdString();
                documentXml << converted.documentXml;
            }
        }
        db = QSqlDatabase();
        closeMeetConnection(connection);
    }
    const QString rosters = QString::fromUtf8(documentXml.at(0));
    // The event lists were built from the entries, and the relays stand on their schools' lines.
    EXPECT_TRUE(rosters.contains(QStringLiteral("初中男子组·某某区第一中学（第一中学）")));
    EXPECT_TRUE(rosters.contains(QStringLiteral("100米、400米"))) << "no event lists";
    EXPECT_TRUE(rosters.contains(QStringLiteral("4×100米"))) << "no team events line";
    EXPECT_EQ(rosterElementCount(documentXml.at(1), QStringLiteral("drawing")), 0);
    EXPECT_TRUE(QString::fromUtf8(documentXml.at(2)).contains(QStringLiteral("1001～1020")));
    // Each group's total row: 合计 over the number, unit and range columns.
    QDomDocument counts;
    ASSERT_TRUE(counts.setContent(documentXml.at(2), true));
    const QDomNodeList cells = counts.elementsByTagNameNS(DocxNs::W, QStringLiteral("tc"));
    QStringList totalSpans;
    for (int i = 0; i < cells.size(); ++i) {
        const QDomElement tc = cells.at(i).toElement();
        if (tc.text() != QStringLiteral("合计"))
            continue;
        const QDomNodeList span = tc.elementsByTagNameNS(DocxNs::W, QStringLiteral("gridSpan"));
        totalSpans << (span.isEmpty() ? QStringLiteral("1") : span.at(0).toElement().attributeNS(DocxNs::W, QStringLiteral("val")));
    }
    EXPECT_EQ(totalSpans, (QStringList{"3", "3", "3", "3"}));
    if (officeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the pages are not counted";
    // The contents, then the 22 schools' rosters on eight pages (every bib on one line), with
    // photo rows on nineteen; the contents, then the four groups' counts on two pages.
    EXPECT_EQ(officePdfPages(officeProgram(), docs), (QList<int>{9, 20, 3}));
}

} // namespace
