#include "runner/fork_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/process/unique_fd.h"
#include "protocol/run_request.h"
#include "tests/support/run_stream.h"
#include "tests/support/test_pipe.h"

namespace varnook {
namespace {

using Pipe = test::TestPipe;

// A fork server in a child of the test, which is then the parent of every keeper it makes, as
// the host is.
class ForkServer {
public:
    ForkServer() {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
            return;
        }
        m_socket.reset(pair[0]);
        const UniqueFd serverEnd(pair[1]);
        m_pid = fork();
        if (m_pid == 0) {
            m_socket.reset();
            m_lifeline.write.reset();
            _exit(runner::serveForks(serverEnd.get(), m_lifeline.read.get()));
        }
    }
    ~ForkServer() {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    ForkServer(const ForkServer&) = delete;
    ForkServer& operator=(const ForkServer&) = delete;

    bool started() const { return m_pid > 0 && m_socket.isValid(); }

    // Sends `message` with `fds` beside it and returns the answer (nothing when none came).
    std::optional<std::int32_t> ask(const std::string& message, const std::vector<int>& fds) {
        iovec io{const_cast<char*>(message.data()), message.size()};
        msghdr header{};
        header.msg_iov = &io;
        header.msg_iovlen = 1;
        std::vector<char> control(CMSG_SPACE(sizeof(int) * fds.size()));
        if (!fds.empty()) {
            header.msg_control = control.data();
            header.msg_controllen = control.size();
            cmsghdr* c = CMSG_FIRSTHDR(&header);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
            std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
        }
        if (sendmsg(m_socket.get(), &header, MSG_NOSIGNAL) !=
            static_cast<ssize_t>(message.size())) {
            ADD_FAILURE() << "sendmsg: " << std::strerror(errno);
            return std::nullopt;
        }
        pollfd watched{m_socket.get(), POLLIN, 0};
        std::int32_t answer = 0;
        if (poll(&watched, 1, 30000) != 1 ||
            recv(m_socket.get(), &answer, sizeof answer, 0) != sizeof answer) {
            return std::nullopt;
        }
        return answer;
    }

    // Closes the socket, which tells the server to leave; its exit status.
    int end() {
        m_socket.reset();
        int status = -1;
        waitpid(m_pid, &status, 0);
        m_ended = true;
        return status;
    }

private:
    UniqueFd m_socket;
    Pipe m_lifeline;  // the server and its keepers see its end once the test is gone
    pid_t m_pid = -1;
    bool m_ended = false;
};

std::string searchRequest(const std::string& library) {
    RunRequest request;
    request.kind = RunRequest::Kind::Search;
    request.library = library;
    return encodeRunRequest(request);
}

// Each refused request: -EINVAL, the server still serving, and the descriptors that came with
// it closed (the stream's reader sees its end).
TEST(ForkServer, MalformedOrOversizedRequestIsRefusedAndTheServerServesOn) {
    ForkServer server;
    ASSERT_TRUE(server.started());
    const std::string library =
        (std::filesystem::path(VARNOOK_FAKE_ENGINE_DIR) / "fake_basic.so").string();
    // A path longer than a request may be: cut to what fits, it would still decode as a
    // request for another file.
    const std::string oversized = searchRequest(library + std::string(100 * 1024, '/'));
    const struct {
        const char* name;
        std::string message;
        int descriptors;
    } cases[] = {
        {"not a request", "hello", 2},
        {"no descriptors", searchRequest(library), 0},
        {"one descriptor", searchRequest(library), 1},
        {"four descriptors", searchRequest(library), 4},
        {"more descriptors than fit", searchRequest(library), 6},
        {"oversized", oversized, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pipe stream;
        std::vector<int> fds(static_cast<std::size_t>(c.descriptors), stream.write.get());
        const std::optional<std::int32_t> answer = server.ask(c.message, fds);
        stream.write.reset();
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, -EINVAL);
        EXPECT_EQ(test::readToEnd(stream.read.get()), "");
    }

    // A whole request after them is served: its keeper is the test's child.
    Pipe stream;
    const UniqueFd keyword(memfd_create("keyword", MFD_CLOEXEC));
    ASSERT_EQ(::write(keyword.get(), "kw", 2), 2);
    ASSERT_EQ(lseek(keyword.get(), 0, SEEK_SET), 0);
    const std::optional<std::int32_t> keeper =
        server.ask(searchRequest(library), {keyword.get(), stream.write.get()});
    stream.write.reset();
    ASSERT_TRUE(keeper);
    ASSERT_GT(*keeper, 0);
    const test::DecodedRun run = test::decode(test::readToEnd(stream.read.get()));
    EXPECT_TRUE(run.complete);
    EXPECT_EQ(run.titles, (std::vector<std::string>{"basic kw 0", "basic kw 1", "basic kw 2"}));
    int status = -1;
    ASSERT_EQ(waitpid(*keeper, &status, 0), *keeper);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == run_status::kDone) << status;

    const int serverStatus = server.end();
    EXPECT_TRUE(WIFEXITED(serverStatus) && WEXITSTATUS(serverStatus) == 0) << serverStatus;
}

}  // namespace
}  // namespace varnook
