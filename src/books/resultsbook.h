// The results book (成绩册): the meet's outcome as one Word document, "成绩册/<meet>-成绩册.DOCX"
// in the program folder. Its chapters are the ticked rows of the results book's chapter list
// (tb_book, bID 2) in the list's order: the statistics tables, each filled from a statistics
// pass as the statistics window shows it and written as one table a chapter, the sportsmanship
// awards and the best coaches; after them, when asked for, the result announcements of the
// chosen days.
//
//     StatsEngine engine(da);
//     engine.run(readStatBaseScores(da)->include);          // the pass the tables show
//     InfoCreatBook(ctx, bridge, engine, "A4", resultsBookTarget(ctx), {true, {}}, progress);
#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class DataAccess;
class DocBridge;
class MarkupWriter;
class StatsEngine;
struct AppContext;

// The chapters by their ID in the list (the names are what the list shows of a new meet).
enum class ResultsChapter {
    FairPlay = 1,   // 体育道德风尚奖
    TeamTotals = 2, // 团体总分统计表 ("TZF")
    SexTotals = 3,  // 男女总分统计表 ("MVZF")
    TeamMedals = 4, // 团体奖牌统计表 ("TJP")
    SexMedals = 5,  // 男女奖牌统计表 ("MVJP")
    Records = 6,    // 破纪录统计表 ("JL")
    Grades = 7,     // 达等级统计表 ("DJ")
    Placings = 8,   // 项目名次统计表 ("XMMC")
    Coaches = 9,    // 优秀教练员
};

// The statistics kind of a chapter ID ("TZF", "MVZF", "TJP", "MVJP", "JL", "DJ", "XMMC"); "" for
// the award chapters and IDs the book does not know.
QString statChapterKind(int ID);

// A row of the results book's chapter list.
struct ResultsBookChapter {
    int ID = 0;
    QString chName;
    bool chSel = false;
    int chP = 0;
};
// The ticked chapters in list order (rows of any ID); nullopt and why when they cannot be read.
std::optional<QList<ResultsBookChapter>> readResultsBookChapters(DataAccess &da, QString *error = nullptr);

// The result announcements at the end of the book: with include, every finished heat of the
// units (every unit of the meet when the list is empty).
struct BookAnnouncements {
    bool include = false;
    QList<int> units;
};

// Told as the book goes: the share of the chapters done (before each chapter), and the share
// of the current chapter done (0 at its start, then after each group of a table by group).
// The window shows both and lets its screen breathe there.
using ResultsBookProgress = std::function<void(int bookPercent, int chapterPercent)>;

// One statistics chapter, the i-th of n in the book: by group (the groups, then the combined
// groups) for "TZF", "MVZF" (men, then women), "TJP", "MVJP" (men, then women) and "XMMC" (main
// groups only, up to 12 places), once for the meet for "JL" and "DJ". Each table that has rows
// is written as a chapter of its own titled by the group's name and the table's name; a table
// without rows writes nothing, nor does a kind the book does not know. The leading columns that
// merge over a team's rows are those of the printed book, not of the window. Each table is
// fitted to the text width of the paper ("A4", "B5", "16K"; fitStatGridToPaper): a unit's points
// in one event stand side by side where the page has room. False (nothing written of the
// chapter) when the meet cannot be read, why in *error.
bool WriteStatChapter(MarkupWriter &out, const StatsEngine &engine, const QString &kind, const QString &paper, int i, int n,
                      const ResultsBookProgress &progress = {}, QString *error = nullptr);

// The whole book into an open writer: the root (成绩册 with contents and the paper's attributes,
// paper code "A4", "B5" or "16K"), the ticked chapters in list order (rows of an ID the book
// does not know are left out) and the announcements when asked for. The engine must have run
// its pass. False and why when anything cannot be read; the caller gives the document up then.
bool WriteResultsBookMarkup(MarkupWriter &out, const AppContext &ctx, const StatsEngine &engine, const QString &paper,
                            const BookAnnouncements &announcements, const ResultsBookProgress &progress = {},
                            QString *error = nullptr);

// "<AppPath>/成绩册/<meet name>-成绩册.DOCX", the meet name made one safe file name.
QString resultsBookTarget(const AppContext &ctx);

// The build: the book written into a markup file of the cache and converted into target (its
// folder made; the caller has readied the target with PrepDocFile), opened afterwards. When the
// book cannot be written, a box says so and why, the markup file is deleted and no document is
// made: false (why in *error). False too when the conversion failed (the bridge has said why).
bool InfoCreatBook(AppContext &ctx, DocBridge &bridge, const StatsEngine &engine, const QString &paper,
                   const QString &target, const BookAnnouncements &announcements,
                   const ResultsBookProgress &progress = {}, QString *error = nullptr);
