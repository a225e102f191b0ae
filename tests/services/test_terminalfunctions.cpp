// The functions terminals' statements run in place of SQLite's own and the program's (trim,
// ltrim, rtrim, replace, instr, like, glob, InStr, JetLike): the same result as the originals for
// a table of edge cases and for many texts drawn from the characters their rules turn on, and
// no call past its statement's time.
#include "services/terminalfunctions.h"

#include "core/jetfunctions.h"
#include "support/qstringprinter.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// Two in-memory connections, one with the originals and one with the terminals' functions.
class TerminalFunctionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"terminalfunctions-plain", "terminalfunctions-bounded"}) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QString::fromLatin1(name));
            db.setDatabaseName(QStringLiteral(":memory:"));
            ASSERT_TRUE(db.open());
            ASSERT_TRUE(registerJetFunctions(db));
        }
        ASSERT_TRUE(registerTerminalFunctions(handle(true), &budget));
    }
    void TearDown() override
    {
        for (const char *name : {"terminalfunctions-plain", "terminalfunctions-bounded"}) {
            QSqlDatabase::database(QString::fromLatin1(name), false).close();
            QSqlDatabase::removeDatabase(QString::fromLatin1(name));
        }
    }
    static sqlite3 *handle(bool bounded)
    {
        return sqliteHandleOf(QSqlDatabase::database(bounded ? QStringLiteral("terminalfunctions-bounded")
                                                             : QStringLiteral("terminalfunctions-plain")));
    }
    // The value of one expression over bound values as text (quote()), or the error.
    static QString value(bool bounded, const QString &expression, const QVariantList &binds = {})
    {
        QSqlQuery q(QSqlDatabase::database(bounded ? QStringLiteral("terminalfunctions-bounded")
                                                   : QStringLiteral("terminalfunctions-plain")));
        if (!q.prepare(QStringLiteral("SELECT quote(%1)").arg(expression)))
            return QStringLiteral("error: ") + q.lastError().databaseText();
        for (const QVariant &bind : binds)
            q.addBindValue(bind);
        if (!q.exec() || !q.next())
            return QStringLiteral("error: ") + q.lastError().databaseText();
        return q.value(0).toString();
    }
    void expectSame(const QString &expression, const QVariantList &binds = {})
    {
        EXPECT_EQ(value(true, expression, binds), value(false, expression, binds))
            << qPrintable(expression) << " with " << qPrintable(QVariant(binds).toStringList().join(QStringLiteral(" / ")));
    }

    TerminalBudget budget;
};

TEST_F(TerminalFunctionsTest, EdgeCasesGiveWhatTheOriginalsGive)
{
    const char *const expressions[] = {
        // trim and its sides: sets of several characters, multi-byte ones, bytes that are no
        // UTF-8, an empty or missing set, numbers and Null.
        "trim('  ab  ')", "ltrim('  ab  ')", "rtrim('  ab  ')", "trim('xxabyx', 'xy')", "trim('ab', '')",
        "trim('运动会运', '运')", "ltrim('éaé', 'é')", "rtrim(x'61C3A9C3', x'C3')", "trim(x'C0808080', x'C080')",
        "trim(x'80C0', x'C0')", "trim(12300, '0')", "trim(NULL)", "trim('a', NULL)", "trim(x'00616100', x'00')",
        "ltrim('abcabc', 'cba')", "rtrim('a' || char(0) || 'b ', ' b')",
        // replace: empty, Null, overlapping and growing patterns, blobs, numbers.
        "replace('aaaa', 'aa', 'b')", "replace('abcabc', 'bc', '')", "replace('abc', '', 'x')", "replace('abc', NULL, 'x')",
        "replace(NULL, 'a', 'b')", "replace('abc', 'b', NULL)", "replace('aaa', 'a', 'aa')", "replace(12121, 1, 'x')", "replace(12.5, '', 'x')", "replace(3, x'', NULL)",
        "replace(x'616263', x'62', 'Z')", "replace('abc', x'00', 'Z')", "replace('运动会运动', '运动', '跑')",
        "replace('ab', 'abc', 'x')",
        // instr: text, blobs, one of each, numbers, characters of several bytes, Null, empty.
        "instr('abcabc', 'ca')", "instr('运动会运动', '会')", "instr('运动会', '动会')", "instr(x'0102030203', x'0203')",
        "instr(x'61C3A962', 'b')", "instr('aéb', x'62')", "instr(12345, 34)", "instr('abc', '')", "instr('', 'a')",
        "instr(NULL, 'a')", "instr('abc', NULL)", "instr('aaab', 'aab')", "instr(x'C3A9C3A9', x'A9C3')",
        "instr('a' || x'80' || 'b', 'b')",
        // like and glob: case, escapes, wildcards after wildcards, classes and their edges.
        "'ABC' LIKE 'a%c'", "'abc' LIKE 'A_C'", "'éa' LIKE 'Éa'", "'a%c' LIKE 'a\\%c' ESCAPE '\\'", "'abc' LIKE 'a%' ESCAPE '%'",
        "'a_c' LIKE 'a__c' ESCAPE '_'", "'abc' LIKE 'a%' ESCAPE 'ab'", "'abc' LIKE 'abc' ESCAPE NULL",
        "'aXbXc' LIKE '%x%x%'", "'abc' LIKE '%_%_%_%_'", "'' LIKE '%'", "NULL LIKE 'a'", "'a' LIKE NULL",
        "'abc' GLOB 'a*'", "'ABC' GLOB 'a*'", "'abc' GLOB '[a-c]bc'", "'abc' GLOB '[^b]bc'", "'abc' GLOB '[]a]bc'",
        "']bc' GLOB '[]a]bc'", "'-bc' GLOB '[a-]bc'", "'b' GLOB '[c-a]'", "'abc' GLOB '*[c]'", "'abc' GLOB '*[b]*'",
        "'abc' GLOB 'a?c'", "'a' GLOB '[a'", "'运动会' GLOB '*动?'", "'a*c' GLOB 'a[*]c'", "x'C080' LIKE '_'",
        "'abc' LIKE 'a' || char(0) || 'x'", "12 LIKE '1_'",
        // The program's InStr and JetLike.
        "InStr('abcABC', 'C')", "InStr(3, 'abcabc', 'b')", "InStr(9, 'abc', 'a')", "InStr('abc', '')", "InStr('ΣΑΣ', 'σα')",
        "InStr(NULL, 'a')", "InStr(0, 'a', 'a')", "InStr('aaab', 'AAB')", "InStr('ﬀx', 'x')",
        "JetLike('Abc', 'a*')", "JetLike('a1', 'a#')", "JetLike('b', '[!a]')", "JetLike('b', '[a-c]')", "JetLike('x', '[')",
        "JetLike(NULL, 'a')",
    };
    for (const char *expression : expressions)
        expectSame(QString::fromUtf8(expression));
}

// Texts and patterns drawn from the characters the rules of each function turn on, thousands of
// them with a fixed seed: every function gives what the original gives.
TEST_F(TerminalFunctionsTest, DrawnTextsGiveWhatTheOriginalsGive)
{
    // The values reach the expressions (a mistake there would fail both sides alike).
    ASSERT_EQ(value(true, QStringLiteral("replace(?1, ?2, ?3)"), {QStringLiteral("ab"), QStringLiteral("b"), QStringLiteral("c")}),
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
        // Each expression takes its values in order, as many as it names.
        const std::pair<const char *, int> expressions[] = {
            {"?1 LIKE ?2", 2},    {"?1 GLOB ?2", 2},    {"like(?2, ?1, '\\')", 2}, {"instr(?1, ?2)", 2},   {"replace(?1, ?2, ?3)", 3},
            {"trim(?1, ?2)", 2}, {"ltrim(?1, ?2)", 2}, {"rtrim(?1, ?2)", 2},        {"InStr(?1, ?2)", 2},   {"JetLike(?1, ?2)", 2},
        };
        const QVariantList values{text, pattern, other};
        for (const auto &[expression, count] : expressions)
            expectSame(QString::fromLatin1(expression), values.mid(0, count));
    }
}

// Every one of them gives up once its statement's time is spent or it is stopped, and works again
// when the next statement begins.
TEST_F(TerminalFunctionsTest, NoCallRunsPastItsStatementsTime)
{
    const char *const calls[] = {"trim('a')", "ltrim('a', 'b')", "rtrim('a')", "replace('a', 'a', 'b')", "instr('a', 'a')",
                                 "'a' LIKE 'a'", "like('a', 'a', 'b')", "'a' GLOB 'a'", "InStr('a', 'a')", "JetLike('a', 'a')"};
    budget.arm(0);
    QThread::msleep(2);
    for (const char *call : calls)
        EXPECT_TRUE(value(true, QString::fromLatin1(call)).contains(QStringLiteral("interrupted"))) << call;
    budget.disarm();
    budget.stop();
    for (const char *call : calls)
        EXPECT_TRUE(value(true, QString::fromLatin1(call)).contains(QStringLiteral("interrupted"))) << call;
    budget.clearStop();
    for (const char *call : calls)
        expectSame(QString::fromLatin1(call));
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
        QStringLiteral("InStr(%1, %2)").arg(x, almost),
    };
    for (const QString &call : calls) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(value(true, call).startsWith(QStringLiteral("error"))) << qPrintable(call);
        EXPECT_LT(clock.elapsed(), 1000) << qPrintable(call);
    }
    // The slowest pattern of SQLite's own, at the longest pattern terminals may send, gives up
    // within its statement's time.
    budget.arm(200);
    sqlite3_limit(handle(true), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 1000);
    QElapsedTimer clock;
    clock.start();
    const QString slow = value(true, QStringLiteral("%1 GLOB '*' || hex(zeroblob(499)) || '1'").arg(x));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(slow == QStringLiteral("0") || slow.contains(QStringLiteral("interrupted"))) << qPrintable(slow);
}

} // namespace
