/*
 * Drives one engine run on the event loop. The constructor either arms an already-signalled
 * eventfd for a run that could not start, or wraps the runner in a RunWatch whose callbacks are
 * takeBytes and onEnded, plus load and time timerfds. stop, retire and the time limit all meet in
 * requestFinish, which asks the runner to finish and arms a grace timer that kills the group.
 * Every started run ends in onEnded, which picks the outcome from the flags set on the way
 * (m_timedOut, m_stopped, m_loadTimedOut, m_retired) and the decoder's state, then calls
 * complete(), unless the run was retired.
 */
#include "host/search/engine_run.h"

#include <sys/eventfd.h>
#include <sys/wait.h>

#include <cstring>

#include "host/process/one_shot_timer.h"
#include "protocol/run_request.h"

namespace varnook {
namespace {

// A load failure's reason is one line of dlerror(); anything longer is cut.
constexpr std::size_t kMaxReasonBytes = 4096;

}  // namespace

// A signal is checked first. Signal 11 gives "runner killed by signal 11 (SIGSEGV)", since
// sigabbrev_np names it without the SIG prefix. The fixed texts below match entries that
// reasonText translates.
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

namespace {

// service.start fills `started.error` when it returns no runner; StartedRun then carries only the
// error.
RunnerService::StartedRun startRun(const EngineJob& job, std::string_view keyword,
                                   RunnerService& service) {
    RunnerService::StartedRun started;
    if (std::optional<RunnerProcess> run =
            service.start(job.runKind, job.libraryPath, keyword, started.error)) {
        started.run.emplace(std::move(*run));
    }
    return started;
}

}  // namespace

// startRun is evaluated before the target constructor runs, so m_started and the limits count from
// after the runner was started.
EngineRun::EngineRun(EngineJob job, std::string_view keyword, RunnerService& service,
                     FdWatcher& watcher, std::uint64_t rowCapBytes,
                     std::chrono::milliseconds loadLimit, std::chrono::milliseconds timeLimit,
                     Completed completed)
    : EngineRun(job, startRun(job, keyword, service), watcher, rowCapBytes, loadLimit, timeLimit,
                std::move(completed)) {}

EngineRun::EngineRun(EngineJob job, RunnerService::StartedRun started, FdWatcher& watcher,
                     std::uint64_t rowCapBytes, std::chrono::milliseconds loadLimit,
                     std::chrono::milliseconds timeLimit, Completed completed)
    : m_job(std::move(job)),
      m_watcher(watcher),
      m_completed(std::move(completed)),
      m_decoder(rowCapBytes),
      m_loadLimit(loadLimit) {
    if (!started.run) {
        m_outcome.failed = true;
        m_outcome.reason = started.error;
        // The eventfd is created with count 1, so it is readable at once and the loop calls
        // complete() on its next turn. complete() unwatches and closes it, so it fires once.
        m_startFailed.reset(eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK));
        if (m_startFailed.isValid()) {
            m_watcher.watch(m_startFailed.get(), [this] { complete(); });
        } else {
            // Marking it finished makes stop, stopNow, retire and end return at once; `completed`
            // is never called for it.
            m_finished = true;  // cannot even tell: the engine contributes nothing
        }
        return;
    }
    m_watch.emplace(
        std::move(*started.run), m_watcher,
        [this](std::string_view bytes) { return takeBytes(bytes); },
        [this](std::optional<int> status) { onEnded(status.value_or(0)); });
    // The load limit is always armed; if no timerfd can be made, the run has no load limit. The
    // time limit is armed only when it is positive.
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

void EngineRun::stopTimers() {
    stopTimer(m_loadTimer);
    stopTimer(m_timeTimer);
    stopTimer(m_graceTimer);
}

void EngineRun::onTimeLimit() {
    stopTimer(m_timeTimer);
    // Ignored once the run has ended or a finish was already asked for. A user stop that came
    // first keeps the run "stopped".
    if (m_watch && !m_watch->isEnded() && !m_finishRequested) {
        m_timedOut = true;
        requestFinish();  // the exit completes the run
    }
}

void EngineRun::requestFinish() {
    // One request per run: a stop after a time limit neither restarts the grace nor sends a second
    // request.
    if (m_finishRequested || !m_watch || m_watch->isEnded()) {
        return;
    }
    m_finishRequested = true;
    // The load and time timers go, so neither can kill or re-mark the run during the grace, which
    // is its only clock from here.
    stopTimer(m_loadTimer);
    stopTimer(m_timeTimer);
    m_watch->runner().requestFinish();
    m_graceTimer = oneShotTimer(kFinishGrace);
    if (m_graceTimer.isValid()) {
        m_watcher.watch(m_graceTimer.get(), [this] { onGraceOver(); });
    } else {
        // Without a grace timer nothing would ever kill a plug-in that ignores the request, so it
        // is killed now.
        m_watch->runner().killGroup();  // no grace to count: the exit completes the run
    }
}

void EngineRun::onGraceOver() {
    stopTimer(m_graceTimer);
    if (m_watch && !m_watch->isEnded()) {
        m_watch->runner().killGroup();  // the exit completes the run
    }
}

void EngineRun::onLoadLimit() {
    stopTimer(m_loadTimer);
    // The magic marks a loaded plug-in, so only a run still without it is killed. m_loadTimedOut
    // makes onEnded pass no exit status to loadFailure, because the kill was the host's.
    if (!m_decoder.sawMagic() && m_watch && !m_watch->isEnded()) {
        m_loadTimedOut = true;
        m_watch->runner().killGroup();  // the exit completes the run
    }
}

EngineRun::~EngineRun() {
    end();
}

pid_t EngineRun::runnerPid() const {
    // 0 both for a run that never started and for one whose keeper has ended.
    return m_watch && !m_watch->isEnded() ? m_watch->runner().pid() : 0;
}

// Idempotent through m_finished. It unwatches everything and cancels the watch without ever
// calling `completed`.
void EngineRun::end() {
    if (m_finished) {
        return;
    }
    m_finished = true;
    if (m_startFailed.isValid()) {
        m_watcher.unwatch(m_startFailed.get());
        m_startFailed.reset();
    }
    stopTimers();
    if (m_watch) {
        m_watch->cancel();
    }
}

void EngineRun::stop() {
    if (m_finished) {
        return;
    }
    if (!m_watch) {
        // There is no runner to ask, so the start failure completes now.
        complete();  // it could not start: that failure is its outcome
        return;
    }
    // A run its time limit already asked to finish stays "time limit reached".
    m_stopped = !m_timedOut;
    requestFinish();
}

// No grace: every timer goes and the watch is ended at once.
void EngineRun::stopNow() {
    if (m_finished) {
        return;
    }
    if (!m_watch) {
        complete();
        return;
    }
    m_stopped = !m_timedOut;
    stopTimers();
    m_watch->endNow();
}

// m_retired is set before the finish request, so onEnded later drops the outcome instead of
// completing. A run that never started is just ended.
void EngineRun::retire() {
    if (m_finished) {
        return;
    }
    m_retired = true;
    if (!m_watch) {
        end();
        return;
    }
    requestFinish();
}

void EngineRun::awaitExit(std::chrono::steady_clock::time_point deadline) {
    if (!m_finished && m_watch) {
        m_watch->awaitExit(deadline);
    }
}

bool EngineRun::takeBytes(std::string_view bytes) {
    // At most kMaxReasonBytes are kept before the magic. With 4000 bytes held, a 500-byte chunk
    // adds only 96.
    if (!m_decoder.sawMagic() && m_firstBytes.size() < kMaxReasonBytes) {
        m_firstBytes.append(bytes.substr(0, kMaxReasonBytes - m_firstBytes.size()));
    }
    const RunnerStreamDecoder::State state = m_decoder.feed(bytes);
    // Once the plug-in has loaded, the load limit no longer applies.
    if (m_decoder.sawMagic()) {
        stopTimer(m_loadTimer);
    }
    // Bytes before the magic are a load failure's reason: the exit (or the load limit) tells
    // the rest.
    if (state == RunnerStreamDecoder::State::Malformed && m_decoder.sawMagic()) {
        // A broken stream is the engine failing; nothing it sends later counts.
        m_watch->runner().killGroup();
        // Returning false tells the watch this run takes no more bytes.
        return false;
    }
    return true;
}

void EngineRun::onEnded(int status) {
    // The decoder is finished first, so its state and error reflect the whole stream before they
    // are read below.
    m_decoder.finish();

    stopTimers();
    if (m_retired) {
        // A later search has the list: nothing of this one reaches it.
        m_finished = true;
        return;
    }

    // Rows are taken in every case, so a failed, stopped or timed-out run keeps what it sent.
    m_outcome.rows = m_decoder.takeRows();
    m_outcome.notes = m_decoder.notes();
    const bool cleanExit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The order matters: a run the host asked to end often dies by the grace kill's signal.
    // Checking m_timedOut and m_stopped first keeps that exit from being read as a failure. The
    // checks after them run in this order: not loaded, broken stream, bad exit.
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
            // A crash mid-stream reads as "runner killed by signal 11 (SIGSEGV); stream: …".
            // reasonText splits it at "; " and translates each piece.
            m_outcome.reason = describeRunnerStatus(status) + "; " + m_outcome.reason;
        }
    } else if (!cleanExit) {
        m_outcome.failed = true;
        m_outcome.reason = describeRunnerStatus(status);
    }
    complete();
}

void EngineRun::complete() {
    // Measured from m_started, which for a start failure is the constructor's time.
    m_outcome.time = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - m_started);
    if (m_startFailed.isValid()) {
        m_watcher.unwatch(m_startFailed.get());
        m_startFailed.reset();
    }
    // Set before the callback, so a callback that calls stop or end on this run returns at once.
    m_finished = true;
    m_completed(*this);
}

}  // namespace varnook
