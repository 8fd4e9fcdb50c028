#include "host/cli/search_output_format.h"

#include "engine_frame/code_page.h"

namespace varnook {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendHexByte(std::string& out, unsigned char byte) {
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

// Writes `text` with every character that a terminal could take as a command written out: C0
// controls and DEL as \xHH (tab, CR and LF as \t, \r, \n when `shortForms`), the C1 range
// (U+0080 to U+009F, whose CSI and OSC a terminal obeys as it does ESC [ and ESC ]) as \u{HH},
// a byte that is not part of well-formed UTF-8 as \xHH, and the backslash as \\.
std::string escapeControls(std::string_view text, bool shortForms) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            const std::size_t length = frame::utf8SequenceLength(text.substr(at));
            if (length == 0) {
                out += "\\x";
                appendHexByte(out, byte);
                ++at;
            } else if (byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
                out += "\\u{";
                appendHexByte(out, static_cast<unsigned char>(text[at + 1]));
                out += '}';
                at += length;
            } else {
                out.append(text.substr(at, length));
                at += length;
            }
            continue;
        }
        if (byte == '\\') {
            out += "\\\\";
        } else if (shortForms && byte == '\t') {
            out += "\\t";
        } else if (shortForms && byte == '\r') {
            out += "\\r";
        } else if (shortForms && byte == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            appendHexByte(out, byte);
        } else {
            out += static_cast<char>(byte);
        }
        ++at;
    }
    return out;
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
    std::string out = "\"";
    out.reserve(text.size() + 2);
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            const std::size_t length = frame::utf8SequenceLength(text.substr(at));
            if (length == 0) {
                out += "\\ufffd";
                ++at;
            } else if (byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
                // The C1 controls: JSON allows them raw, but a terminal obeys them.
                out += "\\u00";
                appendHexByte(out, static_cast<unsigned char>(text[at + 1]));
                at += length;
            } else {
                out.append(text.substr(at, length));
                at += length;
            }
            continue;
        }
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
                    out += "\\u00";
                    appendHexByte(out, byte);
                } else {
                    out += static_cast<char>(byte);
                }
        }
        ++at;
    }
    out += '"';
    return out;
}

std::string jsonRow(std::string_view engine, std::string_view title, std::string_view kind,
                    std::string_view address) {
    return "{\"engine\":" + jsonString(engine) + ",\"title\":" + jsonString(title) +
           ",\"kind\":" + jsonString(kind) + ",\"address\":" + jsonString(address) + "}\n";
}

}  // namespace varnook
