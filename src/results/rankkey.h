// The ranking key of a result row: what decides its order among the rows of its round.
//
// The key is kept as a list of numbers that rank the smaller first (a result where the larger
// wins is entered negated), compared one after the other; a key that runs out while equal to
// another ranks after it (a jumper with a further valid attempt beats one without). Beside
// it the key's text as the result grid shows it in its hidden column:
//  - track: result "," precise time, a precise time with fewer than three decimals padded
//    with "9" (a missing thousandth counts as the slowest); without a precise time the time
//    is ranked as if its thousandths were all 9, so that rows with and without one compare;
//  - horizontal jumps and throws: the valid attempts, best first, joined by "|" (the result
//    is then corrected to the best of them);
//  - vertical jumps: result "|" 9 − RX "|" 99 − TX, RX the failures at the best cleared
//    height and TX the failures up to and including it;
//  - combined totals: the total as "00000.00".
// A row without result, or without a usable detail, is ranked on its result alone.
#pragma once
#include "results/roundsettings.h"

#include <QList>
#include <QString>
#include <optional>

struct RankKey {
    QString text;
    QList<qint64> order;

    bool isEmpty() const { return order.isEmpty(); }
};

// Negative when a ranks before b, positive when after, 0 when they share a place. An empty
// key ranks after every other.
int compareRankKeys(const RankKey &a, const RankKey &b);

// Why the result a row is ranked on is not the stored one.
enum class CorrectionKind {
    BestAttempt, // the best valid attempt of the detail differs from the result
    Fitted,      // the stored text did not fit the mask and was brought to it (9.87 → 09.87)
    Unreadable,  // the stored text cannot be read under the mask: ranked as no result
};

struct RankKeyOutcome {
    RankKey key;
    // The row's own items of the remark drop-down (precise time, next best attempts,
    // failures of a vertical jump).
    QString hints;
    // The result ranked, as it is to be stored; "" when the row has none.
    QString result;
    std::optional<CorrectionKind> correction;

    bool hasResult() const { return !result.isEmpty(); }
};

// The key of a row from its stored result and detail (Aff); heightPlan is the WH of the row's
// heat (only vertical jumps read it).
RankKeyOutcome MakeRankKey(const QString &result, const QString &Aff, const RoundSettings &round,
                           const QString &heightPlan);
