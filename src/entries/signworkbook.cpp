/*
 * Makes the blank Excel entry workbooks, one per main group, and reads or stores the settings and
 * unit names that go with them. CreateBlankSignBooks drives the run: readSignBookLayouts turns the
 * database into layouts, SignBookWriter writes each one, and protectWorkbookStructure then patches
 * the finished file. A layout settles the columns, blocks and row counts beforehand, so the writer
 * needs no database. The files are made in a scratch folder and renamed into place after the whole
 * run has succeeded and been flushed.
 */
#include "entries/signworkbook.h"

#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/fileutil.h"
#include "core/recordset.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "entries/buildsigngrid.h"
#include "meetdb/archives.h"
#include "meetdb/bmlimit.h"
#include "platform/excelsheetreader.h"
#include "platform/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <memory>
#include <xlsxwriter.h>
#include <zip.h>

namespace {

// Fill colours of the form: grey where nothing is entered, white where the unit fills in.
constexpr lxw_color_t kSignBookGrey = 0xC0C0C0;
// Cells that are filled in get an explicit white, which sets them apart from the grey ones without
// relying on the sheet's own background.
constexpr lxw_color_t kSignBookWhite = 0xFFFFFF;
// Column widths (Excel's character units).
constexpr double kSignBookEventWidth = 5.5;
constexpr double kSignBookRemarkWidth = 10;
// About one pixel by signBookPixels: 0.08 × 12 + 0.5 is 1.46, cut to 1. It is the width of the
// strip right of the remark column.
constexpr double kSignBookNarrow = 0.08;
// The width a portrait A4 page prints, in pixels at Excel's 96 per inch, with its margins.
constexpr int kSignBookPortraitPixels = 660;

// Event columns: ordinary events by their number, then the combined ones.
int signBookEventOrder(const SignGridEvent &e)
{
    // Events whose evID has the same last two digits get the same rank, and the stable sort in
    // layoutSignBook keeps their given order. For example 203 ranks 3, 105 ranks 5 and 412 ranks
    // 1012, so the numbers from 400 up come last.
    return (e.evID >= 400 ? 1000 : 0) + e.evID % 100;
}

// Picks the width from the longest label in code-page-936 bytes, two per Chinese character. "男"
// has 2 bytes and gives 4; "甲组男" has 6 and gives 5.25. Labels over 8 bytes get 8 as well, so the
// column does not grow any further.
double signBookLabelWidth(const QList<SignBookBlock> &blocks)
{
    int bytes = 0;
    for (const SignBookBlock &b : blocks)
        bytes = std::max(bytes, cp936Length(b.label));
    if (bytes <= 4)
        return 4;
    if (bytes <= 6)
        return 5.25;
    if (bytes <= 8)
        return 7;
    return 8;
}

// Excel's own conversion of a column width to pixels (7-pixel digits, 5 pixels of padding).
int signBookPixels(double width)
{
    if (width <= 0)
        return 0;
    // Adding 0.5 before the cut rounds to the nearest pixel. A width of 5.5 gives int(39.0) + 5 =
    // 44, a width of 10 gives int(70.5) + 5 = 75.
    return width < 1 ? int(width * 12 + 0.5) : int(width * 7 + 0.5) + 5;
}

// The pointer taken from such a temporary lasts just until the end of the calling statement. A
// text libxlsxwriter must be able to read later goes into m_keep instead.
QByteArray signBookUtf8(const QString &text)
{
    return text.toUtf8();
}

// A sheet name Excel takes: none of []:*?/\ and at most 31 characters.
QString signBookSheetName(const QString &name)
{
    QString safe;
    for (const QChar c : name)
        safe += QStringLiteral("[]:*?/\\").contains(c) || c.unicode() < 0x20 ? QChar(u'_') : c;
    // The cut comes after the replacement, which swaps one character for one and so leaves the
    // length alone. An empty name falls back to a fixed one, since Excel refuses a sheet without a
    // name.
    safe = safe.left(31);
    return safe.isEmpty() ? QStringLiteral("报名表") : safe;
}

// "&" starts a code in a page header; a literal one is doubled.
QString signBookHeaderText(const QString &text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The texts of the instructions sheet above the deadline.
QStringList signBookInstructions(const QString &groupName)
{
    const QString sheet = groupName + QStringLiteral("报名表");
    // The line count matters: these rows start at row 1 and have to end above SignBookDeadlineRow,
    // where writeInstructions puts the deadline. The two empty strings near the end and the one
    // after the title are rows of their own.
    return {
        QStringLiteral("Excel报名表填写说明"),
        QString(),
        QStringLiteral("1、请用 Excel 或 WPS 表格打开本文件，在工作表“%1”中填写报名信息。").arg(sheet),
        QStringLiteral("2、在“单位”右边的单元格中选择本单位的名称（须与组委会公布的名称一致），并填写团长、领队、教练和队医。"),
        QStringLiteral("3、每个组别、性别已留出带序号的空行：在“姓名”栏填写运动员的姓名，按要求填写出生年月日、注册号/学号。"),
        QStringLiteral("4、运动员所报的项目：在该项目的白色单元格中选择“√”；灰色单元格不能报名。"),
        QStringLiteral("5、测验运动员在“测验”栏选择“√”，特长运动员在“特长”栏选择“√”。"),
        QStringLiteral("6、接力等集体项目：在“团体”行该项目的白色单元格中选择“√”。"),
        QStringLiteral("7、报名人数、每人限报项数等须符合竞赛规程；导入报名表时将逐项检查，超出限报的报名表不能导入。"),
        QStringLiteral("8、请勿修改表格的结构、工作表的名称和标题，请勿插入或删除行、列。"),
        QStringLiteral("9、填写完成后，将文件保存为“%1_单位名称_报名表.xlsx”（例如“%1_一  班_报名表.xlsx”）上交。").arg(groupName),
        QStringLiteral("10、同时打印报名表，经单位负责人签字、盖章后按要求上交。"),
        QString(),
        QStringLiteral("报名须知："),
        QString(),
    };
}

// The workbook being written; closes (and so frees) libxlsxwriter's workbook on every path.
class SignBookWriter {
public:
    // Keeps references to layout and common, so both must outlive the writer. libxlsxwriter's
    // temporary files go to scratchDir rather than to the system's temporary folder.
    SignBookWriter(const QString &path, const SignBookLayout &layout, const SignBookCommon &common,
                   const QString &scratchDir)
        : m_layout(layout), m_common(common), m_scratch(QFile::encodeName(scratchDir))
    {
        lxw_workbook_options options = {};
        options.tmpdir = m_scratch.data();
        m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    }
    // Reached with an open book when write() stopped early. Closing still writes a file at the
    // path, so the existence of the file says nothing about success; the result of write() does.
    ~SignBookWriter()
    {
        if (m_book)
            workbook_close(m_book);
    }

    bool write(QString *error);

private:
    lxw_format *format(bool bold, bool border, lxw_color_t fill, bool locked, bool wrap, uint8_t align);
    void writeInstructions();
    bool writeEntrySheet(QString *error);
    void tickList(int firstRow, int lastRow, int column); // 1-based
    bool check(lxw_error result, QString *error);
    lxw_data_validation *validation();

    const SignBookLayout &m_layout;
    const SignBookCommon &m_common;
    QByteArray m_scratch;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_entry = nullptr;
    // Texts handed to libxlsxwriter must live until the workbook is closed.
    QList<QByteArray> m_keep;
    // Held by pointer so that the address validation() returns stays good while the vector grows.
    std::vector<std::unique_ptr<lxw_data_validation>> m_validations;
    // The second entry stays null and ends the list, as libxlsxwriter reads value_list up to a
    // null pointer.
    char *m_tickList[2] = {nullptr, nullptr};
    // tickList() returns nothing, so its first error is kept here and in m_firstError until
    // writeEntrySheet() reports it at its end.
    bool m_failed = false;
    lxw_error m_firstError = LXW_NO_ERROR;
};

// Adds a new format to the workbook with each call, so callers make one per style and reuse it
// across cells. The workbook owns it and frees it on closing. locked takes effect through the
// sheet protection set later: just the cells with an unlocked format can then be filled in.
lxw_format *SignBookWriter::format(bool bold, bool border, lxw_color_t fill, bool locked, bool wrap, uint8_t align)
{
    lxw_format *f = workbook_add_format(m_book);
    format_set_font_name(f, "宋体");
    format_set_font_size(f, 10.5);
    if (bold)
        format_set_bold(f);
    if (border)
        format_set_border(f, LXW_BORDER_THIN);
    if (fill != LXW_COLOR_UNSET) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, fill);
    }
    if (!locked)
        format_set_unlocked(f);
    if (wrap)
        format_set_text_wrap(f);
    // The two calls do not override each other: the library stores horizontal and vertical
    // alignment separately.
    format_set_align(f, align);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    return f;
}

lxw_data_validation *SignBookWriter::validation()
{
    m_validations.push_back(std::make_unique<lxw_data_validation>());
    lxw_data_validation *v = m_validations.back().get();
    *v = {};
    return v;
}

// Offers the tick as the one choice in the rows firstRow to lastRow of a column. Rows and columns
// are counted from 1 as in the rest of the layout, while libxlsxwriter counts from 0, hence the
// subtractions. m_tickList must be filled and m_entry set before the first call.
void SignBookWriter::tickList(int firstRow, int lastRow, int column)
{
    lxw_data_validation *v = validation();
    v->validate = LXW_VALIDATION_TYPE_LIST;
    v->value_list = m_tickList;
    v->ignore_blank = LXW_VALIDATION_ON;
    v->show_input = LXW_VALIDATION_OFF;
    const lxw_error result = worksheet_data_validation_range(m_entry, lxw_row_t(firstRow - 1), lxw_col_t(column - 1),
                                                             lxw_row_t(lastRow - 1), lxw_col_t(column - 1), v);
    if (result != LXW_NO_ERROR && !m_failed) {
        m_failed = true;
        m_firstError = result;
    }
}

bool SignBookWriter::check(lxw_error result, QString *error)
{
    if (result == LXW_NO_ERROR)
        return true;
    if (error)
        *error = QString::fromUtf8(lxw_strerror(result));
    return false;
}

void SignBookWriter::writeInstructions()
{
    lxw_worksheet *sheet = workbook_add_worksheet(m_book, signBookUtf8(SignBookInstructionsSheet).constData());
    lxw_format *title = format(true, false, LXW_COLOR_UNSET, true, false, LXW_ALIGN_LEFT);
    format_set_font_size(title, 16);
    lxw_format *plain = format(false, false, LXW_COLOR_UNSET, true, false, LXW_ALIGN_LEFT);
    lxw_format *deadline = format(true, false, LXW_COLOR_UNSET, true, false, LXW_ALIGN_LEFT);
    format_set_font_color(deadline, LXW_COLOR_RED);
    worksheet_set_column(sheet, 0, 0, 120, nullptr);

    const QStringList lines = signBookInstructions(m_layout.groupName);
    int row = 1;
    for (const QString &line : lines) {
        // The height is set for empty lines too. The default row further down hides rows that were
        // not set, so without this the blank rows between the texts would vanish.
        worksheet_set_row(sheet, lxw_row_t(row - 1), row == 1 ? 24 : 16, nullptr);
        if (!line.isEmpty())
            worksheet_write_string(sheet, lxw_row_t(row - 1), 0, signBookUtf8(line).constData(), row == 1 ? title : plain);
        ++row;
    }
    // An invalid date leaves the caption without a date, so that one can be written in by hand or
    // the line be left as it is.
    const QDate date = m_common.deadline;
    const QString deadlineText = QStringLiteral("报名截至日期：")
                                 + (date.isValid() ? QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day())
                                                   : QString());
    worksheet_set_row(sheet, SignBookDeadlineRow - 1, 18, nullptr);
    worksheet_write_string(sheet, SignBookDeadlineRow - 1, 0, signBookUtf8(deadlineText).constData(), deadline);
    // The notice starts at a fixed row, independent of how many instruction lines stand above it.
    row = SignBookNoticeRow;
    for (const QString &line : m_common.notice) {
        worksheet_set_row(sheet, lxw_row_t(row - 1), 16, nullptr);
        worksheet_write_string(sheet, lxw_row_t(row - 1), 0, signBookUtf8(line).constData(), plain);
        ++row;
    }
    // Every row below the last one written is hidden; the text prints one page wide.
    worksheet_set_default_row(sheet, 15, LXW_TRUE);
    worksheet_set_paper(sheet, 9);
    worksheet_fit_to_pages(sheet, 1, 0);
    const QByteArray key = signBookUtf8(m_common.sheetKey);
    // Appending to m_keep may move the QByteArray objects but not the characters they hold, so
    // pointers handed out earlier stay good.
    m_keep.append(key);
    lxw_protection protection = {};
    worksheet_protect(sheet, m_keep.last().constData(), &protection);
}

// Fills the sheet from top to bottom: officials, titles, blocks, then the hidden helpers, column
// widths, the unit list and the page setup. The variable row runs on from the blocks to the
// closing line and the print area, so these steps depend on the order. An early return leaves the
// open book to the destructor.
bool SignBookWriter::writeEntrySheet(QString *error)
{
    const SignBookLayout &L = m_layout;
    m_entry = workbook_add_worksheet(m_book, signBookUtf8(signBookSheetName(L.groupName + QStringLiteral("报名表"))).constData());
    if (!m_entry) {
        if (error)
            *error = QStringLiteral("工作表“%1报名表”不能创建").arg(L.groupName);
        return false;
    }
    lxw_worksheet *ws = m_entry;
    const int remark = L.remarkColumn();
    const int after = remark + 1;
    const int lastEvent = remark - 1;
    int helpers = int(L.units.size());
    int limitBlocks = 0;
    for (const SignBookBlock &b : L.blocks)
        if (!b.limitsText.isEmpty())
            ++limitBlocks;
    // The larger number counts, not the sum: unit names stand in row 1 and the limits in rows 3
    // and 4, so both use the same columns.
    helpers = std::max(helpers, limitBlocks);
    // The helpers take the last columns and must not touch the strip after the remark column. With
    // 30 units and column 256 as the last, they fill 227 to 256, so the strip may be column 226 at
    // most.
    if (after >= SignBookCol::LastHelper - helpers + 1) {
        if (error)
            *error = QStringLiteral("%1的项目和参赛单位太多，超出了Excel工作表的列数").arg(L.groupName);
        return false;
    }

    lxw_format *label = format(true, false, LXW_COLOR_UNSET, true, false, LXW_ALIGN_RIGHT);
    // Unlocked, so the merged boxes for the unit and its officials can be filled in although the
    // sheet is protected.
    lxw_format *input = format(false, false, LXW_COLOR_UNSET, false, false, LXW_ALIGN_LEFT);
    format_set_bottom(input, LXW_BORDER_THIN);
    lxw_format *titles = format(true, true, 0xFFFFCC, true, true, LXW_ALIGN_CENTER);
    lxw_format *greyCell = format(false, true, kSignBookGrey, true, false, LXW_ALIGN_CENTER);
    lxw_format *greyText = format(true, true, kSignBookGrey, true, false, LXW_ALIGN_CENTER);
    lxw_format *whiteLocked = format(false, true, kSignBookWhite, true, false, LXW_ALIGN_CENTER);
    lxw_format *whiteInput = format(false, true, kSignBookWhite, false, false, LXW_ALIGN_LEFT);
    lxw_format *whiteTick = format(false, true, kSignBookWhite, false, false, LXW_ALIGN_CENTER);
    lxw_format *remarkInput = format(false, true, kSignBookWhite, false, false, LXW_ALIGN_LEFT);
    lxw_format *hidden = format(false, false, LXW_COLOR_UNSET, true, false, LXW_ALIGN_LEFT);

    // Rows 1 to 4: the unit and its officials.
    const auto put = [&](int row, int column, const QString &text, lxw_format *f) {
        worksheet_write_string(ws, lxw_row_t(row - 1), lxw_col_t(column - 1), signBookUtf8(text).constData(), f);
    };
    const auto blank = [&](int row, int column, lxw_format *f) {
        worksheet_write_blank(ws, lxw_row_t(row - 1), lxw_col_t(column - 1), f);
    };
    put(1, 1, QStringLiteral("单位"), label);
    put(1, 8, QStringLiteral("备注"), label);
    put(2, 1, QStringLiteral("团长"), label);
    put(2, 8, QStringLiteral("队医"), label);
    put(3, 1, QStringLiteral("领队"), label);
    put(3, 8, QStringLiteral("电话"), label);
    put(4, 1, QStringLiteral("教练"), label);
    worksheet_merge_range(ws, 0, 1, 0, 6, "", input);
    for (int r = 2; r <= 4; ++r)
        worksheet_merge_range(ws, lxw_row_t(r - 1), 1, lxw_row_t(r - 1), 4, "", input);
    // The right-hand boxes reach to the remark column, but are at least four columns wide, so a
    // form with few events still leaves room to write.
    for (int r = 1; r <= 3; ++r)
        worksheet_merge_range(ws, lxw_row_t(r - 1), SignBookCol::Doctor - 1, lxw_row_t(r - 1),
                              lxw_col_t(std::max(SignBookCol::Doctor + 3, remark) - 1), "", input);
    for (int r = 1; r <= 4; ++r)
        worksheet_set_row(ws, lxw_row_t(r - 1), 20, nullptr);

    // Row 5: the column titles.
    const QStringList fixed = {QStringLiteral("组别"), QStringLiteral("序号"), QStringLiteral("姓名"),
                               QStringLiteral("出生年月日"), QStringLiteral("注册号/学号"), QStringLiteral("测验"),
                               QStringLiteral("特长")};
    for (int c = 0; c < fixed.size(); ++c)
        put(SignBookTitleRow, c + 1, fixed.at(c), titles);
    // eventTitles and the column indexes in the blocks share one numbering, so index i stands at
    // FirstEvent + i here and in the blocks below.
    for (int i = 0; i < L.eventTitles.size(); ++i)
        put(SignBookTitleRow, SignBookCol::FirstEvent + i, L.eventTitles.at(i), titles);
    put(SignBookTitleRow, remark, QStringLiteral("备注"), titles);
    worksheet_set_row(ws, SignBookTitleRow - 1, 48, nullptr);

    // The blocks.
    int row = SignBookFirstBlockRow;
    for (const SignBookBlock &b : L.blocks) {
        // The row is first painted grey and then written again where something belongs. A later
        // write to a cell replaces the earlier one, so the grey loop has to come first.
        if (b.hasTeamRow()) {
            for (int c = 1; c <= lastEvent; ++c)
                blank(row, c, greyCell);
            put(row, SignBookCol::Label, b.label, greyText);
            put(row, SignBookCol::Name, QStringLiteral("团体"), greyText);
            for (const int i : b.teamColumns) {
                blank(row, SignBookCol::FirstEvent + i, whiteTick);
                tickList(row, row, SignBookCol::FirstEvent + i);
            }
            blank(row, remark, m_common.remarkShown ? remarkInput : greyCell);
            worksheet_set_row(ws, lxw_row_t(row - 1), 18, nullptr);
            ++row;
        }
        if (b.athleteRows > 0) {
            const int first = row;
            const int last = row + b.athleteRows - 1;
            for (int r = first; r <= last; ++r) {
                put(r, SignBookCol::Label, b.label, whiteLocked);
                // The numbers start at 1 in each block and come from the row's distance to the
                // first one: with first at 12, row 14 gets 3.
                worksheet_write_number(ws, lxw_row_t(r - 1), SignBookCol::Number - 1, r - first + 1, whiteLocked);
                blank(r, SignBookCol::Name, whiteInput);
                // A column the meet does not use is hidden and takes nothing.
                blank(r, SignBookCol::Birth, m_common.fourColumnsShown[0] ? whiteInput : greyCell);
                blank(r, SignBookCol::RegNo, m_common.fourColumnsShown[1] ? whiteInput : greyCell);
                blank(r, SignBookCol::Test, m_common.fourColumnsShown[2] ? whiteTick : greyCell);
                blank(r, SignBookCol::Special, m_common.fourColumnsShown[3] ? whiteTick : greyCell);
                for (int c = SignBookCol::FirstEvent; c <= lastEvent; ++c)
                    blank(r, c, greyCell);
                for (const int i : b.athleteColumns)
                    blank(r, SignBookCol::FirstEvent + i, whiteTick);
                blank(r, remark, m_common.remarkShown ? remarkInput : greyCell);
                worksheet_set_row(ws, lxw_row_t(r - 1), 18, nullptr);
            }
            // A list is attached to the whole column of the block in one call. Hidden columns get
            // none, as their cells are grey and locked.
            if (m_common.fourColumnsShown[2])
                tickList(first, last, SignBookCol::Test);
            if (m_common.fourColumnsShown[3])
                tickList(first, last, SignBookCol::Special);
            for (const int i : b.athleteColumns)
                tickList(first, last, SignBookCol::FirstEvent + i);
            row = last + 1;
        }
    }
    // A hairline closes the form; every row below it is hidden.
    worksheet_set_row(ws, lxw_row_t(row - 1), 1, nullptr);
    // Rows that got a height stay visible, which covers the form and its closing line. The helper
    // rows 1, 3 and 4 are among them, so the helpers are hidden by their columns instead.
    worksheet_set_default_row(ws, 15, LXW_TRUE);

    // The hidden helpers from column 256 leftwards: the units in row 1, the blocks' labels and
    // limits texts in rows 3 and 4.
    for (int i = 0; i < L.units.size(); ++i)
        put(1, SignBookCol::LastHelper - i, L.units.at(i), hidden);
    // Counts down only for blocks that have limits. Label and limits text share a column, so
    // whoever looks up a label in row 3 finds its limits right below in row 4.
    int helper = SignBookCol::LastHelper;
    for (const SignBookBlock &b : L.blocks) {
        if (b.limitsText.isEmpty())
            continue;
        put(3, helper, b.label, hidden);
        put(4, helper, b.limitsText, hidden);
        --helper;
    }

    // Columns. One the meet does not use (a switch of BmLimit off) is hidden as a column: a
    // width of 0 alone shows in some spreadsheet programs as a sliver one may still type into.
    lxw_row_col_options hide = {};
    hide.hidden = LXW_TRUE;
    const auto column = [&](int c, double width, bool shown) {
        if (shown)
            worksheet_set_column(ws, lxw_col_t(c - 1), lxw_col_t(c - 1), width, nullptr);
        else
            worksheet_set_column_opt(ws, lxw_col_t(c - 1), lxw_col_t(c - 1), width, nullptr, &hide);
    };
    const double labelWidth = signBookLabelWidth(L.blocks);
    const double widths[] = {labelWidth, 4, 9, 10, 12, 4, 4};
    // The comparison with Birth has to come first: it keeps the columns before it from indexing
    // fourColumnsShown below 0.
    for (int c = 1; c <= 7; ++c)
        column(c, widths[c - 1], c < SignBookCol::Birth || m_common.fourColumnsShown[c - SignBookCol::Birth]);
    if (!L.eventTitles.isEmpty())
        worksheet_set_column(ws, SignBookCol::FirstEvent - 1, lxw_col_t(lastEvent - 1), kSignBookEventWidth, nullptr);
    column(remark, kSignBookRemarkWidth, m_common.remarkShown);
    worksheet_set_column(ws, lxw_col_t(after - 1), lxw_col_t(after - 1), kSignBookNarrow, nullptr);
    // The 0-based index after is the column just right of the narrow strip, so everything from
    // there to the last helper is hidden at once.
    worksheet_set_column_opt(ws, lxw_col_t(after), SignBookCol::LastHelper - 1, LXW_DEF_COL_WIDTH, nullptr, &hide);

    // B1: the unit, chosen from the list of units; a name not in the list may be kept.
    if (!L.units.isEmpty()) {
        // Runs from the leftmost unit to the last helper column. For 30 units and 256 as the last
        // column this gives =$HS$1:$IV$1.
        const QString range = QStringLiteral("=$%1$1:$%2$1")
                                  .arg(excelColumnName(SignBookCol::LastHelper - int(L.units.size()) + 1),
                                       excelColumnName(SignBookCol::LastHelper));
        m_keep.append(signBookUtf8(range));
        m_keep.append(signBookUtf8(QStringLiteral("提示")));
        m_keep.append(signBookUtf8(QStringLiteral("确定是否新增该参赛单位！")));
        lxw_data_validation *v = validation();
        v->validate = LXW_VALIDATION_TYPE_LIST_FORMULA;
        // The three texts are found by their distance from the end of m_keep, so nothing may be
        // appended between them and these lines.
        v->value_formula = m_keep[m_keep.size() - 3].data();
        v->ignore_blank = LXW_VALIDATION_ON;
        v->dropdown = LXW_VALIDATION_ON;
        v->show_input = LXW_VALIDATION_OFF;
        // The information type lets a name outside the list stand after a notice; the stop type
        // would refuse it.
        v->error_type = LXW_VALIDATION_ERROR_TYPE_INFORMATION;
        v->error_title = m_keep[m_keep.size() - 2].data();
        v->error_message = m_keep[m_keep.size() - 1].data();
        if (!check(worksheet_data_validation_cell(ws, 0, 1, v), error))
            return false;
    }

    // Page setup: A4, the meet's name and group in the header, landscape when the form is
    // wider than a portrait page.
    worksheet_set_paper(ws, 9);
    const QString headerGroup = L.headerGroupName.isEmpty() ? QStringLiteral(" ")
                                                            : QStringLiteral("（") + L.headerGroupName + QStringLiteral("）");
    // The size before the font: a text starting with a digit would run into the size code.
    const QString header = QStringLiteral("&C&16&\"隶书,Bold\"") + signBookHeaderText(m_common.meetName + headerGroup)
                           + QStringLiteral("报名表");
    m_keep.append(signBookUtf8(header));
    worksheet_set_header(ws, m_keep.last().constData());
    // Adds up the visible columns. With the narrowest label column and everything shown, the fixed
    // columns take 364 pixels and the remark 75. Five events add 220, which makes 659 and stays
    // portrait; a sixth makes 703 and turns the page.
    int pixels = 0;
    for (int c = 1; c <= 7; ++c)
        if (c < SignBookCol::Birth || m_common.fourColumnsShown[c - SignBookCol::Birth])
            pixels += signBookPixels(widths[c - 1]);
    pixels += int(L.eventTitles.size()) * signBookPixels(kSignBookEventWidth)
              + (m_common.remarkShown ? signBookPixels(kSignBookRemarkWidth) : 0);
    if (pixels > kSignBookPortraitPixels)
        worksheet_set_landscape(ws);
    // The form prints one page wide: a page further down repeats the column titles and the
    // name columns, so that every printed row says whose it is.
    worksheet_fit_to_pages(ws, 1, 0);
    worksheet_repeat_rows(ws, SignBookTitleRow - 1, SignBookTitleRow - 1);
    worksheet_repeat_columns(ws, 0, SignBookCol::Name - 1);
    // Only the form prints, not the hidden helpers far to the right.
    worksheet_print_area(ws, 0, 0, lxw_row_t(row - 1), lxw_col_t(remark - 1));

    // The instructions are the first sheet, so without this the file would open there instead of
    // on the form.
    worksheet_activate(ws);
    const QByteArray key = signBookUtf8(m_common.sheetKey);
    m_keep.append(key);
    lxw_protection protection = {};
    worksheet_protect(ws, m_keep.last().constData(), &protection);
    // The errors collected by tickList() surface here, after the sheet is complete, so a single
    // failed list makes the whole workbook fail.
    if (m_failed)
        return check(m_firstError, error);
    return true;
}

bool SignBookWriter::write(QString *error)
{
    if (!m_book) {
        if (error)
            *error = QStringLiteral("工作簿不能创建");
        return false;
    }
    // Static and not const, because value_list takes char pointers, and the array has to outlast
    // this call for the pointer kept in m_tickList.
    static char tick[] = "\xE2\x88\x9A"; // "√"
    m_tickList[0] = tick;
    writeInstructions();
    if (!writeEntrySheet(error))
        return false;
    const lxw_error result = workbook_close(m_book);
    // Cleared whatever the result, because workbook_close() frees the workbook even when it fails,
    // and the destructor would otherwise close it a second time.
    m_book = nullptr;
    return check(result, error);
}

} // namespace

int SignBookLayout::blockRows() const
{
    int rows = 0;
    for (const SignBookBlock &b : blocks)
        rows += (b.hasTeamRow() ? 1 : 0) + b.athleteRows;
    return rows;
}

// Puts a block's limits into one line: five numbers, a full-width "；", then the events as
// name,limit joined by half-width ";". For men with LRS 30, LRS0 15, eLRS0 3, aLES0 2, qndxN 1 and
// a limit of 3 for 100米 it gives "30,15,3,2,1；100米,3". A sex other than 男 or 女 gets 0 for the
// three numbers that depend on it.
QString signBookLimitsText(const GroupLimitRecord &group, const QString &sex,
                           const QList<std::pair<QString, QString>> &eventLimits)
{
    const bool men = sex == QStringLiteral("男");
    const bool women = sex == QStringLiteral("女");
    const int team = men ? group.LRS0 : women ? group.LRS1 : 0;
    const int event = men ? group.eLRS0 : women ? group.eLRS1 : 0;
    const int athlete = men ? group.aLES0 : women ? group.aLES1 : 0;
    QString text = QStringLiteral("%1,%2,%3,%4,%5；").arg(group.LRS).arg(team).arg(event).arg(athlete).arg(group.qndxN);
    QStringList parts;
    // An empty limit or a plain "0" leaves the event out of the line. When that holds for all of
    // them, the text ends with the "；".
    for (const auto &[name, limit] : eventLimits)
        if (!limit.trimmed().isEmpty() && limit.trimmed() != QStringLiteral("0"))
            parts.append(name + QStringLiteral(",") + limit.trimmed());
    return text + parts.join(QStringLiteral(";"));
}

// Works on the source alone, without the database, and may return a layout without blocks. In that
// case headerGroupName stays empty as well, and the writer puts a blank in its place in the page
// header.
SignBookLayout layoutSignBook(const SignGridSource &source, const QStringList &units)
{
    SignBookLayout layout;
    layout.GgID = source.limits.GgID;
    layout.groupName = source.limits.mainGroupName;
    layout.units = units;

    // A sorted copy is used for the titles. source.events has to keep its order, because the
    // blocks refer to it by index.
    QList<SignGridEvent> events = source.events;
    std::stable_sort(events.begin(), events.end(), [](const SignGridEvent &a, const SignGridEvent &b) {
        return signBookEventOrder(a) < signBookEventOrder(b);
    });
    // Events of the same name share a column, for example one for men and one for women. The first
    // in sorted order decides where the column stands.
    for (const SignGridEvent &e : events)
        if (!layout.eventTitles.contains(e.event))
            layout.eventTitles.append(e.event);

    // The blocks as the entry form lays them out: a team row where the form has one, athlete
    // rows only where the form takes athletes, and each open where the form's cell is open.
    for (const SignGridBlock &grid : signGridBlocks(source)) {
        SignBookBlock block;
        block.groupName = grid.gName;
        block.gID = grid.gID;
        block.sex = grid.sex;
        block.label = (grid.subGroup ? grid.gName : QString()) + block.sex;
        // Translates indexes into source.events to title columns by the event's name. Two events
        // of one name fall on the same column, so duplicates are dropped, and sorting restores the
        // order from left to right.
        const auto columnsOf = [&](const QList<int> &events, QList<int> &columns) {
            for (const int i : events) {
                const int column = int(layout.eventTitles.indexOf(source.events.at(i).event));
                if (column >= 0 && !columns.contains(column))
                    columns.append(column);
            }
            std::sort(columns.begin(), columns.end());
        };
        if (grid.teamRow)
            columnsOf(grid.teamEvents, block.teamColumns);
        if (grid.athleteRows)
            columnsOf(grid.athleteEvents, block.athleteColumns);
        // A block in which nothing can be entered is left out, and headerGroupName is then taken
        // from the next one that is kept.
        if (block.teamColumns.isEmpty() && block.athleteColumns.isEmpty())
            continue;
        if (!block.athleteColumns.isEmpty()) {
            // As many numbered rows as a unit may enter of the sex (the blank forms' rule).
            const int limit = source.limits.sexLimit(grid.gName, block.sex);
            // A limit of 0 or 1 is not used as a row count and gives the default number of rows;
            // from 2 up the limit itself counts.
            block.athleteRows = limit < 2 ? SignBookDefaultAthleteRows : limit;
            QList<std::pair<QString, QString>> eventLimits;
            for (const int i : grid.athleteEvents) {
                const SignGridEvent &e = source.events.at(i);
                // Team events and events of another group do not enter the limits text, although
                // the latter may still have a column open in this block.
                if (!e.team && e.gID == grid.gID)
                    eventLimits.append({e.event, e.eaLRS});
            }
            const GroupLimitRecord *record = source.limits.record(grid.gName);
            // A group without a record of its own gets the default values of GroupLimitRecord
            // instead of an empty text, so its block still has a helper column.
            block.limitsText = signBookLimitsText(record ? *record : GroupLimitRecord{}, block.sex, eventLimits);
        }
        if (layout.blocks.isEmpty())
            layout.headerGroupName = grid.gName;
        layout.blocks.append(block);
    }
    return layout;
}

// Just the exact text "0" switches a column off; an empty or different value leaves it shown. The
// order of the four fields has to match the columns from Birth to Special, since the writer
// indexes them by their distance from Birth.
void SignBookCommon::takeSwitches(const BmLimit &limit)
{
    for (int i = 0; i < 4; ++i)
        fourColumnsShown[i] = limit.field(i) != QStringLiteral("0");
    remarkShown = limit.field(BmLimit::Remark) != QStringLiteral("0");
}

QString signBookFileName(const QString &groupName)
{
    return captionFileName(QString(), groupName, QStringLiteral("报名表.xlsx"));
}

// The workbook is closed by write() or, after an early failure, when the writer goes out of scope.
// The file is therefore complete or given up once this returns, which protectWorkbookStructure()
// relies on when it opens it.
bool writeSignBook(const QString &path, const SignBookLayout &layout, const SignBookCommon &common,
                   const QString &scratchDir, QString *error)
{
    SignBookWriter writer(path, layout, common, scratchDir);
    return writer.write(error);
}

// Adds the lock on the workbook's structure by editing xl/workbook.xml inside the finished file,
// so it has to run after the workbook was closed. The archive is changed on disk by zip_close()
// alone; the failure paths before it discard the handle and leave the file as it was.
bool protectWorkbookStructure(const QString &path, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), 0, &code);
    if (!archive)
        return fail(QStringLiteral("工作簿不能打开（%1）").arg(code));
    const auto discard = [&](const QString &why) {
        zip_discard(archive);
        return fail(why);
    };
    const char *part = "xl/workbook.xml";
    zip_stat_t st;
    zip_stat_init(&st);
    // The size is needed to allocate the buffer, so an entry without a known size is refused, as
    // is one above 1 MiB.
    if (zip_stat(archive, part, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > 1024 * 1024)
        return discard(QStringLiteral("工作簿缺少 xl/workbook.xml"));
    QByteArray xml(qsizetype(st.size), Qt::Uninitialized);
    zip_file_t *file = zip_fopen(archive, part, 0);
    if (!file)
        return discard(QStringLiteral("xl/workbook.xml 不能读取"));
    const zip_int64_t read = zip_fread(file, xml.data(), st.size);
    zip_fclose(file);
    // A short read counts as a failure too, since the buffer is uninitialized and its rest would
    // end up in the file.
    if (read != zip_int64_t(st.size))
        return discard(QStringLiteral("xl/workbook.xml 不能读取"));
    // The protection element stands before the workbook's views.
    const qsizetype at = xml.indexOf("<bookViews");
    if (at < 0)
        return discard(QStringLiteral("xl/workbook.xml 的内容不是预期的"));
    xml.insert(at, "<workbookProtection lockStructure=\"1\"/>");
    // libzip reads the buffer when the archive is closed: it must live until then.
    zip_source_t *source = zip_source_buffer(archive, xml.constData(), zip_uint64_t(xml.size()), 0);
    if (!source)
        return discard(QStringLiteral("工作簿不能修改"));
    if (zip_file_add(archive, part, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        // The archive takes over the source when zip_file_add() succeeds. After a failure it still
        // belongs to this function and has to be freed here.
        zip_source_free(source);
        return discard(QStringLiteral("工作簿不能修改"));
    }
    if (zip_close(archive) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(archive));
        // A failed zip_close() leaves the archive open, so it still has to be discarded. The
        // message is fetched first, because discarding frees the archive it comes from.
        zip_discard(archive);
        return fail(why);
    }
    return true;
}

// A missing settings store and an empty stored value are treated alike. A changed value applies to
// workbooks written afterwards.
QString signBookSheetKey(const SettingsStore *settings)
{
    const QString stored = settings ? settings->GetRegValue(QStringLiteral("Excel"), QStringLiteral("SheetKey")) : QString();
    // The entry workbooks have always carried this key, and units' files returned to older
    // installations are protected with it; a machine may set another.
    return stored.isEmpty() ? QStringLiteral("kelbrut") : stored;
}

// Gives one layout per main group in the order of readMainGroups(). A failure for one group drops
// the whole result, so a run does not go on with some groups missing.
std::optional<QList<SignBookLayout>> readSignBookLayouts(DataAccess &da, QString *error)
{
    const auto groups = readMainGroups(da, error);
    if (!groups)
        return std::nullopt;
    QList<SignBookLayout> layouts;
    for (const MainGroupItem &item : *groups) {
        const auto source = readSignGridSource(da, item.GgID, error);
        if (!source)
            return std::nullopt;
        // Newest first on purpose of the layout: the writer puts the first unit in the last helper
        // column and goes leftwards. Read from left to right, the drop-down list then shows the
        // units by rising tID.
        const auto units = queryTexts(da, QStringLiteral("SELECT tName FROM tb_Team WHERE gID = :g ORDER BY tID DESC"),
                                      SqlBinds{{QStringLiteral(":g"), item.GgID}});
        if (!units) {
            if (error)
                *error = da.lastError().text();
            return std::nullopt;
        }
        layouts.append(layoutSignBook(*source, *units));
    }
    return layouts;
}

// Works in stages: read the layouts, write the files to a scratch folder, flush them, delete the
// old workbooks, rename the new ones into place. A failure before the deletion leaves the previous
// run's workbooks where they are. Returns the folder; step is called after each finished workbook
// with its number and the total.
std::optional<QString> CreateBlankSignBooks(DataAccess &da, const QString &appPath, const SignBookCommon &common,
                                            QString *error, const std::function<void(int, int)> &step)
{
    const auto fail = [&](const QString &why) -> std::optional<QString> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QString why;
    const auto layouts = readSignBookLayouts(da, &why);
    if (!layouts)
        return fail(why);

    const QString folder = appPath + QLatin1Char('/') + SignBookFolderName;
    if (!makeFolderWithin(appPath, SignBookFolderName, &why))
        return fail(QStringLiteral("文件夹“%1”不能创建：%2").arg(QDir::toNativeSeparators(folder), why));
    // The workbooks are made in a hidden folder beside their places, on the same disk, so each
    // can take its name by a rename once all of them are whole and on the disk. One left by a
    // run that was cut off goes first.
    RemoveMatchingWithin(appPath, SignBookFolderName, {QStringLiteral(".signbooks-*")}, true);
    // Removed with its contents when the function returns, on the error paths as well. By then a
    // successful run has moved the workbooks out of it.
    QTemporaryDir scratch(folder + QStringLiteral("/.signbooks-XXXXXX"));
    if (!scratch.isValid())
        return fail(QStringLiteral("文件夹“%1”不能写入：%2").arg(QDir::toNativeSeparators(folder), scratch.errorString()));
    QStringList names;
    for (int i = 0; i < layouts->size(); ++i) {
        const SignBookLayout &layout = layouts->at(i);
        const QString name = signBookFileName(layout.groupName);
        // Two groups with the same file name would overwrite each other. Names that differ just in
        // upper and lower case count as the same.
        if (names.contains(name, Qt::CaseInsensitive))
            return fail(QStringLiteral("组别“%1”的报名表文件名与另一组别的相同").arg(layout.groupName));
        const QString path = scratch.filePath(name);
        if (!writeSignBook(path, layout, common, scratch.path(), &why) || !protectWorkbookStructure(path, &why))
            return fail(QStringLiteral("%1：%2").arg(name, why));
        names.append(name);
        if (step)
            step(i + 1, int(layouts->size()));
    }
    // One flush of the disk for all of them, rather than one per file.
    {
        const int fd = ::open(QFile::encodeName(scratch.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // syncfs() flushes the whole file system that holds the folder. It has to come before the
        // old workbooks are deleted, so that a power cut cannot leave new names on files whose
        // contents were not yet written.
        const bool flushed = fd >= 0 && ::syncfs(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!flushed)
            return fail(QStringLiteral("报名表文件不能写入磁盘：%1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }

    QStringList failures;
    // From here on the previous workbooks are going away, so this waits until the new ones are
    // complete. A file that cannot be deleted stops the run before a new one is placed.
    if (!RemoveMatchingWithin(appPath, SignBookFolderName, {QStringLiteral("*.xls"), QStringLiteral("*.xlsx"),
                                                            QStringLiteral("*.XLS"), QStringLiteral("*.XLSX")},
                              false, &failures))
        return fail(QStringLiteral("旧的报名表文件不能删除：") + failures.join(QStringLiteral("；")));
    QStringList placed;
    for (const QString &name : names) {
        // A rename replaces a link at the target as a link; nothing is followed.
        if (::rename(QFile::encodeName(scratch.filePath(name)).constData(),
                     QFile::encodeName(folder + QLatin1Char('/') + name).constData())
            != 0) {
            // The reason is taken at once, because the clean-up that follows may change errno.
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            // None of this run's workbooks stays: the folder holds one whole run or none.
            RemoveMatchingWithin(appPath, SignBookFolderName, placed, false);
            return fail(QStringLiteral("%1：%2").arg(name, reason));
        }
        placed.append(name);
    }
    // The renames came after the flush above and changed the folder itself, so the folder needs a
    // flush of its own.
    if (!syncFolderOf(folder + QStringLiteral("/.")))
        return fail(QStringLiteral("文件夹“%1”不能写入磁盘").arg(QDir::toNativeSeparators(folder)));
    return folder;
}

// Pairs each unit with the name of its main group, sorted by group and then by tID. Units that
// belong to a sub-group's row are left out by the condition gID = GgID. An empty list means no
// units, nullopt a failed query.
std::optional<QList<SignBookUnit>> readSignBookUnits(DataAccess &da, QString *error)
{
    auto rs = da.GetRs(QStringLiteral("SELECT G.gName, T.tName FROM tb_Team AS T INNER JOIN tb_Group AS G ON G.gID = T.gID "
                                      "WHERE G.gID > 0 AND G.gID = G.GgID ORDER BY G.gID, T.tID"));
    if (!rs) {
        if (error)
            *error = da.lastError().text();
        return std::nullopt;
    }
    QList<SignBookUnit> units;
    for (; !rs->Eof(); rs->MoveNext())
        units.append({rs->text(0), rs->text(1)});
    return units;
}

// A missing row, a failed read and a text that is not a date all give nullopt, so the caller
// cannot tell them apart. A time of day in the stored text is dropped.
std::optional<QDate> readSignBookDeadline(DataAccess &da)
{
    const SettingsRows rows(da);
    const auto found = rows.find(SysRowKey::byNameOnly(QStringLiteral("DateBM")));
    if (!found.ok())
        return std::nullopt;
    const auto date = dateFromText(found.row.vval);
    if (!date)
        return std::nullopt;
    return date->date();
}

// Month and day are written without leading zeros, so March becomes 3 and not 03. The date has to
// be valid, as it is not checked here.
bool storeSignBookDeadline(DataAccess &da, const QDate &date)
{
    SettingsRows rows(da);
    return rows.write(SysRowKey::byNameOnly(QStringLiteral("DateBM")),
                      QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day()));
}
