/*
 * Checks that a BlockedSignals object blocks the signals it is given in the calling thread's mask
 * while it lives, reports them through a descriptor that poll sees as readable, and puts the mask
 * back when it is destroyed.
 */
#include "host/process/blocked_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

namespace varnook {
namespace {

bool blocked(int sig) {
    sigset_t mask;
    // A null new set with SIG_BLOCK changes nothing and only reads the current mask.
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, sig) == 1;
}

TEST(BlockedSignals, SignalWaitsOnTheDescriptorInsteadOfActingAndTheMaskComesBack) {
    ASSERT_FALSE(blocked(SIGUSR2));
    {
        BlockedSignals signals({SIGUSR2, SIGHUP});
        ASSERT_GE(signals.fd(), 0);
        EXPECT_TRUE(blocked(SIGUSR2));
        EXPECT_TRUE(blocked(SIGHUP));
        // take returns 0 when no signal is waiting.
        EXPECT_EQ(signals.take(), 0);

        // Its default action would end the test.
        ASSERT_EQ(::raise(SIGUSR2), 0);
        pollfd watched{signals.fd(), POLLIN, 0};
        // A zero timeout makes poll return at once.
        EXPECT_EQ(poll(&watched, 1, 0), 1);
        EXPECT_EQ(signals.take(), SIGUSR2);
        EXPECT_EQ(signals.take(), 0);
    }
    EXPECT_FALSE(blocked(SIGUSR2));
    EXPECT_FALSE(blocked(SIGHUP));
}

}  // namespace
}  // namespace varnook
