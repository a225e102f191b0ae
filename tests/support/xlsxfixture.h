// Small workbooks for tests, written with libxlsxwriter as a unit's spreadsheet program would
// save them: cells by row and column counted from 1, sheets in the order they are added.
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

class XlsxFixture {
public:
    // inlineStrings: write texts into the cells (libxlsxwriter's constant-memory mode, where
    // rows must be written top to bottom) rather than into the shared-string table.
    explicit XlsxFixture(const QString &path, bool inlineStrings = false);
    ~XlsxFixture();
    XlsxFixture(const XlsxFixture &) = delete;
    XlsxFixture &operator=(const XlsxFixture &) = delete;

    // Adds a sheet and makes it the one written to.
    XlsxFixture &sheet(const QString &name);
    XlsxFixture &text(int row, int column, const QString &value);
    // A number, under a number format when one is given.
    XlsxFixture &number(int row, int column, double value, const char *numberFormat = nullptr);
    // A date cell under the given number format.
    XlsxFixture &date(int row, int column, const QDateTime &value, const char *format = "yyyy-mm-dd");
    // A text of several runs, every other one in bold.
    XlsxFixture &richText(int row, int column, const QStringList &runs);
    XlsxFixture &formula(int row, int column, const QString &formula, double cachedValue);
    XlsxFixture &boolean(int row, int column, bool value);
    // A whole row of texts from the given column on ("" leaves a cell empty).
    XlsxFixture &row(int row, int firstColumn, const QStringList &values);

    // Writes the file; false when libxlsxwriter failed.
    bool save();

private:
    lxw_format *format(const char *numberFormat);

    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_bold = nullptr;
    QByteArray m_tempDir;
    bool m_saved = false;
};

// Sets the workbook's 1904 date system flag in a saved .xlsx (libxlsxwriter has no option).
bool setXlsxDate1904(const QString &path);
