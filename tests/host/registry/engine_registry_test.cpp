#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

#include "host/registry/engine_registry.h"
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

std::string libraryOf(void* function) {
    Dl_info info{};
    if (!function || dladdr(function, &info) == 0 || !info.dli_fname) {
        return {};
    }
    return fs::path(info.dli_fname).filename().string();
}

TEST(EngineRegistry, LibraryLackingAnExportIsLeftOutAndOthersKeepConsecutiveIndices) {
    test::TempDir dir;
    const fs::path engines = dir.path() / "Engine";
    putEngine(engines, "fake_alpha", "A.so");
    putEngine(engines, "fake_no_isweb", "B.so");
    putEngine(engines, "fake_gamma", "C.so");

    EngineRegistry registry;
    registry.load(engines);

    EXPECT_EQ(registryNames(registry), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(libraryOf(registry.entryPoint(1, 0)), "C.so");
    EXPECT_EQ(libraryOf(registry.entryPoint(1, 3)), "C.so");
    ASSERT_EQ(registry.failures().size(), 1u);
    EXPECT_EQ(registry.failures()[0].name, "B");
    EXPECT_EQ(registry.failures()[0].reason, BindFailure::Reason::MissingExport);
    EXPECT_EQ(registry.failures()[0].detail, "IsWeb");

    // Choosing C runs C's entry points.
    const EngineEntry& c = registry.entry(1);
    ASSERT_EQ(c.search("kw"), 1);
    ASSERT_EQ(c.getSize(), 1);
    EXPECT_STREQ(c.getData(0, 0), "gamma kw 0");
}

TEST(EngineRegistry, NamesAndSubFolders) {
    test::TempDir dir;
    const fs::path engines = dir.path() / "Engine";
    putEngine(engines, "fake_basic", "x.y.so");
    putEngine(engines / "more", "fake_basic", "Hidden.so");   // not entered: name lacks .so
    putEngine(engines / "more.so", "fake_basic", "Deep.so");  // entered, but bound from Engine/
    putEngine(engines / "more.so", "fake_basic", "z.so");
    putEngine(engines, "fake_basic", "z.so");
    putEngine(engines, "fake_basic", "Upper.SO");  // the extension match is exact
    fs::create_directories(engines / "empty.so");

    EngineRegistry registry;
    registry.load(engines);

    EXPECT_EQ(registry.scannedNames(), (std::vector<std::string>{"Deep", "z", "x.y", "z"}));
    // Deep is looked for directly in Engine/ and fails; z met twice binds the same library.
    EXPECT_EQ(registryNames(registry), (std::vector<std::string>{"z", "x.y", "z"}));
    ASSERT_EQ(registry.failures().size(), 1u);
    EXPECT_EQ(registry.failures()[0].reason, BindFailure::Reason::CannotOpen);
    EXPECT_EQ(registry.failures()[0].libraryPath, engines / "Deep.so");
}

TEST(EngineRegistry, EntriesAreTakenInFileNameByteOrder) {
    test::TempDir dir;
    const fs::path engines = dir.path() / "Engine";
    for (const char* name : {"b.so", "B.so", "a.so", "_x.so", "10.so", "9.so"}) {
        putEngine(engines, "fake_basic", name);
    }
    EngineRegistry registry;
    registry.load(engines);
    EXPECT_EQ(registryNames(registry), (std::vector<std::string>{"10", "9", "B", "_x", "a", "b"}));
}

TEST(EngineRegistry, MissingOrEmptyFolderGivesEmptyRegistry) {
    test::TempDir dir;
    EngineRegistry missing;
    missing.load(dir.path() / "Engine");
    EXPECT_EQ(missing.count(), 0);

    fs::create_directories(dir.path() / "Engine");
    std::ofstream(dir.path() / "Engine" / "broken.so") << "not a library";
    EngineRegistry broken;
    broken.load(dir.path() / "Engine");
    EXPECT_EQ(broken.count(), 0);
    ASSERT_EQ(broken.failures().size(), 1u);
    EXPECT_EQ(broken.failures()[0].reason, BindFailure::Reason::CannotOpen);
}

TEST(EngineRegistry, EntryPointOutsideTheTableYieldsNothing) {
    test::TempDir dir;
    putEngine(dir.path(), "fake_basic", "one.so");
    EngineRegistry registry;
    registry.load(dir.path());
    ASSERT_EQ(registry.count(), 1);
    struct Case {
        int index;
        int slot;
        bool found;
    };
    const Case cases[] = {{0, 0, true},   {0, 3, true},  {0, 4, false},
                          {0, -1, false}, {1, 0, false}, {-1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << "," << c.slot);
        EXPECT_EQ(registry.entryPoint(c.index, c.slot) != nullptr, c.found);
    }
    EXPECT_EQ(registry.name(1), "");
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

TEST(EngineRegistry, EngineFolderUnderALongCurrentDirectory) {
    test::TempDir dir;
    fs::path deep = dir.path();
    while (deep.string().size() < 300) {
        deep /= "a-rather-long-folder-name";
    }
    putEngine(deep / "Engine", "fake_basic", "Deep.so");
    test::ScopedCurrentDir cwd(deep);
    EXPECT_EQ(engineFolder(), fs::current_path() / "Engine");
    EngineRegistry registry;
    registry.load(engineFolder());
    EXPECT_EQ(registryNames(registry), (std::vector<std::string>{"Deep"}));
}

}  // namespace
}  // namespace varnook
