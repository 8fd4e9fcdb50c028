#include "host/search/engine_run.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "protocol/run_request.h"

namespace varnook {
namespace {

// Bytes taken from the stream in one turn of the loop, so that one engine that floods its
// stream cannot hold the window for long.
constexpr std::size_t kReadPerTurn = 1 << 20;
constexpr std::size_t kChunk = 256 * 1024;
// A load failure's reason is one line of dlerror(); anything longer is cut.
constexpr std::size_t kMaxReasonBytes = 4096;

// A timer that becomes readable once, `after` from now; invalid when none could be made.
UniqueFd oneShotTimer(std::chrono::milliseconds after) {
    UniqueFd timer(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
    if (timer.isValid()) {
        itimerspec when{};
        when.it_value.tv_sec = after.count() / 1000;
        when.it_value.tv_nsec = (after.count() % 1000) * 1000000;
        timerfd_settime(timer.get(), 0, &when, nullptr);
    }
    return timer;
}

}  // namespace

std::string describeRunnerStatus(int status) {
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const char* name = sigabbrev_np(sig);
        return "runner killed by signal " + std::to_string(sig) +
               (name ? std::string(" (SIG") + name + ")" : "");
    }
    if (WIFEXITED(status)) {
        switch (WEXITSTATUS(status)) {
            case run_status::kMemoryLimit:
                return "runner over its memory limit";
            case run_status::kProcessLimit:
                return "runner over its process limit";
            case run_status::kLoadFailed:
                return "runner could not load the plug-in";
            default:
                return "runner exited with status " + std::to_string(WEXITSTATUS(status));
        }
    }
    return "runner ended abnormally";
}

EngineRun::EngineRun(EngineJob job, std::string_view keyword, RunnerService& service,
                     FdWatcher& watcher, std::uint64_t rowCapBytes,
                     std::chrono::milliseconds loadLimit, std::chrono::milliseconds timeLimit,
                     Completed completed)
    : m_job(std::move(job)),
      m_watcher(watcher),
      m_completed(std::move(completed)),
      m_decoder(rowCapBytes),
      m_loadLimit(loadLimit) {
    std::string error;
    if (std::optional<RunnerProcess> started =
            service.start(m_job.runKind, m_job.libraryPath, keyword, error)) {
        m_runner.emplace(std::move(*started));
    }
    if (!m_runner) {
        m_outcome.failed = true;
        m_outcome.reason = error;
        m_startFailed.reset(eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK));
        if (m_startFailed.isValid()) {
            m_watcher.watch(m_startFailed.get(), [this] { complete(); });
        } else {
            m_finished = true;  // cannot even tell: the engine contributes nothing
        }
        return;
    }
    m_streamOpen = true;
    m_watcher.watch(m_runner->streamFd(), [this] { readStream(); });
    m_watcher.watch(m_runner->exitFd(), [this] { onExit(); });
    m_loadTimer = oneShotTimer(loadLimit);
    if (m_loadTimer.isValid()) {
        m_watcher.watch(m_loadTimer.get(), [this] { onLoadLimit(); });
    }
    if (timeLimit.count() > 0) {
        m_timeTimer = oneShotTimer(timeLimit);
        if (m_timeTimer.isValid()) {
            m_watcher.watch(m_timeTimer.get(), [this] { onTimeLimit(); });
        }
    }
}

void EngineRun::stopTimer(UniqueFd& timer) {
    if (timer.isValid()) {
        m_watcher.unwatch(timer.get());
        timer.reset();
    }
}

void EngineRun::onTimeLimit() {
    stopTimer(m_timeTimer);
    if (m_runner && !m_runner->isReaped() && !m_finishRequested) {
        m_timedOut = true;
        requestFinish();  // the exit completes the run
    }
}

void EngineRun::requestFinish() {
    if (m_finishRequested || !m_runner || m_runner->isReaped()) {
        return;
    }
    m_finishRequested = true;
    stopTimer(m_loadTimer);
    stopTimer(m_timeTimer);
    m_runner->requestFinish();
    m_graceTimer = oneShotTimer(kFinishGrace);
    if (m_graceTimer.isValid()) {
        m_watcher.watch(m_graceTimer.get(), [this] { onGraceOver(); });
    } else {
        m_runner->killGroup();  // no grace to count: the exit completes the run
    }
}

void EngineRun::onGraceOver() {
    stopTimer(m_graceTimer);
    if (m_runner && !m_runner->isReaped()) {
        m_runner->killGroup();  // the exit completes the run
    }
}

void EngineRun::onLoadLimit() {
    stopTimer(m_loadTimer);
    if (!m_decoder.sawMagic() && m_runner && !m_runner->isReaped()) {
        m_loadTimedOut = true;
        m_runner->killGroup();  // the exit completes the run
    }
}

EngineRun::~EngineRun() {
    end();
}

pid_t EngineRun::runnerPid() const {
    return m_runner && !m_runner->isReaped() ? m_runner->pid() : 0;
}

void EngineRun::end() {
    if (m_finished) {
        return;
    }
    m_ended = true;
    m_finished = true;
    if (m_startFailed.isValid()) {
        m_watcher.unwatch(m_startFailed.get());
        m_startFailed.reset();
    }
    stopTimer(m_loadTimer);
    stopTimer(m_timeTimer);
    stopTimer(m_graceTimer);
    if (m_runner) {
        closeStream();
        m_watcher.unwatch(m_runner->exitFd());
        m_runner->killGroup();
        m_runner->reap();
    }
}

void EngineRun::stop() {
    if (m_finished) {
        return;
    }
    if (!m_runner) {
        complete();  // it could not start: that failure is its outcome
        return;
    }
    // A run its time limit already asked to finish stays "time limit reached".
    m_stopped = !m_timedOut;
    requestFinish();
}

void EngineRun::stopNow() {
    if (m_finished) {
        return;
    }
    if (!m_runner) {
        complete();
        return;
    }
    m_stopped = !m_timedOut;
    stopTimer(m_loadTimer);
    stopTimer(m_timeTimer);
    stopTimer(m_graceTimer);
    // Dead and reaped first, so that the stream holds all it will ever hold.
    m_runner->killGroup();
    m_runner->reap();
    onExit();
}

void EngineRun::retire() {
    if (m_finished) {
        return;
    }
    m_retired = true;
    if (!m_runner) {
        end();
        return;
    }
    requestFinish();
}

void EngineRun::awaitExit(std::chrono::steady_clock::time_point deadline) {
    if (m_finished || !m_runner || m_runner->isReaped()) {
        return;
    }
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return;
        }
        // The stream is read, or a plug-in with many rows would wait on a full pipe.
        pollfd watched[2] = {{m_runner->exitFd(), POLLIN, 0},
                             {m_streamOpen ? m_runner->streamFd() : -1, POLLIN, 0}};
        const int ready = poll(watched, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            return;
        }
        if (watched[0].revents != 0) {
            return;
        }
        if (watched[1].revents != 0) {
            char dropped[kChunk];
            const ssize_t got = read(m_runner->streamFd(), dropped, sizeof dropped);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
                closeStream();
            }
        }
    }
}

void EngineRun::closeStream() {
    if (m_streamOpen) {
        m_watcher.unwatch(m_runner->streamFd());
        m_runner->closeStream();
        m_streamOpen = false;
    }
}

bool EngineRun::readStream() {
    char buffer[kChunk];
    std::size_t taken = 0;
    while (taken < kReadPerTurn) {
        const ssize_t got = read(m_runner->streamFd(), buffer, sizeof buffer);
        if (got > 0) {
            taken += static_cast<std::size_t>(got);
            const std::string_view bytes(buffer, static_cast<std::size_t>(got));
            if (!m_decoder.sawMagic() && m_firstBytes.size() < kMaxReasonBytes) {
                m_firstBytes.append(bytes.substr(0, kMaxReasonBytes - m_firstBytes.size()));
            }
            const RunnerStreamDecoder::State state = m_decoder.feed(bytes);
            if (m_decoder.sawMagic()) {
                stopTimer(m_loadTimer);
            }
            // Bytes before the magic are a load failure's reason: the exit (or the load limit)
            // tells the rest.
            if (state == RunnerStreamDecoder::State::Malformed && m_decoder.sawMagic()) {
                // A broken stream is the engine failing; nothing it sends later counts.
                closeStream();
                m_runner->killGroup();
                return false;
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
    return true;
}

void EngineRun::onExit() {
    // The keeper has exited and killed everything below it, so all that was written is in the
    // pipe now: take it, without waiting for an end of file that a process which escaped
    // could hold off.
    while (m_streamOpen && readStream()) {
    }
    closeStream();
    m_watcher.unwatch(m_runner->exitFd());
    const int status = m_runner->reap();
    m_decoder.finish();

    stopTimer(m_loadTimer);
    stopTimer(m_timeTimer);
    stopTimer(m_graceTimer);
    if (m_retired) {
        // A later search has the list: nothing of this one reaches it.
        m_ended = true;
        m_finished = true;
        return;
    }

    m_outcome.rows = m_decoder.takeRows();
    m_outcome.notes = m_decoder.notes();
    const bool cleanExit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (m_timedOut) {
        // Ended by the host, not failed by the plug-in: no failure box, and the rows it sent
        // stay.
        m_outcome.timeLimitReached = true;
    } else if (m_stopped) {
        m_outcome.stopped = true;
    } else if (!m_decoder.sawMagic()) {
        m_outcome.failed = true;
        m_outcome.notLoaded = loadFailure(
            m_job.engineName, m_job.libraryPath,
            m_loadTimedOut ? std::nullopt : std::optional<int>(status), m_firstBytes, m_loadLimit);
        m_outcome.reason = describeBindFailure(*m_outcome.notLoaded);
    } else if (m_decoder.state() != RunnerStreamDecoder::State::Complete) {
        m_outcome.failed = true;
        m_outcome.reason = "stream: " + m_decoder.error();
        if (!cleanExit) {
            m_outcome.reason = describeRunnerStatus(status) + "; " + m_outcome.reason;
        }
    } else if (!cleanExit) {
        m_outcome.failed = true;
        m_outcome.reason = describeRunnerStatus(status);
    }
    complete();
}

void EngineRun::complete() {
    m_outcome.time = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - m_started);
    if (m_startFailed.isValid()) {
        m_watcher.unwatch(m_startFailed.get());
        m_startFailed.reset();
    }
    m_finished = true;
    m_completed(*this);
}

}  // namespace varnook
