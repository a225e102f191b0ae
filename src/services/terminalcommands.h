// What the officials' terminals ask of the meet through the data server: queries (GRS),
// check-ins (UJL), results (UCJ), row replacements (URS) and single statements (SQL). It has no
// socket: it answers the server's DataArrival through SendData, and the data service window
// hosts it and tells it the competition unit chosen there.
//
// Terminals are outside the program, so everything they send is held to a few rules:
//  - every command that writes is one batch: it is answered only when all of it was stored,
//    and anything that fails leaves the meet as it was (no answer then, as for a refusal);
//    none is taken while the program has a change of its own under way on the meet;
//  - heads and keys are whole numbers, bound, never put into SQL;
//  - nothing a terminal sends reads a password or key: no column whose name says it holds one
//    (isTerminalSecretColumn, judged on every column a statement reads, so a column added to
//    the schema later is covered too), nothing of the database password's table and not the
//    schedule lock's settings row;
//  - a statement calls only the plain functions of queries (terminalFunctions);
//  - a query (GRS) runs on a read-only connection of its own, as one SELECT;
//  - URS and SQL reach only the writable tables (terminalWritableTables): URS one SELECT of one
//    of them, SQL one INSERT, UPDATE or DELETE on them; no schema change, ATTACH, PRAGMA,
//    transaction or second statement;
//  - one statement holds the program for a moment at most: no value it makes or reads may be
//    longer than TerminalMaxValueBytes, no pattern longer than TerminalMaxPatternBytes, a
//    query's answer no longer than MaxAnswerChars, SQLite's printf (which repeats a character
//    as often as asked in one step) is not called, and a statement still running after
//    TerminalWorkLimit's time is stopped (a query then answers "RsE读取记录错误", anything
//    else nothing), so the next request is served.
// Each text is checked by SQLite's authorizer on the statement as SQLite compiled it.
//
// The host's part:
//     TerminalCommands commands(server, meetDa, ctx, links, context.PlaySound);
//     commands.setRbgcID(chosenGcID);   // at every choice of unit
// and nothing else: the commands live as long as the object. links and PlaySound may be empty.
#pragma once
#include "meetdb/meetdbfiles.h"
#include "meetdb/rules/roundkey.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct AppContext;
class DATServer;
class DataAccess;
class ResultEntryLinks;
struct sqlite3;

// The tables URS and SQL may change, the only place they are listed.
const QStringList &terminalWritableTables();

// The functions a terminal's statement may call, the only place they are listed: SQLite's core
// scalar, date and aggregate functions, less those that tell of the program's inside or change
// it (load_extension, sqlite_*, changes and the like) and printf, and the program's own query
// functions (core/jetfunctions.h). format is listed for the program's Format (one or two
// arguments); with more it is SQLite's printf, which is refused. Functions of the schema's own
// views and triggers are not held to the list.
const QStringList &terminalFunctions();

// Whether a column holds a password or key, by its name alone (case ignored): a name that
// contains "password", "passwd", "pwd", "pws", "secret", "key", "token", "salt" or "digest"
// (sPassword, oPassword, bcPWS of the teams; a digest or salt is what a password is tried
// against). A name is all the schema says of a column, so the rule errs on refusing.
bool isTerminalSecretColumn(const QString &column);

// What one text or blob a terminal's statement makes or reads may hold (SQLite's length limit on
// the connection while it runs). One call of a function does its work in one step that no
// bound of work stops, and some (instr, replace, LIKE) take time growing with the square of
// their texts' lengths: at this length the slowest such call stays within a fraction of a
// second. A longer value (a large photo) is not for terminals.
inline constexpr int TerminalMaxValueBytes = 256 * 1024;
// The longest LIKE or GLOB pattern, for the same reason.
inline constexpr int TerminalMaxPatternBytes = 1000;
// The work one terminal's statement may do on the program's thread: stopped after a quarter of
// a second, the clock read every thousand steps.
inline constexpr SqliteWorkLimit TerminalWorkLimit{20'000'000, 250, 1000};

// What check-ins and results carry, read before anything is written: a request that does not
// read as a whole is refused as a whole (nullopt, *why says what).
// UJL "gerID|sgID￥;athID|remark;…": an athID that is no whole number names no athlete.
struct TerminalCheckIn {
    RoundKey round;
    int sgID = 0;
    QList<std::pair<std::optional<qint64>, QString>> items;
};
std::optional<TerminalCheckIn> readTerminalCheckIn(const QString &DAT, QString *why = nullptr);

// UCJ "gerID|sgID￥…" for one heat or "gerID￥…" for a whole round (sgID 0), then
// ";sgID|LO|result|pos|mpos|remark" with "|Aff" as a seventh field where Aff is replaced.
struct TerminalResultRow {
    int sgID = 0;
    int LO = 0;
    QString result;
    qint64 pos = 0;
    qint64 mpos = 0;
    QString remark;
    std::optional<QString> Aff;
};
struct TerminalResults {
    RoundKey round;
    int sgID = 0;
    bool oneHeat = false; // the head named a heat: rows of other heats are skipped
    QList<TerminalResultRow> rows;
};
std::optional<TerminalResults> readTerminalResults(const QString &DAT, QString *why = nullptr);

// URS "query￥v↑v↓v↑v↓…": the text after the last "↓" is no row.
struct TerminalRows {
    QString query;
    QList<QStringList> rows;
};
std::optional<TerminalRows> readTerminalRows(const QString &DAT, QString *why = nullptr);

// How a terminal's statement is held, for checkTerminalStatement.
enum class TerminalStatementKind {
    Query,         // one SELECT, reading no secret (GRS)
    WritableQuery, // one SELECT of exactly one writable table (URS)
    Change,        // one INSERT, UPDATE or DELETE on writable tables, reading no secret (SQL)
};

// Compiles sql (SQLite's form) on the connection under the rules of kind, runs nothing, and
// tells whether it may run; *why says what was refused, *table (WritableQuery) the table read.
bool checkTerminalStatement(sqlite3 *db, const QString &sql, TerminalStatementKind kind, QString *why = nullptr,
                            QString *table = nullptr);

class TerminalCommands : public QObject {
    Q_OBJECT
public:
    // The answers.
    static inline const QString ReadFailed = QStringLiteral("RsE读取记录错误");
    static inline const QString CheckInStored = QStringLiteral("更新检录成功！");
    static inline const QString ResultsStored = QStringLiteral("成绩提交成功！");
    static inline const QString RowsReplaced = QStringLiteral("更新记录集成功！");
    static inline const QString StatementRun = QStringLiteral("SQL语句执行成功！");
    // A query's answer longer than this many characters is refused as a failed query: its rows
    // are made within the bound of work, and then the answer is encoded, signed and sent on the
    // program's thread too.
    static constexpr qsizetype MaxAnswerChars = 4 * 1024 * 1024;

    // server: whose DataArrival is answered; da: the open meet (its working copy), written by
    // UJL, UCJ, URS and SQL; ctx: the meet name (CurGameName) and the program folder (AppPath);
    // links: result entry's, told of delivered heats (may be null); PlaySound: the shell's
    // player of a sound file (a full path; empty: no sound).
    TerminalCommands(DATServer &server, DataAccess &da, const AppContext &ctx, ResultEntryLinks *links,
                     std::function<void(const QString &file)> PlaySound = {}, QObject *parent = nullptr);
    ~TerminalCommands() override;

    // The competition unit whose gcID stands for "<gcID>" in queries.
    void setRbgcID(int gcID) { m_rbgcID = gcID; }
    int rbgcID() const { return m_rbgcID; }
    // The work one query or statement may do (default: TerminalWorkLimit).
    void setWorkLimit(SqliteWorkLimit limit) { m_limit = limit; }

    // The answer to a command, or none when it gets none (unknown, refused or failed).
    std::optional<QString> answer(const QString &CD, const QString &DAT);

    // The commands themselves.
    QString GetRs(const QString &DAT);
    bool SaveClientCheckIn(const QString &DAT);
    bool SaveClientResults(const QString &DAT);
    bool ReplaceRsRows(const QString &DAT);
    bool RunClientSql(const QString &DAT);

    // Why the last command was refused or failed ("" after a success), for the log and tests.
    QString lastProblem() const { return m_problem; }

private:
    bool refuse(const QString &why);
    // The read-only connection to the working copy, (re)opened when needed; nullptr when it
    // cannot be opened.
    sqlite3 *readConnection();
    void closeReadConnection();

    DataAccess &m_da;
    const AppContext &m_ctx;
    ResultEntryLinks *m_links;
    std::function<void(const QString &file)> m_PlaySound;
    int m_rbgcID = 0;
    SqliteWorkLimit m_limit = TerminalWorkLimit;
    QString m_problem;
    QString m_readName;  // the connection's name among Qt's
    QString m_readPath;  // the file it reads
};
