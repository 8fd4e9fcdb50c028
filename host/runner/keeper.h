#pragma once

#include "host/protocol/run_request.h"

namespace varnook::runner {

// Descriptors a keeper starts with.
struct KeeperFds {
    int keyword = -1;   // the keyword, read from its start
    int stream = -1;    // write end of the result stream
    int lifeline = -1;  // end of file once the host is gone; -1: rely on the parent-death signal
};

// The keeper of one run: leads the run's process group and is the reaper of everything below
// it, forks the process that loads the plug-in (engine_call.h), waits for it, then kills and
// reaps whatever it left behind, and ends the way it ended (its exit status, or its signal).
// A process the plug-in creates with CLONE_PARENT becomes the keeper's child, and one that
// double-forks out of its session comes back to it, so nothing of the run escapes. Over
// `request.processLimit` processes below the keeper end the run with run_status::kProcessLimit;
// the host going away ends it at once. Never returns.
[[noreturn]] void keepRun(const RunRequest& request, const KeeperFds& fds);

}  // namespace varnook::runner
