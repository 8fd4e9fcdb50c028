#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "host/process/fd_watcher.h"

namespace varnook {

// An FdWatcher over poll(2), for the command line and the tests: the caller turns the loop.
class PollLoop : public FdWatcher {
public:
    void watch(int fd, std::function<void()> onReady) override;
    void unwatch(int fd) override;
    // Calls `onError` once `fd` reports an error or hang-up (the reader of a pipe that this
    // process writes has gone); its readiness for reading or writing does not count.
    void watchForError(int fd, std::function<void()> onError);

    // Waits up to `timeout` (negative: without end) for one of the watched descriptors, then
    // calls the callback of each that is ready. Returns how many were called.
    int runOnce(std::chrono::milliseconds timeout);

    // Turns the loop until `done` holds or `limit` has passed; returns whether `done` held.
    // `done` is asked after every turn, and at least every 10 ms.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

    bool empty() const { return m_watched.empty(); }

private:
    struct Entry {
        short events;
        std::shared_ptr<std::function<void()>> callback;
    };
    std::map<int, Entry> m_watched;
};

}  // namespace varnook
