#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string_view>

#include "host/process/blocked_signals.h"
#include "host/process/poll_loop.h"
#include "host/process/runner_service.h"

namespace varnook {

// What a run of --search or --check-engine needs around it, the same for both: the stop
// signals held back before any child exists (so the fork server and the runners inherit
// none of them), the runner service with its sandbox told, one PollLoop that hears the
// signals and the reader of standard output leaving, and the loop turned until the run ends.
class CommandLineSession {
public:
    // Holds the stop signals back; when that works, starts the service and tells its sandbox.
    CommandLineSession(std::string_view program, std::ostream& err);
    CommandLineSession(const CommandLineSession&) = delete;
    CommandLineSession& operator=(const CommandLineSession&) = delete;

    // False when the signals could not be held back (said on `err`): exit status 1.
    bool ready() const { return m_service.has_value(); }
    RunnerService& service() { return *m_service; }
    PollLoop& loop() { return m_loop; }

    // Watches `outputFd`, the descriptor behind standard output, for its reader leaving: a
    // pipe or socket tells that at once, a file or terminal never does.
    void watchOutput(int outputFd);

    // How the run is turned: each step is optional but `finished`.
    struct Steps {
        std::function<bool()> finished;
        // A write to standard output failed while the run still needs it: that ends it.
        std::function<bool()> writeFailed;
        // The first stop signal asks the run to finish, and the loop waits for it; a second
        // one ends it at once. Without this step the first signal ends the run at once.
        std::function<void()> askToFinish;
        // Called every `tickInterval`; true when the run is complete, which ends the loop.
        std::function<bool()> tick;
        std::chrono::milliseconds tickInterval{0};
    };
    struct End {
        bool completed = false;  // the tick said the run was complete
        int stoppedBy = 0;       // the stop signal that ended the run, 0 for none
        bool cutShort = false;   // a second stop signal, the reader gone or a failed write
    };
    End run(const Steps& steps);

    // Whether the reader of standard output has gone: seen by the loop, or now, when a write
    // to it failed (rather than, say, a disk being full).
    bool readerGone(bool writeFailed);

private:
    bool cutShort(const Steps& steps) const;
    bool stopPending() const { return m_stopSignal != 0 && m_stoppedBy == 0; }

    BlockedSignals m_signals;
    std::optional<RunnerService> m_service;
    PollLoop m_loop;
    int m_outputFd = -1;
    int m_stopSignal = 0;
    int m_stoppedBy = 0;
    bool m_readerGone = false;
};

}  // namespace varnook
