#include "host/process/run_watch.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "host/process/one_shot_timer.h"
#include "host/process/poll_loop.h"

namespace varnook {
namespace {

constexpr std::size_t kChunk = 256 * 1024;

}  // namespace

RunWatch::RunWatch(RunnerProcess runner, FdWatcher& watcher, Bytes bytes, Ended ended,
                   std::optional<Clock::time_point> deadline)
    : m_runner(std::move(runner)),
      m_watcher(watcher),
      m_bytes(std::move(bytes)),
      m_onEnded(std::move(ended)) {
    m_watcher.watch(m_runner.streamFd(), [this] { readStream(); });
    m_watcher.watch(m_runner.exitFd(), [this] { onExit(); });
    if (deadline) {
        m_deadline = oneShotTimer(*deadline - Clock::now());
        if (m_deadline.isValid()) {
            m_watcher.watch(m_deadline.get(), [this] { expire(); });
        } else {
            // Without a timer nothing would bound the run (a window's loop has no other
            // deadline), so it gets no time rather than all the time: killed now, it ends on
            // the loop's next turn as a run whose deadline came.
            m_deadlineLost = true;
            m_runner.killGroup();
        }
    }
}

RunWatch::~RunWatch() {
    cancel();
}

bool RunWatch::readStream() {
    char buffer[kChunk];
    std::size_t taken = 0;
    while (m_streamOpen && taken < kReadPerTurn) {
        const ssize_t got = read(m_runner.streamFd(), buffer, sizeof buffer);
        if (got > 0) {
            taken += static_cast<std::size_t>(got);
            if (!m_bytes(std::string_view(buffer, static_cast<std::size_t>(got)))) {
                closeStream();
            }
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            closeStream();  // end of file: the exit decides the rest
        }
        return false;
    }
    return m_streamOpen;
}

void RunWatch::closeStream() {
    if (m_streamOpen) {
        m_watcher.unwatch(m_runner.streamFd());
        m_runner.closeStream();
        m_streamOpen = false;
    }
}

void RunWatch::onExit() {
    // The keeper has exited and killed everything below it, so all that was written is in the
    // pipe now: take it, without waiting for an end of file that a process which escaped
    // could hold off.
    while (readStream()) {
    }
    closeStream();
    const std::optional<int> status = m_runner.reap();
    finish(m_deadlineLost ? std::nullopt : status);
}

void RunWatch::endNow() {
    // Dead and reaped first, so that the stream holds all it will ever hold.
    if (killAndReap()) {
        onExit();
    }
}

void RunWatch::expire() {
    if (killAndReap()) {
        closeStream();
        finish(std::nullopt);
    }
}

bool RunWatch::killAndReap() {
    if (m_ended) {
        return false;
    }
    m_runner.killGroup();
    m_runner.reap();
    return true;
}

void RunWatch::cancel() {
    if (killAndReap()) {
        closeStream();
        stopWatching();
    }
}

void RunWatch::stopWatching() {
    m_ended = true;
    m_watcher.unwatch(m_runner.exitFd());
    if (m_deadline.isValid()) {
        m_watcher.unwatch(m_deadline.get());
        m_deadline.reset();
    }
}

void RunWatch::finish(std::optional<int> status) {
    stopWatching();
    // Taken out first: the callback may destroy this watch, and with it the member.
    const Ended ended = std::exchange(m_onEnded, nullptr);
    if (ended) {
        ended(status);
    }
}

bool RunWatch::awaitExit(Clock::time_point deadline) {
    if (m_ended) {
        return true;
    }
    PollLoop loop;
    bool exited = false;
    loop.watch(m_runner.exitFd(), [&exited] { exited = true; });
    if (m_streamOpen) {
        const int stream = m_runner.streamFd();
        loop.watch(stream, [this, &loop, stream] {
            char dropped[kChunk];
            const ssize_t got = read(stream, dropped, sizeof dropped);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
                loop.unwatch(stream);
                closeStream();
            }
        });
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return loop.runUntil([&exited] { return exited; }, left);
}

}  // namespace varnook
