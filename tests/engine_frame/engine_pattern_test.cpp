#include <gtest/gtest.h>

#include <string>

#include "engine_frame/engine_pattern.h"

namespace varnook::frame {
namespace {

// Where a pattern fails to compile is a byte of the pattern as written, at most its end: the
// definition checks count characters up to it.
TEST(EnginePattern, CompileErrorOffsetStaysWithinThePattern) {
    struct Case {
        std::string pattern;
        bool multiline;
        std::size_t offset;
    };
    const Case cases[] = {
        {"(?<title>a)(?<address>[b", false, 24},
        {"^\\v(?<title>a)$(?<address>[b", true, 28},
        // PCRE2 names the byte after the end for these unclosed settings.
        {"(*LIMIT_MATCH=1", false, 15},
        {"(*LIMIT_DEPTH=12", true, 16},
        {"(*LIMIT_HEAP=9", false, 14},
    };
    for (const Case& c : cases) {
        PatternCompileError error;
        EXPECT_FALSE(compileEnginePattern(c.pattern, false, c.multiline, &error)) << c.pattern;
        EXPECT_NE(error.code, 0) << c.pattern;
        EXPECT_EQ(error.offset, c.offset) << c.pattern;
    }
}

}  // namespace
}  // namespace varnook::frame
