// The round scheme the rounds window proposes for an event before the operator changes it:
// heats, qualifiers by place and by performance for each round level, the final's scoring
// places, and whether the event is held at all. Worked out from the number of entries, the
// event's admission rule, the catalogue's heat size and round setting, the bands of the round
// rules (tb_rdRF) and the rounds window's three options. It reads and writes nothing: the
// rounds window shows the scheme and stores what the operator keeps.
#pragma once
#include "meetdb/rules/admissionrule.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

class DataAccess;

// One round level: heats, qualifiers by place from each heat ("Q") and by performance over
// all heats ("q"). 0 stands for an empty cell: not used.
struct RoundLevel {
    int heats = 0;
    int byPlace = 0;
    int byPerformance = 0;
    bool operator==(const RoundLevel &) const = default;
};

// The levels in order: first round, second round, semi-final, final.
enum RoundLevelIndex { FirstRound, SecondRound, SemiFinal, FinalRound, RoundLevelCount };

// One band of a round rule, a tb_rdRF row: for minN..maxN entries, the levels' numbers.
struct RoundRuleBand {
    int rdGID = 0;
    int minN = 0;
    int maxN = 0;
    std::array<RoundLevel, RoundLevelCount> levels{};
    bool operator==(const RoundRuleBand &) const = default;
};

// The catalogue's round settings of an event (tb_evID).
struct CatalogueRounds {
    int NpG = 0;      // athletes or teams per heat; below 1 counts as 100
    int rdGID = 0;    // round rule: its last three digits name the tb_rdRF group; 0 none
    QString rounds;   // "决赛", "预赛＋决赛", "及格赛＋决赛", or the older "-1" and "0"
    QString TF;       // "径赛", "田赛" or "全能"
};

// The rounds window's options.
struct RoundSchemeOptions {
    bool firstRoundByPlace = false; // a first round may admit by place (SC1Rmc)
    bool finalOneHeat = false;      // "决赛只1小组" (SCF1 1)
    bool finalTakesScorers = false; // "按录取记分人数参加决赛" (SCF1 2)
};

struct RoundSchemeInput {
    int entries = 0;                           // athletes, or teams of a team event
    AdmissionRule rule;                        // see roundSchemeRule()
    std::optional<CatalogueRounds> catalogue;  // nullopt: the event has no catalogue row
    QList<RoundRuleBand> bands;                // every band of every rule
    RoundSchemeOptions options;
    QList<int> subEventNpG;                    // a combined event: each sub-event's heat size
};

struct RoundScheme {
    bool held = false; // enough entries; a cancelled event gets no scheme
    // The final's by-place is always 0; its by-performance holds the scoring places. A
    // combined event's total has only its scoring places.
    std::array<RoundLevel, RoundLevelCount> levels{};
    QList<int> subEventHeats; // a combined event: the heats of each sub-event, as given

    int scoringPlaces() const { return levels[FinalRound].byPerformance; }
    // True when some level (or sub-event) has heats: only such an event gets rounds.
    bool hasRounds() const;
    bool operator==(const RoundScheme &) const = default;
};

// The admission rule the scheme follows: the event's own rule (tb_Event.epScore) when it has
// four or five "、" parts that read as a rule, else the group's (tb_Group.FDC). A meet whose
// texts hold neither gets the empty rule: no scoring places, so no rounds.
AdmissionRule roundSchemeRule(const QString &epScore, const QString &fdc);

// The proposed scheme of one event.
RoundScheme DefaultRoundScheme(const RoundSchemeInput &input);

// Every band of the round rules, in rule and minN order, read by position (the fourth column,
// a note, is not read); nullopt when the table cannot be read (da.lastError() says why).
std::optional<QList<RoundRuleBand>> loadRoundRuleBands(DataAccess &da);
