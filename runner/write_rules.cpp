#include "runner/write_rules.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "host/process/unique_fd.h"

namespace varnook::runner {
namespace {

// The kernel's ruleset attribute as of ABI 6; older kernels are handed the prefix they know.
// Debian 12's headers stop at ABI 3, so the newer fields and bits are spelled out here.
struct RulesetAttributes {
    std::uint64_t handledAccessFs = 0;
    std::uint64_t handledAccessNet = 0;
    std::uint64_t scoped = 0;
};
constexpr std::uint64_t kAccessRefer = 1ULL << 13;     // ABI 2
constexpr std::uint64_t kAccessTruncate = 1ULL << 14;  // ABI 3
constexpr std::uint64_t kScopeAbstractUnixSocket = 1ULL << 0;  // ABI 6
constexpr std::uint64_t kScopeSignal = 1ULL << 1;              // ABI 6

// Every right that changes the file system; reading and running files stay unhandled, so they
// stay allowed everywhere.
constexpr std::uint64_t kWriteAccess =
    LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
    LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR |
    LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
    LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;

// Grants `access` beneath `path`; a path that cannot be opened is simply not granted.
bool allow(int ruleset, const char* path, std::uint64_t access) {
    const UniqueFd beneath(open(path, O_PATH | O_CLOEXEC));
    if (!beneath.isValid()) {
        return true;
    }
    landlock_path_beneath_attr rule{};
    rule.allowed_access = access;
    rule.parent_fd = beneath.get();
    return syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
}

}  // namespace

int landlockVersion() {
    const long version =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return version > 0 ? static_cast<int>(version) : 0;
}

bool restrictWrites(const char* privateFolder) {
    const int version = landlockVersion();
    if (version == 0) {
        errno = EOPNOTSUPP;
        return false;
    }
    RulesetAttributes attributes;
    attributes.handledAccessFs = kWriteAccess | (version >= 2 ? kAccessRefer : 0) |
                                 (version >= 3 ? kAccessTruncate : 0);
    std::size_t size = sizeof attributes.handledAccessFs;
    if (version >= 6) {
        attributes.scoped = kScopeAbstractUnixSocket | kScopeSignal;
        size = sizeof attributes;
    }
    const UniqueFd ruleset(
        static_cast<int>(syscall(SYS_landlock_create_ruleset, &attributes, size, 0)));
    if (!ruleset.isValid()) {
        return false;
    }
    const std::uint64_t fileWrite =
        LANDLOCK_ACCESS_FS_WRITE_FILE | (version >= 3 ? kAccessTruncate : 0);
    if ((privateFolder[0] != '\0' &&
         !allow(ruleset.get(), privateFolder, attributes.handledAccessFs)) ||
        !allow(ruleset.get(), "/dev/null", fileWrite)) {
        return false;
    }
    return syscall(SYS_landlock_restrict_self, ruleset.get(), 0) == 0;
}

}  // namespace varnook::runner
