#include "host/registry/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace varnook {
namespace fs = std::filesystem;

namespace {

constexpr mode_t kPrivate = 0700;

// A folder made here is 0700 whatever the umask: mkdir's mode goes through it.
int makeFolders(const fs::path& folder) {
    fs::path made;
    for (const fs::path& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), kPrivate) == 0) {
            ::chmod(made.c_str(), kPrivate);
        } else if (errno != EEXIST) {
            return errno;
        }
    }
    return 0;
}

PrivateFolder failed(PrivateFolder::Failure failure, int error = 0) {
    PrivateFolder result;
    result.failure = failure;
    result.error = error;
    return result;
}

}  // namespace

PrivateFolder openPrivateFolder(const fs::path& folder, bool make) {
    using Failure = PrivateFolder::Failure;
    if (folder.empty()) {
        return failed(Failure::NoFolder);
    }
    if (make) {
        if (const int error = makeFolders(folder)) {
            return failed(Failure::System, error);
        }
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        return failed(Failure::System, errno);
    }
    if (S_ISLNK(info.st_mode)) {
        return failed(Failure::SymbolicLink);
    }
    // O_NOFOLLOW: the checks below are about the folder opened, whatever replaced the name.
    PrivateFolder opened;
    opened.fd.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.fd.isValid()) {
        return errno == ENOTDIR ? failed(Failure::NotAFolder) : failed(Failure::System, errno);
    }
    if (::fstat(opened.fd.get(), &info) != 0) {
        return failed(Failure::System, errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return failed(Failure::NotAFolder);
    }
    if (info.st_uid != ::geteuid()) {
        return failed(Failure::NotOurs);
    }
    // Made by an older Varnook under a loose umask, or by hand: ours, so ours to narrow.
    if ((info.st_mode & 07777) != kPrivate && ::fchmod(opened.fd.get(), kPrivate) != 0) {
        return failed(Failure::System, errno);
    }
    return opened;
}

}  // namespace varnook
