/*
 * Produces the rounds window's two documents. The table export borrows the window's own grid: it
 * puts two-line titles in the header row, hands the grid to the bridge and restores the titles.
 * The cancellation list starts from the rows instead: those with entries that are not held are
 * looked up in the sign-ups, written as markup to a file under the cache path and converted to a
 * spreadsheet. One test of a row decides both which events are listed as cancelled and which of an
 * athlete's other events still stand.
 */
#include "scheduling/roundsexports.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/texthelpers.h"
#include "documents/docbridge.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "meetdb/archives.h"
#include "platform/gridmodel.h"

#include <QFile>
#include <QHash>

namespace {

// The header row the rounds table takes its column titles from.
constexpr int kRoundsTitleRow = 2;

// The titles of the number columns in the document, two lines each.
const char *const kRoundsDocTitles[] = {"预\r\n组数", "预录\r\n名次", "预录\r\n成绩", "次\r\n组数", "次录\r\n名次", "次录\r\n成绩",
                                        "复\r\n组数", "复录\r\n名次", "复录\r\n成绩", "决\r\n组数"};

// Judges by the numbers now in the row, not by its cancelled flag, so an event the operator has
// emptied counts as not held and one given heats counts as held.
bool heldRow(const RoundsRow &row)
{
    // A combined event's total row has no heats of its own; its scoring places stand for them.
    if (row.kind == RoundsRowKind::Combined)
        return row.cell(ColFinalScoring) > 0;
    for (int level = FirstRound; level < RoundLevelCount; ++level)
        if (row.heats(level) > 0)
            return true;
    return false;
}

} // namespace

bool exportRoundsTable(AppContext &ctx, DocBridge &bridge, GridModel &grid)
{
    // The grid's own titles by column, kept so that they can be put back below.
    QHash<int, QString> kept;
    const auto retitle = [&](int col, const QString &title) {
        kept.insert(col, grid.text(kRoundsTitleRow, col));
        grid.setText(kRoundsTitleRow, col, title);
    };
    // The title array has ten entries, so the columns from ColFirstHeats to ColFinalHeats may not
    // grow past ten without a new title.
    for (int col = ColFirstHeats; col <= ColFinalHeats; ++col)
        retitle(col, QString::fromUtf8(kRoundsDocTitles[col - ColFirstHeats]));
    retitle(ColFinalScoring, QStringLiteral("决\r\n录取"));
    const bool written = MakeJxtjDocx(ctx, bridge, QStringLiteral("赛次设置表"), ctx.OutPath + QStringLiteral("/赛次设置表.Docx"),
                                      grid, kRoundsTitleRow, false, 1);
    // Runs whether or not the document was written, so a failed export does not leave the two-line
    // titles in the window.
    for (auto it = kept.begin(); it != kept.end(); ++it)
        grid.setText(kRoundsTitleRow, it.key(), it.value());
    return written;
}

std::optional<QList<CancelledEntry>> cancelledEntries(DataAccess &da, const QList<RoundsRow> &rows, int bibDigits)
{
    // The events held, by key, for the athletes' other events.
    QHash<qint64, const RoundsRow *> held;
    // The map points into rows, which therefore must not change while it is in use.
    for (const RoundsRow &row : rows)
        if (row.kind == RoundsRowKind::Event && heldRow(row))
            held.insert(row.key(), &row);

    QList<CancelledEntry> out;
    for (const RoundsRow &row : rows) {
        // Sub-event rows carry the entry count of their total row, so listing them too would
        // repeat the same entries.
        if (row.entries <= 0 || row.kind == RoundsRowKind::SubEvent || heldRow(row))
            continue;
        auto rs = da.OpenRs(QStringLiteral("SELECT T.tName, S.athID, A.name, S.eTeam, A.Remark FROM tb_Team AS T"
                                           " INNER JOIN (tb_Ath AS A INNER JOIN tb_Sign AS S ON A.athID = S.athID)"
                                           " ON T.tID = A.tID WHERE S.gID = :g AND S.eventID = :e ORDER BY A.tID, S.athID"),
                            {}, {}, {{QStringLiteral("g"), row.gID}, {QStringLiteral("e"), row.eventID}});
        if (!rs)
            return std::nullopt;
        for (; !rs->Eof(); rs->MoveNext()) {
            const qint64 athID = rs->value(1).toLongLong();
            const auto others = da.OpenRs(QStringLiteral("SELECT gID, eventID FROM tb_Sign WHERE athID = :a ORDER BY gID, eventID"),
                                          {}, {}, {{QStringLiteral("a"), athID}});
            if (!others)
                return std::nullopt;
            QStringList remaining;
            for (; !others->Eof(); others->MoveNext()) {
                // Has to be built as RoundsRow::key() is: group 3, event 105 gives 30105. The
                // cancelled event itself is not in the map and so drops out of its own remaining
                // list.
                const qint64 key = others->value(0).toLongLong() * 10000 + others->value(1).toLongLong();
                if (const RoundsRow *other = held.value(key, nullptr))
                    remaining << other->eventText;
            }
            const QString name = rs->text(2);
            out << CancelledEntry{row.group, row.sex, row.eventText, rs->text(0), FormatAthNo(athID, bibDigits),
                                  name.isEmpty() ? rs->text(3) : name, remaining.join(QStringLiteral("、")), rs->text(4)};
        }
    }
    return out;
}

void writeCancelList(MarkupWriter &out, const QString &meetName, const QList<CancelledEntry> &entries)
{
    // Landscape: the list's nine columns are wider than a portrait page.
    out.beginDocument({{QStringLiteral("pT"), QStringLiteral("A4")},
                       {QStringLiteral("pM"), QStringLiteral("2,2,2.5,2,1.2,1.2")},
                       {QStringLiteral("or"), QStringLiteral("0")}});
    out.element(QStringLiteral("hf"), {}, MarkText(meetName).marked());
    out.element(QStringLiteral("M"), {}, QStringLiteral("取消名单"));
    // Widths, types, titles and the cells of each line run in parallel, nine of each; a new column
    // has to be added to all four.
    out.element(QStringLiteral("w"), {}, QStringLiteral("1|2|1|5|3|2|3|6|6"));
    out.element(QStringLiteral("t"), {}, QStringLiteral("d|s|s|s|s|s|s|s|s"));
    out.element(QStringLiteral("H"), {}, QStringLiteral("No|组别|性别|取消项目|单位|号码|姓名|未取消项目|备注"));
    int no = 0;
    for (const CancelledEntry &e : entries)
        out.element(QStringLiteral("L"), {},
                    markupRow({QString::number(++no), e.group, e.sex, e.event, e.team, e.bib, e.name, e.remaining, e.remark}));
}

QString cancelListTarget(const AppContext &ctx)
{
    return ctx.OutPath + QLatin1Char('/') + captionFileName(QStringLiteral("取消名单—"), ctx.CurGameName, QStringLiteral(".XLSX"));
}

bool exportCancelList(AppContext &ctx, DocBridge &bridge, DataAccess &da, const QList<RoundsRow> &rows, QString *error)
{
    if (error)
        error->clear();
    const QString target = cancelListTarget(ctx);
    // The target is prepared before anything is read, so a target that cannot be written stops the
    // export early, with the error left empty.
    if (bridge.PrepDocFile(target, 0) != 0)
        return false;
    const auto entries = cancelledEntries(da, rows, ctx.BibClothDigits);
    if (!entries)
        return failWith(error, da.lastError().text());
    QString path, why;
    QFile file;
    if (!OpenReportFile(ctx.CachePath, path, file, &why))
        return failWith(error, why);
    MarkupWriter out(file);
    writeCancelList(out, ctx.CurGameName, *entries);
    // The markup has to be finished before the conversion, which takes the file by its path.
    if (!out.finish(&why))
        return failWith(error, why);
    return bridge.ConvertXmlDoc(QStringLiteral("X"), path, target, QString(), 1) != 0;
}
