#include "engine_frame/text_search.h"

#include <algorithm>
#include <cstring>

#include "engine_frame/ascii_run.h"

namespace varnook::frame {
namespace {

unsigned char foldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

bool equalAt(const unsigned char* at, std::string_view what, LetterCase letterCase) {
    const auto* w = reinterpret_cast<const unsigned char*>(what.data());
    if (letterCase == LetterCase::Exact) {
        return std::memcmp(at, w, what.size()) == 0;
    }
    for (std::size_t k = 0; k < what.size(); ++k) {
        if (foldAscii(at[k]) != foldAscii(w[k])) {
            return false;
        }
    }
    return true;
}

constexpr std::size_t kNoStart = static_cast<std::size_t>(-1);

// The first index from `i` up to `stop` (all inside one run of ASCII bytes) at which `what`
// starts, or kNoStart.
std::size_t findInAsciiRun(const unsigned char* t, std::size_t i, std::size_t stop,
                           std::string_view what, LetterCase letterCase) {
    const unsigned char first = static_cast<unsigned char>(what[0]);
    const unsigned char firstFolded = foldAscii(first);
    // Inside a run of ASCII bytes every byte starts a character, so candidates there can be
    // looked for with memchr; only a letter searched without regard to case needs the byte
    // loop. Pages are mostly ASCII, and markers are often near their end.
    if (letterCase == LetterCase::Exact || firstFolded < 'a' || firstFolded > 'z') {
        while (i < stop) {
            const void* hit = std::memchr(t + i, first, stop - i);
            if (hit == nullptr) {
                return kNoStart;
            }
            const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - t);
            if (equalAt(t + at, what, letterCase)) {
                return at;
            }
            i = at + 1;
        }
        return kNoStart;
    }
    for (; i < stop; ++i) {
        if (foldAscii(t[i]) == firstFolded && equalAt(t + i, what, letterCase)) {
            return i;
        }
    }
    return kNoStart;
}

}  // namespace

TextPos findText(std::string_view text, std::string_view what, TextPos from,
                 LetterCase letterCase) {
    if (from < 1) {
        from = 1;
    }
    const std::size_t n = text.size();
    std::size_t i = static_cast<std::size_t>(from - 1);
    if (i > n) {
        return kNotFound;
    }
    if (what.empty()) {
        return from;
    }
    if (what.size() > n) {
        return kNotFound;
    }
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char first = static_cast<unsigned char>(what[0]);
    const std::size_t last = n - what.size();  // last index at which `what` still fits
    while (i <= last) {
        const unsigned char c = t[i];
        if (c >= 0x80) {
            // A double-byte character: only its first byte may start a match.
            if (c == first && equalAt(t + i, what, letterCase)) {
                return static_cast<TextPos>(i) + 1;
            }
            i += 2;
            continue;
        }
        const std::size_t runEnd = asciiRunEnd(text, i);
        const std::size_t at = findInAsciiRun(t, i, std::min(runEnd, last + 1), what, letterCase);
        if (at != kNoStart) {
            return static_cast<TextPos>(at) + 1;
        }
        i = runEnd;
    }
    return kNotFound;
}

}  // namespace varnook::frame
