#include "engine_frame/finish_request.h"

#include <dlfcn.h>

namespace varnook::frame {
namespace {

using FinishRequestedFn = int (*)();

// Looked up once: the runner's function, or null outside a runner.
FinishRequestedFn runnerFinishRequested() {
    static const FinishRequestedFn asked =
        reinterpret_cast<FinishRequestedFn>(dlsym(RTLD_DEFAULT, "varnook_runner_finish_requested"));
    return asked;
}

}  // namespace

bool finishRequested() noexcept {
    const FinishRequestedFn asked = runnerFinishRequested();
    return asked != nullptr && asked() != 0;
}

}  // namespace varnook::frame
