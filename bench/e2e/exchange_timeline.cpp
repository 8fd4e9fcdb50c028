/*
 * Groups the services' logged exchanges by search, keeping only those that arrived inside a time
 * window, and sorts each group by arrival. It then derives timings from those groups: the
 * milliseconds between two clock points, and each search's first request measured from a start.
 * The groups hold pointers into the caller's vector, so that vector must outlive the result and
 * stay unchanged while it is used.
 */
#include "bench/e2e/exchange_timeline.h"

#include <algorithm>

namespace varnook::bench {

using Clock = std::chrono::steady_clock;

ExchangesBySearch exchangesBySearch(const std::vector<Exchange>& exchanges, Clock::time_point from,
                                    Clock::time_point to) {
    ExchangesBySearch bySearch;
    for (const Exchange& e : exchanges) {
        if (e.arrived >= from && e.arrived <= to) {
            bySearch[e.search].push_back(&e);
        }
    }
    for (auto& [search, list] : bySearch) {
        std::sort(list.begin(), list.end(),
                  [](const Exchange* a, const Exchange* b) { return a->arrived < b->arrived; });
    }
    return bySearch;
}

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

FirstRequests firstRequests(const ExchangesBySearch& bySearch, Clock::time_point start) {
    if (bySearch.empty()) {
        return {};
    }
    // The 1e18 seed lets the first search set the minimum. Every list built by exchangesBySearch
    // holds at least one exchange, so front() has something to read.
    FirstRequests first{1e18, 0};
    for (const auto& [search, list] : bySearch) {
        const double ms = msBetween(start, list.front()->arrived);
        first.earliestMs = std::min(first.earliestMs, ms);
        first.latestMs = std::max(first.latestMs, ms);
    }
    return first;
}

}  // namespace varnook::bench
