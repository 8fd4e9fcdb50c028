#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varnook::test {

struct ProcessResult {
    int exitCode = -1;  // when the program exited
    int signal = 0;     // when a signal ended it
    bool timedOut = false;
    std::string out;
    std::string err;
};

struct ProcessOptions {
    std::filesystem::path workingDir;           // empty: the caller's
    std::map<std::string, std::string> setEnv;  // added to (or replacing in) the environment
    std::vector<std::string> unsetEnv;          // removed from the environment
    std::string input;                          // written to the program's standard input
    std::chrono::milliseconds timeout{60000};   // then the program is killed
    // When set, `signalToSend` goes to the program once this much time has passed.
    std::optional<std::chrono::milliseconds> signalAfter;
    int signalToSend = 0;
    // When set, the program runs as this user and group (the test runs as root), with no
    // supplementary groups.
    std::optional<unsigned> asUser;
};

// Runs `program` with `args`, waits for it (or the time-out) and returns what it printed.
ProcessResult runProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// How a child that the test started itself ended.
struct ChildEnd {
    bool ended = false;  // on its own, within the limit; otherwise it was killed
    int status = 0;      // the wait status
};

// Waits up to `limit` for the child `pid`; kills it (SIGKILL) if it has not ended by then, so
// that a test never leaves it behind.
ChildEnd waitOrKill(int pid, std::chrono::milliseconds limit);

}  // namespace varnook::test
