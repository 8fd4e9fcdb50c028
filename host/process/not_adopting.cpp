/*
 * Saves the subreaper flag and clears it on construction, writing the saved value back on
 * destruction.
 */
#include "host/process/not_adopting.h"

#include <sys/prctl.h>

namespace varnook {

NotAdopting::NotAdopting() {
    prctl(PR_GET_CHILD_SUBREAPER, &m_was);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

NotAdopting::~NotAdopting() {
    prctl(PR_SET_CHILD_SUBREAPER, m_was);
}

}  // namespace varnook
