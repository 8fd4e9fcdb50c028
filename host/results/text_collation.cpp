/*
 * Gives each text a dense rank: indices are sorted by compare(), then walked in order, with the
 * rank rising only where neighbours compare unequal.
 */
#include "host/results/text_collation.h"

#include <algorithm>
#include <numeric>

namespace varnook {

std::vector<std::uint32_t> TextCollation::ranks(const std::vector<std::string_view>& texts) const {
    std::vector<std::uint32_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return compare(texts[a], texts[b]) < 0; });
    std::vector<std::uint32_t> result(texts.size());
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // For "b", "a", "b" the ranks are 1, 0, 1.
        if (i > 0 && compare(texts[order[i - 1]], texts[order[i]]) != 0) {
            ++rank;
        }
        result[order[i]] = rank;
    }
    return result;
}

}  // namespace varnook
