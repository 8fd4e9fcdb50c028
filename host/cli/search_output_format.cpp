#include "host/cli/search_output_format.h"

#include <charconv>
#include <cstdint>

#include "engine_frame/code_page.h"

namespace varnook {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendHexByte(std::string& out, unsigned char byte) {
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

// Walks UTF-8 `text` a character at a time, appending to `out` and returning it: an ASCII byte goes
// to `onAscii`, a C1 control (U+0080 to U+009F, whose CSI and OSC a terminal obeys as it does ESC [
// and ESC ]) to `onC1` as its second byte, a byte that starts no well-formed character to
// `onStray`; every other character is copied as it is.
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

// Writes `text` with every character that a terminal could take as a command written out: C0
// controls and DEL as \xHH (tab, CR and LF as \t, \r, \n when `shortForms`), the C1 range as
// \u{HH}, a byte that is not part of well-formed UTF-8 as \xHH, and the backslash as \\.
std::string escapeControls(std::string_view text, bool shortForms) {
    const auto hexByte = [](std::string& out, unsigned char byte) {
        out += "\\x";
        appendHexByte(out, byte);
    };
    const auto ascii = [&](std::string& out, unsigned char byte) {
        if (byte == '\\') {
            out += "\\\\";
        } else if (shortForms && byte == '\t') {
            out += "\\t";
        } else if (shortForms && byte == '\r') {
            out += "\\r";
        } else if (shortForms && byte == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte == 0x7F) {
            hexByte(out, byte);
        } else {
            out += static_cast<char>(byte);
        }
    };
    const auto c1 = [](std::string& out, unsigned char second) {
        out += "\\u{";
        appendHexByte(out, second);
        out += '}';
    };
    return walkCharacters(text, {}, ascii, c1, hexByte);
}

}  // namespace

std::string escapePlainField(std::string_view field) {
    return escapeControls(field, true);
}

std::string escapeTerminalText(std::string_view text) {
    return escapeControls(text, false);
}

std::string plainRow(std::string_view title, std::string_view kind, std::string_view address) {
    return escapePlainField(title) + '\t' + escapePlainField(kind) + '\t' +
           escapePlainField(address) + '\n';
}

std::string jsonString(std::string_view text) {
    // Every C0 control, DEL and the C1 range: JSON allows the last two raw, but a terminal
    // obeys them.
    const auto unicodeEscape = [](std::string& out, unsigned char code) {
        out += "\\u00";
        appendHexByte(out, code);
    };
    const auto ascii = [&](std::string& out, unsigned char byte) {
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    unicodeEscape(out, byte);
                } else {
                    out += static_cast<char>(byte);
                }
        }
    };
    const auto stray = [](std::string& out, unsigned char) { out += "\\ufffd"; };
    return walkCharacters(text, "\"", ascii, unicodeEscape, stray) + '"';
}

std::string jsonKind(std::string_view kind) {
    std::int32_t value = 0;
    const char* end = kind.data() + kind.size();
    const auto [stop, error] = std::from_chars(kind.data(), end, value);
    return kind.empty() || error != std::errc() || stop != end ? "null" : std::to_string(value);
}

std::string jsonRow(std::string_view engine, std::string_view title, std::string_view kind,
                    std::string_view address) {
    return "{\"engine\":" + jsonString(engine) + ",\"title\":" + jsonString(title) +
           ",\"kind\":" + jsonKind(kind) + ",\"address\":" + jsonString(address) + "}\n";
}

}  // namespace varnook
