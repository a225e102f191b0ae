// What result entry knows of the round it shows: the round's key, its settings as the round
// list carries them, the kind of event, and which heat (or all heats) is shown under which
// list filter. Ranking, the advancement marks and the place points read these; none of them
// reads the tables again.
#pragma once
#include "meetdb/rules/resultmask.h"
#include "meetdb/rules/roundkey.h"

#include <QString>
#include <optional>

// The kind of an event, by its id: "径赛", "田赛" or "全能" (a combined-event total).
enum class RoundKind { Track, Field, Combined };
// How a field event's results are read: horizontal jumps ("跳远", long and triple jump) keep
// attempts with winds, vertical jumps ("跳高", high jump and pole vault) marks per height,
// throws ("投掷") attempts without winds.
enum class FieldKind { None, HorizontalJump, VerticalJump, Throw };

// Combined when the event's digit (hundreds of eventID mod 1000) is above 3, field when its
// number (eventID mod 100) is above 49, else track.
RoundKind roundKindOf(int eventID);
QString roundKindWord(RoundKind kind);
// A field event's kind from its round text (the round list's item text, which holds the
// event's name): "跳远" covers the triple jump and "跳高" the pole vault; everything else
// throws. None for track and combined events.
FieldKind fieldKindOf(RoundKind kind, const QString &roundText);

// The round's settings, in the order of the round list's settings text: twelve values
// joined by "|" (the list item's stored text).
class RoundSettings {
public:
    double jfBS = 1;     // 0: points multiplier of the event in the group
    QString RF;          // 1: the result mask (stored behind "@" for track, "＠" otherwise)
    int MC = 0;          // 2: track: places advancing from each heat
    QString RQ;          // 2: field and combined: the qualifying standard
    int CJ = 0;          // 3: advancing by performance (in a final: the scoring places)
    bool mltperson = false; // 4: a team event
    int gcID = 0;        // 5: the competition unit (99 in the combined-event list)
    int timeID = 0;      // 6: the round's order in its unit
    int gN = 1;          // 7: heats of the round
    QString BM;          // 8: the catalogue's ranking direction flag
    QString points;      // 9: the points list, "、"-separated
    int eaLRS = 0;       // 10: entries a team may have in the event
    QString bsTime;      // 11: start time "HH:MM"

    RoundKey round;
    RoundKind kind = RoundKind::Track;
    FieldKind fieldKind = FieldKind::None;

    // Reads a settings text for the round; roundText names the event (for the field kind).
    // nullopt when the text has fewer than twelve values. A combined total has one heat
    // whatever the text says, as its list shows it.
    static std::optional<RoundSettings> fromSettingsText(const QString &text, const RoundKey &round,
                                                         const QString &roundText);
    QString settingsText() const;

    ResultMask mask() const { return ResultMask(RF); }
    // The mask with every "#" as "0" (no result) and as "9" (the worst time).
    QString allZero() const;
    QString allNine() const;

    // Which result wins: the smaller for a track event whose BM is 0 and a field event whose
    // BM is 1, the larger otherwise and always for a combined total.
    ResultMask::Better better() const;
    bool ascending() const { return better() == ResultMask::Better::Smaller; }
    // Negative when result a is better than b, 0 when level, positive when worse; a missing
    // result is never better. Results of the round's mask compare as the texts they are
    // stored as; a combined total ("1234.50") compares by its number, 0 counting as none.
    int compareResults(const QString &a, const QString &b) const;

    bool isCombinedTotal() const { return kind == RoundKind::Combined; }
    // A team event that lets a team enter more than once: rows are named by team letter.
    bool severalEntriesPerTeam() const { return mltperson && eaLRS > 1; }
    // The places in which ties must be looked at: the advancing places of all heats and
    // those by performance on the track, CJ elsewhere (in a final: the scoring places).
    int placesThatMatter() const;
};

// The three lists result entry shows: heats not finished, heats whose results came from the
// officials' terminals and await review, finished heats.
enum class ListFilter { Unfinished, Delivered, Finished };
QString listFilterWord(ListFilter filter);   // "未完", "未编", "已完"

// The orders of the result grid: heat and lane (or order of trial); the sort field pp, which
// after a ranking is the overall order; heat, row class and heat place.
enum class SortOrder { HeatAndLane, Overall, HeatPlace };

// The two place columns: the place in the heat (pos) and over the heats shown (mpos).
enum class PlaceColumn { Heat, Overall };

// One heat of the round, or all of its heats together ("综合", heat 100), in a list.
struct HeatView {
    static constexpr int AllHeats = 100;

    int sgID = 1;
    ListFilter filter = ListFilter::Unfinished;

    bool allHeats() const { return sgID == AllHeats; }
    // Overall places are given when all heats are shown, when the round has one heat, and
    // in the review list.
    bool overallPlaces(const RoundSettings &round) const;
    // Where places are typed by hand: the overall column for all heats and for a combined
    // total, else the heat column.
    PlaceColumn handPlaceColumn(const RoundSettings &round) const;
    // The order a loaded heat is shown in.
    SortOrder loadOrder() const;
};

// The special-recruit handling of the settings row 号码 (its Name "m|x|k"): on unless k is "2",
// when special recruits are ranked like everybody else.
bool specialRecruitHandlingOn(const QString &numberRowName);
