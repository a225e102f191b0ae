// Steps 190102 to 20210303: staff tables or book chapters, heat start times, the 2021 race walks
// and standards, entry limits and relay sizes.
#include "meetdb/upgrade2019.h"
#include "meetdb/upgradeops.h"

#include "core/dataaccess.h"
#include "meetdb/schemacreate.h"
#include "meetdb/schemaprobe.h"
#include "meetdb/stafftablefile.h"
#include "meetdb/tablerebuild.h"

#include <QDir>
#include <QVariant>

namespace {

// --- 190102 --------------------------------------------------------------------------------

// The staff tables of a meet that an early program left without them, filled by position from
// the program's staff files. A file that is missing or unreadable leaves its table empty.
void staffTablesFromFiles(UpgradeContext &ctx)
{
    // Every missing table is created before any is filled. A failed creation is counted and the
    // loop goes on, so one bad table does not keep the others from being made.
    for (const QString &table : StaffTableFile::tableNames()) {
        QString error;
        if (!tableExists(ctx.db, table) && !createSchemaTable(ctx.db, table, &error))
            countStepFailure(ctx.da, error);
    }
    for (const QString &table : StaffTableFile::tableNames()) {
        QString error;
        // The columns are taken from the table as it stands in the database, because the values
        // are matched to them by position. The staff file is read only when that succeeds. Either
        // failure leaves its text in the same error string, is counted once below, and the next
        // table follows.
        const std::optional<LiveTable> live = readLiveTable(ctx.db, table, &error);
        const std::optional<QList<QVariantList>> rows =
            live ? StaffTableFile::read(QDir(ctx.AppPath).filePath(QStringLiteral("DAT/") + table), &error)
                 : std::nullopt;
        if (!rows) {
            countStepFailure(ctx.da, error);
            continue;
        }
        for (const QVariantList &row : *rows) {
            // The shorter of row and table sets how many values are used: a row of 5 values in a
            // table of 7 columns fills the first 5 and leaves the rest to their defaults, while
            // surplus values are dropped. Names, placeholders and values all use this n, so their
            // counts agree.
            const qsizetype n = std::min(row.size(), live->table.columns.size());
            QStringList columns;
            for (qsizetype i = 0; i < n; ++i)
                columns << sqlName(live->table.columns.at(i).name);
            stepExec(ctx,
                     QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(sqlName(table), columns.join(QLatin1Char(',')),
                              QStringList(n, QStringLiteral("?")).join(QLatin1Char(','))),
                     row.mid(0, n));
        }
    }
}

// The old chapter names of that program become the current ones; chapter 12 is added.
void renameOldChapters(UpgradeContext &ctx)
{
    // The values bind as new name, file name, old name. Matching on the old name leaves a chapter
    // with any other name alone, and a second run finds nothing to rename.
    const QString rename = QStringLiteral("UPDATE tb_book SET chName = ?, fName = ? WHERE bID = 1 AND chName = ?");
    stepExec(ctx, rename,
             {QStringLiteral("组委会、工作机构、仲裁裁判等"), QString(""), QStringLiteral("组委会、仲裁、裁判")});
    // This chapter takes its new name as its file name too, hence the same text twice.
    const QString notice = QStringLiteral("通知、规程、风尚奖评选");
    stepExec(ctx, rename, {notice, notice, QStringLiteral("通知、规程、风尚奖")});
    for (const char *name : {"活动日程、作息时间", "技术等级表", "守则"})
        stepExec(ctx, QStringLiteral("UPDATE tb_book SET fName = '' WHERE bID = 1 AND chName = ?"),
                 {QString::fromUtf8(name)});
    // A meet that already has a chapter 12 keeps it as it is, whatever its name.
    if (!stepAny(ctx, QStringLiteral("SELECT 1 FROM tb_book WHERE bID = 1 AND ID = 12")))
        stepExec(ctx, QStringLiteral("INSERT INTO tb_book (bID, ID, chName, chSel, chP, fName) VALUES (1, 12, ?, 1, 12, '')"),
                 {QStringLiteral("开闭幕式")});
}

// tb_Award as this step made it: the value a memo without default (a later step narrows it).
void createAwardTable(UpgradeContext &ctx)
{
    // This is a copy of the current definition, so changing the column below leaves the shared
    // schema untouched. The lookup is dereferenced without a test: tb_Award has to stay in the
    // schema for this step to work.
    SchemaTable award = *meetSchema().table(QStringLiteral("tb_Award"));
    for (SchemaColumn &c : award.columns)
        if (sameSqlName(c.name, QStringLiteral("val"))) {
            c.type = ColumnType{JetType::Memo};
            c.defaultSql.clear();
        }
    QString error;
    if (!execSchemaSql(ctx.db, createTableSql(award, {}), &error))
        countStepFailure(ctx.da, error);
}

// Certificate settings rows move into tb_Award, with the field marks in square brackets.
void moveCertificateSettings(UpgradeContext &ctx)
{
    // The rows are read before anything is created or deleted. Their rowid order decides the awID
    // they get further down.
    const QList<QVariantList> rows =
        stepRows(ctx, QStringLiteral("SELECT Name, vval FROM tb_sys WHERE Type = 'Award' ORDER BY rowid"));
    // The table is made even without rows to move: the certificate window and a later step
    // write into it.
    if (!tableExists(ctx.db, QStringLiteral("tb_Award"))) {
        createAwardTable(ctx);
        // awID counts from 0 in the order read, so three settings get 0, 1 and 2.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // Every angle bracket in the text is replaced, not only those around a known mark:
            // "<x> and <y>" becomes "[x] and [y]".
            QString val = rows.at(i).at(1).toString();
            val.replace(QLatin1Char('<'), QLatin1Char('[')).replace(QLatin1Char('>'), QLatin1Char(']'));
            stepExec(ctx, QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (?, ?, ?)"),
                     {int(i), rows.at(i).at(0), val});
        }
    }
    // The old rows go even when tb_Award was there before, in which case none of them is copied
    // and the existing table keeps its content.
    stepExec(ctx, QStringLiteral("DELETE FROM tb_sys WHERE Type = 'Award'"));
}

// The list format texts of a chapter's parameter; a parameter without one gets an empty text.
QString chapterFormat(const QStringList &formats, int parameter)
{
    // The parameter is an index counted from 0. With four formats, 1 gives the second one, while
    // -1 and 4 both give the empty text.
    return parameter >= 0 && parameter < formats.size() ? formats.at(parameter) : QString("");
}

// The order-book chapters are made again, keeping the list formats the meet had chosen.
void rebuildChapters(UpgradeContext &ctx)
{
    const QString teamList = QStringLiteral("代表队名单");
    const QString heatList = QStringLiteral("竞赛分组表");
    // The optionals keep "nothing stored" apart from a stored 0, which is a valid choice. The heat
    // parameter needs that difference again when it is renumbered below.
    std::optional<int> teamParameter;
    std::optional<int> heatParameter;
    for (const QVariantList &row :
         stepRows(ctx, QStringLiteral("SELECT chName, Parameter FROM tb_book WHERE bID <> 0 AND ID IN (1, 4)"))) {
        // A NULL has to be skipped here, since toInt() would turn it into 0 and so into the choice
        // of the first format.
        if (row.at(1).isNull())
            continue;
        // The chapter is recognised by its name; the ID in the query only narrows the rows. If
        // several rows carry the same name, the last one read wins.
        if (row.at(0).toString() == teamList)
            teamParameter = row.at(1).toInt();
        else if (row.at(0).toString() == heatList)
            heatParameter = row.at(1).toInt();
    }
    // This has to follow the query above, because the rows it removes can be the ones holding the
    // chosen parameters. Only book 1 is emptied.
    stepExec(ctx, QStringLiteral("DELETE FROM tb_book WHERE bID = 1"));
    // The column has to exist before the inserts below, which name it.
    stepAddColumn(ctx, QStringLiteral("tb_book"), QStringLiteral("fName"));

    // A meet without a stored choice gets 1, the second format of the list.
    const int team = teamParameter.value_or(1);
    int heat = heatParameter.value_or(1);
    // A stored heat parameter of 1 or 2 moves down by one to match the list below: a stored 2
    // becomes 1 and selects 姓名＋单位. A stored 0 or 3 stays. The default of 1 is not shifted, which
    // is why the optional is tested and not just the number.
    if (heatParameter && (heat == 1 || heat == 2))
        heat -= 1;
    // The order of this list is the order of the book: position 0 becomes ID and chP 1, and the
    // last of the twelve becomes 12. Inserting a name renumbers all that follow. The two list
    // chapters are found by name, so their text here must equal teamList and heatList.
    const QStringList chapters = QStringLiteral("通知、规程、风尚奖评选|组委会、工作机构、仲裁裁判等|活动日程、作息时间|"
                                                "开闭幕式|代表队名单|竞赛日程表|竞赛分组表|人数统计表|技术等级表|"
                                                "最高纪录表|守则|杂项")
                                     .split(QLatin1Char('|'));
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const QString &name = chapters.at(i);
        int parameter = 0;
        QString fName("");
        if (name == teamList) {
            parameter = team;
            fName = chapterFormat(QStringLiteral("号码＋姓名＋项目|姓名＋项目|号码＋姓名|姓名").split(QLatin1Char('|')), team);
        } else if (name == heatList) {
            parameter = heat;
            fName = chapterFormat(QStringLiteral("号码＋姓名＋单位|姓名＋单位|号码＋姓名|号码").split(QLatin1Char('|')), heat);
        } else if (i == 0 || i == chapters.size() - 1) {
            // The notices and the miscellany are files the operator writes; they start as the
            // program folder's blank ones.
            fName = QStringLiteral("\\秩序册用文件\\") + name + QStringLiteral(".DOCX");
        }
        stepExec(ctx, QStringLiteral("INSERT INTO tb_book (bID, ID, chName, chSel, chP, Parameter, fName)"
                                     " VALUES (1, ?, ?, 1, ?, ?, ?)"),
                 {int(i + 1), name, int(i + 1), parameter, fName});
    }
}

// --- 20210201 ------------------------------------------------------------------------------

// A row of the 2021 reference table: evID|event|current remark|new remark|WJ|DJ|J1|J2|J3, the
// thresholds as far as the row goes ("" keeps, "-" on the new remark deletes the standard).
const char *const kStandards2021[] = {
    "105|800米|||||||2:12.40",
    "107|1500米||",
    "108|3000米|||||||09:25.90",
    "109|5000米|||13:31.40||||17:06.00",
    "110|10000米||",
    "116|110米栏|栏高1.067米,栏距9.14米|栏高1.067米",
    "117|110米栏|栏高0.990米|U20组栏高0.991米|||14.23|15.64|16.64",
    "118|110米栏|栏高0.914米,栏距9.14米|U18组栏高0.914米,栏距9.14米|||13.73|15.04|17.04",
    "119|110米栏|栏高0.914米,栏距8.7米|U18乙组栏高0.914米,栏距8.7米||||14.54|16.54",
    "121|300米栏|栏高0.762米|-",
    "122|400米栏|栏高0.914米,栏距35米|栏高0.914米",
    "123|400米栏|栏高0.840米,栏距35米|U18组栏高0.838米|||0:53.00|0:58.50|1:06.50",
    "126|3000米障碍||",
    "130|半程马拉松|||1:03:00|1:06:00|1:12:00|1:18:00|1:22:00",
    "131|马拉松|||2:12:50|2:19:20|2:31:10|2:51:30|3:00:00",
    "133|10000米竞走||10公里竞走",
    "150|跳高|||||2.05|1.85|1.70",
    "152|跳远||",
    "153|三级跳远|||16.85|16.40|||",
    "154|铅球|||20.10|18.00|||",
    "155|铅球|6Kg|U20组6Kg||19.60|||12.50",
    "156|铅球|5Kg|U18组5Kg||||15.25|12.35",
    "160|铁饼|1.75Kg|U20组1.75Kg||57.00",
    "161|铁饼|1.5Kg|U18组1.5Kg|||55.00|42.50|34.50",
    "162|铁饼|1Kg|-",
    "168|标枪||",
    "169|标枪|700g|U18组700g|||70.00|55.00|40.00",
    "170|标枪|600g|-",
    "163|链球||",
    "164|链球|6Kg|U20组6Kg|||60.00|52.00|42.00",
    "165|链球|5Kg|U18组5Kg|||62.00|54.00|44.00",
    "166|链球|4Kg|-",
    "204|400米||||||1:03.14|",
    "205|800米||",
    "207|1500米||",
    "208|3000米||",
    "209|5000米|||15:30.00|15:45.00|||",
    "210|10000米|||32:30.00|33:00.00|||",
    "213|100米栏|栏高0.840米,栏距8.50米|栏高0.838米",
    "214|100米栏|栏高0.762米,栏距8.50米|U18组栏高0.762米,栏距8.5米|||13.83|15.24|16.54",
    "215|100米栏|栏高0.762米,栏距8米|U18乙组栏高0.762米,栏距8米|||14.14|14.94|16.04",
    "221|300米栏|栏高0.762米|-",
    "224|400米栏|栏高0.762米,栏距35米|栏高0.762米|0:55.50|0:58.50|1:01.00|1:08.00|1:16.00",
    "226|3000米障碍|||10:00.00|10:08.00|||",
    "230|半程马拉松||",
    "231|马拉松|||2:34:00|2:40:00|||",
    "232|5000米竞走||-",
    "233|10000米竞走|10公里竞走||0:43:27|0:44:43|0:51:28|0:57:30|1:02:00",
    "234|20公里竞走||",
    "250|跳高||",
    "252|跳远||",
    "253|三级跳远||",
    "257|铅球||",
    "258|铅球|3Kg|U18组3Kg||||13.80|11.30",
    "262|铁饼||",
    "270|标枪||",
    "271|标枪|500g|U18组500g||||42.00|35.00",
    "266|链球||",
    "267|链球|3Kg|U18组3Kg||||40.00|36.00",
    "512|五项全能||-",
};

// The key (Mode) of an event's first grade-standard row, in the order of the table's key.
std::optional<QString> firstStandardMode(UpgradeContext &ctx, int evID)
{
    // No row means the event has no standard yet. That is returned as nullopt, so it cannot be
    // mistaken for a row whose Mode is an empty text.
    const QList<QVariantList> rows =
        stepRows(ctx, QStringLiteral("SELECT Mode FROM tb_evDJ WHERE evID = ? ORDER BY Mode LIMIT 1"), {evID});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().at(0).toString();
}

// Takes the reference rows one by one: checks the event, updates its remark, then inserts, deletes
// or updates its standard. The numbers in the table are those after the race walks have been
// shifted, so UpDB20210201 must do its moves before calling this.
void applyStandards2021(UpgradeContext &ctx)
{
    const QStringList columns = {QStringLiteral("WJ"), QStringLiteral("DJ"), QStringLiteral("J1"),
                                 QStringLiteral("J2"), QStringLiteral("J3")};
    for (const char *line : kStandards2021) {
        // Empty parts are kept by the split, and the positions depend on it. In row 150 the fields
        // 4 and 5 are empty and 2.05 is field 6, which makes it the J1 threshold. Each row needs
        // at least four fields, as field 3 is read without a test.
        const QStringList f = QString::fromUtf8(line).split(QLatin1Char('|'));
        const int evID = f.at(0).toInt();
        // An event the meet does not have under this number and name is passed over entirely,
        // remark included.
        if (!standardEventExists(ctx, evID, f.at(1)))
            continue;
        const QString newRemark = f.at(3);
        // A "-" concerns the grade standard only; the event stays in the catalogue with its
        // present remark.
        const bool drop = newRemark == QLatin1String("-");
        if (!newRemark.isEmpty() && !drop)
            stepExec(ctx, QStringLiteral("UPDATE tb_evID SET remark = ? WHERE evID = ?"), {newRemark, evID});
        // Cutting off the first four fields lines up index 0 with WJ and index 4 with J3. A row
        // that ends after the remark leaves this list empty, and then no threshold is written.
        const QStringList thresholds = f.mid(4);
        // Only the first standard in Mode order is changed or deleted. Further rows of the same
        // event under other modes stay as they are.
        const std::optional<QString> mode = firstStandardMode(ctx, evID);
        if (!mode) {
            // A new standard is made only from a row that reaches J3, that is, one with all nine
            // fields. Row 160 ends at DJ with six fields, so it can update an existing standard
            // but never create one.
            if (drop || f.size() < 9)
                continue;
            QStringList names{QStringLiteral("evID")};
            QVariantList values{evID};
            // Empty thresholds are left out of the statement, as is Mode, so those columns take
            // the table's defaults. columns.at(i) relies on a row having no more than five
            // thresholds.
            for (qsizetype i = 0; i < thresholds.size(); ++i)
                if (!thresholds.at(i).isEmpty()) {
                    names << columns.at(i);
                    values << thresholds.at(i);
                }
            stepExec(ctx, QStringLiteral("INSERT INTO tb_evDJ (%1) VALUES (%2)")
                              .arg(names.join(QLatin1Char(',')),
                                   QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                     values);
        } else if (drop) {
            stepExec(ctx, QStringLiteral("DELETE FROM tb_evDJ WHERE evID = ? AND Mode = ?"), {evID, *mode});
        } else {
            writeGradeThresholds(ctx, evID, *mode, columns, thresholds);
        }
    }
}

// Moves catalogue events first..last down by one, lowest first so that no id collides; the
// rows that refer to them follow through the relations.
void moveEventsDown(UpgradeContext &ctx, int first, int last)
{
    // The number just below first must be free before the call. With first = 135, event 135 takes
    // 134, then 136 takes the freed 135, and so on. Numbers not in use are skipped, so gaps move
    // down along with the events.
    for (int evID = first; evID <= last; ++evID)
        if (stepAny(ctx, QStringLiteral("SELECT 1 FROM tb_evID WHERE evID = ?"), {evID}))
            stepExec(ctx, QStringLiteral("UPDATE tb_evID SET evID = ? WHERE evID = ?"), {evID - 1, evID});
}

// --- 20210302 ------------------------------------------------------------------------------

// Adds tb_evID.RpT when it cannot be read, trying the statement twice at most.
bool ensureRelaySize(UpgradeContext &ctx)
{
    const QString catalogue = QStringLiteral("tb_evID");
    const QString column = QStringLiteral("RpT");
    // The column is looked up before each try, so a catalogue that already has it is not altered,
    // and a second try is made only if the first left no readable column.
    for (int attempt = 0; attempt < 2 && !liveColumn(ctx.db, catalogue, column); ++attempt)
        stepAddColumn(ctx, catalogue, column);
    // The column itself is the proof of success. The caller uses the result to skip the statements
    // that name RpT, while the rest of its step still runs.
    if (liveColumn(ctx.db, catalogue, column))
        return true;
    countStepFailure(ctx.da, QStringLiteral("tb_evID.RpT could not be added"));
    return false;
}

} // namespace

// The row's number is the key, so the current remark of a reference row cannot pick another
// event; it only names the row.
bool standardEventExists(UpgradeContext &ctx, int evID, const QString &event)
{
    // The name has to match as well as the number, so a meet that uses the number for a different
    // event is left alone.
    return stepAny(ctx, QStringLiteral("SELECT 1 FROM tb_evID WHERE evID = ? AND event = ? AND BZ = 1"), {evID, event});
}

// Writes one statement per threshold so that an empty field leaves its column untouched. The
// fields of row 155 are empty, 19.60, empty, empty, 12.50, so only DJ and J3 change. Column names
// go into the SQL text, since a name cannot be bound as a value; they must therefore be fixed
// names, not input.
void writeGradeThresholds(UpgradeContext &ctx, int evID, const QString &mode, const QStringList &columns,
                          const QStringList &fields)
{
    // The shorter list ends the loop: missing fields keep their columns, and fields beyond the
    // last column are ignored.
    for (qsizetype i = 0; i < fields.size() && i < columns.size(); ++i) {
        if (fields.at(i).isEmpty())
            continue;
        // A "-" clears the threshold, which an empty field cannot express because it means "keep".
        const QString value = fields.at(i) == QLatin1String("-") ? QString("") : fields.at(i);
        stepExec(ctx, QStringLiteral("UPDATE tb_evDJ SET %1 = ? WHERE evID = ? AND Mode = ?").arg(columns.at(i)),
                 {value, evID, mode});
    }
}

StepResult UpDB190102(UpgradeContext &ctx)
{
    // Stamp 190101 alone is not enough; tb_wr must be missing too. Such a meet gets its staff
    // tables and has its chapters renamed in place. It skips the certificate move and the
    // rebuilding of the chapters, which all other meets go through.
    if (ctx.storedStamp == 190101 && !tableExists(ctx.db, QStringLiteral("tb_wr"))) {
        staffTablesFromFiles(ctx);
        renameOldChapters(ctx);
        return StepResult::done();
    }
    stepAddColumn(ctx, QStringLiteral("tb_Team"), QStringLiteral("tAName"), QStringLiteral("tName"),
                       QStringLiteral("TEXT(18)"));
    moveCertificateSettings(ctx);
    rebuildChapters(ctx);
    return StepResult::done();
}

StepResult UpDB20201016(UpgradeContext &ctx)
{
    stepAddColumn(ctx, QStringLiteral("tb_ER"), QStringLiteral("sgbTimes"), QStringLiteral("''"));
    stepAddColumn(ctx, QStringLiteral("tb_SG"), QStringLiteral("bTime"), QStringLiteral("''"));
    ensureColumnType(ctx, QStringLiteral("tb_Result"), QStringLiteral("LO"), QStringLiteral("SMALLINT"));
    ensureColumnType(ctx, QStringLiteral("tb_Ath"), QStringLiteral("events"), QStringLiteral("TEXT(120)"));
    return StepResult::done();
}

StepResult UpDB20210201Schema(UpgradeContext &ctx)
{
    // The data part writes remarks of up to 20 characters, for example U18组栏高0.914米,栏距9.14米, so
    // the column gets its width before UpDB20210201 runs.
    ensureColumnType(ctx, QStringLiteral("tb_evID"), QStringLiteral("remark"), QStringLiteral("TEXT(30)"));
    return StepResult::done();
}

StepResult UpDB20210201(UpgradeContext &ctx)
{
    const QString walk = QStringLiteral("10公里竞走");
    const QString byName = QStringLiteral("SELECT 1 FROM tb_evID WHERE evID = ? AND event = ?");
    // Testing the number together with the name means a catalogue with anything else at 134 is not
    // shifted. Deleting 134 frees the number that 135 then moves into, so 135 to 149 end up as 134
    // to 148.
    if (stepAny(ctx, byName, {134, walk})) {
        stepExec(ctx, QStringLiteral("DELETE FROM tb_evID WHERE evID = 134"));
        moveEventsDown(ctx, 135, 149);
        stepExec(ctx, QStringLiteral("UPDATE tb_evID SET RF = '#:##:##' WHERE evID = 133"));
    }
    // Here the walk is kept, not deleted: it becomes 233 under its new name, with the old name as
    // its remark. That frees 234, and 235 to 249 close up to 234 to 248.
    if (stepAny(ctx, byName, {234, walk})) {
        stepExec(ctx, QStringLiteral("UPDATE tb_evID SET evID = 233, event = ?, remark = ? WHERE evID = 234"),
                 {QStringLiteral("10000米竞走"), walk});
        moveEventsDown(ctx, 235, 249);
    }
    // These standards have to go before the new ones are applied, because firstStandardMode takes
    // the first row by Mode and could otherwise pick one of them for the update.
    stepExec(ctx, QStringLiteral("DELETE FROM tb_evDJ WHERE Mode = ?"), {QStringLiteral("手计")});
    // This comes last because its rows use the shifted numbers, such as 234 for 20公里竞走.
    applyStandards2021(ctx);
    return StepResult::done();
}

StepResult UpDB20210302(UpgradeContext &ctx)
{
    const QString event = QStringLiteral("tb_Event");
    ensureDescribedColumns(ctx, event, {QStringLiteral("eaLRS")});
    stepExec(ctx, QStringLiteral("UPDATE tb_Event SET eaLRS = '' WHERE eaLRS = '0' OR eaLRS IS NULL"));
    stepAddColumn(ctx, event, QStringLiteral("re"));
    // Each meet event takes mltperson from the catalogue event it is linked to through tb_JBevent.
    // COALESCE turns a NULL mltperson into 0, but it cannot help when no row is found. The EXISTS
    // condition covers that case: without it, events with no link would have re set to NULL.
    stepExec(ctx, QStringLiteral("UPDATE tb_Event SET re = (SELECT COALESCE(c.mltperson, 0) FROM tb_JBevent AS j"
                                 " INNER JOIN tb_evID AS c ON j.evID = c.evID WHERE j.eventID = tb_Event.eventID)"
                                 " WHERE EXISTS (SELECT 1 FROM tb_JBevent AS j INNER JOIN tb_evID AS c"
                                 " ON j.evID = c.evID WHERE j.eventID = tb_Event.eventID)"));
    for (const char *table : {"tb_Sign", "tb_Ath"}) {
        const QString t = QString::fromLatin1(table);
        stepAddColumn(ctx, t, QStringLiteral("eTeam"));
        stepExec(ctx, QStringLiteral("UPDATE %1 SET eTeam = '' WHERE eTeam IS NULL").arg(t));
    }
    QString error;
    if (!execSchemaSql(ctx.db, QStringLiteral("DROP TABLE IF EXISTS tb_SignTables"), &error))
        countStepFailure(ctx.da, error);
    if (ensureRelaySize(ctx)) {
        // A NULL becomes 0, and a 4 is taken back from events with BZ = 1 or with mltperson other
        // than 1. Any other size, such as 6, is kept.
        stepExec(ctx, QStringLiteral("UPDATE tb_evID SET RpT = 0 WHERE RpT IS NULL OR (RpT = 4 AND (BZ = 1"
                                     " OR COALESCE(mltperson, 0) <> 1))"));
        // This must follow the reset above. An event named 4×100米 with mltperson 1 and BZ = 1
        // first loses its 4 and gets it back here; in the opposite order it would end with 0.
        stepExec(ctx, QStringLiteral("UPDATE tb_evID SET RpT = 4 WHERE mltperson = 1 AND event LIKE ?"),
                 {QStringLiteral("4×%米")});
    }
    stepAddColumn(ctx, QStringLiteral("tb_evID"), QStringLiteral("Lines"));
    stepExec(ctx, QStringLiteral("UPDATE tb_evID SET Lines = '' WHERE Lines IS NULL"));
    // Gives the same J3 as the 2021 table, but for every standard of event 108, whatever its Mode.
    stepExec(ctx, QStringLiteral("UPDATE tb_evDJ SET J3 = '09:25.90' WHERE evID = 108"));
    // Matched by name, so the format reaches this event under any number.
    stepExec(ctx, QStringLiteral("UPDATE tb_evID SET RF = '#:##.##' WHERE event = ?"), {QStringLiteral("2000米障碍")});
    stepExec(ctx, QStringLiteral("UPDATE tb_evID SET bm = 0 WHERE BZ = 1"));
    return StepResult::done();
}

// Works only on events linked to a catalogue event with mltperson 1. For "2-1" instr returns 2 and
// the limit is kept. For "3" it returns 0 and the limit is cleared. A NULL counts as text without
// a dash, so it is replaced as well.
StepResult UpDB20210303(UpgradeContext &ctx)
{
    // A team event's limit in the teams-total form ("2-1") stays; a plain number is cleared.
    stepExec(ctx, QStringLiteral("UPDATE tb_Event SET eaLRS = '' WHERE instr(COALESCE(eaLRS, ''), '-') = 0"
                                 " AND eventID IN (SELECT j.eventID FROM tb_JBevent AS j INNER JOIN tb_evID AS c"
                                 " ON j.evID = c.evID WHERE c.mltperson = 1)"));
    return StepResult::done();
}
