#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace varnook::frame {

// The texts of the Fail notes (run_notes.h) that tell the host why a transfer failed.

// From libcurl's result: "host name not resolved", "connection refused", "connection reset",
// "no answer within the silence limit", "TLS failure", ...
std::string transportFailureText(int curlCode);

// A transfer ended by its transfer limit (wait_limits.h), a trickle that was never silent for
// long: "the transfer took over 120 s".
std::string transferTooLongText(std::chrono::milliseconds limit);

// A body ended by its cap (kMaxBodyBytes).
inline constexpr std::string_view kBodyOverCapText = "page over the size limit";

}  // namespace varnook::frame
