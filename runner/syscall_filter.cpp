#include "runner/syscall_filter.h"

#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "host/process/unique_fd.h"

namespace varnook::runner {
namespace {

struct ContextFree {
    void operator()(scmp_filter_ctx context) const { seccomp_release(context); }
};
using Context = std::unique_ptr<void, ContextFree>;

// Calls that reach into other processes or the system as a whole; none of them is needed to
// fetch and match a page.
constexpr int kRefused[] = {
// Tracing and reading other processes, their memory and descriptors. LeakSanitizer traces its
// own process when it ends, so a sanitizer build lets ptrace through (the run's user namespace
// still keeps it from the host).
#if !defined(__SANITIZE_ADDRESS__)
    SCMP_SYS(ptrace),
#endif
    SCMP_SYS(process_vm_readv),
    SCMP_SYS(process_vm_writev),
    SCMP_SYS(process_madvise),
    SCMP_SYS(kcmp),
    SCMP_SYS(pidfd_getfd),
    SCMP_SYS(perf_event_open),
    // The user's keyrings.
    SCMP_SYS(keyctl),
    SCMP_SYS(add_key),
    SCMP_SYS(request_key),
    // Namespaces, mounts and the kernel's own state.
    SCMP_SYS(unshare),
    SCMP_SYS(setns),
    SCMP_SYS(mount),
    SCMP_SYS(umount2),
    SCMP_SYS(pivot_root),
    SCMP_SYS(open_tree),
    SCMP_SYS(move_mount),
    SCMP_SYS(fsopen),
    SCMP_SYS(fsconfig),
    SCMP_SYS(fsmount),
    SCMP_SYS(fspick),
    SCMP_SYS(mount_setattr),
    SCMP_SYS(bpf),
    SCMP_SYS(userfaultfd),
    SCMP_SYS(open_by_handle_at),
    SCMP_SYS(init_module),
    SCMP_SYS(finit_module),
    SCMP_SYS(delete_module),
    SCMP_SYS(kexec_load),
    SCMP_SYS(kexec_file_load),
    SCMP_SYS(reboot),
    SCMP_SYS(swapon),
    SCMP_SYS(swapoff),
    SCMP_SYS(acct),
    SCMP_SYS(syslog),
    SCMP_SYS(iopl),
    SCMP_SYS(ioperm),
    SCMP_SYS(quotactl),
};

// A new namespace of any kind, made by clone.
constexpr unsigned long kNamespaceFlags[] = {CLONE_NEWUSER,   CLONE_NEWNS,  CLONE_NEWPID,
                                             CLONE_NEWNET,    CLONE_NEWIPC, CLONE_NEWUTS,
                                             CLONE_NEWCGROUP, CLONE_NEWTIME};

bool addRules(scmp_filter_ctx context) {
    for (const int call : kRefused) {
        if (seccomp_rule_add(context, SCMP_ACT_ERRNO(EPERM), call, 0) != 0) {
            return false;
        }
    }
    for (const unsigned long flag : kNamespaceFlags) {
        if (seccomp_rule_add(context, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                             SCMP_A0(SCMP_CMP_MASKED_EQ, flag, flag)) != 0) {
            return false;
        }
    }
    // clone3 takes its flags in memory, out of a filter's sight: "not implemented" makes
    // glibc fall back to clone, where the flags are seen.
    // Input pushed into a terminal would be run by the user's shell after Varnook ends.
    // A local socket reaches the session: its message bus can start programs outside any
    // sandbox, its display takes keystrokes. socketpair() stays: it reaches no one.
    return seccomp_rule_add(context, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0 &&
           seccomp_rule_add(context, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(ioctl), 1,
                            SCMP_A1(SCMP_CMP_EQ, TIOCSTI)) == 0 &&
           seccomp_rule_add(context, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(ioctl), 1,
                            SCMP_A1(SCMP_CMP_EQ, TIOCLINUX)) == 0 &&
           seccomp_rule_add(context, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), 1,
                            SCMP_A0(SCMP_CMP_EQ, AF_UNIX)) == 0;
}

}  // namespace

SyscallFilter::SyscallFilter() {
    const Context context(seccomp_init(SCMP_ACT_ALLOW));
    if (!context || seccomp_attr_set(context.get(), SCMP_FLTATR_CTL_NNP, 0) != 0 ||
        !addRules(context.get())) {
        return;
    }
    // libseccomp 2.5 exports to a descriptor only.
    const UniqueFd exported(memfd_create("varnook-seccomp", MFD_CLOEXEC));
    if (!exported.isValid() || seccomp_export_bpf(context.get(), exported.get()) != 0) {
        return;
    }
    struct stat info {};
    if (fstat(exported.get(), &info) != 0 || info.st_size <= 0 ||
        info.st_size % static_cast<off_t>(sizeof(sock_filter)) != 0) {
        return;
    }
    std::vector<sock_filter> program(static_cast<std::size_t>(info.st_size) / sizeof(sock_filter));
    if (pread(exported.get(), program.data(), static_cast<std::size_t>(info.st_size), 0) ==
        info.st_size) {
        m_program = std::move(program);
    }
}

bool SyscallFilter::install() const {
    if (m_program.empty()) {
        errno = ENOSYS;
        return false;
    }
    sock_fprog program{static_cast<unsigned short>(m_program.size()),
                       const_cast<sock_filter*>(m_program.data())};
    return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace varnook::runner
