/*
 * Turns tab-separated text into a header and rows of cells, then finds cells by column name. load
 * reads the whole file and hands it to parse, which replaces any earlier contents.
 */
#include "tsvtable.h"

#include "meetdb/stafftablefile.h"

#include <QFile>

namespace {

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

QVariant unescapeTsvCell(const QString &cell)
{
    // The staff files of the program folder keep the same escapes.
    return StaffTableFile::unescapeValue(cell);
}

bool TsvTable::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
    return parse(QString::fromUtf8(file.readAll()), path, error);
}

// After a failure the rows read so far remain, so use the table only on success. A header without
// rows is valid.
bool TsvTable::parse(const QString &text, const QString &source, QString *error)
{
    m_columns.clear();
    m_rows.clear();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A line of nothing but tabs also counts as blank.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        // A split line has at least one cell, so an empty m_columns means no header yet.
        if (m_columns.isEmpty()) {
            m_columns = cells;
            continue;
        }
        if (cells.size() != m_columns.size())
            return fail(error, QStringLiteral("%1:%2: %3 cells, the header names %4")
                                   .arg(source).arg(n + 1).arg(cells.size()).arg(m_columns.size()));
        QList<QVariant> row;
        row.reserve(cells.size());
        // Unescaping follows the split, so an escaped tab stays inside its cell.
        for (const QString &c : cells)
            row << unescapeTsvCell(c);
        m_rows << row;
    }
    if (m_columns.isEmpty())
        return fail(error, QStringLiteral("%1: no header line").arg(source));
    return true;
}

int TsvTable::columnIndex(const QString &column) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// row must be in range. A missing column looks the same as a Null cell: both give an invalid
// QVariant, whose toString() is empty.
QVariant TsvTable::cell(int row, const QString &column) const
{
    const int i = columnIndex(column);
    return i < 0 ? QVariant() : m_rows.at(row).at(i);
}
