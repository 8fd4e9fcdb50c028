#pragma once

#include <string>
#include <string_view>

namespace varnook::frame {

// The form in which an engine's URL goes on the wire.
//
// Engines build their URLs as code page 936 texts and may leave a raw space or Chinese
// characters in them. The text is converted to UTF-8 (up to its first zero byte) and every
// byte that a URL cannot carry is percent-encoded with upper-case hex digits: the space,
// control bytes (below 0x20, and 0x7F) and every byte from 0x80. Everything else, "%" and
// the URL's delimiters among it, is sent as it stands, so an engine's own escapes survive.
std::string toWireUrl(std::string_view cp936Url);

}  // namespace varnook::frame
