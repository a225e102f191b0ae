/*
 * Gives each test a new meet database, fills it on request with a small linked meet, and turns
 * schema and rows into text to compare. SetUp opens the file and creates the schema over one named
 * connection, which the fixture's helpers share until TearDown gives it up. The listing functions
 * take a connection instead, so they work on other databases too. Relations, indexes and rows are
 * sorted before they are joined, so the order in which they were made does not show as a
 * difference.
 */
#include "support/meetdbtest.h"

#include "meetdb/connection.h"
#include "meetdb/schemacreate.h"
#include "support/sqlrows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

void MeetDbTest::SetUp()
{
    // A fatal failure in SetUp makes GoogleTest skip the test body, but TearDown still runs.
    ASSERT_TRUE(m_dir.isValid());
    // Qt keeps connections by name for the whole process, so a random name stops one fixture from
    // replacing another's connection.
    m_connection = QStringLiteral("meetdbtest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString error;
    m_db = openMeetConnection(m_dir.filePath(QStringLiteral("meet.db")), m_connection, &error);
    ASSERT_TRUE(m_db.isOpen()) << error.toStdString();
    // Tests need no protection against power loss; waiting for the disk would triple their time.
    exec({"PRAGMA synchronous=OFF"});
    ASSERT_TRUE(createMeetSchema(m_db, &error)) << error.toStdString();
}

void MeetDbTest::TearDown()
{
    // The handle goes first, because Qt cannot cleanly remove a connection while a QSqlDatabase
    // copy of it is alive. Copies a test took from db() must be gone by now as well.
    m_db = QSqlDatabase();
    closeMeetConnection(m_connection);
}

void MeetDbTest::exec(const QStringList &statements)
{
    for (const QString &sql : statements) {
        QSqlQuery q(m_db);
        // ASSERT_TRUE leaves only this function: the remaining statements are skipped, but the
        // calling test goes on unless it checks for the failure itself.
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
}

// For statements whose refusal is what the test looks for; a failure is returned and not reported.
bool MeetDbTest::tryExec(const QString &sql)
{
    QSqlQuery q(m_db);
    return q.exec(sql);
}

QVariant MeetDbTest::value(const QString &sql)
{
    return sqlValue(m_db, sql);
}

QStringList MeetDbTest::rows(const QString &sql)
{
    return sqlRows(m_db, sql);
}

int MeetDbTest::count(const QString &table, const QString &where)
{
    return sqlCount(m_db, table, where);
}

void MeetDbTest::fillSmallMeet()
{
    // Rows go in parents first (group 2, team 2001, athlete 21, then the entries), since foreign
    // keys are checked as each statement runs. Event numbers here are agID * 1000 + evID, so evID
    // 102 of agID 1 is 1102. Both groups hold event 1102 and a team of the same name, so a
    // statement that forgets gID or tID touches rows of both.
    exec({
        "INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (0, '无效组', 0, 1), (1, '甲组', 1, 1), (2, '乙组', 2, 1)",
        // 100 m (men), its combined-event sub-event 101, and the combined event 410.
        "INSERT INTO tb_evID (evID, sex, event, TF, RF, sel) VALUES (102, '男子', '100米', '径赛', '##.##', 1),"
        " (101, '男子', '60米', '径赛', '#.##', 0), (410, '男子', '十项全能', '全能', '####', 1)",
        "INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1102, 1, 102, 1), (1101, 1, 101, 0),"
        " (1410, 1, 410, 1)",
        "INSERT INTO tb_comsubevent (evID, subevID, pos, roundname) VALUES (410, 101, 1, '1/1')",
        "INSERT INTO tb_Event (gID, eventID, sel, jfBS) VALUES (1, 1102, 1, 1), (2, 1102, 1, 2), (2, 1410, 1, 1),"
        " (2, 1101, 0, 1)",
        "INSERT INTO tb_Team (tID, gID, tName) VALUES (1001, 1, '一中'), (2001, 2, '一中')",
        "INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (11, 1001, '张三', '男'), (21, 2001, '李四', '男'),"
        " (-1, 2001, '', '男')",
        // Athlete 11 of group 1 also holds an entry of group 2: entries carry gID without a relation.
        "INSERT INTO tb_Sign (athID, gID, eventID) VALUES (11, 1, 1102), (21, 2, 1102), (21, 2, 1410),"
        " (11, 2, 1102)",
        "INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, gcID, bsTime) VALUES"
        " (1, 1102, 0, '决赛', 1, 0, ''), (2, 1102, 0, '决赛', 1, 1, '09:00'), (2, 1101, 10, '1/1', 1, 1, '10:00'),"
        " (2, 1410, 9, '总分', 0, 0, '')",
        "INSERT INTO tb_SG (gID, eventID, roundID, sgID) VALUES (1, 1102, 0, 1), (2, 1102, 0, 1), (2, 1101, 10, 1)",
        "INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO) VALUES (1, 1102, 0, 11, 1, 4),"
        " (2, 1102, 0, 21, 1, 4), (2, 1101, 10, 21, 1, 3)",
        "INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID) VALUES (2, 1102, 0, 2001, 21, 1, -1)",
        "INSERT INTO tb_DJscore (gID, djID, DJcode) VALUES (0, 1, 'WJ'), (1, 1, 'WJ'), (2, 1, 'WJ')",
        "INSERT INTO tb_record (reID, agID, name, code) VALUES (1, 1, '市纪录', 'SJL')",
        "INSERT INTO tb_GR (gID, reID) VALUES (1, 1), (2, 1)",
        "INSERT INTO tb_recordlist (reID, evID, result) VALUES (1, 102, '10.80')",
        "INSERT INTO tb_recordTJ (reID, athID, gID, eventID, roundID, sgID, result) VALUES"
        " (1, 21, 2, 1102, 0, 1, '10.70')",
        "INSERT INTO tb_TeamLD (tID, pID, pName) VALUES (2001, 1, '王五')",
        "INSERT INTO tb_ExCoach (tID, Coach, Pos) VALUES (2001, '赵六', 1)",
        "INSERT INTO tb_ComGroup (cgID, cgName) VALUES (1, '东区')",
        "INSERT INTO tb_ComGTeam (cgID, ctID, ctName) VALUES (1, 1, '一中')",
        "INSERT INTO tb_ComGTeams (cgID, ctID, tID) VALUES (1, 1, 1001), (1, 1, 2001)",
    });
}

namespace {

// A relation without cascades ends after its parent columns, so a lost or added rule changes the
// line.
QString relationText(const SchemaRelation &r)
{
    QStringList rules;
    if (r.cascadeUpdate)
        rules << QStringLiteral("update cascade");
    if (r.cascadeDelete)
        rules << QStringLiteral("delete cascade");
    // Passing all texts to one arg() call fills the places in a single pass, so a "%1" inside a
    // name is not replaced.
    return QStringLiteral("  relation %1: (%2) -> %3 (%4)%5")
        .arg(r.name.isEmpty() ? QStringLiteral("<unnamed>") : r.name, r.childColumns.join(QLatin1String(", ")),
             r.parentTable, r.parentColumns.join(QLatin1String(", ")),
             rules.isEmpty() ? QString() : QStringLiteral(", ") + rules.join(QLatin1String(", ")));
}

QStringList indexLines(const QSqlDatabase &db, const QString &table)
{
    QStringList out;
    QSqlQuery list(db);
    // Columns 1 to 3 of index_list are the name, the unique flag and the origin; column 2 of
    // index_info is the column name. Index columns keep their order, because (a, b) and (b, a) are
    // different indexes.
    list.exec(QStringLiteral("PRAGMA index_list(%1)").arg(sqlName(table)));
    while (list.next()) {
        if (list.value(3).toString() == QLatin1String("pk"))
            continue; // the key is listed on its own
        QSqlQuery info(db);
        QStringList cols;
        info.exec(QStringLiteral("PRAGMA index_info(%1)").arg(sqlName(list.value(1).toString())));
        while (info.next())
            cols << info.value(2).toString();
        const bool unique = list.value(2).toInt() == 1;
        out << QStringLiteral("  %1 %2 (%3)")
                   .arg(unique ? QStringLiteral("unique") : QStringLiteral("index"), list.value(1).toString(),
                        cols.join(QLatin1String(", ")));
    }
    out.sort();
    return out;
}

} // namespace

QString tableListing(const QSqlDatabase &db, const QString &table)
{
    QString error;
    const std::optional<LiveTable> live = readLiveTable(db, table, &error);
    // An unreadable table becomes a line of its own with the error, so a comparison shows it
    // instead of losing the table.
    if (!live)
        return QStringLiteral("table %1: %2\n").arg(table, error);
    QStringList lines{QStringLiteral("table ") + live->table.name};
    // Columns are not sorted, so a moved column counts as a difference.
    for (const SchemaColumn &c : live->table.columns) {
        QString line = QStringLiteral("  %1 %2").arg(c.name, jetTypeText(c.type));
        if (c.isText())
            line += c.caseSensitive ? QStringLiteral(" binary") : QStringLiteral(" nocase");
        if (c.notNull)
            line += QStringLiteral(" not null");
        if (!c.defaultSql.isEmpty())
            line += QStringLiteral(" default ") + c.defaultSql;
        lines << line;
    }
    if (!live->table.primaryKey.isEmpty())
        lines << QStringLiteral("  key%1 (%2)")
                     .arg(live->table.primaryKeyName.isEmpty() ? QString() : QLatin1Char(' ') + live->table.primaryKeyName,
                          live->table.primaryKey.join(QLatin1String(", ")));
    QStringList relations;
    for (const SchemaRelation &r : live->relations)
        relations << relationText(r);
    relations.sort();
    lines << relations << indexLines(db, live->table.name);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString schemaListing(const QSqlDatabase &db)
{
    QString out;
    QSqlQuery q(db);
    // Ordering by rowid follows creation, so views come after the tables only where they were made
    // later.
    q.exec(QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY rowid"));
    QList<QPair<QString, QString>> objects;
    while (q.next())
        objects << qMakePair(q.value(0).toString(), q.value(1).toString());
    for (const auto &[type, name] : std::as_const(objects)) {
        if (type == QLatin1String("table")) {
            out += tableListing(db, name);
            continue;
        }
        QSqlQuery cols(db);
        QStringList names;
        // SQLite answers table_info for views too. Only the column names are listed, so views with
        // equal columns but different queries read alike.
        cols.exec(QStringLiteral("PRAGMA table_info(%1)").arg(sqlName(name)));
        while (cols.next())
            names << cols.value(1).toString();
        out += QStringLiteral("view %1 (%2)\n").arg(name, names.join(QLatin1String(", ")));
    }
    return out;
}

QStringList tableRows(const QSqlDatabase &db, const QString &table)
{
    QStringList out;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT * FROM %1").arg(sqlName(table)));
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        out << fields.join(QLatin1Char('|'));
    }
    // Sorting is by text, so "10|a" comes before "9|a"; duplicate rows are kept.
    out.sort();
    return out;
}
