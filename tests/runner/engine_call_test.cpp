/*
 * Runs runner::callEngine and runner::probeEngine in forked children against fake plug-in
 * libraries. Each stream is decoded into titles and a completeness flag, or searched for a
 * load-failure reason. The tests then check how the child ended: exit code, or the signal that
 * killed it.
 */
#include "runner/engine_call.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "protocol/run_request.h"
#include "tests/runner/child_process.h"
#include "tests/support/run_stream.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The directory of the built fake engines comes from the build as VARNOOK_FAKE_ENGINE_DIR; fake()
// adds ".so" to a name inside it.
const fs::path kFakes = VARNOOK_FAKE_ENGINE_DIR;

std::string fake(const std::string& name) {
    return (kFakes / (name + ".so")).string();
}

// The lambda holds request by reference, which holds because runInChild waits for the child before
// this returns. Its 0 becomes the exit status only if callEngine returns at all.
test::ChildOutput search(const std::string& library, const std::string& keyword) {
    RunRequest request;
    request.kind = RunRequest::Kind::Search;
    request.library = library;
    return test::runInChild(
        [&] {
            runner::callEngine(request);
            return 0;
        },
        keyword);
}

// Each predicate is false for the other way of ending, so a signal death never passes as an exit.
bool exitedWith(int status, int code) {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

bool killedBy(int status, int sig) {
    return WIFSIGNALED(status) && WTERMSIG(status) == sig;
}

// Each plug-in's stream, as far as the contract says it goes, and how its process ends.
TEST(EngineCall, SearchSendsWhatThePluginGaveAndEndsAsItEnded) {
    // complete says whether the decoded stream ended with its end record; ended checks the wait
    // status. A crash in GetData keeps the two rows sent before it, with no end record and
    // SIGSEGV.
    const struct {
        const char* name;
        std::string library;
        std::string keyword;
        Strings titles;
        bool complete;
        bool (*ended)(int status);
    } cases[] = {
        {"three rows",
         fake("fake_basic"),
         "kw",
         {"basic kw 0", "basic kw 1", "basic kw 2"},
         true,
         [](int s) { return exitedWith(s, run_status::kDone); }},
        {"the keyword through code page 936",
         fake("fake_echo"),
         "中文 kw",
         {"中文 kw"},
         true,
         [](int s) { return exitedWith(s, run_status::kDone); }},
        {"Search found nothing",
         fake("fake_search_fails"),
         "kw",
         {},
         true,
         [](int s) { return exitedWith(s, run_status::kDone); }},
        {"a crash in GetData keeps the rows before it",
         fake("fake_crash_getdata"),
         "kw",
         {"p kw 0", "p kw 1"},
         false,
         [](int s) { return killedBy(s, SIGSEGV); }},
        {"exit() inside Search: no end record",
         fake("fake_exit_search"),
         "kw",
         {},
         false,
         [](int s) { return exitedWith(s, 0); }},
    };
    // Each case forks its own child, so a plug-in that crashes or calls exit() affects only its
    // own row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ChildOutput output = search(c.library, c.keyword);
        const test::DecodedRun decoded = test::decode(output.stream);
        EXPECT_EQ(decoded.titles, c.titles);
        EXPECT_EQ(decoded.complete, c.complete);
        EXPECT_TRUE(c.ended(output.status)) << output.status;
    }
}

// A library that cannot be bound must put a readable reason on the stream and exit with
// kLoadFailed, both for a probe and for a search.
TEST(EngineCall, LibraryThatCannotBeBoundSendsTheReasonInsteadOfTheStream) {
    const struct {
        const char* name;
        std::string library;
        std::string reasonHas;
    } cases[] = {
        {"lacks an export", fake("fake_no_isweb"), "no entry point IsWeb"},
        {"no such file", fake("no_such_engine"), "no_such_engine.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same library goes through both entry points; the inner trace tells which one failed.
        for (const bool probe : {false, true}) {
            SCOPED_TRACE(probe ? "probe" : "search");
            const test::ChildOutput output = probe ? test::runInChild([&] {
                runner::probeEngine(c.library.c_str());
                return 0;
            })
                                                   : search(c.library, "kw");
            EXPECT_NE(output.stream.find(c.reasonHas), std::string::npos) << output.stream;
            EXPECT_TRUE(exitedWith(output.status, run_status::kLoadFailed)) << output.status;
        }
    }
}

// A probe of a bindable library must write exactly kProbeBound and exit with kDone.
// fake_crash_search would crash in Search, so a clean kDone proves that the probe never calls it.
TEST(EngineCall, ProbeOfABindablePluginAnswersBoundAndCallsNothing) {
    // fake_crash_search would die in Search: a probe never gets there.
    for (const char* name : {"fake_basic", "fake_crash_search"}) {
        SCOPED_TRACE(name);
        const std::string library = fake(name);
        const test::ChildOutput output = test::runInChild([&] {
            runner::probeEngine(library.c_str());
            return 0;
        });
        EXPECT_EQ(output.stream, kProbeBound);
        EXPECT_TRUE(exitedWith(output.status, run_status::kDone)) << output.status;
    }
}

}  // namespace
}  // namespace varnook
