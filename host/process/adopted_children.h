#pragma once

#include <sys/types.h>

#include <vector>

namespace varnook {

// A child subreaper inherits the orphans of its descendants: a viewer that the desktop's
// opener started and left, or whatever escaped a keeper that was killed from outside. Reaps
// those that have exited, leaving alone the children in `own` (keepers and the fork server,
// which their owners reap to read their status). Never blocks.
void reapAdoptedChildren(const std::vector<pid_t>& own);

}  // namespace varnook
