/*
 * Tests the per-run scratch folder. RunFolder::make creates an owner-only folder under
 * XDG_RUNTIME_DIR, or under /tmp when that folder is writable by others. remove deletes the whole
 * tree without following links out of it.
 */
#include "host/process/run_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;

TEST(RunFolder, OwnerOnlyUnderTheRuntimeFolderAndGoneWithEverythingInIt) {
    test::TempDir runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    // With a umask of 0, the 0700 mode checked below must come from make itself, not from the
    // process's mask.
    const mode_t previous = umask(0);
    std::string error;
    RunFolder folder = RunFolder::make(error);
    umask(previous);
    ASSERT_FALSE(folder.path().empty()) << error;
    EXPECT_EQ(folder.path().parent_path(), runtime.path());
    struct stat info {};
    ASSERT_EQ(::stat(folder.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // What a run leaves: files, folders, and a link that must be removed, never followed.
    test::TempDir outside;
    std::ofstream(outside.path() / "keep") << "x";
    fs::create_directories(folder.path() / "a" / "b");
    std::ofstream(folder.path() / "a" / "b" / "c") << "x";
    fs::create_directory_symlink(outside.path(), folder.path() / "link");
    const fs::path made = folder.path();
    // Moving must not delete the folder; only remove on the moved-to object does.
    RunFolder moved = std::move(folder);
    EXPECT_TRUE(fs::exists(made));
    moved.remove();
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::exists(outside.path() / "keep"));
    ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(RunFolder, RuntimeFolderThatOthersMayWriteIsPassedOver) {
    test::TempDir runtime;
    // perms::all gives mode 0777, so the runtime folder is writable by group and others and must
    // be passed over.
    fs::permissions(runtime.path(), fs::perms::all);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    std::string error;
    RunFolder folder = RunFolder::make(error);
    EXPECT_EQ(folder.path().parent_path(), "/tmp");
    ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace varnook
