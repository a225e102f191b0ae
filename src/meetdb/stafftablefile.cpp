/*
 * Staff rows become tab-separated lines and come back as values by position. write passes each
 * value through escapeValue, joins a row's cells with tabs and puts StaffTableMagic first; read
 * checks that line, cuts the text into lines and cells and hands each cell to unescapeValue. Tabs
 * and line breaks inside values are written as escapes, so the cutting has to come before the
 * unescaping.
 */
#include "meetdb/stafftablefile.h"

#include "core/failwith.h"

#include <QFile>
#include <QSaveFile>

QString StaffTableFile::escapeValue(const QVariant &value)
{
    // Null gets a form no text can take: a text of the two characters \N has its backslash doubled
    // below and is written as \\N.
    if (value.isNull())
        return QStringLiteral("\\N");
    QString out;
    for (const QChar c : value.toString()) {
        switch (c.unicode()) {
        case '\t': out += QStringLiteral("\\t"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        default: out += c; break;
        }
    }
    return out;
}

QVariant StaffTableFile::unescapeValue(const QString &cell)
{
    if (cell == QLatin1String("\\N"))
        return {};
    QString out;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell.at(i);
        if (c != QLatin1Char('\\') || i + 1 == cell.size()) {
            out += c;
            continue;
        }
        // Taking both characters at once keeps an escaped backslash from starting a second escape:
        // \\n gives a backslash and the letter n, not a line feed.
        const QChar next = cell.at(++i);
        switch (next.unicode()) {
        case 't': out += QLatin1Char('\t'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: out += c; out += next; break; // not an escape: kept as written
        }
    }
    // An empty cell is an empty text, never a Null.
    return out.isNull() ? QVariant(QString("")) : QVariant(out);
}

namespace StaffTableFile {

QStringList tableNames()
{
    return {QStringLiteral("tb_wr"),  QStringLiteral("tb_wrd"), QStringLiteral("tb_class"),
            QStringLiteral("tb_job"), QStringLiteral("tb_JL"),  QStringLiteral("tb_per")};
}

bool write(const QString &path, const QList<QVariantList> &rows, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failWith(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
    QString text = StaffTableMagic + QLatin1Char('\n');
    for (const QVariantList &row : rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << escapeValue(v);
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    const QByteArray bytes = text.toUtf8();
    // QSaveFile replaces the target only in commit, so a return before that leaves a file already
    // at path untouched.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return failWith(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
    return true;
}

std::optional<QList<QVariantList>> read(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failWith(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // A carriage return inside a value is written as \r, so a real one at the end of a line
    // belongs to the line ending.
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    if (lines.isEmpty() || lines.first() != StaffTableMagic) {
        failWith(error, QStringLiteral("%1: not a staff table").arg(path));
        return std::nullopt;
    }
    QList<QVariantList> rows;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // The line feed after the last row leaves an empty piece at the end of the split.
        if (lines.at(i).isEmpty())
            continue;
        QVariantList row;
        for (const QString &cell : lines.at(i).split(QLatin1Char('\t')))
            row << unescapeValue(cell);
        rows << row;
    }
    return rows;
}

} // namespace StaffTableFile
