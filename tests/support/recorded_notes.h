#pragma once

// The note channel of a runner (engine_frame/run_notes.h), played by the test program itself,
// so that what a fetch notes for the host can be read in-process. recorded_notes.cpp defines
// varnook_runner_note: list it among a test executable's sources (not in the shared support
// library, where it would take the note of every suite) and set ENABLE_EXPORTS on the target,
// so that the frame finds it at run time.

#include <string>
#include <vector>

namespace varnook::test {

// The notes since the last call, in the order noted; safe from any thread.
std::vector<std::string> takeRecordedNotes();

}  // namespace varnook::test
