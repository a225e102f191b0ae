/*
 * Runs Jet expressions and queries on in-memory SQLite databases and checks the helpers behind
 * them directly. An expression case is prefixed with SELECT, rewritten by jetToSqlite, executed on
 * a connection where registerJetFunctions has run, and its first value is compared as type and
 * text. The table queries hand their Jet SQL to DataAccess instead. Registration belongs to one
 * open connection, so the fixture repeats it for each case.
 */
#include "core/dataaccess.h"
#include "core/jetfunctions.h"
#include "support/memorydb.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// A value as a test expects it: Null, or its type and text.
QString shown(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("<null>");
    // The prefix keeps types apart that print alike: the integer 2 and the real 2.0 both have the
    // text 2, but show as i:2 and r:2.
    switch (v.typeId()) {
    case QMetaType::LongLong: case QMetaType::Int: return QStringLiteral("i:") + v.toString();
    case QMetaType::Double: return QStringLiteral("r:") + v.toString();
    default: return QStringLiteral("t:") + v.toString();
    }
}

struct ExprCase {
    const char *expr;
    const char *expected;   // "<null>", "i:12", "r:12.5", "t:abc", "error" or "error:<reason>"
};

class JetFunctionsTest : public testing::TestWithParam<ExprCase> {
protected:
    void SetUp() override
    {
        QSqlDatabase db = mem.db();
        ASSERT_TRUE(registerJetFunctions(db));
    }
    MemoryDb mem;
};

} // namespace

TEST_P(JetFunctionsTest, Evaluates)
{
    const ExprCase c = GetParam();
    QSqlQuery q(mem.db());
    // A failing function may surface while executing or while fetching the first row, so either
    // one counts as the error.
    const bool ok = q.exec(jetToSqlite(QStringLiteral("SELECT ") + QString::fromUtf8(c.expr)))
                    && q.next();
    const QString expected = QString::fromUtf8(c.expected);
    if (expected.startsWith(QLatin1String("error"))) {
        EXPECT_FALSE(ok) << c.expr;
        // mid(6) skips "error:" and leaves the reason. For a bare "error" it lies past the end and
        // gives an empty string, which any message contains, so any reason passes.
        EXPECT_TRUE(q.lastError().text().contains(expected.mid(6))) << c.expr << ": "
                                                                     << q.lastError().text().toStdString();
        return;
    }
    ASSERT_TRUE(ok) << c.expr << ": " << q.lastError().text().toStdString();
    EXPECT_EQ(shown(q.value(0)), QString::fromUtf8(c.expected)) << c.expr;
}

// Val drops blanks, tabs and line ends wherever they stand, then reads the longest number at the
// front: ' 1 2 3' is 123 and '1.2.3' stops at 1.2. A whole result comes back as an integer, so
// -3.5e2 gives i:-350. Text without a leading number gives 0, but NULL stays NULL.
const ExprCase kVal[] = {
    {"Val('12.5kg')", "r:12.5"},        {"Val(' 1 2 3')", "i:123"},
    {"Val('abc')", "i:0"},              {"Val('')", "i:0"},
    {"Val(char(9) || '1' || char(13, 10) || '2')", "i:12"},
    {"Val(NULL)", "<null>"},            {"Val('&H1F')", "i:31"},
    {"Val('-3.5e2x')", "i:-350"},       {"Val('9')", "i:9"},
    {"Val(7)", "i:7"},                  {"Val('1.2.3')", "r:1.2"},
    {"Val('第1名')", "i:0"},
};
// Every row becomes a test of its own, numbered from 0, so Val/JetFunctionsTest.Evaluates/2 is the
// 'abc' row.
INSTANTIATE_TEST_SUITE_P(Val, JetFunctionsTest, testing::ValuesIn(kVal));

// Positions start at 1 and count characters, not bytes. InStr ignores case and answers from the
// start of the text even when the search begins later: from 4 in 'abcabc', 'c' is at 6. An empty
// search text is found at the starting position only while that lies inside the text: 3 in 'abc'
// gives 3, 4 gives 0. Cat skips NULL where || turns the whole result into NULL.
const ExprCase kText[] = {
    {"Mid('abcdef',2,3)", "t:bcd"},             {"Mid('abc',5)", "t:"},
    {"Mid('abcdef',3)", "t:cdef"},              {"Mid(1101,2,1)", "t:1"},
    {"Mid('田径运动',2,2)", "t:径运"},          {"Mid(NULL,1,1)", "<null>"},
    {"Mid('abc',0,1)", "error"},                {"Mid('abc',1,-1)", "error"},
    {"InStr('abcabc','c')", "i:3"},             {"InStr(4,'abcabc','c')", "i:6"},
    {"InStr('abc','')", "i:1"},                 {"InStr('abc','X')", "i:0"},
    {"InStr('ABC','b')", "i:2"},                {"InStr(NULL,'a')", "<null>"},
    {"InStr('a',NULL)", "<null>"},              {"InStr(9,'abc','a')", "i:0"},
    {"InStr(0,'abc','a')", "error"},            {"InStr(6,'abcabc','c')", "i:6"},
    {"InStr(3,'田径赛','赛')", "i:3"},          {"InStr(3,'abc','')", "i:3"},
    {"InStr(4,'abc','')", "i:0"},               {"Left('abc',2)", "t:ab"},
    {"Left('abc',9)", "t:abc"},                 {"Left(NULL,1)", "<null>"},
    {"Right('张三◆',1)", "t:◆"},                {"Right('00000'||CStr(7),4)", "t:0007"},
    {"Right(12345,2)", "t:45"},                 {"Left('abc',-1)", "error"},
    {"Len('田径')", "i:2"},                     {"Len(123)", "i:3"},
    {"Len('')", "i:0"},                         {"Len(NULL)", "<null>"},
    {"Trim('  a b  ')", "t:a b"},               {"Trim(NULL)", "<null>"},
    {"CStr(2.0)", "t:2"},                       {"CStr(1.5)", "t:1.5"},
    {"CStr(12)", "t:12"},                       {"CStr(0.1+0.2)", "t:0.3"},
    {"CStr(NULL)", "<null>"},                   {"CStr('x')", "t:x"},
    {"Nz(NULL,5)", "i:5"},                      {"Nz(NULL)", "t:"},
    {"Nz(3,5)", "i:3"},                         {"Nz('',5)", "t:"},
    {"IIf(1>0,'a','b')", "t:a"},                {"IIf(NULL,'a','b')", "t:b"},
    {"IIf(Right('张三◆',1)='◆',1,0)", "i:1"},
    {"Cat('a',NULL,'b')", "t:ab"},              {"Cat(NULL)", "t:"},
    {"Cat('x',1.5,2,2.0)", "t:x1.522"},         {"'a' || NULL", "<null>"},
};
INSTANTIATE_TEST_SUITE_P(Text, JetFunctionsTest, testing::ValuesIn(kText));

// Rounding goes by the decimal digits, half away from zero: 1.005 gives 1.01 although its binary
// value lies slightly below. A result that rounds to zero loses its minus sign. Sections separated
// by semicolons serve positive, negative and zero values, and the negative one gets the value
// without its sign, so -5 in (0) is (5). In dates mm means the month, but minutes after hh. Text
// that is neither date nor number comes back unchanged.
const ExprCase kFormat[] = {
    {"Format('2026-05-01','m-d')", "t:5-1"},
    {"Format('2026-11-21','m-d')", "t:11-21"},
    {"Format('2026-05-01','mm月dd日 ')", "t:05月01日 "},
    {"Format('2026-05-01','mm-dd ')", "t:05-01 "},
    {"Format('2026-05-01 08:05','mm-dd hh:nn')", "t:05-01 08:05"},
    {"Format('2026-05-01 08:05:09','yyyy-mm-dd hh:mm:ss')", "t:2026-05-01 08:05:09"},
    {"Format('明天','mm-dd')", "t:明天"},
    {"Format(3,'00')", "t:03"},
    {"Format(7,'000')", "t:007"},
    {"Format(123,'00')", "t:123"},
    {"Format(12.345,'0.00')", "t:12.35"},
    {"Format(1.005,'0.00')", "t:1.01"},
    {"Format(2.5,'0')", "t:3"},
    {"Format(-2.5,'0')", "t:-3"},
    {"Format(-0.001,'0.00')", "t:0.00"},
    {"Format(0.256,'0.00%')", "t:25.60%"},
    {"Format(123.4,'00000.00')", "t:00123.40"},
    {"Format(1234567,'#,##0')", "t:1,234,567"},
    {"Format(2,'0.##')", "t:2."},
    {"Format(2.5,'0.0#')", "t:2.5"},
    {"Format(99.999,'0.00')", "t:100.00"},
    {"Format('7.5','0.00')", "t:7.50"},
    {"Format('abc','0.00')", "t:abc"},
    {"Format(-5,'0;(0)')", "t:(5)"},
    {"Format(0,'0;-0;零')", "t:零"},
    {"Format(NULL,'0')", "<null>"},
    {"Format(2.0)", "t:2"},
};
INSTANTIATE_TEST_SUITE_P(Format, JetFunctionsTest, testing::ValuesIn(kFormat));

// Operands are rounded to whole numbers before dividing, halves to the even neighbour: 7.5 becomes
// 8 and gives 4, while 6.5 becomes 6 and gives 3. The quotient is cut towards zero and the
// remainder takes the sign of the dividend, so -7 by 3 leaves -1.
const ExprCase kArithmetic[] = {
    {"IntDiv(1234,100)", "i:12"},          {"IntDiv(-7,2)", "i:-3"},
    {"IntDiv(7.5,2)", "i:4"},              {"IntDiv(6.5,2)", "i:3"},
    {"IntDiv(NULL,2)", "<null>"},          {"IntDiv(1,0)", "error"},
    {"Mod(7,3)", "i:1"},                   {"Mod(-7,3)", "i:-1"},
    {"Mod(7.6,3)", "i:2"},                 {"Mod(NULL,3)", "<null>"},
    {"Mod(1,0)", "error"},                 {"(1234 MOD 1000)\\100", "i:2"},
    {"1101 mod 100", "i:1"},               {"3012 MOD 1000 = 12", "i:1"},
    {"JetLike('某一中学（示例）','某*（示例）')", "i:1"},
    {"JetLike('ABC','a?c')", "i:1"},       {"JetLike('abc','a#c')", "i:0"},
    {"JetLike(NULL,'*')", "<null>"},
};
INSTANTIATE_TEST_SUITE_P(Arithmetic, JetFunctionsTest, testing::ValuesIn(kArithmetic));

// Values a meet file can hold in any column a view divides or formats: the extremes of the
// 64-bit numbers, reals beyond them and infinities. The old engine answered an overflow where
// the result has no whole-number form; nothing here may bring the program down.
const ExprCase kEdgeValues[] = {
    {"IntDiv(-9223372036854775807 - 1, -1)", "error:Overflow"},
    {"Mod(-9223372036854775807 - 1, -1)", "error:Overflow"},
    {"IntDiv(-9223372036854775807 - 1, 1)", "i:-9223372036854775808"},
    {"IntDiv(-9223372036854775807, -1)", "i:9223372036854775807"},
    {"Mod(-9223372036854775807, -1)", "i:0"},
    {"Mod(-9223372036854775807 - 1, 10)", "i:-8"},
    {"IntDiv(9223372036854775807, 2)", "i:4611686018427387903"},
    {"IntDiv(9.3e18, 2)", "error:Overflow"},
    {"IntDiv(-9.3e18, 2)", "error:Overflow"},
    {"Mod(1e300, 7)", "error:Overflow"},
    {"IntDiv(7, 1e300)", "error:Overflow"},
    {"IntDiv(9e999, 1)", "error:Overflow"},
    {"Mod(-9e999, 1)", "error:Overflow"},
    {"IntDiv('inf', 1)", "error:Type mismatch"},
    {"Mod('nan', 1)", "error:Type mismatch"},
    {"Format(9e999, '0.00')", "t:inf"},
    {"Format(1e307, '0.00%')", "t:inf"},
    {"Format(1e300, 'yyyy-mm-dd')", "t:1E+300"},
    {"Format(-1e18, 'mm-dd')", "t:-1E+18"},
    {"Format(2958465, 'yyyy-mm-dd')", "t:9999-12-31"},
    {"Format('inf', '0.00')", "t:inf"},
};
// The smallest 64-bit number divided by -1 would be one above the largest, so IntDiv reports
// Overflow, and Mod does the same although its remainder would be 0. 1e307 passes the range of a
// double once the percent sign multiplies it by 100, hence inf. A number too large to be a day
// count is written as a number despite the date pattern.
INSTANTIATE_TEST_SUITE_P(EdgeValues, JetFunctionsTest, testing::ValuesIn(kEdgeValues));

TEST(JetFunctions, WorkInsideQueriesOnTables)
{
    MemoryDb mem;
    mem.exec({"CREATE TABLE tb_ER (gID INTEGER, eventID INTEGER, roundID INTEGER, roundName TEXT)",
              "INSERT INTO tb_ER VALUES (1, 1101, 0, '预赛'), (1, 1101, 6, '决赛'), "
              "(1, 1201, 10, '3'), (1, 1201, 10, '12'), (2, 1451, 10, NULL)"});
    DataAccess da(mem.db());
    // Rows are written as cells joined by |. For event 1201, 1201 MOD 1000 is 201, and 201\100
    // gives 2. Val makes 12 beat 3 in Max and sort after it; as text the order would be reversed.
    // In the last query no row has gID 9, so the outer join must still keep the four rows of E.
    struct Case { const char *sql; QStringList rows; } cases[] = {
        {"SELECT gID, (eventID MOD 1000)\\100 AS iSex, roundID, Max(Val(roundName)) AS MaxRN "
         "FROM tb_ER GROUP BY gID, (eventID MOD 1000)\\100, roundID HAVING roundID>9",
         {"1|2|10|12", "2|4|10|<null>"}},
        {"SELECT gID, Mid(eventID,2,1) AS sexID FROM tb_ER WHERE roundID>=10 ORDER BY gID",
         {"1|2", "1|2", "2|4"}},
        {"SELECT First(roundID), Last(roundName) FROM tb_ER WHERE gID=1 AND eventID=1101",
         {"0|决赛"}},
        {"SELECT Cat(roundName, '/', gID) FROM tb_ER WHERE gID=2", {"/2"}},
        {"SELECT roundName FROM tb_ER WHERE gID=1 AND roundID=10 ORDER BY Val(roundName)",
         {"3", "12"}},
        {"SELECT E.roundID FROM tb_ER E LEFT JOIN tb_ER F ON Left(E.roundName,1)=F.roundName "
         "AND F.gID=9 WHERE Right(E.eventID,2)='01' AND E.gID=1 ORDER BY E.roundID",
         {"0", "6", "10", "10"}},
    };
    for (const Case &c : cases) {
        auto rs = da.OpenRs(QString::fromUtf8(c.sql));
        ASSERT_TRUE(rs) << c.sql << ": " << da.lastError().text().toStdString();
        QStringList rows;
        for (; !rs->Eof(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->fieldCount(); ++i)
                cells << (rs->value(i).isValid() ? rs->text(i) : QStringLiteral("<null>"));
            rows << cells.join(QLatin1Char('|'));
        }
        EXPECT_EQ(rows, c.rows) << c.sql;
    }
}

TEST(JetFunctions, RandomOrderUsesTheGivenGenerator)
{
    MemoryDb mem;
    mem.exec({"CREATE TABLE t (id INTEGER)", "INSERT INTO t VALUES (1), (2), (3), (4)"});
    QSqlDatabase db = mem.db();
    QList<double> draws = {0.7, 0.1, 0.9, 0.4};
    int next = 0;
    // The lambda refers to the local `draws` and `next`, so it must not be called once they are
    // gone. Registering again below replaces it on the same connection.
    ASSERT_TRUE(registerJetFunctions(db, [&] { return draws[next++ % draws.size()]; }));
    // Rows are drawn in table order; ordering by the draws gives 2, 4, 1, 3.
    EXPECT_EQ(mem.rows("SELECT id FROM t ORDER BY Rnd(id)"), (QStringList{"2", "4", "1", "3"}));

    ASSERT_TRUE(registerJetFunctions(db));
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SELECT Rnd(id) FROM t"));
    while (q.next()) {
        const double r = q.value(0).toDouble();
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 1.0);
    }
}

TEST(JetFunctions, RegisterNeedsAnOpenSqliteConnection)
{
    MemoryDb mem;
    QSqlDatabase db = mem.db();
    EXPECT_NE(sqliteHandleOf(db), nullptr);
    // `db` shares its connection with `mem`, so this closes it for both. Functions registered with
    // SQLite end with the connection and need registering again after reopening.
    db.close();
    EXPECT_EQ(sqliteHandleOf(db), nullptr);
    EXPECT_FALSE(registerJetFunctions(db));
}

TEST(JetToSqlite, RewritesOperatorsOutsideQuotes)
{
    struct Case { const char *in, *out; } cases[] = {
        {"SELECT x MOD 3 FROM t", "SELECT x % 3 FROM t"},
        {"WHERE (eventID mod 1000)\\100=1", "WHERE (eventID % 1000)/100=1"},
        {"SELECT 'a MOD b', \"Left(\", [x MOD y] FROM t", "SELECT 'a MOD b', \"Left(\", [x MOD y] FROM t"},
        {"SELECT Left(name,1), RIGHT (name, 2) FROM a LEFT JOIN b ON 1 RIGHT JOIN c ON 1",
         "SELECT JetLeft(name,1), JetRIGHT (name, 2) FROM a LEFT JOIN b ON 1 RIGHT JOIN c ON 1"},
        {"SELECT JetLeft(x,1), t.Left, :mod, Mod(7,3) FROM t", "SELECT JetLeft(x,1), t.Left, :mod, Mod(7,3) FROM t"},
        {"Delete * From tb_Sign Where gID=1", "DELETE From tb_Sign Where gID=1"},
        {"delete tb_Sign.* from tb_Sign", "DELETE from tb_Sign"},
        {"SELECT 'a\\b', 'it''s MOD' FROM t", "SELECT 'a\\b', 'it''s MOD' FROM t"},
        {"SELECT 1 -- x MOD y\n, 2", "SELECT 1 -- x MOD y\n, 2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(jetToSqlite(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(JetLike, MatchesWildcardPatterns)
{
    // ? stands for exactly one character and # for one digit, so 5月 fails where ## wants 05月,
    // while * may match nothing. Dots and backslashes are literal. Case counts by default here,
    // unlike in the SQL function JetLike.
    struct Case { const char *text, *pattern; bool match; } cases[] = {
        {"ZEVCONVERT.EXE", "*CONVERT*.EXE*", true},
        {"NOTEPAD.EXE", "*CONVERT*.EXE*", false},
        {"C:\\USERS\\A\\LOCAL SETTINGS\\TEMP\\X", "*\\LOCAL*\\TEMP\\*", true},
        {"某市田径运动会（示例）", "某??田径运动会（示例）", false},
        {"某市中学田径运动会（示例）", "某??田径运动会（示例）", false},
        {"某中学田径运动会（示例）", "某??田径运动会（示例）", true},
        {"26年05月01日08时30分.ZD", "##年##月##日##时##分.ZD", true},
        {"26年5月01日08时30分.ZD", "##年##月##日##时##分.ZD", false},
        {"bbc", "[!a]bc", true},
        {"abc", "[!a]bc", false},
        {"dog", "[a-f]og", true},
        {"a.c", "a.c", true},
        {"abc", "a.c", false},
        {"abc", "ABC", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(jetLike(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.match)
            << c.text << " ~ " << c.pattern;
    EXPECT_TRUE(jetLike("abc", "ABC", Qt::CaseInsensitive));
}

TEST(JetFormat, FormatsValuesFromCode)
{
    EXPECT_EQ(jetFormat(QDate(2026, 5, 1), "mm月dd日"), QStringLiteral("05月01日"));
    EXPECT_EQ(jetFormat(QDateTime(QDate(2026, 5, 1), QTime(9, 7)), "mm-dd hh:nn"),
              QStringLiteral("05-01 09:07"));
    // The whole part of a number counts days and the fraction is the share of the day, so .5 is
    // 12:00.
    EXPECT_EQ(jetFormat(46143.5, "yyyy-mm-dd hh:nn"), QStringLiteral("2026-05-01 12:00"));
    EXPECT_EQ(jetFormat(0.5, "0.00%"), QStringLiteral("50.00%"));
    // Called from code, a null value gives an empty string; in SQL, Format(NULL,'0') stays NULL.
    EXPECT_EQ(jetFormat(QVariant(), "0"), QString());
    EXPECT_EQ(jetCStr(1e20), QStringLiteral("1E+20"));
}
