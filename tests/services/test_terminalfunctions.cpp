// The functions terminals' statements run in place of SQLite's own and the program's (trim,
// ltrim, rtrim, replace, instr, like, glob, InStr with a start, JetLike): the same result as
// SQLite's own (on a connection without the program's functions) or the program's, for a table
// of edge cases and for many texts drawn from the characters their rules turn on, the same bound
// on a value's length, and no call past its statement's time.
#include "services/terminalfunctions.h"

#include "core/jetfunctions.h"
#include "support/machinewatch.h"
#include "support/qstringprinter.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <tuple>

namespace {

// Three in-memory connections: SQLite's own functions, the program's added to them, and the
// terminals' in place of both. Each holds a value to the length terminals' statements may make.
class TerminalFunctionsTest : public testing::Test {
protected:
    enum Side { Sqlite, Program, Bounded };
    static QString name(Side side)
    {
        static const char *const names[] = {"terminalfunctions-sqlite", "terminalfunctions-program", "terminalfunctions-bounded"};
        return QString::fromLatin1(names[side]);
    }
    void SetUp() override
    {
        for (const Side side : {Sqlite, Program, Bounded}) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name(side));
            db.setDatabaseName(QStringLiteral(":memory:"));
            ASSERT_TRUE(db.open());
            if (side != Sqlite)
                ASSERT_TRUE(registerJetFunctions(db));
            sqlite3_limit(handle(side), SQLITE_LIMIT_LENGTH, kValueBytes);
        }
        ASSERT_TRUE(registerTerminalFunctions(handle(Bounded), &budget));
    }
    void TearDown() override
    {
        for (const Side side : {Sqlite, Program, Bounded}) {
            QSqlDatabase::database(name(side), false).close();
            QSqlDatabase::removeDatabase(name(side));
        }
    }
    static sqlite3 *handle(Side side) { return sqliteHandleOf(QSqlDatabase::database(name(side))); }
    // The value of one expression over bound values as text (quote()), or the error.
    static QString value(Side side, const QString &expression, const QVariantList &binds = {})
    {
        QSqlQuery q(QSqlDatabase::database(name(side)));
        if (!q.prepare(QStringLiteral("SELECT quote(%1)").arg(expression)))
            return QStringLiteral("error: ") + q.lastError().databaseText();
        for (const QVariant &bind : binds)
            q.addBindValue(bind);
        if (!q.exec() || !q.next())
            return QStringLiteral("error: ") + q.lastError().databaseText();
        return q.value(0).toString();
    }
    // The terminals' function against the one it stands for: SQLite's own, or the program's.
    void expectSame(const QString &expression, const QVariantList &binds = {}, Side original = Sqlite)
    {
        EXPECT_EQ(value(Bounded, expression, binds), value(original, expression, binds))
            << qPrintable(expression) << " with " << qPrintable(QVariant(binds).toStringList().join(QStringLiteral(" / ")));
    }

    static constexpr int kValueBytes = 256 * 1024;
    TerminalBudget budget;
};

// SQLite's instr and the program's InStr are one function to SQLite, names being alike whatever
// their case: on the terminals' connections it is SQLite's own, in which case counts.
TEST_F(TerminalFunctionsTest, InstrIsSQLitesOwnAndInStrWithAStartTheProgramsOwn)
{
    EXPECT_EQ(value(Sqlite, QStringLiteral("instr('aA', 'A')")), QStringLiteral("2"));
    EXPECT_EQ(value(Bounded, QStringLiteral("instr('aA', 'A')")), QStringLiteral("2"));
    EXPECT_EQ(value(Bounded, QStringLiteral("InStr('aA', 'A')")), QStringLiteral("2"));
    EXPECT_EQ(value(Program, QStringLiteral("InStr(1, 'aA', 'A')")), QStringLiteral("1"));
    EXPECT_EQ(value(Bounded, QStringLiteral("InStr(1, 'aA', 'A')")), QStringLiteral("1"));
}

// A replace whose result would be longer than a value may be fails before it is made, as SQLite's
// own does; one at the length is made.
TEST_F(TerminalFunctionsTest, AReplaceLongerThanAValueMayBeFailsBeforeItIsMade)
{
    // x: kValueBytes - 1 characters "0" and one "b"; "b" made "bc" gives a value one longer.
    const QString x = QStringLiteral("substr(hex(zeroblob(131071)) || '00', 1, %1) || 'b'");
    const QString at = QStringLiteral("length(replace(%1, 'b', 'bc'))").arg(x.arg(kValueBytes - 2));
    const QString past = QStringLiteral("length(replace(%1, 'b', 'bc'))").arg(x.arg(kValueBytes - 1));
    EXPECT_EQ(value(Bounded, at), QString::number(kValueBytes));
    EXPECT_EQ(value(Bounded, past), QStringLiteral("error: string or blob too big"));
    for (const QString &expression : {at, past,
                                      // Every "0" of 262,000 made 262,000 characters long.
                                      QStringLiteral("length(replace(hex(zeroblob(131000)), '0', hex(zeroblob(131000))))")})
        expectSame(expression);
}

TEST_F(TerminalFunctionsTest, EdgeCasesGiveWhatTheOriginalsGive)
{
    const char *const expressions[] = {
        // trim and its sides: sets of several characters, multi-byte ones, bytes that are no
        // UTF-8, an empty or missing set, numbers and Null.
        "trim('  ab  ')", "ltrim('  ab  ')", "rtrim('  ab  ')", "trim('xxabyx', 'xy')", "trim('ab', '')",
        "trim('运动会运', '运')", "ltrim('éaé', 'é')", "rtrim(x'61C3A9C3', x'C3')", "trim(x'C0808080', x'C080')",
        "trim(x'80C0', x'C0')", "trim(12300, '0')", "trim(NULL)", "trim('a', NULL)", "trim(x'00616100', x'00')",
        "ltrim('abcabc', 'cba')", "rtrim('a' || char(0) || 'b ', ' b')",
        // Two characters of the set found at one place of text that is no UTF-8: the one named
        // first is taken, whether shorter or longer.
        "hex(ltrim(x'C08080', x'C0C080'))", "hex(ltrim(x'C08080', x'C080C0'))", "hex(rtrim(x'61C080', x'807AC080'))",
        "hex(rtrim(x'61C080', x'C0807A80'))",
        // replace: empty, Null, overlapping and growing patterns, blobs, numbers.
        "replace('aaaa', 'aa', 'b')", "replace('abcabc', 'bc', '')", "replace('abc', '', 'x')", "replace('abc', NULL, 'x')",
        "replace(NULL, 'a', 'b')", "replace('abc', 'b', NULL)", "replace('aaa', 'a', 'aa')", "replace(12121, 1, 'x')", "replace(12.5, '', 'x')", "replace(3, x'', NULL)",
        "replace(x'616263', x'62', 'Z')", "replace('abc', x'00', 'Z')", "replace('运动会运动', '运动', '跑')",
        "replace('ab', 'abc', 'x')",
        // instr: text, blobs, one of each, numbers, characters of several bytes, Null, empty,
        // case; InStr of two values is the same function.
        "instr('abcabc', 'ca')", "instr('运动会运动', '会')", "instr('运动会', '动会')", "instr(x'0102030203', x'0203')",
        "instr(x'61C3A962', 'b')", "instr('aéb', x'62')", "instr(12345, 34)", "instr('abc', '')", "instr('', 'a')",
        "instr(NULL, 'a')", "instr('abc', NULL)", "instr('aaab', 'aab')", "instr(x'C3A9C3A9', x'A9C3')",
        "instr('a' || x'80' || 'b', 'b')", "instr('aA', 'A')", "instr('abcABC', 'C')", "InStr('aaab', 'AAB')",
        // like and glob: case, escapes, wildcards after wildcards, classes and their edges.
        "'ABC' LIKE 'a%c'", "'abc' LIKE 'A_C'", "'éa' LIKE 'Éa'", "'a%c' LIKE 'a\\%c' ESCAPE '\\'", "'abc' LIKE 'a%' ESCAPE '%'",
        "'a_c' LIKE 'a__c' ESCAPE '_'", "'abc' LIKE 'a%' ESCAPE 'ab'", "'abc' LIKE 'abc' ESCAPE NULL",
        "'aXbXc' LIKE '%x%x%'", "'abc' LIKE '%_%_%_%_'", "'' LIKE '%'", "NULL LIKE 'a'", "'a' LIKE NULL",
        "'abc' GLOB 'a*'", "'ABC' GLOB 'a*'", "'abc' GLOB '[a-c]bc'", "'abc' GLOB '[^b]bc'", "'abc' GLOB '[]a]bc'",
        "']bc' GLOB '[]a]bc'", "'-bc' GLOB '[a-]bc'", "'b' GLOB '[c-a]'", "'abc' GLOB '*[c]'", "'abc' GLOB '*[b]*'",
        "'abc' GLOB 'a?c'", "'a' GLOB '[a'", "'运动会' GLOB '*动?'", "'a*c' GLOB 'a[*]c'", "x'C080' LIKE '_'",
        "'abc' LIKE 'a' || char(0) || 'x'", "12 LIKE '1_'",
    };
    for (const char *expression : expressions)
        expectSame(QString::fromUtf8(expression));
    // The program's InStr with a start, and JetLike.
    const char *const programs[] = {
        "InStr(1, 'abcABC', 'C')", "InStr(3, 'abcabc', 'b')", "InStr(9, 'abc', 'a')", "InStr(1, 'abc', '')", "InStr(1, 'ΣΑΣ', 'σα')",
        "InStr(1, NULL, 'a')", "InStr(0, 'a', 'a')", "InStr(1, 'aaab', 'AAB')", "InStr(1, 'ﬀx', 'x')", "InStr(NULL, 'a', 'a')",
        "JetLike('Abc', 'a*')", "JetLike('a1', 'a#')", "JetLike('b', '[!a]')", "JetLike('b', '[a-c]')", "JetLike('x', '[')",
        "JetLike(NULL, 'a')",
    };
    for (const char *expression : programs)
        expectSame(QString::fromUtf8(expression), {}, Program);
}

// Texts and patterns drawn from the characters the rules of each function turn on, thousands of
// them with a fixed seed: every function gives what the original gives.
TEST_F(TerminalFunctionsTest, DrawnTextsGiveWhatTheOriginalsGive)
{
    // The values reach the expressions (a mistake there would fail both sides alike).
    ASSERT_EQ(value(Bounded, QStringLiteral("replace(?1, ?2, ?3)"), {QStringLiteral("ab"), QStringLiteral("b"), QStringLiteral("c")}),
              QStringLiteral("'ac'"));
    QRandomGenerator random(152);
    const QStringList pieces{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("%"), QStringLiteral("_"),
                             QStringLiteral("*"), QStringLiteral("?"), QStringLiteral("["), QStringLiteral("]"), QStringLiteral("^"),
                             QStringLiteral("-"), QStringLiteral("\\"), QStringLiteral("é"), QStringLiteral("运"), QStringLiteral(" ")};
    auto draw = [&](int most) {
        QString text;
        const int n = int(random.bounded(most + 1));
        for (int i = 0; i < n; ++i)
            text += pieces[int(random.bounded(qsizetype(pieces.size())))];
        return text;
    };
    for (int i = 0; i < 3000; ++i) {
        const QString text = draw(12);
        const QString pattern = draw(6);
        const QString other = draw(3);
        SCOPED_TRACE(i);
        // Each expression takes its values in order, as many as it names, and is the program's
        // or else SQLite's own.
        const std::tuple<const char *, int, Side> expressions[] = {
            {"?1 LIKE ?2", 2, Sqlite},       {"?1 GLOB ?2", 2, Sqlite},    {"like(?2, ?1, '\\')", 2, Sqlite},
            {"instr(?1, ?2)", 2, Sqlite},     {"replace(?1, ?2, ?3)", 3, Sqlite}, {"trim(?1, ?2)", 2, Sqlite},
            {"ltrim(?1, ?2)", 2, Sqlite},    {"rtrim(?1, ?2)", 2, Sqlite}, {"InStr(1, ?1, ?2)", 2, Program},
            {"JetLike(?1, ?2)", 2, Program},
        };
        const QVariantList values{text, pattern, other};
        for (const auto &[expression, count, original] : expressions)
            expectSame(QString::fromLatin1(expression), values.mid(0, count), original);
    }
}

// Every one of them gives up once its statement's time is spent or it is stopped, and works again
// when the next statement begins.
TEST_F(TerminalFunctionsTest, NoCallRunsPastItsStatementsTime)
{
    const char *const calls[] = {"trim('a')", "ltrim('a', 'b')", "rtrim('a')", "replace('a', 'a', 'b')", "instr('a', 'a')",
                                 "'a' LIKE 'a'", "like('a', 'a', 'b')", "'a' GLOB 'a'", "InStr(1, 'a', 'a')", "JetLike('a', 'a')"};
    budget.arm(0);
    QThread::msleep(2);
    for (const char *call : calls)
        EXPECT_TRUE(value(Bounded, QString::fromLatin1(call)).contains(QStringLiteral("interrupted"))) << call;
    budget.disarm();
    budget.stop();
    for (const char *call : calls)
        EXPECT_TRUE(value(Bounded, QString::fromLatin1(call)).contains(QStringLiteral("interrupted"))) << call;
    budget.clearStop();
    for (const char *call : calls)
        expectSame(QString::fromLatin1(call), {}, QByteArray(call).startsWith("InStr(1") || QByteArray(call).startsWith("JetLike") ? Program : Sqlite);
}

// What took the originals minutes on texts at the length limit takes a moment.
TEST_F(TerminalFunctionsTest, LongTextsTakeTimeThatGrowsWithTheirLengths)
{
    budget.arm(5000);
    const QString x = QStringLiteral("hex(zeroblob(131000))");
    const QString allButLast = QStringLiteral("replace(hex(zeroblob(130999)), '0', '1') || '0'");
    const QString almost = QStringLiteral("hex(zeroblob(65000)) || '1'");
    const QStringList calls{
        QStringLiteral("length(trim(%1, %2))").arg(x, allButLast),
        QStringLiteral("length(replace(%1, %2, ''))").arg(x, almost),
        QStringLiteral("instr(%1, %2)").arg(x, almost),
        QStringLiteral("InStr(1, %1, %2)").arg(x, almost),
    };
    // The work is this thread's own: its processor time is what the call took, however busy the
    // machine.
    for (const QString &call : calls) {
        const double before = threadCpuMs();
        EXPECT_FALSE(value(Bounded, call).startsWith(QStringLiteral("error"))) << qPrintable(call);
        EXPECT_LT(threadCpuMs() - before, 1000) << qPrintable(call);
    }
    // The slowest pattern of SQLite's own, at the longest pattern terminals may send, gives up
    // within its statement's time.
    budget.arm(200);
    sqlite3_limit(handle(Bounded), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 1000);
    MachineWatch machine;
    QElapsedTimer clock;
    clock.start();
    const QString slow = value(Bounded, QStringLiteral("%1 GLOB '*' || hex(zeroblob(499)) || '1'").arg(x));
    EXPECT_LT(clock.elapsed(), 1000 + machine.lateMs());
    EXPECT_TRUE(slow == QStringLiteral("0") || slow.contains(QStringLiteral("interrupted"))) << qPrintable(slow);
}

} // namespace
