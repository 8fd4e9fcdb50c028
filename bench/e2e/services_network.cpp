/*
 * Runs a benchmark body in a private network whose hosts file maps the imitated services to
 * loopback, then reports the outcome as an exit status with the same codes and messages as
 * exitStatusOf.
 */
#include "bench/e2e/services_network.h"

#include <cstdio>

#include "bench/e2e/imitation_services.h"
#include "tests/support/private_network.h"

namespace varnook::bench {

int runAgainstServices(const char* program, const std::function<std::string()>& body,
                       std::chrono::milliseconds timeout) {
    constexpr int kUnavailableStatus = 77;
    // The timeout bounds the whole run in the private network, not a single search.
    const test::PrivateNetworkRun run =
        test::runInPrivateNetwork(ImitationServices::hostsText(), body, timeout);
    switch (run.outcome) {
        case test::PrivateNetworkRun::Outcome::Passed:
            return 0;
        case test::PrivateNetworkRun::Outcome::Unavailable:
            std::fprintf(stderr,
                         "%s: no private network namespace here (%s); nothing was run. "
                         "Run it as root on a system that allows network namespaces.\n",
                         program, run.message.c_str());
            return kUnavailableStatus;
        // Failed falls through to the general report, giving status 1 with the run's message.
        case test::PrivateNetworkRun::Outcome::Failed:
            break;
    }
    std::fprintf(stderr, "%s: %s\n", program, run.message.c_str());
    return 1;
}

}  // namespace varnook::bench
