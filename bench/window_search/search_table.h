#pragma once

#include <vector>

#include "bench/window_search/bench_window.h"

namespace varnook::bench {

// The figures of every window, kept apart for the first search after the window opened and for
// the later ones (and for the first window's binding, with an empty probe cache, and the later
// windows', with it filled), printed as their medians, least and greatest.
class SearchTable {
public:
    void addBinding(bool firstWindow, double ms);
    void addSearch(bool firstSearch, const SearchFigures& figures);
    void print() const;

private:
    struct Pair {
        std::vector<double> first;
        std::vector<double> later;
        void add(bool isFirst, double value) { (isFirst ? first : later).push_back(value); }
    };
    Pair m_binding;
    Pair m_findCall;
    Pair m_firstRequest;
    Pair m_lastFirstRequest;
    Pair m_total;
};

}  // namespace varnook::bench
