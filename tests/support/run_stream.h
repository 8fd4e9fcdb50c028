#pragma once

// A run's result stream read to its end (until every writer has closed it), and decoded.

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "protocol/runner_stream_decoder.h"

namespace varnook::test {

// Every byte until end of file; stops early only when nothing arrives for 30 s (a hang).
inline std::string readToEnd(int fd) {
    std::string all;
    char chunk[64 * 1024];
    for (;;) {
        pollfd watched{fd, POLLIN, 0};
        const int ready = poll(&watched, 1, 30000);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return all;
        }
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0) {
            return all;
        }
        all.append(chunk, static_cast<std::size_t>(got));
    }
}

// The rows' titles of a search's stream, and whether the stream was whole.
struct DecodedRun {
    bool complete = false;
    std::vector<std::string> titles;
};

inline DecodedRun decode(const std::string& bytes) {
    RunnerStreamDecoder decoder;
    decoder.feed(bytes);
    DecodedRun decoded;
    decoded.complete = decoder.finish() == RunnerStreamDecoder::State::Complete;
    for (const ResultRow& row : decoder.rows()) {
        decoded.titles.push_back(row.title);
    }
    return decoded;
}

}  // namespace varnook::test
