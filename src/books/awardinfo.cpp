/*
 * Builds the ceremony sheet from two sources: counts taken straight from the database (broken
 * records per kind, grades reached) and rankings taken from the statistics engine's total grids.
 * writeAwardInfo collects the counts and the teams' full names first and opens the document only
 * when those reads have succeeded, then fills and prints one grid per group and view.
 * MakeAwardInfo passes it on as the callback that supplies the markup for the Word file. Read
 * failures travel up as false with the reason in *error.
 */
#include "books/awardinfo.h"

#include "books/statfillers.h"
#include "books/statsengine.h"
#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "platform/gridmodel.h"

#include <QDir>
#include <QHash>
#include <QStringList>

namespace {

QString awardInfoFailure(DataAccess &da, const QString &what)
{
    return what + QStringLiteral("失败：") + da.lastError().text();
}

// A heading and its lines, or the one line that says there is nothing, then an empty line.
void writeAwardCounts(MarkupWriter &out, const QString &heading, const QStringList &lines, const QString &none)
{
    const QString style = QStringLiteral("RCunit");
    // With nothing to list, the "none" sentence stands alone: neither the heading nor the closing
    // empty line is written.
    if (lines.isEmpty()) {
        out.paragraph(none, style);
        return;
    }
    out.paragraph(heading, QStringLiteral("DTname"));
    for (const QString &line : lines)
        out.paragraph(line, style);
    out.paragraph(QString(), style);
}

// Per record kind: "2人1队4次，破3项市纪录" (athletes, relay teams, breaks, events).
bool awardRecordLines(DataAccess &da, QStringList *lines, QString *error)
{
    auto kinds = da.OpenRs(QStringLiteral("SELECT reID, IFNULL(name, '') FROM tb_record ORDER BY reID, jbID"));
    if (!kinds)
        return failWith(error, awardInfoFailure(da, QStringLiteral("读取纪录种类")));
    for (; !kinds->Eof(); kinds->MoveNext()) {
        // A relay team's entry is a row with a negative athID.
        auto n = da.OpenRs(QStringLiteral("SELECT COUNT(DISTINCT CASE WHEN athID > 0 THEN athID END),"
                                          " COUNT(DISTINCT CASE WHEN athID < 0 THEN athID END), COUNT(*),"
                                          " COUNT(DISTINCT eventID) FROM tb_recordTJ WHERE reID = :re"),
                           {}, {}, {{QStringLiteral("re"), kinds->value(0)}});
        if (!n)
            return failWith(error, awardInfoFailure(da, QStringLiteral("读取破纪录统计")));
        // An aggregate without GROUP BY gives one row even when nothing matches, so no Eof test is
        // needed. The CASE without ELSE turns the other sign into NULL, which COUNT skips: athIDs
        // 12, 12 and -3 give people 1, teams 1 and three breaks.
        const qint64 people = n->value(0).toLongLong();
        const qint64 teams = n->value(1).toLongLong();
        if (people + teams == 0)
            continue;
        QString line;
        if (people > 0)
            line += QString::number(people) + QStringLiteral("人");
        if (teams > 0)
            line += QString::number(teams) + QStringLiteral("队");
        *lines << line + n->text(2) + QStringLiteral("次，破") + n->text(3) + QStringLiteral("项") + kinds->text(1);
    }
    return true;
}

// Per grade: "3人4次，达2项一级" (athletes, results, events).
bool awardGradeLines(DataAccess &da, QStringList *lines, QString *error)
{
    // The list order is the order of the printed lines. The codes are plain ASCII, the names are
    // not, hence fromLatin1 for one and fromUtf8 for the other.
    static const QList<std::pair<const char *, const char *>> grades{
        {"WJ", "国际健将"}, {"DJ", "健将"}, {"J1", "一级"}, {"J2", "二级"}, {"J3", "三级"}, {"SJ", "少年级"}};
    for (const auto &[code, name] : grades) {
        auto n = da.OpenRs(QStringLiteral("SELECT COUNT(DISTINCT athID), COUNT(*), COUNT(DISTINCT eventID)"
                                          " FROM tb_Result WHERE isDJ = :code"),
                           {}, {}, {{QStringLiteral("code"), QString::fromLatin1(code)}});
        if (!n)
            return failWith(error, awardInfoFailure(da, QStringLiteral("读取达等级统计")));
        if (n->value(1).toLongLong() == 0)
            continue;
        *lines << n->text(0) + QStringLiteral("人") + n->text(1) + QStringLiteral("次，达") + n->text(2) + QStringLiteral("项")
                      + QString::fromUtf8(name);
    }
    return true;
}

// The full names teams have of their own, by full team id.
bool awardFullNames(DataAccess &da, QHash<qint64, QString> *names, QString *error)
{
    // Only names that differ from the short one are kept, so a team absent from the map prints
    // under the name in the grid.
    auto rs = da.OpenRs(QStringLiteral("SELECT tID, tAName FROM tb_Team WHERE IFNULL(tAName, '') <> ''"
                                       " AND tAName <> IFNULL(tName, '')"));
    if (!rs)
        return failWith(error, awardInfoFailure(da, QStringLiteral("读取代表队全称")));
    for (; !rs->Eof(); rs->MoveNext())
        names->insert(rs->value(0).toLongLong(), rs->text(1));
    return true;
}

// One view's ranking from the totals table: the last row placed within places, up to the first;
// a team's further rows (its lines by sex and sub-group) are skipped. A combined team has no
// row data and so keeps its name.
void writeAwardRanking(MarkupWriter &out, const GridModel &grid, int places, const QHash<qint64, QString> &fullNames)
{
    // Searches upwards for the lowest row whose place counts; text that is no number reads as 0
    // and does not. With places = 3 and the places 1, 2, 2, 4 in the grid, last is the second row
    // with 2, and the table runs 第二名, 第二名, 第一名. If nobody is placed, last stays -1 and no table is
    // opened.
    int last = -1;
    for (int r = grid.rows() - 1; r >= grid.fixedRows() && last < 0; --r) {
        const int place = grid.text(r, 0).toInt();
        if (place >= 1 && place <= places)
            last = r;
    }
    if (last < 0)
        return;
    out.begin(QStringLiteral("tt"), {{QStringLiteral("br"), QStringLiteral("0")}});
    // Three widths, three alignments and three cells per row belong together; a new column needs
    // all of them.
    out.element(QStringLiteral("cw"), {}, QStringLiteral("3.5|7.8|3.2"));
    out.alignments(QStringLiteral("^|-|-"));
    QString written;
    for (int r = last; r >= grid.fixedRows(); --r) {
        const QString team = grid.text(r, 1);
        // written starts as a null string, which compares equal to an empty name; r < last makes
        // sure the first row is printed whatever its name.
        if (r < last && team == written)
            continue;
        written = team;
        const QString shown = fullNames.value(grid.rowData(r).toLongLong(), team);
        out.row({awardPlaceText(grid.text(r, 0).toInt()), shown, grid.text(r, 2)}, {{QStringLiteral("s"), QStringLiteral("RCunit")}});
    }
    out.end();
}

} // namespace

QString awardPlaceText(int place)
{
    // The leading separator yields an empty entry at index 0, so a place is its own index: 21
    // entries, valid from 1 to 20. Extend the list together with AwardInfoMostPlaces.
    static const QStringList numerals = QStringLiteral("|一|二|三|四|五|六|七|八|九|十|十一|十二|十三|十四|十五|十六|十七|十八|十九|二十")
                                            .split(QLatin1Char('|'));
    if (place < 1 || place >= numerals.size())
        return QString();
    return QStringLiteral("第") + numerals.at(place) + QStringLiteral("名");
}

bool writeAwardInfo(MarkupWriter &out, const StatsEngine &engine, int places, QString *error)
{
    DataAccess &da = engine.data();
    QStringList records;
    QStringList grades;
    QHash<qint64, QString> fullNames;
    if (!awardRecordLines(da, &records, error) || !awardGradeLines(da, &grades, error)
        || !awardFullNames(da, &fullNames, error))
        return false;
    out.beginDocument({{QStringLiteral("v"), QStringLiteral("颁奖信息")}});
    writeAwardCounts(out, QStringLiteral("本届运动会破纪录统计"), records, QStringLiteral("无破纪录"));
    writeAwardCounts(out, QStringLiteral("本届运动会达等级统计"), grades, QStringLiteral("无达等级"));

    const QList<std::pair<StatSexView, QString>> views{
        {StatSexView::Team, QString()}, {StatSexView::Men, QStringLiteral("男子")}, {StatSexView::Women, QStringLiteral("女子")}};
    for (const StatGroup &group : engine.groups()) {
        for (const auto &[view, caption] : views) {
            GridModel grid;
            QString why;
            // Anything but Failed goes on, so a view without placed teams still gets its heading,
            // without a table. The grids are read while the markup is being written, so false can
            // come back here after part of it is out.
            if (FillTotalGrid(engine, group, view, grid, &why) == StatFill::Failed)
                return failWith(error, why);
            out.paragraph(group.name + caption + QStringLiteral("团体总分榜"), QStringLiteral("DTname"));
            writeAwardRanking(out, grid, places, fullNames);
        }
    }
    return true;
}

QString awardInfoTarget(const AppContext &ctx)
{
    return ctx.OutPath + QStringLiteral("/颁奖信息.DOCX");
}

bool MakeAwardInfo(AppContext &ctx, DocBridge &bridge, const StatsEngine &engine, int places, QString *error)
{
    QDir().mkpath(ctx.OutPath);
    return MakeMarkupDocument(ctx, bridge, QStringLiteral("颁奖信息"), awardInfoTarget(ctx), 1,
                              [&](MarkupWriter &out, QString *why) { return writeAwardInfo(out, engine, places, why); },
                              error);
}
