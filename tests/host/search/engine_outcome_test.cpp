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
        bool stopped;
        bool failed;
        const char* text;
    } cases[] = {
        {"rows", 250, "", {}, false, false, "rows 250"},
        {"none", 0, "", {}, false, false, "none"},
        {"none with an error status", 0, "", {"info HTTP 503"}, false, false, "none, HTTP 503"},
        {"offline",
         0,
         "",
         {"fail host name not resolved", "fail host name not resolved"},
         false,
         true,
         "failed, host name not resolved"},
        {"a later page failed",
         50,
         "",
         {"fail connection reset"},
         false,
         false,
         "rows 50, connection reset"},
        {"page limit",
         100,
         "",
         {"info page limit reached"},
         false,
         false,
         "rows 100, page limit reached"},
        {"plug-in crash wins",
         2,
         "runner killed by signal 11 (SIGSEGV)",
         {"fail connection refused"},
         false,
         true,
         "failed, runner killed by signal 11 (SIGSEGV), connection refused"},
        {"notes of unknown kind are dropped", 0, "", {"odd"}, false, false, "none"},
        {"the site is no note", 4, "", {"site pan.example.com"}, false, false, "rows 4"},
        {"stopped", 0, "", {}, true, false, "stopped"},
        {"stopped with rows", 7, "", {}, true, false, "stopped, rows 7"},
        {"stopped while offline is no failure",
         0,
         "",
         {"fail connection refused"},
         true,
         false,
         "stopped, connection refused"},
        {"a crash before the stop is still a crash",
         0,
         "runner killed by signal 6 (SIGABRT)",
         {},
         true,
         true,
         "failed, runner killed by signal 6 (SIGABRT)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EngineOutcome outcome = makeEngineOutcome(3, "E", c.rows, c.pluginFailure, c.notes,
                                                        milliseconds(1200), c.stopped);
        EXPECT_EQ(outcome.failed, c.failed);
        EXPECT_EQ(describeOutcome(outcome), c.text);
        EXPECT_EQ(outcome.engineIndex, 3);
        EXPECT_EQ(outcome.time, milliseconds(1200));
    }
    EXPECT_EQ(
        makeEngineOutcome(0, "E", 1, "", {"site a.example", "site b.example"}, milliseconds(0))
            .site,
        "a.example");
}

// A run its time limit ended is told as such, with the rows it found, and is no failure unless
// the plug-in failed first.
TEST(EngineOutcome, TimeLimitKeepsTheRowsAndIsNoFailure) {
    const struct {
        const char* name;
        std::size_t rows;
        std::string pluginFailure;
        std::vector<std::string> notes;
        bool failed;
        const char* text;
    } cases[] = {
        {"with rows", 12, "", {}, false, "time limit reached, rows 12"},
        {"without rows", 0, "", {}, false, "time limit reached"},
        {"offline",
         0,
         "",
         {"fail connection refused"},
         false,
         "time limit reached, connection refused"},
        {"a crash first",
         3,
         "runner killed by signal 11 (SIGSEGV)",
         {},
         true,
         "failed, runner killed by signal 11 (SIGSEGV)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EngineOutcome outcome = makeEngineOutcome(1, "E", c.rows, c.pluginFailure, c.notes,
                                                        milliseconds(900), false, true);
        EXPECT_EQ(outcome.failed, c.failed);
        EXPECT_EQ(outcome.timeLimitReached, !c.failed);
        EXPECT_FALSE(outcome.stopped);
        EXPECT_EQ(describeOutcome(outcome), c.text);
    }
}

}  // namespace
}  // namespace varnook
