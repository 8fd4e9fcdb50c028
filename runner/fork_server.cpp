#include "runner/fork_server.h"

#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "protocol/run_request.h"
#include "runner/keeper.h"
#include "runner/keeper_clone.h"
#include "runner/preload.h"
#include "runner/syscall_filter.h"

namespace varnook::runner {
namespace {

// A request is a path and a few bytes; far more than any path the system can open.
constexpr std::size_t kMaxRequestBytes = 64 * 1024;

struct Received {
    std::string message;
    std::vector<int> fds;
    bool closed = false;
};

// Every page the server writes after a fork is copied while that keeper still shares it; a
// buffer zeroed afresh for each request would cost every request all of its pages. This one is
// written by the kernel as far as the message reaches, a page or two.
using RequestBuffer = std::array<char, kMaxRequestBytes>;

Received receive(int socketFd, RequestBuffer& buffer) {
    Received received;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
    iovec io{buffer.data(), buffer.size()};
    msghdr header{};
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t got = 0;
    do {
        got = recvmsg(socketFd, &header, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        received.closed = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        return received;
    }
    received.message.assign(buffer.data(), static_cast<std::size_t>(got));
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                received.fds.push_back(fd);
            }
        }
    }
    // A message cut short lost part of its path: refuse it rather than load another file.
    if (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) {
        received.message.clear();
    }
    return received;
}

void reply(int socketFd, std::int32_t value) {
    ssize_t put = 0;
    do {
        put = send(socketFd, &value, sizeof value, MSG_NOSIGNAL);
    } while (put < 0 && errno == EINTR);
}

// Creates the keeper as the host's child, not the server's (keeper_clone.h), so the host can
// wait for it and read its status, and no intermediate process is needed. The raw system call
// leaves glibc's cached thread id of the new process stale; the keeper never relies on it (it
// signals itself with tgkill and gettid, and the process it forks gets a fresh one from
// fork()). Returns the keeper's process id or minus an errno value.
std::int32_t startKeeper(const RunRequest& request, const KeeperFds& fds, int cgroupFd,
                         int socketFd, const SyscallFilter& filter) {
    KeeperOrigin origin;
    const long keeper =
        cloneKeeper((request.sandbox & kSandboxNamespaces) != 0,
                    (request.sandbox & kSandboxCgroup) != 0 ? cgroupFd : -1, origin);
    if (keeper == 0) {
        close(socketFd);
        if (cgroupFd >= 0) {
            close(cgroupFd);
        }
        keepRun(request, fds, origin, &filter);
    }
    return static_cast<std::int32_t>(keeper);
}

}  // namespace

int serveForks(int socketFd, int lifelineFd) {
    // No run may trace the server or take its descriptors (the host's socket among them).
    prctl(PR_SET_DUMPABLE, 0);
    const Preloaded preloaded;
    const SyscallFilter filter;
    const auto buffer = std::make_unique<RequestBuffer>();
    for (;;) {
        pollfd watched[2] = {{socketFd, POLLIN, 0}, {lifelineFd, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 1;
        }
        if (watched[1].revents != 0) {
            return 0;  // the host is gone
        }
        if (watched[0].revents == 0) {
            continue;
        }
        Received received = receive(socketFd, *buffer);
        if (received.closed) {
            return 0;
        }
        const std::optional<RunRequest> request = decodeRunRequest(received.message);
        if (!request || received.fds.size() < 2 || received.fds.size() > 3) {
            reply(socketFd, -EINVAL);
        } else {
            const KeeperFds fds{received.fds[0], received.fds[1], lifelineFd};
            const int cgroupFd = received.fds.size() == 3 ? received.fds[2] : -1;
            reply(socketFd, startKeeper(*request, fds, cgroupFd, socketFd, filter));
        }
        for (const int fd : received.fds) {
            close(fd);
        }
    }
}

}  // namespace varnook::runner
