#pragma once

#include <chrono>

#include "host/process/unique_fd.h"

namespace varnook {

// A timerfd that becomes readable once, `after` from now (at once for a time already gone), so
// that any FdWatcher can keep a deadline; invalid when none could be made.
UniqueFd oneShotTimer(std::chrono::steady_clock::duration after);

}  // namespace varnook
