#pragma once

#include <signal.h>

namespace varnook::runner {

// The host's request that a run finish (kFinishSignal), as the keeper and the plug-in's
// process see it. The handler only sets a flag; the keeper forwards the request to the
// plug-in's process, whose frame asks the flag through varnook_runner_finish_requested
// between pages and during a fetch.
//
// Installs the handler and blocks the signal, so that a request that comes before the caller
// waits for it stays pending instead of being lost; `waitMask` is the mask to wait with
// (ppoll), which lets it through.
void catchFinishRequest(sigset_t& waitMask);

// Lets the request through from now on (the plug-in's process, before Search).
void acceptFinishRequest();

bool finishRequested();

}  // namespace varnook::runner
