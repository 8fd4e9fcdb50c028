#include "host/process/poll_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/test_pipe.h"

namespace varnook {
namespace {
using std::chrono::milliseconds;

// A pipe whose writer puts one byte at a time.
struct Pipe : test::TestPipe {
    void put() const { EXPECT_EQ(::write(write.get(), "x", 1), 1); }
};

TEST(PollLoop, CallsBackOnlyWhatIsReadyOrHungUp) {
    PollLoop loop;
    Pipe quiet;
    Pipe ready;
    Pipe hungUp;
    int quietCalls = 0;
    int readyCalls = 0;
    int hungUpCalls = 0;
    loop.watch(quiet.read.get(), [&] { ++quietCalls; });
    loop.watch(ready.read.get(), [&] { ++readyCalls; });
    loop.watch(hungUp.read.get(), [&] { ++hungUpCalls; });
    EXPECT_EQ(loop.runOnce(milliseconds(0)), 0);

    ready.put();
    hungUp.write.reset();
    EXPECT_EQ(loop.runOnce(milliseconds(-1)), 2);
    EXPECT_EQ(quietCalls, 0);
    EXPECT_EQ(readyCalls, 1);
    EXPECT_EQ(hungUpCalls, 1);

    // Nothing was read: still ready on the next turn, until unwatched.
    loop.unwatch(ready.read.get());
    loop.unwatch(hungUp.read.get());
    loop.unwatch(hungUp.read.get());  // not watched any more: harmless
    EXPECT_EQ(loop.runOnce(milliseconds(0)), 0);
    EXPECT_EQ(readyCalls, 1);
    EXPECT_FALSE(loop.empty());
    loop.unwatch(quiet.read.get());
    EXPECT_TRUE(loop.empty());
}

// Both descriptors are ready in the same turn; whichever is called first unwatches (or
// replaces) the other, whose readiness then belongs to nobody.
TEST(PollLoop, CallbackThatUnwatchesOrReplacesAnotherWithinTheTurnSkipsIt) {
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "unwatched");
        PollLoop loop;
        Pipe first;
        Pipe second;
        first.put();
        second.put();
        int calls = 0;
        int replacementCalls = 0;
        const auto other = [&](int self) {
            return self == first.read.get() ? second.read.get() : first.read.get();
        };
        const auto onReady = [&](int self) {
            return [&, self] {
                ++calls;
                if (replace) {
                    loop.watch(other(self), [&] { ++replacementCalls; });
                } else {
                    loop.unwatch(other(self));
                }
                loop.unwatch(self);
            };
        };
        loop.watch(first.read.get(), onReady(first.read.get()));
        loop.watch(second.read.get(), onReady(second.read.get()));
        EXPECT_EQ(loop.runOnce(milliseconds(-1)), 1);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(replacementCalls, 0);
        // The replacement is watched from the next turn on.
        EXPECT_EQ(loop.runOnce(milliseconds(0)), replace ? 1 : 0);
        EXPECT_EQ(replacementCalls, replace ? 1 : 0);
    }
}

TEST(PollLoop, CallbackMayUnwatchItselfAndWatchAnother) {
    PollLoop loop;
    Pipe first;
    Pipe second;
    first.put();
    second.put();
    int secondCalls = 0;
    loop.watch(first.read.get(), [&] {
        loop.unwatch(first.read.get());
        loop.watch(second.read.get(), [&] { ++secondCalls; });
    });
    EXPECT_EQ(loop.runOnce(milliseconds(-1)), 1);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(loop.runOnce(milliseconds(-1)), 1);
    EXPECT_EQ(secondCalls, 1);
}

TEST(PollLoop, WatchForErrorCallsBackOnceTheReaderHasGoneNotWhileWritable) {
    PollLoop loop;
    Pipe pipe;
    int errors = 0;
    loop.watchForError(pipe.write.get(), [&] { ++errors; });
    // Writable, and with data waiting for the reader: neither counts.
    pipe.put();
    EXPECT_EQ(loop.runOnce(milliseconds(0)), 0);
    EXPECT_EQ(errors, 0);
    pipe.read.reset();
    EXPECT_EQ(loop.runOnce(milliseconds(-1)), 1);
    EXPECT_EQ(errors, 1);
}

TEST(PollLoop, RunUntilStopsWhenDoneHoldsAndNotBefore) {
    PollLoop loop;
    // Done from the start: not a single turn.
    int turnsAsked = 0;
    EXPECT_TRUE(loop.runUntil([&] { return ++turnsAsked > 0; }, milliseconds(0)));
    EXPECT_EQ(turnsAsked, 1);

    // Done because of a callback.
    Pipe pipe;
    pipe.put();
    bool called = false;
    loop.watch(pipe.read.get(), [&] {
        called = true;
        loop.unwatch(pipe.read.get());
    });
    EXPECT_TRUE(loop.runUntil([&] { return called; }, std::chrono::seconds(30)));

    // Never done: false once the limit has passed, even with nothing watched.
    EXPECT_TRUE(loop.empty());
    EXPECT_FALSE(loop.runUntil([] { return false; }, milliseconds(20)));
}

TEST(PollLoop, RunUntilSeesWhatChangedOutsideTheLoop) {
    PollLoop loop;
    Pipe quiet;  // watched, and never ready
    loop.watch(quiet.read.get(), [] {});
    std::atomic<bool> done{false};
    std::atomic<bool> looping{false};
    std::thread setter([&] {
        while (!looping) {
            std::this_thread::yield();
        }
        done = true;
    });
    const bool held = loop.runUntil(
        [&] {
            looping = true;
            return done.load();
        },
        std::chrono::seconds(30));
    setter.join();
    EXPECT_TRUE(held);
}

}  // namespace
}  // namespace varnook
