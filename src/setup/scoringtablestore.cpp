/*
 * Keeps the points tables of combined events as rows of a limit result and its points, and looks a
 * result up in them. A standard table is a tab-separated text file under the store's folder, named
 * from event and timing kind; a custom table comes from tb_comCF. Both ways give rows from the
 * highest points down, and pointsFor relies on that order because it stops at the first limit
 * reached. An unreadable standard table comes back as an empty list, so only the error text tells
 * it from a table without rows.
 */
#include "setup/scoringtablestore.h"

#include "core/dataaccess.h"
#include "core/failwith.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <algorithm>

namespace ScoringTableFile {

QString fileName(int evID, int k)
{
    // The two numbers are joined without a separator: event 101 with k 1 gives "1011.Dat".
    return QStringLiteral("%1%2.Dat").arg(evID).arg(k);
}

bool write(const QString &path, const QList<ScoringRow> &rows, QString *error)
{
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure on the
    // way leaves an earlier table untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return failWith(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
    QByteArray text = ScoringTableMagic.toUtf8() + '\n';
    for (const ScoringRow &row : rows)
        text += QByteArray::number(row.ID) + '\t' + QByteArray::number(row.Point, 'g', 12) + '\n';
    if (file.write(text) != text.size() || !file.commit())
        return failWith(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
    return true;
}

std::optional<QList<ScoringRow>> read(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        failWith(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    QTextStream in(&file);
    if (in.readLine() != ScoringTableMagic) {
        failWith(error, QStringLiteral("%1: not a scoring table").arg(path));
        return std::nullopt;
    }
    QList<ScoringRow> rows;
    for (int line = 2; !in.atEnd(); ++line) {
        const QString text = in.readLine();
        if (text.isEmpty())
            continue;
        const QStringList cells = text.split(QLatin1Char('\t'));
        bool idOk = false;
        bool pointOk = false;
        ScoringRow row;
        if (cells.size() == 2) {
            row.ID = cells[0].toLongLong(&idOk);
            row.Point = cells[1].toDouble(&pointOk);
        }
        // A line without exactly two cells leaves both flags false and ends here too. One bad line
        // rejects the whole file, since a table with a gap would give wrong points.
        if (!idOk || !pointOk || row.ID < 0) {
            failWith(error, QStringLiteral("%1:%2: not a row of ID and points").arg(path).arg(line));
            return std::nullopt;
        }
        rows.append(row);
    }
    // The look-up takes the first row a result reaches, so the order is the table's meaning.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ScoringRow &a, const ScoringRow &b) { return a.Point > b.Point; });
    return rows;
}

} // namespace ScoringTableFile

ScoringTableStore::ScoringTableStore(const QString &datFolder) : m_folder(datFolder) {}

QString ScoringTableStore::path(int evID, int k) const
{
    return QDir(m_folder).filePath(ScoringTableFile::fileName(evID, k));
}

bool ScoringTableStore::exists(int evID, int k) const
{
    return QFileInfo(path(evID, k)).isFile();
}

QList<ScoringRow> ScoringTableStore::rows(int evID, int k, QString *error) const
{
    if (!exists(evID, k)) {
        failWith(error, QStringLiteral("%1: missing").arg(path(evID, k)));
        return {};
    }
    return ScoringTableFile::read(path(evID, k), error).value_or(QList<ScoringRow>());
}

QList<ScoringRow> ScoringTableStore::customRows(DataAccess &da, int evID, QString *error)
{
    QList<ScoringRow> rows;
    auto rs = da.OpenRs(QStringLiteral("SELECT lCJ, cDF FROM tb_comCF WHERE evID = :ev ORDER BY cDF DESC"), {}, {},
                        {{QStringLiteral("ev"), evID}});
    if (!rs) {
        failWith(error, da.lastError().text());
        return rows;
    }
    for (; !rs->Eof(); rs->MoveNext())
        rows.append({rs->value(0).toLongLong(), rs->value(1).toDouble()});
    return rows;
}

double ScoringTableStore::pointsFor(const QList<ScoringRow> &rows, qint64 result, bool smallerWins)
{
    for (const ScoringRow &row : rows) {
        // With times and rows 1050 for 900 points and 1080 for 850, a result of 1060 misses the
        // first limit (1050 < 1060) and reaches the second, giving 850.
        if (smallerWins ? row.ID >= result : row.ID <= result)
            return row.Point;
    }
    return 0;
}
