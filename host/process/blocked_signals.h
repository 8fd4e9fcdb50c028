#pragma once

#include <signal.h>

#include <initializer_list>

#include "host/process/unique_fd.h"

namespace varnook {

// Signals taken off their default action and read from a signalfd instead, so that nothing
// runs in a signal handler and the event loop decides what a signal ends. Blocks them in the
// calling thread (create it before any other thread starts, so that every thread inherits the
// mask); the destructor restores the mask. Runners start with a clean mask of their own.
class BlockedSignals {
public:
    explicit BlockedSignals(std::initializer_list<int> blocked);
    ~BlockedSignals();
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;

    // Readable while a signal waits; invalid when no signalfd could be made.
    int fd() const { return m_fd.get(); }
    // The signal that arrived, or 0 when none waits.
    int take();

private:
    sigset_t m_set;
    sigset_t m_previous;
    UniqueFd m_fd;
};

}  // namespace varnook
