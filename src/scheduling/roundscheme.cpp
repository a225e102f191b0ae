#include "scheduling/roundscheme.h"

#include "core/dataaccess.h"

#include <QStringList>
#include <algorithm>

namespace {

// The heat size of an event whose catalogue gives none: every entry in one heat.
constexpr int kSchemeDefaultHeatSize = 100;
// A qualification round sends this many on to its final, over all its groups.
constexpr int kQualificationQualifiers = 12;
// Columns of tb_rdRF before the first level's numbers: rdGID, minN, MaxN and a note.
constexpr int kBandFirstLevelColumn = 4;

// What the scheme does after the catalogue's setting has been looked at.
enum class SchemeStep { HeatsAndFinal, QualificationAndFinal, PlacesOnly };

int schemeCeilDiv(int count, int perHeat)
{
    return perHeat > 0 && count > 0 ? (count + perHeat - 1) / perHeat : 0;
}

bool isFieldEvent(const QString &TF)
{
    return TF == QStringLiteral("田赛");
}

// The bands of one rule, smallest minN first.
QList<RoundRuleBand> bandsOfRule(const QList<RoundRuleBand> &all, int rdGID)
{
    QList<RoundRuleBand> bands;
    for (const RoundRuleBand &band : all)
        if (band.rdGID == rdGID)
            bands << band;
    std::stable_sort(bands.begin(), bands.end(),
                     [](const RoundRuleBand &a, const RoundRuleBand &b) { return a.minN < b.minN; });
    return bands;
}

// The levels a band gives n entries: the first round converted to qualifiers by performance
// unless it may admit by place and n lies inside the band. A band that admits by place only
// is converted as well, so that its first round still sends the band's number on (the window
// would otherwise ask for an admission at once).
void applyRuleBand(const RoundRuleBand &band, int n, int heatsForAll, const RoundSchemeOptions &options,
                   std::array<RoundLevel, RoundLevelCount> &levels)
{
    const bool fits = n <= band.maxN;
    const RoundLevel &first = band.levels[FirstRound];
    if (first.heats > 0)
        levels[FirstRound].heats = fits ? first.heats : heatsForAll;
    if (options.firstRoundByPlace && fits) {
        levels[FirstRound].byPlace = std::max(first.byPlace, 0);
        levels[FirstRound].byPerformance = std::max(first.byPerformance, 0);
    } else if (first.byPerformance > 0 || first.byPlace > 0) {
        levels[FirstRound].byPerformance = std::max(first.byPlace, 0) * std::max(first.heats, 0)
                                           + std::max(first.byPerformance, 0);
    }
    for (const int level : {SecondRound, SemiFinal}) {
        levels[level].heats = std::max(band.levels[level].heats, 0);
        levels[level].byPlace = std::max(band.levels[level].byPlace, 0);
        levels[level].byPerformance = std::max(band.levels[level].byPerformance, 0);
    }
    levels[FinalRound].heats = std::max(band.levels[FinalRound].heats, 0);
}

// Heats and a final: as many final heats as the scoring places fill (or one), and a first
// round when the entries need more heats than the final has.
void heatsAndFinal(int heatsForAll, int perHeat, int n1, const RoundSchemeOptions &options,
                   std::array<RoundLevel, RoundLevelCount> &levels)
{
    const int finalHeats = options.finalOneHeat ? 1 : schemeCeilDiv(n1, perHeat);
    const bool finalOption = options.finalOneHeat || options.finalTakesScorers;
    if (heatsForAll > 1 && (finalHeats < heatsForAll || (finalHeats > 1 && finalOption))) {
        levels[FirstRound].heats = heatsForAll;
        if (options.finalOneHeat && perHeat < n1) {
            levels[FirstRound].byPerformance = perHeat;
            levels[FinalRound].heats = 1;
        } else {
            levels[FirstRound].byPerformance = options.finalTakesScorers ? n1 : finalHeats * perHeat;
            levels[FinalRound].heats = finalHeats;
        }
    } else {
        levels[FinalRound].heats = heatsForAll;
    }
}

// A qualification round of all groups, twelve going on to a final of one group.
void qualificationAndFinal(int heatsForAll, std::array<RoundLevel, RoundLevelCount> &levels)
{
    if (heatsForAll > 1) {
        levels[FirstRound].heats = heatsForAll;
        levels[FirstRound].byPerformance = kQualificationQualifiers;
    }
    levels[FinalRound].heats = 1;
}

} // namespace

bool RoundScheme::hasRounds() const
{
    for (const RoundLevel &level : levels)
        if (level.heats > 0)
            return true;
    return std::any_of(subEventHeats.begin(), subEventHeats.end(), [](int heats) { return heats > 0; });
}

AdmissionRule roundSchemeRule(const QString &epScore, const QString &fdc)
{
    const qsizetype parts = epScore.split(QChar(0x3001)).size();
    if (parts == 4 || parts == 5) {
        if (const std::optional<AdmissionRule> own = AdmissionRule::fromEventText(epScore))
            return *own;
    }
    // The group's points play no part in the rounds, so a points list that cannot be read
    // does not cost the group its rule.
    return AdmissionRule::fromGroup(fdc, QString()).value_or(AdmissionRule{});
}

RoundScheme DefaultRoundScheme(const RoundSchemeInput &input)
{
    RoundScheme scheme;
    const Admission admission = input.rule.places(input.entries);
    scheme.held = !admission.cancelled;
    if (!scheme.held)
        return scheme;

    const int n = input.entries;
    const CatalogueRounds catalogue = input.catalogue.value_or(CatalogueRounds{});
    if (catalogue.TF == QStringLiteral("全能")) {
        scheme.levels[FinalRound].byPerformance = admission.places;
        // A sub-event without a heat size gets no heats of its own.
        for (const int perHeat : input.subEventNpG)
            scheme.subEventHeats << (perHeat < 1 ? 0 : schemeCeilDiv(n, perHeat));
        return scheme;
    }

    const int perHeat = catalogue.NpG < 1 ? kSchemeDefaultHeatSize : catalogue.NpG;
    const int heatsForAll = schemeCeilDiv(n, perHeat);
    const bool field = isFieldEvent(catalogue.TF);
    auto &levels = scheme.levels;

    SchemeStep step = SchemeStep::PlacesOnly;
    if (catalogue.rdGID > 0) {
        const QList<RoundRuleBand> bands = bandsOfRule(input.bands, catalogue.rdGID % 1000);
        if (bands.isEmpty()) {
            step = field ? SchemeStep::QualificationAndFinal : SchemeStep::HeatsAndFinal;
        } else if (bands.first().maxN != perHeat) {
            // The rule was made for another heat size.
            step = SchemeStep::HeatsAndFinal;
        } else {
            const RoundRuleBand *band = nullptr;
            for (const RoundRuleBand &b : bands)
                if (b.minN <= n)
                    band = &b;
            // Fewer entries than the rule's first band: the rule says nothing.
            if (!band)
                return scheme;
            applyRuleBand(*band, n, heatsForAll, input.options, levels);
        }
    } else {
        const QString rounds = catalogue.rounds.trimmed();
        if (rounds == QStringLiteral("决赛") || rounds == QStringLiteral("-1"))
            levels[FinalRound].heats = heatsForAll;
        else if (rounds == QStringLiteral("预赛＋决赛"))
            step = SchemeStep::HeatsAndFinal;
        else if (rounds == QStringLiteral("及格赛＋决赛"))
            step = SchemeStep::QualificationAndFinal;
        else if (rounds == QStringLiteral("0"))
            step = field ? SchemeStep::QualificationAndFinal : SchemeStep::HeatsAndFinal;
    }

    if (step == SchemeStep::HeatsAndFinal)
        heatsAndFinal(heatsForAll, perHeat, input.rule.n1, input.options, levels);
    else if (step == SchemeStep::QualificationAndFinal)
        qualificationAndFinal(heatsForAll, levels);

    // No scoring places, no rounds.
    if (admission.places <= 0)
        return RoundScheme{.held = true};
    levels[FinalRound].byPerformance = admission.places;
    return scheme;
}

std::optional<QList<RoundRuleBand>> loadRoundRuleBands(DataAccess &da)
{
    auto rs = da.OpenRs(QStringLiteral("SELECT * FROM tb_rdRF ORDER BY rdGID, minN"));
    if (!rs)
        return std::nullopt;
    QList<RoundRuleBand> bands;
    for (; !rs->Eof(); rs->MoveNext()) {
        RoundRuleBand band;
        band.rdGID = rs->value(0).toInt();
        band.minN = rs->value(1).toInt();
        band.maxN = rs->value(2).toInt();
        for (int level = 0; level < RoundLevelCount; ++level) {
            const int column = kBandFirstLevelColumn + 3 * level;
            if (column + 2 >= rs->fieldCount())
                break;
            band.levels[size_t(level)] = RoundLevel{rs->value(column).toInt(), rs->value(column + 1).toInt(),
                                                    rs->value(column + 2).toInt()};
        }
        bands << band;
    }
    return bands;
}
