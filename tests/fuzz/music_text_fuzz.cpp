// The music engine's text cutting takes any page and any markers, and its keyword encoding any
// keyword. The cut is always a piece of the text in its place between the markers, and the
// encoded keyword is plain ASCII that a URL's query carries as it stands.
//
// Input: "text\0start\0end\0keyword".
#include <cstdlib>
#include <string>

#include "engines/music_search/music_search_engine.h"
#include "tests/fuzz/fuzz_input.h"

using varnook::engines::MusicSearchEngine;

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool isUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

void checkTextBetween(const std::string& text, const std::string& start, const std::string& end) {
    const std::string piece = MusicSearchEngine::textBetween(text, start, end);
    check(piece.size() <= text.size());
    if (start.empty() && end.empty()) {
        check(piece == text);
        return;
    }
    if (piece.empty()) {
        return;
    }
    if (end.empty()) {
        check(text.ends_with(start + piece));
    } else if (start.empty()) {
        check(text.starts_with(piece + end));
    } else {
        check(text.find(start + piece + end) != std::string::npos);
    }
}

void checkEncodeKeyword(const std::string& keyword) {
    const std::string encoded = MusicSearchEngine::encodeKeyword(keyword);
    std::string decoded;
    bool ascii = true;
    for (const char c : keyword) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    for (std::size_t k = 0; k < encoded.size(); ++k) {
        const auto c = static_cast<unsigned char>(encoded[k]);
        check(c < 0x80);
        if (c == '%') {
            check(k + 2 < encoded.size());
            check(isUpperHex(encoded[k + 1]) && isUpperHex(encoded[k + 2]));
            decoded += static_cast<char>(hexValue(encoded[k + 1]) * 16 + hexValue(encoded[k + 2]));
            k += 2;
        } else {
            // Only letters, digits, the space and control characters other than tab, LF and CR
            // travel unescaped.
            const bool punctuation = (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) ||
                                     (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
            check(!punctuation && c != '\t' && c != '\n' && c != '\r');
            decoded += static_cast<char>(c);
        }
    }
    // ASCII keywords come back byte for byte.
    if (ascii) {
        check(decoded == keyword);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    varnook::fuzz::FuzzInput input(data, size);
    const std::string text(input.next());
    const std::string start(input.next());
    const std::string end(input.next());
    const std::string keyword(input.rest());
    checkTextBetween(text, start, end);
    checkTextBetween(text, start, {});
    checkTextBetween(text, {}, end);
    checkEncodeKeyword(keyword);
    return 0;
}
