#include "host/window/collator_text_collation.h"

#include <algorithm>
#include <numeric>

#include "host/window/text_convert.h"

namespace varnook {

CollatorTextCollation::CollatorTextCollation() : CollatorTextCollation(QLocale::system()) {}

CollatorTextCollation::CollatorTextCollation(const QLocale& locale) : m_collator(locale) {
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(false);
    m_collator.setIgnorePunctuation(false);
}

// Case is folded before collating as well: QCollator's sort keys keep case differences in
// some locales (the C locale compares code points), and compare() and ranks() must agree.
int CollatorTextCollation::compare(std::string_view a, std::string_view b) const {
    return m_collator.compare(qtText(a).toCaseFolded(), qtText(b).toCaseFolded());
}

std::vector<std::uint32_t> CollatorTextCollation::ranks(
    const std::vector<std::string_view>& texts) const {
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (std::string_view text : texts) {
        keys.push_back(m_collator.sortKey(qtText(text).toCaseFolded()));
    }
    std::vector<std::uint32_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<std::uint32_t> result(texts.size());
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && keys[order[i - 1]].compare(keys[order[i]]) != 0) {
            ++rank;
        }
        result[order[i]] = rank;
    }
    return result;
}

}  // namespace varnook
