/*
 * Reads and writes what the grouping window needs from the meet database and holds the small rules
 * it decides by: its mode, the list texts, the print choices and the wrapping of wide heats over
 * several lines. Reads hand back an empty optional or false with a message in the error text, and
 * changes to several rows run as one batch. The steps of a grouping are kept in a backup table,
 * which recreateFZTable has to make before a step can be written or read back. The last functions
 * only calculate and touch no database.
 */
#include "scheduling/heatwindow.h"

#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/preparedrows.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "meetdb/meetchecks.h"
#include "meetdb/schemacreate.h"
#include "setup/subevents.h"

#include <QSet>

namespace {

// The backup table of the grouping steps: FB is the step, R the heat and C the position.
const QString kHwFZTable = QStringLiteral("tb_FZ");

QString heatWindowFailure(const QString &what, DataAccess &da)
{
    return what + QStringLiteral("：") + da.lastError().text();
}

SysRowKey fzNextKey() { return SysRowKey::of(QStringLiteral("Print"), QStringLiteral("FZNext")); }
SysRowKey sqTableKey() { return SysRowKey::of(QStringLiteral("Print"), QStringLiteral("SQTable")); }

// A comma field as a whole number (Val: leading digits; empty or letters count 0).
int hwField(const QStringList &fields, int index)
{
    // A row with too few fields reads like one with empty fields.
    if (index >= fields.size())
        return 0;
    QString digits;
    const QString f = fields.at(index).trimmed();
    // A minus counts only in first place, and the first other character ends the number: "12a3"
    // gives 12, "-3" gives -3, and a lone "-" gives 0 because toInt fails.
    for (int i = 0; i < f.size() && (f.at(i).isDigit() || (i == 0 && f.at(i) == QLatin1Char('-'))); ++i)
        digits += f.at(i);
    return digits.toInt();
}

} // namespace

// The order of the tests decides. "RFZ" means regrouping whether or not a round is named; any
// other mode means the next round only while no round is named. With a round named, such a mode
// falls through to InMeet, as does a meet that has begun or has its schedule locked.
HeatWindowMode heatWindowMode(const QString &FZMode, const QString &FZGerID, bool gameBegun, bool schedLocked)
{
    if (FZGerID.isEmpty() && !FZMode.isEmpty() && FZMode != QLatin1String("RFZ"))
        return HeatWindowMode::NextRound;
    if (FZMode == QLatin1String("RFZ"))
        return HeatWindowMode::Regroup;
    if (!FZGerID.isEmpty() || gameBegun || schedLocked)
        return HeatWindowMode::InMeet;
    return HeatWindowMode::PreMeet;
}

QString tidyAthleteName(const QString &name)
{
    QString n = name;
    n.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    n = n.trimmed();
    // Two blanks take as many CP936 bytes as one Chinese character, so a two-character name fills
    // the width of a three-character one. The result has four characters, so tidying it again
    // changes nothing: "AB" becomes "A  B" and stays so.
    if (n.size() == 2)
        n = n.at(0) + QStringLiteral("  ") + n.at(1);
    return n;
}

// Picks the names holding the pair CR LF, collects the new texts in a list and only then writes
// them. Athlete names also get the spacing of tidyAthleteName; team names only lose their breaks
// and outer blanks.
bool TidyEntryNames(DataAccess &da, QString *error)
{
    // Names pasted from other programs bring line breaks along; they would break the three
    // lines of a heat cell.
    struct Change {
        bool athlete;
        qint64 id;
        QString name;
    };
    QList<Change> changes;
    auto aths = da.OpenRs(QStringLiteral("SELECT athID, name FROM tb_Ath WHERE instr(name, char(13) || char(10)) > 0"));
    auto teams = da.OpenRs(QStringLiteral("SELECT tID, tName FROM tb_Team WHERE instr(tName, char(13) || char(10)) > 0"));
    if (!aths || !teams)
        return failWith(error, heatWindowFailure(QStringLiteral("整理姓名"), da));
    for (; !aths->Eof(); aths->MoveNext())
        changes << Change{true, aths->value(0).toLongLong(), tidyAthleteName(aths->text(1))};
    for (; !teams->Eof(); teams->MoveNext()) {
        QString t = teams->text(1);
        changes << Change{false, teams->value(0).toLongLong(), t.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).trimmed()};
    }
    // With nothing to change no batch is opened.
    if (changes.isEmpty())
        return true;
    SqlBatch batch(da);
    for (const Change &c : std::as_const(changes))
        da.ExecSql(c.athlete ? QStringLiteral("UPDATE tb_Ath SET name = :n WHERE athID = :id")
                             : QStringLiteral("UPDATE tb_Team SET tName = :n WHERE tID = :id"),
                   {}, {}, {{QStringLiteral("n"), c.name}, {QStringLiteral("id"), c.id}});
    // The single updates are not checked one by one; the result of the batch decides for all of
    // them.
    if (!batch.finish())
        return failWith(error, QStringLiteral("整理姓名：") + batch.error().text());
    return true;
}

bool HeatCatalogue::read(DataAccess &da, QString *error)
{
    // Cleared before the query, so a failed read leaves an empty catalogue and not the rows of an
    // earlier one.
    m_rows.clear();
    auto rs = da.OpenRs(QStringLiteral("SELECT evID, NpG, Lines FROM tb_evID ORDER BY evID"));
    if (!rs)
        return failWith(error, heatWindowFailure(QStringLiteral("读取项目"), da));
    for (; !rs->Eof(); rs->MoveNext())
        m_rows.insert(rs->value(0).toInt(), CatalogueRound{rs->value(1).toInt(), rs->text(2)});
    return true;
}

// Heat count and relay mark in one string: 8 heats of a relay give "8|1".
QString HeatListItem::textData() const
{
    return QString::number(gN) + QLatin1Char('|') + (mltperson ? QStringLiteral("1") : QStringLiteral("0"));
}

// Counts bytes, not characters, so that columns line up in a fixed-width font: a name of four
// Chinese characters has 8 bytes and gets 4 blanks to reach 12. A longer text is returned uncut.
QString padCp936(const QString &text, int bytes)
{
    const int have = cp936Length(text);
    return have >= bytes ? text : text + QString(bytes - have, QLatin1Char(' '));
}

QString heatListItemText(bool grouped, const QString &gName, const QString &sex, const QString &event,
                         const QString &roundName, const RoundKey &round)
{
    // "√" takes two bytes in CP936, so the tick with its blank is as wide as the three blanks of
    // an ungrouped round.
    QString text = (grouped ? QStringLiteral("√ ") : QStringLiteral("   ")) + padCp936(gName, 12) + sex + QLatin1Char(' ');
    // A round name with "/" is replaced, together with the event name, by the name of the
    // sub-event found from both ids.
    if (roundName.contains(QLatin1Char('/')))
        return text + SubEventName(round.eventID, round.roundID);
    return text + padCp936(event, 20) + roundName;
}

// Runs two queries: the first finds the lowest round of each event, the second reads all rounds
// and keeps those the list can show. The kept rows are then sorted into ungrouped and grouped.
std::optional<HeatList> readHeatList(DataAccess &da, const QString &FZGerID, QString *error)
{
    // Every round of the meet, read forward once: the window and the automatic grouping list
    // them all.
    QSet<qint64> firstRounds;
    QSqlError why;
    // The key packs group, event and round into one number: group 2, event 105, round 0 gives
    // 2010500. The second query builds it the same way, so a set lookup tells whether a row is a
    // first round. An event whose lowest roundID is 7 or more has none.
    const bool firstRead = forEachRow(da,
                                      QStringLiteral("SELECT gID * 1000000 + eventID * 100 + Min(roundID) AS gerID FROM tb_ER"
                                                     " GROUP BY gID, eventID HAVING Min(roundID) < 7"),
                                      {}, [&firstRounds](const SqlRowView &row) { firstRounds.insert(row.toLongLong(0)); }, &why);

    struct Row {
        HeatListItem item;
        QString roundName;
        bool first;
    };
    QList<Row> rows;
    // After a failed first read the second query is not run, so the error in why remains the first
    // one.
    const bool allRead = firstRead && forEachRow(da, QStringLiteral(
        "SELECT G.gName, X.sex, X.event, R.roundName, R.isFZ, R.gID * 1000000 + R.eventID * 100 + R.roundID AS gerID,"
        " R.gN, X.mltperson, R.roundID"
        " FROM (tb_Group AS G INNER JOIN tb_ER AS R ON G.gID = R.gID)"
        " INNER JOIN vw_XM AS X ON (R.gID = X.gID) AND (R.eventID = X.eventID)"
        " ORDER BY R.gID, R.eventID, R.roundID"), {}, [&](const SqlRowView &row) {
        // The key, the grouped mark and the round name are filled first because the test below
        // needs them. That test has to let through whatever the two loops at the end accept, or
        // rounds would vanish from the list.
        Row r;
        r.item.gerID = row.toLongLong(5);
        r.item.grouped = row.text(4) == QLatin1String("Y");
        r.roundName = row.text(3);
        r.first = firstRounds.contains(r.item.gerID);
        // A round the list leaves out (below) needs no text: most of a large meet's rounds.
        if (!r.first && !r.roundName.contains(QLatin1Char('/')) && (!r.item.grouped || FZGerID.isEmpty()))
            return;
        r.item.gN = row.toInt(6);
        r.item.mltperson = row.toInt(7) == 1;
        r.item.text = heatListItemText(r.item.grouped, row.text(0), row.text(1), row.text(2), r.roundName,
                                       RoundKey::fromGerID(r.item.gerID));
        rows << r;
    }, &why);
    if (!allRead) {
        // The error came back in why, so it is handed to da before heatWindowFailure takes its
        // text from there.
        da.noteReadFailure(why);
        failWith(error, heatWindowFailure(QStringLiteral("读取赛次"), da));
        return std::nullopt;
    }

    // Two walks over the same rows put the ungrouped rounds before the grouped ones, each part
    // keeping the order of group, event and round.
    HeatList list;
    for (const Row &r : std::as_const(rows)) {
        if (r.item.grouped)
            continue;
        if (r.roundName.contains(QLatin1Char('/')) || r.first) {
            list.items << r.item;
            ++list.ungrouped;
        }
    }
    for (const Row &r : std::as_const(rows)) {
        if (!r.item.grouped)
            continue;
        // During the meet every grouped round can be changed, not only the first ones.
        if (r.roundName.contains(QLatin1Char('/')) || !FZGerID.isEmpty() || r.first) {
            // Taken before the append, so the size is the index this item is about to get, counted
            // over both parts of the list.
            if (QString::number(r.item.gerID) == FZGerID)
                list.preselect = int(list.items.size());
            list.items << r.item;
            ++list.grouped;
        }
    }
    return list;
}

// The comma appears only when both parts do: 3 and 5 give "3个项目未分组，5个项目已分组", and two zeros give an
// empty text.
QString groupStatusText(int ungrouped, int grouped)
{
    QString text;
    if (ungrouped > 0)
        text += QString::number(ungrouped) + QStringLiteral("个项目未分组");
    if (ungrouped > 0 && grouped > 0)
        text += QStringLiteral("，");
    if (grouped > 0)
        text += QString::number(grouped) + QStringLiteral("个项目已分组");
    return text;
}

QString autoGroupTooltip(int ungrouped)
{
    return ungrouped == 0 ? QStringLiteral("对【所有项目】自动分组") : QStringLiteral("对所有【未分组】项目自动分组");
}

// A caption with neither word counts as mixed; one holding both counts as 男, which is tested
// first.
QString EventSex(const QString &caption)
{
    if (caption.contains(QStringLiteral("男子")))
        return QStringLiteral("男");
    if (caption.contains(QStringLiteral("女子")))
        return QStringLiteral("女");
    return QStringLiteral("混");
}

// Returns one flag per grid heat, true where the state is "CJ", and on the way removes leftover
// heats of a first round. A grid heat without a tb_SG row reads as not finished.
std::optional<QList<bool>> finishedHeats(DataAccess &da, const RoundKey &round, int gridHeats, QString *error)
{
    const QVariantMap key{{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}, {QStringLiteral("r"), round.roundID}};
    auto rs = da.OpenRs(QStringLiteral("SELECT sgID, state FROM tb_SG WHERE gID = :g AND eventID = :e AND roundID = :r"
                                       " AND sgID < 100 ORDER BY sgID"),
                        {}, {}, key);
    if (!rs) {
        failWith(error, heatWindowFailure(QStringLiteral("读取小组"), da));
        return std::nullopt;
    }
    // One element more than the heats, so a heat number can serve as the index; element 0 is
    // dropped before returning, and the caller finds heat 1 at index 0.
    QList<bool> finished(gridHeats + 1, false);
    bool surplus = false;
    for (; !rs->Eof(); rs->MoveNext()) {
        const int heat = rs->value(0).toInt();
        if (heat >= 1 && heat <= gridHeats)
            finished[heat] = rs->text(1) == QLatin1String("CJ");
        else if (heat > gridHeats)
            surplus = true;
    }
    // A first round's heats are all made by its grouping: a heat without an entry is left over
    // from an earlier grouping. A later round's heats come from its scheme and stay. Only a heat
    // that holds no start-list row goes: what was typed lives in the rows, so its state names
    // no result; a heat beyond the grid that still holds rows (which the grid could not show)
    // keeps them and its state.
    if (surplus && round.roundID == 0) {
        // With a grid of 4 heats and stored heats 1 to 6, heats 5 and 6 are candidates; if heat 5
        // still has start-list rows, only heat 6 is deleted.
        QVariantMap binds = key;
        binds.insert(QStringLiteral("h"), gridHeats);
        if (!da.ExecSql(QStringLiteral("DELETE FROM tb_SG WHERE gID = :g AND eventID = :e AND roundID = :r"
                                       " AND sgID > :h AND sgID < 100 AND NOT EXISTS (SELECT 1 FROM tb_Result AS R"
                                       " WHERE R.gID = tb_SG.gID AND R.eventID = tb_SG.eventID AND R.roundID = tb_SG.roundID"
                                       " AND R.sgID = tb_SG.sgID)"),
                        {}, {}, binds)) {
            failWith(error, heatWindowFailure(QStringLiteral("删除多余小组"), da));
            return std::nullopt;
        }
    }
    finished.removeFirst();
    return finished;
}

std::optional<FollowingRound> followingRound(DataAccess &da, const RoundKey &ranked, QString *error)
{
    // The texts are joined as texts: "+" would add them up as numbers.
    auto rs = da.OpenRs(QStringLiteral(
        "SELECT G.gName || ' ' || X.sex || ' ' || X.event || ' ' || R.roundName AS gerName, R.roundID, R.gN, R.isFZ"
        " FROM (vw_XM AS X INNER JOIN tb_ER AS R ON (R.gID = X.gID) AND (X.eventID = R.eventID))"
        " INNER JOIN tb_Group AS G ON R.gID = G.gID"
        " WHERE R.gID = :g AND R.eventID = :e AND R.roundID > :r AND R.roundID < 7 ORDER BY R.roundID"),
                        {}, {},
                        {{QStringLiteral("g"), ranked.gID}, {QStringLiteral("e"), ranked.eventID}, {QStringLiteral("r"), ranked.roundID}});
    if (!rs) {
        failWith(error, heatWindowFailure(QStringLiteral("读取后继赛次"), da));
        return std::nullopt;
    }
    // Having no following round is also answered with nullopt; only the error text tells it from a
    // failed read.
    if (rs->Eof()) {
        failWith(error, QStringLiteral("该项目没有后继赛次"));
        return std::nullopt;
    }
    // The rows are sorted by roundID, so the first one is the nearest round after the ranked one,
    // even when numbers are skipped.
    FollowingRound f;
    f.round = RoundKey{ranked.gID, ranked.eventID, rs->value(1).toInt()};
    f.caption = rs->text(0).trimmed();
    f.gN = rs->value(2).toInt();
    f.grouped = rs->text(3) == QLatin1String("Y");
    return f;
}

NextRoundPrint readNextRoundPrint(DataAccess &da)
{
    SettingsRows rows(da);
    NextRoundPrint p;
    const QStringList next = rows.read(fzNextKey(), QStringLiteral("0,8,2")).split(QLatin1Char(','));
    // The middle field of the row is not used here. A paper number outside 0 to 2 is pulled to the
    // nearer end.
    p.paper = std::clamp(hwField(next, 0), 0, 2);
    // A row with fewer than three fields gives 2 copies, but an empty third field counts as 0.
    p.copies = next.size() > 2 ? hwField(next, 2) : 2;
    QStringList sq = rows.read(sqTableKey(), QStringLiteral("0,0,1,1")).split(QLatin1Char(','));
    // A short row is replaced as a whole and not filled up: "0,0" reads like "0,0,1,1", so both
    // options come out set.
    if (sq.size() < 4)
        sq = QStringLiteral("0,0,1,1").split(QLatin1Char(','));
    p.sqField2 = hwField(sq, 2) > 0 ? 1 : 0;
    p.chkJG2JS = hwField(sq, 3) != 0;
    return p;
}

bool carriesQualifyingRound(const QString &nextRoundTF, bool ticked)
{
    return ticked && nextRoundTF == QStringLiteral("田赛");
}

bool writeNextRoundPrint(DataAccess &da, const NextRoundPrint &print, bool printShown)
{
    SettingsRows rows(da);
    bool ok = true;
    // The fixed 8 keeps the three-field form that readNextRoundPrint expects: paper 1 with 3
    // copies is stored as "1,8,3".
    if (printShown)
        ok = rows.write(fzNextKey(), QString::number(print.paper) + QStringLiteral(",8,") + QString::number(print.copies));
    // SQTable belongs to the sheets chooser: only its two fields are updated, the row is never
    // made here.
    const SettingsRows::Lookup sq = rows.find(sqTableKey());
    if (sq.outcome == SettingsRows::Outcome::Found) {
        QStringList fields = sq.row.vval.split(QLatin1Char(','));
        // Fields 2 and 3 must exist before they are set. The fields before and after them are
        // written back as found, so "2,1,0,0" with both options set becomes "2,1,1,1".
        while (fields.size() < 4)
            fields << QStringLiteral("0");
        fields[2] = QString::number(print.sqField2);
        fields[3] = print.chkJG2JS ? QStringLiteral("1") : QStringLiteral("0");
        // The write stands before "&& ok", so it still runs when the first one failed, and either
        // failure reaches the result.
        ok = rows.write(sqTableKey(), fields.join(QLatin1Char(','))) && ok;
    }
    return ok;
}

// The old table goes first, so no step of an earlier grouping can be read back. The drop's own
// result is not looked at; making the table decides.
bool recreateFZTable(DataAccess &da, QString *error)
{
    dropFZTable(da);
    QString why;
    if (!createSchemaTable(da.database(), kHwFZTable, &why))
        return failWith(error, QStringLiteral("建立分组备份表：") + why);
    return true;
}

// Dropping a table that does not exist is no error, so this can be called at any time.
bool dropFZTable(DataAccess &da)
{
    return da.ExecSql(QStringLiteral("DROP TABLE IF EXISTS ") + kHwFZTable);
}

// Replaces one step: its old rows are deleted and the occupied cells inserted in the same batch.
// Empty cells are not stored and come back as gaps.
bool writeHeatSnapshot(DataAccess &da, int step, const HeatGrid &grid, QString *error)
{
    SqlBatch batch(da);
    da.ExecSql(QStringLiteral("DELETE FROM ") + kHwFZTable + QStringLiteral(" WHERE FB = :fb"), {}, {},
               {{QStringLiteral("fb"), step}});
    const QString insert = QStringLiteral("INSERT INTO ") + kHwFZTable
                           + QStringLiteral(" (FB, R, C, tName, athID, name) VALUES (:fb, :r, :c, :t, :a, :n)");
    for (int h = 1; h <= grid.heats(); ++h)
        for (int p = 1; p <= grid.positions(); ++p) {
            const HeatCell &cell = grid.cell(h, p);
            if (cell.isEmpty())
                continue;
            // The text splits into bib number, name and team. The number is not stored, since
            // reading back forms it again from the athlete id. A line that is missing reads as
            // empty.
            const QStringList lines = cell.text.split(QStringLiteral("\r\n"));
            // A relay team without a bib number keeps its letter on the first line.
            const QString name = lines.value(1).isEmpty() ? lines.value(0) : lines.value(1);
            da.ExecSql(insert, {}, {},
                       {{QStringLiteral("fb"), step}, {QStringLiteral("r"), h}, {QStringLiteral("c"), p},
                        {QStringLiteral("t"), lines.value(2)}, {QStringLiteral("a"), QString::number(cell.athID)},
                        {QStringLiteral("n"), name}});
        }
    if (!batch.finish())
        return failWith(error, QStringLiteral("保存分组步骤：") + batch.error().text());
    return true;
}

// Rebuilds a step in the given grid, forming the bib number text from the athlete id and the
// current bib width.
bool readHeatSnapshot(DataAccess &da, int step, int bibDigits, HeatGrid &grid, QString *error)
{
    auto rs = da.OpenRs(QStringLiteral("SELECT R, C, tName, athID, name FROM ") + kHwFZTable
                            + QStringLiteral(" WHERE FB = :fb ORDER BY R, C"),
                        {}, {}, {{QStringLiteral("fb"), step}});
    if (!rs)
        return failWith(error, heatWindowFailure(QStringLiteral("读取分组步骤"), da));
    // Only emptied once the query has succeeded, so a failed read leaves the grid as it was. The
    // size is kept and can only grow below: a step with fewer heats leaves empty heats at the end.
    grid.clear();
    for (; !rs->Eof(); rs->MoveNext()) {
        const int h = rs->value(0).toInt();
        const int p = rs->value(1).toInt();
        // Heats and positions count from 1, so a row with a smaller number has no cell.
        if (h < 1 || p < 1)
            continue;
        if (h > grid.heats())
            grid.setHeats(h);
        grid.ensurePositions(p);
        const qint64 athID = rs->text(3).toLongLong();
        const QString name = rs->text(4);
        // The table keeps a single text for an athlete's name or a relay team's letter, so it is
        // passed in both places and heatCellText finds it whichever one it takes.
        grid.setCell(h, p, HeatCell{heatCellText(FormatAthNo(athID, bibDigits), name, name, rs->text(2)), athID});
    }
    return true;
}

// Sets the value on every heat row of the round, including those from sgID 100 up, which
// finishedHeats leaves out.
bool markSeededHeats(DataAccess &da, const RoundKey &round)
{
    return da.ExecSql(QStringLiteral("UPDATE tb_SG SET XG = 4 WHERE gID = :g AND eventID = :e AND roundID = :r"), {}, {},
                      {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}, {QStringLiteral("r"), round.roundID}});
}

bool repairHeatRows(DataAccess &da)
{
    SqlBatch batch(da);
    fillHeatRowsIn(da, 9);
    return batch.finish();
}

// Counts how many columns fit, given their right edges from left to right. With edges 300, 600,
// 900, 1200 and a width of 1000 three would fit, but 900 + 200 exceeds 1000, so the answer is 2; a
// width of 1100 gives 3.
int fittingPositions(const QList<int> &colRights, int gridWidth)
{
    int fit = 0;
    while (fit < colRights.size() && colRights.at(fit) <= gridWidth)
        ++fit;
    // When nothing is cut off no margin is asked for; an empty list ends here with 0.
    if (fit == colRights.size())
        return fit;
    // The column before the first one cut off must leave a margin too.
    if (fit > 0 && colRights.at(fit - 1) + 200 > gridWidth)
        --fit;
    // At least one column is reported even if the first is wider than the grid, since the layout
    // divides by this number.
    return std::max(fit, 1);
}

WrappedCell wrappedCellAt(const WrappedLayout &layout, int row, int col)
{
    WrappedCell c;
    const int lines = layout.linesPerHeat();
    if (lines == 0 || row < 0 || row >= layout.rows() || col < 0 || col >= layout.cols())
        return c;
    // Each line takes two grid rows, the even one for the header and the odd one for the entries.
    const int line = row / 2;
    c.heat = line / lines + 1;
    c.header = row % 2 == 0;
    // Column 0 belongs to no position and gives 0.
    c.position = col == 0 ? 0 : (line % lines) * layout.fit + col;
    return c;
}

std::pair<int, int> wrappedCellOf(const WrappedLayout &layout, int heat, int position)
{
    const int lines = layout.linesPerHeat();
    if (lines == 0 || heat < 1 || position < 1)
        return {-1, -1};
    const int line = (position - 1) / layout.fit;
    return {((heat - 1) * lines + line) * 2 + 1, (position - 1) % layout.fit + 1};
}
