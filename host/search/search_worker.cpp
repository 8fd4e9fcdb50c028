#include "host/search/search_worker.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "host/process/runner_process.h"
#include "host/protocol/runner_stream_decoder.h"
#include "host/search/search_messages.h"

namespace varnook {

struct SearchWorker::State {
    EngineJob job;
    std::shared_ptr<SearchShared> shared;
    // The ticket's view of `ended`, readable without the mutex.
    std::shared_ptr<std::atomic<bool>> endedFlag = std::make_shared<std::atomic<bool>>(false);

    mutable std::mutex mutex;
    bool ended = false;
    bool finished = false;
    // Inside a stretch that may wait on another thread: the insertion lock, a sink call, an
    // observer call. A worker there is never joined.
    bool mayBlock = false;
    RunnerProcess* runner = nullptr;  // while the runner is alive
};

namespace {

using State = SearchWorker::State;

struct RunOutcome {
    std::vector<ResultRow> rows;
    bool failed = false;
    std::string reason;
};

std::string describeStatus(int status) {
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const char* name = sigabbrev_np(sig);
        return "runner killed by signal " + std::to_string(sig) +
               (name ? std::string(" (SIG") + name + ")" : "");
    }
    if (WIFEXITED(status)) {
        return "runner exited with status " + std::to_string(WEXITSTATUS(status));
    }
    return "runner ended abnormally";
}

// Reads what the runner sends until it exits (or the stream turns malformed, or the worker is
// ended, which kills the runner); always reaps it.
RunOutcome runEngine(State& state) {
    RunOutcome outcome;
    std::optional<RunnerProcess> runner;
    {
        std::lock_guard lock(state.mutex);
        if (state.ended) {
            return outcome;
        }
        std::string error;
        std::optional<RunnerProcess> started = RunnerProcess::start(
            state.job.runnerPath, state.job.libraryPath, *state.job.keyword, error);
        if (started) {
            runner.emplace(std::move(*started));
        }
        if (!runner) {
            outcome.failed = true;
            outcome.reason = error;
            return outcome;
        }
        state.runner = &*runner;
    }

    RunnerStreamDecoder decoder;
    std::vector<char> buffer(256 * 1024);
    bool streamOpen = true;
    bool exited = false;
    // Reads until the pipe is empty for now; false at end of file.
    auto drain = [&]() {
        while (decoder.state() == RunnerStreamDecoder::State::Reading ||
               decoder.state() == RunnerStreamDecoder::State::Complete) {
            const ssize_t got = read(runner->streamFd(), buffer.data(), buffer.size());
            if (got > 0) {
                decoder.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
                continue;
            }
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
        return true;
    };
    // Until the runner exits: a stream at end of file is not yet a finished run, since the
    // runner's exit status still counts.
    while (!exited && decoder.state() != RunnerStreamDecoder::State::Malformed) {
        pollfd fds[2] = {{runner->exitFd(), POLLIN, 0}, {runner->streamFd(), POLLIN, 0}};
        if (poll(fds, streamOpen ? 2 : 1, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            outcome.reason = std::string("poll: ") + std::strerror(errno);
            break;
        }
        if (streamOpen && fds[1].revents != 0) {
            streamOpen = drain();
        }
        if (fds[0].revents != 0) {
            exited = true;
        }
    }
    if (exited && streamOpen && decoder.state() != RunnerStreamDecoder::State::Malformed) {
        // The runner is gone, so all it wrote is in the pipe; a process it forked may still
        // hold the pipe open, so take what is there and do not wait for end of file.
        drain();
    }
    decoder.finish();
    runner->closeStream();

    int status = 0;
    {
        std::lock_guard lock(state.mutex);
        status = runner->reap();
        state.runner = nullptr;
    }

    outcome.rows = decoder.takeRows();
    const bool cleanExit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (decoder.state() != RunnerStreamDecoder::State::Complete) {
        outcome.failed = true;
        outcome.reason = "stream: " + decoder.error();
        if (!cleanExit) {
            outcome.reason = describeStatus(status) + "; " + outcome.reason;
        }
    } else if (!cleanExit) {
        outcome.failed = true;
        outcome.reason = describeStatus(status);
    } else if (!outcome.reason.empty()) {
        outcome.failed = true;
    }
    return outcome;
}

// Runs `call` unless the worker was ended; the worker counts as possibly blocked meanwhile.
template <typename Call>
void unlessEnded(State& state, Call&& call) {
    {
        std::lock_guard lock(state.mutex);
        if (state.ended) {
            return;
        }
        state.mayBlock = true;
    }
    struct Leave {
        State& state;
        ~Leave() {
            std::lock_guard lock(state.mutex);
            state.mayBlock = false;
        }
    } leave{state};
    call();
}

void deliver(State& state, RunOutcome& outcome) {
    SearchShared& shared = *state.shared;
    if (!outcome.rows.empty()) {
        unlessEnded(state, [&] {
            std::lock_guard insertion(shared.insertionLock);
            // The sink drops the block itself if the worker is ended from here on.
            if (!state.endedFlag->load(std::memory_order_acquire)) {
                shared.sink->insertEngineRows(state.job.engineIndex, std::move(outcome.rows),
                                              InsertionTicket(state.endedFlag));
            }
        });
    }
    if (outcome.failed) {
        EngineFailureReport report;
        report.engineIndex = state.job.engineIndex;
        report.engineName = state.job.engineName;
        report.caption = kEngineFailureCaption;
        report.text = engineFailureMessage(state.job.engineName);
        report.reason = outcome.reason;
        unlessEnded(state, [&] { shared.observer->reportEngineFailure(report); });
    }
    bool ended = false;
    {
        std::lock_guard lock(state.mutex);
        state.finished = true;
        ended = state.ended;
    }
    // engineFinished never blocks, so the worker stays joinable through it: the coordinator's
    // destructor then waits for the call instead of leaving it running into an observer that
    // its owner is about to destroy.
    if (!ended) {
        shared.observer->engineFinished(state.job.engineIndex);
    }
}

void runWorker(std::shared_ptr<State> state) {
    try {
        RunOutcome outcome = runEngine(*state);
        deliver(*state, outcome);
    } catch (...) {
        // Nothing may leave a worker thread; a sink or observer that throws ends the run.
    }
    std::lock_guard lock(state->mutex);
    state->finished = true;
}

}  // namespace

SearchWorker::SearchWorker(EngineJob job, std::shared_ptr<SearchShared> shared)
    : m_state(std::make_shared<State>()) {
    m_state->job = std::move(job);
    m_state->shared = std::move(shared);
    try {
        m_thread = std::thread(runWorker, m_state);
    } catch (const std::system_error&) {
        // No thread, no run: the engine simply contributes nothing to this search.
        std::lock_guard lock(m_state->mutex);
        m_state->finished = true;
    }
}

SearchWorker::~SearchWorker() {
    end();
    if (!m_thread.joinable()) {
        return;
    }
    bool mayBlock = false;
    {
        std::lock_guard lock(m_state->mutex);
        mayBlock = m_state->mayBlock;
    }
    // Once ended, a worker enters no new blocking stretch, so one that is not in one now
    // finishes promptly: its runner is dead.
    if (mayBlock) {
        m_thread.detach();
    } else {
        m_thread.join();
    }
}

void SearchWorker::end() {
    std::lock_guard lock(m_state->mutex);
    if (m_state->ended) {
        return;
    }
    m_state->ended = true;
    m_state->endedFlag->store(true, std::memory_order_release);
    if (m_state->runner) {
        m_state->runner->killGroup();
    }
}

bool SearchWorker::isFinished() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->ended || m_state->finished;
}

bool SearchWorker::isEnded() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->ended;
}

pid_t SearchWorker::runnerPid() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->runner ? m_state->runner->pid() : 0;
}

}  // namespace varnook
