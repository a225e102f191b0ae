#include "books/awardchapters.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/recordset.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace {

constexpr int kAwardColumns = 6;
// Names after the unit's cell on a row of the athletes' and coaches' tables.
constexpr int kAwardNamesPerRow = kAwardColumns - 1;

// The names of one unit, in print order.
struct AwardTeamNames {
    int tID = 0;
    QString tName;
    QStringList names;
};

// One group's part of a chapter.
struct AwardGroupPart {
    int gID = 0;
    QString gName;
    QList<AwardTeamNames> teams;
};

bool awardOnA4(const QString &paper)
{
    return paper == QStringLiteral("A4");
}

double awardColumnCm(const QString &paper)
{
    return awardOnA4(paper) ? 2.75 : 2.48;
}

// What a column holds at the rows' 12 points, in half-width characters: a longer text is set
// narrower rather than wrapping out of the row's fixed height.
int awardColumnUnits(const QString &paper)
{
    return awardOnA4(paper) ? 12 : 10;
}

// Groups in gID order; rows (gID, gName) of the query.
std::optional<QList<AwardGroupPart>> readAwardGroups(DataAccess &da, QString *error)
{
    const auto rs = da.OpenRs(QStringLiteral("SELECT gID, gName FROM tb_Group ORDER BY gID"));
    if (!rs) {
        failWith(error, QStringLiteral("组别读取失败：") + da.lastError().text());
        return std::nullopt;
    }
    QList<AwardGroupPart> groups;
    for (; !rs->Eof(); rs->MoveNext())
        groups.append({rs->value(0).toInt(), rs->text(1), {}});
    return groups;
}

// Puts the rows of a query (gID, tID, tName, name) into their groups, one entry per unit in the
// query's order; names that are null or empty only make the unit known.
bool fillAwardGroups(QList<AwardGroupPart> &groups, DataAccess &da, const QString &sql, const QString &what, QString *error)
{
    const auto rs = da.OpenRs(sql);
    if (!rs)
        return failWith(error, what + da.lastError().text());
    for (; !rs->Eof(); rs->MoveNext()) {
        const int gID = rs->value(0).toInt();
        const int tID = rs->value(1).toInt();
        for (AwardGroupPart &group : groups) {
            if (group.gID != gID)
                continue;
            if (group.teams.isEmpty() || group.teams.last().tID != tID)
                group.teams.append({tID, rs->text(2), {}});
            group.teams.last().names.append(rs->text(3));
            break;
        }
    }
    return true;
}

MarkupAttrs awardRowAttrs()
{
    return {{QStringLiteral("LH"), QStringLiteral(".8")}, {QStringLiteral("FZ"), QStringLiteral("12")}};
}

// The group's heading and the start of its table of six equal columns.
void beginAwardTable(MarkupWriter &out, const QString &gName, const QString &paper)
{
    out.paragraph(gName, QStringLiteral("RCtf"));
    out.begin(QStringLiteral("tt"), {{QStringLiteral("br"), QStringLiteral("0")}});
    out.columnWidths(QList<double>(kAwardColumns, awardColumnCm(paper)));
    out.alignments(QStringLiteral("-|-|-|-|-|-"));
}

// A row padded with empty cells to the table's six.
void writeAwardRow(MarkupWriter &out, QList<MarkupCell> cells)
{
    while (cells.size() < kAwardColumns)
        cells.append(MarkupCell());
    out.row(cells, awardRowAttrs());
}

// Each unit's names five to a row, after the unit's name in bold on its first row and an empty
// bold cell on the rows that go on.
void writeNamesByTeam(MarkupWriter &out, const AwardGroupPart &group, const QString &paper)
{
    const int units = awardColumnUnits(paper);
    beginAwardTable(out, group.gName, paper);
    for (const AwardTeamNames &team : group.teams) {
        for (qsizetype first = 0; first < team.names.size(); first += kAwardNamesPerRow) {
            const QString lead = first == 0 ? team.tName + QStringLiteral("：") : QString();
            MarkupCell leadCell(MarkText().bold(lead));
            leadCell.shrinkPercent = fitTextPercent(lead, units);
            QList<MarkupCell> cells{leadCell};
            for (const QString &name : team.names.mid(first, kAwardNamesPerRow))
                cells.append(FitTextWidth(name, units));
            writeAwardRow(out, cells);
        }
    }
    out.end();
}

} // namespace

bool WriteFairPlayChapter(MarkupWriter &out, DataAccess &da, const QString &paper, QString *error)
{
    std::optional<QList<AwardGroupPart>> teams = readAwardGroups(da, error);
    if (!teams)
        return false;
    QList<AwardGroupPart> athletes = *teams;
    // A unit's own name stands in the name column of the units' table.
    if (!fillAwardGroups(*teams, da, QStringLiteral("SELECT gID, tID, tName, tName FROM tb_Team WHERE sel = 1 ORDER BY tID"),
                         QStringLiteral("风尚奖代表队读取失败："), error)
        || !fillAwardGroups(athletes, da,
                            QStringLiteral("SELECT t.gID, a.tID, t.tName, a.name FROM tb_Team t INNER JOIN tb_Ath a ON t.tID = a.tID"
                                           " WHERE a.sel = 1 ORDER BY t.gID, a.tID, a.sex, a.name"),
                            QStringLiteral("风尚奖运动员读取失败："), error))
        return false;

    const int units = awardColumnUnits(paper);
    out.beginChapter(QStringLiteral("体育道德风尚奖"));
    out.paragraph(QStringLiteral("代表队"), QStringLiteral("RCunit"));
    for (const AwardGroupPart &group : std::as_const(*teams)) {
        if (group.teams.isEmpty())
            continue;
        beginAwardTable(out, group.gName, paper);
        QList<MarkupCell> cells;
        for (const AwardTeamNames &team : group.teams) {
            cells.append(FitTextWidth(team.tName, units));
            if (cells.size() == kAwardColumns) {
                writeAwardRow(out, cells);
                cells.clear();
            }
        }
        if (!cells.isEmpty())
            writeAwardRow(out, cells);
        out.end();
    }
    out.paragraph(QStringLiteral("运动员"), QStringLiteral("RCunit"));
    for (const AwardGroupPart &group : std::as_const(athletes))
        if (!group.teams.isEmpty())
            writeNamesByTeam(out, group, paper);
    out.end();
    return true;
}

bool WriteCoachChapter(MarkupWriter &out, DataAccess &da, const QString &paper, QString *error)
{
    std::optional<QList<AwardGroupPart>> groups = readAwardGroups(da, error);
    if (!groups)
        return false;
    if (!fillAwardGroups(*groups, da,
                         QStringLiteral("SELECT t.gID, t.tID, t.tName, c.Coach FROM tb_ExCoach c"
                                        " INNER JOIN tb_Team t ON c.tID = t.tID INNER JOIN tb_Group g ON g.gID = t.gID"
                                        " ORDER BY t.gID, t.tID, c.Pos"),
                         QStringLiteral("优秀教练读取失败："), error))
        return false;
    bool any = false;
    for (const AwardGroupPart &group : std::as_const(*groups))
        any = any || !group.teams.isEmpty();
    if (!any)
        return true;
    out.beginChapter(QStringLiteral("优秀教练员"));
    for (const AwardGroupPart &group : std::as_const(*groups))
        if (!group.teams.isEmpty())
            writeNamesByTeam(out, group, paper);
    out.end();
    return true;
}
