#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace varnook {

// Which parts of a run's sandbox (protocol/run_request.h, SandboxPart) this kernel and
// session grant, found once at start-up without running any engine. A part that the kernel
// refuses, or that VARNOOK_SANDBOX_OFF turns off (a comma-separated list of "namespaces",
// "seccomp", "landlock", "cgroup", standing in for an older kernel), is not asked for; runs go
// on without it.
struct SandboxSupport {
    std::uint32_t granted = 0;    // SandboxPart bits runs are built with
    std::uint32_t turnedOff = 0;  // left out by VARNOOK_SANDBOX_OFF
    int landlockVersion = 0;      // 0: no Landlock
    std::string cgroupWhy;        // why runs have no cgroup of their own, when they have none
    std::string unknownWords;     // words of VARNOOK_SANDBOX_OFF that name no part

    bool complete() const;
};

// The parts a VARNOOK_SANDBOX_OFF value names; the words that name none are added to
// `unknown` (may be null), comma-separated.
std::uint32_t sandboxPartsNamed(const char* list, std::string* unknown);

// Asks the kernel (a clone into new namespaces that ends at once, seccomp's and Landlock's own
// queries); `cgroupWhy` empty when `cgroupReady`, as the host's cgroup set-up found.
SandboxSupport probeSandbox(const char* turnedOffList, bool cgroupReady, std::string cgroupWhy);

// "sandbox: namespaces, seccomp, Landlock (ABI 7) in force; not in force: cgroup limits (no
// delegated cgroup v2)", one line, in the user's language.
std::string describeSandbox(const SandboxSupport& support);

// "Varnook: <describeSandbox>" on `err`, in one write, when a part of the sandbox is not in
// force, or `always`: what Varnook says once at its start.
void reportSandbox(const SandboxSupport& support, std::ostream& err, bool always = false,
                   std::string_view program = "Varnook");

}  // namespace varnook
