/*
 * Reads the three wait limits from environment text. Each limit is capped by its longest value,
 * which is also what it gets when the text is absent or unusable. waitLimits reads the variables
 * once and hands every later caller the same stored limits.
 */
#include "engine_frame/wait_limits.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace varnook::frame {

std::optional<std::chrono::milliseconds> parseWaitLimit(const char* text,
                                                        std::chrono::milliseconds longest) {
    if (text == nullptr) {
        return std::nullopt;
    }
    const std::string_view digits(text);
    // from_chars alone would take a leading minus sign and stop quietly at trailing junk.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    long long value = 0;
    const std::from_chars_result parsed =
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A digit string too long for long long makes from_chars report out of range; "0" and anything
    // over `longest`, such as "18001" for a connect limit, are refused too.
    if (parsed.ec != std::errc{} || value < 1 || value > longest.count()) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(value);
}

WaitLimits waitLimitsFrom(const char* connectText, const char* silenceText,
                          const char* transferText) {
    // Connect and silence take the default cap of 18000 ms, the transfer its own 120000 ms: "5000"
    // gives 5000 ms, a missing variable gives the cap.
    return {parseWaitLimit(connectText).value_or(kLongestWait),
            parseWaitLimit(silenceText).value_or(kLongestWait),
            parseWaitLimit(transferText, kLongestTransfer).value_or(kLongestTransfer)};
}

const WaitLimits& waitLimits() {
    // A function-local static is initialised once, even when several threads call at once, so
    // getenv runs only on the first call.
    static const WaitLimits limits =
        waitLimitsFrom(std::getenv(kConnectLimitVariable), std::getenv(kSilenceLimitVariable),
                       std::getenv(kTransferLimitVariable));
    return limits;
}

}  // namespace varnook::frame
