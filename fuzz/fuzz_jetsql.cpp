// The query dialect: the rewriter that every statement passes through, and the query functions
// that a view stored in a meet file runs on whatever values the file holds.
#include "core/jetfunctions.h"
#include "fuzzinput.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <sqlite3.h>

namespace {

int fuzzSteps = 0; // thousands of SQLite steps of the statement that runs
const QString kFuzzConnection = QStringLiteral("fuzz");
QCoreApplication *fuzzApp = nullptr;

sqlite3 *fuzzConnection()
{
    static sqlite3 *handle = [] {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kFuzzConnection);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open() || !registerJetFunctions(db)) {
            std::fprintf(stderr, "no SQLite connection with the query functions\n");
            std::abort();
        }
        sqlite3 *h = sqliteHandleOf(db);
        // Statements stay inside the one database in memory and end soon.
        sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_limit(h, SQLITE_LIMIT_LENGTH, 1000000);
        sqlite3_progress_handler(h, 1000, [](void *) { return ++fuzzSteps > 100 ? 1 : 0; }, nullptr);
        return h;
    }();
    return handle;
}

// Binds a value of the kind the next byte picks: Null, a whole number, a real, a text.
void bindFuzzedValue(sqlite3_stmt *stmt, int index, FuzzInput &in)
{
    switch (in.byte() % 4) {
    case 0: sqlite3_bind_null(stmt, index); break;
    case 1: sqlite3_bind_int64(stmt, index, in.int64()); break;
    case 2: sqlite3_bind_double(stmt, index, in.real()); break;
    default: {
        const QByteArray text = in.piece();
        sqlite3_bind_text(stmt, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

// Runs the statement to its end (or the progress handler's stop); errors are answers too.
void runToEnd(sqlite3_stmt *stmt)
{
    fuzzSteps = 0;
    for (int rows = 0; rows < 100 && sqlite3_step(stmt) == SQLITE_ROW; ++rows) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            (void)sqlite3_column_text(stmt, c);
    }
}

const char *const kCalls[] = {
    "SELECT Val(?1)",           "SELECT Mid(?1, ?2)",      "SELECT Mid(?1, ?2, ?3)",
    "SELECT InStr(?1, ?2)",     "SELECT InStr(?1, ?2, ?3)", "SELECT JetLeft(?1, ?2)",
    "SELECT JetRight(?1, ?2)",  "SELECT Len(?1)",          "SELECT Format(?1)",
    "SELECT Format(?1, ?2)",    "SELECT Nz(?1, ?2)",       "SELECT CStr(?1)",
    "SELECT Cat(?1, ?2, ?3)",   "SELECT IntDiv(?1, ?2)",   "SELECT Mod(?1, ?2)",
    "SELECT JetLike(?1, ?2)",   "SELECT First(?1), Last(?2)",
};

// The connection and the application end before the SQL module's own statics: the exit runs
// its handlers and destroys statics in the reverse order of their making, and the module's
// statics were made when the connection was, after the application.
void fuzzTeardown()
{
    QSqlDatabase::database(kFuzzConnection, false).close();
    QSqlDatabase::removeDatabase(kFuzzConnection);
    delete fuzzApp;
    fuzzApp = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // A program that replays the corpus (the tests) has its application already.
    if (!QCoreApplication::instance())
        fuzzApp = new QCoreApplication(*argc, *argv);
    fuzzConnection();
    std::atexit(fuzzTeardown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    sqlite3 *h = fuzzConnection();
    FuzzInput in(data, size);

    // One function on fuzzed values.
    const std::size_t call = in.byte() % (sizeof kCalls / sizeof kCalls[0]);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(h, kCalls[call], -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", kCalls[call], sqlite3_errmsg(h));
        std::abort();
    }
    for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i)
        bindFuzzedValue(stmt, i, in);
    runToEnd(stmt);
    sqlite3_finalize(stmt);

    // The rest as the text of a query: the rewriter keeps every position of the text in the
    // masked form, and the rewritten query runs against the functions.
    const QString sql = in.text();
    FUZZ_CHECK(maskSqlLiterals(sql).size() == sql.size());
    const QByteArray rewritten = jetToSqlite(QStringLiteral("SELECT ") + sql).toUtf8();
    if (sqlite3_prepare_v2(h, rewritten.constData(), static_cast<int>(rewritten.size()), &stmt, nullptr) == SQLITE_OK
        && stmt) {
        if (sqlite3_stmt_readonly(stmt))
            runToEnd(stmt);
        sqlite3_finalize(stmt);
    }
    (void)jetLike(in.text(), in.text());
    return 0;
}
