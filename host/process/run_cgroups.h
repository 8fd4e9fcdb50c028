#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/process/unique_fd.h"

namespace varnook {

// The cgroup v2 folder of this process, from the text of /proc/self/cgroup ("0::/path") and of
// /proc/self/mountinfo (where cgroup2 is mounted); empty when there is no cgroup v2.
std::filesystem::path ownCgroupFolder(std::string_view cgroupFile, std::string_view mountinfo);

// One run's cgroup: its processes and memory counted by the kernel, memfd pages and every
// child included. Removed when this goes (after the run has ended, so it is empty).
class RunCgroup {
public:
    RunCgroup() = default;
    ~RunCgroup();
    RunCgroup(RunCgroup&& other) noexcept;
    RunCgroup& operator=(RunCgroup&& other) noexcept;
    RunCgroup(const RunCgroup&) = delete;
    RunCgroup& operator=(const RunCgroup&) = delete;

    // The folder, open, for clone3's CLONE_INTO_CGROUP; -1 when there is none.
    int fd() const { return m_fd.get(); }
    const std::filesystem::path& folder() const { return m_folder; }
    // Whether the kernel ended a process of the run for going over its memory.
    bool wentOverMemory() const;
    void remove() noexcept;

private:
    friend class RunCgroups;
    RunCgroup(std::filesystem::path folder, UniqueFd fd);
    std::filesystem::path m_folder;
    UniqueFd m_fd;
};

// The cgroup v2 subtree that Varnook's runs get their cgroups in: the host's own cgroup, when
// it is delegated to the user (writable, with the pids and memory controllers) and holds the
// host alone. The host moves into a leaf of it ("host"), as cgroup v2 wants processes only in
// leaves, and each run gets a sibling leaf ("run-XXXXXX") with its limits.
class RunCgroups {
public:
    // Nothing, with `why` set, when there is no such subtree. `folder` empty: this process's
    // own cgroup, as /proc tells.
    static std::optional<RunCgroups> setUp(std::string& why, std::filesystem::path folder = {});

    // A cgroup for one run: at most `processes` processes and threads (0: no limit) and
    // `memoryBytes` of memory without swap (0: no limit). Empty (fd() -1) on failure.
    RunCgroup make(std::uint32_t processes, std::uint64_t memoryBytes);

private:
    explicit RunCgroups(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    std::filesystem::path m_folder;
};

}  // namespace varnook
