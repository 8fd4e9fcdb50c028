#pragma once

#include <sys/types.h>

#include <cstdint>

namespace varnook::runner {

// How a keeper came to be: which parts of its sandbox the kernel granted at its making.
struct KeeperOrigin {
    bool ownNamespaces = false;  // process 1 of its own user, PID and IPC namespaces
    bool ownCgroup = false;      // made inside the run's cgroup
    uid_t outerUid = 0;          // who it is outside its user namespace
    gid_t outerGid = 0;
};

// Makes a run's keeper as a child of this process's parent (CLONE_PARENT: the host reaps it and
// reads its status), like fork(): returns the keeper's process id here and 0 in the keeper,
// which learns from `origin` what it got. With `namespaces`, the keeper is made in new user,
// PID and IPC namespaces; with a `cgroupFd` (-1: none), inside that cgroup. What the kernel
// refuses is left out and the keeper made without it, so a run never fails for its sandbox.
// Returns minus an errno value when not even a plain keeper could be made.
long cloneKeeper(bool namespaces, int cgroupFd, KeeperOrigin& origin);

// In a keeper made with its own namespaces: maps its user and group to themselves, so that
// files keep their owners, and gives up the capabilities the new user namespace granted.
// Best effort: a step the kernel refuses leaves the run less able, never more.
void settleOwnNamespaces(const KeeperOrigin& origin) noexcept;

}  // namespace varnook::runner
