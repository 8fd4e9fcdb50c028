#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace varnook::bench {

// Runs a benchmark's `body` in a private network (tests/support/private_network.h) whose
// /etc/hosts gives the imitated services' names to loopback, and turns what became of it into
// the benchmark's exit status, saying on stderr why when it did not pass: 0 the body returned
// no fault, 1 a fault, 77 no private network here (nothing ran).
int runAgainstServices(const char* program, const std::function<std::string()>& body,
                       std::chrono::milliseconds timeout);

}  // namespace varnook::bench
