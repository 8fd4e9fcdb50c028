/*
 * Serves one fixed answer on a loopback port from a single thread. serve() waits on the listener,
 * then accepts and answers each client in turn. answer() waits for the client's first bytes, sends
 * the whole answer, counts it, half-closes the connection and drains it until the client closes.
 * Every wait goes through readable(), which polls in 50 ms slices and gives up once m_stopping is
 * set, so the destructor's join returns quickly even in the middle of a connection.
 */
#include "tests/support/plain_text_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace varnook::test {

PlainTextPort::PlainTextPort(std::string answer)
    : m_answer(std::move(answer)), m_listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (!m_listener.isValid()) {
        throw std::runtime_error("socket failed");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(m_listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener.get(), 16) != 0 ||
        getsockname(m_listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("cannot listen on loopback");
    }
    // Port 0 in the address lets the system choose the port; getsockname reads the choice back.
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

PlainTextPort::~PlainTextPort() {
    m_stopping = true;
    m_thread.join();
}

std::string PlainTextPort::hostPort() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

bool PlainTextPort::readable(int fd) const {
    while (!m_stopping.load()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            return true;
        }
    }
    return false;
}

void PlainTextPort::serve() {
    while (readable(m_listener.get())) {
        const UniqueFd client(accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (client.isValid()) {
            answer(client.get());
        }
    }
}

void PlainTextPort::answer(int client) {
    char buffer[4096];
    // Makes a single recv and ignores what it holds: any first bytes trigger the answer, and a
    // client that closes without sending gets nothing.
    if (!readable(client) || recv(client, buffer, sizeof buffer, 0) <= 0) {
        return;
    }
    std::string_view left = m_answer;
    while (!left.empty()) {
        const ssize_t put = send(client, left.data(), left.size(), MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return;
        }
        left.remove_prefix(static_cast<std::size_t>(put));
    }
    // Counted only once the whole answer has been sent.
    ++m_answered;
    // Read on until the client closes: closing with its bytes unread would send a reset, which
    // may reach the client before it has read the answer.
    shutdown(client, SHUT_WR);
    while (readable(client) && recv(client, buffer, sizeof buffer, 0) > 0) {
    }
}

}  // namespace varnook::test
