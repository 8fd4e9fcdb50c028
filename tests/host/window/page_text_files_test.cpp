#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/window/page_text_files.h"
#include "host/window/window_settings.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace varnook {
namespace {

namespace fs = std::filesystem;

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Hands out the given names in turn, so that a test knows where the next file would go.
PageTextFiles::NameSource namesInTurn(std::vector<std::string> names) {
    return [names = std::move(names), next = std::size_t{0}]() mutable {
        return names[std::min(next++, names.size() - 1)];
    };
}

TEST(PageTextFiles, EachTextANewPrivateFileRemovedAtTheEnd) {
    test::TempDir dir;
    const fs::path folder = dir.path() / "cache" / "varnook";  // missing folders are made
    const std::string page("<p>标题\r\n\0x</p>", 16);
    std::vector<fs::path> written;
    {
        PageTextFiles files(folder);
        for (const std::string& text : {page, std::string()}) {
            const WrittenPage file = files.write(text);
            ASSERT_TRUE(file) << file.failure;
            EXPECT_EQ(file.path.parent_path(), folder);
            EXPECT_EQ(file.path.extension(), ".html");
            EXPECT_EQ(fileBytes(file.path), text);
            EXPECT_EQ(fs::symlink_status(file.path).permissions(),
                      fs::perms::owner_read | fs::perms::owner_write);
            written.push_back(file.path);
        }
        EXPECT_NE(written[0], written[1]);
        EXPECT_EQ(fs::symlink_status(folder).permissions(), fs::perms::owner_all);
        EXPECT_EQ(fs::symlink_status(folder.parent_path()).permissions(), fs::perms::owner_all);
        std::ofstream(folder / "users-own.html") << "not Varnook's";
    }
    for (const fs::path& file : written) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
    }
    EXPECT_EQ(fileBytes(folder / "users-own.html"), "not Varnook's");
}

// Whatever lies at the name a file would take, a link above all, is passed over untouched.
TEST(PageTextFiles, NeverWritesThroughWhatIsAlreadyThere) {
    test::TempDir dir;
    const fs::path folder = dir.path() / "varnook";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all);
    const fs::path victim = dir.path() / "victim";
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, folder / "taken.html");
    fs::create_symlink(dir.path() / "created-through-link", folder / "dangling.html");
    std::ofstream(folder / "file.html") << "earlier";
    {
        PageTextFiles files(folder, namesInTurn({"taken.html", "dangling.html", "file.html",
                                                 "taken.html", "free.html"}));
        const WrittenPage file = files.write("<p>page</p>");
        ASSERT_TRUE(file) << file.failure;
        EXPECT_EQ(file.path, folder / "free.html");
        EXPECT_EQ(fileBytes(file.path), "<p>page</p>");
    }
    EXPECT_EQ(fileBytes(victim), "keep");
    EXPECT_FALSE(fs::exists(dir.path() / "created-through-link"));
    EXPECT_EQ(fileBytes(folder / "file.html"), "earlier");
    EXPECT_TRUE(fs::is_symlink(folder / "taken.html"));  // only what Varnook made is removed
    EXPECT_TRUE(fs::is_symlink(folder / "dangling.html"));
    EXPECT_FALSE(fs::exists(folder / "free.html"));
}

// A folder the user does not hold alone is never used; the failure names the folder.
TEST(PageTextFiles, RefusesAFolderItCannotTrust) {
    test::TempDir dir;
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::permissions(elsewhere, fs::perms::owner_all);
    const fs::path aFile = dir.path() / "a-file";
    std::ofstream(aFile) << "x";

    struct Case {
        const char* name;
        fs::path folder;
        const char* failure;  // null: the system's own words
    };
    std::vector<Case> cases = {
        {"a link to a folder", dir.path() / "link", "the folder is a symbolic link"},
        {"a file", aFile, "not a folder"},
        {"below a file", aFile / "varnook", nullptr},
        {"nowhere known", fs::path(), "no runtime or cache folder is known (HOME is not set)"},
    };
    fs::create_directory_symlink(elsewhere, dir.path() / "link");
    if (geteuid() == 0) {  // only root can give a folder away
        fs::create_directory(dir.path() / "theirs");
        ASSERT_EQ(chown((dir.path() / "theirs").c_str(), 65534, 65534), 0);
        cases.push_back(
            {"another user's", dir.path() / "theirs", "the folder belongs to another user"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageTextFiles files(c.folder);
        const WrittenPage file = files.write("<p>page</p>");
        EXPECT_FALSE(file);
        EXPECT_EQ(file.path, c.folder);
        if (c.failure != nullptr) {
            EXPECT_EQ(file.failure, c.failure);
        } else {
            EXPECT_FALSE(file.failure.empty());
        }
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// Under umask 022 a made folder would be 0755: Varnook's folder and those made on the way are
// 0700, and a folder of the user's that others may enter or write is narrowed before use.
TEST(PageTextFiles, FoldersArePrivateWhateverTheUmask) {
    test::TempDir dir;
    const mode_t umaskBefore = ::umask(022);
    const fs::path open = dir.path() / "open" / "varnook";
    fs::create_directories(open);
    fs::permissions(open, fs::perms::all);
    for (const fs::path& folder : {dir.path() / "made" / "varnook", open}) {
        SCOPED_TRACE(folder);
        PageTextFiles files(folder);
        const WrittenPage file = files.write("<p>page</p>");
        ASSERT_TRUE(file) << file.failure;
        EXPECT_EQ(file.path.parent_path(), folder);
        EXPECT_EQ(fs::symlink_status(folder).permissions(), fs::perms::owner_all);
    }
    EXPECT_EQ(fs::symlink_status(dir.path() / "made").permissions(), fs::perms::owner_all);
    ::umask(umaskBefore);
}

TEST(PageTextFiles, FolderFromTheEnvironment) {
    const struct {
        const char* runtime;
        const char* cache;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/run/user/1000", "/home/u/.cache", "/home/u", "/run/user/1000/varnook"},
        {nullptr, "/home/u/cache", "/home/u", "/home/u/cache/varnook"},
        {"", "", "/home/u", "/home/u/.cache/varnook"},
        {"run", "cache", "/home/u", "/home/u/.cache/varnook"},  // relative: ignored
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(pageTextFolder(c.runtime, c.cache, c.home), fs::path(c.folder));
    }
}

// A relative HOME was once the current directory: page texts and settings went wherever the
// window was started from. Now it gives no folder; an absolute XDG folder still counts.
TEST(PageTextFiles, TheWindowsUserFoldersIgnoreARelativeHome) {
    test::ScopedEnv home("HOME", "home");
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    test::ScopedEnv cache("XDG_CACHE_HOME", nullptr);
    test::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(userPageTextFolder(), fs::path());
    EXPECT_EQ(WindowSettings::userFile(), QString());
    test::ScopedEnv absoluteCache("XDG_CACHE_HOME", "/k");
    test::ScopedEnv absoluteConfig("XDG_CONFIG_HOME", "/c");
    EXPECT_EQ(userPageTextFolder(), fs::path("/k/varnook"));
    EXPECT_EQ(WindowSettings::userFile(), QString("/c/varnook/varnook.ini"));
}

}  // namespace
}  // namespace varnook
