#pragma once

#include <linux/filter.h>

#include <vector>

namespace varnook::runner {

// The seccomp program every sandboxed run gets: it refuses what would let a plug-in reach
// beyond its own run (tracing or reading other processes, their descriptors and keyrings,
// namespaces and mounts, injecting input into a terminal, a connection to a local socket such
// as the session's message bus or display), and lets everything else through: the network,
// files, threads and forks stay. Calls of a foreign architecture (32-bit system calls on a
// 64-bit kernel) kill the process, so that the list cannot be gone around.
//
// Built once, in the fork server (libseccomp compiles it to BPF then), and installed in each
// run by one system call; installing it needs no privilege once no_new_privs is set.
class SyscallFilter {
public:
    // An empty program when libseccomp cannot make one. (A kernel without seccomp filters
    // refuses install(); the host then never asks for the filter.)
    SyscallFilter();

    bool isValid() const { return !m_program.empty(); }
    // Installs the program for this process and every process it starts, for good. Needs
    // PR_SET_NO_NEW_PRIVS. False, with errno set, when the kernel refused it.
    bool install() const;

private:
    std::vector<sock_filter> m_program;
};

}  // namespace varnook::runner
