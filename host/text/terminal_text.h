#pragma once

#include <string>
#include <string_view>

namespace varnook {

// How tab, CR and LF are written out: as every other control (\x09), or in their short forms
// (\t, \r, \n) for a text that must stay one line with tabs between its fields.
enum class LineControls { AsHex, ShortForms };

// `text` (UTF-8) with every control character written out, so that nothing it holds can
// drive a terminal (set its title, write the clipboard, clear or rewrite the screen): C0
// controls and DEL as \xHH, the C1 range (U+0080 to U+009F) as \u{HH}, a byte that is not
// part of well-formed UTF-8 as \xHH, a backslash as \\. Every line the host writes to a
// terminal with a name, a path or a reason in it goes through it.
std::string escapeTerminalText(std::string_view text,
                               LineControls lineControls = LineControls::AsHex);

}  // namespace varnook
