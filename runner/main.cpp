// varnook-runner: where engine plug-in code runs, never in the host.
//
//   varnook-runner --serve
//       The fork server (fork_server.h): socket on descriptor 3, the host's lifeline on 4.
//       The host starts one for its life, and a fresh one for a single run when that one
//       cannot serve; every run is a keeper the server makes.
//
// Exit statuses of runs: protocol/run_request.h (run_status).
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <string_view>

#include "protocol/run_request.h"
#include "runner/fork_server.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--serve") {
        std::signal(SIGPIPE, SIG_IGN);
        // Blocked from the start, and so in every keeper the server makes: a request to
        // finish that reaches a keeper before it waits for one stays pending, instead of
        // ending the keeper (the default action) or being dropped (process 1 of a namespace).
        sigset_t finish;
        sigemptyset(&finish);
        sigaddset(&finish, varnook::kFinishSignal);
        sigprocmask(SIG_BLOCK, &finish, nullptr);
        return varnook::runner::serveForks(3, 4);
    }
    std::fprintf(stderr, "usage: varnook-runner --serve\n");
    return varnook::run_status::kBadArguments;
}
