#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/process/own_children.h"
#include "host/process/run_cgroups.h"
#include "host/process/run_folder.h"
#include "host/process/unique_fd.h"
#include "protocol/run_request.h"

namespace varnook {

// varnook-runner beside the running program (the directory of /proc/self/exe), or for an
// installed program <prefix>/lib/varnook/varnook-runner; never looked up in the PATH. Empty
// when the program's own path cannot be read.
std::filesystem::path defaultRunnerPath();

// "<what>: <strerror(error)>", the text of a failed system call for an error message.
std::string errnoText(const char* what, int error);

// `fd` moved to a number of 10 or above, close-on-exec (the original is closed). Descriptors
// handed to a child are moved there first, so that its dup2 onto 0 to 4 never meets one that
// already has that number (dup2 onto itself would keep close-on-exec set, and a later dup2 of
// it would copy the wrong one). Invalid when `fd` is.
UniqueFd highFd(int fd);

// The keyword as a file the runner reads from its standard input: handing it over can never
// block on a runner that does not read, and no SIGPIPE can reach the host. Close-on-exec, at
// its start; invalid on failure, with `error` set.
UniqueFd keywordFile(std::string_view keyword, std::string& error);

// The keyword's channel for a run prepared ahead of its keyword: the runner reads `runner`
// from its standard input once its engine has loaded, and waits there; the host hands the
// keyword over through `host` (handKeyword) when Find comes. A stream socket rather than a
// pipe, so that a runner that died meanwhile costs the host no SIGPIPE. Each end carries one
// way only.
struct KeywordChannel {
    UniqueFd runner;
    UniqueFd host;
};
std::optional<KeywordChannel> makeKeywordChannel(std::string& error);

// Writes the whole keyword into a KeywordChannel's host end without waiting, then closes it, so
// that the runner reads it to its end. False, with the end closed all the same, when it could
// not go at once (the runner is gone, or the keyword is larger than the channel holds): the
// run is then of no use.
bool handKeyword(UniqueFd& host, std::string_view keyword);

// A result stream: the read end non-blocking for the host, the write end for the runner.
struct StreamPipe {
    UniqueFd read;
    UniqueFd write;
};
std::optional<StreamPipe> makeStreamPipe(std::string& error);

// The keeper of one engine run (varnook-runner, runner/keeper.h), a child of the host.
//
// The runner reads the keyword (bytes, unchanged) from its standard input, writes the result
// stream to its descriptor 3 and what the plug-in prints to the host's standard error (so a
// plug-in that prints cannot touch the result stream), and has nothing else open. The keeper
// leads a session of its own and ends everything below it (as process 1 of its own PID
// namespace, or by killing), so killGroup() also ends whatever the plug-in forked, also what
// left the group. It watches the host's lifeline, so it ends with the host.
//
// The owner serialises killGroup() against reap(), so that a signal never reaches a process
// id that was already reaped and reused.
class RunnerProcess {
public:
    // Takes charge of a keeper that a fork server made and that is now the host's child, with
    // the run's private folder and cgroup (both removed once the keeper is reaped). `own` lists
    // the host's own children while the keeper lives; when it is reaped, the host ends what it
    // adopted.
    static std::optional<RunnerProcess> adopt(pid_t pid, UniqueFd stream, RunFolder folder,
                                              RunCgroup cgroup, std::shared_ptr<OwnChildren> own,
                                              std::string& error);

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

    // Asks the run to finish (kFinishSignal to the keeper, which forwards it to the plug-in's
    // process); does nothing once reaped. A plug-in built on the frame stops fetching and
    // sends what it found; any other goes on until it is killed.
    void requestFinish() noexcept;
    // SIGKILL to the runner's whole process group and to every process below the runner,
    // also those that left the group; does nothing once reaped.
    void killGroup() noexcept;
    // Kills what is left of the group (a runner that exited may leave forked children) and
    // waits for the runner; returns its wait status (a keeper's signal exit read as the
    // signal: run_request.h, runWaitStatus; a run its cgroup killed for memory as
    // run_status::kMemoryLimit). Only the first call waits.
    int reap() noexcept;
    bool isReaped() const { return m_reaped; }

private:
    RunnerProcess(pid_t pid, UniqueFd stream, UniqueFd exitFd, RunFolder folder, RunCgroup cgroup,
                  std::shared_ptr<OwnChildren> own);

    pid_t m_pid = -1;
    UniqueFd m_stream;
    UniqueFd m_exit;
    RunFolder m_folder;
    RunCgroup m_cgroup;
    std::shared_ptr<OwnChildren> m_own;
    bool m_reaped = true;
    int m_status = 0;
};

}  // namespace varnook
