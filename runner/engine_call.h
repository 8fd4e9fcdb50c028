#pragma once

#include <cstdint>

#include "protocol/run_request.h"

namespace varnook::runner {

// The runner's side of one engine run, in the process that loads the plug-in. Expects the
// keyword on standard input and the result stream on descriptor 3; never returns.
//
// Search: loads `request.library`, calls IsWeb, stops itself (SIGSTOP) when the keyword is not
// there yet, until its keeper lets it go on (keeper.h), reads the keyword to its end (the host
// may write it long after the start: the run waits loaded, without a CPU cycle), then Search,
// and when Search returned non-zero GetSize and GetData (i, 0), (i, 1) for every result;
// everything goes to the host in the format that protocol/runner_stream_decoder.h describes.
// A definition run (or check) reads the definition file instead and makes the same calls of a
// definition engine (definition_call.h). Exit status: run_status::kDone after the end record
// was written, kLoadFailed when the library or an export could not be loaded, or the
// definition does not parse (the reason, instead of the stream, on descriptor 3),
// kStreamBroken when the stream could not be written, kMemoryLimit when an allocation failed.
// A fault inside the plug-in kills the process with its signal after the rows read so far were
// sent; a plug-in that calls exit() sends them too, but no end record.
[[noreturn]] void callEngine(const RunRequest& request);

// Probe: loads `library` and looks up the four entry points, calling none of them. Writes
// kProbeBound, or the reason, to descriptor 3; exits with kDone or kLoadFailed.
[[noreturn]] void probeEngine(const char* library);

// Definition probe: reads and checks the definition file `path`, running nothing of it.
// Writes kProbeBound, or its problems (protocol/definition_problems.h), to descriptor 3;
// exits with kDone or kLoadFailed. A reader that faults on a hostile file ends the probe by
// its signal, as a plug-in's load-time code does. callEngine hands a request of this kind here.
[[noreturn]] void probeDefinition(const char* path);

// Caps the address space (bytes; 0 leaves it as it is) and makes a failed allocation end the
// run with kMemoryLimit, the rows read so far still sent.
void limitMemory(std::uint64_t addressSpaceBytes);

}  // namespace varnook::runner
