/*
 * Reads the machine's load averages and this process's peak memory so a benchmark report can show
 * what else ran.
 */
#include "bench/window_search/machine_load.h"

#include <sys/resource.h>

#include <fstream>

namespace varnook::bench {

std::string loadAverages() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen, runnable;
    // The fourth field, runnable and all processes, is read as one token.
    if (!(file >> one >> five >> fifteen >> runnable)) {
        return "?";
    }
    return one + " " + five + " " + fifteen + " (runnable/all " + runnable + ")";
}

double peakRssMib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in KiB, so 204,800 becomes 200.0 MiB.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace varnook::bench
