/*
 * Strips trailing slashes, then everything up to the last slash, so '/usr/bin/varnook/' gives
 * 'varnook'; '/' or a null or empty argv0 falls back to 'varnook' unescaped.
 */
#include "host/cli/program_name.h"

#include <string_view>

#include "host/text/terminal_text.h"

namespace varnook {

std::string programName(const char* argv0) {
    std::string_view name = argv0 != nullptr ? argv0 : "";
    while (name.ends_with('/')) {
        name.remove_suffix(1);
    }
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    return name.empty() ? "varnook" : escapeTerminalText(name);
}

}  // namespace varnook
