// Automatic grouping: the heats of many rounds built and saved in one run, without a window.
// The heat window runs it for its "自动分组" button and for the offer it makes when it opens;
// the rounds window runs it (through RegroupFirstRounds) after it changed the heat count of
// first rounds that were already grouped. Cancelling the grouping of a round lives here too.
//
// A round that fails stays exactly as it was and the run goes on with the next; the caller
// names the failed rounds once at the end. The entries of every round are read in one query
// (each round still draws its own order), and the rounds are saved in one transaction, the
// marks of the rounds with a finished heat too, each round a savepoint of it that a failure
// undoes alone (a commit per round would cost the disk's flushes a thousand times over). When
// the transaction cannot be committed, the rounds, already distributed, are saved again each
// in a batch of its own.
#pragma once
#include "meetdb/rules/roundkey.h"
#include "scheduling/heatwindow.h"
#include "scheduling/regroupfirstrounds.h"
#include "scheduling/roundentries.h"

#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class DataAccess;

// What regrouping every round of the meet would lose. A round that has run (a result typed, a
// heat finished or delivered: roundsThatHaveRun) is never redrawn and loses nothing; the others
// lose their start lists.
struct AutoGroupLoss {
    bool startLists = false; // a round that has not run holds a start list
    int keptRounds = 0;      // rounds that have run, kept as they are
};
std::optional<AutoGroupLoss> autoGroupLoss(DataAccess &da, QString *error = nullptr);
// The warning's first lines ("【自动分组】将丢失所有分组信息！", and the rounds kept); empty
// when no start list is lost.
QString autoGroupWarning(const AutoGroupLoss &loss);
// The rounds that have not run ungrouped before every round is grouped anew: their start lists
// gone, their marks and heat states cleared. The rounds that have run stay as they are. One batch.
bool wipeMeetGrouping(DataAccess &da, QString *error = nullptr);

// Before one round is grouped anew by hand ("重新分组"): a round that has run is never redrawn,
// refused through the typed-rows guard naming its results (false with *error empty), and true
// when it may be. False with the reason when the meet cannot be read.
bool mayRedrawRound(DataAccess &da, const RoundKey &round, QString *error = nullptr);

// The outcome of one run.
struct AutoGroupOutcome {
    QList<qint64> grouped;  // saved anew
    QList<qint64> kept;     // left alone (the round has run: roundsThatHaveRun), marked grouped
    QList<qint64> skipped;  // the heat count question was cancelled, or no entries: left ungrouped
    QStringList failed;     // "item text：reason" of the rounds that stay as they were
    // One box's text naming the failed rounds; empty when none failed.
    QString failureText() const;
};

class GroupingService : public RegroupFirstRounds {
public:
    // Called twice per round from the first on, before and after its work (a round that has
    // run, only marked, too): the percent of the run done and the round's item (the
    // window shows it and lets its messages run).
    using Progress = std::function<void(int percent, const HeatListItem &item)>;

    explicit GroupingService(int bibDigits) : m_bibDigits(bibDigits) {}
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    // The draws of the run come from the program's random source; with a seed the same rounds
    // are drawn the same way again (a generated meet that must come out alike every time).
    void setSeed(quint32 seed) { m_random = QRandomGenerator(seed); }

    // Groups the items in order. A round that has run (a result typed, a heat finished or
    // delivered) is never redrawn, whatever marked it to be regrouped: it is only marked grouped; a round
    // without a heat count asks for one (a cancel leaves it ungrouped). With resetStates each
    // saved round's heats lose their state. An item's gN and grouped follow what was saved.
    AutoGroupOutcome groupRounds(DataAccess &da, QList<HeatListItem> &items, bool resetStates);

    // The rounds window's regrouping: every ungrouped round of the pre-meet list grouped, as the
    // heat window's automatic grouping does it for the rounds window.
    bool regroup(DataAccess &da, const QList<qint64> &rounds, QString *error) override;

private:
    // A round's entries (read here unless units holds them) drawn from unseeded (when no seed is
    // set) and distributed; nullopt with *skipped when there is nothing to save (no entries, or
    // the heat count question cancelled), else with *error.
    std::optional<HeatGrid> prepareRound(DataAccess &da, const HeatListItem &item, const HeatCatalogue &catalogue,
                                         const RoundEntryUnits *units, QRandomGenerator &unseeded, bool *skipped,
                                         QString *error);

    int m_bibDigits = 0;
    Progress m_progress;
    std::optional<QRandomGenerator> m_random;
};

// Cancelling the grouping of a round (取消分组): the scope is every ordinary round of the event
// in its group (roundID up to 6), or the sub-event round alone. Its start-list rows go, its heats'
// states are cleared and its rounds unmarked (the heats themselves stay), in one batch behind the
// typed-rows guard: a typed row in scope (a result, a remark, a row of a finished heat) is named
// in the guard's question, a heat finished or delivered without one asks the window's question,
// and either is asked again ("再次确认"), No the default. False with *error empty when answered
// No; with the reason when the meet could not be read or written.
bool cancelGrouping(DataAccess &da, const RoundKey &round, QString *error = nullptr);
// The window's words for cancelling a grouping that has results.
QString cancelGroupingQuestion();
