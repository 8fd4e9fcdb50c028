// varnook-runner: where engine plug-in code runs, never in the host.
//
//   varnook-runner --serve
//       The fork server (fork_server.h): socket on descriptor 3, the host's lifeline on 4.
//   varnook-runner [--probe | --definition | --check-definition] [--memory-limit BYTES]
//                  [--process-limit N] LIBRARY PARENT_PID
//       One run started directly, when the fork server cannot serve: the keyword on standard
//       input, the result stream on descriptor 3. This process is the run's keeper. With
//       --definition (--check-definition) LIBRARY is an engine definition file to run (to
//       check), not a plug-in.
//
// Exit statuses: host/protocol/run_request.h (run_status).
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/protocol/run_request.h"
#include "host/runner/fork_server.h"
#include "host/runner/keeper.h"

namespace {

bool parseNumber(const char* text, std::uint64_t& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && text[0] != '-';
}

int usage() {
    std::fprintf(stderr,
                 "usage: varnook-runner --serve\n"
                 "       varnook-runner [--probe | --definition | --check-definition] "
                 "[--memory-limit BYTES] [--process-limit N] LIBRARY PARENT_PID\n");
    return varnook::run_status::kBadArguments;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--serve") {
        std::signal(SIGPIPE, SIG_IGN);
        return varnook::runner::serveForks(3, 4);
    }

    varnook::RunRequest request;
    std::vector<std::string_view> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::uint64_t value = 0;
        if (const auto kind = varnook::runKindFromOption(args[i])) {
            request.kind = *kind;
        } else if (args[i] == "--memory-limit" && i + 1 < args.size() &&
                   parseNumber(argv[i + 2], value)) {
            request.addressSpaceLimit = value;
            ++i;
        } else if (args[i] == "--process-limit" && i + 1 < args.size() &&
                   parseNumber(argv[i + 2], value) && value <= 1u << 20) {
            request.processLimit = static_cast<std::uint32_t>(value);
            ++i;
        } else if (args[i].starts_with("--")) {
            return usage();
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2) {
        return usage();
    }
    // Die with the host; the check after it closes the window in which the host may already
    // have gone before the setting took effect.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (std::to_string(getppid()) != positional[1]) {
        return varnook::run_status::kHostGone;
    }
    request.library = std::string(positional[0]);
    varnook::runner::keepRun(request, {0, 3, -1});
}
