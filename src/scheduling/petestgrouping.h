// Grouping for meets that are physical-education tests or test meets rather than competitions,
// which the heat window's button "体考分组" runs when the meet's setting PeTestMode asks for it:
//  - a test event (a combined event of the meet) has every candidate take every part of it, so
//    its parts (the sub-event rounds) get the same heats, each candidate in the same heat and
//    position in every part (GroupTestParts);
//  - or the entrants of a round simply run in the order of their units (GroupInTeamOrder).
// The options of the test grouping are the settings row FZ/TK, which the options window
// frmFZ_TK shows and keeps.
//
// A round that has run is never written anew: a run whose rounds hold a typed row (a result, a
// remark, a row of a finished heat) is refused as a whole through the typed-rows guard, the rows
// named. Otherwise the run is one batch in which each part or round is written in a batch of its
// own: one that fails stays as it was, and one whose heat count cannot hold its candidates is
// refused; the others go on, and the caller names the refused and failed ones in one box.
#pragma once
#include "meetdb/rules/roundkey.h"
#include "meetdb/typedguard.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;
class QRandomGenerator;

// What the heat window's button does (settings row FZ/PeTestMode; absent: Off).
enum class PeTestMode {
    Off = 0,
    TestParts = 1,    // group the parts of the test events (GroupTestParts)
    TeamOrderAll = 2, // every listed round in team order
    TeamOrderOne = 3, // the selected round in team order
};
PeTestMode readPeTestMode(DataAccess &da);

// The settings row FZ/TK: two flags "0"/"1" joined by "|" — the candidates in random order
// ("运动员顺序随机") and the last two heats sharing the rest evenly ("最后2小组人数平均").
struct TestGroupingOptions {
    bool athRnd = false;
    bool grp = true;
    QString value() const;
    static TestGroupingOptions parse(const QString &value);
};
// The row, created with "0|1" when it is missing. nullopt (and *error) when it cannot be read
// or created.
std::optional<TestGroupingOptions> readTestGroupingOptions(DataAccess &da, QString *error = nullptr);
bool writeTestGroupingOptions(DataAccess &da, const TestGroupingOptions &options);

// The heat sizes of a test part: below 2 heats one heat of all; else heats 1..K-2 of ⌈n/K⌉ and
// the rest r shared by the last two, (r + 1) / 2 and r / 2. Empty when K is 0 or less or the
// first heats already take more than there are (a negative rest).
QList<int> testPartHeatSizes(int candidates, int heatCount);
// The heat sizes in team order: ⌈n/K⌉ each until the candidates run out. Empty for K ≤ 0.
QList<int> teamOrderHeatSizes(int candidates, int heatCount);

// What a run did.
struct PeGroupingOutcome {
    QList<qint64> grouped; // rounds (gerID) written
    QStringList refused;   // "round：why" of rounds whose heat count cannot be used
    QStringList failed;    // "round：why" of rounds whose writing failed
    // One box's text naming the refused and failed rounds; empty when there are none.
    QString boxText() const;
};

// The rounds GroupTestParts writes anew: the parts of every selected test event. nullopt (and
// *error) when they cannot be read.
std::optional<QList<RoundKey>> testPartRounds(DataAccess &da, QString *error = nullptr);
// 体考分组's guard over the rounds it writes anew: refused, naming their typed rows, when one of
// them has run.
TypedGuard peGroupingGuard(DataAccess &da, const QList<RoundKey> &rounds);
// The guard over the test parts asked before the button's options window and automatic
// grouping run: false when refused (its box shown, *error empty) or the meet could not be read.
bool mayGroupTestParts(DataAccess &da, QString *error = nullptr);

// The parts of every selected test event (eventID above 1300) in its group: the candidates
// (tb_Sign of the test event) by athID, or with randomOrder in one random order drawn from
// random, shared by every part of the event; parts with the same heat count are given the same
// heats together, one heat count after the other. Every part's start list is replaced, each
// row with the place code of its cell, and the part marked grouped.
PeGroupingOutcome GroupTestParts(DataAccess &da, bool randomOrder, QRandomGenerator &random);

// One round for the grouping in team order.
struct TeamOrderRound {
    RoundKey round;
    bool teamEvent = false; // the entrants are relay teams (their placeholder athletes)
    QString caption;        // the list item's text, to name the round in a box
};
// Each round's entrants by unit (tID) then athID, in heats of ⌈n / gN⌉: its start list is
// replaced (only this round's rows), each row with the place code of its cell; its heat rows
// and its grouped mark stay as they are.
PeGroupingOutcome GroupInTeamOrder(DataAccess &da, const QList<TeamOrderRound> &rounds);
