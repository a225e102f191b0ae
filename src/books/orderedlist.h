// An ordered list kept in one table: the rows that share an owner (the jobs of a class of
// officials, the persons of a job, the lines of a schedule set), each at a position 1..n held
// in a column of the table's key. The editors show such a list as grid rows 1..n, so the
// position of a row is its grid row.
//
// Each change that moves positions (a move, a delete with the renumbering behind it, the
// renumbering when the list is read) runs as one batch: a failure leaves every position as it
// was, never a row parked on position 0 or a gap. Rows that hang on a list row through a
// cascading relation (a job's persons) follow it; a change that moves positions refuses to
// run while the connection's foreign keys are off, rather than leave them behind.
//
// Table and column names are the program's own; every value (the owner, typed texts) is bound.
#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <optional>

class DataAccess;

class OrderedList {
public:
    // The owner: the key columns before the position, with their values.
    using Owner = QList<QPair<QString, QVariant>>;

    OrderedList(DataAccess &da, QString table, QString positionColumn, Owner owner);

    // Renumbers the list 1..n in its stored order and reads the given columns of each row, in
    // that order. A row at position 0 (an older version left it there when a move was cut
    // short) goes to the end of the list. nullopt on failure (error() says why).
    std::optional<QList<QVariantList>> load(const QStringList &columns);

    // A new row at the position with the given column values (the others take their
    // defaults).
    bool add(int position, const QList<QPair<QString, QVariant>> &values);
    // Stores one column of the row at the position.
    bool update(int position, const QString &column, const QVariant &value);
    // Exchanges the row at the position with its neighbour (direction -1 the one above, +1 the
    // one below), passing through position 0.
    bool move(int position, int direction);
    // Deletes the row at the position and moves every later row one up.
    bool remove(int position);

    // Why the last failed call failed.
    QString error() const { return m_error; }

private:
    QString ownerWhere() const;
    QVariantMap ownerBinds() const;
    // Runs a statement that must change exactly one row.
    bool changeOneRow(const QString &sql, QVariantMap binds);
    bool setPosition(int from, int to);
    std::optional<QList<int>> positions();
    bool keysOn();
    bool fail();
    bool fail(const QString &reason);

    DataAccess &m_da;
    QString m_table;
    QString m_position;
    Owner m_owner;
    QString m_error;
};
