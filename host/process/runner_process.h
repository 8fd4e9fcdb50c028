#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/process/unique_fd.h"

namespace varnook {

// varnook-runner beside the running program (the directory of /proc/self/exe), never looked
// up in the PATH. Empty when the program's own path cannot be read.
std::filesystem::path defaultRunnerPath();

// One varnook-runner child that runs one plug-in library for one keyword.
//
// The runner is started with its standard input reading the keyword (bytes, unchanged), its
// standard output on the host's standard error (a plug-in that prints cannot touch the result
// stream), the result stream on its descriptor 3 and nothing else open; it leads a process
// group of its own, so killGroup() also ends whatever the plug-in forked (and what left the
// group: the runner adopts orphans, killGroup() walks the tree below it), and it dies with the
// thread that started it (the runner sets PR_SET_PDEATHSIG itself).
//
// Not thread-safe: the owner serialises killGroup() against reap(), so that a signal never
// reaches a process id that was already reaped and reused.
class RunnerProcess {
public:
    // Starts `runner` for `library`. On failure returns nothing and sets `error`.
    static std::optional<RunnerProcess> start(const std::filesystem::path& runner,
                                              const std::filesystem::path& library,
                                              std::string_view keyword, std::string& error);

    // Kills the process group and reaps the runner if reap() has not run.
    ~RunnerProcess();
    RunnerProcess(RunnerProcess&& other) noexcept;
    RunnerProcess& operator=(RunnerProcess&&) = delete;
    RunnerProcess(const RunnerProcess&) = delete;
    RunnerProcess& operator=(const RunnerProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // Read end of the result stream, non-blocking.
    int streamFd() const { return m_stream.get(); }
    // Readable once the runner has exited (a pidfd).
    int exitFd() const { return m_exit.get(); }
    void closeStream() { m_stream.reset(); }

    // SIGKILL to the runner's whole process group and to every process below the runner,
    // also those that left the group; does nothing once reaped.
    void killGroup() noexcept;
    // Kills what is left of the group (a runner that exited may leave forked children) and
    // waits for the runner; returns its wait status. Only the first call waits.
    int reap() noexcept;
    bool isReaped() const { return m_reaped; }

private:
    RunnerProcess(pid_t pid, UniqueFd stream, UniqueFd exitFd);

    pid_t m_pid = -1;
    UniqueFd m_stream;
    UniqueFd m_exit;
    bool m_reaped = true;
    int m_status = 0;
};

}  // namespace varnook
