/*
 * Builds the spawn settings for a varnook-runner. The constructor fills the posix_spawn attributes
 * and file actions, and the destructor destroys both, so the object must outlive any posix_spawn
 * call that uses attributes() and actions().
 */
#include "host/process/runner_spawn.h"

#include <fcntl.h>
#include <signal.h>

#include <initializer_list>

namespace varnook {

RunnerSpawn::RunnerSpawn() {
    posix_spawnattr_init(&m_attributes);
    posix_spawn_file_actions_init(&m_actions);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) {
        sigaddset(&defaults, sig);
    }
    posix_spawnattr_setflags(
        &m_attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&m_attributes, 0);
    posix_spawnattr_setsigmask(&m_attributes, &none);
    posix_spawnattr_setsigdefault(&m_attributes, &defaults);
    // fcntl(F_GETFD) fails when descriptor 2 is not open; the child then gets /dev/null on both
    // output descriptors instead of a copy of descriptor 2.
    if (fcntl(2, F_GETFD) >= 0) {
        posix_spawn_file_actions_adddup2(&m_actions, 2, 1);
    } else {
        posix_spawn_file_actions_addopen(&m_actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&m_actions, 2, "/dev/null", O_WRONLY, 0);
    }
}

RunnerSpawn::~RunnerSpawn() {
    posix_spawn_file_actions_destroy(&m_actions);
    posix_spawnattr_destroy(&m_attributes);
}

}  // namespace varnook
