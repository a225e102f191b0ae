// The blank Excel entry workbooks and the sign-up notice: the notice rows and their dialog,
// the workbooks' layout read back through the reader of returned workbooks, their protection,
// and the folder they go to.
#include "entries/buildsigngrid.h"
#include "entries/signbooks.h"
#include "entries/signnotice.h"
#include "entries/signworkbook.h"
#include "entries/ui/frmsignproinfo.h"
#include "meetdb/bmlimit.h"
#include "platform/gridmodel.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/xlsxparts.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// ---- The notice ----------------------------------------------------------------------------

class SignNoticeTest : public testing::Test {
protected:
    void SetUp() override
    {
        meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('SignInfo', '1', '旧一'), "
                                  "('SignInfo', '2', '旧二'), ('SignInfo', '3', '旧三'), ('WebSign', '1', '网上')")});
    }
    QStringList noticeRows(const QString &type = QStringLiteral("SignInfo"))
    {
        return meet.rows(QStringLiteral("SELECT Name, vval FROM tb_sys WHERE Type = '%1' ORDER BY Val(Name)").arg(type));
    }

    FixtureMeet meet;
};

TEST_F(SignNoticeTest, LoadsTheLinesOfItsOwnTypeInOrder)
{
    EXPECT_EQ(loadSignNotice(meet.da(), SignNoticeMode::ExcelBooks).value_or(QString()), QStringLiteral("旧一\r\n旧二\r\n旧三"));
    EXPECT_EQ(loadSignNotice(meet.da(), SignNoticeMode::WebSign).value_or(QString()), QStringLiteral("网上"));
}

TEST_F(SignNoticeTest, LinesAreRenumberedFromZeroAndSurplusRowsGo)
{
    const auto text = storeSignNotice(meet.da(), SignNoticeMode::ExcelBooks, QStringLiteral("  第一行\n\n第二行 \n"));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, QStringLiteral("第一行\r\n第二行"));
    EXPECT_EQ(noticeRows(), (QStringList{QStringLiteral("0|第一行"), QStringLiteral("1|第二行")}));
    // The other notice is left alone.
    EXPECT_EQ(noticeRows(QStringLiteral("WebSign")), QStringList{QStringLiteral("1|网上")});
}

TEST_F(SignNoticeTest, ALineOfMoreThanAHundredCharactersStoresNothing)
{
    const QString text = QStringLiteral("短行\r\n") + QString(101, QChar(u'字'));
    EXPECT_EQ(countLongNoticeLines(text), 1);
    EXPECT_EQ(countLongNoticeLines(QString(100, QChar(u'字'))), 0);
    EXPECT_FALSE(storeSignNotice(meet.da(), SignNoticeMode::ExcelBooks, text).has_value());
    EXPECT_EQ(noticeRows().size(), 3);
}

// The dialog: what the operator types and answers.
TEST_F(SignNoticeTest, DialogRefusesALongLineAndKeepsTheText)
{
    MsgBoxHook boxes;
    frmSignProInfo dialog(meet.da(), SignNoticeMode::ExcelBooks, QStringLiteral("软件"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("软件__报名须知（Excel空白报名表）"));
    EXPECT_EQ(dialog.txtSignInfo()->toPlainText(), QStringLiteral("旧一\n旧二\n旧三"));
    const QString typed = QStringLiteral("一行\n") + QString(101, QChar(u'长'));
    dialog.txtSignInfo()->setPlainText(typed);
    dialog.cmdSub()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().at(0).prompt.startsWith(QStringLiteral("报名须知中，有 1 行超过100个字符（或者汉字）！")));
    EXPECT_EQ(dialog.txtSignInfo()->toPlainText(), typed);
    EXPECT_EQ(noticeRows().size(), 3);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(SignNoticeTest, DialogHandsTheConfirmedLinesBack)
{
    MsgBoxHook boxes;
    frmSignProInfo dialog(meet.da(), SignNoticeMode::WebSign, QStringLiteral("软件"));
    dialog.txtSignInfo()->setPlainText(QStringLiteral("甲\n\n乙\t|"));
    dialog.cmdSub()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.NoticeResult(), 2);
    EXPECT_EQ(dialog.NoticeText(), QStringLiteral("甲\r\n乙"));
    EXPECT_EQ(noticeRows(QStringLiteral("WebSign")), (QStringList{QStringLiteral("0|甲"), QStringLiteral("1|乙")}));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(SignNoticeTest, CancelAsksAndYesStopsNoReturns)
{
    MsgBoxHook boxes;
    frmSignProInfo dialog(meet.da(), SignNoticeMode::ExcelBooks, QStringLiteral("软件"));
    dialog.show();
    boxes.answer(MsgNo);
    dialog.cmdCancel()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("是否终止创建【Excel空白报名表】？"));
    EXPECT_EQ(boxes.shown().at(0).style, MsgYesNo | MsgQuestion);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.NoticeResult(), 1);

    boxes.answer(MsgYes);
    dialog.cmdCancel()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.NoticeResult(), 0);
    EXPECT_EQ(noticeRows().size(), 3);
}

TEST_F(SignNoticeTest, AskReturnsNothingWhenAbandoned)
{
    MsgBoxHook boxes;
    boxes.answer(MsgYes);
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<frmSignProInfo *>(w); d && d->isVisible())
                d->cmdCancel()->click();
    });
    EXPECT_FALSE(frmSignProInfo::ask(meet.da(), SignNoticeMode::ExcelBooks, QStringLiteral("软件"), nullptr, nullptr));
}

// ---- The workbooks -------------------------------------------------------------------------

// Two main groups:
//   甲组 with its sub-group 甲组A: 甲组 holds the men's and women's 4×100 m (team events) and
//     the men's and women's 100 m; 甲组A the men's long jump (eaLRS 2) and the men's 100 m;
//     the men may enter 3 a unit, the women no limit; units 一  中 and 二  中.
//   乙组: the men's 4×100 m only; unit 三  中.
class SignWorkbookTest : public testing::Test {
protected:
    void SetUp() override
    {
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("乙组"));
        const int m100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        const int w100 = meet.addCatalogueEvent(201, QStringLiteral("女子"), QStringLiteral("100米"));
        const int mLong = meet.addCatalogueEvent(151, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        const int mRelay = meet.addCatalogueEvent(111, QStringLiteral("男子"), QStringLiteral("4×100米"));
        const int wRelay = meet.addCatalogueEvent(211, QStringLiteral("女子"), QStringLiteral("4×100米"));
        meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = CASE WHEN evID IN (111, 211) THEN 1 ELSE 0 END")});
        for (const int e : {m100, w100, mRelay, wRelay})
            meet.addGroupEvent(1, e);
        meet.addGroupEvent(2, mLong);
        meet.addGroupEvent(2, m100);
        meet.addGroupEvent(3, mRelay);
        meet.exec({QStringLiteral("UPDATE tb_Event SET eaLRS = '2' WHERE gID = 2 AND eventID = %1").arg(mLong),
                   QStringLiteral("UPDATE tb_Group SET LRS = 8, LRS0 = 3, eLRS0 = 2, aLES0 = 2, LRS1 = 0, eLRS1 = 1, "
                                  "aLES1 = 3, qndxN = 1")});
        meet.addTeam(1, 1, QStringLiteral("一  中"));
        meet.addTeam(2, 1, QStringLiteral("一  中"));
        meet.addTeam(1, 2, QStringLiteral("二  中"));
        meet.addTeam(2, 2, QStringLiteral("二  中"));
        meet.addTeam(3, 1, QStringLiteral("三  中"));
        ASSERT_TRUE(BmLimit::write(meet.da(), BmLimit(QStringLiteral("1,1,1,1,1"))));
        common.meetName = QStringLiteral("春季运动会");
        common.deadline = QDate(2025, 3, 8);
        common.notice = {QStringLiteral("须知一"), QStringLiteral("须知二")};
        common.sheetKey = QStringLiteral("kelbrut");
    }

    std::optional<QString> create(QString *error = nullptr)
    {
        common.takeSwitches(BmLimit::read(meet.da()));
        return CreateBlankSignBooks(meet.da(), app.path(), common, error);
    }
    QString bookPath(const QString &group) const
    {
        return app.path() + QStringLiteral("/Excel空白报名表/") + group + QStringLiteral("报名表.xlsx");
    }
    ExcelWorkbook read(const QString &group)
    {
        QString error;
        const auto book = ExcelSheetReader::read(bookPath(group), &error);
        EXPECT_TRUE(book.has_value()) << error.toStdString();
        return book.value_or(ExcelWorkbook{});
    }
    // The rows of the entry sheet from row 6: "label|number|name|ticks" where ticks lists the
    // titles of the white event cells is not readable; the block rows as the reader sees them.
    static QStringList blockRows(const ExcelSheet &sheet)
    {
        QStringList rows;
        for (int r = SignBookFirstBlockRow; r <= sheet.rowCount(); ++r) {
            if (sheet.text(r, 1).isEmpty())
                continue;
            rows.append(sheet.text(r, 1) + QLatin1Char('|') + sheet.text(r, 2) + QLatin1Char('|') + sheet.text(r, 3));
        }
        return rows;
    }
    // The width of a column in the sheet part (-1 when the part sets none).
    static double columnWidth(const QByteArray &sheetXml, int column)
    {
        static const QRegularExpression col(QStringLiteral("<col min=\"(\\d+)\" max=\"(\\d+)\" width=\"([0-9.]+)\""));
        for (auto it = col.globalMatch(QString::fromUtf8(sheetXml)); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(1).toInt() <= column && column <= m.captured(2).toInt())
                return m.captured(3).toDouble();
        }
        return -1;
    }

    FixtureMeet meet;
    QTemporaryDir app;
    SignBookCommon common;
};

TEST_F(SignWorkbookTest, TwoMainGroupsGiveTwoFilesEachWithItsFirstLimitsTextInColumn256)
{
    QString error;
    const auto folder = create(&error);
    ASSERT_TRUE(folder.has_value()) << error.toStdString();
    EXPECT_EQ(*folder, app.path() + QStringLiteral("/Excel空白报名表"));
    EXPECT_EQ(QDir(*folder).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("乙组报名表.xlsx"), QStringLiteral("甲组报名表.xlsx")}));

    const ExcelWorkbook first = read(QStringLiteral("甲组"));
    ASSERT_EQ(first.sheets.size(), 2);
    EXPECT_EQ(first.sheets.at(0).name, QStringLiteral("操作说明"));
    const ExcelSheet &sheet = first.sheets.at(1);
    EXPECT_EQ(sheet.name, QStringLiteral("甲组报名表"));
    // Athletes are entered in the sub-group only (甲组 has one): its men (LRS0 3) and its women
    // (甲组's women's 100 m, no limit).
    EXPECT_EQ(sheet.text(3, 256), QStringLiteral("甲组A男"));
    EXPECT_EQ(sheet.text(4, 256), QStringLiteral("8,3,2,2,1；跳远,2"));
    EXPECT_EQ(sheet.text(3, 255), QStringLiteral("甲组A女"));
    EXPECT_EQ(sheet.text(4, 255), QStringLiteral("8,0,1,3,1；"));
    EXPECT_TRUE(sheet.text(3, 254).isEmpty());
    // The units, highest team id first, from column 256 leftwards.
    EXPECT_EQ(sheet.text(1, 256), QStringLiteral("二  中"));
    EXPECT_EQ(sheet.text(1, 255), QStringLiteral("一  中"));

    const ExcelWorkbook other = read(QStringLiteral("乙组"));
    ASSERT_EQ(other.sheets.size(), 2);
    const ExcelSheet &second = other.sheets.at(1);
    EXPECT_EQ(second.name, QStringLiteral("乙组报名表"));
    EXPECT_EQ(second.text(1, 256), QStringLiteral("三  中"));
}

// The workbook has a team row and athlete rows exactly where the entry form has them: none for
// the athletes of 甲组 (it has a sub-group) nor of a mixed block (mixed events are entered on
// the men's and women's rows).
TEST_F(SignWorkbookTest, RowsStandWhereTheEntryFormHasThem)
{
    const int rope = meet.addCatalogueEvent(352, QStringLiteral("混合"), QStringLiteral("跳绳"), QStringLiteral("田赛"));
    const int mixedRelay = meet.addCatalogueEvent(311, QStringLiteral("混合"), QStringLiteral("混合接力"));
    meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID = 311")});
    meet.addGroupEvent(2, rope);
    meet.addGroupEvent(1, mixedRelay);
    ASSERT_TRUE(create().has_value());
    const auto found = readSignBookSheet(bookPath(QStringLiteral("甲组")));
    ASSERT_TRUE(found.has_value());
    QStringList book;
    for (int r = SignBookFirstBlockRow; r <= found->sheet.rowCount(); ++r) {
        const QString label = found->sheet.text(r, 1);
        const QString kind = found->sheet.text(r, 3) == QStringLiteral("团体") ? QStringLiteral("团体") : QStringLiteral("队员");
        if (!label.isEmpty() && (book.isEmpty() || book.last() != label + QLatin1Char('|') + kind))
            book.append(label + QLatin1Char('|') + kind);
    }

    GridModel grid;
    const auto source = readSignGridSource(meet.da(), 1);
    ASSERT_TRUE(source.has_value());
    BuildSignGrid(grid, *source);
    const SignGrid sign(grid);
    QStringList form;
    for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
        const SignBlock block = SignGrid::parseLabel(sign.blockLabel(r), QString());
        form.append(block.groupName + block.sex + QLatin1Char('|')
                    + (sign.rowKind(r) == SignRowKind::Team ? QStringLiteral("团体") : QStringLiteral("队员")));
    }
    EXPECT_EQ(book, form);
    EXPECT_EQ(book, (QStringList{QStringLiteral("混|团体"), QStringLiteral("男|团体"), QStringLiteral("女|团体"),
                                 QStringLiteral("甲组A男|队员"), QStringLiteral("甲组A女|队员")}));
}

TEST_F(SignWorkbookTest, TeamEventsOnlyGiveTeamRowsAndNoLimitsText)
{
    ASSERT_TRUE(create().has_value());
    const ExcelWorkbook book = read(QStringLiteral("乙组"));
    ASSERT_EQ(book.sheets.size(), 2);
    const ExcelSheet &sheet = book.sheets.at(1);
    EXPECT_EQ(blockRows(sheet), QStringList{QStringLiteral("男||团体")});
    EXPECT_TRUE(sheet.text(3, 256).isEmpty());
    EXPECT_TRUE(sheet.text(4, 256).isEmpty());
}

TEST_F(SignWorkbookTest, HeaderContractColumnsAndNumberedRows)
{
    ASSERT_TRUE(create().has_value());
    const QString path = bookPath(QStringLiteral("甲组"));
    // The reader of returned workbooks takes the blank form as an entry form.
    const auto found = readSignBookSheet(path);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->sheetIndex, 1);
    const ExcelSheet &sheet = found->sheet;
    // Men's and women's 100 m share a column, so do the relays; the events by their number.
    QStringList titles;
    for (int c = 1; c <= found->remarkColumn; ++c)
        titles.append(sheet.text(5, c));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("组别"), QStringLiteral("序号"), QStringLiteral("姓名"),
                                   QStringLiteral("出生年月日"), QStringLiteral("注册号/学号"), QStringLiteral("测验"),
                                   QStringLiteral("特长"), QStringLiteral("100米"), QStringLiteral("4×100米"),
                                   QStringLiteral("跳远"), QStringLiteral("备注")}));
    // 甲组's own blocks hold its team entries only, as on the entry form.
    QStringList expected = {QStringLiteral("男||团体"), QStringLiteral("女||团体")};
    for (int n = 1; n <= 3; ++n)
        expected.append(QStringLiteral("甲组A男|%1|").arg(n));
    for (int n = 1; n <= SignBookDefaultAthleteRows; ++n)
        expected.append(QStringLiteral("甲组A女|%1|").arg(n));
    EXPECT_EQ(blockRows(sheet), expected);

    const ExcelWorkbook book = read(QStringLiteral("甲组"));
    ASSERT_FALSE(book.sheets.isEmpty());
    const ExcelSheet &instructions = book.sheets.at(0);
    EXPECT_EQ(instructions.text(16, 1), QStringLiteral("报名截至日期：2025年3月8日"));
    EXPECT_EQ(instructions.text(17, 1), QStringLiteral("须知一"));
    EXPECT_EQ(instructions.text(18, 1), QStringLiteral("须知二"));
}

// A column the meet does not use is hidden as a column (not merely narrowed, which some
// spreadsheet programs show as a sliver one can type into) and offers no tick.
TEST_F(SignWorkbookTest, SwitchedOffColumnsAreHiddenAndTakeNothing)
{
    ASSERT_TRUE(BmLimit::write(meet.da(), BmLimit(QStringLiteral("1,1,0,0,0"))));
    ASSERT_TRUE(create().has_value());
    const XlsxPartList parts = readXlsxParts(bookPath(QStringLiteral("甲组")));
    const QByteArray sheet = xlsxPart(parts, QStringLiteral("xl/worksheets/sheet2.xml"));
    ASSERT_FALSE(sheet.isEmpty());
    const int remark = 11;
    const auto hidden = [](const QByteArray &xml, int column) {
        static const QRegularExpression col(QStringLiteral("<col min=\"(\\d+)\" max=\"(\\d+)\"[^>]*>"));
        for (auto it = col.globalMatch(QString::fromUtf8(xml)); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(1).toInt() <= column && column <= m.captured(2).toInt())
                return m.captured(0).contains(QStringLiteral("hidden=\"1\""));
        }
        return false;
    };
    for (const int c : {4, 5})
        EXPECT_FALSE(hidden(sheet, c)) << c; // birth date, registration number
    for (const int c : {6, 7, remark})
        EXPECT_TRUE(hidden(sheet, c)) << c;  // test entrants, special-recruit athletes, remark
    // No tick list in them.
    static const QRegularExpression sqref(QStringLiteral("sqref=\"([^\"]*)\""));
    for (auto it = sqref.globalMatch(QString::fromUtf8(sheet)); it.hasNext();) {
        const QString ref = it.next().captured(1);
        EXPECT_FALSE(ref.startsWith(QLatin1Char('F')) || ref.startsWith(QLatin1Char('G'))) << ref.toStdString();
    }

    ASSERT_TRUE(BmLimit::write(meet.da(), BmLimit(QStringLiteral("1,1,1,1,1"))));
    ASSERT_TRUE(create().has_value());
    const QByteArray shown = xlsxPart(readXlsxParts(bookPath(QStringLiteral("甲组"))), QStringLiteral("xl/worksheets/sheet2.xml"));
    for (const int c : {4, 5, 6, 7, remark})
        EXPECT_FALSE(hidden(shown, c)) << c;
    EXPECT_GT(columnWidth(shown, 6), 1);
    EXPECT_GT(columnWidth(shown, remark), 1);
    // One page wide, the titles and the name columns repeated on every page.
    EXPECT_TRUE(shown.contains("<pageSetUpPr fitToPage=\"1\"/>"));
    EXPECT_TRUE(shown.contains("fitToHeight=\"0\""));
    const QByteArray workbook = xlsxPart(readXlsxParts(bookPath(QStringLiteral("甲组"))), QStringLiteral("xl/workbook.xml"));
    EXPECT_TRUE(workbook.contains("!$A:$C,"));
    EXPECT_TRUE(workbook.contains("!$5:$5"));
}

TEST_F(SignWorkbookTest, SheetsAndStructureAreProtectedAndInputCellsOpen)
{
    ASSERT_TRUE(create().has_value());
    const XlsxPartList parts = readXlsxParts(bookPath(QStringLiteral("甲组")));
    EXPECT_TRUE(xlsxPart(parts, QStringLiteral("xl/workbook.xml")).contains("<workbookProtection lockStructure=\"1\"/>"));
    const QByteArray sheet = xlsxPart(parts, QStringLiteral("xl/worksheets/sheet2.xml"));
    EXPECT_TRUE(xlsxPart(parts, QStringLiteral("xl/worksheets/sheet1.xml")).contains("<sheetProtection password="));
    EXPECT_TRUE(sheet.contains("<sheetProtection password="));
    // The key itself is never written out, only Excel's hash of it.
    for (const auto &part : parts)
        EXPECT_FALSE(part.second.contains("kelbrut")) << part.first.toStdString();
    // B1 picks the unit from the hidden list; a new name raises only an information alert.
    EXPECT_TRUE(sheet.contains("errorStyle=\"information\""));
    EXPECT_TRUE(sheet.contains("<formula1>$IU$1:$IV$1</formula1>"));
    // Tick cells choose "√" from a list.
    EXPECT_TRUE(sheet.contains("<formula1>\"\xE2\x88\x9A\"</formula1>"));
    EXPECT_TRUE(xlsxPart(parts, QStringLiteral("xl/styles.xml")).contains("locked=\"0\""));
    // The page header: the meet and the first block's group, in 隶书 bold 16 point.
    EXPECT_TRUE(sheet.contains("<oddHeader>&amp;C&amp;16&amp;\"隶书,Bold\"春季运动会（甲组）报名表</oddHeader>"));
}

TEST_F(SignWorkbookTest, OldWorkbooksGoAndGroupNamesBecomeSafeFileNames)
{
    ASSERT_TRUE(QDir(app.path()).mkdir(QStringLiteral("Excel空白报名表")));
    for (const char *name : {"旧组报名表.xls", "旧组报名表.xlsx", "说明.txt"}) {
        QFile old(app.path() + QStringLiteral("/Excel空白报名表/") + QString::fromUtf8(name));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    // The scratch folder of a run that was cut off.
    ASSERT_TRUE(QDir(app.path()).mkpath(QStringLiteral("Excel空白报名表/.signbooks-abc123/x")));
    meet.exec({QStringLiteral("UPDATE tb_Group SET gName = '../乙组' WHERE gID = 3")});
    ASSERT_TRUE(create().has_value());
    EXPECT_EQ(QDir(app.path() + QStringLiteral("/Excel空白报名表"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("_乙组报名表.xlsx"), QStringLiteral("甲组报名表.xlsx"), QStringLiteral("说明.txt")}));
    EXPECT_FALSE(QFile::exists(app.path() + QStringLiteral("/乙组报名表.xlsx")));
}

TEST_F(SignWorkbookTest, AFolderThatCannotBeWrittenLeavesNoFile)
{
    // A file where the folder belongs, and then a link to another folder: neither is written.
    {
        QFile blocker(app.path() + QStringLiteral("/Excel空白报名表"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    QString error;
    EXPECT_FALSE(create(&error).has_value());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(app.path() + QStringLiteral("/Excel空白报名表")).isFile());

    ASSERT_TRUE(QFile::remove(app.path() + QStringLiteral("/Excel空白报名表")));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), app.path() + QStringLiteral("/Excel空白报名表")));
    EXPECT_FALSE(create(&error).has_value());
    EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(SignWorkbookTest, AFailedRunKeepsTheOldWorkbooksAndLeavesNoScratch)
{
    ASSERT_TRUE(create().has_value());
    const QString folder = app.path() + QStringLiteral("/Excel空白报名表");
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(before, (QStringList{QStringLiteral("乙组报名表.xlsx"), QStringLiteral("甲组报名表.xlsx")}));
    // Two main groups whose names make the same file name: the second one fails the run.
    meet.addGroup(4, QStringLiteral("丙组/"));
    meet.addGroup(5, QStringLiteral("丙组_"));
    QString error;
    EXPECT_FALSE(create(&error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("丙组_"))) << error.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), before);
}

TEST(SignWorkbookLimits, LimitsTextOfEachSex)
{
    GroupLimitRecord g;
    g.LRS = 10;
    g.LRS0 = 6;
    g.eLRS0 = 2;
    g.aLES0 = 3;
    g.LRS1 = 5;
    g.eLRS1 = 1;
    g.aLES1 = 2;
    g.qndxN = 1;
    const QList<std::pair<QString, QString>> events = {{QStringLiteral("100米"), QStringLiteral("3")},
                                                       {QStringLiteral("跳远"), QStringLiteral("0")},
                                                       {QStringLiteral("铅球"), QString()},
                                                       {QStringLiteral("跳高"), QStringLiteral("1")}};
    EXPECT_EQ(signBookLimitsText(g, QStringLiteral("男"), events), QStringLiteral("10,6,2,3,1；100米,3;跳高,1"));
    EXPECT_EQ(signBookLimitsText(g, QStringLiteral("女"), {}), QStringLiteral("10,5,1,2,1；"));
    EXPECT_EQ(signBookLimitsText(g, QStringLiteral("混"), {}), QStringLiteral("10,0,0,0,1；"));
}

TEST(SignWorkbookDeadline, StoredAsYearMonthDay)
{
    FixtureMeet meet;
    EXPECT_FALSE(readSignBookDeadline(meet.da()).has_value());
    ASSERT_TRUE(storeSignBookDeadline(meet.da(), QDate(2025, 3, 8)));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'DateBM'")).toString(), QStringLiteral("2025-3-8"));
    EXPECT_EQ(readSignBookDeadline(meet.da()), QDate(2025, 3, 8));
}

} // namespace
