#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace varnook {

// How the list orders UTF-8 texts for the text sort type. The window supplies a
// locale-aware one; the core's default is AsciiFoldCollation.
class TextCollation {
public:
    virtual ~TextCollation() = default;

    // Negative, 0 or positive as `a` sorts before, with or after `b`.
    virtual int compare(std::string_view a, std::string_view b) const = 0;

    // One rank per text, such that ranks compare as the texts do under compare(): equal texts
    // get equal ranks. A sort calls this once for all its cells, so a collation whose compare()
    // is costly (a conversion per call) can prepare each text once instead. The default sorts
    // the texts with compare().
    virtual std::vector<std::uint32_t> ranks(const std::vector<std::string_view>& texts) const;
};

}  // namespace varnook
