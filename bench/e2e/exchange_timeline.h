#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "bench/e2e/imitation_services.h"

namespace varnook::bench {

// Each search's exchanges (one engine's requests) that arrived in [from, to], in the order
// they arrived.
using ExchangesBySearch = std::map<std::string, std::vector<const Exchange*>>;
ExchangesBySearch exchangesBySearch(
    const std::vector<Exchange>& exchanges, std::chrono::steady_clock::time_point from,
    std::chrono::steady_clock::time_point to = std::chrono::steady_clock::time_point::max());

double msBetween(std::chrono::steady_clock::time_point from,
                 std::chrono::steady_clock::time_point to);

// From `start`, the first request of the engine that sent its first the earliest, and of the
// one that sent its first the latest; zero when no engine sent any.
struct FirstRequests {
    double earliestMs = 0;
    double latestMs = 0;
};
FirstRequests firstRequests(const ExchangesBySearch& bySearch,
                            std::chrono::steady_clock::time_point start);

}  // namespace varnook::bench
