// The escaping of every text the host writes to a terminal.
#include "host/text/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace varnook {
namespace {

// Nothing a name or a reason holds can drive the terminal it is printed to.
TEST(TerminalText, Escapes) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"Avrel", "Avrel"},
        {"中文 名", "中文 名"},
        {"a\nb", "a\\x0ab"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xc2\x9b"
         "2J",
         "c1 \\u{9b}2J"},
        {"back\\slash", "back\\\\slash"},
        {"\xc2\xa0 stays", "\xc2\xa0 stays"},
        {"tab\t", "tab\\x09"},
        {"bare \x9b", "bare \\x9b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(escapeTerminalText(c.in), c.out);
    }
}

}  // namespace
}  // namespace varnook
