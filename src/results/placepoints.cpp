#include "results/placepoints.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/jetfunctions.h"
#include "core/settingsrows.h"
#include "meetdb/rules/admissionrule.h"
#include "results/advancement.h"

#include <QHash>
#include <QStringList>
#include <cmath>

namespace {

bool pointsRowMarked(const HeatRow &row)
{
    return !row.isQq.isEmpty();
}

double &pointsFieldOf(HeatRow &row, bool subEvent)
{
    return subEvent ? row.point : row.score;
}

// How the rows being scored share their places.
struct PlaceShareRun {
    const QList<double> *points = nullptr; // already cut to the scoring places
    double jfBS = 1;
    PlaceColumn column = PlaceColumn::Heat;
    bool skipMarked = false;               // Q/q rows score nothing while their column is shown
    bool subEvent = false;
    const PlacePointsSetup *setup = nullptr;
};

bool placeShareTakesPart(const PlaceShareRun &run, const HeatRow &row)
{
    const int place = row.place(run.column);
    return place >= 1 && place <= run.points->size() && !(run.skipMarked && pointsRowMarked(row));
}

// Each place held by c rows shares the points of the c places from it on (places past the
// scoring places count nothing) in equal parts. A share is kept as it is, not cut to hundredths:
// three athletes sharing one point hold a third each, so that a team's two shares and a group's
// total add up to what was given; the figures are rounded only where they are shown.
void givePlaceShares(const PlaceShareRun &run, const QList<HeatRow *> &rows)
{
    QHash<int, int> holders;
    for (const HeatRow *r : rows)
        if (placeShareTakesPart(run, *r))
            ++holders[r->place(run.column)];
    const int places = int(run.points->size());
    for (HeatRow *r : rows) {
        double &field = pointsFieldOf(*r, run.subEvent);
        if (!placeShareTakesPart(run, *r)) {
            field = 0;
            continue;
        }
        const int place = r->place(run.column);
        const int c = holders.value(place);
        double sum = 0;
        for (int k = place; k < place + c && k <= places; ++k)
            sum += run.points->at(k - 1);
        const double share = sum * run.jfBS / c;
        const bool doubled = run.setup->doubleForRecords && !run.subEvent
                             && (!r->isJL.isEmpty() || run.setup->recordHolders.contains(r->athID));
        field = share * (doubled ? 2 : 1);
    }
}

} // namespace

double roundedPoints(double points)
{
    return std::round(points * 100) / 100;
}

int specialLimitOf(const QString &bmLimit)
{
    const QString part = bmLimit.section(QLatin1Char(','), 6, 6).trimmed();
    if (part.isEmpty())
        return DefaultSpecialLimit;
    return static_cast<int>(jetVal(part).toDouble());
}

std::optional<QList<double>> pointsOfList(const QString &list)
{
    QList<double> points;
    for (const QString &part : list.split(QStringLiteral("、"))) {
        if (part.trimmed().isEmpty())
            continue;
        const std::optional<double> value = AdmissionRule::readPoints(part);
        if (!value)
            return std::nullopt;
        points << *value;
    }
    return points;
}

int scoringPlaces(const RoundSettings &round, int listLength, int extraScoringPlaces)
{
    const int roundID = round.round.roundID;
    if (roundID == 6 || roundID == 9)
        return std::max(0, std::min(listLength, round.CJ));
    // A round before the final scores the final's places beyond those it admits, never more.
    if (roundID < 6)
        return std::max(0, std::min(listLength, round.gN * round.MC + round.CJ + extraScoringPlaces));
    return listLength;
}

std::optional<PlacePointsSetup> readPlacePointsRules(DataAccess &da, QString *error)
{
    const SettingsRows rows(da);
    const SettingsRows::Lookup number = rows.find(SysRowKey::byTypeOnly(QStringLiteral("号码")));
    const SettingsRows::Lookup limits = rows.find(SysRowKey::byNameOnly(QStringLiteral("BmLimit")));
    if (number.outcome == SettingsRows::Outcome::Failed || limits.outcome == SettingsRows::Outcome::Failed) {
        failWith(error, QStringLiteral("读取记分设置：") + da.lastError().text());
        return std::nullopt;
    }
    PlacePointsSetup setup;
    setup.doubleForRecords = number.ok() && number.row.Name.section(QLatin1Char('|'), 0, 0).trimmed() == QLatin1String("0");
    setup.specialLimit = limits.ok() ? specialLimitOf(limits.row.vval) : DefaultSpecialLimit;
    return setup;
}

bool readRecordHolders(DataAccess &da, const RoundSettings &round, PlacePointsSetup *setup, QString *error)
{
    setup->recordHolders.clear();
    if (!setup->doubleForRecords || round.round.isSubEventRound())
        return true;
    const auto rs = da.OpenRs(QStringLiteral("SELECT DISTINCT athID FROM tb_Result WHERE gID = :g AND eventID = :e"
                                             " AND roundID <= 6 AND IFNULL(isJL, '') <> ''"),
                              {}, {}, {{QStringLiteral("g"), round.round.gID}, {QStringLiteral("e"), round.round.eventID}});
    if (!rs)
        return failWith(error, QStringLiteral("读取破纪录运动员：") + da.lastError().text());
    for (; !rs->Eof(); rs->MoveNext())
        setup->recordHolders.insert(rs->value(0).toLongLong());
    return true;
}

std::optional<PlacePointsSetup> readPlacePointsSetup(DataAccess &da, const RoundSettings &round, QString *error)
{
    std::optional<PlacePointsSetup> setup = readPlacePointsRules(da, error);
    if (setup && !readRecordHolders(da, round, &*setup, error))
        return std::nullopt;
    return setup;
}

std::optional<ResultNote> GivePlacePoints(HeatSheet &sheet, const PlacePointsSetup &setup)
{
    const RoundSettings &round = sheet.round();
    QList<HeatRow> &rows = sheet.rows();
    const bool subEvent = round.round.isSubEventRound();

    if (round.isCombinedTotal() && setup.borrowTotals) {
        for (HeatRow &r : rows)
            r.score = r.hasResult() ? roundedPoints(jetVal(r.result.trimmed()).toDouble()) : 0;
        return std::nullopt;
    }

    const std::optional<QList<double>> list = pointsOfList(round.points);
    if (!list || list->isEmpty())
        return ResultNote{QStringLiteral("可能记分规则设置有误\r\n\r\n请检查记分规则。"), 16,
                          QStringLiteral("无法自动给名次得分")};

    for (HeatRow &r : rows)
        pointsFieldOf(r, subEvent) = 0;

    const QList<double> points = list->mid(0, scoringPlaces(round, int(list->size()), setup.extraScoringPlaces));
    const PlaceColumn column = sheet.handPlaceColumn();
    PlaceShareRun run{&points, round.jfBS, column, false, subEvent, &setup};

    // Ordinary rows: up to the last ordinary row with a result (with no result anywhere, as
    // in events without results ranked by typed places, up to the last ordinary or special
    // recruit row). A round below the final scores only the final's places it gives itself.
    if (!(round.round.roundID < 6 && setup.extraScoringPlaces <= 0)) {
        const bool anyResult = sheet.anyResult();
        qsizetype last = -1;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const int c = rows[i].rowClass;
            if (anyResult ? c == ClassOrdinary
                          : (c == ClassOrdinary + NoResultAddend || c == ClassSpecialRecruit + NoResultAddend))
                last = i;
        }
        QList<HeatRow *> considered;
        for (qsizetype i = 0; i <= last; ++i)
            considered << &rows[i];
        run.skipMarked = qualifierColumnShown(sheet);
        givePlaceShares(run, considered);
    }

    // Special recruits score among themselves: up to the final and in a combined total only
    // those level with or better than the N-th ordinary athlete; in a sub-event round all.
    QList<HeatRow *> special;
    for (HeatRow &r : rows)
        if (r.rowClass == ClassSpecialRecruit)
            special << &r;
    if (!special.isEmpty()) {
        if (!subEvent) {
            const HeatRow *limit = nullptr;
            for (const HeatRow &r : std::as_const(rows)) {
                const int place = r.place(column);
                if (r.rowClass == ClassOrdinary && place >= 1 && place <= setup.specialLimit)
                    limit = &r;
            }
            if (limit) {
                QList<HeatRow *> within;
                for (HeatRow *r : std::as_const(special))
                    if (round.compareResults(r->result, limit->result) <= 0)
                        within << r;
                special = within;
            }
        }
        run.skipMarked = false;
        givePlaceShares(run, special);
    }
    return std::nullopt;
}
