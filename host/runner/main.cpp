// varnook-runner: where engine plug-in code runs, never in the host.
//
//   varnook-runner --serve
//       The fork server (fork_server.h): socket on descriptor 3, the host's lifeline on 4.
//       The host starts one for its life, and a fresh one for a single run when that one
//       cannot serve; every run is a keeper the server makes.
//
// Exit statuses of runs: host/protocol/run_request.h (run_status).
#include <csignal>
#include <cstdio>
#include <string_view>

#include "host/protocol/run_request.h"
#include "host/runner/fork_server.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--serve") {
        std::signal(SIGPIPE, SIG_IGN);
        return varnook::runner::serveForks(3, 4);
    }
    std::fprintf(stderr, "usage: varnook-runner --serve\n");
    return varnook::run_status::kBadArguments;
}
