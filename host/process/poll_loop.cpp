#include "host/process/poll_loop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace varnook {

void PollLoop::watch(int fd, std::function<void()> onReady) {
    m_watched[fd] = {POLLIN, std::make_shared<std::function<void()>>(std::move(onReady))};
}

void PollLoop::watchForError(int fd, std::function<void()> onError) {
    m_watched[fd] = {0, std::make_shared<std::function<void()>>(std::move(onError))};
}

void PollLoop::unwatch(int fd) {
    m_watched.erase(fd);
}

int PollLoop::runOnce(std::chrono::milliseconds timeout) {
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<std::function<void()>>> callbacks;
    for (const auto& [fd, entry] : m_watched) {
        fds.push_back({fd, entry.events, 0});
        callbacks.push_back(entry.callback);
    }
    const int ready = poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
    if (ready <= 0) {
        return 0;
    }
    int called = 0;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents == 0) {
            continue;
        }
        // A callback earlier in this turn may have unwatched (or replaced) this descriptor;
        // then its readiness belongs to nobody any more.
        const auto now = m_watched.find(fds[i].fd);
        if (now == m_watched.end() || now->second.callback != callbacks[i]) {
            continue;
        }
        (*callbacks[i])();
        ++called;
    }
    return called;
}

bool PollLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // `done` may also turn true by what happens outside the loop, so it is asked again at
    // least this often.
    constexpr std::chrono::milliseconds kLongestTurn{10};
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        runOnce(std::min(left, kLongestTurn));
    }
    return true;
}

}  // namespace varnook
