#include "engine_frame/run_notes.h"

#include <dlfcn.h>

#include <string>

namespace varnook::frame {
namespace {

using NoteFn = void (*)(const char*);

// Looked up once: the runner's function, or null outside a runner.
NoteFn runnerNote() {
    static const NoteFn note = reinterpret_cast<NoteFn>(dlsym(RTLD_DEFAULT, "varnook_runner_note"));
    return note;
}

}  // namespace

void noteForHost(NoteKind kind, std::string_view text) noexcept {
    try {
        if (const NoteFn send = runnerNote()) {
            send(noteLine(kind, text).c_str());
        }
    } catch (...) {
        // A note is worth no failure of its own.
    }
}

void noteForHost(const RunNote& note) noexcept {
    noteForHost(note.kind, note.text);
}

}  // namespace varnook::frame
