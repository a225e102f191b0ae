/*
 * Tests the markup from single strings up to whole files. markupData, MarkText and MarkupCell turn
 * data into cell text with marks, and MarkupWriter puts that text into nested elements and saves
 * it as GB18030. A writer takes an open file, starts with beginDocument, needs an end for each
 * begin, and leaves a file behind only after a successful finish. The golden tests compare the
 * complete output, so a change in spacing, attribute order or line ends shows up there.
 */
#include "core/codepage.h"
#include "documents/markupwriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A markup file in a temporary folder, opened the way OpenReportFile opens it.
class MarkupFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no writer starts on a file
        // that could not be opened.
        ASSERT_TRUE(dir.isValid());
        file.setFileName(dir.filePath(QStringLiteral("m.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    }
    QByteArray written() const
    {
        // Reads through a second QFile by name, so it sees what has reached the disk. A missing
        // file gives an empty array.
        QFile f(file.fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared before file so that it is destroyed after it: the file is closed before the folder
    // is removed.
    QTemporaryDir dir;
    QFile file;
};

} // namespace

TEST(MarkupText, DataNeverActsAsAMark)
{
    // Characters that could act as marks become their full-width forms. | and $ are changed
    // wherever they stand, @ and # at the start, / at either end; inside x@y#z/w they do no harm
    // and stay. A final / matters because a line break mark $ after it would read as the opening
    // /$ of bold text. Each kind of line break gives one $, and \r\n counts as one break.
    struct Case {
        QString data, marked;
    } cases[] = {
        {QStringLiteral("张三"), QStringLiteral("张三")},
        {QStringLiteral("A|B"), QStringLiteral("A｜B")},
        {QStringLiteral("US$5"), QStringLiteral("US＄5")},
        {QStringLiteral("@home"), QStringLiteral("＠home")},
        {QStringLiteral("#1队"), QStringLiteral("＃1队")},
        {QStringLiteral("/$x$/"), QStringLiteral("／＄x＄／")},
        {QStringLiteral("a/"), QStringLiteral("a／")},
        {QStringLiteral("x@y#z/w"), QStringLiteral("x@y#z/w")},
        {QStringLiteral("一\r\n二<br />三\n四"), QStringLiteral("一$二$三$四")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(markupData(c.data), c.marked) << c.data.toStdString();
}

TEST(MarkupText, CellsCarryTheirMarksInOrder)
{
    MarkupCell shrunk(QStringLiteral("道序"));
    shrunk.shrinkPercent = 90;
    MarkupCell note = MarkupCell::mergeRight(MarkText(QStringLiteral("备注")));
    note.note = true;
    MarkupCell nine(QStringLiteral("x"));
    // A single-digit percentage is padded to two digits, /@09, so the mark has a fixed length and
    // cannot run into the text.
    nine.shrinkPercent = 9;
    // A bare @ joins the cell above and a bare # the cell on the left. An empty group therefore
    // still gets a bold pair, @/$$/, or it would read as a join. The last cell is a plain string
    // and is escaped as data.
    const QList<MarkupCell> cells = {
        MarkupCell::mergeDown(MarkText().bold(QStringLiteral("男子组"))),
        MarkupCell::joinAbove(),
        MarkupCell::mergeRight(MarkText(QStringLiteral("100米"))),
        MarkupCell::joinLeft(),
        shrunk,
        note,
        nine,
        MarkupCell::mergeDown(MarkText()),
        MarkText(QStringLiteral("第1行")).lineBreak().text(QStringLiteral("第2行")),
        QStringLiteral("@李|四"),
    };
    EXPECT_EQ(markupRow(cells), QStringLiteral("@/$男子组$/|@|#100米|#|/@90道序|#/+备注|/@09x|@/$$/|第1行$第2行|＠李｜四"));
}

TEST(MarkupText, AttributesAndTextsAreEscaped)
{
    // The apostrophe is escaped as well because attribute values are written in single quotes.
    EXPECT_EQ(escapeMarkupXml(QStringLiteral("O'Neil <A&B> \"q\"")),
              QStringLiteral("O&apos;Neil &lt;A&amp;B&gt; &quot;q&quot;"));
    EXPECT_EQ((MarkupAttrs{{QStringLiteral("v"), QStringLiteral("a'b")}, {QStringLiteral("s"), QStringLiteral("RCunit")}}).markup(),
              QStringLiteral(" v='a&apos;b' s='RCunit'"));
    // At most two decimals, with no trailing zeros: 1.566 rounds to 1.57 and 2.0 becomes 2.
    EXPECT_EQ(markupNumber(0.8), QStringLiteral("0.8"));
    EXPECT_EQ(markupNumber(2.0), QStringLiteral("2"));
    EXPECT_EQ(markupNumber(1.566), QStringLiteral("1.57"));
}

TEST_F(MarkupFileTest, GoldenDocumentWithEveryElementOfATextDocument)
{
    {
        MarkupWriter w(file);
        w.beginDocument({{QStringLiteral("v"), QStringLiteral("秩序册")}, {QStringLiteral("content"), QStringLiteral("1")},
                         {QStringLiteral("pT"), QStringLiteral("A4")}, {QStringLiteral("pH"), QStringLiteral("市运会")}});
        w.beginChapter(QStringLiteral("竞赛日程"));
        w.paragraph(MarkText().bold(QStringLiteral("1．报名截止日期：")).text(QStringLiteral("5月1日")), QStringLiteral("RCunit"));
        w.begin(QStringLiteral("tt"), {{QStringLiteral("br"), QStringLiteral("0")}});
        w.columnWidths({1.5, 2, 0.8});
        w.alignments(QStringLiteral("^|-|+"));
        // Attribute values are written as given, so ".8" stays as it is, while the column width
        // 0.8 passes through number formatting and keeps its zero.
        w.row({QStringLiteral("序"), QStringLiteral("项目"), QStringLiteral("人数")},
              {{QStringLiteral("Head"), QStringLiteral("y")}, {QStringLiteral("LH"), QStringLiteral(".8")}});
        w.row({QStringLiteral("1"), QStringLiteral("100米"), QStringLiteral("8")}, {{QStringLiteral("FZ"), QStringLiteral("10.5")}});
        // end() takes no name and closes the innermost open element: tt here, the chapter's t
        // after NP. The root r is left to finish().
        w.end();
        w.empty(QStringLiteral("NP"));
        w.end();
        ASSERT_TRUE(w.finish());
    }
    // Compares bytes and not decoded text, so the encoding on disk is covered too.
    const QByteArray expected = toGb18030(QStringLiteral(
        "<?xml version='1.0' encoding='GB18030' ?><r v='秩序册' content='1' pT='A4' pH='市运会'>\r\n"
        "<t v='竞赛日程'>\r\n"
        "<p v='/$1．报名截止日期：$/5月1日' s='RCunit'/>\r\n"
        "<tt br='0'>\r\n"
        "<cw>1.5|2|0.8</cw>\r\n"
        "<ca>^|-|+</ca>\r\n"
        "<L Head='y' LH='.8'>序|项目|人数</L>\r\n"
        "<L FZ='10.5'>1|100米|8</L>\r\n"
        "</tt>\r\n"
        "<NP/>\r\n"
        "</t>\r\n"
        "</r>\r\n"));
    EXPECT_EQ(written(), expected);
}

TEST_F(MarkupFileTest, RareCharactersOfNamesSurviveTheFile)
{
    // 𠮷 lies outside code page 936; GB18030 keeps it.
    const QString name = QStringLiteral("𠮷野家 ・ 喆");
    {
        MarkupWriter w(file);
        w.beginDocument({{QStringLiteral("v"), QStringLiteral("成绩册")}});
        w.paragraph(name);
        ASSERT_TRUE(w.finish());
    }
    EXPECT_TRUE(fromGb18030(written()).contains(name));
}

TEST_F(MarkupFileTest, AWriterThatStopsLeavesNoHalfDocument)
{
    {
        MarkupWriter w(file);
        w.beginDocument({{QStringLiteral("v"), QStringLiteral("秩序册")}});
        // Both r and t are still open when the block ends, and the writer's destructor has to
        // remove the file.
        w.begin(QStringLiteral("t"), {{QStringLiteral("v"), QStringLiteral("x")}});
        // The writer returns early on an error: nothing finished the document.
    }
    EXPECT_FALSE(QFile::exists(file.fileName()));
}

TEST_F(MarkupFileTest, FinishRefusesAnElementLeftOpen)
{
    MarkupWriter w(file);
    w.beginDocument({{QStringLiteral("v"), QStringLiteral("秩序册")}});
    w.begin(QStringLiteral("tt"));
    QString error;
    // The writer is still alive when the file is looked for, so finish() itself must have removed
    // it, after naming the open element in the error.
    EXPECT_FALSE(w.finish(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("tt")));
    EXPECT_FALSE(QFile::exists(file.fileName()));
}

TEST_F(MarkupFileTest, AChapterThatFailsHalfwayIsDroppedWhole)
{
    MarkupWriter w(file);
    w.beginDocument({{QStringLiteral("v"), QStringLiteral("秩序册")}});
    w.paragraph(QStringLiteral("kept"));
    // Taken with only the root open. Rolling back must drop the text written since and also forget
    // t and tt, otherwise finish() would refuse them as left open.
    const MarkupWriter::Savepoint point = w.savepoint();
    w.begin(QStringLiteral("t"), {{QStringLiteral("v"), QStringLiteral("half")}});
    w.begin(QStringLiteral("tt"));
    w.row({QStringLiteral("a")});
    w.rollback(point);
    ASSERT_TRUE(w.finish());
    const QString text = fromGb18030(written());
    EXPECT_TRUE(text.contains(QStringLiteral("kept")));
    EXPECT_FALSE(text.contains(QStringLiteral("half")));
    // The root closes directly after the kept paragraph, with no stray end tag from the dropped
    // chapter.
    EXPECT_TRUE(text.endsWith(QStringLiteral("/>\r\n</r>\r\n")));
}

TEST_F(MarkupFileTest, GoldenSpreadsheet)
{
    {
        MarkupWriter w(file);
        w.beginDocument({{QStringLiteral("pT"), QStringLiteral("A4")}, {QStringLiteral("pM"), QStringLiteral("2,2,2.5,2,1.2,1.2")},
                         {QStringLiteral("or"), QStringLiteral("0")}});
        // Two steps with separate duties: markupData deals with marks and leaves & alone, and
        // element() escapes it once to &amp;.
        w.element(QStringLiteral("hf"), {}, markupData(QStringLiteral("A&B运动会")));
        w.element(QStringLiteral("M"), {}, markupData(QStringLiteral("男子100米")));
        // Passed without markupData because this | is a real separator and must not become
        // full-width.
        w.element(QStringLiteral("w"), {}, QStringLiteral("3|2"));
        w.element(QStringLiteral("t"), {}, QStringLiteral("s|d"));
        w.element(QStringLiteral("H"), {}, markupRow({QStringLiteral("姓名"), QStringLiteral("成绩")}));
        // row() escapes each cell before joining them, so the | in the name turns full-width while
        // the one between the cells stays.
        w.row({QStringLiteral("张|三"), QStringLiteral("12.5")});
        ASSERT_TRUE(w.finish());
    }
    EXPECT_EQ(fromGb18030(written()), QStringLiteral("<?xml version='1.0' encoding='GB18030' ?><r pT='A4' pM='2,2,2.5,2,1.2,1.2' or='0'>\r\n"
                                                     "<hf>A&amp;B运动会</hf>\r\n"
                                                     "<M>男子100米</M>\r\n"
                                                     "<w>3|2</w>\r\n"
                                                     "<t>s|d</t>\r\n"
                                                     "<H>姓名|成绩</H>\r\n"
                                                     "<L>张｜三|12.5</L>\r\n"
                                                     "</r>\r\n"));
}
