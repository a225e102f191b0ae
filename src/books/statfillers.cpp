#include "books/statfillers.h"

#include "books/statgrid.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/recordset.h"
#include "core/fileutil.h"
#include "core/texthelpers.h"
#include "platform/gridmodel.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <cmath>
#include <tuple>

namespace {

// Columns of the team totals up to the events.
enum TotalCol { TotalPlace, TotalName, TotalScore, TotalBase, TotalLabel, TotalSub, TotalRecord, TotalGrade, TotalDeduct, TotalEvents };

const QString kTotalFormat = QStringLiteral("^名次|<代表队|^总分|^基础分|^小计|^小计|^纪录加分|^等级加分|^扣分");
// Rows of the totals are at least this high (twips), rows of the combined totals this.
constexpr int kTotalRowTwips = 360;
constexpr int kComTotalRowTwips = 400;

// A place that is no rank (no score, a negative total) shows blank.
QString fillPlaceText(int pos)
{
    return pos > 100 ? QString() : QString::number(pos);
}

QString fillCountText(int n)
{
    return n == 0 ? QString() : QString::number(n);
}

bool fillIsZero(double value)
{
    return std::abs(value) < 0.005;
}

// Record and grade points and the deduction of a team row.
struct FillFigures {
    int re = 0;
    int dj = 0;
    int dnc = 0;

    static FillFigures of(const StatScoreRow &row) { return {row.reScore, row.djScore, row.dncScore}; }
    FillFigures &operator+=(const FillFigures &o)
    {
        re += o.re;
        dj += o.dj;
        dnc += o.dnc;
        return *this;
    }
    FillFigures &operator-=(const FillFigures &o)
    {
        re -= o.re;
        dj -= o.dj;
        dnc -= o.dnc;
        return *this;
    }
};

// The points of the scoring results of a family, by group, team number, sex (its first
// character) and event, each list highest first.
using FillPointKey = std::tuple<int, int, QString, QString>;
using FillPoints = QMap<FillPointKey, QList<double>>;

// Rows of a family (its main group GgID), in a sex view only those whose sex column (sexOf, an
// SQL expression) holds the view's sex word followed by suffix; runs the query (its %1 takes
// the sex condition) and gives it open, or nullptr with why in *error.
std::unique_ptr<Recordset> fillFamilyRows(DataAccess &da, const QString &sql, int GgID, StatSexView view, const QString &sexOf,
                                          const QString &suffix, const QString &what, QString *error)
{
    QVariantMap binds{{QStringLiteral("gg"), GgID}};
    QString sex;
    if (view != StatSexView::Team) {
        sex = QStringLiteral(" AND %1 = :sex").arg(sexOf);
        binds.insert(QStringLiteral("sex"), statSexWord(statSexOf(view)) + suffix);
    }
    auto rs = da.OpenRs(sql.arg(sex), {}, {}, SqlBinds(binds));
    if (!rs)
        failWith(error, what + QStringLiteral("：") + da.lastError().text());
    return rs;
}

// The event columns of a family: its selected events (of one sex in the sex views), each name
// once, in the order of the event numbers.
bool fillReadEvents(DataAccess &da, int GgID, StatSexView view, QStringList *events, QString *error)
{
    // The catalogue names the sexes 男子, 女子.
    const auto rs = fillFamilyRows(
        da,
        QStringLiteral("SELECT E.event FROM tb_evID AS E INNER JOIN tb_JBevent AS J ON E.evID = J.evID"
                       " INNER JOIN tb_Event AS V ON J.eventID = V.eventID INNER JOIN tb_Group AS G ON G.gID = V.gID"
                       " WHERE V.sel = 1 AND G.GgID = :gg%1 GROUP BY E.event, E.evID % 100 ORDER BY E.evID % 100, MIN(E.evID)"),
        GgID, view, QStringLiteral("E.sex"), QStringLiteral("子"), QStringLiteral("读取项目"), error);
    if (!rs)
        return false;
    QSet<QString> seen;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString event = rs->text(0);
        if (!seen.contains(event)) {
            seen.insert(event);
            events->append(event);
        }
    }
    return true;
}

bool fillReadPoints(DataAccess &da, int GgID, StatSexView view, FillPoints *points, QString *error)
{
    const auto rs = fillFamilyRows(
        da,
        QStringLiteral("SELECT R.gID, A.tID % 1000, E.event, A.sex, R.score FROM tb_Result AS R"
                       " INNER JOIN tb_Ath AS A ON A.athID = R.athID INNER JOIN tb_JBevent AS J ON J.eventID = R.eventID"
                       " INNER JOIN tb_evID AS E ON E.evID = J.evID INNER JOIN tb_Group AS G ON G.gID = R.gID"
                       " WHERE R.score > 0 AND G.GgID = :gg%1 ORDER BY R.score DESC"),
        GgID, view, QStringLiteral("SUBSTR(A.sex, 1, 1)"), QString(), QStringLiteral("读取运动员得分"), error);
    if (!rs)
        return false;
    for (; !rs->Eof(); rs->MoveNext())
        (*points)[{rs->value(0).toInt(), rs->value(1).toInt(), rs->text(3).left(1), rs->text(2)}].append(rs->value(4).toDouble());
    return true;
}

} // namespace

StatFill FillTotalGrid(const StatsEngine &engine, const StatGroup &group, StatSexView view, GridModel &grid, QString *error)
{
    if (group.combined)
        return FillComGroupTotalGrid(engine, group, view, grid);
    const StatSex mainSex = statSexOf(view);
    const QList<StatSex> subSexes = view == StatSexView::Team ? QList<StatSex>{StatSex::Men, StatSex::Women, StatSex::Mixed}
                                                              : QList<StatSex>{mainSex};
    // A copy of the group's teams, in the order of their ranks.
    QList<StatScoreRow> teams;
    for (const StatScoreRow &r : engine.scoreRows(mainSex))
        if (r.gID == group.id)
            teams.append(r);
    if (teams.isEmpty()) {
        ShowNoInfo(grid);
        return StatFill::NoInfo;
    }
    QStringList events;
    FillPoints points;
    if (!fillReadEvents(engine.data(), group.GgID, view, &events, error)
        || !fillReadPoints(engine.data(), group.GgID, view, &points, error)) {
        ShowNoInfo(grid);
        return StatFill::Failed;
    }
    // Place, name, total, base score, label and subtotal stay in view.
    SetupStatGrid(grid, 10.5, TotalSub + 1, kTotalFormat);
    // The event columns take their names as they are (a name may hold any character).
    grid.setCols(TotalEvents + int(events.size()));
    for (qsizetype e = 0; e < events.size(); ++e) {
        grid.setText(0, TotalEvents + int(e), events[e]);
        grid.setAlignment(0, TotalEvents + int(e), GridAlign::CenterCenter);
    }

    // The groups whose rows a team shows: a main group's family, in gID order, else the group.
    QList<int> shownGroups{group.id};
    if (group.isMain())
        for (const StatGroup &g : engine.groups())
            if (!g.combined && g.GgID == group.id && g.id != group.id)
                shownGroups.append(g.id);
    std::sort(shownGroups.begin(), shownGroups.end());
    // The rows of each sex's copy by group and team number.
    QList<QHash<qint64, const StatScoreRow *>> bySex;
    for (const StatSex sex : subSexes) {
        QHash<qint64, const StatScoreRow *> index;
        for (const StatScoreRow &r : engine.scoreRows(sex))
            index.insert(qint64(r.gID) * 1000 + r.tID, &r);
        bySex.append(index);
    }

    const bool withBase = engine.includeBase();
    for (const StatScoreRow &team : teams) {
        const QStringList leading{fillPlaceText(team.pos), team.tName, FormatNum2(float(team.allScore), false),
                                  withBase && !fillIsZero(team.deScore) ? FormatNum2(float(team.deScore), false)
                                                                        : QStringLiteral(" ")};
        const auto addRow = [&]() {
            const int r = grid.rows();
            grid.setRows(r + 1);
            for (int c = 0; c < leading.size(); ++c)
                grid.setText(r, c, leading[c]);
            grid.setRowData(r, team.otID);
            return r;
        };
        bool anyRow = false;
        for (qsizetype s = 0; s < subSexes.size(); ++s) {
            const QString sexWord = statSexWord(subSexes[s]);
            QList<const StatScoreRow *> rows;
            for (const int gID : shownGroups)
                if (const StatScoreRow *row = bySex[s].value(qint64(gID) * 1000 + team.tID))
                    rows.append(row);
            // The main group's row holds its sub-groups' figures added in; its own line shows
            // only its own, so that the lines add up to the total.
            FillFigures ofSubGroups;
            for (const StatScoreRow *row : rows)
                if (row->gID != group.id)
                    ofSubGroups += FillFigures::of(*row);
            for (const StatScoreRow *row : rows) {
                FillFigures f = FillFigures::of(*row);
                if (row->gID == group.id)
                    f -= ofSubGroups;
                double subtotal = f.re + f.dj + f.dnc;
                QStringList cells;
                for (const QString &event : events) {
                    QStringList shown;
                    for (const double p : points.value({row->gID, row->tID, sexWord, event})) {
                        subtotal += p;
                        shown << FormatNum2(float(p), false);
                    }
                    cells << shown.join(QStringLiteral("\r\n"));
                }
                if (f.re == 0 && f.dj == 0 && f.dnc == 0 && fillIsZero(subtotal))
                    continue;
                const bool otherGroup = row->gID != group.id;
                QString label;
                if (view == StatSexView::Team)
                    label = otherGroup ? row->gName + QLatin1Char(' ') + sexWord : sexWord;
                else if (otherGroup)
                    label = row->gName;
                const int r = addRow();
                grid.setText(r, TotalLabel, label);
                grid.setText(r, TotalSub, FormatNum2(float(subtotal), false));
                grid.setText(r, TotalRecord, fillCountText(f.re));
                grid.setText(r, TotalGrade, fillCountText(f.dj));
                grid.setText(r, TotalDeduct, fillCountText(f.dnc));
                for (qsizetype e = 0; e < cells.size(); ++e)
                    grid.setText(r, TotalEvents + int(e), cells[e]);
                anyRow = true;
            }
        }
        // A team without anything by sex shows only when it has a total (a base score, say).
        if (!anyRow && team.allScore > 0 && !fillIsZero(team.allScore))
            addRow();
    }

    grid.setMergeMode(GridMergeMode::Restrict);
    grid.setMergeRow(0, true);
    for (int c = TotalPlace; c <= TotalBase; ++c)
        grid.setMergeCol(c, true);
    for (int r = 1; r < grid.rows(); ++r)
        for (int c = TotalEvents; c < grid.cols(); ++c)
            grid.setAlignment(r, c, GridAlign::CenterTop);
    for (int c = 0; c < grid.cols(); ++c) {
        QString heading = grid.text(0, c);
        SplitNumText(heading);
        grid.setText(0, c, heading);
    }
    // Label and subtotal say nothing in a sex view of a group without sub-groups.
    if (view != StatSexView::Team && engine.subGroupCount(group.id) == 0) {
        grid.removeCol(TotalSub);
        grid.removeCol(TotalLabel);
    }
    if (!FinishStatGrid(grid, true))
        return StatFill::NoInfo;
    for (int r = grid.fixedRows(); r < grid.rows(); ++r)
        if (grid.rowHeight(r) < kTotalRowTwips)
            grid.setRowHeight(r, kTotalRowTwips);
    return StatFill::Shown;
}

StatFill FillComGroupTotalGrid(const StatsEngine &engine, const StatGroup &group, StatSexView view, GridModel &grid)
{
    QList<const StatComScoreRow *> teams;
    for (const StatComScoreRow &r : engine.comScoreRows(statSexOf(view)))
        if (r.cgID == group.id)
            teams.append(&r);
    if (!group.combined || teams.isEmpty()) {
        ShowNoInfo(grid);
        return StatFill::NoInfo;
    }
    SetupStatGrid(grid, 14, 2, QStringLiteral("^名次|<代表队|^总  分"));
    grid.setRows(int(teams.size()) + 1);
    for (qsizetype i = 0; i < teams.size(); ++i) {
        const int r = int(i) + 1;
        grid.setText(r, 0, fillPlaceText(teams[i]->pos));
        grid.setText(r, 1, teams[i]->ctName);
        grid.setText(r, 2, FormatNum2(float(teams[i]->allScore), false));
    }
    if (!FinishStatGrid(grid, true))
        return StatFill::NoInfo;
    for (int c = 0; c < grid.cols(); ++c)
        grid.setColWidth(c, grid.colWidth(c) * 3 / 2);
    for (int r = grid.fixedRows(); r < grid.rows(); ++r)
        if (grid.rowHeight(r) < kComTotalRowTwips)
            grid.setRowHeight(r, kComTotalRowTwips);
    return StatFill::Shown;
}

StatFill FillMedalGrid(const StatsEngine &engine, const StatGroup &group, StatSexView view, GridModel &grid)
{
    struct MedalRow {
        int pos;
        QString name;
        QList<int> poss;
    };
    const StatSex sex = statSexOf(view);
    QList<MedalRow> rows;
    if (group.combined) {
        for (const StatComPlaceRow &r : engine.comPlaceRows(sex))
            if (r.cgID == group.id)
                rows.append({r.pos, r.ctName, r.poss});
    } else {
        for (const StatPlaceRow &r : engine.placeRows(sex))
            if (r.gID == group.id)
                rows.append({r.pos, r.tName, r.poss});
    }
    if (rows.isEmpty()) {
        ShowNoInfo(grid);
        return StatFill::NoInfo;
    }
    static const QStringList further{
        QStringLiteral("四"),   QStringLiteral("五"),   QStringLiteral("六"),   QStringLiteral("七"),   QStringLiteral("八"),
        QStringLiteral("九"),   QStringLiteral("十"),   QStringLiteral("十一"), QStringLiteral("十二"), QStringLiteral("十三"),
        QStringLiteral("十四"), QStringLiteral("十五"), QStringLiteral("十六"), QStringLiteral("十七"), QStringLiteral("十八"),
        QStringLiteral("十九"), QStringLiteral("二十")};
    qsizetype places = 0;
    for (const MedalRow &r : rows)
        places = std::max(places, r.poss.size());
    const int extra = int(std::clamp<qsizetype>(places - 3, 0, further.size()));
    QString format = QStringLiteral("^名次|<代表队|^金|^银|^铜|^总牌");
    for (int i = 0; i < extra; ++i)
        format += QStringLiteral("|^") + further[i];
    SetupStatGrid(grid, 12, 2, format);
    constexpr int gold = 2;
    constexpr int medals = 5;
    grid.setRows(int(rows.size()) + 1);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int r = int(i) + 1;
        const MedalRow &m = rows[i];
        grid.setText(r, 0, QString::number(m.pos));
        grid.setText(r, 1, m.name);
        for (int p = 0; p < 3; ++p)
            grid.setText(r, gold + p, QString::number(m.poss.value(p)));
        grid.setText(r, medals, QString::number(m.poss.value(0) + m.poss.value(1) + m.poss.value(2)));
        for (int p = 0; p < extra; ++p)
            grid.setText(r, medals + 1 + p, QString::number(m.poss.value(3 + p)));
    }
    // Zero counts blank; a count column left without any count goes (gold too, when nobody won).
    for (int c = grid.cols() - 1; c >= gold; --c) {
        bool any = false;
        for (int r = 1; r < grid.rows(); ++r) {
            if (grid.text(r, c) == QStringLiteral("0"))
                grid.setText(r, c, QString());
            else
                any = true;
        }
        if (!any)
            grid.removeCol(c);
    }
    grid.setMergeMode(GridMergeMode::Free);
    grid.setMergeCol(0, true);
    return FinishStatGrid(grid, false) ? StatFill::Shown : StatFill::NoInfo;
}
