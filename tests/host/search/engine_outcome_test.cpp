#include "host/search/engine_outcome.h"

#include <gtest/gtest.h>

namespace varnook {
namespace {

using std::chrono::milliseconds;

TEST(EngineOutcome, RowsNoneOrFailedWithTheReason) {
    const struct {
        const char* name;
        std::size_t rows;
        std::string pluginFailure;
        std::vector<std::string> notes;
        bool failed;
        const char* text;
    } cases[] = {
        {"rows", 250, "", {}, false, "rows 250"},
        {"none", 0, "", {}, false, "none"},
        {"none with an error status", 0, "", {"info HTTP 503"}, false, "none, HTTP 503"},
        {"offline",
         0,
         "",
         {"fail host name not resolved", "fail host name not resolved"},
         true,
         "failed, host name not resolved"},
        {"a later page failed",
         50,
         "",
         {"fail connection reset"},
         false,
         "rows 50, connection reset"},
        {"page limit", 100, "", {"info page limit reached"}, false, "rows 100, page limit reached"},
        {"plug-in crash wins",
         2,
         "runner killed by signal 11 (SIGSEGV)",
         {"fail connection refused"},
         true,
         "failed, runner killed by signal 11 (SIGSEGV), connection refused"},
        {"notes of unknown kind are dropped", 0, "", {"odd"}, false, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EngineOutcome outcome =
            makeEngineOutcome(3, "E", c.rows, c.pluginFailure, c.notes, milliseconds(1200));
        EXPECT_EQ(outcome.failed, c.failed);
        EXPECT_EQ(describeOutcome(outcome), c.text);
        EXPECT_EQ(outcome.engineIndex, 3);
        EXPECT_EQ(outcome.time, milliseconds(1200));
    }
}

}  // namespace
}  // namespace varnook
