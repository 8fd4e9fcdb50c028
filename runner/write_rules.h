#pragma once

namespace varnook::runner {

// Landlock rules for a run: it may read and run every file it could before, but write,
// create, remove, rename or link nothing outside `privateFolder` (its TMPDIR), /dev/null
// aside; where the kernel's Landlock has scopes (ABI 6), it can neither signal a process
// outside its own run nor connect to an abstract local socket outside it. Empty
// `privateFolder`: no folder is writable. Needs PR_SET_NO_NEW_PRIVS. Applies to this process
// and everything it starts, for good. False, with errno set, when the kernel refused.
bool restrictWrites(const char* privateFolder);

// The Landlock ABI version this kernel offers; 0 when it has none (or it is turned off).
int landlockVersion();

}  // namespace varnook::runner
