#pragma once

// Runs a piece of the runner in a forked child of the test, as the runner would run it in a
// process of its own: the keyword on standard input, the result stream on descriptor 3. What
// the piece changes (signal handlers, the subreaper setting, Landlock, process-wide flags)
// stays in the child.

#include <sys/types.h>

#include <functional>
#include <string>

namespace varnook::test {

struct ChildOutput {
    std::string stream;  // what the child wrote to descriptor 3
    int status = 0;      // its wait status
};

// Forks; the child gets `keyword` on descriptor 0 and the write end of a pipe on descriptor
// 3, runs `body` and exits with `body`'s value (a body that does not return ends it otherwise).
// Core dumps are off in the child. Waits for the stream's end and then for the child.
ChildOutput runInChild(const std::function<int()>& body, const std::string& keyword = {});

}  // namespace varnook::test
