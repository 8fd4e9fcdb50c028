// Engine definitions in the engine folder: listed with the plug-ins by name, checked by a probe
// in a runner (the host reads none), left out with the file, the line and the problem.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/registry/definition_probe.h"
#include "host/registry/engine_registry.h"
#include "host/registry/probe_cache.h"
#include "host/search/search_coordinator.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/search_fixture.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;

// A definition that reads nothing (it is never run here) but is valid.
const std::string kValid =
    "[request]\n"
    "url = \"http://127.0.0.1:9/s?q={keyword}\"\n"
    "[results]\n"
    "pattern = '<a href=\"(?<address>[^\"]*)\">(?<title>[^<]*)'\n";

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> namesAndKinds(const EngineRegistry& registry) {
    std::vector<std::string> names;
    for (int i = 0; i < registry.count(); ++i) {
        names.push_back(registry.name(i) +
                        (registry.entry(i).kind == EngineKind::Definition ? ".toml" : ".so"));
    }
    return names;
}

TEST(DefinitionRegistry, DefinitionsJoinThePluginsInNameByteOrder) {
    test::EngineFolder folder;
    folder.add("fake_alpha", "A").add("fake_gamma", "C").add("fake_basic", "b");
    writeFile(folder.engines() / "B.toml", kValid);
    writeFile(folder.engines() / "D.toml", kValid);
    writeFile(folder.engines() / "_x.toml", kValid);
    writeFile(folder.engines() / "E.TOML", kValid);  // the extension match is exact
    fs::create_directories(folder.engines() / "F.toml" / "inside.toml");
    const std::vector<std::string> expected{"A.so", "B.toml", "C.so", "D.toml", "_x.toml", "b.so"};

    // As the window and --list-engines list them (probed), and as --search does (not probed).
    EXPECT_EQ(namesAndKinds(folder.load()), expected);
    EngineRegistry accepted;
    accepted.scan(folder.engines());
    accepted.accept();
    EXPECT_EQ(namesAndKinds(accepted), expected);
    EXPECT_EQ(accepted.entry(1).libraryPath, folder.engines() / "B.toml");
    ASSERT_EQ(accepted.failures().size(), 1u);  // the folder named like a definition
    EXPECT_EQ(accepted.failures()[0].name, "F");
    EXPECT_EQ(accepted.failures()[0].reason, BindFailure::Reason::NotAFile);
}

TEST(DefinitionRegistry, FaultsAreLeftOutWithFileLineAndProblemAndTheRestStays) {
    test::EngineFolder folder;
    folder.add("fake_basic", "Taken").add("fake_alpha", "Z");
    writeFile(folder.engines() / "Bad.toml", "kind = 0\n" + kValid + "titel_cut = \"_\"\n");
    writeFile(folder.engines() / "Good.toml", kValid);
    writeFile(folder.engines() / "Taken.toml", kValid);
    // Opening a FIFO would block the host: it is never opened.
    ASSERT_EQ(mkfifo((folder.engines() / "Pipe.toml").c_str(), 0600), 0);
    writeFile(folder.engines() / "Huge.toml", "# " + std::string(300 * 1024, 'x') + "\n" + kValid);

    const EngineRegistry& registry = folder.load();
    EXPECT_EQ(namesAndKinds(registry), (std::vector<std::string>{"Good.toml", "Taken.so", "Z.so"}));
    std::vector<std::string> lines;
    for (const BindFailure& failure : registry.failures()) {
        lines.push_back(describeBindFailure(failure));
    }
    const std::string at = folder.engines().string() + "/";
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "left out engine Bad (" + at +
                             "Bad.toml): line 6: unknown key 'titel_cut' in [results] (did you "
                             "mean 'title_cut'?)",
                         "left out engine Huge (" + at + "Huge.toml): larger than 256 KiB",
                         "left out engine Pipe (" + at + "Pipe.toml): not a regular file",
                         "left out engine Taken (" + at +
                             "Taken.toml): the plug-in Taken.so has the same name and is used "
                             "instead",
                     }));
}

// The runner reads the file again for each run: a definition spoiled after it was listed fails
// that run with its problem, and the other engines' rows stay.
TEST(DefinitionRegistry, ADefinitionSpoiledAfterListingFailsItsRunWithTheProblem) {
    test::EngineFolder folder;
    folder.add("fake_basic", "Other");
    writeFile(folder.engines() / "Def.toml", kValid);
    const EngineRegistry& registry = folder.load();
    ASSERT_EQ(registry.count(), 2);
    writeFile(folder.engines() / "Def.toml", "[request]\nurl = \"ftp://x/{keyword}\"\n");

    test::RecordingSink sink;
    test::RecordingObserver observer;
    ASSERT_TRUE(test::searchToTheEnd(folder, registry, sink, observer));
    EXPECT_EQ(sink.titles(), (std::vector<std::string>{"basic kw 0", "basic kw 1", "basic kw 2"}));
    ASSERT_EQ(observer.reports().size(), 1u);
    EXPECT_EQ(observer.reports()[0].engineName, "Def");
    EXPECT_EQ(observer.reports()[0].reason,
              "left out engine Def (" + (folder.engines() / "Def.toml").string() +
                  "): line 2: the url's scheme is 'ftp': only http and https are allowed");
}

// A fork server that does not answer makes the run start the runner directly: a definition
// goes to it by the runner's own option and runs all the same.
TEST(DefinitionRegistry, ADefinitionRunsAlsoInARunnerStartedDirectly) {
    test::LoopbackHttpServer server(test::LoopbackHttpServer::reply(
        test::LoopbackHttpServer::response(200, "<a href=\"http://x.test/1\">found</a>")));
    test::EngineFolder folder;
    writeFile(folder.engines() / "Def.toml",
              "[request]\nurl = \"" + server.baseUrl() +
                  "/s?q={keyword}\"\n[results]\n"
                  "pattern = '<a href=\"(?<address>[^\"]*)\">(?<title>[^<]*)'\n");
    const EngineRegistry& registry = folder.load();
    folder.service().startForkServer();
    const pid_t serverPid = folder.service().forkServerPid();
    ASSERT_GT(serverPid, 0);
    ::kill(serverPid, SIGSTOP);

    test::RecordingSink sink;
    test::RecordingObserver observer;
    ASSERT_TRUE(test::searchToTheEnd(folder, registry, sink, observer));
    EXPECT_EQ(folder.service().directStarts(), 1);
    EXPECT_EQ(sink.titles(), std::vector<std::string>{"found"});
    EXPECT_TRUE(observer.reports().empty());
    EXPECT_EQ(server.requests().size(), 1u);
}

// A fork server that does not answer makes the probe start the runner directly: the definition
// probe goes to it by the runner's own option and answers all the same.
TEST(DefinitionRegistry, ADefinitionIsProbedAlsoByARunnerStartedDirectly) {
    test::EngineFolder folder;
    writeFile(folder.engines() / "Bad.toml", kValid + "[paging]\n");
    folder.service().startForkServer();
    const pid_t serverPid = folder.service().forkServerPid();
    ASSERT_GT(serverPid, 0);
    ::kill(serverPid, SIGSTOP);

    const EngineRegistry& registry = folder.load();
    EXPECT_EQ(folder.service().directStarts(), 1);
    EXPECT_EQ(registry.count(), 0);
    ASSERT_EQ(registry.failures().size(), 1u);
    EXPECT_EQ(registry.failures()[0].reason, BindFailure::Reason::InvalidDefinition);
    EXPECT_EQ(registry.failures()[0].detail.rfind("line 5: ", 0), 0u)
        << registry.failures()[0].detail;
}

// ~80 KB that a recursive TOML reader follows 40,000 levels deep: it once crashed the host at
// every start. Read in a probe runner, it is one definition left out with the probe's end; the
// host, the other engines and (unprobed, for --search) the other runs carry on.
TEST(DefinitionRegistry, ADefinitionThatBreaksItsReaderIsLeftOutAndTheHostCarriesOn) {
    std::string header = "a";
    std::string dotted = "x";
    for (int i = 1; i < 40000; ++i) {
        header += ".a";
        dotted += ".a";
    }
    test::EngineFolder folder;
    folder.add("fake_basic", "Other");
    writeFile(folder.engines() / "Deep.toml", "[" + header + "]\n");
    writeFile(folder.engines() / "Dotted.toml", dotted + " = 1\n");
    writeFile(folder.engines() / "Good.toml", kValid);

    EngineRegistry probed;
    probed.load(folder.engines(), folder.service());
    EXPECT_EQ(namesAndKinds(probed), (std::vector<std::string>{"Good.toml", "Other.so"}));
    ASSERT_EQ(probed.failures().size(), 2u);
    for (const BindFailure& failure : probed.failures()) {
        SCOPED_TRACE(failure.name);
        // How the reader fails is its own affair (a crash, or an exit under a sanitizer);
        // that it is told as this definition's reason is ours.
        EXPECT_TRUE(failure.reason == BindFailure::Reason::Crashed ||
                    failure.reason == BindFailure::Reason::Exited ||
                    failure.reason == BindFailure::Reason::InvalidDefinition)
            << describeBindFailure(failure);
        EXPECT_FALSE(bindFailureReason(failure).empty());
    }
    EXPECT_EQ(probed.failures()[0].name, "Deep");
    EXPECT_EQ(probed.failures()[1].name, "Dotted");

    // --search probes nothing: the definitions' own runs fail, the plug-in's rows come.
    EngineRegistry& accepted = folder.accept();
    ASSERT_EQ(accepted.count(), 4);
    test::RecordingSink sink;
    test::RecordingObserver observer;
    ASSERT_TRUE(test::searchToTheEnd(folder, accepted, sink, observer));
    EXPECT_EQ(sink.titles(), (std::vector<std::string>{"basic kw 0", "basic kw 1", "basic kw 2"}));
    std::vector<std::string> leftOut;
    for (const BindFailure& failure : observer.leftOut()) {
        leftOut.push_back(failure.name);
        EXPECT_FALSE(bindFailureReason(failure).empty()) << failure.name;
    }
    std::sort(leftOut.begin(), leftOut.end());
    EXPECT_EQ(leftOut, (std::vector<std::string>{"Deep", "Dotted"}));
    for (const auto& report : observer.reports()) {
        ADD_FAILURE() << report.engineName << ": " << report.reason;
    }
}

// A definition that a probe found valid is remembered as a plug-in is, by file identity, with
// the encoding it takes its keyword in: no runner is needed for it at the next start until the
// file changes. A remembered line without the encoding (an older cache) is probed again.
TEST(DefinitionRegistry, AValidDefinitionIsRememberedUntilItsFileChanges) {
    test::EngineFolder folder;
    const std::string gbk = "encoding = \"gbk\"\n" + kValid;
    writeFile(folder.engines() / "Def.toml", gbk);
    writeFile(folder.engines() / "Bad.toml", "[request]\n");
    const fs::path file = folder.root() / "cache" / "bound-engines";
    {
        ProbeCache cache(file);
        EngineRegistry registry;
        registry.load(folder.engines(), folder.service(), &cache);
        cache.save();
        EXPECT_EQ(namesAndKinds(registry), std::vector<std::string>{"Def.toml"});
    }
    RunnerService noRunner(folder.root() / "no-such-runner");
    struct Loaded {
        std::vector<std::string> names;
        std::vector<BindFailure::Reason> reasons;
        std::optional<KeywordEncoding> encoding;
    };
    const auto loadWithoutRunner = [&] {
        ProbeCache cache(file);
        EngineRegistry registry;
        registry.load(folder.engines(), noRunner, &cache);
        Loaded loaded{namesAndKinds(registry), {}, std::nullopt};
        for (const BindFailure& failure : registry.failures()) {
            loaded.reasons.push_back(failure.reason);
        }
        if (registry.count() > 0) {
            loaded.encoding = registry.entry(0).keywordEncoding;
        }
        return loaded;
    };
    const Loaded remembered = loadWithoutRunner();
    EXPECT_EQ(remembered.names, std::vector<std::string>{"Def.toml"});
    EXPECT_EQ(remembered.reasons, std::vector<BindFailure::Reason>{BindFailure::Reason::NoRunner});
    EXPECT_EQ(remembered.encoding, KeywordEncoding::Cp936);

    std::string text;
    std::getline(std::ifstream(file), text, '\0');
    const std::size_t word = text.find(" gbk\t");
    ASSERT_NE(word, std::string::npos) << text;
    writeFile(file, text.erase(word, 4));
    EXPECT_TRUE(loadWithoutRunner().names.empty());

    writeFile(folder.engines() / "Def.toml", gbk + "# changed\n");
    const Loaded changed = loadWithoutRunner();
    EXPECT_TRUE(changed.names.empty());
    EXPECT_EQ(changed.reasons, (std::vector<BindFailure::Reason>{BindFailure::Reason::NoRunner,
                                                                 BindFailure::Reason::NoRunner}));
}

// A definition whose probe crashed or hung is remembered as a plug-in is, and left out unprobed
// at the next start while its file stays as it was; one with problems is probed again (it costs
// little, and its user is likely editing it).
TEST(DefinitionRegistry, ADefinitionWhoseProbeCrashedIsLeftOutUnprobedAtTheNextStart) {
    std::string header = "a";
    for (int i = 1; i < 40000; ++i) {
        header += ".a";
    }
    test::EngineFolder folder;
    writeFile(folder.engines() / "Deep.toml", "[" + header + "]\n");
    writeFile(folder.engines() / "Bad.toml", "[request]\n");
    writeFile(folder.engines() / "Slow.toml", kValid);
    const fs::path file = folder.root() / "cache" / "bound-engines";
    BindFailure::Reason deepReason{};
    {
        ProbeCache cache(file);
        EngineRegistry registry;
        registry.load(folder.engines(), folder.service(), &cache);
        ASSERT_EQ(registry.failures().size(), 2u);
        EXPECT_EQ(registry.failures()[1].name, "Deep");
        deepReason = registry.failures()[1].reason;
        // As if its probe had hung at this start.
        cache.rememberFailure(folder.engines() / "Slow.toml", ProbeCache::Failure::Hung, "5 s");
        cache.save();
    }
    // How the reader fails is its own affair (a crash here, an exit or a problem under a
    // sanitizer); only a probe that crashed or ended is remembered.
    const bool deepRemembered = deepReason != BindFailure::Reason::InvalidDefinition;

    RunnerService noRunner(folder.root() / "no-such-runner");
    ProbeCache cache(file);
    EngineRegistry registry;
    registry.load(folder.engines(), noRunner, &cache);
    EXPECT_EQ(registry.count(), 0);
    ASSERT_EQ(registry.failures().size(), 3u);
    const BindFailure& bad = registry.failures()[0];
    EXPECT_EQ(bad.reason, BindFailure::Reason::NoRunner);
    EXPECT_FALSE(bad.remembered);
    const BindFailure& deep = registry.failures()[1];
    EXPECT_EQ(deep.remembered, deepRemembered);
    EXPECT_EQ(deep.reason, deepRemembered ? deepReason : BindFailure::Reason::NoRunner);
    const BindFailure& slow = registry.failures()[2];
    EXPECT_TRUE(slow.remembered);
    EXPECT_EQ(bindFailureReason(slow), "left out, as at the last start: did not load within 5 s");
    EXPECT_EQ(noRunner.directStarts(), deepRemembered ? 1 : 2);
}

// How a definition probe's end becomes its verdict: "ok" with the encoding it takes its keyword
// in, problems, or the probe's own end.
TEST(DefinitionRegistry, AProbesEndBecomesTheDefinitionsVerdict) {
    using Reason = BindFailure::Reason;
    const auto exited = [](int code) { return std::optional<int>(code << 8); };
    const struct {
        const char* name;
        ProbeRuns::Result result;
        std::optional<Reason> reason;  // nothing: valid
        std::string why;
        std::vector<ReportedProblem> problems;
    } cases[] = {
        {"valid", {"", exited(0), "ok utf-8"}, std::nullopt, "", {}},
        {"valid in gbk", {"", exited(0), "ok gbk"}, std::nullopt, "", {}},
        {"problems",
         {"", exited(4), "2 unknown key 'urll' in [request]\n0 the pattern is missing\n"},
         Reason::InvalidDefinition,
         "line 2: unknown key 'urll' in [request]",
         {{2, "unknown key 'urll' in [request]"}, {0, "the pattern is missing"}}},
        {"no problem told", {"", exited(4), ""}, Reason::InvalidDefinition, "cannot be read", {}},
        {"crashed", {"", SIGSEGV, ""}, Reason::Crashed, "crashed while loading (SIGSEGV)", {}},
        {"hung", {"", std::nullopt, ""}, Reason::TimedOut, "did not load within 5 s", {}},
        {"ended",
         {"", exited(3), "ok"},
         Reason::Exited,
         "ended the process while loading (exit status 3)",
         {}},
        {"no runner",
         {"fork server: gone", std::nullopt, ""},
         Reason::NoRunner,
         "no runner could load it: fork server: gone",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DefinitionVerdict verdict =
            judgeDefinitionProbe("D", "/e/D.toml", c.result, std::chrono::seconds(5));
        EXPECT_EQ(verdict.problems, c.problems);
        ASSERT_EQ(verdict.failure.has_value(), c.reason.has_value());
        if (c.reason) {
            EXPECT_EQ(verdict.failure->reason, *c.reason);
            EXPECT_EQ(bindFailureReason(*verdict.failure), c.why);
            EXPECT_FALSE(verdict.keywordEncoding);
        } else {
            EXPECT_EQ(verdict.keywordEncoding, boundKeywordEncoding(c.result.answer));
            EXPECT_TRUE(verdict.keywordEncoding);
        }
    }
}

}  // namespace
}  // namespace varnook
