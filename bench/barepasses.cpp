/*
 * Does the least SQLite, file and zip work that a benchmark phase needs, so that the phase's time
 * can be set beside it. Some passes time themselves through timeMs and return milliseconds, with
 * their preparation kept outside the timed lambda; the others return a bool and leave the timing
 * to the caller. Passes that rewrite rows follow one pattern: copy the rows, change them with a
 * touch statement, then put the copied values back by key. Work on the meet happens in explicit
 * transactions, and closing a connection before COMMIT rolls its open transaction back.
 */
#include "barepasses.h"

#include "benchkit.h"

#include "core/failwith.h"
#include "core/jetfunctions.h"
#include "entries/bibnumbers.h"
#include "platform/excelsheetreader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QUuid>
#include <zip.h>

namespace bench {

bool meetDayBefore(const QString &path, QString *error)
{
    BareMeet db(path);
    // The statements run in list order on one connection. If one fails before COMMIT, the return
    // destroys db, which closes the connection and rolls back the deletes already made.
    for (const char *sql : {"BEGIN", "DELETE FROM tb_Result", "DELETE FROM tb_SG", "DELETE FROM tb_ER", "DELETE FROM tb_recordTJ",
                            "UPDATE tb_Team SET psScore = 0, reScore = 0, djScore = 0, dncScore = 0, allScore = 0, pos = 0, "
                            "Poss = '', PossJL = ''",
                            "COMMIT"})
        if (!db.exec(sql, error))
            return false;
    return true;
}

// Keeps all views in one transaction, so the pass pays for a single commit however many views
// there are. A failing view returns before COMMIT and undoes the earlier ones as well.
bool bareRankPass(const QString &path, const QList<largemeet::RankedView> &views, QString *error)
{
    BareMeet db(path);
    if (!db.exec("BEGIN", error))
        return false;
    for (const largemeet::RankedView &v : views) {
        // An sgID of 100 leaves out the sgID condition, so the view covers the whole round. The
        // statements then have no ?4, and the fourth value bound below has no place to go and
        // changes nothing.
        const bool all = v.sgID == 100;
        QList<QList<sqlite3_value *>> rows;
        // The column order is tied to the rewrite below: the first eleven columns are the written
        // ones (?1 to ?11), and the next four are the key (?12 to ?15). The remaining five are
        // read for their cost only; the rewrite has no parameters for them. A new written column
        // must go in before gID, with the later numbers moved up.
        const QByteArray select = QByteArrayLiteral(
            "SELECT R.result, R.pos, R.mpos, R.pp, R.isQq, R.score, R.point, R.isDJ, R.isJL, R.remark, R.Aff,"
            " R.gID, R.eventID, R.roundID, R.athID, R.sgID, R.LO, A.name, A.eTeam, T.tName"
            " FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID INNER JOIN tb_Team AS T ON T.tID = A.tID"
            " WHERE R.gID = ?1 AND R.eventID = ?2 AND R.roundID = ?3")
            + (all ? QByteArray() : QByteArrayLiteral(" AND R.sgID = ?4"));
        // Takes the same condition as the select, so that the rows touched are the rows copied. A
        // pos of 3 becomes 4 here and 3 again in the rewrite.
        const QByteArray touch = QByteArrayLiteral("UPDATE tb_Result SET pos = pos + 1 WHERE gID = ?1 AND eventID = ?2 AND roundID = ?3")
            + (all ? QByteArray() : QByteArrayLiteral(" AND sgID = ?4"));
        if (!db.scan(select, {v.gID, v.eventID, v.roundID, v.sgID}, &rows, error)
            || !db.rewrite("UPDATE tb_Result SET result = ?1, pos = ?2, mpos = ?3, pp = ?4, isQq = ?5, score = ?6, point = ?7,"
                           " isDJ = ?8, isJL = ?9, remark = ?10, Aff = ?11"
                           " WHERE gID = ?12 AND eventID = ?13 AND roundID = ?14 AND athID = ?15",
                           rows, touch, {v.gID, v.eventID, v.roundID, v.sgID}, error))
            return false;
    }
    return db.exec("COMMIT", error);
}

// Returns the scans as finished SQL without parameters, because bareTeamPass runs them with no
// binds. Repeated entries are intended: the results scan appears four times and the records scan
// twice, once for each figure that reads them.
QList<QByteArray> teamSourceScans(const QByteArray &groupCondition)
{
    // WHERE 1 = 1 lets a further condition be added with a plain AND.
    const QByteArray results = "SELECT R.gID, A.tID, A.sex, A.name, R.roundID, R.mpos, R.score, R.isDJ, R.remark"
                               " FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID WHERE 1 = 1";
    const QByteArray records = "SELECT T.gID, A.tID, A.sex, C.addp, C.jbID, C.sel FROM tb_recordTJ AS T"
                               " INNER JOIN tb_record AS C ON C.reID = T.reID INNER JOIN tb_Ath AS A ON A.athID = T.athID"
                               " WHERE 1 = 1";
    // groupCondition is the part after the column name, such as "IN (3, 4)", which gives " AND
    // R.gID IN (3, 4)". It limits only the results and records scans; those of tb_Group, tb_Team
    // and tb_DJscore stay whole.
    const QByteArray resultsIn = groupCondition.isEmpty() ? QByteArray() : " AND R.gID " + groupCondition;
    const QByteArray recordsIn = groupCondition.isEmpty() ? QByteArray() : " AND T.gID " + groupCondition;
    return {
        // CalcTeamPlaces: the counted places, the team rows.
        results + resultsIn,
        "SELECT gID, GgID FROM tb_Group",
        "SELECT tID, gID, deScore, mdeScore, wdeScore FROM tb_Team",
        // CalcTeamScore: place points, record points, record counts, grades, no-shows, the
        // stored place counts, the team rows.
        "SELECT gID, GgID FROM tb_Group",
        results + resultsIn,
        records + recordsIn,
        records + recordsIn,
        "SELECT gID, DJadds FROM tb_DJscore WHERE djID = 0",
        results + resultsIn,
        results + resultsIn,
        "SELECT tID, Poss FROM tb_Team",
        "SELECT tID, gID, deScore, mdeScore, wdeScore FROM tb_Team",
    };
}

// teamCondition is glued straight onto the table name in the select and the touch, so it must be
// empty or begin with a space and its own WHERE. Both must cover the same teams, or a touched pos
// would stay one too high.
bool bareTeamPass(const QString &path, const QList<QByteArray> &scans, int passes, const QByteArray &teamCondition,
                  QString *error)
{
    BareMeet db(path);
    // The scans run before BEGIN and keep no rows, so repeating them costs reading time but no
    // memory for copies.
    for (int p = 0; p < passes; ++p)
        for (const QByteArray &scan : scans)
            if (!db.scan(scan, {}, nullptr, error))
                return false;
    QList<QList<sqlite3_value *>> teams;
    // The chain stops at the first step that fails, and COMMIT is reached only after the rewrite
    // has put each pos back. The key tID is selected last to match ?9.
    return db.exec("BEGIN", error)
        && db.scan("SELECT Poss, pos, psScore, reScore, djScore, dncScore, allScore, PossJL, tID FROM tb_Team" + teamCondition, {},
                   &teams, error)
        && db.rewrite("UPDATE tb_Team SET Poss = ?1, pos = ?2, psScore = ?3, reScore = ?4, djScore = ?5, dncScore = ?6,"
                      " allScore = ?7, PossJL = ?8 WHERE tID = ?9",
                      teams, "UPDATE tb_Team SET pos = pos + 1" + teamCondition, {}, error)
        && db.exec("COMMIT", error);
}

// The message is built before the close because its text belongs to the connection. A null db is
// allowed: it gives "cannot open", and closing it does nothing. The caller must not use or close
// db afterwards.
bool bareFail(sqlite3 *db, const QString &what, QString *error)
{
    const QString why = QStringLiteral("%1: %2").arg(what, QString::fromUtf8(db ? sqlite3_errmsg(db) : "cannot open"));
    sqlite3_close(db);
    return failWith(error, why);
}

// On success the caller owns db, with its transaction open, and has to close it. On failure
// bareFail has already closed it, so the caller just returns.
bool bareBegin(const QString &path, sqlite3 *&db, QString *error)
{
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return bareFail(db, path, error);
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return bareFail(db, QStringLiteral("BEGIN"), error);
    return true;
}

namespace {

// The entry rows of every first round: the rows the automatic grouping reads.
const char kBareEntries[] =
    "SELECT R.gID, R.eventID, R.roundID, R.gN, S.athID, A.name, T.tName FROM tb_ER AS R"
    " INNER JOIN tb_Sign AS S ON S.gID = R.gID AND S.eventID = R.eventID"
    " INNER JOIN tb_Ath AS A ON A.athID = S.athID INNER JOIN tb_Team AS T ON T.tID = A.tID"
    " WHERE R.roundID = (SELECT Min(R2.roundID) FROM tb_ER AS R2 WHERE R2.gID = R.gID AND R2.eventID = R.eventID)"
    " ORDER BY R.gID, R.eventID";

} // namespace

// Reads all entries into memory first, then deals them out in turn over the heats of their round.
// Without write the same reading is done and the transaction rolled back, which lets the reading
// be measured alone; *rows is the number of entries either way.
bool bareGrouping(const QString &path, bool write, int *rows, QString *error)
{
    sqlite3 *db = nullptr;
    const auto fail = [&](const QString &what) { return bareFail(db, what, error); };
    if (!bareBegin(path, db, error))
        return false;
    sqlite3_stmt *select = nullptr;
    sqlite3_stmt *result = nullptr;
    sqlite3_stmt *heat = nullptr;
    if (sqlite3_prepare_v2(db, kBareEntries, -1, &select, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, mpos)"
                                  " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)", -1, &result, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO tb_SG (gID, eventID, roundID, sgID, state) VALUES (?1, ?2, ?3, ?4, '')",
                              -1, &heat, nullptr) != SQLITE_OK) {
        // heat is prepared last, so it is still null whenever this branch is taken. The other two
        // must be finalized before fail closes the connection, since SQLite refuses to close one
        // that has open statements; finalizing a null statement does nothing.
        sqlite3_finalize(select);
        sqlite3_finalize(result);
        return fail(QStringLiteral("prepare"));
    }
    struct Entry {
        int g, e, r, gN;
        qint64 athID;
    };
    QList<Entry> entries;
    int nameBytes = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        // A gN of 0 or NULL counts as one heat, which keeps the divisions by gN below from
        // dividing by zero.
        entries << Entry{sqlite3_column_int(select, 0), sqlite3_column_int(select, 1), sqlite3_column_int(select, 2),
                         std::max(1, sqlite3_column_int(select, 3)), sqlite3_column_int64(select, 4)};
        // Asking for the lengths makes SQLite fetch both names, as a reader that shows them would.
        // The sum is tested below so that these reads have a use.
        nameBytes += sqlite3_column_bytes(select, 5) + sqlite3_column_bytes(select, 6);
    }
    sqlite3_finalize(select);
    bool written = nameBytes >= 0;
    if (write) {
        int n = 0;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const Entry &x = entries.at(i);
            // Comparing group and event is enough, because the query returns only the lowest
            // roundID of each pair. It relies on the ORDER BY: rows of one pair must be adjacent,
            // or the count would start again in the middle of a round.
            const bool firstOfRound = i == 0 || entries.at(i - 1).g != x.g || entries.at(i - 1).e != x.e;
            n = firstOfRound ? 0 : n + 1;
            if (firstOfRound)
                for (int h = 1; h <= x.gN; ++h) {
                    sqlite3_bind_int(heat, 1, x.g);
                    sqlite3_bind_int(heat, 2, x.e);
                    sqlite3_bind_int(heat, 3, x.r);
                    sqlite3_bind_int(heat, 4, h);
                    // After one failure the flag stops further steps, while the loops run on
                    // without writing.
                    written = written && sqlite3_step(heat) == SQLITE_DONE;
                    sqlite3_reset(heat);
                }
            // With gN = 3, the entries n = 0, 1, 2, 3, 4 get heats 1, 2, 3, 1, 2 and positions 1,
            // 1, 1, 2, 2. The fifth entry is thus stored with mpos 400000 + 2 * 1000 + 2 = 402002.
            const int h = n % x.gN + 1;
            const int lo = n / x.gN + 1;
            sqlite3_bind_int(result, 1, x.g);
            sqlite3_bind_int(result, 2, x.e);
            sqlite3_bind_int(result, 3, x.r);
            sqlite3_bind_int64(result, 4, x.athID);
            sqlite3_bind_int(result, 5, h);
            sqlite3_bind_int(result, 6, lo);
            sqlite3_bind_int(result, 7, 400000 + h * 1000 + lo);
            written = written && sqlite3_step(result) == SQLITE_DONE;
            sqlite3_reset(result);
        }
    }
    sqlite3_finalize(result);
    sqlite3_finalize(heat);
    if (!written)
        return fail(QStringLiteral("writing the start lists"));
    if (sqlite3_exec(db, write ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("COMMIT"));
    sqlite3_close(db);
    if (rows)
        *rows = int(entries.size());
    return true;
}

// The reading and deleting come before the timing and outside a transaction, so each DELETE
// commits by itself. A failure in the timed part therefore leaves the tables without their rows.
std::optional<double> bareReinsert(const QString &path, const QList<QByteArray> &tables, QString *error)
{
    BareMeet db(path);
    QList<QList<QList<sqlite3_value *>>> rows(tables.size());
    for (qsizetype t = 0; t < tables.size(); ++t)
        if (!db.scan("SELECT * FROM " + tables[t], {}, &rows[t], error) || !db.exec(QByteArray("DELETE FROM " + tables[t]).constData(), error))
            return std::nullopt;
    return timeMs([&] {
        if (!db.exec("BEGIN", error))
            return false;
        for (qsizetype t = 0; t < tables.size(); ++t) {
            // The column count is taken from the first copied row, and three columns give "?1, ?2,
            // ?3". An empty table gives 0 and is skipped, as there is nothing to insert. SELECT *
            // and an INSERT without column names agree because both use the table's own column
            // order.
            const int columns = rows[t].isEmpty() ? 0 : int(rows[t].first().size());
            QByteArray marks;
            for (int c = 1; c <= columns; ++c)
                marks += (c > 1 ? ", ?" : "?") + QByteArray::number(c);
            if (columns > 0 && !db.rewrite("INSERT INTO " + tables[t] + " VALUES (" + marks + ")", rows[t], {}, {}, error))
                return false;
        }
        return db.exec("COMMIT", error);
    });
}

// Works on the row with the lowest rowid. If tb_ER is empty, the updates match nothing and still
// succeed, so the time is then that of empty transactions; bareRowStores checks for this case.
std::optional<double> bareSmallTransactions(const QString &path, int count, QString *error)
{
    BareMeet db(path);
    return timeMs([&] {
        for (int i = 0; i < count; ++i)
            if (!db.exec("BEGIN", error)
                || !db.exec("UPDATE tb_ER SET timeID = timeID + 1 WHERE rowid = (SELECT min(rowid) FROM tb_ER)", error)
                || !db.exec("UPDATE tb_ER SET timeID = timeID - 1 WHERE rowid = (SELECT min(rowid) FROM tb_ER)", error)
                || !db.exec("COMMIT", error))
                return false;
        return true;
    });
}

std::optional<double> bareRowStores(const QString &path, int count, QString *error)
{
    BareMeet db(path);
    // An UPDATE that matches no row is no error to SQLite, so the change count is checked as well.
    // It must be read straight after the statement, before another one replaces it.
    const auto wrote = [&](const char *sql) {
        if (!db.exec(sql, error))
            return false;
        return db.changes() == 1 || failWith(error, QStringLiteral("%1 schedule lines changed where one was meant").arg(db.changes()));
    };
    return timeMs([&] {
        // A text "Final" becomes "Final." and then "Final" again: length 6 less 1 keeps the first
        // five characters. The line's text is thus the same after each transaction, and count does
        // not make it grow.
        for (int i = 0; i < count; ++i)
            if (!db.exec("BEGIN", error)
                || !wrote("UPDATE tb_wrd SET sDet = sDet || '.' WHERE rowid = (SELECT min(rowid) FROM tb_wrd)")
                || !wrote("UPDATE tb_wrd SET sDet = substr(sDet, 1, length(sDet) - 1) WHERE rowid = (SELECT min(rowid) FROM tb_wrd)")
                || !db.exec("COMMIT", error))
                return false;
        return true;
    });
}

// The select lists the three written columns before the three key columns, in the order of ?1 to
// ?6. The touch uses the same gcID > 0 filter, so each timeID it raises, say from 7 to 8, is set
// back to 7 from the copies.
bool bareTimetableStore(const QString &path, QString *error)
{
    BareMeet db(path);
    QList<QList<sqlite3_value *>> rows;
    return db.exec("BEGIN", error)
           && db.scan("SELECT gcID, timeID, bsTime, gID, eventID, roundID FROM tb_ER WHERE gcID > 0", {}, &rows, error)
           && db.rewrite("UPDATE tb_ER SET gcID = ?1, timeID = ?2, bsTime = ?3 WHERE gID = ?4 AND eventID = ?5 AND roundID = ?6",
                         rows, "UPDATE tb_ER SET timeID = timeID + 1 WHERE gcID > 0", {}, error)
           && db.exec("COMMIT", error);
}

// Needs only reading rights, so the file is opened read-only and no transaction is begun. The
// ORDER BY is part of the measured cost: it brings the rows of one athlete together, by gcID and
// then bsTime.
bool bareClashScan(const QString &path, int *rows, QString *error)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return bareFail(db, path, error);
    sqlite3_stmt *select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT athID, gcID, bsTime, gerID FROM vw_JAE ORDER BY athID, gcID, bsTime", -1, &select, nullptr)
        != SQLITE_OK)
        return bareFail(db, QStringLiteral("vw_JAE"), error);
    int n = 0;
    qint64 sum = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        sum += sqlite3_column_int64(select, 0) + sqlite3_column_bytes(select, 2);
        ++n;
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    if (rows)
        *rows = n;
    return sum >= 0;
}

// Renumbers in two steps because a new number may still be another athlete's old id. To swap 5 and
// 6, both are first parked at -10000005 and -10000006, then each takes its number from bench_bib;
// setting them directly could meet an id still in use.
std::optional<double> bareRenumbering(const QString &path, const QList<std::pair<qint64, qint64>> &idToNumber,
                                      QString *error)
{
    sqlite3 *db = nullptr;
    const auto fail = [&](const char *what) -> std::optional<double> {
        failWith(error, QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(sqlite3_errmsg(db))));
        sqlite3_close(db);
        return std::nullopt;
    };
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fail("open");
    if (sqlite3_exec(db, "PRAGMA foreign_keys=ON; CREATE TABLE bench_bib (parked INTEGER PRIMARY KEY, n INTEGER);"
                         " BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("prepare");
    sqlite3_stmt *insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO bench_bib VALUES (?, ?)", -1, &insert, nullptr) != SQLITE_OK)
        return fail("insert");
    for (const auto &[athID, number] : idToNumber) {
        // The timed SQL spells the offset out as 10000000, so BibParkOffset must have that same
        // value. Id 37 is then stored as -10000037, and the SQL gets 37 back from it.
        sqlite3_bind_int64(insert, 1, -athID - BibParkOffset);
        sqlite3_bind_int64(insert, 2, number);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            sqlite3_finalize(insert);
            return fail("insert");
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("commit");
    const auto ms = bench::timeMs([&] {
        return sqlite3_exec(db,
                            "BEGIN;"
                            " UPDATE tb_Ath SET athID = -athID - 10000000 WHERE athID IN (SELECT -parked - 10000000 FROM bench_bib);"
                            " UPDATE tb_Ath SET athID = B.n FROM bench_bib AS B WHERE tb_Ath.athID = B.parked;"
                            " COMMIT;",
                            nullptr, nullptr, nullptr)
               == SQLITE_OK;
    });
    if (!ms)
        return fail("renumber");
    sqlite3_close(db);
    return ms;
}

// Uses a new hash for each file and feeds it from the open device. The digests are not kept;
// asking for the result makes the hash finish its work, as a real list of digests would.
bool digestFiles(const QStringList &files, QString *error)
{
    for (const QString &file : files) {
        QFile f(file);
        QCryptographicHash hash(QCryptographicHash::Md5);
        if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
            return failWith(error, QStringLiteral("cannot read %1").arg(file));
        if (hash.result().isEmpty())
            return failWith(error, QStringLiteral("no digest of %1").arg(file));
    }
    return true;
}

// Passes the workbook reader to the general overload below. Only success or failure is kept, and
// the sheets read are dropped.
std::optional<double> plainImport(const QString &path, const ReturnedBooks &books, QString *error)
{
    return plainImport(
        path, books, [](const QString &file, QString *why) { return ExcelSheetReader::read(file, why).has_value(); }, error);
}

// Times the reading and the writing together: all files are read before the database is opened,
// and the rows inserted come from books, not from what read produced.
std::optional<double> plainImport(const QString &path, const ReturnedBooks &books,
                                  const std::function<bool(const QString &file, QString *error)> &read, QString *error)
{
    return bench::timeMs([&] {
        for (const QString &file : books.files)
            if (!read(file, error))
                return false;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return failWith(error, QStringLiteral("cannot open %1").arg(path));
        }
        sqlite3_stmt *drop = nullptr;
        sqlite3_stmt *ath = nullptr;
        sqlite3_stmt *sign = nullptr;
        // An imported workbook replaces its unit's athletes, and their entries and results go
        // with them as the meet's keys say: the bare pass deletes them too, with the keys on.
        bool ok = sqlite3_exec(db, "PRAGMA foreign_keys=ON; BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK
                  && sqlite3_prepare_v2(db, "DELETE FROM tb_Ath WHERE tID = ?", -1, &drop, nullptr) == SQLITE_OK
                  && sqlite3_prepare_v2(db, "INSERT INTO tb_Ath (athID, tID, name, sex, birth, aNo, Remark) VALUES (?, ?, ?, ?, ?, ?, '')",
                                        -1, &ath, nullptr) == SQLITE_OK
                  && sqlite3_prepare_v2(db, "INSERT INTO tb_Sign (athID, gID, eventID, eTeam) VALUES (?, ?, ?, '')", -1, &sign,
                                        nullptr) == SQLITE_OK;
        // The athletes list repeats a unit's tID for each of its athletes; the set makes the
        // delete run once per unit. All deletes come before the first insert, so none of them can
        // remove a new row.
        QSet<qint64> units;
        for (const QVariantList &a : books.athletes)
            units.insert(a.at(0).toLongLong());
        for (auto u = units.cbegin(); ok && u != units.cend(); ++u) {
            sqlite3_bind_int64(drop, 1, *u);
            ok = sqlite3_step(drop) == SQLITE_DONE && sqlite3_reset(drop) == SQLITE_OK;
        }
        QList<qint64> ids;
        qint64 up = 2000000;
        qint64 down = -2000000;
        for (qsizetype i = 0; ok && i < books.athletes.size(); ++i) {
            const QVariantList &a = books.athletes.at(i);
            // An athlete with an empty name gets an id from the negative range and the others from
            // the positive one: "A", "", "B" become 2000000, -2000000, 2000001.
            const qint64 id = a.at(1).toString().isEmpty() ? down-- : up++;
            // ids keeps the order of books.athletes, because the entries name their athlete by
            // index in that list.
            ids << id;
            sqlite3_bind_int64(ath, 1, id);
            sqlite3_bind_int64(ath, 2, a.at(0).toLongLong());
            // Fields 1 to 4 go to parameters 3 to 6, after athID and tID. SQLITE_TRANSIENT makes
            // SQLite copy the bytes, which is needed as text is gone before the statement is
            // stepped.
            for (int c = 1; c <= 4; ++c) {
                const QByteArray text = a.at(c).toString().toUtf8();
                sqlite3_bind_text(ath, c + 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
            ok = sqlite3_step(ath) == SQLITE_DONE && sqlite3_reset(ath) == SQLITE_OK;
        }
        for (qsizetype i = 0; ok && i < books.entries.size(); ++i) {
            const QVariantList &e = books.entries.at(i);
            sqlite3_bind_int64(sign, 1, ids.at(e.at(0).toInt()));
            sqlite3_bind_int(sign, 2, e.at(1).toInt());
            sqlite3_bind_int(sign, 3, e.at(2).toInt());
            ok = sqlite3_step(sign) == SQLITE_DONE && sqlite3_reset(sign) == SQLITE_OK;
        }
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        // The message is taken before the statements are finalized and the connection closed.
        // Closing without a COMMIT rolls the whole import back.
        if (!ok)
            failWith(error, QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_finalize(drop);
        sqlite3_finalize(ath);
        sqlite3_finalize(sign);
        sqlite3_close(db);
        return ok;
    });
}

// Hands SQLite its own address, so the object must stay in place while it traces. A connection has
// a single trace callback: a second ReadTrace on it would replace the first. Without a handle
// nothing is recorded.
ReadTrace::ReadTrace(const QSqlDatabase &db) : m_db(sqliteHandleOf(db))
{
    if (m_db)
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &ReadTrace::onStatement, this);
}

// Removes the callback so that SQLite cannot call into a destroyed object. The connection must
// still be open here, as m_db is only borrowed from it.
ReadTrace::~ReadTrace()
{
    if (m_db)
        sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
}

// Called by SQLite as a statement starts to run, with the ReadTrace as self. A statement asked
// twice with the value 5 is kept once, and with 6 it is kept again, because the text compared has
// the values filled in.
int ReadTrace::onStatement(unsigned type, void *self, void *statement, void *sql)
{
    auto *trace = static_cast<ReadTrace *>(self);
    auto *stmt = static_cast<sqlite3_stmt *>(statement);
    // A trigger's program is told with its comment text: only statements of the writer count.
    if (type != SQLITE_TRACE_STMT || !stmt || qstrncmp(static_cast<const char *>(sql), "--", 2) == 0
        || !sqlite3_stmt_readonly(stmt) || sqlite3_column_count(stmt) == 0)
        return 0;
    // The expanded text can be null, for instance when memory runs out, and the unexpanded SQL is
    // then used. It belongs to the caller, so it is copied and freed with sqlite3_free.
    char *expanded = sqlite3_expanded_sql(stmt);
    const QByteArray text(expanded ? expanded : static_cast<const char *>(sql));
    sqlite3_free(expanded);
    if (!trace->m_seen.contains(text)) {
        trace->m_seen.insert(text);
        trace->m_statements.append(text);
    }
    return 0;
}

// Goes through a Qt connection instead of BareMeet because registerJetFunctions takes a
// QSqlDatabase. The statements are run without binding anything, so they must carry their values
// in the text, as ReadTrace records them.
bool bareReads(const QString &path, const QList<QByteArray> &statements, QString *error)
{
    const QString name = QStringLiteral("bare-reads-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = true;
    {
        // The inner block lets db go out of scope before removeDatabase, which requires that no
        // QSqlDatabase object still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        sqlite3 *h = db.open() && registerJetFunctions(db) ? sqliteHandleOf(db) : nullptr;
        if (!h)
            ok = failWith(error, QStringLiteral("%1: cannot open").arg(path));
        for (qsizetype i = 0; ok && i < statements.size(); ++i) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(h, statements.at(i).constData(), -1, &stmt, nullptr) != SQLITE_OK) {
                ok = failWith(error, QStringLiteral("%1: %2").arg(QString::fromUtf8(statements.at(i)), QString::fromUtf8(sqlite3_errmsg(h))));
                break;
            }
            int rc;
            qint64 bytes = 0;
            // Asking for each column's length makes SQLite fetch the value, so long texts are paid
            // for too. The loop also ends on an error, which is why rc is compared with
            // SQLITE_DONE afterwards.
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                    bytes += sqlite3_column_bytes(stmt, c);
            if (rc != SQLITE_DONE || bytes < 0)
                ok = failWith(error, QStringLiteral("%1: %2").arg(QString::fromUtf8(statements.at(i)), QString::fromUtf8(sqlite3_errmsg(h))));
            sqlite3_finalize(stmt);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Holds all parts in memory between closing the template and creating the target. The template's
// own document part is read like the others but not kept, and documentXml is added last in its
// place.
bool bareDocxWrite(const QString &templatePath, const QByteArray &documentXml, const QString &target, QString *error)
{
    int code = 0;
    zip_t *in = zip_open(QFile::encodeName(templatePath).constData(), ZIP_RDONLY, &code);
    if (!in)
        return failWith(error, QStringLiteral("%1: cannot open (%2)").arg(templatePath).arg(code));
    QList<std::pair<QByteArray, QByteArray>> parts;
    const zip_int64_t count = zip_get_num_entries(in, 0);
    bool ok = count >= 0;
    for (zip_int64_t i = 0; ok && i < count; ++i) {
        zip_stat_t st;
        zip_file_t *f = zip_stat_index(in, zip_uint64_t(i), 0, &st) == 0 ? zip_fopen_index(in, zip_uint64_t(i), 0) : nullptr;
        ok = f != nullptr;
        if (!ok)
            break;
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        // A short read counts as a failure, so a part is never passed on half filled.
        ok = zip_fread(f, data.data(), st.size) == zip_int64_t(st.size);
        zip_fclose(f);
        // st.name belongs to the open archive, so the name is copied before zip_discard.
        if (qstrcmp(st.name, "word/document.xml") != 0)
            parts.append({QByteArray(st.name), data});
    }
    zip_discard(in);
    if (!ok)
        return failWith(error, QStringLiteral("%1: cannot read its parts").arg(templatePath));
    parts.append({QByteArrayLiteral("word/document.xml"), documentXml});
    zip_t *out = zip_open(QFile::encodeName(target).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!out)
        return failWith(error, QStringLiteral("%1: cannot create (%2)").arg(target).arg(code));
    for (const auto &[name, data] : parts) {
        // The last argument 0 means libzip neither copies nor frees the bytes. It reads them only
        // in zip_close, so parts must stay alive and unchanged until then; the loop takes
        // references for the same reason.
        zip_source_t *src = zip_source_buffer(out, data.constData(), zip_uint64_t(data.size()), 0);
        if (!src || zip_file_add(out, name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // zip_file_add takes over the source only when it succeeds, so after a failure it has
            // to be freed here.
            if (src)
                zip_source_free(src);
            zip_discard(out);
            return failWith(error, QStringLiteral("%1: cannot add %2").arg(target, QString::fromUtf8(name)));
        }
    }
    // This is where the package is compressed and written. A failed zip_close leaves the archive
    // open, so the error text is read first and the archive then discarded.
    if (zip_close(out) != 0) {
        const QString why = QString::fromLocal8Bit(zip_strerror(out));
        zip_discard(out);
        return failWith(error, QStringLiteral("%1: %2").arg(target, why));
    }
    return true;
}

} // namespace bench
