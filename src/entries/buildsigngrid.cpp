#include "entries/buildsigngrid.h"

#include "core/codepage.h"
#include "documents/markuproutines.h"
#include "entries/signcolumns.h"
#include "entries/signgrid.h"
#include "meetdb/bmlimit.h"
#include "meetdb/rules/entrylimit.h"
#include "platform/gridmodel.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace {

// Headers and widths of the columns before the events, and of the remark column (twips).
struct SignFixedColumn {
    const char16_t *header;
    int width;
    GridAlign align;
};
const SignFixedColumn kSignFixedColumns[] = {
    {u"", 300, GridAlign::CenterCenter},
    {u"\r\n\r\n组别", 930, GridAlign::CenterCenter},
    {u"序\r\n号", 420, GridAlign::CenterCenter},
    {u"姓名", 1365, GridAlign::LeftCenter},
    {u"出生\r\n年月日", 930, GridAlign::LeftCenter},
    {u"注册号/学号", 2205, GridAlign::LeftCenter},
    {u"测\r\n验", 345, GridAlign::CenterCenter},
    {u"特\r\n长", 345, GridAlign::CenterCenter},
};
const SignFixedColumn kSignRemarkColumn = {u"备注", 1200, GridAlign::LeftCenter};
constexpr int kSignEventWidth = 555;
constexpr int kSignLabelMinWidth = 930;
// Rows of an export block where no limit of two or more is set.
constexpr int kSignExportRows = 20;
const QStringList kSignSexes = {QStringLiteral("混合"), QStringLiteral("男子"), QStringLiteral("女子")};

// An event column while the grid is laid out: its header, team letter and sort key.
struct SignLayoutColumn {
    QString header;
    QString letter;
    int sortKey = 0;
};

// An event cell: shaded unless open for an event.
struct SignLayoutCell {
    bool open = false;
    SignCellEvent event;
};

struct SignLayoutRow {
    SignRowKind kind = SignRowKind::Team;
    QString label;
    bool mixed = false;               // a 混合 block's row
    QHash<int, SignLayoutCell> cells;     // by column id; a missing cell is shaded
    QSet<int> faint;                  // team row: columns of the block's individual events
    const SignGridGroup *group = nullptr;
    QString sex;                      // "男", "女" or "混"
};

SignCellEvent signLayoutEventOf(const SignGridEvent &e)
{
    SignCellEvent event;
    event.gID = e.gID;
    event.eventID = e.eventID;
    event.eaLRS = e.eaLRS;
    event.team = e.team;
    return event;
}

// The grid in the making: columns in creation order (their ids), their display order, rows.
class SignLayout {
public:
    explicit SignLayout(const SignGridSource &source) : m_source(source) {}

    void build();
    void writeTo(GridModel &grid, SignGridMode mode) const;
    QList<SignGridBlock> blocks() const;

private:
    // The headers of an event in a block of this sex: one, or one per team letter.
    QList<SignLayoutColumn> headersOf(const SignGridEvent &e, const QString &blockSex) const;
    // The columns of the headers, appended where missing; columns of the same key with another
    // header are marked as not this block's.
    QList<int> columnsFor(const QList<SignLayoutColumn> &headers, int sortKey, QSet<int> &notThisBlock);
    int appendColumn(const SignLayoutColumn &column);
    // The first event of the list that matches.
    template <typename Pred>
    const SignGridEvent *firstEvent(Pred pred) const
    {
        const auto it = std::find_if(m_source.events.cbegin(), m_source.events.cend(), pred);
        return it == m_source.events.cend() ? nullptr : &*it;
    }
    void buildBlock(const SignGridGroup &group, const QString &sex);

    const SignGridSource &m_source;
    QList<SignLayoutColumn> m_columns;
    QList<int> m_order;
    QList<SignLayoutRow> m_rows;
};

QList<SignLayoutColumn> SignLayout::headersOf(const SignGridEvent &e, const QString &blockSex) const
{
    QString base = e.event;
    if (!e.remark.isEmpty())
        base += QStringLiteral("\r\n") + e.remark;
    if (blockSex == QStringLiteral("混合"))
        base += QStringLiteral("\r\n") + SignText::MixedLine;
    const int teams = e.team ? EntryLimit::read(e.eaLRS).teams.value_or(0) : 0;
    if (teams <= 1)
        return {{base, QString(), e.sortKey()}};
    QList<SignLayoutColumn> headers;
    for (int i = 0; i < std::min(teams, 26); ++i) {
        const QString letter = QString(QChar(u'A' + i)) + QStringLiteral("队");
        headers.append({base + QStringLiteral("\r\n") + letter, letter, e.sortKey()});
    }
    return headers;
}

int SignLayout::appendColumn(const SignLayoutColumn &column)
{
    const int id = int(m_columns.size());
    m_columns.append(column);
    // Before the first column of a greater key, so equal keys keep their creation order.
    const auto at = std::find_if(m_order.cbegin(), m_order.cend(),
                                 [&](int other) { return m_columns.at(other).sortKey > column.sortKey; });
    m_order.insert(at - m_order.cbegin(), id);
    return id;
}

QList<int> SignLayout::columnsFor(const QList<SignLayoutColumn> &headers, int sortKey, QSet<int> &notThisBlock)
{
    QList<int> ids;
    QStringList texts;
    for (const SignLayoutColumn &h : headers) {
        texts.append(h.header);
        const auto found = std::find_if(m_order.cbegin(), m_order.cend(), [&](int id) {
            return m_columns.at(id).sortKey == sortKey && m_columns.at(id).header == h.header;
        });
        ids.append(found != m_order.cend() ? *found : appendColumn(h));
    }
    // A column of the same event number under another header (another remark, another team
    // count) belongs to another block: this block's rows take no entry there.
    for (const int id : m_order)
        if (m_columns.at(id).sortKey == sortKey && !texts.contains(m_columns.at(id).header))
            notThisBlock.insert(id);
    return ids;
}

void SignLayout::buildBlock(const SignGridGroup &group, const QString &sex)
{
    const FamilyLimits &limits = m_source.limits;
    const QString label = SignGrid::labelOf(group.gName, group.isSubGroup(), SignGrid::sexOfWord(sex));
    const bool mixed = sex == QStringLiteral("混合");
    // In a family with sub-groups athletes belong to the sub-groups: the main group's own
    // blocks hold its team entries only.
    const bool teamsOnly = !group.isSubGroup() && limits.hasSubGroups;
    const auto ofBlock = [&](const SignGridEvent &e) { return e.gName == group.gName && e.sex == sex; };
    const auto sexFits = [&](const SignGridEvent &e) { return e.sex == sex || e.sex == QStringLiteral("混合"); };
    QSet<int> notThisBlock;

    const QString blockSex = SignGrid::sexOfWord(sex);
    m_rows.append({SignRowKind::Team, label, mixed, {}, {}, &group, blockSex});
    const int teamRow = int(m_rows.size()) - 1;
    for (const SignGridEvent &e : m_source.events)
        if (ofBlock(e) && e.team)
            columnsFor(headersOf(e, sex), e.sortKey(), notThisBlock);
    for (const int id : m_order) {
        const int key = m_columns.at(id).sortKey;
        if (const SignGridEvent *e = firstEvent([&](const SignGridEvent &x) { return ofBlock(x) && x.team && x.sortKey() == key; }))
            m_rows[teamRow].cells.insert(id, {true, signLayoutEventOf(*e)});
    }

    m_rows.append({SignRowKind::NewAthlete, label, mixed, {}, {}, &group, blockSex});
    const int newRow = int(m_rows.size()) - 1;
    for (const SignGridEvent &e : m_source.events)
        if (ofBlock(e) && !e.team)
            for (const int id : columnsFor(headersOf(e, sex), e.sortKey(), notThisBlock))
                m_rows[teamRow].faint.insert(id);
    for (const int id : m_order) {
        const int key = m_columns.at(id).sortKey;
        const SignGridEvent *own = firstEvent([&](const SignGridEvent &x) { return ofBlock(x) && !x.team && x.sortKey() == key; });
        if (own && !teamsOnly)
            m_rows[newRow].cells.insert(id, {true, signLayoutEventOf(*own)});
    }
    if (!teamsOnly) {
        for (const int id : m_order) {
            const int key = m_columns.at(id).sortKey;
            const auto inGroup = [&](const SignGridEvent &x, const QString &gName) {
                return x.gName == gName && x.sortKey() == key && sexFits(x);
            };
            const SignGridEvent *e = firstEvent([&](const SignGridEvent &x) { return !x.team && inGroup(x, group.gName); });
            if (!e)
                e = firstEvent([&](const SignGridEvent &x) {
                    return x.team && !x.eaLRS.isEmpty()
                           && (inGroup(x, group.gName) || inGroup(x, limits.mainGroupName));
                });
            if (!e)
                e = firstEvent([&](const SignGridEvent &x) { return !x.team && inGroup(x, limits.mainGroupName); });
            if (e)
                m_rows[newRow].cells.insert(id, {true, signLayoutEventOf(*e)});
        }
    }
    for (const int id : notThisBlock) {
        m_rows[teamRow].cells.remove(id);
        m_rows[newRow].cells.remove(id);
    }
}

void SignLayout::build()
{
    for (const SignGridGroup &group : m_source.groups)
        for (const QString &sex : kSignSexes)
            buildBlock(group, sex);
    // Rows that take no entry go, and the new-athlete rows of the mixed blocks: mixed
    // individual events are entered on the men's and women's rows.
    m_rows.removeIf([](const SignLayoutRow &row) {
        const bool anyOpen = std::any_of(row.cells.cbegin(), row.cells.cend(), [](const SignLayoutCell &c) { return c.open; });
        return !anyOpen || (row.mixed && row.kind == SignRowKind::NewAthlete);
    });
}

QList<SignGridBlock> SignLayout::blocks() const
{
    QHash<qint64, int> indexOf;
    for (int i = 0; i < m_source.events.size(); ++i)
        indexOf.insert(qint64(m_source.events.at(i).gID) * 10000 + m_source.events.at(i).eventID, i);
    QList<SignGridBlock> out;
    for (const SignLayoutRow &row : m_rows) {
        if (out.isEmpty() || out.last().label != row.label) {
            SignGridBlock block;
            block.gID = row.group->gID;
            block.gName = row.group->gName;
            block.subGroup = row.group->isSubGroup();
            block.sex = row.sex;
            block.label = row.label;
            out.append(block);
        }
        SignGridBlock &block = out.last();
        const bool team = row.kind == SignRowKind::Team;
        (team ? block.teamRow : block.athleteRows) = true;
        QList<int> &events = team ? block.teamEvents : block.athleteEvents;
        for (const int id : m_order) {
            const SignLayoutCell cell = row.cells.value(id);
            const int index = indexOf.value(qint64(cell.event.gID) * 10000 + cell.event.eventID, -1);
            if (cell.open && index >= 0 && !events.contains(index))
                events.append(index);
        }
    }
    return out;
}

void SignLayout::writeTo(GridModel &grid, SignGridMode mode) const
{
    const bool wasDrawing = grid.redraw();
    grid.setRedraw(false);
    const int eventCount = int(m_order.size());
    const int cols = SignCol::FirstEvent + eventCount + 1;
    grid.setRows(1);
    grid.clearCells();
    grid.setCols(0);
    grid.setCols(cols);
    grid.setFixedRows(1);
    grid.setFixedCols(2);
    grid.setMergeMode(GridMergeMode::Free);
    for (int c = 0; c < cols; ++c) {
        grid.setMergeCol(c, c == SignCol::Label);
        grid.setColHidden(c, false);
        grid.setColData(c, QVariant());
        grid.setCellData(0, c, QVariant());
        grid.setBackColor(0, c, std::nullopt);
        grid.setForeColor(0, c, std::nullopt);
    }
    for (int c = 0; c < SignCol::FirstEvent; ++c) {
        grid.setText(0, c, QString::fromUtf16(kSignFixedColumns[c].header));
        grid.setColWidth(c, kSignFixedColumns[c].width);
        grid.setColAlignment(c, kSignFixedColumns[c].align);
    }
    const int remark = cols - 1;
    grid.setText(0, remark, QString::fromUtf16(kSignRemarkColumn.header));
    grid.setColWidth(remark, kSignRemarkColumn.width);
    grid.setColAlignment(remark, kSignRemarkColumn.align);
    for (int i = 0; i < eventCount; ++i) {
        const int c = SignCol::FirstEvent + i;
        const SignLayoutColumn &column = m_columns.at(m_order.at(i));
        const bool outside = column.sortKey >= 1000;
        grid.setText(0, c, column.header);
        grid.setCellData(0, c, column.letter.isEmpty() ? QVariant() : QVariant(column.letter));
        grid.setColData(c, QVariant::fromValue(SignColumn{column.sortKey - (outside ? 1000 : 0), outside}));
        grid.setColWidth(c, kSignEventWidth);
        grid.setColAlignment(c, GridAlign::CenterCenter);
        grid.setBackColor(0, c, outside ? SignColor::OutsideHeader : SignColor::EventHeader);
        grid.setForeColor(0, c, SignColor::HeaderText);
    }

    SignGrid sign(grid);
    int labelBytes = 0;
    for (const SignLayoutRow &row : m_rows) {
        const int r = grid.rows();
        grid.setRows(r + 1);
        grid.setText(r, SignCol::Label, row.label);
        for (const QString &line : row.label.split(QStringLiteral("\r\n")))
            labelBytes = std::max(labelBytes, cp936Length(line));
        if (row.kind == SignRowKind::Team) {
            grid.setText(r, SignCol::Name, SignText::TeamRow);
            grid.setForeColor(r, SignCol::Marker, SignColor::Marker);
            for (int c = SignCol::Number; c < SignCol::FirstEvent; ++c)
                sign.shade(r, c);
        } else {
            grid.setText(r, SignCol::Marker, SignText::NewAthleteMarker);
            grid.setText(r, SignCol::Number, QStringLiteral("1"));
        }
        for (int i = 0; i < eventCount; ++i) {
            const int c = SignCol::FirstEvent + i;
            const int id = m_order.at(i);
            const SignLayoutCell cell = row.cells.value(id);
            if (cell.open)
                sign.open(r, c, cell.event);
            else
                sign.shade(r, c);
            if (row.faint.contains(id))
                grid.setForeColor(r, c, SignColor::Shade);
        }
    }
    // The label column fits its longest line (10.5-point type: about 105 twips a byte).
    grid.setColWidth(SignCol::Label, std::max(kSignLabelMinWidth, labelBytes * 105 + 180));

    if (mode == SignGridMode::Export) {
        for (int r = grid.rows() - 1; r >= grid.fixedRows(); --r) {
            for (int c = SignCol::Birth; c < grid.cols(); ++c)
                if (grid.cellLocked(r, c))
                    grid.setText(r, c, SignText::ExportShade);
            if (sign.rowKind(r) == SignRowKind::Team)
                continue;
            const SignBlock block = SignGrid::parseLabel(sign.blockLabel(r), m_source.limits.mainGroupName);
            const int limit = m_source.limits.sexLimit(block.groupName, block.sex);
            const int rows = limit < 2 ? kSignExportRows : limit;
            for (int n = rows; n >= 2; --n) {
                grid.insertRow(r + 1);
                for (int c = 0; c < grid.cols(); ++c) {
                    grid.setText(r + 1, c, grid.text(r, c));
                    grid.setCellLocked(r + 1, c, grid.cellLocked(r, c));
                    grid.setBackColor(r + 1, c, grid.backColor(r, c));
                    grid.setForeColor(r + 1, c, grid.foreColor(r, c));
                    grid.setCellData(r + 1, c, grid.cellData(r, c));
                }
                grid.setText(r + 1, SignCol::Number, QString::number(n));
            }
        }
    }
    grid.setRedraw(wasDrawing);
}

} // namespace

void BuildSignGrid(GridModel &grid, const SignGridSource &source, SignGridMode mode)
{
    SignLayout layout(source);
    layout.build();
    layout.writeTo(grid, mode);
}

QList<SignGridBlock> signGridBlocks(const SignGridSource &source)
{
    SignLayout layout(source);
    layout.build();
    return layout.blocks();
}

namespace {

// The blank forms' type (the document's body text) and the text width of an A4 page under the
// paper's margins, upright (21 cm less 2.5 and 2) and across (29.7 cm less the same).
constexpr double kBlankFormPoints = 10.5;
constexpr double kBlankFormUprightCm = 16.5;
constexpr double kBlankFormAcrossCm = 25.2;

double blankFormWidthCm(const GridModel &grid)
{
    double total = 0;
    for (int c = 0; c < grid.cols(); ++c)
        if (!grid.colHidden(c) && grid.colWidth(c) >= 100)
            total += gridColumnCm(grid.colWidth(c));
    return total;
}

// The grid twips a column needs for each of the lines to stand whole.
int blankFormLinesTwips(const QStringList &lines)
{
    double cm = 0;
    for (const QString &line : lines)
        cm = std::max(cm, markupLineWidth(line, kBlankFormPoints));
    return gridColumnTwips(cm);
}

// A heading's line cut where it may break: after a comma, and before a number that follows
// Chinese text (a hurdle's height after its words).
QStringList blankFormPieces(const QString &line)
{
    QStringList pieces{QString()};
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (!pieces.last().isEmpty() && c.isDigit() && line.at(i - 1).unicode() >= 0x80)
            pieces.append(QString());
        pieces.last() += c;
        if ((c == QLatin1Char(',') || c == QChar(0xFF0C) || c == QChar(0x3001)) && i + 1 < line.size())
            pieces.append(QString());
    }
    return pieces;
}

// The pieces set on as few lines as hold them in cm.
QStringList blankFormPacked(const QStringList &pieces, double cm)
{
    QStringList lines;
    for (const QString &piece : pieces) {
        if (!lines.isEmpty() && markupLineWidth(lines.last() + piece, kBlankFormPoints) <= cm)
            lines.last() += piece;
        else
            lines.append(piece);
    }
    return lines;
}

void fitBlankFormHeadings(BlankSignForm &form)
{
    GridModel &grid = *form.grid;
    for (int c = SignCol::FirstEvent; c < grid.cols() - 1; ++c) {
        const QString name = grid.text(0, c).section(QStringLiteral("\r\n"), 0, 0);
        grid.setColWidth(c, std::max(grid.colWidth(c), blankFormLinesTwips({name})));
    }
    form.landscape = blankFormWidthCm(grid) > kBlankFormUprightCm;
    // The lines under the names (a hurdles' heights and spacings) stand whole where the page
    // has room, the column that widens least first; where it has not, they break at their
    // commas and before their numbers, on as few lines as the room left holds.
    const double room = (form.landscape ? kBlankFormAcrossCm : kBlankFormUprightCm) - 0.05;
    QList<std::pair<int, int>> wider; // the twips a column gains, the column
    for (int c = SignCol::FirstEvent; c < grid.cols() - 1; ++c)
        if (!grid.colHidden(c))
            if (const int gain = blankFormLinesTwips(grid.text(0, c).split(QStringLiteral("\r\n"))) - grid.colWidth(c); gain > 0)
                wider.append({gain, c});
    std::stable_sort(wider.begin(), wider.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[gain, c] : wider) {
        const int own = grid.colWidth(c);
        const double widest = gridColumnCm(own) + std::max(0.0, room - blankFormWidthCm(grid));
        QStringList lines = grid.text(0, c).split(QStringLiteral("\r\n"));
        if (gridColumnCm(own + gain) <= widest) {
            grid.setColWidth(c, own + gain);
            continue;
        }
        QStringList set{lines.takeFirst()};
        for (const QString &line : lines) {
            // A piece wider than the room left widens the column all the same: the others
            // share its lines.
            const QStringList pieces = blankFormPieces(line);
            double width = widest;
            for (const QString &piece : pieces)
                width = std::max(width, markupLineWidth(piece, kBlankFormPoints));
            set += blankFormPacked(pieces, width);
        }
        grid.setText(0, c, set.join(QStringLiteral("\r\n")));
        grid.setColWidth(c, std::max(own, blankFormLinesTwips(set)));
    }
}

} // namespace

bool buildBlankSignForms(DataAccess &da, std::vector<BlankSignForm> &forms, QString *error)
{
    forms.clear();
    const auto groups = readMainGroups(da, error);
    if (!groups)
        return false;
    for (const MainGroupItem &item : *groups) {
        const auto source = readSignGridSource(da, item.GgID, error);
        if (!source) {
            forms.clear();
            return false;
        }
        BlankSignForm form;
        form.GgID = item.GgID;
        form.groupName = item.gName;
        form.grid = std::make_unique<GridModel>();
        BuildSignGrid(*form.grid, *source, SignGridMode::Export);
        // The meet's switches leave out the same columns as on the entry form.
        ApplySignColumns(*form.grid, BmLimit::read(da));
        form.grid->setColHidden(SignCol::Marker, true);
        form.grid->setText(0, SignCol::Label, QStringLiteral("组别"));
        fitBlankFormHeadings(form);
        forms.push_back(std::move(form));
    }
    return true;
}
