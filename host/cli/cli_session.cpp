#include "host/cli/cli_session.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <ostream>
#include <utility>

#include "host/process/runner_process.h"
#include "host/process/sandbox_support.h"
#include "host/text/ui_text.h"

namespace varnook {
namespace {

using Clock = std::chrono::steady_clock;

// A pipe or socket reports its reader's departure; a file or terminal never does.
bool reportsReaderGone(int fd) {
    struct stat info {};
    return fd >= 0 && fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

// Whether a failed write was the reader leaving rather than, say, a full disk: the pipe or
// socket says so at once.
bool readerHasLeft(int fd) {
    pollfd watched{fd, 0, 0};
    return reportsReaderGone(fd) && poll(&watched, 1, 0) == 1 && (watched.revents & POLLERR) != 0;
}

// The loop waits for the next tick, or without end when the run has none.
std::chrono::milliseconds untilTick(const CommandLineSession::Steps& steps,
                                    Clock::time_point nextTick) {
    if (!steps.tick) {
        return std::chrono::milliseconds(-1);
    }
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now()),
                    std::chrono::milliseconds(0));
}

}  // namespace

// Each stop signal ends the run, every process of it, before Varnook exits.
CommandLineSession::CommandLineSession(std::string_view program, std::ostream& err)
    : m_signals({SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    if (m_signals.fd() < 0) {
        err << program << ": " << uiText("CommandLine", "cannot set up signal handling") << '\n';
        return;
    }
    // A reader that went away is a write error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    m_service.emplace(defaultRunnerPath());
    reportSandbox(m_service->sandbox(), err, false, program);
    m_loop.watch(m_signals.fd(), [this] { m_stopSignal = m_signals.take(); });
}

void CommandLineSession::watchOutput(int outputFd) {
    m_outputFd = outputFd;
    if (reportsReaderGone(outputFd)) {
        m_loop.watchForError(outputFd, [this] { m_readerGone = true; });
    }
}

bool CommandLineSession::cutShort(const Steps& steps) const {
    const bool stopAgain = m_stopSignal != 0 && (m_stoppedBy != 0 || !steps.askToFinish);
    return m_readerGone || (steps.writeFailed && steps.writeFailed()) || stopAgain;
}

CommandLineSession::End CommandLineSession::run(const Steps& steps) {
    auto nextTick = Clock::now() + steps.tickInterval;
    End end;
    while (!steps.finished() && !cutShort(steps)) {
        if (stopPending()) {  // with askToFinish only: without it the signal cut the run short
            m_stoppedBy = std::exchange(m_stopSignal, 0);
            steps.askToFinish();
            continue;
        }
        m_loop.runOnce(untilTick(steps, nextTick));
        if (cutShort(steps) || stopPending() || !steps.tick || Clock::now() < nextTick) {
            continue;
        }
        if (steps.tick()) {
            end.completed = true;
            break;
        }
        nextTick += steps.tickInterval;
    }
    end.stoppedBy = m_stoppedBy != 0 ? m_stoppedBy : m_stopSignal;
    end.cutShort = cutShort(steps);
    return end;
}

bool CommandLineSession::readerGone(bool writeFailed) {
    m_readerGone = m_readerGone || (writeFailed && readerHasLeft(m_outputFd));
    return m_readerGone;
}

}  // namespace varnook
