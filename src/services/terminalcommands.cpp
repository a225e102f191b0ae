#include "services/terminalcommands.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/jetfunctions.h"
#include "core/recordset.h"
#include "results/resultentrylink.h"
#include "services/datserver.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace {

Q_LOGGING_CATEGORY(lcTerminals, "meet.terminals")

const QString kTerminalHeadMark = QStringLiteral("￥");
const QString kTerminalRowEnd = QStringLiteral("↓");
const QString kTerminalColumn = QStringLiteral("↑");
const QString kTerminalSound = QStringLiteral("/DAT/Sound/info.wav");
// A write that arrives while the program is in the middle of a change of its own (a box or a
// progress bar of that change lets the event loop run) would land inside that change: stored
// only if it is, and able to spoil it. It gets no answer, so the terminal sends it again.
const QString kProgramBatchOpen = QStringLiteral("the program is storing a change of its own: send again");
// The settings row of the schedule lock: it holds the lock's digest, which no terminal reads.
const QString kTerminalLockRowType = QStringLiteral("锁定前期");
// Heat 100 holds the athletes of a round run as one final over several heats.
constexpr int kTerminalWholeHeat = 100;
// The largest athID a terminal may name (team entries count down from -1).
constexpr qint64 kTerminalMaxAthID = 999999999999;
// Heats are numbered within a byte.
constexpr qint64 kTerminalMaxHeat = 255;
// The largest round key: a group number that still fits an int.
constexpr qint64 kTerminalMaxGerID = qint64(2147483647) * 1000000;

// A whole number, written with digits and an optional sign (blanks around allowed), within
// [low, high]; nothing else.
std::optional<qint64> terminalNumber(const QString &text, qint64 low, qint64 high)
{
    static const QRegularExpression kDigits(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    const QString t = text.trimmed();
    if (!kDigits.match(t).hasMatch())
        return std::nullopt;
    const qint64 value = t.toLongLong();
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<RoundKey> terminalRound(const QString &text)
{
    const auto gerID = terminalNumber(text, 0, kTerminalMaxGerID);
    if (!gerID)
        return std::nullopt;
    const RoundKey key = RoundKey::fromGerID(*gerID);
    if (key.gerID() != *gerID)
        return std::nullopt;
    return key;
}

// "head￥;item;item…" as the head's fields and the items (what comes before the first ";" is
// no item); false without "￥".
bool splitTerminalRequest(const QString &DAT, QStringList *head, QStringList *items)
{
    const qsizetype mark = DAT.indexOf(kTerminalHeadMark);
    if (mark < 0)
        return false;
    *head = DAT.left(mark).split(QLatin1Char('|'));
    *items = DAT.mid(mark + 1).split(QLatin1Char(';'));
    items->removeFirst();
    return true;
}

QVariantMap terminalRoundBinds(const RoundKey &key)
{
    return {{QStringLiteral("g"), key.gID}, {QStringLiteral("e"), key.eventID}, {QStringLiteral("r"), key.roundID}};
}

const QString kTerminalRoundWhere = QStringLiteral(" WHERE gID = :g AND eventID = :e AND roundID = :r");

bool terminalSameName(const char *name, const QString &wanted)
{
    return name && QString::fromUtf8(name).compare(wanted, Qt::CaseInsensitive) == 0;
}

bool terminalWritable(const char *name)
{
    for (const QString &table : terminalWritableTables())
        if (terminalSameName(name, table))
            return true;
    return false;
}

// What the authorizer saw of one statement.
struct TerminalAuthorizer {
    TerminalStatementKind kind;
    bool viaFilteredSettings = false; // the connection reads tb_sys through its filtered view
    QString refused;
    QStringList tablesRead;
    bool writes = false;

    int deny(const QString &why)
    {
        if (refused.isEmpty())
            refused = why;
        return SQLITE_DENY;
    }

    int read(const char *table, const char *column, const char *database, const char *inner)
    {
        if (terminalSameName(table, DbPasswordTable))
            return deny(QStringLiteral("reads the database password"));
        if (column && isTerminalSecretColumn(QString::fromUtf8(column)))
            return deny(QStringLiteral("reads a password or key (%1.%2)").arg(QString::fromUtf8(table ? table : ""),
                                                                             QString::fromUtf8(column)));
        // The settings table holds the lock's row: only through the view that leaves it out.
        if (terminalSameName(table, QStringLiteral("tb_sys")) && terminalSameName(database, QStringLiteral("main"))
            && !(viaFilteredSettings && terminalSameName(inner, QStringLiteral("tb_sys"))))
            return deny(QStringLiteral("reads the settings with the lock's row"));
        if (kind == TerminalStatementKind::WritableQuery && !terminalWritable(table))
            return deny(QStringLiteral("reads a table it may not change"));
        const QString name = QString::fromUtf8(table ? table : "");
        if (!tablesRead.contains(name, Qt::CaseInsensitive))
            tablesRead << name;
        return SQLITE_OK;
    }

    int write(const char *table, const char *database, const char *inner)
    {
        // The schema's own triggers may write where they write.
        if (inner)
            return SQLITE_OK;
        if (kind != TerminalStatementKind::Change)
            return deny(QStringLiteral("writes"));
        if (!terminalWritable(table) || !terminalSameName(database, QStringLiteral("main")))
            return deny(QStringLiteral("writes a table it may not change"));
        writes = true;
        return SQLITE_OK;
    }

    int call(const char *function, const char *inner)
    {
        // The schema's own views and triggers call what they call; the terminal's text only
        // the plain functions.
        if (inner)
            return SQLITE_OK;
        for (const QString &allowed : terminalFunctions())
            if (terminalSameName(function, allowed))
                return SQLITE_OK;
        return deny(QStringLiteral("calls a function terminals may not call (%1)").arg(QString::fromUtf8(function ? function : "")));
    }

    static int callback(void *self, int action, const char *a, const char *b, const char *database, const char *inner)
    {
        auto *auth = static_cast<TerminalAuthorizer *>(self);
        switch (action) {
        case SQLITE_SELECT:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        case SQLITE_FUNCTION:
            return auth->call(b, inner);
        case SQLITE_READ:
            return auth->read(a, b, database, inner);
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
            return auth->write(a, database, inner);
        default:
            return auth->deny(QStringLiteral("not a plain query or change (action %1)").arg(action));
        }
    }
};

// The authorizer is on the connection while the guard lives.
class TerminalAuthorizerGuard {
public:
    TerminalAuthorizerGuard(sqlite3 *db, TerminalAuthorizer *auth) : m_db(db)
    {
        sqlite3_set_authorizer(m_db, &TerminalAuthorizer::callback, auth);
    }
    ~TerminalAuthorizerGuard() { sqlite3_set_authorizer(m_db, nullptr, nullptr); }
    TerminalAuthorizerGuard(const TerminalAuthorizerGuard &) = delete;
    TerminalAuthorizerGuard &operator=(const TerminalAuthorizerGuard &) = delete;

private:
    sqlite3 *m_db;
};

// SQLite's length limits on a connection while the guard lives: no text or blob a terminal's
// statement makes or reads may be longer than TerminalMaxValueBytes, no pattern longer than
// TerminalMaxPatternBytes, so a statement that asks for more fails at once instead of taking
// the memory and the time.
class TerminalLengthGuard {
public:
    explicit TerminalLengthGuard(sqlite3 *db)
        : m_db(db)
        , m_length(sqlite3_limit(db, SQLITE_LIMIT_LENGTH, TerminalMaxValueBytes))
        , m_pattern(sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, TerminalMaxPatternBytes))
    {
    }
    ~TerminalLengthGuard()
    {
        sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, m_length);
        sqlite3_limit(m_db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, m_pattern);
    }
    TerminalLengthGuard(const TerminalLengthGuard &) = delete;
    TerminalLengthGuard &operator=(const TerminalLengthGuard &) = delete;

private:
    sqlite3 *m_db;
    int m_length;
    int m_pattern;
};

// Whether the compiled statement calls SQLite's own printf: by that name, or as format() with
// more than two arguments (with one or two, format is the program's Format). It repeats a
// character as often as it is asked, in one step that neither the length limit nor the bound
// of work stops. The statement's program, as EXPLAIN lists it, names each function called with
// the number of arguments it was made for, -1 for SQLite's printf.
bool callsSqlitePrintf(sqlite3 *db, sqlite3_stmt *stmt)
{
    const QByteArray explain = QByteArrayLiteral("EXPLAIN ") + sqlite3_sql(stmt);
    sqlite3_stmt *program = nullptr;
    if (sqlite3_prepare_v2(db, explain.constData(), int(explain.size()), &program, nullptr) != SQLITE_OK || !program) {
        sqlite3_finalize(program);
        return true; // what cannot be looked at is not run
    }
    bool calls = false;
    constexpr int kP4 = 5; // addr, opcode, p1, p2, p3, p4, p5, comment
    while (!calls && sqlite3_step(program) == SQLITE_ROW) {
        const auto *p4 = reinterpret_cast<const char *>(sqlite3_column_text(program, kP4));
        calls = p4 && (qstrcmp(p4, "printf(-1)") == 0 || qstrcmp(p4, "format(-1)") == 0);
    }
    sqlite3_finalize(program);
    return calls;
}

// Compiles the one statement of sql under the authorizer: the statement, or nullptr with *why.
sqlite3_stmt *prepareTerminalStatement(sqlite3 *db, const QByteArray &sql, TerminalAuthorizer &auth, QString *why)
{
    TerminalAuthorizerGuard guard(db, &auth);
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, &tail);
    auto refused = [&](const QString &text) {
        sqlite3_finalize(stmt);
        if (why)
            *why = text;
        return nullptr;
    };
    if (rc != SQLITE_OK)
        return refused(auth.refused.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db)) : auth.refused);
    if (!stmt)
        return refused(QStringLiteral("no statement"));
    // Whatever follows must be blanks or comments: a second statement is refused unrun.
    if (tail && *tail) {
        sqlite3_stmt *second = nullptr;
        const int more = sqlite3_prepare_v2(db, tail, -1, &second, nullptr);
        const bool another = more != SQLITE_OK || second;
        sqlite3_finalize(second);
        if (another)
            return refused(QStringLiteral("more than one statement"));
    }
    const bool readOnly = sqlite3_stmt_readonly(stmt) != 0;
    if (auth.kind == TerminalStatementKind::Change ? (readOnly || !auth.writes) : !readOnly)
        return refused(auth.kind == TerminalStatementKind::Change ? QStringLiteral("changes nothing")
                                                                   : QStringLiteral("not a query"));
    if (auth.kind == TerminalStatementKind::WritableQuery && auth.tablesRead.size() != 1)
        return refused(QStringLiteral("not a query of one table"));
    if (callsSqlitePrintf(db, stmt))
        return refused(QStringLiteral("calls a function terminals may not call (printf, or format with more than two arguments)"));
    return stmt;
}

QVariant terminalColumn(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                          sqlite3_column_bytes(stmt, i)));
    }
}

QAtomicInt gTerminalConnections;

} // namespace

const QStringList &terminalWritableTables()
{
    static const QStringList tables{QStringLiteral("tb_Result"), QStringLiteral("tb_SG")};
    return tables;
}

const QStringList &terminalFunctions()
{
    static const QStringList functions{
        // SQLite's core scalar functions.
        QStringLiteral("abs"), QStringLiteral("char"), QStringLiteral("coalesce"), QStringLiteral("concat"),
        QStringLiteral("concat_ws"), QStringLiteral("format"), QStringLiteral("glob"), QStringLiteral("hex"),
        QStringLiteral("ifnull"), QStringLiteral("iif"), QStringLiteral("instr"), QStringLiteral("length"),
        QStringLiteral("like"), QStringLiteral("likelihood"), QStringLiteral("likely"), QStringLiteral("lower"),
        QStringLiteral("ltrim"), QStringLiteral("max"), QStringLiteral("min"), QStringLiteral("nullif"),
        QStringLiteral("octet_length"), QStringLiteral("quote"), QStringLiteral("random"),
        QStringLiteral("randomblob"), QStringLiteral("replace"), QStringLiteral("round"), QStringLiteral("rtrim"),
        QStringLiteral("sign"), QStringLiteral("soundex"), QStringLiteral("substr"), QStringLiteral("substring"),
        QStringLiteral("trim"), QStringLiteral("typeof"), QStringLiteral("unicode"), QStringLiteral("unlikely"),
        QStringLiteral("upper"), QStringLiteral("zeroblob"),
        // Its date and time functions.
        QStringLiteral("date"), QStringLiteral("time"), QStringLiteral("datetime"), QStringLiteral("julianday"),
        QStringLiteral("unixepoch"), QStringLiteral("strftime"), QStringLiteral("timediff"), QStringLiteral("current_date"),
        QStringLiteral("current_time"), QStringLiteral("current_timestamp"),
        // Its aggregate functions (max and min above).
        QStringLiteral("avg"), QStringLiteral("count"), QStringLiteral("group_concat"), QStringLiteral("string_agg"),
        QStringLiteral("sum"), QStringLiteral("total"),
        // The program's own, in which the terminals' queries are written (its Format takes the
        // place of SQLite's, listed above).
        QStringLiteral("Val"), QStringLiteral("Mid"), QStringLiteral("InStr"), QStringLiteral("JetLeft"),
        QStringLiteral("JetRight"), QStringLiteral("Len"), QStringLiteral("Nz"), QStringLiteral("CStr"), QStringLiteral("Cat"), QStringLiteral("Rnd"), QStringLiteral("IntDiv"),
        QStringLiteral("Mod"), QStringLiteral("JetLike"), QStringLiteral("First"), QStringLiteral("Last"),
    };
    return functions;
}

bool isTerminalSecretColumn(const QString &column)
{
    static const QStringList kSecretWords{QStringLiteral("password"), QStringLiteral("passwd"), QStringLiteral("pwd"),
                                          QStringLiteral("pws"),      QStringLiteral("secret"), QStringLiteral("key"),
                                          QStringLiteral("token"),    QStringLiteral("salt"),   QStringLiteral("digest")};
    for (const QString &word : kSecretWords)
        if (column.contains(word, Qt::CaseInsensitive))
            return true;
    return false;
}

bool checkTerminalStatement(sqlite3 *db, const QString &sql, TerminalStatementKind kind, QString *why, QString *table)
{
    TerminalAuthorizer auth{kind};
    sqlite3_stmt *stmt = prepareTerminalStatement(db, sql.toUtf8(), auth, why);
    if (!stmt)
        return false;
    sqlite3_finalize(stmt);
    if (table)
        *table = auth.tablesRead.value(0);
    return true;
}

std::optional<TerminalCheckIn> readTerminalCheckIn(const QString &DAT, QString *why)
{
    QStringList head;
    QStringList list;
    if (!splitTerminalRequest(DAT, &head, &list))
        return failWith(why, QStringLiteral("no head")), std::nullopt;
    const std::optional<RoundKey> round = terminalRound(head.value(0));
    const auto sgID = terminalNumber(head.value(1), 0, kTerminalMaxHeat);
    if (head.size() != 2 || !round || !sgID)
        return failWith(why, QStringLiteral("the head is not a round and a heat")), std::nullopt;
    TerminalCheckIn checkIn{*round, int(*sgID), {}};
    for (const QString &item : list) {
        const QStringList fields = item.split(QLatin1Char('|'));
        if (fields.size() != 2)
            return failWith(why, QStringLiteral("an item is not an athlete and a remark")), std::nullopt;
        checkIn.items.append({terminalNumber(fields[0], -kTerminalMaxAthID, kTerminalMaxAthID), fields[1]});
    }
    return checkIn;
}

std::optional<TerminalResults> readTerminalResults(const QString &DAT, QString *why)
{
    QStringList head;
    QStringList list;
    if (!splitTerminalRequest(DAT, &head, &list))
        return failWith(why, QStringLiteral("no head")), std::nullopt;
    const std::optional<RoundKey> round = terminalRound(head.value(0));
    const auto sgID = head.size() == 2 ? terminalNumber(head[1], 0, kTerminalMaxHeat) : std::optional<qint64>(0);
    if (head.size() > 2 || !round || !sgID)
        return failWith(why, QStringLiteral("the head is not a round, or a round and a heat")), std::nullopt;
    TerminalResults results{*round, int(*sgID), head.size() == 2, {}};
    for (const QString &item : list) {
        const QStringList f = item.split(QLatin1Char('|'));
        if (f.size() != 6 && f.size() != 7)
            return failWith(why, QStringLiteral("an item has neither six nor seven fields")), std::nullopt;
        const auto itemSg = terminalNumber(f[0], 0, kTerminalMaxHeat);
        const auto LO = terminalNumber(f[1], -32768, 32767);
        const auto pos = terminalNumber(f[3], -2147483647, 2147483647);
        const auto mpos = terminalNumber(f[4], -2147483647, 2147483647);
        if (!itemSg || !LO || !pos || !mpos)
            return failWith(why, QStringLiteral("an item's heat, lane or places are not whole numbers")), std::nullopt;
        results.rows.append({int(*itemSg), int(*LO), f[2], *pos, *mpos, f[5], f.size() == 7 ? std::optional(f[6]) : std::nullopt});
    }
    return results;
}

std::optional<TerminalRows> readTerminalRows(const QString &DAT, QString *why)
{
    const qsizetype mark = DAT.indexOf(kTerminalHeadMark);
    if (mark < 0)
        return failWith(why, QStringLiteral("no rows")), std::nullopt;
    TerminalRows rows{DAT.left(mark), {}};
    QStringList pieces = DAT.mid(mark + 1).split(kTerminalRowEnd);
    pieces.removeLast();
    for (const QString &piece : pieces)
        rows.rows.append(piece.split(kTerminalColumn));
    return rows;
}

TerminalCommands::TerminalCommands(DATServer &server, DataAccess &da, const AppContext &ctx, ResultEntryLinks *links,
                                   std::function<void(const QString &file)> PlaySound, QObject *parent)
    : QObject(parent), m_da(da), m_ctx(ctx), m_links(links), m_PlaySound(std::move(PlaySound)),
      m_readName(QStringLiteral("terminal-reads-%1").arg(gTerminalConnections.fetchAndAddRelaxed(1)))
{
    connect(&server, &DATServer::DataArrival, this,
            [this, &server](int Index, const QString &, const QString &CD, const QString &cmd, const QString &DAT) {
                const std::optional<QString> reply = answer(CD, DAT);
                if (!m_problem.isEmpty())
                    qCInfo(lcTerminals).noquote() << CD << "refused:" << m_problem;
                if (reply)
                    server.SendData(Index, CD, cmd, *reply);
            });
}

TerminalCommands::~TerminalCommands()
{
    closeReadConnection();
}

bool TerminalCommands::refuse(const QString &why)
{
    m_problem = why;
    return false;
}

std::optional<QString> TerminalCommands::answer(const QString &CD, const QString &DAT)
{
    m_problem.clear();
    if (CD == QLatin1String("GRS"))
        return GetRs(DAT);
    if (CD == QLatin1String("UJL"))
        return SaveClientCheckIn(DAT) ? std::optional(CheckInStored) : std::nullopt;
    if (CD == QLatin1String("UCJ"))
        return SaveClientResults(DAT) ? std::optional(ResultsStored) : std::nullopt;
    if (CD == QLatin1String("URS"))
        return ReplaceRsRows(DAT) ? std::optional(RowsReplaced) : std::nullopt;
    if (CD == QLatin1String("SQL"))
        return RunClientSql(DAT) ? std::optional(StatementRun) : std::nullopt;
    m_problem = QStringLiteral("unknown command");
    return std::nullopt;
}

void TerminalCommands::closeReadConnection()
{
    if (!QSqlDatabase::contains(m_readName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_readName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_readName);
    m_readPath.clear();
}

sqlite3 *TerminalCommands::readConnection()
{
    const QString path = m_da.database().isOpen() ? m_da.database().databaseName() : QString();
    if (path.isEmpty() || path == QLatin1String(":memory:") || !QFileInfo(path).isFile()) {
        refuse(QStringLiteral("no working copy to read"));
        return nullptr;
    }
    if (path == m_readPath)
        return sqliteHandleOf(QSqlDatabase::database(m_readName, false));
    closeReadConnection();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_readName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // The lock's row is left out of the settings this connection sees: queries name
        // tb_sys and find this view first; the authorizer refuses main.tb_sys itself.
        const bool ready = db.open() && registerJetFunctions(db)
                           && QSqlQuery(db).exec(QStringLiteral("CREATE TEMP VIEW tb_sys AS SELECT * FROM main.tb_sys "
                                                                "WHERE Type IS NOT '%1'")
                                                     .arg(kTerminalLockRowType));
        if (!ready) {
            refuse(QStringLiteral("the working copy cannot be read: ") + db.lastError().text());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_readName);
            return nullptr;
        }
    }
    m_readPath = path;
    return sqliteHandleOf(QSqlDatabase::database(m_readName, false));
}

QString TerminalCommands::GetRs(const QString &DAT)
{
    m_problem.clear();
    // The meet name is the program's own, whatever the settings row holds.
    if (DAT.endsWith(QLatin1String("'GameName'")))
        return m_ctx.CurGameName + kTerminalRowEnd;
    const std::optional<QString> filled =
        DataAccess::fillPlaceholders(DAT, QStringLiteral("gcID"), QString::number(m_rbgcID));
    sqlite3 *db = readConnection();
    if (!db || !filled)
        return ReadFailed;
    TerminalAuthorizer auth{TerminalStatementKind::Query};
    auth.viaFilteredSettings = true;
    QString why;
    sqlite3_stmt *stmt = prepareTerminalStatement(db, jetToSqlite(*filled).toUtf8(), auth, &why);
    if (!stmt) {
        refuse(why);
        return ReadFailed;
    }
    QString rows;
    int rc = SQLITE_ROW;
    {
        TerminalLengthGuard length(db);
        SqliteWorkBound bound(db, m_limit);
        const int columns = sqlite3_column_count(stmt);
        while (m_problem.isEmpty() && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i) {
                if (i > 0)
                    rows += kTerminalColumn;
                rows += jetCStr(terminalColumn(stmt, i));
                if (rows.size() > MaxAnswerChars) {
                    refuse(QStringLiteral("the answer is too long"));
                    break;
                }
            }
            rows += kTerminalRowEnd;
        }
        if (rc != SQLITE_DONE && m_problem.isEmpty())
            refuse(bound.exceeded() ? bound.why() : QString::fromUtf8(sqlite3_errmsg(db)));
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? rows : ReadFailed;
}

bool TerminalCommands::SaveClientCheckIn(const QString &DAT)
{
    m_problem.clear();
    if (m_da.inBatch())
        return refuse(kProgramBatchOpen);
    QString why;
    const std::optional<TerminalCheckIn> checkIn = readTerminalCheckIn(DAT, &why);
    if (!checkIn)
        return refuse(why);
    QVariantMap heat = terminalRoundBinds(checkIn->round);
    heat.insert(QStringLiteral("sg"), checkIn->sgID);
    SqlBatch batch(m_da);
    for (const auto &[athID, remark] : checkIn->items) {
        // An empty remark keeps the one stored.
        if (!athID || remark.isEmpty())
            continue;
        QVariantMap binds = heat;
        binds.insert(QStringLiteral("ath"), *athID);
        binds.insert(QStringLiteral("remark"), remark);
        m_da.ExecSql(QStringLiteral("UPDATE tb_Result SET remark = :remark") + kTerminalRoundWhere
                         + QStringLiteral(" AND sgID = :sg AND athID = :ath"),
                     {}, {}, SqlBinds(binds));
    }
    m_da.ExecSql(QStringLiteral("UPDATE tb_SG SET isJL = 'Y', XG = 0") + kTerminalRoundWhere + QStringLiteral(" AND sgID = :sg"), {},
                 {}, SqlBinds(heat));
    return batch.finish() || refuse(batch.error().text());
}

bool TerminalCommands::SaveClientResults(const QString &DAT)
{
    m_problem.clear();
    if (m_da.inBatch())
        return refuse(kProgramBatchOpen);
    QString why;
    const std::optional<TerminalResults> sent = readTerminalResults(DAT, &why);
    if (!sent)
        return refuse(why);
    const int sgID = sent->sgID;
    const QVariantMap keys = terminalRoundBinds(sent->round);
    int shownHeat = sgID;
    SqlBatch batch(m_da);
    for (const TerminalResultRow &item : sent->rows) {
        // Only rows of the heat named, when one is; a row that is not there is skipped.
        if (sent->oneHeat && item.sgID != sgID)
            continue;
        QVariantMap binds = keys;
        binds.insert(QStringLiteral("sg"), item.sgID);
        binds.insert(QStringLiteral("lo"), item.LO);
        binds.insert(QStringLiteral("result"), item.result);
        binds.insert(QStringLiteral("pos"), item.pos);
        binds.insert(QStringLiteral("mpos"), item.mpos);
        binds.insert(QStringLiteral("remark"), item.remark);
        QString set = QStringLiteral("UPDATE tb_Result SET result = :result, pos = :pos, mpos = :mpos, remark = :remark");
        if (item.Aff) {
            set += QStringLiteral(", Aff = :aff");
            binds.insert(QStringLiteral("aff"), *item.Aff);
        }
        m_da.ExecSql(set + kTerminalRoundWhere + QStringLiteral(" AND sgID = :sg AND LO = :lo"), {}, {}, SqlBinds(binds));
    }
    const QString states = QStringLiteral("UPDATE tb_SG SET state = :state") + kTerminalRoundWhere;
    auto setState = [&](const QString &state, const QString &heats, std::optional<int> heat) {
        QVariantMap binds = keys;
        binds.insert(QStringLiteral("state"), state);
        if (heat)
            binds.insert(QStringLiteral("sg"), *heat);
        m_da.ExecSql(states + heats, {}, {}, SqlBinds(binds));
    };
    if (sgID != 0) {
        setState(QStringLiteral("BJ"), QStringLiteral(" AND sgID = :sg"), sgID);
    } else {
        const auto whole = queryNumber(m_da, QStringLiteral("SELECT COUNT(*) FROM tb_Result") + kTerminalRoundWhere
                                                 + QStringLiteral(" AND sgID = %1").arg(kTerminalWholeHeat),
                                       SqlBinds(keys));
        if (!whole)
            m_da.noteFailure(m_da.lastError());
        if (whole.value_or(0) > 0) {
            setState(QStringLiteral("CJ"), QStringLiteral(" AND sgID < %1").arg(kTerminalWholeHeat), std::nullopt);
            setState(QStringLiteral("BJ"), QStringLiteral(" AND sgID = :sg"), kTerminalWholeHeat);
            shownHeat = kTerminalWholeHeat;
        } else {
            setState(QStringLiteral("BJ"), QStringLiteral(" AND sgID < %1").arg(kTerminalWholeHeat), std::nullopt);
            shownHeat = 1;
        }
    }
    if (!batch.finish())
        return refuse(batch.error().text());
    if (m_PlaySound) {
        const QString sound = m_ctx.AppPath + kTerminalSound;
        if (QFileInfo(sound).isFile())
            m_PlaySound(sound);
    }
    if (m_links)
        m_links->delivered(sent->round.gerID(), shownHeat);
    return true;
}

bool TerminalCommands::ReplaceRsRows(const QString &DAT)
{
    m_problem.clear();
    if (m_da.inBatch())
        return refuse(kProgramBatchOpen);
    QString why;
    const std::optional<TerminalRows> sent = readTerminalRows(DAT, &why);
    if (!sent)
        return refuse(why);
    const QString &query = sent->query;
    sqlite3 *db = sqliteHandleOf(m_da.database());
    if (!db)
        return refuse(QStringLiteral("the meet is not open"));
    if (!checkTerminalStatement(db, jetToSqlite(query).trimmed(), TerminalStatementKind::WritableQuery, &why))
        return refuse(why);
    SqlBatch batch(m_da);
    // The bound ends before the batch does: its end must not be cut short.
    const bool replaced = [&] {
        TerminalLengthGuard length(db);
        SqliteWorkBound bound(db, m_limit);
        std::unique_ptr<Recordset> rs = m_da.OpenRs(query);
        if (!rs || !rs->isOpen())
            return refuse(bound.exceeded() ? bound.why() : m_da.lastError().text());
        while (rs->RecordCount() > 0) {
            rs->MoveFirst();
            if (!rs->Delete())
                return refuse(bound.exceeded() ? bound.why() : m_da.lastError().text());
        }
        for (const QStringList &values : sent->rows) {
            if (values.size() > rs->fieldCount())
                return refuse(QStringLiteral("a row has more values than the query has fields"));
            rs->AddNew();
            for (int i = 0; i < values.size(); ++i) {
                if (!rs->setValue(i, values[i])) {
                    rs->CancelUpdate();
                    return refuse(QStringLiteral("field %1 cannot be set").arg(i));
                }
            }
            if (!rs->Update())
                return refuse(bound.exceeded() ? bound.why() : m_da.lastError().text());
        }
        return true;
    }();
    if (!replaced)
        return false;
    return batch.finish() || refuse(batch.error().text());
}

bool TerminalCommands::RunClientSql(const QString &DAT)
{
    m_problem.clear();
    if (m_da.inBatch())
        return refuse(kProgramBatchOpen);
    sqlite3 *db = sqliteHandleOf(m_da.database());
    if (!db)
        return refuse(QStringLiteral("the meet is not open"));
    QString why;
    if (!checkTerminalStatement(db, jetToSqlite(DAT).trimmed(), TerminalStatementKind::Change, &why))
        return refuse(why);
    SqlBatch batch(m_da);
    QString exceeded;
    {
        TerminalLengthGuard length(db);
        SqliteWorkBound bound(db, m_limit);
        if (!m_da.ExecSql(DAT) && bound.exceeded())
            exceeded = bound.why();
    }
    return batch.finish() || refuse(exceeded.isEmpty() ? batch.error().text() : exceeded);
}
