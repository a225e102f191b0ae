/*
 * Builds the order book as one Word document from the chapter list in tb_book, and keeps that list
 * with its order, ticks, files and layout codes. The build tidies the meet, writes the chosen
 * chapters as markup into a cache file and has the bridge convert it. A chapter is either a
 * document to include or the work of a writer that reads the meet. One that cannot be written is
 * taken out and noted while the book goes on. Layout codes from 32 up are current; smaller ones
 * belong to an older numbering and are translated when read.
 */
#include "books/orderbook.h"

#include "books/heatchapter.h"
#include "books/rosterchapter.h"
#include "books/teamcounts.h"
#include "books/workerchapters.h"
#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/fileutil.h"
#include "core/msgbox.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "documents/docbridge.h"
#include "documents/markuproutines.h"
#include "documents/recordchapter.h"
#include "documents/schedulechapter.h"
#include "meetdb/archives.h"
#include "meetdb/lifecycle.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <zip.h>

namespace {

const SysRowKey PaperRow = SysRowKey::byTypeOnly(QStringLiteral("Paper"));

// The folder of the operator's chapter files under the program folder, as stored ("\…").
const QString ChapterFilesFolder = QStringLiteral("\\秩序册用文件\\");

// The stock document of a stock chapter: the grade standards whatever the paper, the code of
// conduct in the paper's size ("A4" 4, "B5" 5, "16K" 6).
QString stockChapterKey(BookChapterKind kind, const QString &paper)
{
    if (kind == BookChapterKind::Grades)
        return QStringLiteral("4BZ");
    // Any paper but B5 and 16K falls to the A4 digit: 16K gives 6SZ, an unknown name 4SZ.
    const QString digit = paper == QStringLiteral("B5") ? QStringLiteral("5") : paper == QStringLiteral("16K") ? QStringLiteral("6")
                                                                                                              : QStringLiteral("4");
    return digit + QStringLiteral("SZ");
}

// A chapter that includes a Word document: its problem noted, then the include.
void includeChapterFile(MarkupWriter &out, const QString &chName, const QString &path, const QString &shownPath,
                        OrderBookNotes &notes)
{
    // The include is written even when the file has a problem, so the chapter keeps its place in
    // the book. The note names shownPath, which can differ from the path included.
    const QString problem = chapterFileProblem(path);
    if (!problem.isEmpty())
        notes.unreadableFiles << QStringLiteral("%1：%2（%3）").arg(chName, QDir::toNativeSeparators(shownPath), problem);
    out.empty(QStringLiteral("t"), {{QStringLiteral("f"), path}, {QStringLiteral("v"), markupData(chName)}});
}

// A stock chapter: the program folder's document copied into Temp and included from there.
void includeStockChapter(MarkupWriter &out, const AppContext &ctx, const BookChapter &chapter, BookChapterKind kind,
                         const QString &paper, OrderBookNotes &notes)
{
    const QString name = QStringLiteral("o") + stockChapterKey(kind, paper) + QStringLiteral(".DAT");
    const QString source = ctx.AppPath + QStringLiteral("/DAT/") + name;
    const QString copy = ctx.TempPath + QLatin1Char('/') + name;
    // A copy that fails leaves no older copy to be taken for it: the converter then notes the
    // missing document in the book, and the box names the stock file.
    const bool copied = QDir().mkpath(ctx.TempPath) && CopyFileSafe(source, copy, false, false);
    if (!copied)
        QFile::remove(copy);
    includeChapterFile(out, chapter.chName, copy, copied ? copy : source, notes);
}

// Writes one chapter by its writer; false (and why) when the writer could not read the meet.
bool writeChapterByWriter(MarkupWriter &out, AppContext &ctx, DataAccess &da, const BookChapter &chapter,
                          BookChapterKind kind, const QString &paper, const MarkupAttrs &tableOpen, bool subGroupTimes,
                          ScheduledRoundsRead &rounds, QString *why)
{
    switch (kind) {
    case BookChapterKind::Workers:
        return WriteWorkerChapter(out, da, paper, why);
    case BookChapterKind::Daily:
        return WriteDailyChapter(out, da, paper, why);
    case BookChapterKind::Ceremony:
        return WriteCeremonyChapter(out, da, paper, why);
    case BookChapterKind::Roster:
        return WriteRosterChapter(out, da, ctx, paper, chapter.Parameter, tableOpen, why);
    case BookChapterKind::Schedule:
        return WriteScheduleChapter(out, da, paper, tableOpen, subGroupTimes, why, &rounds);
    case BookChapterKind::Heats:
        return WriteHeatChapter(out, da, paper, chapter.Parameter, tableOpen, subGroupTimes, ctx.BibClothDigits, why, &rounds);
    case BookChapterKind::Counts:
        return WriteCountChapter(out, da, ctx, paper, why);
    case BookChapterKind::Records:
        return WriteRecordChapter(out, da, paper, why);
    // The caller deals with file and stock chapters before it comes here; such a kind would write
    // nothing and count as written.
    default:
        return true;
    }
}

} // namespace

BookChapterKind bookChapterKind(const QString &chName)
{
    // Chapters are known by their exact names. Two of them are plain documents of the operator's
    // choice and share the kind File. A name not listed gives Unknown, which the build still
    // treats as a file when the chapter has a file name.
    static const QList<std::pair<QString, BookChapterKind>> kinds = {
        {NoticeChapterName, BookChapterKind::File},        {WorkerChapterName, BookChapterKind::Workers},
        {DailyChapterName, BookChapterKind::Daily},        {CeremonyChapterName, BookChapterKind::Ceremony},
        {RosterChapterName, BookChapterKind::Roster},      {ScheduleChapterName, BookChapterKind::Schedule},
        {HeatChapterName, BookChapterKind::Heats},         {CountChapterName, BookChapterKind::Counts},
        {GradesChapterName, BookChapterKind::Grades},      {RecordChapterName, BookChapterKind::Records},
        {RulesChapterName, BookChapterKind::Rules},        {MiscChapterName, BookChapterKind::File},
    };
    for (const auto &[name, kind] : kinds)
        if (name == chName)
            return kind;
    return BookChapterKind::Unknown;
}

bool chapterHasChoice(const QString &chName)
{
    // The first two let the operator choose a document, the other two a layout.
    return chName == NoticeChapterName || chName == MiscChapterName || chName == RosterChapterName
           || chName == HeatChapterName;
}

std::optional<QList<BookChapter>> readChapterList(DataAccess &da, QString *error)
{
    // The ID settles the order of chapters that share a position, so the list comes out the same
    // on each read.
    auto rs = da.OpenRs(QStringLiteral("SELECT ID, IFNULL(chName, ''), IFNULL(chSel, 0), IFNULL(chP, 0), IFNULL(Parameter, 0),"
                                       " IFNULL(fName, '') FROM tb_book WHERE bID = 1 ORDER BY chP, ID"));
    if (!rs) {
        failWith(error, da.lastError().text());
        return std::nullopt;
    }
    QList<BookChapter> chapters;
    for (; !rs->Eof(); rs->MoveNext())
        chapters.append({rs->value(0).toInt(), rs->text(1), rs->value(2).toInt() == 1, rs->value(3).toInt(),
                         rs->value(4).toInt(), rs->text(5)});
    return chapters;
}

bool SaveChapterList(DataAccess &da, const QList<BookChapter> &chapters, QString *error)
{
    // The results of the single updates are not looked at; finish() gives the verdict for the
    // whole batch.
    SqlBatch batch(da);
    // Positions are dealt out anew from 1 in list order, so gaps and duplicates among the listed
    // chapters disappear: the third chapter gets 3 whatever it had before.
    for (qsizetype i = 0; i < chapters.size(); ++i)
        da.ExecSql(QStringLiteral("UPDATE tb_book SET chP = :p, chSel = :s WHERE bID = 1 AND ID = :id"), {}, {},
                   {{QStringLiteral("p"), int(i + 1)}, {QStringLiteral("s"), chapters.at(i).chSel ? 1 : 0},
                    {QStringLiteral("id"), chapters.at(i).ID}});
    return batch.finish() || failWith(error, batch.error().text());
}

bool moveChapter(QList<BookChapter> &chapters, int index, int step)
{
    // A move past either end is refused and leaves the list as it was: index 0 with step -1 would
    // give -1. False therefore means there is no new order to store.
    const int to = index + step;
    if (index < 0 || index >= chapters.size() || to < 0 || to >= chapters.size() || step == 0)
        return false;
    chapters.move(index, to);
    return true;
}

bool storeChapterTick(DataAccess &da, int ID, bool included, QString *error)
{
    return da.ExecSql(QStringLiteral("UPDATE tb_book SET chSel = :s WHERE bID = 1 AND ID = :id"), {}, {},
                      {{QStringLiteral("s"), included ? 1 : 0}, {QStringLiteral("id"), ID}})
           || failWith(error, da.lastError().text());
}

bool storeChapterFile(DataAccess &da, int ID, const QString &fName, QString *error)
{
    return da.ExecSql(QStringLiteral("UPDATE tb_book SET fName = :f WHERE bID = 1 AND ID = :id"), {}, {},
                      {{QStringLiteral("f"), fName}, {QStringLiteral("id"), ID}})
           || failWith(error, da.lastError().text());
}

QString chapterFileText(const QString &appPath, const QString &picked)
{
    // The closing slash keeps a neighbouring folder with the same beginning out: for the program
    // folder /meet, /meet2/a.docx lies outside and is stored with its full path.
    const QString folder = QDir::cleanPath(appPath) + QLatin1Char('/');
    const QString path = QDir::cleanPath(picked);
    if (!path.startsWith(folder))
        return picked;
    // With the program in C:/Meet, C:/Meet/files/a.docx is stored as \files\a.docx. The leading
    // backslash is the mark by which chapterFilePath knows a path under the program folder, so the
    // entry holds when that folder is moved.
    return QLatin1Char('\\') + path.mid(folder.size()).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString chapterFilePath(const QString &appPath, const BookChapter &chapter)
{
    QString stored = chapter.fName;
    // The two document chapters have a default when nothing is stored: a document with the
    // chapter's own name in the operator's folder. Other chapters keep the empty text.
    if (stored.isEmpty() && (chapter.chName == NoticeChapterName || chapter.chName == MiscChapterName))
        stored = ChapterFilesFolder + chapter.chName + QStringLiteral(".DOCX");
    // Undoes chapterFileText: without a leading backslash the text is a full path and is used as
    // it stands, otherwise the program folder goes in front and the slashes are turned.
    if (!stored.startsWith(QLatin1Char('\\')))
        return stored;
    return appPath + QString(stored).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString chapterFileProblem(const QString &path)
{
    // An empty result means that no problem was found; otherwise the text goes into the operator's
    // notes.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return QStringLiteral("文件不存在");
    if (!info.isFile())
        return QStringLiteral("不是文件");
    int code = 0;
    // A .docx is a zip archive, so opening it as one tells it from an older .doc or a renamed
    // file. The extra consistency check makes a damaged archive fail here and not first in the
    // conversion.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    // Open and read errors concern the file itself, such as missing rights; other codes are taken
    // to mean that the content is no proper archive.
    if (!zip)
        return code == ZIP_ER_OPEN || code == ZIP_ER_READ ? QStringLiteral("文件不能读取") : QStringLiteral("不是Word文档（.docx）");
    // Other office files are zip archives too; only the main document part marks a Word document.
    // Index 0 is a valid find, hence the comparison with >= 0.
    const bool document = zip_name_locate(zip, "word/document.xml", 0) >= 0;
    // Closes the archive without writing anything back.
    zip_discard(zip);
    return document ? QString() : QStringLiteral("不是Word文档（.docx）");
}

// ---- Layout codes ----

QString RosterLayout::caption(int layout)
{
    // The position in the list is the layout number stored in the code, so the order must not
    // change. A number outside the list gives an empty text.
    static const QStringList captions = {QStringLiteral("号码＋姓名＋项目"), QStringLiteral("姓名＋项目"), QStringLiteral("号码＋姓名"),
                                         QStringLiteral("姓名"), QStringLiteral("照片+号码/姓名+项目")};
    return captions.value(layout);
}

RosterLayout RosterLayout::fromCode(int code)
{
    // Below 32 the code is the bare layout number of the older numbering, 0 to 3 and without small
    // type; anything else falls back to layout 0.
    if (code < 32)
        return {code >= 0 && code <= 3 ? code : 0, false};
    // Code 53 leaves 21 after the 32 is taken off: layout 2, and the remainder 1 means small type.
    // A layout number beyond the known ones becomes 0.
    const int layout = (code - 32) / 10;
    return {layout < Count ? layout : 0, (code - 32) % 10 > 0};
}

int RosterLayout::code() const
{
    // The counterpart of fromCode: layout 2 in small type gives 32 + 20 + 1 = 53. The result is at
    // least 32, so it is not mistaken for an older code.
    return 32 + 10 * layout + (smallType ? 1 : 0);
}

QString RosterLayout::description() const
{
    return caption(layout) + (smallType ? QStringLiteral("，省纸(小字)") : QString());
}

BookHeatLayout BookHeatLayout::fromCode(int code)
{
    // Older codes are translated first; what remains after the 32 is a set of option bits. Code 44
    // leaves 12, which is the name row (8) and the team row (4).
    const int b = (code < 32 ? olderHeatCode(code) : code) - 32;
    BookHeatLayout l;
    l.bib = b & HeatBibRow;
    // A heat needs at least one row that tells who runs, so names are switched on when there are
    // no bibs. Code 32 thus reads as names only, and code() gives it back as 40.
    l.name = (b & HeatNameRow) || !l.bib;
    l.team = b & HeatTeamRow;
    l.smallType = b & HeatSmallType;
    l.saveLaneRows = b & HeatSaveLaneRows;
    return l;
}

int BookHeatLayout::olderHeatCode(int number)
{
    // Each result is 32 or more, so a translated code is not translated again. Number 1 becomes 32
    // + 8 + 4 = 44; numbers outside 0 to 3 give the bare 32, which fromCode reads as names only.
    switch (number) {
    case 0:
        return 32 + HeatBibRow + HeatNameRow + HeatTeamRow;
    case 1:
        return 32 + HeatNameRow + HeatTeamRow;
    case 2:
        return 32 + HeatBibRow + HeatNameRow;
    case 3:
        return 32 + HeatBibRow;
    default:
        return 32;
    }
}

int BookHeatLayout::code() const
{
    return 32 + (bib ? HeatBibRow : 0) + (name ? HeatNameRow : 0) + (team ? HeatTeamRow : 0)
           + (smallType ? HeatSmallType : 0) + (saveLaneRows ? HeatSaveLaneRows : 0);
}

QString BookHeatLayout::description() const
{
    QStringList rows;
    if (bib)
        rows << QStringLiteral("号码");
    // The same rule as in fromCode, needed here because the fields can also be set directly:
    // without bibs the names are printed, and the text says so.
    if (name || !bib)
        rows << QStringLiteral("姓名");
    if (team)
        rows << QStringLiteral("单位");
    QString text = rows.join(QStringLiteral("＋"));
    if (smallType)
        text += QStringLiteral("，省纸(小字)");
    if (saveLaneRows)
        text += QStringLiteral("，省纸(道序行)");
    return text;
}

bool storeChapterLayout(DataAccess &da, const QString &chName, int code, const QString &description, QString *error)
{
    // The description goes into fName, the column that holds the document's path for a file
    // chapter.
    return da.ExecSql(QStringLiteral("UPDATE tb_book SET Parameter = :p, fName = :f WHERE bID = 1 AND chName = :n"), {}, {},
                      {{QStringLiteral("p"), code}, {QStringLiteral("f"), description}, {QStringLiteral("n"), chName}})
           || failWith(error, da.lastError().text());
}

std::optional<ChapterLayoutCheck> CheckChapterLayout(DataAccess &da, const QString &chName, QString *error)
{
    auto rs = da.OpenRs(QStringLiteral("SELECT IFNULL(Parameter, 0) FROM tb_book WHERE bID = 1 AND chName = :n"), {}, {},
                        {{QStringLiteral("n"), chName}});
    if (!rs) {
        failWith(error, da.lastError().text());
        return std::nullopt;
    }
    const bool heats = chName == HeatChapterName;
    ChapterLayoutCheck check;
    // A meet whose list lacks the chapter has nothing to set.
    check.code = rs->Eof() ? (heats ? BookHeatLayout().code() : RosterLayout().code()) : rs->value(0).toInt();
    // A code from 32 up was stored in the current numbering, so there is nothing to ask.
    if (check.code >= 32)
        return check;
    check.ask = true;
    check.message = QStringLiteral("请设置【") + chName + QStringLiteral("】的格式！");
    if (heats) {
        // The translated heat code is stored at once, so the next check finds a current one and
        // does not ask again. An older 0 becomes 32 + 16 + 8 + 4 = 60.
        check.code = BookHeatLayout::olderHeatCode(check.code);
        if (!storeChapterLayout(da, chName, check.code, BookHeatLayout::fromCode(check.code).description(), error))
            return std::nullopt;
    } else {
        // The roster's code is translated for the caller only and not stored: an older 2 is
        // returned as 52, and the question comes back until a layout is saved.
        check.code = RosterLayout::fromCode(check.code).code();
    }
    return check;
}

// ---- Paper ----

QList<BookPaper> bookPaperItems()
{
    return {{QStringLiteral("A4纸"), QStringLiteral("A4")}, {QStringLiteral("B5纸"), QStringLiteral("B5")},
            {QStringLiteral("16开"), QStringLiteral("16K")}};
}

BookPaper readBookPaper(DataAccess &da)
{
    // The setting holds the shown item ("A4纸"), not the short size. A missing or unknown item
    // falls back to the first of the list, A4.
    const QString item = SettingsRows(da).read(PaperRow);
    const QList<BookPaper> items = bookPaperItems();
    for (const BookPaper &paper : items)
        if (paper.item == item)
            return paper;
    return items.first();
}

bool storeBookPaper(DataAccess &da, const QString &item, QString *error)
{
    const QList<BookPaper> items = bookPaperItems();
    // Only listed items are stored, so that readBookPaper finds what was written and does not drop
    // to A4.
    if (std::none_of(items.cbegin(), items.cend(), [&](const BookPaper &p) { return p.item == item; }))
        return failWith(error, QStringLiteral("没有这种纸张：") + item);
    return SettingsRows(da).write(PaperRow, item) || failWith(error, da.lastError().text());
}

// ---- The build ----

MarkupAttrs bookTableOpen(bool tableStyle)
{
    return tableStyle ? MarkupAttrs{{QStringLiteral("br"), QStringLiteral("0")}} : MarkupAttrs{{QStringLiteral("tb"), QStringLiteral("1")}};
}

QString orderBookTarget(const AppContext &ctx)
{
    return ctx.AppPath + QStringLiteral("/秩序册/") + archiveFolderName(ctx.CurGameName) + QStringLiteral("-秩序册.DOCX");
}

QString OrderBookNotes::message() const
{
    // Each kind of note takes part only when it has something to tell, so a book with one problem
    // gets a message with one paragraph.
    QStringList parts;
    if (!unreadableFiles.isEmpty())
        parts << QStringLiteral("以下章节的文件不存在或者不是Word文档（.docx），《秩序册》中只注明了文件名：\r\n")
                     + unreadableFiles.join(QStringLiteral("\r\n"));
    if (!leftOut.isEmpty())
        parts << QStringLiteral("以下章节未能写入《秩序册》：\r\n") + leftOut.join(QStringLiteral("\r\n"));
    if (!tidyFailure.isEmpty())
        parts << QStringLiteral("没有报项的团体项目占位运动员和无组别的单位未能删除：\r\n") + tidyFailure;
    return msgLines(parts);
}

bool WriteOrderBookMarkup(MarkupWriter &out, AppContext &ctx, DataAccess &da, const QString &paper,
                          const MarkupAttrs &tableOpen, const OrderBookProgress &progress, OrderBookNotes *notes,
                          QString *error)
{
    // Takes the notes of a caller who wants none, so the code below can note without asking.
    OrderBookNotes own;
    OrderBookNotes &told = notes ? *notes : own;
    QString why;
    const std::optional<QList<BookChapter>> list = readChapterList(da, &why);
    if (!list)
        return failWith(error, QStringLiteral("章节列表不能读取：") + why);
    QList<std::pair<BookChapter, BookChapterKind>> chosen;
    for (const BookChapter &chapter : *list) {
        BookChapterKind kind = bookChapterKind(chapter.chName);
        // A chapter whose name is not known can still be included as a document when it names a
        // file; without one it is passed over without a note.
        if (kind == BookChapterKind::Unknown && !chapter.fName.isEmpty())
            kind = BookChapterKind::File;
        if (!chapter.chSel || kind == BookChapterKind::Unknown)
            continue;
        chosen.append({chapter, kind});
    }

    // Begun only once the chapter list has been read, so that failure leaves no opened document
    // behind.
    out.beginDocument(MarkupAttrs{{QStringLiteral("v"), QStringLiteral("秩序册")}, {QStringLiteral("content"), QStringLiteral("1")}}
                          .append(PaperAttr(paper, ctx.CurGameName)));
    // What the book changes in the meet is one transaction: the disk is synced once, and a build
    // that stops halfway (even the program ending) leaves nothing half done. Each step stands or
    // falls by itself inside it.
    SqlBatch work(da);
    // Runs one chapter in a batch of its own inside the outer one. When the writer returns false,
    // only that chapter's changes to the meet are undone; those of the chapters before it stay and
    // are kept or lost with the whole book.
    const auto step = [&da](const std::function<bool()> &run) {
        SqlBatch own(da, SqlBatch::OwnFailure{});
        if (run())
            return own.finish();
        own.rollback();
        return false;
    };
    // Asked once for the book, so the schedule and the heats agree on showing the sub-group times.
    const bool subGroupTimes = SubGroupTimesLine(da);
    // The schedule and the heats show the same rounds. No chapter changes the rounds or what
    // they are read with (the rosters store the athletes' event lists, the counts the units'
    // areas), so they are read once for the book.
    ScheduledRoundsRead rounds;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        // Named plainly, not bound: a lambda below takes them, which clang's C++20 refuses for
        // structured bindings.
        const BookChapter &chapter = chosen.at(i).first;
        const BookChapterKind kind = chosen.at(i).second;
        // Reports the share of chapters already done before the next one starts: with eight
        // chapters the third is announced at 25. The division is reached only when there is at
        // least one chapter.
        if (progress)
            progress(int(i * 100 / chosen.size()), chapter.chName);
        // Included documents change nothing in the meet and write a single closed element, so they
        // need neither a step nor a savepoint.
        if (kind == BookChapterKind::File) {
            const QString path = chapterFilePath(ctx.AppPath, chapter);
            includeChapterFile(out, chapter.chName, path, path, told);
            continue;
        }
        if (kind == BookChapterKind::Grades || kind == BookChapterKind::Rules) {
            includeStockChapter(out, ctx, chapter, kind, paper, told);
            continue;
        }
        // Taken before the writer starts, since it also holds the depth of open elements that the
        // finished chapter is measured against.
        const MarkupWriter::Savepoint point = out.savepoint();
        QString writerWhy;
        const bool written = step([&] {
            return writeChapterByWriter(out, ctx, da, chapter, kind, paper, tableOpen, subGroupTimes, rounds, &writerWhy);
        });
        // A writer leaves nothing behind when it fails; an element it left open would spoil the
        // whole book, so that goes too.
        if (!written || out.depth() != point.depth) {
            out.rollback(point);
            // When the writer gave no reason, as when it reported success but left an element
            // open, the note says in general that the content is incomplete.
            told.leftOut << chapter.chName + QStringLiteral("：")
                                + (writerWhy.isEmpty() ? QStringLiteral("章节的内容不完整") : writerWhy);
        }
    }
    // The changes of all chapters are settled here. If that fails the book counts as not written,
    // although its markup is complete, because the meet would not hold what the chapters stored.
    if (!work.finish())
        return failWith(error, QStringLiteral("《秩序册》对比赛数据的改动未能保存：") + work.error().text());
    if (progress)
        progress(100, QString());
    return true;
}

OrderBookBuild CreateOrderBook(AppContext &ctx, DocBridge &bridge, DataAccess &da, const QString &paper,
                               const MarkupAttrs &tableOpen, const OrderBookProgress &progress)
{
    OrderBookBuild book;
    book.target = orderBookTarget(ctx);
    // Team-entry placeholders that enter nothing, and team rows left in group 0, would only
    // clutter the rosters and the counts.
    {
        // This batch is finished before the book's own begins. A failure is only noted, as the
        // book can be built with the leftover rows in it.
        SqlBatch batch(da);
        // Placeholders carry negative athlete numbers; one that has an entry in tb_Sign is kept.
        da.ExecSql(QStringLiteral("DELETE FROM tb_Ath WHERE athID < 0"
                                  " AND NOT EXISTS (SELECT 1 FROM tb_Sign AS S WHERE S.athID = tb_Ath.athID)"));
        da.ExecSql(QStringLiteral("DELETE FROM tb_Team WHERE gID = 0"));
        if (!batch.finish())
            book.notes.tidyFailure = batch.error().text();
    }
    // Ends the build for a reason not yet told: fills the error, shows the box and hands back the
    // book as far as it got, the notes included.
    const auto stopped = [&](const QString &why) {
        book.error = why;
        MsgBoxEx(msgLines({QStringLiteral("《秩序册》未能生成！"), why}), MsgCritical, QStringLiteral("错误"));
        return book;
    };
    const QString folder = QFileInfo(book.target).path();
    if (!QDir().mkpath(folder))
        return stopped(QStringLiteral("无法创建文件夹：") + QDir::toNativeSeparators(folder));
    // The bridge has already told why the target cannot be readied, so this way out shows no box
    // and leaves the error empty.
    if (bridge.PrepDocFile(book.target, 0) != 0)
        return book;
    bridge.ExportStart = QDateTime::currentDateTime();

    QString markup;
    QFile file;
    QString why;
    bool written = OpenReportFile(ctx.CachePath, markup, file, &why);
    if (written) {
        MarkupWriter out(file);
        // The markup is finished only after the chapters were written without failure. If either
        // part fails the output is discarded, and the conversion below is skipped.
        written = WriteOrderBookMarkup(out, ctx, da, paper, tableOpen, progress, &book.notes, &why) && out.finish(&why);
        if (!written)
            out.discard();
    }
    if (written)
        book.converted = bridge.ConvertXmlDoc(QStringLiteral("秩序册"), markup, book.target, QString(), 1) != 0;
    // Whatever came of it, the book may have changed the meet: its settings are due for a backup.
    if (FinishBackUpFlag(da, ctx.OnlineUser, QStringLiteral("0")).isEmpty())
        qWarning("the backup flag could not be set after the order book: %s", qPrintable(da.lastError().text()));
    // Comes after the backup flag, because the tidying at the start may have changed the meet even
    // when the build failed.
    if (!written)
        return stopped(why);
    // The notes are shown also when the conversion failed, since they tell of chapters and files
    // and not of the conversion; book.converted tells how that went.
    if (!book.notes.isEmpty())
        MsgBoxEx(book.notes.message(), MsgInformation, QStringLiteral("提示"));
    return book;
}
