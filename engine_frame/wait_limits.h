#pragma once

#include <chrono>
#include <optional>

namespace varnook::frame {

// How long a fetch may wait for its connection, and for the next byte of an exchange, and how
// long it may take in all, before it fails. The page fetcher and the music engine's own client
// both wait by these.
struct WaitLimits {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds silence;
    // A server that sends a byte now and then, never silent for long, would otherwise hold a
    // fetch for as long as it likes.
    std::chrono::milliseconds transfer;
};

// The longest the connect and silence waits may be, and what they are unless the environment
// lowers them.
inline constexpr std::chrono::milliseconds kLongestWait{18000};
// The same for the whole of one fetch, redirects included.
inline constexpr std::chrono::milliseconds kLongestTransfer{120000};

// The environment variables that lower the limits: tests that run a real plug-in in a runner
// process cannot hand it limits in code, and a user on a slow link may want shorter waits.
inline constexpr char kConnectLimitVariable[] = "VARNOOK_CONNECT_LIMIT_MS";
inline constexpr char kSilenceLimitVariable[] = "VARNOOK_SILENCE_LIMIT_MS";
inline constexpr char kTransferLimitVariable[] = "VARNOOK_TRANSFER_LIMIT_MS";

// A wait as one of those variables writes it: decimal digits only, from 1 to `longest`
// milliseconds. Anything else (no text, an empty one, a sign, a space, a unit, zero, more than
// `longest`) gives nothing: a variable can shorten a wait, never lengthen it or turn it off.
std::optional<std::chrono::milliseconds> parseWaitLimit(
    const char* text, std::chrono::milliseconds longest = kLongestWait);

// The longest of each limit that its text does not lower.
WaitLimits waitLimitsFrom(const char* connectText, const char* silenceText,
                          const char* transferText = nullptr);

// The limits as the environment of this process sets them. The variables are read at the
// first call and never again, so every fetch of a run waits alike whatever the plug-in does to
// its environment. Safe from any thread.
const WaitLimits& waitLimits();

}  // namespace varnook::frame
