#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/cli/command_line.h"
#include "host/cli/command_line_options.h"
#include "tests/support/query_text.h"

namespace varnook {
namespace {

// The man page's OPTIONS are written by hand: an option the table gains must reach it too.
// roff writes each '-' of an option as "\-".
TEST(CommandLineOptions, EveryOptionIsInTheManPageAndEveryShownOneInTheUsage) {
    const std::string manPage = test::readFile(
        (std::filesystem::path(VARNOOK_TEST_DATA_DIR) / "../../../data/varnook.1.in").string());
    ASSERT_FALSE(manPage.empty());
    const std::string usage = usageText("varnook");
    for (const CommandLineOption& option : commandLineOptions()) {
        SCOPED_TRACE(std::string(option.spelling));
        std::string roff;
        for (char c : option.spelling) {
            roff += c == '-' ? std::string("\\-") : std::string(1, c);
        }
        EXPECT_NE(manPage.find(roff), std::string::npos);
        if (!option.hidden) {
            EXPECT_NE(usage.find(option.spelling), std::string::npos);
        }
    }
}

// What the parser calls on an option's entry is there: a value's missing text, a way to take
// the value, a command that chooses the mode an option goes with.
TEST(CommandLineOptions, EachEntryHasWhatItsParsingCalls) {
    for (const CommandLineOption& option : commandLineOptions()) {
        SCOPED_TRACE(std::string(option.spelling));
        EXPECT_TRUE(option.spelling.starts_with("-"));
        if (!option.valueName.empty()) {
            ASSERT_NE(option.missingValue, nullptr);
            EXPECT_FALSE(option.missingValue().empty());
            EXPECT_NE(option.take, nullptr);
        }
        EXPECT_TRUE(option.command || option.take) << "an option that does nothing";
        if (option.goesWith) {
            bool chosen = false;
            for (const CommandLineOption& command : commandLineOptions()) {
                chosen = chosen || (command.command == option.goesWith && !command.hidden);
            }
            EXPECT_TRUE(chosen);
        }
        for (const CommandLineOption& other : commandLineOptions()) {
            EXPECT_TRUE(&other == &option || other.spelling != option.spelling) << "given twice";
        }
    }
}

}  // namespace
}  // namespace varnook
