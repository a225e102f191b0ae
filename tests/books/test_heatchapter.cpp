// The heats chapter: small meets under tests/books/cases/heats-<case>/ (input.sql over one
// group's units, teams and events) written with a paper and layout code each, against a kept
// copy (expected.xml); what a meet without start lists and a failed read leave; and the sample
// meet, its rounds stored, grouped and placed as the operators would, opened by an office
// program.
#include "books/heatchapter.h"

#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "documents/schedulechapter.h"
#include "setup/subevents.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/officepdf.h"
#include "bookcases.h"
#include "docxnames.h"
#include "samplebook.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

struct HeatChapterCase {
    const char *name;
    const char *paper;
    int code;
    const char *tableAttr; // the tables' start tag: br='0' or tb='1'
    bool subGroupTimesLine;
    int bibDigits;
};

void PrintTo(const HeatChapterCase &c, std::ostream *os)
{
    *os << c.name;
}

// savelanes: the shared lane header of lanes 2..7, a field heat of fourteen on two lines;
// relay: team letters and units without the unit row, bibs, an empty lane;
// rounds: a round without start lists, a sub-event title, the spacers, the start times line.
const HeatChapterCase kHeatChapterCases[] = {
    {"heats-savelanes", "A4", 32 + HeatNameRow + HeatTeamRow + HeatSaveLaneRows, "br", false, 0},
    {"heats-relay", "B5", 32 + HeatBibRow + HeatNameRow, "tb", false, 4},
    {"heats-rounds", "16K", 32 + HeatNameRow + HeatSmallType, "br", true, 0},
};

// One group 甲组 with two units, three units of its own (one of a long name) and the events
// the cases hold: 100米, 跳远, 4×100米 (a team event), and the heptathlon with its 110米栏.
class HeatChapterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addTeam(1, 1, QStringLiteral("一中"));
        meet.addTeam(1, 2, QStringLiteral("二中"));
        meet.addTeam(1, 3, QStringLiteral("实验中学附属初级中学"));
        for (const int e : {meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米")),
                            meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛")),
                            meet.addCatalogueEvent(121, QStringLiteral("男子"), QStringLiteral("4×100米")),
                            meet.addCatalogueEvent(411, QStringLiteral("男子"), QStringLiteral("七项全能"), QStringLiteral("全能")),
                            meet.addCatalogueEvent(110, QStringLiteral("男子"), QStringLiteral("110米栏"))})
            meet.addGroupEvent(1, e);
        meet.addSubEvent(411, 110, 1);
        meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID = 121"),
                   QStringLiteral("UPDATE tb_comsubevent SET ERname = '七项全能_110米栏'"),
                   QStringLiteral("INSERT INTO tb_GC (gcID, GameCell) VALUES (1, '10月16日（星期四）上午'),"
                                  " (2, '10月16日（星期四）下午')")});
        ASSERT_TRUE(OpenSubEventNames(&meet.da(), true));
    }
    void TearDown() override { OpenSubEventNames(nullptr, false); }

    // The chapter alone in a document of its own; "" when the writer failed.
    QString chapter(const HeatChapterCase &c, QString *error = nullptr)
    {
        QFile file(meet.folder() + QStringLiteral("/heats.xml"));
        MarkupWriter out(file);
        out.beginDocument({});
        const MarkupAttrs tableOpen{{QString::fromLatin1(c.tableAttr), QString::fromLatin1(c.tableAttr) == QLatin1String("br")
                                                                          ? QStringLiteral("0")
                                                                          : QStringLiteral("1")}};
        QString why;
        const bool ok = WriteHeatChapter(out, meet.da(), QString::fromLatin1(c.paper), c.code, tableOpen, c.subGroupTimesLine,
                                         c.bibDigits, &why);
        if (error)
            *error = why;
        const QString text = ok ? out.text() : QString();
        EXPECT_EQ(out.depth(), 1) << "every element is closed";
        out.discard();
        return text;
    }

    FixtureMeet meet;
};

class HeatChapterCaseTest : public HeatChapterTest, public testing::WithParamInterface<HeatChapterCase> {};

TEST_P(HeatChapterCaseTest, TheChapterMatchesTheKeptCopy)
{
    meet.execScript(bookCaseFile(QString::fromLatin1(GetParam().name), QStringLiteral("input.sql")));
    QString error;
    const QString text = chapter(GetParam(), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(text.toStdString(), bookCaseFile(QString::fromLatin1(GetParam().name), QStringLiteral("expected.xml")).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, HeatChapterCaseTest, testing::ValuesIn(kHeatChapterCases),
                         [](const testing::TestParamInfo<HeatChapterCase> &info) {
                             return QString::fromLatin1(info.param.name).remove(QLatin1Char('-')).toStdString();
                         });

TEST_F(HeatChapterTest, NoStartListWritesNothingAndAFailedReadSaysWhy)
{
    const HeatChapterCase plain{"", "A4", 32 + HeatNameRow, "br", false, 0};
    // Rounds placed, their heats empty.
    meet.addRound(1, 1101, 0, 2, 1, QStringLiteral("Y"));
    meet.addHeat(1, 1101, 0, 1);
    meet.exec({QStringLiteral("UPDATE tb_ER SET timeID = 1")});
    QString error;
    EXPECT_EQ(chapter(plain, &error), QStringLiteral("<?xml version='1.0' encoding='GB18030' ?><r>\r\n"));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    // Without the units the rounds cannot be read: nothing is written.
    meet.addAthlete(101, 1001, QStringLiteral("赵一"));
    meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES (1, 1101, 0, 1, 1, 101)"),
               QStringLiteral("DROP TABLE tb_GC")});
    EXPECT_EQ(chapter(plain, &error), QString());
    EXPECT_TRUE(error.contains(QStringLiteral("tb_GC"))) << error.toStdString();
}

// The cells of each row of the tables of a Word document, a cell whose runs are all bold "*" in
// front. (A round's title row and its heats share one table whose grid holds the edges of
// both, so a cell's span of grid columns says nothing of the row's own columns.)
QList<QStringList> heatDocumentRows(const QByteArray &documentXml)
{
    return documentTableCells(documentXml, [](const QDomElement &tc) {
        const QDomNodeList runs = tc.elementsByTagNameNS(DocxNs::W, QStringLiteral("r"));
        bool allBold = !runs.isEmpty();
        for (int i = 0; i < runs.size(); ++i)
            allBold = allBold && !runs.at(i).toElement().elementsByTagNameNS(DocxNs::W, QStringLiteral("b")).isEmpty();
        return allBold ? QStringLiteral("*") : QString();
    });
}

TEST(SampleMeetHeatChapter, AnOfficeProgramOpensTheChapter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString markup = writeSampleBook(dir, QStringLiteral("books-sample-heats"), [](MarkupWriter &out, DataAccess &da, QString *error) {
        scheduleSampleMeet(da);
        if (testing::Test::HasFailure() || !OpenSubEventNames(&da, true))
            return false;
        const bool written = WriteHeatChapter(out, da, QStringLiteral("A4"), 32 + HeatNameRow + HeatTeamRow + HeatSaveLaneRows,
                                              {{QStringLiteral("br"), QStringLiteral("0")}}, false, 4, error);
        OpenSubEventNames(nullptr, false);
        return written;
    });
    ASSERT_FALSE(markup.isEmpty());

    const OfficeOpened book = openedByOffice(markup);
    ASSERT_TRUE(book.reason.isEmpty()) << book.reason.toStdString();
    const QList<QStringList> rows = heatDocumentRows(book.documentXml);
    // A lane header: an empty label cell, then lane numbers in bold, each in its column.
    bool laneHeader = false;
    // A sub-event round's title over two cells: five cells where a round's title row has six.
    bool mergedTitle = false;
    for (const QStringList &row : rows) {
        if (row.size() == 9 && row.at(0).isEmpty()) {
            bool lanes = true;
            int numbered = 0;
            for (int lane = 1; lane <= 8; ++lane) {
                const QString &cell = row.at(lane);
                lanes = lanes && (cell.isEmpty() || cell == QLatin1Char('*') + QString::number(lane));
                numbered += cell.isEmpty() ? 0 : 1;
            }
            laneHeader = laneHeader || (lanes && numbered >= 4);
        }
        mergedTitle = mergedTitle || (row.size() == 5 && row.at(0).startsWith(QLatin1Char('*')) && row.at(0).contains(QStringLiteral("全能")));
    }
    EXPECT_TRUE(laneHeader) << "no bold lane header";
    EXPECT_TRUE(mergedTitle) << "no sub-event title over two cells";
    if (!book.officeInstalled)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the pages are not counted";
    // A school of five characters wraps in its lane's column, and its row grows to show the
    // whole name.
    EXPECT_EQ(book.pages, 13);
}

} // namespace
