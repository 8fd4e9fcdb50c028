#pragma once

#include <sys/types.h>

#include <set>

namespace varnook {

// The host's own children: the keepers of live runs and the fork servers. The host is a child
// subreaper, so any other child of it was adopted: a process that escaped a keeper that was
// killed from outside, whose own end did not take it along (without PID namespaces). Nothing
// of a run may outlive it, so such a process is ended whenever a keeper ends and when the
// host's runner service goes. (Programs the window opens are never adopted: see
// not_adopting.h.)
class OwnChildren {
public:
    void add(pid_t pid) { m_pids.insert(pid); }
    void remove(pid_t pid) { m_pids.erase(pid); }

    // SIGKILL to every child of this process that is not its own, then reaps it; repeated
    // while the killed ones leave orphans of their own. Never blocks on a live process of
    // the host's own.
    void endAdopted() const noexcept;

private:
    std::set<pid_t> m_pids;
};

}  // namespace varnook
