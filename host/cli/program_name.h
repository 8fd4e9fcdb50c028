#pragma once

#include <string>

namespace varnook {

// The name Varnook was called by, as its usage and its lines on standard error show it: the
// last part of `argv0` ("varnook" installed, "Varnook" in the build tree), escaped for a
// terminal (escapeTerminalText, host/text/terminal_text.h); "varnook", the installed name, when
// `argv0` is null or names nothing.
std::string programName(const char* argv0);

}  // namespace varnook
