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
// these (and a stream without its end record) as the engine failing. A plug-in that calls
// exit() ends the runner with the rows read so far sent but no end record: a failure too.
//
// Whatever the plug-in starts ends with the runner: the runner adopts every orphan below it
// and kills them all on each way out that it controls (the end, exit(), a fault). A process
// left running would otherwise keep the host's standard error open, and with it a pipe that
// a caller of `Varnook --search` reads to its end.
#include <dlfcn.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/protocol/runner_stream_encoder.h"
#include "host/runner/descendants.h"

namespace {

constexpr int kStreamFd = 3;

using SearchFn = std::int32_t (*)(const char*);
using GetSizeFn = std::int32_t (*)();
using GetDataFn = const char* (*)(std::int32_t, std::int32_t);
using IsWebFn = std::int32_t (*)();

bool writeAll(int fd, const char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = write(fd, bytes + done, size - done);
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

// Whole records wait here until the buffer is full or the run ends, so that a large result
// set goes out in few writes. The buffer is fixed and global so that the crash handler can
// still send the rows read before a fault inside the plug-in: faults happen only inside
// plug-in calls, when the buffer holds whole records only.
constexpr std::size_t kBufferBytes = 256 * 1024;
char g_buffer[kBufferBytes];
std::atomic<std::size_t> g_used{0};
static_assert(std::atomic<std::size_t>::is_always_lock_free);

void flushBuffer() {
    if (!writeAll(kStreamFd, g_buffer, g_used.load())) {
        std::_Exit(5);  // the host stopped listening; nothing left to do
    }
    g_used.store(0);
}

// Queues the encoder's records and empties the encoder.
void queue(varnook::RunnerStreamEncoder& encoder) {
    std::string& records = encoder.buffer();
    if (g_used.load() + records.size() > kBufferBytes) {
        flushBuffer();
    }
    if (records.size() > kBufferBytes) {
        if (!writeAll(kStreamFd, records.data(), records.size())) {
            std::_Exit(5);
        }
    } else {
        std::memcpy(g_buffer + g_used.load(), records.data(), records.size());
        g_used.store(g_used.load() + records.size());
    }
    records.clear();
}

// Sends what is queued, then dies of the same signal, so the host sees both the rows read so
// far and the failure. Only async-signal-safe calls.
void onFault(int sig) {
    writeAll(kStreamFd, g_buffer, g_used.load());
    varnook::runner::killDescendants();
    raise(sig);  // SA_RESETHAND restored the default action
}

// A plug-in that calls exit(): as for a fault, the rows read so far still reach the host.
void onExit() {
    writeAll(kStreamFd, g_buffer, g_used.load());
    g_used.store(0);
    varnook::runner::killDescendants();
}

void catchFaults() {
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = onFault;
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
        sigaction(sig, &action, nullptr);
    }
}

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

    // From here on plug-in code may run (its constructors run inside dlopen).
    varnook::runner::adoptDescendants();
    std::atexit(onExit);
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

    catchFaults();
    varnook::RunnerStreamEncoder encoder;
    encoder.appendMagic();
    encoder.appendKind(isWeb());
    queue(encoder);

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
            queue(encoder);
        }
    }
    encoder.appendEnd(sent);
    queue(encoder);
    flushBuffer();
    varnook::runner::killDescendants();
    // Plug-ins own process-wide state whose teardown the host does not need; leave at once.
    std::fflush(stdout);
    std::_Exit(0);
}
