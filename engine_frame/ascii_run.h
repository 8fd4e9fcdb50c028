#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace varnook::frame {

// Scanning for the end of a run of ASCII bytes (below 0x80), or of bytes of 0x80 or more.
// Pages are mostly ASCII, so the conversions and the offset map skip such runs a word at a
// time rather than byte by byte.
namespace ascii_run_detail {

inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

inline std::uint64_t loadWord(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The index of the first byte at or after `from` whose high bit is set (or clear, when `set`
// is false), or the text's size.
inline std::size_t findHighBit(std::string_view text, std::size_t from, bool set) {
    const std::uint64_t flip = set ? 0 : kHighBits;
    std::size_t i = from;
    const std::size_t n = text.size();
    while (i + 32 <= n) {
        const char* at = text.data() + i;
        const std::uint64_t any = ((loadWord(at) ^ flip) | (loadWord(at + 8) ^ flip) |
                                   (loadWord(at + 16) ^ flip) | (loadWord(at + 24) ^ flip)) &
                                  kHighBits;
        if (any != 0) {
            break;
        }
        i += 32;
    }
    while (i + 8 <= n) {
        const std::uint64_t hits = (loadWord(text.data() + i) ^ flip) & kHighBits;
        if (hits != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                return i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
            } else {
                break;
            }
        }
        i += 8;
    }
    while (i < n && ((static_cast<unsigned char>(text[i]) & 0x80) != 0) != set) {
        ++i;
    }
    return i;
}

}  // namespace ascii_run_detail

// The end of the run of ASCII bytes that starts at `from`: the index of the first byte of
// 0x80 or more, or the text's size.
inline std::size_t asciiRunEnd(std::string_view text, std::size_t from) {
    return ascii_run_detail::findHighBit(text, from, true);
}

// The end of the run of bytes of 0x80 or more that starts at `from`: the index of the first
// ASCII byte, or the text's size.
inline std::size_t nonAsciiRunEnd(std::string_view text, std::size_t from) {
    return ascii_run_detail::findHighBit(text, from, false);
}

}  // namespace varnook::frame
