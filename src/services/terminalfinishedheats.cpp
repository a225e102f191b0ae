#include "services/terminalfinishedheats.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/recordset.h"
#include "meetdb/rules/roundkey.h"
#include "results/roundstandings.h"
#include "services/terminalstatements.h"

#include <sqlite3.h>

namespace {

constexpr int kFinishedWholeHeat = 100;
const QByteArray kFinishedNotes = "terminal_finished_writes";

bool finishedExec(sqlite3 *db, const QByteArray &sql, QString *why)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    return failWith(why, QStringLiteral("finished heats cannot be watched: ") + text);
}

// "OLD.a IS NOT NEW.a OR …" over the columns of table (the start list's or the heats') as the
// meet holds them: a column a later schema adds is watched too.
std::optional<QByteArray> rowChangedCondition(sqlite3 *db, const QByteArray &table, QString *why)
{
    sqlite3_stmt *stmt = nullptr;
    QList<QByteArray> parts;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('" + table + "', 'main')", -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QByteArray column(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            column.replace('"', "\"\"");
            parts << "OLD.\"" + column + "\" IS NOT NEW.\"" + column + "\"";
        }
    sqlite3_finalize(stmt);
    if (parts.isEmpty()) {
        failWith(why, QStringLiteral("finished heats cannot be watched: the columns of %1 cannot be read").arg(QString::fromLatin1(table)));
        return std::nullopt;
    }
    return parts.join(" OR ");
}

// Notes the finished heats of the row X (OLD or NEW) of the start list: its own heat and its
// round's all-heats view. One look-up by key each: an IN list of the two would make SQLite build
// a table of its values at every row a statement changes.
QByteArray noteRow(const QByteArray &x)
{
    QByteArray notes;
    for (const QByteArray &heat : {x + ".sgID", QByteArray::number(kFinishedWholeHeat)})
        notes += "INSERT INTO " + kFinishedNotes + " SELECT S.gID, S.eventID, S.roundID, S.sgID FROM tb_SG AS S WHERE S.gID = " + x
                 + ".gID AND S.eventID = " + x + ".eventID AND S.roundID = " + x + ".roundID AND S.sgID = " + heat
                 + " AND S.state = 'CJ';";
    return notes;
}

} // namespace

QString terminalHeatCaption(DataAccess &da, const RoundKey &round, int sgID)
{
    return roundCaption(da, round) + QLatin1Char(' ')
           + (sgID == kFinishedWholeHeat ? QStringLiteral("综合") : QStringLiteral("第%1组").arg(sgID));
}

bool watchFinishedHeats(sqlite3 *db, QString *why)
{
    sqlite3_stmt *stmt = nullptr;
    bool armed = false;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM temp.sqlite_master WHERE type = 'trigger' AND name LIKE 'terminal_finished_%'",
                           -1, &stmt, nullptr)
            == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        armed = sqlite3_column_int(stmt, 0) == 5;
    sqlite3_finalize(stmt);
    if (!armed) {
        const std::optional<QByteArray> changed = rowChangedCondition(db, "tb_Result", why);
        if (!changed)
            return false;
        // A finished heat keeps every column: its state and key, its wind or height plan (what
        // its grades and its vertical jumpers' attempts were read against), its times and
        // whether its results were sent (what the online upload reads), its check-in.
        const std::optional<QByteArray> heatChanged = rowChangedCondition(db, "tb_SG", why);
        if (!heatChanged)
            return false;
        const QByteArray noteHeat =
            "INSERT INTO " + kFinishedNotes + " VALUES (OLD.gID, OLD.eventID, OLD.roundID, OLD.sgID);";
        // A row that a conflict replaces (INSERT OR REPLACE, REPLACE, UPDATE OR REPLACE, on the
        // start list or the heats) is deleted without its delete triggers unless recursive
        // triggers are on: it would leave a finished heat unnoted.
        const QByteArray sql =
            "PRAGMA recursive_triggers = ON;"
            "CREATE TEMP TABLE IF NOT EXISTS " + kFinishedNotes + " (gID INTEGER, eventID INTEGER, roundID INTEGER, sgID INTEGER);"
            "DROP TRIGGER IF EXISTS temp.terminal_finished_row_added;"
            "DROP TRIGGER IF EXISTS temp.terminal_finished_row_changed;"
            "DROP TRIGGER IF EXISTS temp.terminal_finished_row_deleted;"
            "DROP TRIGGER IF EXISTS temp.terminal_finished_heat_changed;"
            "DROP TRIGGER IF EXISTS temp.terminal_finished_heat_deleted;"
            "CREATE TEMP TRIGGER terminal_finished_row_added AFTER INSERT ON main.tb_Result BEGIN "
            + noteRow("NEW")
            + " END;"
              "CREATE TEMP TRIGGER terminal_finished_row_changed AFTER UPDATE ON main.tb_Result WHEN "
            + *changed + " BEGIN " + noteRow("OLD") + noteRow("NEW")
            + " END;"
              "CREATE TEMP TRIGGER terminal_finished_row_deleted AFTER DELETE ON main.tb_Result BEGIN "
            + noteRow("OLD")
            + " END;"
              "CREATE TEMP TRIGGER terminal_finished_heat_changed AFTER UPDATE ON main.tb_SG WHEN OLD.state = 'CJ' AND ("
            + *heatChanged + ") BEGIN " + noteHeat
            + " END;"
              "CREATE TEMP TRIGGER terminal_finished_heat_deleted AFTER DELETE ON main.tb_SG WHEN OLD.state = 'CJ' BEGIN "
            + noteHeat + " END;";
        if (!finishedExec(db, sql, why))
            return false;
    }
    return finishedExec(db, "DELETE FROM temp." + kFinishedNotes, why);
}

std::optional<QStringList> finishedHeatsWritten(DataAccess &da, QString *why)
{
    auto rs = da.OpenRs(QStringLiteral("SELECT DISTINCT gID, eventID, roundID, sgID FROM temp.%1 ORDER BY gID, eventID, roundID, sgID")
                            .arg(QString::fromLatin1(kFinishedNotes)));
    if (!rs) {
        failWith(why, QStringLiteral("finished heats cannot be told: ") + da.lastError().text());
        return std::nullopt;
    }
    QList<std::pair<RoundKey, int>> noted;
    for (; !rs->Eof(); rs->MoveNext())
        noted.append({RoundKey{rs->value(0).toInt(), rs->value(1).toInt(), rs->value(2).toInt()}, rs->value(3).toInt()});
    rs.reset();
    QStringList heats;
    for (const auto &[round, sgID] : noted)
        heats << terminalHeatCaption(da, round, sgID);
    return heats;
}

std::optional<TerminalReply> finishedHeatsRefusal(DataAccess &da, const QString &notStored)
{
    QString why;
    const std::optional<QStringList> heats = finishedHeatsWritten(da, &why);
    if (!heats)
        return TerminalReply{std::nullopt, why, std::nullopt, {}};
    if (heats->isEmpty())
        return std::nullopt;
    const QString names = heats->join(QStringLiteral("、"));
    return TerminalReply{notStored + QStringLiteral("已完成：") + names, QStringLiteral("finished: ") + names, std::nullopt, {}};
}
