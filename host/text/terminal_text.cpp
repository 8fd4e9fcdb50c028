#include "host/text/terminal_text.h"

#include "host/text/character_walk.h"

namespace varnook {

std::string escapeTerminalText(std::string_view text, LineControls lineControls) {
    const bool shortForms = lineControls == LineControls::ShortForms;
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

}  // namespace varnook
