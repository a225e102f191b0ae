/*
 * Reads the standing records and writes them as chapters, one per category with a table per sex.
 * All rows are gathered in memory first, so that one set of column widths can be fitted to every
 * table and a failed read leaves the writer untouched. The export wraps the same chapters in a
 * document of their own: it readies the target, opens a markup file in the cache folder, lets the
 * writer finish it and hands its path to the bridge. That order matters, because the markup
 * reaches the file only in finish().
 */
#include "documents/recordchapter.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/texthelpers.h"
#include "documents/docbridge.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "meetdb/archives.h"
#include "meetdb/rules/resultmask.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace {

struct RecordChapterRow {
    QString sex;
    QString event;
    QString result;
    QString holder;
    QString meet;
    QString yearMonth;
    QString place;
    QString remark;
};

struct RecordChapterCategory {
    QString name;
    QList<RecordChapterRow> rows;
};

// No value means the query failed; an empty list means it ran but found nothing to print.
std::optional<QList<RecordChapterCategory>> readRecordChapter(DataAccess &da)
{
    // The grouping below relies on the order by reID: a category's rows must arrive together, or
    // it would be listed twice.
    auto rs = da.OpenRs(QStringLiteral(
        "SELECT C.reID, C.name, V.sex, V.event, V.remark AS evRemark, V.RF, L.result, L.athletic, L.datetime,"
        " L.spot, L.cougam, L.remark FROM (tb_record C INNER JOIN tb_recordlist L ON L.reID = C.reID)"
        " INNER JOIN tb_evID V ON V.evID = L.evID WHERE IFNULL(L.result, '') <> '' ORDER BY C.reID, L.evID"));
    if (!rs)
        return std::nullopt;
    QList<RecordChapterCategory> categories;
    // Stands for "no category yet", so the first row kept opens one; this needs reID never to be
    // -1.
    int lastReID = -1;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString result = rs->text("result");
        // Skipped before a category is opened, so one whose results are all empty under their
        // masks gets no chapter.
        if (ResultMask(rs->text("RF")).isEmpty(result))
            continue;
        const int reID = rs->value("reID").toInt();
        // Rows with reID 1, 1 and 3 give two categories, the first holding two rows.
        if (reID != lastReID) {
            categories.append({rs->text("name"), {}});
            lastReID = reID;
        }
        RecordChapterRow row;
        row.sex = rs->text("sex");
        row.event = rs->text("event");
        // The event's own remark (a hurdle height, an age class) follows its name after a blank.
        if (const QString note = rs->text("evRemark"); !note.isEmpty())
            row.event += QLatin1Char(' ') + note;
        row.result = result;
        row.holder = rs->text("athletic");
        row.meet = rs->text("cougam");
        row.yearMonth = rs->text("datetime");
        row.place = rs->text("spot");
        row.remark = rs->text("remark");
        // last() is valid here, as the first row kept has always opened a category.
        categories.last().rows.append(row);
    }
    return categories;
}

// The records' type size and the columns' headings.
constexpr double kRecordPoints = 12;
const QStringList &recordHeads()
{
    // The order counts: widths, needs and table rows all match these six columns by position.
    static const QStringList heads{QStringLiteral("项  目"), QStringLiteral("成  绩"), QStringLiteral("运动员"),
                                   QStringLiteral("运动会"), QStringLiteral("时  间"), QStringLiteral("地点/单位")};
    return heads;
}

// The columns of every table of the chapter: the paper's, each too narrow for its texts (a date
// as "17年10月") widened by what the others have to spare, so that all tables stand alike.
QList<double> recordColumnWidths(const QString &paper, const QList<RecordChapterCategory> &categories)
{
    // Both lists are in cm, one width per heading: 16.6 in all for A4 and 14.9 for other paper.
    QList<double> widths = paper == QLatin1String("A4") ? QList<double>{3.8, 2.1, 1.8, 3.2, 2, 3.7}
                                                         : QList<double>{3.5, 2.1, 1.8, 2.5, 2, 3.0};
    // Starting from the headings gives every column an entry, which the loop below can then raise
    // by index.
    QList<double> needs;
    for (const QString &head : recordHeads())
        needs.append(markupLineWidth(head, kRecordPoints));
    for (const RecordChapterCategory &category : categories)
        for (const RecordChapterRow &r : category.rows) {
            // Same order as the cells of a table row. The remark is left out because it spans five
            // columns and so sets no need for a single one.
            const QStringList cells{r.event, r.result, r.holder, r.meet, r.yearMonth, r.place};
            for (qsizetype c = 0; c < cells.size(); ++c)
                needs[c] = std::max(needs[c], markupLineWidth(cells[c], kRecordPoints));
        }
    fitWidthsToNeeds(widths, needs);
    return widths;
}

// One sex's table: rows 0.7 cm high in 12-point type under a header of the same; a record with
// a remark takes a second row in which the remark, set as a note, spans the five columns
// beside the event, whose cell stands over both rows.
void writeRecordSexTable(MarkupWriter &out, const QList<double> &widths, const QList<RecordChapterRow> &rows)
{
    // Shared by the header and all rows, so that their height and type size stay equal.
    const MarkupAttrs rowAttrs{{QStringLiteral("LH"), QStringLiteral(".7")}, {QStringLiteral("FZ"), QStringLiteral("12")}};
    out.begin(QStringLiteral("tt"));
    out.columnWidths(widths);
    out.alignments(QStringLiteral("-|-|-|-|-|-"));
    QList<MarkupCell> headCells;
    for (const QString &head : recordHeads())
        headCells.append(MarkupCell(head));
    out.row(headCells,
            MarkupAttrs{{QStringLiteral("Head"), QStringLiteral("Y")}, {QStringLiteral("Hmerge"), QStringLiteral("Y")}}.append(rowAttrs));
    for (const RecordChapterRow &r : rows) {
        const bool remark = !r.remark.isEmpty();
        // The event cell starts a vertical merge only when a remark row follows to join it.
        out.row({remark ? MarkupCell::mergeDown(r.event) : MarkupCell(r.event), r.result, r.holder, r.meet, r.yearMonth, r.place},
                rowAttrs);
        if (!remark)
            continue;
        // With the four joins to its right this cell covers columns two to six. For a remark "abc"
        // the row reads "@|#/+abc|#|#|#|#", six cells like the row above it.
        MarkupCell note = MarkupCell::mergeRight(r.remark);
        note.note = true;
        out.row({MarkupCell::joinAbove(), note, MarkupCell::joinLeft(), MarkupCell::joinLeft(), MarkupCell::joinLeft(),
                 MarkupCell::joinLeft()},
                rowAttrs);
    }
    out.end();
}

} // namespace

bool WriteRecordChapter(MarkupWriter &out, DataAccess &da, const QString &paper, QString *error)
{
    const std::optional<QList<RecordChapterCategory>> categories = readRecordChapter(da);
    // Checked before anything is written, so a caller sharing the document finds nothing to take
    // back.
    if (!categories)
        return failWith(error, QStringLiteral("纪录读取失败：") + da.lastError().text());
    // Fitted once over all categories, not per table, which keeps the columns in line through the
    // whole chapter run.
    const QList<double> widths = recordColumnWidths(paper, *categories);
    for (const RecordChapterCategory &category : *categories) {
        out.beginChapter(category.name);
        // The comparison is exact, and this list sets the order of the tables.
        for (const QString sex : {QStringLiteral("男子"), QStringLiteral("女子"), QStringLiteral("混合")}) {
            QList<RecordChapterRow> rows;
            for (const RecordChapterRow &r : category.rows)
                if (r.sex == sex)
                    rows.append(r);
            // A sex without records gets neither heading nor table.
            if (rows.isEmpty())
                continue;
            out.paragraph(sex + QStringLiteral("："), QStringLiteral("JLSex"));
            writeRecordSexTable(out, widths, rows);
        }
        out.end();
    }
    return true;
}

QString recordTableTarget(const AppContext &ctx)
{
    return ctx.AppPath + QStringLiteral("/秩序册/") + captionFileName(QString(), ctx.CurGameName, QStringLiteral("-纪录表.DOCX"));
}

bool ExportRecordTable(AppContext &ctx, DocBridge &bridge, DataAccess &da, QString *error)
{
    const QString target = recordTableTarget(ctx);
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(QFileInfo(target).path()))
        return failWith(error, QStringLiteral("无法创建文件夹：") + QFileInfo(target).path());
    // Zero means ready here, the reverse of ConvertXmlDoc below, where zero means failure.
    if (bridge.PrepDocFile(target, 0) != 0)
        return false;
    bridge.ExportStart = QDateTime::currentDateTime();
    QString path;
    QFile file;
    QString reason;
    if (!OpenReportFile(ctx.CachePath, path, file, &reason))
        return failWith(error, reason);
    // Declared after file and so destroyed before it: the writer's destructor may still need the
    // file on an early return.
    MarkupWriter out(file);
    out.beginDocument(MarkupAttrs{{QStringLiteral("v"), QStringLiteral("秩序册")}}.append(PaperAttr(QStringLiteral("A4"), ctx.CurGameName)));
    if (!WriteRecordChapter(out, da, QStringLiteral("A4"), &reason)) {
        out.discard();
        return failWith(error, reason);
    }
    // Must succeed before the conversion starts: it writes the markup and closes the file that the
    // bridge is given by path.
    if (!out.finish(&reason))
        return failWith(error, reason);
    return bridge.ConvertXmlDoc(QStringLiteral("纪录表"), path, target, QString(), 1) != 0;
}
