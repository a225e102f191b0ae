// The baseline step: what a meet database of the oldest layout lacks. Every change probes the
// live schema or the rows first, so the step can run again on a database it already changed.
#include "meetdb/upgradesteps.h"
#include "meetdb/upgradeops.h"

#include "core/dataaccess.h"
#include "core/settingsrows.h"
#include "core/versions.h"
#include "meetdb/lifecycle.h"
#include "meetdb/schemacreate.h"
#include "meetdb/schemaprobe.h"
#include "meetdb/tablerebuild.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

// Brings the team table from the oldest layout to the one the later steps expect. Where a column
// exists in two widths, its width tells which layout the meet has.
void baselineTeamColumns(UpgradeContext &ctx)
{
    const QString team = QStringLiteral("tb_Team");
    for (const char *old : {"Mleader", "Wleader", "Mcoacher", "Wcoacher"})
        stepDropColumn(ctx, team, QString::fromLatin1(old));
    // The third argument fills the teams already there. It is SQL text: 0 is a number and '' in
    // its own quotes is an empty string; columns without it get no fill from here.
    stepAddColumn(ctx, team, QStringLiteral("mdeScore"), QStringLiteral("0"));
    stepAddColumn(ctx, team, QStringLiteral("wdeScore"), QStringLiteral("0"));
    stepAddColumn(ctx, team, QStringLiteral("ostMD5"), QStringLiteral("''"));
    stepAddColumn(ctx, team, QStringLiteral("sUser"));
    stepAddColumn(ctx, team, QStringLiteral("sPassword"));
    stepAddColumn(ctx, team, QStringLiteral("CodeArea"));
    // A negative width means that the column does not exist. The state of sHM stands for its
    // companions as well: if it is missing all three columns are added, and if it has another
    // width than 6 then eHM is changed along with it.
    const int hmWidth = stepColumnWidth(ctx, team, QStringLiteral("sHM"));
    if (hmWidth < 0) {
        stepAddColumn(ctx, team, QStringLiteral("sHM"), QStringLiteral("''"), QStringLiteral("TEXT(5)"));
        stepAddColumn(ctx, team, QStringLiteral("eHM"), QStringLiteral("''"), QStringLiteral("TEXT(5)"));
        stepAddColumn(ctx, team, QStringLiteral("wxHMs"), QStringLiteral("''"));
    } else if (hmWidth != 6) {
        ensureColumnType(ctx, team, QStringLiteral("sHM"), QStringLiteral("TEXT(6)"));
        ensureColumnType(ctx, team, QStringLiteral("eHM"), QStringLiteral("TEXT(6)"));
    }
    stepAddColumn(ctx, team, QStringLiteral("Tel"), QStringLiteral("''"));
    stepAddColumn(ctx, team, QStringLiteral("Doctor"), QStringLiteral("''"));
    stepAddColumn(ctx, team, QStringLiteral("PossJL"), QStringLiteral("''"));
    // Three cases: a missing column is simply added below, one of another width is dropped and
    // added empty, and one of width 180 is touched by neither line, so its content survives a
    // second run.
    const int possWidth = stepColumnWidth(ctx, team, QStringLiteral("Poss"));
    if (possWidth >= 0 && possWidth != 180)
        stepDropColumn(ctx, team, QStringLiteral("Poss")); // the old content is not kept
    stepAddColumn(ctx, team, QStringLiteral("Poss"));
}

// Same test as for the teams: the width of sHM decides for the three columns together. Missing
// ones are added, with optHMs starting as the text '0', and any width other than 6 is changed to
// 6. At 6 nothing happens.
void baselineGroupBibRange(UpgradeContext &ctx)
{
    const QString group = QStringLiteral("tb_Group");
    const int width = stepColumnWidth(ctx, group, QStringLiteral("sHM"));
    if (width < 0) {
        stepAddColumn(ctx, group, QStringLiteral("sHM"), QStringLiteral("''"));
        stepAddColumn(ctx, group, QStringLiteral("eHM"), QStringLiteral("''"));
        stepAddColumn(ctx, group, QStringLiteral("optHMs"), QStringLiteral("'0'"));
    } else if (width != 6) {
        for (const char *c : {"sHM", "eHM", "optHMs"})
            ensureColumnType(ctx, group, QString::fromLatin1(c), QStringLiteral("TEXT(6)"));
    }
}

// A column that is still a fixed-width text becomes the given type.
void baselineWidenText(UpgradeContext &ctx, const QString &table, const QString &column, const QString &jetType)
{
    // A missing column and one that already has another type are both passed over. After a change
    // to MEMO the type is no longer Text, so a second run does nothing.
    const std::optional<SchemaColumn> c = liveColumn(ctx.db, table, column);
    if (c && c->type.type == JetType::Text)
        ensureColumnType(ctx, table, column, jetType);
}

// The birth column tells two layouts apart. If it exists, only the widths of birth and aNo are put
// right; if not, birth, aNo and Remark are added together.
void baselineAthleteColumns(UpgradeContext &ctx)
{
    const QString ath = QStringLiteral("tb_Ath");
    const int birth = stepColumnWidth(ctx, ath, QStringLiteral("birth"));
    if (birth >= 0) {
        if (birth != 10)
            ensureColumnType(ctx, ath, QStringLiteral("birth"), QStringLiteral("TEXT(10)"));
        // Checked apart from birth, so a meet in which only one of the two widths is out of date
        // gets just that one changed.
        if (stepColumnWidth(ctx, ath, QStringLiteral("aNo")) != 20)
            ensureColumnType(ctx, ath, QStringLiteral("aNo"), QStringLiteral("TEXT(20)"));
        // Leaves before the adds below, which are meant for the layout without any of these
        // columns.
        return;
    }
    stepAddColumn(ctx, ath, QStringLiteral("birth"), QStringLiteral("''"), QStringLiteral("TEXT(5)"));
    stepAddColumn(ctx, ath, QStringLiteral("aNo"), QStringLiteral("''"));
    stepAddColumn(ctx, ath, QStringLiteral("Remark"), QStringLiteral("''"), QStringLiteral("TEXT(10)"));
}

// A group the step adds when it is missing, with the default rule and points.
void baselineDefaultGroup(UpgradeContext &ctx, int gID, const QString &name)
{
    // The existence test sits inside the INSERT, so a group that is present keeps its name, rule
    // and points. gID is bound three times: as the id, as GgID and in the test.
    stepExec(ctx, QStringLiteral("INSERT INTO tb_Group (gID, agID, gName, GgID, FDC, pScore, LRS)"
                                     " SELECT ?, 1, ?, ?, ?, ?, 0 WHERE NOT EXISTS (SELECT 1 FROM tb_Group WHERE gID = ?)"),
             {gID, name, gID, QStringLiteral("8、0、1"), QStringLiteral("9、7、6、5、4、3、2、1"), gID});
}

// Grade bonuses per group: the key, the relation and the meet-wide rows (group 0).
void baselineGradeKey(UpgradeContext &ctx)
{
    // The gID column is the mark that this change is done. Once it exists the key, the group and
    // the relations are not attempted again.
    const QString dj = QStringLiteral("tb_DJscore");
    if (liveColumn(ctx.db, dj, QStringLiteral("gID")))
        return;
    // The bonus rows already stored get group 0 and so become the meet-wide rows that
    // baselineGradeCopies later copies to the groups.
    if (!stepAddColumn(ctx, dj, QStringLiteral("gID"), QStringLiteral("0")))
        return;
    QString error;
    // With djID alone as the key a grade could be stored once per meet. The pair allows the same
    // djID under each group, which the later copies need.
    if (!replacePrimaryKey(ctx.db, dj, {QStringLiteral("gID"), QStringLiteral("djID")}, &error))
        countStepFailure(ctx.da, error);
    // The meet-wide rows need a group 0 to belong to before the relation can check them; it is
    // the group 0 the step makes later on, with its rule and points.
    baselineDefaultGroup(ctx, 0, QStringLiteral("无效组"));
    // Comes last, when the column, the key and group 0 are in place. A relation that cannot be
    // made is counted and the next one is still tried.
    for (const SchemaRelation &r : meetSchema().relationsFrom(dj))
        if (!addRelation(ctx.db, r, &error))
            countStepFailure(ctx.da, error);
}

// Drops tb_BC when it has the old layout, so that it is made again below.
void baselineOldBibChanges(UpgradeContext &ctx)
{
    // The tID column marks the current layout. A table that has it, or no table at all, needs
    // nothing here; otherwise the table is dropped with its rows.
    const QString bc = QStringLiteral("tb_BC");
    if (!tableExists(ctx.db, bc) || liveColumn(ctx.db, bc, QStringLiteral("tID")))
        return;
    QString error;
    if (!execSchemaSql(ctx.db, QStringLiteral("DROP TABLE tb_BC"), &error))
        countStepFailure(ctx.da, error);
}

} // namespace

// Changes the layout only as far as the later data step needs it, and writes rows just where a new
// column or relation requires it. Several calls depend on columns added by earlier ones, so their
// order must be kept.
StepResult UpDB090323Schema(UpgradeContext &ctx)
{
    baselineTeamColumns(ctx);
    const QString group = QStringLiteral("tb_Group");
    // The fill is the column gID, not a text: each existing group starts with its own id as GgID.
    stepAddColumn(ctx, group, QStringLiteral("GgID"), QStringLiteral("gID"));
    stepAddColumn(ctx, group, QStringLiteral("qndxN"), QStringLiteral("0"));
    ensureColumnType(ctx, QStringLiteral("tb_Result"), QStringLiteral("point"), QStringLiteral("FLOAT"));
    stepAddColumn(ctx, QStringLiteral("tb_book"), QStringLiteral("parameter"), QStringLiteral("0"));
    stepAddColumn(ctx, QStringLiteral("tb_Event"), QStringLiteral("epScore"), {}, QStringLiteral("TEXT(50)"));
    // Must be asked before the add below, after which the column exists in any case and a
    // catalogue without the flag could no longer be recognised.
    const bool hadTeamFlag = liveColumn(ctx.db, QStringLiteral("tb_evID"), QStringLiteral("mltperson")).has_value();
    stepAddColumn(ctx, QStringLiteral("tb_evID"), QStringLiteral("mltperson"), QStringLiteral("0"));
    // A catalogue from before the team flag knows its relays only by their names; left at 0 they
    // would count as individual events and the clean-up of entries would drop every relay team.
    if (!hadTeamFlag)
        stepExec(ctx, QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE event LIKE ? OR event LIKE ?"),
                 {QStringLiteral("%×%"), QStringLiteral("%接力%")});
    stepAddColumn(ctx, QStringLiteral("tb_record"), QStringLiteral("jsRef"), QStringLiteral("1"));
    stepAddColumn(ctx, QStringLiteral("tb_record"), QStringLiteral("jbID"), QStringLiteral("1"));
    stepCreateTable(ctx, QStringLiteral("tb_HMDef"));
    baselineGroupBibRange(ctx);
    stepAddColumn(ctx, group, QStringLiteral("LRS"), QStringLiteral("0"));
    stepAddColumn(ctx, QStringLiteral("tb_evID"), QStringLiteral("bm"), QStringLiteral("0"));
    // Needs the GgID and LRS columns added further up, because the group 0 it inserts names both.
    // Moved above them, the insert would fail and the relation would have no group for the
    // meet-wide rows.
    baselineGradeKey(ctx);
    // Converted only from the old small-integer form; a column that is already text is left alone,
    // and so is a missing one.
    const std::optional<SchemaColumn> isDJ = liveColumn(ctx.db, QStringLiteral("tb_Result"), QStringLiteral("isDJ"));
    if (isDJ && isDJ->type.type == JetType::SmallInt)
        ensureColumnType(ctx, QStringLiteral("tb_Result"), QStringLiteral("isDJ"), QStringLiteral("TEXT(3)"));
    // Drop and create belong together: an old table is gone after this call and the next line
    // makes it in the current layout. A table that already has tID passes through both unchanged.
    baselineOldBibChanges(ctx);
    stepCreateTable(ctx, QStringLiteral("tb_BC"));
    // For tables that have tID, and so were not dropped, but still carry this column.
    if (liveColumn(ctx.db, QStringLiteral("tb_BC"), QStringLiteral("TathID")))
        stepDropColumn(ctx, QStringLiteral("tb_BC"), QStringLiteral("TathID"));
    stepAddColumn(ctx, QStringLiteral("tb_recordTJ"), QStringLiteral("gctID"));
    stepAddColumn(ctx, QStringLiteral("tb_recordTJ"), QStringLiteral("pos"));
    stepAddColumn(ctx, QStringLiteral("tb_SG"), QStringLiteral("WH"), QStringLiteral("''"));
    stepAddColumn(ctx, QStringLiteral("tb_SG"), QStringLiteral("PS"));
    stepAddColumn(ctx, QStringLiteral("tb_Event"), QStringLiteral("jpXS"), QStringLiteral("0"));
    stepAddColumn(ctx, QStringLiteral("tb_Event"), QStringLiteral("eaLRS"), QStringLiteral("0"), QStringLiteral("TINYINT"));
    stepAddColumn(ctx, QStringLiteral("tb_GC"), QStringLiteral("gcTime"), QStringLiteral("''"));
    baselineWidenText(ctx, QStringLiteral("tb_sys"), QStringLiteral("vval"), QStringLiteral("MEMO"));
    // The type of pScore stands for the state of both columns: while it is fixed-width text,
    // pScore becomes MEMO and FDC gets 16 characters. Afterwards the test fails and FDC is not
    // touched again.
    const std::optional<SchemaColumn> pScore = liveColumn(ctx.db, group, QStringLiteral("pScore"));
    if (pScore && pScore->type.type == JetType::Text) {
        ensureColumnType(ctx, group, QStringLiteral("pScore"), QStringLiteral("MEMO"));
        ensureColumnType(ctx, group, QStringLiteral("FDC"), QStringLiteral("TEXT(16)"));
    }
    // A missing epScore was added above as TEXT(50), so it is widened here like one that the meet
    // already had. In both cases it ends as MEMO.
    baselineWidenText(ctx, QStringLiteral("tb_Event"), QStringLiteral("epScore"), QStringLiteral("MEMO"));
    baselineAthleteColumns(ctx);
    // The tables have to exist before the next line adds Pos to one of them.
    for (const char *t : {"tb_ComGroup", "tb_ComGTeam", "tb_ComGTeams", "tb_ExCoach", "tb_comCF"})
        stepCreateTable(ctx, QString::fromLatin1(t));
    stepAddColumn(ctx, QStringLiteral("tb_ExCoach"), QStringLiteral("Pos"));
    // A missing column has a negative width and also lands here, so it is added by the same two
    // lines. At 100 the content is kept.
    if (stepColumnWidth(ctx, QStringLiteral("tb_recordlist"), QStringLiteral("JLRefresh")) != 100) {
        // The old column's content has no meaning in the new width: it is made again empty.
        stepDropColumn(ctx, QStringLiteral("tb_recordlist"), QStringLiteral("JLRefresh"));
        stepAddColumn(ctx, QStringLiteral("tb_recordlist"), QStringLiteral("JLRefresh"),
                      QStringLiteral("''"));
    }
    stepAddColumn(ctx, QStringLiteral("tb_evID"), QStringLiteral("zdCS"), QStringLiteral("0"));
    stepAddColumn(ctx, QStringLiteral("tb_comsubevent"), QStringLiteral("zdBZ"), QStringLiteral("0"));
    return StepResult::done();
}

namespace {

// A settings row, added when no row of its Type and Name exists.
void baselineSettingsRow(UpgradeContext &ctx, const QString &type, const QString &name, const QString &vval)
{
    // The test uses Type and Name together, and an existing row keeps its value even if it differs
    // from the one passed in.
    if (!stepAny(ctx, QStringLiteral("SELECT 1 FROM tb_sys WHERE Type = ? AND Name = ?"), {type, name}))
        stepExec(ctx, QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES (?, ?, ?)"), {type, name, vval});
}

// The entry notice: a family of rows is added whole, and only when it has no row at all. The
// texts are those a new meet gets, so old and new meets read alike.
void baselineNoticeRows(UpgradeContext &ctx)
{
    // Shared by both families, so the contact line reads the same in each.
    const QString contact = QStringLiteral("2、联系人：xxx，电话：xxxxxxxxxxx；xxx，电话：xxxxxxxxxxx。");
    const QList<std::pair<QString, QStringList>> families = {
        {QStringLiteral("SignInfo"),
         {QStringLiteral("1、请各参赛单位将电子报名表发送至邮箱：xxxx@xxx.com（或QQ：xxxxxxxx），"
                         "并将打印的报名表经单位领导签字、单位盖章后交体育组办公室；"),
          contact}},
        {QStringLiteral("WebSign"),
         {QStringLiteral("1、报名表录入后请通过网络提交报名表，并打印出纸张报名表，领队签字、单位盖章后交体育组办公室；"),
          contact, QStringLiteral("3、若网上报名表与纸张报名表不一致时，以网上报名表为准！")}},
    };
    for (const auto &[type, lines] : families) {
        // One row of the Type is enough to skip the family. An operator who deleted or reworded
        // single lines does not get them back.
        if (stepAny(ctx, QStringLiteral("SELECT 1 FROM tb_sys WHERE Type = ?"), {type}))
            continue;
        // The Name of a row is its line number as text: "1" and "2" for SignInfo, "1" to "3" for
        // WebSign.
        for (qsizetype i = 0; i < lines.size(); ++i)
            stepExec(ctx, QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES (?, ?, ?)"),
                     {type, QString::number(i + 1), lines.at(i)});
    }
}

// Exactly one age category must be left with id 1 (changes 9 and 11 share this start).
void baselineFirstAgeCategory(UpgradeContext &ctx)
{
    // Sorted, so that the lowest id is the one promoted. With ids 2 and 3, category 2 becomes 1
    // and 3 stays as it is.
    const QList<QVariantList> ages = stepRows(ctx, QStringLiteral("SELECT agID FROM tb_AgeG ORDER BY agID"));
    // Without any category a placeholder called AAA is inserted, so that groups and records have a
    // category 1 to refer to.
    if (ages.isEmpty()) {
        stepExec(ctx, QStringLiteral("INSERT INTO tb_AgeG (agID, agName) VALUES (1, 'AAA')"));
        return;
    }
    // The loop only looks for an id 1; when it is found nothing is changed.
    for (const QVariantList &a : ages)
        if (a.at(0).toInt() == 1)
            return;
    stepExec(ctx, QStringLiteral("UPDATE tb_AgeG SET agID = 1 WHERE agID = ?"), {ages.first().at(0)});
}

// Several age categories become category 1: catalogue-group rows, records and groups.
void baselineMergeAgeCategories(UpgradeContext &ctx)
{
    // The table tb_GR is both a result of the merge and the mark that it has run. A meet that has
    // it is not merged again.
    if (tableExists(ctx.db, QStringLiteral("tb_GR")))
        return;
    stepCreateTable(ctx, QStringLiteral("tb_GR"));
    // The catalogue-group rows of all categories above 1. They are listed before the loop starts
    // to change ids in the same table.
    const QList<QVariantList> older = stepRows(
        ctx, QStringLiteral("SELECT eventID, evID, sel FROM tb_JBevent WHERE agID > 1 ORDER BY eventID"));
    for (const QVariantList &row : older) {
        const int eventID = row.at(0).toInt();
        // An eventID is evID plus 1000 times the category. Row 2101 with evID 101 therefore
        // belongs to 1101 in category 1.
        const int target = row.at(1).toInt() + 1000;
        const QList<QVariantList> first =
            stepRows(ctx, QStringLiteral("SELECT sel FROM tb_JBevent WHERE eventID = ?"), {target});
        // No category-1 row yet: the row itself becomes it. As the lookup is made anew for each
        // row, a row 3101 handled later finds the 1101 made from 2101 and is merged into it.
        if (first.isEmpty()) {
            stepExec(ctx, QStringLiteral("UPDATE tb_JBevent SET agID = 1, eventID = ? WHERE eventID = ?"),
                     {target, eventID});
            continue;
        }
        // Group events that the category-1 row already has stay; the others move over.
        stepExec(ctx, QStringLiteral("UPDATE tb_Event SET eventID = ? WHERE eventID = ? AND gID NOT IN"
                                         " (SELECT gID FROM tb_Event WHERE eventID = ?)"),
                     {target, eventID, target});
        // An athlete already entered under the category-1 event is not moved, as that would enter
        // the same athlete twice. Such entries stay under the old event.
        stepExec(ctx, QStringLiteral("UPDATE tb_Sign SET eventID = ? WHERE eventID = ? AND athID NOT IN"
                                         " (SELECT athID FROM tb_Sign WHERE eventID = ?)"),
                     {target, eventID, target});
        // The selection adds up: if the event was selected in a higher category and not in
        // category 1, the category-1 row becomes selected. It is not cleared in the other
        // direction.
        if (row.at(2).toInt() == 1 && first.first().at(0).toInt() != 1)
            stepExec(ctx, QStringLiteral("UPDATE tb_JBevent SET sel = 1 WHERE eventID = ?"), {target});
    }
    // Records which groups each record category applied to. The join needs the original agID of
    // both tables, so it must come before the two updates that set them to 1; afterwards each
    // category would match each group.
    stepExec(ctx, QStringLiteral("INSERT INTO tb_GR (reID, gID) SELECT r.reID, g.gID FROM tb_record AS r"
                                     " INNER JOIN tb_Group AS g ON r.agID = g.agID"));
    stepExec(ctx, QStringLiteral("UPDATE tb_record SET agID = 1 WHERE agID > 1"));
    stepExec(ctx, QStringLiteral("UPDATE tb_Group SET agID = 1 WHERE agID > 1"));
    // Deleted after records and groups have been moved to category 1, so that neither still refers
    // to a category that goes away.
    stepExec(ctx, QStringLiteral("DELETE FROM tb_AgeG WHERE agID > 1"));
    // The selection in the catalogue is worked out again from the merged rows: 1 if at least one
    // row of the event is selected, otherwise 0.
    stepExec(ctx, QStringLiteral("UPDATE tb_evID SET sel = CASE WHEN EXISTS (SELECT 1 FROM tb_JBevent AS j"
                                     " WHERE j.evID = tb_evID.evID AND j.sel = 1) THEN 1 ELSE 0 END"));
    stepExec(ctx, QStringLiteral("UPDATE tb_book SET Parameter = 0 WHERE bID = 1 AND ID = 1"));
    stepExec(ctx, QStringLiteral("UPDATE tb_book SET Parameter = 3 WHERE bID = 1 AND ID = 4"));
}

// The old catalogue had no 1000 m: event 106 was the 1500 m. Every men's and women's track
// event from number 6 up moves up by one, highest first so that no id collides on the way.
void baselineCatalogueShift(UpgradeContext &ctx)
{
    // An event 106 named 1500米 is the sign of the old numbering. After the shift 106 is the 1000
    // m, so the move is not repeated and the numbers do not drift upwards.
    if (!stepAny(ctx, QStringLiteral("SELECT 1 FROM tb_evID WHERE evID = 106 AND event = ?"),
                 {QStringLiteral("1500米")}))
        return;
    // These are numbers of the old catalogue, so the line must stay ahead of the move, in which
    // 111 becomes 112 and 211 becomes 212.
    stepExec(ctx, QStringLiteral("UPDATE tb_evID SET CSE = 1 WHERE evID IN (101, 111, 211)"));
    // The last two digits run from 06 to 49, so 101 to 105 stay and numbers from 150 up are not
    // touched. In descending order 107 moves to 108 before 106 moves to 107.
    const QList<QVariantList> moving = stepRows(
        ctx, QStringLiteral("SELECT evID FROM tb_evID WHERE evID < 300 AND evID % 100 > 5 AND evID % 100 < 50"
                            " ORDER BY evID DESC"));
    for (const QVariantList &row : moving) {
        const int evID = row.at(0).toInt();
        // The sub-event rows follow their catalogue event through the relation.
        stepExec(ctx, QStringLiteral("UPDATE tb_evID SET evID = ? WHERE evID = ?"), {evID + 1, evID});
    }
    // Number 106 is free only now, after the 1500 m has moved to 107. Inserted earlier the row
    // would meet the old event.
    stepExec(ctx, QStringLiteral("INSERT INTO tb_evID (evID, sex, TF, event, RF, Type, MpG, rdGID, remark, Code,"
                                     " NpG, rounds, sel, BZ, CSE, mltperson) VALUES (106, ?, ?, ?, '#:##.##', '', 5,"
                                     " -1, '', '', 12, ?, 1, 1, 1, 0)"),
                 {QStringLiteral("男子"), QStringLiteral("径赛"), QStringLiteral("1000米"), QStringLiteral("决赛")});
    // Brings the eventID back in line with the shifted evID. A row 1106 whose evID has become 107
    // has to be 1107. Descending order frees 1107, which goes to 1108, before it is needed.
    const QList<QVariantList> groups = stepRows(
        ctx, QStringLiteral("SELECT eventID, evID + 1000 * agID FROM tb_JBevent ORDER BY eventID DESC"));
    for (const QVariantList &row : groups)
        if (row.at(0) != row.at(1))
            stepExec(ctx, QStringLiteral("UPDATE tb_JBevent SET eventID = ? WHERE eventID = ?"),
                     {row.at(1), row.at(0)});
}

// Old team ids below 1000 take the group's thousand; athletes follow by relation.
void baselineTeamIds(UpgradeContext &ctx)
{
    // Limiting the list to ids below 1000 makes the change a one-time one: a team of group 1 or
    // higher gets an id of at least 1000 and is not listed again.
    const QList<QVariantList> teams = stepRows(
        ctx, QStringLiteral("SELECT tID, gID FROM tb_Team WHERE tID < 1000 ORDER BY gID DESC, tID DESC"));
    for (const QVariantList &row : teams) {
        const qint64 tID = row.at(0).toLongLong();
        // Keeps the last two digits and puts the group in front: team 205 of group 2 becomes 2005.
        // A team 5 of group 0 comes out as 5 again and is skipped by the test below.
        const qint64 newID = row.at(1).toLongLong() * 1000 + tID % 100;
        if (newID != tID)
            stepExec(ctx, QStringLiteral("UPDATE tb_Team SET tID = ? WHERE tID = ?"), {newID, tID});
    }
}

// Entries of deselected events move to the selected event of the same group, sex and name.
void baselineEntriesOfDeselected(UpgradeContext &ctx)
{
    // Finds each pair of group and event that has entries although the event is deselected in that
    // group. Sex and name come along because they identify the counterpart.
    const QList<QVariantList> events = stepRows(
        ctx, QStringLiteral("SELECT DISTINCT e.gID, e.eventID, c.sex, c.event FROM tb_Sign AS s"
                            " INNER JOIN tb_Event AS e ON s.gID = e.gID AND s.eventID = e.eventID"
                            " INNER JOIN tb_JBevent AS j ON e.eventID = j.eventID"
                            " INNER JOIN tb_evID AS c ON j.evID = c.evID"
                            " WHERE e.sel = 0 ORDER BY e.gID, e.eventID"));
    for (const QVariantList &ev : events) {
        const QVariant gID = ev.at(0);
        const QVariant from = ev.at(1);
        // Several selected events may fit; the order by eventID makes the lowest one the target.
        // Only events of the same group are considered.
        const QList<QVariantList> selected = stepRows(
            ctx, QStringLiteral("SELECT e.eventID FROM tb_Event AS e INNER JOIN tb_JBevent AS j ON e.eventID = j.eventID"
                                " INNER JOIN tb_evID AS c ON j.evID = c.evID WHERE e.gID = ? AND e.sel = 1"
                                " AND c.sex = ? AND c.event = ? ORDER BY e.eventID"),
            {gID, ev.at(2), ev.at(3)});
        // Without a counterpart nothing is moved, and the entries are removed by the deletion
        // below.
        if (!selected.isEmpty()) {
            stepExec(ctx, QStringLiteral("UPDATE tb_Sign SET eventID = ? WHERE gID = ? AND eventID = ? AND athID"
                                             " NOT IN (SELECT athID FROM tb_Sign WHERE gID = ? AND eventID = ?)"),
                         {selected.first().at(0), gID, from, gID, selected.first().at(0)});
        }
        // Removes what the move left behind: athletes who were already entered in the target, or
        // all entries when there was no target. It has to follow the move.
        stepExec(ctx, QStringLiteral("DELETE FROM tb_Sign WHERE gID = ? AND eventID = ?"), {gID, from});
    }
}

// Placeholder athletes of one unit, name and sex become the oldest of them (the greatest id).
void baselineDuplicatePlaceholders(UpgradeContext &ctx)
{
    // Placeholder ids are negative, so the greatest is the one nearest to zero. Of -3, -7 and -9
    // with equal unit, name and sex, -3 is kept and the pairs are (-7, -3) and (-9, -3).
    const QList<QVariantList> others = stepRows(
        ctx, QStringLiteral("SELECT a.athID, (SELECT MAX(k.athID) FROM tb_Ath AS k WHERE k.athID < 0 AND k.tID = a.tID"
                            " AND k.name = a.name AND k.sex = a.sex) FROM tb_Ath AS a WHERE a.athID < 0"
                            " AND a.athID < (SELECT MAX(k.athID) FROM tb_Ath AS k WHERE k.athID < 0"
                            " AND k.tID = a.tID AND k.name = a.name AND k.sex = a.sex)"));
    for (const QVariantList &pair : others) {
        const QVariant other = pair.at(0);
        const QVariant kept = pair.at(1);
        // Worked entry by entry, because the kept placeholder may be entered in some of the events
        // and not in others.
        const QList<QVariantList> entries =
            stepRows(ctx, QStringLiteral("SELECT gID, eventID FROM tb_Sign WHERE athID = ?"), {other});
        for (const QVariantList &entry : entries) {
            const QVariant gID = entry.at(0);
            const QVariant eventID = entry.at(1);
            // The check runs again for each entry. Once the entry of one duplicate has moved, a
            // second duplicate in the same event finds it and goes to the other branch.
            if (!stepAny(ctx, QStringLiteral("SELECT 1 FROM tb_Sign WHERE athID = ? AND eventID = ?"),
                         {kept, eventID})) {
                stepExec(ctx, QStringLiteral("UPDATE tb_Result SET athID = ? WHERE athID = ? AND eventID = ?"),
                         {kept, other, eventID});
                stepExec(ctx, QStringLiteral("UPDATE tb_Sign SET athID = ? WHERE athID = ? AND gID = ? AND eventID = ?"),
                         {kept, other, gID, eventID});
            } else {
                // The kept placeholder already has an entry for this event, so the duplicate's
                // entry and results are deleted and the kept one's stay. The duplicate itself
                // remains in tb_Ath until UpDB090323Data removes placeholders without entries and
                // results.
                stepExec(ctx, QStringLiteral("DELETE FROM tb_Result WHERE athID = ? AND eventID = ?"), {other, eventID});
                stepExec(ctx, QStringLiteral("DELETE FROM tb_Sign WHERE athID = ? AND gID = ? AND eventID = ?"),
                         {other, gID, eventID});
            }
        }
    }
}

// The results-book chapters of the oldest layout are replaced by the current list.
void baselineResultsBook(UpgradeContext &ctx)
{
    // The name of the first chapter tells the current list from the oldest one. If it is found,
    // chapters and their settings stay as they are.
    const QString first = QStringLiteral("体育道德风尚奖");
    if (!stepAny(ctx, QStringLiteral("SELECT 1 FROM tb_book WHERE bID = 2 AND ID = 1 AND chName = ?"), {first})) {
        // Clears book 2 completely, so the ids from 1 up are free for the new list.
        stepExec(ctx, QStringLiteral("DELETE FROM tb_book WHERE bID = 2"));
        const QStringList names = QStringLiteral("体育道德风尚奖|团体总分|男女总分|团体奖牌|男女奖牌|破纪录|达等级|项目名次")
                                      .split(QLatin1Char('|'));
        // The first name is used alone and the others get 统计表 appended, so the second chapter is
        // 团体总分统计表 with ID 2. All chapters start unselected.
        for (qsizetype i = 0; i < names.size(); ++i)
            stepExec(ctx, QStringLiteral("INSERT INTO tb_book (bID, ID, chName, chSel, chP) VALUES (2, ?, ?, 0, ?)"),
                     {int(i + 1), i == 0 ? names.at(i) : names.at(i) + QStringLiteral("统计表"), int(i + 1)});
    }
    const QString coaches = QStringLiteral("优秀教练员");
    // Tested on its own, so a meet that already has the current list but not this chapter gets it
    // too. It goes to the end: after the eight chapters above it has ID 9. COALESCE gives ID 1 if
    // the book is empty.
    if (!stepAny(ctx, QStringLiteral("SELECT 1 FROM tb_book WHERE bID = 2 AND chName = ?"), {coaches}))
        stepExec(ctx, QStringLiteral("INSERT INTO tb_book (bID, ID, chName, chSel, chP) SELECT 2, n, ?, 0, n FROM"
                                         " (SELECT COALESCE(MAX(ID), 0) + 1 AS n FROM tb_book WHERE bID = 2)"),
                     {coaches});
}

// Groups 0 (the invalid group) and 1 exist in every meet.
void baselineGroupRows(UpgradeContext &ctx)
{
    // baselineGradeKey may have added group 0 already; the insert then finds it and adds nothing.
    baselineDefaultGroup(ctx, 0, QStringLiteral("无效组"));
    baselineDefaultGroup(ctx, 1, QStringLiteral("甲组"));
}

// Grade bonuses: every group gets its own copy of the meet-wide rows (group 0), once.
void baselineGradeCopies(UpgradeContext &ctx)
{
    // The cross join pairs each meet-wide row with each group above 0, so ten rows and three
    // groups give thirty copies. %1 selects the grades to copy, and the NOT EXISTS leaves out
    // pairs that a group already has.
    const QString copyRows = QStringLiteral(
        "INSERT INTO tb_DJscore (gID, djID, DJcode, djRemark, DJadds, sel) SELECT g.gID, d.djID, d.DJcode, d.djRemark,"
        " d.DJadds, d.sel FROM tb_DJscore AS d CROSS JOIN tb_Group AS g WHERE d.gID = 0 AND g.gID > 0 AND %1"
        " AND NOT EXISTS (SELECT 1 FROM tb_DJscore AS x WHERE x.gID = g.gID AND x.djID = d.djID)");
    // A single row of any group means that the copying was done before. Running it again would
    // bring back bonuses that had been removed from a group.
    if (!stepAny(ctx, QStringLiteral("SELECT 1 FROM tb_DJscore WHERE gID > 0"))) {
        stepExec(ctx, copyRows.arg(QStringLiteral("d.djID <> 0")));
        // Only the highest bonus counts unless the group says otherwise.
        stepExec(ctx, QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, sel, DJadds) SELECT gID, 0, 'A', 0, 1"
                                         " FROM tb_Group AS g WHERE gID > 0 AND NOT EXISTS (SELECT 1 FROM tb_DJscore AS x"
                                         " WHERE x.gID = g.gID AND x.djID = 0)"));
    }
    // Grades above 10 in group 0 mark the second extension as done. It is tested apart from the
    // first copy, since a meet may have one without the other.
    if (stepAny(ctx, QStringLiteral("SELECT 1 FROM tb_DJscore WHERE gID = 0 AND djID > 10")))
        return;
    ensureColumnType(ctx, QStringLiteral("tb_DJscore"), QStringLiteral("DJcode"), QStringLiteral("TEXT(3)"));
    // Adds grades 11 to 16 to group 0 first, because the copy below takes its rows from there.
    // That copy also serves groups whose lower grades were copied long ago.
    for (int djID = 11; djID <= 16; ++djID)
        stepExec(ctx, QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode) VALUES (0, ?, ' ')"), {djID});
    stepExec(ctx, copyRows.arg(QStringLiteral("d.djID > 10")));
}

// The bib-cloth digits live in the name of the row "uHMWS"; old meets kept them in "号码".
void baselineBibDigitsRow(UpgradeContext &ctx)
{
    // An existing row is kept whatever its Name says, so digits chosen by the operator are not
    // replaced.
    if (stepAny(ctx, QStringLiteral("SELECT 1 FROM tb_sys WHERE Type = 'uHMWS'")))
        return;
    const QList<QVariantList> old =
        stepRows(ctx, QStringLiteral("SELECT vval FROM tb_sys WHERE Type = ?"), {QStringLiteral("号码")});
    // Without an old row, or with a text that has no leading number, the count is 0. An old value
    // "4" makes a row whose Name is "4" and whose vval is empty.
    const qint64 digits = old.isEmpty() ? 0 : leadingNumber(old.first().at(0).toString().trimmed()).value_or(0);
    stepExec(ctx, QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('uHMWS', ?, '')"),
             {QString::number(digits)});
}

// Grade standards of the 400 m and of the 800 m (whose number depends on whether the catalogue
// has the 1000 m yet), where the electronic-timing row exists.
void baselineGradeStandards(UpgradeContext &ctx)
{
    // The updates below compare with IS NOT, which also holds for NULL. With <> an empty threshold
    // would not be filled. A row that already has the value is not written again.
    const QString electronic = QStringLiteral("电计");
    stepExec(ctx, QStringLiteral("UPDATE tb_evDJ SET J2 = '0:53.14' WHERE evID = 104 AND Mode = ?"
                                     " AND J2 IS NOT '0:53.14'"), {electronic});
    stepExec(ctx, QStringLiteral("UPDATE tb_evDJ SET SJ = '1:03.14' WHERE evID = 104 AND Mode = ?"
                                     " AND SJ IS NOT '1:03.14'"), {electronic});
    // UpDB090323Data calls this before baselineCatalogueShift, which turns 119 into 120. In the
    // run that shifts the catalogue the number is still 119; in later runs it is 120.
    const bool has1000 = stepAny(ctx, QStringLiteral("SELECT 1 FROM tb_evID WHERE evID = 106 AND event = ?"),
                                 {QStringLiteral("1000米")});
    stepExec(ctx, QStringLiteral("UPDATE tb_evDJ SET DJ = '0:51.50' WHERE evID = ? AND Mode = ?"
                                     " AND DJ IS NOT '0:51.50'"), {has1000 ? 120 : 119, electronic});
}

} // namespace

// Works on rows and counts on the columns and tables that UpDB090323Schema has put in place, such
// as gID in tb_DJscore and mltperson in tb_evID. Many of the calls build on the rows left by
// earlier ones.
StepResult UpDB090323Data(UpgradeContext &ctx)
{
    // Legacy sub-event rounds (round 8) whose combined event is no longer held in the group;
    // their heats and results go with them through the relations.
    stepExec(ctx, QStringLiteral(
        "DELETE FROM tb_ER WHERE roundID = 8 AND NOT EXISTS (SELECT 1 FROM tb_Event AS e"
        " INNER JOIN tb_JBevent AS j ON e.eventID = j.eventID"
        " INNER JOIN tb_comsubevent AS c ON c.evID = j.evID"
        " WHERE e.gID = tb_ER.gID AND e.sel = 1 AND c.subevID = tb_ER.eventID % 1000"
        " AND c.roundname = tb_ER.roundName)"));
    baselineNoticeRows(ctx);
    stepExec(ctx, QStringLiteral("UPDATE tb_Group SET GgID = 1 WHERE gID = 1"));
    // Comes before the merge, which points records and groups at category 1; that category has to
    // exist by then.
    baselineFirstAgeCategory(ctx);
    baselineMergeAgeCategories(ctx);
    baselineFirstAgeCategory(ctx);
    // The merge deletes these categories itself, but it returns early when tb_GR exists. This line
    // covers that case.
    stepExec(ctx, QStringLiteral("DELETE FROM tb_AgeG WHERE agID > 1"));
    baselineGradeStandards(ctx);
    PurgeJBevent(ctx.da);
    // COALESCE fills only missing jsRef values with 1 and keeps those that are set, while sel
    // becomes 1 in all record categories.
    stepExec(ctx, QStringLiteral("UPDATE tb_record SET sel = 1, jsRef = COALESCE(jsRef, 1)"));
    baselineResultsBook(ctx);
    baselineCatalogueShift(ctx);
    // Must precede the bonus copies, which are made for the groups present at that moment; a group
    // 1 added afterwards would get none in this run.
    baselineGroupRows(ctx);
    baselineGradeCopies(ctx);
    // The later step 20220109 reads this row in groupAthleteInfo and counts a failure if it is
    // missing.
    baselineSettingsRow(ctx, QStringLiteral("BmLimit"), QStringLiteral("BmLimit"), QStringLiteral("1,1,1,0,0"));
    baselineSettingsRow(ctx, QStringLiteral("项目定义"), QStringLiteral("AllEV"), QStringLiteral("0"));
    // Entries of the wrong kind of athlete: placeholders in individual events, people in team events.
    stepExec(ctx, QStringLiteral("DELETE FROM tb_Sign WHERE EXISTS (SELECT 1 FROM tb_JBevent AS j INNER JOIN"
                                     " tb_evID AS c ON j.evID = c.evID WHERE j.eventID = tb_Sign.eventID AND"
                                     " ((c.mltperson = 0 AND tb_Sign.athID < 0) OR (c.mltperson <> 0 AND tb_Sign.athID > 0)))"));
    baselineTeamIds(ctx);
    baselineBibDigitsRow(ctx);
    baselineSettingsRow(ctx, QStringLiteral("oBook"), QStringLiteral("CreatTime"), QString(""));
    // Runs before the placeholders are merged, so that the merge sees the entries under the events
    // in which they will stay.
    baselineEntriesOfDeselected(ctx);
    baselineDuplicatePlaceholders(ctx);
    // Follows the merge, which leaves duplicates without entries and results. Placeholders that
    // still have either are kept, so no entry or result loses its athlete here.
    stepExec(ctx, QStringLiteral("DELETE FROM tb_Ath WHERE athID < 0 AND NOT EXISTS (SELECT 1 FROM tb_Sign AS s"
                                     " WHERE s.athID = tb_Ath.athID) AND NOT EXISTS (SELECT 1 FROM tb_Result AS r"
                                     " WHERE r.athID = tb_Ath.athID)"));
    stepExec(ctx, QStringLiteral("DELETE FROM tb_sys WHERE Type = ?"), {QStringLiteral("全能查分")});
    return StepResult::done();
}
