// The judges' record sheets: small meets under tests/books/cases/sheets-<case>/ (input.sql marks
// heats of one group's rounds for print) written with a job each, against a kept copy
// (expected.xml); what an unmarked meet and a failed read leave; the record line's marks
// compared as results; and the sheets converted and laid out by an office program.
#include "books/recordsheetwriter.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "results/sheetchooser.h"
#include "support/fixturemeet.h"
#include "support/officepdf.h"
#include "support/pdftext.h"
#include "bookcases.h"
#include "docxnames.h"

#include <QDomDocument>
#include <QFile>
#include <gtest/gtest.h>

namespace {

struct RecordSheetCase {
    const char *name;
    const char *paper;
    int copies;
    bool ownPage;
    bool wind;
    bool carry;
    int bibDigits;
};

void PrintTo(const RecordSheetCase &c, std::ostream *os)
{
    *os << c.name;
}

// track: two 100 m heats on one A4 page with the cut line, a third without start list, bibs,
// a shrunk unit, the record line with a mark of the meet;
// field: B5, a long jump heat with wind lines, its final in a landscape section of its own
// with the trials carried, a shot put final without earlier round (nothing carried);
// highjump: A4, 15 heights (12, then 3 and 9 to fill in), the heptathlon's high jump in its
// sub-event's form and name, the heptathlon's total as a track sheet in a portrait section;
// relay: 16K, two copies each on a page of its own, four legs (2.25 cm), a team without legs.
const RecordSheetCase kRecordSheetCases[] = {
    {"sheets-track", "A4", 1, false, false, false, 4},
    {"sheets-field", "B5", 1, false, true, true, 0},
    {"sheets-highjump", "A4", 1, false, false, false, 3},
    {"sheets-relay", "K6", 2, true, false, false, 3},
};

// Group 甲组 (and 乙组, which competes for the meet record only) with three units (one of a
// long name), the units of one day, the events the cases hold and two record kinds of the
// 100 m: the province's record (not following the meet) and the meet's record.
class RecordSheetTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("乙组"));
        meet.addTeam(1, 1, QStringLiteral("一中"));
        meet.addTeam(1, 2, QStringLiteral("二中"));
        meet.addTeam(1, 3, QStringLiteral("实验中学附属初级中学"));
        meet.addTeam(2, 1, QStringLiteral("一中"));
        for (const int e : {meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米")),
                            meet.addCatalogueEvent(121, QStringLiteral("男子"), QStringLiteral("4×100米")),
                            meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛")),
                            meet.addCatalogueEvent(153, QStringLiteral("男子"), QStringLiteral("跳高"), QStringLiteral("田赛")),
                            meet.addCatalogueEvent(171, QStringLiteral("男子"), QStringLiteral("铅球"), QStringLiteral("田赛")),
                            meet.addCatalogueEvent(411, QStringLiteral("男子"), QStringLiteral("七项全能"), QStringLiteral("全能"))}) {
            meet.addGroupEvent(1, e);
            meet.addGroupEvent(2, e);
        }
        meet.addSubEvent(411, 153, 4);
        meet.execScript(QStringLiteral(
            "UPDATE tb_evID SET mltperson = 1 WHERE evID = 121;\n"
            "UPDATE tb_evID SET RF = '#.##' WHERE evID = 153;\n"
            "UPDATE tb_comsubevent SET ERname = '七项全能_跳高', roundname = '4/7';\n"
            "INSERT INTO tb_GC (gcID, GameCell, gday) VALUES (1, '5月1日星期五上午', '2026-05-01'), (2, '5月1日星期五下午', '2026-05-01');\n"
            "INSERT INTO tb_record (reID, agID, name, code, jsRef) VALUES (1, 1, '省纪录', 'S', 0), (2, 1, '运动会纪录', 'Y', 1);\n"
            "INSERT INTO tb_GR (gID, reID) VALUES (1, 1), (1, 2), (2, 2);\n"
            "INSERT INTO tb_recordlist (reID, evID, result) VALUES (1, 101, '10.20'), (2, 101, '10.80');\n"));
        ctx.CurGameName = QStringLiteral("某某区中学生田径运动会");
    }

    // The sheets of the job alone; "" when the writer wrote nothing.
    QString sheets(const RecordSheetsJob &job, RecordSheetsResult *result, QString *error)
    {
        QFile file(meet.folder() + QStringLiteral("/sheets.xml"));
        MarkupWriter out(file);
        *result = WriteRecordSheets(out, meet.da(), job, ctx, error);
        const QString text = out.text();
        if (*result == RecordSheetsResult::Written)
            EXPECT_EQ(out.depth(), 1) << "every element but the root is closed";
        out.discard();
        return text;
    }

    RecordSheetsJob jobOf(const RecordSheetCase &c)
    {
        ctx.BibClothDigits = c.bibDigits;
        return RecordSheetsJob{QString::fromLatin1(c.paper), QString(), c.copies, c.ownPage, c.wind, c.carry};
    }

    AppContext ctx;
    FixtureMeet meet;
};

class RecordSheetCaseTest : public RecordSheetTest, public testing::WithParamInterface<RecordSheetCase> {};

TEST_P(RecordSheetCaseTest, TheSheetsMatchTheKeptCopy)
{
    meet.execScript(bookCaseFile(QString::fromLatin1(GetParam().name), QStringLiteral("input.sql")));
    RecordSheetsResult result = RecordSheetsResult::Failed;
    QString error;
    const QString text = sheets(jobOf(GetParam()), &result, &error);
    ASSERT_EQ(result, RecordSheetsResult::Written) << error.toStdString();
    EXPECT_EQ(text.toStdString(), bookCaseFile(QString::fromLatin1(GetParam().name), QStringLiteral("expected.xml")).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordSheetCaseTest, testing::ValuesIn(kRecordSheetCases),
                         [](const testing::TestParamInfo<RecordSheetCase> &info) {
                             return QString::fromLatin1(info.param.name).remove(QLatin1Char('-')).toStdString();
                         });

TEST_F(RecordSheetTest, NothingMarkedWritesNothingAndAFailedReadSaysWhy)
{
    meet.execScript(bookCaseFile(QStringLiteral("sheets-track"), QStringLiteral("input.sql")));
    RecordSheetsResult result = RecordSheetsResult::Failed;
    QString error;
    meet.exec({QStringLiteral("UPDATE tb_SG SET PS = 0")});
    EXPECT_TRUE(sheets(jobOf(kRecordSheetCases[0]), &result, &error).isEmpty());
    EXPECT_EQ(result, RecordSheetsResult::NoHeats);

    // The record kinds cannot be read: nothing is written, and the reason names the records.
    meet.exec({QStringLiteral("UPDATE tb_SG SET PS = sgID WHERE sgID < 100"), QStringLiteral("DROP TABLE tb_GR")});
    EXPECT_TRUE(sheets(jobOf(kRecordSheetCases[0]), &result, &error).isEmpty());
    EXPECT_EQ(result, RecordSheetsResult::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("纪录"))) << error.toStdString();
}

// A relay team whose legs 2 and 3 nobody was given (a download refused them): its runners stand
// on the lines of legs 1 and 4 and the lines between stay empty, for the officials read the
// order from the lines.
TEST_F(RecordSheetTest, ARelayRunnerIsPrintedOnTheLineOfItsLeg)
{
    meet.execScript(bookCaseFile(QStringLiteral("sheets-relay"), QStringLiteral("input.sql")));
    meet.exec({QStringLiteral("DELETE FROM tb_BC WHERE TathID = -1 AND bc IN (2, 3)")});
    RecordSheetsResult result = RecordSheetsResult::Failed;
    QString error;
    const QString text = sheets(jobOf(kRecordSheetCases[3]), &result, &error);
    ASSERT_EQ(result, RecordSheetsResult::Written) << error.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("<L rh='2.25'>3|一中$(A)|401$$$404|甲一$$$甲四</L>")), 2) << text.toStdString();
}

// The record line shows a kind that follows the meet at the best mark of the meet that beats
// it, the marks compared as results of the event, not as texts.
TEST_F(RecordSheetTest, TheRecordLineTakesTheBetterMarkOfTheMeet)
{
    struct LineCase {
        const char *tf;
        const char *record; // the meet record's value (the province's stays 10.20)
        const char *mark;   // a mark of 甲组 flagged as the meet record
        int markGroup;
        const char *code;   // the meet record's code, as typed (and as the mark carries it)
        const char *line;
    };
    const LineCase cases[] = {
        {"田赛", "9.80", "10.50", 1, "Y", "省纪录:10.20，运动会纪录:10.50"},
        {"田赛", "10.50", "09.80", 1, "Y", "省纪录:10.20，运动会纪录:10.50"},
        {"径赛", "10.50", "09.80", 1, "Y", "省纪录:10.20，运动会纪录:09.80"},
        {"径赛", "9.80", "10.50", 1, "Y", "省纪录:10.20，运动会纪录:9.80"},
        // 乙组 competes for the meet's record only, so only that kind follows its mark.
        {"径赛", "10.80", "10.60", 2, "Y", "省纪录:10.20，运动会纪录:10.60"},
        // A code holding a quote is matched like any other.
        {"径赛", "10.50", "09.80", 1, "Y'); DELETE FROM tb_record; --", "省纪录:10.20，运动会纪录:09.80"},
    };
    meet.addRound(1, 1101, 0, 1, 1);
    meet.addRound(2, 1101, 0, 1, 1);
    meet.addAthlete(1, 1001, QStringLiteral("甲"));
    meet.addAthlete(2, 2001, QStringLiteral("乙"));
    for (const LineCase &c : cases) {
        const QString code = QString::fromUtf8(c.code);
        meet.exec({QStringLiteral("DELETE FROM tb_Result")});
        ASSERT_TRUE(meet.da().ExecSql(QStringLiteral("UPDATE tb_record SET code = :c WHERE reID = 2"), {}, {}, {{QStringLiteral("c"), code}}));
        ASSERT_TRUE(meet.da().ExecSql(QStringLiteral("UPDATE tb_recordlist SET result = :r WHERE reID = 2"), {}, {},
                                      {{QStringLiteral("r"), QString::fromLatin1(c.record)}}));
        ASSERT_TRUE(meet.da().ExecSql(QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, isJL)"
                                                     " VALUES (:g, 1101, 0, :a, 1, 1, :r, :c)"),
                                      {}, {},
                                      {{QStringLiteral("g"), c.markGroup}, {QStringLiteral("a"), c.markGroup},
                                       {QStringLiteral("r"), QString::fromLatin1(c.mark)}, {QStringLiteral("c"), code}}));
        EXPECT_EQ(GetRecordLine(meet.da(), QString::fromUtf8(c.tf), 1, 1101).value_or(QStringLiteral("<failed>")),
                  QString::fromUtf8(c.line))
            << c.tf << " " << c.record << " " << c.mark << " " << c.code;
    }
    EXPECT_EQ(meet.count(QStringLiteral("tb_record")), 2);
    // A group without record kinds, an event without records.
    EXPECT_EQ(GetRecordLine(meet.da(), QStringLiteral("径赛"), 3, 1101), QString());
    EXPECT_EQ(GetRecordLine(meet.da(), QStringLiteral("田赛"), 1, 1152), QString());
}

// The page sizes and orientations of the sections of a Word document, "w×h" with an "L" for
// landscape, and the spans of the cells of the rows that hold text.
struct SheetDocument {
    QStringList sections;
    QList<QList<int>> spans;
};

SheetDocument sheetDocument(const QByteArray &documentXml)
{
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(documentXml, true));
    SheetDocument out;
    const QDomNodeList sizes = doc.elementsByTagNameNS(DocxNs::W, QStringLiteral("pgSz"));
    for (int i = 0; i < sizes.size(); ++i) {
        const QDomElement s = sizes.at(i).toElement();
        out.sections << s.attributeNS(DocxNs::W, QStringLiteral("w")) + QLatin1Char('x') + s.attributeNS(DocxNs::W, QStringLiteral("h"))
                            + (s.attributeNS(DocxNs::W, QStringLiteral("orient")) == QStringLiteral("landscape") ? QStringLiteral("L") : QString());
    }
    const QDomNodeList rows = doc.elementsByTagNameNS(DocxNs::W, QStringLiteral("tr"));
    for (int r = 0; r < rows.size(); ++r) {
        QList<int> spans;
        const QDomNodeList tcs = rows.at(r).toElement().elementsByTagNameNS(DocxNs::W, QStringLiteral("tc"));
        for (int c = 0; c < tcs.size(); ++c) {
            const QDomNodeList span = tcs.at(c).toElement().elementsByTagNameNS(DocxNs::W, QStringLiteral("gridSpan"));
            spans << (span.isEmpty() ? 1 : span.at(0).toElement().attributeNS(DocxNs::W, QStringLiteral("val")).toInt());
        }
        out.spans << spans;
    }
    return out;
}

// The field case on B5 and the high-jump case on A4 as the converter writes them and an office
// program lays them out: each section of its own page size, title and header cells merged, and
// one page for each section.
TEST_F(RecordSheetTest, AnOfficeProgramLaysOutTheSectionsOnTheirPages)
{
    meet.execScript(bookCaseFile(QStringLiteral("sheets-field"), QStringLiteral("input.sql")));
    meet.execScript(bookCaseFile(QStringLiteral("sheets-highjump"), QStringLiteral("input.sql")));
    const auto convert = [&](const QString &paper, const QString &markedSql) {
        meet.exec({QStringLiteral("UPDATE tb_SG SET PS = 0"), markedSql});
        RecordSheetsResult result = RecordSheetsResult::Failed;
        QString error;
        const QString path = meet.folder() + QStringLiteral("/sheets-") + paper + QStringLiteral(".xml");
        {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            MarkupWriter out(file);
            result = WriteRecordSheets(out, meet.da(), RecordSheetsJob{paper, QString(), 1, false, true, true}, ctx, &error);
            EXPECT_TRUE(out.finish(&error)) << error.toStdString();
        }
        EXPECT_EQ(result, RecordSheetsResult::Written) << error.toStdString();
        return openedByOffice(path);
    };
    // B5: the long jump's heat (portrait), its final and the shot put final (landscape).
    const OfficeOpened b5 = convert(QStringLiteral("B5"), QStringLiteral("UPDATE tb_SG SET PS = 1 WHERE eventID IN (1152, 1171) AND sgID < 100"));
    ASSERT_TRUE(b5.reason.isEmpty()) << b5.reason.toStdString();
    const SheetDocument field = sheetDocument(b5.documentXml);
    EXPECT_EQ(field.sections, (QStringList{QStringLiteral("10318x14570"), QStringLiteral("14570x10318L")}))
        << "JIS B5, portrait and then landscape";
    // The final's block: the meet's name over 12 columns beside the title over 3, the header's
    // fifteen columns.
    EXPECT_TRUE(field.spans.contains(QList<int>{12, 3}));
    EXPECT_TRUE(field.spans.contains(QList<int>(15, 1)));

    // A4: the high jump (landscape, its plan over two blocks), the heptathlon's high jump and total.
    const OfficeOpened a4 = convert(QStringLiteral("A4"), QStringLiteral("UPDATE tb_SG SET PS = 1 WHERE eventID IN (1153, 1411) AND sgID < 100"));
    ASSERT_TRUE(a4.reason.isEmpty()) << a4.reason.toStdString();
    const SheetDocument jumps = sheetDocument(a4.documentXml);
    EXPECT_EQ(jumps.sections, (QStringList{QStringLiteral("16838x11906L"), QStringLiteral("16838x11906L"), QStringLiteral("11906x16838")}))
        << "three blocks of the jumps fill the first page, the fourth opens another";
    // The header: four athlete columns, each height over its three attempts, then three more.
    EXPECT_TRUE(jumps.spans.contains(QList<int>{1, 1, 1, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 1, 1}));
    if (!b5.officeInstalled)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the pages are not counted";
    EXPECT_EQ(b5.pages, 2);
    EXPECT_EQ(a4.pages, 3);
}

// A long-jump final of twelve with its wind lines is longer than a landscape B5 page: the
// sheet's title rows and header row stand again at the top of its second page, before the rest
// of its athletes.
TEST_F(RecordSheetTest, ASheetLongerThanAPageCarriesItsTitleAndHeaderOntoTheNext)
{
    meet.exec({QStringLiteral("INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, gcID, timeID, bsTime, isFZ)"
                              " VALUES (1, 1152, 6, '决赛', 1, 2, 1, '15:00', 'Y')"),
               QStringLiteral("INSERT INTO tb_SG (gID, eventID, roundID, sgID, PS) VALUES (1, 1152, 6, 1, 1)")});
    const QStringList numerals = QStringLiteral("一 二 三 四 五 六 七 八 九 十 十一 十二").split(QLatin1Char(' '));
    for (int i = 1; i <= 12; ++i) {
        meet.addAthlete(300 + i, 1001 + (i % 3), QStringLiteral("队员") + numerals.at(i - 1));
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES (1, 1152, 6, 1, %1, %2)")
                       .arg(i)
                       .arg(300 + i)});
    }
    ctx.BibClothDigits = 3;
    const QString path = meet.folder() + QStringLiteral("/long.xml");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        MarkupWriter out(file);
        QString error;
        ASSERT_EQ(WriteRecordSheets(out, meet.da(), RecordSheetsJob{QStringLiteral("B5"), QString(), 1, false, true, false}, ctx, &error),
                  RecordSheetsResult::Written)
            << error.toStdString();
        ASSERT_TRUE(out.finish(&error)) << error.toStdString();
    }
    // The office program lays the sheet out below, where its pages are counted and read.
    const OfficeOpened opened = convertedByConverter(path);
    ASSERT_TRUE(opened.reason.isEmpty()) << opened.reason.toStdString();
    // The two title rows and the header row repeat; the athletes' rows do not.
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(opened.documentXml, true));
    const QDomNodeList rows = doc.elementsByTagNameNS(DocxNs::W, QStringLiteral("tr"));
    QList<bool> repeats;
    for (int r = 0; r < rows.size() && r < 5; ++r)
        repeats << !rows.at(r).toElement().elementsByTagNameNS(DocxNs::W, QStringLiteral("tblHeader")).isEmpty();
    EXPECT_EQ(repeats, (QList<bool>{true, true, true, false, false}));
    if (officeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the pages are not looked at";
    QList<QByteArray> pdfs;
    const QString docx = meet.folder() + QStringLiteral("/long.docx");
    ASSERT_EQ(convertMarkupToDocx(path, docx), QString());
    const QList<int> pages = officePdfPages(officeProgram(), {docx}, &pdfs);
    ASSERT_EQ(pages, QList<int>{2}) << "twelve athletes with their wind lines run onto a second page";
    QString error;
    const QList<PdfPageText> texts = pdfPageTexts(pdfs.value(0), &error);
    ASSERT_EQ(texts.size(), 2) << error.toStdString();
    for (const PdfPageText &page : texts) {
        const QString drawn = QString(page.joined()).remove(QLatin1Char(' '));
        EXPECT_TRUE(drawn.contains(QStringLiteral("检录、成绩记录表"))) << page.runs.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(drawn.contains(QStringLiteral("1.甲组男子跳远决赛"))) << page.runs.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(drawn.contains(QStringLiteral("姓名")) && drawn.contains(QStringLiteral("前三优")))
            << page.runs.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_TRUE(QString(texts[1].joined()).contains(QStringLiteral("队员十二")));
    EXPECT_FALSE(QString(texts[0].joined()).contains(QStringLiteral("队员十二"))) << texts[0].runs.join(QLatin1Char('|')).toStdString();
}

} // namespace
