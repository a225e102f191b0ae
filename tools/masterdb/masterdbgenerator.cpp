#include "masterdbgenerator.h"
#include "standardscoring.h"

#include "tsvtable.h"

#include "core/fileutil.h"
#include "meetdb/meetdbfiles.h"
#include "meetdb/connection.h"
#include "meetdb/schema.h"
#include "meetdb/schemacreate.h"
#include "meetdb/stafftablefile.h"
#include "meetdb/upgrade.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace masterdb {

namespace {

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Every statement of the generator goes through here, so that no failure is lost.
bool run(QSqlQuery &q, const QString &sql, QString *error)
{
    if (q.exec(sql))
        return true;
    return fail(error, QStringLiteral("%1\n%2").arg(sql, q.lastError().text()));
}

bool run(const QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    return run(q, sql, error);
}

// The value a cell gives a column: texts as written (an empty cell is the empty text), numbers
// as numbers (an empty cell is Null), "\N" Null everywhere.
bool columnValue(const SchemaColumn &column, const QVariant &cell, QVariant *value, QString *why)
{
    if (!cell.isValid()) {
        *value = QVariant();
        return true;
    }
    const QString text = cell.toString();
    if (column.isText()) {
        *value = text;
        return true;
    }
    if (text.isEmpty()) {
        *value = QVariant();
        return true;
    }
    bool ok = false;
    if (isWholeNumberType(column.type.type)) {
        const qlonglong n = text.toLongLong(&ok);
        *value = n;
    } else if (column.type.type == JetType::Timestamp) {
        ok = true;
        *value = text;
    } else {
        const double d = text.toDouble(&ok);
        *value = d;
    }
    if (!ok)
        *why = QStringLiteral("column %1: \"%2\" is not a number").arg(column.name, text);
    return ok;
}

// Loads one text table into its table. Rows of a table with a key replace a row with the same
// key (the sample's settings and groups override the reference ones); settings rows, which have
// no key, replace the row of the same Type and Name.
bool loadTable(const QSqlDatabase &db, const QString &tableName, const QString &path, QString *error)
{
    const SchemaTable *table = meetSchema().table(tableName);
    if (!table)
        return fail(error, QStringLiteral("%1: no table %2 in the meet schema").arg(path, tableName));
    TsvTable tsv;
    if (!tsv.load(path, error))
        return false;
    QList<const SchemaColumn *> columns;
    QStringList names;
    for (const QString &name : tsv.columns()) {
        const SchemaColumn *c = table->column(name);
        if (!c)
            return fail(error, QStringLiteral("%1: %2 has no column %3").arg(path, tableName, name));
        columns << c;
        names << sqlName(c->name);
    }
    const bool settings = tableName.compare(QLatin1String("tb_sys"), Qt::CaseInsensitive) == 0;
    const QString verb = table->primaryKey.isEmpty() ? QStringLiteral("INSERT") : QStringLiteral("INSERT OR REPLACE");
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
                            .arg(verb, sqlName(table->name), names.join(QLatin1Char(',')),
                                 QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')))))
        return fail(error, QStringLiteral("%1: %2").arg(path, insert.lastError().text()));
    QSqlQuery replaceSetting(db);
    if (settings && !replaceSetting.prepare(QStringLiteral("DELETE FROM tb_sys WHERE Type=? AND Name=?")))
        return fail(error, replaceSetting.lastError().text());

    // A file may hold several settings rows of one Type and Name (layout rows): the rows it
    // replaces are removed first, then all of its rows are added.
    for (int r = 0; settings && r < tsv.rowCount(); ++r) {
        replaceSetting.bindValue(0, tsv.cell(r, QStringLiteral("Type")).toString());
        replaceSetting.bindValue(1, tsv.cell(r, QStringLiteral("Name")).toString());
        if (!replaceSetting.exec())
            return fail(error, QStringLiteral("%1, row %2: %3").arg(path).arg(r + 1).arg(replaceSetting.lastError().text()));
    }
    for (int r = 0; r < tsv.rowCount(); ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            QVariant value;
            QString why;
            if (!columnValue(*columns.at(c), tsv.cell(r, c), &value, &why))
                return fail(error, QStringLiteral("%1, row %2: %3").arg(path).arg(r + 1).arg(why));
            insert.bindValue(c, value);
        }
        if (!insert.exec())
            return fail(error, QStringLiteral("%1, row %2: %3").arg(path).arg(r + 1).arg(insert.lastError().text()));
    }
    return true;
}

// The catalogue of the age category, as closing the catalogue leaves it: every offered event
// offered on its own, and every sub-event of an offered combined event present (not offered
// on its own unless it is itself offered).
bool deriveCatalogueOfAgeCategory(const QSqlDatabase &db, QString *error)
{
    return run(db, QStringLiteral(
                   "INSERT INTO tb_JBevent (eventID, agID, evID, sel) "
                   "SELECT 1000 + evID, 1, evID, 1 FROM tb_evID WHERE sel = 1"), error)
        && run(db, QStringLiteral(
                   "INSERT INTO tb_JBevent (eventID, agID, evID, sel) "
                   "SELECT DISTINCT 1000 + c.subevID, 1, c.subevID, 0 FROM tb_comsubevent c "
                   "JOIN tb_evID e ON e.evID = c.evID "
                   "WHERE e.sel = 1 AND c.subevID NOT IN (SELECT evID FROM tb_JBevent)"), error);
}

// Round names "pos/n" and display names "combined_sub-event" of the sub-events.
bool deriveSubEventNames(const QSqlDatabase &db, QString *error)
{
    return run(db, QStringLiteral(
        "UPDATE tb_comsubevent SET "
        "roundname = pos || '/' || (SELECT count(*) FROM tb_comsubevent x WHERE x.evID = tb_comsubevent.evID), "
        "ERname = (SELECT event FROM tb_evID e WHERE e.evID = tb_comsubevent.evID) || '_' || "
        "(SELECT event FROM tb_evID e WHERE e.evID = tb_comsubevent.subevID)"), error);
}

// What a group gets when it is set up: a copy of the meet-wide grade codes, one bonus-mode row
// (only the highest bonus counts), and the rows of the sub-events of the combined events it
// holds (kept for their settings, not held on their own).
bool deriveGroupRows(const QSqlDatabase &db, QString *error)
{
    return run(db, QStringLiteral(
                   "INSERT OR IGNORE INTO tb_DJscore (gID, djID, DJcode, djRemark, DJadds, sel) "
                   "SELECT g.gID, d.djID, d.DJcode, d.djRemark, d.DJadds, d.sel "
                   "FROM tb_Group g JOIN tb_DJscore d ON d.gID = 0 WHERE g.gID > 0"), error)
        && run(db, QStringLiteral(
                   "INSERT OR IGNORE INTO tb_DJscore (gID, djID, DJcode, djRemark, DJadds, sel) "
                   "SELECT gID, 0, 'A', '', 1, 0 FROM tb_Group WHERE gID > 0"), error)
        && run(db, QStringLiteral(
                   "INSERT OR IGNORE INTO tb_Event (gID, eventID, sel, jfBS, jpXS, re) "
                   "SELECT ev.gID, 1000 + c.subevID, 0, 1, 1, 0 FROM tb_Event ev "
                   "JOIN tb_comsubevent c ON c.evID = ev.eventID - 1000 WHERE ev.sel = 1"), error);
}

bool writeSetting(const QSqlDatabase &db, const QString &type, const QString &name, const QString &value,
                  QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM tb_sys WHERE Type=? AND Name=?"));
    q.addBindValue(type);
    q.addBindValue(name);
    if (!q.exec())
        return fail(error, q.lastError().text());
    q.prepare(QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES (?, ?, ?)"));
    q.addBindValue(type);
    q.addBindValue(name);
    q.addBindValue(value);
    if (!q.exec())
        return fail(error, q.lastError().text());
    return true;
}

// The rows the upgrade driver owns: the stamp, the program version, and the next id of a team
// placeholder athlete (one below the lowest placeholder the meet holds).
bool writeDriverRows(const QSqlDatabase &db, const BuildOptions &options, QString *error)
{
    QSqlQuery q(db);
    if (!run(q, QStringLiteral("SELECT min(athID) FROM tb_Ath"), error))
        return false;
    qlonglong next = -1;
    if (q.next() && !q.value(0).isNull() && q.value(0).toLongLong() <= next)
        next = q.value(0).toLongLong() - 1;
    return writeSetting(db, QStringLiteral("LUDB"), QStringLiteral("Ver"), currentSchemaStamp(), error)
        && writeSetting(db, QStringLiteral("zevVer"), QString(), options.softVersion, error)
        && writeSetting(db, QStringLiteral("TMaID"), QStringLiteral("TMaID"), QString::number(next), error);
}

bool checkRelations(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    if (!run(q, QStringLiteral("PRAGMA foreign_key_check"), error))
        return false;
    QStringList broken;
    while (q.next() && broken.size() < 20)
        broken << QStringLiteral("%1 row %2 -> %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    if (!broken.isEmpty())
        return fail(error, QStringLiteral("rows without their parent:\n") + broken.join(QLatin1Char('\n')));
    return true;
}

QString settingValue(const QSqlDatabase &db, const QString &type, const QString &name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT vval FROM tb_sys WHERE Type=? AND Name=?"));
    q.addBindValue(type);
    q.addBindValue(name);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

struct MeetName {
    QString name;
    QString code;
};

bool fillMeetDatabase(const QSqlDatabase &db, const QString &password, const BuildOptions &options,
                      MeetName *meet, QString *error)
{
    QStringList folders{QStringLiteral("reference")};
    if (options.content == Content::SampleMeet)
        folders << QStringLiteral("sample");
    for (const QString &folder : std::as_const(folders))
        if (!QFileInfo(QDir(options.dataDir).filePath(folder)).isDir())
            return fail(error, QStringLiteral("no data folder %1 in %2").arg(folder, options.dataDir));

    for (const QString &table : tableLoadOrder()) {
        for (const QString &folder : std::as_const(folders)) {
            const QString path = QDir(options.dataDir).filePath(folder + QLatin1Char('/') + table + QStringLiteral(".tsv"));
            if (QFileInfo::exists(path) && !loadTable(db, table, path, error))
                return false;
        }
        // The catalogue of the age category follows the catalogue and its sub-events, and the
        // events of the groups refer to it.
        if (table == QLatin1String("tb_comsubevent")
            && !(deriveCatalogueOfAgeCategory(db, error) && deriveSubEventNames(db, error)))
            return false;
    }
    if (!deriveGroupRows(db, error) || (options.grow && !options.grow(db, error))
        || !writeDriverRows(db, options, error))
        return false;
    if (!setDbPassword(db, DefaultDbAccount, password, error))
        return false;
    meet->name = settingValue(db, QStringLiteral("规程"), QStringLiteral("GameName"));
    meet->code = settingValue(db, QStringLiteral("WebBM"), QStringLiteral("gCode"));
    if (meet->name.isEmpty())
        return fail(error, QStringLiteral("the settings rows give no meet name (规程/GameName)"));
    return checkRelations(db, error);
}

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("masterdb-%1").arg(counter.fetchAndAddRelaxed(1));
}

bool buildDatabase(const QString &path, const QString &password, const BuildOptions &options, MeetName *meet,
                   QString *error)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return fail(error, QStringLiteral("cannot replace %1").arg(path));
    const QString connection = nextConnectionName();
    bool ok = false;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isValid())
            return false;
        ok = run(db, QStringLiteral("BEGIN"), error) && createMeetSchema(db, error)
            && fillMeetDatabase(db, password, options, meet, error);
        if (ok)
            ok = run(db, QStringLiteral("COMMIT"), error) && run(db, QStringLiteral("VACUUM"), error);
        else
            db.rollback();
    }
    closeMeetConnection(connection);
    if (!ok)
        QFile::remove(path);
    return ok;
}

// A database password as a save draws it: 14 letters and digits.
QString newDbPassword(QRandomGenerator *random)
{
    return RandomName(RandomUpper | RandomLower | RandomDigit, 14, 14, random);
}

// Archives are named after the master's modification time, as the lifecycle writes them.
QString archiveName(const QDateTime &time)
{
    return time.toString(QStringLiteral("yy年MM月dd日HH时mm分")) + QStringLiteral(".ZB");
}

bool hasArchive(const QString &folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &n : names)
        if (wildcardMatches(n, QStringLiteral("??年??月??日??时??分.ZB")))
            return true;
    return false;
}

} // namespace

QString currentSchemaStamp()
{
    // 20250219 is the last step that records its stamp; the step table of the upgrade driver
    // may not list the older steps yet, but a new database must never run them.
    QString stamp = QStringLiteral("20250219");
    for (const UpgradeStep &step : upgradeSteps())
        if (step.writesStamp && step.stamp > stampNumber(stamp))
            stamp = step.stampText;
    return stamp;
}

QStringList tableLoadOrder()
{
    return {
        QStringLiteral("tb_sys"), QStringLiteral("tb_AgeG"), QStringLiteral("tb_Group"),
        QStringLiteral("tb_evID"), QStringLiteral("tb_comsubevent"), QStringLiteral("tb_comCF"),
        QStringLiteral("tb_rdG"), QStringLiteral("tb_rdRF"), QStringLiteral("tb_DJscore"),
        QStringLiteral("tb_evDJ"), QStringLiteral("tb_record"), QStringLiteral("tb_recordlist"),
        QStringLiteral("tb_GR"), QStringLiteral("tb_HMDef"), QStringLiteral("tb_book"),
        QStringLiteral("tb_Award"), QStringLiteral("tb_GC"), QStringLiteral("tb_wr"),
        QStringLiteral("tb_wrd"), QStringLiteral("tb_class"), QStringLiteral("tb_job"),
        QStringLiteral("tb_JL"), QStringLiteral("tb_per"), QStringLiteral("tb_Team"),
        QStringLiteral("tb_TeamLD"), QStringLiteral("tb_Ath"), QStringLiteral("tb_Event"),
        QStringLiteral("tb_Sign"), QStringLiteral("tb_ComGroup"), QStringLiteral("tb_ComGTeam"),
        QStringLiteral("tb_ComGTeams"),
    };
}

bool buildMeetDatabase(const QString &path, const QString &password, const BuildOptions &options,
                       QString *error)
{
    MeetName meet;
    return buildDatabase(path, password, options, &meet, error);
}

bool writeMasterFile(const aES &aes, const QString &masterPath, const BuildOptions &options, QString *error)
{
    const QString staging = masterPath + QStringLiteral(".new");
    const QString password = newDbPassword(options.random);
    MeetName meet;
    if (!buildDatabase(staging, password, options, &meet, error))
        return false;
    // The key of a first master is the password "in force before this save": there was none, so
    // another drawn text serves, as it would after a save whose password change failed.
    FileFault fault;
    if (!AppendDbTrailer(aes, staging, password, newDbPassword(options.random), meet.name, meet.code, &fault)) {
        QFile::remove(staging);
        return fail(error, QStringLiteral("trailer of %1: %2 %3").arg(staging).arg(fault.number).arg(fault.description));
    }
    if (!RenameFile(staging, masterPath, true)) {
        QFile::remove(staging);
        return fail(error, QStringLiteral("cannot put %1 in place").arg(masterPath));
    }
    return true;
}

bool isSampleMeetName(const QString &name)
{
    return name.size() > 5 && name.startsWith(QStringLiteral("某")) && name.endsWith(QStringLiteral("（示例）"));
}

bool writeStaffTableFiles(const QString &dataDir, const QString &datFolder, QString *error)
{
    if (!QDir().mkpath(datFolder))
        return fail(error, QStringLiteral("cannot create %1").arg(datFolder));
    for (const QString &name : StaffTableFile::tableNames()) {
        const SchemaTable *table = meetSchema().table(name);
        if (!table)
            return fail(error, QStringLiteral("%1 is not in the schema").arg(name));
        // Rows of the meet itself (persons, the day lines) are not reference data: their files
        // are written empty.
        QList<QVariantList> rows;
        const QString source = QDir(dataDir).filePath(QStringLiteral("reference/") + name + QStringLiteral(".tsv"));
        if (QFileInfo::exists(source)) {
            TsvTable tsv;
            if (!tsv.load(source, error))
                return false;
            for (int r = 0; r < tsv.rowCount(); ++r) {
                QVariantList row;
                for (const SchemaColumn &c : table->columns)
                    row << tsv.cell(r, c.name);
                rows << row;
            }
        }
        if (!StaffTableFile::write(QDir(datFolder).filePath(name), rows, error))
            return false;
    }
    return true;
}

bool generateProgramFolder(const aES &aes, const QString &appDir, const BuildOptions &options,
                           QString *report, QString *error)
{
    // The standard points tables are the program's, not a meet's: they are renewed whatever
    // happens to the master.
    QStringList tables;
    if (!writeStandardTables(options.dataDir, QDir(appDir).filePath(QStringLiteral("DAT")), &tables, error))
        return false;
    if (!writeStaffTableFiles(options.dataDir, QDir(appDir).filePath(QStringLiteral("DAT")), error))
        return false;
    const QString tablesDone = QStringLiteral("; %1 standard points tables and the staff tables").arg(tables.size());
    const QString master = QDir(appDir).filePath(MasterDbName);
    if (QFileInfo::exists(QDir(appDir).filePath(OpenFlagName))) {
        if (report)
            *report = QStringLiteral("a session is open or was not ended: the master is left as it is") + tablesDone;
        return true;
    }
    if (QFileInfo::exists(master)) {
        const QString current = GetGameName(aes, master);
        if (!current.isEmpty() && !isSampleMeetName(current)) {
            if (report)
                *report = QStringLiteral("the master holds the meet %1: left as it is").arg(current) + tablesDone;
            return true;
        }
    }
    if (!QDir().mkpath(appDir))
        return fail(error, QStringLiteral("cannot create %1").arg(appDir));
    if (!writeMasterFile(aes, master, options, error))
        return false;
    const QString name = GetGameName(aes, master);
    QString done = QStringLiteral("wrote %1 (%2)").arg(master, name);
    const QString folder = QDir(appDir).filePath(QStringLiteral("GamesBackUp/") + name);
    if (!hasArchive(folder)) {
        const QString archive = QDir(folder).filePath(archiveName(GetFileDate(master)));
        if (!QDir().mkpath(folder) || !CopyFileSafe(master, archive, false, false))
            return fail(error, QStringLiteral("cannot archive the sample meet to %1").arg(archive));
        done += QStringLiteral("; archived it as %1").arg(archive);
    }
    if (report)
        *report = done + tablesDone;
    return true;
}

} // namespace masterdb
