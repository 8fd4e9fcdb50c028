#include "runner/engine_call.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine_frame/code_page.h"
#include "protocol/run_request.h"
#include "protocol/runner_stream_encoder.h"
#include "protocol/runner_stream_format.h"
#include "protocol/sendable_keyword.h"
#include "runner/definition_call.h"
#include "runner/descendants.h"
#include "runner/engine_calls.h"
#include "runner/finish_request.h"

namespace varnook::runner {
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
        std::_Exit(run_status::kStreamBroken);  // the host stopped listening
    }
    g_used.store(0);
}

// Queues the encoder's records and empties the encoder.
void queue(RunnerStreamEncoder& encoder) {
    std::string& records = encoder.buffer();
    if (g_used.load() + records.size() > kBufferBytes) {
        flushBuffer();
    }
    if (records.size() > kBufferBytes) {
        if (!writeAll(kStreamFd, records.data(), records.size())) {
            std::_Exit(run_status::kStreamBroken);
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
    killDescendants();
    raise(sig);  // SA_RESETHAND restored the default action
}

// A plug-in that calls exit(): as for a fault, the rows read so far still reach the host.
void onExit() {
    writeAll(kStreamFd, g_buffer, g_used.load());
    g_used.store(0);
    killDescendants();
}

// operator new found no memory (the address-space limit, or none left at all). The rows read
// so far still go out; the run ends as over its memory limit rather than in a crash later.
void onOutOfMemory() {
    writeAll(kStreamFd, g_buffer, g_used.load());
    killDescendants();
    std::_Exit(run_status::kMemoryLimit);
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

// A keyword that has not come yet (a run made ahead): the whole process, a thread the load
// started among it, stands still until it has, so that the waiting run costs no CPU. Its keeper
// lets it go on then (keeper.cpp).
void waitStillForKeyword() {
    pollfd keyword{0, POLLIN, 0};
    if (poll(&keyword, 1, 0) == 0) {
        raise(SIGSTOP);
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

// Notes the plug-in's frame hands over during Search (varnook_runner_note), sent after it.
// A plug-in may fetch from threads of its own, hence the lock.
struct Notes {
    std::mutex mutex;
    std::vector<std::string> texts;
};
Notes& notes() {
    static Notes instance;
    return instance;
}

// A GetData text in UTF-8: converted from code page 936 when the engine answers in it (a
// definition's texts are UTF-8 already, and only checked).
std::string inUtf8(const char* text, frame::Cp936Decoder* cp936) {
    if (text == nullptr) {
        return {};
    }
    return cp936 != nullptr ? cp936->toUtf8(text) : frame::toValidUtf8(text);
}

struct Exports {
    SearchFn search = nullptr;
    GetSizeFn getSize = nullptr;
    GetDataFn getData = nullptr;
    IsWebFn isWeb = nullptr;
};

// Loads the library and its four entry points; on failure `error` says why.
bool loadExports(const char* library, Exports& exports, std::string& error) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = dlerror();
        error = text ? text : "cannot be loaded";
        return false;
    }
    struct Slot {
        const char* name;
        void** target;
    };
    const Slot slots[] = {{"Search", reinterpret_cast<void**>(&exports.search)},
                          {"GetSize", reinterpret_cast<void**>(&exports.getSize)},
                          {"GetData", reinterpret_cast<void**>(&exports.getData)},
                          {"IsWeb", reinterpret_cast<void**>(&exports.isWeb)}};
    for (const Slot& slot : slots) {
        *slot.target = dlsym(handle, slot.name);
        if (!*slot.target) {
            error = std::string("no entry point ") + slot.name;
            return false;
        }
    }
    return true;
}

// The four calls of the request's engine: a definition's, which `definition` then holds, or a
// plug-in's exports. One that cannot load ends the run, as a probe answers: the host leaves the
// engine out and says why.
EngineCalls loadCalls(const RunRequest& request, std::unique_ptr<DefinitionCall>& definition) {
    std::string error;
    if (request.kind == RunRequest::Kind::Definition ||
        request.kind == RunRequest::Kind::DefinitionCheck) {
        definition = DefinitionCall::load(request.library.c_str(),
                                          request.kind == RunRequest::Kind::DefinitionCheck, error);
        if (definition) {
            return definition->calls();
        }
    } else if (Exports plugin; loadExports(request.library.c_str(), plugin, error)) {
        return {plugin.isWeb, plugin.search, plugin.getSize, plugin.getData};
    }
    writeAll(kStreamFd, error.data(), error.size());
    std::_Exit(run_status::kLoadFailed);
}

// Searches, and queues the result and the notes of the search; returns Search's result.
std::int32_t searchKeyword(const std::string& keyword, const EngineCalls& calls,
                           RunnerStreamEncoder& encoder) {
    // The keyword is the host's UTF-8; the engine takes it in its own encoding. One it cannot
    // take is not searched as something else: the engine is skipped, with the character.
    const std::optional<UnsendableCharacter> unsendable =
        firstUnsendableCharacter(keyword, calls.keywordEncoding);
    // A request to finish that came while the engine loaded is seen now, by its first fetch.
    acceptFinishRequest();
    const std::int32_t result =
        unsendable ? 0 : calls.search(keywordInEncoding(keyword, calls.keywordEncoding).c_str());
    encoder.appendSearchResult(result);
    if (unsendable) {
        encoder.appendNote(frame::RunNote{frame::NoteKind::Skip, describeUnsendable(*unsendable)});
    }
    std::lock_guard lock(notes().mutex);
    for (const std::string& note : notes().texts) {
        encoder.appendNote(note);
    }
    return result;
}

// Queues the count and every row the engine gives, one at a time; returns the rows sent.
std::uint32_t sendRows(const EngineCalls& calls, RunnerStreamEncoder& encoder) {
    const std::int32_t count = calls.getSize();
    encoder.appendCount(count);
    bool cutNoted = false;
    std::optional<frame::Cp936Decoder> decoder;
    frame::Cp936Decoder* cp936 = calls.textsInCp936 ? &decoder.emplace() : nullptr;
    std::uint32_t sent = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        // The title must be copied before the next GetData call invalidates it. Texts leave in
        // UTF-8, the host's form.
        const std::string title = inUtf8(calls.getData(i, 0), cp936);
        const std::string address = inUtf8(calls.getData(i, 1), cp936);
        if (!encoder.appendRow(title, address) && !cutNoted) {
            // The row stays, cut; the user is told once (a note slot is kept for it).
            encoder.appendNote(
                frame::RunNote{frame::NoteKind::Info, std::string(runner_stream::kFieldCutText)});
            cutNoted = true;
        }
        ++sent;
        queue(encoder);
    }
    return sent;
}

}  // namespace

void limitMemory(std::uint64_t addressSpaceBytes) {
    std::set_new_handler(onOutOfMemory);
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer maps terabytes of shadow memory; under it the limit would stop every
    // run, so a sanitizer build goes without.
    if (addressSpaceBytes > 0) {
        const rlimit limit{addressSpaceBytes, addressSpaceBytes};
        setrlimit(RLIMIT_AS, &limit);
    }
#else
    (void)addressSpaceBytes;
#endif
}

void callEngine(const RunRequest& request) {
    if (request.kind == RunRequest::Kind::DefinitionProbe) {
        probeDefinition(request.library.c_str());
    }
    // From here on plug-in code may run (its constructors run inside dlopen). The keyword is
    // read only once the engine has loaded: a run the host prepares ahead waits loaded, and
    // Find then only has to hand it the keyword.
    adoptDescendants();
    std::atexit(onExit);
    catchFaults();
    // Lives until the process ends: the calls refer to it.
    std::unique_ptr<DefinitionCall> definition;
    const EngineCalls calls = loadCalls(request, definition);

    // The magic goes out at once: it tells the host that the library loaded.
    RunnerStreamEncoder encoder;
    encoder.appendMagic();
    queue(encoder);
    flushBuffer();
    encoder.appendKind(calls.isWeb());
    queue(encoder);

    waitStillForKeyword();
    const std::string keyword = readKeyword();
    const std::int32_t result = searchKeyword(keyword, calls, encoder);
    const std::uint32_t sent = result != 0 ? sendRows(calls, encoder) : 0;
    encoder.appendEnd(sent);
    queue(encoder);
    flushBuffer();
    killDescendants();
    // Plug-ins own process-wide state whose teardown the host does not need; leave at once.
    std::fflush(stdout);
    std::_Exit(run_status::kDone);
}

void probeEngine(const char* library) {
    adoptDescendants();
    // A fault in load-time code then ends the probe by its signal, in every build.
    catchFaults();
    Exports exports;
    std::string answer;
    const bool bound = loadExports(library, exports, answer);
    if (bound) {
        answer = std::string(kProbeBound);
    }
    // A constructor may have forked; nothing of a probe outlives it.
    killDescendants();
    writeAll(kStreamFd, answer.data(), answer.size());
    std::_Exit(bound ? run_status::kDone : run_status::kLoadFailed);
}

void probeDefinition(const char* path) {
    catchFaults();
    bool valid = false;
    const std::string answer = DefinitionCall::probe(path, valid);
    writeAll(kStreamFd, answer.data(), answer.size());
    std::_Exit(valid ? run_status::kDone : run_status::kLoadFailed);
}

}  // namespace varnook::runner

// The runner's side of the note channel: a plug-in built with the engine frame looks this up
// at run time (engine_frame/run_notes.h), so the plug-in contract keeps its four exports and a
// plug-in built elsewhere simply sends no notes. The first runner_stream::kMaxNotes - 1
// notes are kept: the last slot is the runner's own, for a field it has to cut.
extern "C" __attribute__((visibility("default"))) void varnook_runner_note(const char* text) {
    if (text == nullptr) {
        return;
    }
    auto& kept = varnook::runner::notes();
    std::lock_guard lock(kept.mutex);
    if (kept.texts.size() + 1 < varnook::runner_stream::kMaxNotes) {
        kept.texts.emplace_back(text);
    }
}
