#pragma once

namespace varnook::frame {

// Whether the host has asked this run to finish (Stop, a new search, the time limit): no
// further page is fetched, a fetch in progress ends, and Search returns with the rows found so
// far, which the runner then sends as it would have. The runner keeps the answer
// (varnook_runner_finish_requested, looked up at run time as run_notes.h's function is); a
// plug-in loaded by anything else is never asked. Cheap enough for curl's progress callback;
// safe from any thread; never throws.
bool finishRequested() noexcept;

}  // namespace varnook::frame
