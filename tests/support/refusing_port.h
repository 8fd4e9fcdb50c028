#pragma once

#include <cstdint>
#include <string>

#include "host/process/unique_fd.h"

namespace varnook::test {

// A port on 127.0.0.1 that refuses every connection: bound, never listening, and held for the
// object's life, so that no other socket (the server of a test running beside this one) can
// take it in the meantime, as it could take a port that was bound once and released.
class RefusingPort {
public:
    RefusingPort();

    std::uint16_t port() const { return m_port; }
    // "127.0.0.1:<port>"
    std::string hostPort() const;
    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;

private:
    UniqueFd m_socket;
    std::uint16_t m_port = 0;
};

}  // namespace varnook::test
