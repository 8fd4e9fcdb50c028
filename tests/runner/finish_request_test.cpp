/*
 * Tests the runner's finish request in children of their own, since the flag cannot be cleared
 * within a process. catchFinishRequest blocks kFinishSignal and fills in a wait mask without it. A
 * raised signal stays pending until sigsuspend with that mask lets it through and sets the flag.
 * After acceptFinishRequest, a raised signal sets the flag at once and leaves the process running.
 */
#include "runner/finish_request.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "protocol/run_request.h"
#include "tests/runner/child_process.h"

// C-linkage view of the same flag; the tests expect 0 before a request and exactly 1 after one.
extern "C" int varnook_runner_finish_requested();

namespace varnook {
namespace {

// Each check runs in a child of its own: the flag, once set, stays set for the process.
int exitCodeOf(int (*body)()) {
    const test::ChildOutput output = test::runInChild(body);
    // A child killed by a signal maps to 100 plus the signal number, so a death never matches the
    // bodies' own codes 0 to 4.
    return WIFEXITED(output.status) ? WEXITSTATUS(output.status) : 100 + WTERMSIG(output.status);
}

TEST(FinishRequest, RequestBeforeTheWaitStaysPendingAndTheWaitTakesIt) {
    EXPECT_EQ(exitCodeOf([] {
                  // A fresh process starts with the flag clear in both views; otherwise return 1.
                  if (runner::finishRequested() || varnook_runner_finish_requested() != 0) {
                      return 1;
                  }
                  sigset_t waitMask;
                  runner::catchFinishRequest(waitMask);
                  // The wait mask must let kFinishSignal through, or the sigsuspend below would
                  // never wake for it.
                  if (sigismember(&waitMask, kFinishSignal)) {
                      return 2;
                  }
                  raise(kFinishSignal);  // blocked: neither lost nor acted on
                  if (runner::finishRequested()) {
                      return 3;
                  }
                  // sigsuspend swaps in the mask in one step, so the pending signal is delivered
                  // there and the handler runs before it returns.
                  sigsuspend(&waitMask);
                  return runner::finishRequested() && varnook_runner_finish_requested() == 1 ? 0
                                                                                             : 4;
              }),
              0);
}

TEST(FinishRequest, AcceptedRequestSetsTheFlagAtOnceAndEndsNothing) {
    EXPECT_EQ(exitCodeOf([] {
                  sigset_t waitMask;
                  runner::catchFinishRequest(waitMask);
                  // The request is taken with no sigsuspend and the body still returns 0, so the
                  // signal neither waited nor ended the process.
                  runner::acceptFinishRequest();
                  raise(kFinishSignal);
                  return runner::finishRequested() ? 0 : 1;
              }),
              0);
}

}  // namespace
}  // namespace varnook
