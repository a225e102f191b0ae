// The query dialect of the meet database: the functions and operators that the program's
// queries were first written with, made to work on SQLite with the same meaning.
//
// Registered as SQL functions on a connection (registerJetFunctions):
//   Val(x)              leading number of a text ("12.5kg" -> 12.5, "abc" -> 0)
//   Mid(s, start[, n])  part of a text, start counted from 1
//   InStr([start,] s, sub)  position of sub in s from 1, 0 when absent (case ignored)
//   JetLeft(s, n), JetRight(s, n)   first / last n characters ("Left(" and "Right(" in a
//                       statement are renamed to these by jetToSqlite: SQLite reads
//                       LEFT/RIGHT as join words)
//   Len(s)              length of the text form
//   Format(x[, fmt])    number formats ("0.00", "00", "000", "0.00%", "#,##0") and date
//                       formats ("m-d", "mm-dd", "mm月dd日", "yyyy-mm-dd", "hh:nn", ...)
//   Nz(x[, default])    x, or default (the empty text when none) when x is Null
//   CStr(x)             text form of a number without a trailing ".0"
//   Cat(a, b, ...)      text concatenation that treats Null as the empty text (the "&"
//                       operator); "||" gives Null when one side is Null
//   Rnd([x])            a random number in [0, 1), new on every call: "ORDER BY Rnd(tID)"
//   IntDiv(a, b)        the "\" operator: operands rounded to whole numbers, quotient truncated
//   Mod(a, b)           the MOD operator: operands rounded, remainder with the sign of a
//   JetLike(s, pattern) the wildcard match of jetLike() below
//   First(x), Last(x)   aggregates: the value of the first / last row of a group
// SQLite's own iif(), trim(), ltrim() and rtrim() already behave like IIf and Trim.
// A Null argument gives Null (except Nz, Cat and the aggregates).
#pragma once
#include <QString>
#include <QVariant>
#include <functional>

class QSqlDatabase;
class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

// The raw SQLite handle of an open QSQLITE connection; nullptr for any other connection.
sqlite3 *sqliteHandleOf(const QSqlDatabase &db);
// The SQLite statement under a prepared query; nullptr for any other.
sqlite3_stmt *sqliteStatementOf(const QSqlQuery &q);

// An argument of an SQL function as the functions above read it: a whole number, a double, a
// text, a byte array, or an invalid value for Null.
QVariant sqliteValue(sqlite3_value *v);

// Registers the functions above on the open connection. random gives numbers in [0, 1)
// for Rnd (tests pass a fixed sequence); empty = the system's random generator.
// False (and a warning) when the connection is not an open SQLite connection.
bool registerJetFunctions(QSqlDatabase &db, std::function<double()> random = {});

// Rewrites the operators SQLite does not know, outside quoted texts and names:
// "a MOD b" -> "a % b", "a \ b" -> "a / b" (both exact for whole numbers, which is what the
// program's queries divide), "Left(" -> "JetLeft(", "Right(" -> "JetRight(",
// "DELETE * FROM" -> "DELETE FROM". Everything else is left as it is.
QString jetToSqlite(const QString &sql);

// The same text with the content of every quoted text ('..'), quoted name ("..", [..],
// `..`) replaced by '_', so that searches for keywords and brackets see only SQL syntax.
// Positions are unchanged.
QString maskSqlLiterals(const QString &sql);

// The functions, usable from code as well. Null is an invalid QVariant.
QVariant jetVal(const QVariant &value);
QString jetCStr(const QVariant &value);          // Null -> ""
QString jetFormat(const QVariant &value, const QString &format); // Null -> ""
// Wildcard match of the program's file and name patterns: "*" any run, "?" one character,
// "#" one digit, "[abc]" / "[a-z]" / "[!abc]" one character of (not of) a list.
bool jetLike(const QString &text, const QString &pattern,
             Qt::CaseSensitivity cs = Qt::CaseSensitive);
