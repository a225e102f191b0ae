// The meet database schema: every table, column, key, unique rule, relation and view of a
// meet database, described once. Creating a database (schemacreate.h), probing and rebuilding
// tables (tablerebuild.h) and the upgrade steps all read this description.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Whether two names of tables, columns or indexes are the same name (the engine ignores letter
// case in names).
bool sameSqlName(const QString &a, const QString &b);

// Column types of the meet database, as the engine that first held meets named them. BYTE and
// TINYINT are the same type there; both names are kept because the tables use both.
enum class JetType { Byte, TinyInt, SmallInt, Integer, Real, Float, Text, Memo, Timestamp };

struct ColumnType {
    JetType type = JetType::Text;
    int width = 0; // characters of a TEXT(n) column; 0 for every other type
    bool operator==(const ColumnType &) const = default;
};

// Reads a type as written in table definitions and upgrade statements: "BYTE", "TINYINT",
// "SMALLINT"/"Short", "INTEGER"/"Long", "REAL"/"Single", "FLOAT"/"Double", "TEXT(16)", "TEXT"
// (255 wide), "MEMO"/"LONGTEXT", "TIMESTAMP"/"DATETIME"; case does not matter. Also reads back
// the declared types that sqliteDeclaredType() writes.
std::optional<ColumnType> parseJetType(const QString &text);
// The type as the tables below write it: "BYTE", "TEXT(16)", "MEMO", ...
QString jetTypeText(const ColumnType &type);
// The type declared to SQLite, so that PRAGMA table_info shows it and SQLite gives the column the
// storage it needs: the same word, except MEMO, which is declared "LONGTEXT" (another name of the
// same type) because "MEMO" alone would make SQLite turn number-like texts into numbers.
QString sqliteDeclaredType(const ColumnType &type);
bool isTextType(JetType type);
// BYTE and TINYINT, SMALLINT, INTEGER: whole numbers.
bool isWholeNumberType(JetType type);
// Types that a relation may join: equal, with BYTE and TINYINT counted as one.
bool sameKeyType(const ColumnType &a, const ColumnType &b);

struct SchemaColumn {
    QString name;
    ColumnType type;
    QString defaultSql;         // the DEFAULT clause as SQL ("0", "''", "'8、0、1'"); empty = Null
    bool caseSensitive = false; // text compared as written; every other text column ignores case
    bool notNull = false;       // besides key columns, which are never Null

    bool isText() const { return isTextType(type.type); }
};

enum class TableKind {
    Meet,    // a table of the meet
    Scratch, // a scratch table that its one writer drops, creates and empties
};

struct SchemaTable {
    QString name;
    QList<SchemaColumn> columns;
    QStringList primaryKey;         // empty: the table has no key
    QString primaryKeyName;         // name of the key constraint where one is known
    TableKind kind = TableKind::Meet;
    QList<SchemaColumn> workColumns; // added and dropped again by the one operation that uses them

    const SchemaColumn *column(const QString &name) const;   // case-insensitive
    const SchemaColumn *workColumn(const QString &name) const;
    QStringList columnNames() const;
};

// An index; unique indexes are the unique rules of the tables.
struct SchemaIndex {
    QString name;
    QString table;
    QStringList columns;
    bool unique = false;
};

// A relation: the child's columns carry the parent's key. Every relation of the meet database
// cascades updates and deletes.
struct SchemaRelation {
    QString name;
    QString childTable;
    QStringList childColumns;
    QString parentTable;
    QStringList parentColumns;
    bool cascadeUpdate = true;
    bool cascadeDelete = true;
};

struct SchemaView {
    QString name;
    QString select; // the query after "CREATE VIEW <name> AS "
};

struct MeetSchema {
    QList<SchemaTable> tables;
    QList<SchemaIndex> indexes;
    QList<SchemaRelation> relations;
    QList<SchemaView> views; // in an order in which each view's sources exist before it

    const SchemaTable *table(const QString &name) const; // case-insensitive
    const SchemaView *view(const QString &name) const;
    QList<SchemaRelation> relationsFrom(const QString &childTable) const;
    QList<SchemaRelation> relationsTo(const QString &parentTable) const;
    QList<SchemaIndex> indexesOf(const QString &table) const;
};

// The schema of a meet database at the current level.
const MeetSchema &meetSchema();


// True when key (an index's or key's columns) starts with columns, in order, ignoring case: such
// an index serves lookups on those columns.
bool columnsStartWith(const QStringList &key, const QStringList &columns);
// The index that a relation's child columns get when no key or index starts with them.
SchemaIndex relationIndex(const SchemaRelation &relation);

// Quotes a text as an SQL literal: sqlText("a'b") gives 'a''b'.
QString sqlText(const QString &text);
// Quotes a table, column or index name for SQL: "1" for the column named 1.
QString sqlName(const QString &name);
