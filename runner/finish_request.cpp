#include "runner/finish_request.h"

#include <atomic>

#include "protocol/run_request.h"

namespace varnook::runner {
namespace {

// Set from the handler, read by the keeper's loop and by the frame of any plug-in thread.
volatile sig_atomic_t g_finishRequested = 0;

void onFinishRequest(int) {
    g_finishRequested = 1;
}

}  // namespace

void catchFinishRequest(sigset_t& waitMask) {
    struct sigaction action {};
    action.sa_handler = onFinishRequest;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait the request interrupts returns, and the loop looks at the flag.
    sigaction(kFinishSignal, &action, nullptr);
    sigset_t finish;
    sigemptyset(&finish);
    sigaddset(&finish, kFinishSignal);
    sigprocmask(SIG_BLOCK, &finish, &waitMask);
    sigdelset(&waitMask, kFinishSignal);
}

void acceptFinishRequest() {
    sigset_t finish;
    sigemptyset(&finish);
    sigaddset(&finish, kFinishSignal);
    sigprocmask(SIG_UNBLOCK, &finish, nullptr);
}

bool finishRequested() {
    return g_finishRequested != 0;
}

}  // namespace varnook::runner

// What a plug-in's frame looks up at run time (engine_frame/finish_request.h), as it does
// varnook_runner_note: the plug-in contract keeps its four exports, and a plug-in loaded by
// anything else than varnook-runner is never asked to finish.
extern "C" __attribute__((visibility("default"))) int varnook_runner_finish_requested() {
    return varnook::runner::finishRequested() ? 1 : 0;
}
