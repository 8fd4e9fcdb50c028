/*
 * Converts an engine's code page 936 URL to UTF-8, then percent-encodes each byte a URL cannot
 * carry.
 */
#include "engine_frame/wire_url.h"

#include "engine_frame/code_page.h"

namespace varnook::frame {
namespace {

bool urlCannotCarry(unsigned char c) {
    return c <= 0x20 || c >= 0x7F;
}

}  // namespace

std::string toWireUrl(std::string_view cp936Url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string utf8 = cp936ToUtf8(cp936Url);
    std::string wire;
    wire.reserve(utf8.size() + utf8.size() / 2);
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (urlCannotCarry(c)) {
            wire.push_back('%');
            // High nibble then low nibble: a space (0x20) becomes "%20", the byte 0xE4 becomes
            // "%E4".
            wire.push_back(kHex[c >> 4]);
            wire.push_back(kHex[c & 0x0F]);
        } else {
            wire.push_back(ch);
        }
    }
    return wire;
}

}  // namespace varnook::frame
