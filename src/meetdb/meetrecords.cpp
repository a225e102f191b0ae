/*
 * Turns the query of beaten records into rows of a grid, picks one row for each record and event,
 * and writes the picked rows back as standing records. The grid is the only state the steps share:
 * its tick column carries the choice, and its hidden columns carry the ids and the month that the
 * final UPDATE needs. ListMeetRecords must run first, since it leaves every row unticked;
 * MarkRecordGroups then sets the ticks, setMeetRecordTick changes them, and SaveNewRecords reads
 * them. Ticking relies on rows of one record and event standing together, which the query's ORDER
 * BY on reID and evID provides.
 */
#include "meetdb/meetrecords.h"

#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "platform/gridmodel.h"

namespace {

// Counted in code page 936 bytes, not characters. The message in CheckShortName spells the limit
// out, so the two must change together.
constexpr int kMeetRecordShortNameBytes = 18;

// Every standing record a result beat, with where and when the result was made. The round's
// unit may be missing (a combined-event total needs none), so it is joined loosely.
const QString kMeetRecordsSql = QStringLiteral(
    "SELECT r.name, g.gName, IFNULL(e.sex, '') || IFNULL(e.event, ''), er.roundName, t.sgID, a.name, tm.tName, "
    "CASE WHEN r.jsRef = 1 THEN t.tmp_JL ELSE l.result END, t.result, t.reID, e.evID, gc.gday, e.bm, t.roundID "
    "FROM tb_recordTJ AS t "
    "INNER JOIN tb_Ath AS a ON a.athID = t.athID "
    "INNER JOIN tb_Team AS tm ON tm.tID = a.tID "
    "INNER JOIN tb_Group AS g ON g.gID = tm.gID "
    "INNER JOIN tb_GR AS gr ON gr.gID = g.gID AND gr.reID = t.reID "
    "INNER JOIN tb_JBevent AS jb ON jb.eventID = t.eventID "
    "INNER JOIN tb_evID AS e ON e.evID = jb.evID "
    "INNER JOIN tb_ER AS er ON er.gID = t.gID AND er.eventID = t.eventID AND er.roundID = t.roundID "
    "INNER JOIN tb_record AS r ON r.reID = t.reID "
    "INNER JOIN tb_recordlist AS l ON l.reID = t.reID AND l.evID = e.evID "
    "LEFT JOIN tb_GC AS gc ON gc.gcID = er.gcID "
    "ORDER BY t.reID, e.evID, er.gcID, er.timeID, t.sgID");

// The roundID that marks a combined-event total; ListMeetRecords blanks the round and heat of such
// rows.
constexpr int kCombinedTotalRound = 9;

// A day of 3 May 2025 gives "25年05月". A day that does not parse gives "", as may happen when the
// loosely joined tb_GC row is missing.
QString meetRecordMonth(const QString &gday)
{
    const std::optional<QDateTime> day = dateFromText(gday);
    return day ? day->date().toString(QStringLiteral("yy年MM月")) : QString();
}

// Leaves redrawing switched off, so the caller must switch it on again after filling the rows.
void setUpMeetRecordList(GridModel &list)
{
    list.setRedraw(false);
    list.setCols(MeetRecordColumns);
    list.setFixedCols(0);
    list.setFixedRows(1);
    // Drops the rows of an earlier fill, so that a second listing does not append to the first.
    list.setRows(1);
    list.setGridFontSize(10.5);
    const QString titles[] = {QStringLiteral("纪  录"), QStringLiteral("组别"),   QStringLiteral("项  目"),
                              QStringLiteral("赛次"),   QStringLiteral("小\n组"), QStringLiteral("运动员"),
                              QStringLiteral("代表队"), QStringLiteral("原纪录"), QStringLiteral("成绩"),
                              QStringLiteral("选\n择")};
    // The titles cover only the columns before RecordReIdCol, and that test also keeps the index
    // inside the array: a new visible column needs a title at its position.
    for (int c = 0; c < MeetRecordColumns; ++c) {
        list.setText(0, c, c < RecordReIdCol ? titles[c] : QString());
        list.setAlignment(0, c, GridAlign::CenterCenter);
        list.setColLocked(c, c != RecordTickCol);
        list.setColHidden(c, c >= RecordReIdCol);
    }
    list.setRowHeight(0, list.rowHeightMin() * 3 / 2);
    list.setMergeMode(GridMergeMode::Free);
    for (int c = RecordNameCol; c <= RecordHeatCol; ++c)
        list.setMergeCol(c, true);
}

// Compares the shown texts, not the hidden ids; the group column plays no part.
bool sameMeetRecordGroup(const GridModel &list, int a, int b)
{
    return list.text(a, RecordNameCol) == list.text(b, RecordNameCol)
           && list.text(a, RecordEventCol) == list.text(b, RecordEventCol);
}

QString recordHolderName(const GridModel &list, int row)
{
    QString name = list.text(row, RecordAthleteCol);
    if (name.isEmpty())
        name = list.text(row, RecordTeamCol);
    // Both signs are one UTF-16 unit, so chop(1) removes exactly one: "ABC★" becomes "ABC", while
    // "ABC★◆" keeps its star.
    if (name.endsWith(QStringLiteral("★")) || name.endsWith(QStringLiteral("◆")))
        name.chop(1);
    return name;
}

} // namespace

int ListMeetRecords(DataAccess &da, GridModel &list)
{
    setUpMeetRecordList(list);
    const auto rs = da.GetRs(kMeetRecordsSql);
    if (rs) {
        for (; !rs->Eof(); rs->MoveNext()) {
            const int row = list.rows();
            list.setRows(row + 1);
            const bool combinedTotal = rs->value(13).toInt() == kCombinedTotalRound;
            // The first nine fields of the SELECT stand in the order of the grid columns, so one
            // index serves both. Reordering either side alone would put texts under the wrong
            // headings.
            for (int c = RecordNameCol; c <= RecordNewMarkCol; ++c)
                list.setText(row, c, rs->text(c));
            list.setText(row, RecordReIdCol, rs->text(9));
            list.setText(row, RecordEvIdCol, rs->text(10));
            if (combinedTotal) {
                list.setText(row, RecordRoundCol, QString());
                list.setText(row, RecordHeatCol, QString());
            }
            list.setText(row, RecordTickCol, QString());
            list.setCheck(row, RecordTickCol, GridCheck::Unchecked);
            list.setText(row, RecordMonthCol, meetRecordMonth(rs->text(11)));
            // MarkRecordGroups reads this flag back as the reversed argument of
            // newRecordMarkBetter.
            list.setRowData(row, rs->value(12).toInt() == 1);
        }
    }
    list.setRedraw(true);
    return list.rows() - list.fixedRows();
}

// With evID 101 and no reversed flag, 1 is below 50, so the smaller text wins and "10.85" beats
// "10.91"; with evID 160 the larger wins unless the flag is set. Texts sort like numbers only at
// equal width: "9.95" would sort after "10.02". Equal marks give false.
bool newRecordMarkBetter(int evID, bool reversed, const QString &mark, const QString &best)
{
    const bool track = evID % 100 < 50;
    const bool smallerWins = evID < 410 && track != reversed;
    return smallerWins ? mark < best : mark > best;
}

void MarkRecordGroups(GridModel &list)
{
    // The row holding the tick of the current group, or -1 before the first row. Marks 10.91,
    // 10.85, 10.85 in a track event tick the first row, move the tick to the second and leave it
    // there, because a tie does not beat it.
    int best = -1;
    for (int row = list.fixedRows(); row < list.rows(); ++row) {
        if (best < 0 || !sameMeetRecordGroup(list, row, best)) {
            best = row;
            list.setCheck(row, RecordTickCol, GridCheck::Checked);
            continue;
        }
        list.setCheck(row, RecordTickCol, GridCheck::Unchecked);
        if (newRecordMarkBetter(list.text(row, RecordEvIdCol).toInt(), list.rowData(row).toBool(),
                                list.text(row, RecordNewMarkCol), list.text(best, RecordNewMarkCol))) {
            list.setCheck(best, RecordTickCol, GridCheck::Unchecked);
            list.setCheck(row, RecordTickCol, GridCheck::Checked);
            best = row;
        }
    }
}

bool setMeetRecordTick(GridModel &list, int row, bool ticked)
{
    if (row < list.fixedRows() || row >= list.rows())
        return false;
    list.setCheck(row, RecordTickCol, ticked ? GridCheck::Checked : GridCheck::Unchecked);
    // Unticking touches no other row, so a group may end with no tick, and SaveNewRecords then
    // leaves its standing record as it was.
    if (!ticked)
        return true;
    for (int r = row - 1; r >= list.fixedRows() && sameMeetRecordGroup(list, r, row); --r)
        list.setCheck(r, RecordTickCol, GridCheck::Unchecked);
    for (int r = row + 1; r < list.rows() && sameMeetRecordGroup(list, r, row); ++r)
        list.setCheck(r, RecordTickCol, GridCheck::Unchecked);
    return true;
}

bool SaveNewRecords(DataAccess &da, const GridModel &list, const QString &venue, const QString &shortName)
{
    bool ok = true;
    for (int row = list.fixedRows(); row < list.rows(); ++row) {
        if (list.check(row, RecordTickCol) != GridCheck::Checked)
            continue;
        // The statement stands before "&& ok" so that it still runs after an earlier row has
        // failed; the other way round, the first failure would skip all later rows. Nothing is
        // rolled back here.
        ok = da.RunSql(QStringLiteral("UPDATE tb_recordlist SET result = :result, spot = :spot, athletic = :holder, "
                                      "cougam = :meet, datetime = :month WHERE reID = :reID AND evID = :evID"),
                       {}, {},
                       {{QStringLiteral("result"), list.text(row, RecordNewMarkCol)},
                        {QStringLiteral("spot"), venue},
                        {QStringLiteral("holder"), recordHolderName(list, row)},
                        {QStringLiteral("meet"), shortName},
                        {QStringLiteral("month"), list.text(row, RecordMonthCol)},
                        {QStringLiteral("reID"), list.text(row, RecordReIdCol).toInt()},
                        {QStringLiteral("evID"), list.text(row, RecordEvIdCol).toInt()}})
             && ok;
    }
    return ok;
}

// Does not trim, so a name of blanks alone counts as filled; CheckShortName trims before calling
// it. Nine Chinese characters make 18 bytes and pass, and one more letter makes 19 and is too
// long.
ShortNameFault shortNameFault(const QString &shortName)
{
    if (shortName.isEmpty())
        return ShortNameFault::Empty;
    if (cp936Length(shortName) > kMeetRecordShortNameBytes)
        return ShortNameFault::TooLong;
    return ShortNameFault::None;
}

bool CheckShortName(QString &shortName, const QString &frameCaption)
{
    // The caller's text is changed even when the check then fails.
    shortName = shortName.trimmed();
    switch (shortNameFault(shortName)) {
    case ShortNameFault::Empty:
        MsgBoxEx(QStringLiteral("请输入 ") + frameCaption + QStringLiteral(" 的简称！"), MsgInformation, MsgTitleNote);
        return false;
    case ShortNameFault::TooLong:
        MsgBoxEx(QStringLiteral("运动会的简称最多9个汉字（18个字符）！"), MsgInformation, MsgTitleNote);
        return false;
    case ShortNameFault::None:
        break;
    }
    return true;
}
