#include "tests/support/counting_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <stdexcept>

namespace varnook::test {

CountingPort::CountingPort()
    : m_listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // sin_port stays 0 from the zero-initialised address, so bind lets the kernel pick a free
    // port; getsockname then reads the chosen one back into address.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (!m_listener.isValid() ||
        bind(m_listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener.get(), 64) != 0 ||
        getsockname(m_listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("cannot listen on loopback");
    }
    // The port comes back in network byte order; ntohs gives the host value used in hostPort().
    m_port = ntohs(address.sin_port);
}

std::string CountingPort::hostPort() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

int CountingPort::connections() {
    // The kernel completes a connection before anyone accepts it: a client that connected and
    // returned has left it in the queue.
    while (true) {
        // Each accepted client closes when the UniqueFd goes out of scope. An empty queue makes
        // accept4 fail, which ends the loop with the total so far.
        const UniqueFd client(accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client.isValid()) {
            return m_connections;
        }
        ++m_connections;
    }
}

}  // namespace varnook::test
