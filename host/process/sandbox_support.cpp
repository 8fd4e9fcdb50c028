/*
 * Finds which sandbox parts runs can use and puts that into words. probeSandbox first parses the
 * VARNOOK_SANDBOX_OFF list with sandboxPartsNamed. It then probes each part not turned off through
 * a kernel query, and takes the cgroup answer from its caller. describeSandbox turns the resulting
 * SandboxSupport into one translated line, and reportSandbox prints it when asked or when a part
 * is missing.
 */
#include "host/process/sandbox_support.h"

#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string_view>
#include <vector>

#include "protocol/run_request.h"
#include "host/text/ui_text.h"

namespace varnook {
namespace {

struct PartName {
    SandboxPart part;
    std::string_view word;
};
// The words VARNOOK_SANDBOX_OFF may use, each paired with its SandboxPart bit; sandboxPartsNamed
// compares against them exactly, case included.
constexpr PartName kParts[] = {{kSandboxNamespaces, "namespaces"},
                               {kSandboxSeccomp, "seccomp"},
                               {kSandboxLandlock, "landlock"},
                               {kSandboxCgroup, "cgroup"}};

int endAtOnce(void*) {
    return 0;
}

// Whether a process can be made in new user, PID and IPC namespaces, as a keeper is. The probe
// shares this process's memory and ends before clone returns, so it costs no copy.
bool namespacesGranted() {
    // The child only runs endAtOnce, which returns at once, so 16 KiB of stack is enough; the
    // vector is freed only after the child has ended.
    std::vector<char> stack(16 * 1024);
    const int pid = clone(
        endAtOnce, stack.data() + stack.size(),
        CLONE_VM | CLONE_VFORK | CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWIPC | SIGCHLD, nullptr);
    if (pid < 0) {
        return false;
    }
    // Reaps the probe child so it leaves no zombie, and retries when a signal interrupts the wait.
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return true;
}

bool seccompGranted() {
    // Asks whether the kernel knows the SECCOMP_RET_ERRNO action; a result of 0 means the kernel
    // has seccomp and that action.
    std::uint32_t action = SECCOMP_RET_ERRNO;
    return syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0;
}

int landlockGranted() {
    // With no attributes, size 0 and this flag, the call returns the highest Landlock ABI the
    // kernel offers, or -1 where Landlock is missing or disabled; -1 becomes 0.
    const long version =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return version > 0 ? static_cast<int>(version) : 0;
}

}  // namespace

bool SandboxSupport::complete() const {
    // A part that is turned off also counts as missing, so complete() is false and reportSandbox
    // prints whenever VARNOOK_SANDBOX_OFF names a part.
    return granted == kSandboxAll;
}

std::uint32_t sandboxPartsNamed(const char* list, std::string* unknown) {
    std::uint32_t parts = 0;
    std::string_view rest = list ? list : "";
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view word = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        // Empty words, as in "seccomp,,landlock" or after a trailing comma, are skipped and are
        // not reported as unknown.
        bool known = word.empty();
        for (const PartName& part : kParts) {
            if (word == part.word) {
                parts |= part.part;
                known = true;
            }
        }
        if (!known && unknown) {
            // Shown on a terminal: nothing but printable ASCII.
            std::string shown(word);
            for (char& c : shown) {
                // Control bytes, DEL and any byte outside ASCII become '?', so a word with an
                // escape byte after "fo" is shown as "fo?".
                c = c >= 0x20 && c < 0x7f ? c : '?';
            }
            *unknown += (unknown->empty() ? "" : ",") + shown;
        }
    }
    return parts;
}

SandboxSupport probeSandbox(const char* turnedOffList, bool cgroupReady, std::string cgroupWhy) {
    SandboxSupport support;
    support.turnedOff = sandboxPartsNamed(turnedOffList, &support.unknownWords);
    // A part named in VARNOOK_SANDBOX_OFF is never probed; for Landlock, landlockVersion then
    // stays 0.
    const auto wanted = [&](SandboxPart part) { return (support.turnedOff & part) == 0; };
    if (wanted(kSandboxNamespaces) && namespacesGranted()) {
        support.granted |= kSandboxNamespaces;
    }
    if (wanted(kSandboxSeccomp) && seccompGranted()) {
        support.granted |= kSandboxSeccomp;
    }
    if (wanted(kSandboxLandlock)) {
        support.landlockVersion = landlockGranted();
        if (support.landlockVersion > 0) {
            support.granted |= kSandboxLandlock;
        }
    }
    // cgroupWhy is kept whenever the cgroup part is not granted, whether it was turned off or not
    // ready; describeSandbox shows it only in the second case.
    if (wanted(kSandboxCgroup) && cgroupReady) {
        support.granted |= kSandboxCgroup;
    } else {
        support.cgroupWhy = std::move(cgroupWhy);
    }
    return support;
}

std::string describeSandbox(const SandboxSupport& support) {
    std::vector<std::string> inForce;
    std::vector<std::string> missing;
    // Puts each part in exactly one bucket: granted, turned off, or refused with its reason. The
    // order of the calls below is the order of the names in the line.
    const auto sort = [&](SandboxPart part, std::string name, const std::string& refusal) {
        if ((support.granted & part) != 0) {
            inForce.push_back(std::move(name));
        } else if ((support.turnedOff & part) != 0) {
            missing.push_back(
                fillText(uiText("Sandbox", "%1 (turned off by VARNOOK_SANDBOX_OFF)"), {name}));
        } else {
            missing.push_back(fillText(uiText("Sandbox", "%1 (%2)"), {name, refusal}));
        }
    };
    sort(kSandboxNamespaces, uiText("Sandbox", "user, PID and IPC namespaces"),
         uiText("Sandbox", "refused by the kernel"));
    sort(kSandboxSeccomp, uiText("Sandbox", "seccomp filter"),
         uiText("Sandbox", "not in this kernel"));
    sort(kSandboxLandlock,
         support.landlockVersion > 0 ? fillText(uiText("Sandbox", "Landlock (ABI %1)"),
                                                {std::to_string(support.landlockVersion)})
                                     : uiText("Sandbox", "Landlock"),
         uiText("Sandbox", "not in this kernel"));
    sort(kSandboxCgroup, uiText("Sandbox", "cgroup limits"), support.cgroupWhy);

    const auto join = [](const std::vector<std::string>& parts) {
        std::string text;
        for (const std::string& part : parts) {
            text += (text.empty() ? "" : ", ") + part;
        }
        return text;
    };
    std::string line = uiText("Sandbox", "sandbox of each engine run:") + ' ';
    // With no part granted, for example all four turned off, the line says so instead of listing
    // an empty set.
    line += inForce.empty() ? uiText("Sandbox", "only its own process and session")
                            : fillText(uiText("Sandbox", "%1 in force"), {join(inForce)});
    if (!missing.empty()) {
        line += "; " + fillText(uiText("Sandbox", "not in force: %1"), {join(missing)});
    }
    if (!support.unknownWords.empty()) {
        line += "; " + fillText(uiText("Sandbox", "VARNOOK_SANDBOX_OFF names no part %1"),
                                {support.unknownWords});
    }
    return line;
}

void reportSandbox(const SandboxSupport& support, std::ostream& err, bool always,
                   std::string_view program) {
    if (always || !support.complete()) {
        // The whole line is built first and handed to err in one insertion, then flushed.
        err << (std::string(program) + ": " + describeSandbox(support) + '\n') << std::flush;
    }
}

}  // namespace varnook
