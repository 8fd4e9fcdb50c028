/*
 * Checks that a NotAdopting object clears this process's child-subreaper flag while it lives, and
 * puts back the earlier value, 1 or 0, once it is destroyed.
 */
#include "host/process/not_adopting.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>

namespace varnook {
namespace {

// The value stays -1 if the prctl query fails, so a failure can never match the 0 or 1 the test
// expects.
int subreaper() {
    int value = -1;
    prctl(PR_GET_CHILD_SUBREAPER, &value);
    return value;
}

TEST(NotAdopting, NoSubreaperWithinTheScopeAndTheSettingRestoredAfterIt) {
    for (const int before : {1, 0}) {
        SCOPED_TRACE(before);
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, before), 0);
        {
            const NotAdopting notAdopting;
            EXPECT_EQ(subreaper(), 0);
        }
        EXPECT_EQ(subreaper(), before);
    }
}

}  // namespace
}  // namespace varnook
