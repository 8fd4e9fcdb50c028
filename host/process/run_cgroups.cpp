#include "host/process/run_cgroups.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "host/text/ui_text.h"

namespace varnook {
namespace fs = std::filesystem;
namespace {

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes a control file as the kernel wants it: the whole value in one write. (The kernel
// makes the control files; O_CREAT only lets a test stand a folder in for a cgroup.)
bool writeText(const fs::path& file, const std::string& text) {
    const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    return fd.isValid() &&
           ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::vector<std::string_view> splitOn(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

bool hasWord(std::string_view text, std::string_view word) {
    for (std::string_view line : splitOn(text, '\n')) {
        for (std::string_view part : splitOn(line, ' ')) {
            if (part == word) {
                return true;
            }
        }
    }
    return false;
}

// The number after `key` in a "key value" control file such as memory.events.
long long valueOf(std::string_view text, std::string_view key) {
    for (std::string_view line : splitOn(text, '\n')) {
        if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ' ') {
            return std::atoll(std::string(line.substr(key.size() + 1)).c_str());
        }
    }
    return 0;
}

}  // namespace

fs::path ownCgroupFolder(std::string_view cgroupFile, std::string_view mountinfo) {
    std::string_view own;
    for (std::string_view line : splitOn(cgroupFile, '\n')) {
        if (line.starts_with("0::/")) {
            own = line.substr(3);
        }
    }
    if (own.empty()) {
        return {};
    }
    // "<id> <parent> <major:minor> <root> <mount point> <options> ... - <type> <source> ..."
    for (std::string_view line : splitOn(mountinfo, '\n')) {
        const std::size_t dash = line.find(" - ");
        if (dash == std::string_view::npos || !line.substr(dash + 3).starts_with("cgroup2 ")) {
            continue;
        }
        const std::vector<std::string_view> fields = splitOn(line.substr(0, dash), ' ');
        if (fields.size() < 5) {
            continue;
        }
        const std::string_view root = fields[3];
        const std::string_view mountPoint = fields[4];
        // A mount of a part of the tree (a cgroup namespace) shows only what is below its root.
        if (root != "/" && !own.starts_with(root)) {
            continue;
        }
        const fs::path below = fs::path(std::string(root == "/" ? own : own.substr(root.size())));
        return below.relative_path().empty()
                   ? fs::path(std::string(mountPoint))
                   : fs::path(std::string(mountPoint)) / below.relative_path();
    }
    return {};
}

RunCgroup::RunCgroup(fs::path folder, UniqueFd fd)
    : m_folder(std::move(folder)), m_fd(std::move(fd)) {}

RunCgroup::~RunCgroup() {
    remove();
}

RunCgroup::RunCgroup(RunCgroup&& other) noexcept
    : m_folder(std::exchange(other.m_folder, {})), m_fd(std::move(other.m_fd)) {}

RunCgroup& RunCgroup::operator=(RunCgroup&& other) noexcept {
    if (this != &other) {
        remove();
        m_folder = std::exchange(other.m_folder, {});
        m_fd = std::move(other.m_fd);
    }
    return *this;
}

bool RunCgroup::wentOverMemory() const {
    return !m_folder.empty() && valueOf(readText(m_folder / "memory.events"), "oom_kill") > 0;
}

void RunCgroup::remove() noexcept {
    m_fd.reset();
    if (!m_folder.empty()) {
        // A cgroup is removed with rmdir once it is empty; its control files go with it.
        ::rmdir(m_folder.c_str());
        m_folder.clear();
    }
}

std::optional<RunCgroups> RunCgroups::setUp(std::string& why, fs::path folder) {
    if (folder.empty()) {
        folder = ownCgroupFolder(readText("/proc/self/cgroup"), readText("/proc/self/mountinfo"));
    }
    if (folder.empty()) {
        why = uiText("Sandbox", "no cgroup v2");
        return std::nullopt;
    }
    // Divided already, by an earlier set-up of this process: its runs' cgroups are siblings.
    const std::string divided = readText(folder.parent_path() / "cgroup.subtree_control");
    if (folder.filename() == "host" && hasWord(divided, "pids") && hasWord(divided, "memory") &&
        ::access(folder.parent_path().c_str(), W_OK) == 0) {
        return RunCgroups(folder.parent_path());
    }
    const std::string controllers = readText(folder / "cgroup.controllers");
    if (!hasWord(controllers, "pids") || !hasWord(controllers, "memory")) {
        why = uiText("Sandbox", "no delegated cgroup v2 with the pids and memory controllers");
        return std::nullopt;
    }
    if (::access(folder.c_str(), W_OK) != 0 ||
        ::access((folder / "cgroup.procs").c_str(), W_OK) != 0 ||
        ::access((folder / "cgroup.subtree_control").c_str(), W_OK) != 0) {
        why = fillText(uiText("Sandbox", "cgroup %1 is not delegated to this user"),
                       {folder.string()});
        return std::nullopt;
    }
    const fs::path host = folder / "host";
    const std::string self = std::to_string(getpid());
    // Ours alone: the processes of another program (the shell that started Varnook) are not
    // Varnook's to move.
    const std::string procs = readText(folder / "cgroup.procs");
    for (std::string_view pid : splitOn(procs, '\n')) {
        if (!pid.empty() && pid != self) {
            why = fillText(uiText("Sandbox", "cgroup %1 holds other processes"), {folder.string()});
            return std::nullopt;
        }
    }
    if ((::mkdir(host.c_str(), 0755) != 0 && errno != EEXIST) ||
        (!procs.empty() && !writeText(host / "cgroup.procs", self)) ||
        !writeText(folder / "cgroup.subtree_control", "+pids +memory")) {
        why = fillText(uiText("Sandbox", "cgroup %1 cannot be divided"), {folder.string()});
        return std::nullopt;
    }
    return RunCgroups(folder);
}

RunCgroup RunCgroups::make(std::uint32_t processes, std::uint64_t memoryBytes) {
    // A name no other run of any Varnook has, made at once.
    std::string name = (m_folder / "run-XXXXXX").string();
    if (!mkdtemp(name.data())) {
        return {};
    }
    const fs::path folder = name;
    RunCgroup cgroup(folder, UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    const bool limited =
        cgroup.fd() >= 0 &&
        (processes == 0 || writeText(folder / "pids.max", std::to_string(processes))) &&
        (memoryBytes == 0 || writeText(folder / "memory.max", std::to_string(memoryBytes)));
    if (!limited) {
        return {};  // removes the folder
    }
    // Best effort: without swap the limit is felt at once rather than as slowness; the whole run
    // ends when one of its processes is killed for memory.
    writeText(folder / "memory.swap.max", "0");
    writeText(folder / "memory.oom.group", "1");
    return cgroup;
}

}  // namespace varnook
