#include "tests/support/recorded_notes.h"

#include <mutex>
#include <utility>

namespace {

// The runner's channel is one per process; so is this stand-in for it.
std::mutex g_notesMutex;
std::vector<std::string> g_notes;

}  // namespace

extern "C" __attribute__((visibility("default"))) void varnook_runner_note(const char* text) {
    const std::lock_guard lock(g_notesMutex);
    g_notes.emplace_back(text);
}

namespace varnook::test {

std::vector<std::string> takeRecordedNotes() {
    const std::lock_guard lock(g_notesMutex);
    return std::exchange(g_notes, {});
}

}  // namespace varnook::test
