// The officials' terminals' queries (GRS), check-ins (UJL), results (UCJ), row replacements
// (URS) and single statements (SQL) on the meet's working copy, through two connections of
// their own (one that only reads, one for writes), used from one thread: the data service runs
// them beside the window (services/terminalcommands.h), which never waits on them.
//
// Terminals are outside the program, so everything they send is held to a few rules:
//  - every command that writes is one transaction: it is answered as stored only when all of it
//    was stored, and anything that fails leaves the meet as it was; a check-in or results that
//    name a heat, lane or athlete the meet does not have, carry no row, more rows than
//    TerminalMaxRows, a value longer than its column is used for or a value with a separator
//    of the answers ("↑", "↓", "￥") store nothing and are answered with a failure that says so;
//  - a lock the program holds is never waited for: a query then answers "RsE读取记录错误" and a
//    write gets no answer, so that the terminal sends it again;
//  - heads and keys are whole numbers, bound, never put into SQL;
//  - nothing a terminal sends reads a password or key: no column whose name says it holds one
//    (isTerminalSecretColumn), nothing of the database password's table and not the schedule
//    lock's settings row. What counts is what the compiled statement reads, whatever the words
//    it was written in (a join USING or NATURAL, a subquery, a view or a CTE named like a
//    column), so a column added to the schema later is covered too;
//  - a statement calls only the plain functions of queries (terminalFunctions);
//  - a query (GRS) runs on the connection that only reads, as one SELECT; a value it reads is
//    answered as one field, whatever it holds (a separator in it is answered as "?");
//  - URS and SQL reach only the writable tables (terminalWritableTables): URS one SELECT of one
//    of them, SQL one INSERT, UPDATE or DELETE on them; no schema change, ATTACH, PRAGMA,
//    transaction or second statement;
//  - one statement takes a moment at most: no value it makes or reads may be longer than
//    TerminalMaxValueBytes, no pattern longer than TerminalMaxPatternBytes, no statement longer
//    than TerminalMaxStatementBytes, no more than TerminalMaxArguments arguments to a function
//    and TerminalMaxColumns columns to a row, SQLite's printf (which repeats a character as
//    often as asked in one step) is not called, the functions whose work grows with the
//    product of their arguments' lengths are the bounded ones of services/terminalfunctions.h,
//    and a command (check-ins and results too) still running after TerminalWorkLimit's time is
//    stopped. A command over its time is over it however late that was seen: one that ended
//    after its time is taken as stopped. A query then answers "RsE读取记录错误", a check-in or
//    results that it stored nothing (TerminalAnswers::TookTooLong), a row replacement or
//    statement nothing. A check-in or results within their bounds runs well inside that time:
//    it reads its heat's or round's rows once and writes each row by its key, every statement
//    prepared once for the command;
//  - a row replacement or statement changes TerminalMaxWriteBytes of rows at most; a larger
//    one stores nothing and is answered TerminalAnswers::WriteTooLarge;
//  - an answer is at most TerminalAnswers::MaxAnswerBytes in code page 936; a longer one is
//    answered TerminalAnswers::AnswerTooLong.
// Each text is checked by SQLite's authorizer and by the program SQLite compiled it into.
#pragma once
#include "meetdb/meetdbfiles.h"
#include "meetdb/rules/roundkey.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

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
// against), and the teams' WebSign, the sign-up site's record of a team that carries the
// team's password there. A name is all the schema says of a column, so the rule errs on
// refusing.
bool isTerminalSecretColumn(const QString &column);

// What one text or blob a terminal's statement makes or reads may hold (SQLite's length limit on
// the connection while it runs). A longer value (a large photo) is not for terminals.
inline constexpr int TerminalMaxValueBytes = 256 * 1024;
// The longest LIKE or GLOB pattern.
inline constexpr int TerminalMaxPatternBytes = 1000;
// The longest statement text (in SQLite's form): one row's work between two looks at the clock
// grows with the number of operations the text can hold.
inline constexpr int TerminalMaxStatementBytes = 16 * 1024;
// The most arguments of one function call, and the fewest columns a row may have (the widest
// table of the meet raises it: a query of all its columns must be possible). With the length
// of a value they bound what one row holds in memory.
inline constexpr int TerminalMaxArguments = 32;
inline constexpr int TerminalMaxColumns = 64;
// The work one terminal's statement may do: stopped after a quarter of a second, the clock read
// every hundred steps.
inline constexpr SqliteWorkLimit TerminalWorkLimit{20'000'000, 250, 100};

// What one row replacement (URS) or statement (SQL) may change of the meet's rows: the rows it
// inserts, updates (before and after) and deletes, their values' bytes together, as a query's
// answer is bounded. A larger write stores nothing and is answered TerminalAnswers::WriteTooLarge.
inline constexpr qint64 TerminalMaxWriteBytes = 2 * 1024 * 1024;

// The most rows of one check-in or results, and the longest values they may carry, as the
// columns are used: a result of tb_Result.result in 12 characters, a status word or note of
// remark in 50, and the details of a result (Aff: a precise time, the attempts with their winds,
// the marks at each height) in 1000.
inline constexpr int TerminalMaxRows = 1000;
inline constexpr int TerminalMaxResultChars = 12;
inline constexpr int TerminalMaxRemarkChars = 50;
inline constexpr int TerminalMaxDetailChars = 1000;

// The answers terminals know.
struct TerminalAnswers {
    static inline const QString ReadFailed = QStringLiteral("RsE读取记录错误");
    static inline const QString CheckInStored = QStringLiteral("更新检录成功！");
    static inline const QString ResultsStored = QStringLiteral("成绩提交成功！");
    static inline const QString RowsReplaced = QStringLiteral("更新记录集成功！");
    static inline const QString StatementRun = QStringLiteral("SQL语句执行成功！");
    // Check-ins and results of which nothing is stored begin as the failed query's answer does,
    // which terminals show as a failure, and say why: what the meet does not have, or what of
    // the request is beyond its bounds.
    static inline const QString CheckInNotStored = QStringLiteral("RsE检录未保存，");
    static inline const QString ResultsNotStored = QStringLiteral("RsE成绩未保存，");
    static inline const QString CheckInRefused = CheckInNotStored + QStringLiteral("比赛中没有：");
    static inline const QString ResultsRefused = ResultsNotStored + QStringLiteral("比赛中没有：");
    // After CheckInNotStored or ResultsNotStored: the work went past TerminalWorkLimit.
    static inline const QString TookTooLong = QStringLiteral("用时过长，请分批提交");
    // Results for a heat the operator has finished: only result entry changes it now.
    static inline const QString ResultsFinished = ResultsNotStored + QStringLiteral("已完成：");
    // The longest answer, in code page 936 (a query's rows are made within the bound of work,
    // then encoded, signed and sent beside the window); a longer one is answered AnswerTooLong.
    static constexpr qsizetype MaxAnswerBytes = 1024 * 1024;
    static inline const QString AnswerTooLong = QStringLiteral("RsE读取记录错误：结果超过1MB，请分批读取");
    // A row replacement or statement changing more than TerminalMaxWriteBytes: stored nothing.
    static inline const QString WriteTooLarge = QStringLiteral("RsE未保存：写入的数据超过2MB，请分批写入");
    // A large answer for which the answers not yet read by all terminals together leave no room.
    static inline const QString ServerBusy = QStringLiteral("RsE服务器繁忙，请稍后再读取");
};

// What check-ins and results carry, read before anything is written: a request that does not
// read as a whole is refused as a whole (nullopt, *why says what). One beyond the bounds above
// is refused too, with the failure the terminal is answered in *answer ("" when it gets none).
// UJL "gerID|sgID￥;athID|remark;…": an athID that is no whole number names no athlete.
struct TerminalCheckIn {
    RoundKey round;
    int sgID = 0;
    QList<std::pair<std::optional<qint64>, QString>> items;
};
std::optional<TerminalCheckIn> readTerminalCheckIn(const QString &DAT, QString *why = nullptr, QString *answer = nullptr);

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
    bool oneHeat = false; // the head named a heat: every row must be of that heat
    QList<TerminalResultRow> rows;
};
std::optional<TerminalResults> readTerminalResults(const QString &DAT, QString *why = nullptr, QString *answer = nullptr);

// URS "query￥v↑v↓v↑v↓…": the text after the last "↓" is no row.
struct TerminalRows {
    QString query;
    QList<QStringList> rows;
};
std::optional<TerminalRows> readTerminalRows(const QString &DAT, QString *why = nullptr);

// A value as one field of a query's answer: a separator of the answer's rows or columns in it
// would make a row or column of its own in another terminal's answer, and a frame's marker
// ("$BEG$", "$END$", "$SP$") would end the answer's frame there, so they are answered as "?"
// (as a character without a form in code page 936 is).
QString terminalAnswerField(QString value);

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

// Results stored: their round and the heats result entry may show them in.
struct TerminalDelivery {
    qint64 gerID = 0;
    QList<int> heats;
};

// What one request came to: the answer (none: the terminal gets no answer at all), why it was
// refused or failed ("" after a success) and, for results stored, where result entry may show
// them; run() adds the answer in code page 936, as it is sent.
struct TerminalReply {
    std::optional<QString> answer;
    QString problem;
    std::optional<TerminalDelivery> delivered;
    QByteArray encoded;
};

class TerminalStatements {
public:
    TerminalStatements();
    ~TerminalStatements();
    TerminalStatements(const TerminalStatements &) = delete;
    TerminalStatements &operator=(const TerminalStatements &) = delete;

    // Opens both connections on the database file at path (closing those on another file);
    // false and *why when they cannot be opened.
    bool open(const QString &path, QString *why = nullptr);
    // Closes both connections: nothing of them stays on the file.
    void close();
    // How the writes are flushed (SQLite's synchronous setting): as on the program's own
    // connection. Set before the connections open.
    void setSynchronous(int level) { m_synchronous = level; }
    QString path() const { return m_path; }

    // From any thread: what runs on the connections ends at once, as if its time were spent,
    // and lets go of every lock.
    void interrupt();

    // The command CD with its data, on the file at path (opened when it is not yet); gcID stands
    // for "<gcID>" in queries.
    TerminalReply run(const QString &path, const QString &CD, const QString &DAT, int gcID, SqliteWorkLimit limit);

    // The commands themselves, on the open connections.
    TerminalReply GetRs(const QString &DAT, int gcID);
    TerminalReply SaveClientCheckIn(const QString &DAT);
    TerminalReply SaveClientResults(const QString &DAT);
    TerminalReply ReplaceRsRows(const QString &DAT);
    TerminalReply RunClientSql(const QString &DAT);

    // What a connection's schema holds for the terminals (see the source).
    struct Schema;

private:
    struct Connection;

    Connection *connection(bool write) const;

    QString m_path;
    SqliteWorkLimit m_limit = TerminalWorkLimit;
    int m_synchronous = 2; // FULL, SQLite's own
    std::unique_ptr<Connection> m_read;
    std::unique_ptr<Connection> m_write;
    // Guards the connections' handles between interrupt() and open()/close().
    mutable QMutex m_handles;
};
