#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine_frame/run_note.h"
#include "host/process/fd_watcher.h"
#include "host/process/run_watch.h"
#include "host/process/runner_process.h"
#include "host/process/runner_service.h"
#include "host/process/unique_fd.h"
#include "host/registry/engine_registry.h"
#include "host/results/result_row.h"
#include "protocol/run_request.h"
#include "protocol/runner_stream_decoder.h"

namespace varnook {

// One engine's part in one search.
struct EngineJob {
    int engineIndex = -1;
    std::string engineName;
    std::filesystem::path libraryPath;  // the plug-in, or the definition file
    // Search for a plug-in; Definition (or DefinitionCheck) for a definition file.
    RunRequest::Kind runKind = RunRequest::Kind::Search;
};

// How a run ended.
struct RunOutcome {
    std::vector<ResultRow> rows;  // in the engine's result order; kept when the run failed
    bool failed = false;
    std::string reason;  // why it failed, for diagnostics
    // Set when the plug-in never loaded (it crashed, ended or hung while loading, or lacks an
    // entry point): the run failed before any plug-in call.
    std::optional<BindFailure> notLoaded;
    bool stopped = false;           // stop() ended it: the user's choice, not the engine's failure
    bool timeLimitReached = false;  // its time limit ended it, as stop() would
    std::vector<frame::RunNote> notes;  // what the plug-in's frame and its runner noted
    std::chrono::milliseconds time{0};  // from the start to the end of the run
};

// How long a run asked to finish may take to end before it is killed. A plug-in built on the
// engine frame ends within a page's matching (engine_frame/finish_request.h); any other is
// killed when this has passed.
inline constexpr std::chrono::milliseconds kFinishGrace{2000};

// One engine run, driven by the event loop: its keeper's result stream and its exit are watched
// through the FdWatcher (a RunWatch). The stream is decoded as it comes; when the keeper has
// exited, it is reaped and `completed` is called once, on the loop, with the outcome ready.
// A run that cannot even start completes on the next turn of the loop, never inside the
// constructor.
//
// The plug-in must have loaded within `loadLimit`, or the run is ended as not loaded. A run
// still going after `timeLimit` (zero: none) is asked to finish, as stop() asks, and completes
// with the rows it sent, as "time limit reached".
//
// stop() asks the run to finish and kills it if it has not ended kFinishGrace later; either
// way it completes on the loop, with the rows it had sent and its outcome marked stopped.
// retire() asks the same, but the run never completes: its rows go nowhere. stopNow() kills
// it and completes it at once; end() kills it and reaps it at once, without completing, and so
// does the destructor. Nothing here waits for a plug-in, but awaitExit.
class EngineRun {
public:
    using Completed = std::function<void(EngineRun&)>;

    // The rows the run keeps may cost at most `rowCapBytes` (RunnerStreamDecoder's count); the
    // row past it fails the run.
    EngineRun(EngineJob job, std::string_view keyword, RunnerService& service, FdWatcher& watcher,
              std::uint64_t rowCapBytes, std::chrono::milliseconds loadLimit,
              std::chrono::milliseconds timeLimit, Completed completed);
    // A run whose runner was started already (RunnerService::startAll, or prepared ahead and
    // handed its keyword): its limits count from now. One that did not start (`started.run`
    // empty) fails with `started.error`.
    EngineRun(EngineJob job, RunnerService::StartedRun started, FdWatcher& watcher,
              std::uint64_t rowCapBytes, std::chrono::milliseconds loadLimit,
              std::chrono::milliseconds timeLimit, Completed completed);
    ~EngineRun();
    EngineRun(const EngineRun&) = delete;
    EngineRun& operator=(const EngineRun&) = delete;

    void end();
    void stop();
    void stopNow();
    void retire();
    // Waits, reading and dropping its stream, until the keeper has exited or `deadline` has
    // come (closing the window, where no loop turns any more); end() then reaps it.
    void awaitExit(std::chrono::steady_clock::time_point deadline);

    // Completed or ended.
    bool isFinished() const { return m_finished; }
    // The keeper's process id while it is alive, else 0.
    pid_t runnerPid() const;
    const EngineJob& job() const { return m_job; }
    RunOutcome& outcome() { return m_outcome; }

private:
    // Takes bytes of the stream; false once a broken stream has failed the run.
    bool takeBytes(std::string_view bytes);
    void onEnded(int status);
    void onLoadLimit();
    void onTimeLimit();
    // Asks the plug-in to finish and starts the grace after which it is killed.
    void requestFinish();
    void onGraceOver();
    // Unwatches and closes `timer` when it is set.
    void stopTimer(UniqueFd& timer);
    void stopTimers();  // every timer: the run has ended, or ends now
    void complete();

    EngineJob m_job;
    FdWatcher& m_watcher;
    Completed m_completed;
    std::optional<RunWatch> m_watch;
    RunnerStreamDecoder m_decoder;
    UniqueFd m_startFailed;  // an eventfd that completes a run that could not start
    UniqueFd m_loadTimer;    // a timerfd until the plug-in has loaded
    UniqueFd m_timeTimer;    // a timerfd for the run's time limit, when it has one
    UniqueFd m_graceTimer;   // a timerfd from the request to finish to the kill
    bool m_timedOut = false;
    bool m_stopped = false;
    bool m_finishRequested = false;
    bool m_retired = false;  // never completes: a new search has taken its place
    std::chrono::milliseconds m_loadLimit{0};
    bool m_loadTimedOut = false;
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    std::string m_firstBytes;  // what came before the magic: a load failure's reason
    bool m_finished = false;
    RunOutcome m_outcome;
};

// A runner's wait status in words: "killed by signal 11 (SIGSEGV)", "over its memory limit".
std::string describeRunnerStatus(int status);

}  // namespace varnook
