// The probe cache's file: what it remembers of bound and failed engine files, as the next start
// reads it back, and as a Varnook that knows only bound lines would read it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/registry/probe_cache.h"
#include "tests/support/temp_dir.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;
using Failure = ProbeCache::Failure;
using KnownFailure = ProbeCache::KnownFailure;

std::string readAll(const fs::path& file) {
    std::ostringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

void writeFile(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// The paths of the lines that a reader of bound lines alone takes for bound, read as that
// reader did: five numbers, an optional word, a tab and the path.
std::vector<std::string> boundForAnOlderReader(const std::string& text) {
    std::vector<std::string> bound;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(0, tab));
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = 0;
        long long modified = 0;
        long long changed = 0;
        if (fields >> device >> inode >> size >> modified >> changed) {
            bound.push_back(line.substr(tab + 1));
        }
    }
    return bound;
}

class ProbeCacheFile : public ::testing::Test {
protected:
    fs::path engine(const std::string& name) {
        const fs::path path = m_dir.path() / name;
        if (!fs::exists(path)) {
            writeFile(path, name);
        }
        return path;
    }
    fs::path cacheFile() const { return m_dir.path() / "cache" / "bound-engines"; }

private:
    test::TempDir m_dir;
};

TEST_F(ProbeCacheFile, FailuresAndBoundFilesAreReadBackAsTheyWereRemembered) {
    const struct {
        const char* name;
        Failure how;
        const char* detail;
    } failures[] = {
        {"crashed.so", Failure::Crashed, "SIGSEGV"},
        {"exited.so", Failure::Exited, "exit status 3"},
        {"hung.so", Failure::Hung, "5 s"},
        {"hung.toml", Failure::Hung, "1500 ms"},
    };
    {
        ProbeCache cache(cacheFile());
        cache.rememberBound(engine("bound.so"));
        cache.rememberBound(engine("bound.toml"), "ok gbk");
        for (const auto& f : failures) {
            cache.rememberFailure(engine(f.name), f.how, f.detail);
        }
        cache.save();
    }
    const ProbeCache cache(cacheFile());
    EXPECT_TRUE(cache.knownBound(engine("bound.so")));
    EXPECT_EQ(cache.knownFailure(engine("bound.so")), std::nullopt);
    EXPECT_EQ(cache.boundAnswer(engine("bound.toml")), "ok gbk");
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        EXPECT_FALSE(cache.knownBound(engine(f.name)));
        EXPECT_EQ(cache.boundAnswer(engine(f.name)), "ok");
        EXPECT_EQ(cache.knownFailure(engine(f.name)), (KnownFailure{f.how, f.detail}));
    }
    // The file as an earlier Varnook reads it: the bound files, and no failure among them.
    EXPECT_EQ(
        boundForAnOlderReader(readAll(cacheFile())),
        (std::vector<std::string>{engine("bound.so").string(), engine("bound.toml").string()}));
}

// What a probe finds at a later start replaces what the cache held, either way round.
TEST_F(ProbeCacheFile, TheLatestProbeOfAFileIsWhatIsRemembered) {
    ProbeCache cache(cacheFile());
    cache.rememberFailure(engine("a.so"), Failure::Crashed, "SIGSEGV");
    cache.rememberBound(engine("a.so"));
    EXPECT_TRUE(cache.knownBound(engine("a.so")));
    EXPECT_EQ(cache.knownFailure(engine("a.so")), std::nullopt);
    cache.rememberFailure(engine("a.so"), Failure::Hung, "5 s");
    EXPECT_FALSE(cache.knownBound(engine("a.so")));
    EXPECT_EQ(cache.knownFailure(engine("a.so")), (KnownFailure{Failure::Hung, "5 s"}));
}

// The detail is shown as read back, so the cache keeps only short printable text; a line that
// is not all it should be is passed over, and its file probed again.
TEST_F(ProbeCacheFile, AFailureLineThatIsNotAsWrittenIsPassedOver) {
    const fs::path library = engine("a.so");
    {
        ProbeCache cache(cacheFile());
        cache.rememberFailure(library, Failure::Crashed, "SIG\033]0;x\007");
        cache.rememberFailure(library, Failure::Crashed,
                              std::string(ProbeCache::kMaxDetailBytes + 1, 'x'));
        EXPECT_EQ(cache.knownFailure(library), std::nullopt);
        cache.rememberFailure(library, Failure::Crashed, "SIGSEGV");
        cache.save();
    }
    const std::string saved = readAll(cacheFile());
    ASSERT_TRUE(saved.starts_with("failed ")) << saved;
    const auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = saved;
        const auto at = text.find(from);
        return at == std::string::npos ? std::string() : text.replace(at, from.size(), to);
    };
    const struct {
        const char* name;
        std::string text;
        bool known;
    } cases[] = {
        {"as saved", saved, true},
        {"an unknown failure", edited(" crashed ", " melted "), false},
        {"a control character in the detail", edited("SIGSEGV", "SIG\033SEGV"), false},
        {"a detail over the limit",
         edited("SIGSEGV", std::string(ProbeCache::kMaxDetailBytes + 1, 'x')), false},
        {"a number missing", edited("failed ", "failed x "), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.text.empty());
        writeFile(cacheFile(), c.text);
        const ProbeCache cache(cacheFile());
        EXPECT_EQ(cache.knownFailure(library).has_value(), c.known);
        EXPECT_FALSE(cache.knownBound(library));
    }
}

}  // namespace
}  // namespace varnook
