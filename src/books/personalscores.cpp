/*
 * Sums each athlete's result scores in SQL and prints the ranking as a one-table sheet, and writes
 * the announcements of a day's units as a document of their own. Reading and writing are kept
 * apart: readPersonalScores returns plain rows already in rank order, and the sheet writer prints
 * them as they come, without sorting. The target functions only build file paths under OutPath.
 */
#include "books/personalscores.h"

#include "books/sheetmarkup.h"
#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/recordset.h"
#include "core/texthelpers.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "results/declare.h"

std::optional<QList<PersonalScore>> readPersonalScores(DataAccess &da, QString *error)
{
    // The inner joins leave out an athlete whose team or group row is missing. Equal sums are
    // ordered by athID, so ties keep the same order from one export to the next.
    const auto rs = da.OpenRs(QStringLiteral(
        "SELECT IFNULL(g.gName, ''), IFNULL(t.tName, ''), IFNULL(a.name, ''), IFNULL(a.sex, ''), a.athID, SUM(r.score)"
        " FROM tb_Group g INNER JOIN tb_Team t ON g.gID = t.gID INNER JOIN tb_Ath a ON t.tID = a.tID"
        " INNER JOIN tb_Result r ON a.athID = r.athID"
        " WHERE a.athID > 0 GROUP BY g.gName, t.tName, a.name, a.sex, a.athID HAVING SUM(r.score) > 0"
        " ORDER BY SUM(r.score) DESC, a.athID"));
    if (!rs) {
        failWith(error, QStringLiteral("个人得分不能读取：") + da.lastError().text());
        return std::nullopt;
    }
    // A meet in which nobody scored gives an empty list, which counts as success; nullopt is kept
    // for a failed query.
    QList<PersonalScore> rows;
    for (; !rs->Eof(); rs->MoveNext())
        rows.append({rs->text(0), rs->text(1), rs->text(2), rs->text(3), rs->value(4).toLongLong(), rs->value(5).toDouble()});
    return rows;
}

void WritePersonalScoreSheet(MarkupWriter &out, const QString &meetName, const QList<PersonalScore> &rows, int bibDigits)
{
    const bool bibs = bibDigits > 0;
    QList<SheetColumn> columns{{QStringLiteral("组别"), QStringLiteral("2.8")},
                               {QStringLiteral("单位"), QStringLiteral("4")},
                               {QStringLiteral("姓名"), QStringLiteral("6")},
                               {QStringLiteral("性别"), QStringLiteral("1.4")}};
    // The row loop adds the bib cell under the same condition; if the two differed, the sums would
    // slide under the wrong heading.
    if (bibs)
        columns.append({QStringLiteral("号码"), QStringLiteral("2")});
    columns.append({QStringLiteral("个人总分"), QStringLiteral("2"), true});
    writeSheetHead(out, meetName, QStringLiteral("个人名次得分总分(不含加分)排行榜"), columns, QStringLiteral("1"));
    for (const PersonalScore &p : rows) {
        QStringList cells{p.gName, p.tName, p.name, p.sex};
        if (bibs)
            cells << FormatAthNo(p.athID, bibDigits);
        // Shared places leave thirds: the sum shows rounded to hundredths, as points are shown.
        cells << markupNumber(p.score);
        writeSheetRow(out, cells);
    }
}

QString personalScoresTarget(const AppContext &ctx)
{
    return ctx.OutPath + QStringLiteral("/个人名次得分排行榜.xlsx");
}

QString dayAnnouncementsTarget(const AppContext &ctx, const QString &day)
{
    return ctx.OutPath + QStringLiteral("/成绩公告  ") + day + QStringLiteral(".DOCX");
}

QString dayResultsTarget(const AppContext &ctx, const QString &day)
{
    return ctx.OutPath + QStringLiteral("/成绩信息  ") + day + QStringLiteral(".XLSX");
}

bool WriteDayAnnouncements(MarkupWriter &out, DataAccess &da, const AppContext &ctx, const QString &paper,
                           const QList<int> &units, QString *error)
{
    out.beginDocument(MarkupAttrs{{QStringLiteral("v"), QStringLiteral("成绩册")}}.append(PaperAttr(paper, ctx.CurGameName)));
    out.beginChapter(QStringLiteral("成绩公告"));
    // On failure this returns before out.end(), so what has been written to out by then is an
    // unfinished document.
    if (!WriteDeclare(out, da, QString(), units, paper, ctx.BibClothDigits, error))
        return false;
    out.end();
    return true;
}
