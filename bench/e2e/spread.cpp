/*
 * Summarises figures by sorting a copy and taking its middle and its ends.
 */
#include "bench/e2e/spread.h"

#include <algorithm>

namespace varnook::bench {

Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    Spread s;
    if (values.empty()) {
        return s;
    }
    const std::size_t n = values.size();
    // An even count averages the middle two: {1, 2, 4, 9} gives 3.
    s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    s.min = values.front();
    s.max = values.back();
    return s;
}

}  // namespace varnook::bench
