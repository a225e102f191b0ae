/*
 * Lists the entrants of an event in a grid and turns that grid into spreadsheet markup. The grid
 * must be laid out once before it is loaded, because loading keeps the fixed header row and
 * replaces what is below it. Loading queries the meet, adds one row per entrant and then hides the
 * columns that tell nothing. The export reads no data of its own: it takes texts and visibility
 * from the grid, so it writes what the last load left there.
 */
#include "entries/eventsign.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/texthelpers.h"
#include "documents/markuproutines.h"
#include "meetdb/archives.h"
#include "platform/gridmodel.h"

#include <QStringList>

namespace {

// The table below is indexed by the EventSignCol numbers, so its entries must stay in the order of
// those constants.
struct EventSignColumnLook {
    const char16_t *header;
    int width; // twips
    GridAlign align;
};
const EventSignColumnLook kEventSignColumns[EventSignCol::Count] = {
    {u"单位", 1410, GridAlign::LeftCenter},   {u"队名", 915, GridAlign::CenterCenter},
    {u"性别", 615, GridAlign::CenterCenter},  {u"号码", 915, GridAlign::CenterCenter},
    {u"姓名", 1200, GridAlign::LeftCenter},   {u"所在\r\n组别", 1020, GridAlign::LeftCenter},
};
// A column narrower than this is not shown.
constexpr int kEventSignShownWidth = 10;
// Every exported column is this wide (cm).
const QString kEventSignSheetWidth = QStringLiteral("4");

} // namespace

std::optional<QList<EventSignRow>> readEventSign(DataAccess &da, int gID, int eventID, int otherEventID, QString *error)
{
    // The group name comes from the athlete's unit row (T.gID), not from the entry's S.gID, so the
    // two may differ. With inner joins, an entry without an athlete, or whose athlete has no unit
    // row, is left out.
    const QString joins = QStringLiteral("FROM tb_Group AS G INNER JOIN tb_Team AS T ON G.gID = T.gID "
                                         "INNER JOIN tb_Ath AS A ON T.tID = A.tID "
                                         "INNER JOIN tb_Sign AS S ON A.athID = S.athID ");
    // The columns are read by position below and fill EventSignRow in its field order: change all
    // three together.
    const QString columns = QStringLiteral("IFNULL(T.tName, ''), IFNULL(S.eTeam, ''), IFNULL(A.sex, ''), S.athID, "
                                           "IFNULL(A.name, ''), IFNULL(G.gName, '') ");
    SqlBinds binds{{QStringLiteral("gID"), gID}, {QStringLiteral("eID"), eventID}};
    QString sql;
    if (otherEventID == 0) {
        // A unit row's id is its group × 1000 plus the unit's number, so tID % 1000 brings a
        // unit's rows in several groups together: 3012 and 4012 both sort as 12.
        sql = QStringLiteral("SELECT ") + columns + joins
              + QStringLiteral("WHERE S.gID = :gID AND S.eventID = :eID ORDER BY A.tID % 1000, S.eTeam, A.sex, A.athID");
    } else {
        // One row per entry of the first event, whatever the athlete's entries in the second.
        sql = QStringLiteral("SELECT DISTINCT ") + columns + joins
              + QStringLiteral("INNER JOIN tb_Sign AS SA ON SA.gID = S.gID AND SA.athID = S.athID "
                               "AND SA.eventID <> S.eventID "
                               "WHERE S.gID = :gID AND S.eventID = :eID AND SA.eventID = :eID1 ORDER BY S.athID");
        // Replaces the binds whole, as :eID1 occurs only in this statement. If both event ids are
        // the same, the conditions on SA.eventID contradict each other and the list is empty.
        binds = SqlBinds{{QStringLiteral("gID"), gID}, {QStringLiteral("eID"), eventID}, {QStringLiteral("eID1"), otherEventID}};
    }
    const auto rs = da.OpenRs(sql, {}, {}, binds);
    // Only a failed query gives nullopt; an event without entrants gives an empty list.
    if (!rs) {
        failWith(error, da.lastError().text());
        return std::nullopt;
    }
    QList<EventSignRow> rows;
    for (; !rs->Eof(); rs->MoveNext())
        rows.append({rs->text(0), rs->text(1), rs->text(2), rs->value(3).toLongLong(), rs->text(4), rs->text(5)});
    return rows;
}

void setupEventSignGrid(GridModel &grid)
{
    grid.setRows(1);
    grid.setCols(EventSignCol::Count);
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    for (int c = 0; c < EventSignCol::Count; ++c) {
        grid.setText(0, c, QString::fromUtf16(kEventSignColumns[c].header));
        grid.setColWidth(c, kEventSignColumns[c].width);
        grid.setColAlignment(c, kEventSignColumns[c].align);
        grid.setAlignment(0, c, GridAlign::CenterCenter);
        grid.setColHidden(c, false);
    }
    // Rows a little higher than the grid's least, so that Chinese text stands clear of the
    // lines; the header 1.6 rows high for the two lines of "所在组别".
    grid.setRowHeightMin(330);
    // Multiplied before dividing, as 16 / 10 alone is 1 in whole numbers: 330 gives 528.
    grid.setRowHeight(0, grid.rowHeightMin() * 16 / 10);
    // A unit's entrants, and a team's, read as one block.
    grid.setMergeMode(GridMergeMode::Restrict);
    grid.setMergeCol(EventSignCol::Unit, true);
    grid.setMergeCol(EventSignCol::TeamLetter, true);
}

bool LoadEventSign(GridModel &grid, DataAccess &da, int gID, int eventID, int otherEventID, int bibClothDigits,
                   QString *error)
{
    // The caller's redraw state is put back at the end, so a caller that had already switched
    // drawing off keeps it off.
    const bool drawing = grid.redraw();
    grid.setRedraw(false);
    grid.setRows(grid.fixedRows());
    for (int c = 0; c < grid.cols(); ++c)
        grid.setColHidden(c, false);
    // When the read fails the loop runs over an empty list: the old rows are gone, only the header
    // stays, and the result is false.
    const auto rows = readEventSign(da, gID, eventID, otherEventID, error);
    for (const EventSignRow &e : rows.value_or(QList<EventSignRow>())) {
        const int r = grid.rows();
        grid.insertRow(r);
        grid.setText(r, EventSignCol::Unit, e.tName);
        grid.setText(r, EventSignCol::TeamLetter, e.eTeam);
        grid.setText(r, EventSignCol::Sex, e.sex);
        grid.setText(r, EventSignCol::Number, FormatAthNo(e.athID, bibClothDigits));
        grid.setText(r, EventSignCol::Name, e.name);
        grid.setText(r, EventSignCol::Group, e.gName);
        // The row keeps the id itself, since the number text can be empty for an athlete without a
        // bib.
        grid.setRowData(r, e.athID);
    }
    hideUniformEventSignColumns(grid);
    grid.setRedraw(drawing);
    return rows.has_value();
}

void hideUniformEventSignColumns(GridModel &grid)
{
    const int first = grid.fixedRows();
    const int count = grid.rows() - first;
    // Starts at 1, so the unit column is never hidden here.
    for (int c = 1; c < grid.cols(); ++c) {
        bool empty = true;
        bool alike = true;
        for (int r = first; r < grid.rows(); ++r) {
            empty = empty && grid.text(r, c).isEmpty();
            alike = alike && grid.text(r, c) == grid.text(first, c);
        }
        // One entrant with sex "男" keeps the column; two entrants both "男" hide it. Without
        // entrants, empty stays true and every column but the first is hidden.
        grid.setColHidden(c, empty || (count >= 2 && alike));
    }
}

bool eventSignColumnShown(const GridModel &grid, int col)
{
    // The limit itself counts as not shown: a column 10 wide is left out, one 11 wide is kept.
    return !grid.colHidden(col) && grid.colWidth(col) > kEventSignShownWidth;
}

QString eventSignTarget(const AppContext &ctx, const QString &caption)
{
    return ctx.AppPath + QStringLiteral("/导出的文件/") + captionFileName(QString(), caption, QStringLiteral(".XLSX"));
}

void writeEventSignSheet(MarkupWriter &out, const GridModel &grid, const QString &caption, const QString &meetName)
{
    // Collected once and used for widths, types, header and lines alike, so that all have the same
    // number of cells.
    QList<int> shown;
    for (int c = 0; c < grid.cols(); ++c)
        if (eventSignColumnShown(grid, c))
            shown << c;
    const auto line = [&](int row) {
        QList<MarkupCell> cells;
        for (const int c : shown)
            cells << MarkupCell(grid.text(row, c));
        return markupRow(cells);
    };
    out.beginDocument({{QStringLiteral("pT"), QStringLiteral("A4")},
                       {QStringLiteral("pM"), QStringLiteral("2,2,2.5,2,1.2,1.2")},
                       {QStringLiteral("or"), QStringLiteral("1")}});
    out.element(QStringLiteral("hf"), {}, MarkText(meetName).marked());
    out.element(QStringLiteral("M"), {}, MarkText(caption).marked());
    // One value per shown column: three columns give "4|4|4" here and "s|s|s" for the types.
    out.element(QStringLiteral("w"), {}, QStringList(shown.size(), kEventSignSheetWidth).join(QLatin1Char('|')));
    out.element(QStringLiteral("t"), {}, QStringList(shown.size(), QStringLiteral("s")).join(QLatin1Char('|')));
    out.element(QStringLiteral("H"), {}, line(0));
    for (int r = grid.fixedRows(); r < grid.rows(); ++r)
        out.element(QStringLiteral("L"), {}, line(r));
}

bool ExportEventSign(AppContext &ctx, DocBridge &bridge, const GridModel &grid, const QString &caption, QString *error)
{
    return MakeMarkupDocument(ctx, bridge, QStringLiteral("X"), eventSignTarget(ctx, caption), 1,
                              [&](MarkupWriter &out, QString *) {
                                  writeEventSignSheet(out, grid, caption, ctx.CurGameName);
                                  return true;
                              },
                              error);
}
