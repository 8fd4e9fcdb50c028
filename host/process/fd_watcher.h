#pragma once

#include <functional>

namespace varnook {

// The event loop as the search core sees it: the window provides one over QSocketNotifier,
// the command line and the tests one over poll (poll_loop.h). Everything runs on the loop's
// one thread, so nothing in the core takes a lock or waits for another thread.
class FdWatcher {
public:
    virtual ~FdWatcher() = default;

    // From the next turn of the loop on, calls `onReady` whenever `fd` is readable, hung up or
    // in error, until unwatch(fd). One callback per descriptor; watching it again replaces it.
    // A callback may watch and unwatch descriptors, its own too.
    virtual void watch(int fd, std::function<void()> onReady) = 0;
    // Safe for a descriptor that is not watched. Call it before closing `fd`.
    virtual void unwatch(int fd) = 0;
};

}  // namespace varnook
