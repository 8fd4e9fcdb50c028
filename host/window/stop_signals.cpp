/*
 * Turns the blocked stop signals into a Qt signal. listen watches the BlockedSignals descriptor
 * for reading, and each activation drains every pending signal, emitting stopRequested once per
 * signal taken.
 */
#include "host/window/stop_signals.h"

#include <QSocketNotifier>

namespace varnook {

StopSignals::StopSignals(QObject* parent) : QObject(parent) {}

// The notifier goes before the signals' descriptor closes.
StopSignals::~StopSignals() = default;

void StopSignals::listen() {
    if (m_signals.fd() < 0 || m_notifier) {
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_signals.fd(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        while (const int sig = m_signals.take()) {
            emit stopRequested(sig);
        }
    });
}

}  // namespace varnook
