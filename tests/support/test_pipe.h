#pragma once

#include <fcntl.h>
#include <unistd.h>

#include "host/process/unique_fd.h"

namespace varnook::test {

// A pipe for one test, close-on-exec; both ends close with it (or when reset). Invalid ends
// when the pipe could not be made.
struct TestPipe {
    TestPipe() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) == 0) {
            read.reset(ends[0]);
            write.reset(ends[1]);
        }
    }
    UniqueFd read;
    UniqueFd write;
};

}  // namespace varnook::test
