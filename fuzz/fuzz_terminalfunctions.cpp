// The functions terminals' statements run in place of SQLite's own and the program's (trim,
// ltrim, rtrim, replace, instr, like, glob, InStr, JetLike): on any values a terminal can make
// (texts of any bytes, blobs, numbers, Null) each gives what the original gives, error for error.
// Bytes: one that picks the call, then for each of its values a byte that picks the kind (Null,
// a whole number, a real, a text, a blob) and the value (up to the next zero byte for a text or
// a blob). The one difference allowed: a JetLike pattern longer than LIKE's limit is refused.
#include "core/jetfunctions.h"
#include "fuzzinput.h"
#include "services/terminalfunctions.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <sqlite3.h>

namespace {

const QString kFuzzOriginals = QStringLiteral("fuzz-terminal-originals");
const QString kFuzzBounded = QStringLiteral("fuzz-terminal-bounded");
QCoreApplication *fuzzTerminalApp = nullptr;
TerminalBudget fuzzBudget; // never armed: no call gives up

sqlite3 *fuzzTerminalConnection(bool bounded)
{
    static sqlite3 *handles[2] = {nullptr, nullptr};
    if (!handles[bounded]) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), bounded ? kFuzzBounded : kFuzzOriginals);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open() || !registerJetFunctions(db) || (bounded && !registerTerminalFunctions(sqliteHandleOf(db), &fuzzBudget))) {
            std::fprintf(stderr, "no SQLite connection with the functions\n");
            std::abort();
        }
        handles[bounded] = sqliteHandleOf(db);
        // As on the terminals' connections, on both sides.
        sqlite3_limit(handles[bounded], SQLITE_LIMIT_LENGTH, 256 * 1024);
        sqlite3_limit(handles[bounded], SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 1000);
    }
    return handles[bounded];
}

const char *const kTerminalCalls[] = {
    "trim(?1)",        "trim(?1, ?2)",      "ltrim(?1)",    "ltrim(?1, ?2)",  "rtrim(?1)",      "rtrim(?1, ?2)",
    "replace(?1, ?2, ?3)", "instr(?1, ?2)", "?1 LIKE ?2",   "like(?2, ?1, ?3)", "?1 GLOB ?2", "InStr(?1, ?2)",
    "InStr(?1, ?2, ?3)", "JetLike(?1, ?2)",
};

// The call on one side: its value as quote() writes it, or the error.
QByteArray fuzzTerminalCall(bool bounded, const char *call, const QList<std::pair<int, QByteArray>> &values)
{
    sqlite3 *h = fuzzTerminalConnection(bounded);
    const QByteArray sql = QByteArray("SELECT quote(") + call + ")";
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.constData(), sqlite3_errmsg(h));
        std::abort();
    }
    for (int i = 1; i <= sqlite3_bind_parameter_count(stmt) && i <= values.size(); ++i) {
        const auto &[kind, bytes] = values[i - 1];
        switch (kind) {
        case 0: sqlite3_bind_null(stmt, i); break;
        case 1: sqlite3_bind_int64(stmt, i, bytes.toLongLong()); break;
        case 2: sqlite3_bind_double(stmt, i, bytes.toDouble()); break;
        case 3: sqlite3_bind_text(stmt, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT); break;
        default: sqlite3_bind_blob(stmt, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT); break;
        }
    }
    QByteArray result;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        result = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)), sqlite3_column_bytes(stmt, 0));
    else
        result = QByteArray("error: ") + sqlite3_errmsg(h);
    sqlite3_finalize(stmt);
    return result;
}

void fuzzTerminalTeardown()
{
    for (const QString &name : {kFuzzOriginals, kFuzzBounded}) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    delete fuzzTerminalApp;
    fuzzTerminalApp = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // A program that replays the corpus (the tests) has its application already.
    if (!QCoreApplication::instance())
        fuzzTerminalApp = new QCoreApplication(*argc, *argv);
    fuzzTerminalConnection(false);
    fuzzTerminalConnection(true);
    std::atexit(fuzzTerminalTeardown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size);
    const char *call = kTerminalCalls[in.byte() % (sizeof kTerminalCalls / sizeof kTerminalCalls[0])];
    QList<std::pair<int, QByteArray>> values;
    for (int i = 0; i < 3; ++i) {
        const int kind = in.byte() % 5;
        values.append({kind, kind == 0 ? QByteArray() : in.piece()});
    }
    const QByteArray bounded = fuzzTerminalCall(true, call, values);
    // The program's JetLike knows no limit of its own; on terminals' connections its pattern is
    // held to the one of LIKE.
    if (std::strcmp(call, "JetLike(?1, ?2)") == 0 && values[1].first >= 3 && values[1].second.size() > 1000) {
        FUZZ_CHECK(bounded == "error: LIKE or GLOB pattern too complex");
        return 0;
    }
    FUZZ_CHECK(bounded == fuzzTerminalCall(false, call, values));
    return 0;
}
