/*
 * Formats one result row either as three tab-separated fields, each escaped on its own, or as one
 * JSON object a line with engine, title, kind and address. JSON strings escape quotes, backslashes
 * and controls, and the kind becomes a number or null.
 */
#include "host/cli/search_output_format.h"

#include <charconv>
#include <cstdint>

#include "host/text/character_walk.h"
#include "host/text/terminal_text.h"

namespace varnook {

std::string escapePlainField(std::string_view field) {
    return escapeTerminalText(field, LineControls::ShortForms);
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
    // Whatever walkCharacters hands to stray becomes the replacement-character escape; the closing
    // quote is added after the walk.
    const auto stray = [](std::string& out, unsigned char) { out += "\\ufffd"; };
    return walkCharacters(text, "\"", ascii, unicodeEscape, stray) + '"';
}

std::string jsonKind(std::string_view kind) {
    std::int32_t value = 0;
    const char* end = kind.data() + kind.size();
    // Kind must be a whole int32 and nothing more: '42' gives 42, '007' gives 7 and '-3' gives -3,
    // while '', '4x', '+4' and '3000000000' give null.
    const auto [stop, error] = std::from_chars(kind.data(), end, value);
    return kind.empty() || error != std::errc() || stop != end ? "null" : std::to_string(value);
}

std::string jsonRow(std::string_view engine, std::string_view title, std::string_view kind,
                    std::string_view address) {
    return "{\"engine\":" + jsonString(engine) + ",\"title\":" + jsonString(title) +
           ",\"kind\":" + jsonKind(kind) + ",\"address\":" + jsonString(address) + "}\n";
}

}  // namespace varnook
