#include "bench/e2e/process_sampler.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace varnook::bench {
namespace {

// The whole of a small /proc file; empty when the process is gone.
std::string readProcFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

// "VmHWM:     1234 kB" → 1234; -1 without the line (a zombie has no memory left to show).
long peakKib(const std::string& status) {
    const std::size_t at = status.find("VmHWM:");
    if (at == std::string::npos) {
        return -1;
    }
    return std::strtol(status.c_str() + at + 6, nullptr, 10);
}

struct StatLine {
    std::string comm;
    double cpuMs = 0;
    double childrenCpuMs = 0;
    bool valid = false;
};

// /proc/<pid>/stat: the name sits in parentheses and may hold spaces, so the fields are
// counted from the last ")".
StatLine parseStat(const std::string& stat) {
    StatLine line;
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return line;
    }
    line.comm = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 2));
    std::vector<std::string> fields;
    std::string field;
    while (fields.size() < 15 && rest >> field) {
        fields.push_back(field);
    }
    if (fields.size() < 15) {
        return line;
    }
    static const double msPerTick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    // Fields 14 to 17 of the file: utime, stime, cutime, cstime.
    line.cpuMs =
        (std::strtod(fields[11].c_str(), nullptr) + std::strtod(fields[12].c_str(), nullptr)) *
        msPerTick;
    line.childrenCpuMs =
        (std::strtod(fields[13].c_str(), nullptr) + std::strtod(fields[14].c_str(), nullptr)) *
        msPerTick;
    line.valid = true;
    return line;
}

// Updates `figures` from one look at `pid`; false when the process showed nothing (gone, or
// not yet running `program` when one is asked for).
bool look(pid_t pid, const std::string& program, ProcessFigures& figures) {
    const std::string dir = "/proc/" + std::to_string(pid);
    const StatLine stat = parseStat(readProcFile(dir + "/stat"));
    if (!stat.valid || (!program.empty() && stat.comm != program)) {
        return false;
    }
    // A process that has exited but is not yet reaped still shows its final times, but no
    // memory any more.
    figures.cpuMs = std::max(figures.cpuMs, stat.cpuMs);
    figures.childrenCpuMs = std::max(figures.childrenCpuMs, stat.childrenCpuMs);
    const std::string schedstat = readProcFile(dir + "/schedstat");
    if (!schedstat.empty()) {
        figures.mainThreadCpuMs =
            std::max(figures.mainThreadCpuMs, std::strtod(schedstat.c_str(), nullptr) / 1e6);
    }
    const long peak = peakKib(readProcFile(dir + "/status"));
    if (peak < 0) {
        return false;
    }
    figures.program = stat.comm;
    // Read until it shows: just after the exec the new command line may not be there yet.
    if (figures.argument.empty()) {
        const std::string cmdline = readProcFile(dir + "/cmdline");
        const std::size_t first = cmdline.find('\0');
        if (first != std::string::npos) {
            figures.argument = cmdline.substr(first + 1, cmdline.find('\0', first + 1) - first - 1);
        }
    }
    figures.peakKib = std::max(figures.peakKib, peak);
    ++figures.samples;
    return true;
}

// Every child of every thread of `pid`: a process spawned from a worker thread is listed
// under that thread.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    const std::string taskDir = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(taskDir.c_str());
    if (dir == nullptr) {
        return children;
    }
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::istringstream list(readProcFile(taskDir + "/" + entry->d_name + "/children"));
        pid_t child = 0;
        while (list >> child) {
            children.push_back(child);
        }
    }
    closedir(dir);
    return children;
}

}  // namespace

ProcessSampler::ProcessSampler(pid_t pid, std::string childProgram,
                               std::chrono::microseconds interval)
    : m_pid(pid), m_childProgram(std::move(childProgram)), m_interval(interval) {
    m_thread = std::thread([this] { loop(); });
}

ProcessSampler::~ProcessSampler() {
    stop();
}

void ProcessSampler::stop() {
    if (m_thread.joinable()) {
        m_stopping = true;
        m_thread.join();
    }
}

ProcessFigures ProcessSampler::process() const {
    std::lock_guard lock(m_mutex);
    return m_process;
}

std::map<pid_t, ProcessFigures> ProcessSampler::children() const {
    std::lock_guard lock(m_mutex);
    return m_children;
}

int ProcessSampler::rounds() const {
    std::lock_guard lock(m_mutex);
    return m_rounds;
}

void ProcessSampler::loop() {
    auto next = std::chrono::steady_clock::now();
    while (!m_stopping.load()) {
        sampleOnce();
        // A slow round does not make the next ones come faster.
        next = std::max(next + m_interval, std::chrono::steady_clock::now());
        std::this_thread::sleep_until(next);
    }
    sampleOnce();
}

void ProcessSampler::sampleOnce() {
    std::lock_guard lock(m_mutex);
    ++m_rounds;
    look(m_pid, {}, m_process);
    for (const pid_t child : childrenOf(m_pid)) {
        ProcessFigures& figures = m_children[child];
        look(child, m_childProgram, figures);
    }
    // Children seen only before their exec showed nothing of their own.
    std::erase_if(m_children, [](const auto& entry) { return entry.second.samples == 0; });
}

}  // namespace varnook::bench
