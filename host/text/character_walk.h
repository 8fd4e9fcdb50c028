#pragma once

#include <string>
#include <string_view>

#include "engine_frame/code_page.h"

namespace varnook {

// Two lower-case hex digits of `byte`.
inline void appendHexByte(std::string& out, unsigned char byte) {
    constexpr char kHex[] = "0123456789abcdef";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

// Walks UTF-8 `text` a character at a time, appending to `out` and returning it: an ASCII byte
// goes to `onAscii`, a C1 control (U+0080 to U+009F, whose CSI and OSC a terminal obeys as it
// does ESC [ and ESC ]) to `onC1` as its second byte, a byte that starts no well-formed
// character to `onStray`; every other character is copied as it is. The one walk under every
// escaping of text that may reach a terminal, so that none of them tells a character apart
// differently.
template <typename OnAscii, typename OnC1, typename OnStray>
std::string walkCharacters(std::string_view text, std::string out, OnAscii onAscii, OnC1 onC1,
                           OnStray onStray) {
    out.reserve(out.size() + text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            onAscii(out, byte);
            ++at;
            continue;
        }
        const std::size_t length = frame::utf8SequenceLength(text.substr(at));
        if (length == 0) {
            onStray(out, byte);
            ++at;
        } else if (byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
            onC1(out, static_cast<unsigned char>(text[at + 1]));
            at += length;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

}  // namespace varnook
