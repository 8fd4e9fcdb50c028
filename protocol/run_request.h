#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnook {

// What the host asks of the fork server (varnook-runner --serve): one engine run, or one probe
// of whether a library loads and has the four entry points; or one run of an engine definition
// file (engines/definition/), a probe of whether it is valid (the host never reads one itself),
// or a check of its first page (Varnook --check-engine). One request is
// one message on a SOCK_SEQPACKET socket, with two descriptors beside it (SCM_RIGHTS): the keyword
// (read from its start) and the write end of the run's result stream, and a third when the run
// has a cgroup of its own (an open descriptor of its folder). The server answers each request
// with one message: the run's keeper's process id, or minus an errno value.
//
// Message: "VFR2", kind (1 byte), address-space limit (u64), process limit (u32), sandbox parts
// (u32, SandboxPart bits), private folder's length (u32) and path, then the library's path to
// the end of the message. Integers little-endian.
struct RunRequest {
    enum class Kind : char {
        Search = 'S',           // a plug-in's search
        Probe = 'P',            // whether a plug-in loads
        Definition = 'D',       // a definition's search; `library` is the definition file
        DefinitionCheck = 'C',  // a definition's first page, with check notes (check_notes.h)
        DefinitionProbe = 'Q',  // whether a definition is valid (definition_problems.h)
    };

    Kind kind = Kind::Search;
    // Bytes of address space the run may map; 0: no limit.
    std::uint64_t addressSpaceLimit = 0;
    // Processes that may live below the run's keeper at once (the runner counts); 0: no limit.
    std::uint32_t processLimit = 0;
    // SandboxPart bits: the parts of the sandbox the run is built with.
    std::uint32_t sandbox = 0;
    // The only folder the run may write to (its TMPDIR); made and removed by the host. Empty:
    // the run writes nowhere at all.
    std::string privateFolder;
    std::string library;  // the plug-in, or the definition file
};

// The parts of a run's sandbox that a kernel may refuse, each asked for on its own (the host
// asks only for what the kernel grants: sandbox_support.h). Whatever is asked for and still
// fails when the run is made is left out of that run; the run goes on.
enum SandboxPart : std::uint32_t {
    // Its own user, PID and IPC namespaces, the keeper as process 1.
    kSandboxNamespaces = 1u << 0,
    // The seccomp filter against reaching other processes (runner/syscall_filter.h).
    kSandboxSeccomp = 1u << 1,
    // Landlock: files are read, written only in the private folder (runner/write_rules.h).
    kSandboxLandlock = 1u << 2,
    // A cgroup of its own, for processes and memory (the descriptor beside the request).
    kSandboxCgroup = 1u << 3,
};
inline constexpr std::uint32_t kSandboxAll =
    kSandboxNamespaces | kSandboxSeccomp | kSandboxLandlock | kSandboxCgroup;

std::string encodeRunRequest(const RunRequest& request);

// Nothing for a message that is not a request.
std::optional<RunRequest> decodeRunRequest(std::string_view message);

// The host's request that a run finish: sent to the keeper, which forwards it to the plug-in's
// process, where the frame stops fetching and Search returns with what it found
// (engine_frame/finish_request.h). A signal, because it is the one thing that crosses into
// the run's PID namespace and Landlock's scope from outside without a descriptor of its own.
inline constexpr int kFinishSignal = SIGUSR1;

// Exit statuses of a run (its keeper mirrors the runner's status, or dies of its signal).
namespace run_status {
inline constexpr int kDone = 0;
inline constexpr int kBadArguments = 2;
inline constexpr int kHostGone = 3;
inline constexpr int kLoadFailed = 4;
inline constexpr int kStreamBroken = 5;
inline constexpr int kMemoryLimit = 6;
inline constexpr int kProcessLimit = 7;
// A keeper that is process 1 of its namespace cannot die of a signal it sends itself: it exits
// with kSignalBase + the signal instead, and the host reads that as death by the signal.
inline constexpr int kSignalBase = 128;
}  // namespace run_status

// The wait status a run ended with, as the host reads it: a keeper's kSignalBase + N exit
// becomes death by signal N.
int runWaitStatus(int keeperStatus);

// A probe's answer on its result stream: "ok", or the reason the library cannot be bound.
inline constexpr std::string_view kProbeBound = "ok";

}  // namespace varnook
