/*
 * Runs a loopback TCP listener on a background thread and turns each report it receives into a
 * file in the gates folder. The constructor binds a port the system picks, publishes the folder
 * and the port through two environment variables, and then starts serve(). The destructor signals
 * the eventfd, joins the thread and removes both variables. serve() handles one connection at a
 * time: it reads until the peer closes, takes the first line as the file name and writes the rest
 * of the text under that name.
 */
#include "tests/support/gate_reporter.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace varnook::test {
namespace {

// A report is a file name and a few numbers.
constexpr std::size_t kMostBytes = 1 << 20;

// Stops at end of stream, on an error, or once the text has passed kMostBytes. The size check runs
// before each append, so the result can go past the limit by up to one buffer (4096 bytes).
std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || text.size() > kMostBytes) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

GateReporter::GateReporter(std::filesystem::path gates)
    : m_gates(std::move(gates)),
      m_listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)),
      m_stop(eventfd(0, EFD_CLOEXEC)) {
    std::filesystem::create_directories(m_gates);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The zeroed address has port 0, so the system picks a free port; getsockname then reads that
    // port back into `address` for the environment variable.
    if (bind(m_listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener.get(), 64) != 0 ||
        getsockname(m_listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::abort();  // a test fixture without its listener would only mislead
    }
    ::setenv("VARNOOK_FAKE_GATE_DIR", m_gates.c_str(), 1);
    ::setenv("VARNOOK_FAKE_GATE_PORT", std::to_string(ntohs(address.sin_port)).c_str(), 1);
    m_thread = std::thread([this] { serve(); });
}

GateReporter::~GateReporter() {
    const std::uint64_t one = 1;
    // Writing 1 makes the eventfd readable, which wakes the poll in serve() and makes it return;
    // join waits for that to happen.
    [[maybe_unused]] const ssize_t put = write(m_stop.get(), &one, sizeof one);
    m_thread.join();
    ::unsetenv("VARNOOK_FAKE_GATE_PORT");
    ::unsetenv("VARNOOK_FAKE_GATE_DIR");
}

void GateReporter::serve() {
    for (;;) {
        pollfd watched[2] = {{m_listener.get(), POLLIN, 0}, {m_stop.get(), POLLIN, 0}};
        if (poll(watched, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        // Stop is checked before the listener, so a pending connection cannot hold up shutdown.
        if (watched[1].revents != 0) {
            return;
        }
        if (watched[0].revents == 0) {
            continue;
        }
        const UniqueFd connection(accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection.isValid()) {
            continue;
        }
        const std::string report = readAll(connection.get());
        const std::size_t newline = report.find('\n');
        const std::string name = report.substr(0, newline);
        // A report with no newline, an empty name or a slash in the name is dropped, which keeps
        // every file directly inside m_gates. For example, "pid\n1234" writes the file "pid"
        // containing "1234".
        if (newline == std::string::npos || name.empty() || name.find('/') != std::string::npos) {
            continue;
        }
        // Whole or not at all, for a test that polls for the file.
        const std::filesystem::path file = m_gates / name;
        const std::filesystem::path temporary = file.string() + ".tmp";
        { std::ofstream(temporary) << report.substr(newline + 1); }
        std::error_code ec;
        // A rename failure lands in ec and the report is lost without notice; a later report under
        // the same name replaces the earlier file.
        std::filesystem::rename(temporary, file, ec);
    }
}

}  // namespace varnook::test
