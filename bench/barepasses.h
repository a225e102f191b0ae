// The physical limits the benchmarks compare their phases with, shared so that a phase timed
// in two benchmarks (the meet day and the phase's own) is held against the same bare pass: one
// plain SQLite connection doing the reads and writes the phase cannot avoid, nothing more.
#pragma once
#include "rankedresults.h"

#include "core/failwith.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <utility>

namespace bench {

// ---- The meet day (meetdaybench, windowsbench) ----

// The large meet the day before: rounds, heats, results, records set and team figures gone, in
// one transaction on a plain connection.
bool meetDayBefore(const QString &path, QString *error);

// ---- Results (resultsbench) ----

// A plain connection to the file for the limits, closed when it goes.
class BareMeet {
public:
    explicit BareMeet(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            m_failed = true;
    }
    ~BareMeet() { sqlite3_close(m_db); }
    BareMeet(const BareMeet &) = delete;
    BareMeet &operator=(const BareMeet &) = delete;

    bool exec(const char *sql, QString *error)
    {
        return !m_failed && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? true : fail(sql, error);
    }
    // Every row of the statement read (each column taken) and, with keep, copied out.
    bool scan(const QByteArray &sql, const QVariantList &binds, QList<QList<sqlite3_value *>> *keep, QString *error)
    {
        sqlite3_stmt *stmt = nullptr;
        if (m_failed || sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            return fail(sql, error);
        bind(stmt, binds);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QList<sqlite3_value *> row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                sqlite3_value *v = sqlite3_column_value(stmt, c);
                if (keep)
                    row << sqlite3_value_dup(v);
                else
                    (void)sqlite3_value_bytes(v);
            }
            if (keep)
                keep->append(row);
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? true : fail(sql, error);
    }
    // The statement run once per row, each row's values bound in order; the rows freed.
    // SQLite leaves a page as it is when a row is rewritten with the bytes it holds, and a
    // commit with no page changed syncs nothing, while the passes measured against these limits
    // really change their rows: touch (run first, with touchBinds) changes the rows so that
    // the rewrite, which puts their own values back, writes their pages as the passes do.
    bool rewrite(const QByteArray &sql, QList<QList<sqlite3_value *>> &rows, const QByteArray &touch,
                 const QVariantList &touchBinds, QString *error)
    {
        if (!touch.isEmpty() && !scan(touch, touchBinds, nullptr, error)) {
            freeRows(rows);
            return false;
        }
        sqlite3_stmt *stmt = nullptr;
        if (m_failed || sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            freeRows(rows);
            return fail(sql, error);
        }
        bool written = true;
        for (const QList<sqlite3_value *> &row : rows) {
            for (int c = 0; c < row.size(); ++c)
                sqlite3_bind_value(stmt, c + 1, row[c]);
            written = written && sqlite3_step(stmt) == SQLITE_DONE;
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        freeRows(rows);
        return written ? true : fail(sql, error);
    }

    // Rows the last statement changed.
    int changes() const { return m_failed ? 0 : sqlite3_changes(m_db); }

private:
    static void bind(sqlite3_stmt *stmt, const QVariantList &binds)
    {
        for (int i = 0; i < binds.size(); ++i)
            sqlite3_bind_int64(stmt, i + 1, binds[i].toLongLong());
    }
    static void freeRows(QList<QList<sqlite3_value *>> &rows)
    {
        for (const QList<sqlite3_value *> &row : rows)
            for (sqlite3_value *v : row)
                sqlite3_value_free(v);
        rows.clear();
    }
    bool fail(const QByteArray &what, QString *error)
    {
        return failWith(error, QStringLiteral("%1: %2").arg(QString::fromUtf8(what),
                                                          QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "cannot open")));
    }

    sqlite3 *m_db = nullptr;
    bool m_failed = false;
};

// The limit of ranking: per view one SELECT of its rows as the heat store reads them, then every
// row's written columns rewritten with its own values, all in one transaction.
bool bareRankPass(const QString &path, const QList<largemeet::RankedView> &views, QString *error);
// The rows the team totals read: the sources of one CalcTeamPlaces and one CalcTeamScore, each a
// plain scan (groupCondition restricts them to a family, "" for every group).
QList<QByteArray> teamSourceScans(const QByteArray &groupCondition);
// The limit of team totals: the scans, times passes, then the written columns of the covered
// team rows rewritten with their own values in one transaction.
bool bareTeamPass(const QString &path, const QList<QByteArray> &scans, int passes, const QByteArray &teamCondition,
                  QString *error);

// ---- Scheduling (schedulingbench) ----

// The rows the store reads and may write: each table's columns, and the statement that writes a
// row's own values back by its key (the key columns last).
struct BareTable {
    const char *select;
    const char *rewrite;
};

// The rows the timetable reads and renumbers: the rounds' positions.
inline constexpr BareTable kTimetableTables[] = {
    {"SELECT timeID, gID, eventID, roundID FROM tb_ER", "UPDATE tb_ER SET timeID = ?1 WHERE gID = ?2 AND eventID = ?3 AND roundID = ?4"},
};

// The rows of the tables as a phase left them, written again bare: read and deleted (not
// timed), then inserted as they were in one transaction (timed); the milliseconds. What a phase
// writes anew (the rounds a store adds, the clash pairs a search refills) costs no less.
std::optional<double> bareReinsert(const QString &path, const QList<QByteArray> &tables, QString *error);
// The least a change in a transaction of its own costs: count transactions, each changing one
// row and putting it back; the milliseconds.
std::optional<double> bareSmallTransactions(const QString &path, int count, QString *error);
// What a store of one typed cell costs when it changes the file: count transactions, each
// changing a schedule line's text and putting it back, so that every commit writes and syncs
// its page as a store does (a change that leaves the bytes as they were syncs nothing). Fails
// when the file has no schedule line to write; the milliseconds.
std::optional<double> bareRowStores(const QString &path, int count, QString *error);
// The timetable's positions written: every round's unit, position and start set (after a touch
// that changes them, so that the pages are written as a store writes them), one transaction.
bool bareTimetableStore(const QString &path, QString *error);

// A failure of a bare pass: its connection closed, what failed and why said.
bool bareFail(sqlite3 *db, const QString &what, QString *error);
// A plain connection to the file with a transaction begun.
bool bareBegin(const QString &path, sqlite3 *&db, QString *error);

// One bare pass: every row of the tables read, then written back with its own values, in one
// transaction on a plain connection.
template <std::size_t N>
bool bareRewrite(const QString &path, const BareTable (&tables)[N], QString *error)
{
    sqlite3 *db = nullptr;
    const auto fail = [&](const QString &what) { return bareFail(db, what, error); };
    if (!bareBegin(path, db, error))
        return false;
    for (const BareTable &table : tables) {
        sqlite3_stmt *select = nullptr;
        sqlite3_stmt *rewrite = nullptr;
        if (sqlite3_prepare_v2(db, table.select, -1, &select, nullptr) != SQLITE_OK
            || sqlite3_prepare_v2(db, table.rewrite, -1, &rewrite, nullptr) != SQLITE_OK) {
            sqlite3_finalize(select);
            return fail(QString::fromLatin1(table.select));
        }
        // Read first, then write: the rows are not changed under the reading statement.
        QList<QList<sqlite3_value *>> rows;
        while (sqlite3_step(select) == SQLITE_ROW) {
            QList<sqlite3_value *> row;
            for (int c = 0; c < sqlite3_column_count(select); ++c)
                row << sqlite3_value_dup(sqlite3_column_value(select, c));
            rows << row;
        }
        sqlite3_finalize(select);
        bool written = true;
        for (const QList<sqlite3_value *> &row : rows) {
            for (int c = 0; c < row.size(); ++c)
                sqlite3_bind_value(rewrite, c + 1, row[c]);
            written = written && sqlite3_step(rewrite) == SQLITE_DONE;
            sqlite3_reset(rewrite);
            for (sqlite3_value *v : row)
                sqlite3_value_free(v);
        }
        sqlite3_finalize(rewrite);
        if (!written)
            return fail(QString::fromLatin1(table.rewrite));
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("COMMIT"));
    sqlite3_close(db);
    return true;
}

// One bare pass over the entry rows of every first round: read them, and with write put one
// tb_Result row per entry (heat and position by count) and the round's heats in tb_SG, in one
// transaction on a plain connection. *rows counts the tb_Result rows.
bool bareGrouping(const QString &path, bool write, int *rows, QString *error);
// The limit of the clash search: the entry rows it needs, read once in its order on a plain
// connection; false (and *error) when the scan fails.
bool bareClashScan(const QString &path, int *rows, QString *error);

// ---- Entries (entriesbench) ----

// The bare work of a renumbering on a copy: the mapping of old to new ids written beforehand (not
// timed), then the ids parked and set with the relations cascading, in one transaction.
std::optional<double> bareRenumbering(const QString &path, const QList<std::pair<qint64, qint64>> &idToNumber,
                                      QString *error);
// The returned workbooks of the meet: one per unit of every main group, filled from the meet.
struct ReturnedBooks {
    QStringList files;               // full paths
    QList<QVariantList> athletes;    // tID, name, sex, birth, aNo of every athlete row written
    QList<QVariantList> entries;     // index into athletes, gID, eventID
};
// Every file's bytes read and digested (MD5), as a list of files with their digests needs.
bool digestFiles(const QStringList &files, QString *error);
// The reader alone over the same files, then in one transaction with the meet's keys on the
// units' old athletes deleted (as an import replaces them) and the same rows inserted bare
// (new ids from 2000000 and below -2000000). Its milliseconds.
std::optional<double> plainImport(const QString &path, const ReturnedBooks &books, QString *error);
// The same with another reader of the files (the entry files of the sign-up site).
std::optional<double> plainImport(const QString &path, const ReturnedBooks &books,
                                  const std::function<bool(const QString &file, QString *error)> &read, QString *error);

// ---- Documents (booksbench) ----

// The rows a writer reads, as it asks for them on its connection while the trace lives: every
// statement that only reads, with its bound values in place, once each, in the order first run.
// A writer that asks for the same rows twice is held against reading them once.
class ReadTrace {
public:
    explicit ReadTrace(const QSqlDatabase &db);
    ~ReadTrace();
    ReadTrace(const ReadTrace &) = delete;
    ReadTrace &operator=(const ReadTrace &) = delete;

    const QList<QByteArray> &statements() const { return m_statements; }

private:
    static int onStatement(unsigned type, void *self, void *statement, void *sql);

    sqlite3 *m_db = nullptr;
    QList<QByteArray> m_statements;
    QSet<QByteArray> m_seen;
};

// The limit of a writer that reads the meet: each statement's rows stepped through once, every
// column taken, on a plain connection to the file with the program's query functions (the
// statements use them as the writer does).
bool bareReads(const QString &path, const QList<QByteArray> &statements, QString *error);

// The limit of a conversion into a Word document: the template's parts read, and a new package
// written by libzip holding them with documentXml as its word/document.xml (deflated as the
// converter does).
bool bareDocxWrite(const QString &templatePath, const QByteArray &documentXml, const QString &target, QString *error);

} // namespace bench
