/*
 * Blocks the given signals, keeps a nonblocking signalfd for them and reads one signal per take();
 * the destructor puts back the mask saved at construction.
 */
#include "host/process/blocked_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

namespace varnook {

BlockedSignals::BlockedSignals(std::initializer_list<int> blocked) {
    sigemptyset(&m_set);
    for (const int sig : blocked) {
        sigaddset(&m_set, sig);
    }
    pthread_sigmask(SIG_BLOCK, &m_set, &m_previous);
    m_fd.reset(signalfd(-1, &m_set, SFD_CLOEXEC | SFD_NONBLOCK));
}

BlockedSignals::~BlockedSignals() {
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

int BlockedSignals::take() {
    signalfd_siginfo info{};
    // A short or failed read, such as EAGAIN when nothing waits or an invalid descriptor, gives 0.
    if (::read(m_fd.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        return static_cast<int>(info.ssi_signo);
    }
    return 0;
}

}  // namespace varnook
