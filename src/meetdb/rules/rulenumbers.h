// The linked numbers of a rule pane: the group's scoring pane, the regulations window's
// default rule and an event's own-rule panel each show N1, N5, N2 and N3 with a spinner and
// the points of the places, and a change of one number moves others. The three panes keep
// their numbers in this one state class and only show it: a window sets a number (as its
// spinner or label changed) and then reads back every number, range and point.
//
// Changing N1 sets N5 to N1 + 1 and the points to the default, lowers N3 to 2 × N1, and
// brings N2 down when it is above N1. Changing N2 makes it N3's lowest value, and raises N3 to
// N2 + 1 only where N3 no longer stands above it; a lower N2 leaves N3 as it was. Each change
// runs the rules of the numbers it moves, as the labels do.
#pragma once
#include "meetdb/rules/admissionrule.h"

enum class RuleNumber { N1, N2, N3, N5 };

// What N2 becomes when a lower N1 leaves it above: 1 in the group pane and the regulations
// window, N1 in an event's panel. Never above N1 either way.
enum class N2Overflow { ToOne, ToN1 };

struct SpinRange {
    int min = 0;
    int max = 0;
    bool operator==(const SpinRange &) const = default;
};

class RuleNumbers {
public:
    explicit RuleNumbers(N2Overflow overflow);

    // Shows a stored rule: no change rule runs, and the spinners get the ranges they have
    // when a pane opens (N1 0..200, N5 0..999, N2 and N3 0..999 until N1 or N2 changes).
    void load(const AdmissionRule &rule);

    const AdmissionRule &rule() const { return m_rule; }
    int value(RuleNumber number) const;
    SpinRange range(RuleNumber number) const;

    // Sets a number, kept inside its range, and runs the change rules. False when the
    // number was already that (nothing runs, nothing needs storing).
    bool set(RuleNumber number, int value);

    // The typed points of a place (1-based): stored when the verdict is Ok.
    PointsVerdict setPoints(int place, double points);

private:
    SpinRange &rangeOf(RuleNumber number);
    int &valueOf(RuleNumber number);

    N2Overflow m_overflow;
    AdmissionRule m_rule;
    SpinRange m_n1Range;
    SpinRange m_n2Range;
    SpinRange m_n3Range;
    SpinRange m_n5Range;
};
