#pragma once

#include <vector>

namespace varnook::bench {

// The median, least and greatest of a benchmark's figures; all zero for none.
struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

Spread spreadOf(std::vector<double> values);

}  // namespace varnook::bench
