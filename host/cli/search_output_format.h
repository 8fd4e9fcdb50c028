#pragma once

#include <string>
#include <string_view>

namespace varnook {

// How `Varnook --search` writes rows. All inputs and outputs are UTF-8.

// A field of the plain output: backslash, tab, CR and LF become \\, \t, \r and \n, so a row
// is always one line of three tab-separated fields.
std::string escapePlainField(std::string_view field);

// `text` (UTF-8) with every control character written out, so that nothing it holds can
// drive a terminal: C0 controls and DEL as \xHH, the C1 range (U+0080 to U+009F) as \u{HH},
// a backslash as \\.
std::string escapeTerminalText(std::string_view text);

// "title<TAB>kind<TAB>address\n", each field escaped.
std::string plainRow(std::string_view title, std::string_view kind, std::string_view address);

// A JSON string literal, quotes included: quote, backslash and every control character are
// escaped; a byte that is not part of well-formed UTF-8 becomes \ufffd.
std::string jsonString(std::string_view text);

// {"engine":...,"title":...,"kind":...,"address":...} and a newline (JSON Lines).
std::string jsonRow(std::string_view engine, std::string_view title, std::string_view kind,
                    std::string_view address);

}  // namespace varnook
