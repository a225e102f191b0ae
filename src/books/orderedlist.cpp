/*
 * Keeps the rows that one owner has in a table numbered 1..n in a position column, and uses that
 * position as the handle for changing, moving and removing a row. Loading comes first: it closes
 * gaps in the stored numbers, so that index i of the result is the row at position i + 1.
 * Renumbering runs in a batch, one checked row at a time. Failures come back as false or nullopt,
 * with the reason kept in m_error.
 */
#include "books/orderedlist.h"

#include "core/dataaccess.h"
#include "core/recordset.h"
#include "meetdb/connection.h"

// Table and column names are pasted into the SQL text and the values are bound, so the names have
// to be plain identifiers.
OrderedList::OrderedList(DataAccess &da, QString table, QString positionColumn, Owner owner)
    : m_da(da), m_table(std::move(table)), m_position(std::move(positionColumn)), m_owner(std::move(owner))
{
}

// An owner column bID gives "bID = :o_bID", whose mark ownerBinds() fills under the same name.
// Without owner columns "1 = 1" keeps the text valid for callers that append " AND ...".
QString OrderedList::ownerWhere() const
{
    QStringList terms;
    for (const auto &[column, value] : m_owner)
        terms << QStringLiteral("%1 = :o_%1").arg(column);
    return terms.isEmpty() ? QStringLiteral("1 = 1") : terms.join(QStringLiteral(" AND "));
}

QVariantMap OrderedList::ownerBinds() const
{
    QVariantMap binds;
    for (const auto &[column, value] : m_owner)
        binds.insert(QStringLiteral("o_") + column, value);
    return binds;
}

bool OrderedList::fail()
{
    return fail(m_da.lastError().text());
}

bool OrderedList::fail(const QString &reason)
{
    m_error = reason;
    return false;
}

// Renumbering and deleting rely on foreign keys to take the dependent rows along, so both are
// refused when the setting is off or cannot be read.
bool OrderedList::keysOn()
{
    QString why;
    const std::optional<bool> on = foreignKeysOn(m_da.database(), &why);
    if (!on)
        return fail(why);
    if (!*on)
        return fail(QStringLiteral("foreign keys are off: the rows that belong to a list row would be left behind"));
    return true;
}

// An UPDATE or DELETE that matches no row is no SQL error, so the row count is checked and a
// mismatch noted as a failure. Callers inside a batch just stop and leave the verdict to finish().
bool OrderedList::changeOneRow(const QString &sql, QVariantMap binds)
{
    binds.insert(ownerBinds());
    if (!m_da.ExecSql(sql, {}, {}, SqlBinds(binds)))
        return false;
    if (m_da.lastRowsAffected() == 1)
        return true;
    // The row is gone (or doubled): the list on screen and the table no longer agree.
    m_da.noteFailure(QSqlError(QString(), QStringLiteral("%1 rows of %2 changed where one was meant")
                                              .arg(m_da.lastRowsAffected())
                                              .arg(m_table),
                               QSqlError::StatementError));
    return false;
}

// The target position has to be free: two rows sharing one would both match the next change made
// by that position, which changeOneRow() refuses.
bool OrderedList::setPosition(int from, int to)
{
    return changeOneRow(QStringLiteral("UPDATE %1 SET %2 = :to WHERE %3 AND %2 = :from").arg(m_table, m_position, ownerWhere()),
                        {{QStringLiteral("to"), to}, {QStringLiteral("from"), from}});
}

std::optional<QList<int>> OrderedList::positions()
{
    // Position 0 sorts last: that row goes to the end of the list.
    const auto texts = queryTexts(m_da,
                                  QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY (%1 = 0), %1").arg(m_position, m_table, ownerWhere()),
                                  SqlBinds(ownerBinds()));
    if (!texts) {
        fail();
        return std::nullopt;
    }
    QList<int> list;
    for (const QString &t : *texts)
        list << t.toInt();
    return list;
}

std::optional<QList<QVariantList>> OrderedList::load(const QStringList &columns)
{
    const auto stored = positions();
    if (!stored)
        return std::nullopt;
    bool inPlace = true;
    for (int i = 0; i < stored->size(); ++i)
        inPlace = inPlace && stored->at(i) == i + 1;
    // A list already in order is only read, with no key check and no write. Stored positions 2, 5,
    // 0 are changed 2 to 1, 5 to 2, then 0 to 3.
    if (!inPlace) {
        if (!keysOn())
            return std::nullopt;
        // In ascending order each row lands on a position that is free by then: the row that
        // held it has moved up already, or it is the row itself. The row from 0 comes last,
        // onto n, above every other.
        SqlBatch batch(m_da);
        for (int i = 0; i < stored->size(); ++i)
            if (stored->at(i) != i + 1 && !setPosition(stored->at(i), i + 1))
                break;
        if (!batch.finish()) {
            fail(batch.error().text());
            return std::nullopt;
        }
    }
    auto rs = m_da.OpenRs(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                              .arg(columns.join(QStringLiteral(", ")), m_table, ownerWhere(), m_position),
                          {}, {}, SqlBinds(ownerBinds()));
    if (!rs) {
        fail();
        return std::nullopt;
    }
    QList<QVariantList> rows;
    for (; !rs->Eof(); rs->MoveNext()) {
        QVariantList row;
        for (int c = 0; c < columns.size(); ++c)
            row << rs->value(c);
        rows << row;
    }
    return rows;
}

// Stores the position as given and shifts no other row, so the caller passes a free one, n + 1 to
// append. The column and mark lists grow in step; values are marked :v0, :v1 by index, apart from
// the owner's :o_ marks.
bool OrderedList::add(int position, const QList<QPair<QString, QVariant>> &values)
{
    QStringList columns, marks;
    QVariantMap binds = ownerBinds();
    for (const auto &[column, value] : m_owner) {
        columns << column;
        marks << QStringLiteral(":o_") + column;
    }
    columns << m_position;
    marks << QStringLiteral(":position");
    binds.insert(QStringLiteral("position"), position);
    for (int i = 0; i < values.size(); ++i) {
        columns << values[i].first;
        marks << QStringLiteral(":v%1").arg(i);
        binds.insert(QStringLiteral("v%1").arg(i), values[i].second);
    }
    if (!m_da.ExecSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(m_table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                      {}, {}, SqlBinds(binds)))
        return fail();
    return true;
}

bool OrderedList::update(int position, const QString &column, const QVariant &value)
{
    if (!changeOneRow(QStringLiteral("UPDATE %1 SET %2 = :value WHERE %3 AND %4 = :position").arg(m_table, column, ownerWhere(), m_position),
                      {{QStringLiteral("value"), value}, {QStringLiteral("position"), position}}))
        return fail();
    return true;
}

// Exchanges two neighbours by parking one at 0: moving 3 up runs 3 to 0, 2 to 3, 0 to 2. Moving
// row 1 up is refused at once. Moving the last row down passes that check, but the second step
// finds no row and the batch fails.
bool OrderedList::move(int position, int direction)
{
    const int other = position + direction;
    if (position < 1 || other < 1 || (direction != 1 && direction != -1))
        return fail(QStringLiteral("no row to exchange with"));
    if (!keysOn())
        return false;
    SqlBatch batch(m_da);
    for (const auto &[from, to] : {std::pair{position, 0}, std::pair{other, position}, std::pair{0, other}})
        if (!setPosition(from, to))
            break;
    if (!batch.finish())
        return fail(batch.error().text());
    return true;
}

bool OrderedList::remove(int position)
{
    if (!keysOn())
        return false;
    SqlBatch batch(m_da);
    if (changeOneRow(QStringLiteral("DELETE FROM %1 WHERE %2 AND %3 = :position").arg(m_table, ownerWhere(), m_position),
                     {{QStringLiteral("position"), position}})) {
        if (const auto later = positions()) {
            // Rows behind the deleted one close up in ascending order, each onto a position just
            // freed. Removing 2 from 1, 2, 3, 4 leaves 1 alone, then changes 3 to 2 and 4 to 3.
            int to = position;
            for (const int from : *later) {
                if (from <= position)
                    continue;
                if (!setPosition(from, to++))
                    break;
            }
        } else {
            // The failed read has to count against the batch, or the delete could be kept without
            // the renumbering.
            m_da.noteFailure(m_da.lastError());
        }
    }
    if (!batch.finish())
        return fail(batch.error().text());
    return true;
}
