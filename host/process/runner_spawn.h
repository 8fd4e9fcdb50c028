#pragma once

#include <spawn.h>

namespace varnook {

// posix_spawn's attributes and file actions for a varnook-runner, freed when it goes. The
// runner leads a process group of its own (Ctrl-C in a terminal reaches only the host, which
// ends what it must), starts with no signal blocked and the stop signals, SIGPIPE and SIGCHLD
// at their defaults, and prints to the host's standard error, or nowhere when there is none.
class RunnerSpawn {
public:
    RunnerSpawn();
    ~RunnerSpawn();
    RunnerSpawn(const RunnerSpawn&) = delete;
    RunnerSpawn& operator=(const RunnerSpawn&) = delete;

    posix_spawnattr_t* attributes() { return &m_attributes; }
    posix_spawn_file_actions_t* actions() { return &m_actions; }

private:
    posix_spawnattr_t m_attributes;
    posix_spawn_file_actions_t m_actions;
};

}  // namespace varnook
