/*
 * Checks how returned entry forms are recognised, named, matched to a meet and listed from a
 * folder. writeEntryForm turns a layout struct into a real workbook on disk; the template tests
 * change one part of that layout at a time and see whether the entry sheet is still found. The
 * list tests write such forms into a temporary folder, give the files fixed times, fill a
 * SignBookMeet with units and import marks, and then compare the rows that ListSignBooks builds.
 * Order matters there: a mark is a digest of a file's bytes, so the file has to be written before
 * its mark goes into the meet, and the meet has to be filled before the folder is listed.
 */
#include "entries/signbooks.h"
#include "core/fileutil.h"
#include "core/md5.h"
#include "support/fixturemeet.h"
#include "support/xlsxfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// How a unit's returned workbook is laid out; the defaults are the blank form as it goes out,
// with one athlete filled in.
struct EntryFormLayout {
    // Title in column 4 of row 5. The cases below accept 出生年月日, 出生年月 and 号码 there, but not 出生日期.
    QString birthTitle = QStringLiteral("出生年月日");
    int remarkColumn = 10;           // the "备注" title in row 5
    QString nameTitle = QStringLiteral("姓名");
    bool entrySheetSecond = false;   // the instructions sheet before the entry sheet
    bool withEntryRows = true;       // rows 6 and 7 below the titles
    // Goes to row 2, column 10; an empty string leaves that cell unwritten.
    QString doctor = QStringLiteral("王医生");
};

// The ASSERT at the end returns from this helper only. A failed save marks the test as failed, but
// the caller runs on and meets a missing or incomplete file.
void writeEntryForm(const QString &path, const EntryFormLayout &layout = {})
{
    XlsxFixture book(path);
    // Has to come before the entry sheet is added: sheets count from 0 in the order they are
    // added, so this one pushes the entry sheet to index 1.
    if (layout.entrySheetSecond)
        book.sheet(QStringLiteral("操作说明")).text(1, 1, QStringLiteral("报名须知")).text(16, 1, QStringLiteral("报名截至日期："));
    book.sheet(QStringLiteral("高一组报名表"));
    book.row(1, 1, {QStringLiteral("单位"), QStringLiteral("一  班")}).text(1, 8, QStringLiteral("备注"));
    book.row(2, 1, {QStringLiteral("团长"), QStringLiteral("李团长")}).text(2, 8, QStringLiteral("队医"));
    if (!layout.doctor.isEmpty())
        book.text(2, 10, layout.doctor);
    book.row(3, 1, {QStringLiteral("领队"), QStringLiteral("赵领队")}).text(3, 8, QStringLiteral("电话"));
    book.row(4, 1, {QStringLiteral("教练"), QStringLiteral("钱教练")});
    // These seven titles fill columns 1 to 7, so the name title is in column 3 and the birth title
    // in column 4.
    book.row(5, 1, {QStringLiteral("组别"), QStringLiteral("序号"), layout.nameTitle, layout.birthTitle,
                    QStringLiteral("注册号/学号"), QStringLiteral("测验"), QStringLiteral("特长")});
    // Event titles fill the gap between column 7 and the remark. The default remark column 10
    // gives 项目1 in column 8 and 项目2 in column 9; with 8 or 7 the loop writes nothing.
    for (int c = 8; c < layout.remarkColumn; ++c)
        book.text(5, c, QStringLiteral("项目%1").arg(c - 7));
    // With remarkColumn 7 this lands on the cell that was just given 特长, so that layout loses a
    // fixed title as well as having its remark too far left.
    book.text(5, layout.remarkColumn, QStringLiteral("备注"));
    if (layout.withEntryRows) {
        // The team row: 团体 stands in the name column and the number stays blank. The athlete in
        // the next row has number 1 and a tick in column 8, the first event column.
        book.row(6, 1, {QStringLiteral("男"), QString(), QStringLiteral("团体")});
        book.row(7, 1, {QStringLiteral("男"), QStringLiteral("1"), QStringLiteral("张三")}).text(7, 8, QStringLiteral("√"));
    }
    // The form's hidden helpers far to the right: unit names and a limits text.
    book.text(1, 256, QStringLiteral("一  班")).text(4, 256, QStringLiteral("6,6,2,2,0；"));
    ASSERT_TRUE(book.save());
}

// One layout and the outcome expected of both CheckSignBookTemplate and readSignBookSheet, which
// have to agree on it.
struct TemplateCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *name;
    EntryFormLayout layout;
    bool passes;
    // Counted from 0, and compared only when the layout passes; the failing cases just carry 0.
    int sheetIndex;
};

// Starts from the default form, so a table row states only what differs from it.
EntryFormLayout formWith(std::function<void(EntryFormLayout &)> change)
{
    EntryFormLayout layout;
    change(layout);
    return layout;
}

// The remark column has its limit between two neighbouring cases: 7 is refused, 8 is accepted,
// although 8 leaves no column for event titles.
const TemplateCase templateCases[] = {
    {"birth_date_title", {}, true, 0},
    {"birth_month_title", formWith([](EntryFormLayout &l) { l.birthTitle = QStringLiteral("出生年月"); }), true, 0},
    {"bib_number_title", formWith([](EntryFormLayout &l) { l.birthTitle = QStringLiteral("号码"); }), true, 0},
    {"other_birth_title", formWith([](EntryFormLayout &l) { l.birthTitle = QStringLiteral("出生日期"); }), false, 0},
    {"missing_title", formWith([](EntryFormLayout &l) { l.nameTitle.clear(); }), false, 0},
    {"remark_before_column_8", formWith([](EntryFormLayout &l) { l.remarkColumn = 7; }), false, 0},
    {"remark_in_column_8", formWith([](EntryFormLayout &l) { l.remarkColumn = 8; }), true, 0},
    {"no_entry_rows", formWith([](EntryFormLayout &l) { l.withEntryRows = false; }), false, 0},
    {"entry_sheet_second", formWith([](EntryFormLayout &l) { l.entrySheetSecond = true; }), true, 1},
};

class SignBookTemplate : public testing::TestWithParam<TemplateCase> {};

} // namespace

// Runs the yes/no check and the full read on the same file, so that a change to one that the other
// does not follow shows up here.
TEST_P(SignBookTemplate, FindsTheEntrySheet)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("高一组_一  班_报名表.xlsx"));
    writeEntryForm(path, GetParam().layout);
    QString error;
    EXPECT_EQ(CheckSignBookTemplate(path, &error), GetParam().passes);
    EXPECT_EQ(error, QString()); // a readable workbook that fails is no read error
    const std::optional<SignBookSheet> found = readSignBookSheet(path);
    ASSERT_EQ(found.has_value(), GetParam().passes);
    if (found) {
        EXPECT_EQ(found->sheetIndex, GetParam().sheetIndex);
        EXPECT_EQ(found->remarkColumn, GetParam().layout.remarkColumn);
    }
}

// Names the tests after the table rows instead of by index, as in
// Layouts/SignBookTemplate.FindsTheEntrySheet/birth_date_title.
INSTANTIATE_TEST_SUITE_P(Layouts, SignBookTemplate, testing::ValuesIn(templateCases),
                         [](const testing::TestParamInfo<TemplateCase> &info) { return std::string(info.param.name); });

TEST(SignBookTemplateSheet, ColumnsAfterTheRemarkAreCutButTheDoctorStays)
{
    QTemporaryDir dir;
    // The doctor's name is in column 10: a remark in column 9 leaves it beyond the cut, a remark
    // in column 12 leaves it inside.
    for (const int remark : {9, 12}) {
        const QString path = dir.filePath(QStringLiteral("form%1.xlsx").arg(remark));
        EntryFormLayout layout;
        layout.remarkColumn = remark;
        writeEntryForm(path, layout);
        const std::optional<SignBookSheet> found = readSignBookSheet(path);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->sheet.text(1, 256), QString()) << remark;
        EXPECT_EQ(found->sheet.text(4, 256), QString()) << remark;
        // The width never drops below the doctor's column: remark 9 gives max(9, 10) = 10 columns,
        // remark 12 gives 12. Either way the helper cells in column 256 are gone.
        EXPECT_EQ(found->sheet.columnCount(), std::max(remark, 10)) << remark;
        EXPECT_EQ(found->sheet.text(2, 10), QStringLiteral("王医生")) << remark;
        EXPECT_EQ(found->sheet.text(7, 3), QStringLiteral("张三"));
        EXPECT_EQ(found->sheet.text(7, 8), QStringLiteral("√"));
    }
}

TEST(SignBookTemplateSheet, AnUnreadableFileFailsWithTheReadersMessage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("高一组_一班_报名表.xls"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Begins with the signature of a zip archive, as an xlsx file does, but no archive follows.
    // The space after \x04 also ends the hex escape; a hex digit in its place would be read as
    // part of it.
    file.write("PK\x03\x04 not really a workbook");
    // Closing flushes the bytes, so the check opens a complete file.
    file.close();
    QString error;
    EXPECT_FALSE(CheckSignBookTemplate(path, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("“高一组_一班_报名表.xls”"))) << qPrintable(error);
    // The error pointer may be left out; a missing file then simply gives false.
    EXPECT_FALSE(CheckSignBookTemplate(dir.filePath(QStringLiteral("missing.xlsx"))));
}

// The group is the text before the first underscore and the unit the text up to the second.
// 高一组_一班_二队_报名表.xls therefore gives the unit 一班 and drops 二队, and two underscores in a row give a
// valid name with an empty unit. The suffix matches in any letter case, but must end the name.
TEST(SignBookNames, GroupAndUnitComeFromTheNameBeforeItsSuffix)
{
    // Names are kept as UTF-8 bytes and converted when compared. For invalid names the group and
    // unit are not looked at.
    struct Case {
        const char *file;
        bool valid;
        const char *group;
        const char *unit;
    } cases[] = {
        {"高一组_一  班_报名表.xls", true, "高一组", "一  班"},
        {"高一组_一  班_报名表.xlsx", true, "高一组", "一  班"},
        {"高一组_一  班_报名表.XLSX", true, "高一组", "一  班"},
        {"高一组_一  班_报名表.Xls", true, "高一组", "一  班"},
        {"高一组_一班_二队_报名表.xls", true, "高一组", "一班"},
        {"高一组__报名表.xls", true, "高一组", ""},
        {"高一组_报名表.xls", false, "", ""},
        {"高一组_一班报名表.xls", false, "", ""},
        {"高一组_一班_报名表.xls.txt", false, "", ""},
    };
    for (const Case &c : cases) {
        const std::optional<SignBookName> name = parseSignBookName(QString::fromUtf8(c.file));
        ASSERT_EQ(name.has_value(), c.valid) << c.file;
        if (name) {
            EXPECT_EQ(name->group, QString::fromUtf8(c.group)) << c.file;
            EXPECT_EQ(name->unit, QString::fromUtf8(c.unit)) << c.file;
        }
    }
    EXPECT_EQ(signBookFolder(QStringLiteral("/opt/meet")), QStringLiteral("/opt/meet/报名表"));
}

TEST(SignBookNames, TheMeetIsReadWithItsMarks)
{
    FixtureMeet meet;
    meet.addGroup(1, QStringLiteral("Senior组"));
    meet.addGroup(2, QStringLiteral("Senior组A"), 1);
    meet.addTeam(1, 1, QStringLiteral("一  班"));
    meet.addTeam(2, 1, QStringLiteral("一  班"));
    meet.addTeam(1, 2, QStringLiteral("Class B"));
    // Marks one team only. The unit of the same name in group 2 has to come back unmarked, which
    // shows that a mark is looked up by group and unit together.
    meet.exec({QStringLiteral("UPDATE tb_Team SET ostMD5 = 'XLSABC' WHERE tID = 1001")});
    QString error;
    const std::optional<SignBookMeet> read = SignBookMeet::load(meet.da(), &error);
    ASSERT_TRUE(read.has_value()) << qPrintable(error);
    EXPECT_EQ(read->groupId(QStringLiteral("senior组")), 1); // letters without regard to case
    EXPECT_EQ(read->groupId(QStringLiteral("Senior组A")), 2);
    EXPECT_EQ(read->groupId(QStringLiteral("Senior组B")), std::nullopt);
    EXPECT_EQ(read->unitMark(1, QStringLiteral("一  班")), QStringLiteral("XLSABC"));
    // An empty string means the unit exists but has no mark; nullopt, as in the next check, means
    // there is no such unit. The list needs the difference to tell a new form from one without a
    // unit.
    EXPECT_EQ(read->unitMark(2, QStringLiteral("一  班")), QString());
    EXPECT_EQ(read->unitMark(1, QStringLiteral("一 班")), std::nullopt); // blanks count
    EXPECT_EQ(read->unitMark(1, QStringLiteral("class b")), QString());
}

// ---- The list of a 报名表 folder -------------------------------------------------------------

namespace {

// Each test gets its own temporary folder, meet and list. m_list lives through the whole test, so
// a second list() works on the rows left by the first.
class SignBookListTest : public testing::Test {
protected:
    SignBookListTest()
    {
        // QTemporaryDir creates only its own directory; the 报名表 folder inside it has to be made
        // before a form can be written.
        QDir().mkpath(m_folder);
        units({{QStringLiteral("一  班"), QString()}, {QStringLiteral("三班"), QString()}});
    }

    // The meet: the groups 高一组 and its 高一组A, and these units of 高一组 with their marks.
    void units(std::initializer_list<std::pair<QString, QString>> marks)
    {
        // Starts from an empty meet, so a call replaces the units instead of adding to them. A
        // test that still needs 一  班 or 三班 has to name them again.
        m_meet = SignBookMeet();
        m_meet.addGroup(1, QStringLiteral("高一组"));
        m_meet.addGroup(2, QStringLiteral("高一组A"));
        for (const auto &[unit, mark] : marks)
            m_meet.addUnit(1, unit, mark);
    }

    QString file(const QString &name) const { return m_folder + QLatin1Char('/') + name; }
    // A good entry form under the name, dated minutesAgo before a fixed time.
    void form(const QString &name, int minutesAgo)
    {
        writeEntryForm(file(name));
        // Set last, because writing the file gives it the current time. With minutesAgo 5 the
        // offset is -300 seconds, so the file is dated 09:55.
        ASSERT_TRUE(SetFileDate(file(name), m_now.addSecs(-60 * minutesAgo)));
    }
    // A file with plain text in it: its name can be a proper one, so it gets as far as the content
    // check and fails there.
    void junk(const QString &name, int minutesAgo)
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("姓名,组别\n");
        // Closed before the date is set, since a later flush would change the file's time again.
        f.close();
        ASSERT_TRUE(SetFileDate(file(name), m_now.addSecs(-60 * minutesAgo)));
    }
    // The import mark for the file's present bytes: XLS followed by the digest. The result of
    // FileMD5 is dereferenced unchecked, so the file must already exist.
    QString markOf(const QString &name) const { return signBookMark(*m_md5.FileMD5(file(name))); }

    // Returns the outcome so that a test can stop with ASSERT_TRUE; an ASSERT in here would leave
    // only this helper.
    bool list()
    {
        QString error;
        const bool ok = m_list.ListSignBooks(m_folder, m_meet, m_md5, &error);
        EXPECT_TRUE(ok) << qPrintable(error);
        return ok;
    }
    // Each listed row as "name|state|selected|note".
    QStringList described(const QList<int> &indexes) const
    {
        QStringList out;
        for (const int i : indexes) {
            const SignBookRow &row = m_list.rows().at(i);
            // The four texts go in with a single arg() call, which replaces all the markers at
            // once; in chained calls a % and digit inside a file name would be taken for a marker.
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(row.fileName, signBookStateText(row.state), row.selected ? QStringLiteral("-1") : QStringLiteral("0"), row.note);
        }
        return out;
    }
    QStringList described() const
    {
        QList<int> all;
        for (int i = 0; i < m_list.rows().size(); ++i)
            all << i;
        return described(all);
    }

    QTemporaryDir m_dir;
    // Initialised from m_dir, so it must stay declared after it: members are initialised in the
    // order of declaration.
    QString m_folder = signBookFolder(m_dir.path());
    // A fixed time instead of the clock, so the order by time and the time text come out the same
    // on every run.
    QDateTime m_now = QDateTime(QDate(2024, 4, 1), QTime(10, 0));
    SignBookMeet m_meet;
    MD5 m_md5;
    SignBookList m_list;
};

// The parenthesis makes u8("...") a call to this function; u8 written directly against the quote
// would be the language's literal prefix.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Rows come by name in character code order, which is why 三班 (U+4E09) stands before 二班 (U+4E8C).
// 四班 has neither a unit nor a readable workbook and is reported as 坏表, so the bad content
// outweighs the missing unit.
TEST_F(SignBookListTest, EachFileGetsItsStateAndNote)
{
    form(u8("高一组_一  班_报名表.XLSX"), 5);  // the unit is there: a new form, chosen
    form(u8("高一组_二班_报名表.xlsx"), 4);    // no such unit yet: not chosen
    form(u8("高二组_一班_报名表.xls"), 3);     // no such group
    junk(u8("高一组_三班_报名表.xls"), 2);     // not an entry form
    form(u8("高一组_五班_报名表.xlsx"), 1);    // imported before, this very file
    junk(u8("高一组_四班_报名表.xls"), 6);     // no such unit, and no form either
    EntryFormLayout renamed;                  // a workbook, but no entry form in it
    renamed.nameTitle = u8("名字");
    writeEntryForm(file(u8("高一组_六班_报名表.xlsx")), renamed);
    // Comes after the forms, because markOf reads 五班's file. 二班 and 四班 are left out on purpose to
    // be units the meet does not know.
    units({{u8("一  班"), QString()}, {u8("三班"), QString()}, {u8("五班"), markOf(u8("高一组_五班_报名表.xlsx"))},
           {u8("六班"), QString()}});
    ASSERT_TRUE(list());
    // A file refused says why in its note.
    EXPECT_EQ(described(), QStringList({
                               u8("高一组_一  班_报名表.XLSX||-1|新表"),
                               u8("高一组_三班_报名表.xls|×|0|坏表：不是Excel工作簿，不能读取。"),
                               u8("高一组_二班_报名表.xlsx||0|无此单位"),
                               u8("高一组_五班_报名表.xlsx|√|0|"),
                               u8("高一组_六班_报名表.xlsx|×|0|坏表：找不到报名表工作表（第5行的标题与空白报名表的不同）"),
                               u8("高一组_四班_报名表.xls|×|0|坏表：不是Excel工作簿，不能读取。"),
                               u8("高二组_一班_报名表.xls|×|0|无此组别"),
                           }));
    EXPECT_EQ(m_list.rows().first().timeText(), u8("24-04-01 09:55"));
    EXPECT_EQ(m_list.rows().first().name.unit, u8("一  班"));
}

// A mark that does not match counts like no mark at all: the file is new and chosen. For 三班 the
// whole mark is in lower case, its XLS start included, and it still matches.
TEST_F(SignBookListTest, OnlyTheMarkOfThisVeryFileCountsAsImported)
{
    form(u8("高一组_一  班_报名表.xlsx"), 1);
    form(u8("高一组_三班_报名表.xlsx"), 1);
    form(u8("高一组_五班_报名表.xlsx"), 1);
    units({
        // The right digest without the "XLS" start is no import mark.
        {u8("一  班"), markOf(u8("高一组_一  班_报名表.xlsx")).mid(3)},
        // The digest compares without regard to its letter case, as the database compares it.
        {u8("三班"), markOf(u8("高一组_三班_报名表.xlsx")).toLower()},
        // The mark of another file: a new form of the unit.
        {u8("五班"), signBookMark(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"))},
    });
    ASSERT_TRUE(list());
    EXPECT_EQ(described(), QStringList({u8("高一组_一  班_报名表.xlsx||-1|新表"), u8("高一组_三班_报名表.xlsx|√|0|"),
                                        u8("高一组_五班_报名表.xlsx||-1|新表")}));
}

TEST_F(SignBookListTest, OnlyRegularFilesOfTheRightNameAreListed)
{
    form(u8("高一组_一  班_报名表.xlsx"), 1);
    // A good form outside the folder, reached through a link inside it.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(u8("外面.xlsx"));
    writeEntryForm(outside);
    // The link has a proper name and leads to a good form, so only its being a link can keep it
    // out. The folder made next likewise has a proper name.
    ASSERT_TRUE(QFile::link(outside, file(u8("高一组_三班_报名表.xlsx"))));
    ASSERT_TRUE(QDir().mkpath(file(u8("高一组_五班_报名表.xlsx"))));     // a folder
    // This file and the three after it hold complete entry forms, so nothing but their names can
    // exclude them.
    form(u8(".高一组_五班_报名表.xlsx"), 1);                               // hidden
    form(u8("~$高一组_一  班_报名表.xlsx"), 1);                            // an open workbook's owner file
    form(u8("高一组_五班报名表.xlsx"), 1);                                 // not the returned name
    form(u8("报名须知.xlsx"), 1);
    ASSERT_TRUE(list());
    EXPECT_EQ(described(), QStringList({u8("高一组_一  班_报名表.xlsx||-1|新表")}));
}

TEST_F(SignBookListTest, ListingAgainKeepsUnchangedRowsAndListsChangedFilesAnew)
{
    form(u8("高一组_一  班_报名表.xlsx"), 10);
    form(u8("高一组_三班_报名表.xlsx"), 5);
    form(u8("高一组_五班_报名表.xlsx"), 1);
    ASSERT_TRUE(list());
    // Row 0 is 一  班, which was chosen as a new form; this turns the choice off, and the second
    // listing must not turn it on again.
    m_list.toggle(0); // the user's choice on an unchanged row stays
    // Meanwhile the first two units were imported elsewhere: an unchanged file keeps its row as
    // it was, a file with a new time is looked at again (and goes to the end).
    units({
        {u8("一  班"), markOf(u8("高一组_一  班_报名表.xlsx"))},
        {u8("三班"), markOf(u8("高一组_三班_报名表.xlsx"))},
        {u8("五班"), QString()},
    });
    // Moves the time from 09:55 to 10:00 and leaves the bytes alone, so the mark taken above still
    // fits and the row turns to √.
    ASSERT_TRUE(SetFileDate(file(u8("高一组_三班_报名表.xlsx")), m_now));
    // A file that has gone loses its row, although its unit is still in the meet.
    ASSERT_TRUE(QFile::remove(file(u8("高一组_五班_报名表.xlsx"))));
    form(u8("高一组_六班_报名表.xlsx"), 0);
    ASSERT_TRUE(list());
    EXPECT_EQ(described(), QStringList({
                               u8("高一组_一  班_报名表.xlsx||0|新表"),
                               u8("高一组_三班_报名表.xlsx|√|0|"),
                               u8("高一组_六班_报名表.xlsx||0|无此单位"),
                           }));
}

TEST_F(SignBookListTest, FiltersShowTheirRowsInTheirOrderWithCounts)
{
    form(u8("高一组_一  班_报名表.xlsx"), 30);  // new
    form(u8("高一组_二班_报名表.xlsx"), 10);    // no such unit
    form(u8("高一组_三班_报名表.xlsx"), 20);    // imported
    form(u8("高一组_五班_报名表.xlsx"), 40);    // imported
    junk(u8("高一组_七班_报名表.xls"), 50);     // invalid
    form(u8("高三组_一班_报名表.xlsx"), 5);     // invalid
    units({
        {u8("一  班"), QString()},
        {u8("三班"), markOf(u8("高一组_三班_报名表.xlsx"))},
        {u8("五班"), markOf(u8("高一组_五班_报名表.xlsx"))},
    });
    ASSERT_TRUE(list());
    // shown() gives indexes into rows(), not positions within the filtered view, so the names are
    // fetched through rows().
    const auto names = [this](SignBookFilter filter) {
        QStringList out;
        for (const int i : m_list.shown(filter))
            out << m_list.rows().at(i).fileName;
        return out;
    };
    // Not the plain order by name: files not yet imported come first, then the imported, then the
    // invalid, by name within each. So 七班, an invalid file, follows 五班, and 二班 precedes 三班.
    EXPECT_EQ(names(SignBookFilter::All),
              QStringList({u8("高一组_一  班_报名表.xlsx"), u8("高一组_二班_报名表.xlsx"), u8("高一组_三班_报名表.xlsx"),
                           u8("高一组_五班_报名表.xlsx"), u8("高一组_七班_报名表.xls"), u8("高三组_一班_报名表.xlsx")}));
    EXPECT_EQ(names(SignBookFilter::NotImported),
              QStringList({u8("高一组_二班_报名表.xlsx"), u8("高一组_一  班_报名表.xlsx")})); // newest first
    EXPECT_EQ(names(SignBookFilter::Imported),
              QStringList({u8("高一组_三班_报名表.xlsx"), u8("高一组_五班_报名表.xlsx")})); // by name
    EXPECT_EQ(names(SignBookFilter::Invalid),
              QStringList({u8("高三组_一班_报名表.xlsx"), u8("高一组_七班_报名表.xls")})); // newest first
    // A file whose unit is missing counts as not imported, one whose group is missing as invalid.
    // The three parts add up to the whole: 2 + 2 + 2 = 6.
    const SignBookCounts counts = m_list.counts();
    EXPECT_EQ(signBookFilterCaption(SignBookFilter::All, counts), u8("全部(6)"));
    EXPECT_EQ(signBookFilterCaption(SignBookFilter::NotImported, counts), u8("未导入(2)"));
    EXPECT_EQ(signBookFilterCaption(SignBookFilter::Imported, counts), u8("已导入(2)"));
    EXPECT_EQ(signBookFilterCaption(SignBookFilter::Invalid, counts), u8("无效(2)"));
}

TEST_F(SignBookListTest, SelectionActsOnShownRowsAndNeverOnInvalidOnes)
{
    form(u8("高一组_一  班_报名表.xlsx"), 3); // new: chosen
    form(u8("高一组_二班_报名表.xlsx"), 2);   // no such unit: not chosen
    form(u8("高二组_一班_报名表.xlsx"), 1);   // invalid
    form(u8("高一组_五班_报名表.xlsx"), 4);   // imported
    units({
        {u8("一  班"), QString()},
        {u8("五班"), markOf(u8("高一组_五班_报名表.xlsx"))},
    });
    ASSERT_TRUE(list());
    // Goes through all rows, not a filtered view, so it also shows when an action reaches rows
    // outside its filter.
    const auto selected = [this] {
        QStringList out;
        for (const SignBookRow &row : m_list.rows())
            if (row.selected)
                out << row.fileName;
        return out;
    };
    ASSERT_EQ(selected(), QStringList({u8("高一组_一  班_报名表.xlsx")}));

    // Turns 一  班 off and 二班 on; the imported 五班 is outside the filter and stays unchosen.
    m_list.select(SignBookFilter::NotImported, SignBookSelection::Invert);
    EXPECT_EQ(selected(), QStringList({u8("高一组_二班_报名表.xlsx")}));
    m_list.select(SignBookFilter::All, SignBookSelection::SelectAll);
    EXPECT_EQ(selected(), QStringList({u8("高一组_一  班_报名表.xlsx"), u8("高一组_二班_报名表.xlsx"),
                                       u8("高一组_五班_报名表.xlsx")})); // an imported file may be chosen again
    m_list.select(SignBookFilter::Imported, SignBookSelection::ClearAll);
    EXPECT_EQ(selected(), QStringList({u8("高一组_一  班_报名表.xlsx"), u8("高一组_二班_报名表.xlsx")}));
    // Changes nothing: the invalid row cannot be chosen, so the two earlier choices remain.
    m_list.select(SignBookFilter::Invalid, SignBookSelection::SelectAll);
    EXPECT_EQ(selected().size(), 2);

    const int invalid = m_list.shown(SignBookFilter::Invalid).first();
    EXPECT_FALSE(m_list.toggle(invalid));
    EXPECT_FALSE(m_list.toggle(-1));
    // The size is one past the last index, the first value too large; like -1 it is refused
    // without touching a row.
    EXPECT_FALSE(m_list.toggle(int(m_list.rows().size())));
    EXPECT_TRUE(m_list.toggle(0));
    EXPECT_EQ(selected(), QStringList({u8("高一组_二班_报名表.xlsx")}));

    // After an import the rows are unselected with their outcome.
    m_list.setImported(1);
    // Index 0, the 一  班 row. Its note 新表 gives way to 坏表, while 二班 at index 1 loses both its
    // choice and its note 无此单位.
    m_list.setInvalid(1 - 1);
    EXPECT_EQ(described(QList<int>{0, 1}),
              QStringList({u8("高一组_一  班_报名表.xlsx|×|0|坏表"), u8("高一组_二班_报名表.xlsx|√|0|")}));
    EXPECT_EQ(selected(), QStringList());
}

TEST_F(SignBookListTest, AFolderThatCannotBeReadLeavesTheListAsItWas)
{
    form(u8("高一组_一  班_报名表.xlsx"), 1);
    ASSERT_TRUE(list());
    QString error;
    // Called directly because list() expects success. The folder 没有 is never created; the message
    // has to name it, and the row from the first listing has to survive.
    EXPECT_FALSE(m_list.ListSignBooks(file(u8("没有")), m_meet, m_md5, &error));
    EXPECT_TRUE(error.contains(u8("没有"))) << qPrintable(error);
    EXPECT_EQ(m_list.rows().size(), 1);
}
