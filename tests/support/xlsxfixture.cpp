/*
 * Drives one libxlsxwriter workbook from construction to close, with cell methods that return the
 * fixture so calls can be chained. A sheet must be added before any cell is written, because the
 * cell methods write to the sheet added last. Their library results are not looked at; only save()
 * reports a failure. Closing the workbook is what produces the file, so setXlsxDate1904, which
 * edits the package on disk, belongs after save().
 */
#include "support/xlsxfixture.h"
#include "support/xlsxparts.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <xlsxwriter.h>

XlsxFixture::XlsxFixture(const QString &path, bool inlineStrings)
{
    // libxlsxwriter's temporary files go beside the workbook, not into the shared temp folder.
    m_tempDir = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options = {};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = m_tempDir.data();
    m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    m_bold = workbook_add_format(m_book);
    format_set_bold(m_bold);
}

XlsxFixture::~XlsxFixture()
{
    // Without an explicit save() the file is still written here, but its result is lost.
    if (!m_saved)
        save();
}

XlsxFixture &XlsxFixture::sheet(const QString &name)
{
    m_sheet = workbook_add_worksheet(m_book, name.toUtf8().constData());
    return *this;
}

XlsxFixture &XlsxFixture::text(int row, int column, const QString &value)
{
    // libxlsxwriter counts from 0: row 1, column 1 becomes (0, 0), cell A1.
    worksheet_write_string(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), value.toUtf8().constData(), nullptr);
    return *this;
}

XlsxFixture &XlsxFixture::number(int row, int column, double value, const char *numberFormat)
{
    worksheet_write_number(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), value,
                           numberFormat ? format(numberFormat) : nullptr);
    return *this;
}

lxw_format *XlsxFixture::format(const char *numberFormat)
{
    // The format belongs to the workbook, which frees it on closing.
    lxw_format *f = workbook_add_format(m_book);
    format_set_num_format(f, numberFormat);
    return f;
}

XlsxFixture &XlsxFixture::date(int row, int column, const QDateTime &value, const char *numberFormat)
{
    lxw_datetime at = {value.date().year(), value.date().month(), value.date().day(),
                       value.time().hour(), value.time().minute(), double(value.time().second())};
    worksheet_write_datetime(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), &at, format(numberFormat));
    return *this;
}

XlsxFixture &XlsxFixture::richText(int row, int column, const QStringList &runs)
{
    // The tuples hold bare pointers, so the UTF-8 bytes and the tuples must both outlive the
    // write. Both lists have their full size before an address is taken, as growing them could
    // move their elements.
    QList<QByteArray> texts;
    for (const QString &run : runs)
        texts.append(run.toUtf8());
    QList<lxw_rich_string_tuple> tuples(texts.size());
    QList<lxw_rich_string_tuple *> pointers;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Of runs "a", "b", "c" only "b" is bold.
        tuples[i].format = i % 2 ? m_bold : nullptr;
        tuples[i].string = texts[i].data();
        pointers.append(&tuples[i]);
    }
    // A null pointer marks the list's end for libxlsxwriter.
    pointers.append(nullptr);
    worksheet_write_rich_string(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), pointers.data(), nullptr);
    return *this;
}

XlsxFixture &XlsxFixture::formula(int row, int column, const QString &formula, double cachedValue)
{
    // libxlsxwriter calculates nothing, so the cached result comes from the caller.
    worksheet_write_formula_num(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), formula.toUtf8().constData(),
                                nullptr, cachedValue);
    return *this;
}

XlsxFixture &XlsxFixture::boolean(int row, int column, bool value)
{
    worksheet_write_boolean(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), value ? 1 : 0, nullptr);
    return *this;
}

XlsxFixture &XlsxFixture::row(int row, int firstColumn, const QStringList &values)
{
    // Skipped values still count: "a", "", "c" from column 2 fill columns 2 and 4.
    for (qsizetype i = 0; i < values.size(); ++i)
        if (!values[i].isEmpty())
            text(row, firstColumn + int(i), values[i]);
    return *this;
}

bool XlsxFixture::save()
{
    // Set before closing, whatever the outcome: workbook_close frees the workbook even when it
    // fails, so the destructor must not close it again.
    m_saved = true;
    return workbook_close(m_book) == LXW_NO_ERROR;
}

bool setXlsxDate1904(const QString &path)
{
    XlsxPartList parts = readXlsxParts(path);
    QByteArray workbook = xlsxPart(parts, QStringLiteral("xl/workbook.xml"));
    // A missing part also reads as empty; either way the file stays untouched.
    if (workbook.isEmpty() || !workbook.contains("<workbookPr"))
        return false;
    workbook.replace("<workbookPr", "<workbookPr date1904=\"1\"");
    return writeXlsxParts(path, withXlsxPart(parts, QStringLiteral("xl/workbook.xml"), workbook));
}
