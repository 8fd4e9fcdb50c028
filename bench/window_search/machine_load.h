#pragma once

#include <string>

namespace varnook::bench {

// The load averages over 1, 5 and 15 minutes as /proc/loadavg gives them, with the processes
// runnable of all; "?" when it cannot be read.
std::string loadAverages();

// The peak resident set of this process so far (getrusage), in MiB.
double peakRssMib();

}  // namespace varnook::bench
