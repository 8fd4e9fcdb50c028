#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace varnook::frame {

// The end of the run of ASCII bytes (below 0x80) that starts at `from`: the index of the
// first byte of 0x80 or more, or the text's size. Pages are mostly ASCII, and the
// conversions skip such runs eight bytes at a time.
inline std::size_t asciiRunEnd(std::string_view text, std::size_t from) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t i = from;
    while (i + 8 <= text.size()) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & kHighBits) != 0) {
            break;
        }
        i += 8;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) {
        ++i;
    }
    return i;
}

// The end of the run of bytes of 0x80 or more that starts at `from`: the index of the first
// ASCII byte, or the text's size.
inline std::size_t nonAsciiRunEnd(std::string_view text, std::size_t from) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t i = from;
    while (i + 8 <= text.size()) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & kHighBits) != kHighBits) {
            break;
        }
        i += 8;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80) {
        ++i;
    }
    return i;
}

}  // namespace varnook::frame
