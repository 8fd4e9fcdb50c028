/*
 * Gathers timing figures into first and later groups and prints them as two tables of median,
 * least and greatest. addSearch adds one value to each of four pairs per search, so every pair of
 * the search table holds the same counts. addBinding fills a fifth pair, kept apart because the
 * first window binds with an empty probe cache. print writes a header whose counts come from
 * m_total, then one row per measure.
 */
#include "bench/window_search/search_table.h"

#include <cstdio>
#include <string>

#include "bench/e2e/spread.h"

namespace varnook::bench {

void SearchTable::addBinding(bool firstWindow, double ms) {
    m_binding.add(firstWindow, ms);
}

void SearchTable::addSearch(bool firstSearch, const SearchFigures& figures) {
    // Every search adds to all four pairs, so m_total's sizes also count the other rows.
    m_findCall.add(firstSearch, figures.findCallMs);
    m_firstRequest.add(firstSearch, figures.firstRequestMs);
    m_lastFirstRequest.add(firstSearch, figures.lastFirstRequestMs);
    m_total.add(firstSearch, figures.totalMs);
}

namespace {

// median, min and max of `values`; dashes for none.
void printSpread(const std::vector<double>& values) {
    if (values.empty()) {
        // Dashes of the same widths as the numbers keep an empty group aligned with its header.
        std::printf(" %8s %7s %7s", "-", "-", "-");
        return;
    }
    const Spread s = spreadOf(values);
    std::printf(" %8.1f %7.1f %7.1f", s.median, s.min, s.max);
}

void printRow(const char* name, const std::vector<double>& first,
              const std::vector<double>& later) {
    std::printf("%-26s", name);
    printSpread(first);
    std::printf("   ");
    printSpread(later);
    std::printf("\n");
}

}  // namespace

void SearchTable::print() const {
    // E.g. five windows of three searches each give "1st search (5)" and "later searches (10)".
    const std::string firstHead = "1st search (" + std::to_string(m_total.first.size()) + ")";
    const std::string laterHead = "later searches (" + std::to_string(m_total.later.size()) + ")";
    std::printf("\n%-26s %-24s   %s\n", "ms from Find", firstHead.c_str(), laterHead.c_str());
    std::printf("%-26s %8s %7s %7s    %8s %7s %7s\n", "", "median", "min", "max", "median", "min",
                "max");
    printRow("first request", m_firstRequest.first, m_firstRequest.later);
    printRow("last engine's 1st request", m_lastFirstRequest.first, m_lastFirstRequest.later);
    printRow("find() returned", m_findCall.first, m_findCall.later);
    printRow("every run finished", m_total.first, m_total.later);
    // Binding rows have their own header, since their first and later groups count windows, not
    // searches.
    std::printf("\n%-26s %-24s   %s\n", "binding ms", "1st window (no cache)",
                "later windows (cache)");
    printRow("built to every engine bound", m_binding.first, m_binding.later);
}

}  // namespace varnook::bench
