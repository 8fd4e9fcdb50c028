// A stand-in engine for tests: one source, its behaviour chosen by compile definitions.
//
//   FAKE_TAG              text put into every title and address (default "fake")
//   FAKE_TAG_FROM_FILE    use the library's file name (without ".so") as the tag instead
//   FAKE_ROWS             number of results (default 3)
//   FAKE_ISWEB            what IsWeb returns (default 0)
//   FAKE_SEARCH_RESULT    what Search returns (default 1)
//   FAKE_GETSIZE          what GetSize returns, whatever the store holds
//   FAKE_MISSING_ISWEB    leave the IsWeb export out
//   FAKE_CRASH_IN_SEARCH  Search dies of a segmentation fault
//   FAKE_CRASH_AT_ROW     GetData for this result index (and later ones) dies of a
//                         segmentation fault
//   FAKE_EXIT_IN_SEARCH   Search ends the process with status 0 (no end record follows)
//   FAKE_HANG             Search never returns
//   FAKE_GATED            Search waits until the file <gate dir>/<name>.open exists
//   FAKE_FORK_CHILD       Search leaves a forked child behind (it sleeps with every
//                         descriptor still open) and writes its pid to <gate dir>/<name>.child
//   FAKE_PRINT            Search and GetData print to standard output and standard error
//   FAKE_FORK_SETSID      with FAKE_FORK_CHILD or FAKE_CLONE_PARENT: the child first leaves
//                         the runner's session and process group (setsid), as a daemon would
//   FAKE_LEAVE_GROUP      Search first moves its process out of the run's process group into
//                         a group of its own (setpgid), so that a signal to the group misses it
//   FAKE_DIE_HOW          how FAKE_DIE_IN_SEARCH and FAKE_DIE_AT_ROW end the process:
//                         1 exit(0), 2 _exit(0), 3 abort()
//   FAKE_DIE_IN_SEARCH    Search ends the process as FAKE_DIE_HOW says
//   FAKE_DIE_AT_ROW       GetData for this result index (and later ones) ends the process
//   FAKE_HANG_AT_ROW      GetData for this result index never returns (writes the pid file)
//   FAKE_FLOOD            Search writes 4 MiB of binary bytes (zero bytes and the result
//                         stream's magic among them) to standard output, each GetData 64 KiB
//   FAKE_UNTERMINATED_AT_ROW  GetData (i, 0) for this index and later ones returns a text
//                         without a zero byte, running into an unreadable page
//   FAKE_HUGE_TEXT_MB     GetData (i, 0) returns the title followed by this many MiB of 'h'
//   FAKE_PAST_END_BYTES   GetData (i, 1) for an index past the results returns an address of
//                         this many bytes (with FAKE_GETSIZE, a plug-in whose rows never end)
//   FAKE_ECHO             one result: the keyword, byte for byte, as title; address "echo"
//   FAKE_SPECIAL          one result whose title holds a tab, CR, LF, backslash, a quote, a
//                         control byte and code page 936 text
//   FAKE_LOAD_HOW         the library's load-time code, which runs inside dlopen before any
//                         export can be looked up, misbehaves: 1 dies of a segmentation fault,
//                         2 exit(3), 3 abort(), 4 never returns, 5 _exit(0)
//   FAKE_CLONE_PARENT     Search leaves a child made by the raw clone call with CLONE_PARENT:
//                         it is the runner's sibling, a child of the runner's parent, not the
//                         runner's own; it sleeps for ever with every descriptor still open.
//                         Its pid goes to <gate dir>/<name>.child before Search returns; when
//                         clone fails, Search returns 0 and writes no file
//   FAKE_ALLOC_MB         Search first allocates this many MiB and touches every page of it; an
//                         allocation that fails makes Search return 0
//   FAKE_FORK_MANY        Search leaves this many forked children (fewer when a fork fails),
//                         each sleeping for ever, and writes their pids, one a line, to
//                         <gate dir>/<name>.child
//
// <gate dir> is the environment variable VARNOOK_FAKE_GATE_DIR and <name> the library's file
// name without ".so"; FAKE_HANG, FAKE_HANG_AT_ROW and FAKE_GATED write the process id to <gate
// dir>/<name>.pid when Search starts, so a test can check that the process is gone afterwards.
//
// Result i has the title "<tag> <keyword> <i>" and the address "http://<tag>.invalid/<i>".
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine_frame/engine_exports.h"

#ifndef FAKE_TAG
#define FAKE_TAG "fake"
#endif
#ifndef FAKE_ROWS
#define FAKE_ROWS 3
#endif
#ifndef FAKE_ISWEB
#define FAKE_ISWEB 0
#endif
#ifndef FAKE_SEARCH_RESULT
#define FAKE_SEARCH_RESULT 1
#endif

namespace {

std::string libraryName() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&libraryName), &info) == 0 || !info.dli_fname) {
        return "unknown";
    }
    return std::filesystem::path(info.dli_fname).stem().string();
}

[[maybe_unused]] std::filesystem::path gateFile(const std::string& suffix) {
    const char* dir = std::getenv("VARNOOK_FAKE_GATE_DIR");
    return std::filesystem::path(dir ? dir : "/nonexistent") / (libraryName() + suffix);
}

[[maybe_unused]] void writeFileAtomically(const std::filesystem::path& path,
                                          const std::string& text) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    { std::ofstream(temporary) << text; }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
}

[[maybe_unused]] std::string tag() {
#ifdef FAKE_TAG_FROM_FILE
    return libraryName();
#else
    return FAKE_TAG;
#endif
}

[[maybe_unused]] void die() {
#if FAKE_DIE_HOW == 1
    std::exit(0);
#elif FAKE_DIE_HOW == 2
    _exit(0);
#elif FAKE_DIE_HOW == 3
    std::abort();
#endif
}

// Every byte value, zero bytes and the start of a result stream among them.
[[maybe_unused]] void flood(std::size_t bytes) {
    std::string junk = "VNR1K\x01\x00\x00\x00";
    while (junk.size() < 4096) {
        junk += static_cast<char>(junk.size() % 256);
    }
    std::size_t done = 0;
    while (done < bytes) {
        const std::size_t piece = std::min(junk.size(), bytes - done);
        // Half through stdio, half straight to the descriptor.
        if ((done / piece) % 2 == 0) {
            std::fwrite(junk.data(), 1, piece, stdout);
        } else if (write(1, junk.data(), piece) < 0) {
            break;
        }
        done += piece;
    }
    std::fflush(stdout);
}

// Text bytes that end exactly where an unreadable page begins, with no zero byte: whoever
// looks for the terminator faults.
[[maybe_unused]] const char* unterminatedText() {
    static char* text = [] {
        const long page = sysconf(_SC_PAGESIZE);
        void* map = mmap(nullptr, static_cast<std::size_t>(2 * page), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        auto* bytes = static_cast<char*>(map);
        std::memset(bytes, 'u', static_cast<std::size_t>(page));
        mprotect(bytes + page, static_cast<std::size_t>(page), PROT_NONE);
        return bytes;
    }();
    return text;
}

// Safe in a forked child too: it touches no lock that another thread may have held at the fork.
[[maybe_unused]] [[noreturn]] void sleepForEver() {
    for (;;) {
        pause();
    }
}

#ifdef FAKE_LOAD_HOW
// A constructor runs inside dlopen, so whoever loads the library suffers this before it has
// even looked up an export.
__attribute__((constructor)) void misbehaveAtLoad() {
#if FAKE_LOAD_HOW == 1
    // raise(), as the other crashing fakes do: a null store would be stopped first by the
    // sanitizer build's check for undefined behaviour.
    std::raise(SIGSEGV);
#elif FAKE_LOAD_HOW == 2
    std::exit(3);
#elif FAKE_LOAD_HOW == 3
    std::abort();
#elif FAKE_LOAD_HOW == 4
    sleepForEver();
#elif FAKE_LOAD_HOW == 5
    _exit(0);
#endif
}
#endif

#ifdef FAKE_CLONE_PARENT
// The child's parent is the runner's parent, so the runner can neither wait for it nor find it
// among its own children. Returns the child's pid once the child has left the session (with
// FAKE_FORK_SETSID), or -1.
pid_t cloneSibling() {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        return -1;
    }
    const long child = syscall(SYS_clone, CLONE_PARENT | SIGCHLD, 0, 0, 0, 0);
    if (child == 0) {
        // A copy of a process that may have other threads: raw system calls only.
#ifdef FAKE_FORK_SETSID
        syscall(SYS_setsid);
#endif
        const char byte = 1;
        syscall(SYS_write, ready[1], &byte, 1);
        // Only the descriptors the runner had before Search stay open.
        syscall(SYS_close, ready[0]);
        syscall(SYS_close, ready[1]);
        sleepForEver();
    }
    close(ready[1]);
    // Whoever reads the pid file may look at the child's session at once.
    char byte = 0;
    while (child > 0 && read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    return static_cast<pid_t>(child);
}
#endif

#ifdef FAKE_FORK_MANY
std::vector<pid_t> forkMany(int count) {
    std::vector<pid_t> children;
    children.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            sleepForEver();
        }
        if (child < 0) {
            break;
        }
        children.push_back(child);
    }
    return children;
}
#endif

std::int32_t fakeSearch(const std::string& keyword, varnook::frame::ResultStore& store) {
#ifdef FAKE_CRASH_IN_SEARCH
    std::raise(SIGSEGV);
#endif
#ifdef FAKE_EXIT_IN_SEARCH
    std::_Exit(0);
#endif
#ifdef FAKE_DIE_IN_SEARCH
    die();
#endif
#ifdef FAKE_FLOOD
    flood(4u << 20);
#endif
#ifdef FAKE_LEAVE_GROUP
    setpgid(0, 0);
#endif
#ifdef FAKE_FORK_CHILD
    if (const pid_t child = fork(); child == 0) {
#ifdef FAKE_FORK_SETSID
        setsid();
#endif
        sleep(60);
        std::_Exit(0);
    } else {
        writeFileAtomically(gateFile(".child"), std::to_string(child));
    }
#endif
#ifdef FAKE_CLONE_PARENT
    if (const pid_t child = cloneSibling(); child > 0) {
        writeFileAtomically(gateFile(".child"), std::to_string(child));
    } else {
        // No pid file, rather than one whose -1 or 0 a test might hand to kill().
        return 0;
    }
#endif
#ifdef FAKE_FORK_MANY
    std::string pids;
    for (const pid_t child : forkMany(FAKE_FORK_MANY)) {
        pids += std::to_string(child) + "\n";
    }
    writeFileAtomically(gateFile(".child"), pids);
#endif
#ifdef FAKE_ALLOC_MB
    {
        const std::size_t bytes = std::size_t{FAKE_ALLOC_MB} << 20;
        const auto block = std::make_unique<char[]>(bytes);
        // Volatile stores, so the compiler may not drop the allocation as unused.
        volatile char* const pages = block.get();
        for (std::size_t i = 0; i < bytes; i += 4096) {
            pages[i] = 'a';
        }
    }
#endif
#if defined(FAKE_HANG) || defined(FAKE_GATED)
    writeFileAtomically(gateFile(".pid"), std::to_string(getpid()));
#endif
#ifdef FAKE_HANG
    for (;;) {
        pause();
    }
#endif
#ifdef FAKE_GATED
    while (!std::filesystem::exists(gateFile(".open"))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
#endif
#ifdef FAKE_PRINT
    // Text that looks like the start of a result stream, on both standard streams.
    static const char kLookalike[] = "VNR1K\x01\x00\x00\x00 printed by a plug-in\n";
    std::fwrite(kLookalike, 1, sizeof kLookalike - 1, stdout);
    std::fprintf(stderr, "fake plug-in: searching\n");
    std::fflush(stdout);
#endif
    store.clear();
#if defined(FAKE_ECHO)
    store.appendTitle(keyword);
    store.appendAddress("echo");
#elif defined(FAKE_SPECIAL)
    // "中文" in code page 936.
    store.appendTitle("a\tb\r\nc\\d\"e\x01 \xD6\xD0\xCE\xC4");
    store.appendAddress("http://special.invalid/?q=\xD6\xD0");
#else
    const std::string t = tag();
    for (int i = 0; i < FAKE_ROWS; ++i) {
        store.appendTitle(t + " " + keyword + " " + std::to_string(i));
        store.appendAddress("http://" + t + ".invalid/" + std::to_string(i));
    }
#endif
    return FAKE_SEARCH_RESULT;
}

}  // namespace

VARNOOK_ENGINE_SEARCH_EXPORT(&fakeSearch)

#ifdef FAKE_GETSIZE
VARNOOK_EXPORT std::int32_t GetSize() {
    return FAKE_GETSIZE;
}
#else
VARNOOK_ENGINE_GETSIZE_EXPORT()
#endif

#if defined(FAKE_CRASH_AT_ROW) || defined(FAKE_PRINT) || defined(FAKE_DIE_AT_ROW) ||         \
    defined(FAKE_HANG_AT_ROW) || defined(FAKE_FLOOD) || defined(FAKE_UNTERMINATED_AT_ROW) || \
    defined(FAKE_HUGE_TEXT_MB) || defined(FAKE_PAST_END_BYTES)
VARNOOK_EXPORT const char* GetData(std::int32_t index, std::int32_t which) {
#ifdef FAKE_PAST_END_BYTES
    if (index >= FAKE_ROWS && which == 1) {
        static const std::string address(FAKE_PAST_END_BYTES, 'f');
        return address.c_str();
    }
#endif
#ifdef FAKE_DIE_AT_ROW
    if (index >= FAKE_DIE_AT_ROW) {
        die();
    }
#endif
#ifdef FAKE_HANG_AT_ROW
    if (index >= FAKE_HANG_AT_ROW) {
        writeFileAtomically(gateFile(".pid"), std::to_string(getpid()));
        for (;;) {
            pause();
        }
    }
#endif
#ifdef FAKE_FLOOD
    flood(64u << 10);
#endif
#ifdef FAKE_UNTERMINATED_AT_ROW
    if (index >= FAKE_UNTERMINATED_AT_ROW && which == 0) {
        return unterminatedText();
    }
#endif
#ifdef FAKE_HUGE_TEXT_MB
    if (which == 0) {
        // The real title first, so the row can still be told apart once the host cuts it.
        static std::string huge;
        const char* title = ::varnook::frame::resultText(index, which);
        huge = title ? title : "";
        huge.append(std::size_t{FAKE_HUGE_TEXT_MB} << 20, 'h');
        return huge.c_str();
    }
#endif
#ifdef FAKE_CRASH_AT_ROW
    if (index >= FAKE_CRASH_AT_ROW) {
        std::raise(SIGSEGV);
    }
#endif
#ifdef FAKE_PRINT
    std::printf("GetData(%d, %d)\n", index, which);
#endif
    return ::varnook::frame::resultText(index, which);
}
#else
VARNOOK_ENGINE_GETDATA_EXPORT()
#endif

#ifndef FAKE_MISSING_ISWEB
VARNOOK_ENGINE_ISWEB_EXPORT(FAKE_ISWEB)
#endif
