#include "meetdb/upgrade.h"

#include "core/dataaccess.h"
#include "core/settingsrows.h"
#include "core/versions.h"
#include "meetdb/connection.h"
#include "meetdb/lifecycle.h"
#include "meetdb/schemaprobe.h"
#include "meetdb/tablerebuild.h"
#include "core/msgbox.h"

#include <QSqlError>
#include <QSqlQuery>
#include <exception>

namespace {

const QString kLUDB = QStringLiteral("LUDB");
const QString kVer = QStringLiteral("Ver");
const QString kZevVer = QStringLiteral("zevVer");



// Runs body so that nothing of it can leave a routine: an exception becomes a failure.
StepResult guarded(const std::function<StepResult()> &body)
{
    try {
        return body();
    } catch (const std::exception &e) {
        return StepResult::failed(QString::fromLocal8Bit(e.what()));
    }
}

// Runs body inside one transaction, with relations suspended when asked. Only a body that is
// Done is committed; a refusal or failure leaves the database as it was.
StepResult inTransaction(UpgradeContext &ctx, StepKeys keys, const std::function<StepResult()> &body)
{
    QString why;
    bool switched = false;
    if (keys == StepKeys::Suspended) {
        const std::optional<bool> on = foreignKeysOn(ctx.db, &why);
        if (!on)
            return StepResult::failed(why);
        if (*on) {
            if (!execSchemaSql(ctx.db, QStringLiteral("PRAGMA foreign_keys=OFF"), &why))
                return StepResult::failed(why);
            switched = true;
        }
    }
    StepResult result;
    if (switched && foreignKeysOn(ctx.db, &why).value_or(true)) {
        // SQLite ignores the switch inside a transaction that the caller left open.
        result = StepResult::failed(QStringLiteral("relations cannot be suspended inside an open transaction"));
    } else {
        SchemaSavepoint savepoint(ctx.db, QStringLiteral("upgrade_step"));
        if (!savepoint.begin(&why))
            result = StepResult::failed(why);
        else {
            result = guarded(body);
            if (result.kind == StepResult::Done && !savepoint.release(&why))
                result = StepResult::failed(why);
        }
    }
    if (switched
        && (!execSchemaSql(ctx.db, QStringLiteral("PRAGMA foreign_keys=ON"), &why)
            || !foreignKeysOn(ctx.db, &why).value_or(false))
        && result.kind != StepResult::Failed)
        result = StepResult::failed(QStringLiteral("relations could not be switched on again: ") + why);
    return result;
}

StepResult runStep(UpgradeContext &ctx, const UpgradeStep &step)
{
    return inTransaction(ctx, step.keys, [&] {
        if (!step.run)
            return StepResult::failed(QStringLiteral("the step has no routine"));
        StepResult r = step.run(ctx);
        if (r.kind == StepResult::Done && step.writesStamp && !SetLUDBVer(ctx.da, step.stampText))
            return StepResult::failed(QStringLiteral("the stamp could not be written: ")
                                      + ctx.da.lastError().text());
        return r;
    });
}

// A step that refused leaves a row of this Type, named by its stamp, until it has been made up.
const QString kRedoType = QStringLiteral("LUDBRedo");

QStringList refusedStamps(DataAccess &da)
{
    QStringList out;
    auto rs = da.OpenRs(QStringLiteral("SELECT Name FROM tb_sys WHERE Type = 'LUDBRedo' ORDER BY Name"));
    for (; rs && !rs->Eof(); rs->MoveNext())
        out << rs->value(0).toString();
    return out;
}

void forgetRefusal(DataAccess &da, const QString &stamp)
{
    da.ExecSql(QStringLiteral("DELETE FROM tb_sys WHERE Type = 'LUDBRedo' AND Name = :stamp"), {}, {},
               {{QStringLiteral("stamp"), stamp}});
}

// A step that refused at an earlier open, once its reasons are gone: it runs (recording no
// stamp, the later steps have recorded theirs), then what the later steps must write again over
// its older figures. The marker goes when all of it has been done. False when the upgrade must
// stop (the error is in *error).
bool makeUpRefusedStep(UpgradeContext &ctx, const QList<UpgradeStep> &steps, const QString &stamp,
                       UpgradeOutcome &out, QString *error)
{
    const qint64 refused = stampNumber(stamp);
    QList<const UpgradeStep *> parts;
    for (const UpgradeStep &step : steps)
        if (step.stamp == refused)
            parts << &step;
    // A program whose table lacks the step leaves the marker for one that has it.
    if (parts.isEmpty())
        return true;
    const auto run = [&](const UpgradeStep &step, const std::function<StepResult(UpgradeContext &)> &body) {
        const StepResult r = inTransaction(ctx, step.keys, [&] { return body(ctx); });
        if (r.kind == StepResult::Failed)
            *error = QStringLiteral("%1: %2").arg(step.name, r.error);
        return r.kind;
    };
    // Every part runs, as at the first open, so that the part that says why it refuses is heard.
    bool refusedAgain = false;
    for (const UpgradeStep *step : parts) {
        const StepResult::Kind kind = run(*step, step->run);
        if (kind == StepResult::Failed)
            return false;
        if (kind == StepResult::Refused) {
            out.stepsRefused << step->name;
            refusedAgain = true;
        }
    }
    if (refusedAgain)
        return true;
    for (const UpgradeStep &later : steps)
        if (later.stamp > refused && later.again && run(later, later.again) == StepResult::Failed)
            return false;
    forgetRefusal(ctx.da, stamp);
    out.stepsMadeUp << parts.last()->name;
    return true;
}

// The program version: a newer program's version stays in place.
void recordProgramVersion(SettingsRows &rows, const SettingsRows::Lookup &stored, const QString &softVer)
{
    if (stored.outcome == SettingsRows::Outcome::Found && compareVersions(stored.row.vval, softVer) >= 0)
        return;
    rows.writeRow(SysRowKey::byTypeOnly(kZevVer), {kZevVer, QString(), softVer});
}

// The next team placeholder id must lie below every athlete id in use. The counter is created
// at -1 when missing, and a value that is not negative (0 is no placeholder id) counts as -1.
qint64 repairPlaceholderCounter(DataAccess &da, SettingsRows &rows)
{
    const SysRowKey key = SysRowKey::of(QStringLiteral("TMaID"), QStringLiteral("TMaID"));
    const SettingsRows::Lookup row = rows.getOrCreate(key, QStringLiteral("-1"));
    qint64 next = leadingNumber(row.row.vval).value_or(-1);
    if (next >= 0)
        next = -1;
    auto rs = da.OpenRs(QStringLiteral("SELECT MIN(athID) FROM tb_Ath"));
    if (rs && !rs->Eof() && !rs->value(0).isNull()) {
        const qint64 smallest = rs->value(0).toLongLong();
        if (next > smallest - 1)
            next = smallest - 1;
    }
    if (row.ok() && QString::number(next) != row.row.vval.trimmed())
        rows.write(key, QString::number(next));
    return next;
}

// Sub-event ids are catalogue event ids: the column must have their type and its relation.
void repairSubEventIds(UpgradeContext &ctx)
{
    const std::optional<SchemaColumn> column =
        liveColumn(ctx.db, QStringLiteral("tb_comsubevent"), QStringLiteral("subevID"));
    if (!column || column->type.type == JetType::SmallInt)
        return;
    ensureColumnType(ctx, QStringLiteral("tb_comsubevent"), QStringLiteral("subevID"), QStringLiteral("SMALLINT"));
    for (const SchemaRelation &r : meetSchema().relationsFrom(QStringLiteral("tb_comsubevent")))
        if (r.name == QLatin1String("FKsubevID_comsubevent")) {
            QString error;
            if (!addRelation(ctx.db, r, &error))
                countStepFailure(ctx.da, error);
        }
}

void runSubEventRoutines(DataAccess &da, const SubEventRoutines &routines)
{
    const bool complete = da.OpenRs(QStringLiteral("SELECT evID, subevID, pos, roundname, zdBZ, DfXs, SSevID"
                                                   " FROM tb_comsubevent ORDER BY evID, pos, subevID"))
        != nullptr;
    if (!complete && routines.UpgradeSubEvents)
        routines.UpgradeSubEvents(da);
    if (routines.PurgeSubEventRounds)
        routines.PurgeSubEventRounds(da);
}

// Shows the error box and ends the upgrade; the caller enters the meet all the same.
void stopWithError(UpgradeOutcome &out, const QString &description)
{
    out.failed = true;
    out.error = description;
    MsgBoxEx(upgradeErrorText(description), MsgCritical, upgradeErrorTitle());
}

void upgrade(DataAccess &da, const UpgradeOptions &options, UpgradeOutcome &out)
{
    UpgradeContext ctx{da, da.database(), 0, options.AppPath, options.subEvents.RenumberSubEvents};
    SettingsRows rows(da);

    const SettingsRows::Lookup version = rows.find(SysRowKey::byTypeOnly(kZevVer));
    if (version.outcome == SettingsRows::Outcome::Failed) {
        out.damagedDb = true;
        return;
    }
    recordProgramVersion(rows, version, options.SoftVer);

    // Identity card numbers take 20 characters (fails harmlessly before the column exists).
    const auto widenIdentityNumbers = [&] {
        ensureColumnType(ctx, QStringLiteral("tb_Ath"), QStringLiteral("s"), QStringLiteral("TEXT(20)"));
    };
    widenIdentityNumbers();

    const SettingsRows::Lookup bib = rows.find(SysRowKey::byTypeOnly(QStringLiteral("uHMWS")));
    if (bib.ok())
        out.BibClothDigits = static_cast<int>(leadingNumber(bib.row.Name).value_or(0));

    RecodeSysVval(da);

    const SettingsRows::Lookup stamp = rows.find(SysRowKey::of(kLUDB, kVer));
    qint64 v = stamp.ok() ? stampNumber(stamp.row.vval) : 0;
    out.storedStamp = v;
    // Stamps of the first layouts are rewritten by the steps from the start.
    if (v > 0 && v <= 90730)
        da.ExecSql(QStringLiteral("DELETE FROM tb_sys WHERE Type = 'LUDB' AND Name = 'Ver'"));
    // A stamp some early program wrote by mistake: it stands for 100423.
    if (v == 110423) {
        SetLUDBVer(da, QStringLiteral("100423"));
        v = 100423;
    }
    ctx.storedStamp = v;

    QStringList refused = refusedStamps(da);
    for (const UpgradeStep &step : options.steps) {
        if (v >= step.stamp)
            continue;
        const StepResult r = runStep(ctx, step);
        if (r.kind == StepResult::Failed) {
            stopWithError(out, QStringLiteral("%1: %2").arg(step.name, r.error));
            return;
        }
        (r.kind == StepResult::Done ? out.stepsRun : out.stepsRefused) << step.name;
        // The stored stamp passes a refused step when a later one records its own: the marker
        // keeps the refused step for a later open.
        if (r.kind == StepResult::Refused)
            rows.write(SysRowKey::of(kRedoType, step.stampText), QString(""));
        else if (step.writesStamp && refused.removeAll(step.stampText) > 0)
            forgetRefusal(da, step.stampText);
    }
    for (const QString &stamp : std::as_const(refused)) {
        QString error;
        if (!makeUpRefusedStep(ctx, options.steps, stamp, out, &error)) {
            stopWithError(out, error);
            return;
        }
    }
    // A step of this open may have just added the column at its first, narrower width; the meet
    // is current as soon as it has been entered once.
    if (!out.stepsRun.isEmpty() && liveColumn(ctx.db, QStringLiteral("tb_Ath"), QStringLiteral("s")))
        widenIdentityNumbers();

    out.NextTmpAthID = repairPlaceholderCounter(da, rows);
    MakeRelayAths();
    repairSubEventIds(ctx);
    runSubEventRoutines(da, options.subEvents);
}

} // namespace

bool SetLUDBVer(DataAccess &da, const QString &stamp)
{
    return SettingsRows(da).write(SysRowKey::of(kLUDB, kVer), stamp);
}

bool RecodeSysVval(DataAccess &da)
{
    SettingsRows rows(da);
    const auto missing = [&](const QString &marker) {
        return rows.find(SysRowKey::of(marker, marker)).outcome == SettingsRows::Outcome::Missing;
    };
    const bool first = missing(QStringLiteral("ABC"));
    const bool second = missing(QStringLiteral("321"));
    if (!first && !second)
        return true;
    SqlBatch batch(da);
    if (first) {
        da.ExecSql(QStringLiteral("DELETE FROM tb_sys WHERE Type = 'oBook' AND Name = 'Date'"));
        da.ExecSql(QStringLiteral("UPDATE tb_sys SET Name = Type WHERE Name IS NULL OR Name = ''"));
        da.ExecSql(QStringLiteral("DELETE FROM tb_sys WHERE Type = 'QNF' AND Name = 'QNF'"));
        da.ExecSql(QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('ABC', 'ABC', '')"));
        da.ExecSql(QStringLiteral("DELETE FROM tb_sys WHERE Type = 'ABCD' AND Name = 'ABCD'"));
    }
    if (second) {
        da.ExecSql(QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('321', '321', '')"));
        da.ExecSql(QStringLiteral("DELETE FROM tb_sys WHERE Type = '123' AND Name = '123'"));
    }
    if (batch.finish())
        return true;
    // The batch undid everything and cleared the count; the failure is counted once here.
    da.noteFailure(batch.error());
    return false;
}

QString upgradeErrorTitle()
{
    return QStringLiteral("运动会数据升级出现未知错误-8");
}

QString upgradeErrorText(const QString &description)
{
    return msgLines({description, QStringLiteral("请联系软件企业微信客服解决问题。")});
}

UpgradeOutcome LiveUpDateDB(DataAccess &da, const UpgradeOptions &options)
{
    UpgradeOutcome out;
    try {
        upgrade(da, options, out);
    } catch (const std::exception &e) {
        stopWithError(out, QString::fromLocal8Bit(e.what()));
    }
    return out;
}
