#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace varnook::test {

// What became of a run in a private network.
struct PrivateNetworkRun {
    enum class Outcome {
        Passed,       // the body returned the empty text
        Failed,       // the body reported a fault, threw, crashed or ran out of time
        Unavailable,  // no private network could be had here (not root, unshare refused ...)
    };
    Outcome outcome = Outcome::Failed;
    std::string message;  // the body's report, or why the run failed or was unavailable
};

// Runs `body` in a forked child process inside a network and a mount namespace of its own:
// the network holds nothing but the loopback interface (brought up), so nothing the body does
// can leave the machine, and /etc/hosts reads `hostsText` for that child alone. There the body
// may listen on any port, port 80 included, and send real host names to 127.0.0.1.
//
// `body` returns the empty text when all went well, otherwise a description of the fault. It
// runs in the child only: what it changes stays there, and it must not rely on threads of the
// parent (fork copies the calling thread only). Needs root; a child that has not finished
// after `timeout` is killed.
PrivateNetworkRun runInPrivateNetwork(const std::string& hostsText,
                                      const std::function<std::string()>& body,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace varnook::test
