#pragma once

#include "host/results/text_collation.h"

namespace varnook {

// Byte order after folding the ASCII letters to lower case: for UTF-8, the order of the code
// points with A-Z read as a-z (no byte of a longer UTF-8 sequence is ASCII, so nothing else
// folds). The list's collation when the window supplies none.
class AsciiFoldCollation : public TextCollation {
public:
    int compare(std::string_view a, std::string_view b) const override;
};

}  // namespace varnook
