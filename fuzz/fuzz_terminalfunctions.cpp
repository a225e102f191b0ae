// The functions terminals' statements run in place of SQLite's own and the program's (trim,
// ltrim, rtrim, replace, instr, like, glob, InStr with a start, JetLike): on any values a terminal
// can make (texts of any bytes, blobs, numbers, Null) each gives what the original gives, error
// for error: SQLite's own on a connection without the program's functions (instr and InStr of two
// values are one function to SQLite, and on terminals' connections it is SQLite's), the
// program's on one with them.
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

// SQLite's own functions, the program's added to them, and the terminals' in place of both.
enum FuzzSide { FuzzSqlite, FuzzProgram, FuzzBounded };
const char *const kFuzzSides[] = {"fuzz-terminal-sqlite", "fuzz-terminal-program", "fuzz-terminal-bounded"};
QCoreApplication *fuzzTerminalApp = nullptr;
TerminalBudget fuzzBudget; // never armed: no call gives up

sqlite3 *fuzzTerminalConnection(FuzzSide side)
{
    static sqlite3 *handles[3] = {nullptr, nullptr, nullptr};
    if (!handles[side]) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QString::fromLatin1(kFuzzSides[side]));
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open() || (side != FuzzSqlite && !registerJetFunctions(db))
            || (side == FuzzBounded && !registerTerminalFunctions(sqliteHandleOf(db), &fuzzBudget))) {
            std::fprintf(stderr, "no SQLite connection with the functions\n");
            std::abort();
        }
        handles[side] = sqliteHandleOf(db);
        // As on the terminals' connections, on every side.
        sqlite3_limit(handles[side], SQLITE_LIMIT_LENGTH, 256 * 1024);
        sqlite3_limit(handles[side], SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 1000);
    }
    return handles[side];
}

// Each call and the side whose function it stands for.
const std::pair<const char *, FuzzSide> kTerminalCalls[] = {
    {"trim(?1)", FuzzSqlite},          {"trim(?1, ?2)", FuzzSqlite},     {"ltrim(?1)", FuzzSqlite},
    {"ltrim(?1, ?2)", FuzzSqlite},     {"rtrim(?1)", FuzzSqlite},        {"rtrim(?1, ?2)", FuzzSqlite},
    {"replace(?1, ?2, ?3)", FuzzSqlite}, {"instr(?1, ?2)", FuzzSqlite},  {"?1 LIKE ?2", FuzzSqlite},
    {"like(?2, ?1, ?3)", FuzzSqlite},  {"?1 GLOB ?2", FuzzSqlite},       {"InStr(?1, ?2)", FuzzSqlite},
    {"InStr(?1, ?2, ?3)", FuzzProgram}, {"JetLike(?1, ?2)", FuzzProgram},
};

// The call on one side: its value as quote() writes it, or the error.
QByteArray fuzzTerminalCall(FuzzSide side, const char *call, const QList<std::pair<int, QByteArray>> &values)
{
    sqlite3 *h = fuzzTerminalConnection(side);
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
    for (const char *side : kFuzzSides) {
        QSqlDatabase::database(QString::fromLatin1(side), false).close();
        QSqlDatabase::removeDatabase(QString::fromLatin1(side));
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
    for (const FuzzSide side : {FuzzSqlite, FuzzProgram, FuzzBounded})
        fuzzTerminalConnection(side);
    std::atexit(fuzzTerminalTeardown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size);
    const auto &[call, original] = kTerminalCalls[in.byte() % (sizeof kTerminalCalls / sizeof kTerminalCalls[0])];
    QList<std::pair<int, QByteArray>> values;
    for (int i = 0; i < 3; ++i) {
        const int kind = in.byte() % 5;
        values.append({kind, kind == 0 ? QByteArray() : in.piece()});
    }
    const QByteArray bounded = fuzzTerminalCall(FuzzBounded, call, values);
    // The program's JetLike knows no limit of its own; on terminals' connections its pattern is
    // held to the one of LIKE.
    if (std::strcmp(call, "JetLike(?1, ?2)") == 0 && values[1].first >= 3 && values[1].second.size() > 1000) {
        FUZZ_CHECK(bounded == "error: LIKE or GLOB pattern too complex");
        return 0;
    }
    FUZZ_CHECK(bounded == fuzzTerminalCall(original, call, values));
    return 0;
}
