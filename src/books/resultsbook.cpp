/*
 * Builds the results book: statistics tables are filled from an engine that has already run,
 * written as chapters of a markup file, and the file is converted into a Word document.
 * InfoCreatBook opens the file and hands a writer to WriteResultsBookMarkup, which takes the
 * chosen chapters from tb_book in order and sends each to WriteStatChapter or to the fair play and
 * coach writers, with the announcements last if wanted. Within a statistics chapter one grid is
 * refilled for table after table. A failure stops the book, and its reason travels up through the
 * error strings, gaining the table's and chapter's title on the way.
 */
#include "books/resultsbook.h"

#include "books/awardchapters.h"
#include "books/statfillers.h"
#include "books/statgrid.h"
#include "books/statsengine.h"
#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "core/recordset.h"
#include "core/texthelpers.h"
#include "documents/docbridge.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "meetdb/archives.h"
#include "platform/gridmodel.h"
#include "results/declare.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// These codes link statChapterKind to the code that writes the chapters. Records and grades make
// one table for the whole meet, the other five are written group by group; a new kind must also be
// added to the tests in WriteStatChapter.
const QString kTeamTotals = QStringLiteral("TZF");
const QString kSexTotals = QStringLiteral("MVZF");
const QString kTeamMedals = QStringLiteral("TJP");
const QString kSexMedals = QStringLiteral("MVJP");
const QString kPlacings = QStringLiteral("XMMC");
const QString kRecords = QStringLiteral("JL");
const QString kGrades = QStringLiteral("DJ");

// The places the book's event placings show at most.
constexpr int kBookPlaces = 12;

// The leading columns of a totals table that merge over a team's rows in the book: the place
// alone in a table of three columns (the combined teams), else place, name and total, and the
// base score with them when the table has that column.
int bookTotalsFixedCols(const GridModel &grid)
{
    // Also guards the reading of column index 3 below, which exists only from four columns up.
    if (grid.cols() < 4)
        return 1;
    // The heading may be broken over lines to keep its column narrow, so the breaks are removed
    // before it is compared.
    QString heading = grid.text(0, 3);
    heading.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return heading == QStringLiteral("基础分") ? 4 : 3;
}

// How a table of the book stands on its paper.
struct StatPaper {
    double roomCm = 0;       // the text width of the paper
    bool sideBySide = false; // a cell's lines side by side where the page has room (a unit's points)
};

// Writes a filled table as one chapter when it has rows, fitted to the paper, its leading
// columns merged as the book merges them (fixedCols < 0: as filled); the grid's own setting is
// put back afterwards.
bool dumpStatTable(MarkupWriter &out, GridModel &grid, StatFill fill, const QString &title, int fixedCols,
                   const StatPaper &paper, const QString &why, QString *error)
{
    if (fill == StatFill::Failed)
        return failWith(error, title + QStringLiteral("：") + why);
    // Nothing to show is not a failure: a grid with heading rows only writes no chapter, and the
    // book goes on.
    if (fill != StatFill::Shown || grid.rows() <= grid.fixedRows())
        return true;
    fitStatGridToPaper(grid, paper.roomCm, paper.sideBySide);
    // GridToTable merges by the grid's fixed columns, so the book's count is set just for that
    // call. The same grid serves the next table, hence the value is put back.
    const int own = grid.fixedCols();
    if (fixedCols >= 0)
        grid.setFixedCols(fixedCols);
    GridToTable(title, grid, out, 0, false);
    grid.setFixedCols(own);
    return true;
}

struct StatSexTitle {
    StatSexView view;
    QString totals;
    QString medals;
};

// The order of the list is the order in the book, men before women. It is built once, at the first
// call.
const QList<StatSexTitle> &statSexTitles()
{
    static const QList<StatSexTitle> titles{
        {StatSexView::Men, QStringLiteral("男子总分统计表"), QStringLiteral("男子奖牌统计表")},
        {StatSexView::Women, QStringLiteral("女子总分统计表"), QStringLiteral("女子奖牌统计表")},
    };
    return titles;
}

// One group's tables of a chapter by group.
bool writeGroupTables(MarkupWriter &out, const StatsEngine &engine, const QString &kind, const StatGroup &group,
                      GridModel &grid, double roomCm, QString *error)
{
    QString why;
    // A unit's points in one event stand side by side where the page has room.
    const StatPaper totals{roomCm, true};
    const StatPaper plain{roomCm, false};
    if (kind == kTeamTotals) {
        const StatFill fill = FillTotalGrid(engine, group, StatSexView::Team, grid, &why);
        // The headings are looked at only when the grid was filled. For any other outcome -1 will
        // do, since dumpStatTable writes no table then.
        return dumpStatTable(out, grid, fill, group.name + QStringLiteral("团体总分统计表"),
                             fill == StatFill::Shown ? bookTotalsFixedCols(grid) : -1, totals, why, error);
    }
    if (kind == kSexTotals) {
        for (const StatSexTitle &sex : statSexTitles()) {
            const StatFill fill = FillTotalGrid(engine, group, sex.view, grid, &why);
            // Only a main group's table keeps the team's leading cells together over its
            // sub-groups' rows; the others merge as filled.
            const bool regroup = fill == StatFill::Shown && group.isMain() && grid.fixedCols() > 3;
            // The first table that fails ends the chapter. The men's table may already be written
            // by then; WriteStatChapter takes it back.
            if (!dumpStatTable(out, grid, fill, group.name + sex.totals, regroup ? bookTotalsFixedCols(grid) : -1, totals, why, error))
                return false;
        }
        return true;
    }
    // FillMedalGrid is given no place for a reason, so a failure here reports the table's title
    // with nothing after it.
    if (kind == kTeamMedals)
        return dumpStatTable(out, grid, FillMedalGrid(engine, group, StatSexView::Team, grid),
                             group.name + QStringLiteral("团体奖牌统计表"), -1, plain, why, error);
    if (kind == kSexMedals) {
        for (const StatSexTitle &sex : statSexTitles())
            if (!dumpStatTable(out, grid, FillMedalGrid(engine, group, sex.view, grid), group.name + sex.medals, -1, plain, why, error))
                return false;
        return true;
    }
    // Event placings are made for main groups only. A sub-group falls through to the end and
    // counts as written.
    if (kind == kPlacings && group.isMain()) {
        // The event alone merges down its rows.
        const StatFill fill = FillPlaceGrid(engine, group, kBookPlaces, grid, &why);
        return dumpStatTable(out, grid, fill, group.name + QStringLiteral("项目名次统计表"), 1, plain, why, error);
    }
    return true;
}

} // namespace

QString statChapterKind(int ID)
{
    switch (ResultsChapter(ID)) {
    case ResultsChapter::TeamTotals:
        return kTeamTotals;
    case ResultsChapter::SexTotals:
        return kSexTotals;
    case ResultsChapter::TeamMedals:
        return kTeamMedals;
    case ResultsChapter::SexMedals:
        return kSexMedals;
    case ResultsChapter::Records:
        return kRecords;
    case ResultsChapter::Grades:
        return kGrades;
    case ResultsChapter::Placings:
        return kPlacings;
    // These two chapters have writers of their own in WriteResultsBookMarkup and so have no kind;
    // like an ID not listed here they give an empty string.
    case ResultsChapter::FairPlay:
    case ResultsChapter::Coaches:
        break;
    }
    return QString();
}

// No value means the list could not be read, which stops the book. An empty list is valid and
// gives a book without chapters from the table.
std::optional<QList<ResultsBookChapter>> readResultsBookChapters(DataAccess &da, QString *error)
{
    const auto rs = da.OpenRs(QStringLiteral("SELECT ID, IFNULL(chName, ''), IFNULL(chSel, 0), IFNULL(chP, 0) FROM tb_book"
                                             " WHERE bID = 2 AND chSel = 1 ORDER BY chP, ID"));
    if (!rs) {
        failWith(error, QStringLiteral("《成绩册》的章节列表不能读取：") + da.lastError().text());
        return std::nullopt;
    }
    QList<ResultsBookChapter> chapters;
    // The query already asks for chSel = 1, so the chosen flag is true in each item. Chapters with
    // the same chP follow by ID.
    for (; !rs->Eof(); rs->MoveNext())
        chapters.append({rs->value(0).toInt(), rs->text(1), rs->value(2).toInt() == 1, rs->value(3).toInt()});
    return chapters;
}

// Writes the chapter whole or not at all: on a failure the writer goes back to where it stood at
// the start. An unknown kind writes nothing and succeeds. The number i counts from 1.
bool WriteStatChapter(MarkupWriter &out, const StatsEngine &engine, const QString &kind, const QString &paper, int i, int n,
                      const ResultsBookProgress &progress, QString *error)
{
    const double roomCm = paperTextWidthCm(paper);
    const auto tell = [&](int chapterPercent) {
        // The book's share counts the chapters already finished: at chapter 3 of 5 it is (300 -
        // 100) / 5 = 40. With n = 0 it is 0 instead of a division by zero.
        if (progress)
            progress(n > 0 ? (i * 100 - 100) / n : 0, chapterPercent);
    };
    tell(0);
    // Must be taken before the first table, because a chapter by group can fail after several
    // tables have been written.
    const MarkupWriter::Savepoint start = out.savepoint();
    const auto failed = [&](const QString &why) {
        out.rollback(start);
        return failWith(error, why);
    };
    GridModel grid;
    QString why;
    if (kind == kRecords || kind == kGrades) {
        const bool records = kind == kRecords;
        const StatFill fill = records ? FillRecordGrid(engine, grid, &why) : FillGradeGrid(engine, grid, nullptr, &why);
        // The same string serves as reason and as result. dumpStatTable builds the text with the
        // title in front before it stores it, so the reason is not lost.
        if (!dumpStatTable(out, grid, fill, records ? QStringLiteral("破纪录统计表") : QStringLiteral("达等级统计表"), -1,
                           StatPaper{roomCm, false}, why, &why))
            return failed(why);
        tell(100);
        return true;
    }
    if (kind != kTeamTotals && kind != kSexTotals && kind != kTeamMedals && kind != kSexMedals && kind != kPlacings)
        return true;
    const QList<StatGroup> &groups = engine.groups();
    const int g = std::max(1, int(groups.size()));
    for (int k = 0; k < groups.size(); ++k) {
        if (!writeGroupTables(out, engine, kind, groups.at(k), grid, roomCm, &why))
            return failed(why);
        // With three groups the chapter's progress goes 33, 66, 100.
        tell((k * 100 + 100) / g);
    }
    return true;
}

bool WriteResultsBookMarkup(MarkupWriter &out, const AppContext &ctx, const StatsEngine &engine, const QString &paper,
                            const BookAnnouncements &announcements, const ResultsBookProgress &progress, QString *error)
{
    // The tables come from the engine's finished figures, so a book without a run is refused
    // before anything is written.
    if (!engine.hasRun())
        return failWith(error, QStringLiteral("统计数据尚未生成。"));
    DataAccess &da = engine.data();
    QString why;
    const std::optional<QList<ResultsBookChapter>> chapters = readResultsBookChapters(da, &why);
    if (!chapters)
        return failWith(error, why);
    out.beginDocument(MarkupAttrs{{QStringLiteral("v"), QStringLiteral("成绩册")}, {QStringLiteral("content"), QStringLiteral("1")}}
                          .append(PaperAttr(paper, ctx.CurGameName)));
    const int n = int(chapters->size());
    for (int i = 1; i <= n; ++i) {
        const ResultsBookChapter &chapter = chapters->at(i - 1);
        bool written = true;
        switch (ResultsChapter(chapter.ID)) {
        case ResultsChapter::FairPlay:
        case ResultsChapter::Coaches:
            // The two writers called here take no progress callback, so the start of their chapter
            // is reported for them. Dividing by n is fine inside the loop, where n is at least 1.
            if (progress)
                progress((i * 100 - 100) / n, 0);
            written = chapter.ID == int(ResultsChapter::FairPlay) ? WriteFairPlayChapter(out, da, paper, &why)
                                                                  : WriteCoachChapter(out, da, paper, &why);
            break;
        default:
            // A row of an ID the book does not know has no kind: it writes nothing.
            written = WriteStatChapter(out, engine, statChapterKind(chapter.ID), paper, i, n, progress, &why);
            break;
        }
        // Returns with the document unfinished; InfoCreatBook then discards the markup.
        if (!written)
            return failWith(error, chapter.chName + QStringLiteral("：") + why);
    }
    // Not a row of tb_book: the announcements follow the chosen chapters whatever their order, and
    // appear even when no chapter is chosen.
    if (announcements.include) {
        out.beginChapter(QStringLiteral("成绩公告"));
        if (!WriteDeclare(out, da, QString(), announcements.units, paper, ctx.BibClothDigits, &why))
            return failWith(error, QStringLiteral("成绩公告：") + why);
        out.end();
    }
    if (progress)
        progress(100, 100);
    return true;
}

// The meet's name goes through archiveFolderName before it becomes part of the file name.
QString resultsBookTarget(const AppContext &ctx)
{
    return ctx.AppPath + QStringLiteral("/成绩册/") + archiveFolderName(ctx.CurGameName) + QStringLiteral("-成绩册.DOCX");
}

bool InfoCreatBook(AppContext &ctx, DocBridge &bridge, const StatsEngine &engine, const QString &paper,
                   const QString &target, const BookAnnouncements &announcements, const ResultsBookProgress &progress,
                   QString *error)
{
    bridge.ExportStart = QDateTime::currentDateTime();
    QString markup;
    QFile file;
    QString why;
    // mkpath also succeeds when the folder is already there, so only a folder that cannot be made
    // stops the book here.
    bool written = QDir().mkpath(QFileInfo(target).path());
    if (!written)
        why = QStringLiteral("无法创建文件夹：") + QDir::toNativeSeparators(QFileInfo(target).path());
    else
        written = OpenReportFile(ctx.CachePath, markup, file, &why);
    if (written) {
        // The writer lives only in this block, so it is gone before the bridge is given the markup
        // to convert.
        MarkupWriter out(file);
        // finish runs only after all chapters were written, and its own failure counts like that
        // of a chapter: the markup is discarded.
        written = WriteResultsBookMarkup(out, ctx, engine, paper, announcements, progress, &why) && out.finish(&why);
        // Nothing of a book that stopped halfway stays behind: the writer removes its file.
        if (!written)
            out.discard();
    }
    if (!written) {
        // A failure up to this point is shown to the user and also returned. A failed conversion
        // below shows no message here and is only returned to the caller.
        MsgBoxEx(msgLines({QStringLiteral("生成“成绩册”碰到未知错误！"), QStringLiteral("请再重新生成试试。"), why}), MsgCritical,
                 QStringLiteral("错误"));
        return failWith(error, why);
    }
    // A result of 0 is taken as failure, any other value as a finished document at target.
    if (bridge.ConvertXmlDoc(QStringLiteral("成绩册"), markup, target, QString(), 1) == 0)
        return failWith(error, QStringLiteral("《成绩册》未能转换成Word文档。"));
    return true;
}
