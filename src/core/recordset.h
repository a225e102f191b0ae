// A recordset on the meet database: every row of a query read at once, moved through,
// filtered and sorted in memory, with edits written back to the table row by row through
// bound statements (optimistic: an edit of a row that changed underneath fails).
//
// Typical use:
//     auto rs = da.OpenRs("Select * From tb_sys Where Type='LUDB' And Name='Ver'");
//     if (!rs) ...                          // the statement failed
//     if (rs->Eof()) { rs->AddNew(); rs->setValue("Type", "LUDB"); ... rs->Update(); }
//     QString v = rs->text("vval");
//
// Which table a row is written to comes from SQLite's column origins: a field of the result
// that is a plain column of a table can be edited; computed fields cannot. Rows of a query
// on one table are found again by their rowid; rows of a join by their read values.
// Leaving an edited row (moving, Close, destruction) saves it, as Update would.
#pragma once
#include <QList>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class DataAccess;
class SqlBinds;

class Recordset {
public:
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    // Runs sql (already in SQLite form) with its bound values. A query gives an open
    // recordset; an action statement runs and gives a closed one. nullptr when the statement
    // fails; *error then says why. Failures of later writes are counted on da.
    static std::unique_ptr<Recordset> open(DataAccess &da, const QString &sql,
                                           const SqlBinds &binds, QSqlError *error);

    bool isOpen() const { return m_open; }

    // Fields. Names ignore case; "table.column" picks a column of a join by its table.
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    QString fieldName(int index) const;
    int fieldIndex(const QString &name) const;   // -1 when absent
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    // The value of the current row; an invalid QVariant for Null, no row or no such field.
    QVariant value(int index) const;
    QVariant value(const QString &name) const;
    // The value as text, Null as the empty text.
    QString text(int index) const;
    QString text(const QString &name) const;
    // Changes a field of the current row (begins an edit). False without a row or field.
    bool setValue(int index, const QVariant &value);
    bool setValue(const QString &name, const QVariant &value);

    // Position. Eof: past the last visible row; Bof: before the first.
    bool Eof() const;
    bool Bof() const;
    int RecordCount() const { return static_cast<int>(m_visible.size()); }
    int AbsolutePosition() const;                 // 1-based; 0 at Bof/Eof
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();

    // Editing.
    void AddNew();                                // a new row at the end, current
    bool Update();                                // writes the current row's edits
    void CancelUpdate();
    bool EditPending() const { return m_editing; }
    bool Delete();                                // deletes the current row's table row

    // Filter: criteria such as "gID = 3 And eventID = 1101", "gName = '男子甲组'",
    // "(a < 2 Or b <> 'x') And c Like '4×*'", "vval = Null"; the empty text shows all rows.
    // False (filter unchanged) when the text cannot be read.
    bool setFilter(const QString &criteria);
    QString filter() const { return m_filter; }
    // Sort: "field [ASC|DESC], ..."; the empty text restores the read order.
    bool setSort(const QString &sort);
    QString sort() const { return m_sort; }
    // Moves to the first row from the current one (forward) or back matching criteria;
    // Eof (Bof) when none.
    bool Find(const QString &criteria, bool forward = true);
    // Reads the rows again with the same statement; filter and sort stay.
    bool Requery();
    void Close();

    QSqlError lastError() const { return m_lastError; }

    struct Field {
        QString name;
        QString table;    // origin table, empty for a computed field
        QString column;   // origin column
    };
    struct Row {
        QVariantList values;
        QVariantList original;
        qint64 rowid = -1;   // rowid in rowidTable; -1: not known
        QString rowidTable;
        bool isNew = false;
        bool deleted = false;
    };
    using Predicate = std::function<bool(const QVariantList &)>;

private:
    Recordset(DataAccess &da, QString sql, const SqlBinds &binds);
    bool load(QSqlError *error);
    void rebuildVisible();
    Row *current();
    const Row *current() const;
    void leaveRow();
    bool fail(const QSqlError &error);
    bool parseCriteria(const QString &criteria, Predicate *out);
    bool execWrite(const QString &sql, const QVariantList &binds, QSqlError *error,
                   int *rowsAffected = nullptr);
    bool insertRow(Row &row, QSqlError *error);
    bool updateTable(Row &row, const QString &table, const QList<int> &changed, QSqlError *error);
    void refreshRow(Row &row, const QString &table);
    bool deleteFromTable(Row &row, const QString &table, QSqlError *error);
    void dropRowFromView();
    QString locateClause(const Row &row, const QString &table, QVariantList *binds) const;
    QList<int> fieldsOf(const QString &table) const;
    QStringList tablesOf(const QList<int> &fields) const;

    DataAccess *m_da;
    QString m_sql;
    std::unique_ptr<SqlBinds> m_binds;
    bool m_open = false;
    QList<Field> m_fields;
    QList<Row> m_rows;
    QList<int> m_visible;              // indexes into m_rows after filter and sort
    int m_pos = 0;                     // index into m_visible; -1 = Bof, size = Eof
    int m_posBeforeAdd = 0;
    qint64 m_insertRowid = -1;         // rowid given by the last INSERT of execWrite
    bool m_editing = false;
    bool m_onDeleted = false;
    QList<bool> m_changed;             // per field, for the current edit
    QString m_filter, m_sort;
    Predicate m_filterPredicate;
    QSqlError m_lastError;
};
