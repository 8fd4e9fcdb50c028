/*
 * Turns a private-network run's outcome into an exit status, printing a hint to run as root when
 * no namespace was available and the run's message on any failure.
 */
#include "bench/e2e/network_outcome.h"

#include <cstdio>

namespace varnook::bench {

int exitStatusOf(const test::PrivateNetworkRun& run, const char* program) {
    constexpr int kUnavailableStatus = 77;
    switch (run.outcome) {
        case test::PrivateNetworkRun::Outcome::Passed:
            return 0;
        case test::PrivateNetworkRun::Outcome::Unavailable:
            std::fprintf(stderr,
                         "%s: no private network namespace here (%s); nothing was run. "
                         "Run it as root on a system that allows network namespaces.\n",
                         program, run.message.c_str());
            return kUnavailableStatus;
        case test::PrivateNetworkRun::Outcome::Failed:
            // Failed falls through to the general report below, so it gives status 1 with the
            // message.
            break;
    }
    std::fprintf(stderr, "%s: %s\n", program, run.message.c_str());
    return 1;
}

}  // namespace varnook::bench
