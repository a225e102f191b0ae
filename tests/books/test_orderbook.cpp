// The order book as one document: the chapter list and its order, the layout codes of the
// rosters and the heats, the files and stock documents a book includes, what a build leaves in
// the meet (the schema as it was, also after a failure), and the sample meet's whole book as an
// office program opens it on A4 and on B5.
#include "books/orderbook.h"

#include "books/heatchapter.h"
#include "core/codepage.h"
#include "core/dataaccess.h"
#include "documents/recordchapter.h"
#include "setup/subevents.h"
#include "support/copyingconverter.h"
#include "support/msgboxhook.h"
#include "support/officepdf.h"
#include "support/pdftext.h"
#include "support/fixturemeet.h"
#include "support/sourcetree.h"
#include "orderbookmeettest.h"
#include "samplebook.h"
#include "stocktemplates.h"
#include "zipparts.h"

#include <QDir>
#include <QDomDocument>
#include <QSet>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// ---- Layout codes ----

TEST(BookLayouts, RosterCodesHoldTheLayoutAndTheSmallType)
{
    struct Case {
        int code;
        int layout;
        bool smallType;
        const char *description;
    } cases[] = {
        {32, 0, false, "号码＋姓名＋项目"},
        {43, 1, true, "姓名＋项目，省纸(小字)"},
        {62, 3, false, "姓名"},
        {73, 4, true, "照片+号码/姓名+项目，省纸(小字)"},
        {2, 2, false, "号码＋姓名"},         // an older program's layout number
        {9, 0, false, "号码＋姓名＋项目"},    // no older layout: the first
        {92, 0, false, "号码＋姓名＋项目"},   // no such layout: the first
    };
    for (const Case &c : cases) {
        const RosterLayout layout = RosterLayout::fromCode(c.code);
        EXPECT_EQ(layout, (RosterLayout{c.layout, c.smallType})) << c.code;
        EXPECT_EQ(layout.description(), QString::fromUtf8(c.description)) << c.code;
        if (c.code >= 32 && c.code < 82)
            EXPECT_EQ(layout.code(), c.code);
    }
}

TEST(BookLayouts, HeatCodesAlwaysPrintNamesOrBibs)
{
    struct Case {
        int code;
        BookHeatLayout layout;
        const char *description;
    } cases[] = {
        {40, {false, true, false, false, false}, "姓名"},
        {32, {false, true, false, false, false}, "姓名"}, // nothing chosen: the names still print
        {48, {true, false, false, false, false}, "号码"},
        {63, {true, true, true, true, true}, "号码＋姓名＋单位，省纸(小字)，省纸(道序行)"},
        {37, {false, true, true, false, true}, "姓名＋单位，省纸(道序行)"},
        // Older layout numbers: 号码＋姓名＋单位, 姓名＋单位, 号码＋姓名, 号码, and no such layout.
        {0, {true, true, true, false, false}, "号码＋姓名＋单位"},
        {1, {false, true, true, false, false}, "姓名＋单位"},
        {2, {true, true, false, false, false}, "号码＋姓名"},
        {3, {true, false, false, false, false}, "号码"},
        {7, {false, true, false, false, false}, "姓名"},
    };
    for (const Case &c : cases) {
        const BookHeatLayout layout = BookHeatLayout::fromCode(c.code);
        EXPECT_EQ(layout, c.layout) << c.code;
        EXPECT_EQ(layout.description(), QString::fromUtf8(c.description)) << c.code;
    }
    const int older[][2] = {{0, 60}, {1, 44}, {2, 56}, {3, 48}, {4, 32}, {-1, 32}};
    for (const auto &[number, code] : older)
        EXPECT_EQ(BookHeatLayout::olderHeatCode(number), code) << number;
    EXPECT_EQ((BookHeatLayout{true, false, true, true, false}.code()), 32 + 16 + 4 + 2);
}

// ---- The build on a small meet ----

// The small meet with the chapter list of a new meet (orderbookmeettest.h).
class OrderBookTest : public OrderBookMeetTest {
protected:
    OrderBookBuild build(const QString &paper = QStringLiteral("A4"), bool tableStyle = true)
    {
        return CreateOrderBook(ctx, converter->bridge, meet.da(), paper, bookTableOpen(tableStyle));
    }
    void tickOnly(const QStringList &names)
    {
        meet.exec({QStringLiteral("UPDATE tb_book SET chSel = 0")});
        for (const QString &name : names)
            ASSERT_TRUE(meet.da().ExecSql(QStringLiteral("UPDATE tb_book SET chSel = 1 WHERE chName = ?"), {}, {},
                                          SqlBinds::positional({name})));
    }
    QString app(const QString &relative) const { return ctx.AppPath + QLatin1Char('/') + relative; }
    // Every table and index of the meet with its columns: what a build must leave as it found it.
    QStringList schema()
    {
        QStringList out = meet.rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
        for (const QString &table : meet.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")))
            out << table + QLatin1Char(':') + meet.rows(QStringLiteral("SELECT name, type FROM pragma_table_info('%1')").arg(table)).join(QLatin1Char(','));
        return out;
    }
};

TEST_F(OrderBookTest, EveryChapterInListOrderWithTheRootsPaperAndContents)
{
    MsgBoxHook boxes;
    const OrderBookBuild built = build();
    ASSERT_TRUE(built.converted) << built.error.toStdString();
    EXPECT_EQ(built.target, app(QStringLiteral("秩序册/某某区中学生田径运动会-秩序册.DOCX")));
    EXPECT_EQ(converter->opened, QStringList{built.target});
    const QString markup = book(built);
    EXPECT_TRUE(markup.contains(QStringLiteral("<r v='秩序册' content='1' pT='A4' pM='2,2,2.5,2,1.2,1.2' pH='某某区中学生田径运动会'>")));
    // The small meet has no officials, ceremonies, days or records: those writers write nothing.
    EXPECT_EQ(chapters(markup),
              (QStringList{NoticeChapterName + QLatin1Char('<') + app(QStringLiteral("秩序册用文件/通知、规程、风尚奖评选.DOCX")) + QLatin1Char('>'),
                           RosterChapterName, ScheduleChapterName, HeatChapterName, CountChapterName,
                           GradesChapterName + QLatin1Char('<') + app(QStringLiteral("Temp/o4BZ.DAT")) + QLatin1Char('>'),
                           RulesChapterName + QLatin1Char('<') + app(QStringLiteral("Temp/o4SZ.DAT")) + QLatin1Char('>'),
                           MiscChapterName + QLatin1Char('<') + app(QStringLiteral("秩序册用文件/杂项.DOCX")) + QLatin1Char('>')}));
    EXPECT_TRUE(QFile::exists(app(QStringLiteral("Temp/o4BZ.DAT"))));
    // "表格样式" opens the tables with br='0', the heats at the stored code (names and units).
    EXPECT_TRUE(markup.contains(QStringLiteral("<tt br='0'>")));
    EXPECT_FALSE(markup.contains(QStringLiteral("<tt tb='1'>")));
    EXPECT_TRUE(markup.contains(QStringLiteral("一中")));
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().first().prompt.toStdString();

    // Without it, tb='1'; a build again replaces the book.
    const OrderBookBuild again = build(QStringLiteral("A4"), false);
    ASSERT_TRUE(again.converted);
    EXPECT_TRUE(book(again).contains(QStringLiteral("<tt tb='1'>")));
    EXPECT_FALSE(book(again).contains(QStringLiteral("<tt br='0'>")));
}

TEST_F(OrderBookTest, NoChapterTickedGivesTheRootAloneAndTheConverterStillRuns)
{
    MsgBoxHook boxes;
    tickOnly({});
    const OrderBookBuild built = build(QStringLiteral("B5"));
    ASSERT_TRUE(built.converted);
    EXPECT_EQ(book(built), QStringLiteral("<?xml version='1.0' encoding='GB18030' ?><r v='秩序册' content='1' pT='B5'"
                                          " pM='2,2,1.9,1.4,1.2,1.2' pH='某某区中学生田径运动会'>\r\n</r>\r\n"));
    EXPECT_EQ(converter->opened, QStringList{built.target});
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(OrderBookTest, AMovedChapterIsStoredWithoutABuildAndLeadsTheNextBook)
{
    MsgBoxHook boxes;
    std::optional<QList<BookChapter>> list = readChapterList(meet.da());
    ASSERT_TRUE(list && list->size() == 12);
    EXPECT_FALSE(moveChapter(*list, 0, -1));
    EXPECT_FALSE(moveChapter(*list, 11, 1));
    // The heats, at 7, moved up to the top; the records unticked.
    for (int i = 6; i > 0; --i)
        ASSERT_TRUE(moveChapter(*list, i, -1));
    (*list)[9].chSel = false;
    ASSERT_TRUE(SaveChapterList(meet.da(), *list));
    std::optional<QList<BookChapter>> stored = readChapterList(meet.da());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->first().chName, HeatChapterName);
    QStringList positions;
    for (const BookChapter &c : *stored)
        positions << QString::number(c.chP) + (c.chSel ? QString() : QStringLiteral("-"));
    EXPECT_EQ(positions.join(QLatin1Char(' ')), QStringLiteral("1 2 3 4 5 6 7 8 9 10- 11 12"));
    ASSERT_TRUE(storeChapterTick(meet.da(), stored->at(9).ID, true));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT chSel FROM tb_book WHERE chName = '最高纪录表'")).toInt(), 1);

    tickOnly({HeatChapterName, RosterChapterName});
    EXPECT_EQ(chapters(book(build())), (QStringList{HeatChapterName, RosterChapterName}));
}

TEST_F(OrderBookTest, ChapterFilesInsideAndOutsideTheProgramFolder)
{
    MsgBoxHook boxes;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString outside = elsewhere.filePath(QStringLiteral("我的 通知.docx"));
    writeSmallDocx(outside);
    writeSmallDocx(app(QStringLiteral("秩序册用文件/本届杂项.DOCX")));
    struct Case {
        QString picked;
        QString stored;
    } cases[] = {
        {app(QStringLiteral("秩序册用文件/本届杂项.DOCX")), QStringLiteral("\\秩序册用文件\\本届杂项.DOCX")},
        {ctx.AppPath + QStringLiteral("/./秩序册用文件/../秩序册用文件/本届杂项.DOCX"), QStringLiteral("\\秩序册用文件\\本届杂项.DOCX")},
        {outside, outside},
        {ctx.AppPath + QStringLiteral("x/a.docx"), ctx.AppPath + QStringLiteral("x/a.docx")}, // a folder beside it
    };
    for (const Case &c : cases)
        EXPECT_EQ(chapterFileText(ctx.AppPath, c.picked), c.stored) << c.picked.toStdString();

    std::optional<QList<BookChapter>> list = readChapterList(meet.da());
    ASSERT_TRUE(list);
    // A picked file with an apostrophe in its folder is stored as picked.
    const QString quoted = elsewhere.filePath(QStringLiteral("it's/通知.docx"));
    writeSmallDocx(quoted);
    ASSERT_TRUE(storeChapterFile(meet.da(), list->first().ID, chapterFileText(ctx.AppPath, quoted)));
    ASSERT_TRUE(storeChapterFile(meet.da(), list->last().ID, chapterFileText(ctx.AppPath, app(QStringLiteral("秩序册用文件/本届杂项.DOCX")))));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT fName FROM tb_book WHERE chName = '杂项'")).toString(),
              QStringLiteral("\\秩序册用文件\\本届杂项.DOCX"));
    // A chapter of a name the program does not know is included by its file; without one it is
    // left out.
    meet.exec({QStringLiteral("INSERT INTO tb_book (bID, ID, chName, chSel, chP, Parameter, fName) VALUES"
                              " (1, 13, '交通路线', 1, 13, 0, '%1'), (1, 14, '空白页', 1, 14, 0, '')").arg(outside)});
    tickOnly({NoticeChapterName, MiscChapterName, QStringLiteral("交通路线"), QStringLiteral("空白页")});
    const OrderBookBuild built = build();
    EXPECT_EQ(chapters(book(built)),
              (QStringList{NoticeChapterName + QLatin1Char('<') + quoted + QLatin1Char('>'),
                           MiscChapterName + QLatin1Char('<') + app(QStringLiteral("秩序册用文件/本届杂项.DOCX")) + QLatin1Char('>'),
                           QStringLiteral("交通路线<") + outside + QLatin1Char('>')}));
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().first().prompt.toStdString();
}

TEST_F(OrderBookTest, TheRulesFollowThePaperAndTheGradesAreAlwaysTheSame)
{
    MsgBoxHook boxes;
    tickOnly({GradesChapterName, RulesChapterName});
    const std::pair<const char *, const char *> cases[] = {{"A4", "o4SZ"}, {"B5", "o5SZ"}, {"16K", "o6SZ"}};
    for (const auto &[paper, rules] : cases) {
        const QString markup = book(build(QString::fromLatin1(paper)));
        EXPECT_EQ(chapters(markup),
                  (QStringList{GradesChapterName + QLatin1Char('<') + app(QStringLiteral("Temp/o4BZ.DAT")) + QLatin1Char('>'),
                               RulesChapterName + QLatin1Char('<') + app(QStringLiteral("Temp/%1.DAT").arg(QLatin1String(rules))) + QLatin1Char('>')}))
            << paper;
        EXPECT_TRUE(markup.contains(QStringLiteral("pT='%1'").arg(QLatin1String(paper)))) << paper;
    }
    EXPECT_TRUE(boxes.shown().isEmpty());

    // The paper as the window keeps it: the first item until another is stored.
    EXPECT_EQ(readBookPaper(meet.da()).item, QStringLiteral("A4纸"));
    ASSERT_TRUE(storeBookPaper(meet.da(), QStringLiteral("16开")));
    EXPECT_EQ(readBookPaper(meet.da()).code, QStringLiteral("16K"));
    EXPECT_FALSE(storeBookPaper(meet.da(), QStringLiteral("A3纸' OR '1")));
    EXPECT_EQ(readBookPaper(meet.da()).item, QStringLiteral("16开"));
}

TEST_F(OrderBookTest, ChapterFilesThatAreNoWordDocumentsAreNamedInOneBox)
{
    MsgBoxHook boxes;
    QFile text(app(QStringLiteral("秩序册用文件/通知、规程、风尚奖评选.DOCX")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_GT(text.write("not a Word document"), 0);
    text.close();
    ASSERT_TRUE(QFile::remove(app(QStringLiteral("DAT/o4BZ.DAT"))));
    tickOnly({NoticeChapterName, GradesChapterName, MiscChapterName});
    const OrderBookBuild built = build();
    ASSERT_TRUE(built.converted);
    // Still included: the converter notes each of them in the book.
    EXPECT_EQ(chapters(book(built)).size(), 3);
    EXPECT_EQ(built.notes.unreadableFiles,
              (QStringList{NoticeChapterName + QStringLiteral("：") + app(QStringLiteral("秩序册用文件/通知、规程、风尚奖评选.DOCX"))
                               + QStringLiteral("（不是Word文档（.docx））"),
                           GradesChapterName + QStringLiteral("：") + app(QStringLiteral("DAT/o4BZ.DAT")) + QStringLiteral("（文件不存在）")}));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().style, MsgInformation);
    EXPECT_TRUE(boxes.shown().first().prompt.contains(built.notes.unreadableFiles.join(QStringLiteral("\r\n"))));
    EXPECT_FALSE(boxes.shown().first().prompt.contains(MiscChapterName));
}

TEST_F(OrderBookTest, TheSchemaIsAsItWasAfterABuildAlsoAfterAFailure)
{
    MsgBoxHook boxes;
    const QStringList before = schema();
    ASSERT_TRUE(build().converted);
    EXPECT_EQ(schema(), before);

    // The rounds cannot be read: the schedule and the heats are left out and named, the rest of
    // the book is made, and the schema stays as it is.
    meet.exec({QStringLiteral("ALTER TABLE tb_GC RENAME TO tb_GC_away")});
    const QStringList withoutUnits = schema();
    OrderBookBuild built = build();
    ASSERT_TRUE(built.converted);
    EXPECT_EQ(schema(), withoutUnits);
    ASSERT_EQ(built.notes.leftOut.size(), 2);
    EXPECT_TRUE(built.notes.leftOut.at(0).startsWith(ScheduleChapterName + QStringLiteral("：")));
    EXPECT_TRUE(built.notes.leftOut.at(1).startsWith(HeatChapterName + QStringLiteral("：")));
    EXPECT_TRUE(built.notes.leftOut.at(1).contains(QStringLiteral("tb_GC"))) << built.notes.leftOut.at(1).toStdString();
    EXPECT_FALSE(chapters(book(built)).contains(HeatChapterName));
    EXPECT_TRUE(chapters(book(built)).contains(RosterChapterName));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().first().prompt.contains(HeatChapterName));
    meet.exec({QStringLiteral("ALTER TABLE tb_GC_away RENAME TO tb_GC")});

    // A writer that fails halfway leaves nothing of its chapter.
    boxes.clear();
    meet.exec({QStringLiteral("UPDATE tb_Ath SET events = '跳远'"),
               QStringLiteral("CREATE TRIGGER events_refused BEFORE UPDATE OF events ON tb_Ath BEGIN SELECT RAISE(ABORT, 'injected'); END")});
    ctx.AthEventsBuilt = false;
    built = build();
    ASSERT_TRUE(built.converted);
    EXPECT_EQ(built.notes.leftOut.size(), 1);
    EXPECT_FALSE(chapters(book(built)).contains(RosterChapterName));
    EXPECT_TRUE(chapters(book(built)).contains(HeatChapterName));
    meet.exec({QStringLiteral("DROP TRIGGER events_refused")});
    EXPECT_EQ(schema(), before);

    // The markup cannot be written: no book, the reason in a box, the schema as it was.
    boxes.clear();
    converter->opened.clear();
    ctx.CachePath = ctx.AppPath + QStringLiteral("/no such folder/");
    built = build();
    EXPECT_FALSE(built.converted);
    EXPECT_FALSE(built.error.isEmpty());
    EXPECT_TRUE(converter->opened.isEmpty());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().style, MsgCritical);
    EXPECT_EQ(schema(), before);
}

TEST_F(OrderBookTest, PlaceholdersWithoutEntriesAndUnitsOfNoGroupGoBeforeTheBook)
{
    MsgBoxHook boxes;
    const int tA = 1001;
    meet.addGroup(0, QString());
    meet.exec({QStringLiteral("INSERT INTO tb_Team (tID, gID, tName) VALUES (5, 0, '无组别')"),
               QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (-1, %1, '', '男'), (-2, %1, '', '男')").arg(tA),
               QStringLiteral("INSERT INTO tb_Sign (athID, gID, eventID, eTeam) VALUES (-1, 1, 1101, 'A队')")});
    tickOnly({});
    ASSERT_TRUE(build().converted);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID FROM tb_Ath WHERE athID < 0")), QStringList{QStringLiteral("-1")});
    EXPECT_EQ(meet.count(QStringLiteral("tb_Team"), QStringLiteral("gID = 0")), 0);
}

TEST_F(OrderBookTest, AMeetNameWithAPathInItWritesInsideTheBookFolder)
{
    MsgBoxHook boxes;
    tickOnly({});
    ctx.CurGameName = QStringLiteral("../x");
    const OrderBookBuild built = build();
    ASSERT_TRUE(built.converted);
    EXPECT_EQ(QFileInfo(built.target).path(), app(QStringLiteral("秩序册")));
    EXPECT_TRUE(QFile::exists(built.target));
    EXPECT_FALSE(QFile::exists(ctx.AppPath + QStringLiteral("/x-秩序册.DOCX")));
    EXPECT_FALSE(QFile::exists(ctx.AppPath + QStringLiteral("/../x-秩序册.DOCX")));
}

TEST_F(OrderBookTest, OlderLayoutCodesAreCheckedWhenTheWindowOpens)
{
    // Stored codes of this program: nothing to ask.
    std::optional<ChapterLayoutCheck> check = CheckChapterLayout(meet.da(), HeatChapterName);
    ASSERT_TRUE(check);
    EXPECT_FALSE(check->ask);
    EXPECT_EQ(check->code, 44);

    // An older heats number becomes its code at once, and the panel is asked for.
    meet.exec({QStringLiteral("UPDATE tb_book SET Parameter = 2, fName = '号码＋姓名' WHERE chName = '竞赛分组表'"),
               QStringLiteral("UPDATE tb_book SET Parameter = 3, fName = '姓名' WHERE chName = '代表队名单'")});
    check = CheckChapterLayout(meet.da(), HeatChapterName);
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->ask);
    EXPECT_EQ(check->code, 56);
    EXPECT_EQ(check->message, QStringLiteral("请设置【竞赛分组表】的格式！"));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT Parameter, fName FROM tb_book WHERE chName = '竞赛分组表'")),
              QStringList{QStringLiteral("56|号码＋姓名")});
    EXPECT_FALSE(CheckChapterLayout(meet.da(), HeatChapterName)->ask);

    // An older roster number is shown as its layout for the operator to confirm; it stays until then.
    check = CheckChapterLayout(meet.da(), RosterChapterName);
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->ask);
    EXPECT_EQ(check->code, 62);
    EXPECT_EQ(check->message, QStringLiteral("请设置【代表队名单】的格式！"));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT Parameter FROM tb_book WHERE chName = '代表队名单'")).toInt(), 3);
    const RosterLayout chosen{4, true};
    ASSERT_TRUE(storeChapterLayout(meet.da(), RosterChapterName, chosen.code(), chosen.description()));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT Parameter, fName FROM tb_book WHERE chName = '代表队名单'")),
              QStringList{QStringLiteral("73|照片+号码/姓名+项目，省纸(小字)")});
    EXPECT_FALSE(CheckChapterLayout(meet.da(), RosterChapterName)->ask);

    meet.exec({QStringLiteral("DROP TABLE tb_book")});
    QString error;
    EXPECT_FALSE(CheckChapterLayout(meet.da(), RosterChapterName, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("tb_book"))) << error.toStdString();
}

// ---- The sample meet's book ----

// The records chapter as an office program sets it: rows 0.7 cm high in 12-point type under a
// header row of the same that repeats on each page; a record's remark on a row of its own,
// spanning the five columns beside its event, whose cell stands over both rows; the event's
// remark after a blank.
TEST(RecordChapterDocument, AnOfficeProgramSetsTheRemarkUnderItsRecord)
{
    FixtureMeet meet;
    meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米栏"));
    meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
    meet.exec({QStringLiteral("UPDATE tb_evID SET remark = '少年组' WHERE evID = 101"),
               QStringLiteral("INSERT INTO tb_record (reID, agID, name, code) VALUES (1, 1, '运动会纪录', 'Y')"),
               QStringLiteral("INSERT INTO tb_recordlist (reID, evID, result, athletic, datetime, spot, cougam, remark) VALUES"
                              " (1, 101, '13.80', '欧阳锋', '19年05月', '县一中', '第十届运动会', '电计时，风速+1.2米/秒'),"
                              " (1, 152, '06.50', '郭靖', '18年05月', '县二中', '第九届运动会', '')")});
    const QString markup = meet.folder() + QStringLiteral("/records.xml");
    {
        QFile file(markup);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        MarkupWriter out(file);
        out.beginDocument(MarkupAttrs{{QStringLiteral("v"), QStringLiteral("秩序册")}}.append(PaperAttr(QStringLiteral("A4"), QStringLiteral("县运会"))));
        QString error;
        ASSERT_TRUE(WriteRecordChapter(out, meet.da(), QStringLiteral("A4"), &error)) << error.toStdString();
        ASSERT_TRUE(out.finish(&error)) << error.toStdString();
    }
    // The office program looks at the page below, where the text of its PDF is read.
    const OfficeOpened opened = convertedByConverter(markup);
    ASSERT_TRUE(opened.reason.isEmpty()) << opened.reason.toStdString();
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(opened.documentXml, true));
    const QDomNodeList rows = doc.elementsByTagNameNS(DocxNs::W, QStringLiteral("tr"));
    ASSERT_EQ(rows.size(), 4);
    // Per row: its height, whether it repeats, and each cell as its span, "^"/"@" for a merge
    // down started or continued, and its text.
    QStringList shapes;
    for (int r = 0; r < rows.size(); ++r) {
        const QDomElement tr = rows.at(r).toElement();
        const QDomElement height = tr.elementsByTagNameNS(DocxNs::W, QStringLiteral("trHeight")).at(0).toElement();
        QString shape = height.attributeNS(DocxNs::W, QStringLiteral("val"))
                        + (tr.elementsByTagNameNS(DocxNs::W, QStringLiteral("tblHeader")).isEmpty() ? QString() : QStringLiteral("H"));
        const QDomNodeList cells = tr.elementsByTagNameNS(DocxNs::W, QStringLiteral("tc"));
        for (int c = 0; c < cells.size(); ++c) {
            const QDomElement tc = cells.at(c).toElement();
            const QDomNodeList span = tc.elementsByTagNameNS(DocxNs::W, QStringLiteral("gridSpan"));
            const QDomNodeList merge = tc.elementsByTagNameNS(DocxNs::W, QStringLiteral("vMerge"));
            shape += QLatin1Char('|') + (span.isEmpty() ? QStringLiteral("1") : span.at(0).toElement().attributeNS(DocxNs::W, QStringLiteral("val")));
            if (!merge.isEmpty())
                shape += merge.at(0).toElement().attributeNS(DocxNs::W, QStringLiteral("val")) == QStringLiteral("restart") ? QStringLiteral("^") : QStringLiteral("@");
            shape += tc.text();
        }
        shapes << shape;
    }
    EXPECT_EQ(shapes, (QStringList{QStringLiteral("397H|1项  目|1成  绩|1运动员|1运动会|1时  间|1地点/单位"),
                                   QStringLiteral("397|1^100米栏 少年组|113.80|1欧阳锋|1第十届运动会|119年05月|1县一中"),
                                   QStringLiteral("397|1@|5电计时，风速+1.2米/秒"),
                                   QStringLiteral("397|1跳远|106.50|1郭靖|1第九届运动会|118年05月|1县二中")}));
    // Every cell in 12 points but the remark, a size smaller.
    const QDomNodeList sizes = doc.elementsByTagNameNS(DocxNs::W, QStringLiteral("sz"));
    QSet<QString> halfPoints;
    for (int i = 0; i < sizes.size(); ++i)
        halfPoints.insert(sizes.at(i).toElement().attributeNS(DocxNs::W, QStringLiteral("val")));
    EXPECT_EQ(halfPoints, (QSet<QString>{QStringLiteral("24"), QStringLiteral("22")}));
    if (officeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the page is not looked at";
    const QString docx = meet.folder() + QStringLiteral("/records.docx");
    ASSERT_EQ(convertMarkupToDocx(markup, docx), QString());
    QList<QByteArray> pdfs;
    officePdfPages(officeProgram(), {docx}, &pdfs);
    const QList<PdfPageText> pages = pdfPageTexts(pdfs.value(0));
    ASSERT_EQ(pages.size(), 1);
    for (const QString &whole : {QStringLiteral("100米栏 少年组"), QStringLiteral("电计时，风速+1.2米/秒"), QStringLiteral("第十届运动会")})
        EXPECT_TRUE(pages[0].hasLineHolding(whole)) << whole.toStdString() << ": " << pages[0].runs.join(QLatin1Char('|')).toStdString();
}

TEST(SampleMeetOrderBook, AnOfficeProgramOpensTheWholeBookOnA4AndB5)
{
    MsgBoxHook boxes;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppContext ctx;
    QString database;
    ASSERT_NO_FATAL_FAILURE(prepareSampleBookProgram(dir, ctx, &database));
    QString error;
    CopyingBridge converter(ctx, dir.filePath(QStringLiteral("conv.sh")));

    // The book of each paper, converted as the program converts it.
    QStringList documents;
    QList<QByteArray> xml;
    QStringList recordDates;
    const QString connection = QStringLiteral("books-sample-orderbook");
    {
        QSqlDatabase db = openMeetConnection(database, connection, &error);
        ASSERT_TRUE(db.isOpen()) << error.toStdString();
        DataAccess da(db);
        scheduleSampleMeet(da);
        ASSERT_TRUE(OpenSubEventNames(&da, true));
        // The heats with bibs, names and units, the rosters with bibs, names and events.
        ASSERT_TRUE(storeChapterLayout(da, HeatChapterName, BookHeatLayout{true, true, true, false, true}.code(), {}));
        ASSERT_TRUE(storeChapterLayout(da, RosterChapterName, RosterLayout{0, false}.code(), {}));
        const QStringList before = queryTexts(da, QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name")).value_or(QStringList());
        for (const QString paper : {QStringLiteral("A4"), QStringLiteral("B5")}) {
            const OrderBookBuild built = CreateOrderBook(ctx, converter.bridge, da, paper, bookTableOpen(true));
            ASSERT_TRUE(built.converted) << built.error.toStdString();
            EXPECT_TRUE(built.notes.isEmpty()) << built.notes.message().toStdString();
            const QString docx = dir.filePath(QStringLiteral("book-%1.docx").arg(paper));
            const OfficeOpened opened = convertIntoDocx(built.target, docx, QString());
            ASSERT_TRUE(opened.reason.isEmpty()) << opened.reason.toStdString();
            documents << docx;
            xml << opened.documentXml;
        }
        EXPECT_EQ(queryTexts(da, QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name")).value_or(QStringList()), before);
        recordDates = queryTexts(da, QStringLiteral("SELECT DISTINCT datetime FROM tb_recordlist WHERE IFNULL(result, '') <> ''"))
                          .value_or(QStringList());
        OpenSubEventNames(nullptr, false);
        db = QSqlDatabase();
    }
    closeMeetConnection(connection);
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().first().prompt.toStdString();

    for (int i = 0; i < 2; ++i) {
        const QByteArray &document = xml.at(i);
        // Every chapter in the list's order under its heading; the officials, the days and the
        // ceremonies print their sections' headings, the records one chapter per category.
        EXPECT_EQ(headingTexts(document).join(QLatin1Char('/')),
                  QStringLiteral("通知、规程、风尚奖评选/组委会/工作机构/仲裁委员会主任/仲裁委员会委员/技术代表/裁判名单/"
                                 "大会活动日程/作息时间表/开幕式/闭幕式/代表队名单/竞赛日程表/竞赛分组表/人数统计表/"
                                 "技术等级表/运动会纪录/区县纪录/守则/杂项"));
        EXPECT_TRUE(document.contains(" PAGEREF _MeetChapter0001 ")) << "no contents with page numbers";
        // An included chapter's own paragraphs.
        EXPECT_TRUE(document.contains(QStringLiteral("（请在此处填写本届运动会的竞赛通知。）").toUtf8()));
        EXPECT_TRUE(document.contains(QStringLiteral("运动员技术等级标准").toUtf8()));
        EXPECT_FALSE(document.contains(QStringLiteral("未能插入文件").toUtf8()));
    }
    EXPECT_TRUE(xml.at(0).contains("<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"));
    EXPECT_TRUE(xml.at(1).contains("<w:pgSz w:w=\"10318\" w:h=\"14570\"/>"));

    const QString soffice = officeProgram();
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the pages are not counted";
    // The rosters' bibs stand on one line; the heats' long school names wrap in their columns,
    // and their rows grow to show them whole.
    QList<QByteArray> pdfs;
    EXPECT_EQ(officePdfPages(soffice, documents, &pdfs), (QList<int>{41, 49}));
    ASSERT_FALSE(recordDates.isEmpty());
    static const QRegularExpression roundTitle(QStringLiteral("^\\d+\\."));
    for (qsizetype i = 0; i < pdfs.size(); ++i) {
        SCOPED_TRACE(documents.at(i).toStdString());
        QString error;
        const QList<PdfPageText> pages = pdfPageTexts(pdfs.at(i), &error);
        ASSERT_FALSE(pages.isEmpty()) << error.toStdString();
        // Every record's date on one line of its column.
        for (const QString &date : recordDates)
            EXPECT_TRUE(std::any_of(pages.cbegin(), pages.cend(), [&](const PdfPageText &p) { return p.hasLineHolding(date); }))
                << date.toStdString();
        // Each page of the heats chapter starts with a unit or a round's title (under the
        // running head): a round whose heats run over a page break names itself again.
        qsizetype first = -1, last = -1;
        for (qsizetype p = 0; p < pages.size(); ++p) {
            const QStringList lines = pages[p].lines();
            if (lines.contains(QStringLiteral("竞赛分组表")) && first < 0)
                first = p;
            if (lines.contains(QStringLiteral("人数统计表")))
                last = p;
        }
        ASSERT_GT(first, 0);
        ASSERT_GT(last, first + 1);
        int continued = 0;
        for (qsizetype p = first + 1; p < last; ++p) {
            // The first row's cells (a start time may stand a little apart from the title).
            const QStringList top = pages[p].lines().mid(1, 2);
            const auto unit = [](const QString &line) {
                return line.contains(QStringLiteral("星期")) && (line.endsWith(QStringLiteral("赛")) || line.endsWith(QStringLiteral("全能")));
            };
            const auto title = std::find_if(top.cbegin(), top.cend(), [](const QString &line) { return roundTitle.match(line).hasMatch(); });
            EXPECT_TRUE(unit(top.value(0)) || title != top.cend()) << "page " << p + 1 << " starts with " << top.join(QLatin1Char('/')).toStdString();
            if (!unit(top.value(0)) && title != top.cend() && pages[p - 1].lines().contains(*title)) {
                ++continued;
                // The round runs on with a heat of its own: under the title (and the lanes), the
                // heat's number stands before its first bibs' names; a round of one heat never
                // parts.
                static const QRegularExpression heats(QStringLiteral("\\d+[人队](\\d+)组"));
                static const QRegularExpression digits(QStringLiteral("^\\d+$"));
                EXPECT_GT(heats.match(*title).captured(1).toInt(), 1) << "page " << p + 1 << ": " << title->toStdString();
                const QStringList below = pages[p].lines().mid(pages[p].lines().indexOf(*title) + 1);
                const auto first = std::find_if(below.cbegin(), below.cend(), [](const QString &line) { return !digits.match(line).hasMatch(); });
                static const QRegularExpression number(QStringLiteral("^\\d+组"));
                EXPECT_TRUE(first != below.cend() && number.match(*first).hasMatch())
                    << "page " << p + 1 << " goes on without the heat's number:\n" << below.mid(0, 6).join(QLatin1Char('\n')).toStdString();
            }
        }
        EXPECT_GT(continued, 0) << "no round runs over a page";
    }
}

} // namespace
