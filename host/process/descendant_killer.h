#pragma once

#include <sys/types.h>

namespace varnook {

// SIGKILL to every process below `root` (its children, theirs, and so on, whatever their
// process group or session), round after round until a round finds none alive. `root` itself
// is left alone; the caller stops it first (SIGSTOP), so that it cannot start new ones
// meanwhile, and kills it afterwards. Meant for a varnook-runner, which adopts every orphan
// below it: while it lives, all that its plug-in started is below it.
//
// Reads /proc/<pid>/task/<tid>/children; each process is signalled through a pidfd after its
// parent was checked again, so a process id reused in the meantime is never hit. Returns at
// once when `root` has no children; otherwise waits for the killed ones to die (so that their
// own children are found next), at most half a second in all. Never throws.
void killDescendantsOf(pid_t root) noexcept;

}  // namespace varnook
