/*
 * Keeps the results book's stored choices in the meet database and reads the facts the user
 * chooses among. The chapter list comes from tb_book, is filled with defaults when it has no rows,
 * and is written back in the order shown. The finals count and the day list are queried afresh at
 * each call. Failure is nullopt with the reason in *error, so an empty list or a zero count is a
 * real answer.
 */
#include "books/resultsbookchoices.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/recordset.h"

#include <QDate>
#include <QMap>
#include <algorithm>

namespace {

struct ResultsBookDefault {
    const char *name;
    bool ticked;
};

// A new book prints the team totals, the totals by sex, the records broken and the event
// placings: a book built at once has something to say.
const QList<ResultsBookDefault> &resultsBookDefaults()
{
    // The order is binding: index + 1 becomes both ID and chP on insert, so 体育道德风尚奖 gets 1 and
    // 优秀教练员 gets 9, which must agree with ResultsChapter.
    static const QList<ResultsBookDefault> chapters{{"体育道德风尚奖", false}, {"团体总分统计表", true},
                                                    {"男女总分统计表", true},  {"团体奖牌统计表", false},
                                                    {"男女奖牌统计表", false}, {"破纪录统计表", true},
                                                    {"达等级统计表", false},   {"项目名次统计表", true},
                                                    {"优秀教练员", false}};
    return chapters;
}

std::optional<QList<ResultsBookChapter>> readAllBookRows(DataAccess &da, QString *error)
{
    const auto rs = da.OpenRs(QStringLiteral("SELECT ID, IFNULL(chName, ''), IFNULL(chSel, 0), IFNULL(chP, 0) FROM tb_book"
                                             " WHERE bID = 2 ORDER BY chP, ID"));
    if (!rs) {
        failWith(error, QStringLiteral("《成绩册》的章节列表不能读取：") + da.lastError().text());
        return std::nullopt;
    }
    QList<ResultsBookChapter> rows;
    // Only a stored 1 counts as ticked; NULL was turned into 0 by the query.
    for (; !rs->Eof(); rs->MoveNext())
        rows.append({rs->value(0).toInt(), rs->text(1), rs->value(2).toInt() == 1, rs->value(3).toInt()});
    return rows;
}

} // namespace

std::optional<QList<ResultsBookChapter>> readResultsBookList(DataAccess &da, QString *error)
{
    auto rows = readAllBookRows(da, error);
    // A failed read returns here as well, so the defaults are inserted only after a successful
    // read that found no rows.
    if (!rows || !rows->isEmpty())
        return rows;
    SqlBatch batch(da);
    const QList<ResultsBookDefault> &chapters = resultsBookDefaults();
    for (qsizetype i = 0; i < chapters.size(); ++i)
        da.ExecSql(QStringLiteral("INSERT INTO tb_book (bID, ID, chName, chSel, chP) VALUES (2, :id, :name, :sel, :p)"), {}, {},
                   {{QStringLiteral("id"), int(i + 1)},
                    {QStringLiteral("name"), QString::fromUtf8(chapters.at(i).name)},
                    {QStringLiteral("sel"), chapters.at(i).ticked ? 1 : 0},
                    {QStringLiteral("p"), int(i + 1)}});
    if (!batch.finish()) {
        failWith(error, QStringLiteral("《成绩册》的章节列表不能建立：") + batch.error().text());
        return std::nullopt;
    }
    // Read back from the table, so a new list and an existing one reach the caller by the same
    // path.
    return readAllBookRows(da, error);
}

std::optional<int> SaveBookChapters(DataAccess &da, const QList<ResultsBookChapter> &shown, QString *error)
{
    SqlBatch batch(da);
    int ticked = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        ticked += shown.at(i).chSel ? 1 : 0;
        // Positions are renumbered from 1 whatever they were: a row moved from third to first gets
        // chP 1. Rows missing from shown keep their old chP, which could then collide, so pass the
        // whole list.
        da.ExecSql(QStringLiteral("UPDATE tb_book SET chP = :p, chSel = :s WHERE bID = 2 AND ID = :id"), {}, {},
                   {{QStringLiteral("p"), int(i + 1)}, {QStringLiteral("s"), shown.at(i).chSel ? 1 : 0},
                    {QStringLiteral("id"), shown.at(i).ID}});
    }
    if (!batch.finish()) {
        failWith(error, QStringLiteral("《成绩册》的章节列表不能保存：") + batch.error().text());
        return std::nullopt;
    }
    return ticked;
}

std::optional<int> countFinishedFinals(DataAccess &da, QString *error)
{
    // The CASE admits one heat per round: sgID 1 where gN is 1, otherwise sgID 100. A final with
    // several heats therefore counts once.
    const auto rs = da.OpenRs(QStringLiteral(
        "SELECT COUNT(tb_SG.sgID) FROM tb_ER INNER JOIN tb_SG ON tb_ER.roundID = tb_SG.roundID"
        " AND tb_ER.eventID = tb_SG.eventID AND tb_ER.gID = tb_SG.gID"
        " WHERE tb_SG.sgID = (CASE WHEN tb_ER.gN = 1 THEN 1 ELSE 100 END) AND tb_SG.state = 'CJ'"
        " AND (tb_ER.roundID = 6 OR tb_ER.roundID = 9)"));
    // COUNT without GROUP BY yields a row even when nothing matches, so no row at all is treated
    // as a failed read.
    if (!rs || rs->Eof()) {
        failWith(error, QStringLiteral("决赛的比赛状态不能读取：") + da.lastError().text());
        return std::nullopt;
    }
    return rs->value(0).toInt();
}

std::optional<QList<ResultsBookDay>> readResultsBookDays(DataAccess &da, QString *error)
{
    const auto rs = da.OpenRs(QStringLiteral("SELECT gcID, IFNULL(gday, '') FROM tb_GC WHERE gcID > 0 ORDER BY gcID"));
    if (!rs) {
        failWith(error, QStringLiteral("比赛单元不能读取：") + da.lastError().text());
        return std::nullopt;
    }
    // The day is the date alone, whatever time a unit's day was stored with.
    QMap<QDate, QList<int>> byDay;
    for (; !rs->Eof(); rs->MoveNext()) {
        // "2026-05-01 08:30:00" is cut to "2026-05-01" before parsing. A unit whose day is empty
        // or unreadable is left out, also from "全部".
        const QDate day = QDate::fromString(rs->text(1).left(10), Qt::ISODate);
        if (day.isValid())
            byDay[day].append(rs->value(0).toInt());
    }
    QList<ResultsBookDay> days;
    QList<int> every;
    // QMap walks its keys in ascending order, which gives the date order without a sort.
    for (auto it = byDay.cbegin(); it != byDay.cend(); ++it) {
        days.append({it.key().toString(QStringLiteral("yyyy年MM月dd日")), it.value()});
        every += it.value();
    }
    if (days.size() > 1) {
        // Joining the days can break unit order: units 1 and 4 on one day and 2 and 3 on the next
        // arrive as 1, 4, 2, 3.
        std::sort(every.begin(), every.end());
        days.append({QStringLiteral("全部"), every});
    }
    return days;
}
