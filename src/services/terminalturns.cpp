#include "services/terminalturns.h"

#include <algorithm>

void TerminalTurns::add(const QString &address, quint64 id)
{
    if (!m_addresses.contains(address)) {
        Address &a = m_addresses[address];
        // An address that comes back is charged what its last request took, however long ago;
        // one never seen what newcomers' requests have taken lately.
        const auto cost = m_costs.constFind(address);
        a.newcomer = cost == m_costs.cend();
        a.last = a.newcomer ? 0 : cost->ms;
    }
    Address &a = m_addresses[address];
    // Its mark is set as its first request comes, or as the one that runs ends.
    if (a.waiting.isEmpty() && address != m_running)
        a.mark = std::max(m_clock, a.end);
    a.waiting.enqueue(id);
}

std::optional<std::pair<QString, quint64>> TerminalTurns::next()
{
    if (running())
        return std::nullopt;
    const QString *chosen = nullptr;
    const Address *first = nullptr;
    for (auto it = m_addresses.cbegin(); it != m_addresses.cend(); ++it) {
        const Address &a = *it;
        if (a.waiting.isEmpty())
            continue;
        // Where the request would end if it took what the address's last one did (a newcomer's:
        // what newcomers' took lately): a quick request goes before a long one that stands as
        // far on.
        const auto ends = [this](const Address &x) { return x.mark + (x.newcomer ? m_newcomerCost : x.last); };
        if (!first || ends(a) < ends(*first) || (ends(a) == ends(*first) && a.waiting.head() < first->waiting.head())) {
            first = &a;
            chosen = &it.key();
        }
    }
    if (!first)
        return std::nullopt;
    m_running = *chosen;
    return std::pair(m_running, m_addresses[m_running].waiting.dequeue());
}

void TerminalTurns::done(double ms)
{
    if (!running())
        return;
    Address &a = m_addresses[m_running];
    // What newcomers cost halves with every request that is not a newcomer's: a few newcomers
    // at once (terminals starting together) weigh on the next newcomer for a request or two, a
    // stream of them as long as it lasts.
    if (a.newcomer)
        m_newcomerCost = std::max(m_newcomerCost, ms);
    else
        m_newcomerCost /= 2;
    if (ms > 0) {
        a.last = ms;
        rememberCost(m_running, ms);
    }
    a.newcomer = false;
    a.end = a.mark + std::max(0.0, ms);
    if (!a.waiting.isEmpty())
        a.mark = std::max(m_clock, a.end);
    // The clock goes on by the time spent, shared among the addresses that waited meanwhile.
    int waiting = 1;
    for (auto it = m_addresses.cbegin(); it != m_addresses.cend(); ++it)
        waiting += !it->waiting.isEmpty() && it.key() != m_running ? 1 : 0;
    m_clock += std::max(0.0, ms) / waiting;
    m_running.clear();
    forget();
}

bool TerminalTurns::empty() const
{
    for (const Address &a : m_addresses)
        if (!a.waiting.isEmpty())
            return false;
    return true;
}

void TerminalTurns::forget()
{
    // With nobody waiting, nobody is behind anybody: the clock moves to the end of everything
    // run, and every address starts even.
    if (empty()) {
        for (const Address &a : std::as_const(m_addresses))
            m_clock = std::max(m_clock, a.end);
        m_addresses.clear();
        return;
    }
    // An address waiting for nothing whose time the clock has passed stands where the clock
    // does when it comes back.
    m_addresses.removeIf([this](QHash<QString, Address>::iterator it) {
        return it->waiting.isEmpty() && it->end <= m_clock && it.key() != m_running;
    });
}

void TerminalTurns::rememberCost(const QString &address, double ms)
{
    const auto known = m_costs.find(address);
    if (known != m_costs.end()) {
        m_costOrder.erase(known->seen);
    } else if (m_costs.size() >= kMostCostsRemembered) {
        m_costs.remove(m_costOrder.begin()->second);
        m_costOrder.erase(m_costOrder.begin());
    }
    m_costs.insert(address, Cost{ms, ++m_seen});
    m_costOrder.emplace(m_seen, address);
}
