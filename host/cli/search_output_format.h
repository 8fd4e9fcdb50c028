#pragma once

#include <string>
#include <string_view>

namespace varnook {

// How `Varnook --search` writes rows. All inputs and outputs are UTF-8.

// A field of the plain output, escaped as escapeTerminalText (host/text/terminal_text.h) does,
// but with tab, CR and LF as \t, \r and \n: a row is always one line of three tab-separated
// fields.
std::string escapePlainField(std::string_view field);

// "title<TAB>kind<TAB>address\n", each field escaped.
std::string plainRow(std::string_view title, std::string_view kind, std::string_view address);

// A JSON string literal, quotes included: quote, backslash, every C0 control, DEL and the C1
// range are escaped (\u00XX but for JSON's short forms); a byte that is not part of
// well-formed UTF-8 becomes \ufffd.
std::string jsonString(std::string_view text);

// The kind as a JSON number: the decimal text of the engine's IsWeb result, written again in
// its shortest form ("007" as 7); null for a text that is no 32-bit integer, which no run
// gives.
std::string jsonKind(std::string_view kind);

// {"engine":...,"title":...,"kind":0,"address":...} and a newline (JSON Lines).
std::string jsonRow(std::string_view engine, std::string_view title, std::string_view kind,
                    std::string_view address);

}  // namespace varnook
