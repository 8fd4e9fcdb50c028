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

std::vector<std::filesystem::path> pluginsToCheck() {
    std::vector<std::filesystem::path> libraries{std::filesystem::path(VARNOOK_FAKE_ENGINE_DIR) /
                                                 "fake_basic.so"};
    const std::filesystem::path product = std::filesystem::path(VARNOOK_BUILD_DIR) / "Engine";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(product, ec)) {
        if (entry.path().extension() == ".so") {
            libraries.push_back(entry.path());
        }
    }
    return libraries;
}

TEST(PluginSymbols, ExactlyTheFourEntryPointsAreExported) {
    const std::vector<std::string> expected{"GetData", "GetSize", "IsWeb", "Search"};
    for (const auto& library : pluginsToCheck()) {
        SCOPED_TRACE(library.string());
        EXPECT_EQ(definedDynamicSymbols(library), expected);
    }
}

}  // namespace
}  // namespace varnook
