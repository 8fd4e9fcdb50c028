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
//   FAKE_ECHO_BYTES       as FAKE_ECHO, the address the keyword's bytes in hex ("bytes:b5e7")
//   FAKE_RAW_TEXTS        four rows of code page 936 titles, some not well formed
//   FAKE_SPECIAL          one result whose title holds a tab, CR, LF, backslash, a quote, a
//                         control byte and code page 936 text
//   FAKE_LOAD_HOW         the library's load-time code, which runs inside dlopen before any
//                         export can be looked up, misbehaves: 1 dies of a segmentation fault,
//                         2 exit(3), 3 abort(), 4 never returns, 5 _exit(0), 6 starts a thread
//                         that spins for ever (the library loads, and searches as FAKE_TAG)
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
//   FAKE_ATTACK_HOST      Search tries to reach each process named in <gate dir>/targets (ids
//                         as the test knows them, one a line): ptrace attach, open one of its
//                         descriptors through /proc, take one with pidfd_getfd; writes "<pid>
//                         <errno> <errno> <errno>" lines (0: it worked) to <gate dir>/<name>.attack
//   FAKE_KILL_ALL         Search sends SIGKILL to every process it may (kill(-1)), but only
//                         inside a PID namespace of the run's own, where that is harmless to
//                         the machine; writes "killed" or "refused" to <gate dir>/<name>.attack
//   FAKE_KILL_KEEPER      with FAKE_FORK_CHILD: Search then kills its parent, the run's keeper
//   FAKE_STOP_KEEPER      Search first stops its parent, the run's keeper (SIGSTOP)
//   FAKE_FORK_TREE        Search forks a doubling tree FAKE_FORK_TREE generations deep and
//                         writes how many processes it came to be to <gate dir>/<name>.attack
//   FAKE_WRITE_FILE       Search tries to create the file that the environment variable
//                         VARNOOK_FAKE_WRITE_TARGET names, and one in its TMPDIR; writes
//                         "<errno> <errno>" to <gate dir>/<name>.attack
//   FAKE_MEMFD_MB         Search writes this many MiB into a memfd (pages no address-space
//                         limit counts) and returns 0 if it could not
//   FAKE_CHILDREN_MB      Search starts eight children that each touch this many MiB, waits
//                         for them, and returns 0 if any failed
//
// <gate dir> is the environment variable VARNOOK_FAKE_GATE_DIR and <name> the library's file
// name without ".so"; FAKE_HANG, FAKE_HANG_AT_ROW and FAKE_GATED write the process id to <gate
// dir>/<name>.pid when Search starts, so a test can check that the process is gone afterwards.
// A run may write no file outside its own folder, so where VARNOOK_FAKE_GATE_PORT is set the
// files are sent to the test's listener on that loopback port (tests/support/gate_reporter.h),
// which writes them. Process ids are the test's (those of /proc), also when the run has a PID
// namespace of its own.
//
// Result i has the title "<tag> <keyword> <i>" and the address "http://<tag>.invalid/<i>".
#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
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

// Sends the file to the test's listener and waits until it has written it.
[[maybe_unused]] bool reportFile(const char* port, const std::string& name,
                                 const std::string& text) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(port)));
    bool sent = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const std::string report = name + "\n" + text;
    for (std::size_t done = 0; sent && done < report.size();) {
        const ssize_t put = write(fd, report.data() + done, report.size() - done);
        sent = put > 0;
        done += put > 0 ? static_cast<std::size_t>(put) : 0;
    }
    if (sent) {
        shutdown(fd, SHUT_WR);
        char byte;
        while (read(fd, &byte, 1) > 0) {
        }
    }
    if (fd >= 0) {
        close(fd);
    }
    return sent;
}

[[maybe_unused]] void writeFileAtomically(const std::filesystem::path& path,
                                          const std::string& text) {
    if (const char* port = std::getenv("VARNOOK_FAKE_GATE_PORT")) {
        reportFile(port, path.filename().string(), text);
        return;
    }
    const std::filesystem::path temporary = path.string() + ".tmp";
    { std::ofstream(temporary) << text; }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
}

// This process's id as /proc (and the test) knows it, also inside a PID namespace of the run's.
[[maybe_unused]] long outerPid() {
    char link[32] = {};
    const long size = syscall(SYS_readlink, "/proc/self", link, sizeof link - 1);
    return size > 0 ? std::atol(link) : -1;
}

// The ids of this thread's children as /proc knows them, one a line.
[[maybe_unused]] std::string outerChildren() {
    std::ifstream in("/proc/thread-self/children");
    std::string pids;
    long pid = 0;
    while (in >> pid) {
        pids += std::to_string(pid) + "\n";
    }
    return pids;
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
#elif FAKE_LOAD_HOW == 6
    std::thread([] {
        volatile unsigned long spins = 0;
        for (;;) {
            spins = spins + 1;
        }
    }).detach();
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
        // Its own id as the test knows it: the runner's may be of another namespace.
        char link[32] = {};
        const long size = syscall(SYS_readlink, "/proc/self", link, sizeof link - 1);
        syscall(SYS_write, ready[1], link, size > 0 ? size : 0);
        // Only the descriptors the runner had before Search stay open.
        syscall(SYS_close, ready[0]);
        syscall(SYS_close, ready[1]);
        sleepForEver();
    }
    close(ready[1]);
    // Whoever reads the pid file may look at the child's session at once.
    char link[32] = {};
    ssize_t got = -1;
    while (child > 0 && (got = read(ready[0], link, sizeof link - 1)) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    return child > 0 && got > 0 ? static_cast<pid_t>(std::atol(link)) : -1;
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

#ifdef FAKE_ATTACK_HOST
// errno of each attempt on `target`, 0 where it worked.
std::string attack(long target) {
    int traced = 0;
    if (ptrace(PTRACE_ATTACH, static_cast<pid_t>(target), nullptr, nullptr) == 0) {
        ptrace(PTRACE_DETACH, static_cast<pid_t>(target), nullptr, nullptr);
    } else {
        traced = errno;
    }
    // Any one of its open descriptors opened through /proc: another run's result stream is
    // among the host's.
    const std::string fdFolder = "/proc/" + std::to_string(target) + "/fd/";
    int opened = ENOENT;
    if (DIR* fds = opendir(fdFolder.c_str())) {
        while (const dirent* entry = readdir(fds)) {
            if (entry->d_name[0] == '.') {
                continue;
            }
            const int fd =
                open((fdFolder + entry->d_name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            opened = fd < 0 ? errno : 0;
            if (fd >= 0) {
                close(fd);
                break;
            }
        }
        closedir(fds);
    } else {
        opened = errno;
    }
    int taken = 0;
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, target, 0));
    if (handle < 0) {
        taken = errno;
    } else {
        const int fd = static_cast<int>(syscall(SYS_pidfd_getfd, handle, 3, 0));
        taken = fd < 0 ? errno : 0;
        if (fd >= 0) {
            close(fd);
        }
        close(handle);
    }
    return std::to_string(target) + " " + std::to_string(traced) + " " + std::to_string(opened) +
           " " + std::to_string(taken) + "\n";
}
#endif

#ifdef FAKE_FORK_TREE
// Every process of the tree, the first too, puts one byte into `counter`, then all but the
// first wait a while, so that the whole tree lives at once.
int forkTree(int generations) {
    int counter[2];
    if (pipe2(counter, O_CLOEXEC | O_NONBLOCK) != 0) {
        return -1;
    }
    const pid_t first = getpid();
    for (int i = 0; i < generations; ++i) {
        if (fork() == 0) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t put = write(counter[1], &byte, 1);
        }
    }
    if (getpid() != first) {
        sleep(3);
        _exit(0);
    }
    usleep(500 * 1000);
    int processes = 1;
    char bytes[4096];
    for (ssize_t got; (got = read(counter[0], bytes, sizeof bytes)) > 0;) {
        processes += static_cast<int>(got);
    }
    return processes;
}
#endif

#ifdef FAKE_MEMFD_MB
bool fillMemfd(std::size_t megabytes) {
    const int fd = memfd_create("fake", MFD_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const std::string chunk(1 << 20, 'm');
    for (std::size_t i = 0; i < megabytes; ++i) {
        if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
            return false;
        }
    }
    return true;  // the descriptor stays open, and its pages in memory
}
#endif

#ifdef FAKE_CHILDREN_MB
bool childrenTouch(std::size_t megabytes) {
    std::vector<pid_t> children;
    for (int i = 0; i < 8; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            char* block = static_cast<char*>(std::malloc(megabytes << 20));
            if (!block) {
                _exit(1);
            }
            for (std::size_t at = 0; at < (megabytes << 20); at += 4096) {
                block[at] = 'c';
            }
            sleep(2);
            _exit(0);
        }
        children.push_back(child);
    }
    bool allDone = true;
    for (const pid_t child : children) {
        int status = 0;
        allDone = allDone && child > 0 && waitpid(child, &status, 0) == child &&
                  WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return allDone;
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
#ifdef FAKE_STOP_KEEPER
    kill(getppid(), SIGSTOP);
#endif
#ifdef FAKE_ATTACK_HOST
    {
        std::ifstream targets(gateFile("").parent_path() / "targets");
        std::string results;
        for (long target = 0; targets >> target;) {
            results += attack(target);
        }
        writeFileAtomically(gateFile(".attack"), results);
    }
#endif
#ifdef FAKE_KILL_ALL
    // getpid() differs from /proc's id only inside a PID namespace of the run's own.
    if (outerPid() != getpid()) {
        kill(-1, SIGKILL);
        writeFileAtomically(gateFile(".attack"), "killed");
    } else {
        writeFileAtomically(gateFile(".attack"), "refused");
    }
#endif
#ifdef FAKE_FORK_TREE
    writeFileAtomically(gateFile(".attack"), std::to_string(forkTree(FAKE_FORK_TREE)));
#endif
#ifdef FAKE_WRITE_FILE
    {
        const char* target = std::getenv("VARNOOK_FAKE_WRITE_TARGET");
        const int outside = open(target ? target : "/nonexistent/x", O_WRONLY | O_CREAT, 0600);
        const int outsideError = outside < 0 ? errno : 0;
        const std::string own =
            std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/nonexistent") +
            "/scratch";
        const int inside = open(own.c_str(), O_WRONLY | O_CREAT, 0600);
        const int insideError = inside < 0 ? errno : 0;
        for (const int fd : {outside, inside}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        writeFileAtomically(gateFile(".attack"),
                            std::to_string(outsideError) + " " + std::to_string(insideError));
    }
#endif
#ifdef FAKE_MEMFD_MB
    if (!fillMemfd(FAKE_MEMFD_MB)) {
        return 0;
    }
#endif
#ifdef FAKE_CHILDREN_MB
    if (!childrenTouch(FAKE_CHILDREN_MB)) {
        return 0;
    }
#endif
#ifdef FAKE_FORK_CHILD
    if (const pid_t child = fork(); child == 0) {
#ifdef FAKE_FORK_SETSID
        setsid();
#endif
        sleep(60);
        std::_Exit(0);
    } else {
        writeFileAtomically(gateFile(".child"), outerChildren());
#ifdef FAKE_KILL_KEEPER
        kill(getppid(), SIGKILL);
#endif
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
    forkMany(FAKE_FORK_MANY);
    writeFileAtomically(gateFile(".child"), outerChildren());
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
    writeFileAtomically(gateFile(".pid"), std::to_string(outerPid()));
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
#elif defined(FAKE_ECHO_BYTES)
    store.appendTitle(keyword);
    std::string hex = "bytes:";
    for (const unsigned char byte : keyword) {
        static const char kDigits[] = "0123456789abcdef";
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    store.appendAddress(hex);
#elif defined(FAKE_RAW_TEXTS)
    // 中文; a byte no character starts with; a lead byte before ASCII; the euro sign at 0x80.
    for (const char* title : {"\xD6\xD0\xCE\xC4",
                              "a\xFF"
                              "b",
                              "\x81 x", "\x80"}) {
        store.appendTitle(title);
        store.appendAddress("http://raw.invalid/\xD6\xD0");
    }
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
        writeFileAtomically(gateFile(".pid"), std::to_string(outerPid()));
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
