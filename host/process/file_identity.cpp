/*
 * Builds a FileIdentity from stat(2), which follows links, and refuses anything that is no regular
 * file.
 */
#include "host/process/file_identity.h"

#include <sys/stat.h>

namespace varnook {

std::optional<FileIdentity> FileIdentity::of(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    // Times become nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
    return FileIdentity{info.st_dev, info.st_ino, info.st_size,
                        info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec,
                        info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec};
}

}  // namespace varnook
