#pragma once

#include <chrono>
#include <functional>

namespace varnook::bench {

// Turns the Qt event loop until `done` holds or `limit` has passed; whether it held. The loop
// sleeps between events as the program's does, so the window handles its runs' news the moment
// they come; `done` is looked at every millisecond.
bool turnEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Turns the Qt event loop for `time`, as a window left alone would.
void turnEventLoopFor(std::chrono::milliseconds time);

}  // namespace varnook::bench
