/*
 * Checks how makeEngineOutcome combines one engine run's row count, plug-in failure, runner notes
 * and stop or time-limit flags into an EngineOutcome, and how describeOutcome puts that into
 * words. Each case parses its note lines with frame::readNoteLine, builds the outcome with a fixed
 * index and time, and compares the failed flag and the text. In these cases a plug-in failure
 * fails the run and leads the text. A "fail" note fails the run only when no rows came and the run
 * was neither stopped nor ended by the time limit. The same reason repeated is told once.
 */
#include "host/search/engine_outcome.h"

#include <gtest/gtest.h>

namespace varnook {
namespace {

using std::chrono::milliseconds;

// The notes as the runner's lines carry them; a line of no kind is none.
std::vector<frame::RunNote> notesOf(const std::vector<std::string>& lines) {
    // readNoteLine rejects some lines, such as "odd", and those add nothing, so a note of unknown
    // kind cannot change the outcome.
    std::vector<frame::RunNote> notes;
    for (const std::string& line : lines) {
        // Only lines that parse as a note are kept, in their original order, because the first
        // site note decides the outcome's site.
        if (std::optional<frame::RunNote> note = frame::readNoteLine(line)) {
            notes.push_back(std::move(*note));
        }
    }
    return notes;
}

// Each row gives makeEngineOutcome's inputs along with the failed flag and the description the
// test expects from them.
TEST(EngineOutcome, RowsNoneOrFailedWithTheReason) {
    const struct {
        const char* name;
        std::size_t rows;
        // An empty string means the plug-in did not fail. The "plug-in crash wins" case shows that
        // a plug-in failure fails the run even with 2 rows and puts the note's reason after it.
        std::string pluginFailure;
        std::vector<std::string> notes;
        // Stopped turns a run with fail notes into a plain stop: 0 rows with "connection refused"
        // reads as stopped, not failed. A plug-in crash still fails the run.
        bool stopped;
        bool failed;
        const char* text;
    } cases[] = {
        {"rows", 250, "", {}, false, false, "结果 250"},
        {"none", 0, "", {}, false, false, "无结果"},
        {"none with an error status", 0, "", {"info HTTP 503"}, false, false, "无结果，HTTP 503"},
        {"offline",
         0,
         "",
         {"fail host name not resolved", "fail host name not resolved"},
         false,
         true,
         "失败：无法解析主机名"},
        {"a later page failed",
         50,
         "",
         {"fail connection reset"},
         false,
         false,
         "结果 50，连接被重置"},
        {"page limit",
         100,
         "",
         {"info page limit reached"},
         false,
         false,
         "结果 100，已到页数上限"},
        {"plug-in crash wins",
         2,
         "runner killed by signal 11 (SIGSEGV)",
         {"fail connection refused"},
         false,
         true,
         "失败：运行进程被信号 11 (SIGSEGV) 终止，连接被拒绝"},
        {"notes of unknown kind are dropped", 0, "", {"odd"}, false, false, "无结果"},
        {"the site is no note", 4, "", {"site pan.example.com"}, false, false, "结果 4"},
        {"stopped", 0, "", {}, true, false, "已停止"},
        {"stopped with rows", 7, "", {}, true, false, "已停止，结果 7"},
        {"stopped while offline is no failure",
         0,
         "",
         {"fail connection refused"},
         true,
         false,
         "已停止，连接被拒绝"},
        {"a crash before the stop is still a crash",
         0,
         "runner killed by signal 6 (SIGABRT)",
         {},
         true,
         true,
         "失败：运行进程被信号 6 (SIGABRT) 终止"},
    };
    // SCOPED_TRACE names the case, so a failed expectation shows which row of the table broke.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 3 and 1200 ms have no effect on the text; they are set so the checks below can
        // confirm both pass through unchanged.
        const EngineOutcome outcome = makeEngineOutcome({.engineIndex = 3,
                                                         .engineName = "E",
                                                         .rows = c.rows,
                                                         .pluginFailure = c.pluginFailure,
                                                         .notes = notesOf(c.notes),
                                                         .time = milliseconds(1200),
                                                         .stopped = c.stopped});
        // failed is checked on its own, because two outcomes can read alike and still differ in
        // whether the engine counts as failed.
        EXPECT_EQ(outcome.failed, c.failed);
        EXPECT_EQ(describeOutcome(outcome), c.text);
        EXPECT_EQ(outcome.engineIndex, 3);
        EXPECT_EQ(outcome.time, milliseconds(1200));
    }
    // Two site notes give "a.example", so the first one wins. Site notes never reach the
    // description, as the "the site is no note" case shows with its plain "结果 4".
    EXPECT_EQ(makeEngineOutcome({.engineIndex = 0,
                                 .engineName = "E",
                                 .rows = 1,
                                 .notes = notesOf({"site a.example", "site b.example"})})
                  .site,
              "a.example");
}

// A run its time limit ended is told as such, with the rows it found, and is no failure unless
// the plug-in failed first.
TEST(EngineOutcome, TimeLimitKeepsTheRowsAndIsNoFailure) {
    // Uses the same inputs as the table above, except that every run ends through timeLimitReached
    // instead of stopped.
    const struct {
        const char* name;
        std::size_t rows;
        std::string pluginFailure;
        std::vector<std::string> notes;
        bool failed;
        const char* text;
    } cases[] = {
        {"with rows", 12, "", {}, false, "已到时限，结果 12"},
        {"without rows", 0, "", {}, false, "已到时限"},
        {"offline", 0, "", {"fail connection refused"}, false, "已到时限，连接被拒绝"},
        {"a crash first",
         3,
         "runner killed by signal 11 (SIGSEGV)",
         {},
         true,
         "失败：运行进程被信号 11 (SIGSEGV) 终止"},
    };
    // Each case gets its own trace name so a mismatch points to its row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 1 and 900 ms only make this outcome differ from the earlier table; neither affects
        // the text.
        const EngineOutcome outcome = makeEngineOutcome({.engineIndex = 1,
                                                         .engineName = "E",
                                                         .rows = c.rows,
                                                         .pluginFailure = c.pluginFailure,
                                                         .notes = notesOf(c.notes),
                                                         .time = milliseconds(900),
                                                         .timeLimitReached = true});
        // A run that used up its time with fail notes and no rows is still no failure; only a
        // plug-in failure makes it one.
        EXPECT_EQ(outcome.failed, c.failed);
        // A plug-in failure clears timeLimitReached, so in these cases the flag is set exactly
        // when the run did not fail.
        EXPECT_EQ(outcome.timeLimitReached, !c.failed);
        // Only timeLimitReached was passed, so stopped keeps its default of false.
        EXPECT_FALSE(outcome.stopped);
        // Rows go after the time-limit words, and no count is shown when there are none ("已到时限"
        // alone for 0 rows).
        EXPECT_EQ(describeOutcome(outcome), c.text);
    }
}

}  // namespace
}  // namespace varnook
