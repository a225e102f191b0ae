// The combined-event points tables: the standard tables that come with the program (one file
// per event and timing kind in the program folder's DAT folder) and the custom tables a meet
// keeps in tb_comCF. Both are read here, so the scoring-table tab and the scoring of sub-event
// results see the same rows.
//
// A row gives the limit result of a points value: ID is the result as a plain number (its
// digits without ":" and ".", ResultMask::plainNumber), Point the points. Rows come from the
// highest points down.
//
// The standard file "<evID><k>.Dat" (k 0: electronic timing, or the one table of a field
// event; k 1: hand timing) is a UTF-8 text of our own: the line ScoringTableMagic, then one
// line "ID<tab>Point" per row.
#pragma once
#include <QList>
#include <QString>
#include <optional>

class DataAccess;

struct ScoringRow {
    qint64 ID = 0;
    double Point = 0;
    bool operator==(const ScoringRow &other) const = default;
};

inline const QString ScoringTableMagic = QStringLiteral("meet-scoring-table 1");

namespace ScoringTableFile {
// "<evID><k>.Dat".
QString fileName(int evID, int k);
// Writes the rows as given; the file appears only complete.
bool write(const QString &path, const QList<ScoringRow> &rows, QString *error);
// The rows of a file, from the highest points down; nullopt (and *error) when it cannot be
// read or is not a table of ours.
std::optional<QList<ScoringRow>> read(const QString &path, QString *error);
} // namespace ScoringTableFile

class ScoringTableStore {
public:
    // datFolder: the program folder's DAT folder.
    explicit ScoringTableStore(const QString &datFolder);

    QString path(int evID, int k) const;
    bool exists(int evID, int k) const;
    // The standard table; empty when the file is missing or unreadable (*error says which).
    QList<ScoringRow> rows(int evID, int k, QString *error = nullptr) const;
    // The custom table of an event: lCJ as ID, cDF as Point.
    static QList<ScoringRow> customRows(DataAccess &da, int evID, QString *error = nullptr);

    // The points a result earns: the first row (the highest points) whose limit the result
    // reaches: ID >= result when the smaller result wins (times), ID <= result otherwise.
    // 0 when it reaches none.
    static double pointsFor(const QList<ScoringRow> &rows, qint64 result, bool smallerWins);

private:
    QString m_folder;
};
