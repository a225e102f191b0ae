// Steps 20220109 to 20250219: heat, result and team columns, default settings rows, lane orders,
// the certificate printing row, team officials, record-category ids, the 2025 standards and
// timing modes.
#include "meetdb/upgrade2019.h"
#include "meetdb/upgradeops.h"

#include "core/dataaccess.h"
#include "core/settingsrows.h"
#include "core/versions.h"
#include "meetdb/schemacreate.h"
#include "meetdb/schemaprobe.h"
#include "meetdb/tablerebuild.h"

#include <QVariant>

namespace {

// Default lane orders of the track events: lane groups by priority, "|" between groups.
const std::pair<const char *, const char *> kDefaultLaneOrders[] = {
    {"50米", "3,4,5,6|2,7|1,8"},   {"60米", "3,4,5,6|2,7|1,8"},     {"100米", "3,4,5,6|2,7|1,8"},
    {"100米栏", "3,4,5,6|2,7|1,8"}, {"110米栏", "3,4,5,6|2,7|1,8"},   {"200米", "5,6,7|3,4,8|1,2"},
    {"200米栏", "5,6,7|3,4,8|1,2"}, {"400米", "4,5,6,7|3,8|1,2"},     {"400米栏", "4,5,6,7|3,8|1,2"},
    {"4×100米", "4,5,6,7|3,8|1,2"}, {"4×200米", "4,5,6,7|3,8|1,2"},   {"4×400米", "4,5,6,7|3,8|1,2"},
    {"800米", "3,4,5,6|7,8|1,2"},
};

// The first settings row of a Name (whatever its Type), or nothing; a missing row is counted,
// as the statement that read it would fail.
std::optional<QString> settingByName(UpgradeContext &ctx, const QString &name)
{
    // One Name may occur under several Types. Ordering by rowid and taking one row makes the
    // choice the same at each run.
    const QList<QVariantList> rows =
        stepRows(ctx, QStringLiteral("SELECT vval FROM tb_sys WHERE Name = ? ORDER BY rowid LIMIT 1"), {name});
    // A missing row gives nullopt, on which deadlineEndOnly and groupAthleteInfo return without
    // writing. It is therefore told apart from a row whose value is empty.
    if (rows.isEmpty()) {
        countStepFailure(ctx.da, QStringLiteral("no settings row %1").arg(name));
        return std::nullopt;
    }
    // A NULL vval arrives here as an empty string, so a caller that gets a value can split it
    // without a further check.
    return rows.first().at(0).toString();
}

// The sign-up deadline keeps only its end when it was given as a span.
void deadlineEndOnly(UpgradeContext &ctx)
{
    const std::optional<QString> value = settingByName(ctx, QStringLiteral("DateBM"));
    if (!value)
        return;
    // The separator is the full-width tilde. "2008-1-1～2008-1-5" gives two parts and "2008-1-5" is
    // stored. That text has no tilde left, so a second run gets one part and writes nothing.
    const QStringList parts = value->split(QStringLiteral("～"));
    // Any count other than two is left as it stands, because the end could not be picked out. The
    // value is read from the first DateBM row, but the update writes to all rows of that Name.
    if (parts.size() == 2)
        stepExec(ctx, QStringLiteral("UPDATE tb_sys SET vval = ? WHERE Name = 'DateBM'"), {parts.at(1)});
}

// Group athlete-information switches from the old entry limits row: items 3 and 4 of BmLimit
// (the third is a text flag, the fourth a number) say whether two of the fields are asked.
void groupAthleteInfo(UpgradeContext &ctx)
{
    // Adding the column doubles as the mark that this conversion has run. When Athinfo is already
    // there the routine stops, so switches set per group since then are not overwritten from the
    // old meet-wide row.
    if (!stepAddColumn(ctx, QStringLiteral("tb_Group"), QStringLiteral("Athinfo")))
        return;
    const std::optional<QString> limits = settingByName(ctx, QStringLiteral("BmLimit"));
    if (!limits)
        return;
    // With the default row "1,1,1,0,0" item 3 is "1" and gives -1, item 4 is "0" and gives 0, so
    // the stored text is ",-1,0,0,0,0,0,0,0". The leading comma belongs to the form.
    const QStringList items = limits->split(QLatin1Char(','));
    // Compared as text: anything but exactly "0" switches the field on, and so does a row with
    // fewer than three items, because value(2) is then empty.
    const QString a = items.value(2) == QLatin1String("0") ? QStringLiteral("0") : QStringLiteral("-1");
    // Compared as a number after trimming: " 0" counts as off, and text without a leading number
    // falls back to 0 and is off too. The two items therefore treat a missing value in opposite
    // ways.
    const QString b = leadingNumber(items.value(3).trimmed()).value_or(0) == 0 ? QStringLiteral("0") : QStringLiteral("-1");
    // There is no WHERE, so all groups start with the same switches, as the old row applied to the
    // whole meet.
    stepExec(ctx, QStringLiteral("UPDATE tb_Group SET Athinfo = ?"),
             {QStringLiteral(",%1,0,%2,0,0,0,0,0").arg(a, b)});
}

// A heat switch: added (0 in every heat) when missing, else given its default.
void heatSwitch(UpgradeContext &ctx, const QString &column)
{
    // A column added just now already has its 0 in the existing heats, so the work ends here. A
    // column that was there before keeps its contents and is only brought to its described form.
    if (stepAddColumn(ctx, QStringLiteral("tb_SG"), column, QStringLiteral("0")))
        return;
    ensureDescribedColumns(ctx, QStringLiteral("tb_SG"), {column});
}

// The integer a retired flag or count was kept as: a number, or the text of a true flag.
int retiredSettingValue(const QVariant &value)
{
    // Examples: "True" gives -1, "-1" gives -1, "8" gives 8, and a NULL or an empty text gives 0.
    // The -1 is the number Jet stores for a true flag, so both spellings of a set flag end up
    // equal.
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return -1;
    return int(leadingNumber(text).value_or(0));
}

// The retired certificate settings become the one row McSJCh of tb_Award: places printed,
// hand-timing form and Chinese units. The Chinese-units flag keeps the value the meet had.
void certificatePrintingRow(UpgradeContext &ctx)
{
    // Both retired Types are searched together, so it does not matter under which of the two a
    // meet kept a setting.
    const QString retired = QStringLiteral("Type IN ('DipMC', 'DipCJ')");
    // Reads a retired setting and removes it in one go. It returns the value of the first row, or
    // nullopt when no row existed; a row holding NULL still counts as present, which the
    // handTiming test relies on.
    const auto take = [&](const QString &name) -> std::optional<QVariant> {
        const QList<QVariantList> rows =
            stepRows(ctx, QStringLiteral("SELECT vval FROM tb_sys WHERE %1 AND Name = ? ORDER BY rowid").arg(retired), {name});
        if (rows.isEmpty())
            return std::nullopt;
        // Deletes all rows of that Name, duplicates included. The value was fetched beforehand, so
        // the deletion does not lose it.
        stepExec(ctx, QStringLiteral("DELETE FROM tb_sys WHERE %1 AND Name = ?").arg(retired), {name});
        return rows.first().at(0);
    };
    const int first = retiredSettingValue(take(QStringLiteral("First")).value_or(QVariant()));
    // The mere presence of the row is the flag here; its value is not looked at, unlike the two
    // settings around it.
    const bool handTiming = take(QStringLiteral("DipSJ")).has_value();
    const int chinese = retiredSettingValue(take(QStringLiteral("DipCh")).value_or(QVariant()));
    // Clears what is left under the two Types, the names that take() was not asked for. It runs
    // after the three reads, which would otherwise find nothing.
    stepExec(ctx, QStringLiteral("DELETE FROM tb_sys WHERE %1").arg(retired));
    // An existing row -1 is kept, so a second run, which finds the retired settings gone, does not
    // replace real values with the fallback "8|0|0".
    if (stepAny(ctx, QStringLiteral("SELECT 1 FROM tb_Award WHERE awID = -1")))
        return;
    // A First of 0, or none at all, means eight places. With First "3", a DipSJ row and DipCh
    // "True" the text is "3|-1|-1"; with none of the three it is "8|0|0".
    const QString val = QStringLiteral("%1|%2|%3").arg(first == 0 ? 8 : first).arg(handTiming ? -1 : 0).arg(chinese);
    stepExec(ctx, QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (-1, 'McSJCh', ?)"), {val});
}

// --- 20250219 ------------------------------------------------------------------------------

// The web sign-up options in their eight-field form.
QString webSignUpOptions(const QString &old)
{
    // All eight fields exist from the start, so the result has seven bars even when nothing can be
    // taken over from the old value.
    QStringList fields(8, QString(""));
    const QStringList f = old.split(QLatin1Char('|'));
    // Nine fields are the least that makes f.at(8) valid. A shorter or empty value contributes
    // nothing: fields 0 to 6 stay empty and only the fixed last field is filled.
    if (f.size() >= 9) {
        fields[0] = f.at(4);
        fields[1] = f.at(7);
        fields[2] = f.at(8);
        fields[3] = fields[4] = fields[5] = QStringLiteral("0");
        // Longer values carry three numbers in fields 9 to 11, which replace the text of field 6.
        // Numbers 1, 2 and 0 become the lines 可, 必 and 不.
        if (f.size() >= 12) {
            const QStringList words = {QStringLiteral("不"), QStringLiteral("可"), QStringLiteral("必")};
            QStringList lines;
            for (int i = 9; i <= 11; ++i) {
                qint64 n = leadingNumber(f.at(i).trimmed()).value_or(0);
                // Keeps the index inside the three words; a number outside 0 to 2 is read as 0 and
                // gives 不.
                if (n < 0 || n > 2)
                    n = 0;
                lines << words.at(int(n));
            }
            fields[6] = lines.join(QStringLiteral("\r\n"));
        } else {
            // With nine to eleven fields there are no numbers to translate, so the text of old
            // field 6 moves over unchanged.
            fields[6] = f.at(6);
        }
    }
    // The last field is a fixed table of six lines with tabs between the cells. Its line breaks
    // also serve as a mark: webSignUpRows takes a value without a carriage return for the old
    // form, so a converted value does not match that test again.
    fields[7] = QStringList{QStringLiteral("\t\t"), QStringLiteral("1\t"), QStringLiteral("2\t"),
                            QStringLiteral("\t\t"), QStringLiteral("\t\t"), QStringLiteral("3\t")}
                    .join(QStringLiteral("\r\n"));
    return fields.join(QLatin1Char('|'));
}

// Makes sure the sign-up rows exist, then brings the Opt row to the eight-field form. Rows made
// here have an empty Opt, which has no carriage return, so the same pass converts it at once into
// seven empty fields and the fixed table.
void webSignUpRows(UpgradeContext &ctx)
{
    // The three rows are added as a family, only when the Type has no row at all. A meet that has
    // some of them is not topped up.
    if (!stepAny(ctx, QStringLiteral("SELECT 1 FROM tb_sys WHERE Type = 'WebBM'")))
        for (const char *name : {"Opt", "gCode", "cTime"})
            stepExec(ctx, QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('WebBM', ?, '')"),
                     {QString::fromLatin1(name)});
    const QList<QVariantList> opt =
        stepRows(ctx, QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'WebBM' AND Name = 'Opt'"));
    // Reached when the Type has rows but none called Opt; there is then nothing to convert.
    if (opt.isEmpty())
        return;
    const QString value = opt.first().at(0).toString();
    // Two signs of an old value: the fixed text tested first, or the lack of a carriage return.
    // Without this test a second run would split an already converted value by the old field
    // positions and lose its contents.
    if (value.contains(QStringLiteral("澄川软件")) || !value.contains(QLatin1Char('\r')))
        stepExec(ctx, QStringLiteral("UPDATE tb_sys SET vval = ? WHERE Type = 'WebBM' AND Name = 'Opt'"),
                 {webSignUpOptions(value)});
}

// The bib row keeps its Name only in the three-part form.
void bibNumberRow(UpgradeContext &ctx)
{
    // DISTINCT gives one pass per name, and each update below reaches all rows that carry the
    // name. The new name '1|0|2' has three parts itself, so a second run passes it by.
    for (const QVariantList &row : stepRows(ctx, QStringLiteral("SELECT DISTINCT Name FROM tb_sys WHERE Type = ?"),
                                            {QStringLiteral("号码")})) {
        // A NULL name becomes an empty string, which splits into one part, so such a row goes on
        // to the update.
        const QString name = row.at(0).toString();
        if (name.split(QLatin1Char('|')).size() == 3 && name != QLatin1String("BmLimit"))
            continue;
        // In SQL a comparison with NULL is not true, so a NULL name needs IS NULL. That text has
        // one placeholder fewer, which is why the bound list is chosen by the same test.
        stepExec(ctx, QStringLiteral("UPDATE tb_sys SET Name = '1|0|2' WHERE Type = ? AND %1")
                          .arg(row.at(0).isNull() ? QStringLiteral("Name IS NULL") : QStringLiteral("Name = ?")),
                 row.at(0).isNull() ? QVariantList{QStringLiteral("号码")} : QVariantList{QStringLiteral("号码"), name});
    }
}

// Record categories get the ids 1, 2, 3 ... by level and then by their old id; the standing
// records, group categories and record statistics follow through their relations. The ids are
// bytes, so a meet with more categories than the shift leaves room for keeps its ids.
void renumberRecordCategories(UpgradeContext &ctx)
{
    // Highest id first: the first row then gives the shift, and the list also drives the first
    // pass of updates.
    const QList<QVariantList> ids = stepRows(ctx, QStringLiteral("SELECT reID FROM tb_record ORDER BY reID DESC"));
    if (ids.isEmpty())
        return;
    // Ids 1 to 127 shift by 128 and reach 255, the largest byte. With ids 1 to 128 the shift would
    // be 129 and the highest id 257, which a byte cannot hold.
    if (ids.size() > 127) {
        countStepFailure(ctx.da, QStringLiteral("%1 record categories: their ids are kept").arg(ids.size()));
        return;
    }
    // One more than the highest id. Ids 2 and 5 give a shift of 6 and become 8 and 11 in the first
    // pass.
    const qint64 shift = ids.first().at(0).toLongLong() + 1;
    if (shift <= 1)
        return;
    // Above every id in use, so no shifted id meets an old one.
    for (const QVariantList &row : ids)
        stepExec(ctx, QStringLiteral("UPDATE tb_record SET reID = ? WHERE reID = ?"),
                 {row.at(0).toLongLong() + shift, row.at(0)});
    // Read again after the shift, since the rows now carry shifted ids. Adding the same amount to
    // all keeps their old order within a level. If 11 has level 1 and 8 has level 2, then 11
    // becomes 1 and 8 becomes 2.
    const QList<QVariantList> order = stepRows(ctx, QStringLiteral("SELECT reID FROM tb_record ORDER BY jbID, reID"));
    // The first pass freed the low numbers. With positive old ids the shifted ones lie above the
    // count of rows, so 1, 2, 3 ... meet none that still waits its turn.
    for (qsizetype i = 0; i < order.size(); ++i)
        stepExec(ctx, QStringLiteral("UPDATE tb_record SET reID = ? WHERE reID = ?"), {int(i + 1), order.at(i).at(0)});
}

// A row of the 2025 reference table: evID|event|remark|J3|J2|J1|DJ|WJ ("-" empties, "" keeps).
const char *const kStandards2025[] = {
    "102|100米||12.55|11.54|10.88",
    "103|200米|||23.84",
    "104|400米|||0:53.14",
    "105|800米||2:12.40",
    "107|1500米|",
    "109|5000米||17:06.00||||13:31.40",
    "110|10000米|",
    "119|110米栏|U16组栏高0.914米,栏距8.7米|16.54|14.54",
    "122|400米栏|",
    "123|400米栏||1:06.50|0:58.50|0:53.00",
    "126|3000米障碍|",
    "130|半程马拉松||1:21:30|1:17:30|1:11:30||1:02:50",
    "131|马拉松||3:00:00|2:51:30|2:31:10|2:19:20|2:12:50",
    "132|5000米竞走|U18组",
    "133|10000米竞走|U20组",
    "134|20公里竞走|",
    "150|跳高||1.70|1.85|2.05",
    "152|跳远|",
    "153|三级跳远|||||16.40|16.85",
    "155|铅球||12.50|14.00|17.80|19.60",
    "156|铅球|U18组5Kg",
    "202|100米|||13.04",
    "203|200米|||27.24",
    "204|400米|||1:03.14",
    "205|800米|",
    "207|1500米|",
    "208|3000米|",
    "209|5000米||||||15:45.00|15:30.00",
    "215|100米栏|U16组栏高0.762米,栏距8米|16.04|14.94|14.14",
    "224|400米栏||1:16.00|1:08.00|1:01.00|0:58.50|0:55.50",
    "230|半程马拉松|",
    "231|马拉松||||||2:40:00|2:34:00",
    "232|5000米竞走|U18组||27:00.00|-|-",
    "233|10000米竞走|U20组|1:02:00|0:57:30|0:51:28|0:44:43|0:43:27",
    "234|20公里竞走|",
    "252|跳远|",
    "253|三级跳远|",
    "258|铅球|U18组3Kg",
    "270|标枪|",
    "411|七项全能|U18组|2460|3370",
    "413|四项全能|U16组",
    "512|五项全能|U18组",
    "513|四项全能|U16组",
};

} // namespace

// Brings the columns up to date first and the settings rows after them. Failures are counted on
// the way and do not stop the step, so it reports done even when single changes did not succeed.
StepResult UpDB20220109(UpgradeContext &ctx)
{
    const QString heat = QStringLiteral("tb_SG");
    // One missing column is enough to enter; the one already present is then left to the probe of
    // its own add.
    if (!liveColumn(ctx.db, heat, QStringLiteral("isCJ")) || !liveColumn(ctx.db, heat, QStringLiteral("cTime"))) {
        stepAddColumn(ctx, heat, QStringLiteral("isCJ"), QStringLiteral("0"));
        stepAddColumn(ctx, heat, QStringLiteral("cTime"), QStringLiteral("''"));
    }
    const QString result = QStringLiteral("tb_Result");
    stepAddColumn(ctx, result, QStringLiteral("rState"));
    stepDropColumn(ctx, result, QStringLiteral("fpos"));
    stepDropColumn(ctx, result, QStringLiteral("tResult"));
    stepAddColumn(ctx, QStringLiteral("tb_GC"), QStringLiteral("gcTimeF"));

    const QString team = QStringLiteral("tb_Team");
    const QStringList baseScores = {QStringLiteral("deScore"), QStringLiteral("mdeScore"), QStringLiteral("wdeScore")};
    QList<ColumnForm> teamForms;
    // The empty type and default leave these columns to the described form, while tName below
    // names its own. All forms go into one call for the table.
    for (const QString &c : baseScores)
        teamForms << ColumnForm{c, {}, {}};
    // The short name is 12 wide here; a later step widens it again.
    teamForms << ColumnForm{QStringLiteral("tName"), QStringLiteral("TEXT(12)"), QStringLiteral("''")}
              << ColumnForm{QStringLiteral("tAName"), {}, {}};
    ensureColumnForms(ctx, team, teamForms);
    // A column default works on later inserts, so teams already stored with NULL are set to 0
    // here. NULL would otherwise turn any SQL sum built on the score into NULL.
    for (const QString &c : baseScores)
        stepExec(ctx, QStringLiteral("UPDATE tb_Team SET %1 = 0 WHERE %1 IS NULL").arg(c));
    heatSwitch(ctx, QStringLiteral("JZ"));
    heatSwitch(ctx, QStringLiteral("XG"));
    ensureDescribedColumns(ctx, QStringLiteral("tb_ER"), {QStringLiteral("HJF")});
    ensureDescribedColumns(ctx, heat, {QStringLiteral("WH")});

    SettingsRows rows(ctx.da);
    rows.getOrCreate(SysRowKey::of(QStringLiteral("TMaID"), QStringLiteral("TMaID")), QStringLiteral("-1"));
    rows.getOrCreate(SysRowKey::of(QStringLiteral("CreTeam"), QStringLiteral("MidPri")), QStringLiteral("1"));
    rows.getOrCreate(SysRowKey::of(QStringLiteral("BMLoad"), QStringLiteral("LoadDate")), QStringLiteral("2008-1-1"));
    // The last argument is an SQL expression, not a text: the new column starts with the sPassword
    // of the same team. An empty text would be written with its own quotes, as for cTime above.
    stepAddColumn(ctx, team, QStringLiteral("oPassword"), QStringLiteral("sPassword"));
    deadlineEndOnly(ctx);
    rows.getOrCreate(SysRowKey::of(QStringLiteral("PCStop"), QStringLiteral("Min")), QStringLiteral("9"));
    // Reads the BmLimit row, which the baseline step adds to meets that lack it. Without that row
    // a failure is counted and the groups get no switches from here.
    groupAthleteInfo(ctx);
    return StepResult::done();
}

StepResult UpDB20230910(UpgradeContext &ctx)
{
    // The event is looked up by name and sex instead of by number, and the number found is used
    // for the updates.
    const QList<QVariantList> walks = stepRows(
        ctx, QStringLiteral("SELECT evID FROM tb_evID WHERE BZ = 1 AND event = ? AND sex = ?"),
        {QStringLiteral("10000米竞走"), QStringLiteral("男子")});
    // Acts on a single match only; with none or several it would be unclear which standard is
    // meant.
    if (walks.size() == 1) {
        const QVariant evID = walks.first().at(0);
        // Looks for the exact old text. Once it is rewritten without the hundredths a second run
        // finds no row, and a value the meet changed itself does not match either.
        const QList<QVariantList> hours =
            stepRows(ctx, QStringLiteral("SELECT Mode FROM tb_evDJ WHERE evID = ? AND SJ = '1:00:00.00'"), {evID});
        if (hours.size() == 1)
            stepExec(ctx, QStringLiteral("UPDATE tb_evDJ SET SJ = '1:00:00' WHERE evID = ? AND Mode = ?"),
                     {evID, hours.first().at(0)});
    }
    ensureDescribedColumns(ctx, QStringLiteral("tb_Ath"), {QStringLiteral("name"), QStringLiteral("Remark")});
    // Overwrites the lane order of track events with these names, for both sexes and whatever was
    // there. UpDB20250219 later compares against the same table to find the orders nobody has
    // changed, so the table must stay the same for both.
    for (const auto &[event, lines] : kDefaultLaneOrders)
        stepExec(ctx, QStringLiteral("UPDATE tb_evID SET Lines = ? WHERE TF = ? AND event = ?"),
                 {QString::fromUtf8(lines), QStringLiteral("径赛"), QString::fromUtf8(event)});
    certificatePrintingRow(ctx);
    ensureDescribedColumns(ctx, QStringLiteral("tb_Award"), {QStringLiteral("val")});
    // Takes the short name from the 12 characters set by UpDB20220109 to its described width.
    ensureDescribedColumns(ctx, QStringLiteral("tb_Team"), {QStringLiteral("tName")});
    return StepResult::done();
}

// Prepares what UpDB20250219 needs: above all the relation from the record statistics to the
// categories, through which the statistics follow when the categories are renumbered. It therefore
// has to run before that step.
StepResult UpDB20250219Schema(UpgradeContext &ctx)
{
    const QString officials = QStringLiteral("tb_TeamLD");
    QString error;
    // A table created now already has its described form; one that exists has its pName column
    // brought to it instead.
    if (!tableExists(ctx.db, officials)) {
        if (!createSchemaTable(ctx.db, officials, &error))
            countStepFailure(ctx.da, error);
    } else {
        ensureDescribedColumns(ctx, officials, {QStringLiteral("pName")});
    }
    stepAddColumn(ctx, QStringLiteral("tb_Ath"), QStringLiteral("ATeacher"));
    stepAddColumn(ctx, QStringLiteral("tb_ER"), QStringLiteral("bcTimes"));
    stepAddColumn(ctx, QStringLiteral("tb_Team"), QStringLiteral("bcPWS"));
    stepAddColumn(ctx, QStringLiteral("tb_Result"), QStringLiteral("bcTime"));
    stepDropColumn(ctx, QStringLiteral("tb_BC"), QStringLiteral("bd"));

    const QString stats = QStringLiteral("tb_recordTJ");
    // Narrowed only while it is still an integer. Category ids are bytes, and this column refers
    // to them; at a second run the type no longer matches and the column is left alone.
    const std::optional<SchemaColumn> reID = liveColumn(ctx.db, stats, QStringLiteral("reID"));
    if (reID && reID->type.type == JetType::Integer)
        ensureColumnType(ctx, stats, QStringLiteral("reID"), QStringLiteral("BYTE"));
    // Statistics of a category deleted before the relation existed would stop it from being
    // made; the relation would have deleted them with their category.
    stepExec(ctx, QStringLiteral("DELETE FROM tb_recordTJ WHERE reID IS NOT NULL AND reID NOT IN"
                                 " (SELECT reID FROM tb_record)"));
    // The order counts: type first, then the orphan rows, then the relation. Of the relations
    // described for this table only the one to tb_record is made here, and a failure is counted
    // without ending the step.
    for (const SchemaRelation &r : meetSchema().relationsFrom(stats))
        if (sameSqlName(r.parentTable, QStringLiteral("tb_record")) && !addRelation(ctx.db, r, &error))
            countStepFailure(ctx.da, error);
    return StepResult::done();
}

StepResult UpDB20250219(UpgradeContext &ctx)
{
    // Lane orders that still are the defaults go back to automatic; the operator's own stay.
    for (const auto &[event, lines] : kDefaultLaneOrders)
        stepExec(ctx, QStringLiteral("UPDATE tb_evID SET Lines = '' WHERE TF = ? AND event = ? AND Lines = ?"),
                 {QStringLiteral("径赛"), QString::fromUtf8(event), QString::fromUtf8(lines)});
    stepExec(ctx, QStringLiteral("DELETE FROM tb_sys WHERE Type = 'SignPWD'"));
    webSignUpRows(ctx);
    stepExec(ctx, QStringLiteral("DELETE FROM tb_sys WHERE Type = 'chkTname'"));
    bibNumberRow(ctx);
    stepExec(ctx, QStringLiteral("UPDATE tb_record SET jsRef = 0"));
    // Relies on the relation made by UpDB20250219Schema. Without it the statistics would keep the
    // old category ids and point to other categories or to none.
    renumberRecordCategories(ctx);
    stepExec(ctx, QStringLiteral("UPDATE tb_JL SET jlname = ? WHERE jlID = 1"), {QStringLiteral("国际级")});
    stepExec(ctx, QStringLiteral("UPDATE tb_JL SET jlname = ? WHERE jlID = 2"), {QStringLiteral("国家级")});
    // The standards come last and their result is the result of the step. They have a routine of
    // their own so that they can be written again without repeating the one-time changes above.
    return UpDB20250219Standards(ctx);
}

StepResult UpDB20250219Standards(UpgradeContext &ctx)
{
    // Same order as the table fields from the fourth on, since columns and fields are paired by
    // position.
    const QStringList columns = {QStringLiteral("J3"), QStringLiteral("J2"), QStringLiteral("J1"),
                                 QStringLiteral("DJ"), QStringLiteral("WJ")};
    for (const char *line : kStandards2025) {
        // "103|200米|||23.84" splits into five parts: the remark and J3 are empty and stay as they
        // are, and J2 becomes 23.84. The later grades are absent from the line and are not
        // touched.
        const QStringList f = QString::fromUtf8(line).split(QLatin1Char('|'));
        const int evID = f.at(0).toInt();
        // Number and name must both fit. In a catalogue that uses the number for another event the
        // line is skipped, so no thresholds land on the wrong event.
        if (!standardEventExists(ctx, evID, f.at(1)))
            continue;
        const QString remark = f.value(2);
        if (!remark.isEmpty())
            stepExec(ctx, QStringLiteral("UPDATE tb_evID SET remark = ? WHERE evID = ?"),
                     {remark == QLatin1String("-") ? QString("") : remark, evID});
        // Picks one row to write to, the first Mode in text order, and passes over rows with Mode
        // 自定. Those keep their values.
        const QList<QVariantList> modes = stepRows(
            ctx, QStringLiteral("SELECT Mode FROM tb_evDJ WHERE evID = ? AND Mode <> '自定' ORDER BY Mode LIMIT 1"), {evID});
        QString mode("");
        // An event without such a row gets a bare one first, so that there is a row to take the
        // thresholds. This also happens for lines that carry no thresholds, such as 107.
        if (modes.isEmpty())
            stepExec(ctx, QStringLiteral("INSERT INTO tb_evDJ (evID) VALUES (?)"), {evID});
        else
            mode = modes.first().at(0).toString();
        // mid(3) drops number, name and remark. It may give fewer fields than there are columns,
        // or none at all.
        writeGradeThresholds(ctx, evID, mode, columns, f.mid(3));
    }
    // Road races and walks are timed by sensors, the other track and combined events electronically.
    const QList<QVariantList> timed = stepRows(
        ctx, QStringLiteral("SELECT c.evID, (SELECT MIN(d.Mode) FROM tb_evDJ AS d WHERE d.evID = c.evID"
                            " AND d.Mode <> '自定') FROM tb_evID AS c WHERE c.BZ = 1 AND c.TF IN (?, ?)"
                            " AND EXISTS (SELECT 1 FROM tb_evDJ AS d WHERE d.evID = c.evID AND d.Mode <> '自定')"),
        {QStringLiteral("径赛"), QStringLiteral("全能")});
    // Chosen by catalogue number, so this depends on the race walks having been renumbered by the
    // earlier step.
    const QList<int> sensor = {130, 131, 134, 135, 230, 231, 233, 234};
    for (const QVariantList &row : timed) {
        const int evID = row.at(0).toInt();
        const QString mode = sensor.contains(evID) ? QStringLiteral("感应") : QStringLiteral("电计");
        // A Mode that already fits is not written again. The old Mode is part of the condition, so
        // other rows of the event, 自定 among them, keep theirs.
        if (row.at(1).toString() != mode)
            stepExec(ctx, QStringLiteral("UPDATE tb_evDJ SET Mode = ? WHERE evID = ? AND Mode = ?"),
                     {mode, evID, row.at(1)});
    }
    return StepResult::done();
}
