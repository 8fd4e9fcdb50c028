#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace varnook::bench {

// What the last look at one process showed. Memory in KiB, CPU time in clock ticks turned
// into milliseconds.
struct ProcessFigures {
    std::string program;       // the process's name (comm)
    std::string argument;      // its first argument (a runner's plug-in library)
    long peakKib = 0;          // VmHWM: the kernel's own high-water mark of the resident set
    double cpuMs = 0;          // user + system time of the process (all its threads)
    double childrenCpuMs = 0;  // user + system time of its children already reaped
    // CPU time of the main thread from /proc/<pid>/schedstat: nanoseconds, where the times
    // above come in clock ticks (10 ms), too coarse for a runner's share.
    double mainThreadCpuMs = 0;
    int samples = 0;
};

// Watches one process and its children through /proc while it runs: every `interval` it reads
// the VmHWM line of /proc/<pid>/status and the times of /proc/<pid>/stat of the process and of
// every child listed in /proc/<pid>/task/*/children. VmHWM is the kernel's peak of the
// resident set since the process began, so a sample misses only what grew after the last look
// before the process ended. A child is counted only once it runs `childProgram` (before its
// exec a child spawned with vfork shares the parent's memory and would show the parent's).
class ProcessSampler {
public:
    ProcessSampler(pid_t pid, std::string childProgram, std::chrono::microseconds interval);
    ~ProcessSampler();
    ProcessSampler(const ProcessSampler&) = delete;
    ProcessSampler& operator=(const ProcessSampler&) = delete;

    // Stops sampling (after one last look); the figures stay readable.
    void stop();

    ProcessFigures process() const;
    std::map<pid_t, ProcessFigures> children() const;
    int rounds() const;

private:
    void loop();
    void sampleOnce();

    const pid_t m_pid;
    const std::string m_childProgram;
    const std::chrono::microseconds m_interval;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    ProcessFigures m_process;
    std::map<pid_t, ProcessFigures> m_children;
    int m_rounds = 0;
    std::thread m_thread;
};

}  // namespace varnook::bench
