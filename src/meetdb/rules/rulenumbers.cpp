#include "meetdb/rules/rulenumbers.h"

#include <algorithm>

namespace {

constexpr SpinRange kRuleN1Range{0, 200};
constexpr SpinRange kRuleWideRange{0, 999};

} // namespace

RuleNumbers::RuleNumbers(N2Overflow overflow)
    : m_overflow(overflow)
{
    load(AdmissionRule{});
}

void RuleNumbers::load(const AdmissionRule &rule)
{
    m_rule = rule;
    // Every rule shown starts from the opening ranges: ranges left from the rule shown
    // before would bound these numbers by another group's N1.
    m_n1Range = kRuleN1Range;
    m_n2Range = kRuleWideRange;
    m_n3Range = kRuleWideRange;
    m_n5Range = kRuleWideRange;
}

int RuleNumbers::value(RuleNumber number) const
{
    return const_cast<RuleNumbers *>(this)->valueOf(number);
}

SpinRange RuleNumbers::range(RuleNumber number) const
{
    return const_cast<RuleNumbers *>(this)->rangeOf(number);
}

SpinRange &RuleNumbers::rangeOf(RuleNumber number)
{
    switch (number) {
    case RuleNumber::N1:
        return m_n1Range;
    case RuleNumber::N2:
        return m_n2Range;
    case RuleNumber::N3:
        return m_n3Range;
    case RuleNumber::N5:
        break;
    }
    return m_n5Range;
}

int &RuleNumbers::valueOf(RuleNumber number)
{
    switch (number) {
    case RuleNumber::N1:
        return m_rule.n1;
    case RuleNumber::N2:
        return m_rule.n2;
    case RuleNumber::N3:
        return m_rule.n3;
    case RuleNumber::N5:
        break;
    }
    return m_rule.n5;
}

bool RuleNumbers::set(RuleNumber number, int value)
{
    const SpinRange &bounds = rangeOf(number);
    // A range whose lowest value passed its highest (N3's lowest is N2) yields to the lowest.
    const int wanted = std::max(bounds.min, std::min(value, bounds.max));
    int &current = valueOf(number);
    if (current == wanted)
        return false;
    current = wanted;

    if (number == RuleNumber::N1) {
        const int n1 = wanted;
        set(RuleNumber::N5, n1 + 1);
        m_rule.points = AdmissionRule::defaultPoints(n1);
        m_n3Range.max = 2 * n1;
        if (m_rule.n3 > m_n3Range.max)
            set(RuleNumber::N3, m_n3Range.max);
        m_n2Range.max = n1;
        if (m_rule.n2 > n1)
            set(RuleNumber::N2, m_overflow == N2Overflow::ToOne ? 1 : n1);
    } else if (number == RuleNumber::N2) {
        m_n3Range.min = wanted;
        // The cancellation threshold moves only when the reduction reaches it: stepping N2 up
        // and down again gives the rule it started from.
        if (m_rule.n3 <= wanted)
            set(RuleNumber::N3, wanted + 1);
    }
    return true;
}

PointsVerdict RuleNumbers::setPoints(int place, double points)
{
    const PointsVerdict verdict = AdmissionRule::judgePoints(m_rule.points, place, points);
    if (verdict == PointsVerdict::Ok && place >= 1 && place <= m_rule.points.size())
        m_rule.points[place - 1] = points;
    return verdict;
}
