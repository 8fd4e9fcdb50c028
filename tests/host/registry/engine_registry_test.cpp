#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "host/process/runner_service.h"
#include "host/registry/engine_registry.h"
#include "host/registry/probe_cache.h"
#include "tests/support/process_runner.h"
#include "tests/support/search_fixture.h"
#include "tests/support/temp_dir.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;

const fs::path kFakes = VARNOOK_FAKE_ENGINE_DIR;

void putEngine(const fs::path& folder, const std::string& fakeName, const std::string& asName) {
    fs::create_directories(folder);
    fs::copy_file(kFakes / (fakeName + ".so"), folder / asName,
                  fs::copy_options::overwrite_existing);
}

std::vector<std::string> registryNames(const EngineRegistry& registry) {
    std::vector<std::string> names;
    for (int i = 0; i < registry.count(); ++i) {
        names.push_back(registry.name(i));
    }
    return names;
}

class Registry : public ::testing::Test {
protected:
    RunnerService service{test::kRunner};
};

TEST_F(Registry, LibraryLackingAnExportIsLeftOutAndOthersKeepConsecutiveIndices) {
    test::TempDir dir;
    const fs::path engines = dir.path() / "Engine";
    putEngine(engines, "fake_alpha", "A.so");
    putEngine(engines, "fake_no_isweb", "B.so");
    putEngine(engines, "fake_gamma", "C.so");

    EngineRegistry registry;
    registry.load(engines, service);

    EXPECT_EQ(registryNames(registry), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(registry.entry(1).libraryPath, engines / "C.so");
    ASSERT_EQ(registry.failures().size(), 1u);
    EXPECT_EQ(registry.failures()[0].name, "B");
    EXPECT_EQ(registry.failures()[0].reason, BindFailure::Reason::CannotLoad);
    EXPECT_EQ(registry.failures()[0].detail, "no entry point IsWeb");
    EXPECT_EQ(registry.name(2), "");
    EXPECT_EQ(registry.name(-1), "");
}

// Load-time code runs only in a probe runner: whatever it does, the host carries on, leaves
// that plug-in out with the reason, and keeps the others in their order.
TEST_F(Registry, PluginsWhoseLoadTimeCodeMisbehavesAreLeftOutWithTheReason) {
    test::TempDir dir;
    const fs::path engines = dir.path() / "Engine";
    const struct {
        const char* fake;
        const char* name;
        BindFailure::Reason reason;
        const char* detail;
    } cases[] = {
        {"fake_load_crash", "B", BindFailure::Reason::Crashed, "SIGSEGV"},
        {"fake_load_abort", "C", BindFailure::Reason::Crashed, "SIGABRT"},
        {"fake_load_exit", "D", BindFailure::Reason::Exited, "exit status 3"},
        {"fake_load_underscore_exit", "E", BindFailure::Reason::Exited, "exit status 0"},
        {"fake_load_hang", "F", BindFailure::Reason::TimedOut, "1500 ms"},
    };
    putEngine(engines, "fake_basic", "A.so");
    for (const auto& c : cases) {
        putEngine(engines, c.fake, std::string(c.name) + ".so");
    }
    putEngine(engines, "fake_basic", "G.so");

    EngineRegistry registry;
    registry.scan(engines);
    registry.bind(service, std::chrono::milliseconds(1500));

    EXPECT_EQ(registryNames(registry), (std::vector<std::string>{"A", "G"}));
    ASSERT_EQ(registry.failures().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].fake);
        EXPECT_EQ(registry.failures()[i].name, cases[i].name);
        EXPECT_EQ(registry.failures()[i].reason, cases[i].reason);
        EXPECT_EQ(registry.failures()[i].detail, cases[i].detail);
    }
    EXPECT_EQ(
        describeBindFailure(registry.failures()[0]),
        "left out engine B (" + (engines / "B.so").string() + "): crashed while loading (SIGSEGV)");
}

// The probes of a start go to the fork server several at a time, more of them than it is sent
// at once here. Each verdict still belongs to its own plug-in, in the folder's order, and a
// server that stopped answering costs the start only its wait: every probe is made again by a
// fresh server.
TEST_F(Registry, ProbesSentTogetherKeepEachVerdictAlsoThroughAStoppedServer) {
    test::TempDir dir;
    const fs::path engines = dir.path() / "Engine";
    std::vector<std::string> bound;
    for (char name = 'A'; name <= 'L'; ++name) {
        const bool crashes = name % 3 == 0;
        putEngine(engines, crashes ? "fake_load_crash" : "fake_basic",
                  std::string(1, name) + ".so");
        if (!crashes) {
            bound.emplace_back(1, name);
        }
    }
    for (const bool stopServer : {false, true}) {
        SCOPED_TRACE(stopServer ? "stopped server" : "healthy server");
        service.startForkServer();
        const pid_t server = service.forkServerPid();
        ASSERT_GT(server, 0);
        if (stopServer) {
            ::kill(server, SIGSTOP);
        }
        EngineRegistry registry;
        registry.scan(engines);
        registry.bind(service, std::chrono::seconds(5));

        EXPECT_EQ(registryNames(registry), bound);
        ASSERT_EQ(registry.failures().size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(registry.failures()[i].name, std::string(1, static_cast<char>('B' + 3 * i)));
            EXPECT_EQ(registry.failures()[i].reason, BindFailure::Reason::Crashed);
        }
        EXPECT_EQ(service.forkServerPid() != server, stopServer);
    }
}

// A library that a probe bound is not loaded again while its file stays as it was; a changed
// file is probed again, and what did not bind is never remembered.
TEST_F(Registry, ProbeCacheSkipsUnchangedBoundLibrariesOnly) {
    test::TempDir dir;
    const fs::path engines = dir.path() / "Engine";
    putEngine(engines, "fake_alpha", "A.so");
    putEngine(engines, "fake_no_isweb", "B.so");
    const fs::path file = dir.path() / "cache" / "bound-engines";
    {
        ProbeCache cache(file);
        EngineRegistry registry;
        registry.load(engines, service, &cache);
        cache.save();
        EXPECT_EQ(registryNames(registry), (std::vector<std::string>{"A"}));
    }
    // Every library of the folder bound before (B, which did not, is away), so nothing starts
    // a runner.
    {
        RunnerService fresh{test::kRunner};
        fs::remove(engines / "B.so");
        ProbeCache cache(file);
        EngineRegistry registry;
        registry.load(engines, fresh, &cache);
        EXPECT_EQ(registryNames(registry), (std::vector<std::string>{"A"}));
        EXPECT_EQ(fresh.forkServerPid(), 0);
        putEngine(engines, "fake_no_isweb", "B.so");
    }
    // No runner at all now: only what the cache knows can be bound.
    RunnerService noRunner(dir.path() / "no-such-runner");
    {
        ProbeCache cache(file);
        EngineRegistry registry;
        registry.load(engines, noRunner, &cache);
        EXPECT_EQ(registryNames(registry), (std::vector<std::string>{"A"}));
        ASSERT_EQ(registry.failures().size(), 1u);
        EXPECT_EQ(registry.failures()[0].name, "B");
    }
    putEngine(engines, "fake_gamma", "A.so");  // a new file under the same name
    {
        ProbeCache cache(file);
        EngineRegistry registry;
        registry.load(engines, noRunner, &cache);
        EXPECT_EQ(registry.count(), 0);
        ASSERT_EQ(registry.failures().size(), 2u);
        EXPECT_EQ(registry.failures()[0].reason, BindFailure::Reason::NoRunner);
    }
}

// A plug-in whose load-time code crashed or hung cost the start a probe (up to its whole time
// limit); while its file stays as it was, the next start leaves it out without one and says
// so. Any change to the file's identity has it probed again.
TEST_F(Registry, PluginsThatCrashedOrHungAreLeftOutUnprobedUntilTheirFileChanges) {
    test::TempDir dir;
    const fs::path engines = dir.path() / "Engine";
    putEngine(engines, "fake_basic", "A.so");
    putEngine(engines, "fake_load_crash", "B.so");
    putEngine(engines, "fake_load_exit", "D.so");
    putEngine(engines, "fake_load_hang", "F.so");
    // Each changed in one part of its identity below.
    const char* changedNames[] = {"Touched", "Chmodded", "Grown", "Replaced"};
    for (const char* name : changedNames) {
        putEngine(engines, "fake_load_crash", std::string(name) + ".so");
    }
    const fs::path file = dir.path() / "cache" / "bound-engines";
    {
        ProbeCache cache(file);
        EngineRegistry registry;
        registry.scan(engines);
        registry.bind(service, std::chrono::milliseconds(1500), &cache);
        cache.save();
        EXPECT_EQ(registryNames(registry), (std::vector<std::string>{"A"}));
        for (const BindFailure& failure : registry.failures()) {
            EXPECT_FALSE(failure.remembered) << failure.name;
        }
    }

    // A service that cannot start a single runner: whatever is left out now was not probed.
    RunnerService noRunner(dir.path() / "no-such-runner");
    const auto loadWithoutRunner = [&] {
        ProbeCache cache(file);
        EngineRegistry registry;
        registry.scan(engines);
        registry.bind(noRunner, std::chrono::milliseconds(1500), &cache);
        return registry;
    };
    {
        const EngineRegistry registry = loadWithoutRunner();
        EXPECT_EQ(registryNames(registry), (std::vector<std::string>{"A"}));
        EXPECT_EQ(noRunner.directStarts(), 0);
        const struct {
            const char* name;
            BindFailure::Reason reason;
            const char* why;
        } expected[] = {
            {"B", BindFailure::Reason::Crashed,
             "left out, as at the last start: crashed while loading (SIGSEGV)"},
            {"D", BindFailure::Reason::Exited,
             "left out, as at the last start: ended the process while loading (exit status 3)"},
            {"F", BindFailure::Reason::TimedOut,
             "left out, as at the last start: did not load within 1500 ms"},
        };
        ASSERT_EQ(registry.failures().size(), std::size(expected) + std::size(changedNames));
        for (const auto& e : expected) {
            SCOPED_TRACE(e.name);
            const auto failure =
                std::find_if(registry.failures().begin(), registry.failures().end(),
                             [&](const BindFailure& f) { return f.name == e.name; });
            ASSERT_NE(failure, registry.failures().end());
            EXPECT_EQ(failure->reason, e.reason);
            EXPECT_TRUE(failure->remembered);
            EXPECT_EQ(bindFailureReason(*failure), e.why);
        }
    }

    const auto path = [&](const char* name) { return engines / (std::string(name) + ".so"); };
    fs::last_write_time(path("Touched"),
                        fs::last_write_time(path("Touched")) - std::chrono::hours(1));
    fs::permissions(path("Chmodded"), fs::perms::owner_read | fs::perms::owner_exec);
    std::ofstream(path("Grown"), std::ios::app | std::ios::binary) << '\0';
    putEngine(engines, "fake_load_exit", "Replaced.so.new");
    fs::rename(engines / "Replaced.so.new", path("Replaced"));
    {
        const EngineRegistry registry = loadWithoutRunner();
        EXPECT_EQ(noRunner.directStarts(), static_cast<int>(std::size(changedNames)));
        for (const BindFailure& failure : registry.failures()) {
            SCOPED_TRACE(failure.name);
            const bool changed = std::find(std::begin(changedNames), std::end(changedNames),
                                           failure.name) != std::end(changedNames);
            EXPECT_EQ(failure.remembered, !changed);
            if (changed) {
                EXPECT_EQ(failure.reason, BindFailure::Reason::NoRunner);
            }
        }
    }
}

// When every probe of a start hit the limit, the machine was stalled rather than each plug-in
// hung: remembering them would leave every engine out until its file changed.
TEST_F(Registry, HangsAreNotRememberedWhenEveryProbeOfTheStartHitTheLimit) {
    test::TempDir dir;
    const fs::path engines = dir.path() / "Engine";
    putEngine(engines, "fake_load_hang", "A.so");
    putEngine(engines, "fake_load_hang", "B.so");
    const fs::path file = dir.path() / "cache" / "bound-engines";
    {
        ProbeCache cache(file);
        EngineRegistry registry;
        registry.scan(engines);
        registry.bind(service, std::chrono::milliseconds(300), &cache);
        cache.save();
        ASSERT_EQ(registry.failures().size(), 2u);
        EXPECT_EQ(registry.failures()[1].reason, BindFailure::Reason::TimedOut);
    }
    RunnerService noRunner(dir.path() / "no-such-runner");
    ProbeCache cache(file);
    EngineRegistry registry;
    registry.scan(engines);
    registry.bind(noRunner, std::chrono::milliseconds(300), &cache);
    EXPECT_EQ(noRunner.directStarts(), 2);
    for (const BindFailure& failure : registry.failures()) {
        EXPECT_EQ(failure.reason, BindFailure::Reason::NoRunner) << failure.name;
        EXPECT_FALSE(failure.remembered) << failure.name;
    }
}

// The cache is read at every start: only a regular file of ours under 1 MiB counts. A FIFO in
// its place once blocked the window's start, and a huge file was read whole; anything but the
// cache is passed over, and the probes rebuild it.
TEST_F(Registry, ProbeCacheReadsOnlyARegularFileUnderTheLimit) {
    test::TempDir dir;
    const fs::path engines = dir.path() / "Engine";
    putEngine(engines, "fake_alpha", "A.so");
    const fs::path made = dir.path() / "made" / "bound-engines";
    {
        ProbeCache cache(made);
        EngineRegistry registry;
        registry.load(engines, service, &cache);
        cache.save();
    }
    std::string line;
    std::getline(std::ifstream(made), line);
    ASSERT_NE(line.find(engines / "A.so"), std::string::npos) << line;
    // Filled up to `size` bytes with lines that name no library.
    const auto padded = [&](std::size_t size) {
        std::string text = line + '\n';
        while (text.size() < size) {
            text += std::string(std::min<std::size_t>(size - text.size(), 200) - 1, 'x') + '\n';
        }
        return text;
    };
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool known;
    } cases[] = {
        {"the cache as saved", [&](const fs::path& file) { fs::copy_file(made, file); }, true},
        {"a byte under the limit",
         [&](const fs::path& file) {
             std::ofstream(file, std::ios::binary) << padded(ProbeCache::kMaxFileBytes - 1);
         },
         true},
        {"at the limit",
         [&](const fs::path& file) {
             std::ofstream(file, std::ios::binary) << padded(ProbeCache::kMaxFileBytes);
         },
         false},
        {"a link to the cache", [&](const fs::path& file) { fs::create_symlink(made, file); },
         false},
        {"a FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path() / "cache" / c.name;
        fs::create_directories(file.parent_path());
        c.make(file);
        // In a child, so that a read that blocks fails the test instead of hanging it.
        const pid_t child = ::fork();
        if (child == 0) {
            const ProbeCache cache(file);
            ::_exit(cache.knownBound(engines / "A.so") ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        const test::ChildEnd end = test::waitOrKill(child, std::chrono::seconds(30));
        ASSERT_TRUE(end.ended) << "reading the cache blocked";
        ASSERT_TRUE(WIFEXITED(end.status));
        EXPECT_EQ(WEXITSTATUS(end.status), c.known ? 0 : 1);
    }
}

// Umask 022 would leave a made folder 0755; the cache's folder is 0700, and one of ours that
// is looser is narrowed.
TEST_F(Registry, ProbeCacheFolderIsPrivateWhateverTheUmask) {
    test::TempDir dir;
    const fs::path engines = dir.path() / "Engine";
    putEngine(engines, "fake_alpha", "A.so");
    const mode_t umaskBefore = ::umask(022);
    const fs::path loose = dir.path() / "loose" / "varnook";
    fs::create_directories(loose);
    fs::permissions(loose, fs::perms(0777));
    for (const fs::path& file :
         {dir.path() / "cache" / "varnook" / "bound-engines", loose / "bound-engines"}) {
        SCOPED_TRACE(file);
        ProbeCache cache(file);
        EngineRegistry registry;
        registry.load(engines, service, &cache);
        cache.save();
        EXPECT_TRUE(ProbeCache(file).knownBound(engines / "A.so"));
        EXPECT_EQ(fs::symlink_status(file.parent_path()).permissions(), fs::perms::owner_all);
    }
    EXPECT_EQ(fs::symlink_status(dir.path() / "cache").permissions(), fs::perms::owner_all);
    ::umask(umaskBefore);
}

// A FIFO would block whoever opens it, a device could do anything: neither is ever opened.
TEST_F(Registry, FifoAndDeviceNamedLikePluginsAreSkippedUnopened) {
    test::TempDir dir;
    const fs::path engines = dir.path() / "Engine";
    putEngine(engines, "fake_basic", "A.so");
    ASSERT_EQ(mkfifo((engines / "fifo.so").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", engines / "zero.so");

    EngineRegistry registry;
    registry.load(engines, service);

    EXPECT_EQ(registryNames(registry), (std::vector<std::string>{"A"}));
    ASSERT_EQ(registry.failures().size(), 2u);
    EXPECT_EQ(registry.failures()[0].name, "fifo");
    EXPECT_EQ(registry.failures()[0].reason, BindFailure::Reason::NotAFile);
    EXPECT_EQ(registry.failures()[1].name, "zero");
    EXPECT_EQ(registry.failures()[1].reason, BindFailure::Reason::NotAFile);
}

// As OpenSSH treats its keys: a file that another user could change, in place or by way of its
// folder, would run that user's choices as ours; it is left out unopened, with who may write.
TEST_F(Registry, EngineFilesOthersCouldChangeAreLeftOutWithTheReason) {
    const std::string definition =
        "[request]\nurl = \"http://127.0.0.1:9/s?q={keyword}\"\n"
        "[results]\npattern = '<a href=\"(?<address>[^\"]*)\">(?<title>[^<]*)'\n";
    // Each case makes one engine file A under `engines` (0755, root's) and returns the text of
    // the reason it is left out for; an empty text: it stays.
    const struct {
        const char* name;
        std::function<std::string(const fs::path& engines, const fs::path& dir)> make;
    } cases[] = {
        {"a plug-in of mode 0666",
         [](const fs::path& engines, const fs::path&) {
             putEngine(engines, "fake_basic", "A.so");
             fs::permissions(engines / "A.so", fs::perms(0666));
             return std::string("other users may write to it (mode 0666)");
         }},
        {"a plug-in in a folder of mode 0777",
         [](const fs::path& engines, const fs::path&) {
             putEngine(engines, "fake_basic", "A.so");
             fs::permissions(engines, fs::perms(0777));
             return "other users may write to its folder " + engines.string() + " (mode 0777)";
         }},
        {"a plug-in in a group-writable sub-folder",
         [](const fs::path& engines, const fs::path&) {
             putEngine(engines / "more.so", "fake_basic", "A.so");
             fs::permissions(engines / "more.so", fs::perms(0775));
             return "other users may write to its folder " + (engines / "more.so").string() +
                    " (mode 0775)";
         }},
        {"a plug-in of another user",
         [](const fs::path& engines, const fs::path&) {
             putEngine(engines, "fake_basic", "A.so");
             EXPECT_EQ(::chown((engines / "A.so").c_str(), 65534, 65534), 0);
             return std::string("it belongs to user 65534, who is neither you nor root");
         }},
        {"a link to a plug-in in a world-writable folder",
         [](const fs::path& engines, const fs::path& dir) {
             putEngine(engines, "fake_basic", "Kept.so");
             putEngine(dir / "open", "fake_basic", "real.so");
             fs::permissions(dir / "open", fs::perms(01777));
             fs::create_symlink(dir / "open" / "real.so", engines / "A.so");
             return "other users may write to its folder " + fs::canonical(dir / "open").string() +
                    " (mode 1777)";
         }},
        {"a definition in a world-writable folder",
         [&](const fs::path& engines, const fs::path&) {
             std::ofstream(engines / "A.toml") << definition;
             fs::permissions(engines, fs::perms(0777));
             return "other users may write to its folder " + engines.string() + " (mode 0777)";
         }},
        {"a definition of another user",
         [&](const fs::path& engines, const fs::path&) {
             std::ofstream(engines / "A.toml") << definition;
             EXPECT_EQ(::chown((engines / "A.toml").c_str(), 65534, 65534), 0);
             return std::string("it belongs to user 65534, who is neither you nor root");
         }},
        {"root's plug-in and definition of mode 0644 in a folder of mode 0755 stay",
         [&](const fs::path& engines, const fs::path&) {
             putEngine(engines, "fake_basic", "A.so");
             fs::permissions(engines / "A.so", fs::perms(0644));
             std::ofstream(engines / "B.toml") << definition;
             fs::permissions(engines / "B.toml", fs::perms(0644));
             return std::string();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path engines = dir.path() / "Engine";
        fs::create_directories(engines);
        fs::permissions(engines, fs::perms(0755));
        const std::string reason = c.make(engines, dir.path());

        EngineRegistry registry;
        registry.load(engines, service);
        if (reason.empty()) {
            EXPECT_EQ(registryNames(registry), (std::vector<std::string>{"A", "B"}));
            EXPECT_TRUE(registry.failures().empty());
            continue;
        }
        EXPECT_EQ(std::count(registry.scannedNames().begin(), registry.scannedNames().end(), "A"),
                  0);
        ASSERT_EQ(registry.failures().size(), 1u);
        const BindFailure& failure = registry.failures()[0];
        EXPECT_EQ(failure.name, "A");
        EXPECT_EQ(failure.reason, BindFailure::Reason::Untrusted);
        EXPECT_EQ(bindFailureReason(failure), reason);
        EXPECT_EQ(describeBindFailure(failure),
                  "left out engine A (" + failure.libraryPath.string() + "): " + reason);
    }
}

TEST_F(Registry, NamesAndSubFolders) {
    test::TempDir dir;
    const fs::path engines = dir.path() / "Engine";
    putEngine(engines, "fake_basic", "x.y.so");
    putEngine(engines / "more", "fake_basic", "Hidden.so");   // not entered: name lacks .so
    putEngine(engines / "more.so", "fake_basic", "Deep.so");  // entered, bound from there
    putEngine(engines / "more.so", "fake_basic", "z.so");
    putEngine(engines, "fake_basic", "z.so");
    putEngine(engines, "fake_basic", "Upper.SO");  // the extension match is exact
    putEngine(engines, "fake_basic", ".so");       // names no engine
    fs::create_directories(engines / "empty.so");

    EngineRegistry registry;
    registry.load(engines, service);

    EXPECT_EQ(registry.scannedNames(), (std::vector<std::string>{"Deep", "z", "x.y"}));
    EXPECT_EQ(registryNames(registry), (std::vector<std::string>{"Deep", "z", "x.y"}));
    EXPECT_EQ(registry.entry(0).libraryPath, engines / "more.so" / "Deep.so");
    // z met twice is one engine, the first met (the sub-folder sorts first); the other is
    // left out with the reason, never bound a second time.
    EXPECT_EQ(registry.entry(1).libraryPath, engines / "more.so" / "z.so");
    ASSERT_EQ(registry.failures().size(), 1u);
    EXPECT_EQ(registry.failures()[0].name, "z");
    EXPECT_EQ(registry.failures()[0].libraryPath, engines / "z.so");
    EXPECT_EQ(registry.failures()[0].reason, BindFailure::Reason::FoundEarlier);
    EXPECT_EQ(registry.failures()[0].detail, (engines / "more.so" / "z.so").string());
}

TEST_F(Registry, EntriesAreTakenInFileNameByteOrder) {
    test::TempDir dir;
    const fs::path engines = dir.path() / "Engine";
    for (const char* name : {"b.so", "B.so", "a.so", "_x.so", "10.so", "9.so"}) {
        putEngine(engines, "fake_basic", name);
    }
    EngineRegistry registry;
    registry.load(engines, service);
    EXPECT_EQ(registryNames(registry), (std::vector<std::string>{"10", "9", "B", "_x", "a", "b"}));
}

TEST_F(Registry, MissingOrEmptyFolderGivesEmptyRegistry) {
    test::TempDir dir;
    EngineRegistry missing;
    missing.load(dir.path() / "Engine", service);
    EXPECT_EQ(missing.count(), 0);

    fs::create_directories(dir.path() / "Engine");
    std::ofstream(dir.path() / "Engine" / "broken.so") << "not a library";
    EngineRegistry broken;
    broken.load(dir.path() / "Engine", service);
    EXPECT_EQ(broken.count(), 0);
    ASSERT_EQ(broken.failures().size(), 1u);
    EXPECT_EQ(broken.failures()[0].reason, BindFailure::Reason::CannotLoad);
}

TEST(EngineRegistry, LinkLoopInTheFolderIsEnteredOnce) {
    test::TempDir dir;
    const fs::path engines = dir.path() / "Engine";
    putEngine(engines, "fake_basic", "a.so");
    fs::create_directory_symlink(engines, engines / "loop.so");
    EngineRegistry registry;
    registry.scan(engines);
    EXPECT_EQ(registry.scannedNames(), (std::vector<std::string>{"a"}));
}

// Any length: the folder's path once had to fit 128 bytes.
TEST_F(Registry, EngineFolderOfAnyLength) {
    test::TempDir dir;
    fs::path deep = dir.path();
    while (deep.string().size() < 300) {
        deep /= "a-rather-long-folder-name";
    }
    putEngine(deep / "Engine", "fake_basic", "Deep.so");
    EngineRegistry registry;
    registry.load(deep / "Engine", service);
    EXPECT_EQ(registryNames(registry), (std::vector<std::string>{"Deep"}));
}

// Folders are taken in order and a name is the first folder's, whether a plug-in or a
// definition holds it there; every later one is left out and named with the file that won.
// Within one folder the plug-in still wins over a definition.
TEST_F(Registry, FirstFolderWinsANameFoundTwice) {
    test::TempDir dir;
    const fs::path first = dir.path() / "first";
    const fs::path second = dir.path() / "second";
    const std::string definition =
        "[request]\nurl = \"http://127.0.0.1:9/s?q={keyword}\"\n"
        "[results]\npattern = '<a href=\"(?<address>[^\"]*)\">(?<title>[^<]*)'\n";
    putEngine(first, "fake_alpha", "Shared.so");
    putEngine(first, "fake_alpha", "Own.so");
    std::ofstream(first / "Own.toml") << definition;
    std::ofstream(first / "Def.toml") << definition;
    putEngine(second, "fake_gamma", "Shared.so");
    putEngine(second, "fake_gamma", "Later.so");
    putEngine(second, "fake_gamma", "Def.so");
    std::ofstream(second / "Own.toml") << "not even a definition";

    for (const bool probe : {true, false}) {
        SCOPED_TRACE(probe ? "probed" : "accepted");
        EngineRegistry registry;
        if (probe) {
            // A folder given twice is scanned once.
            registry.load(std::vector<fs::path>{first, dir.path() / "missing", first / ".", second},
                          service);
        } else {
            registry.scan(first);
            registry.scan(second);
            registry.accept();
        }
        // Plug-ins in scan order, folder by folder; the definitions among them by name.
        EXPECT_EQ(registryNames(registry),
                  (std::vector<std::string>{"Def", "Own", "Shared", "Later"}));
        EXPECT_EQ(registry.entry(0).libraryPath, first / "Def.toml");
        EXPECT_EQ(registry.entry(1).libraryPath, first / "Own.so");
        EXPECT_EQ(registry.entry(2).libraryPath, first / "Shared.so");
        EXPECT_EQ(registry.entry(3).libraryPath, second / "Later.so");

        std::vector<std::string> leftOut;
        for (const BindFailure& failure : registry.failures()) {
            leftOut.push_back(describeBindFailure(failure));
        }
        const auto foundEarlier = [](const fs::path& file, const fs::path& winner) {
            return "left out engine " + file.stem().string() + " (" + file.string() +
                   "): the engine of that name in " + winner.string() + " is used instead";
        };
        EXPECT_EQ(leftOut, (std::vector<std::string>{
                               foundEarlier(second / "Def.so", first / "Def.toml"),
                               foundEarlier(second / "Shared.so", first / "Shared.so"),
                               foundEarlier(second / "Own.toml", first / "Own.so"),
                               "left out engine Own (" + (first / "Own.toml").string() +
                                   "): the plug-in Own.so has the same name and is used instead",
                           }));
    }
}

}  // namespace
}  // namespace varnook
