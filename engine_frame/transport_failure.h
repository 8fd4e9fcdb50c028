#pragma once

#include <string>

namespace varnook::frame {

// The note (run_notes.h) that tells the host why a transfer failed, from libcurl's result:
// "fail host name not resolved", "fail connection refused", "fail connection reset",
// "fail no answer within the silence limit", "fail TLS failure", ...
std::string transportFailureNote(int curlCode);

}  // namespace varnook::frame
