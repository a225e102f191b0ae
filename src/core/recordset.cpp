/*
 * Runs one SQLite statement, keeps its rows in memory and lets the caller walk, filter, sort, edit
 * and delete them, writing changes back to the tables. load fills m_rows; m_visible lists indexes
 * into m_rows in display order, and m_pos is a place in m_visible. An edit gathers in the current
 * row until Update writes it, and leaveRow does that before a move, filter, sort, search, reload
 * or close. A write finds its table row by the rowid that load adds to plain one-table queries, or
 * else by the values first read. Criteria texts are compiled once into predicates that work on a
 * row's value list.
 */
#include "core/recordset.h"

#include "core/dataaccess.h"
#include "core/jetfunctions.h"

#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlQuery>
#include <sqlite3.h>
#include <algorithm>
#include <numeric>

Q_LOGGING_CATEGORY(lcRs, "meet.sql.recordset", QtWarningMsg)

namespace {

// The added rowid column is found by its place, last in the result, not by this name; the alias
// has to stay unlike any real column name.
const QString kRowidAlias = QStringLiteral("meet_rowid_");

// Doubling inner quotes keeps a name one identifier: a"b becomes "a""b". The parameter is taken by
// value because replace changes it in place.
QString quoteIdent(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QSqlError rowError(const QString &text)
{
    return QSqlError(QString(), text, QSqlError::StatementError);
}

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Goes through text, so a number stored in a text column counts as a number too. Blank or partly
// numeric text such as "12a" gives nullopt, and callers then compare as text.
std::optional<double> asNumber(const QVariant &v)
{
    if (isNull(v))
        return std::nullopt;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// Order of two field values for Sort: Null first, numbers by value, texts ignoring case.
int compareValues(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b))
        return isNull(a) == isNull(b) ? 0 : (isNull(a) ? -1 : 1);
    // Both sides must be numeric for a comparison by value: "9" sorts before "10", but "9a" and
    // "10" are compared as text, which puts "10" first.
    const auto x = asNumber(a), y = asNumber(b);
    if (x && y)
        return *x < *y ? -1 : (*x > *y ? 1 : 0);
    return QString::compare(jetCStr(a), jetCStr(b), Qt::CaseInsensitive);
}

// The text position of the first FROM outside brackets, or -1.
int topLevelFrom(const QString &masked)
{
    static const QRegularExpression kFrom(QStringLiteral("\\bFROM\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (auto it = kFrom.globalMatch(masked); it.hasNext();) {
        const auto m = it.next();
        const QStringView before = QStringView(masked).left(m.capturedStart());
        // Equal counts of opening and closing brackets before the match mean that this FROM
        // belongs to the outer query and not to a subquery in the column list.
        if (before.count(QLatin1Char('(')) == before.count(QLatin1Char(')')))
            return static_cast<int>(m.capturedStart());
    }
    return -1;
}

// The query with the rowid of its one table added as a last column, when the query reads
// plain rows of that one table (no grouping, no join, no compound); else empty.
QString withRowid(const QString &sql, const QString &table)
{
    const QString masked = maskSqlLiterals(sql);
    static const QRegularExpression kStart(QStringLiteral("^\\s*SELECT\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (!kStart.match(masked).hasMatch())
        return {};
    // The position is found in the masked text but used to cut and extend the original, so masking
    // must keep every character at its place.
    const int from = topLevelFrom(masked);
    if (from < 0)
        return {};
    static const QRegularExpression kNotPlainWord(
        QStringLiteral("\\b(DISTINCT|GROUP\\s+BY|UNION|INTERSECT|EXCEPT|JOIN|OVER|WINDOW)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // With these words a result row no longer stands for exactly one row of one table, so a rowid
    // read with it could not be used to write back.
    if (kNotPlainWord.match(masked).hasMatch())
        return {};
    // FROM <table> [[AS] alias] followed by the end or a clause.
    static const QRegularExpression kFromClause(
        QStringLiteral("^FROM\\s+(\\[[^\\]]+\\]|\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_]*)"
                       "(\\s+(AS\\s+)?(?!WHERE\\b|ORDER\\b|LIMIT\\b|HAVING\\b)[A-Za-z_][A-Za-z0-9_]*)?"
                       "\\s*(;?\\s*$|WHERE\\b|ORDER\\b|LIMIT\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    // After the table and its optional alias, only the end or a WHERE, ORDER or LIMIT may follow,
    // so a comma list such as "FROM a, b" does not match and gets no rowid.
    const auto m = kFromClause.match(sql.mid(from));
    if (!m.hasMatch())
        return {};
    QString name = m.captured(1);
    if (name.startsWith(QLatin1Char('[')) || name.startsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    if (name.compare(table, Qt::CaseInsensitive) != 0)
        return {};
    QString out = sql;
    // "SELECT name FROM t" becomes "SELECT name , rowid AS meet_rowid_ FROM t". Being last, the
    // extra column leaves the indexes of the caller's own columns unchanged.
    out.insert(from, QStringLiteral(", rowid AS ") + kRowidAlias + QLatin1Char(' '));
    return out;
}

// ---- filter criteria ---------------------------------------------------------------------

class CriteriaParser {
public:
    using Lookup = std::function<int(const QString &)>;
    using Predicate = Recordset::Predicate;

    // Tokens are made at once; an error is noted in m_ok rather than reported here, and parse()
    // turns it into nullopt.
    CriteriaParser(const QString &text, Lookup lookup) : m_lookup(std::move(lookup))
    {
        tokenize(text);
    }

    // Recursive descent from the loosest binding to the tightest: orExpr, andExpr, unary,
    // comparison. So a=1 OR b=2 AND c=3 is read as a=1 OR (b=2 AND c=3). Tokens left over after a
    // complete expression make the whole text invalid.
    std::optional<Predicate> parse()
    {
        if (!m_ok)
            return std::nullopt;
        auto p = orExpr();
        if (!m_ok || m_pos != m_tokens.size())
            return std::nullopt;
        return p;
    }

private:
    enum Kind { Word, Name, Number, Text, Op, Open, Close };
    struct Token { Kind kind; QString text; };

    void tokenize(const QString &s)
    {
        int i = 0;
        while (i < s.size()) {
            const QChar c = s[i];
            if (c.isSpace()) {
                ++i;
            } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
                m_tokens.append({c == QLatin1Char('(') ? Open : Close, c});
                ++i;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('#')) {
                QString t;
                int j = i + 1;
                for (; j < s.size(); ++j) {
                    if (s[j] == c) {
                        // A doubled quote stands for one quote inside the text: 'a''b' gives a'b.
                        // Between # marks there is no doubling, so the next # ends the text.
                        if (c != QLatin1Char('#') && j + 1 < s.size() && s[j + 1] == c) {
                            t += c;
                            ++j;
                            continue;
                        }
                        break;
                    }
                    t += s[j];
                }
                if (j >= s.size())
                    m_ok = false;
                m_tokens.append({Text, t});
                i = j + 1;
            } else if (c == QLatin1Char('[')) {
                const int j = s.indexOf(QLatin1Char(']'), i);
                if (j < 0) {
                    m_ok = false;
                    return;
                }
                m_tokens.append({Name, s.mid(i + 1, j - i - 1)});
                i = j + 1;
            } else if (QStringLiteral("<>=!").contains(c)) {
                // The whole run of operator characters becomes one token; a run that is no
                // operator, such as "=<", is refused later by the list in comparison().
                int j = i;
                while (j < s.size() && QStringLiteral("<>=!").contains(s[j]))
                    ++j;
                m_tokens.append({Op, s.mid(i, j - i)});
                i = j;
            } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.'))
                                       && i + 1 < s.size() && s[i + 1].isDigit())) {
                int j = i + 1;
                while (j < s.size() && (s[j].isDigit() || s[j] == QLatin1Char('.')))
                    ++j;
                m_tokens.append({Number, s.mid(i, j - i)});
                i = j;
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                // Dots stay inside the word, so table.column reaches the field lookup as one name.
                int j = i + 1;
                while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')
                                        || s[j] == QLatin1Char('.')))
                    ++j;
                m_tokens.append({Word, s.mid(i, j - i)});
                i = j;
            } else {
                m_ok = false;
                return;
            }
        }
    }

    bool atWord(const char *w) const
    {
        // Only unquoted, unbracketed words count as keywords: a field called Or can still be named
        // by writing [Or].
        return m_pos < m_tokens.size() && m_tokens[m_pos].kind == Word
               && m_tokens[m_pos].text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    Predicate orExpr()
    {
        Predicate left = andExpr();
        while (m_ok && atWord("OR")) {
            ++m_pos;
            Predicate right = andExpr();
            // The lambda holds copies of both sides, so the finished predicate does not depend on
            // the parser, which is gone by the time rows are tested.
            left = [left, right](const QVariantList &r) { return left(r) || right(r); };
        }
        return left;
    }

    Predicate andExpr()
    {
        Predicate left = unary();
        while (m_ok && atWord("AND")) {
            ++m_pos;
            Predicate right = unary();
            left = [left, right](const QVariantList &r) { return left(r) && right(r); };
        }
        return left;
    }

    // Gives back a callable predicate instead of an empty one, so the levels above can go on
    // combining it; parse() discards the result because m_ok is now false.
    Predicate failed()
    {
        m_ok = false;
        return [](const QVariantList &) { return false; };
    }

    Predicate unary()
    {
        if (m_pos >= m_tokens.size())
            return failed();
        if (atWord("NOT")) {
            ++m_pos;
            Predicate inner = unary();
            // Works on plain true and false. A comparison with a Null field gives false, so NOT (x
            // = 1) accepts rows whose x is Null.
            return [inner](const QVariantList &r) { return !inner(r); };
        }
        if (m_tokens[m_pos].kind == Open) {
            ++m_pos;
            Predicate inner = orExpr();
            if (m_pos >= m_tokens.size() || m_tokens[m_pos].kind != Close)
                return failed();
            ++m_pos;
            return inner;
        }
        return comparison();
    }

    Predicate comparison()
    {
        // The caller, unary(), has checked that a token is left; each later read here needs its
        // own check against the end.
        const Token field = m_tokens[m_pos++];
        if (field.kind != Word && field.kind != Name)
            return failed();
        // The name is resolved to a column index now, so an unknown field fails the parse and
        // testing a row needs no lookup. The predicate therefore fits only value lists with this
        // column order.
        const int index = m_lookup(field.text);
        if (index < 0 || m_pos >= m_tokens.size())
            return failed();
        if (atWord("IS")) {
            ++m_pos;
            const bool negate = atWord("NOT");
            if (negate)
                ++m_pos;
            if (!atWord("NULL"))
                return failed();
            ++m_pos;
            return [index, negate](const QVariantList &r) { return isNull(r[index]) != negate; };
        }
        bool negate = false;
        if (atWord("NOT")) {
            negate = true;
            ++m_pos;
        }
        if (atWord("LIKE")) {
            ++m_pos;
            if (m_pos >= m_tokens.size() || m_tokens[m_pos].kind != Text)
                return failed();
            QStringList pieces =
                m_tokens[m_pos++].text.split(QRegularExpression(QStringLiteral("[*%]")));
            // Only * and % are wildcards; each piece between them is escaped and matched
            // literally, the underscore included. 'A*b%' becomes A.*b.* and must cover the whole
            // field text.
            for (QString &piece : pieces)
                piece = QRegularExpression::escape(piece);
            const QString rx = pieces.join(QLatin1String(".*"));
            const QRegularExpression re(QRegularExpression::anchoredPattern(rx),
                                        QRegularExpression::CaseInsensitiveOption
                                            | QRegularExpression::DotMatchesEverythingOption);
            return [index, re, negate](const QVariantList &r) {
                // A Null field fails both LIKE and NOT LIKE; the negation applies to the match
                // alone.
                return !isNull(r[index]) && re.match(jetCStr(r[index])).hasMatch() != negate;
            };
        }
        if (negate || m_pos >= m_tokens.size() || m_tokens[m_pos].kind != Op)
            return failed();
        const QString op = m_tokens[m_pos++].text;
        static const QStringList kOps = {QStringLiteral("="), QStringLiteral("<>"),
                                         QStringLiteral("!="), QStringLiteral("<"),
                                         QStringLiteral(">"), QStringLiteral("<="),
                                         QStringLiteral(">=")};
        if (!kOps.contains(op) || m_pos >= m_tokens.size())
            return failed();
        const Token lit = m_tokens[m_pos++];
        // An unquoted NULL after = or <> tests for Null, as IS NULL and IS NOT NULL do. The quoted
        // 'NULL' is a Text token and is compared as ordinary text.
        if (lit.kind == Word && lit.text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
            if (op == QLatin1String("="))
                return [index](const QVariantList &r) { return isNull(r[index]); };
            if (op == QLatin1String("<>") || op == QLatin1String("!="))
                return [index](const QVariantList &r) { return !isNull(r[index]); };
            return failed();
        }
        if (lit.kind != Number && lit.kind != Text)
            return failed();
        const bool numeric = lit.kind == Number;
        const QVariant literal = numeric ? QVariant(lit.text.toDouble()) : QVariant(lit.text);
        return [index, op, literal, numeric](const QVariantList &r) {
            const QVariant &v = r[index];
            if (isNull(v))
                return false;
            int c = 0;
            const auto n = asNumber(v);
            // The literal's spelling picks the comparison. With a field holding 9, x > 10 compares
            // numbers and is false, while x > '10' compares texts and is true because "9" sorts
            // after "1". A field that is not numeric is compared as text even with a number
            // literal.
            if (numeric && n)
                c = *n < literal.toDouble() ? -1 : (*n > literal.toDouble() ? 1 : 0);
            else
                c = QString::compare(jetCStr(v), literal.toString(), Qt::CaseInsensitive);
            if (op == QLatin1String("="))
                return c == 0;
            if (op == QLatin1String("<>") || op == QLatin1String("!="))
                return c != 0;
            if (op == QLatin1String("<"))
                return c < 0;
            if (op == QLatin1String(">"))
                return c > 0;
            if (op == QLatin1String("<="))
                return c <= 0;
            return c >= 0;
        };
    }

    Lookup m_lookup;
    QList<Token> m_tokens;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

} // namespace

// ---- opening -----------------------------------------------------------------------------

Recordset::Recordset(DataAccess &da, QString sql, const SqlBinds &binds)
    : m_da(&da), m_sql(std::move(sql)), m_binds(std::make_unique<SqlBinds>(binds))
{
}

// Close writes a pending edit through m_da, so the DataAccess must outlive the recordset.
Recordset::~Recordset()
{
    Close();
}

// nullptr means that the statement failed. An action statement that succeeds gives a recordset
// that exists but is not open, so callers must not take a non-null pointer as a sign that there
// are rows.
std::unique_ptr<Recordset> Recordset::open(DataAccess &da, const QString &sql,
                                           const SqlBinds &binds, QSqlError *error)
{
    std::unique_ptr<Recordset> rs(new Recordset(da, sql, binds));
    QSqlError e;
    if (!rs->load(&e)) {
        if (error)
            *error = e;
        return nullptr;
    }
    return rs;
}

namespace {

// How a statement text was run the first time it was opened on this thread: the text itself,
// or with the rowid of its one table added (withRowid); how many columns it gives without that
// rowid, and the one table they all come from (if any). A text opened again is prepared once, as
// it was run then; what it gives is checked against that and, if the tables changed since, it
// is worked out again.
struct RecordsetRunPlan {
    QString execSql;
    QString rowidTable;
    QString onlyTable;
    int columns = 0;
};

// When this many texts are held, the whole table is emptied before the next is added; a dropped
// plan just costs its text one more full working out.
constexpr int kMostRunPlans = 512;

QHash<QString, RecordsetRunPlan> &recordsetRunPlans()
{
    // One table per thread, so no lock is needed. The key is the statement text alone, not the
    // database, which is one reason why load checks a plan before trusting it.
    thread_local QHash<QString, RecordsetRunPlan> plans;
    return plans;
}

// The columns of a prepared statement and the tables they come from.
QList<Recordset::Field> preparedFields(const QSqlQuery &q)
{
    QList<Recordset::Field> fields;
    sqlite3_stmt *stmt = sqliteStatementOf(q);
    const int n = stmt ? sqlite3_column_count(stmt) : 0;
    for (int i = 0; i < n; ++i) {
        Recordset::Field f;
        f.name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        // SQLite gives no table or origin name for a computed column, and fromUtf8 turns that null
        // pointer into an empty string. An empty table is thus the mark of a column that cannot be
        // written.
        f.table = QString::fromUtf8(sqlite3_column_table_name(stmt, i));
        // The column's real name in its table, which the write statements need; f.name may be an
        // alias from the query.
        f.column = QString::fromUtf8(sqlite3_column_origin_name(stmt, i));
        fields.append(f);
    }
    return fields;
}

// The one table every column of fields comes from; empty when a column is computed or the
// columns come from several tables.
QString onlyTableOf(const QList<Recordset::Field> &fields)
{
    QString table;
    for (const Recordset::Field &f : fields) {
        if (f.table.isEmpty() || (!table.isEmpty() && f.table.compare(table, Qt::CaseInsensitive) != 0))
            return {};
        table = f.table;
    }
    return table;
}

} // namespace

// Serves both open and Requery. It finds or works out the run plan, binds and runs the statement,
// then reads all rows. The error pointer must not be null.
bool Recordset::load(QSqlError *error)
{
    QSqlDatabase db = m_da->database();
    if (!sqliteHandleOf(db)) {
        *error = QSqlError(QString(), QStringLiteral("the meet database is not open"),
                           QSqlError::ConnectionError);
        return false;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QList<Field> fields;
    QString rowidTable;
    // A text run before: prepared as it was then, if it still gives what it gave.
    auto &plans = recordsetRunPlans();
    const auto known = plans.constFind(m_sql);
    bool planned = false;
    if (known != plans.cend() && q.prepare(known->execSql)) {
        fields = preparedFields(q);
        // The rowid is the last column of the planned statement; taking it off leaves the fields
        // the caller asked for, and makes the count comparable with known->columns.
        if (!known->rowidTable.isEmpty() && !fields.isEmpty())
            fields.removeLast();
        planned = fields.size() == known->columns && onlyTableOf(fields).compare(known->onlyTable, Qt::CaseInsensitive) == 0;
        rowidTable = known->rowidTable;
    }
    if (!planned) {
        // This erases the entry that known points to, so known must not be used from here on.
        plans.remove(m_sql);
        rowidTable.clear();
        if (!q.prepare(m_sql)) {
            *error = q.lastError();
            return false;
        }
        fields = preparedFields(q);
        // Plain rows of one table are read with their rowid, so that they can be written back.
        const QString table = onlyTableOf(fields);
        const QString candidate = table.isEmpty() ? QString() : withRowid(m_sql, table);
        QString execSql = m_sql;
        if (!candidate.isEmpty()) {
            QSqlQuery withId(db);
            withId.setForwardOnly(true);
            // Preparing fails where the table has no rowid, for example one declared WITHOUT
            // ROWID; the statement already prepared in q is then used as it is. The count must
            // have grown by exactly the one added column.
            if (withId.prepare(candidate) && preparedFields(withId).size() == fields.size() + 1) {
                q = std::move(withId);
                rowidTable = table;
                execSql = candidate;
            }
        }
        // A rowid that this database refused may be another's to give: such a text is worked
        // out at every open.
        if (candidate.isEmpty() || !rowidTable.isEmpty()) {
            if (plans.size() >= kMostRunPlans)
                plans.clear();
            plans.insert(m_sql, {execSql, rowidTable, table, int(fields.size())});
        }
    }
    m_binds->applyTo(q);
    if (!q.exec()) {
        *error = q.lastError();
        return false;
    }
    if (fields.isEmpty()) { // an action statement: it ran, and the recordset stays closed
        m_open = false;
        return true;
    }
    m_fields = fields;
    m_rows.clear();
    const int n = fieldCount();
    while (q.next()) {
        Row row;
        row.values.reserve(n);
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            // Typed nulls become invalid QVariants, so that a Null looks the same in every row.
            row.values.append(v.isNull() ? QVariant() : v);
        }
        // The values as read are kept beside the editable ones: they undo a cancelled edit, locate
        // rows without a rowid, and show whether the table has changed since.
        row.original = row.values;
        if (!rowidTable.isEmpty()) {
            // The visible columns take indexes 0 to n-1, so the added rowid is at n.
            row.rowid = q.value(n).toLongLong();
            row.rowidTable = rowidTable;
        }
        m_rows.append(row);
    }
    // next() gives false at the end of the rows and also on an error in the middle; without this
    // check a broken read would pass for a short result.
    if (q.lastError().isValid()) {
        *error = q.lastError();
        return false;
    }
    m_open = true;
    m_editing = false;
    m_onDeleted = false;
    // A filter and sort set earlier are still in their members, so they apply again after a
    // Requery.
    rebuildVisible();
    m_pos = 0;
    return true;
}

// ---- fields ------------------------------------------------------------------------------

QString Recordset::fieldName(int index) const
{
    return index >= 0 && index < fieldCount() ? m_fields[index].name : QString();
}

int Recordset::fieldIndex(const QString &rawName) const
{
    QString name = rawName.trimmed();
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    // The name the query gives a column wins over the table.column reading, so an output column
    // whose name contains a dot is found first. With equal names the leftmost column is taken.
    for (int i = 0; i < fieldCount(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    // Brackets are gone by now, so [t].[name] arrives as t.name and is split at the last dot. The
    // right part may be the column's real name or its name in the result.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        const QString table = name.left(dot), column = name.mid(dot + 1);
        for (int i = 0; i < fieldCount(); ++i)
            if (m_fields[i].table.compare(table, Qt::CaseInsensitive) == 0
                && (m_fields[i].column.compare(column, Qt::CaseInsensitive) == 0
                    || m_fields[i].name.compare(column, Qt::CaseInsensitive) == 0))
                return i;
    }
    return -1;
}

// The one gate to the row at m_pos; nullptr when closed, past either end, or on a deleted row. The
// pointer leads into m_rows, so it must not be kept over AddNew or a reload.
Recordset::Row *Recordset::current()
{
    if (!m_open || m_onDeleted || m_pos < 0 || m_pos >= m_visible.size())
        return nullptr;
    return &m_rows[m_visible[m_pos]];
}

const Recordset::Row *Recordset::current() const
{
    return const_cast<Recordset *>(this)->current();
}

// No current row, an unknown field and a Null field all give an invalid QVariant; a caller that
// must tell them apart has to check the position and fieldIndex.
QVariant Recordset::value(int index) const
{
    const Row *row = current();
    if (!row || index < 0 || index >= fieldCount())
        return QVariant();
    return row->values[index];
}

QVariant Recordset::value(const QString &name) const
{
    return value(fieldIndex(name));
}

QString Recordset::text(int index) const
{
    return jetCStr(value(index));
}

QString Recordset::text(const QString &name) const
{
    return jetCStr(value(name));
}

// Records the error both here and in the DataAccess, and returns false so that callers can write
// "return fail(...)".
bool Recordset::fail(const QSqlError &error)
{
    m_lastError = error;
    m_da->noteFailure(error);
    return false;
}

bool Recordset::setValue(int index, const QVariant &value)
{
    Row *row = current();
    if (!row)
        return fail(rowError(QStringLiteral("没有当前记录。")));
    if (index < 0 || index >= fieldCount())
        return fail(rowError(QStringLiteral("字段不存在。")));
    if (m_fields[index].table.isEmpty())
        return fail(rowError(QStringLiteral("字段 %1 不能更新。").arg(m_fields[index].name)));
    // The marks are reset only when an edit begins; later calls add to the same edit, and so do
    // calls after AddNew, which has already begun one.
    if (!m_editing) {
        m_editing = true;
        m_changed = QList<bool>(fieldCount(), false);
    }
    row->values[index] = isNull(value) ? QVariant() : value;
    m_changed[index] = true;
    return true;
}

bool Recordset::setValue(const QString &name, const QVariant &value)
{
    const int index = fieldIndex(name);
    if (index < 0)
        return fail(rowError(QStringLiteral("字段 %1 不存在。").arg(name)));
    return setValue(index, value);
}

// ---- position ----------------------------------------------------------------------------

bool Recordset::Eof() const
{
    // After a Delete the position is at neither end while rows remain. Deleting the last of three
    // rows leaves m_pos 2 in a view of 2, yet Eof() is false until MoveNext clears m_onDeleted.
    return m_visible.isEmpty() || (!m_onDeleted && m_pos >= m_visible.size());
}

bool Recordset::Bof() const
{
    return m_visible.isEmpty() || (!m_onDeleted && m_pos < 0);
}

int Recordset::AbsolutePosition() const
{
    return current() ? m_pos + 1 : 0;
}

// Must run before m_pos or m_visible change, because Update writes whichever row m_pos points at.
// The result is not passed on: the move goes ahead even when the write failed.
void Recordset::leaveRow()
{
    if (m_editing)
        Update(); // a failure is counted and the row goes back to what the table holds
}

void Recordset::MoveFirst()
{
    leaveRow();
    m_onDeleted = false;
    m_pos = 0;
}

void Recordset::MoveLast()
{
    leaveRow();
    m_onDeleted = false;
    // An empty view gives -1; Eof and Bof are both true then in any case.
    m_pos = static_cast<int>(m_visible.size()) - 1;
}

void Recordset::MoveNext()
{
    leaveRow();
    if (m_onDeleted)
        m_onDeleted = false; // the row after the deleted one already sits at m_pos
    else if (m_pos < m_visible.size())
        ++m_pos;
}

void Recordset::MovePrevious()
{
    leaveRow();
    m_onDeleted = false;
    // After deleting B from A, B, C the view is A, C with m_pos 1. Stepping back gives 0, which is
    // A, while MoveNext would stay at 1, which is C. The lowest position is -1, just before the
    // first row.
    if (m_pos >= 0)
        --m_pos;
}

// ---- editing -----------------------------------------------------------------------------

void Recordset::AddNew()
{
    if (!m_open)
        return;
    // The pending edit is finished first: if it was a new row that fails to be written, it is
    // dropped and m_pos moves, and m_posBeforeAdd must hold the place after that.
    leaveRow();
    m_posBeforeAdd = m_pos;
    Row row;
    row.values = QVariantList(fieldCount());
    row.original = row.values;
    row.isNew = true;
    m_rows.append(row);
    // A new row goes to the end of the view whatever the filter and sort say; it takes its proper
    // place at the next rebuildVisible.
    m_visible.append(static_cast<int>(m_rows.size()) - 1);
    m_pos = static_cast<int>(m_visible.size()) - 1;
    m_onDeleted = false;
    m_editing = true;
    m_changed = QList<bool>(fieldCount(), false);
}

void Recordset::dropRowFromView()
{
    // The row is marked, not removed from m_rows, because the other entries of m_visible are
    // indexes that would shift. m_pos now points at the following row, so the caller must set a
    // position or m_onDeleted.
    m_rows[m_visible[m_pos]].deleted = true;
    m_visible.removeAt(m_pos);
}

void Recordset::CancelUpdate()
{
    if (!m_editing)
        return;
    m_editing = false;
    Row *row = current();
    if (!row)
        return;
    if (row->isNew) {
        dropRowFromView();
        // Back to where the caller stood before AddNew, which may have been just past the last
        // row; the limit keeps the position within the view.
        m_pos = std::min(m_posBeforeAdd, static_cast<int>(m_visible.size()));
    } else {
        row->values = row->original;
    }
}

QList<int> Recordset::fieldsOf(const QString &table) const
{
    QList<int> out;
    for (int i = 0; i < fieldCount(); ++i)
        if (m_fields[i].table.compare(table, Qt::CaseInsensitive) == 0)
            out.append(i);
    return out;
}

// Each table once, ignoring case; computed columns have no table and add nothing.
QStringList Recordset::tablesOf(const QList<int> &fields) const
{
    QStringList out;
    for (int i : fields) {
        const QString &t = m_fields[i].table;
        if (!t.isEmpty() && !out.contains(t, Qt::CaseInsensitive))
            out.append(t);
    }
    return out;
}

bool Recordset::execWrite(const QString &sql, const QVariantList &binds, QSqlError *error,
                          int *rowsAffected)
{
    QSqlQuery q(m_da->database());
    if (!q.prepare(sql)) {
        *error = q.lastError();
        return false;
    }
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    if (!q.exec()) {
        *error = q.lastError();
        return false;
    }
    if (rowsAffected)
        *rowsAffected = q.numRowsAffected();
    // Only a text beginning with upper-case INSERT, as insertRow builds it, sets m_insertRowid.
    if (sql.startsWith(QLatin1String("INSERT")))
        m_insertRowid = q.lastInsertId().toLongLong();
    return true;
}

// Appends its values to binds in the order of its question marks. The caller must already have
// added the values for the marks that come earlier in the statement, as the marks are bound by
// position.
QString Recordset::locateClause(const Row &row, const QString &table, QVariantList *binds) const
{
    if (row.rowid >= 0 && row.rowidTable.compare(table, Qt::CaseInsensitive) == 0) {
        binds->append(row.rowid);
        return QStringLiteral("rowid = ?");
    }
    // Rows of a join: the first table row holding every value read from that table.
    QStringList conds;
    for (int i : fieldsOf(table)) {
        // IS instead of = because a Null that was read has to match a Null in the table; with =
        // such a row would never be found.
        conds << quoteIdent(m_fields[i].column) + QStringLiteral(" IS ?");
        binds->append(row.original[i]);
    }
    return QStringLiteral("rowid = (SELECT rowid FROM %1 WHERE %2 LIMIT 1)")
        .arg(quoteIdent(table), conds.join(QStringLiteral(" AND ")));
}

bool Recordset::insertRow(Row &row, QSqlError *error)
{
    QList<int> changed;
    for (int i = 0; i < fieldCount(); ++i)
        if (m_changed.value(i))
            changed.append(i);
    QList<int> all(fieldCount());
    std::iota(all.begin(), all.end(), 0);
    // When no field was set, the tables of all columns decide where the row goes, and the insert
    // then uses DEFAULT VALUES. Either way exactly one table must remain.
    const QStringList tables = tablesOf(changed.isEmpty() ? all : changed);
    if (tables.size() != 1) {
        *error = rowError(QStringLiteral("新记录不能写入多个表。"));
        return false;
    }
    const QString table = tables.first();
    QStringList cols, marks;
    QVariantList binds;
    for (int i : changed) {
        cols << quoteIdent(m_fields[i].column);
        marks << QStringLiteral("?");
        binds << row.values[i];
    }
    const QString sql = cols.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(table))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(quoteIdent(table), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    if (!execWrite(sql, binds, error))
        return false;
    // The rowid has to be stored before refreshRow, which selects by it; later updates and deletes
    // then locate the new row by it too.
    row.rowid = m_insertRowid;
    row.rowidTable = table;
    refreshRow(row, table);
    return true;
}

void Recordset::refreshRow(Row &row, const QString &table)
{
    // Read back what the table holds now: defaults and numbering the insert left to it.
    const QList<int> fields = fieldsOf(table);
    QStringList cols;
    for (int i : fields)
        cols << quoteIdent(m_fields[i].column);
    QSqlQuery q(m_da->database());
    q.setForwardOnly(true);
    // A failure here is not reported: the insert has already succeeded, and the row keeps the
    // values that were set.
    if (!q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                       .arg(cols.join(QLatin1Char(',')), quoteIdent(table))))
        return;
    q.bindValue(0, row.rowid);
    if (q.exec() && q.next()) {
        for (int k = 0; k < fields.size(); ++k) {
            const QVariant v = q.value(k);
            row.values[fields[k]] = v.isNull() ? QVariant() : v;
        }
    }
}

bool Recordset::updateTable(Row &row, const QString &table, const QList<int> &changed,
                            QSqlError *error)
{
    QStringList sets;
    QVariantList binds;
    for (int i : changed) {
        sets << quoteIdent(m_fields[i].column) + QStringLiteral(" = ?");
        binds << row.values[i];
    }
    // The marks run in three groups, and the binds must follow: new values, locating values, old
    // values. Changing column a gives UPDATE "t" SET "a" = ? WHERE rowid = ? AND "a" IS ?.
    QString where = locateClause(row, table, &binds);
    // Optimistic: the changed columns must still hold what was read.
    for (int i : changed) {
        where += QStringLiteral(" AND ") + quoteIdent(m_fields[i].column) + QStringLiteral(" IS ?");
        binds << row.original[i];
    }
    int affected = 0;
    if (!execWrite(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                       .arg(quoteIdent(table), sets.join(QLatin1Char(',')), where),
                   binds, error, &affected))
        return false;
    // SQLite counts a matched row even when the new value equals the old, so zero means that no
    // row fitted the conditions any more.
    if (affected == 0) {
        *error = rowError(QStringLiteral("要更新的记录已被修改或删除。"));
        return false;
    }
    return true;
}

bool Recordset::Update()
{
    if (!m_editing)
        return true;
    Row *row = current();
    // Cleared before writing, so a failed edit is not tried again by the next leaveRow.
    m_editing = false;
    if (!row)
        return fail(rowError(QStringLiteral("没有当前记录。")));
    QSqlError error;
    bool ok = true;
    if (row->isNew) {
        ok = insertRow(*row, &error);
    } else {
        QList<int> changed;
        for (int i = 0; i < fieldCount(); ++i)
            if (m_changed.value(i))
                changed.append(i);
        const QStringList tables = tablesOf(changed);
        // Several tables change together or not at all.
        const QVariantList none;
        // A single UPDATE is atomic by itself; a savepoint is needed only when several have to
        // succeed together. It also works inside a transaction that is already open.
        const bool nested = tables.size() > 1;
        if (nested && !execWrite(QStringLiteral("SAVEPOINT meet_rs_update"), none, &error))
            ok = false;
        else {
            for (const QString &table : tables) {
                QList<int> ofTable;
                for (int i : changed)
                    if (m_fields[i].table.compare(table, Qt::CaseInsensitive) == 0)
                        ofTable.append(i);
                // After the first failure the remaining tables are skipped, and error keeps the
                // cause of that failure.
                ok = ok && updateTable(*row, table, ofTable, &error);
            }
            QSqlError endError;
            // On success only RELEASE runs. On failure ROLLBACK TO comes first, but it leaves the
            // savepoint open, so RELEASE must follow. If ending a good update fails, that error is
            // reported; after a failed one it is just logged, so the first cause is not lost.
            if (nested
                && !((ok || execWrite(QStringLiteral("ROLLBACK TO meet_rs_update"), none, &endError))
                     && execWrite(QStringLiteral("RELEASE meet_rs_update"), none, &endError))) {
                if (ok)
                    error = endError;
                else
                    qCWarning(lcRs).noquote() << "savepoint not ended:" << endError.text();
                ok = false;
            }
        }
    }
    if (!ok) {
        // The row shows again what the table holds; a new row that was not written goes.
        if (row->isNew) {
            dropRowFromView();
            m_pos = std::min(m_posBeforeAdd, static_cast<int>(m_visible.size()));
        } else {
            row->values = row->original;
        }
        return fail(error);
    }
    row->isNew = false;
    // The written values become the new baseline; without this the next Update of the row would
    // compare with outdated values and be refused.
    row->original = row->values;
    return true;
}

bool Recordset::deleteFromTable(Row &row, const QString &table, QSqlError *error)
{
    QVariantList binds;
    const QString where = locateClause(row, table, &binds);
    int affected = 0;
    if (!execWrite(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoteIdent(table), where), binds,
                   error, &affected))
        return false;
    if (affected == 0) {
        *error = rowError(QStringLiteral("要删除的记录已被修改或删除。"));
        return false;
    }
    return true;
}

bool Recordset::Delete()
{
    Row *row = current();
    if (!row)
        return fail(rowError(QStringLiteral("没有当前记录。")));
    // A row not yet written exists only in memory, so dropping it needs no statement.
    if (row->isNew) {
        m_editing = false;
        dropRowFromView();
        m_onDeleted = true;
        return true;
    }
    // The unsaved changes are thrown away, not written, and the row shows its original values
    // again before it is located.
    if (m_editing)
        CancelUpdate();
    QList<int> all(fieldCount());
    std::iota(all.begin(), all.end(), 0);
    // Without a rowid, all the columns must come from one table; for a join it would be unclear
    // which table should lose its row.
    const QStringList tables = row->rowidTable.isEmpty() ? tablesOf(all)
                                                         : QStringList{row->rowidTable};
    if (tables.size() != 1)
        return fail(rowError(QStringLiteral("无法确定要删除记录的表。")));
    QSqlError error;
    if (!deleteFromTable(*row, tables.first(), &error))
        return fail(error);
    dropRowFromView();
    // m_pos already holds the next row, but there is no current row until a move clears this flag.
    m_onDeleted = true;
    return true;
}

// ---- filter, sort, find ------------------------------------------------------------------

bool Recordset::parseCriteria(const QString &criteria, Predicate *out)
{
    // The lookup that captures this is called only while parsing; the finished predicate keeps
    // column indexes.
    CriteriaParser parser(criteria, [this](const QString &name) { return fieldIndex(name); });
    const auto p = parser.parse();
    if (!p) {
        // Unlike fail(), this does not tell the DataAccess: the criteria text is at fault, not a
        // statement.
        m_lastError = rowError(QStringLiteral("条件无法识别：") + criteria);
        return false;
    }
    *out = *p;
    return true;
}

// Rebuilds the view from m_rows, so the meaning of m_pos is lost and callers set it afresh. Filter
// and sort are applied here and not on Update: a row edited so that it no longer fits stays where
// it is until the next rebuild.
void Recordset::rebuildVisible()
{
    m_visible.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        if (!m_rows[i].deleted && (!m_filterPredicate || m_filterPredicate(m_rows[i].values)))
            m_visible.append(i);
    if (m_sort.trimmed().isEmpty())
        return;
    struct Key { int index; bool desc; };
    QList<Key> keys;
    for (const QString &part : m_sort.split(QLatin1Char(','))) {
        QStringList words = part.simplified().split(QLatin1Char(' '));
        const bool desc = words.size() > 1 && words.last().compare(QLatin1String("DESC"),
                                                                  Qt::CaseInsensitive) == 0;
        keys.append({fieldIndex(words.first()), desc});
    }
    // The first key that differs decides; when all are equal, the stable sort keeps the order in
    // which the rows were read. DESC turns the whole comparison round, so Nulls come last there.
    std::stable_sort(m_visible.begin(), m_visible.end(), [&](int a, int b) {
        for (const Key &k : keys) {
            const int c = compareValues(m_rows[a].values[k.index], m_rows[b].values[k.index]);
            if (c != 0)
                return k.desc ? c > 0 : c < 0;
        }
        return false;
    });
}

bool Recordset::setFilter(const QString &criteria)
{
    leaveRow();
    // An empty predicate means no filter, so blank criteria bring all rows back. If the text
    // cannot be parsed, the old filter and position stay, though a pending edit has already been
    // written.
    Predicate p;
    if (!criteria.trimmed().isEmpty() && !parseCriteria(criteria, &p))
        return false;
    m_filter = criteria;
    m_filterPredicate = p;
    rebuildVisible();
    m_onDeleted = false;
    m_pos = 0;
    return true;
}

bool Recordset::setSort(const QString &sort)
{
    leaveRow();
    // Every part is checked before m_sort changes, so a refused text leaves the previous order in
    // force. A part is a field name, alone or followed by ASC or DESC.
    for (const QString &part : sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(QLatin1Char(' '));
        const bool orderWord = words.size() == 1
            || (words.size() == 2
                && (words[1].compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0
                    || words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0));
        if (words.isEmpty() || fieldIndex(words.first()) < 0 || !orderWord) {
            m_lastError = rowError(QStringLiteral("排序无法识别：") + sort);
            return false;
        }
    }
    m_sort = sort;
    rebuildVisible();
    m_onDeleted = false;
    m_pos = 0;
    return true;
}

bool Recordset::Find(const QString &criteria, bool forward)
{
    Predicate p;
    // Parsed before leaveRow, so criteria that are refused leave a pending edit open and the
    // position as it was.
    if (!parseCriteria(criteria, &p))
        return false;
    leaveRow();
    const int n = static_cast<int>(m_visible.size());
    // The search begins with the current row itself, so a caller looking for the next match must
    // move on first. On a deleted row m_pos holds the following row, which is right going forward;
    // going backward the search starts one earlier.
    int i = m_onDeleted && !forward ? m_pos - 1 : m_pos;
    m_onDeleted = false;
    for (i = std::clamp(i, -1, n); i >= 0 && i < n; i += forward ? 1 : -1) {
        if (p(m_rows[m_visible[i]].values)) {
            m_pos = i;
            return true;
        }
    }
    // Without a match the position goes past the end searched towards, so Eof() is true after a
    // forward search and Bof() after a backward one.
    m_pos = forward ? n : -1;
    return false;
}

bool Recordset::Requery()
{
    leaveRow();
    QSqlError error;
    // Success leaves the position on the first row, not on the one that was current before. A
    // failure empties the recordset and closes it.
    if (!load(&error)) {
        m_lastError = error;
        m_open = false;
        m_rows.clear();
        m_visible.clear();
        return false;
    }
    return true;
}

void Recordset::Close()
{
    if (!m_open)
        return;
    // Must come before m_open is cleared: current() gives nullptr on a closed recordset, and the
    // pending edit could no longer be written.
    leaveRow();
    m_open = false;
    m_rows.clear();
    m_visible.clear();
    m_pos = 0;
}
