// The turns of the terminals' addresses at the one worker, on a clock of our own: terminals
// looping requests of a given cost, or asking now and then, and the waits and shares that come
// of it.
#include "services/terminalturns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace {

// One terminal: its address, what each request takes, the time from an answer to its next
// request (-1: it asks once, at first), when it asks first and when it stops asking.
struct Asker {
    QString address;
    double costMs;
    double pauseMs;
    double firstMs = 0;
    double untilMs = 1e18;
    // Asks each time from the next of the rotating addresses, shared by all that rotate.
    bool rotates = false;
};

// The addresses that askers who rotate take in turn.
constexpr int kRotatingAddresses = 250;

struct Outcome {
    std::vector<std::vector<double>> waits; // per asker, each request's wait for its turn
    std::vector<double> workMs;              // per asker, the worker's time it had until it stopped asking
    qsizetype rememberedAtEnd = 0;
};

// Runs the askers for durationMs: one worker, each terminal's next request after its answer.
Outcome simulate(const std::vector<Asker> &askers, double durationMs)
{
    TerminalTurns turns;
    Outcome out;
    out.waits.resize(askers.size());
    out.workMs.resize(askers.size());
    std::multimap<double, size_t> asking; // time -> asker
    for (size_t i = 0; i < askers.size(); ++i)
        asking.emplace(askers[i].firstMs, i);
    struct Asked {
        size_t asker;
        double at;
        QString from;
    };
    std::map<quint64, Asked> waiting; // by id
    quint64 ids = 0;
    int rotation = 0;
    double now = 0;
    std::optional<std::pair<size_t, double>> running; // asker, time it ends
    while (now <= durationMs) {
        // The next thing to happen: an end of work or a request.
        const double nextAsk = asking.empty() ? 1e18 : asking.begin()->first;
        const double nextEnd = running ? running->second : 1e18;
        now = std::min(nextAsk, nextEnd);
        if (now > durationMs || now >= 1e18)
            break;
        if (running && nextEnd <= nextAsk) {
            const size_t i = running->first;
            turns.done(askers[i].costMs);
            running.reset();
            if (askers[i].pauseMs >= 0 && now + askers[i].pauseMs < askers[i].untilMs)
                asking.emplace(now + askers[i].pauseMs, i);
        } else {
            const size_t i = asking.begin()->second;
            asking.erase(asking.begin());
            const QString from = askers[i].rotates
                                     ? QStringLiteral("10.9.0.%1").arg(rotation)
                                     : askers[i].address;
            if (askers[i].rotates)
                rotation = (rotation + 1) % kRotatingAddresses;
            waiting[++ids] = {i, now, from};
            turns.add(from, ids);
        }
        if (!running) {
            if (const auto turn = turns.next()) {
                const auto [i, asked, from] = waiting.at(turn->second);
                waiting.erase(turn->second);
                EXPECT_EQ(turn->first, from);
                out.waits[i].push_back(now - asked);
                if (now < askers[i].untilMs)
                    out.workMs[i] += askers[i].costMs;
                running = std::pair(i, now + askers[i].costMs);
            }
        }
    }
    out.rememberedAtEnd = turns.remembered();
    return out;
}

double most(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// addresses × perAddress terminals looping requests of 250 ms (what one may take), from
// 10.0.x.1.
std::vector<Asker> loopers(int addresses, int perAddress, double costMs = 250)
{
    std::vector<Asker> askers;
    for (int a = 0; a < addresses; ++a)
        for (int t = 0; t < perAddress; ++t)
            askers.push_back({QStringLiteral("10.0.%1.1").arg(a), costMs, 0});
    return askers;
}

// A terminal asking a quick query every second waits for the request under way at most,
// however the others loop (once each of them has had a turn): on many addresses, a few, or one,
// and beside quick loopers.
TEST(TerminalTurnsTest, AQuickQueryWaitsForTheRequestUnderWayAtMost)
{
    struct Load {
        const char *what;
        std::vector<Asker> askers;
    };
    std::vector<Asker> mixed = loopers(1, 4);
    mixed.push_back({QStringLiteral("10.0.9.1"), 5, 0});
    const std::vector<Load> loads{
        {"48 addresses", loopers(48, 1)},
        {"6 addresses of 8", loopers(6, 8)},
        {"one address of 8", loopers(1, 8)},
        {"slow and quick loopers", mixed},
    };
    for (const Load &load : loads) {
        SCOPED_TRACE(load.what);
        std::vector<Asker> askers = load.askers;
        askers.push_back({QStringLiteral("192.168.1.9"), 1, 1000, 15000});
        const Outcome out = simulate(askers, 120000);
        ASSERT_GE(out.waits.back().size(), 80u);
        EXPECT_LE(most(out.waits.back()), 250.0);
    }
}

// An address that had the worker to itself for long, and then asks again among two looping
// addresses, waits for one request of each at most: time it used when nobody else asked is not
// held against it.
TEST(TerminalTurnsTest, TimeUsedWhenNobodyElseAskedIsNotHeldAgainstAnAddress)
{
    std::vector<Asker> askers{
        {QStringLiteral("192.168.1.9"), 250, 0, 0, 20000},
        {QStringLiteral("10.0.0.1"), 250, 0, 19000},
        {QStringLiteral("10.0.1.1"), 250, 0, 19000},
        {QStringLiteral("192.168.1.9"), 250, -1, 22000},
    };
    const Outcome out = simulate(askers, 30000);
    ASSERT_EQ(out.waits.back().size(), 1u);
    EXPECT_LE(out.waits.back().front(), 3 * 250.0);
}

// Addresses that loop for a minute share the worker evenly whatever their requests cost and
// however many terminals each has; a terminal asking now and then with a request that costs
// more than a quick query waits for one request of each other address at most; and once
// nobody asks, no address is remembered.
TEST(TerminalTurnsTest, LoopingAddressesShareTheWorkerEvenlyAndEveryWaitIsBounded)
{
    std::vector<Asker> askers = loopers(1, 8, 250);
    askers.push_back({QStringLiteral("10.1.0.1"), 100, 0});
    askers.push_back({QStringLiteral("10.2.0.1"), 10, 0});
    askers.push_back({QStringLiteral("10.2.0.1"), 10, 0});
    for (Asker &a : askers)
        a.untilMs = 60000;
    const Outcome shared = simulate(askers, 70000);
    std::map<QString, double> byAddress;
    for (size_t i = 0; i < askers.size(); ++i)
        byAddress[askers[i].address] += shared.workMs[i];
    ASSERT_EQ(byAddress.size(), 3u);
    for (const auto &[address, ms] : byAddress) {
        SCOPED_TRACE(qPrintable(address));
        EXPECT_NEAR(ms, 20000, 1000);
    }
    EXPECT_EQ(shared.rememberedAtEnd, 0);

    std::vector<Asker> many = loopers(48, 1);
    many.push_back({QStringLiteral("192.168.1.9"), 50, 1000, 15000});
    const Outcome bounded = simulate(many, 120000);
    ASSERT_FALSE(bounded.waits.back().empty());
    EXPECT_LE(most(bounded.waits.back()), 48 * 250.0 + 250);
    // and it still has the worker as often as it asks, being below its share.
    EXPECT_GE(bounded.waits.back().size(), 30u);
}

// Insiders looping requests of 250 ms, each asking from the next of 250 addresses: a terminal
// asking a quick query every second waits for a few of their requests at most, from its first
// request on once every address has been seen, and from its second when it starts with them
// (its first waits its turn among the newcomers, one request of each insider at most); a
// terminal looping requests as heavy as theirs has about an insider's share of the worker.
// Terminals starting together are not such a stream.
TEST(TerminalTurnsTest, AddressesNeverSeenOrSeldomJumpNoTerminal)
{
    for (const int insiders : {16, 48}) {
        for (const double startsMs : {0.0, 70000.0}) {
            SCOPED_TRACE(testing::Message() << insiders << " insiders, the terminal first asking at " << startsMs);
            std::vector<Asker> askers;
            for (int i = 0; i < insiders; ++i)
                askers.push_back({QString(), 250, 0, 0, 1e18, true});
            askers.push_back({QStringLiteral("192.168.1.8"), 250, 0});
            askers.push_back({QStringLiteral("192.168.1.9"), 1, 1000, startsMs});
            const Outcome out = simulate(askers, startsMs + 60000);
            std::vector<double> waits = out.waits.back();
            ASSERT_GE(waits.size(), 30u);
            EXPECT_LE(waits.front(), startsMs > 0 ? 3 * 250.0 : insiders * 250.0 + 250);
            EXPECT_LE(most({waits.begin() + 1, waits.end()}), 3 * 250.0);
            EXPECT_GE(out.workMs[askers.size() - 2], 0.75 * (startsMs + 60000) / (insiders + 1));
        }
    }
    // Eight terminals starting together are no stream: once each had its first request, a new
    // terminal's first quick query waits for a request or two of theirs.
    std::vector<Asker> starting = loopers(8, 1);
    starting.push_back({QStringLiteral("192.168.1.9"), 1, -1, 8 * 250 + 1});
    const Outcome started = simulate(starting, 10000);
    ASSERT_EQ(started.waits.back().size(), 1u);
    EXPECT_LE(started.waits.back().front(), 2 * 250.0);
}

// A terminal asking now and then stays known while more addresses than are remembered come
// once each: its quick request goes before a known address's slower one, as it did before them.
TEST(TerminalTurnsTest, ATerminalAskingNowAndThenIsRememberedPastAnyNumberOfAddressesComingOnce)
{
    TerminalTurns turns;
    quint64 ids = 0;
    const auto run = [&](const QString &address, double ms) {
        turns.add(address, ++ids);
        const std::optional<std::pair<QString, quint64>> turn = turns.next();
        ASSERT_TRUE(turn.has_value());
        EXPECT_EQ(turn->first, address);
        turns.done(ms);
    };
    const QString terminal = QStringLiteral("192.168.1.9");
    const QString known = QStringLiteral("192.168.1.8");
    run(terminal, 1);
    // As many strangers as addresses are remembered, and some: the terminal asked last a while
    // before the end, long after it was first seen.
    for (int i = 0; i < 66000; ++i) {
        run(QStringLiteral("10.%1.%2.1").arg(i / 250).arg(i % 250), 250);
        if (i % 1000 == 999 && i < 65000)
            run(terminal, 1);
    }
    run(known, 10);
    turns.add(known, ++ids);
    turns.add(terminal, ++ids);
    const std::optional<std::pair<QString, quint64>> first = turns.next();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->first, terminal);
}

} // namespace
