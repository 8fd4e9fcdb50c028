/*
 * Compares byte strings case-insensitively for A to Z only, byte by byte as unsigned values, with
 * a string ordering before any longer string it is a prefix of.
 */
#include "host/results/ascii_fold_collation.h"

#include <algorithm>

namespace varnook {
namespace {

unsigned char fold(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

}  // namespace

int AsciiFoldCollation::compare(std::string_view a, std::string_view b) const {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // The cast to unsigned makes bytes of 0x80 and up sort after ASCII.
        const unsigned char x = fold(static_cast<unsigned char>(a[i]));
        const unsigned char y = fold(static_cast<unsigned char>(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    // "ab" against "ABc": the first two bytes fold equal, so the shorter string gives -1.
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace varnook
