/*
 * Rebuilds the schema of an earlier layout by creating the current one and undoing upgrade steps
 * from the newest back. createLayoutAt hands each step above the wanted stamp to undoChange, which
 * drops the step's tables and calls undoOnTable once for each table the step altered. That reads
 * the table as it stands in the database, edits the description in memory and has rebuildTable
 * make it anew, so each undo starts from the result of the one before.
 */
#include "support/olderlayout.h"
#include "support/olderlayout2009.h"

#include "meetdb/schemacreate.h"
#include "meetdb/schemaprobe.h"
#include "meetdb/tablerebuild.h"

#include <QMap>
#include <QSqlQuery>

namespace {

// Leaves the type empty: undoing an added column needs its table and name, nothing more.
OldLayoutColumn added(const char *table, const char *column)
{
    return {QString::fromLatin1(table), QString::fromLatin1(column), {}};
}

// jetType must be a spelling parseJetType accepts, as undoOnTable dereferences the parsed result
// directly.
OldLayoutColumn typed(const char *table, const char *column, const char *jetType)
{
    return {QString::fromLatin1(table), QString::fromLatin1(column), QString::fromLatin1(jetType)};
}

// The baseline step: the oldest layout lacks all of this.
LayoutChange baselineLayoutChange()
{
    LayoutChange c;
    // Stamps are compared as plain integers. The leading zero of 090323 is left off because C++
    // would read such a literal as octal, where the digit 9 is not allowed.
    c.stamp = 90323;
    c.addedTables = {"tb_GR", "tb_HMDef", "tb_BC", "tb_ComGTeams", "tb_ComGTeam", "tb_ComGroup", "tb_ExCoach",
                     "tb_comCF"};
    for (const char *col : {"mdeScore", "wdeScore", "ostMD5", "sUser", "sPassword", "CodeArea", "sHM", "eHM", "wxHMs",
                            "Tel", "Doctor", "PossJL", "Poss"})
        c.addedColumns << added("tb_Team", col);
    for (const char *col : {"GgID", "qndxN", "sHM", "eHM", "optHMs", "LRS"})
        c.addedColumns << added("tb_Group", col);
    for (const char *col : {"epScore", "jpXS", "eaLRS"})
        c.addedColumns << added("tb_Event", col);
    for (const char *col : {"mltperson", "bm", "zdCS"})
        c.addedColumns << added("tb_evID", col);
    for (const char *col : {"birth", "aNo", "Remark"})
        c.addedColumns << added("tb_Ath", col);
    c.addedColumns << added("tb_book", "Parameter") << added("tb_record", "jsRef") << added("tb_record", "jbID")
                   << added("tb_recordTJ", "gctID") << added("tb_recordTJ", "pos") << added("tb_SG", "WH")
                   << added("tb_SG", "PS") << added("tb_GC", "gcTime") << added("tb_comsubevent", "zdBZ")
                   << added("tb_DJscore", "gID");
    c.oldTypes = {typed("tb_Result", "point", "REAL"),        typed("tb_Result", "isDJ", "SMALLINT"),
                  typed("tb_sys", "vval", "TEXT(255)"),       typed("tb_Group", "pScore", "TEXT(50)"),
                  typed("tb_Group", "FDC", "TEXT(10)"),       typed("tb_DJscore", "DJcode", "TEXT(1)"),
                  typed("tb_recordlist", "JLRefresh", "TEXT(50)")};
    for (const char *col : {"Mleader", "Wleader", "Mcoacher", "Wcoacher"})
        c.droppedColumns << typed("tb_Team", col, "TEXT(10)");
    // Put back in the same rebuild that takes gID out of tb_DJscore, so the table gets its old key
    // and old columns in one go.
    c.oldKeys = {{QStringLiteral("tb_DJscore"), {QStringLiteral("djID")}}};
    return c;
}

// Step 090414 widened what the baseline added narrow.
LayoutChange widths090414LayoutChange()
{
    LayoutChange c;
    c.stamp = 90414;
    // These columns are ones the baseline adds, and this step is undone first, while they still
    // exist. A layout at 90323 keeps sHM as TEXT(5); a layout at 0 then loses the column
    // altogether.
    c.oldTypes = {typed("tb_Team", "sHM", "TEXT(5)"), typed("tb_Team", "eHM", "TEXT(5)"),
                  typed("tb_Ath", "birth", "TEXT(5)")};
    return c;
}

// Returns false whether or not the caller wants the text, so that a failing function can return
// the call itself.
bool layoutFail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// Takes one change back on one table: drops the added columns with the relations, unique rules and
// indexes that use them, gives columns their old types, adds dropped columns back, puts the old key.
bool undoOnTable(const QSqlDatabase &db, const QString &table, const LayoutChange &change, QString *error)
{
    std::optional<LiveTable> live = readLiveTable(db, table, error);
    if (!live)
        return false;
    QStringList gone;
    for (const OldLayoutColumn &c : change.addedColumns)
        if (sameSqlName(c.table, table))
            gone << c.column;
    // One matching column is enough: a unique rule over two columns goes as a whole when one of
    // them goes, rather than being narrowed to the other.
    const auto usesGone = [&](const QStringList &columns) {
        for (const QString &g : gone)
            if (columns.contains(g, Qt::CaseInsensitive))
                return true;
        return false;
    };
    live->table.columns.removeIf([&](const SchemaColumn &c) { return gone.contains(c.name, Qt::CaseInsensitive); });
    live->relations.removeIf([&](const SchemaRelation &r) { return usesGone(r.childColumns); });
    live->uniqueColumns.removeIf(usesGone);
    for (const OldLayoutColumn &c : change.oldTypes) {
        if (!sameSqlName(c.table, table))
            continue;
        // A listed column that the table does not have changes nothing and raises no error, so a
        // misspelt name in a step's data passes unnoticed here.
        for (SchemaColumn &col : live->table.columns)
            if (sameSqlName(col.name, c.column))
                col.type = *parseJetType(c.jetType);
    }
    for (const OldLayoutColumn &c : change.droppedColumns) {
        if (!sameSqlName(c.table, table))
            continue;
        // Only name and type are known for a column the step removed. It comes back as the table's
        // last column, with the defaults of SchemaColumn for the rest.
        SchemaColumn col;
        col.name = c.column;
        col.type = *parseJetType(c.jetType);
        live->table.columns << col;
    }
    for (const auto &[keyTable, key] : change.oldKeys)
        if (sameSqlName(keyTable, table))
            live->table.primaryKey = key;
    for (const OldLayoutDefault &d : change.oldDefaults) {
        if (!sameSqlName(d.table, table))
            continue;
        for (SchemaColumn &col : live->table.columns)
            if (sameSqlName(col.name, d.column))
                col.defaultSql = d.defaultSql;
    }
    // Finds by name the relations a step made on columns that were already there, which the check
    // on gone columns cannot see: FKrecordTJ_reID sits on reID, whose type changes but which
    // stays.
    live->relations.removeIf([&](const SchemaRelation &r) { return change.addedRelations.contains(r.name); });
    // Indexes on columns that go would not be made again.
    QSqlQuery list(db);
    // Names are gathered first and dropped after the loop, because SQLite refuses to drop an index
    // while a SELECT on the same connection is still being read.
    QStringList dropIndexes;
    // Rows without sql are the indexes SQLite makes itself for keys and unique rules; DROP INDEX
    // does not work on those.
    if (list.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = %1 AND sql IS NOT NULL")
                      .arg(sqlText(table))))
        while (list.next()) {
            const QString index = list.value(0).toString();
            QSqlQuery info(db);
            QStringList columns;
            if (info.exec(QStringLiteral("PRAGMA index_info(%1)").arg(sqlName(index))))
                while (info.next())
                    columns << info.value(2).toString();
            if (usesGone(columns))
                dropIndexes << index;
        }
    for (const QString &index : dropIndexes)
        if (!execSchemaSql(db, QStringLiteral("DROP INDEX %1").arg(sqlName(index)), error))
            return false;
    return rebuildTable(db, *live, error);
}

// Drops the added tables first, then collects the names of the altered ones without duplicates, so
// that each is rebuilt once however many entries it has. Step 20230910 lists tb_Ath twice and
// tb_Award under types and defaults, yet causes three rebuilds: tb_Ath, tb_Award and tb_Team.
bool undoChange(const QSqlDatabase &db, const LayoutChange &change, QString *error)
{
    for (const QString &table : change.addedTables)
        if (tableExists(db, table) && !execSchemaSql(db, QStringLiteral("DROP TABLE %1").arg(sqlName(table)), error))
            return false;
    QStringList tables;
    const auto note = [&](const QString &t) {
        if (!tables.contains(t, Qt::CaseInsensitive))
            tables << t;
    };
    for (const OldLayoutColumn &c : change.addedColumns + change.oldTypes + change.droppedColumns)
        note(c.table);
    for (const auto &key : change.oldKeys)
        note(key.first);
    for (const OldLayoutDefault &d : change.oldDefaults)
        note(d.table);
    // addedRelations holds bare names, so the child table to rebuild is looked up in the current
    // schema.
    for (const SchemaRelation &r : meetSchema().relations)
        if (change.addedRelations.contains(r.name))
            note(r.childTable);
    for (const QString &table : tables)
        if (!undoOnTable(db, table, change, error))
            return layoutFail(error, QStringLiteral("%1 at %2: %3").arg(table).arg(change.stamp).arg(error ? *error : QString()));
    return true;
}

} // namespace

const QList<LayoutChange> &olderLayoutChanges()
{
    // Must stay in falling order of stamps, since createLayoutAt undoes from the front.
    // tb_Team.tName shows why: 20230910 sets it back to TEXT(12), then 20220109 to TEXT(10); the
    // other way round the oldest layouts would end with 12.
    static const QList<LayoutChange> changes = {
        layoutChange20250219(),       layoutChange20230910(),           layoutChange20220109(),
        layoutChange20210302(),       remarks20210201LayoutChange(),    layoutChange20201016(),
        layoutChange190102(),         results180901LayoutChange(),      grades140228LayoutChange(),
        identity101018LayoutChange(), combinedEvents100423LayoutChange(), bookPages090901LayoutChange(),
        widths090414LayoutChange(),   baselineLayoutChange(),
    };
    return changes;
}

// A step whose stamp equals the wanted one stays in place: at 20210201 the four newer steps are
// undone and the remark width of 30 remains. Stops at the first failure, leaving the steps undone
// so far as they are.
bool createLayoutAt(const QSqlDatabase &db, qint64 stamp, QString *error)
{
    if (!createMeetSchema(db, error))
        return false;
    for (const LayoutChange &change : olderLayoutChanges())
        if (change.stamp > stamp && !undoChange(db, change, error))
            return false;
    return true;
}
