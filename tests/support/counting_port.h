#pragma once

#include <cstdint>
#include <string>

#include "host/process/unique_fd.h"

namespace varnook::test {

// A port on 127.0.0.1 that listens, answers nothing and counts who connected: for showing that
// a client never even connects (a scheme it must not speak). Nothing is served, so a client
// that does connect gets no greeting and gives up on its own time limits.
class CountingPort {
public:
    CountingPort();

    std::uint16_t port() const { return m_port; }
    // "127.0.0.1:<port>"
    std::string hostPort() const;
    // Connections made so far: those waiting to be accepted are taken (and closed) now, so a
    // connection that a finished client made is always counted.
    int connections();

private:
    UniqueFd m_listener;
    std::uint16_t m_port = 0;
    int m_connections = 0;
};

}  // namespace varnook::test
