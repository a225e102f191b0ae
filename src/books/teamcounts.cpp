#include "books/teamcounts.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "core/preparedrows.h"
#include "core/texthelpers.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "meetdb/teamfamily.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace {

// A team row as the counts read it, with its named athletes counted.
struct CountedTeam {
    qint64 tID = 0;
    int gID = 0;
    QString tName;
    QString TZ, Leader, coacher;
    int men = 0; // its own named athletes, the sub-groups' rows not yet added
    int women = 0;
};

// What one read of the named athletes gives per team row: men, women and the span of their
// numbers.
struct AthleteTally {
    int men = 0;
    int women = 0;
    std::optional<std::pair<qint64, qint64>> span;
};

// The span of bib numbers of each team row: the smallest and the largest number among the named
// athletes of the row and, for a main group's row, of its rows in the sub-groups. Empty without
// athletes or without bib numbers in the meet.
QString teamCodeArea(const CountedTeam &t, const QHash<int, QList<int>> &subGroups, const QHash<qint64, AthleteTally> &tally,
                     const AppContext &ctx)
{
    std::optional<std::pair<qint64, qint64>> span;
    QList<qint64> rows{t.tID};
    for (const int sub : subGroups.value(t.gID))
        rows.append(qint64(sub) * 1000 + t.tID % 1000);
    for (const qint64 row : rows) {
        const auto it = tally.constFind(row);
        if (it == tally.cend() || !it->span)
            continue;
        const std::pair<qint64, qint64> &s = *it->span;
        span = span ? std::pair{std::min(span->first, s.first), std::max(span->second, s.second)} : s;
    }
    QString area;
    if (span && span->second != 0 && ctx.AthNoDigits > 0) {
        area = FormatAthNo(span->first, ctx.BibClothDigits) + QStringLiteral("～") + FormatAthNo(span->second, ctx.BibClothDigits);
        if (area == QStringLiteral("～"))
            area.clear();
    }
    return area.isNull() ? QStringLiteral("") : area;
}

// The athletes are read once, grouped by team row and sex: the counts of men and women and the
// spans of numbers come from the same rows. Every team row gets its counts (a main group's row
// with its rows in the sub-groups added, as the bib ranges count them), the rows of a group their
// span too, in one batch.
std::optional<QList<TeamPeople>> countTeamPeople(DataAccess &da, const AppContext &ctx, QString *error)
{
    const auto fail = [&](const QString &why) {
        failWith(error, why);
        return std::nullopt;
    };
    QSqlError why;
    QHash<int, int> mainOf; // every group -> its main group
    if (!forEachRow(da, QStringLiteral("SELECT gID, GgID FROM tb_Group"), {},
                    [&](const SqlRowView &r) { mainOf.insert(r.toInt(0), r.toInt(1)); }, &why))
        return fail(why.text());
    QHash<int, QList<int>> subGroups; // main group -> its sub-groups
    for (auto it = mainOf.cbegin(); it != mainOf.cend(); ++it)
        if (it.key() != it.value())
            subGroups[it.value()].append(it.key());

    QHash<qint64, AthleteTally> tally; // team row -> its named athletes
    if (!forEachRow(da, QStringLiteral("SELECT tID, sex, count(*), min(athID), max(athID) FROM tb_Ath"
                                       " WHERE IFNULL(name, '') <> '' AND athID >= 0 GROUP BY tID, sex"), {},
                    [&](const SqlRowView &r) {
                        // An athlete without a team row counts nowhere but still gives row 0 a span.
                        AthleteTally &t = tally[r.toLongLong(0)];
                        const std::pair<qint64, qint64> s{r.toLongLong(3), r.toLongLong(4)};
                        t.span = t.span ? std::pair{std::min(t.span->first, s.first), std::max(t.span->second, s.second)} : s;
                        if (r.value(0).isNull())
                            return;
                        const QString sex = r.text(1);
                        if (sex == QStringLiteral("男"))
                            t.men += r.toInt(2);
                        else if (sex == QStringLiteral("女"))
                            t.women += r.toInt(2);
                    }, &why))
        return fail(why.text());

    QList<CountedTeam> teams;
    // The sign-up's test unit is no team of the meet and is not counted.
    if (!forEachRow(da, QStringLiteral("SELECT tID, gID, IFNULL(tName, ''), IFNULL(TZ, ''), IFNULL(Leader, ''),"
                                       " IFNULL(coacher, '') FROM tb_Team WHERE IFNULL(tName, '') <> :test ORDER BY tID"),
                    {{QStringLiteral("test"), TestTeamName}},
                    [&](const SqlRowView &r) {
                        CountedTeam t{r.toLongLong(0), r.toInt(1), r.text(2), r.text(3), r.text(4), r.text(5)};
                        const auto it = tally.constFind(t.tID);
                        if (it != tally.cend()) {
                            t.men = it->men;
                            t.women = it->women;
                        }
                        teams.append(t);
                    }, &why))
        return fail(why.text());

    // A unit's rows in the sub-groups count on its row in the main group: the rows of the main
    // group's sub-groups whose number ends the same.
    QHash<std::pair<int, qint64>, std::pair<int, int>> fromSubGroups; // main group, unit -> men, women
    for (const CountedTeam &t : std::as_const(teams)) {
        const auto group = mainOf.constFind(t.gID);
        if (group == mainOf.cend() || group.key() == group.value())
            continue;
        std::pair<int, int> &sum = fromSubGroups[{group.value(), t.tID % 1000}];
        sum.first += t.men;
        sum.second += t.women;
    }

    QList<TeamPeople> people;
    SqlBatch batch(da);
    for (const CountedTeam &t : std::as_const(teams)) {
        int men = t.men, women = t.women;
        const auto group = mainOf.constFind(t.gID);
        if (t.gID > 0 && group != mainOf.cend() && group.value() == t.gID) {
            const std::pair<int, int> sum = fromSubGroups.value({t.gID, t.tID % 1000});
            men += sum.first;
            women += sum.second;
        }
        bool stored = false;
        if (group == mainOf.cend()) {
            // A row of no group is counted but has no span and no place in the chapter.
            stored = da.ExecSql(QStringLiteral("UPDATE tb_Team SET Math = :men, Wath = :women WHERE tID = :tID"), {}, {},
                                {{QStringLiteral("men"), men}, {QStringLiteral("women"), women}, {QStringLiteral("tID"), t.tID}});
        } else {
            TeamPeople p;
            p.tID = t.tID;
            p.gID = t.gID;
            p.tName = t.tName;
            p.CodeArea = teamCodeArea(t, subGroups, tally, ctx);
            p.Math = men;
            p.Wath = women;
            p.TZ = CountStaffBySex(t.TZ);
            p.Leader = CountStaffBySex(t.Leader);
            p.coacher = CountStaffBySex(t.coacher);
            stored = da.ExecSql(QStringLiteral("UPDATE tb_Team SET Math = :men, Wath = :women, CodeArea = :area WHERE tID = :tID"),
                                {}, {},
                                {{QStringLiteral("men"), men}, {QStringLiteral("women"), women},
                                 {QStringLiteral("area"), p.CodeArea}, {QStringLiteral("tID"), t.tID}});
            people.append(p);
        }
        if (!stored)
            break;
    }
    if (!batch.finish())
        return fail(batch.error().text());
    return people;
}

// A count as the chapter prints it: blank for 0, bold in the total row.
MarkupCell countCell(int n, bool bold = false)
{
    if (n == 0)
        return MarkupCell();
    return bold ? MarkupCell(MarkText().bold(QString::number(n))) : MarkupCell(QString::number(n));
}

// The eight counts of a row (athletes, team leaders, leaders, coaches; men before women), the
// men, the women and all of them.
QList<int> countColumns(const TeamPeople &p)
{
    return {p.Math, p.Wath, p.TZ.men, p.TZ.women, p.Leader.men, p.Leader.women, p.coacher.men, p.coacher.women,
            p.men(), p.women(), p.men() + p.women()};
}

void writeCountTable(MarkupWriter &out, const QList<const TeamPeople *> &rows, bool a4)
{
    const MarkupAttrs head{{QStringLiteral("Head"), QStringLiteral("Y")}, {QStringLiteral("Hmerge"), QStringLiteral("Y")},
                           {QStringLiteral("LH"), QStringLiteral(".7")}, {QStringLiteral("FZ"), QStringLiteral("12")}};
    const MarkupAttrs body{{QStringLiteral("LH"), QStringLiteral(".7")}, {QStringLiteral("FZ"), QStringLiteral("12")}};
    out.begin(QStringLiteral("tt"));
    out.columnWidths(a4 ? QList<double>{.8, 3.2, 2.6, 1.1, 1.1, .7, .7, .7, .7, .8, .8, 1.1, 1.1, 1.1}
                        : QList<double>{.8, 2.7, 2.6, 1, 1, .6, .6, .6, .6, .6, .6, 1, 1, 1});
    out.alignments(QStringList(14, QStringLiteral("^")).join(QLatin1Char('|')));
    QList<MarkupCell> top{MarkupCell::mergeDown(MarkText("序").lineBreak().text("号")), MarkupCell::mergeDown("单位"),
                          MarkupCell::mergeDown("号码范围")};
    QList<MarkupCell> second{MarkupCell::joinAbove(), MarkupCell::joinAbove(), MarkupCell::joinAbove()};
    for (const char *title : {"运动员", "团长", "领队", "教练"}) {
        top << MarkupCell(title) << MarkupCell(title);
        second << MarkupCell("男") << MarkupCell("女");
    }
    top << MarkupCell("小计") << MarkupCell("小计") << MarkupCell("小计");
    second << MarkupCell("男") << MarkupCell("女") << MarkupCell("共");
    out.row(top, head);
    out.row(second, head);

    const int nameLimit = a4 ? 14 : 12;
    QList<int> sums(11, 0);
    int number = 0;
    for (const TeamPeople *p : rows) {
        QList<MarkupCell> cells{QString::number(++number), FitTextWidth(p->tName, nameLimit), FitTextWidth(p->CodeArea, 12)};
        const QList<int> counts = countColumns(*p);
        for (qsizetype i = 0; i < counts.size(); ++i) {
            cells << countCell(counts.at(i));
            sums[i] += counts.at(i);
        }
        out.row(cells, body);
    }
    QList<MarkupCell> total{MarkupCell::mergeRight(MarkText().bold(QStringLiteral("合计"))), MarkupCell::joinLeft(),
                            MarkupCell::joinLeft()};
    for (const int sum : sums)
        total << countCell(sum, true);
    out.row(total, body);
    out.end();
}

} // namespace

StaffBySex CountStaffBySex(const QString &staff)
{
    static const QRegularExpression separators(QStringLiteral("[、,，]"));
    StaffBySex out;
    for (const QString &item : staff.split(separators)) {
        // A slip of the separators (a doubled or a trailing one) names nobody.
        if (item.trimmed().isEmpty())
            continue;
        const qsizetype open = item.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && item.endsWith(QLatin1Char(')'))) {
            const QString remark = item.mid(open);
            if (remark.contains(QStringLiteral("兼")))
                continue;
            if (remark.contains(QStringLiteral("女"))) {
                ++out.women;
                continue;
            }
        }
        ++out.men;
    }
    return out;
}

std::optional<QList<TeamPeople>> CountTeamPeople(DataAccess &da, const AppContext &ctx, QString *error)
{
    QString why;
    std::optional<QList<TeamPeople>> people = countTeamPeople(da, ctx, &why);
    if (!people) {
        MsgBoxEx(why, MsgOkOnly, QStringLiteral("StatRSErr"));
        failWith(error, QStringLiteral("人数统计失败：") + why);
    }
    return people;
}

bool WriteCountChapter(MarkupWriter &out, DataAccess &da, const AppContext &ctx, const QString &paper, QString *error)
{
    QString why;
    const std::optional<QList<TeamPeople>> people = CountTeamPeople(da, ctx, &why);
    std::unique_ptr<Recordset> groups;
    if (people)
        groups = da.OpenRs(QStringLiteral("SELECT gID, IFNULL(gName, '') FROM tb_Group WHERE gID > 0 ORDER BY gID"));
    if (!people || !groups) {
        if (people)
            why = QStringLiteral("组别读取失败：") + da.lastError().text();
        MsgBoxEx(why, MsgOkOnly, QStringLiteral("InsertRSErr"));
        return failWith(error, why);
    }
    QList<std::pair<QString, QList<const TeamPeople *>>> tables;
    for (; !groups->Eof(); groups->MoveNext()) {
        const int gID = groups->value(0).toInt();
        QList<const TeamPeople *> rows;
        for (const TeamPeople &p : *people)
            if (p.gID == gID)
                rows.append(&p);
        if (!rows.isEmpty())
            tables.append({groups->text(1), rows});
    }
    if (tables.isEmpty())
        return true;
    out.beginChapter(QStringLiteral("人数统计表"));
    for (const auto &[gName, rows] : tables) {
        if (!gName.isEmpty())
            out.paragraph(gName, QStringLiteral("RCunit"));
        writeCountTable(out, rows, paper == QLatin1String("A4"));
    }
    out.end();
    return true;
}

std::optional<AwardCounts> CountAwards(DataAccess &da, bool medals, QString *error)
{
    AwardCounts c;
    auto finals = da.OpenRs(QStringLiteral("SELECT IFNULL(R.athN, 0), IFNULL(R.CJ, 0), IFNULL(E.mltperson, 0), IFNULL(E.RpT, 0)"
                                           " FROM tb_ER AS R LEFT JOIN tb_evID AS E ON R.eventID % 1000 = E.evID"
                                           " WHERE R.gN > 0 AND (R.roundID = 6 OR R.roundID = 9) ORDER BY R.gID, R.eventID"));
    if (!finals) {
        failWith(error, QStringLiteral("决赛读取失败：") + da.lastError().text());
        return std::nullopt;
    }
    int certificates = 0;
    for (; !finals->Eof(); finals->MoveNext()) {
        const int places = std::min(finals->value(0).toInt(), finals->value(1).toInt());
        const bool team = finals->value(2).toInt() == 1;
        const int RpT = finals->value(3).toInt();
        (team ? c.teamFinals : c.individualFinals) += 1;
        // A team of up to four gets a medal and a certificate for each member; a larger one a
        // single certificate a place.
        const int members = team && RpT >= 1 && RpT <= 4 ? RpT : 1;
        certificates += std::max(0, places) * members;
        if (!medals || (team && RpT > 4))
            continue;
        int *const medal[] = {&c.gold, &c.silver, &c.bronze};
        for (int place = 0; place < std::min(places, 3); ++place)
            *medal[place] += members;
    }
    finals.reset();
    c.certificates = certificates - c.gold - c.silver - c.bronze;

    auto heats = da.OpenRs(QStringLiteral("SELECT R.gN, IFNULL(V.mltperson, 0), IFNULL(V.TF, '') FROM tb_evID AS V"
                                          " INNER JOIN tb_JBevent AS J ON V.evID = J.evID"
                                          " INNER JOIN tb_Event AS E ON J.eventID = E.eventID"
                                          " INNER JOIN tb_ER AS R ON E.eventID = R.eventID AND E.gID = R.gID WHERE R.gN > 0"));
    if (!heats) {
        failWith(error, QStringLiteral("赛次读取失败：") + da.lastError().text());
        return std::nullopt;
    }
    for (; !heats->Eof(); heats->MoveNext()) {
        const int n = heats->value(0).toInt();
        const bool team = heats->value(1).toInt() == 1;
        if (heats->text(2) == QStringLiteral("径赛"))
            (team ? c.trackTeamHeats : c.trackIndividualHeats) += n;
        else
            (team ? c.otherTeamHeats : c.otherIndividualHeats) += n;
    }
    return c;
}

QList<AwardCountRow> awardCountRows(const AwardCounts &c, bool medals)
{
    const auto n = [](int value) { return QString::number(value); };
    return {
        {QStringLiteral("单项数(含全能)"), n(c.individualFinals)},
        {QStringLiteral("团体项数"), n(c.teamFinals)},
        {QStringLiteral("发金银铜牌（单项、全能不超过4人组队团体项目）"), medals ? QStringLiteral("√") : QStringLiteral("")},
        {QStringLiteral("金/银/铜 牌数"), n(c.gold) + QLatin1Char('/') + n(c.silver) + QLatin1Char('/') + n(c.bronze)},
        {QStringLiteral("超过4人组队的团体项目只发1份奖状"), QStringLiteral("√")},
        {QStringLiteral("奖状总张数"), n(c.certificates)},
        {QStringLiteral("径赛单项小组数"), n(c.trackIndividualHeats)},
        {QStringLiteral("径赛团体小组数"), n(c.trackTeamHeats)},
        {QStringLiteral("田赛单项小组数"), n(c.otherIndividualHeats)},
        {QStringLiteral("田赛团体小组数"), n(c.otherTeamHeats)},
    };
}
