#pragma once

#include "protocol/run_request.h"
#include "runner/keeper_clone.h"

namespace varnook::runner {

class SyscallFilter;

// Descriptors a keeper starts with.
struct KeeperFds {
    int keyword = -1;   // the keyword, read from its start
    int stream = -1;    // write end of the result stream
    int lifeline = -1;  // end of file once the host is gone
};

// The keeper of one run: leads a session of its own and is the reaper of everything below it,
// forks the process that loads the plug-in (engine_call.h), waits for it, then ends whatever it
// left behind, and ends the way it ended (its exit status, or its signal).
//
// Made with its own namespaces (`origin`), the keeper is process 1 of its PID namespace: no
// process of the run can signal it, and when it ends, the kernel ends every process of the
// run. Without them, a process the plug-in creates with CLONE_PARENT becomes the keeper's
// child and one that double-forks out of its session comes back to it, and the keeper kills
// them all before it ends. Either way nothing of the run escapes.
//
// The plug-in's process is sandboxed as `request.sandbox` asks: no new privileges always,
// then the `filter` (kSandboxSeccomp; may be null) and Landlock's write rules
// (kSandboxLandlock). Over `request.processLimit` processes end the run with
// run_status::kProcessLimit: counted by the kernel inside its own namespaces (or its cgroup),
// and by the keeper every 100 ms as well (but not while the keyword has not come and the
// kernel counts: a run prepared ahead sleeps) and once more when the plug-in's process has
// ended. The keeper keeps `fds.keyword` open until it is readable, only to see the keyword
// come; the plug-in's process stops itself once loaded (engine_call.h), and the keeper lets it
// go on (SIGCONT) once both have happened. The host going away ends it at once. Never returns.
[[noreturn]] void keepRun(const RunRequest& request, const KeeperFds& fds,
                          const KeeperOrigin& origin, const SyscallFilter* filter);

}  // namespace varnook::runner
