#include "host/window/stop_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace varnook {

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    sigemptyset(&m_set);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&m_set, sig);
    }
    pthread_sigmask(SIG_BLOCK, &m_set, &m_previous);
    m_fd.reset(signalfd(-1, &m_set, SFD_CLOEXEC | SFD_NONBLOCK));
}

StopSignals::~StopSignals() {
    m_notifier.reset();
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

void StopSignals::listen() {
    if (!m_fd.isValid() || m_notifier) {
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd.get(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        signalfd_siginfo info{};
        while (::read(m_fd.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            emit stopRequested(static_cast<int>(info.ssi_signo));
        }
    });
}

}  // namespace varnook
