// varnook-runner LIBRARY PARENT_PID
//
// Runs one engine plug-in for one search, in a process of its own, so that the host can end a
// search that hangs and survive one that crashes. Reads the keyword (code page 936 bytes) from
// standard input until end of file, loads LIBRARY, calls IsWeb, then Search, and when Search
// returned non-zero GetSize and GetData (i, 0), (i, 1) for every result; everything goes to
// the host on descriptor 3 in the format that runner_stream_decoder.h describes.
//
// Exit status: 0 after the end record was written; 2 bad arguments; 3 the host is gone;
// 4 the library or one of its exports could not be loaded; 5 the stream could not be written.
// A fault inside the plug-in kills the runner with its signal; the host counts every one of
// these (and a stream without its end record) as the engine failing.
#include <dlfcn.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runner_stream_encoder.h"

namespace {

constexpr int kStreamFd = 3;
constexpr std::size_t kFlushBytes = 256 * 1024;

using SearchFn = std::int32_t (*)(const char*);
using GetSizeFn = std::int32_t (*)();
using GetDataFn = const char* (*)(std::int32_t, std::int32_t);
using IsWebFn = std::int32_t (*)();

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

class StreamOut {
public:
    varnook::RunnerStreamEncoder& encoder() { return m_encoder; }
    // Writes out what is buffered when it has grown, or always when `force`.
    void flush(bool force) {
        std::string& buffer = m_encoder.buffer();
        if (buffer.empty() || (!force && buffer.size() < kFlushBytes)) {
            return;
        }
        if (!writeAll(kStreamFd, buffer)) {
            std::_Exit(5);  // the host stopped listening; nothing left to do
        }
        buffer.clear();
    }

private:
    varnook::RunnerStreamEncoder m_encoder;
};

std::string readKeyword() {
    std::string keyword;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(0, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return keyword;
        }
        keyword.append(chunk, static_cast<std::size_t>(got));
    }
}

std::string copyText(const char* text) {
    return text ? std::string(text) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: varnook-runner LIBRARY PARENT_PID\n");
        return 2;
    }
    // Die with the host; the check after it closes the window in which the host may already
    // have gone before the setting took effect.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (std::to_string(getppid()) != argv[2]) {
        return 3;
    }
    // A host that stops reading gives a write error, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);

    const std::string keyword = readKeyword();

    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "varnook-runner: %s\n", dlerror());
        return 4;
    }
    const auto search = reinterpret_cast<SearchFn>(dlsym(library, "Search"));
    const auto getSize = reinterpret_cast<GetSizeFn>(dlsym(library, "GetSize"));
    const auto getData = reinterpret_cast<GetDataFn>(dlsym(library, "GetData"));
    const auto isWeb = reinterpret_cast<IsWebFn>(dlsym(library, "IsWeb"));
    if (!search || !getSize || !getData || !isWeb) {
        std::fprintf(stderr, "varnook-runner: %s lacks an engine export\n", argv[1]);
        return 4;
    }

    StreamOut out;
    varnook::RunnerStreamEncoder& encoder = out.encoder();
    encoder.appendMagic();
    encoder.appendKind(isWeb());
    out.flush(true);

    const std::int32_t result = search(keyword.c_str());
    encoder.appendSearchResult(result);
    std::uint32_t sent = 0;
    if (result != 0) {
        const std::int32_t count = getSize();
        encoder.appendCount(count);
        for (std::int32_t i = 0; i < count; ++i) {
            // The title must be copied before the next GetData call invalidates it.
            const std::string title = copyText(getData(i, 0));
            const char* address = getData(i, 1);
            encoder.appendRow(title, address ? address : "");
            ++sent;
            out.flush(false);
        }
    }
    encoder.appendEnd(sent);
    out.flush(true);
    // Plug-ins own process-wide state whose teardown the host does not need; leave at once.
    std::fflush(stdout);
    std::_Exit(0);
}
