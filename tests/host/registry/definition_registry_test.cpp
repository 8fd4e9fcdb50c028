// Engine definitions in the engine folder: listed with the plug-ins by name, checked in the
// host without running anything, left out with the file, the line and the problem.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/registry/engine_registry.h"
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
    EXPECT_EQ(sink.titles(), (std::vector<std::string>{"basic kw 2", "basic kw 1", "basic kw 0"}));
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

}  // namespace
}  // namespace varnook
