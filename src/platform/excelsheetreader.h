// Reading the cells of an Excel workbook that came from outside the program (the entry
// workbooks the units send back). The file may be damaged or made to hurt: every read is
// bounded in bytes, package parts, rows, columns, cells, text length and XML depth, and past a
// bound the read stops with a message naming the file (and the sheet and row where there is
// one). Nothing is unpacked to disk.
//
// .xlsx is read through libzip and QXmlStreamReader; .xls of Excel 97 to 2003 (BIFF8) by our
// own reader (excelbiff.h). The kind of file is told by its first bytes, not by its name.
#pragma once
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

enum class ExcelCellKind { Empty, Text, Number, Date, Boolean, Formula, Error };

struct ExcelCell {
    ExcelCellKind kind = ExcelCellKind::Empty;
    // The value as a grid shows it: the text, the number ("12", "1.5"), a date as
    // "yyyy-MM-dd" (with " hh:mm:ss" when it has a time of day; a time alone as "hh:mm:ss"),
    // "TRUE"/"FALSE", an error code ("#N/A"). For a formula: its last computed value, which is
    // only what the file claims.
    QString text;
    double number = 0;  // Number, Boolean (0/1) and Date (the day serial of the file's date system)
    QDateTime date;     // Date: the value as a local date and time (no time zone)
    QString formula;    // Formula: its text as stored in an .xlsx ("" for a cell sharing another's
                        // formula, and in an .xls, which stores it compiled)
};

// One sheet's cells by row and column, both counted from 1 (column A = 1).
class ExcelSheet {
public:
    QString name;

    // The last row and column that hold a value (0 for an empty sheet).
    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    // The cell at row, column; an empty cell where nothing is stored.
    const ExcelCell &cell(int row, int column) const;
    QString text(int row, int column) const { return cell(row, column).text; }
    qsizetype storedCells() const { return m_cells.size(); }
    // Calls f(row, column, cell) for every cell that holds a value, in no particular order.
    template <class F>
    void forEachCell(F f) const
    {
        for (auto it = m_cells.constBegin(); it != m_cells.constEnd(); ++it)
            f(int(it.key() >> 32), int(it.key() & 0xffffffffu), it.value());
    }

    // For the readers: stores a cell that holds a value (an empty one is not kept).
    void setCell(int row, int column, const ExcelCell &cell);
    // Keeps the columns 1..lastColumn only.
    void cutAfterColumn(int lastColumn);

private:
    static quint64 key(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }
    QHash<quint64, ExcelCell> m_cells;
    int m_rows = 0;
    int m_columns = 0;
};

struct ExcelWorkbook {
    QList<ExcelSheet> sheets; // in the workbook's order
};

class ExcelSheetReader {
public:
    // The bounds. A real entry workbook has a few hundred rows, some forty columns and a few
    // dozen kilobytes; these are far above it and far below what would hurt the machine.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;     // the file as it lies on disk
    static constexpr int MaxParts = 1000;                        // entries of an .xlsx package
    static constexpr qint64 MaxPartBytes = 64 * 1024 * 1024;     // one part, counted while inflating
    static constexpr qint64 MaxUnpackedBytes = 128 * 1024 * 1024; // all parts read, together
    static constexpr int MaxDepth = 64;                          // nesting of XML elements
    static constexpr int MaxSheets = 256;
    static constexpr int MaxRows = 10000;                        // rows holding a value, per sheet
    static constexpr int MaxColumns = 256;                       // column IV, as far as .xls goes
    static constexpr int MaxCellChars = 32767;                   // Excel's own limit for one cell
    static constexpr int MaxCells = 500000;                      // cells holding a value, per workbook
    static constexpr int MaxSharedStrings = 500000;

    // Reads every sheet of the workbook at path. nullopt (and *error, in the program's words,
    // naming the file) when it is no workbook, is damaged, or passes one of the bounds.
    static std::optional<ExcelWorkbook> read(const QString &path, QString *error = nullptr);
    // The same in two steps, for a caller that needs the file's bytes too (a digest of the very
    // bytes read): the bytes of the file at path within MaxFileBytes, then the workbook they
    // hold (path only names the file in messages).
    static std::optional<QByteArray> readFileBytes(const QString &path, QString *error = nullptr);
    static std::optional<ExcelWorkbook> readBytes(const QByteArray &bytes, const QString &path, QString *error = nullptr);
};

// "A".."IV"... for a column number counted from 1.
QString excelColumnName(int column);
