/*
 * Fills the result grids of a heat, an athlete and a team, and keeps the two linked selectors that
 * decide which grid is shown. Loading the first selector with the rounds or teams of m_gID picks
 * the remembered key, or else the first item, and passes it to chooseA. Depending on m_tabCode,
 * chooseA fills the team grid at once or loads the second selector and goes on to chooseB, which
 * fills the heat or athlete grid. The three grid fills share listFill, which runs the query, sets
 * the headings and turns records into rows. The remembered keys outlive a reload, so a choice
 * stays as long as the new list holds it.
 */
#include "books/resultlists.h"

#include "books/statgrid.h"
#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/fileutil.h"
#include "core/recordset.h"
#include "core/texthelpers.h"
#include "meetdb/teamfamily.h"
#include "platform/gridmodel.h"
#include "scheduling/heatwindow.h"
#include "setup/subevents.h"

#include <QStringList>
#include <functional>

namespace {

// The heat that stands for every heat of a round, by overall place.
constexpr int kAllHeats = 100;
// Width of a selector's text before the round name or the sex, in code-page-936 bytes.
constexpr int kListItemBytes = 28;

// A place that is none (0) or a status (900 and above) shows blank.
QString listPlaceText(int place)
{
    // Place 3 gives "3"; 0, 900 and 901 give an empty cell.
    return place == 0 || place >= 900 ? QString() : QString::number(place);
}

// The common end of a failed read: it puts the database's reason behind what was being read,
// replaces the grid's content and returns Failed, so a caller can return its result directly.
StatFill listFailed(DataAccess &da, GridModel &grid, QString *error, const QString &what)
{
    failWith(error, what + QStringLiteral("：") + da.lastError().text());
    ShowNoInfo(grid);
    return StatFill::Failed;
}

// A result grid from its format, a title of two lines written "first/second"; each row of the
// query becomes a row of the grid, cell by cell (a tab or a line break in a remark stays in its
// cell), cells(rs) giving its texts.
StatFill listFill(DataAccess &da, GridModel &grid, QString *error, const QString &what, double fontSize, int fixedCols,
                  const QString &format, int mergedCols, const QString &sql, const SqlBinds &binds,
                  const std::function<QStringList(const Recordset &)> &cells)
{
    auto rs = da.OpenRs(sql, {}, {}, binds);
    if (!rs)
        return listFailed(da, grid, error, what);
    // The grid is set up only once there is a first record; an empty result never gets the column
    // headings.
    if (rs->Eof()) {
        ShowNoInfo(grid);
        return StatFill::NoInfo;
    }
    SetupStatGrid(grid, fontSize, fixedCols, format);
    // Only row 0, the headings, is changed: "小/组" becomes two lines. A "/" in a result or remark
    // stays, because the records are added afterwards.
    for (int c = 0; c < grid.cols(); ++c)
        grid.setText(0, c, grid.text(0, c).replace(QLatin1Char('/'), QStringLiteral("\r\n")));
    for (; !rs->Eof(); rs->MoveNext()) {
        const QStringList texts = cells(*rs);
        // Each record is appended below the rows already there, so the heading row from
        // SetupStatGrid is kept.
        const int r = grid.rows();
        grid.setRows(r + 1);
        // Both bounds count: texts beyond the last column are dropped, and a short list leaves the
        // remaining cells untouched.
        for (int c = 0; c < texts.size() && c < grid.cols(); ++c)
            grid.setText(r, c, texts[c]);
    }
    if (mergedCols > 0) {
        // Within an event a round, within a round a name: never across.
        grid.setMergeMode(GridMergeMode::Restrict);
        for (int c = 0; c < mergedCols; ++c)
            grid.setMergeCol(c, true);
    }
    return FinishStatGrid(grid, false) ? StatFill::Shown : StatFill::NoInfo;
}

// Round name of a result list: the combined events' total round ("9") has none.
QString listRoundName(const QString &roundName)
{
    return roundName == QStringLiteral("9") ? QString() : roundName;
}

// The columns from the heat on that the athlete's and the team's results share: heat, lane,
// place in the heat, overall place, result, points, qualification, grade, record, remark.
QStringList listResultCells(const Recordset &rs, int first)
{
    // first is the index of R.sgID in the query, thus the number of columns selected ahead of
    // kListResultColumns: 2 for an athlete, 3 for a team. The offsets follow the order of that
    // column list, so a change to one needs the same change in the other and in the headings of
    // both grids.
    return {rs.text(first),
            rs.text(first + 1),
            listPlaceText(rs.value(first + 2).toInt()),
            listPlaceText(rs.value(first + 3).toInt()),
            rs.text(first + 4),
            FormatNum2(rs.value(first + 5).toFloat(), true),
            rs.text(first + 6),
            rs.text(first + 7),
            rs.text(first + 8),
            rs.text(first + 9)};
}

// Ten columns, read by position in listResultCells. The aliases mean that a query using them must
// name tb_Result R.
const QString kListResultColumns = QStringLiteral(
    "R.sgID, R.LO, R.pos, R.mpos, R.result, R.score, R.isQq, R.isDJ, R.isJL, R.remark");

// The index of the item with key, else 0.
int listIndexOf(const ResultSelector &selector, const QString &key)
{
    for (qsizetype i = 0; i < selector.items.size(); ++i)
        if (selector.items[i].key == key)
            return int(i);
    // A key that is not found gives the first item, so callers index the list with the result
    // directly. That holds only for a list that is not empty, which they check beforehand.
    return 0;
}

} // namespace

StatFill FillHeatResultGrid(DataAccess &da, int bibDigits, int gID, int erID, int sgID, GridModel &grid, QString *error)
{
    // Heat 100 stands for the whole round: the query then takes the results of all heats above 0
    // and shows and sorts by mpos, where a single heat uses pos. Statuses of 900 and above sort
    // behind the real places although their cells are blank.
    const bool all = sgID == kAllHeats;
    const QString place = all ? QStringLiteral("mpos") : QStringLiteral("pos");
    const QString sql = QStringLiteral(
                            "SELECT R.sgID, R.LO, R.athID, T.tName, IIF(IFNULL(A.name, '') <> '', A.name, A.eTeam), R.result, R.%1,"
                            " R.score, R.isQq, R.isDJ, R.isJL, R.remark"
                            " FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID INNER JOIN tb_Team AS T ON T.tID = A.tID"
                            " WHERE R.gID = :g AND R.eventID = :e AND R.roundID = :r AND %2"
                            " ORDER BY R.%1, R.sgID, R.LO")
                            .arg(place, all ? QStringLiteral("R.sgID > 0") : QStringLiteral("R.sgID = :sg"));
    // erID packs event and round into one number: 1203 is event 12, round 3. The round must stay
    // below 100 for the two to come apart again.
    QVariantMap binds{{QStringLiteral("g"), gID}, {QStringLiteral("e"), erID / 100}, {QStringLiteral("r"), erID % 100}};
    // The query has :sg only when a single heat is asked for, so the value is bound only then.
    if (!all)
        binds.insert(QStringLiteral("sg"), sgID);
    return listFill(da, grid, error, QStringLiteral("读取小组成绩"), 12, 2,
                    QStringLiteral("^小/组|^道/序|^号码|<代表队|<姓  名|>成绩|^名/次|^名次/得分|^录/取|^等/级|^纪录|<备注"), 0, sql,
                    SqlBinds(binds), [bibDigits](const Recordset &rs) {
                        // The cells follow the order of the SELECT and of the headings, twelve of
                        // each. An entry without a name shows eTeam instead.
                        return QStringList{rs.text(0),
                                           rs.text(1),
                                           FormatAthNo(rs.value(2).toLongLong(), bibDigits),
                                           rs.text(3),
                                           rs.text(4),
                                           rs.text(5),
                                           listPlaceText(rs.value(6).toInt()),
                                           FormatNum2(rs.value(7).toFloat(), true),
                                           rs.text(8),
                                           rs.text(9),
                                           rs.text(10),
                                           rs.text(11)};
                    });
}

StatFill FillAthleteResultGrid(DataAccess &da, qint64 athID, GridModel &grid, QString *error)
{
    // Sorting by group, event and round puts equal events and rounds next to each other, which the
    // merging of the first three columns relies on. The inner join on tb_ER leaves out a result
    // whose round has no row there.
    const QString sql = QStringLiteral("SELECT E.event, IFNULL(ER.roundName, ''), ") + kListResultColumns
                        + QStringLiteral(" FROM tb_Result AS R INNER JOIN tb_JBevent AS J ON J.eventID = R.eventID"
                                         " INNER JOIN tb_evID AS E ON E.evID = J.evID"
                                         " INNER JOIN tb_ER AS ER ON ER.gID = R.gID AND ER.eventID = R.eventID AND ER.roundID = R.roundID"
                                         " WHERE R.athID = :a ORDER BY R.gID, R.eventID, R.roundID");
    return listFill(da, grid, error, QStringLiteral("读取运动员成绩"), 12, 1,
                    QStringLiteral("<项目|<赛次|^小/组|^道/序|^小组/名次|^综合/排名|>成绩|^名次/得分|^录/取|^等/级|^纪录|<备注"), 3, sql,
                    {{QStringLiteral("a"), athID}}, [](const Recordset &rs) {
                        return QStringList{rs.text(0), listRoundName(rs.text(1))} + listResultCells(rs, 2);
                    });
}

StatFill FillTeamResultGrid(DataAccess &da, int gID, int tID, GridModel &grid, QString *error)
{
    // Sex and event share one cell, so the same event for men and women does not merge into one.
    // Within a round the athletes follow their overall place, then LO.
    const QString sql = QStringLiteral("SELECT IFNULL(A.sex, '') || ' ' || E.event, IFNULL(ER.roundName, ''),"
                                       " IIF(IFNULL(A.name, '') <> '', A.name, A.eTeam), ")
                        + kListResultColumns
                        + QStringLiteral(" FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID"
                                         " INNER JOIN tb_Team AS T ON T.tID = A.tID"
                                         " INNER JOIN tb_JBevent AS J ON J.eventID = R.eventID INNER JOIN tb_evID AS E ON E.evID = J.evID"
                                         " INNER JOIN tb_ER AS ER ON ER.gID = R.gID AND ER.eventID = R.eventID AND ER.roundID = R.roundID"
                                         " WHERE T.gID = :g AND T.tID = :t ORDER BY R.eventID, R.roundID, R.mpos, R.LO");
    return listFill(da, grid, error, QStringLiteral("读取代表队成绩"), 10.5, 2,
                    QStringLiteral("<项目|<赛次|<姓名|^小/组|^道/序|^小组/名次|^综合/排名|>成绩|^名次/得分|^录/取|^等/级|^纪录|<备注"), 3,
                    sql, {{QStringLiteral("g"), gID}, {QStringLiteral("t"), tID}}, [](const Recordset &rs) {
                        return QStringList{rs.text(0), listRoundName(rs.text(1)), rs.text(2)} + listResultCells(rs, 3);
                    });
}

ResultLists::ResultLists(DataAccess &da, const AppContext &ctx) : m_da(da), m_ctx(ctx) {}

StatFill ResultLists::emptyA(GridModel &grid)
{
    // Both selectors are emptied, so a later index into either fails the range check in cpAChanged
    // or cpBChanged. The remembered keys are left alone and can be found again when a list next
    // has items.
    m_a = {};
    m_b = {};
    ShowNoInfo(grid);
    return StatFill::NoInfo;
}

StatFill ResultLists::FillEventRoundList(GridModel &grid, QString *error)
{
    // Only rounds with at least one heat in state 'CJ' are listed.
    auto rs = m_da.OpenRs(QStringLiteral("SELECT E.sex, E.event, IFNULL(ER.roundName, ''), ER.eventID, ER.roundID FROM tb_ER AS ER"
                                         " INNER JOIN tb_JBevent AS J ON J.eventID = ER.eventID INNER JOIN tb_evID AS E ON E.evID = J.evID"
                                         " WHERE ER.gID = :g AND EXISTS (SELECT 1 FROM tb_SG AS SG WHERE SG.gID = ER.gID"
                                         " AND SG.eventID = ER.eventID AND SG.roundID = ER.roundID AND SG.state = 'CJ')"
                                         " ORDER BY ER.eventID, ER.roundID"),
                          {}, {}, {{QStringLiteral("g"), m_gID}});
    if (!rs) {
        // Called for emptying the selectors; its NoInfo is dropped, since the caller must see
        // Failed.
        emptyA(grid);
        return listFailed(m_da, grid, error, QStringLiteral("读取赛次"));
    }
    QList<ResultListItem> items;
    for (; !rs->Eof(); rs->MoveNext()) {
        const int eventID = rs->value(3).toInt();
        const int roundID = rs->value(4).toInt();
        const QString head = rs->text(0) + QLatin1Char(' ');
        QString text;
        if (roundID <= 9) {
            // The round names line up: a longer text is shown whole.
            const QString roundName = listRoundName(rs->text(2));
            // The padding gives way to the round name: "决赛" takes 4 bytes in code page 936, so the
            // text before it is padded to 24 and the name ends at byte 28.
            text = padCp936(head + rs->text(1), kListItemBytes - cp936Length(roundName)) + roundName;
        } else {
            // Rounds above 9 are named by SubEventName from event and round together, without the
            // stored round name.
            text = head + SubEventName(eventID, roundID);
        }
        // The key packs event and round as FillHeatResultGrid and chooseA take them apart: event
        // 12, round 3 gives "1203".
        items.append({text, QString::number(eventID * 100 + roundID)});
    }
    if (items.isEmpty())
        return emptyA(grid);
    // Nothing is current (-1) until chooseA sets the index. The list has items here, so the index
    // 0 that listIndexOf gives for a forgotten or first-time key is valid.
    m_a = {items, -1, true};
    return chooseA(m_a.items[listIndexOf(m_a, m_erID)].key, grid, error);
}

StatFill ResultLists::FillTeamList(GridModel &grid, QString *error)
{
    // The sign-up's test unit is no team of the meet.
    auto rs = m_da.OpenRs(QStringLiteral("SELECT tName, tID FROM tb_Team WHERE gID = :g AND IFNULL(tName, '') <> :test ORDER BY tID"),
                          {}, {}, {{QStringLiteral("g"), m_gID}, {QStringLiteral("test"), TestTeamName}});
    if (!rs) {
        emptyA(grid);
        return listFailed(m_da, grid, error, QStringLiteral("读取代表队"));
    }
    QList<ResultListItem> items;
    for (; !rs->Eof(); rs->MoveNext())
        items.append({rs->text(0), rs->text(1)});
    if (items.isEmpty())
        return emptyA(grid);
    m_a = {items, -1, true};
    // Under "TC" chooseA returns without touching the second selector, so items left from another
    // tab have to go here.
    m_b = {};
    return chooseA(m_a.items[listIndexOf(m_a, m_tID)].key, grid, error);
}

StatFill ResultLists::cpAChanged(int index, GridModel &grid, QString *error)
{
    // An index outside the list, such as -1 for no selection, changes neither the grid nor the
    // selectors, even though NoInfo is returned.
    if (index < 0 || index >= m_a.items.size())
        return StatFill::NoInfo;
    return chooseA(m_a.items[index].key, grid, error);
}

StatFill ResultLists::cpBChanged(int index, GridModel &grid, QString *error)
{
    if (index < 0 || index >= m_b.items.size())
        return StatFill::NoInfo;
    return chooseB(m_b.items[index].key, grid, error);
}

// key may refer to an item inside m_a, so m_a.items must not be replaced in here. Replacing m_b is
// no problem.
StatFill ResultLists::chooseA(const QString &key, GridModel &grid, QString *error)
{
    m_a.current = listIndexOf(m_a, key);
    QList<ResultListItem> items;
    QString previous;
    if (m_tabCode == QStringLiteral("EC")) {
        // Remembered before the heats are read, so the round stays chosen even if that read fails,
        // and chooseB needs it to fill the grid.
        m_erID = key;
        const int erID = key.toInt();
        auto rs = m_da.OpenRs(QStringLiteral("SELECT sgID FROM tb_SG WHERE gID = :g AND eventID = :e AND roundID = :r ORDER BY sgID"),
                              {}, {},
                              {{QStringLiteral("g"), m_gID}, {QStringLiteral("e"), erID / 100}, {QStringLiteral("r"), erID % 100}});
        if (!rs) {
            m_b = {};
            return listFailed(m_da, grid, error, QStringLiteral("读取小组"));
        }
        for (; !rs->Eof(); rs->MoveNext()) {
            const int sgID = rs->value(0).toInt();
            // Sorted by sgID, heat 100 follows the lower numbers, so a round with numbered heats
            // starts on the first of them and not on "综合成绩".
            items.append({sgID == kAllHeats ? QStringLiteral("综合成绩") : QString::number(sgID) + QStringLiteral("组"),
                          QString::number(sgID)});
        }
        // The heat number carries over to another round: after heat 2 the new round opens on its
        // heat 2 if it has one, else on its first item.
        previous = m_sgID;
    } else if (m_tabCode == QStringLiteral("TC")) {
        // "TC" and "AC" share m_tID, so the team stays chosen when the tab changes between them.
        // This tab has no second choice and fills its grid at once.
        m_tID = key;
        return FillTeamResultGrid(m_da, m_gID, key.toInt(), grid, error);
    } else if (m_tabCode == QStringLiteral("AC")) {
        m_tID = key;
        auto rs = m_da.OpenRs(QStringLiteral("SELECT athID, IIF(IFNULL(name, '') <> '', name, eTeam), IFNULL(sex, '') FROM tb_Ath"
                                             " WHERE tID = :t ORDER BY athID"),
                              {}, {}, {{QStringLiteral("t"), key.toInt()}});
        if (!rs) {
            m_b = {};
            return listFailed(m_da, grid, error, QStringLiteral("读取运动员"));
        }
        // The name is padded to 28 bytes so that the sexes line up behind it; the key is the
        // athlete's ID.
        for (; !rs->Eof(); rs->MoveNext())
            items.append({padCp936(rs->text(1), kListItemBytes) + rs->text(2), rs->text(0)});
        // After a change of team the former athlete is not in the new list, and its first athlete
        // is taken.
        previous = m_athID;
    } else {
        // Any other tab code leaves the grid and the second selector as they are.
        return StatFill::Shown;
    }
    if (items.isEmpty()) {
        m_b = {};
        ShowNoInfo(grid);
        return StatFill::NoInfo;
    }
    m_b = {items, -1, true};
    // Filling the second selector always goes on to the grid, so the two never show different
    // choices after a change in the first.
    return chooseB(m_b.items[listIndexOf(m_b, previous)].key, grid, error);
}

StatFill ResultLists::chooseB(const QString &key, GridModel &grid, QString *error)
{
    // key may point into m_b.items, so only the current index is changed here, not the list.
    m_b.current = listIndexOf(m_b, key);
    if (m_tabCode == QStringLiteral("EC")) {
        m_sgID = key;
        // The round comes from m_erID, which chooseA has set before the heats were listed; the
        // heat alone would not tell which results to read.
        return FillHeatResultGrid(m_da, m_ctx.BibClothDigits, m_gID, m_erID.toInt(), key.toInt(), grid, error);
    }
    if (m_tabCode == QStringLiteral("AC")) {
        m_athID = key;
        return FillAthleteResultGrid(m_da, key.toLongLong(), grid, error);
    }
    return StatFill::Shown;
}
