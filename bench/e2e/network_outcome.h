#pragma once

#include "tests/support/private_network.h"

namespace varnook::bench {

// A benchmark's exit status for what became of its run in a private network, saying on stderr
// why when it did not pass: 0 passed, 1 a fault, 77 no private network here (nothing ran).
int exitStatusOf(const test::PrivateNetworkRun& run, const char* program);

}  // namespace varnook::bench
