// A plug-in's dynamic symbol table holds the four entry points and nothing else it defines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/support/process_runner.h"

namespace varnook {
namespace {

std::vector<std::string> definedDynamicSymbols(const std::filesystem::path& library) {
    const auto result = test::runProcess("/usr/bin/nm", {"-D", "--defined-only", library.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> names;
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t space = line.rfind(' ');
        if (space != std::string::npos) {
            names.push_back(line.substr(space + 1));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The names of the product plug-ins, as the build lists them.
std::vector<std::string> productEngines() {
    std::vector<std::string> names;
    std::istringstream list(VARNOOK_PRODUCT_ENGINES);
    std::string name;
    while (std::getline(list, name, ',')) {
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PluginSymbols, ExactlyTheFourEntryPointsAreExported) {
    // A build without its Engine/ folder, or with a plug-in missing from it, would otherwise
    // pass with only the fake plug-in checked.
    const std::filesystem::path product = std::filesystem::path(VARNOOK_BUILD_DIR) / "Engine";
    ASSERT_TRUE(std::filesystem::is_directory(product)) << product;
    std::vector<std::filesystem::path> libraries{std::filesystem::path(VARNOOK_FAKE_ENGINE_DIR) /
                                                 "fake_basic.so"};
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(product)) {
        if (entry.path().extension() == ".so") {
            libraries.push_back(entry.path());
            found.push_back(entry.path().stem().string());
        }
    }
    std::sort(found.begin(), found.end());
    ASSERT_EQ(productEngines().size(), 21u);  // nineteen site searches, Quintor, Ulvane
    EXPECT_EQ(found, productEngines());

    const std::vector<std::string> expected{"GetData", "GetSize", "IsWeb", "Search"};
    for (const auto& library : libraries) {
        SCOPED_TRACE(library.string());
        EXPECT_EQ(definedDynamicSymbols(library), expected);
    }
}

}  // namespace
}  // namespace varnook
