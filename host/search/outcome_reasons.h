#pragma once

#include <string>
#include <string_view>

namespace varnook {

// A run's reasons and notes travel in one fixed English form ("host name not resolved",
// "runner killed by signal 11 (SIGSEGV)", "page limit reached"), from the engine frame and the
// runner, so that the host can compare and count them; only what the user reads is
// translated. Reasons joined by "; " are translated piece by piece; a reason this table does
// not know (a libcurl or dlerror text, a definition's problem) stays as it came.
std::string reasonText(std::string_view reason);

// A guess at the cause, for a reason that really suggests one, in the user's language with
// its brackets ("（网络不通？）" for a host name that did not resolve); empty otherwise.
std::string reasonHint(std::string_view reason);

}  // namespace varnook
