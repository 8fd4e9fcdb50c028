#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "host/process/fd_watcher.h"
#include "host/process/runner_process.h"
#include "host/process/unique_fd.h"

namespace varnook {

// One runner watched through the caller's loop: its stream read as it comes (at most
// kReadPerTurn a turn, so that one runner that floods its stream cannot hold the loop), its
// exit (the pidfd), and, when it has one, its deadline (a timerfd). Engine runs and probes both
// go through it, in the window and on the command line alike.
//
// The callbacks come from the loop, never from the constructor. `ended` comes once, last: the
// runner is reaped by then, and the callback may destroy the watch.
class RunWatch {
public:
    using Clock = std::chrono::steady_clock;
    // What the stream gave, as it was read; false when nothing more of it is wanted (the stream
    // is closed then, and the exit still ends the run).
    using Bytes = std::function<bool(std::string_view bytes)>;
    // The runner's wait status; nothing when its deadline came first (or no timer could be made
    // to keep it) and it was killed, with everything it started.
    using Ended = std::function<void(std::optional<int> status)>;

    static constexpr std::size_t kReadPerTurn = 1 << 20;

    RunWatch(RunnerProcess runner, FdWatcher& watcher, Bytes bytes, Ended ended,
             std::optional<Clock::time_point> deadline = std::nullopt);
    // As cancel().
    ~RunWatch();
    RunWatch(const RunWatch&) = delete;
    RunWatch& operator=(const RunWatch&) = delete;

    RunnerProcess& runner() { return m_runner; }
    const RunnerProcess& runner() const { return m_runner; }
    bool isEnded() const { return m_ended; }

    // Kills the runner and ends as its exit would: whatever it had written still reaches
    // `bytes`, then `ended` with its status.
    void endNow();
    // Ends it as its deadline would (for a caller whose own limit has come).
    void expire();
    // Kills and reaps the runner without a word to the callbacks.
    void cancel();
    // For closing, where no loop turns any more: turns a loop of its own, reading and dropping
    // the stream (a runner with much to write would wait on a full pipe), until the runner has
    // exited or `deadline` has come; true when it exited. The callbacks hear nothing; cancel()
    // then reaps it.
    bool awaitExit(Clock::time_point deadline);

private:
    // Reads up to a turn's share; true when more may be waiting.
    bool readStream();
    void closeStream();
    void onExit();
    // Kills and reaps a runner not yet ended; false when it had ended.
    bool killAndReap();
    void finish(std::optional<int> status);
    void stopWatching();

    RunnerProcess m_runner;
    FdWatcher& m_watcher;
    Bytes m_bytes;
    Ended m_onEnded;
    UniqueFd m_deadline;
    bool m_deadlineLost = false;  // a deadline was asked for and no timer could keep it
    bool m_streamOpen = true;
    bool m_ended = false;
};

}  // namespace varnook
