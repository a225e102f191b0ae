// The sign-up's hand-outs on a small meet: the confirmation forms against a kept copy
// (tests/services/cases/confirmforms/), one team without entries and a meet without any; the
// entry information's optional, event and medal-teacher columns, and its workbook read back;
// the registered teams from a grid with hidden rows and columns; the staff; the current team's
// password card; and every target staying in the export folder.
#include "services/signupexports.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "docconvert.h"
#include "documents/markupwriter.h"
#include "platform/excelsheetreader.h"
#include "platform/gridmodel.h"
#include "support/copyingconverter.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/officepdf.h"
#include "support/qstringprinter.h"
#include "support/sourcetree.h"
#include "support/tempappfolder.h"
#include "support/writtenmarkup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads a whole exported file and decodes it from GB18030. The targets hold plain markup here,
// even under a .DOCX or .XLSX name, so the tests can search them as text. A file that does not
// open is recorded as a failure, but the caller goes on with an empty text.
QString fileText(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return fromGb18030(f.readAll());
}

// Two families: 甲组 with its sub-group 甲组A (一中 in both, with a team entry in the relay;
// 二中 without athletes) and 乙组 (三中: an athlete with photo, ID number and teacher, and one
// whose name holds the markup's own marks; a/../b without athletes).
class SignupExportsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs on a meet that did not open.
        ASSERT_TRUE(meet.isOpen());
        ctx.CurGameName = QStringLiteral("春季运动会");
        // With this width bib 5 is printed as 0005. The entry information takes the width as an
        // argument, so a test can pass 0 instead.
        ctx.BibClothDigits = 4;
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("乙组"));
        const int e100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        const int e200 = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("200米"));
        const int e400 = meet.addCatalogueEvent(103, QStringLiteral("男子"), QStringLiteral("400米"));
        const int relay = meet.addCatalogueEvent(131, QStringLiteral("男子"), QStringLiteral("4×100米"));
        // The team ids used below follow group × 1000 + team number: group 1, team 1 is 1001 and
        // group 3, team 1 is 3001. 一中 stands in the main group and in its sub-group, so it has the
        // ids 1001 and 2001, and its form has to gather the athletes of both.
        meet.addTeam(1, 1, QStringLiteral("一中"));
        meet.addTeam(2, 1, QStringLiteral("一中"));
        meet.addTeam(1, 2, QStringLiteral("二中"));
        meet.addTeam(3, 1, QStringLiteral("三中"));
        meet.addTeam(3, 2, QStringLiteral("a/../b"));
        meet.exec({QStringLiteral("UPDATE tb_Team SET leader = '张领队', coacher = '李教练、周教练' WHERE tID = 1001")});
        meet.addAthlete(1, 1001, QStringLiteral("王一"));
        meet.addAthlete(2, 2001, QStringLiteral("赵二"));
        // The nameless athlete -1 carries the team's relay entry. It must not come out as a
        // person: the entry information is expected to have four rows, for athletes 1, 2, 5 and 6.
        meet.addAthlete(-1, 1001, QString());
        meet.addAthlete(5, 3001, QStringLiteral("孙五"));
        meet.addAthlete(6, 3001, QStringLiteral("O'Neil|$<b>"), QStringLiteral("女"));
        // One athlete with a value is enough to bring in an optional column for everybody. Only
        // athlete 6 has an aNo, so 孙五's expected row has an empty field there, seen as the two
        // bars after his ID number.
        meet.exec({QStringLiteral("UPDATE tb_Ath SET pt = 'jpg', p = 'photos/5.jpg', s = '110101200001011234', ATeacher = '钱老师' "
                                  "WHERE athID = 5"),
                   QStringLiteral("UPDATE tb_Ath SET aNo = 'G123' WHERE athID = 6")});
        // 王一's events in the order the meet lists them, not as entered.
        meet.addEntry(1, 1, e200);
        meet.addEntry(1, 1, e100);
        meet.addEntry(2, 2, e100);
        meet.addEntry(-1, 1, relay);
        meet.addEntry(5, 3, e100);
        meet.addEntry(5, 3, e200);
        // 孙五's third event sets the number of event columns, since he has the most: 王一 has two, 赵二
        // and athlete 6 one each. Changing these entries changes the headings the entry
        // information tests expect.
        meet.addEntry(5, 3, e400);
        meet.addEntry(6, 3, e400);
        // Tests reach the events by position: 0 is 100米, 1 is 200米 and 2 is 400米. The relay is
        // left out.
        events = {e100, e200, e400};
    }

    QString target(const QString &name) const { return folder.file(QStringLiteral("导出的文件/") + name); }

    // The folder has to be declared before ctx: members are initialised in the order of their
    // declaration, and ctx is built from folder.context().
    TempAppFolder folder;
    AppContext ctx = folder.context();
    FixtureMeet meet;
    MsgBoxHook boxes;
    QList<int> events;
};

TEST_F(SignupExportsTest, TheConfirmationFormsMatchTheKeptCopy)
{
    const auto forms = readConfirmForms(meet.da(), std::nullopt);
    ASSERT_TRUE(forms);
    const QString markup = writtenMarkup([&](MarkupWriter &out) { writeConfirmForms(out, ctx.CurGameName, *forms); });
    // The comparison is byte for byte. The kept file is opened without text mode, so its line ends
    // count, and toStdString turns the markup into UTF-8, so the file has to be kept in UTF-8 too.
    QFile expected(sourceTreePath(QStringLiteral("tests/services/cases/confirmforms/all.xml")));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << expected.fileName().toStdString();
    EXPECT_EQ(markup.toStdString(), expected.readAll().toStdString());
}

// A team of a group named in five characters, with a sub-group of six, as an office program
// prints its form: each athlete's group on one line of its row, and the headings too ("性别"
// stood a character a line, and so each athlete took two lines).
TEST(ConfirmFormsOffice, EachGroupAndTheHeadingsStandOnOneLine)
{
    FixtureMeet meet;
    meet.addGroup(1, QStringLiteral("初中男子组"));
    meet.addGroup(2, QStringLiteral("初中男子组B"), 1);
    const int e100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
    const int e400 = meet.addCatalogueEvent(103, QStringLiteral("男子"), QStringLiteral("400米栏"));
    meet.addTeam(1, 1, QStringLiteral("第一中学"));
    meet.addTeam(2, 1, QStringLiteral("第一中学"));
    meet.addAthlete(1, 1001, QStringLiteral("莫锦程"));
    meet.addAthlete(2, 1001, QStringLiteral("王一"));
    meet.addAthlete(3, 2001, QStringLiteral("欧阳明"));
    meet.addEntry(1, 1, e100);
    meet.addEntry(1, 1, e400);
    meet.addEntry(2, 1, e100);
    meet.addEntry(3, 2, e400);
    const auto forms = readConfirmForms(meet.da(), std::nullopt);
    ASSERT_TRUE(forms);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString markup = dir.filePath(QStringLiteral("forms.xml"));
    {
        // The file lives in a block of its own so that it is flushed and closed before the
        // converter opens the same path.
        QFile file(markup);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        MarkupWriter out(file);
        writeConfirmForms(out, QStringLiteral("某某区中学生田径运动会"), *forms);
        QString error;
        ASSERT_TRUE(out.finish(&error)) << error.toStdString();
    }
    const QString docx = dir.filePath(QStringLiteral("forms.docx"));
    // An empty string means success; any other text is shown by the failed comparison. The
    // conversion stands before the check for an office program, so it is tested even where the
    // look at the page is skipped.
    ASSERT_EQ(convertMarkupToDocx(markup, docx), QString());
    if (officeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the page is not looked at";
    const QList<PdfPageText> pages = officePageTexts(docx, 1);
    ASSERT_EQ(pages.size(), 1);
    const QStringList lines = pages[0].lines();
    const QString shown = lines.join(QLatin1Char('\n'));
    // filter() gives the lines that contain the text, so this asks that 组别 stand in exactly one
    // line and that this line hold all five headings. A heading broken over two lines would leave
    // a shorter string and fail.
    EXPECT_EQ(lines.filter(QStringLiteral("组别")), QStringList{QStringLiteral("组别姓名性别项目备注")}) << shown.toStdString();
    // Each athlete's row: the group, the name and the sex on one line.
    for (const QString &row : {QStringLiteral("初中男子组莫锦程男"), QStringLiteral("初中男子组王一男"), QStringLiteral("初中男子组B欧阳明男")})
        EXPECT_EQ(lines.filter(row).size(), 1) << row.toStdString() << ":\n" << shown.toStdString();
}

TEST_F(SignupExportsTest, OneTeamIsLookedUpByItsNameAndWrittenAlone)
{
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    QList<bool> busy;
    // The search in main group 1 has to give the main group's team, 1001, although the sub-group
    // has a 一中 as well, with the id 2001.
    const auto tID = findConfirmTeam(meet.da(), 1, QStringLiteral("一中"));
    ASSERT_EQ(tID, 1001);
    // The quotes belong to the name looked for, and no team is called that. Pasted into a
    // statement as it stands, the text would make the condition true for every row and some team
    // would be found.
    EXPECT_EQ(findConfirmTeam(meet.da(), 1, QStringLiteral("一中' OR '1'='1")), std::nullopt);
    EXPECT_EQ(OutConfirmTable(ctx, converter.bridge, meet.da(), ConfirmFilter{1, *tID}, QStringLiteral("甲组＿一中"),
                              [&](bool on) { busy << on; }),
              SignExportOutcome::Written);
    // The callback is told once that work begins and once that it has ended, in that order; a
    // second pair or a missing end would fail here.
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    const QString path = target(QStringLiteral("参赛确认表—甲组＿一中.DOCX"));
    ASSERT_EQ(converter.opened, QStringList{path});
    const QString markup = fileText(path);
    // The team gets a single table, and 赵二 of the sub-group 甲组A is a row in it rather than a form
    // of his own.
    EXPECT_EQ(markup.count(QStringLiteral("<t>")), 1);
    EXPECT_TRUE(markup.contains(QStringLiteral("<L>甲组A|赵二|男|100米|</L>"))) << markup.toStdString();
    EXPECT_FALSE(markup.contains(QStringLiteral("三中")));

    // A team without athletes says so and writes nothing.
    converter.opened.clear();
    EXPECT_EQ(OutConfirmTable(ctx, converter.bridge, meet.da(), ConfirmFilter{1, 1002}, QStringLiteral("甲组＿二中")),
              SignExportOutcome::Nothing);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("本队无报名信息，可能未报名"));
    EXPECT_TRUE(converter.opened.isEmpty());
    EXPECT_FALSE(QFile::exists(target(QStringLiteral("参赛确认表—甲组＿二中.DOCX"))));
}

TEST_F(SignupExportsTest, WithoutAthletesTheFormsHaveNoChapterAndWithoutTeamsNothingIsWritten)
{
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    meet.exec({QStringLiteral("DELETE FROM tb_Sign"), QStringLiteral("DELETE FROM tb_Ath")});
    // Teams without athletes are no reason to stop when all forms are asked for: the file is
    // written with its root record, which still carries the meet's name, and without a table.
    EXPECT_EQ(OutConfirmTable(ctx, converter.bridge, meet.da(), std::nullopt, QString()), SignExportOutcome::Written);
    const QString markup = fileText(target(QStringLiteral("参赛确认表.DOCX")));
    EXPECT_FALSE(markup.contains(QStringLiteral("<t")));
    EXPECT_TRUE(markup.contains(QStringLiteral("<r v='参赛确认表' pT='A4' pM='2,2,2.5,2,1.2,1.2' pH='春季运动会'>"))) << markup.toStdString();

    meet.exec({QStringLiteral("DELETE FROM tb_Team")});
    converter.opened.clear();
    // With no team at all the export ends silently. That differs from one chosen team without
    // athletes, where a box tells the user why nothing came out.
    EXPECT_EQ(OutConfirmTable(ctx, converter.bridge, meet.da(), std::nullopt, QString()), SignExportOutcome::Nothing);
    EXPECT_TRUE(converter.opened.isEmpty());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(SignupExportsTest, AHeldTargetStopsTheWriterBeforeAnythingIsWritten)
{
    FailingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    const QString held = target(QStringLiteral("参赛确认表.DOCX"));
    ASSERT_TRUE(QDir().mkpath(held + QStringLiteral("/locked")));   // a folder cannot be deleted as a file
    EXPECT_EQ(OutConfirmTable(ctx, converter.bridge, meet.da(), std::nullopt, QString()), SignExportOutcome::Stopped);
    // This check is fatal because first() must not be called on an empty list. Only the start of
    // the message is compared, so the words after its number may change.
    ASSERT_FALSE(converter.messages.shown.isEmpty());
    EXPECT_TRUE(converter.messages.shown.first().startsWith(QStringLiteral("9002")));
}

// ---- All entry information ----

struct EntryInfoCase {
    // The name becomes part of the test's name through the generator below, so it has to be unique
    // and made of characters GoogleTest accepts there.
    const char *name;
    bool medal;         // 孙五 placed first in the final of 100米 with a result
    const char *header; // the H line
    const char *row;    // 孙五's row
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base with it.
class EntryInfoCaseTest : public SignupExportsTest, public testing::WithParamInterface<EntryInfoCase> {};

TEST_P(EntryInfoCaseTest, TheColumnsFollowWhatTheMeetHolds)
{
    const EntryInfoCase &c = GetParam();
    if (c.medal) {
        // 100米 and 200米 get a final, round 6, while 400米 gets only a first round, round 0. Each
        // result inserted below refers to a group event, round and heat made here.
        for (const auto &[event, round] : {std::pair{events[0], 6}, std::pair{events[1], 6}, std::pair{events[2], 0}}) {
            meet.addGroupEvent(3, event);
            meet.addRound(3, event, round);
            meet.addHeat(3, event, round, 1);
        }
        // 孙五 is first in the final of 100米, which gives 100米(1) and his teacher in the last
        // column. His fourth place in 200米 leaves that event plain, and the first place in 400米 is
        // athlete 6's and from round 0, so it marks nothing.
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, athID, mpos, score) VALUES (3, %1, 6, 1, 5, 1, 1200), "
                                  "(3, %2, 6, 1, 5, 4, 2500), (3, %3, 0, 1, 6, 1, 6000)")
                       .arg(events[0])
                       .arg(events[1])
                       .arg(events[2])});
    }
    const auto info = readEntryInfo(meet.da());
    ASSERT_TRUE(info);
    const QString markup = writtenMarkup([&](MarkupWriter &out) { writeEntryInfo(out, ctx.CurGameName, ctx.BibClothDigits, *info); });
    EXPECT_TRUE(markup.contains(QStringLiteral("<H>") + QString::fromUtf8(c.header) + QStringLiteral("</H>"))) << markup.toStdString();
    EXPECT_TRUE(markup.contains(QStringLiteral("<L>") + QString::fromUtf8(c.row) + QStringLiteral("</L>"))) << markup.toStdString();
    // Columns are the bars plus one: 11 bars make 12 columns without medals, 12 make 13 with them.
    // The width, type and data lines must agree. A bar left as it is in athlete 6's name would
    // give that row one column too many.
    const int columns = int(QString::fromUtf8(c.header).count(QLatin1Char('|'))) + 1;
    for (const QString &line : markup.split(QStringLiteral("\r\n")))
        if (line.startsWith(QStringLiteral("<w>")) || line.startsWith(QStringLiteral("<t>")) || line.startsWith(QStringLiteral("<L>")))
            EXPECT_EQ(line.count(QLatin1Char('|')) + 1, columns) << line.toStdString();
    EXPECT_EQ(markup.count(QStringLiteral("<L>")), 4) << "the team entry is no athlete";
}

// Three events at most give three event columns; a teacher without final places gives no
// medal-teacher column; a final place 1 with a result marks its event and shows the teacher
// (fourth place and a first-round place do not).
INSTANTIATE_TEST_SUITE_P(
    Columns, EntryInfoCaseTest,
    testing::Values(EntryInfoCase{"noMedals", false, "No|组别|单位|性别|姓名|身份证|学籍号|指导教师|号码|项目1|项目2|项目3",
                                  "3|乙组|三中|男|孙五|110101200001011234||钱老师|0005|100米|200米|400米"},
                    EntryInfoCase{"medals", true, "No|组别|单位|性别|姓名|身份证|学籍号|指导教师|号码|项目1|项目2|项目3|优秀指导教师",
                                  "3|乙组|三中|男|孙五|110101200001011234||钱老师|0005|100米(1)|200米|400米|钱老师"}),
    [](const testing::TestParamInfo<EntryInfoCase> &info) { return std::string(info.param.name); });

TEST_F(SignupExportsTest, WithoutOptionalFieldsTheirColumnsStayOut)
{
    // Taking away 孙五's three entries leaves 王一's two as the most, so the event columns fall from
    // three to two. 孙五 himself stays listed, as a row without events.
    meet.exec({QStringLiteral("UPDATE tb_Ath SET s = '', aNo = '', ATeacher = ''"), QStringLiteral("DELETE FROM tb_Sign WHERE athID = 5")});
    const auto info = readEntryInfo(meet.da());
    ASSERT_TRUE(info);
    const QString markup = writtenMarkup([&](MarkupWriter &out) { writeEntryInfo(out, ctx.CurGameName, 0, *info); });
    EXPECT_TRUE(markup.contains(QStringLiteral("<w>1.2|2|3|1|5|3|3|3</w>"))) << markup.toStdString();
    EXPECT_TRUE(markup.contains(QStringLiteral("<H>No|组别|单位|性别|姓名|号码|项目1|项目2</H>")));
    // The three bars at the end stand for an empty bib and two empty events. The bib column itself
    // remains, as eight headings and eight widths show.
    EXPECT_TRUE(markup.contains(QStringLiteral("<L>3|乙组|三中|男|孙五|||</L>"))) << "no bib width: no bib";
}

TEST_F(SignupExportsTest, TheEntryWorkbookHoldsNumbersAsNumbersAndTheTextsWhole)
{
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    // The slash may not reach the file name, where it would start a new folder: 市/运会 becomes 市_运会.
    ctx.CurGameName = QStringLiteral("市/运会");
    ASSERT_EQ(exportEntryInfo(ctx, converter.bridge, meet.da()), SignExportOutcome::Written);
    const QString markupPath = target(QStringLiteral("报名信息—市_运会.XLSX"));
    ASSERT_EQ(converter.opened, QStringList{markupPath});
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("sheet.xlsx.DAT"));
    QString reason;
    // The bridge has only put the markup at the target, so the real converter is run here on that
    // file to get a workbook that can be read back.
    ASSERT_EQ(runDocConverter({markupPath, QString(), output}, &reason), DocConvOk) << reason.toStdString();
    const auto book = ExcelSheetReader::read(output, &reason);
    ASSERT_TRUE(book && !book->sheets.isEmpty()) << reason.toStdString();
    const ExcelSheet &sheet = book->sheets.first();
    int header = 0;
    // Looks for the heading row by its first cell, since title rows may stand above it, and stops
    // at the first match. Rows count from 1, so 0 means not found.
    for (int r = 1; r <= sheet.rowCount() && !header; ++r)
        if (sheet.text(r, 1) == QStringLiteral("No"))
            header = r;
    ASSERT_GT(header, 0);
    EXPECT_EQ(sheet.cell(header + 1, 1).kind, ExcelCellKind::Number);
    EXPECT_EQ(sheet.cell(header + 4, 1).number, 4);
    EXPECT_EQ(sheet.text(header + 4, 5), QStringLiteral("O'Neil｜＄<b>")) << "the converter's marks in data stay text";
    // The ID number has 18 digits, while a spreadsheet number keeps about 15, so as a number its
    // last digits would be lost. Row header + 3 is 孙五, the third athlete, and column 6 holds the
    // ID number.
    EXPECT_EQ(sheet.text(header + 3, 6), QStringLiteral("110101200001011234")) << "an ID number stays text";
    EXPECT_EQ(sheet.cell(header + 3, 6).kind, ExcelCellKind::Text);
    EXPECT_EQ(sheet.text(header + 3, 9), QStringLiteral("0005"));
}

// ---- Registered teams, staff, the password card ----

TEST(SignupGridSheet, HiddenRowsStayAndHiddenColumnsGo)
{
    GridModel g;
    g.setCols(8);
    g.setRows(4);
    g.setFixedRows(1);
    // A line break inside a heading has to come out as the converter's mark: 报名人 and 联系电话 are
    // joined by a dollar sign in the expected heading line.
    const QStringList heads{"组别_单位", "密码", "报名人\n联系电话", "报名时间", "选\n择", "状态", "报名简要", "单位全名"};
    for (int c = 0; c < 8; ++c) {
        g.setText(0, c, heads[c]);
        g.setColWidth(c, 1200);
        for (int r = 1; r < 4; ++r)
            g.setText(r, c, QStringLiteral("%1-%2").arg(r).arg(c));
    }
    g.setColWidth(0, 2400);
    g.setColHidden(4, true);
    g.setColHidden(7, true);
    g.setRowHidden(2, true);
    GridSheet sheet = gridSheet(g, 4, 2);
    // Widths are the grid's divided by 500: 2400 gives 4.8 and 1200 gives 2.4. The number column
    // in front is 1, and the contact column stands at 5 although its grid width is 1200 too.
    EXPECT_EQ(sheet.widths, (QStringList{"1", "4.8", "2.4", "5", "2.4", "2.4", "2.4"}));
    const QString markup = writtenMarkup([&](MarkupWriter &out) { writeGridSheet(out, RegisteredTeamsTitle, sheet); });
    EXPECT_TRUE(markup.contains(QStringLiteral("<t>d|s|s|s|s|s|s</t>")));
    EXPECT_TRUE(markup.contains(QStringLiteral("<H>No|组别_单位|密码|报名人$联系电话|报名时间|状态|报名简要</H>"))) << markup.toStdString();
    EXPECT_TRUE(markup.contains(QStringLiteral("<L>2|2-0|2-1|2-2|2-3|2-5|2-6</L>"))) << "a row the filter hides is listed";
    // Of the grid's four rows the fixed heading row is no data, which leaves three, the hidden one
    // among them.
    EXPECT_EQ(markup.count(QStringLiteral("<L>")), 3);

    // Contact and full name hidden because empty: both go.
    g.setColHidden(2, true);
    sheet = gridSheet(g, 4, 2);
    // Eight grid columns less the hidden 2, 4 and 7 leave five, and the number column makes six.
    EXPECT_EQ(sheet.headers, (QStringList{"No", "组别_单位", "密码", "报名时间", "状态", "报名简要"}));
}

TEST_F(SignupExportsTest, TheStaffListIsWrittenOnlyWhenThereIsStaff)
{
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    EXPECT_EQ(exportTeamStaff(ctx, converter.bridge, meet.da()), SignExportOutcome::Nothing);
    EXPECT_TRUE(converter.opened.isEmpty());
    // The team of 乙组 is inserted first but expected second, so the list must not follow the order
    // of entry. The angle brackets in the name have to be escaped, and an empty phone still keeps
    // its field.
    meet.exec({QStringLiteral("INSERT INTO tb_TeamLD (tID, pID, pJob, pName, Tel) VALUES (3001, 2, '教练', '钱老师', ''), "
                              "(1001, 1, '领队', '张<领队>', '139')")});
    EXPECT_EQ(exportTeamStaff(ctx, converter.bridge, meet.da()), SignExportOutcome::Written);
    const QString markup = fileText(target(TeamStaffTitle + QStringLiteral(".XLSX")));
    EXPECT_TRUE(markup.contains(QStringLiteral("<L>1|甲组|一中|领队|张&lt;领队&gt;|139</L>\r\n<L>2|乙组|三中|教练|钱老师|</L>")))
        << markup.toStdString();
    EXPECT_TRUE(markup.contains(QStringLiteral("<M>网络报名-参赛队之随队人员一览表</M>")));
}

TEST_F(SignupExportsTest, ThePasswordCardLabelsTheInitialPasswordAndStaysInTheExportFolder)
{
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    ctx.GameCode = QStringLiteral("AB12");
    ctx.ServiceDomain = QStringLiteral("example.test");
    struct Card {
        // Group and team joined by a full-width underscore, as the grid shows them; the card
        // splits them into its g and t values.
        QString row;
        QString password;
        // Slashes in the team's name become underscores in the file name, while the record inside
        // the card keeps the name unchanged.
        QString file;
        QString record;
    };
    const QList<Card> cards{
        {QStringLiteral("乙组＿a/../b"), QStringLiteral("804179"), QStringLiteral("密码表(网络报名)-乙组＿a_.._b.DOCX"),
         QStringLiteral("b='2025年5月1日' h='初始密码：' g='乙组' t='a/../b' s='804179' i=''>")},
        {QStringLiteral("甲组＿一中"), QStringLiteral("123456"), QStringLiteral("密码表(网络报名)-甲组＿一中.DOCX"),
         QStringLiteral("b='2025年5月1日' h='密码：' g='甲组' t='一中' s='123456' i=''>")},
    };
    for (const Card &c : cards) {
        // The last argument is the initial password. The first card's password equals it and is
        // labelled 初始密码, the second's 123456 differs and is labelled 密码.
        EXPECT_EQ(exportTeamPasswordCard(ctx, converter.bridge, c.row, c.password, QDate(2025, 5, 1), QStringLiteral("804179")),
                  SignExportOutcome::Written);
        const QString path = target(c.file);
        EXPECT_EQ(converter.opened.last(), path);
        const QString markup = fileText(path);
        EXPECT_TRUE(markup.contains(c.record)) << markup.toStdString();
        EXPECT_EQ(markup.count(QStringLiteral("<a ")), 1);
    }
    // Two cards must give exactly two files directly in this folder. A team name taken as a path
    // would have put one of them elsewhere.
    EXPECT_EQ(QDir(ctx.OutPath).entryList(QDir::Files).size(), 2) << "nothing outside the export folder's own files";
}

} // namespace
