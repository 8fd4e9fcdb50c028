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

void noteForHost(std::string_view note) noexcept {
    try {
        if (const NoteFn send = runnerNote()) {
            send(std::string(note).c_str());
        }
    } catch (...) {
        // A note is worth no failure of its own.
    }
}

}  // namespace varnook::frame
