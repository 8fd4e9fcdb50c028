#pragma once

#include "host/results/text_collation.h"

namespace varnook {

// Byte order after folding the ASCII letters to lower case. A byte of 0x80 or more and the byte
// after it are one double-byte character and compare unfolded: the second byte of a code page
// 936 character may look like an ASCII letter, and folding it would make two different
// characters equal. The list's collation when the window supplies none.
class AsciiFoldCollation : public TextCollation {
public:
    int compare(std::string_view a, std::string_view b) const override;
};

}  // namespace varnook
