#pragma once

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
// (read from its start) and the write end of the run's result stream. The server answers each
// request with one message: the run's keeper's process id, or minus an errno value.
//
// Message: "VFR1", kind (1 byte), address-space limit (u64), process limit (u32), then the
// library's path to the end of the message. Integers little-endian.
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
    std::string library;  // the plug-in, or the definition file
};

std::string encodeRunRequest(const RunRequest& request);

// The option of varnook-runner that asks for a run of `kind` when the runner is started
// directly ("--probe", "--definition", "--check-definition", "--probe-definition"); empty for a
// plug-in's search.
std::string_view runKindOption(RunRequest::Kind kind);
// The kind that option asks for; nothing for any other text.
std::optional<RunRequest::Kind> runKindFromOption(std::string_view option);
// Nothing for a message that is not a request.
std::optional<RunRequest> decodeRunRequest(std::string_view message);

// Exit statuses of a run (its keeper mirrors the runner's status, or dies of its signal).
namespace run_status {
inline constexpr int kDone = 0;
inline constexpr int kBadArguments = 2;
inline constexpr int kHostGone = 3;
inline constexpr int kLoadFailed = 4;
inline constexpr int kStreamBroken = 5;
inline constexpr int kMemoryLimit = 6;
inline constexpr int kProcessLimit = 7;
}  // namespace run_status

// A probe's answer on its result stream: "ok", or the reason the library cannot be bound.
inline constexpr std::string_view kProbeBound = "ok";

}  // namespace varnook
