/*
 * Answers three yes-or-no questions about a text cut out of a page: whether it holds a tag or
 * comment, whether it holds a character reference, and whether an address has no scheme. Every
 * test is ASCII-only, so the bytes of a UTF-8 character beyond ASCII never count as a letter or
 * digit. No function keeps state, so they can be called in any order.
 */
#include "engines/definition/page_text_signs.h"

#include <cstddef>

namespace varnook::engines {
namespace {

// Locale-free: a page's bytes are UTF-8, and only ASCII decides here.
bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
    return isAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether a reference starts right after the '&' at `text`'s start.
bool referenceAfterAmpersand(std::string_view text) {
    if (text.starts_with('#')) {
        text.remove_prefix(1);
        const bool hex = text.starts_with('x') || text.starts_with('X');
        if (hex) {
            text.remove_prefix(1);
        }
        return !text.empty() && (hex ? isHexDigit(text.front()) : isAsciiDigit(text.front()));
    }
    if (text.empty() || !isAsciiLetter(text.front())) {
        return false;
    }
    std::size_t end = 1;
    while (end < text.size() && (isAsciiLetter(text[end]) || isAsciiDigit(text[end]))) {
        ++end;
    }
    return end < text.size() && text[end] == ';';
}

}  // namespace

bool holdsMarkup(std::string_view text) {
    for (std::size_t open = text.find('<'); open != std::string_view::npos;
         open = text.find('<', open + 1)) {
        // A '<' as the last byte can start no tag, and no later '<' can follow it, so the answer
        // is already false.
        if (open + 1 >= text.size()) {
            return false;
        }
        const char next = text[open + 1];
        if (isAsciiLetter(next) || next == '/' || next == '!' || next == '?') {
            // A later '<' would find the same '>', so the first opening decides.
            return text.find('>', open + 2) != std::string_view::npos;
        }
    }
    return false;
}

bool holdsCharacterReference(std::string_view text) {
    for (std::size_t amp = text.find('&'); amp != std::string_view::npos;
         amp = text.find('&', amp + 1)) {
        if (referenceAfterAmpersand(text.substr(amp + 1))) {
            return true;
        }
    }
    return false;
}

bool isRelativeAddress(std::string_view address) {
    if (address.empty()) {
        return false;
    }
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then ':'.
    if (!isAsciiLetter(address.front())) {
        return true;
    }
    for (const char c : address.substr(1)) {
        if (c == ':') {
            return false;
        }
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') {
            return true;
        }
    }
    return true;
}

}  // namespace varnook::engines
