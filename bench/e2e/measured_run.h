#pragma once

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/e2e/process_sampler.h"

namespace varnook::bench {

struct MeasuredRunOptions {
    std::filesystem::path program;
    std::vector<std::string> args;
    std::filesystem::path workingDir;
    std::vector<std::string> unsetEnv;  // removed from the program's environment
    std::string childProgram;           // the name of the children to watch
    std::chrono::microseconds sampleInterval{2000};
    std::chrono::milliseconds timeout{60000};  // then the program is killed
};

struct MeasuredRunResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;  // when the program exited
    int signal = 0;     // when a signal ended it
    std::string out;
    std::string err;
    std::chrono::steady_clock::time_point startTime;    // just before the spawn
    std::chrono::duration<double, std::milli> wall{0};  // from the spawn to the exit
    rusage usage{};                            // of the program and every descendant it waited for
    ProcessFigures process;                    // the program's own figures, sampled
    std::map<pid_t, ProcessFigures> children;  // each watched child's figures, sampled
    int sampleRounds = 0;
};

// Starts the program, collects its output, times it from the spawn to its exit (seen through
// a pidfd, not through the end of its output), samples it and its children through /proc
// while it runs, and reaps it with wait4 for the resource usage of it and its children.
MeasuredRunResult runMeasured(const MeasuredRunOptions& options);

}  // namespace varnook::bench
