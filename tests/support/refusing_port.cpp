/*
 * Holds a TCP socket bound to a kernel-chosen loopback port and never put in listening state, so
 * connections to that port are refused for as long as the object lives.
 */
#include "tests/support/refusing_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <stdexcept>

namespace varnook::test {

RefusingPort::RefusingPort() : m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // No SO_REUSEADDR: with it on both sides, Linux would let another socket bind the port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0, left by the value-initialisation, lets the kernel choose; getsockname then reads
    // back which one it picked.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (!m_socket.isValid() ||
        bind(m_socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(m_socket.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("cannot bind a loopback port");
    }
    m_port = ntohs(address.sin_port);
}

std::string RefusingPort::hostPort() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string RefusingPort::baseUrl() const {
    return "http://" + hostPort();
}

}  // namespace varnook::test
