#pragma once

namespace varnook {

// For a scope, this process is no child subreaper: a program started and left behind within
// it (the desktop's opener double-forks the viewer it starts) goes to the session's reaper,
// not to Varnook, which ends every process it adopts (own_children.h). Restores the setting
// that was in force.
class NotAdopting {
public:
    NotAdopting();
    ~NotAdopting();
    NotAdopting(const NotAdopting&) = delete;
    NotAdopting& operator=(const NotAdopting&) = delete;

private:
    int m_was = 0;
};

}  // namespace varnook
