#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace varnook::frame {

// The note (run_notes.h) that tells the host why a transfer failed, from libcurl's result:
// "fail host name not resolved", "fail connection refused", "fail connection reset",
// "fail no answer within the silence limit", "fail TLS failure", ...
std::string transportFailureNote(int curlCode);

// The note of a transfer ended by its transfer limit (wait_limits.h), a trickle that was never
// silent for long: "fail the transfer took over 120 s".
std::string transferTooLongNote(std::chrono::milliseconds limit);

// The note of a body ended by its cap (kMaxBodyBytes).
inline constexpr std::string_view kBodyOverCapNote = "fail page over the size limit";

}  // namespace varnook::frame
