// The wait limits that the environment may lower, never raise.
#include "engine_frame/wait_limits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace varnook::frame {
namespace {

using std::chrono::milliseconds;

TEST(WaitLimits, ParsesOnlyWholeMillisecondsThatLowerTheLimit) {
    const struct {
        const char* text;
        std::optional<milliseconds> limit;
    } cases[] = {
        {"500", milliseconds(500)},
        {"1", milliseconds(1)},
        {"18000", milliseconds(18000)},
        {"0500", milliseconds(500)},
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"0", std::nullopt},
        {"18001", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"-500", std::nullopt},
        {"+500", std::nullopt},
        {" 500", std::nullopt},
        {"500 ", std::nullopt},
        {"500ms", std::nullopt},
        {"1.5", std::nullopt},
        {"5e2", std::nullopt},
        {"0x1f4", std::nullopt},
        {"fast", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        EXPECT_EQ(parseWaitLimit(c.text), c.limit);
    }
}

TEST(WaitLimits, EachVariableLowersItsOwnLimitOnly) {
    const WaitLimits neither = waitLimitsFrom(nullptr, nullptr);
    EXPECT_EQ(neither.connect, kLongestWait);
    EXPECT_EQ(neither.silence, kLongestWait);
    EXPECT_EQ(neither.transfer, kLongestTransfer);
    const WaitLimits connect = waitLimitsFrom("250", "0");
    EXPECT_EQ(connect.connect, milliseconds(250));
    EXPECT_EQ(connect.silence, kLongestWait);
    const WaitLimits silence = waitLimitsFrom("20000", "700");
    EXPECT_EQ(silence.connect, kLongestWait);
    EXPECT_EQ(silence.silence, milliseconds(700));
    // The transfer limit is longer than the waits, and is lowered from its own longest.
    const WaitLimits transfer = waitLimitsFrom("60000", nullptr, "60000");
    EXPECT_EQ(transfer.connect, kLongestWait);
    EXPECT_EQ(transfer.silence, kLongestWait);
    EXPECT_EQ(transfer.transfer, milliseconds(60000));
    EXPECT_EQ(waitLimitsFrom(nullptr, nullptr, "120001").transfer, kLongestTransfer);
    EXPECT_EQ(waitLimitsFrom(nullptr, nullptr, "0").transfer, kLongestTransfer);
}

// In a fresh process of its own (the death test runs this test binary anew), so that no
// earlier read in this one decides what it sees.
TEST(WaitLimits, TheEnvironmentIsReadOnceAtTheFirstCall) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv(kConnectLimitVariable, "300", 1);
            setenv(kSilenceLimitVariable, "400", 1);
            setenv(kTransferLimitVariable, "500", 1);
            const bool first = waitLimits().connect == milliseconds(300) &&
                               waitLimits().silence == milliseconds(400) &&
                               waitLimits().transfer == milliseconds(500);
            setenv(kConnectLimitVariable, "100", 1);
            unsetenv(kSilenceLimitVariable);
            unsetenv(kTransferLimitVariable);
            const bool kept = waitLimits().connect == milliseconds(300) &&
                              waitLimits().silence == milliseconds(400) &&
                              waitLimits().transfer == milliseconds(500);
            std::exit(first && kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace varnook::frame
