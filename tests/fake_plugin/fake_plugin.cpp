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
//   FAKE_ECHO             one result: the keyword, byte for byte, as title; address "echo"
//   FAKE_SPECIAL          one result whose title holds a tab, CR, LF, backslash, a quote, a
//                         control byte and code page 936 text
//
// <gate dir> is the environment variable VARNOOK_FAKE_GATE_DIR and <name> the library's file
// name without ".so"; FAKE_HANG and FAKE_GATED write the process id to <gate dir>/<name>.pid
// when Search starts, so a test can check that the process is gone afterwards.
//
// Result i has the title "<tag> <keyword> <i>" and the address "http://<tag>.invalid/<i>".
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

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

std::int32_t fakeSearch(const std::string& keyword, varnook::frame::ResultStore& store) {
#ifdef FAKE_CRASH_IN_SEARCH
    std::raise(SIGSEGV);
#endif
#ifdef FAKE_EXIT_IN_SEARCH
    std::_Exit(0);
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
#ifdef FAKE_FORK_CHILD
    if (const pid_t child = fork(); child == 0) {
        sleep(60);
        std::_Exit(0);
    } else {
        writeFileAtomically(gateFile(".child"), std::to_string(child));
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

#if defined(FAKE_CRASH_AT_ROW) || defined(FAKE_PRINT)
VARNOOK_EXPORT const char* GetData(std::int32_t index, std::int32_t which) {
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
