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

// What the tables say of a place or points counted from a round whose scoring view is not
// finished: they are no final figures yet.
const QString kRoundUnfinished = QStringLiteral("（未完成）");

// A figure with the part of it that comes from rounds not finished: "5（含2未完成）".
QString withUnfinished(const QString &figure, const QString &unfinished)
{
    return figure + QStringLiteral("（含%1未完成）").arg(unfinished);
}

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
// character) and event, each list highest first; each marked when its round is not finished.
using FillPointKey = std::tuple<int, int, QString, QString>;
struct FillPoint {
    double points = 0;
    bool unfinished = false;
};
using FillPoints = QMap<FillPointKey, QList<FillPoint>>;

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
        QStringLiteral("SELECT R.gID, A.tID % 1000, E.event, A.sex, R.score, ") + statRoundUnfinished(QStringLiteral("R"))
            + QStringLiteral(" FROM tb_Result AS R"
                             " INNER JOIN tb_Ath AS A ON A.athID = R.athID INNER JOIN tb_JBevent AS J ON J.eventID = R.eventID"
                             " INNER JOIN tb_evID AS E ON E.evID = J.evID INNER JOIN tb_Group AS G ON G.gID = R.gID"
                             " WHERE R.score > 0 AND G.GgID = :gg%1 ORDER BY R.score DESC"),
        GgID, view, QStringLiteral("SUBSTR(A.sex, 1, 1)"), QString(), QStringLiteral("读取运动员得分"), error);
    if (!rs)
        return false;
    for (; !rs->Eof(); rs->MoveNext())
        (*points)[{rs->value(0).toInt(), rs->value(1).toInt(), rs->text(3).left(1), rs->text(2)}].append(
            {rs->value(4).toDouble(), rs->value(5).toInt() != 0});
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
                    for (const FillPoint &p : points.value({row->gID, row->tID, sexWord, event})) {
                        subtotal += p.points;
                        shown << FormatNum2(float(p.points), false) + (p.unfinished ? kRoundUnfinished : QString());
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
        // As the member teams' points, a total with points of rounds not finished says how many.
        const QString total = FormatNum2(float(teams[i]->allScore), false);
        grid.setText(r, 2, fillIsZero(teams[i]->unfinishedScore)
                               ? total
                               : withUnfinished(total, FormatNum2(float(teams[i]->unfinishedScore), false)));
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
        QList<int> unfinished; // of poss, place by place, those from rounds not finished
    };
    const StatSex sex = statSexOf(view);
    QList<MedalRow> rows;
    if (group.combined) {
        for (const StatComPlaceRow &r : engine.comPlaceRows(sex))
            if (r.cgID == group.id)
                rows.append({r.pos, r.ctName, r.poss, r.unfinished});
    } else {
        for (const StatPlaceRow &r : engine.placeRows(sex))
            if (r.gID == group.id)
                rows.append({r.pos, r.tName, r.poss, engine.unfinishedPlaces(sex, r.tID)});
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
    const auto countText = [](int count, const MedalRow &m, int firstPlace, int lastPlace) {
        int open = 0;
        for (int p = firstPlace; p <= lastPlace; ++p)
            open += m.unfinished.value(p - 1);
        return open > 0 ? withUnfinished(QString::number(count), QString::number(open)) : QString::number(count);
    };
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
            grid.setText(r, gold + p, countText(m.poss.value(p), m, p + 1, p + 1));
        grid.setText(r, medals, countText(m.poss.value(0) + m.poss.value(1) + m.poss.value(2), m, 1, 3));
        for (int p = 0; p < extra; ++p)
            grid.setText(r, medals + 1 + p, countText(m.poss.value(3 + p), m, 4 + p, 4 + p));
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

namespace {

// Place titles of the event placings: 第一名 … 第八名, then 第9名 ….
QString placeTitle(int place)
{
    static const QStringList words{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
                                   QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("七"), QStringLiteral("八")};
    return QStringLiteral("第") + (place <= words.size() ? words[place - 1] : QString::number(place)) + QStringLiteral("名");
}

// The leading number of a text (the scoring rule "8、7、6…" gives 8); 0 without one.
int placeLeadingNumber(const QString &text)
{
    int n = 0;
    for (const QChar ch : text.trimmed()) {
        if (!ch.isDigit() || n > 100000)
            break;
        n = n * 10 + ch.digitValue();
    }
    return n;
}

// One scoring result of the event placings.
struct PlaceResult {
    int mpos = 0;
    QString result;
    QString name;        // the athlete's name, or the team letter of a team entry
    qint64 athID = 0;
    QString tName;
    QString event;
    QString sex;         // first character of the event's sex name
    int gID = 0;
    int eventID = 0;
    int roundID = 0;
    bool final = true; // its round's scoring view stands finished
};

// The runners of a relay entry in leg order, by group, event, round and entry.
using PlaceLegKey = std::tuple<int, int, int, qint64>;
struct PlaceRunner {
    QString name;
    QString sex;
};

StatFill placeFailed(GridModel &grid, QString *error, const QString &what, DataAccess &da)
{
    failWith(error, what + QStringLiteral("：") + da.lastError().text());
    ShowNoInfo(grid);
    return StatFill::Failed;
}

// What a place cell holds for one result.
QString placeCellText(const PlaceResult &r, bool relay, bool mixed, const QList<PlaceRunner> &runners)
{
    QString text = r.result + QStringLiteral("\r\n");
    if (relay)
        for (const PlaceRunner &runner : runners)
            text += runner.name + (mixed ? QStringLiteral("(") + runner.sex.left(1) + QStringLiteral(")") : QString())
                    + QStringLiteral("\r\n");
    if (!r.name.isEmpty())
        text += r.name + QStringLiteral("\r\n");
    return text + r.tName;
}

} // namespace

StatFill FillPlaceGrid(const StatsEngine &engine, const StatGroup &group, int maxPlaces, GridModel &grid, QString *error)
{
    if (group.combined) {
        ShowNoInfo(grid);
        return StatFill::NoInfo;
    }
    DataAccess &da = engine.data();
    // How many places: the best scoring place of the group and its sub-groups, else what its
    // scoring rule awards.
    int places = 0;
    {
        auto rs = da.OpenRs(QStringLiteral("SELECT MAX(R.mpos) FROM tb_Result AS R INNER JOIN tb_Group AS G ON G.gID = R.gID"
                                           " WHERE R.score > 0 AND (G.gID = :g1 OR G.GgID = :g2)"),
                            {}, {}, {{QStringLiteral("g1"), group.id}, {QStringLiteral("g2"), group.id}});
        if (!rs)
            return placeFailed(grid, error, QStringLiteral("读取名次"), da);
        if (!rs->Eof())
            places = rs->value(0).toInt();
        if (places <= 0) {
            auto rule = da.OpenRs(QStringLiteral("SELECT FDC FROM tb_Group WHERE gID = :g"), {}, {}, {{QStringLiteral("g"), group.id}});
            if (!rule)
                return placeFailed(grid, error, QStringLiteral("读取计分办法"), da);
            if (!rule->Eof())
                places = placeLeadingNumber(rule->text(0).section(QStringLiteral("、"), 0, 0));
        }
        places = std::min(places, maxPlaces);
    }
    // A main group shows its whole family, a sub-group itself.
    const QString familyColumn = group.isMain() ? QStringLiteral("G.GgID") : QStringLiteral("G.gID");
    const int familyKey = group.isMain() ? group.GgID : group.id;

    QList<PlaceResult> results;
    {
        // A place of a round whose scoring view (its one heat, or all its heats) is not finished
        // is no final place: the row says so.
        auto rs = da.OpenRs(QStringLiteral("SELECT R.mpos, R.result, IIF(IFNULL(A.name, '') <> '', A.name, A.eTeam), A.athID, T.tName,"
                                           " E.event, SUBSTR(E.sex, 1, 1), G.gID, R.eventID, R.roundID, NOT ")
                                + statRoundUnfinished(QStringLiteral("R"))
                                + QStringLiteral(" FROM tb_Result AS R INNER JOIN tb_Group AS G ON R.gID = G.gID"
                                           " INNER JOIN tb_Ath AS A ON A.athID = R.athID INNER JOIN tb_Team AS T ON T.tID = A.tID"
                                           " INNER JOIN tb_JBevent AS J ON J.eventID = R.eventID INNER JOIN tb_evID AS E ON E.evID = J.evID"
                                           " WHERE %1 = :family AND R.mpos <= :places AND R.score > 0"
                                           " ORDER BY R.mpos, R.roundID DESC, R.sgID, R.LO, R.athID")
                                .arg(familyColumn),
                            {}, {}, {{QStringLiteral("family"), familyKey}, {QStringLiteral("places"), places}});
        if (!rs)
            return placeFailed(grid, error, QStringLiteral("读取成绩"), da);
        for (; !rs->Eof(); rs->MoveNext())
            results.append({rs->value(0).toInt(), rs->text(1), rs->text(2), rs->value(3).toLongLong(), rs->text(4), rs->text(5),
                            rs->text(6), rs->value(7).toInt(), rs->value(8).toInt(), rs->value(9).toInt(),
                            rs->value(10).toInt() != 0});
    }
    if (results.isEmpty()) {
        ShowNoInfo(grid);
        return StatFill::NoInfo;
    }
    QMap<PlaceLegKey, QList<PlaceRunner>> runners;
    {
        auto rs = da.OpenRs(QStringLiteral("SELECT A.name, A.sex, B.gID, B.eventID, B.roundID, B.TathID FROM tb_BC AS B"
                                           " INNER JOIN tb_Ath AS A ON B.athID = A.athID INNER JOIN tb_Group AS G ON G.gID = B.gID"
                                           " WHERE %1 = :family ORDER BY B.gID, B.eventID, B.roundID, B.TathID, B.bc")
                                .arg(familyColumn),
                            {}, {}, {{QStringLiteral("family"), familyKey}});
        if (!rs)
            return placeFailed(grid, error, QStringLiteral("读取接力队员"), da);
        for (; !rs->Eof(); rs->MoveNext())
            runners[{rs->value(2).toInt(), rs->value(3).toInt(), rs->value(4).toInt(), rs->value(5).toLongLong()}].append(
                {rs->text(0), rs->text(1)});
    }
    // The family's selected events, each name (and kind) once, in catalogue order.
    QList<QPair<QString, bool>> events;
    {
        auto rs = da.OpenRs(QStringLiteral("SELECT E.event, IFNULL(E.mltperson, 0) FROM tb_evID AS E INNER JOIN tb_JBevent AS J ON E.evID = J.evID"
                                           " INNER JOIN tb_Event AS V ON J.eventID = V.eventID INNER JOIN tb_Group AS G ON G.gID = V.gID"
                                           " WHERE V.sel = 1 AND %1 = :family GROUP BY E.event, IFNULL(E.mltperson, 0)"
                                           " ORDER BY MIN(E.evID % 100), MIN(E.evID)")
                                .arg(familyColumn),
                            {}, {}, {{QStringLiteral("family"), familyKey}});
        if (!rs)
            return placeFailed(grid, error, QStringLiteral("读取项目"), da);
        for (; !rs->Eof(); rs->MoveNext())
            events.append({rs->text(0), rs->value(1).toInt() == 1});
    }
    QList<StatGroup> shownGroups;
    for (const StatGroup &g : engine.groups())
        if (!g.combined && (group.isMain() ? g.GgID == group.GgID : g.id == group.id))
            shownGroups.append(g);

    QString format = QStringLiteral("<项  目|^项  目");
    for (int p = 1; p <= places; ++p)
        format += QStringLiteral("|^") + placeTitle(p);
    SetupStatGrid(grid, 10.5, 2, format);
    // Each place column knows its place, so that a printout can leave out the later places
    // after empty ones were dropped.
    for (int p = 1; p <= places; ++p)
        grid.setColData(1 + p, p);
    static const QStringList sexes{QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("混")};
    for (const auto &[event, relay] : events) {
        for (const StatGroup &g : shownGroups) {
            for (const QString &sex : sexes) {
                int row = -1;
                for (const PlaceResult &r : results) {
                    if (r.mpos <= 0 || r.event != event || r.gID != g.id || r.sex != sex)
                        continue;
                    if (row < 0) {
                        row = grid.rows();
                        grid.setRows(row + 1);
                        grid.setText(row, 0, event);
                        grid.setText(row, 1, g.id == group.id ? sex : g.name + QStringLiteral("\r\n") + sex);
                    }
                    if (!r.final && !grid.text(row, 1).endsWith(kRoundUnfinished))
                        grid.setText(row, 1, grid.text(row, 1) + QStringLiteral("\r\n") + kRoundUnfinished);
                    const QString text = placeCellText(r, relay, sex == QStringLiteral("混"),
                                                       runners.value({r.gID, r.eventID, r.roundID, r.athID}));
                    const int col = 1 + r.mpos;
                    const QString before = grid.text(row, col);
                    grid.setText(row, col, before.isEmpty() ? text : before + QStringLiteral("\r\n\r\n") + text);
                }
            }
        }
    }
    grid.setMergeMode(GridMergeMode::Free);
    grid.setMergeRow(0, true);
    grid.setMergeCol(0, true);
    return FinishStatGrid(grid, true) ? StatFill::Shown : StatFill::NoInfo;
}

namespace {

// The combined events' total round is round "9": it has no round name and no heat to show.
bool isTotalRound(const QString &roundName)
{
    return roundName == QStringLiteral("9");
}

// Merges equal neighbours of the leading columns downwards, each only inside the run of the
// columns before it (a heat 1 of one event never joins the heat 1 of the next).
void mergeLeadingCols(GridModel &grid, int count)
{
    grid.setMergeMode(GridMergeMode::Restrict);
    for (int c = 0; c < count; ++c)
        grid.setMergeCol(c, true);
}

// The wind of the attempt whose mark is the result: the attempts field holds the marks, "$",
// then the winds, each list "^"-separated. Empty when no attempt matches or it has no reading.
QString gradeJumpWind(const QString &attempts, const QString &result)
{
    const int split = int(attempts.indexOf(QLatin1Char('$')));
    if (split < 0)
        return {};
    const QStringList marks = attempts.left(split).split(QLatin1Char('^'));
    const QStringList winds = attempts.mid(split + 1).split(QLatin1Char('^'));
    const int at = int(marks.indexOf(result));
    if (at < 0)
        return {};
    const QString wind = winds.value(at);
    return wind.size() > 1 ? wind : QString();
}

QString gradeWind(const QString &event, const QString &heatWind, const QString &attempts, const QString &result)
{
    static const QStringList sprints{QStringLiteral("50米"), QStringLiteral("60米"), QStringLiteral("100米"), QStringLiteral("200米"),
                                     QStringLiteral("100米栏"), QStringLiteral("110米栏")};
    if (sprints.contains(event))
        return heatWind.isEmpty() ? QStringLiteral("+0.0") : heatWind;
    if (event == QStringLiteral("跳远") || event == QStringLiteral("三级跳远"))
        return gradeJumpWind(attempts, result);
    return {};
}

} // namespace

StatFill FillRecordGrid(const StatsEngine &engine, GridModel &grid, QString *error)
{
    DataAccess &da = engine.data();
    // Only kinds the athlete's group may break; for a kind whose record moves during the meet
    // the record it beat is the one standing then, else the listed one. A mark's own kind has
    // no earlier mark noted ("A"): the listed record is the one it beat.
    auto rs = da.OpenRs(QStringLiteral(
        "SELECT K.name, G.gName, E.sex || E.event, IFNULL(ER.roundName, ''), TJ.sgID, A.name, T.tName,"
        " CASE WHEN K.jsRef = 1 AND IFNULL(TJ.tmp_JL, '') NOT IN ('', 'A') THEN TJ.tmp_JL ELSE L.result END, TJ.result"
        " FROM tb_recordTJ AS TJ INNER JOIN tb_Ath AS A ON A.athID = TJ.athID INNER JOIN tb_Team AS T ON T.tID = A.tID"
        " INNER JOIN tb_Group AS G ON G.gID = T.gID INNER JOIN tb_JBevent AS J ON J.eventID = TJ.eventID"
        " INNER JOIN tb_evID AS E ON E.evID = J.evID"
        " INNER JOIN tb_ER AS ER ON ER.gID = TJ.gID AND ER.eventID = TJ.eventID AND ER.roundID = TJ.roundID"
        " INNER JOIN tb_record AS K ON K.reID = TJ.reID INNER JOIN tb_recordlist AS L ON L.reID = K.reID AND L.evID = E.evID"
        " WHERE EXISTS (SELECT 1 FROM tb_GR AS GR WHERE GR.gID = T.gID AND GR.reID = TJ.reID)"
        " ORDER BY TJ.reID, E.evID, ER.gcID, ER.timeID, TJ.sgID"));
    if (!rs) {
        failWith(error, QStringLiteral("读取破纪录统计：") + da.lastError().text());
        ShowNoInfo(grid);
        return StatFill::Failed;
    }
    if (rs->Eof()) {
        ShowNoInfo(grid);
        return StatFill::NoInfo;
    }
    SetupStatGrid(grid, 10.5, 5, QStringLiteral("<纪  录|<组别|<项  目|^赛次|^小组|<运动员|<代表队|>原纪录|>成绩"));
    for (; !rs->Eof(); rs->MoveNext()) {
        const int r = grid.rows();
        grid.setRows(r + 1);
        const bool total = isTotalRound(rs->text(3));
        const QStringList cells{rs->text(0), rs->text(1), rs->text(2), total ? QString() : rs->text(3),
                                total ? QString() : rs->text(4), rs->text(5), rs->text(6), rs->text(7), rs->text(8)};
        for (int c = 0; c < cells.size(); ++c)
            grid.setText(r, c, cells[c]);
    }
    mergeLeadingCols(grid, 5);
    return FinishStatGrid(grid, false) ? StatFill::Shown : StatFill::NoInfo;
}

StatFill FillGradeGrid(const StatsEngine &engine, GridModel &grid, QList<StatGradeRow> *rows, QString *error)
{
    DataAccess &da = engine.data();
    if (rows)
        rows->clear();
    const auto failed = [&](const QString &what) {
        failWith(error, what + QStringLiteral("：") + da.lastError().text());
        ShowNoInfo(grid);
        return StatFill::Failed;
    };
    // A grade counts where the result's own group has it selected; the heat must be there for
    // its wind reading.
    auto rs = da.OpenRs(QStringLiteral(
        "SELECT E.sex, E.event, A.name, G.gName, T.tName, IFNULL(ER.roundName, ''), R.sgID, R.result, R.isDJ,"
        " IFNULL(R.Aff, ''), IFNULL(SG.WH, '')"
        " FROM tb_Result AS R INNER JOIN tb_Group AS G ON G.gID = R.gID"
        " INNER JOIN tb_JBevent AS J ON J.eventID = R.eventID INNER JOIN tb_evID AS E ON E.evID = J.evID"
        " INNER JOIN tb_Ath AS A ON A.athID = R.athID INNER JOIN tb_Team AS T ON T.tID = A.tID"
        " INNER JOIN tb_DJscore AS D ON D.gID = R.gID AND D.DJcode = R.isDJ"
        " INNER JOIN tb_ER AS ER ON ER.gID = R.gID AND ER.eventID = R.eventID AND ER.roundID = R.roundID"
        " INNER JOIN tb_SG AS SG ON SG.gID = R.gID AND SG.eventID = R.eventID AND SG.roundID = R.roundID AND SG.sgID = R.sgID"
        " WHERE IFNULL(R.isDJ, '') <> '' AND D.sel = 1"
        " ORDER BY E.evID, R.gID, R.eventID, R.roundID, R.sgID"));
    if (!rs)
        return failed(QStringLiteral("读取等级成绩"));
    struct Graded {
        QString code;
        StatGradeRow row;
    };
    QList<Graded> graded;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString event = rs->text(1);
        const QString roundName = rs->text(5);
        const bool total = isTotalRound(roundName);
        graded.append({rs->text(8),
                       {QString(), rs->text(3), rs->text(0), event, total ? QString() : roundName, total ? QString() : rs->text(6),
                        rs->text(2), rs->text(4), rs->text(7), gradeWind(event, rs->text(10), rs->text(9), rs->text(7)), total}});
    }
    if (graded.isEmpty()) {
        ShowNoInfo(grid);
        return StatFill::NoInfo;
    }
    auto kinds = da.OpenRs(QStringLiteral("SELECT DJcode, djRemark FROM tb_DJscore WHERE gID = 0 AND djID > 0 ORDER BY djID"));
    if (!kinds)
        return failed(QStringLiteral("读取等级"));
    SetupStatGrid(grid, 12, 0, QStringLiteral("<等级|<组别|<项  目|^赛次|^小组|<运动员|<代表队|>成绩|>风速"));
    for (; !kinds->Eof(); kinds->MoveNext()) {
        const QString code = kinds->text(0);
        for (Graded &g : graded) {
            if (g.code != code)
                continue;
            g.row.grade = kinds->text(1);
            const StatGradeRow &x = g.row;
            const QStringList cells{x.grade, x.gName, x.sexName + x.event, x.roundName, x.heat, x.name, x.tName, x.result, x.wind};
            const int r = grid.rows();
            grid.setRows(r + 1);
            for (int c = 0; c < cells.size(); ++c)
                grid.setText(r, c, cells[c]);
            if (rows)
                rows->append(x);
        }
    }
    mergeLeadingCols(grid, 5);
    return FinishStatGrid(grid, false) ? StatFill::Shown : StatFill::NoInfo;
}
