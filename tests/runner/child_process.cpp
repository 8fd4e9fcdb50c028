/*
 * Runs a body in a forked child with the keyword in a memory file on descriptor 0 and a pipe's
 * write end on descriptor 3. The parent reads the pipe until no writer is left, then reaps the
 * child. Any setup failure leaves status -1 and an empty stream.
 */
#include "tests/runner/child_process.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "host/process/unique_fd.h"
#include "tests/support/run_stream.h"

namespace varnook::test {
namespace {

// Above the descriptors the child sets up, so that no dup2 onto 0 or 3 meets one of them.
UniqueFd high(int fd) {
    // The low descriptor is owned here and closed on return, so only the copy at 10 or above
    // survives; a failed memfd_create or pipe2 passes on -1.
    const UniqueFd original(fd);
    return UniqueFd(fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 10));
}

}  // namespace

ChildOutput runInChild(const std::function<int()>& body, const std::string& keyword) {
    ChildOutput output;
    const UniqueFd keywordFd = high(memfd_create("keyword", MFD_CLOEXEC));
    int ends[2];
    if (!keywordFd.isValid() || pipe2(ends, O_CLOEXEC) != 0) {
        output.status = -1;
        return output;
    }
    const UniqueFd readEnd = high(ends[0]);
    UniqueFd writeEnd = high(ends[1]);
    // After writing, the file is rewound so the child's reads on descriptor 0 start at the
    // keyword's first byte.
    if (::write(keywordFd.get(), keyword.data(), keyword.size()) !=
            static_cast<ssize_t>(keyword.size()) ||
        lseek(keywordFd.get(), 0, SEEK_SET) != 0) {
        output.status = -1;
        return output;
    }
    const pid_t child = fork();
    if (child == 0) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // Both sources sit at 10 or above, so putting the keyword on 0 cannot overwrite the write
        // end before it is copied to 3. Exit code 120 marks a failed setup.
        if (dup2(keywordFd.get(), 0) != 0 || dup2(writeEnd.get(), 3) != 3) {
            _exit(120);
        }
        ::close(readEnd.get());
        _exit(body());
    }
    // The parent drops its own write end before reading; otherwise readToEnd would wait forever on
    // a writer that is the parent itself.
    writeEnd.reset();
    if (child < 0) {
        output.status = -1;
        return output;
    }
    output.stream = readToEnd(readEnd.get());
    // waitpid is retried only when a signal interrupted it; the status is then the child's wait
    // status.
    while (waitpid(child, &output.status, 0) < 0 && errno == EINTR) {
    }
    return output;
}

}  // namespace varnook::test
