#pragma once

namespace varnook::runner {

// Makes this process the reaper of everything it starts: a process that a plug-in forks and
// that loses its parent, or leaves the runner's process group and session (setsid, as a
// daemon does), is re-parented to the runner instead of to init, so killDescendants() still
// finds it. Call once, before the plug-in runs.
void adoptDescendants() noexcept;

// Kills (SIGKILL) and reaps every process below this one, whatever its group or session,
// until none is left. Uses only async-signal-safe calls (raw reads of /proc, kill, waitpid),
// so a signal handler may call it after a fault inside the plug-in. Does nothing inside a run's
// own PID namespace, where the end of its process 1, the keeper, ends them all.
void killDescendants() noexcept;

// How many processes live below this one (children, theirs, and so on; zombies too), counted
// up to 4096. Only async-signal-safe calls, like killDescendants().
long countDescendants() noexcept;

}  // namespace varnook::runner
