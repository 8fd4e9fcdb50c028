#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "host/process/unique_fd.h"

namespace varnook::test {

// A port on 127.0.0.1 that answers each connection with one fixed text as soon as the client
// has sent anything at all, then closes it: a server that speaks another language than its
// client, such as plain HTTP to a TLS handshake, which LoopbackHttpServer cannot be because it
// waits for a whole HTTP request first. Connections are served one after another.
class PlainTextPort {
public:
    explicit PlainTextPort(std::string answer);
    ~PlainTextPort();
    PlainTextPort(const PlainTextPort&) = delete;
    PlainTextPort& operator=(const PlainTextPort&) = delete;

    std::uint16_t port() const { return m_port; }
    // "127.0.0.1:<port>"
    std::string hostPort() const;
    // Connections that were answered.
    int answered() const { return m_answered.load(); }

private:
    void serve();
    void answer(int client);
    // Waits until `fd` has something to read or has closed; false once the port is stopping.
    bool readable(int fd) const;

    std::string m_answer;
    UniqueFd m_listener;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_answered{0};
    std::thread m_thread;
};

}  // namespace varnook::test
