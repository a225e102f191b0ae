// The order book (秩序册): every chapter the operator ticked, in the order of the chapter list,
// written into one markup document and converted into "秩序册/<meet>-秩序册.DOCX" in the program
// folder. What the order-book window keeps between uses lives in the meet: the chapter rows
// (tb_book, bID 1: position chP, tick chSel, the layout code Parameter of the rosters and the
// heats, the file or the layout's description fName) and the paper (tb_sys Type 'Paper').
//
//     SaveChapterList(da, chapters);                         // the order the window shows
//     const OrderBookBuild book = CreateOrderBook(ctx, bridge, da, "A4", bookTableOpen(true), progress);
//
// A chapter is written by its name: the file chapters include a Word document, the stock
// chapters (技术等级表, 守则) a document of the program folder's DAT, the others their writers.
#pragma once
#include "documents/markupwriter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class DataAccess;
class DocBridge;
struct AppContext;

// ---- The chapters ----

inline const QString NoticeChapterName = QStringLiteral("通知、规程、风尚奖评选");
inline const QString WorkerChapterName = QStringLiteral("组委会、工作机构、仲裁裁判等");
inline const QString DailyChapterName = QStringLiteral("活动日程、作息时间");
inline const QString CeremonyChapterName = QStringLiteral("开闭幕式");
inline const QString RosterChapterName = QStringLiteral("代表队名单");
inline const QString ScheduleChapterName = QStringLiteral("竞赛日程表");
inline const QString HeatChapterName = QStringLiteral("竞赛分组表");
inline const QString CountChapterName = QStringLiteral("人数统计表");
inline const QString GradesChapterName = QStringLiteral("技术等级表");
inline const QString RecordChapterName = QStringLiteral("最高纪录表");
inline const QString RulesChapterName = QStringLiteral("守则");
inline const QString MiscChapterName = QStringLiteral("杂项");

// What writes a chapter, chosen by its name alone.
enum class BookChapterKind {
    File,     // a Word document of the operator's (通知、规程、风尚奖评选, 杂项, and any other name with a file)
    Workers,
    Daily,
    Ceremony,
    Roster,
    Schedule,
    Heats,
    Counts,
    Grades,   // the stock document DAT/o4BZ.DAT
    Records,
    Rules,    // the stock document DAT/o<paper digit>SZ.DAT
    Unknown,  // a name the program does not know: a file chapter when it has a file, else left out
};
BookChapterKind bookChapterKind(const QString &chName);
// The chapters whose file or layout the operator picks with the list's "..." button.
bool chapterHasChoice(const QString &chName);

// One row of the order book's chapter list.
struct BookChapter {
    int ID = 0;
    QString chName;
    bool chSel = false; // goes into the book
    int chP = 0;        // position, 1..n
    int Parameter = 0;  // layout code of the rosters and the heats
    QString fName;      // the file of a file chapter, the layout's description of the rosters and the heats

    bool operator==(const BookChapter &) const = default;
};

// The chapter rows of the order book in the book's order; nullopt when they cannot be read (why
// in *error).
std::optional<QList<BookChapter>> readChapterList(DataAccess &da, QString *error = nullptr);
// Stores the list's order (chP 1..n in list order) and ticks in one batch; false (nothing
// stored) and why otherwise.
bool SaveChapterList(DataAccess &da, const QList<BookChapter> &chapters, QString *error = nullptr);
// Moves the chapter at index one place up (step -1) or down (+1) in the list; false when it is
// at that end already.
bool moveChapter(QList<BookChapter> &chapters, int index, int step);
// A tick changed in the list: stored at once.
bool storeChapterTick(DataAccess &da, int ID, bool included, QString *error = nullptr);
// A file picked for a file chapter: stored at once, bound as typed.
bool storeChapterFile(DataAccess &da, int ID, const QString &fName, QString *error = nullptr);

// What is stored for a picked file: a file inside the program folder as "\" and its path below
// it (the book then finds it wherever the program folder is), any other path as it is.
QString chapterFileText(const QString &appPath, const QString &picked);
// The file a chapter includes: a stored "\…" under the program folder, any other path as it
// is. A notice or miscellany chapter without a file takes its default in 秩序册用文件.
QString chapterFilePath(const QString &appPath, const BookChapter &chapter);
// "" when the file is a Word document the converter can take in, else why not.
QString chapterFileProblem(const QString &path);

// ---- Layout codes ----

// The rosters' layout, kept as 32 + 10 × layout + 1 for the small type. Layouts in the order of
// the panel: 号码＋姓名＋项目, 姓名＋项目, 号码＋姓名, 姓名, 照片+号码/姓名+项目.
struct RosterLayout {
    int layout = 1;
    bool smallType = false;

    static constexpr int Count = 5;
    static QString caption(int layout);
    // An older code below 32 is the bare layout number (0..3); an invalid layout reads as 0.
    static RosterLayout fromCode(int code);
    int code() const;
    // The caption, then "，省纸(小字)" for the small type.
    QString description() const;
    bool operator==(const RosterLayout &) const = default;
};

// The heats' layout, kept as 32 + the options (HeatChapterOption): 16 号码, 8 姓名, 4 单位,
// 2 省纸(小字), 1 省纸(道序行). The name row is printed whenever the bib row is not.
struct BookHeatLayout {
    bool bib = false;
    bool name = true;
    bool team = true;
    bool smallType = false;
    bool saveLaneRows = false;

    // An older code below 32 is converted first (olderHeatCode).
    static BookHeatLayout fromCode(int code);
    // The code of an older program's layout number (号码＋姓名＋单位, 姓名＋单位, 号码＋姓名, 号码):
    // 0 → 60, 1 → 44, 2 → 56, 3 → 48, any other → 32.
    static int olderHeatCode(int number);
    int code() const;
    // The chosen rows joined by "＋", then each chosen saving option after "，".
    QString description() const;
    bool operator==(const BookHeatLayout &) const = default;
};

// Stores a chapter's layout code and its description at once.
bool storeChapterLayout(DataAccess &da, const QString &chName, int code, const QString &description,
                        QString *error = nullptr);

// What the order-book window does about a chapter's layout when it opens.
struct ChapterLayoutCheck {
    bool ask = false; // the code is an older one: open the chapter's panel on code and show message
    int code = 0;     // the code the panel shows
    QString message;  // "请设置【<chapter>】的格式！" (information, "提示") when asking
};
// For 代表队名单 or 竞赛分组表. A heats code below 32 is converted and stored at once; an older
// roster code is only shown as its layout, for the operator to choose and confirm. nullopt when
// the row cannot be read or the converted code cannot be stored (why in *error).
std::optional<ChapterLayoutCheck> CheckChapterLayout(DataAccess &da, const QString &chName, QString *error = nullptr);

// ---- Paper ----

// The paper list of the book windows: "A4纸" A4, "B5纸" B5, "16开" 16K.
struct BookPaper {
    QString item;
    QString code;
};
QList<BookPaper> bookPaperItems();
// The stored paper's item (tb_sys Type 'Paper'); the first item when the row is missing, cannot
// be read or holds another text.
BookPaper readBookPaper(DataAccess &da);
// Stores a paper item's text (bound); false for a text that is not an item or a failed write.
bool storeBookPaper(DataAccess &da, const QString &item, QString *error = nullptr);

// ---- The build ----

// The tables' start tag: with the option "表格样式" br='0', without it tb='1'.
MarkupAttrs bookTableOpen(bool tableStyle);

// "<AppPath>/秩序册/<meet name>-秩序册.DOCX", the meet name made one safe file name.
QString orderBookTarget(const AppContext &ctx);

// Told before each chapter: the share of the chosen chapters done, and the chapter's name.
using OrderBookProgress = std::function<void(int percent, const QString &chapter)>;

// What the book left out.
struct OrderBookNotes {
    QStringList unreadableFiles; // "<chapter>：<path>（<why>）": the converter notes them in the book
    QStringList leftOut;         // "<chapter>：<why>": a writer that could not read the meet
    QString tidyFailure;         // why the placeholders and the team rows of group 0 stayed
    bool isEmpty() const { return unreadableFiles.isEmpty() && leftOut.isEmpty() && tidyFailure.isEmpty(); }
    // One box's text naming them all; "" when there is nothing to say.
    QString message() const;
};

// Writes the book into an open writer: the root (秩序册 with contents, paper code "A4", "B5" or
// "16K") and every ticked chapter in list order, each table opened with tableOpen. The meet's
// schema is never changed: the rounds' advancement texts and the counts travel in memory. What
// the book changes in the meet is one transaction, each chapter a step of it: a chapter whose
// writer fails is undone and left out (notes->leftOut) and the book goes on. False (and why,
// nothing changed) when the chapter list cannot be read or the transaction cannot be committed;
// the caller gives the document up then.
bool WriteOrderBookMarkup(MarkupWriter &out, AppContext &ctx, DataAccess &da, const QString &paper,
                          const MarkupAttrs &tableOpen, const OrderBookProgress &progress, OrderBookNotes *notes,
                          QString *error = nullptr);

struct OrderBookBuild {
    bool converted = false; // the book was converted into target (and opened)
    QString target;
    OrderBookNotes notes;
    QString error; // why no book was made; empty when the bridge has said it
};

// The build command: team-entry placeholders without entries and team rows of group 0 deleted
// (one batch), the target readied, the book written and converted (opened afterwards), the
// meet's settings marked as not yet backed up; then one box names every chapter the book left
// out, or says why no book was made. The chapter list is taken as stored (SaveChapterList first).
OrderBookBuild CreateOrderBook(AppContext &ctx, DocBridge &bridge, DataAccess &da, const QString &paper,
                               const MarkupAttrs &tableOpen, const OrderBookProgress &progress = {});
