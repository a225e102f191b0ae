// A table of reference rows kept as a UTF-8 text file with tab-separated columns, so that a
// reviewer can read each row beside its public source.
//
// Format: lines starting with "#" are comments and blank lines are skipped; the first other
// line names the columns; every further line is one row with exactly as many cells. Inside a
// cell "\t", "\n", "\r" and "\\" stand for a tab, a line feed, a carriage return and a
// backslash, and a cell that is exactly "\N" is a Null. An empty cell is an empty text.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TsvTable {
public:
    // Reads the file; false (and *error naming the file and line) when it cannot be read or a
    // row has the wrong number of cells.
    bool load(const QString &path, QString *error);
    // Reads the text of a file (for tests); source names the text in messages.
    bool parse(const QString &text, const QString &source, QString *error);

    const QStringList &columns() const { return m_columns; }
    int rowCount() const { return int(m_rows.size()); }
    // The cell of a row; a Null cell is an invalid QVariant, every other cell a QString.
    const QVariant &cell(int row, int column) const { return m_rows.at(row).at(column); }
    // The cell of a row by column name (case-insensitive); invalid when the column is missing.
    QVariant cell(int row, const QString &column) const;
    int columnIndex(const QString &column) const;

private:
    QStringList m_columns;
    QList<QList<QVariant>> m_rows;
};

// A cell's text with its escapes resolved; nullopt-like invalid QVariant for "\N".
QVariant unescapeTsvCell(const QString &cell);
