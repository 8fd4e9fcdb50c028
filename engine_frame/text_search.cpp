#include "text_search.h"

#include <cstring>

namespace varnook::frame {
namespace {

unsigned char foldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

bool equalAt(const unsigned char* at, std::string_view what, LetterCase letterCase)
{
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

}  // namespace

TextPos findText(std::string_view text, std::string_view what, TextPos from, LetterCase letterCase)
{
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
    const unsigned char firstFolded = foldAscii(first);
    const std::size_t last = n - what.size();  // last index at which `what` still fits
    while (i <= last) {
        const unsigned char c = t[i];
        const bool candidate =
            letterCase == LetterCase::Exact ? c == first : foldAscii(c) == firstFolded;
        if (candidate && equalAt(t + i, what, letterCase)) {
            return static_cast<TextPos>(i) + 1;
        }
        i += (c >= 0x80) ? 2 : 1;
    }
    return kNotFound;
}

}  // namespace varnook::frame
