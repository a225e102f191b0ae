/*
 * Recalculates a main group's team totals, turns them into an HTML page and uploads it to the
 * results service. publishTeamTotals leads the way: it finds the main group, has the page data
 * calculated and read, writes the page to the temporary folder, sends that file and at last stores
 * the publication time with the group. Each step runs only if the one before it succeeded, so a
 * stored time stands for an upload the service has confirmed. The remaining functions serve the
 * choice of group and the setting for publishing along with results.
 */
#include "services/teamtotalspage.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/fileutil.h"
#include "core/settingsrows.h"
#include "meetdb/recordstats.h"
#include "online/zevxmlhttp.h"
#include "results/publishing.h"
#include "results/teamtotals.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryFile>

namespace {

const QString kTeamTotalsScript = QStringLiteral("s/ZF_UpFile.asp");
constexpr int kTeamTotalsTimeoutMs = 180000;
const QString kPageLineEnd = QStringLiteral("\r\n");

// A name as page text: the same characters on screen, never markup (the attributes are quoted
// with "'").
QString pageEscaped(const QString &text)
{
    // The apostrophe is replaced last, because toHtmlEscaped leaves it alone but would turn the &
    // of an earlier &#39; into &amp;.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

// A number as the page shows it: whole numbers without a decimal point.
QString pageNumber(double value)
{
    // Fifteen significant digits hide the rounding noise of sums of doubles: 36.0 shows as 36, and
    // 0.1 + 0.2 as 0.3.
    return QString::number(value, 'g', 15);
}

// A count field ("00", "03") as a number, empty for none.
QString pageCount(const QString &field)
{
    // Text that is no number also converts to 0 and so leaves the cell empty; "03" becomes 3.
    const int n = field.trimmed().toInt();
    return n == 0 ? QString() : QString::number(n);
}

// One table row. The parts of the score travel as attributes of the name cell, and a part that
// does not apply is left out instead of being sent as 0. tID is shortened to the team's number
// within its group, so 3007 is sent as 7.
QString teamBlock(const TeamTotalsLine &team, const QHash<int, QString> &medals)
{
    QString attributes = QStringLiteral(" tID='%1'").arg(team.tID % 1000);
    if (team.reScore > 0)
        attributes += QStringLiteral(" rF='") + pageNumber(team.reScore) + QLatin1Char('\'');
    if (team.djScore > 0)
        attributes += QStringLiteral(" dF='") + pageNumber(team.djScore) + QLatin1Char('\'');
    if (team.deScore != 0)
        attributes += QStringLiteral(" jF='") + pageNumber(team.deScore) + QLatin1Char('\'');
    // The deduction is held as a negative number and sent without its sign: -3 becomes cF='3'.
    if (team.dncScore < 0)
        attributes += QStringLiteral(" cF='") + pageNumber(-team.dncScore) + QLatin1Char('\'');
    QString medalCells = QStringLiteral("<td></td><td></td><td></td>");
    // A team missing from the map keeps three empty cells, so the row still fills the table's
    // columns. "02|00|01" gives the cells 2, empty and 1.
    if (medals.contains(team.tID)) {
        const QStringList counts = medals.value(team.tID).split(QLatin1Char('|'));
        medalCells = QStringLiteral("<td>%1</td><td>%2</td><td>%3</td>")
                         .arg(pageCount(counts.value(0)), pageCount(counts.value(1)), pageCount(counts.value(2)));
    }
    // The record count is the tenth field of PossJL; value(9) gives an empty text when there are
    // fewer fields, and the cell then stays empty.
    const QStringList lines{
        QStringLiteral("<tr>"),
        QStringLiteral("<td>") + QString::number(team.pos) + QStringLiteral("</td>"),
        QStringLiteral("<td") + attributes + QLatin1Char('>') + pageEscaped(team.tName) + QStringLiteral("</td>"),
        QStringLiteral("<td>") + pageNumber(team.allScore) + QStringLiteral("</td>"),
        QStringLiteral("<td>") + pageCount(team.PossJL.split(QLatin1Char('|')).value(9)) + QStringLiteral("</td>"),
        medalCells,
        QStringLiteral("</tr>"),
    };
    return lines.join(kPageLineEnd) + kPageLineEnd;
}

QString recordFailure(DataAccess &da, const QString &what)
{
    return what + QStringLiteral("：") + da.lastError().text();
}

} // namespace

// Seven columns are fixed here by the heading row and the colspans, and teamBlock must supply the
// same seven cells in the same order. The group's name and code are escaped, since they stand
// inside quoted attributes.
QString teamTotalsPageText(const TeamTotalsPageData &page)
{
    const QString name = pageEscaped(page.gName);
    QStringList head{
        QStringLiteral("<html><head><meta http-equiv='Cache' content='no-cache'>"),
        QStringLiteral("<link rel='stylesheet' href='../../Css/ZF.css' type='text/css'/>"),
        QStringLiteral("<meta name='viewport' content='initial-scale=1.0,user-scalable=yes,minimum-scale=1.0,"
                       "maximum-scale=2.0,width=device-width'>"),
        QStringLiteral("</head><body><table ID='ZF'><thead>"),
        QStringLiteral("<tr><th colspan='7' class='tH0' ID='Group' gsID='") + pageEscaped(page.gsID)
            + QStringLiteral("' GgID='") + QString::number(page.GgID) + QStringLiteral("' gName='") + name
            + QStringLiteral("'>") + name + QStringLiteral("团体总分表</th></tr>"),
        QStringLiteral("<tr><th colspan='7' class='tH1'>截至：") + page.publishTime + QStringLiteral("</th></tr>"),
        QStringLiteral("<tr><th>No</th><th>单位</th><th>总分</th><th>纪录</th><th>金</th><th>银</th><th>铜</th></tr>"),
        QStringLiteral("</thead><tbody>"),
    };
    QString text = head.join(kPageLineEnd) + kPageLineEnd;
    if (page.teams.isEmpty()) {
        text += QStringLiteral("<tr><td colspan='7'>暂无数据！</td></tr>") + kPageLineEnd;
    } else {
        for (const TeamTotalsLine &team : page.teams)
            text += teamBlock(team, page.medals);
    }
    text += QStringLiteral("</tbody></table></body><script src='../../js/ZF.js'></script></html>") + kPageLineEnd;
    return text;
}

// The order of the steps matters: record statistics and places are calculated first, the medals
// are read from the places, and only then are the totals calculated and read. On failure the page
// may be partly filled, so the caller has to discard it.
bool readTeamTotalsPage(DataAccess &da, int GgID, TeamTotalsPageData *page, QString *error)
{
    const SqlBinds group{{QStringLiteral("g"), GgID}};
    if (!BuildRecordStats(da, error))
        return false;
    if (!CalcTeamPlaces(da, QStringLiteral(" "), GgID, error))
        return false;
    // The place counts are read before the totals rank the teams anew.
    std::unique_ptr<Recordset> places =
        da.GetRs(QStringLiteral("SELECT tID, substr(Poss, 1, 8) AS Poss3 FROM tb_Team WHERE gID = :g AND pos < 1000"
                                " AND substr(Poss, 1, 8) <> '00|00|00'"),
                 {}, {}, group);
    // Poss3 holds the first three two-digit counts with their bars, eight characters in all. Teams
    // with three zeros are left out by the query, so being absent from the medals means having
    // none.
    if (!places) {
        if (error)
            *error = recordFailure(da, QStringLiteral("读取奖牌数"));
        return false;
    }
    page->medals.clear();
    for (; !places->Eof(); places->MoveNext())
        page->medals.insert(places->value(0).toInt(), places->value(1).toString());
    places.reset();
    if (!CalcTeamScore(da, QString(), true, GgID, error))
        return false;
    // Teams without points are not listed. If none has scored, the list stays empty and the page
    // shows its "no data" row.
    std::unique_ptr<Recordset> teams = da.GetRs(
        QStringLiteral("SELECT tb_Team.tName, tb_Team.pos, tb_Team.allScore, tb_Team.PossJL, tb_Team.tID,"
                       " tb_Team.reScore, tb_Team.djScore, tb_Team.deScore, tb_Team.dncScore"
                       " FROM tb_Group INNER JOIN tb_Team ON tb_Group.gID = tb_Team.gID"
                       " WHERE tb_Group.gID = :g AND tb_Team.allScore > 0 ORDER BY tb_Team.pos"),
        {}, {}, group);
    if (!teams) {
        if (error)
            *error = recordFailure(da, QStringLiteral("读取团体总分"));
        return false;
    }
    page->teams.clear();
    for (; !teams->Eof(); teams->MoveNext()) {
        TeamTotalsLine line;
        line.tName = teams->value(0).toString();
        line.pos = teams->value(1).toInt();
        line.allScore = teams->value(2).toDouble();
        line.PossJL = teams->value(3).toString();
        line.tID = teams->value(4).toInt();
        line.reScore = teams->value(5).toDouble();
        line.djScore = teams->value(6).toDouble();
        line.deScore = teams->value(7).toDouble();
        line.dncScore = teams->value(8).toDouble();
        page->teams.append(line);
    }
    return true;
}

// The upper bound of bounded() is exclusive, so codes run from 10000 to 30000. The service has to
// echo the code, and a fresh one for each upload tells its answer from some other number.
int teamTotalsUploadCode()
{
    return int(QRandomGenerator::system()->bounded(10000, 30001));
}

// Accepts a group of the family and answers for its main group. GgID and gName are set together,
// after the group's row has been read, so a failed lookup leaves both at their defaults.
TeamTotalsPublication teamTotalsMainGroup(DataAccess &da, int gID)
{
    TeamTotalsPublication publication;
    const int GgID = readMainGroup(da, gID);
    if (GgID <= 0)
        return publication;
    std::unique_ptr<Recordset> group =
        da.GetRs(QStringLiteral("SELECT gName FROM tb_Group WHERE gID = :g"), {}, {}, {{QStringLiteral("g"), GgID}});
    if (!group || group->Eof())
        return publication;
    publication.GgID = GgID;
    publication.gName = group->value(0).toString();
    return publication;
}

// The time is filled in as the very last step; on each earlier return the publication carries at
// most the group and its name. That is how a caller tells success from failure.
TeamTotalsPublication publishTeamTotals(AppContext &ctx, DataAccess &da, ZEVxmlHttp &http, int gID,
                                        const QDateTime &now)
{
    TeamTotalsPublication publication = teamTotalsMainGroup(da, gID);
    const int GgID = publication.GgID;
    if (GgID <= 0)
        return publication;

    TeamTotalsPageData page;
    page.gsID = ctx.GameCode;
    page.GgID = GgID;
    page.gName = publication.gName;
    page.publishTime = now.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    QString error;
    if (!readTeamTotalsPage(da, GgID, &page, &error))
        return publication;

    // Written beside the page first, so that the page is either the old one or the whole new one.
    const QString fileName = QString::number(GgID) + QStringLiteral(".html");
    const QString target = ctx.TempPath + QLatin1Char('/') + fileName;
    if (!QDir().mkpath(ctx.TempPath))
        return publication;
    {
        // The block ends the life of the temporary file, which is deleted with its object; the
        // copy to the target therefore has to be made inside it.
        QTemporaryFile written(ctx.TempPath + QStringLiteral("/~zf_XXXXXX.tmp"));
        if (!written.open())
            return publication;
        const QByteArray bytes = toCp936(teamTotalsPageText(page));
        // The copy reads the file by name, so the bytes must have left the buffer first; hence the
        // flush as well as the check of the length written.
        if (written.write(bytes) != bytes.size() || !written.flush())
            return publication;
        if (!writeReplacingCopy(written.fileName(), -1, target, false))
            return publication;
    }

    const int code = teamTotalsUploadCode();
    // The fields are joined by "↑": group number, time and file name, the last being 3.html for
    // group 3.
    const QString upa = QString::number(GgID) + QStringLiteral("↑") + page.publishTime + QStringLiteral("↑") + fileName;
    const HttpOutcome outcome = http.UpFile(kTeamTotalsScript, code, upa, target, QString(), kTeamTotalsTimeoutMs);
    // Only the code sent, echoed, says that the service stored the page.
    if (outcome.kind != HttpOutcome::End || outcome.code != code)
        return publication;
    // Of the sixteen characters "yyyy-MM-dd HH:mm" the last eleven are kept, which drops the year
    // and its hyphen.
    const QString time = page.publishTime.right(11);
    if (!da.ExecSql(QStringLiteral("UPDATE tb_Group SET ZFUpTime = :t WHERE gID = :g"), {}, {},
                    {{QStringLiteral("t"), time}, {QStringLiteral("g"), GgID}}))
        return publication;
    publication.time = time;
    return publication;
}

QString UpZFHtml(AppContext &ctx, DataAccess &da, ZEVxmlHttp &http, int gID, QString *gName, const QDateTime &now)
{
    // The name is handed out even when publishing failed, so that the caller can say which group
    // it was.
    const TeamTotalsPublication publication = publishTeamTotals(ctx, da, http, gID, now);
    if (gName)
        *gName = publication.gName;
    return publication.time;
}

bool readTeamTotalsGroups(DataAccess &da, QList<TeamTotalsGroup> *groups, QString *error)
{
    std::unique_ptr<Recordset> rs = da.GetRs(
        QStringLiteral("SELECT gID, gName, ZFUpTime FROM tb_Group WHERE gID = GgID AND gID > 0 ORDER BY gID"));
    if (!rs) {
        if (error)
            *error = recordFailure(da, QStringLiteral("读取组别"));
        return false;
    }
    // Cleared only once the query has succeeded, so a failed read leaves the caller's list
    // untouched.
    groups->clear();
    for (; !rs->Eof(); rs->MoveNext())
        groups->append({rs->value(0).toInt(), rs->value(1).toString(), rs->value(2).toString()});
    return true;
}

QString teamTotalsGroupItem(const TeamTotalsGroup &group)
{
    // The width is counted in code page 936 bytes, where a Chinese character takes two and a Latin
    // letter one, to line the times up in a fixed-width list. Four Chinese characters make 8 bytes
    // and get 4 blanks; a name of 12 bytes or more gets none and is not cut.
    constexpr int kGroupItemBytes = 12;
    const qsizetype bytes = toCp936(group.gName).size();
    const QString padding(bytes < kGroupItemBytes ? kGroupItemBytes - bytes : 0, QLatin1Char(' '));
    return group.gName + padding + group.ZFUpTime + QStringLiteral(" 更新");
}

bool writeTeamTotalsWithResults(DataAccess &da, bool on)
{
    // Both states are written out, so switching off stores "0" and does not remove the row.
    return SettingsRows(da).write(SysRowKey::of(QStringLiteral("ZFUp"), QStringLiteral("Rsyn")),
                                  on ? QStringLiteral("1") : QStringLiteral("0"));
}
